#!/usr/bin/python3
"""The picture a textured polyhedron should give under a texture
projection, drawn from the projection's own formulas: every corner's
(u, v) from the projection body fitted to the object's box in the frame
(seam copies, axis markers, cube sides), interpolated over each triangle
of the faces that a ray through the pixel's centre meets first, and the
texture picture's colour there (see shade).

    uvchecker.py SCENE OUT.ppm

SCENE (text): "size W H", "bg R G B", "eye" then position, x, y and z
axes and the opening over the picture's shorter side in degrees, "mode M",
"frame" then origin and x, y, z axes, "texture PATH" (the image as a binary
PPM, top row first), "vertices N" and N lines x y z (world), "faces N" and
N lines "k i0 i1 ... ik-1" (outer loops, clockwise seen
from outside)."""
import math
import sys

import numpy as np


def read(path):
    words = open(path).read().split()
    pos = 0

    def take(label, n=1, kind=float):
        nonlocal pos
        if label:
            assert words[pos] == label, (label, words[pos])
            pos += 1
        out = [kind(w) for w in words[pos:pos + n]]
        pos += n
        return out

    s = {"size": take("size", 2, int), "bg": take("bg", 3, int)}
    e = take("eye", 13)
    s["eye"] = (np.array(e[0:3]), np.array(e[3:6]), np.array(e[6:9]), np.array(e[9:12]), e[12])
    s["mode"] = take("mode", 1, int)[0]
    f = take("frame", 12)
    s["frame"] = [np.array(f[i:i + 3]) for i in range(0, 12, 3)]
    s["texture"] = take("texture", 1, str)[0]
    n = take("vertices", 1, int)[0]
    s["vertices"] = np.array(take(None, 3 * n)).reshape(n, 3)
    n = take("faces", 1, int)[0]
    s["faces"] = []
    for _ in range(n):
        k = take(None, 1, int)[0]
        s["faces"].append(take(None, k, int))
    return s


def projection(mode, frame, vertices):
    """The matrix (3x4) from world space into projection space."""
    c, X, Y, Z = frame
    M = np.zeros((3, 4))
    M[0, :3], M[1, :3], M[2, :3] = X, Y, Z
    M[:, 3] = -M[:, :3] @ c
    q = vertices @ M[:, :3].T + M[:, 3]
    lo, hi = q.min(axis=0), q.max(axis=0)
    if mode == 16:
        ext = np.abs(hi - lo)
    else:
        ext = np.zeros(3)
        if mode < 4:
            ext[0], ext[1] = abs(hi[0] - lo[0]), abs(hi[1] - lo[1])
        else:
            ext[0], ext[1] = max(abs(lo[0]), abs(hi[0])), max(abs(lo[1]), abs(hi[1]))
        ext[2] = abs(hi[2] - lo[2]) if mode < 8 else max(abs(lo[2]), abs(hi[2]))
    ext = np.where(ext < 0.001, 0.5, ext)
    t = np.zeros(3)
    if mode < 4 or mode == 16:
        t[0], t[1] = -(lo[0] + hi[0]) / 2, -(lo[1] + hi[1]) / 2
    if mode < 8 or mode == 16:
        t[2] = -(lo[2] + hi[2]) / 2
    if mode in (1, 16):
        sc = 1 / ext
    elif mode == 4:
        r = 1 / math.hypot(ext[0], ext[1])
        sc = np.array([r, r, 1 / ext[2]])
    else:
        sc = np.full(3, 1 / math.sqrt((ext ** 2).sum()))
    P = M.copy()
    P[:, 3] += t
    return P * sc[:, None]


def around(q):
    u = math.atan2(q[1], q[0]) * 0.15915494309188485
    if u < 0:
        u += 1
    if abs(q[0]) < 0.01 and abs(q[1]) < 0.01:
        u = 2.0
    return u


def corner_uvs(mode, P, vertices, faces):
    """Per face, the (u, v) of each corner."""
    q = vertices @ P[:, :3].T + P[:, 3]
    out = []
    if mode == 16:
        sides = [(0, 1, 0), (-1, 0, 0), (0, -1, 0), (1, 0, 0), (0, 0, -1), (0, 0, 1)]
        for f in faces:
            a, b, c = (vertices[i] for i in f[:3])
            n = P[:, :3] @ np.cross(b - a, c - a)
            n /= np.linalg.norm(n)
            angles = [math.acos(max(-1.0, min(1.0, float(np.dot(n, s))))) for s in sides]
            side = int(np.argmin(angles))
            uv = []
            for i in f:
                x, y, z = q[i]
                uv.append([(x - 0.5, z + 0.5), (y - 0.5, z + 0.5), (-x + 0.5, z + 0.5),
                           (-y + 0.5, z + 0.5), (-x + 0.5, -y + 0.5), (-x + 0.5, y - 0.5)][side])
            out.append(uv)
        return out
    base = []
    for x, y, z in q:
        if mode < 4:
            base.append((x + 0.5, y + 0.5))
        elif mode == 4:
            base.append((around((x, y)), z + 0.5))
        else:
            base.append((around((x, y)), math.acos(-z / math.sqrt(x * x + y * y + z * z)) / math.pi))
    for f in faces:
        n = len(f)
        if mode < 4:
            out.append([base[i] for i in f])
            continue
        us = [base[i][0] for i in f]
        start = min(range(n), key=lambda k: (us[k], k))
        uv = [None] * n
        wrap, prev = 0, None
        for s in range(n):
            k = (start + s) % n
            u, v = base[f[k]]
            if u == 2.0:
                continue
            if prev is not None:
                d = prev - u
                if abs(d) > 0.55:
                    wrap += 1 if d > 0 else -1
            prev = u
            uv[k] = (u + wrap, v)
        for s in range(n):
            k = (start + s) % n
            if base[f[k]][0] != 2.0:
                continue
            near = [uv[j][0] for j in ((k - 1) % n, (k + 1) % n) if base[f[j]][0] != 2.0]
            u = sum(near) / len(near) if near else 0.5
            uv[k] = (u, base[f[k]][1])
        out.append(uv)
    return out


