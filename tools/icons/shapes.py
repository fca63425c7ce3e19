"""The vocabulary the icons are composed of: solids, arrows, tools, lights,
media controls and a few letters. Every function draws onto a Canvas in
design units (30 x 22)."""

import math

from draw import (ACT, AX_X, AX_Y, AX_Z, BG, DARK, GREEN, GREY, GROUND, INK, LIGHT, OBJ, PAPER, SEL, SKY, WHITE, WOOD,
                  bezier, darker, ellipse_pts, lighter, mix, rect_pts, rounded_pts)

# ---- solids ----


def radial(cx, cy, r, col):
    """A lit-from-top-left shading for round solids."""
    hx, hy = cx - 0.4 * r, cy - 0.45 * r
    hi, lo = lighter(col, 0.6), darker(col, 0.3)

    def f(u, v):
        t = min(1.0, math.hypot(u - hx, v - hy) / (1.5 * r))
        return mix(hi, lo, t)

    return f


def across(x0, x1, col):
    """A left-to-right shading for cylinders and cones."""
    hi, lo = lighter(col, 0.55), darker(col, 0.3)

    def f(u, v):
        t = (u - x0) / max(0.01, x1 - x0)
        t = abs(t - 0.3) / 0.7
        return mix(hi, lo, min(1.0, t))

    return f


def sphere(c, cx, cy, r, col=OBJ, line=INK, ry=None):
    ry = r if ry is None else ry
    c.shape(ellipse_pts(cx, cy, r, ry), radial(cx, cy, r, col), line)


def cube(c, cx, cy, s, col=OBJ, line=INK, h=None):
    a, b = s, s * 0.5
    hgt = s * 1.05 if h is None else h
    y0 = cy - (2 * b + hgt) / 2.0
    top = [(cx, y0), (cx + a, y0 + b), (cx, y0 + 2 * b), (cx - a, y0 + b)]
    left = [(cx - a, y0 + b), (cx, y0 + 2 * b), (cx, y0 + 2 * b + hgt), (cx - a, y0 + b + hgt)]
    right = [(cx, y0 + 2 * b), (cx + a, y0 + b), (cx + a, y0 + b + hgt), (cx, y0 + 2 * b + hgt)]
    if col is not None:
        c.fill(top, lighter(col, 0.5))
        c.fill(left, col)
        c.fill(right, darker(col, 0.3))
    if line is not None:
        hull = [(cx, y0), (cx + a, y0 + b), (cx + a, y0 + b + hgt), (cx, y0 + 2 * b + hgt), (cx - a, y0 + b + hgt),
                (cx - a, y0 + b)]
        c.stroke(hull, line, closed=True)
        c.stroke([(cx - a, y0 + b), (cx, y0 + 2 * b), (cx + a, y0 + b)], line)
        c.stroke([(cx, y0 + 2 * b), (cx, y0 + 2 * b + hgt)], line)
    return top, left, right


def wire_cube(c, cx, cy, s, col=INK):
    a, b = s, s * 0.5
    hgt = s * 1.05
    y0 = cy - (2 * b + hgt) / 2.0
    back = [(cx, y0 + hgt), (cx + a, y0 + b + hgt), (cx, y0 + 2 * b + hgt), (cx - a, y0 + b + hgt)]
    c.stroke([back[1], back[0], back[3]], GREY, 1.0)
    c.stroke([(cx, y0), (cx, y0 + hgt)], GREY, 1.0)
    cube(c, cx, cy, s, None, col)


def cylinder(c, cx, cy, rx, hgt, col=OBJ, line=INK, ry=None):
    ry = rx * 0.38 if ry is None else ry
    yt, yb = cy - hgt / 2.0 + ry / 2, cy + hgt / 2.0 - ry / 2
    body = ellipse_pts(cx, yb, rx, ry, 0, 180, 16) + [(cx - rx, yt), (cx + rx, yt)]
    c.fill(body, across(cx - rx, cx + rx, col))
    c.fill(ellipse_pts(cx, yt, rx, ry), lighter(col, 0.5))
    if line is not None:
        c.stroke(ellipse_pts(cx, yb, rx, ry, 0, 180, 16), line)
        c.stroke([(cx - rx, yt), (cx - rx, yb)], line)
        c.stroke([(cx + rx, yt), (cx + rx, yb)], line)
        c.stroke(ellipse_pts(cx, yt, rx, ry), line, closed=True)


def cone(c, cx, cy, rx, hgt, col=OBJ, line=INK, top=0.0):
    ry = rx * 0.38
    yt, yb = cy - hgt / 2.0, cy + hgt / 2.0 - ry / 2
    tr = rx * top
    body = ellipse_pts(cx, yb, rx, ry, 0, 180, 16) + [(cx - tr, yt), (cx + tr, yt)]
    c.fill(body, across(cx - rx, cx + rx, col))
    if line is not None:
        c.stroke(ellipse_pts(cx, yb, rx, ry, 0, 180, 16), line)
        c.stroke([(cx - rx, yb), (cx - tr, yt)], line)
        c.stroke([(cx + rx, yb), (cx + tr, yt)], line)
    if tr > 0:
        c.shape(ellipse_pts(cx, yt, tr, tr * 0.38), lighter(col, 0.5), line)


