// Section slits at the contacts; see boolsections.h.
#include "core/scene/boolean/boolsections.h"

#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolcontacts.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const float* a, const float* b, float* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

uint32_t twin(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

bool samePos(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int32_t push(BoolLabelList* l, BoolLabel x) {
    if (l->count == l->capacity) {
        uint32_t cap = l->capacity ? 2 * l->capacity : 16;
        auto* items = static_cast<BoolLabel*>(memRealloc(l->items, cap * sizeof(BoolLabel)));
        if (!items) return -2;
        l->items = items;
        l->capacity = cap;
    }
    l->items[l->count++] = x;
    return 0;
}

// The class of the vertex at the far end of the corner's first edge
// (forward) or second edge against the plane (n, c): vertices exactly at
// the contact point are passed over while they are first-run vertices; one
// made by a split counts as inside.
int32_t farClass(const Polyhedron* m, uint32_t h, bool forward, const float* p, const float* n,
                 float c, int32_t side, uint32_t* far) {
    const HalfEdge* he = meshHalfEdges(m);
    const BoolEngineState& s = boolEngineState();
    uint32_t x = forward ? he[h].next : he[h].prev;
    for (uint32_t guard = 0; guard < m->mesh.halfEdgeCount; ++guard) {
        uint32_t w = he[x].origin;
        if (!samePos(pos(m, w), p)) {
            *far = w;
            return boolCompareEps(boolPlaneDistance(pos(m, w), n, c), 0, BoolPrecision);
        }
        if (w >= s.firstRunVertices[side]) {
            *far = w;
            return -1;
        }
        if (x == h) break;
        x = forward ? he[x].next : he[x].prev;
    }
    *far = he[h].origin;
    return 0;
}

struct Entry {
    uint32_t half;
    int32_t label;
};
}  // namespace

int32_t boolCoplanarLabel(int32_t side, int32_t op, bool agree) {
    if (side == 1) return op == 0 ? -1 : 1;
    if (op == 0) return agree ? 1 : -1;
    return agree ? -1 : 1;
}

int32_t boolSetCornerLabel(int32_t side, uint32_t half, uint32_t face, int32_t label) {
    return push(&boolEngineState().cornerLabels[side], {half, face, label});
}

int32_t boolFindCornerLabel(int32_t side, uint32_t half, uint32_t face) {
    const BoolLabelList& l = boolEngineState().cornerLabels[side];
    for (uint32_t i = 0; i < l.count; ++i)
        if (l.items[i].key == half && l.items[i].face == face) return l.items[i].label;
    return 0;
}

int32_t boolSetVertexLabel(int32_t side, uint32_t vertex, int32_t label) {
    return push(&boolEngineState().vertexLabels[side], {vertex, 0, label});
}

void boolFreeLabels(int32_t corner, int32_t vertex) {
    BoolEngineState& s = boolEngineState();
    for (int k = 0; k < 2; ++k) {
        if (corner) {
            memFree(s.cornerLabels[k].items);
            s.cornerLabels[k] = {};
        }
        if (vertex) {
            memFree(s.vertexLabels[k].items);
            s.vertexLabels[k] = {};
        }
    }
}

int32_t boolAllocSectionPairs(uint32_t k) {
    BoolEngineState& s = boolEngineState();
    boolFreeSectionPairs();
    for (int i = 0; i < 2; ++i) {
        s.sectionEdges[i] = static_cast<uint32_t*>(memAlloc((k + 1) * sizeof(uint32_t)));
        if (!s.sectionEdges[i]) return -2;
    }
    s.sectionCapacity = k;
    return 0;
}

void boolFreeSectionPairs() {
    BoolEngineState& s = boolEngineState();
    memFreeAndClear(&s.sectionEdges[0]);
    memFreeAndClear(&s.sectionEdges[1]);
    s.sectionCapacity = 0;
}

int32_t boolAddSectionPair(const Polyhedron* m, uint32_t em, const Polyhedron* n, uint32_t en,
                           const float* p, int32_t side) {
    (void)n;
    (void)p;
    BoolEngineState& s = boolEngineState();
    if (!s.sectionEdges[0] || s.sectionCount >= s.sectionCapacity) return -2;
    uint32_t ea = side ? en : em, eb = side ? em : en;
    const Polyhedron* pa = side ? n : m;
    auto key = [&](uint32_t e) {
        const HalfEdge* he = meshHalfEdges(pa);
        return pos(pa, he[meshEdges(pa)[e].half[1]].origin);
    };
    const float* k = key(ea);
    auto less = [](const float* x, const float* y) {
        if (x[0] != y[0]) return x[0] < y[0];
        if (x[1] != y[1]) return x[1] < y[1];
        return x[2] < y[2];
    };
    uint32_t lo = 0, hi = s.sectionCount;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (less(k, key(s.sectionEdges[0][mid])))
            hi = mid;
        else
            lo = mid + 1;
    }
    for (int i = 0; i < 2; ++i)
        std::memmove(s.sectionEdges[i] + lo + 1, s.sectionEdges[i] + lo,
                     (s.sectionCount - lo) * sizeof(uint32_t));
    s.sectionEdges[0][lo] = ea;
    s.sectionEdges[1][lo] = eb;
    ++s.sectionCount;
    return 0;
}

