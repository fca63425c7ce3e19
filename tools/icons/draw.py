"""Anti-aliased drawing onto one small picture, and the shapes the icons are
composed of.

Shapes are placed in a design square of 30 x 22 units that is scaled to the
picture's size (centred, one scale for both directions); strokes keep one
width in pixels whatever the size, so every icon has the same line weight.
"""

import math

DESIGN_W, DESIGN_H = 30.0, 22.0
STROKE = 1.25  # pixels

# The palette: a light face like the panels', dark ink for outlines, one
# red for what a command does, the axis colours, and a few materials.
BG = (192, 192, 192)
FACE_HI = (250, 250, 250)
FACE_SH = (120, 120, 120)
INK = (26, 32, 56)
ACT = (205, 30, 30)  # arrows of the action
OBJ = (96, 140, 214)  # objects
SEL = (240, 140, 30)  # the selected part
LIGHT = (255, 214, 40)
GREEN = (30, 140, 60)
AX_X = (205, 30, 30)
AX_Y = (30, 140, 60)
AX_Z = (40, 70, 215)
WHITE = (255, 255, 255)
PAPER = (246, 246, 238)
GREY = (140, 140, 140)
DARK = (70, 70, 76)
WOOD = (176, 112, 52)
SKY = (150, 200, 245)
GROUND = (110, 170, 80)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def lighter(c, t=0.45):
    return mix(c, WHITE, t)


def darker(c, t=0.35):
    return mix(c, (0, 0, 0), t)


def clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def seg_dist2(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    if l2 == 0.0:
        t = 0.0
    else:
        t = ((px - ax) * dx + (py - ay) * dy) / l2
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    ex, ey = px - ax - t * dx, py - ay - t * dy
    return ex * ex + ey * ey


class Canvas:
    def __init__(self, w, h, bg=BG):
        self.w, self.h = w, h
        self.k = min(w / DESIGN_W, h / DESIGN_H)
        self.ox = (w - DESIGN_W * self.k) / 2.0
        self.oy = (h - DESIGN_H * self.k) / 2.0
        self.px = [list(map(float, bg)) for _ in range(w * h)]

    # Design units to pixels.
    def p(self, u, v):
        return (self.ox + u * self.k, self.oy + v * self.k)

    def unit(self, pixel_px):
        return pixel_px / self.k

    def blend(self, x, y, col, a):
        if a <= 0.0:
            return
        q = self.px[y * self.w + x]
        if a >= 1.0:
            q[0], q[1], q[2] = col[0], col[1], col[2]
        else:
            q[0] += (col[0] - q[0]) * a
            q[1] += (col[1] - q[1]) * a
            q[2] += (col[2] - q[2]) * a

    def _box(self, pts, pad):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        x0 = max(0, int(math.floor(min(xs) - pad)))
        x1 = min(self.w - 1, int(math.ceil(max(xs) + pad)))
        y0 = max(0, int(math.floor(min(ys) - pad)))
        y1 = min(self.h - 1, int(math.ceil(max(ys) + pad)))
        return x0, x1, y0, y1

    # A polyline in design units, stroked width pixels wide.
    def stroke(self, pts, col=INK, width=STROKE, closed=False, alpha=1.0):
        q = [self.p(u, v) for u, v in pts]
        if closed and len(q) > 2:
            q.append(q[0])
        if len(q) == 1:
            q.append(q[0])
        hw = width / 2.0
        segs = list(zip(q, q[1:]))
        x0, x1, y0, y1 = self._box(q, hw + 1.0)
        lim = (hw + 0.5) ** 2
        for y in range(y0, y1 + 1):
            cy = y + 0.5
            for x in range(x0, x1 + 1):
                cx = x + 0.5
                d2 = min(seg_dist2(cx, cy, a[0], a[1], b[0], b[1]) for a, b in segs)
                if d2 >= lim:
                    continue
                self.blend(x, y, col, alpha * clamp01(hw + 0.5 - math.sqrt(d2)))

    # A filled polygon in design units; col may be a function of (u, v).
    def fill(self, pts, col, alpha=1.0):
        q = [self.p(u, v) for u, v in pts]
        n = len(q)
        edges = [(q[i], q[(i + 1) % n]) for i in range(n)]
        x0, x1, y0, y1 = self._box(q, 1.0)
        fn = col if callable(col) else None
        for y in range(y0, y1 + 1):
            cy = y + 0.5
            for x in range(x0, x1 + 1):
                cx = x + 0.5
                inside = False
                d2 = 1e9
                for a, b in edges:
                    if (a[1] > cy) != (b[1] > cy):
                        xi = a[0] + (cy - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
                        if xi > cx:
                            inside = not inside
                    e = seg_dist2(cx, cy, a[0], a[1], b[0], b[1])
                    if e < d2:
                        d2 = e
                d = math.sqrt(d2)
                cov = clamp01(0.5 + d) if inside else clamp01(0.5 - d)
                if cov <= 0.0:
                    continue
                c = fn((cx - self.ox) / self.k, (cy - self.oy) / self.k) if fn else col
                self.blend(x, y, c, alpha * cov)

    def shape(self, pts, fill=None, line=INK, alpha=1.0, width=STROKE):
        if fill is not None:
            self.fill(pts, fill, alpha)
        if line is not None:
            self.stroke(pts, line, width, closed=True)

    def rgb(self):
        out = []
        for q in self.px:
            out.append(tuple(max(0, min(255, int(round(c)))) for c in q))
        return out


# ---- point lists ----


def ellipse_pts(cx, cy, rx, ry, a0=0.0, a1=360.0, n=None):
    if n is None:
        n = max(12, int(abs(a1 - a0) / 360.0 * 40))
    return [
        (
            cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
            cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n)),
        )
        for i in range(n + (0 if abs(a1 - a0) >= 360.0 else 1))
    ]


