#!/usr/bin/env bash
# Fails when a text the user can see has no translation: every text in src/
# needs an English one (resources/translations/orvane_en.ts), and every text
# written in English also needs a Chinese one (orvane_zh_CN.ts).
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

/usr/bin/python3 - "$work" <<'PY'
import re
import sys
import xml.etree.ElementTree as ET

work = sys.argv[1]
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
if missing:
    print("check-translations: %d text(s) without a translation:" % len(missing))
    for line in missing:
        print("  " + line)
    sys.exit(1)
print("check-translations: every text has its English and Chinese translation")
PY
