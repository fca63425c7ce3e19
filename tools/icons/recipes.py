"""What each icon shows: name -> recipe. A recipe draws on a Canvas in
design units (30 x 22, origin top-left). The pictures that are not icons are
in KEEP and stay as they are."""

import math

from draw import (ACT, AX_X, AX_Y, AX_Z, BG, DARK, GREEN, GREY, GROUND, INK, LIGHT, OBJ, PAPER, SEL, SKY, WHITE,
                  WOOD, clip, darker, ellipse_pts, lighter, mix, rect_pts, regular_pts, rounded_pts, star_pts, bezier,
                  moved)
import shapes as S

# Slider strips, window buttons, the title pages and the missing-texture
# picture are drawn as what they are already.
KEEP = {
    "amplitud", "opacity", "shine", "rough", "red", "green", "blue", "intens", "clsbtndn", "clsbtnup", "maxdn",
    "maxup", "mindn", "minup", "restordn", "restorup", "tertitl1", "tertitl2", "brokentxtr",
}

RECIPES = {}


def icon(*names):
    def put(f):
        for n in names:
            RECIPES[n] = f
        return f

    return put


def each(table):
    """Recipes made from one function and an argument per name."""

    def put(f):
        for n, arg in table.items():
            RECIPES[n] = (lambda a: lambda c: f(c, a))(arg)
        return f

    return put


METAL = (170, 176, 190)
FOG = (214, 220, 228)
MB = (110, 190, 120)  # metaball green-blue
UV = (236, 236, 236)


# ---- subjects that the move / rotate / scale commands act on ----


def subj_object(c, cx=10, cy=12, s=6.0):
    S.cube(c, cx, cy, s)


def subj_eye(c, cx=10, cy=12, s=6.5):
    S.eye(c, cx, cy, s)


def subj_point(c, cx=10, cy=12, s=6.5):
    pts, mid = S.mesh(c, cx - s, cy - s * 0.8, cx + s, cy + s * 0.8)
    S.square_dot(c, mid[0], mid[1], 1.5, SEL)


def subj_face(c, cx=10, cy=12, s=6.5):
    pts, mid = S.mesh(c, cx - s, cy - s * 0.8, cx + s, cy + s * 0.8)
    c.shape([mid, pts[0], pts[1]], SEL, INK)


def subj_ffd(c, cx=10, cy=12, s=6.5):
    S.lattice(c, cx - s, cy - s * 0.85, cx + s, cy + s * 0.85)


def subj_uv(c, cx=10, cy=12, s=6.0):
    checker(c, cx - s, cy - s, cx + s, cy + s, 4)


def subj_group(c, cx=10, cy=12, s=6.0):
    S.cube(c, cx - s * 0.35, cy + s * 0.2, s * 0.55)
    S.sphere(c, cx + s * 0.45, cy - s * 0.35, s * 0.5)


def subj_mb(c, cx=10, cy=12, s=6.0):
    S.blob(c, cx, cy, s * 0.9, MB)


def subj_axes(c, cx=10, cy=12, s=6.0):
    S.axes(c, cx - 1, cy + 2, s)


def subj_smooth(c, cx=10, cy=12, s=6.5):
    pts = bezier((cx - s, cy + s * 0.6), (cx - s * 0.5, cy - s * 1.4), (cx + s * 0.5, cy + s * 1.4),
                 (cx + s, cy - s * 0.6))
    c.stroke(pts, OBJ, 2.4)
    S.dot(c, cx, cy, 1.5, SEL)


def subj_sel(c, cx=10, cy=12, s=6.0):
    S.cube(c, cx, cy, s)
    c.stroke(rect_pts(cx - s - 1.5, cy - s - 1.5, cx + s + 1.5, cy + s + 1.5), INK, 0.9, closed=True)
    for u, v in rect_pts(cx - s - 1.5, cy - s - 1.5, cx + s + 1.5, cy + s + 1.5):
        S.square_dot(c, u, v, 0.9, WHITE)


def subj_key(c, cx=10, cy=12, s=6.0):
    S.key_diamond(c, cx, cy, s)


def subj_norm(c, cx=10, cy=12, s=6.0):
    S.cube(c, cx, cy, s, OBJ)
    S.text(c, "1", cx - 1.4, cy - 2, 4.5, WHITE, 1.5)


SUBJECTS = {
    "object": subj_object, "eye": subj_eye, "point": subj_point, "ffd": subj_ffd, "uv": subj_uv,
    "group": subj_group, "mb": subj_mb, "axes": subj_axes, "smooth": subj_smooth, "sel": subj_sel,
    "key": subj_key, "norm": subj_norm, "face": subj_face,
}


def scale_glyph(c):
    """Growing: a small square, the larger one it becomes, and the arrow
    between their corners."""
    c.fill(rect_pts(17, 12.5, 21.5, 17), lighter(OBJ, 0.3))
    c.stroke(rect_pts(17, 12.5, 21.5, 17), INK, 1.0, closed=True)
    for corner in (((17, 8), (17, 4), (21, 4)), ((24, 4), (28, 4), (28, 8)), ((28, 13), (28, 17), (24.5, 17))):
        c.stroke(list(corner), INK, 1.0)
    S.arrow(c, (21.5, 12.5), (27.2, 4.8), ACT, size=3.0)


def acting(c, subject, op):
    SUBJECTS[subject](c)
    if op == "move":
        S.move_cross(c, 22.5, 11, 5.5)
    elif op == "rot":
        S.curved_arrow(c, 22, 11, 5.2, 5.5, 150, 420, ACT)
    elif op == "scale":
        scale_glyph(c)
    elif op == "move2":
        S.arrow(c, (18, 15), (27.5, 15), ACT)
        S.arrow(c, (18, 15), (18, 4.5), ACT)


each({
    "moveobj": ("object", "move"), "rotobj": ("object", "rot"), "scaleobj": ("object", "scale"),
    "emove": ("eye", "move"), "erot": ("eye", "rot"), "escale": ("eye", "scale"),
    "pemove": ("point", "move"), "perot": ("point", "rot"), "pescale": ("point", "scale"),
    "scalepnt": ("point", "scale"),
    "ffdmove": ("ffd", "move"), "ffdrot": ("ffd", "rot"), "ffdscale": ("ffd", "scale"), "ffdmov2": ("ffd", "move2"),
    "moveuv": ("uv", "move"), "scaleuv": ("uv", "scale"),
    "gmove": ("group", "move"), "grot": ("group", "rot"), "gscale": ("group", "scale"),
    "mbmove": ("mb", "move"), "mbrot": ("mb", "rot"), "mbscale": ("mb", "scale"),
    "amove": ("axes", "move"), "arotat": ("axes", "rot"),
    "smemove": ("smooth", "move"), "smerot": ("smooth", "rot"), "smescale": ("smooth", "scale"),
    "keymove": ("key", "move2"), "fmove": ("face", "move"), "frotat": ("face", "rot"),
    "normmove": ("norm", "move"), "normrot": ("norm", "rot"), "normscal": ("norm", "scale"),
})(lambda c, a: acting(c, a[0], a[1]))


# ---- primitives ----


@icon("psphere")
def _(c):
    S.sphere(c, 15, 11, 7.5)


@icon("pcube")
def _(c):
    S.cube(c, 15, 11, 7.5)


@icon("pcylind")
def _(c):
    S.cylinder(c, 15, 11, 7, 17)


@icon("pcone")
def _(c):
    S.cone(c, 15, 11, 7.5, 17)


@icon("pcutcone")
def _(c):
    S.cone(c, 15, 11, 7.5, 15, top=0.45)


@icon("ptorus")
def _(c):
    S.torus(c, 15, 11.5, 11, 6.5)


@icon("pplane")
def _(c):
    S.plane(c, 15, 11.5, 15, 9, OBJ, INK, 3)


@icon("primitiv")
def _(c):
    S.cone(c, 21, 8.5, 5, 10, SEL)
    S.sphere(c, 9, 8, 5)
    S.cube(c, 14.5, 14.5, 5, GREEN)


# ---- 3D views ----


def view_cube(c, face, cx=15, cy=11, s=7.5):
    top, left, right = S.cube(c, cx, cy, s, (200, 204, 212))
    f = {"top": top, "front": right, "left": left}.get(face)
    if f:
        c.shape(f, SEL, INK)
    if face == "persp":
        S.cube(c, cx, cy, s, OBJ)
        return


each({"top": "top", "front": "front", "left": "left"})(view_cube)


@icon("perspect")
def _(c):
    # Lines running to a vanishing point.
    vx, vy = 15, 5
    for u in (2, 8, 22, 28):
        c.stroke([(u, 20), (vx + (u - 15) * 0.15, vy + 1)], GREY, 1.0)
    c.shape([(6, 19), (24, 19), (18.5, 11), (11.5, 11)], lighter(OBJ, 0.3), INK)
    c.stroke([(2, 5), (28, 5)], INK, 1.0)


def new_view(c, face):
    if face == "persp":
        S.cube(c, 11, 11.5, 7.5, OBJ)
    else:
        view_cube(c, face, 11, 11.5, 7.5)
    S.plus(c, 25, 5, 3.4)


each({"newtop": "top", "newfront": "front", "newleft": "left", "newpersp": "persp"})(new_view)


@icon("newprw")
def _(c):
    S.film(c, 1.5, 4, 19, 18, 2)
    S.plus(c, 25, 5, 3.4)


# ---- point editing ----


@icon("pedit")
def _(c):
    pts, mid = S.mesh(c, 3, 4, 22, 19)
    for p in pts:
        S.dot(c, p[0], p[1], 1.1, INK)
    S.square_dot(c, mid[0], mid[1], 1.5, SEL)
    S.arrow(c, (mid[0] + 1.5, mid[1] - 1.5), (27.5, 3.5), ACT)


@icon("pevert")
def _(c):
    pts, mid = S.mesh(c, 4, 3, 26, 19)
    for p in pts + [mid]:
        S.square_dot(c, p[0], p[1], 1.4, SEL)


@icon("pedge")
def _(c):
    pts, mid = S.mesh(c, 4, 3, 26, 19)
    c.stroke([pts[0], pts[1], pts[2]], SEL, 2.6)
    c.stroke([mid, pts[4]], SEL, 2.6)


@icon("peface", "face")
def _(c):
    pts, mid = S.mesh(c, 4, 3, 26, 19)
    c.shape([mid, pts[1], pts[2]], SEL, INK)
    c.shape([mid, pts[4], pts[5]], SEL, INK)


@icon("point")
def _(c):
    S.dot(c, 15, 11, 2.6, SEL, INK)
    for a in range(0, 360, 90):
        r = math.radians(a)
        c.stroke([(15 + 4.5 * math.cos(r), 11 + 4.5 * math.sin(r)), (15 + 8 * math.cos(r), 11 + 8 * math.sin(r))],
                 INK, 1.3)