def bezier(p0, p1, p2, p3, n=16):
    out = []
    for i in range(n + 1):
        t = i / n
        s = 1 - t
        out.append(
            (
                s * s * s * p0[0] + 3 * s * s * t * p1[0] + 3 * s * t * t * p2[0] + t * t * t * p3[0],
                s * s * s * p0[1] + 3 * s * s * t * p1[1] + 3 * s * t * t * p2[1] + t * t * t * p3[1],
            )
        )
    return out


def rect_pts(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def rounded_pts(x0, y0, x1, y1, r):
    pts = []
    for cx, cy, a in ((x1 - r, y0 + r, 270), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        pts += ellipse_pts(cx, cy, r, r, a, a + 90, 4)
    return pts


def regular_pts(cx, cy, r, n, rot=-90.0, ry=None):
    ry = r if ry is None else ry
    return [
        (cx + r * math.cos(math.radians(rot + 360.0 * i / n)), cy + ry * math.sin(math.radians(rot + 360.0 * i / n)))
        for i in range(n)
    ]


def star_pts(cx, cy, r0, r1, n, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r0 if i % 2 == 0 else r1
        a = math.radians(rot + 180.0 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def moved(pts, du, dv):
    return [(u + du, v + dv) for u, v in pts]


def clip(pts, convex):
    """pts clipped to the convex polygon convex (either winding)."""
    area = sum(convex[i][0] * convex[(i + 1) % len(convex)][1] - convex[(i + 1) % len(convex)][0] * convex[i][1]
               for i in range(len(convex)))
    sign = 1.0 if area > 0 else -1.0
    out = list(pts)
    for i in range(len(convex)):
        a, b = convex[i], convex[(i + 1) % len(convex)]

        def side(p):
            return sign * ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]))

        src, out = out, []
        for j in range(len(src)):
            p, q = src[j], src[(j + 1) % len(src)]
            sp, sq = side(p), side(q)
            if sp >= 0:
                out.append(p)
            if (sp >= 0) != (sq >= 0):
                t = sp / (sp - sq)
                out.append((p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t))
        if not out:
            break
    return out
