#!/usr/bin/env python3
"""Draws the key-frame editor's pictures into ruxeditor/resources/bitmaps:
the tool bar strip (bitmap 1, one 16 x 15 picture per button), the three
ruler markers with their masks (137/138, 193/194, 195/196) and the object
tree's 16 x 16 row icons (145, 146, 180 to 190, 197 to 199).

The pictures are pixel drawings (no smoothing) in the program's icon
palette: the tool bar's on the button face (192, 192, 192), the row icons
on white, which the tree takes as transparent. A marker's mask is black
where the marker is and white elsewhere; its image holds the marker's
colours on black, so AND-ing the mask and XOR-ing the image draws it.

    python3 tools/icons/ruxeditor.py [--sheet FILE]

--sheet also writes a PNG of every picture, four times enlarged.
"""

import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "ruxeditor", "resources", "bitmaps")

FACE = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
INK = (26, 32, 56)
DARK = (70, 70, 76)
GREY = (128, 128, 128)
LIGHTGREY = (224, 224, 224)
ACT = (205, 30, 30)
OBJ = (96, 140, 214)
OBJ_HI = (168, 196, 240)
OBJ_SH = (48, 84, 150)
YELLOW = (255, 214, 40)
ORANGE = (240, 140, 30)
GREEN = (30, 140, 60)
NAVY = (0, 0, 128)
PAPER = (246, 246, 238)
WOOD = (176, 112, 52)


class Pic:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, pts, fill=None, line=None):
        """A polygon through pixel centres: filled where a pixel's centre lies
        inside, outlined by lines between the points."""
        if fill is not None:
            for y in range(self.h):
                for x in range(self.w):
                    if inside(pts, x, y):
                        self.set(x, y, fill)
        if line is not None:
            for i in range(len(pts)):
                a, b = pts[i], pts[(i + 1) % len(pts)]
                self.line(a[0], a[1], b[0], b[1], line)

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge and line is not None:
                    self.set(x, y, line)
                elif fill is not None:
                    self.set(x, y, fill)

    def disc(self, cx, cy, r, fill=None, line=None):
        for y in range(self.h):
            for x in range(self.w):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    if line is not None and d > (r - 1.0) ** 2:
                        self.set(x, y, line)
                    elif fill is not None:
                        self.set(x, y, fill)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.set(ox + x, oy + y, other.px[y][x])


def inside(pts, x, y):
    """Even-odd test of the point (x + 0.5, y + 0.5) against the polygon whose
    points stand at pixel centres."""
    px, py = x + 0.5, y + 0.5
    pts = [(a + 0.5, b + 0.5) for a, b in pts]
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        (xi, yi), (xj, yj) = pts[i], pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit or on_edge(pts, px, py)


def on_edge(pts, px, py):
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        t = 0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
        if (ax + t * dx - px) ** 2 + (ay + t * dy - py) ** 2 < 0.26:
            return True
    return False


# ---- the tool bar glyphs, 16 x 15 on the button face


def g_filter(p):
    p.poly([(2, 2), (13, 2), (9, 7), (9, 12), (6, 13), (6, 7)], fill=OBJ_HI, line=INK)


def g_cut(p):
    p.line(4, 1, 9, 9, INK)
    p.line(11, 1, 6, 9, INK)
    p.disc(4.5, 11.5, 2.6, line=ACT)
    p.disc(10.5, 11.5, 2.6, line=ACT)


def page(p, x, y, w, h):
    p.rect(x, y, x + w, y + h, fill=WHITE, line=INK)
    for r in range(y + 2, y + h - 1, 2):
        p.line(x + 2, r, x + w - 2, r, GREY)


def g_copy(p):
    page(p, 1, 1, 8, 9)
    page(p, 6, 4, 8, 9)


def g_paste(p):
    p.rect(1, 2, 10, 13, fill=WOOD, line=INK)
    p.rect(3, 1, 8, 3, fill=GREY, line=INK)
    page(p, 6, 5, 8, 8)


