// Screen clipping. A triangle wholly inside is appended as it is. One that
// crosses both sides of an axis is halved at the midpoint of its longest
// edge until no piece does; what is left crosses one side, or two sides
// meeting at a corner of the buffer, and is walked edge by edge: each edge
// cut to the buffer, the cut points (and the covered buffer corner) taken
// as a fan. Values of cut points are interpolated along their edge, so
// lighting runs once per corner, never per cut point.
#include "core/view/drivers/d3d/d3dclip.h"

#include <algorithm>

#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/view.h"

namespace {

constexpr float kNearZ = 0.005f;

struct ClipVertex {
    float x, y, z;
    int32_t c[3];
    float u, v;
};

enum Side { kNone = -1, kLeft, kRight, kTop, kBottom };

struct Walk {
    float w, h;
    int32_t alpha;
    int32_t appended = 0;
    void put(const ClipVertex& p) {
        d3dPutTriVertex(p.x, p.y, p.z, p.c[0], p.c[1], p.c[2], alpha, p.u, p.v);
        ++appended;
        if (appended == 4)
            d3dRepeatVertices(-1);
        else if (appended > 4)
            d3dRepeatVertices(-3);
    }
    bool on(const ClipVertex& p, Side s) const {
        switch (s) {
            case kLeft: return p.x == 0;
            case kRight: return p.x == w;
            case kTop: return p.y == 0;
            case kBottom: return p.y == h;
            default: return false;
        }
    }
    // The side a point lies on: the first match, or with last set the last.
    Side sideOf(const ClipVertex& p, bool last) const {
        Side found = kNone;
        for (Side s : {kLeft, kRight, kTop, kBottom}) {
            if (!on(p, s)) continue;
            found = s;
            if (!last) break;
        }
        return found;
    }
};

ClipVertex along(const ClipVertex& a, const ClipVertex& b, float t, const float* at) {
    ClipVertex p;
    p.x = at[0];
    p.y = at[1];
    p.z = at[2];
    for (int k = 0; k < 3; ++k) p.c[k] = a.c[k] + static_cast<int32_t>(t * static_cast<float>(b.c[k] - a.c[k]));
    p.u = a.u + t * (b.u - a.u);
    p.v = a.v + t * (b.v - a.v);
    return p;
}

ClipVertex midpoint(const ClipVertex& a, const ClipVertex& b) {
    ClipVertex m;
    m.x = (a.x + b.x) * 0.5f;
    m.y = (a.y + b.y) * 0.5f;
    m.z = (a.z + b.z) * 0.5f;
    for (int k = 0; k < 3; ++k)
        m.c[k] = a.c[k] + static_cast<int32_t>(static_cast<float>(b.c[k] - a.c[k]) * 0.5f);
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    return m;
}

void append(const ClipVertex t[3], int32_t alpha) {
    (void)d3dReserveTriangles(1);
    for (int i = 0; i < 3; ++i)
        d3dPutTriVertex(t[i].x, t[i].y, t[i].z, t[i].c[0], t[i].c[1], t[i].c[2], alpha, t[i].u,
                        t[i].v);
}

// The clipping walk; corner is the covered buffer corner, or null.
void walk(const ClipVertex t[3], int32_t alpha, float w, float h, const float* corner) {
    // A corner case can give five points and, with the corner put twice at
    // a degenerate end, six: room for four triangles.
    (void)d3dReserveTriangles(corner ? 4 : 2);
    d3dRepeatVertices(-2);
    Walk wk{w, h, alpha};
    Side firstSide = kNone, prevEndSide = kNone;
    bool firstStartIsVertex0 = false, haveFirst = false;
    int32_t prevEndVertex = -1;
    ClipVertex lastStart{}, lastEnd{};
    bool any = false;
    auto cornerWith = [&](const ClipVertex& colourOf, float z) {
        ClipVertex c = colourOf;
        c.x = corner[0];
        c.y = corner[1];
        c.z = z;
        wk.put(c);
    };
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        float seg[6] = {t[i].x, t[i].y, t[i].z, t[j].x, t[j].y, t[j].z};
        float t0 = 0, t1 = 0;
        if (!viewClipScreenSegment(seg, &t0, &t1)) {
            prevEndVertex = -1;
            continue;
        }
        const ClipVertex start = t0 > 0 ? along(t[i], t[j], t0, seg) : t[i];
        const ClipVertex end = t1 > 0 ? along(t[i], t[j], 1 - t1, seg + 3) : t[j];
        if (!haveFirst) {
            haveFirst = true;
            firstSide = wk.sideOf(start, true);
        }
        if (corner && prevEndSide != kNone && !wk.on(start, prevEndSide)) cornerWith(t[i], start.z);
        if (t0 > 0 || prevEndVertex != i) {
            wk.put(start);
            if (i == 0 && t0 == 0) firstStartIsVertex0 = true;
        }
        if (t1 > 0 || !(j == 0 && firstStartIsVertex0)) wk.put(end);
        prevEndVertex = t1 > 0 ? -1 : j;
        prevEndSide = wk.sideOf(end, false);
        lastStart = start;
        lastEnd = end;
        any = true;
    }
    if (!corner || !any) return;
    if (wk.appended == 2) {
        cornerWith(t[2], lastStart.z);
        return;
    }
    if (firstSide != kNone && !wk.on(lastEnd, firstSide)) cornerWith(t[2], lastEnd.z);
}