def torus(c, cx, cy, rx, ry, col=OBJ, line=INK):
    c.shape(ellipse_pts(cx, cy, rx, ry), radial(cx, cy, rx, col), line)
    c.shape(ellipse_pts(cx, cy - ry * 0.08, rx * 0.42, ry * 0.32), BG, line)


def plane(c, cx, cy, w, d, col=OBJ, line=INK, grid=0):
    pts = [(cx - w / 2 + d / 2, cy - d / 2), (cx + w / 2 + d / 2, cy - d / 2), (cx + w / 2 - d / 2, cy + d / 2),
           (cx - w / 2 - d / 2, cy + d / 2)]
    if col:
        c.fill(pts, lighter(col, 0.3))
    for i in range(1, grid):
        t = i / grid
        a = (pts[0][0] + (pts[1][0] - pts[0][0]) * t, pts[0][1])
        b = (pts[3][0] + (pts[2][0] - pts[3][0]) * t, pts[3][1])
        c.stroke([a, b], darker(col, 0.2) if col else INK, 0.8)
        a = (pts[0][0] + (pts[3][0] - pts[0][0]) * t, pts[0][1] + (pts[3][1] - pts[0][1]) * t)
        b = (pts[1][0] + (pts[2][0] - pts[1][0]) * t, pts[1][1] + (pts[2][1] - pts[1][1]) * t)
        c.stroke([a, b], darker(col, 0.2) if col else INK, 0.8)
    if line is not None:
        c.stroke(pts, line, closed=True)
    return pts


def blob(c, cx, cy, r, col=OBJ, line=INK):
    """A metaball: two balls melted into one where their fields meet."""
    ra, rb = r * 0.75, r * 0.62
    a = (cx - r * 0.62, cy + r * 0.18)
    b = (cx + r * 0.78, cy - r * 0.2)

    def field(u, v):
        return ra * ra / max(1e-6, (u - a[0]) ** 2 + (v - a[1]) ** 2) + rb * rb / max(1e-6, (u - b[0]) ** 2 +
                                                                                    (v - b[1]) ** 2)

    pts = []
    for i in range(48):
        t = 2 * math.pi * i / 48
        ux, uy = math.cos(t), math.sin(t)
        lo, hi = 0.0, 3.0 * r
        for _ in range(30):
            m = (lo + hi) / 2
            if field(cx + ux * m, cy + uy * m) > 0.9:
                lo = m
            else:
                hi = m
        pts.append((cx + ux * lo, cy + uy * lo))
    c.shape(pts, radial(cx, cy, r * 1.3, col), line)


def lattice(c, x0, y0, x1, y1, n=3, col=INK, dots=True, dcol=SEL):
    d = (x1 - x0) * 0.3
    front = rect_pts(x0, y0 + d * 0.6, x1 - d, y1)
    back = rect_pts(x0 + d, y0, x1, y1 - d * 0.6)
    c.stroke(back, GREY, 0.9, closed=True)
    for i in range(4):
        c.stroke([front[i], back[i]], col, 1.0)
    for i in range(1, n):
        t = i / n
        xa = front[0][0] + (front[1][0] - front[0][0]) * t
        c.stroke([(xa, front[0][1]), (xa, front[3][1])], col, 0.8)
        ya = front[0][1] + (front[3][1] - front[0][1]) * t
        c.stroke([(front[0][0], ya), (front[1][0], ya)], col, 0.8)
    c.stroke(front, col, 1.1, closed=True)
    if dots:
        for p in front + back:
            dot(c, p[0], p[1], 1.0, dcol)


def dot(c, u, v, r=1.2, col=INK, line=None):
    c.shape(ellipse_pts(u, v, r, r, n=12), col, line)


def square_dot(c, u, v, r=1.3, col=SEL):
    c.shape(rect_pts(u - r, v - r, u + r, v + r), col, INK, width=1.0)


def mesh(c, x0, y0, x1, y1, col=OBJ, line=INK):
    """A little patch of triangles."""
    w, h = x1 - x0, y1 - y0
    pts = [(x0, y0 + h * 0.2), (x0 + w * 0.5, y0), (x1, y0 + h * 0.25), (x1 - w * 0.05, y1 - h * 0.2),
           (x0 + w * 0.45, y1), (x0 + w * 0.05, y1 - h * 0.25)]
    mid = (x0 + w * 0.5, y0 + h * 0.5)
    c.fill(pts, lighter(col, 0.35))
    for p in pts:
        c.stroke([mid, p], line, 1.0)
    c.stroke(pts, line, closed=True)
    return pts, mid


