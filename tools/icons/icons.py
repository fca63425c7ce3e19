#!/usr/bin/env python3
"""Draws the program's icon pictures into launcher/resources/bitmaps and a
contact sheet of all of them into docs/icons.png.

Each picture keeps the width, height and bit depth of the file it replaces
(read from that file), so the panels' layouts do not move. Pictures that are
not icons (slider strips, window buttons, title pages, the missing-texture
picture) are left as they are.

    python3 tools/icons/icons.py [--only NAME ...] [--sheet FILE] [--sheet-only]
                                 [--check] [--bitmaps DIR]

--only redraws only the pictures named (and puts only those on the sheet
when --sheet names another file); --check redraws nothing and says which
pictures differ from what their recipes draw.
"""

import os
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from draw import BG, FACE_HI, FACE_SH, Canvas  # noqa: E402
from recipes import KEEP, RECIPES  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BITMAPS = os.path.join(ROOT, "launcher", "resources", "bitmaps")
SHEET = os.path.join(ROOT, "docs", "icons.png")


# ---- bitmap files ----


def read_bmp(path):
    """(width, height, bits, pixels as rows of (r, g, b) from the top)."""
    with open(path, "rb") as f:
        d = f.read()
    if d[:2] != b"BM":
        raise ValueError(path + ": not a bitmap file")
    off = struct.unpack_from("<I", d, 10)[0]
    hs, w, h, _, bits, comp = struct.unpack_from("<IiiHHI", d, 14)
    used = struct.unpack_from("<I", d, 46)[0]
    if comp != 0 or bits not in (8, 24):
        raise ValueError(path + ": only uncompressed 8- and 24-bit pictures are drawn")
    colours = used or (256 if bits == 8 else 0)
    table = [(d[14 + hs + 4 * i + 2], d[14 + hs + 4 * i + 1], d[14 + hs + 4 * i]) for i in range(colours)]
    stride = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        r = d[off + src * stride:off + (src + 1) * stride]
        if bits == 24:
            rows.append([(r[3 * x + 2], r[3 * x + 1], r[3 * x]) for x in range(w)])
        else:
            rows.append([table[r[x]] for x in range(w)])
    return w, abs(h), bits, rows


