#!/usr/bin/env python3
"""Orvane's Traditional Chinese translations, made from the Simplified ones.

  to_traditional.py ts LANGUAGE EN.ts ZH_CN.ts OUT.ts
      writes the .ts file for LANGUAGE (zh_TW or zh_HK): every text written in
      Chinese (the sources of EN.ts) and every Chinese translation of ZH_CN.ts,
      converted by OpenCC and corrected by overrides.tsv.
  to_traditional.py text LANGUAGE
      converts each line of standard input the same way.

OpenCC's configurations: s2twp for Taiwan (with its phrases, such as 軟體),
s2hk for Hong Kong.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

CONFIGS = {"zh_TW": "s2twp.json", "zh_HK": "s2hk.json"}
CJK = re.compile(r"[\u3400-\u9fff]")
HERE = os.path.dirname(os.path.abspath(__file__))
# Stands for a line break inside one text while OpenCC reads a text a line.
BREAK = "\x1f"


def overrides(language):
    """(wrong, right) pairs for language, in the file's order."""
    pairs = []
    with open(os.path.join(HERE, "overrides.tsv"), encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 3:
                sys.exit("to_traditional: overrides.tsv: a row needs language, OpenCC's text, "
                         "the right one: %r" % line)
            if fields[0] in (language, "zh_TW zh_HK"):
                pairs.append((fields[1], fields[2]))
    return pairs


def convert(texts, language):
    if not texts:
        return []
    joined = "\n".join(t.replace("\n", BREAK) for t in texts) + "\n"
    try:
        done = subprocess.run(["opencc", "-c", CONFIGS[language]], input=joined, text=True,
                              capture_output=True, check=True).stdout
    except FileNotFoundError:
        sys.exit("to_traditional: opencc is missing (apt-get install opencc)")
    except subprocess.CalledProcessError as error:
        sys.exit("to_traditional: opencc -c %s failed: %s" % (CONFIGS[language], error.stderr.strip()))
    lines = done.split("\n")[: len(texts)]
    if len(lines) != len(texts):
        sys.exit("to_traditional: opencc gave %d texts for %d" % (len(lines), len(texts)))
    fixes = overrides(language)
    result = []
    for line in lines:
        text = line.replace(BREAK, "\n")
        for wrong, right in fixes:
            text = text.replace(wrong, right)
        result.append(text)
    return result


def chinese_texts(en_path, zh_cn_path):
    """(context, source, Simplified text) of every text a Chinese reader sees."""
    texts = {}
    for context in ET.parse(en_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            if CJK.search(source):
                texts[(name, source)] = source
    for context in ET.parse(zh_cn_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("obsolete", "vanished", "unfinished"):
                continue
            if (translation.text or "").strip():
                texts[(name, message.findtext("source") or "")] = translation.text
    return texts


def write_ts(language, en_path, zh_cn_path, out_path):
    texts = chinese_texts(en_path, zh_cn_path)
    keys = sorted(texts)
    converted = convert([texts[k] for k in keys], language)
    root = ET.Element("TS", version="2.1", language=language)
    contexts = {}
    for (name, source), text in zip(keys, converted):
        if name not in contexts:
            contexts[name] = ET.SubElement(root, "context")
            ET.SubElement(contexts[name], "name").text = name
        message = ET.SubElement(contexts[name], "message")
        ET.SubElement(message, "source").text = source
        ET.SubElement(message, "translation").text = text
    ET.indent(root, space="    ")
    data = b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n' + ET.tostring(root, encoding="utf-8") + b"\n"
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, out_path)


def main(argv):
    if len(argv) >= 3 and argv[1] == "ts" and argv[2] in CONFIGS and len(argv) == 6:
        write_ts(argv[2], argv[3], argv[4], argv[5])
    elif len(argv) == 3 and argv[1] == "text" and argv[2] in CONFIGS:
        lines = sys.stdin.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        for line in convert(lines, argv[2]):
            print(line)
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