# ---- arrows ----


def head(c, tip, dx, dy, col, size=3.2):
    l = math.hypot(dx, dy) or 1.0
    ux, uy = dx / l, dy / l
    bx, by = tip[0] - ux * size, tip[1] - uy * size
    w = size * 0.62
    c.fill([tip, (bx - uy * w, by + ux * w), (bx + uy * w, by - ux * w)], col)


def arrow(c, a, b, col=ACT, size=3.2, both=False, width=1.6):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l = math.hypot(dx, dy) or 1.0
    ux, uy = dx / l, dy / l
    e = (b[0] - ux * size * 0.7, b[1] - uy * size * 0.7)
    s = (a[0] + ux * size * 0.7, a[1] + uy * size * 0.7) if both else a
    c.stroke([s, e], col, width)
    head(c, b, dx, dy, col, size)
    if both:
        head(c, a, -dx, -dy, col, size)


def curved_arrow(c, cx, cy, rx, ry, a0, a1, col=ACT, size=3.2, both=False, width=1.6):
    pts = ellipse_pts(cx, cy, rx, ry, a0, a1, max(10, int(abs(a1 - a0) / 12)))
    # Leave room for the head.
    trim = max(1, int(len(pts) * size * 0.5 / (abs(math.radians(a1 - a0)) * max(rx, ry) + 0.01)))
    body = pts[trim if both else 0:len(pts) - trim]
    c.stroke(body, col, width)
    t = pts[-1]
    p = pts[-2]
    head(c, t, t[0] - p[0], t[1] - p[1], col, size)
    if both:
        head(c, pts[0], pts[0][0] - pts[1][0], pts[0][1] - pts[1][1], col, size)


def path_arrow(c, pts, col=ACT, size=3.0, width=1.6, dashed=False):
    if dashed:
        for i in range(0, len(pts) - 2, 2):
            c.stroke(pts[i:i + 2], col, width)
    else:
        c.stroke(pts[:-1], col, width)
    t, p = pts[-1], pts[-2]
    head(c, t, t[0] - p[0], t[1] - p[1], col, size)


def move_cross(c, cx, cy, r, col=ACT):
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        arrow(c, (cx, cy), (cx + dx * r, cy + dy * r), col, size=min(3.0, r * 0.75))


def plus(c, cx, cy, r=2.6, col=GREEN):
    c.stroke([(cx - r, cy), (cx + r, cy)], col, 2.0)
    c.stroke([(cx, cy - r), (cx, cy + r)], col, 2.0)


def minus(c, cx, cy, r=2.6, col=ACT):
    c.stroke([(cx - r, cy), (cx + r, cy)], col, 2.0)


def cross(c, cx, cy, r=2.6, col=ACT, width=2.0):
    c.stroke([(cx - r, cy - r), (cx + r, cy + r)], col, width)
    c.stroke([(cx - r, cy + r), (cx + r, cy - r)], col, width)


# ---- axes and grids ----


def axes(c, ox, oy, r, labels=False, width=1.6):
    arrow(c, (ox, oy), (ox + r * 1.2, oy), AX_X, size=2.6, width=width)
    arrow(c, (ox, oy), (ox, oy - r), AX_Y, size=2.6, width=width)
    arrow(c, (ox, oy), (ox - r * 0.75, oy + r * 0.6), AX_Z, size=2.6, width=width)
    if labels:
        text(c, "X", ox + r * 1.2 - 1, oy + 1.2, 2.6, AX_X)
        text(c, "Y", ox + 1.2, oy - r, 2.6, AX_Y)
        text(c, "Z", ox - r * 0.75 - 3.0, oy + r * 0.6 - 4.5, 2.6, AX_Z)


def grid(c, x0, y0, x1, y1, n=4, col=INK, width=1.0):
    for i in range(n + 1):
        t = i / n
        u = x0 + (x1 - x0) * t
        v = y0 + (y1 - y0) * t
        c.stroke([(u, y0), (u, y1)], col, width)
        c.stroke([(x0, v), (x1, v)], col, width)


def floor_grid(c, cx, cy, w, d, col=DARK, n=4):
    plane(c, cx, cy, w, d, None, None, n)
    pts = [(cx - w / 2 + d / 2, cy - d / 2), (cx + w / 2 + d / 2, cy - d / 2), (cx + w / 2 - d / 2, cy + d / 2),
           (cx - w / 2 - d / 2, cy + d / 2)]
    c.stroke(pts, col, 1.0, closed=True)


# ---- the eye, lights, camera ----