@icon("newpnt")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 19, 19)
    S.square_dot(c, 23, 15, 1.6, SEL)
    S.plus(c, 24, 6.5, 3.2)


@icon("killpnt", "del_v")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 19, 19)
    S.square_dot(c, mid[0], mid[1], 1.6, SEL)
    S.cross(c, 24, 11, 3.5)


@icon("weld_v")
def _(c):
    S.square_dot(c, 4.5, 6, 1.6, SEL)
    S.square_dot(c, 4.5, 17, 1.6, SEL)
    S.arrow(c, (6.5, 7), (16, 10.5), ACT, size=2.8)
    S.arrow(c, (6.5, 16), (16, 12.5), ACT, size=2.8)
    S.square_dot(c, 21, 11.5, 2.2, SEL)
    c.stroke([(23, 11.5), (28, 6)], INK, 1.2)
    c.stroke([(23, 11.5), (28, 17)], INK, 1.2)


@icon("delface")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 20, 19)
    c.shape([mid, pts[1], pts[2]], SEL, INK)
    S.cross(c, 24.5, 15, 3.2)


@icon("triangul")
def _(c):
    q = [(4, 4), (20, 3), (26, 18), (6, 19)]
    c.shape(q, lighter(OBJ, 0.3), INK)
    c.stroke([q[0], q[2]], ACT, 1.5)


@icon("quaddiv")
def _(c):
    c.shape(rect_pts(5, 3, 25, 19), lighter(OBJ, 0.3), INK)
    c.stroke([(15, 3), (15, 19)], ACT, 1.5)
    c.stroke([(5, 11), (25, 11)], ACT, 1.5)


@icon("smootdiv")
def _(c):
    c.shape(rounded_pts(5, 3, 25, 19, 5.5), lighter(OBJ, 0.3), INK)
    c.stroke(bezier((15, 3), (13.5, 8), (16.5, 14), (15, 19)), ACT, 1.5)
    c.stroke(bezier((5, 11), (10, 9.5), (20, 12.5), (25, 11)), ACT, 1.5)


@icon("flip")
def _(c):
    c.shape([(3, 15), (17, 15), (27, 9), (13, 9)], lighter(OBJ, 0.3), INK)
    S.arrow(c, (12, 12), (12, 2.5), ACT, size=2.8)
    S.arrow(c, (18, 12), (18, 21), GREEN, size=2.8)


@icon("separate")
def _(c):
    S.cube(c, 9, 13, 5.5)
    c.shape(moved([(0, 0), (5.5, 2.75), (0, 5.5), (-5.5, 2.75)], 21, 2.5), SEL, INK)
    S.arrow(c, (15, 10), (19.5, 7), ACT, size=2.6)


@icon("slice")
def _(c):
    S.cube(c, 12, 12, 7)
    c.stroke([(2, 16), (27, 5)], ACT, 1.6)
    S.knife(c, 17, 9, 28.5, 3.5)


@icon("decompos")
def _(c):
    S.cube(c, 7.5, 14, 4.2)
    S.cube(c, 15, 8.5, 4.2, SEL)
    S.cube(c, 23, 14, 4.2, GREEN)


@icon("geomfix")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 18, 19)
    S.cross(c, mid[0], mid[1], 1.5, ACT, 1.4)
    # A spanner.
    c.stroke([(18, 18), (25, 9)], GREY, 3.0)
    c.stroke([(18, 18), (25, 9)], INK, 0.8)
    c.shape(ellipse_pts(25.5, 7.5, 3.2, 3.2), GREY, INK)
    c.fill(rect_pts(25, 3.5, 27.5, 7.5), BG)


@icon("bevel")
def _(c):
    pts = [(4, 19), (4, 9), (9, 4), (26, 4), (26, 19)]
    c.shape(pts, lighter(OBJ, 0.2), INK)
    c.shape([(4, 9), (9, 4), (12, 7), (7, 11.5)], SEL, INK)
    c.stroke([(7, 11.5), (7, 19)], INK, 1.0)
    c.stroke([(12, 7), (26, 7)], INK, 1.0)


@icon("poly")
def _(c):
    c.shape([(4, 17), (6, 5), (15, 3), (25, 8), (22, 19)], lighter(OBJ, 0.3), INK)
    for p in [(4, 17), (6, 5), (15, 3), (25, 8), (22, 19)]:
        S.dot(c, p[0], p[1], 1.3, SEL)


@icon("regpoly")
def _(c):
    c.shape(regular_pts(15, 11.5, 8.5, 6, -90, 8.5), lighter(OBJ, 0.3), INK)
    S.dot(c, 15, 11.5, 1.1, INK)


@icon("polyst")
def _(c):
    # Fewer faces: a fine mesh becomes a coarse one.
    c.shape(regular_pts(7.5, 11, 5.5, 10), lighter(OBJ, 0.3), INK)
    for i in range(0, 10, 2):
        p = regular_pts(7.5, 11, 5.5, 10)[i]
        c.stroke([(7.5, 11), p], INK, 0.8)
    S.arrow(c, (13.5, 11), (17.5, 11), ACT, size=2.6)
    c.shape(regular_pts(23.5, 11, 5.5, 4, -90), lighter(OBJ, 0.3), INK)


# ---- spline and polygon drawing ----


def curve(c, pts=((3, 16), (8, 1), (18, 24), (27, 6)), col=OBJ, w=2.0):
    q = bezier(*pts)
    c.stroke(q, col, w)
    return q


@icon("spline")
def _(c):
    q = curve(c)
    for p in (q[0], q[8], q[-1]):
        S.square_dot(c, p[0], p[1], 1.3, SEL)


@icon("drawspl")
def _(c):
    curve(c, ((2, 17), (6, 4), (12, 20), (17, 10)))
    S.pencil(c, 17, 10, 13, -48)


@icon("editspl")
def _(c):
    q = curve(c)
    p = q[8]
    c.stroke([(p[0] - 6, p[1] - 4), (p[0] + 6, p[1] + 4)], GREY, 1.0)
    S.dot(c, p[0] - 6, p[1] - 4, 1.1, INK)
    S.dot(c, p[0] + 6, p[1] + 4, 1.1, INK)
    S.square_dot(c, p[0], p[1], 1.5, SEL)


@icon("newspl")
def _(c):
    curve(c, ((2, 18), (6, 4), (12, 20), (19, 9)))
    S.plus(c, 24.5, 6.5, 3.2)


@icon("spoint")
def _(c):
    q = curve(c)
    S.square_dot(c, q[8][0], q[8][1], 2.0, SEL)
    S.plus(c, 25, 17, 2.5)


@icon("spldef")
def _(c):
    q = curve(c, ((3, 18), (9, 18), (21, 2), (27, 2)), GREY, 1.4)
    S.cube(c, 12, 12, 4.6)
    S.arrow(c, (17, 12), (25, 6.5), ACT, size=2.6)


@icon("reverse")
def _(c):
    S.arrow(c, (4, 7), (26, 7), ACT)
    S.arrow(c, (26, 15), (4, 15), GREEN)


@icon("unwind")
def _(c):
    pts = []
    for i in range(60):
        t = i / 59
        a = t * 3.2 * math.pi
        r = 1 + t * 7.5
        pts.append((12 + r * math.cos(a), 11 + r * math.sin(a) * 0.95))
    c.stroke(pts, OBJ, 1.6)
    S.arrow(c, (19, 18), (28, 18), ACT, size=2.8)


def corner(c, a, b):
    """Spline corners: a for the curve coming in, b for the curve going out.
    A smooth side leaves the point along its handle, a sharp side has none."""
    cx, cy = 15, 7
    if a == "sharp":
        c.stroke([(3, 20), (cx, cy)], OBJ, 2.2)
    else:
        c.stroke(bezier((3, 20), (5, 12), (10, cy), (cx, cy)), OBJ, 2.2)
        c.stroke([(cx, cy), (cx - 7, cy)], DARK, 1.0)
        S.dot(c, cx - 7, cy, 1.2, DARK)
    if b == "sharp":
        c.stroke([(cx, cy), (27, 20)], OBJ, 2.2)
    else:
        c.stroke(bezier((cx, cy), (20, cy), (25, 12), (27, 20)), OBJ, 2.2)
        c.stroke([(cx, cy), (cx + 7, cy)], DARK, 1.0)
        S.dot(c, cx + 7, cy, 1.2, DARK)
    S.square_dot(c, cx, cy, 1.6, SEL)


def corner40(c, ab):
    corner(c, ab[0], ab[1])


each({"shrpshrp": ("sharp", "sharp"), "shrpsmot": ("sharp", "smooth"), "smotshrp": ("smooth", "sharp"),
      "smotsmot": ("smooth", "smooth")})(corner40)


def polygon_set(c, op):
    a = rounded_pts(3, 3, 17, 17, 1.0)
    b = ellipse_pts(19, 12, 8, 7.5)
    if op == "new":
        c.shape([(4, 18), (6, 5), (17, 3), (25, 9), (21, 19)], lighter(OBJ, 0.3), INK)
        S.pencil(c, 21, 19, 9, -60)
        return
    if op == "union":
        c.fill(a, SEL)
        c.fill(b, SEL)
    elif op == "sub":
        c.fill(a, SEL)
        c.fill(b, BG)
    elif op == "int":
        c.fill(clip(b, a), SEL)
    c.stroke(a, INK, closed=True)
    c.stroke(b, INK, closed=True)


each({"setnew": "new", "setunion": "union", "setsub": "sub", "setint": "int"})(polygon_set)


def boolean(c, op):
    # Two solids: a box and a ball.
    if op == "union":
        S.cube(c, 11, 12, 7, SEL)
        S.sphere(c, 20, 10, 6, SEL)
    elif op == "sub":
        # The box with the ball's hollow taken out of its corner.
        S.cube(c, 12, 12, 7.5)
        hull = S.cube_hull(12, 12, 7.5)
        ball = ellipse_pts(18, 9.5, 6, 6)
        hi, lo = lighter(OBJ, 0.55), darker(OBJ, 0.6)

        def hollow(u, v):
            # Lit from the top left, a hollow is dark where a ball is bright.
            t = min(1.0, math.hypot(u - 14, v - 5) / 11)
            return mix(lo, hi, t)

        c.shape(clip(ball, hull), hollow, INK)
        c.stroke(ellipse_pts(18, 9.5, 6, 6, 250, 440, 16), GREY, 0.9)
    elif op == "int":
        # Only what the box and the ball share is left.
        hull = S.cube_hull(12, 12, 7.5)
        ball = ellipse_pts(17, 10, 7, 7)
        c.stroke(hull, DARK, 0.9, closed=True)
        c.stroke(ball, DARK, 0.9, closed=True)
        c.shape(clip(ball, hull), S.radial(17, 10, 5, SEL), INK)


each({"opunion": "union", "opsub": "sub", "opint": "int"})(boolean)


# ---- glue and hierarchy ----


