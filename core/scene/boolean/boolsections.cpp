// Section slits at the contacts; see boolsections.h.
#include "core/scene/boolean/boolsections.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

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
                 float c, float ownC, int32_t side, uint32_t* far) {
    const HalfEdge* he = meshHalfEdges(m);
    const BoolEngineState& s = boolEngineState();
    uint32_t x = forward ? he[h].next : he[h].prev;
    for (uint32_t guard = 0; guard < m->mesh.halfEdgeCount; ++guard) {
        uint32_t w = he[x].origin;
        if (!samePos(pos(m, w), p)) {
            *far = w;
            // The plane runs through this contact, up to ε from the face's
            // own; a far end that is a contact itself lies in the face when
            // it is within ε of that, so within 2ε here (a vertex made after
            // the marks is a slit's, at a contact too). Its edge is then
            // undecided at both ends and takes one label at both. A far end
            // inside a face of the other operand lies off this face where
            // the face's own plane says so: its edge leaves the face there.
            float d = boolPlaneDistance(pos(m, w), n, c);
            bool contact = w >= s.contactMarkCount[side] || s.contactMarks[side][w];
            if (contact && std::fabs(d) < 2 * BoolPrecision) {
                for (const BoolVertexInFace* q = s.inFace[side]; q; q = q->next)
                    if (q->vertex == w)
                        return boolCompareEps(boolPlaneDistance(pos(m, w), n, ownC), 0,
                                              BoolPrecision);
                return 0;
            }
            int32_t r = boolCompareEps(d, 0, BoolPrecision);
            // A far end that is no contact lies where the edge pass saw it,
            // against the face's own plane (ownC): its edge met nothing there.
            // Within the tolerance of that plane too it lies beyond the face
            // and off every face of the other operand, on the side the sign
            // gives: the edge runs along the face and leaves it unmet.
            if (r == 0 && !contact) {
                float o = boolPlaneDistance(pos(m, w), n, ownC);
                r = boolCompareEps(o, 0, BoolPrecision);
                if (r == 0 && o != 0) r = o > 0 ? 1 : -1;
            }
            return r;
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

// The label the contact at the far end of ownHalf's edge will give that
// edge, when the far end is a vertex an edge split made where its edge
// crossed a face of n: the side opposite the part beyond it, as that
// contact reads it against its face. 0 when the far end is no such vertex
// or the part beyond says nothing.
int32_t splitEndLabel(const Polyhedron* m, uint32_t ownHalf, const Polyhedron* n, int32_t side) {
    const BoolEngineState& s = boolEngineState();
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t next = he[ownHalf].next, w = he[next].origin;
    if (w < s.firstRunVertices[side] || meshVertexDegree(m, w) != 2) return 0;
    const BoolVertexInFace* q = s.inFace[side];
    while (q && q->vertex != w) q = q->next;
    if (!q) return 0;
    uint32_t x = he[he[next].next].origin;
    float nf[3], ownC;
    boolFacePlane(n, q->face, nf, &ownC);
    float d = boolPlaneDistance(pos(m, x), nf, dot(nf, pos(m, w)));
    bool contact = x >= s.contactMarkCount[side] || s.contactMarks[side][x];
    if (contact && std::fabs(d) < 2 * BoolPrecision) return 0;
    int32_t r = boolCompareEps(d, 0, BoolPrecision);
    if (r == 0 && !contact)
        r = boolCompareEps(boolPlaneDistance(pos(m, x), nf, ownC), 0, BoolPrecision);
    return -r;
}

// Corner labels handed from one vertex-in-face contact to the one at the
// far end of an edge are keyed by that end's face with this bit set.
constexpr uint32_t kFarEndLabel = 0x80000000u;

// Hands the label this contact read for ownHalf's edge to the contact at
// its far end when that lies inside a face of the other operand: an end
// that cannot tell the edge's side takes this one's.
int32_t handFarEndLabel(const Polyhedron* m, uint32_t ownHalf, int32_t side, int32_t label) {
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t w = he[he[ownHalf].next].origin, back = twin(m, ownHalf);
    for (const BoolVertexInFace* q = boolEngineState().inFace[side]; q; q = q->next) {
        if (q->vertex != w || boolFindCornerLabel(side, back, q->face | kFarEndLabel) != 0)
            continue;
        if (boolSetCornerLabel(side, back, q->face | kFarEndLabel, label) < 0) return -2;
    }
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
            memFreeAndClear(&s.contactMarks[k]);
            s.contactMarkCount[k] = 0;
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
    (void)p;
    BoolEngineState& s = boolEngineState();
    if (!s.sectionEdges[0]) return -2;
    uint32_t ea = side ? en : em, eb = side ? em : en;
    const Polyhedron* pa = side ? n : m;
    const Polyhedron* pb = side ? m : n;
    auto key = [&](uint32_t e) {
        const HalfEdge* he = meshHalfEdges(pa);
        return pos(pa, he[meshEdges(pa)[e].half[1]].origin);
    };
    auto less = [](const float* x, const float* y) {
        if (x[0] != y[0]) return x[0] < y[0];
        if (x[1] != y[1]) return x[1] < y[1];
        return x[2] < y[2];
    };
    // A later contact can have undone an earlier pair's slit, killing its
    // edge: a search that meets such a pair drops every dead pair (nothing
    // traces them, and a dead edge has no position to sort by) and starts
    // again.
    const float* k = key(ea);
    uint32_t lo = 0, hi = s.sectionCount;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (!boolEdgeLive(pa, s.sectionEdges[0][mid])) {
            uint32_t kept = 0;
            for (uint32_t i = 0; i < s.sectionCount; ++i)
                if (boolEdgeLive(pa, s.sectionEdges[0][i]) && boolEdgeLive(pb, s.sectionEdges[1][i])) {
                    s.sectionEdges[0][kept] = s.sectionEdges[0][i];
                    s.sectionEdges[1][kept++] = s.sectionEdges[1][i];
                }
            s.sectionCount = kept;
            lo = 0, hi = kept;
            continue;
        }
        if (less(k, key(s.sectionEdges[0][mid])))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (s.sectionCount >= s.sectionCapacity) return -2;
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
    float ownC = c;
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
        int32_t c1 = farClass(m, h, true, p, nf, c, ownC, side, &f1);
        int32_t c2 = farClass(m, h, false, p, nf, c, ownC, side, &f2);
        float nc[3];
        meshFaceNormalOfLoop(m, he[h].loop, nc, nullptr);
        bool coplanar = c1 == 0 && c2 == 0;
        if (coplanar)
            c1 = c2 = boolCoplanarLabel(side, op, dot(nf, nc) > 0);
        else if (lastCoplanar)
            c1 = lastLabel;  // the first edge is the coplanar corner's second: it borders that piece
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
    // Each edge's entry comes first (a corner's own follows it).
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].label != 0 && (i == 0 || entries[i - 1].half != entries[i].half) &&
            handFarEndLabel(m, entries[i].half, side, entries[i].label) < 0) {
            memFree(entries);
            return -2;
        }
    // A vertex an edge split made where the edge crossed the face: its two
    // parts run to opposite sides, so a part whose far end is a contact in
    // the plane takes the side the other part does not.
    if (degree == 2 && v >= boolEngineState().firstRunVertices[side] && count == 2 &&
        (entries[0].label == 0) != (entries[1].label == 0)) {
        int z = entries[0].label == 0 ? 0 : 1;
        entries[z].label = -entries[1 - z].label;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].label == 0) {
            // An edge to a contact in the plane: the label that contact
            // gave it, or the one it will give it as a split's part.
            int32_t l = boolFindCornerLabel(side, entries[i].half, face);
            if (l == 0) l = splitEndLabel(m, entries[i].half, n, side);
            if (l == 0) l = boolFindCornerLabel(side, entries[i].half, face | kFarEndLabel);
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

namespace {
constexpr uint16_t kCornerStraight = 1, kCornerReflex = 2, kCornerFirstHalf = 4,
                   kCornerSecondHalf = 8, kCornerConcaveFold = 16;

struct Corner {
    uint32_t half;
    float d1[3], d2[3];
    float far1[3], far2[3];
    uint32_t reach2;
    float n[3];
    float c;
    uint16_t flags;
};

struct CornerPair {
    int32_t i, j;
    int32_t s[4];  // A first, A second, B first, B second
    bool active;
    uint16_t flags;
};

float len3(const float* v) {
    return std::sqrt(dot(v, v));
}

void unit(float* v) {
    float l = len3(v);
    if (l > 0)
        for (int k = 0; k < 3; ++k) v[k] /= l;
}

// The direction from v along the loop (forward: next links) to the first
// vertex at least ε away, its position and the half-edge leaving it.
void edgeDirection(const Polyhedron* m, uint32_t h, bool forward, const float* p, float* d,
                   float* far, uint32_t* reach) {
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t x = forward ? he[h].next : he[h].prev;
    float e2 = BoolPrecision * BoolPrecision;
    for (uint32_t guard = 0; guard < m->mesh.halfEdgeCount && x != h; ++guard) {
        const float* q = pos(m, he[x].origin);
        float w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        if (dot(w, w) >= e2) break;
        x = forward ? he[x].next : he[x].prev;
    }
    const float* q = pos(m, he[x].origin);
    for (int k = 0; k < 3; ++k) far[k] = q[k], d[k] = q[k] - p[k];
    unit(d);
    *reach = x;
}

int32_t boolBuildVertexWedges(const Polyhedron* m, uint32_t v, Corner** out, uint32_t* count,
                              bool* nonConvex) {
    int32_t degree = meshVertexDegree(m, v);
    *count = 0;
    *nonConvex = false;
    *out = static_cast<Corner*>(memAlloc((2 * static_cast<size_t>(degree) + 1) * sizeof(Corner)));
    if (!*out) return -2;
    Corner* rec = *out;
    const HalfEdge* he = meshHalfEdges(m);
    const float* p = pos(m, v);
    uint32_t h = meshVertexLinks(m)[v];
    for (int32_t i = 0; i < degree; ++i) {
        Corner c{};
        c.half = h;
        uint32_t r1 = 0;
        edgeDirection(m, h, true, p, c.d1, c.far1, &r1);
        edgeDirection(m, h, false, p, c.d2, c.far2, &c.reach2);
        meshFaceNormalOfLoop(m, he[h].loop, c.n, nullptr);
        c.c = dot(c.n, p);
        float x[3];
        cross(c.d2, c.d1, x);
        float bis[3] = {0, 0, 0};
        if (len3(x) < 0.1f && dot(c.d1, c.d2) < 0) {
            c.flags = kCornerStraight;
            cross(c.d1, c.n, bis);
            unit(bis);
        } else if (dot(x, c.n) < 0) {
            c.flags = kCornerReflex;
            for (int k = 0; k < 3; ++k) bis[k] = -(c.d1[k] + c.d2[k]);
            unit(bis);
            *nonConvex = true;
        }
        if (c.flags) {
            Corner first = c, second = c;
            first.flags |= kCornerFirstHalf;
            std::memcpy(first.d2, bis, sizeof bis);
            for (int k = 0; k < 3; ++k) first.far2[k] = p[k] + bis[k];
            second.flags |= kCornerSecondHalf;
            std::memcpy(second.d1, bis, sizeof bis);
            for (int k = 0; k < 3; ++k) second.far1[k] = p[k] + bis[k];
            rec[(*count)++] = first;
            rec[(*count)++] = second;
        } else {
            rec[(*count)++] = c;
        }
        h = twin(m, he[h].prev);
    }
    for (uint32_t i = 0; i < *count; ++i) {
        const Corner& prev = rec[(i + *count - 1) % *count];
        float x[3];
        cross(prev.n, rec[i].n, x);
        if (dot(x, rec[i].d1) < 0 && prev.half != rec[i].half) {
            rec[i].flags |= kCornerConcaveFold;
            *nonConvex = true;
        }
    }
    return 0;
}

bool boolDirectionInWedge(const float* dir, const float* d1, const float* d2, const float* n) {
    float e2 = BoolPrecision * BoolPrecision;
    float c1[3], c2[3], c3[3];
    cross(dir, d1, c1);
    if (dot(c1, c1) < e2) return dot(dir, d1) > 0;
    cross(d2, dir, c2);
    if (dot(c2, c2) < e2) return dot(dir, d2) > 0;
    cross(d2, d1, c3);
    if (dot(c3, c3) >= e2 && dot(c3, n) > 0) return dot(c1, n) > 0 && dot(c2, n) > 0;
    return dot(c1, n) > 0 || dot(c2, n) > 0;
}

bool boolWedgesOverlap(const Corner& a, const Corner& b) {
    float m[3];
    cross(a.n, b.n, m);
    if (len3(m) >= 0.05f) {
        float neg[3] = {-m[0], -m[1], -m[2]};
        return (boolDirectionInWedge(m, a.d1, a.d2, a.n) && boolDirectionInWedge(m, b.d1, b.d2, b.n)) ||
               (boolDirectionInWedge(neg, a.d1, a.d2, a.n) && boolDirectionInWedge(neg, b.d1, b.d2, b.n));
    }
    return boolDirectionInWedge(a.d1, b.d1, b.d2, b.n) || boolDirectionInWedge(a.d2, b.d1, b.d2, b.n) ||
           boolDirectionInWedge(b.d1, a.d1, a.d2, a.n) || boolDirectionInWedge(b.d2, a.d1, a.d2, a.n);
}

// The side of a corner's edge (second: its second edge) to the other
// corner's plane: its far point's, or a bisector's direction.
int32_t edgeSide(const Corner& c, bool second, const Corner& other) {
    float e = BoolPrecision;
    bool bisector = second ? (c.flags & kCornerFirstHalf) : (c.flags & kCornerSecondHalf);
    if (bisector) return boolCompareEps(dot(second ? c.d2 : c.d1, other.n), 0, e);
    return boolCompareEps(dot(other.n, second ? c.far2 : c.far1) - other.c, 0, e);
}

struct VertexVertex {
    Polyhedron* ops[2];
    uint32_t v[2];
    Corner* corners[2];
    uint32_t count[2];
    CornerPair* pairs;
    uint32_t pairCount;
    int32_t op;
    int32_t label[2];
    bool opposite;

    int32_t find(int32_t i, int32_t j) const {
        int32_t ni = static_cast<int32_t>(count[0]), nj = static_cast<int32_t>(count[1]);
        i = (i % ni + ni) % ni;
        j = (j % nj + nj) % nj;
        for (uint32_t k = 0; k < pairCount; ++k)
            if (pairs[k].i == i && pairs[k].j == j) return static_cast<int32_t>(k);
        return -1;
    }
    void settle() {
        for (uint32_t k = 0; k < pairCount; ++k) {
            CornerPair& q = pairs[k];
            if (!q.active) continue;
            if ((q.s[0] == q.s[1] && q.s[0] != 0) || (q.s[2] == q.s[3] && q.s[2] != 0)) q.active = false;
        }
    }
    void inactivateIfEqual(int32_t k, int side) {
        if (k < 0) return;
        CornerPair& q = pairs[k];
        if (q.s[2 * side] == q.s[2 * side + 1]) q.active = false;
    }
};

void coplanarPairs(VertexVertex& w) {
    int32_t lA = boolCoplanarLabel(0, w.op, true), lB = boolCoplanarLabel(1, w.op, true);
    for (uint32_t k = 0; k < w.pairCount; ++k) {
        CornerPair& q = w.pairs[k];
        if (!q.active) continue;
        if (!((q.s[0] == 0 && q.s[1] == 0) || (q.s[2] == 0 && q.s[3] == 0))) continue;
        bool agree = dot(w.corners[0][q.i].n, w.corners[1][q.j].n) > 0;
        lA = boolCoplanarLabel(0, w.op, agree);
        lB = boolCoplanarLabel(1, w.op, agree);
        if (!agree) w.opposite = true;
        if (w.opposite) {
            w.label[0] = w.label[1] = 1;
        } else {
            w.label[0] = lA;
            w.label[1] = lB;
        }
        int32_t n;
        if ((n = w.find(q.i - 1, q.j)) >= 0 && w.pairs[n].s[0] != 0) w.pairs[n].s[1] = lA;
        if ((n = w.find(q.i + 1, q.j)) >= 0 && w.pairs[n].s[1] != 0) w.pairs[n].s[0] = lA;
        if ((n = w.find(q.i, q.j - 1)) >= 0 && w.pairs[n].s[2] != 0) w.pairs[n].s[3] = lB;
        if ((n = w.find(q.i, q.j + 1)) >= 0 && w.pairs[n].s[3] != 0) w.pairs[n].s[2] = lB;
        w.settle();
        q.s[0] = q.s[1] = lA;
        q.s[2] = q.s[3] = lB;
        q.active = false;
    }
}

// Whether the edge of A's corner lying in B's face and the one of B's
// corner lying in A's run along one line from the vertex: the same way,
// a far end within 2 eps of the other's line. A bisector half counts as
// along.
bool zeroEdgesAlong(const VertexVertex& w, const CornerPair& q, int za, int zb) {
    const Corner& ca = w.corners[0][q.i];
    const Corner& cb = w.corners[1][q.j];
    bool bisA = za == 0 ? (ca.flags & kCornerSecondHalf) : (ca.flags & kCornerFirstHalf);
    bool bisB = zb == 0 ? (cb.flags & kCornerSecondHalf) : (cb.flags & kCornerFirstHalf);
    if (bisA || bisB) return true;
    const float* dA = za == 0 ? ca.d1 : ca.d2;
    const float* dB = zb == 0 ? cb.d1 : cb.d2;
    if (dot(dA, dB) <= 0) return false;
    const float* p = pos(w.ops[0], w.v[0]);
    const float* farA = za == 0 ? ca.far1 : ca.far2;
    const float* farB = zb == 0 ? cb.far1 : cb.far2;
    auto off = [&](const float* far, const float* d) {
        float r[3] = {far[0] - p[0], far[1] - p[1], far[2] - p[2]}, x[3];
        cross(r, d, x);
        return len3(x);
    };
    float e2 = 2 * BoolPrecision;
    return off(farA, dB) < e2 || off(farB, dA) < e2;
}

void edgeLineBlocks(VertexVertex& w) {
    int32_t lA = boolCoplanarLabel(0, w.op, true), lB = boolCoplanarLabel(1, w.op, true);
    for (uint32_t k = 0; k < w.pairCount; ++k) {
        CornerPair& q = w.pairs[k];
        if (!q.active) continue;
        int za = q.s[0] == 0 ? 0 : q.s[1] == 0 ? 1 : -1;
        int zb = q.s[2] == 0 ? 0 : q.s[3] == 0 ? 1 : -1;
        if (za < 0 || zb < 0) continue;
        // A block needs the two edges in the other surface to be one line;
        // two different edges, each lying in the other operand's face,
        // leave the pair to the single zeros.
        if (!zeroEdgesAlong(w, q, za, zb)) continue;
        int32_t a0 = za == 0 ? q.i - 1 : q.i, a1 = a0 + 1;
        int32_t b0 = zb == 0 ? q.j - 1 : q.j, b1 = b0 + 1;
        int32_t p00 = w.find(a0, b0), p01 = w.find(a0, b1), p10 = w.find(a1, b0), p11 = w.find(a1, b1);
        int32_t four[4] = {p00, p01, p10, p11};
        if (p00 < 0 || p01 < 0 || p10 < 0 || p11 < 0) {
            for (int32_t f : four)
                if (f >= 0) w.pairs[f].active = false;
            continue;
        }
        auto cornerA = [&](int32_t i) -> const Corner& {
            int32_t n = static_cast<int32_t>(w.count[0]);
            return w.corners[0][(i % n + n) % n];
        };
        auto cornerB = [&](int32_t j) -> const Corner& {
            int32_t n = static_cast<int32_t>(w.count[1]);
            return w.corners[1][(j % n + n) % n];
        };
        const Corner& ca0 = cornerA(a0);
        const Corner& ca1 = cornerA(a1);
        const Corner& cb0 = cornerB(b0);
        const Corner& cb1 = cornerB(b1);
        // The common edges' directions are a0's second and b0's second.
        bool bIn1 = boolDirectionInWedge(cb0.d1, ca0.d1, ca1.d2, ca0.d2);
        bool bIn2 = boolDirectionInWedge(cb1.d2, ca0.d1, ca1.d2, ca0.d2);
        bool aIn1 = boolDirectionInWedge(ca0.d1, cb0.d1, cb1.d2, cb0.d2);
        bool aIn2 = boolDirectionInWedge(ca1.d2, cb0.d1, cb1.d2, cb0.d2);
        if (bIn1 != bIn2 && aIn1 != aIn2) {
            w.pairs[p00].s[1] = w.pairs[p01].s[1] = lA;
            w.pairs[p10].s[0] = w.pairs[p11].s[0] = lA;
            w.pairs[p00].s[3] = w.pairs[p10].s[3] = lB;
            w.pairs[p01].s[2] = w.pairs[p11].s[2] = lB;
            for (int32_t f : four) {
                w.inactivateIfEqual(f, 0);
                w.inactivateIfEqual(f, 1);
            }
        } else {
            for (int32_t f : four) w.pairs[f].active = false;
            w.label[0] = w.pairs[p00].s[0];
            w.label[1] = w.pairs[p01].s[3];
        }
    }
    for (uint32_t k = 0; k < w.pairCount; ++k) {
        CornerPair& q = w.pairs[k];
        if (q.active && !(q.s[0] != q.s[1] && q.s[2] != q.s[3])) q.active = false;
    }
}

int32_t remainingZeros(VertexVertex& w) {
    for (uint32_t k = 0; k < w.pairCount; ++k) {
        CornerPair& q = w.pairs[k];
        if (!q.active) continue;
        int z = -1;
        for (int t = 0; t < 4 && z < 0; ++t)
            if (q.s[t] == 0) z = t;
        if (z < 0) continue;
        int side = z / 2, mine = z % 2, outer = 2 * side + (1 - mine);
        int32_t across = side == 0 ? w.find(q.i + (mine == 0 ? -1 : 1), q.j) : w.find(q.i, q.j + (mine == 0 ? -1 : 1));
        if (across >= 0 && static_cast<uint32_t>(across) != k) {
            CornerPair& p = w.pairs[across];
            int pShared = 2 * side + (1 - mine), pOuter = 2 * side + mine;
            if (p.s[pOuter] != q.s[outer]) {
                int32_t l = boolCoplanarLabel(side, w.op, true);
                q.s[z] = p.s[pShared] = l;
                w.inactivateIfEqual(static_cast<int32_t>(k), side);
                w.inactivateIfEqual(across, side);
            } else {
                q.active = p.active = false;
                w.label[side] = q.s[outer];
            }
            continue;
        }
        q.s[z] = q.s[outer] == -1 ? 1 : -1;
        const Corner& c = w.corners[side][side == 0 ? q.i : q.j];
        bool bisector = mine == 0 ? (c.flags & kCornerSecondHalf) : (c.flags & kCornerFirstHalf);
        if (bisector) continue;
        const Polyhedron* m = w.ops[side];
        const Corner& oc = w.corners[1 - side][side == 0 ? q.j : q.i];
        const Polyhedron* on = w.ops[1 - side];
        uint32_t l = meshHalfEdges(on)[oc.half].loop;
        uint32_t face = meshLoops(on)[l].outer ? meshLoops(on)[l].outer : l;
        // The contact at e's far end, settled first, labelled e the other way:
        // the crossing runs on the other side of e, in the corner across it,
        // which takes the pair.
        uint32_t ownHalf = mine == 0 ? c.half : twin(m, meshHalfEdges(m)[c.half].prev);
        int32_t given = boolFindCornerLabel(side, ownHalf, face);
        if (given == 0) given = splitEndLabel(m, ownHalf, on, side);
        if (given != 0 && given != q.s[z]) {
            auto n = static_cast<int32_t>(w.count[side]);
            int32_t cur = side == 0 ? q.i : q.j;
            int32_t across = mine == 0 ? (cur - 1 + n) % n : (cur + 1) % n;
            q.s[2 * side + (mine == 0 ? 1 : 0)] = given;
            q.s[2 * side + (mine == 0 ? 0 : 1)] = edgeSide(w.corners[side][across], mine != 0, oc);
            if (side == 0)
                q.i = across;
            else
                q.j = across;
            if (q.s[2 * side] == q.s[2 * side + 1]) q.active = false;
            continue;
        }
        // The half-edge of e that leaves its far end: the contact there reads
        // the label for the corner it starts.
        uint32_t otherHalf = mine == 0 ? twin(m, c.half) : meshHalfEdges(m)[c.half].prev;
        int32_t have = boolFindCornerLabel(side, otherHalf, face);
        if (have == 0) {
            if (boolSetCornerLabel(side, otherHalf, face, q.s[z]) < 0) return -2;
            q.flags |= static_cast<uint16_t>(1u << z);
        } else if (have != q.s[z]) {
            q.flags |= side == 0 ? 16 : 32;
        }
    }
    return 0;
}

// The slit of a crossing at v between the corners of h1 and h2: the
// corners after h1's up to and including h2's move to a new vertex. A
// crossing bounded twice by one corner moves none: the surface of the
// other operand enters and leaves through that corner alone, so the slit
// is a spur inside it. A negative flag makes the half-edge leaving the new
// vertex the slit's first.
bool slitVertex(Polyhedron* m, uint32_t* edge, uint32_t v, uint32_t h1, uint32_t h2, int32_t flag) {
    uint32_t nv = 0;
    if (h1 != h2) return meshSplitVertex(m, edge, &nv, v, h1, h2, flag) != kMeshNone;
    uint32_t* link = meshVertexLinks(m);
    uint32_t keep = link[v];
    link[v] = h1;  // the spur goes into this corner, whatever else the loop meets at v
    float p[3] = {pos(m, v)[0], pos(m, v)[1], pos(m, v)[2]};
    int32_t made = meshMakeEdgeVertex(m, edge, &nv, v, meshHalfEdges(m)[h1].loop, p, nullptr, nullptr, 1);
    link[v] = keep;
    if (!made) return false;
    MeshEdge& e = meshEdges(m)[*edge];  // first the half-edge leaving v, then the tip's
    if (flag < 0) std::swap(e.half[0], e.half[1]);
    return true;
}

// The direction from the contact point along which the face of half-edge
// h of m meets the face of half-edge k of n: the line of the two planes,
// the way that lies in both corners. False when the planes are nearly
// parallel.
bool meetingDirection(const Polyhedron* m, uint32_t h, const Polyhedron* n, uint32_t k, float* dir) {
    const float* p = pos(m, meshHalfEdges(m)[h].origin);
    float nm[3], nn[3], d1[3], d2[3], e1[3], e2[3], far[3];
    uint32_t reach = 0;
    meshFaceNormalOfLoop(m, meshHalfEdges(m)[h].loop, nm, nullptr);
    meshFaceNormalOfLoop(n, meshHalfEdges(n)[k].loop, nn, nullptr);
    edgeDirection(m, h, true, p, d1, far, &reach);
    edgeDirection(m, h, false, p, d2, far, &reach);
    edgeDirection(n, k, true, p, e1, far, &reach);
    edgeDirection(n, k, false, p, e2, far, &reach);
    cross(nm, nn, dir);
    if (len3(dir) < 0.05f) return false;
    unit(dir);
    float neg[3] = {-dir[0], -dir[1], -dir[2]};
    int here = boolDirectionInWedge(dir, d1, d2, nm) + boolDirectionInWedge(dir, e1, e2, nn);
    int there = boolDirectionInWedge(neg, d1, d2, nm) + boolDirectionInWedge(neg, e1, e2, nn);
    if (there > here) std::memcpy(dir, neg, sizeof neg);
    return true;
}

// The angle of dir inside the corner of h, from its first edge towards
// its second (0 up to the corner's opening). A direction outside the
// corner counts from the nearer edge: beyond the second it grows past the
// opening, before the first it is negative; so one along the first edge
// reads 0 whichever way rounding turns it.
float cornerAngle(const Polyhedron* m, uint32_t h, const float* dir) {
    constexpr float kTurn = 6.2831853f;
    const float* p = pos(m, meshHalfEdges(m)[h].origin);
    float n[3], d1[3], d2[3], far[3];
    uint32_t reach = 0;
    meshFaceNormalOfLoop(m, meshHalfEdges(m)[h].loop, n, nullptr);
    edgeDirection(m, h, true, p, d1, far, &reach);
    edgeDirection(m, h, false, p, d2, far, &reach);
    auto from = [&](const float* d) {
        float x[3];
        cross(d1, d, x);
        float a = std::atan2(-dot(x, n), dot(d1, d));
        return a < 0 ? a + kTurn : a;
    };
    float opening = from(d2), a = from(dir);
    if (a > opening && a - opening > (kTurn - opening) / 2) a -= kTurn;
    return a;
}

// A spur slit of m (side 0 A, 1 B) beside the crossing slit of the other
// operand n: the curve comes in along the face of n's incoming half-edge
// (B's first, A's second) and leaves along the other. Joining an end of a
// spur cuts its corner, and the spur's other half-edge stays on the side
// of the corner's first edge when it is the one after the tip; so the
// half-edge of the incoming end is the one leaving the old vertex exactly
// when the outgoing curve lies nearer the corner's first edge.
//
// A spur between the two halves of one split corner knows the way
// already, where both curves run close along one edge and the angles say
// nothing: nearFirst is the loop of n whose face crosses the half at the
// corner's first edge (kMeshNone: the angles decide).
void orientSpur(Polyhedron* m, uint32_t spur, int32_t side, const Polyhedron* n, uint32_t slit,
                uint32_t nearFirst) {
    MeshEdge& e = meshEdges(m)[spur];
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t y = he[e.half[0]].next == e.half[1] ? e.half[0] : e.half[1];  // leaves the old vertex
    uint32_t corner = he[he[y].next].next;
    const MeshEdge& o = meshEdges(n)[slit];
    uint32_t in = side == 0 ? o.half[0] : o.half[1], out = side == 0 ? o.half[1] : o.half[0];
    const HalfEdge* hn = meshHalfEdges(n);
    bool outFirst = false;
    if (nearFirst != kMeshNone && hn[in].loop != hn[out].loop &&
        (hn[out].loop == nearFirst || hn[in].loop == nearFirst)) {
        outFirst = hn[out].loop == nearFirst;
    } else {
        float dIn[3], dOut[3];
        if (!meetingDirection(m, corner, n, in, dIn) || !meetingDirection(m, corner, n, out, dOut)) return;
        outFirst = cornerAngle(m, corner, dOut) < cornerAngle(m, corner, dIn);
    }
    uint32_t incoming = outFirst ? y : he[y].next;
    int k = side == 0 ? 1 : 0;
    if (e.half[k] != incoming) std::swap(e.half[0], e.half[1]);
}
}  // namespace

int32_t boolVertexVertexSection(Polyhedron* a, uint32_t va, Polyhedron* b, uint32_t vb,
                                int32_t op) {
    VertexVertex w{};
    w.ops[0] = a, w.ops[1] = b;
    w.v[0] = va, w.v[1] = vb;
    w.op = op;
    int32_t rc = 0;
    bool nonConvex = false;
    if (meshVertexLinks(a)[va] == kMeshNone || meshVertexLinks(b)[vb] == kMeshNone) return 0;
    for (int k = 0; k < 2 && rc == 0; ++k)
        rc = boolBuildVertexWedges(w.ops[k], w.v[k], &w.corners[k], &w.count[k], &nonConvex);
    if (rc == 0) {
        w.pairs = static_cast<CornerPair*>(
            memAlloc((static_cast<size_t>(w.count[0]) * w.count[1] + 1) * sizeof(CornerPair)));
        if (!w.pairs) rc = -2;
    }
    if (rc == 0) {
        for (uint32_t i = 0; i < w.count[0]; ++i)
            for (uint32_t j = 0; j < w.count[1]; ++j) {
                const Corner& ca = w.corners[0][i];
                const Corner& cb = w.corners[1][j];
                if (!boolWedgesOverlap(ca, cb)) continue;
                CornerPair& q = w.pairs[w.pairCount++];
                q.i = static_cast<int32_t>(i);
                q.j = static_cast<int32_t>(j);
                q.s[0] = edgeSide(ca, false, cb);
                q.s[1] = edgeSide(ca, true, cb);
                q.s[2] = edgeSide(cb, false, ca);
                q.s[3] = edgeSide(cb, true, ca);
                q.active = true;
                q.flags = 0;
            }
        coplanarPairs(w);
        edgeLineBlocks(w);
        rc = remainingZeros(w);
    }
    bool crossed = false;
    if (rc == 0) {
        // Active pairs two by two bound the crossings through the vertex.
        CornerPair* act[2] = {nullptr, nullptr};
        int n = 0;
        for (uint32_t k = 0; k < w.pairCount && rc == 0; ++k) {
            if (!w.pairs[k].active) continue;
            act[n++] = &w.pairs[k];
            if (n < 2) continue;
            n = 0;
            CornerPair* first = act[0];
            CornerPair* second = act[1];
            int32_t lastA = static_cast<int32_t>(w.count[0]) - 1, lastB = static_cast<int32_t>(w.count[1]) - 1;
            bool wrapA = act[0]->i == 0 && act[1]->i == lastA;
            bool wrapB = act[0]->j == 0 && act[1]->j == lastB;
            if (wrapA || (!wrapA && wrapB)) std::swap(first, second);
            uint32_t ha1 = w.corners[0][first->i].half, ha2 = w.corners[0][second->i].half;
            uint32_t hb1 = w.corners[1][first->j].half, hb2 = w.corners[1][second->j].half;
            const HalfEdge* hA = meshHalfEdges(a);
            const HalfEdge* hB = meshHalfEdges(b);
            if (hA[ha1].origin != va || hA[ha2].origin != va || hB[hb1].origin != vb || hB[hb2].origin != vb)
                continue;
            // The split moves the corners from the first bounding corner
            // forward round the ring to the second, so two distinct corners
            // always come in ring order.
            bool orderA = true, orderB = true;
            // A crossing inside one half of a split corner: the slit turns
            // with the ring in the second half, against it in the first.
            if (first->i == second->i) orderA = !(w.corners[0][first->i].flags & kCornerFirstHalf);
            if (first->j == second->j) orderB = !(w.corners[1][first->j].flags & kCornerFirstHalf);
            int32_t flagA = ((first->s[0] == -1 && orderA) || (first->s[0] == 1 && !orderA)) ? -1 : 0;
            int32_t flagB = ((first->s[2] == -1 && orderB) || (first->s[2] == 1 && !orderB)) ? -1 : 0;
            uint32_t ea = 0, eb = 0;
            if (!slitVertex(a, &ea, va, ha1, ha2, flagA)) continue;
            if (!slitVertex(b, &eb, vb, hb1, hb2, flagB)) continue;
            // Bounds in the two halves of one split corner: the pair in
            // the half at the first edge names the face crossing there.
            auto nearFirst = [&](int k) {
                if (k == 0 ? first->i == second->i : first->j == second->j) return kMeshNone;
                for (const CornerPair* q : {first, second}) {
                    const Corner& c = w.corners[k][k == 0 ? q->i : q->j];
                    if (!(c.flags & kCornerFirstHalf)) continue;
                    const Corner& o = w.corners[1 - k][k == 0 ? q->j : q->i];
                    return meshHalfEdges(w.ops[1 - k])[o.half].loop;
                }
                return kMeshNone;
            };
            if (ha1 == ha2 && hb1 != hb2) orientSpur(a, ea, 0, b, eb, nearFirst(0));
            if (hb1 == hb2 && ha1 != ha2) orientSpur(b, eb, 1, a, ea, nearFirst(1));
            rc = boolAddSectionPair(a, ea, b, eb, pos(a, va), 0);
            crossed = true;
        }
    }
    if (rc == 0 && !crossed) {
        const BoolEngineState& s = boolEngineState();
        for (int k = 0; k < 2 && rc == 0; ++k) {
            uint32_t removed = 0, kept = 0;
            if (w.v[k] >= s.firstRunVertices[k]) {
                if (meshVertexDegree(w.ops[k], w.v[k]) == 2)
                    (void)meshJoinEdgesKillVertex(w.ops[k], w.v[k], &removed, &kept, nullptr);
            } else if (w.label[k] != 0) {
                rc = boolSetVertexLabel(k, w.v[k], w.label[k]);
            }
        }
    }
    memFree(w.corners[0]);
    memFree(w.corners[1]);
    memFree(w.pairs);
    return rc;
}

int32_t boolProcessContacts(Polyhedron* a, Polyhedron* b, int32_t op) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        // Every vertex an edge split made is a contact, and so is every
        // vertex of the two contact lists.
        uint32_t n = ops[k]->vertexCount;
        memFreeAndClear(&s.contactMarks[k]);
        s.contactMarks[k] = static_cast<uint8_t*>(memCalloc(n + 1));
        if (!s.contactMarks[k]) return -2;
        s.contactMarkCount[k] = n;
        for (uint32_t v = s.firstRunVertices[k]; v < n; ++v) s.contactMarks[k][v] = 1;
        for (BoolVertexInFace* q = s.inFace[k]; q; q = q->next)
            if (q->vertex < n) s.contactMarks[k][q->vertex] = 1;
    }
    for (BoolVertexPair* p = s.pairs; p; p = p->next) {
        if (p->a < s.contactMarkCount[0]) s.contactMarks[0][p->a] = 1;
        if (p->b < s.contactMarkCount[1]) s.contactMarks[1][p->b] = 1;
    }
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
