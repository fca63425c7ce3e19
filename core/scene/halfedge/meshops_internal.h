// Helpers shared by the topology operators.
#pragma once
#include <cmath>

#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace meshop {
inline uint32_t twin(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

// Exchanges the prevs of a and b and repairs the nexts that pointed at
// them: one cycle splits in two, two cycles join into one.
inline void splice(Polyhedron* p, uint32_t a, uint32_t b) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t pa = he[a].prev, pb = he[b].prev;
    he[a].prev = pb;
    he[b].prev = pa;
    he[pa].next = b;
    he[pb].next = a;
}

inline void setCycleLoop(Polyhedron* p, uint32_t start, uint32_t loop) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t h = start;
    do {
        he[h].loop = loop;
        h = he[h].next;
    } while (h != start);
}

// A new edge at the edge count with both halves absent, or the given one.
inline uint32_t takeEdge(Polyhedron* p, uint32_t* edge) {
    if (*edge != kMeshNone) return *edge;
    uint32_t e = p->mesh.edgeCount++;
    meshEdges(p)[e] = {{kMeshNone, kMeshNone}};
    *edge = e;
    return e;
}

inline void killEdge(Polyhedron* p, uint32_t e) {
    meshEdges(p)[e] = {{kMeshNone, kMeshNone}};
}

inline void clearLoop(Polyhedron* p, uint32_t l) {
    MeshLoop* lp = meshLoops(p);
    lp[l].first = lp[l].next = lp[l].outer = kMeshNone;
}

// meshHalfEdgeNew, inline for the operators that make many.
inline uint32_t halfEdgeNew(Polyhedron* p, uint32_t index, uint32_t origin, uint32_t uv,
                            const uint8_t* colour, uint32_t before, uint32_t edge) {
    MeshTables* m = &p->mesh;
    uint32_t h = index == kMeshNone ? m->halfEdgeCount++ : index;
    if (h >= m->halfEdgeCount) m->halfEdgeCount = h + 1;
    HalfEdge* he = meshHalfEdges(p);
    HalfEdge* x = &he[h];
    x->origin = origin;
    x->uv = uv;
    x->edge = edge;
    uint8_t c[4] = {0, 0, 0, 0};
    if (colour) c[0] = colour[0], c[1] = colour[1], c[2] = colour[2], c[3] = colour[3];
    x->red = c[0], x->green = c[1], x->blue = c[2], x->alpha = c[3];
    if (before == kMeshNone) {
        x->next = x->prev = h;
    } else {
        uint32_t pv = he[before].prev;
        x->prev = pv;
        x->next = before;
        he[pv].next = h;
        he[before].prev = h;
        x->loop = he[before].loop;
    }
    return h;
}

inline uint32_t faceLoop(const Polyhedron* p, uint32_t l) {
    uint32_t o = meshLoops(p)[l].outer;
    return o ? o : l;
}

// Moves to loop `to` those holes of `from` (its hole chain after it) that
// lie inside `to`, seen along `normal`; the others stay with `from`.
inline void moveHolesInside(Polyhedron* p, uint32_t from, uint32_t to, const float* normal) {
    MeshLoop* lp = meshLoops(p);
    uint32_t k = lp[from].next, prev = from;
    while (k != 0) {
        uint32_t nx = lp[k].next;
        if (meshLoopInsideLoop(p, k, to, normal)) {
            lp[prev].next = nx;
            lp[k].outer = to;
            lp[k].next = lp[to].next;
            lp[to].next = k;
        } else {
            prev = k;
        }
        k = nx;
    }
}

inline float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline const uint8_t* colourOf(const Polyhedron* p, uint32_t h) {
    return &meshHalfEdges(p)[h].red;
}

inline void markChanged(Polyhedron* p) {
    p->head.flags = (p->head.flags & ~0x2000u) | kNodeTopologyChanged;
    fileMarkSceneChanged(1);
}

// Moves every hole of from's chain to the head of to's chain.
inline void moveAllHoles(Polyhedron* p, uint32_t from, uint32_t to) {
    MeshLoop* lp = meshLoops(p);
    uint32_t k = lp[from].next;
    lp[from].next = 0;
    while (k != 0) {
        uint32_t nx = lp[k].next;
        lp[k].outer = to;
        lp[k].next = lp[to].next;
        lp[to].next = k;
        k = nx;
    }
}

// Unlinks hole h from its face's chain (h stays marked as a hole).
inline void unchainHole(Polyhedron* p, uint32_t h) {
    MeshLoop* lp = meshLoops(p);
    uint32_t* link = &lp[lp[h].outer].next;
    while (*link != 0 && *link != h) link = &lp[*link].next;
    if (*link == h) *link = lp[h].next;
    lp[h].next = 0;
}
}  // namespace meshop