def node(c, u, v, col=OBJ):
    c.shape(rect_pts(u - 2.5, v - 2, u + 2.5, v + 2), col, INK, width=1.0)


@icon("glue")
def _(c):
    S.cube(c, 8, 12, 5)
    S.cube(c, 22, 12, 5, SEL)
    c.shape(ellipse_pts(15, 12, 2.4, 4.0), (250, 236, 140), INK, width=1.0)


@icon("gluchild")
def _(c):
    node(c, 8, 5)
    node(c, 20, 17, SEL)
    c.stroke([(8, 7), (8, 17), (17.5, 17)], INK, 1.3)
    S.plus(c, 24, 6, 2.6)


@icon("glusibli")
def _(c):
    node(c, 15, 4.5)
    node(c, 7, 17)
    node(c, 23, 17, SEL)
    c.stroke([(15, 6.5), (15, 11), (7, 11), (7, 15)], INK, 1.3)
    c.stroke([(15, 11), (23, 11), (23, 15)], INK, 1.3)


@icon("unglue")
def _(c):
    node(c, 8, 5)
    node(c, 20, 17, SEL)
    c.stroke([(8, 7), (8, 17), (11, 17)], INK, 1.3)
    c.stroke([(14.5, 17), (17.5, 17)], INK, 1.3)
    S.cross(c, 12.8, 13, 2.0, ACT, 1.6)


@icon("objup")
def _(c):
    node(c, 15, 5, SEL)
    node(c, 15, 17)
    c.stroke([(15, 7), (15, 15)], INK, 1.3)
    S.arrow(c, (24, 18), (24, 4), ACT)


@icon("objdown")
def _(c):
    node(c, 15, 5)
    node(c, 15, 17, SEL)
    c.stroke([(15, 7), (15, 15)], INK, 1.3)
    S.arrow(c, (24, 4), (24, 18), ACT)


@icon("object")
def _(c):
    S.cube(c, 17, 12, 7)
    # The pointer.
    c.shape([(3, 2), (3, 15), (6, 12), (8.5, 17.5), (10.5, 16.5), (8, 11), (12, 11)], WHITE, INK)


@icon("objface")
def _(c):
    top, left, right = S.cube(c, 16, 12, 7)
    c.shape(left, SEL, INK)
    c.shape([(2, 2), (2, 13), (4.6, 10.6), (6.8, 15), (8.6, 14.2), (6.4, 9.8), (9.8, 9.8)], WHITE, INK)


@icon("maxghost")
def _(c):
    for i, a in enumerate((0.25, 0.5, 1.0)):
        u = 7 + i * 7
        c.fill(ellipse_pts(u, 11 - i * 1.5, 5, 5), mix(BG, OBJ, a))
        c.stroke(ellipse_pts(u, 11 - i * 1.5, 5, 5), mix(BG, INK, a), closed=True)


# ---- coordinates and axes ----


@icon("axes")
def _(c):
    S.axes(c, 11, 14, 9, labels=True)


@icon("axesobj")
def _(c):
    S.cube(c, 13, 12, 7, lighter(OBJ, 0.2))
    S.axes(c, 13, 13, 8)


@icon("objax")
def _(c):
    S.cube(c, 9, 12, 5.5)
    S.axes(c, 19, 15, 7)


@icon("worldax")
def _(c):
    S.globe(c, 9, 11, 6.5)
    S.axes(c, 19, 15, 7)


@icon("screenax")
def _(c):
    S.monitor(c, 2, 3, 16, 15)
    S.arrow(c, (18, 17), (28, 17), AX_X, size=2.6)
    S.arrow(c, (18, 17), (18, 4), AX_Y, size=2.6)


@icon("local")
def _(c):
    S.cube(c, 15, 12, 7, lighter(OBJ, 0.2))
    S.arrow(c, (15, 13), (24, 8.5), AX_X, size=2.4)
    S.arrow(c, (15, 13), (15, 3), AX_Y, size=2.4)
    S.arrow(c, (15, 13), (7, 9), AX_Z, size=2.4)


def axis_letter(c, ax):
    col = {"X": AX_X, "Y": AX_Y, "Z": AX_Z, "U": SEL, "V": (150, 60, 200)}[ax]
    if ax in "XU":
        S.arrow(c, (3, 15), (27, 15), col)
    elif ax in "YV":
        S.arrow(c, (8, 20), (8, 2), col)
    else:
        S.arrow(c, (22, 4), (7, 19), col)
    u, v = {"X": (12, 3.5), "U": (12, 3.5), "Y": (15, 3.5), "V": (15, 3.5), "Z": (19, 10.5)}[ax]
    S.text(c, ax, u, v, 7.5, INK, 1.6)


each({"xaxis": "X", "yaxis": "Y", "zaxis": "Z", "uaxis": "U", "vaxis": "V"})(axis_letter)


def floor_axis(c, ax):
    col = {"x": AX_X, "y": AX_Y, "z": AX_Z}[ax]
    if ax == "y":
        S.floor_grid(c, 15, 15, 16, 8)
        S.arrow(c, (15, 15), (15, 2), col)
    elif ax == "x":
        c.stroke([(9, 3), (9, 20)], DARK, 1.0)
        for v in (7, 11.5, 16):
            c.stroke([(5, v + 2), (13, v - 2)], DARK, 1.0)
        c.stroke([(5, 5), (13, 1), (13, 18), (5, 22)], DARK, 1.0)
        S.arrow(c, (9, 11), (27, 11), col)
    else:
        c.stroke(rect_pts(4, 4, 16, 16), DARK, 1.0, closed=True)
        S.grid(c, 4, 4, 16, 16, 3, DARK, 0.8)
        S.arrow(c, (10, 10), (25, 19), col)
    S.text(c, ax.upper(), 21, 2.5, 6, INK, 1.5)


each({"floor_x": "x", "floor_y": "y", "floor_z": "z"})(floor_axis)


@icon("centrgr")
def _(c):
    S.cube(c, 15, 12, 8, lighter(OBJ, 0.3))
    c.shape(ellipse_pts(15, 12.5, 3.5, 3.5), WHITE, INK, width=1.0)
    c.fill(ellipse_pts(15, 12.5, 3.5, 3.5, 270, 360, 8) + [(15, 12.5)], INK)
    c.fill(ellipse_pts(15, 12.5, 3.5, 3.5, 90, 180, 8) + [(15, 12.5)], INK)


@icon("grid")
def _(c):
    S.grid(c, 4, 3, 26, 19, 4, INK, 1.0)
    S.dot(c, 15, 11, 1.6, SEL, INK)


@icon("solgrid")
def _(c):
    c.fill(rect_pts(4, 3, 26, 19), lighter(OBJ, 0.25))
    S.grid(c, 4, 3, 26, 19, 4, darker(OBJ, 0.5), 1.0)


# ---- eye and view ----


@icon("lookat")
def _(c):
    S.eye(c, 7, 11, 5)
    c.stroke([(12.5, 11), (17, 11)], ACT, 1.2)
    S.head(c, (19, 11), 1, 0, ACT, 2.6)
    S.cube(c, 24, 11, 4)


@icon("eyereset")
def _(c):
    S.eye(c, 13, 11, 6.5)
    S.curved_arrow(c, 13, 11, 11, 8.5, 200, 330, ACT, size=2.8)


@icon("eyetoobj")
def _(c):
    S.cube(c, 22, 12, 5.5)
    S.eye(c, 6.5, 11, 5)
    S.arrow(c, (11.5, 11), (16.5, 11), ACT, size=2.6)


@icon("encircle")
def _(c):
    S.cube(c, 15, 11.5, 5)
    S.curved_arrow(c, 15, 11.5, 12, 8.5, 110, 420, ACT, size=2.8)


def small_window(c):
    """Marks the commands of the small browsing window: its frame and bar."""
    c.fill(rect_pts(2, 2, 28, 4), OBJ)
    c.stroke(rect_pts(2, 2, 28, 20), INK, 1.0, closed=True)


@icon("sencirc")
def _(c):
    S.cube(c, 15, 12.5, 4.2)
    S.curved_arrow(c, 15, 12.5, 10, 6, 110, 420, ACT, size=2.6)
    small_window(c)


def small_eye(c, op):
    S.eye(c, 9.5, 12.5, 5)
    if op == "move":
        S.move_cross(c, 22, 12, 5.5)
    elif op == "rot":
        S.curved_arrow(c, 21.5, 12, 4.3, 4.5, 150, 420, ACT, size=2.8)
    else:
        c.fill(rect_pts(17, 13.5, 20.5, 17), lighter(OBJ, 0.3))
        c.stroke(rect_pts(17, 13.5, 20.5, 17), INK, 1.0, closed=True)
        S.arrow(c, (20.5, 13.5), (26, 6.5), ACT, size=2.8)
    small_window(c)


each({"semove": "move", "serot": "rot", "sescale": "scale"})(small_eye)


@icon("up_default")
def _(c):
    S.eye(c, 15, 14, 6)
    S.arrow(c, (15, 7), (15, 1.5), ACT, size=2.6)
    c.stroke([(5, 20.5), (25, 20.5)], INK, 1.2)


@icon("camra")
def _(c):
    S.camera(c, 15, 12, 5.5)


@icon("camera")
def _(c):
    S.camera(c, 13, 12.5, 5)
    S.plus(c, 25, 5, 3.0)


@icon("lookahed")
def _lookahead(c):
    S.eye(c, 6.5, 7, 4.5)
    q = bezier((3, 17), (12, 19), (17, 9), (28, 12))
    S.path_arrow(c, q, ACT)


# ---- materials and shading (40 x 30) ----


@icon("flat")
def _(c):
    pts = regular_pts(15, 11, 8.5, 8, -90 + 22.5)
    for i in range(8):
        a, b = pts[i], pts[(i + 1) % 8]
        t = 0.35 + 0.6 * ((math.cos(math.radians(45 * i + 200)) + 1) / 2)
        c.fill([(15, 11), a, b], mix(lighter(OBJ, 0.6), darker(OBJ, 0.3), 1 - t))
    c.stroke(pts, INK, closed=True)


@icon("facet")
def _(c):
    pts = regular_pts(15, 11, 8.5, 6, -90)
    for i in range(6):
        a, b = pts[i], pts[(i + 1) % 6]
        c.fill([(15, 11), a, b], mix(lighter(OBJ, 0.6), darker(OBJ, 0.35), i / 5))
        c.stroke([(15, 11), a], INK, 1.0)
    c.stroke(pts, INK, closed=True)


@icon("smooth")
def _(c):
    S.sphere(c, 15, 11, 8.5)


@icon("phong")
def _(c):
    S.sphere(c, 15, 11, 8.5)
    c.fill(ellipse_pts(11.5, 7.5, 2.2, 1.6), WHITE)


@icon("metal")
def _(c):
    def f(u, v):
        t = (math.sin((u - v * 0.4) * 0.55) + 1) / 2
        return mix((235, 238, 245), (80, 86, 100), t)

    c.shape(ellipse_pts(15, 11, 8.5, 8.5), f, INK)
    c.fill(ellipse_pts(11.5, 7.5, 1.8, 1.4), WHITE)


