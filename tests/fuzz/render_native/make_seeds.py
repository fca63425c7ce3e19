#!/usr/bin/env python3
# Writes the seed corpus of the native table reader: one small file per
# storage code, laid out as the format's 1024-byte header (and level
# directory for the mip-mapped codes), little-endian, plus one big-endian
# depth map. Run from this folder: python3 make_seeds.py
import struct

def header(code, w, h, name=b"seed", be=False, lo=1.0, hi=2.0):
    e = ">" if be else "<"
    b = bytearray(1024)
    struct.pack_into(e + "I", b, 0, 0xE880)
    struct.pack_into(e + "H", b, 4, 2)
    b[6:6 + len(name)] = name
    struct.pack_into(e + "hhh", b, 160, h, w, 0)
    struct.pack_into(e + "h", b, 168, code)
    struct.pack_into(e + "ff", b, 772 + 8, lo, hi)
    return b

def mipdir(levels, texel):
    d = bytearray(132)
    struct.pack_into("<hhiI", d, 0, len(levels), min(levels[0]), 0, 0)
    off = 0
    for i, (w, h) in enumerate(levels):
        struct.pack_into("<hhI", d, 12 + 8 * i, w, h, off)
        off += w * h * texel
    struct.pack_into("<I", d, 8, off)
    return d, off

w, h = 4, 3
open("c2.txr", "wb").write(header(2, w, h) + bytes(range(w * h * 4)))
runs = b"".join(bytes([10 * y, 20, 30, 255]) + struct.pack("<H", w) for y in range(h))
open("c11.txr", "wb").write(header(11, w, h) + runs)
d, total = mipdir([(4, 4), (2, 2), (1, 1)], 4)
open("c22.txr", "wb").write(header(22, 4, 4) + d + bytes(i % 256 for i in range(total)))
d8, total8 = mipdir([(4, 4), (2, 2), (1, 1)], 8)
open("c29.txr", "wb").write(header(29, 4, 4) + d8 + struct.pack("<" + "f" * (total8 // 4), *([0.25] * (total8 // 4))))
open("c23.t1d", "wb").write(header(23, 5, 0) + bytes(range(20)))
open("c24.tab", "wb").write(header(24, 5, 0) + bytes([0, 60, 120, 180, 240]))
dep = b"".join(struct.pack("<fHH", 1.0 + i / 8.0, i, 0) for i in range(w * h))
open("c30.dep", "wb").write(header(30, w, h) + dep)
depbe = b"".join(struct.pack(">fHH", 1.0 + i / 8.0, i, 0) for i in range(w * h))
open("c30be.dep", "wb").write(header(30, w, h, be=True) + depbe)
