#!/usr/bin/env python3
"""Writes the bundled example: last week's nodelist NODELIST.345 and this
week's nodediff NODEDIFF.352 of the made-up network "ZeltNet" (zone 99).
Applying the nodediff gives NODELIST.352, whose header CRC is correct.

Run it from this directory; it rewrites NODELIST.345, NODEDIFF.352 and
expected/NODELIST.352 (what zelt must produce).  The CRC is CRC-16/XMODEM
over every byte after the header line, as nodelists carry it."""
import binascii
import os

BODY_349 = [
    ";S",
    ";S ZeltNet -- a made-up network for trying out zelt.",
    ";S Every name, number and address below is invented.",
    ";S",
    "Zone,99,ZeltNet_Zone,Testville_XX,Zone_Coordinator,-Unpublished-,300,CM,XA,IBN",
    "Host,1,Testville_Net,Testville_XX,Net_Host,-Unpublished-,300,CM,IBN,INA:zelt.invalid",
    ",1,Riverside_BBS,Testville_XX,Ann_Example,-Unpublished-,300,CM,IBN",
    ",2,Hilltop_Point,Testville_XX,Bob_Sample,-Unpublished-,300,IBN",
    ",3,Old_Mill_BBS,Testville_XX,Cid_Demo,-Unpublished-,300,CM,IBN,ITN",
    ",4,Harbour_Lights,Testville_XX,Dee_Tester,-Unpublished-,300,IBN",
    "Host,2,Lakeside_Net,Lakeside_XX,Net_Host,-Unpublished-,300,CM,IBN",
    ",1,Lakeview,Lakeside_XX,Eve_Fictional,-Unpublished-,300,IBN",
    ",2,Boathouse,Lakeside_XX,Fay_Madeup,-Unpublished-,300,CM,IBN",
]

# This week: node 99/1.3 leaves, 99/1.4 gains CM, 99/2.3 joins.
BODY_356 = [
    ";S",
    ";S ZeltNet -- a made-up network for trying out zelt.",
    ";S Every name, number and address below is invented.",
    ";S",
    "Zone,99,ZeltNet_Zone,Testville_XX,Zone_Coordinator,-Unpublished-,300,CM,XA,IBN",
    "Host,1,Testville_Net,Testville_XX,Net_Host,-Unpublished-,300,CM,IBN,INA:zelt.invalid",
    ",1,Riverside_BBS,Testville_XX,Ann_Example,-Unpublished-,300,CM,IBN",
    ",2,Hilltop_Point,Testville_XX,Bob_Sample,-Unpublished-,300,IBN",
    ",4,Harbour_Lights,Testville_XX,Dee_Tester,-Unpublished-,300,CM,IBN",
    "Host,2,Lakeside_Net,Lakeside_XX,Net_Host,-Unpublished-,300,CM,IBN",
    ",1,Lakeview,Lakeside_XX,Eve_Fictional,-Unpublished-,300,IBN",
    ",2,Boathouse,Lakeside_XX,Fay_Madeup,-Unpublished-,300,CM,IBN",
    ",3,Night_Owl_BBS,Lakeside_XX,Gus_Invented,-Unpublished-,300,CM,IBN",
]


def crlf(lines):
    return b"".join(line.encode("ascii") + b"\r\n" for line in lines)


def nodelist(date, day, body):
    crc = binascii.crc_hqx(crlf(body), 0)
    header = ";A ZeltNet Nodelist for %s -- Day number %03d : %05d" % (date, day, crc)
    return [header] + body


def main():
    old = nodelist("Friday, December 11, 2026", 345, BODY_349)
    new = nodelist("Friday, December 18, 2026", 352, BODY_356)
    diff = [old[0],
            "D1", "A1", new[0],  # the new header line
            "C8",                # ;S lines, zone, host 1, nodes 1 and 2
            "D2", "A1", new[9],  # node 3 gone, node 4 changed
            "C4",                # host 2 and its nodes
            "A1", new[13]]       # node 2/3 joins
    os.makedirs("expected", exist_ok=True)
    with open("NODELIST.345", "wb") as f:
        f.write(crlf(old) + b"\x1a")
    with open("NODEDIFF.352", "wb") as f:
        f.write(crlf(diff) + b"\x1a")
    with open("expected/NODELIST.352", "wb") as f:
        f.write(crlf(new) + b"\x1a")


if __name__ == "__main__":
    main()