def eye(c, cx, cy, r, col=OBJ):
    up = ellipse_pts(cx, cy + r * 0.55, r, r * 1.05, 200, 340, 14)
    lo = ellipse_pts(cx, cy - r * 0.55, r, r * 1.05, 20, 160, 14)
    outline = up + lo
    c.fill(outline, WHITE)
    c.shape(ellipse_pts(cx, cy, r * 0.42, r * 0.42), col, None)
    dot(c, cx, cy, r * 0.18, INK)
    c.stroke(outline, INK, closed=True)


def bulb(c, cx, cy, r, col=LIGHT, rays=True, line=INK):
    if rays:
        for i in range(8):
            a = math.radians(-90 + 45 * i)
            if i == 4:
                continue
            c.stroke([(cx + math.cos(a) * r * 1.3, cy + math.sin(a) * r * 1.3),
                      (cx + math.cos(a) * r * 1.75, cy + math.sin(a) * r * 1.75)], darker(LIGHT, 0.25), 1.2)
    glass = ellipse_pts(cx, cy, r, r, 140, 400, 24) + [(cx + r * 0.45, cy + r * 1.1), (cx - r * 0.45, cy + r * 1.1)]
    c.shape(glass, radial(cx, cy, r, col), line)
    c.shape(rect_pts(cx - r * 0.45, cy + r * 1.1, cx + r * 0.45, cy + r * 1.6), GREY, line, width=1.0)


def sun(c, cx, cy, r, col=LIGHT):
    for i in range(12):
        a = math.radians(30 * i)
        c.stroke([(cx + math.cos(a) * r * 1.35, cy + math.sin(a) * r * 1.35),
                  (cx + math.cos(a) * r * 1.9, cy + math.sin(a) * r * 1.9)], darker(LIGHT, 0.3), 1.2)
    c.shape(ellipse_pts(cx, cy, r, r), radial(cx, cy, r, col), darker(LIGHT, 0.5))


def spot(c, cx, cy, s, col=LIGHT, beam=True):
    """A spot lamp at (cx, cy) shining down to the right onto the floor."""
    ux, uy = 0.6, 0.8  # where it shines
    nx, ny = -uy, ux
    m = (cx + ux * s * 1.1, cy + uy * s * 1.1)  # the lens
    if beam:
        far = (cx + ux * s * 4.2, cy + uy * s * 4.2)
        c.fill([(m[0] + nx * s * 0.55, m[1] + ny * s * 0.55), (far[0] + nx * s * 1.9, far[1] + ny * s * 1.9),
                (far[0] - nx * s * 1.9, far[1] - ny * s * 1.9), (m[0] - nx * s * 0.55, m[1] - ny * s * 0.55)],
               lighter(col, 0.3), 0.75)
    back = (cx - ux * s * 0.9, cy - uy * s * 0.9)
    body = [(back[0] + nx * s * 0.45, back[1] + ny * s * 0.45), (m[0] + nx * s * 0.75, m[1] + ny * s * 0.75),
            (m[0] - nx * s * 0.75, m[1] - ny * s * 0.75), (back[0] - nx * s * 0.45, back[1] - ny * s * 0.45)]
    c.shape(body, DARK, INK)
    c.shape([(m[0] + nx * s * 0.75, m[1] + ny * s * 0.75), (m[0] + ux * 0.9 + nx * s * 0.75, m[1] + uy * 0.9 +
                                                              ny * s * 0.75),
             (m[0] + ux * 0.9 - nx * s * 0.75, m[1] + uy * 0.9 - ny * s * 0.75),
             (m[0] - nx * s * 0.75, m[1] - ny * s * 0.75)], col, INK, width=1.0)


def camera(c, cx, cy, s, col=DARK):
    body = rounded_pts(cx - s * 1.5, cy - s * 0.75, cx + s * 0.9, cy + s * 0.95, s * 0.25)
    c.shape(body, col, INK)
    c.shape([(cx + s * 0.9, cy - s * 0.1), (cx + s * 1.7, cy - s * 0.6), (cx + s * 1.7, cy + s * 0.8),
             (cx + s * 0.9, cy + s * 0.3)], col, INK)
    c.shape(ellipse_pts(cx - s * 0.95, cy - s * 1.25, s * 0.5, s * 0.5), col, INK)
    c.shape(ellipse_pts(cx - s * 0.05, cy - s * 1.25, s * 0.5, s * 0.5), col, INK)
    c.shape(ellipse_pts(cx - s * 0.3, cy + s * 0.1, s * 0.42, s * 0.42), SKY, INK, width=1.0)


def monitor(c, x0, y0, x1, y1, screen=SKY):
    c.shape(rect_pts(x0, y0, x1, y1), DARK, INK)
    c.fill(rect_pts(x0 + 1.3, y0 + 1.3, x1 - 1.3, y1 - 1.3), screen)
    m = (x0 + x1) / 2
    c.shape([(m - 1.5, y1), (m + 1.5, y1), (m + 3, y1 + 2), (m - 3, y1 + 2)], DARK, INK, width=1.0)