void clip(const ClipVertex t[3], int32_t alpha, int depth) {
    const float w = d3dBatch.clipWidth, h = d3dBatch.clipHeight;
    float minX = t[0].x, maxX = t[0].x, minY = t[0].y, maxY = t[0].y;
    for (int i = 0; i < 3; ++i) {
        if (t[i].z < kNearZ) return;
        minX = std::min(minX, t[i].x);
        maxX = std::max(maxX, t[i].x);
        minY = std::min(minY, t[i].y);
        maxY = std::max(maxY, t[i].y);
    }
    if (minX >= w || maxX <= 0 || minY >= h || maxY <= 0) return;
    if (maxX <= w && minX >= 0 && maxY <= h && minY >= 0) {
        append(t, alpha);
        return;
    }
    const bool right = maxX > w, left = minX < 0, bottom = maxY > h, top = minY < 0;
    if (((right && left) || (bottom && top)) && depth < 64) {
        int e = 0;
        float best = -1;
        for (int i = 0; i < 3; ++i) {
            const ClipVertex& a = t[i];
            const ClipVertex& b = t[(i + 1) % 3];
            const float len = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
            if (len > best) {
                best = len;
                e = i;
            }
        }
        const ClipVertex& a = t[e];
        const ClipVertex& b = t[(e + 1) % 3];
        const ClipVertex& k = t[(e + 2) % 3];
        const ClipVertex m = midpoint(a, b);
        const ClipVertex first[3] = {a, m, k};
        const ClipVertex second[3] = {m, b, k};
        clip(first, alpha, depth + 1);
        clip(second, alpha, depth + 1);
        return;
    }
    float corner[2];
    bool hasCorner = true;
    if (right && top) {
        corner[0] = w, corner[1] = 0;
    } else if (right && bottom) {
        corner[0] = w, corner[1] = h;
    } else if (left && top) {
        corner[0] = 0, corner[1] = 0;
    } else if (left && bottom) {
        corner[0] = 0, corner[1] = h;
    } else {
        hasCorner = false;
    }
    if (!hasCorner && d3dGlobals.hardware && !right && !bottom) {
        append(t, alpha);  // the device clips the left and top sides itself
        return;
    }
    walk(t, alpha, w, h, hasCorner ? corner : nullptr);
}

void clipOne(int32_t alpha, const float vertices[3][3], const uint16_t colours[3][3],
             const float u[3], const float v[3]) {
    viewClipMaxX = d3dBatch.clipWidth;
    viewClipMaxY = d3dBatch.clipHeight;
    ClipVertex t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = {vertices[i][0], vertices[i][1], vertices[i][2],
                {colours[i][0], colours[i][1], colours[i][2]}, u[i], v[i]};
    }
    clip(t, alpha, 0);
}

}  // namespace

int32_t d3dAlphaByte(float alpha) {
    return alpha == 1.0f ? 255 : static_cast<int32_t>(alpha * 255.0f);
}

void d3dClipTriangle(DriverInstance*, float alpha, const float vertices[3][3],
                     const uint16_t colours[3][3], const float[3], const float[3]) {
    const float ones[3] = {1, 1, 1};
    clipOne(d3dAlphaByte(alpha), vertices, colours, ones, ones);
}

void d3dClipTexturedTriangle(DriverInstance*, const float vertices[3][3],
                             const uint16_t colours[3][3], const float u[3], const float v[3]) {
    clipOne(255, vertices, colours, u, v);
}