void boolFaceUvAtPoint(const Polyhedron* n, const float* p, uint32_t face, float* uv,
                       uint8_t* colour) {
    const HalfEdge* he = meshHalfEdges(n);
    uint32_t first = meshLoops(n)[face].first;
    std::memcpy(colour, &he[first].red, 4);
    uv[0] = uv[1] = 0;
    if (!n->uvs) return;
    auto uvOf = [&](uint32_t h, int k) { return n->uvs[2 * static_cast<size_t>(he[h].uv) + k]; };
    float lo[2] = {8e18f, 8e18f}, hi[2] = {-8e18f, -8e18f};
    uint32_t h = first;
    do {
        for (int k = 0; k < 2; ++k) lo[k] = std::fmin(lo[k], uvOf(h, k)), hi[k] = std::fmax(hi[k], uvOf(h, k));
        h = he[h].next;
    } while (h != first);
    // For each coordinate: the iso-line of the other one through the middle.
    for (int k = 0; k < 2; ++k) {
        int iso = 1 - k;
        float mid = (lo[iso] + hi[iso]) / 2;
        float bestLo = 8e18f, bestHi = -8e18f, pLo[3] = {0, 0, 0}, pHi[3] = {0, 0, 0};
        h = first;
        do {
            uint32_t nx = he[h].next;
            float a = uvOf(h, iso), b = uvOf(nx, iso);
            float s = -1;
            if (a == b) {
                if (a == mid) s = 1;
            } else if ((a - mid) * (b - mid) <= 0) {
                s = (mid - a) / (b - a);
            }
            if (s >= 0) {
                const float* P = pos(n, he[h].origin);
                const float* Q = pos(n, he[nx].origin);
                float x[3] = {P[0] + s * (Q[0] - P[0]), P[1] + s * (Q[1] - P[1]), P[2] + s * (Q[2] - P[2])};
                float val = uvOf(h, k) + s * (uvOf(nx, k) - uvOf(h, k));
                if (val < bestLo) bestLo = val, std::memcpy(pLo, x, sizeof x);
                if (val > bestHi) bestHi = val, std::memcpy(pHi, x, sizeof x);
            }
            h = nx;
        } while (h != first);
        if (bestLo > bestHi) {
            uv[k] = (lo[k] + hi[k]) / 2;
            continue;
        }
        float d[3] = {pHi[0] - pLo[0], pHi[1] - pLo[1], pHi[2] - pLo[2]};
        float dd = dot(d, d);
        if (boolPointsCoincide(pLo, pHi) || dd == 0) {
            uv[k] = (bestLo + bestHi) / 2;
        } else {
            float w[3] = {p[0] - pLo[0], p[1] - pLo[1], p[2] - pLo[2]};
            uv[k] = bestLo + dot(w, d) / dd * (bestHi - bestLo);
        }
    }
}