@icon("glass")
def _(c):
    checker(c, 3, 3, 27, 19, 6, (160, 160, 160), (230, 230, 230))
    c.fill(ellipse_pts(15, 11, 8, 8), (200, 230, 250), 0.55)
    c.stroke(ellipse_pts(15, 11, 8, 8), INK, closed=True)
    c.fill(ellipse_pts(12, 7.5, 2, 1.4), WHITE)


@icon("iron")
def _(c):
    S.cube(c, 15, 11, 8, (95, 98, 110))


@icon("rubber")
def _(c):
    S.sphere(c, 15, 9, 7, (220, 60, 50))
    c.fill(ellipse_pts(15, 19.5, 7, 1.2), darker(BG, 0.3))


@icon("paper")
def _(c):
    S.page(c, 7, 2.5, 23, 20)
    for v in (8, 11, 14):
        c.stroke([(9.5, v), (20.5, v)], GREY, 0.9)


@icon("pwood")
def _(c):
    c.fill(rect_pts(3, 3, 27, 19), (206, 150, 90))
    for i in range(6):
        q = [p for p in ellipse_pts(4, 24, 5 + i * 4.2, 4 + i * 3.6, 270, 360, 30)
             if 3.6 <= p[0] <= 26.4 and 3.6 <= p[1] <= 18.4]
        if len(q) > 1:
            c.stroke(q, (140, 84, 40), 1.1)
    c.stroke(rect_pts(3, 3, 27, 19), INK, closed=True)


@icon("pmarble")
def _(c):
    c.fill(rect_pts(3, 3, 27, 19), (236, 234, 228))
    for k, v in enumerate((6, 12, 17)):
        q = [(3 + t, v + 2.5 * math.sin(t * 0.45 + k) + 1.2 * math.sin(t * 1.3)) for t in range(0, 25)]
        c.stroke(q, (100, 110, 130), 1.0 + 0.3 * k)
    c.stroke(rect_pts(3, 3, 27, 19), INK, closed=True)


@icon("pgrani")
def _(c):
    c.fill(rect_pts(3, 3, 27, 19), (170, 150, 150))
    import random
    r = random.Random(7)
    for _ in range(70):
        u, v = r.uniform(4, 26), r.uniform(4, 18)
        S.dot(c, u, v, r.uniform(0.4, 1.0), r.choice([(60, 50, 50), (240, 230, 230), (120, 80, 80)]))
    c.stroke(rect_pts(3, 3, 27, 19), INK, closed=True)


def checker(c, x0, y0, x1, y1, n, a=UV, b=(70, 80, 110)):
    dx, dy = (x1 - x0) / n, (y1 - y0) / n
    c.fill(rect_pts(x0, y0, x1, y1), a)
    for i in range(n):
        for j in range(n):
            if (i + j) % 2:
                c.fill(rect_pts(x0 + i * dx, y0 + j * dy, x0 + (i + 1) * dx, y0 + (j + 1) * dy), b)
    c.stroke(rect_pts(x0, y0, x1, y1), INK, closed=True)


@icon("texture")
def _(c):
    def f(u, v):
        r = math.hypot(u - 15, v - 11) / 8.5
        x = math.asin(max(-1, min(1, (u - 15) / 8.5)))
        y = math.asin(max(-1, min(1, (v - 11) / 8.5)))
        on = (int(math.floor(x * 2.6)) + int(math.floor(y * 2.6))) % 2
        base = (230, 90, 60) if on else (250, 230, 120)
        return mix(base, darker(base, 0.5), max(0.0, r - 0.5))

    c.shape(ellipse_pts(15, 11, 8.5, 8.5), f, INK)


@icon("bump")
def _(c):
    def f(u, v):
        t = (math.sin(u * 0.8) * math.sin(v * 0.9) + 1) / 2
        return mix(lighter(OBJ, 0.6), darker(OBJ, 0.4), t)

    top = [(3, 8)] + [(3 + i, 8 - 2.2 * abs(math.sin(i * 0.4))) for i in range(25)] + [(27, 8), (27, 19), (3, 19)]
    c.shape(top, f, INK)


@icon("3dbump")
def _bump3(c):
    def f(u, v):
        t = (math.sin(u * 0.95 + 0.5) * math.sin(v * 0.95) + 1) / 2
        return mix(lighter(OBJ, 0.6), darker(OBJ, 0.45), t)

    c.shape(ellipse_pts(15, 11, 8.5, 8.5), f, INK)


@icon("envirn")
def _(c):
    def f(u, v):
        if v < 11 + (u - 15) * 0.1:
            base = SKY
        else:
            base = GROUND
        r = math.hypot(u - 15, v - 11) / 8.5
        return mix(lighter(base, 0.3), darker(base, 0.4), r * r)

    c.shape(ellipse_pts(15, 11, 8.5, 8.5), f, INK)
    c.fill(ellipse_pts(11.5, 7, 1.6, 1.2), WHITE)


@icon("trnsprnt")
def _(c):
    checker(c, 3, 3, 20, 19, 4, (180, 180, 180), (245, 245, 245))
    c.fill(rect_pts(11, 7, 27, 20), OBJ, 0.55)
    c.stroke(rect_pts(11, 7, 27, 20), INK, closed=True)


@icon("refractn")
def _(c):
    c.fill([(11, 3), (20, 3), (20, 19), (11, 19)], SKY, 0.8)
    c.stroke(rect_pts(11, 3, 20, 19), INK, closed=True)
    c.stroke([(2, 6), (11, 10), (20, 15)], ACT, 1.5)
    S.arrow(c, (20, 15), (28.5, 19), ACT, size=2.6)


def sharpness(c, what):
    # A texture strip going from soft to sharp.
    if what == "granite":
        import random
        r = random.Random(3)
        c.fill(rect_pts(3, 3, 27, 19), (170, 150, 150))
        for _ in range(40):
            u, v = r.uniform(4, 26), r.uniform(4, 18)
            rad = 0.5 + (u - 3) / 24 * 0.6
            S.dot(c, u, v, rad, mix((150, 130, 130), (40, 30, 30), (u - 3) / 24))
    else:
        c.fill(rect_pts(3, 3, 27, 19), (236, 234, 228))
        for k, v in enumerate((7, 13)):
            q = [(3 + t, v + (2.5 if what == "turb" else 1.0) * math.sin(t * (0.9 if what == "turb" else 0.4) + k))
                 for t in range(0, 25)]
            c.stroke(q, (100, 110, 130), 1.8 if what == "sharp" else 1.2)
    c.stroke(rect_pts(3, 3, 27, 19), INK, closed=True)
    c.fill([(17, 21), (27, 21), (27, 19.5)], INK)


each({"gsharp": "granite", "marsharp": "sharp", "marturb": "turb"})(sharpness)


@icon("matlib")
def _(c):
    S.book(c, 4, 3, 19, 20, (120, 60, 140))
    S.sphere(c, 11.5, 10, 4.2, SEL)
    S.sphere(c, 23, 13, 4.5, OBJ)


@icon("pathlib")
def _(c):
    S.book(c, 4, 3, 19, 20, (40, 110, 80))
    q = bezier((7, 16), (10, 6), (14, 16), (17, 6))
    c.stroke(q, WHITE, 1.4)
    q = bezier((18, 19), (22, 17), (20, 6), (28, 5))
    S.path_arrow(c, q, ACT, size=2.6)


@icon("libadd")
def _(c):
    S.book(c, 4, 3, 18, 20, (120, 60, 140))
    S.plus(c, 23.5, 11, 4)


@icon("libdel")
def _(c):
    S.book(c, 4, 3, 18, 20, (120, 60, 140))
    S.minus(c, 23.5, 11, 4)


@icon("matrect")
def _(c):
    S.cube(c, 15, 12, 7.5, lighter(OBJ, 0.2))
    c.shape([(9.5, 11.5), (13.5, 13.5), (13.5, 18), (9.5, 16)], SEL, INK, width=1.0)


@icon("toprect")
def _(c):
    c.shape(rect_pts(3, 9, 14, 18), GREY, INK)
    c.shape(rect_pts(7, 6, 18, 15), lighter(OBJ, 0.2), INK)
    c.shape(rect_pts(11, 3, 22, 12), SEL, INK)
    S.arrow(c, (26, 18), (26, 3), ACT)


@icon("paint")
def _(c):
    S.cube(c, 10, 12, 6.5, SEL)
    S.brush(c, 17, 8, 14, -40)


@icon("vpaint")
def _(c):
    pts, mid = S.mesh(c, 2, 5, 17, 19)
    for p in pts:
        S.dot(c, p[0], p[1], 1.4, ACT)
    S.brush(c, 17, 8, 13, -40)


@icon("reppaint")
def _(c):
    S.cube(c, 10, 12, 6.5, GREEN)
    c.fill([(4, 9), (10, 12), (10, 18), (4, 15)], ACT)
    S.brush(c, 17, 8, 14, -40)
    S.curved_arrow(c, 10, 12, 8.5, 8, 200, 300, INK, size=2.4, width=1.2)


@icon("paint3d", "3dpaint")
def _(c):
    S.sphere(c, 10, 12, 7)
    c.fill(ellipse_pts(8, 10, 3, 2.6), ACT, 0.85)
    S.brush(c, 15, 8, 14, -40)


@icon("flatpnt")
def _(c):
    c.shape([(2, 18), (14, 18), (20, 12), (8, 12)], lighter(OBJ, 0.3), INK)
    c.fill([(6, 17), (12, 17), (15, 14), (9, 14)], ACT)
    S.brush(c, 17, 9, 13, -40)


@icon("airbrsh")
def _(c):
    S.spray(c, 18, 8)


@icon("airdense")
def _(c):
    S.spray(c, 18, 8, dense=True)


@icon("airbh")
def _(c):
    S.spray(c, 18, 8)
    c.fill(ellipse_pts(8, 14, 5, 4), ACT, 0.35)


@icon("fillbh")
def _(c):
    # A tipped can pouring paint onto a patch.
    c.fill(ellipse_pts(9, 18, 7, 2.6), ACT)
    c.shape([(12, 4), (24, 1.5), (26.5, 9.5), (14.5, 12)], GREY, INK)
    c.shape(ellipse_pts(13.2, 8, 1.6, 4.1), ACT, INK, width=1.0)
    c.stroke(bezier((12.5, 11), (10, 13), (9, 14), (9, 17)), ACT, 2.2)


@icon("erase")
def _(c):
    S.eraser(c, 15, 10, 1.4)
    c.stroke([(3, 19.5), (27, 19.5)], GREY, 1.0)


@icon("erase3d")
def _(c):
    S.sphere(c, 9, 12, 6.5, SEL)
    S.eraser(c, 20, 9, 0.85)


# ---- lights ----


