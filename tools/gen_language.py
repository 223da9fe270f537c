#!/usr/bin/env python3
"""Writes the English language file from the built-in text table.

    gen_language.py [OUT]   reads the table of src/kv_localize.cpp and writes
                            OUT (default resources/data/language/english.txt)

The file holds one line per row, "<key> <text>", in the order of the ids,
so that a translator copies it and replaces the texts. A row whose English
text is empty is written as its key alone: such a line sets nothing. The
unit tests check that the shipped file still matches the table.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "src", "kv_localize.cpp")
DEFAULT_OUT = os.path.join(ROOT, "resources", "data", "language", "english.txt")

HEADER = """\
# Kavoslam: English, the game's built-in texts.
# One line a text: its key, blanks, then the text. A line starting with #
# is a comment. Copy this file to <language>.txt in this folder and replace
# the texts to add a language; keys the file leaves out stay English.
"""


def rows(source):
    body = source.split("builtin_texts[] = {", 1)[1].split("\n};", 1)[0]
    # {id, "key", "text"}, a row possibly broken over two lines.
    found = re.findall(r'\{(\d+),\s*"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"\}', body)
    out = [(int(i), k, t) for i, k, t in found]
    for n, (i, _, _) in enumerate(out):
        if i != n:
            raise SystemExit("row %d is out of order in %s" % (i, SOURCE))
    if any("\\" in k or "\\" in t for _, k, t in out):
        raise SystemExit("escapes in the table are not handled")
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    with open(SOURCE, encoding="utf-8") as f:
        table = rows(f.read())
    lines = [HEADER]
    for _, key, text in table:
        lines.append((key + " " + text if text else key) + "\n")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(lines))
    os.replace(tmp, out)
    print("%s: %d texts" % (out, len(table)))


if __name__ == "__main__":
    main()