def surface(s):
    """Per pixel: whether the object is met, and its (u, v) there."""
    w, h = s["size"]
    pos, X, Y, Z, fov = s["eye"]
    k = math.tan(math.radians(fov) / 2) / (min(w, h) / 2)
    # The renderer samples column c at c + 0.5 and row r (from the top) at
    # r + 1 from the picture's top edge.
    px, py = np.meshgrid(np.arange(w) + 0.5 - w / 2, h / 2 - (np.arange(h) + 1.0))
    d = Z[None, None, :] + k * (px[..., None] * X + py[..., None] * Y)
    best = np.full((h, w), np.inf)
    uvs = np.zeros((h, w, 2))
    P = projection(s["mode"], s["frame"], s["vertices"])
    V = s["vertices"]
    # Where each vertex lands in the picture, to look only at the pixels
    # round a triangle (every vertex lies in front of the eye).
    rel = V - pos
    depth = rel @ Z
    col = (rel @ X) / depth / k + w / 2 - 0.5
    row = h / 2 - 1.0 - (rel @ Y) / depth / k
    for f, uv in zip(s["faces"], corner_uvs(s["mode"], P, V, s["faces"])):
        for j in range(1, len(f) - 1):
            tri = (0, j, j + 1)
            ids = [f[t] for t in tri]
            c0 = max(int(math.floor(min(col[ids]))) - 1, 0)
            c1 = min(int(math.ceil(max(col[ids]))) + 2, w)
            r0 = max(int(math.floor(min(row[ids]))) - 1, 0)
            r1 = min(int(math.ceil(max(row[ids]))) + 2, h)
            if c0 >= c1 or r0 >= r1:
                continue
            dd = d[r0:r1, c0:c1]
            a, b, c = (V[i] for i in ids)
            e1, e2 = b - a, c - a
            pv = np.cross(dd, e2)
            det = pv @ e1
            ok = np.abs(det) > 1e-12
            inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
            tv = pos - a
            bu = (pv @ tv) * inv
            qv = np.cross(tv, e1)
            bv = (dd @ qv) * inv
            t = (qv @ e2) * inv
            near = best[r0:r1, c0:c1]
            hit = ok & (bu >= 0) & (bv >= 0) & (bu + bv <= 1) & (t > 0) & (t < near)
            near[hit] = t[hit]
            for m in range(2):
                val = (1 - bu - bv) * uv[tri[0]][m] + bu * uv[tri[1]][m] + bv * uv[tri[2]][m]
                uvs[r0:r1, c0:c1, m][hit] = val[hit]
    return np.isfinite(best).reshape(-1), uvs.reshape(-1, 2)


def picture(path):
    """The texels of a binary PPM, [row from the top][column][channel]."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and int(fields[3]) == 255, fields
    w, h = int(fields[1]), int(fields[2])
    px = np.frombuffer(data, np.uint8, 3 * w * h, pos + 1)
    return px.reshape(h, w, 3).astype(float)


def shade(s, hit, uvs):
    """The picture's colour at each (u, v): bilinear between the texels,
    texel i of a row of n standing at u = i / n, and the picture's top row
    at v = 1; the texture repeats."""
    w, h = s["size"]
    texels = picture(s["texture"])
    rows, cols = texels.shape[:2]
    x, y = uvs[:, 0] * cols, (1.0 - uvs[:, 1]) * rows
    i, j = np.floor(x).astype(int), np.floor(y).astype(int)
    qx, qy = (x - i)[:, None], (y - j)[:, None]
    i0, i1, j0, j1 = i % cols, (i + 1) % cols, j % rows, (j + 1) % rows
    colour = ((texels[j0, i0] * (1 - qx) + texels[j0, i1] * qx) * (1 - qy) +
              (texels[j1, i0] * (1 - qx) + texels[j1, i1] * qx) * qy)
    img = np.where(hit[:, None], np.rint(colour), np.array(s["bg"])[None, :])
    return img.reshape(h, w, 3).astype(np.uint8)


def main():
    s = read(sys.argv[1])
    img = shade(s, *surface(s))
    with open(sys.argv[2], "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (img.shape[1], img.shape[0]))
        f.write(img.tobytes())


if __name__ == "__main__":
    main()
