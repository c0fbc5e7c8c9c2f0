#!/usr/bin/env python3
"""Writes ARC archives with the packing methods that ARC 5.21q never writes.

ARC 5.21q only stores (2), packs (3), squeezes (4), crunches (8) and squashes
(9).  The older methods still turn up in old archives, so this small encoder
writes them from the format's description, for test fixtures:

  1  stored, with the short header of the first ARC versions (no length field)
  5  crunched: 12-bit LZW whose codes are placed by the mid-square hash
  6  the same after run-length packing (0x90)
  7  the same as 6 with the newer multiplicative hash

Usage: arc_reference_encoder.py OUT.ARC METHOD MEMBER_NAME INPUT_FILE
The archive holds one member; its CRC-16 (reflected polynomial 0xA001) is
that of the input.  make_fixtures.sh checks every archive written here with
two independent ARC readers (nomarch and lsar) before keeping it.
"""
import struct
import sys

TABLE_SIZE = 4096
NO_PRED = 0xFFFF
DLE = 0x90


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def rle(data):
    """Run-length packing: a run of 3 to 255 equal bytes c becomes c, 0x90,
    count; every 0x90 is sent as 0x90, 0."""
    out = bytearray()
    i = 0
    while i < len(data):
        c = data[i]
        if c == DLE:
            out += bytes([DLE, 0])
            i += 1
            continue
        n = 1
        while i + n < len(data) and data[i + n] == c and n < 255:
            n += 1
        if n >= 3:
            out += bytes([c, DLE, n])
        else:
            out += bytes([c]) * n
        i += n
    return bytes(out)


def old_hash(pred, foll):
    local = ((pred + foll) & 0xFFFF) | 0x0800
    local = (local * local) & 0xFFFFFFFF
    return (local >> 6) & 0x0FFF


def new_hash(pred, foll):
    return (((pred + foll) & 0xFFFF) * 15073) & 0x0FFF


class Table:
    def __init__(self, h):
        self.h = h
        self.used = [False] * TABLE_SIZE
        self.next = [0] * TABLE_SIZE
        self.pred = [0] * TABLE_SIZE
        self.foll = [0] * TABLE_SIZE
        for c in range(256):
            self.add(NO_PRED, c)

    def slot_for(self, pred, foll):
        local = self.h(pred, foll)
        if not self.used[local]:
            return local
        while self.next[local]:
            local = self.next[local]
        free = (local + 101) & 0x0FFF
        while self.used[free]:
            free = (free + 1) % TABLE_SIZE
        self.next[local] = free
        return free

    def add(self, pred, foll):
        s = self.slot_for(pred, foll)
        self.used[s] = True
        self.next[s] = 0
        self.pred[s] = pred
        self.foll[s] = foll

    def find(self, pred, foll):
        local = self.h(pred, foll)
        while True:
            if self.used[local] and self.pred[local] == pred and self.foll[local] == foll:
                return local
            if self.next[local] == 0:
                return None
            local = self.next[local]


def crunch_old(data, h):
    """12-bit LZW, codes sent high bits first, two codes in three bytes."""
    if not data:
        return b""
    table = Table(h)
    free = TABLE_SIZE - 256
    codes = []
    w = table.find(NO_PRED, data[0])
    for c in data[1:]:
        k = table.find(w, c)
        if k is not None:
            w = k
            continue
        codes.append(w)
        if free:
            table.add(w, c)
            free -= 1
        w = table.find(NO_PRED, c)
    codes.append(w)
    out = bytearray()
    for i in range(0, len(codes), 2):
        a = codes[i]
        if i + 1 < len(codes):
            b = codes[i + 1]
            out += bytes([a >> 4, ((a & 0x0F) << 4) | (b >> 8), b & 0xFF])
        else:
            out += bytes([a >> 4, (a & 0x0F) << 4])
    return bytes(out)


def main():
    out_path, method, name, in_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    data = open(in_path, "rb").read()
    if method == 1:
        packed = data
    elif method == 5:
        packed = crunch_old(data, old_hash)
    elif method == 6:
        packed = crunch_old(rle(data), old_hash)
    elif method == 7:
        packed = crunch_old(rle(data), new_hash)
    else:
        sys.exit("methods 1, 5, 6 and 7 only")
    raw_name = name.encode("ascii")[:12].ljust(13, b"\0")
    # 1 Jan 1990, 12:00: a fixed time, so that the fixture is reproducible.
    date, time = (10 << 9) | (1 << 5) | 1, 12 << 11
    header = bytes([0x1A, method]) + raw_name + struct.pack("<IHHH", len(packed), date, time,
                                                             crc16(data))
    if method != 1:
        header += struct.pack("<I", len(data))
    with open(out_path, "wb") as f:
        f.write(header + packed + bytes([0x1A, 0]))


if __name__ == "__main__":
    main()
