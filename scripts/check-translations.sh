#!/usr/bin/env bash
# Fails when a text the user can see has no translation: every text in src/
# needs an English one (resources/translations/orvane_en.ts), and every text
# written in English also needs a Chinese one (orvane_zh_CN.ts). The
# Traditional translations (zh_TW, zh_HK), made from those at build time with
# OpenCC, must carry every Chinese text in Traditional characters, and the
# desktop entry and the metainfo must hold each Simplified text's conversion.
#
#   scripts/check-translations.sh           check; lists each missing text
#   scripts/check-translations.sh --update  also writes lupdate's view of src/
#                                           into orvane_en.ts (new texts appear
#                                           unfinished, texts gone from src/ go)
#
# lupdate (qt6-l10n-tools) reads src/ into temporary copies of the .ts files,
# which keep the translations already there; what it leaves unfinished is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
if [ ! -x "$lupdate" ]; then
  echo "check-translations: $lupdate is missing (apt-get install qt6-l10n-tools)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for language in en zh_CN; do
  cp "resources/translations/orvane_$language.ts" "$work/orvane_$language.ts"
  "$lupdate" -silent -locations none -no-obsolete src -ts "$work/orvane_$language.ts"
done

if [ "${1:-}" = "--update" ]; then
  cp "$work/orvane_en.ts" resources/translations/orvane_en.ts
  echo "check-translations: resources/translations/orvane_en.ts updated from src/"
fi

converter=resources/translations/traditional/to_traditional.py
for language in zh_TW zh_HK; do
  /usr/bin/python3 "$converter" ts "$language" "$work/orvane_en.ts" "$work/orvane_zh_CN.ts" \
    "$work/orvane_$language.ts"
done

/usr/bin/python3 - "$work" "$converter" <<'PY'
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

work, converter = sys.argv[1], sys.argv[2]
cjk = re.compile(r"[\u3400-\u9fff]")
missing = []
for language in ("en", "zh_CN"):
    root = ET.parse("%s/orvane_%s.ts" % (work, language)).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            if language == "zh_CN" and cjk.search(source):
                continue  # already Chinese
            translation = message.find("translation")
            if translation is not None and translation.get("type") in ("obsolete", "vanished"):
                continue
            done = (translation is not None and (translation.text or "").strip()
                    and translation.get("type") != "unfinished")
            if not done:
                missing.append("orvane_%s.ts: [%s] %s" % (language, name, source))


def messages(path):
    result = {}
    for context in ET.parse(path).getroot().iter("context"):
        for message in context.iter("message"):
            key = (context.findtext("name"), message.findtext("source") or "")
            result[key] = message.findtext("translation") or ""
    return result


def convert(text, language):
    return subprocess.run(["/usr/bin/python3", converter, "text", language], input=text + "\n",
                          text=True, capture_output=True, check=True).stdout.rstrip("\n")


english = messages("%s/orvane_en.ts" % work)
simplified = messages("%s/orvane_zh_CN.ts" % work)
wanted = {key for key in set(english) | set(simplified) if simplified.get(key) or cjk.search(key[1])}
for language in ("zh_TW", "zh_HK"):
    traditional = messages("%s/orvane_%s.ts" % (work, language))
    keys = sorted(k for k in wanted if traditional.get(k, "").strip())
    for name, source in sorted(wanted - set(keys)):
        missing.append("orvane_%s.ts: [%s] %s" % (language, name, source))
    # OpenCC's conversion without Taiwan's or Hong Kong's phrases changes no
    # character of a Traditional text: what it changes was left Simplified.
    characters = {"zh_TW": "s2tw.json", "zh_HK": "s2hk.json"}[language]
    again = subprocess.run(["opencc", "-c", characters], text=True, capture_output=True, check=True,
                           input="".join(traditional[k].replace("\n", " ") + "\n" for k in keys)).stdout
    for (name, source), text in zip(keys, again.split("\n")):
        original = traditional[(name, source)].replace("\n", " ")
        left = "".join(sorted({a for a, b in zip(original, text) if a != b}))
        if left or len(text) != len(original):
            missing.append("orvane_%s.ts: [%s] %s: Simplified %s left in %s"
                           % (language, name, source, left, original))


# The launcher's and the software centre's texts: each Simplified one has its
# two Traditional conversions beside it.
desktop = open("resources/com.kelvora.Orvane.desktop", encoding="utf-8").read()
for key, value in re.findall(r"^(\w+)\[zh_CN\]=(.*)$", desktop, re.M):
    for language in ("zh_TW", "zh_HK"):
        want = "%s[%s]=%s" % (key, language, convert(value, language))
        if want not in desktop.split("\n"):
            missing.append("com.kelvora.Orvane.desktop: %s" % want)
metainfo = open("resources/com.kelvora.Orvane.metainfo.xml", encoding="utf-8").read()
for tag, value in re.findall(r'<(\w+) xml:lang="zh_CN">([^<]*)</\1>', metainfo):
    for language in ("zh_TW", "zh_HK"):
        want = '<%s xml:lang="%s">%s</%s>' % (tag, language, convert(value, language), tag)
        if want not in metainfo:
            missing.append("com.kelvora.Orvane.metainfo.xml: %s" % want)

if missing:
    print("check-translations: %d text(s) without a translation:" % len(missing))
    for line in missing:
        print("  " + line)
    sys.exit(1)
print("check-translations: every text has its English, Chinese and Traditional Chinese translation")
PY