@icon("infinite")
def _(c):
    S.sun(c, 8, 8, 3.8)
    for v in (10, 14.5, 19):
        S.arrow(c, (14, v - 4), (27, v), darker(LIGHT, 0.45), size=2.6, width=1.3)


@icon("loclight")
def _(c):
    S.bulb(c, 15, 8, 5)


@icon("spot")
def _(c):
    S.spot(c, 6, 5, 3.6)
    c.stroke([(8, 20), (28, 20)], GREY, 1.0)


@icon("ambient")
def _(c):
    c.fill(ellipse_pts(15, 11, 11, 9.5), lighter(LIGHT, 0.55), 0.7)
    S.sphere(c, 15, 11, 5.5, lighter(OBJ, 0.2))
    for a in range(0, 360, 45):
        r = math.radians(a)
        S.arrow(c, (15 + 13 * math.cos(r) * 0.95, 11 + 10 * math.sin(r)),
                (15 + 7.7 * math.cos(r), 11 + 7.4 * math.sin(r)), darker(LIGHT, 0.35), size=2.0, width=1.1)


@icon("nolight")
def _(c):
    S.bulb(c, 15, 8, 5, (200, 200, 190), rays=False)
    S.cross(c, 15, 11, 7, ACT, 2.0)


def light_setup(c, col):
    if col == "day":
        S.sun(c, 15, 10, 5)
        return
    if col == "vrml":
        S.globe(c, 20, 13, 6)
        S.bulb(c, 8, 7, 4)
        return
    if col == "color":
        S.bulb(c, 7.5, 8, 3.5, (240, 70, 60), rays=False)
        S.bulb(c, 15, 6, 3.5, (90, 200, 80), rays=False)
        S.bulb(c, 22.5, 8, 3.5, (80, 120, 240), rays=False)
        return
    S.bulb(c, 9, 8, 3.8, WHITE, rays=False)
    S.bulb(c, 21, 8, 3.8, WHITE, rays=False)


each({"color_li": "color", "white_li": "white", "daylight": "day", "vrml_li": "vrml"})(light_setup)


@icon("inlight")
def _(c):
    # The lights made visible in the scene.
    S.bulb(c, 10, 8, 4.5)
    S.eye(c, 23, 12, 5)


def falloff(c, kind):
    S.bulb(c, 5.5, 8, 3.3, rays=False)
    x0, x1 = 11, 28
    pts = []
    for i in range(21):
        t = i / 20
        if kind == "none":
            y = 0.0
        elif kind == "lin":
            y = t
        else:
            y = 1 - (1 - t) ** 2.6
        pts.append((x0 + (x1 - x0) * t, 5 + 13 * y))
    c.stroke([(x0, 4), (x0, 19), (x1, 19)], INK, 1.0)
    c.stroke(pts, ACT, 1.8)


each({"nofallof": "none", "lrfallof": "lin", "sqfallof": "sq"})(falloff)


@icon("shadow")
def _(c):
    S.bulb(c, 5, 5, 2.8, rays=False)
    c.fill([(12, 19), (27, 19), (29, 14), (17, 14)], darker(BG, 0.45))
    S.cube(c, 15, 12.5, 4.5)


@icon("noshadow")
def _(c):
    S.bulb(c, 5, 5, 2.8, rays=False)
    S.cube(c, 15, 12.5, 4.5)
    S.cross(c, 23, 17, 3, ACT)


# ---- atmosphere and background ----


@icon("atmosfer")
def _(c):
    def sky(u, v):
        return mix((120, 170, 235), (235, 240, 245), v / 22)

    c.fill(rect_pts(3, 3, 27, 19), sky)
    S.cloud(c, 11, 8, 1.0)
    S.cloud(c, 20, 13, 0.9, (240, 240, 245))
    c.stroke(rect_pts(3, 3, 27, 19), INK, closed=True)


@icon("backgrnd")
def _(c):
    S.picture(c, 3, 3, 27, 19)


@icon("backgrd")
def _(c):
    c.shape(rect_pts(3, 3, 27, 19), (90, 120, 200), INK)
    S.sphere(c, 15, 11.5, 5, SEL)


@icon("fore")
def _(c):
    c.shape(rect_pts(10, 8, 26, 20), WHITE, INK)
    c.shape(rect_pts(4, 2, 18, 14), ACT, INK)


@icon("scalebmp")
def _(c):
    S.picture(c, 3, 9, 15, 19)
    c.stroke(rect_pts(3, 3, 27, 19), INK, 1.0, closed=True)
    S.arrow(c, (13, 11), (25, 5), ACT, size=2.8)


def ani_key(c, what):
    """Key frames of a setting: the setting with a key diamond."""
    if what == "color":
        c.shape(rect_pts(3, 4, 10, 11), ACT, INK, width=1.0)
        c.shape(rect_pts(8, 8, 15, 15), GREEN, INK, width=1.0)
        c.shape(rect_pts(13, 12, 20, 19), AX_Z, INK, width=1.0)
    elif what == "env":
        S.sphere(c, 11, 11, 7.5, SKY)
        c.fill(ellipse_pts(11, 14, 6.5, 3.6, 0, 180, 12), GROUND)
        c.stroke(ellipse_pts(11, 11, 7.5, 7.5), INK, closed=True)
    elif what == "fog":
        c.fill(rect_pts(3, 3, 20, 19), (200, 208, 220))
        S.cube(c, 10, 12, 4, OBJ)
        c.fill(rect_pts(3, 3, 20, 19), FOG, 0.6)
        c.stroke(rect_pts(3, 3, 20, 19), INK, closed=True)
    elif what == "ray":
        c.stroke([(2, 4), (11, 16), (19, 5)], ACT, 1.5)
        c.shape([(3, 16), (19, 16), (19, 19), (3, 19)], lighter(OBJ, 0.3), INK)
    elif what == "surface":
        S.sphere(c, 11, 11, 7.5, (220, 160, 90))
        c.fill(ellipse_pts(8, 7.5, 2, 1.4), WHITE)
    S.key_diamond(c, 24.5, 12, 5.5)


each({"anicolr": "color", "anienv": "env", "anifog": "fog", "aniray": "ray", "anisdr": "surface"})(ani_key)


# ---- rendering ----


def render_badge(c, u, v):
    """The spark that marks a render command."""
    c.shape(star_pts(u, v, 4.2, 1.6, 4), LIGHT, darker(LIGHT, 0.6), width=1.0)


@icon("rendobj")
def _(c):
    S.sphere(c, 12, 12, 7)
    render_badge(c, 24, 6)


@icon("rendscn")
def _(c):
    S.picture(c, 2, 4, 22, 19)
    render_badge(c, 24.5, 5.5)


@icon("rendarea")
def _(c):
    S.picture(c, 2, 4, 22, 19)
    for i in range(0, 12, 3):
        c.stroke([(8 + i, 7.5), (9.5 + i, 7.5)], WHITE, 1.3)
        c.stroke([(8 + i, 16), (9.5 + i, 16)], WHITE, 1.3)
    c.stroke([(8, 7.5), (8, 16)], WHITE, 1.0)
    c.stroke([(19.5, 7.5), (19.5, 16)], WHITE, 1.0)
    render_badge(c, 24.5, 5.5)


@icon("rendfile")
def _(c):
    S.disk(c, 4, 4, 19, 19)
    render_badge(c, 24, 6)


@icon("preview")
def _(c):
    S.film(c, 2, 5, 22, 17, 3)
    S.tri_right(c, 21, 14, 5)


@icon("rendwire")
def _(c):
    S.wire_cube(c, 15, 11, 7.5)


@icon("rendsolid")
def _(c):
    S.cube(c, 15, 11, 7.5, OBJ)
    c.fill(ellipse_pts(12, 6, 2, 1.0), WHITE, 0.8)


@icon("threedr")
def _(c):
    S.sphere(c, 15, 11, 8.5, SEL)


@icon("d3d")
def _(c):
    S.monitor(c, 2.5, 1.5, 27.5, 17, (225, 232, 245))
    S.cube(c, 15, 9.2, 5, OBJ)


@icon("rware")
def _(c):
    S.cube(c, 11, 12, 6.5, SEL)
    S.sphere(c, 22, 9, 5, GREEN)


# ---- media and animation controls ----


def media(c, kind):
    cy = 11
    if kind == "play":
        S.tri_right(c, 10.5, cy, 6.5)
    elif kind == "stop":
        S.stop_square(c, 15, cy, 6)
    elif kind == "pause":
        S.pause_bars(c, 15, cy, 6.5)
    elif kind == "record":
        S.record_dot(c, 15, cy, 6.5)
    elif kind == "unrecord":
        S.record_dot(c, 15, cy, 6.5, (200, 200, 200))
        S.cross(c, 15, cy, 4.2, ACT, 1.8)
    elif kind == "fastforw":
        S.tri_right(c, 6, cy, 6)
        S.tri_right(c, 15, cy, 6)
    elif kind == "fastback":
        S.tri_left(c, 24, cy, 6)
        S.tri_left(c, 15, cy, 6)
    elif kind == "rewind":
        S.bar(c, 5, cy, 6.5)
        S.tri_left(c, 16, cy, 6)
        S.tri_left(c, 25, cy, 6)
    elif kind == "begin":
        S.bar(c, 5, cy, 6.5)
        S.tri_left(c, 16, cy, 6)
        S.tri_left(c, 25, cy, 6)
    elif kind == "first":
        S.bar(c, 8, cy, 6.5)
        S.tri_left(c, 21, cy, 6.5)
    elif kind == "frameback":
        S.tri_left(c, 18, cy, 6.5)
        S.bar(c, 21.5, cy, 6.5)
    elif kind == "framefwd":
        S.bar(c, 8.5, cy, 6.5)
        S.tri_right(c, 12, cy, 6.5)
    elif kind == "nextkey":
        S.tri_right(c, 4, cy, 6)
        S.key_diamond(c, 22, cy, 6.5)
    elif kind == "prevkey":
        S.key_diamond(c, 8, cy, 6.5)
        S.tri_left(c, 26, cy, 6)
    elif kind == "key":
        S.key_diamond(c, 15, cy, 8)
    elif kind == "start":
        S.tri_right(c, 8, cy, 6.5, GREEN)
        S.bar(c, 23.5, cy, 6.5)
    elif kind == "phanplay":
        S.tri_right(c, 12, cy, 6.5, (150, 210, 160))
        S.tri_right(c, 8, cy, 6.5, GREEN)
    elif kind == "phanrew":
        S.tri_left(c, 18, cy, 6.5, (150, 210, 160))
        S.tri_left(c, 22, cy, 6.5, GREEN)
    elif kind == "prwpause":
        S.film(c, 1.5, 3, 15, 19, 1)
        S.pause_bars(c, 22, 11, 6, INK)
    elif kind == "prwstop":
        S.film(c, 1.5, 3, 15, 19, 1)
        S.stop_square(c, 22, 11, 5.5)