def quantise(pixels):
    """At most 256 colours: the picture's own when it has few enough, else
    each channel rounded to ever coarser steps."""
    step = 1
    while True:
        q = [tuple(min(255, (c + step // 2) // step * step) for c in p) for p in pixels]
        if len(set(q)) <= 256:
            return q
        step *= 2


def write_bmp(path, w, h, bits, pixels):
    stride = (w * bits + 31) // 32 * 4
    body = bytearray()
    if bits == 8:
        pixels = quantise(pixels)
        table = sorted(set(pixels))
        index = {c: i for i, c in enumerate(table)}
        pal = b"".join(bytes((c[2], c[1], c[0], 0)) for c in table)
        for y in range(h - 1, -1, -1):
            row = bytes(index[pixels[y * w + x]] for x in range(w))
            body += row + b"\0" * (stride - w)
    else:
        table, pal = [], b""
        for y in range(h - 1, -1, -1):
            row = b"".join(bytes((p[2], p[1], p[0])) for p in pixels[y * w:(y + 1) * w])
            body += row + b"\0" * (stride - 3 * w)
    off = 14 + 40 + len(pal)
    head = struct.pack("<2sIHHI", b"BM", off + len(body), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(body), 2835, 2835, len(table), len(table))
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(head + info + pal + bytes(body))
    os.replace(tmp, path)


# ---- drawing ----


def bevel(c):
    """The raised face every icon sits on."""
    w, h = c.w, c.h
    for x in range(w):
        c.blend(x, 0, FACE_HI, 1.0)
        c.blend(x, h - 1, FACE_SH, 1.0)
    for y in range(h):
        c.blend(0, y, FACE_HI, 1.0)
        c.blend(w - 1, y, FACE_SH, 1.0)


def draw_icon(name, w, h):
    c = Canvas(w, h, BG)
    RECIPES[name](c)
    bevel(c)
    return c.rgb()


# ---- the contact sheet ----

# The states the loader makes: as stored, darkened (pressed) and tinted.


def adjust(p, darken, tint):
    r, g, b = p
    if tint:
        return (r * 6 // 7, g * 2 // 3, b * 3 // 4)
    if darken:
        return (r * 5 // 6 * 6 // 7, g * 5 // 6, b * 5 // 6)
    return p


def png(path, w, h, rgb):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgb[y * w * 3:(y + 1) * w * 3]

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def contact_sheet(pictures, path):
    """pictures: (name, w, h, rows). Each is shown three times side by side
    (stored, darkened, tinted), three times its size (twice for the large
    ones), with its name below."""
    sheet_w, gap, label = 1880, 10, 14
    cells = []
    for name, w, h, rows in pictures:
        z = 3 if w <= 64 else 2
        cw = 3 * w * z + 2 * 4
        cells.append((name, w, h, rows, z, cw, h * z + label))
    sheet_w = max(sheet_w, max(cell[5] for cell in cells) + 2 * gap)
    # Rows of cells, grouped by height so that a row is even.
    cells.sort(key=lambda t: (-t[6], t[0]))
    placed, x, y, row_h = [], gap, gap, 0
    for cell in cells:
        if x + cell[5] + gap > sheet_w or (row_h and cell[6] != row_h):
            x, y = gap, y + row_h + gap
            row_h = 0
        placed.append((cell, x, y))
        x += cell[5] + gap * 2
        row_h = max(row_h, cell[6])
    sheet_h = y + row_h + gap
    rgb = bytearray(bytes((64, 64, 64)) * (sheet_w * sheet_h))
    labels = []
    for (name, w, h, rows, z, cw, ch), x0, y0 in placed:
        for s, (dk, tn) in enumerate(((0, 0), (1, 0), (0, 1))):
            sx = x0 + s * (w * z + 4)
            for py in range(h):
                for px in range(w):
                    p = adjust(rows[py][px], dk, tn)
                    for dy in range(z):
                        o = ((y0 + py * z + dy) * sheet_w + sx + px * z) * 3
                        rgb[o:o + 3 * z] = bytes(p) * z
        labels.append((x0, y0 + h * z + label - 3, name))
    ppm = path + ".ppm"
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (sheet_w, sheet_h) + bytes(rgb))
    try:
        draw = " ".join("text %d,%d '%s'" % (x0, y0, name) for x0, y0, name in labels)
        subprocess.run(["convert", ppm, "-font", "DejaVu-Sans-Mono", "-pointsize", "11", "-fill", "#f0f0f0",
                        "-draw", draw, path], check=True)
    except (OSError, subprocess.CalledProcessError):
        # Without ImageMagick the sheet goes out unlabelled.
        png(path, sheet_w, sheet_h, rgb)
    os.remove(ppm)


def main(argv):
    only = set()
    sheet_only = check = False
    sheet = SHEET
    bitmaps = BITMAPS
    i = 0
    try:
        while i < len(argv):
            if argv[i] == "--only":
                only.add(argv[i + 1].lower())
                i += 2
            elif argv[i] == "--sheet-only":
                sheet_only = True
                i += 1
            elif argv[i] == "--check":
                check = True
                i += 1
            elif argv[i] == "--sheet":
                sheet = argv[i + 1]
                i += 2
            elif argv[i] == "--bitmaps":
                bitmaps = argv[i + 1]
                i += 2
            else:
                raise IndexError
    except IndexError:
        print(__doc__, file=sys.stderr)
        return 2
    names = sorted(f[:-4] for f in os.listdir(bitmaps) if f.endswith(".bmp"))
    missing = [n for n in names if n not in RECIPES and n not in KEEP]
    if missing:
        print("no recipe for: " + " ".join(missing), file=sys.stderr)
        return 1
    if check:
        # The pictures in the files are those the recipes draw.
        stale = []
        for n in names:
            if n in RECIPES and (not only or n in only):
                w, h, bits, rows = read_bmp(os.path.join(bitmaps, n + ".bmp"))
                px = draw_icon(n, w, h)
                if bits == 8:
                    px = quantise(px)
                if px != [p for row in rows for p in row]:
                    stale.append(n)
        if stale:
            print("not as drawn (run make icons): " + " ".join(stale), file=sys.stderr)
            return 1
        return 0
    pictures = []
    for n in names:
        path = os.path.join(bitmaps, n + ".bmp")
        w, h, bits, rows = read_bmp(path)
        if n in RECIPES and not sheet_only and (not only or n in only):
            px = draw_icon(n, w, h)
            write_bmp(path, w, h, bits, px)
            w, h, bits, rows = read_bmp(path)
        pictures.append((n, w, h, rows))
    if not only or sheet != SHEET:
        contact_sheet(pictures if not only else [p for p in pictures if p[0] in only], sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
