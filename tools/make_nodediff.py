#!/usr/bin/env python3
"""Makes a FidoNet nodediff from two nodelists, for testing zelt.

    make_nodediff.py OLD NEW OUT

The nodediff's first line is the first line of OLD; then come the commands
that turn OLD into NEW: "Cn" copies the next n lines of OLD, "Dn" drops them,
"An" is followed by n lines of NEW to add.  Lines are read as zelt reads
them (CR bytes dropped, a Ctrl-Z ends the file) and written with CR LF.
The matching is Python's difflib (a longest-matching-block method).
"""

import difflib
import sys


def text_lines(path):
    data = open(path, "rb").read()
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    data = data.replace(b"\r", b"")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def make_diff(old, new):
    out = [old[0] if old else b""]
    matcher = difflib.SequenceMatcher(None, old, new, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            out.append(b"C%d" % (i2 - i1))
            continue
        if i2 > i1:
            out.append(b"D%d" % (i2 - i1))
        if j2 > j1:
            out.append(b"A%d" % (j2 - j1))
            out.extend(new[j1:j2])
    return b"".join(line + b"\r\n" for line in out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    diff = make_diff(text_lines(argv[1]), text_lines(argv[2]))
    with open(argv[3], "wb") as f:
        f.write(diff)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