def window(c, x0, y0, x1, y1, fill=PAPER, bar=OBJ):
    c.fill(rect_pts(x0, y0, x1, y1), fill)
    c.fill(rect_pts(x0, y0, x1, y0 + 2.4), bar)
    c.stroke(rect_pts(x0, y0, x1, y1), INK, closed=True)


# ---- tools ----


def pencil(c, tipx, tipy, length=14.0, ang=-45.0, col=LIGHT):
    a = math.radians(ang)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    w = 1.7
    t = (tipx, tipy)
    b = (tipx + ux * 4, tipy + uy * 4)
    e = (tipx + ux * length, tipy + uy * length)
    c.shape([t, (b[0] + nx * w, b[1] + ny * w), (b[0] - nx * w, b[1] - ny * w)], (236, 200, 150), INK, width=1.0)
    body = [(b[0] + nx * w, b[1] + ny * w), (e[0] + nx * w, e[1] + ny * w), (e[0] - nx * w, e[1] - ny * w),
            (b[0] - nx * w, b[1] - ny * w)]
    c.shape(body, col, INK, width=1.0)
    dot(c, tipx + ux * 0.8, tipy + uy * 0.8, 0.7, INK)


def brush(c, tipx, tipy, length=15.0, ang=-45.0, paint=ACT):
    a = math.radians(ang)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    b = (tipx + ux * 5, tipy + uy * 5)
    e = (tipx + ux * length, tipy + uy * length)
    tuft = [(tipx, tipy), (b[0] + nx * 1.8, b[1] + ny * 1.8), (b[0] - nx * 1.8, b[1] - ny * 1.8)]
    c.shape(tuft, paint, INK, width=1.0)
    f = (b[0] + ux * 2.5, b[1] + uy * 2.5)
    c.shape([(b[0] + nx * 1.8, b[1] + ny * 1.8), (f[0] + nx * 1.5, f[1] + ny * 1.5), (f[0] - nx * 1.5, f[1] - ny * 1.5),
             (b[0] - nx * 1.8, b[1] - ny * 1.8)], GREY, INK, width=1.0)
    c.shape([(f[0] + nx * 1.1, f[1] + ny * 1.1), (e[0] + nx * 0.8, e[1] + ny * 0.8), (e[0] - nx * 0.8, e[1] - ny * 0.8),
             (f[0] - nx * 1.1, f[1] - ny * 1.1)], WOOD, INK, width=1.0)


def spray(c, cx, cy, s=1.0, dense=False, col=ACT):
    """An airbrush can spraying to the left."""
    c.shape(rounded_pts(cx, cy - 3 * s, cx + 5 * s, cy + 7 * s, 1.2 * s), GREY, INK)
    c.shape(rect_pts(cx + 1.2 * s, cy - 5 * s, cx + 3.8 * s, cy - 3 * s), DARK, INK, width=1.0)
    pts = [(-2.5, -4.5), (-4.5, -2), (-2, -1), (-6, -5), (-6.5, -1.5), (-4, -6), (-8.5, -3.5), (-8, -6.5),
           (-8.5, 0), (-5, 0.8)]
    if dense:
        pts += [(-3.5, -3), (-5.5, -3.5), (-7, -4.5), (-7, -2.5), (-3, -5.5), (-5, -5.5), (-6.5, 0), (-9.5, -2)]
    for u, v in pts:
        dot(c, cx + u * s, cy + v * s, 0.75, col)


def magnifier(c, cx, cy, r, glass=SKY):
    a = math.radians(45)
    c.stroke([(cx + r * math.cos(a), cy + r * math.sin(a)),
              (cx + r * 2.1 * math.cos(a), cy + r * 2.1 * math.sin(a))], INK, 2.6)
    c.shape(ellipse_pts(cx, cy, r, r), lighter(glass, 0.3), INK, width=1.6)


def eraser(c, cx, cy, s=1.0):
    body = [(cx - 6 * s, cy + 2 * s), (cx + 1 * s, cy - 5 * s), (cx + 6 * s, cy - 1 * s), (cx - 1 * s, cy + 6 * s)]
    c.shape(body, (245, 170, 180), INK)
    c.shape([(cx - 6 * s, cy + 2 * s), (cx - 2.5 * s, cy - 1.5 * s), (cx + 2.5 * s, cy + 2.5 * s),
             (cx - 1 * s, cy + 6 * s)], (120, 140, 220), INK, width=1.0)