each({
    "play": "play", "stop": "stop", "pause": "pause", "record": "record", "unrecord": "unrecord",
    "fastforw": "fastforw", "fastback": "fastback", "rewind": "rewind", "agplay": "play", "agbeging": "begin",
    "agfrstfr": "first", "agfrmbck": "frameback", "agfrmfwr": "framefwd", "agnext": "nextkey", "agprev": "prevkey",
    "agkey": "key", "agstart": "start", "phanplay": "phanplay", "phanrew": "phanrew", "prwpause": "prwpause",
    "prwstop": "prwstop",
})(media)


@icon("animat")
def _(c):
    S.film(c, 2, 3, 22, 13, 3)
    S.key_diamond(c, 24, 15, 5.5)


@icon("pathani")
def _(c):
    q = bezier((2, 19), (6, 4), (14, 22), (21, 9))
    for i in range(0, len(q) - 1, 2):
        c.stroke(q[i:i + 2], ACT, 1.5)
    S.cube(c, 23, 8, 5, SEL)


@icon("keycopy")
def _(c):
    S.key_diamond(c, 9, 11, 6, (250, 235, 170))
    S.key_diamond(c, 21, 11, 6)
    S.plus(c, 15, 19, 2.2)


@icon("keystrtc")
def _(c):
    S.key_diamond(c, 5.5, 11, 4)
    S.key_diamond(c, 24.5, 11, 4)
    S.arrow(c, (10, 11), (19.5, 11), ACT, both=True, size=2.8)


def action(c, kind):
    S.cube(c, 9, 12, 5.5)
    if kind == "repeat":
        S.curved_arrow(c, 21, 11, 5.5, 5.5, 180, 450, ACT)
        S.text(c, "+", 19, 8, 5, ACT)
    elif kind == "stop":
        S.stop_square(c, 22, 11, 5)
    elif kind == "copy":
        c.shape(moved([(0, 0), (4, 2), (0, 4), (-4, 2)], 22, 4), lighter(OBJ, 0.4), INK, width=1.0)
        S.cube(c, 23, 13, 4, lighter(OBJ, 0.3))
    elif kind == "local":
        S.arrow(c, (23, 19), (23, 5), ACT)
        c.stroke(ellipse_pts(9, 12, 8.5, 8.5), SEL, 1.2, closed=True)
    elif kind == "project":
        c.fill([(18, 7), (28, 2), (28, 20), (18, 15)], LIGHT, 0.6)
        c.shape(rect_pts(15, 6, 19, 16), DARK, INK)


each({"projrept": "repeat", "projstop": "stop", "projcopy": "copy", "projlocl": "local", "project": "project"})(action)


@icon("undo")
def _(c):
    S.curved_arrow(c, 15, 13, 9, 7, 20, -200, ACT, size=3.6)


@icon("redo")
def _(c):
    S.curved_arrow(c, 15, 13, 9, 7, 160, 380, GREEN, size=3.6)


@icon("copy")
def _(c):
    S.page(c, 4, 2, 16, 16)
    S.page(c, 12, 6, 24, 20, (220, 234, 255))


@icon("remove")
def _(c):
    S.cube(c, 11, 12, 6.5)
    S.minus(c, 24, 11, 3.5)


@icon("destroy")
def _(c):
    c.shape(star_pts(15, 11, 10, 4.5, 9), (250, 170, 40), ACT)
    c.shape(star_pts(15, 11, 5, 2.5, 7), LIGHT, None)


@icon("closeall")
def _(c):
    S.window(c, 2, 2, 16, 13)
    S.window(c, 7, 7, 21, 18)
    S.cross(c, 24.5, 15, 3, ACT)


@icon("dockall")
def _(c):
    S.window(c, 2, 2, 28, 20, PAPER, OBJ)
    c.fill(rect_pts(20, 4.4, 28, 20), lighter(OBJ, 0.5))
    c.stroke([(20, 4.4), (20, 20)], INK, 1.0)
    S.arrow(c, (6, 12), (18, 12), ACT)


@icon("edit")
def _(c):
    S.page(c, 3, 2, 19, 20)
    S.pencil(c, 13, 16, 15, -45)


@icon("inspect")
def _(c):
    S.cube(c, 10, 10, 6)
    S.magnifier(c, 17, 10, 5.5)


@icon("toolhelp")
def _(c):
    c.shape(rounded_pts(4, 2, 26, 16, 3), WHITE, INK)
    c.fill([(9, 15.5), (13, 15.5), (7, 20.5)], WHITE)
    c.stroke([(9, 16), (7, 20.5), (13, 16)], INK)
    S.text(c, "?", 12.8, 4, 9.5, AX_Z, 2.0)


@icon("settings")
def _(c):
    S.gear(c, 15, 11, 8)


@icon("custom")
def _(c):
    for i, (u, t) in enumerate(((7, 0.3), (15, 0.7), (23, 0.45))):
        c.stroke([(u, 3), (u, 19)], INK, 1.2)
        v = 3 + 16 * t
        c.shape(rect_pts(u - 2.6, v - 1.5, u + 2.6, v + 1.5), SEL, INK, width=1.0)


@icon("misc")
def _(c):
    c.shape(rounded_pts(3, 5, 27, 19, 1.5), (200, 60, 50), INK)
    c.shape(rounded_pts(11, 2.5, 19, 6, 1), None, INK)
    c.fill(rect_pts(3, 10, 27, 12), darker((200, 60, 50), 0.3))
    c.shape(rect_pts(13, 9, 17, 13), LIGHT, INK, width=1.0)


@icon("text")
def _(c):
    S.text(c, "A", 4, 3.5, 15, INK, 2.2)
    S.text(c, "a", 17, 7, 11.5, AX_Z, 2.0)


@icon("texthorz")
def _(c):
    S.text(c, "Ab", 3, 3, 11, INK, 1.8)
    S.arrow(c, (3, 18), (27, 18), ACT, size=3)


@icon("textvert")
def _(c):
    S.text(c, "A", 5, 2, 8, INK, 1.8)
    S.text(c, "b", 5.5, 12, 8, INK, 1.8)
    S.arrow(c, (20, 2), (20, 20.5), ACT, size=3)


@icon("mirror")
def _(c):
    c.fill([(4, 18), (4, 5), (12, 9), (12, 18)], OBJ)
    c.stroke([(4, 18), (4, 5), (12, 9), (12, 18)], INK, closed=True)
    c.fill([(26, 18), (26, 5), (18, 9), (18, 18)], lighter(OBJ, 0.45))
    c.stroke([(26, 18), (26, 5), (18, 9), (18, 18)], INK, closed=True)
    for v in range(2, 21, 3):
        c.stroke([(15, v), (15, v + 1.5)], ACT, 1.4)


@icon("lathe")
def _(c):
    c.stroke([(6, 2), (6, 20)], GREY, 1.0)
    prof = bezier((6, 3), (12, 4), (8, 12), (12, 19))
    c.stroke(prof, SEL, 2.0)
    S.cylinder(c, 20, 11, 6, 17, OBJ)
    S.curved_arrow(c, 20, 4, 7, 2.2, 200, 340, ACT, size=2.4, width=1.3)


def sweep(c, kind):
    profile = regular_pts(5.5, 11, 3.5, 6)
    c.shape(profile, SEL, INK)
    if kind == "closed":
        c.stroke(ellipse_pts(19, 11, 7.5, 6.5), OBJ, 3.0, closed=True)
        c.stroke(ellipse_pts(19, 11, 7.5, 6.5), INK, 0.8, closed=True)
    elif kind == "macro":
        # The profile swept again and again, each step turned a little.
        for i in range(3):
            c.shape(regular_pts(12.5 + i * 6.5, 12 - i * 2.5, 3.3, 6, -90 + 15 * (i + 1)),
                    mix(SEL, OBJ, (i + 1) / 3), INK)
        S.arrow(c, (8, 19), (27, 13), ACT, size=2.6)
    elif kind == "tip":
        c.shape([(10, 8), (21, 9.5), (28, 11), (21, 12.5), (10, 14)], S.across(10, 28, OBJ), INK)


each({"sweepclo": "closed", "sweepmac": "macro", "sweeptip": "tip"})(sweep)


@icon("sweep")
def _sweep(c):
    c.shape(regular_pts(5.5, 11, 3.5, 6), SEL, INK)
    c.shape([(10, 7), (27, 7), (27, 15), (10, 15)], S.across(10, 27, OBJ), INK)
    c.shape(regular_pts(27, 11, 1.6, 6, -90, 4), lighter(OBJ, 0.4), INK, width=1.0)
    S.arrow(c, (12, 19.5), (26, 19.5), ACT, size=2.6)


# ---- deformation ----


@icon("ffd", "lattice")
def _(c):
    S.lattice(c, 4, 3, 26, 20)


@icon("lattice")
def _lat(c):
    S.lattice(c, 4, 3, 26, 20, 3, INK, False)
    S.sphere(c, 13, 12.5, 5)


@icon("ffdnew")
def _(c):
    S.lattice(c, 2, 5, 19, 20)
    S.plus(c, 25, 5.5, 3.2)


@icon("ffdattac")
def _(c):
    S.lattice(c, 12, 3, 28, 19, 2, INK, False)
    S.cube(c, 6, 13, 4.5)
    S.arrow(c, (9, 9), (17, 9), ACT, size=2.6)


@icon("ffddetac")
def _(c):
    S.lattice(c, 12, 3, 28, 19, 2, INK, False)
    S.cube(c, 6, 13, 4.5)
    S.arrow(c, (17, 9), (8, 6), ACT, size=2.6)
    S.cross(c, 20, 15, 2.2, ACT, 1.6)


@icon("fffd")
def _(c):
    S.lattice(c, 4, 3, 26, 20)
    S.pin(c, 24, 4, 0.9)


@icon("fffdx")
def _(c):
    S.lattice(c, 2, 3, 22, 20)
    S.text(c, "X", 23, 12, 6.5, AX_X, 1.8)


@icon("objfd")
def _(c):
    S.cube(c, 10, 12, 6.5, GREY)
    c.shape(ellipse_pts(21, 12, 6, 6), S.radial(21, 12, 6, SEL), INK)
    S.arrow(c, (17, 4), (13, 8), ACT, size=2.4)


@icon("planfd")
def _(c):
    q = [(3, 15), (17, 15), (27, 8), (13, 8)]
    c.shape(q, SEL, INK)
    S.arrow(c, (15, 12), (15, 2), ACT, size=2.8)
    wave(c, 2, 28, 19.5)


def wave(c, x0, x1, y):
    S.wave(c, x0, x1, y, 1.2, OBJ, 1.6, 2)


@icon("tubefd")
def _(c):
    q = bezier((3, 17), (10, 17), (16, 5), (27, 5))
    c.stroke(q, SEL, 5.5)
    c.stroke(q, INK, 0.9)
    c.stroke(ellipse_pts(3, 17, 1.0, 2.6), INK, 1.0, closed=True)