int32_t boolVertexFaceSection(Polyhedron* m, uint32_t v, Polyhedron* n, uint32_t face,
                              int32_t side, int32_t op) {
    const float* pv = pos(m, v);
    float p[3] = {pv[0], pv[1], pv[2]};
    float nf[3], c;
    boolFacePlane(n, face, nf, &c);
    c = dot(nf, p);
    float uv[4];
    uint8_t colour[4];
    boolFaceUvAtPoint(n, p, face, uv, colour);
    uv[2] = uv[0], uv[3] = uv[1];
    int32_t degree = meshVertexDegree(m, v);
    if (degree <= 0) return 0;
    auto* entries = static_cast<Entry*>(memAlloc(2 * static_cast<size_t>(degree) * sizeof(Entry)));
    if (!entries) return -2;
    uint32_t count = 0;
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t start = meshVertexLinks(m)[v], h = start;
    bool lastCoplanar = false;
    int32_t lastLabel = 0;
    float e = BoolPrecision;
    for (int32_t i = 0; i < degree; ++i) {
        uint32_t f1 = 0, f2 = 0;
        int32_t c1 = farClass(m, h, true, p, nf, c, side, &f1);
        int32_t c2 = farClass(m, h, false, p, nf, c, side, &f2);
        float nc[3];
        meshFaceNormalOfLoop(m, he[h].loop, nc, nullptr);
        bool coplanar = c1 == 0 && c2 == 0;
        if (coplanar) c1 = c2 = boolCoplanarLabel(side, op, dot(nf, nc) > 0);
        entries[count++] = {h, c1};
        if (c1 == c2) {
            float e1[3], e2[3], x[3];
            for (int k = 0; k < 3; ++k) e1[k] = pos(m, f1)[k] - p[k], e2[k] = pos(m, f2)[k] - p[k];
            cross(e1, e2, x);
            int32_t conv = boolCompareEps(dot(x, nc), 0, e * e);
            if (conv >= 0) {
                int32_t label = c1;
                if (!coplanar) {
                    float b[3];
                    if (conv == 1) {
                        float sum[3] = {e1[0] + e2[0], e1[1] + e2[1], e1[2] + e2[2]};
                        float len = std::sqrt(dot(sum, sum));
                        for (int k = 0; k < 3; ++k) b[k] = len > 0 ? -sum[k] / len : 0;
                    } else {
                        cross(e1, nc, b);
                        float len = std::sqrt(dot(b, b));
                        for (int k = 0; k < 3; ++k) b[k] = len > 0 ? b[k] / len : 0;
                    }
                    float q[3] = {p[0] + b[0], p[1] + b[1], p[2] + b[2]};
                    label = boolCompareEps(boolPlaneDistance(q, nf, c), 0, e);
                }
                entries[count++] = {h, label};
            }
        }
        lastCoplanar = coplanar;
        lastLabel = c1;
        h = twin(m, he[h].prev);
    }
    if (lastCoplanar) entries[0].label = lastLabel;
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].label == 0) {
            int32_t l = boolFindCornerLabel(side, entries[i].half, face);
            entries[i].label = l ? l : boolCoplanarLabel(side, op, true);
        }
    int32_t first = -1;
    for (uint32_t i = 0; i < count && first < 0; ++i)
        if (entries[i].label == 1 && entries[(i + 1) % count].label == -1)
            first = static_cast<int32_t>(i);
    int32_t rc = 0;
    if (first < 0) {
        rc = boolSetVertexLabel(side, v, entries[0].label);
    } else {
        // Each run of -1 entries after a +1 entry gets a slit.
        for (uint32_t k = 0; k < count && rc >= 0;) {
            uint32_t i = (static_cast<uint32_t>(first) + k) % count;
            if (entries[i].label != 1 || entries[(i + 1) % count].label != -1) {
                ++k;
                continue;
            }
            uint32_t last = (i + 1) % count, len = 1;
            while (len < count && entries[(last + 1) % count].label == -1) {
                last = (last + 1) % count;
                ++len;
            }
            k += len + 1;
            uint32_t h1 = entries[last].half, h2 = entries[i].half;
            if (h1 == h2 || meshHalfEdges(m)[h1].origin != v || meshHalfEdges(m)[h2].origin != v)
                continue;
            uint32_t em = 0, nv = 0;
            if (meshSplitVertex(m, &em, &nv, v, h1, h2, -1) == kMeshNone) continue;
            uint32_t en = 0, va = 0, vb = 0, loop = 0;
            (void)meshMakeEdgeVertexPair(n, &en, &va, &vb, &loop, p, uv, colour);
            meshAttachHole(n, face, loop);
            rc = boolAddSectionPair(m, em, n, en, p, side);
        }
    }
    memFree(entries);
    return rc;
}

int32_t boolVertexVertexSection(Polyhedron* a, uint32_t va, Polyhedron* b, uint32_t vb,
                                int32_t op) {
    (void)a, (void)va, (void)b, (void)vb, (void)op;
    return 0;
}

int32_t boolProcessContacts(Polyhedron* a, Polyhedron* b, int32_t op) {
    BoolEngineState& s = boolEngineState();
    int32_t rc = 0;
    int32_t tick = 0;
    for (BoolVertexPair* p = s.pairs; p; p = p->next) {
        int32_t r = boolVertexVertexSection(a, p->a, b, p->b, op);
        if (r) rc = r;
        boolProgressTick(++tick);
    }
    for (BoolVertexInFace* q = s.inFace[0]; q; q = q->next) {
        int32_t r = boolVertexFaceSection(a, q->vertex, b, q->face, 0, op);
        if (r) rc = r;
        boolProgressTick(++tick);
    }
    for (BoolVertexInFace* q = s.inFace[1]; q; q = q->next) {
        int32_t r = boolVertexFaceSection(b, q->vertex, a, q->face, 1, op);
        if (r) rc = r;
        boolProgressTick(++tick);
    }
    boolFreeLabels(1, 0);
    return rc;
}