def knife(c, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    l = math.hypot(dx, dy)
    ux, uy = dx / l, dy / l
    nx, ny = -uy, ux
    m = (x0 + dx * 0.55, y0 + dy * 0.55)
    c.shape([(x0, y0), (m[0], m[1]), (m[0] + nx * 2.4, m[1] + ny * 2.4)], (220, 224, 232), INK, width=1.0)
    c.shape([(m[0], m[1]), (x1, y1), (x1 + nx * 2.2, y1 + ny * 2.2), (m[0] + nx * 2.4, m[1] + ny * 2.4)], WOOD, INK,
            width=1.0)


def pin(c, cx, cy, s=1.0, col=ACT):
    c.stroke([(cx, cy), (cx, cy + 5 * s)], INK, 1.4)
    c.shape(ellipse_pts(cx, cy - 1.5 * s, 2.4 * s, 2.4 * s), radial(cx, cy - 1.5 * s, 2.4 * s, col), INK)


def magnet(c, cx, cy, s=1.0):
    outer = ellipse_pts(cx, cy, 5 * s, 5 * s, 180, 360, 16)
    c.stroke(outer, ACT, 3.2 * s)
    c.fill(rect_pts(cx - 6.6 * s, cy, cx - 3.4 * s, cy + 3.5 * s), ACT)
    c.fill(rect_pts(cx + 3.4 * s, cy, cx + 6.6 * s, cy + 3.5 * s), ACT)
    c.fill(rect_pts(cx - 6.6 * s, cy + 3.5 * s, cx - 3.4 * s, cy + 5.5 * s), (220, 220, 226))
    c.fill(rect_pts(cx + 3.4 * s, cy + 3.5 * s, cx + 6.6 * s, cy + 5.5 * s), (220, 220, 226))


def gear(c, cx, cy, r, col=GREY):
    pts = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        rr = r if (i // 2) % 2 == 0 else r * 0.75
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.shape(pts, col, INK)
    c.shape(ellipse_pts(cx, cy, r * 0.32, r * 0.32), BG, INK, width=1.0)


def plug(c, cx, cy, s=1.0, col=DARK, n=None):
    c.stroke([(cx - 2 * s, cy - 6 * s), (cx - 2 * s, cy - 3 * s)], INK, 1.6)
    c.stroke([(cx + 2 * s, cy - 6 * s), (cx + 2 * s, cy - 3 * s)], INK, 1.6)
    c.shape(rounded_pts(cx - 4 * s, cy - 3.5 * s, cx + 4 * s, cy + 2.5 * s, 1.3 * s), col, INK)
    c.stroke(bezier((cx, cy + 2.5 * s), (cx, cy + 6 * s), (cx + 5 * s, cy + 3 * s), (cx + 7 * s, cy + 6.5 * s)),
             INK, 1.6)


def book(c, x0, y0, x1, y1, col=OBJ):
    c.shape(rect_pts(x0, y0, x1, y1), col, INK)
    c.fill(rect_pts(x0 + 1.4, y1 - 2.2, x1, y1 - 0.8), PAPER)
    c.stroke([(x0 + 1.4, y0), (x0 + 1.4, y1 - 2.2)], darker(col, 0.4), 1.0)
    c.stroke(rect_pts(x0, y0, x1, y1), INK, closed=True)


def disk(c, x0, y0, x1, y1, col=(60, 80, 150)):
    s = x1 - x0
    c.shape([(x0, y0), (x1 - s * 0.18, y0), (x1, y0 + s * 0.18), (x1, y1), (x0, y1)], col, INK)
    c.fill(rect_pts(x0 + s * 0.22, y0, x1 - s * 0.28, y0 + s * 0.32), (200, 200, 210))
    c.fill(rect_pts(x0 + s * 0.15, y1 - s * 0.45, x1 - s * 0.15, y1), PAPER)
    c.stroke([(x0, y0), (x1 - s * 0.18, y0), (x1, y0 + s * 0.18), (x1, y1), (x0, y1)], INK, closed=True)


def page(c, x0, y0, x1, y1, fill=PAPER):
    f = min(3.0, (x1 - x0) * 0.35)
    pts = [(x0, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1), (x0, y1)]
    c.shape(pts, fill, INK)
    c.stroke([(x1 - f, y0), (x1 - f, y0 + f), (x1, y0 + f)], INK, 1.0)


def picture(c, x0, y0, x1, y1):
    c.fill(rect_pts(x0, y0, x1, y1), SKY)
    h = y1 - y0
    c.fill([(x0, y1), (x0, y0 + h * 0.7), (x0 + (x1 - x0) * 0.35, y0 + h * 0.3), (x0 + (x1 - x0) * 0.6, y0 + h * 0.65),
            (x0 + (x1 - x0) * 0.75, y0 + h * 0.5), (x1, y0 + h * 0.75), (x1, y1)], GROUND)
    dot(c, x1 - (x1 - x0) * 0.2, y0 + h * 0.25, h * 0.12, LIGHT)
    c.stroke(rect_pts(x0, y0, x1, y1), INK, closed=True)


def globe(c, cx, cy, r, col=(80, 150, 220)):
    c.shape(ellipse_pts(cx, cy, r, r), radial(cx, cy, r, col), INK)
    c.stroke(ellipse_pts(cx, cy, r * 0.45, r), INK, 0.9, closed=True)
    c.stroke([(cx - r, cy), (cx + r, cy)], INK, 0.9)
    c.stroke(ellipse_pts(cx, cy - r * 0.5, r * 0.86, 0.01, 0, 180, 2), INK, 0.9)
    c.stroke([(cx - r * 0.86, cy - r * 0.5), (cx + r * 0.86, cy - r * 0.5)], INK, 0.9)
    c.stroke([(cx - r * 0.86, cy + r * 0.5), (cx + r * 0.86, cy + r * 0.5)], INK, 0.9)


def house(c, cx, cy, s=1.0, col=(230, 120, 80)):
    c.shape([(cx - 6 * s, cy - 0.5 * s), (cx, cy - 6 * s), (cx + 6 * s, cy - 0.5 * s)], col, INK)
    c.shape(rect_pts(cx - 4.5 * s, cy - 0.5 * s, cx + 4.5 * s, cy + 6 * s), PAPER, INK)
    c.shape(rect_pts(cx - 1.3 * s, cy + 2 * s, cx + 1.3 * s, cy + 6 * s), WOOD, INK, width=1.0)


def chain(c, cx, cy, s=1.0):
    c.stroke(rounded_pts(cx - 7 * s, cy - 2.2 * s, cx + 0.5 * s, cy + 2.2 * s, 2.2 * s), INK, 1.8, closed=True)
    c.stroke(rounded_pts(cx - 0.5 * s, cy - 2.2 * s, cx + 7 * s, cy + 2.2 * s, 2.2 * s), GREY, 1.8, closed=True)


def speaker(c, cx, cy, s=1.0):
    c.shape([(cx - 5 * s, cy - 2 * s), (cx - 2.5 * s, cy - 2 * s), (cx + 1 * s, cy - 5.5 * s), (cx + 1 * s, cy + 5.5 * s),
             (cx - 2.5 * s, cy + 2 * s), (cx - 5 * s, cy + 2 * s)], DARK, INK)
    for r in (3.2, 6.0):
        c.stroke(ellipse_pts(cx + 1.5 * s, cy, r * s, r * s, -45, 45, 8), INK, 1.3)


def key_diamond(c, cx, cy, r, col=LIGHT):
    c.shape([(cx, cy - r), (cx + r * 0.8, cy), (cx, cy + r), (cx - r * 0.8, cy)], col, INK)


def film(c, x0, y0, x1, y1, frames=3, col=DARK):
    c.fill(rect_pts(x0, y0, x1, y1), col)
    h = y1 - y0
    fw = (x1 - x0) / frames
    for i in range(frames):
        c.fill(rect_pts(x0 + i * fw + 0.8, y0 + h * 0.25, x0 + (i + 1) * fw - 0.8, y1 - h * 0.25), SKY)
    n = int((x1 - x0) / 2.2)
    for i in range(n):
        u = x0 + 1.1 + i * (x1 - x0 - 2.2) / max(1, n - 1)
        c.fill(rect_pts(u - 0.45, y0 + 0.4, u + 0.45, y0 + h * 0.18), WHITE)
        c.fill(rect_pts(u - 0.45, y1 - h * 0.18, u + 0.45, y1 - 0.4), WHITE)
    c.stroke(rect_pts(x0, y0, x1, y1), INK, 1.0, closed=True)


def clock(c, cx, cy, r):
    c.shape(ellipse_pts(cx, cy, r, r), PAPER, INK, width=1.5)
    c.stroke([(cx, cy), (cx, cy - r * 0.7)], INK, 1.3)
    c.stroke([(cx, cy), (cx + r * 0.5, cy + r * 0.2)], INK, 1.3)
    c.fill(rect_pts(cx - 1.2, cy - r - 2, cx + 1.2, cy - r), INK)


def cloud(c, cx, cy, s=1.0, col=WHITE, alpha=1.0):
    for dx, dy, r in ((-3.5, 1, 2.8), (0, -1.2, 3.6), (3.6, 0.8, 3.0), (0.5, 1.8, 3.0)):
        c.fill(ellipse_pts(cx + dx * s, cy + dy * s, r * s, r * s * 0.85), col, alpha)


def wave(c, x0, x1, y, amp=1.2, col=(40, 110, 220), width=1.5, n=3):
    pts = []
    for i in range(41):
        t = i / 40
        pts.append((x0 + (x1 - x0) * t, y + amp * math.sin(t * n * 2 * math.pi)))
    c.stroke(pts, col, width)


def foot(c, cx, cy, s=1.0, col=DARK):
    c.fill(ellipse_pts(cx, cy, 1.6 * s, 2.6 * s), col)
    c.fill(ellipse_pts(cx + 0.2 * s, cy + 3.6 * s, 1.2 * s, 1.1 * s), col)


def plane_craft(c, cx, cy, s=1.0, col=(230, 230, 236)):
    body = [(cx - 7 * s, cy + 0.8 * s), (cx + 6 * s, cy - 0.8 * s), (cx + 7.5 * s, cy), (cx + 6 * s, cy + 0.8 * s),
            (cx - 7 * s, cy + 1.8 * s)]
    c.shape([(cx - 1 * s, cy), (cx + 2 * s, cy), (cx - 2 * s, cy + 6 * s), (cx - 4 * s, cy + 6 * s)], col, INK,
            width=1.0)
    c.shape([(cx - 1 * s, cy + 0.5 * s), (cx + 1.5 * s, cy), (cx - 1 * s, cy - 5 * s), (cx - 3 * s, cy - 5 * s)], col,
            INK, width=1.0)
    c.shape(body, col, INK, width=1.0)
    c.shape([(cx - 7 * s, cy + 1 * s), (cx - 5.5 * s, cy + 1 * s), (cx - 7 * s, cy - 3 * s), (cx - 8 * s, cy - 3 * s)],
            col, INK, width=1.0)


# ---- media controls ----


def tri_right(c, x0, cy, h, col=GREEN):
    c.shape([(x0, cy - h), (x0 + h * 1.5, cy), (x0, cy + h)], col, INK, width=1.0)


def tri_left(c, x1, cy, h, col=GREEN):
    c.shape([(x1, cy - h), (x1 - h * 1.5, cy), (x1, cy + h)], col, INK, width=1.0)


def bar(c, u, cy, h, col=INK):
    c.shape(rect_pts(u - 1.1, cy - h, u + 1.1, cy + h), col, None)


def stop_square(c, cx, cy, r, col=ACT):
    c.shape(rect_pts(cx - r, cy - r, cx + r, cy + r), col, INK, width=1.0)


def record_dot(c, cx, cy, r, col=ACT):
    c.shape(ellipse_pts(cx, cy, r, r), radial(cx, cy, r, col), INK, width=1.0)


def pause_bars(c, cx, cy, h, col=INK):
    c.fill(rect_pts(cx - 3.3, cy - h, cx - 1.0, cy + h), col)
    c.fill(rect_pts(cx + 1.0, cy - h, cx + 3.3, cy + h), col)


# ---- text ----

# Stroke letters on a 4 x 6 grid (x right, y down).
GLYPHS = {
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(0, 0), (3, 0), (3.8, 0.8), (3.8, 2.2), (3, 3)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.2), (2.2, 3.2)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(2, 0), (2, 6)], [(0.8, 0), (3.2, 0)], [(0.8, 6), (3.2, 6)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 3.5)], [(1.3, 2.6), (4, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3.5), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "W": [[(0, 0), (1, 6), (2, 2.5), (3, 6), (4, 0)]],
    "X": [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    "Z": [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    "1": [[(1, 1.2), (2.4, 0), (2.4, 6)], [(1, 6), (3.8, 6)]],
    "2": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (0, 6), (4, 6)]],
    "3": [[(0, 0.8), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (1.5, 3)], [(3, 3), (4, 4), (4, 5), (3, 6), (1, 6),
                                                                       (0, 5.2)]],
    "4": [[(3, 6), (3, 0), (0, 4), (4, 4)]],
    "+": [[(0.5, 3), (3.5, 3)], [(2, 1.5), (2, 4.5)]],
    "?": [[(0, 1.5), (0.8, 0), (3.2, 0), (4, 1.5), (4, 2.2), (2, 3.5), (2, 4.3)], [(2, 5.6), (2, 6)]],
    "a": [[(0.5, 2.5), (3, 2.5), (3.6, 3.2), (3.6, 6)], [(3.6, 4), (1, 4), (0.3, 4.8), (1, 6), (3.6, 6)]],
    "b": [[(0, 0), (0, 6), (2.8, 6), (3.6, 5.2), (3.6, 3.3), (2.8, 2.5), (0, 2.5)]],
}


def text(c, s, u, v, h=5.0, col=INK, width=1.3):
    """Letters s with their top-left at (u, v), h units high."""
    k = h / 6.0
    x = u
    for ch in s:
        for stroke in GLYPHS.get(ch, []):
            c.stroke([(x + px * k, v + py * k) for px, py in stroke], col, width)
        x += 5.4 * k


def cube_hull(cx, cy, s, h=None):
    """The outline of cube(c, cx, cy, s)."""
    a, b = s, s * 0.5
    hgt = s * 1.05 if h is None else h
    y0 = cy - (2 * b + hgt) / 2.0
    return [(cx, y0), (cx + a, y0 + b), (cx + a, y0 + b + hgt), (cx, y0 + 2 * b + hgt), (cx - a, y0 + b + hgt),
            (cx - a, y0 + b)]