@icon("opdeform", "startdef")
def _(c):
    S.cube(c, 10, 13, 6, GREY)
    c.shape(ellipse_pts(21, 8, 5, 5), S.radial(21, 8, 5, SEL), INK)
    S.tri_right(c, 21, 16, 4)


@icon("startdef")
def _(c):
    S.lattice(c, 2, 3, 18, 19, 2, INK, False)
    S.tri_right(c, 20, 11, 5)


@icon("stopdef")
def _(c):
    S.lattice(c, 2, 3, 18, 19, 2, INK, False)
    S.stop_square(c, 24, 11, 4.5)


@icon("surfdef")
def _(c):
    pts = [(3, 18), (3, 14)]
    for i in range(25):
        u = 3 + i
        pts.append((u, 14 - 8 * math.exp(-((u - 15) / 4.0) ** 2)))
    pts += [(27, 14), (27, 18)]
    c.shape(pts, S.across(3, 27, OBJ), INK)
    S.arrow(c, (15, 18), (15, 9), ACT, size=2.6)


def deform(c, ax):
    # A bulge, its direction shown by a plane across the axis.
    pts = []
    for i in range(41):
        t = i / 40
        v = 2 + 18 * t
        pts.append((9 - 4 * math.exp(-((v - 11) / 4.0) ** 2), v))
    for i in range(41):
        t = i / 40
        v = 20 - 18 * t
        pts.append((21 + 4 * math.exp(-((v - 11) / 4.0) ** 2), v))
    c.shape(pts, S.across(4, 26, OBJ), INK)
    col = {"X": AX_X, "Y": AX_Y, "Z": AX_Z}.get(ax, SEL)
    if ax == "O":
        c.fill(ellipse_pts(15, 11, 4, 4), SEL, 0.8)
        return
    if ax == "1":
        c.stroke([(2, 11), (28, 11)], SEL, 1.5)
        S.plus(c, 25, 4, 2.5)
        return
    c.fill([(1.5, 12.5), (22, 12.5), (28.5, 9.5), (8, 9.5)], col, 0.6)
    S.text(c, ax, 24.5, 14.5, 5.5, col, 1.5)


each({"defx": "X", "defy": "Y", "defz": "Z", "defo": "O", "deff1": "1"})(deform)


def plasti(c, tool):
    # The sculpting tool pressed into a surface.
    surf = [(2, 20), (2, 15), (8, 15)]
    for i in range(21):
        u = 8 + i * 0.7
        surf.append((u, 15 + 3 * math.sin(math.pi * i / 20)))
    surf += [(28, 15), (28, 20)]
    c.shape(surf, S.across(2, 28, OBJ), INK)
    if tool == "sphere":
        S.sphere(c, 15, 9, 5, SEL)
    else:
        S.cylinder(c, 15, 8, 4, 11, SEL)


each({"opsphere": "sphere", "opcylind": "cyl"})(plasti)


@icon("opselall")
def _(c):
    pts, mid = S.mesh(c, 3, 3, 27, 19)
    c.fill(pts, SEL, 0.6)
    c.stroke(pts, INK, closed=True)


@icon("opselfac")
def _(c):
    pts, mid = S.mesh(c, 3, 3, 27, 19)
    c.shape([mid, pts[2], pts[3]], SEL, INK)


each({"opmove": "move", "oprot": "rot", "opscale": "scale"})(
    lambda c, op: (S.sphere(c, 10, 12, 6.2, SEL), acting_mark(c, op)))


def acting_mark(c, op):
    if op == "move":
        S.move_cross(c, 22.5, 11, 5.5)
    elif op == "rot":
        S.curved_arrow(c, 22, 11, 5.2, 5.5, 150, 420, ACT)
    else:
        scale_glyph(c)


@icon("negate")
def _(c):
    S.sphere(c, 12, 11, 7.5, (200, 200, 210))
    S.minus(c, 24, 11, 3.5)


# ---- metaballs (24-bit) ----


@icon("metaball")
def _(c):
    S.blob(c, 15, 11.5, 8.2, MB)


@icon("mbsphere")
def _(c):
    S.sphere(c, 12, 12, 7, MB)
    S.plus(c, 24.5, 5.5, 3.2)


@icon("mbcube")
def _(c):
    S.cube(c, 12, 12, 7, MB)
    S.plus(c, 24.5, 5.5, 3.2)


@icon("mbcyl")
def _(c):
    S.cylinder(c, 12, 11, 6, 16, MB)
    S.plus(c, 24.5, 5.5, 3.2)


@icon("mbline")
def _(c):
    c.stroke([(4, 17), (20, 6)], MB, 5.5)
    c.stroke([(4, 17), (20, 6)], INK, 0.8)
    S.plus(c, 24.5, 15, 3.2)


@icon("mbrect")
def _(c):
    c.shape(rounded_pts(3, 4, 20, 18, 3), S.radial(11, 11, 9, MB), INK)
    S.plus(c, 24.5, 5.5, 3.2)


@icon("mbarea")
def _(c):
    c.shape([(2, 17), (14, 17), (22, 9), (10, 9)], S.radial(12, 13, 9, MB), INK)
    S.plus(c, 24.5, 5.5, 3.2)


@icon("mbposit")
def _(c):
    S.blob(c, 11, 11.5, 6.4, MB)
    S.plus(c, 24.5, 11, 3.5)


@icon("mbnegat")
def _(c):
    S.blob(c, 11, 11.5, 6.4, (200, 200, 210))
    S.minus(c, 24.5, 11, 3.5)


# ---- level of detail (24-bit) ----


@icon("lodgen")
def _(c):
    S.sphere(c, 6, 11, 4.5)
    c.shape(regular_pts(15.5, 11, 4, 6), lighter(OBJ, 0.2), INK)
    c.shape(regular_pts(24, 11, 3.6, 3), lighter(OBJ, 0.35), INK)


@icon("lodglue")
def _(c):
    S.sphere(c, 7, 9, 4.3)
    c.shape(regular_pts(21, 9, 4, 3), lighter(OBJ, 0.3), INK)
    c.stroke([(3, 17), (3, 19.5), (27, 19.5), (27, 17)], INK, 1.5)


@icon("lodunglu")
def _(c):
    S.sphere(c, 7, 9, 4.3)
    c.shape(regular_pts(21, 9, 4, 3), lighter(OBJ, 0.3), INK)
    c.stroke([(3, 17), (3, 19.5), (11, 19.5)], INK, 1.5)
    c.stroke([(19, 19.5), (27, 19.5), (27, 17)], INK, 1.5)
    S.cross(c, 15, 17.5, 2.2, ACT, 1.6)


# ---- physics ----


def phys_attr(c, where):
    S.sphere(c, 10, 11, 6, (190, 140, 90))
    S.arrow(c, (10, 11), (10, 20.5), ACT, size=2.6)
    if where == "glob":
        S.globe(c, 23, 8, 5)
    else:
        c.stroke(ellipse_pts(10, 11, 8.5, 8.5), SEL, 1.2, closed=True)
        S.text(c, "L", 21, 5, 8, INK, 1.8)


each({"physglob": "glob", "physloc": "loc", "globalsp": "glob", "localsp": "loc"})(phys_attr)


@icon("globalsp")
def _(c):
    S.globe(c, 11, 11, 7.5)
    S.arrow(c, (19, 15), (28, 15), ACT, size=2.6)
    S.arrow(c, (19, 15), (19, 4), ACT, size=2.6)


@icon("localsp")
def _(c):
    S.cube(c, 11, 12, 6, (190, 140, 90))
    S.arrow(c, (19, 15), (28, 15), ACT, size=2.6)
    S.arrow(c, (19, 15), (19, 4), ACT, size=2.6)


def wind(c, local):
    for v, l in ((6, 16), (11, 22), (16, 14)):
        q = [(3, v), (3 + l, v)]
        c.stroke(q, (50, 90, 170), 1.6)
        c.stroke(ellipse_pts(3 + l, v - 2, 2, 2, 90, 360, 10), (50, 90, 170), 1.6)
    if local:
        S.sphere(c, 24.5, 15, 4, (190, 140, 90))


each({"physwind": False, "physlwnd": True})(wind)


@icon("gravity")
def _(c):
    S.sphere(c, 15, 6, 4.2, (190, 140, 90))
    S.arrow(c, (15, 10.5), (15, 18), ACT, size=2.8)
    c.stroke([(3, 20), (27, 20)], INK, 1.6)


@icon("buoyancy")
def _(c):
    c.fill(rect_pts(2, 12, 28, 21), (120, 170, 230))
    S.cube(c, 15, 10, 5, (190, 140, 90))
    c.fill(rect_pts(2, 13, 28, 21), (120, 170, 230), 0.55)
    S.wave(c, 2, 28, 12.5, 0.8, (40, 80, 180), 1.4, 3)
    S.arrow(c, (24, 19), (24, 6), ACT, size=2.6)


@icon("relacc")
def _(c):
    # Ever longer steps: speeding up.
    S.sphere(c, 6, 11, 4.5, (190, 140, 90))
    for v, l in ((5, 7), (11, 12), (17, 17)):
        S.arrow(c, (11, v), (11 + l, v), ACT, size=2.8)


@icon("relvel")
def _(c):
    S.sphere(c, 19, 11, 4.5, (190, 140, 90))
    for v in (7.5, 11, 14.5):
        c.stroke([(3, v), (13, v)], ACT, 1.4)
    S.arrow(c, (24, 11), (29, 11), ACT, size=2.4)


@icon("objcoll")
def _(c):
    S.sphere(c, 7.5, 12, 5.5, (190, 140, 90))
    S.sphere(c, 22.5, 12, 5.5, OBJ)
    c.shape(star_pts(15, 12, 3.5, 1.5, 5), LIGHT, ACT, width=1.0)


@icon("delphinf")
def _(c):
    S.sphere(c, 11, 11, 6.5, (190, 140, 90))
    S.arrow(c, (11, 11), (11, 20), INK, size=2.4)
    S.cross(c, 24, 10, 3.5)


@icon("sticky")
def _(c):
    c.stroke([(2, 19.5), (28, 19.5)], INK, 1.6)
    S.sphere(c, 15, 13.5, 5.2, (190, 140, 90))
    c.fill(ellipse_pts(15, 19, 6.5, 1.6), (250, 230, 110))
    c.stroke(ellipse_pts(15, 19, 6.5, 1.6), INK, 1.0, closed=True)


@icon("nail")
def _(c):
    # A nail driven into a board holds what it goes through.
    c.shape(rect_pts(3, 14, 27, 19.5), (206, 150, 90), INK)
    c.shape(rect_pts(13.8, 5, 16.2, 14), S.across(13.8, 16.2, METAL), INK, width=1.0)
    c.shape(ellipse_pts(15, 5, 5.5, 1.8), lighter(METAL, 0.2), INK)
    c.stroke([(5, 16.5), (11, 16.5)], darker(WOOD, 0.2), 0.9)
    c.stroke([(19, 17.5), (25, 17.5)], darker(WOOD, 0.2), 0.9)