def arrow_head(p, x, y, dx, dy, c):
    """A filled head of three pixels' reach at (x, y) pointing along (dx, dy)."""
    if dx:
        p.poly([(x, y), (x - 3 * dx, y - 3), (x - 3 * dx, y + 3)], fill=c)
    else:
        p.poly([(x, y), (x - 3, y - 3 * dy), (x + 3, y - 3 * dy)], fill=c)


def g_refresh(p):
    for y in range(15):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if 16.0 <= d <= 30.0 and not (x > 8 and y < 6) and not (x < 7 and y > 9):
                p.set(x, y, GREEN)
    arrow_head(p, 12, 5, 0, 1, GREEN)
    arrow_head(p, 3, 10, 0, -1, GREEN)


def g_delete(p):
    for d in (0, 1):
        p.line(3 + d, 2, 12 + d, 12, ACT)
        p.line(12 + d, 2, 3 + d, 12, ACT)


def g_expand(p):
    p.rect(1, 1, 5, 5, fill=WHITE, line=INK)
    p.line(2, 3, 4, 3, INK)
    p.line(3, 2, 3, 4, INK)
    p.line(3, 6, 3, 12, GREY)
    p.line(3, 9, 7, 9, GREY)
    p.line(3, 12, 7, 12, GREY)
    p.rect(8, 7, 14, 10, fill=OBJ, line=INK)
    p.rect(8, 11, 14, 14, fill=OBJ, line=INK)
    p.rect(7, 1, 14, 4, fill=YELLOW, line=INK)


def g_repeat(p):
    p.rect(2, 4, 13, 10, line=GREEN)
    p.rect(3, 5, 12, 9, line=GREEN)
    for x in range(7, 10):
        p.set(x, 4, FACE)
        p.set(x, 5, FACE)
    arrow_head(p, 10, 4, 1, 0, GREEN)


def g_reverse(p):
    p.line(3, 7, 12, 7, INK)
    p.line(3, 8, 12, 8, INK)
    arrow_head(p, 0, 7, -1, 0, ACT)
    arrow_head(p, 15, 7, 1, 0, ACT)


def g_reverse_repeat(p):
    g_repeat(p)
    for x in range(7, 11):
        p.set(x, 10, FACE)
        p.set(x, 9, FACE)
    arrow_head(p, 5, 10, -1, 0, ACT)


def ruler(p):
    p.rect(0, 9, 15, 14, fill=YELLOW, line=INK)
    for x in range(2, 15, 2):
        p.line(x, 10, x, 11 if x % 4 else 12, INK)


def g_zoom_out(p):
    ruler(p)
    p.rect(4, 3, 11, 4, fill=ACT)


def g_zoom_in(p):
    ruler(p)
    p.rect(4, 3, 11, 4, fill=ACT)
    p.rect(7, 0, 8, 7, fill=ACT)


def g_record(p):
    p.disc(7.5, 7, 5.2, fill=ACT, line=INK)


def bar(p, x):
    p.rect(x, 3, x + 1, 11, fill=INK)


def tri(p, x0, x1, c=INK):
    """A solid triangle from x0 (the base) to x1 (the point), rows 3 to 11."""
    p.poly([(x0, 3), (x1, 7), (x0, 11)], fill=c)


def diamond(p, cx, c=ORANGE):
    p.poly([(cx, 3), (cx + 4, 7), (cx, 11), (cx - 4, 7)], fill=c, line=INK)


def g_start(p):
    bar(p, 3)
    tri(p, 12, 5)


def g_prev_key(p):
    tri(p, 7, 1)
    diamond(p, 11)


def g_prev_frame(p):
    tri(p, 10, 4)
    bar(p, 11)


def g_play(p):
    tri(p, 4, 12, GREEN)
    p.poly([(4, 3), (12, 7), (4, 11)], line=INK)


def g_next_frame(p):
    bar(p, 3)
    tri(p, 5, 11)


def g_next_key(p):
    diamond(p, 4)
    tri(p, 8, 14)


def g_end(p):
    tri(p, 3, 10)
    bar(p, 11)


TOOLBAR = [g_filter, g_cut, g_copy, g_paste, g_refresh, g_delete, g_expand, g_repeat, g_reverse,
           g_reverse_repeat, g_zoom_out, g_zoom_in, g_record, g_start, g_prev_key, g_prev_frame,
           g_play, g_next_frame, g_next_key, g_end]


