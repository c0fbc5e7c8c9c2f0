#!/usr/bin/env python3
"""Writes the plain members of the archive fixtures into the directory given.

Each input is shaped so that ARC 5.21q picks a given packing method for it,
and the long one makes every LZW method fill its table (and ARC's crunching
reset it).  The bytes are the same on every run.
  text.352     a nodediff-like text of about 20 KB, then letters that do not
               repeat, then text again
  skewed.352   letters of a skewed frequency, no repeated strings: squeezed
  runs.352     random bytes with long runs (and 0x90 bytes): packed
"""
import random
import sys

out = sys.argv[1]
rng = random.Random(352)

words = ["Fido", "BBS", "Net", "Hub", "Point", "Mail", "Online", "Zone", "Echo", "Modem"]
cities = ["Helsinki", "Toronto", "Sydney", "Berlin", "Austin", "Osaka", "Leeds", "Lima"]
lines = [";A FidoNet Nodelist for Friday, December 17, 2024 -- Day number 352 : 12345"]
for i in range(200):
    name = "_".join(rng.choice(words) for _ in range(2))
    lines.append("D%d" % (rng.randint(1, 999)))
    lines.append(",%d,%s_%d,%s,Sysop_%s,%d-%d-%d,33600,CM,XA,IBN,INA:bbs%d.example" %
                 (rng.randint(1, 9999), name, i, rng.choice(cities), rng.choice(words),
                  rng.randint(1, 99), rng.randint(100, 999), rng.randint(1000, 9999), i))
text = ("\r\n".join(lines) + "\r\n").encode("ascii")
noise = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
              for _ in range(12000))
with open(out + "/text.352", "wb") as f:
    f.write(text + noise + text[: len(text) // 2] + b"\x1a")

alphabet = b"eeeeeeeeeeeetttttttaaaaaooooiiinnnsshrdlcumwfgypb"
with open(out + "/skewed.352", "wb") as f:
    f.write(bytes(rng.choice(alphabet) for _ in range(4000)))

runs = bytearray()
for _ in range(6):
    runs += bytes(rng.getrandbits(8) for _ in range(120))
    runs += bytes([rng.getrandbits(8)]) * rng.randint(40, 200)
    runs += b"\x90" * 3
with open(out + "/runs.352", "wb") as f:
    f.write(bytes(runs))
