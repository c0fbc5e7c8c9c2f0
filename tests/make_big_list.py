#!/usr/bin/env python3
"""Writes a large made-up pair into a directory: last week's NODELIST.345 of
LINES node lines, this week's NODEDIFF.352 that changes a few of them, and
expected.352, the list zelt must write (its header CRC is correct, so /C
passes).  For the tests of interruptions, faults and memory checks.

    make_big_list.py DIRECTORY LINES"""
import binascii
import os
import sys


def node(i):
    return ",%d,BBS_%d,Town,Sysop,-Unpublished-,300,CM" % (i, i)


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    old_body = [node(i).encode() for i in range(count)]
    # This week: the line in the middle leaves, a new one takes its place, and
    # one more joins at the end.
    middle = count // 2
    added = b",999999,Joined_This_Week,Testville_XX,New_Sysop,-Unpublished-,300,IBN"
    last = b",1000000,Joined_At_The_End,Testville_XX,Late_Sysop,-Unpublished-,300,IBN"
    new_body = old_body[:middle] + [added] + old_body[middle + 1:] + [last]

    def header(day, body):
        crc = binascii.crc_hqx(b"".join(line + b"\r\n" for line in body), 0)
        return b";A Big Test Nodelist -- Day number %03d : %05d" % (day, crc)

    old_header = header(345, old_body)
    new_header = header(352, new_body)
    with open(os.path.join(directory, "NODELIST.345"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in [old_header] + old_body))
    diff = [old_header, b"D1", b"A1", new_header,
            b"C%d" % middle, b"D1", b"A1", added,
            b"C%d" % (count - middle - 1), b"A1", last]
    with open(os.path.join(directory, "NODEDIFF.352"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in diff))
    with open(os.path.join(directory, "expected.352"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in [new_header] + new_body))


if __name__ == "__main__":
    main()