def toolbar():
    strip = Pic(16 * len(TOOLBAR), 15, FACE)
    for i, draw in enumerate(TOOLBAR):
        cell = Pic(16, 15, FACE)
        draw(cell)
        strip.blit(cell, 16 * i, 0)
    return strip


# ---- the ruler markers: (image, mask)


def marker(w, h, pts, colour):
    image = Pic(w, h, BLACK)
    image.poly(pts, fill=colour, line=INK)
    shape = Pic(w, h, WHITE)
    for y in range(h):
        for x in range(w):
            if image.px[y][x] != BLACK:
                shape.set(x, y, BLACK)
    return image, shape


def markers():
    # The current frame: a pin pointing down onto its frame, 9 x 8.
    current = marker(9, 8, [(0, 0), (8, 0), (8, 3), (4, 7), (0, 3)], ACT)
    # The end of the play range: a flag whose pole is its left edge, 7 x 10.
    end = marker(7, 10, [(0, 0), (6, 0), (6, 4), (1, 9), (0, 9)], NAVY)
    # The start: the same flag mirrored, its pole the right edge.
    start = marker(7, 10, [(0, 0), (6, 0), (6, 9), (5, 9), (0, 4)], GREEN)
    return {137: current[0], 138: current[1], 193: end[0], 194: end[1], 195: start[0],
            196: start[1]}


# ---- the row icons, 16 x 16 on white