@icon("fixpoint")
def _(c):
    pts, mid = S.mesh(c, 3, 5, 22, 20)
    S.pin(c, mid[0], mid[1] - 6, 1.1)


@icon("fixpoin2")
def _(c):
    pts, mid = S.mesh(c, 3, 8, 22, 20)
    S.pin(c, pts[1][0], pts[1][1] - 5, 1.0)
    S.pin(c, pts[3][0], pts[3][1] - 5, 1.0, GREEN)


@icon("fixobjp")
def _(c):
    S.cube(c, 12, 13, 6.5)
    S.pin(c, 12, 4, 1.1)


def joint_rot(c, which):
    # Two bones joined at a ball; the one that turns is red.
    a, j, b = (3, 18), (14, 10), (27, 14)
    c.stroke([a, j], ACT if which == "1st" else GREY, 3.2)
    c.stroke([j, b], ACT if which == "2nd" else GREY, 3.2)
    S.dot(c, j[0], j[1], 2.4, SEL if which == "jnt" else WHITE, INK)
    S.curved_arrow(c, j[0], j[1], 6.5, 6.5, 200, 330, INK, size=2.4, width=1.2)


each({"rot_1st": "1st", "rot_2nd": "2nd", "rot_jnt": "jnt"})(joint_rot)


@icon("1dtrans")
def _(c):
    S.arrow(c, (3, 11), (27, 11), ACT, both=True)
    S.dot(c, 15, 11, 2.2, SEL, INK)


@icon("2dtrans")
def _(c):
    S.move_cross(c, 15, 11, 9.5)
    S.dot(c, 15, 11, 2.2, SEL, INK)


@icon("1d_rot")
def _(c):
    c.stroke([(15, 2), (15, 20)], GREY, 1.0)
    S.curved_arrow(c, 15, 11, 10, 4, 200, 500, ACT)


@icon("2d_rot")
def _(c):
    S.curved_arrow(c, 15, 11, 10, 4, 200, 500, ACT)
    S.curved_arrow(c, 15, 11, 4, 9, 110, 410, GREEN)


def sculpt(c, kind):
    S.cube(c, 10, 12, 6)
    if kind == "roll":
        S.curved_arrow(c, 22, 11, 5, 5, 90, 380, ACT)
        c.stroke([(17, 17), (28, 17)], GREY, 1.0)
    elif kind == "rot":
        S.curved_arrow(c, 22, 11, 5.2, 5.5, 150, 420, ACT)
    elif kind == "scale":
        scale_glyph(c)
    elif kind == "slide":
        c.stroke([(15, 19), (29, 12)], GREY, 1.2)
        S.arrow(c, (17, 15), (27, 10), ACT, size=2.8)
    elif kind == "snap":
        S.magnet(c, 22.5, 9, 0.75)
    elif kind == "trans":
        S.arrow(c, (17, 11), (28, 11), ACT)


each({"st_roll": "roll", "st_rot": "rot", "st_scale": "scale", "st_slide": "slide", "st_snap": "snap",
      "st_trans": "trans"})(sculpt)


@icon("tran_rot")
def _(c):
    S.arrow(c, (3, 17), (16, 17), ACT)
    S.curved_arrow(c, 21, 9, 5.5, 5.5, 150, 420, ACT)
    S.dot(c, 5, 17, 1.8, SEL, INK)


@icon("autofac")
def _(c):
    pts = regular_pts(11, 11, 7.5, 6)
    for i in range(6):
        c.fill([(11, 11), pts[i], pts[(i + 1) % 6]], mix(lighter(OBJ, 0.6), darker(OBJ, 0.35), i / 5))
    c.stroke(pts, INK, closed=True)
    S.text(c, "A", 21, 6, 9, ACT, 1.8)


@icon("autod")
def _(c):
    # Detail made automatically: the coarse shape to the fine one.
    c.shape(regular_pts(6.5, 11, 4.5, 4), lighter(OBJ, 0.3), INK)
    S.arrow(c, (12, 11), (17, 11), ACT, size=2.6)
    S.sphere(c, 23.5, 11, 4.8)
    S.text(c, "A", 11.8, 2.5, 5, ACT, 1.4)


@icon("autodel")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 18, 19)
    c.shape([mid, pts[0], pts[1]], lighter(BG, 0.3), INK)
    S.cross(c, 23.5, 15.5, 3)
    S.text(c, "A", 21.5, 2.5, 6, ACT, 1.5)


@icon("autodela")
def _(c):
    pts, mid = S.mesh(c, 2, 4, 18, 19)
    c.fill(pts, lighter(BG, 0.3), 0.8)
    c.stroke(pts, INK, closed=True)
    S.cross(c, 23.5, 15.5, 3)
    S.text(c, "A", 21.5, 2.5, 6, ACT, 1.5)


# ---- world browsing ----


@icon("back")
def _(c):
    S.arrow(c, (26, 11), (4, 11), (60, 110, 200), size=7, width=4.5)


@icon("forward")
def _(c):
    S.arrow(c, (4, 11), (26, 11), (60, 110, 200), size=7, width=4.5)


@icon("home")
def _(c):
    S.house(c, 15, 11.5, 1.35)


@icon("browse")
def _(c):
    S.globe(c, 12, 11, 7.5)
    S.magnifier(c, 21, 13, 3.8)


@icon("build")
def _(c):
    for i, (u, v) in enumerate(((4, 14), (12, 14), (20, 14), (8, 8.5), (16, 8.5))):
        c.shape(rect_pts(u, v, u + 7.5, v + 5.2), (200, 90, 60), INK, width=1.0)


def walk(c, small):
    s = 0.8 if small else 1.0
    S.foot(c, 10, 9.5 + (2.5 if small else 0), 1.8 * s)
    S.foot(c, 20, 5.5 + (2.5 if small else 0), 1.8 * s)
    if small:
        small_window(c)


def fly(c, small):
    S.plane_craft(c, 15, 11, 1.3 if not small else 1.0)
    if small:
        small_window(c)


each({"walk": False, "swalk": True})(walk)
each({"fly": False, "sfly": True})(fly)


@icon("link")
def _(c):
    S.chain(c, 15, 11, 1.5)


@icon("audio")
def _(c):
    S.speaker(c, 12, 11, 1.3)


@icon("publish")
def _(c):
    S.globe(c, 11, 13, 7)
    S.arrow(c, (23, 19), (23, 3.5), ACT)


@icon("nghadd")
def _(c):
    S.house(c, 9, 12, 0.9)
    S.house(c, 18, 12, 0.9, (120, 170, 90))
    S.plus(c, 25.5, 5, 2.6)


@icon("nghshow")
def _(c):
    S.house(c, 7, 12, 0.8)
    S.house(c, 15, 12, 0.8, (120, 170, 90))
    S.eye(c, 24, 12, 4)


@icon("cfr")
def _(c):
    S.clock(c, 11, 12.5, 7)
    S.film(c, 19, 4, 28, 20, 1)


@icon("usrplug")
def _(c):
    S.plug(c, 11, 11, 1.4)
    S.text(c, "U", 21, 4, 7, AX_Z, 1.8)


def plugins(c, n):
    S.plug(c, 11, 11, 1.4)
    if n:
        S.text(c, str(n), 22, 4, 8, AX_Z, 1.8)


each({"plugins": 0, "plugins1": 1, "plugins2": 2, "plugins3": 3, "plugins4": 4})(plugins)


@icon("up_blank")
def _(c):
    """An extension button with no module yet: an empty socket, its outline
    dashed, where the module's picture will go."""
    x0, y0, x1, y1 = 6.0, 4.5, 24.0, 17.5
    n = 6
    for side in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
        ax, ay, bx, by = side
        for i in range(n):
            if i % 2:
                continue
            t0, t1 = i / n, (i + 1) / n
            c.stroke([(ax + (bx - ax) * t0, ay + (by - ay) * t0), (ax + (bx - ax) * t1, ay + (by - ay) * t1)], GREY)
    c.stroke([(13.5, 11), (16.5, 11)], GREY)
    c.stroke([(15, 9.5), (15, 12.5)], GREY)


# ---- UV mapping ----


def checker_face(c, quad, n, shade=0.0):
    """A checker of n x n squares laid on a four-cornered face."""
    p0, p1, p2, p3 = quad

    def at(s, t):
        top = (p0[0] + (p1[0] - p0[0]) * s, p0[1] + (p1[1] - p0[1]) * s)
        bot = (p3[0] + (p2[0] - p3[0]) * s, p3[1] + (p2[1] - p3[1]) * s)
        return (top[0] + (bot[0] - top[0]) * t, top[1] + (bot[1] - top[1]) * t)

    for i in range(n):
        for j in range(n):
            col = (70, 80, 110) if (i + j) % 2 else UV
            col = lighter(col, shade) if shade > 0 else darker(col, -shade)
            c.fill([at(i / n, j / n), at((i + 1) / n, j / n), at((i + 1) / n, (j + 1) / n), at(i / n, (j + 1) / n)],
                   col)


def uv_proj(c, shape):
    if shape == "plane":
        checker(c, 5, 3, 25, 19, 4)
        return
    if shape == "map":
        checker(c, 3, 3, 15, 19, 3)
        S.arrow(c, (16, 11), (20, 11), ACT, size=2.4)
        S.sphere(c, 24.5, 11, 4.5, UV)
        return

    def on(u, v):
        if shape == "sphere":
            x = math.asin(max(-1, min(1, (u - 15) / 8.5)))
            y = math.asin(max(-1, min(1, (v - 11) / 8.5)))
        elif shape == "cyl":
            x = math.asin(max(-1, min(1, (u - 15) / 7)))
            y = (v - 2) / 5.5
        else:
            x, y = u / 3.5, v / 3.5
        k = (int(math.floor(x * 2.4)) + int(math.floor(y * 1.0 if shape == "cyl" else y * 2.4))) % 2
        return (70, 80, 110) if k else UV

    if shape == "sphere":
        c.shape(ellipse_pts(15, 11, 8.5, 8.5), on, INK)
    elif shape == "cyl":
        S.cylinder(c, 15, 11, 7, 18, UV)
        c.fill(rect_pts(8, 4.5, 22, 17.5), on)
        c.stroke([(8, 4), (8, 17.5)], INK)
        c.stroke([(22, 4), (22, 17.5)], INK)
    else:
        top, left, right = S.cube(c, 15, 11, 7.5, UV)
        for face, shade in ((top, 0.25), (left, 0.0), (right, -0.3)):
            checker_face(c, face, 2, shade)
        S.cube(c, 15, 11, 7.5, None)


each({"uvplane": "plane", "uvsphere": "sphere", "uvcyl": "cyl", "uvcube": "cube", "uvmap": "map"})(uv_proj)

