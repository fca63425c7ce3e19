// The object tools and mesh operations: selecting a tool does nothing,
// operations change nothing and give no result; materials and glyph
// outlines get their least working forms.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/objecttools.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/standin.h"
#include "core/ui/pathlib.h"

namespace {

constexpr float kFlatness = 0.005f;
constexpr int kMaxHalvings = 16;

struct Loop {
    float* xy;  // 2 per point
    int32_t count, capacity;
    int32_t first;  // index of its first vertex
    int32_t outer;  // the outer loop of a hole, -1 for outer loops
    bool clockwise;
};

struct Loops {
    Loop* items;
    int32_t count, capacity;
    bool failed;
};

float fx(const FIXED& f) {
    return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.0f;
}

void addPoint(Loops* ls, float x, float y) {
    Loop* l = &ls->items[ls->count - 1];
    if (l->count == l->capacity) {
        int32_t cap = l->capacity ? l->capacity * 2 : 32;
        void* p = memRealloc(l->xy, static_cast<size_t>(cap) * 2 * sizeof(float));
        if (!p) {
            ls->failed = true;
            return;
        }
        l->xy = static_cast<float*>(p);
        l->capacity = cap;
    }
    l->xy[2 * l->count] = x;
    l->xy[2 * l->count + 1] = y;
    l->count++;
}

bool newLoop(Loops* ls) {
    if (ls->count == ls->capacity) {
        int32_t cap = ls->capacity ? ls->capacity * 2 : 8;
        void* p = memRealloc(ls->items, static_cast<size_t>(cap) * sizeof(Loop));
        if (!p) return false;
        ls->items = static_cast<Loop*>(p);
        ls->capacity = cap;
    }
    ls->items[ls->count++] = Loop{nullptr, 0, 0, 0, -1, false};
    return true;
}

void freeLoops(Loops* ls) {
    for (int32_t i = 0; i < ls->count; ++i) memFree(ls->items[i].xy);
    memFree(ls->items);
}

// The quadratic piece from A with control C to E, halved until C lies
// within the flatness of the chord.
void subdivideQuad(Loops* ls, const float* a, const float* c, const float* e, int depth) {
    float ex = e[0] - a[0], ey = e[1] - a[1];
    float chord = std::sqrt(ex * ex + ey * ey);
    float d = chord > 0
                  ? std::fabs((a[1] - c[1]) * e[0] + (c[1] - e[1]) * a[0] + c[0] * (e[1] - a[1])) /
                        (2 * chord)
                  : 0;
    if (d > kFlatness && depth < kMaxHalvings) {
        float l1[2] = {(a[0] + c[0]) / 2, (a[1] + c[1]) / 2};
        float m[2] = {(a[0] + 2 * c[0] + e[0]) / 4, (a[1] + 2 * c[1] + e[1]) / 4};
        float r1[2] = {(c[0] + e[0]) / 2, (c[1] + e[1]) / 2};
        subdivideQuad(ls, a, l1, m, depth + 1);
        subdivideQuad(ls, m, r1, e, depth + 1);
        return;
    }
    addPoint(ls, e[0], e[1]);
}

// The loops of a native outline buffer.
void outlineToLoops(const uint8_t* buf, DWORD size, float scale, Loops* ls) {
    DWORD at = 0;
    float k = scale;
    while (at + sizeof(TTPOLYGONHEADER) <= size && !ls->failed) {
        TTPOLYGONHEADER h;
        memcpy(&h, buf + at, sizeof h);
        if (h.cb < sizeof h || h.cb > size - at) break;
        if (!newLoop(ls)) {
            ls->failed = true;
            break;
        }
        addPoint(ls, fx(h.pfxStart.x) * k, fx(h.pfxStart.y) * k);
        DWORD end = at + h.cb, p = at + sizeof h;
        while (h.dwType == TT_POLYGON_TYPE && p + 4 <= end && !ls->failed) {
            WORD type, n;
            memcpy(&type, buf + p, 2);
            memcpy(&n, buf + p + 2, 2);
            if (p + 4 + n * sizeof(POINTFX) > end) break;
            const uint8_t* pts = buf + p + 4;
            auto point = [&](int i, float* out) {
                POINTFX q;
                memcpy(&q, pts + i * sizeof(POINTFX), sizeof q);
                out[0] = fx(q.x) * k;
                out[1] = fx(q.y) * k;
            };
            if (type == TT_PRIM_LINE) {
                for (int i = 0; i < n; ++i) {
                    float v[2];
                    point(i, v);
                    addPoint(ls, v[0], v[1]);
                }
            } else if (type == TT_PRIM_QSPLINE && n >= 2) {
                for (int i = 1; i < n; ++i) {
                    float c[2], nx[2], e[2];
                    point(i - 1, c);
                    point(i, nx);
                    if (i == n - 1) {
                        e[0] = nx[0], e[1] = nx[1];
                    } else {
                        e[0] = (c[0] + nx[0]) / 2, e[1] = (c[1] + nx[1]) / 2;
                    }
                    const Loop& l = ls->items[ls->count - 1];
                    float a[2] = {l.xy[2 * l.count - 2], l.xy[2 * l.count - 1]};
                    subdivideQuad(ls, a, c, e, 0);
                }
            }
            p += 4 + n * static_cast<DWORD>(sizeof(POINTFX));
        }
        Loop& l = ls->items[ls->count - 1];
        if (l.count > 1 && l.xy[0] == l.xy[2 * l.count - 2] && l.xy[1] == l.xy[2 * l.count - 1]) {
            // The last point repeats the first: it takes the first's place.
            l.xy[0] = l.xy[2 * l.count - 2];
            l.count--;
        }
        at = end;
    }
}

double signedArea(const Loop& l) {
    double a = 0;
    for (int32_t i = 0; i < l.count; ++i) {
        int32_t j = (i + 1) % l.count;
        a += double(l.xy[2 * i]) * l.xy[2 * j + 1] - double(l.xy[2 * j]) * l.xy[2 * i + 1];
    }
    return a / 2;
}

bool inside(const Loop& l, float x, float y) {
    bool in = false;
    for (int32_t i = 0, j = l.count - 1; i < l.count; j = i++) {
        float xi = l.xy[2 * i], yi = l.xy[2 * i + 1], xj = l.xy[2 * j], yj = l.xy[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The face of a loop (reversed for the back face), with its holes.
PolyFace* loopFace(const Loops& ls, int32_t outer, bool reversed, const float* vertices) {
    const Loop& o = ls.items[outer];
    PolyFace* f = faceNewEmpty(static_cast<int16_t>(o.count));
    if (!f) return nullptr;
    f->flags = kFacePaired;
    for (int32_t i = 0; i < o.count; ++i)
        f->corners[i].vertex = static_cast<uint32_t>(o.first + (reversed ? o.count - 1 - i : i));
    for (int32_t h = 0; h < ls.count; ++h) {
        const Loop& l = ls.items[h];
        if (l.outer != outer) continue;
        PolyHole* hole = holeNewEmpty(static_cast<int16_t>(l.count));
        if (!hole) return faceFree(&f), nullptr;
        for (int32_t i = 0; i < l.count; ++i)
            hole->corners[i].vertex =
                static_cast<uint32_t>(l.first + (reversed ? l.count - 1 - i : i));
        if (faceAddHole(f, hole) < 0) {
            holeFree(&hole);
            faceFree(&f);
            return nullptr;
        }
    }
    faceChooseNormalCorners(vertices, f);
    return f;
}

int32_t loopsToPolyh(Loops* ls, Polyhedron** out) {
    *out = nullptr;
    int32_t points = 0, outers = 0;
    for (int32_t i = 0; i < ls->count; ++i) {
        Loop& l = ls->items[i];
        if (l.count < 3 || l.count > 0x7FFF) {
            l.count = 0;
            continue;
        }
        l.clockwise = signedArea(l) < 0;
        l.first = points;
        points += l.count;
        if (l.clockwise) ++outers;
    }
    if (outers == 0) return 0;
    for (int32_t h = 0; h < ls->count; ++h) {
        Loop& l = ls->items[h];
        if (l.count == 0 || l.clockwise) continue;
        double best = 0;
        for (int32_t o = 0; o < ls->count; ++o) {
            const Loop& c = ls->items[o];
            if (c.count == 0 || !c.clockwise || !inside(c, l.xy[0], l.xy[1])) continue;
            double area = -signedArea(c);
            if (l.outer < 0 || area < best) l.outer = o, best = area;
        }
    }
    Polyhedron* p = nullptr;
    if (int32_t rc = polyhCreate(&p); rc < 0) return rc;
    p->vertices = static_cast<float*>(memCalloc(static_cast<size_t>(points) * 3 * sizeof(float)));
    p->faces = static_cast<PolyFace**>(memCalloc(static_cast<size_t>(outers) * 2 * sizeof(void*)));
    int32_t rc = p->vertices && p->faces ? 0 : errNoMemory;
    if (rc >= 0) {
        p->vertexCount = static_cast<uint32_t>(points);
        for (int32_t i = 0; i < ls->count; ++i)
            for (int32_t k = 0; k < ls->items[i].count; ++k) {
                float* v = p->vertices + 3 * (ls->items[i].first + k);
                v[0] = ls->items[i].xy[2 * k];
                v[1] = ls->items[i].xy[2 * k + 1];
            }
        for (int32_t o = 0; o < ls->count && rc >= 0; ++o) {
            const Loop& l = ls->items[o];
            if (l.count == 0 || !l.clockwise) continue;
            for (bool back : {false, true}) {
                PolyFace* f = loopFace(*ls, o, back, p->vertices);
                if (!f) {
                    rc = errNoMemory;
                    break;
                }
                p->faces[p->faceCount++] = f;
            }
        }
    }
    if (rc >= 0) rc = polyhEnsureUv(p);
    if (rc >= 0) polyhBuildEdges(p);
    if (rc < 0) {
        (void)nodeDeleteTree(p);
        return rc;
    }
    *out = p;
    return 0;
}

}  // namespace
VLX_WEAK int32_t drawtoolGlyphOutline(Polyhedron** out, HDC dc, uint8_t ch, float scale,
                                      float* advanceX, float* advanceY) {
    *out = nullptr;
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm = {};
    DWORD size = GetGlyphOutline(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) return -1;
    int32_t rc = 0;
    if (size > 16) {
        uint8_t* buf = static_cast<uint8_t*>(memAlloc(size));
        if (!buf) return errNoMemory;
        if (GetGlyphOutline(dc, ch, GGO_NATIVE, &gm, size, buf, &identity) != size) {
            memFree(buf);
            return -1;
        }
        Loops ls = {};
        outlineToLoops(buf, size, scale, &ls);
        memFree(buf);
        rc = ls.failed ? errNoMemory : loopsToPolyh(&ls, out);
        freeLoops(&ls);
    }
    if (advanceX) *advanceX = gm.gmCellIncX * scale;
    if (advanceY) *advanceY = gm.gmCellIncY * scale;
    return rc;
}
// No object tool, paint or mesh operation exists yet: selecting one does
// nothing, operations change nothing and give no result.
VLX_WEAK void dimsSelectTool(int32_t) {}
// No dimension is made yet: the press is not taken.
VLX_WEAK int32_t dimsMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keyFlags) {
    return standinHooks.dimsMouse ? standinHooks.dimsMouse(tool, x, y, keyFlags) : 0;
}
VLX_WEAK int32_t dimsToolEvent(ModelingTool*, int32_t, int32_t, int32_t, intptr_t) {
    return 1;
}
VLX_WEAK int32_t faceSelDestroy(void*) {
    return 0;
}
// Applying a path sweeps faces along it or gives its motion to the current
// object; until point editing and motion paths exist nothing is applied.
// Reversed in place; the face's normal triangle is turned with it.