def cube(p, x, y, s, face=OBJ):
    """A small cube whose front square starts at (x, y) with side s."""
    d = max(2, s // 3)
    p.poly([(x, y + d), (x + d, y), (x + s + d, y), (x + s, y + d)], fill=OBJ_HI, line=INK)
    p.poly([(x + s, y + d), (x + s + d, y), (x + s + d, y + s), (x + s, y + s + d)], fill=OBJ_SH,
           line=INK)
    p.rect(x, y + d, x + s, y + s + d, fill=face, line=INK)


def i_scene(p):
    p.rect(0, 10, 15, 15, fill=GREEN, line=INK)
    p.rect(0, 1, 15, 10, fill=(150, 200, 245), line=INK)
    p.disc(11.5, 4.5, 2.3, fill=YELLOW)
    cube(p, 2, 6, 5)


def i_object(p):
    cube(p, 2, 2, 9)


def i_light(p):
    p.disc(7.5, 6, 5.2, fill=YELLOW, line=INK)
    p.rect(5, 11, 10, 14, fill=GREY, line=INK)
    p.line(6, 12, 9, 12, DARK)


def i_material(p):
    for y in range(16):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 44:
                h = ((x - 5.0) ** 2 + (y - 5.0) ** 2) ** 0.5
                t = min(1.0, h / 10.0)
                p.set(x, y, tuple(int(255 - (255 - c) * t) for c in ORANGE))
            if 36 < d <= 50:
                p.set(x, y, INK)


def i_group(p):
    cube(p, 1, 6, 6)
    cube(p, 7, 1, 6)


def i_folder(p):
    p.poly([(1, 3), (6, 3), (7, 5), (14, 5), (14, 13), (1, 13)], fill=YELLOW, line=INK)
    p.line(2, 6, 13, 6, (255, 240, 160))


def i_camera(p):
    p.rect(1, 5, 10, 12, fill=DARK, line=INK)
    p.poly([(10, 8), (14, 5), (14, 12), (10, 9)], fill=GREY, line=INK)
    p.disc(3.5, 3, 2.0, fill=GREY, line=INK)
    p.disc(8, 3, 2.0, fill=GREY, line=INK)


def i_filter(p):
    p.poly([(1, 2), (14, 2), (9, 8), (9, 14), (6, 14), (6, 8)], fill=OBJ_HI, line=INK)


def i_path(p):
    pts = [(1, 13), (3, 9), (6, 7), (9, 8), (12, 5), (14, 2)]
    for a, b in zip(pts, pts[1:]):
        p.line(a[0], a[1], b[0], b[1], ACT)
    for x, y in (pts[0], pts[2], pts[5]):
        p.rect(x - 1, y - 1, x + 1, y + 1, fill=INK)


def i_document(p):
    p.poly([(3, 1), (10, 1), (13, 4), (13, 14), (3, 14)], fill=PAPER, line=INK)
    p.line(10, 1, 10, 4, INK)
    p.line(10, 4, 13, 4, INK)
    for y in (6, 8, 10, 12):
        p.line(5, y, 11, y, GREY)


def i_key(p):
    p.poly([(7, 2), (13, 8), (7, 14), (1, 8)], fill=ORANGE, line=INK)


def i_track(p):
    p.line(0, 8, 15, 8, GREY)
    for cx in (3, 11):
        p.poly([(cx, 4), (cx + 3, 8), (cx, 12), (cx - 3, 8)], fill=ORANGE, line=INK)


def i_nail(p):
    p.rect(3, 1, 12, 3, fill=GREY, line=INK)
    p.poly([(6, 4), (9, 4), (9, 11), (7, 14), (6, 11)], fill=LIGHTGREY, line=INK)


def i_joint(p):
    p.poly([(1, 13), (2, 14), (7, 9), (6, 8)], fill=PAPER, line=INK)
    p.poly([(8, 7), (9, 8), (14, 3), (13, 2)], fill=PAPER, line=INK)
    p.disc(7.5, 8, 2.6, fill=ACT, line=INK)


def i_metaball(p):
    for y in range(16):
        for x in range(16):
            f = 9.0 / (0.5 + (x - 5) ** 2 + (y - 6) ** 2) + 7.0 / (0.5 + (x - 11) ** 2 + (y - 10) ** 2)
            if f > 0.42:
                p.set(x, y, INK)
            if f > 0.55:
                p.set(x, y, OBJ if x + y < 16 else OBJ_SH)


# Image number, resource id and drawing of each row icon.
ICONS = [(0, 146, i_scene), (1, 145, i_object), (2, 180, i_light), (3, 186, i_material),
         (4, 182, i_group), (5, 189, i_folder), (6, 184, i_camera), (7, 183, i_filter),
         (8, 187, i_path), (9, 181, i_document), (10, 188, i_key), (11, 190, i_track),
         (12, 198, i_nail), (13, 197, i_joint), (14, 199, i_metaball)]


# ---- files


def write_bmp(path, pic):
    stride = (pic.w * 3 + 3) // 4 * 4
    rows = b""
    for y in range(pic.h - 1, -1, -1):
        row = b"".join(bytes((c[2], c[1], c[0])) for c in pic.px[y])
        rows += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, pic.w, pic.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + rows)


def sheet(path, pics):
    scale, gap = 4, 8
    w = max(p.w for p in pics) * scale + 2 * gap
    h = sum(p.h * scale + gap for p in pics) + gap
    canvas = [[(255, 0, 255)] * w for _ in range(h)]
    y0 = gap
    for p in pics:
        for y in range(p.h * scale):
            for x in range(p.w * scale):
                canvas[y0 + y][gap + x] = p.px[y // scale][x // scale]
        y0 += p.h * scale + gap
    raw = b"".join(b"\0" + b"".join(bytes(c) for c in row) for row in canvas)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    os.makedirs(OUT, exist_ok=True)
    pictures = {1: toolbar()}
    pictures.update(markers())
    for _, rid, draw in ICONS:
        p = Pic(16, 16, WHITE)
        draw(p)
        pictures[rid] = p
    for rid, p in sorted(pictures.items()):
        write_bmp(os.path.join(OUT, "rux%03d.bmp" % rid), p)
    if "--sheet" in argv:
        strip = Pic(16 * 15 + 14, 16, (255, 0, 255))
        for n, (_, rid, _) in enumerate(ICONS):
            strip.blit(pictures[rid], n * 17, 0)
        marks = Pic(40, 10, (255, 0, 255))
        for n, rid in enumerate((137, 193, 195)):
            marks.blit(pictures[rid], n * 12, 0)
        sheet(argv[argv.index("--sheet") + 1], [pictures[1], strip, marks])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
