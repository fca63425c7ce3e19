// Edit snapshots, the rollback to them, the sweep undo steps and the
// vertex groups' lists; see meshgrow.h.
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/meshgrow/peditrec.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// Shrinks a block to bytes when its entries went from `was` to `now`
// (entry size `each`); a failed shrink keeps the larger block. The entries
// kept move to a new block and the large one is freed, rather than shrunk
// in place: the C heap then keeps blocks of that size in its arena, so the
// next growth of the tables reuses pages it has touched, where a block
// left in a mapping of its own gains fresh pages each time.
void shrink(void** block, size_t was, size_t now, size_t each) {
    if (!*block || now == 0) return;
    void* b = now < was ? memAlloc(now * each) : memRealloc(*block, now * each);
    if (!b) return;
    if (now < was) {
        std::memcpy(b, *block, now * each);
        memFree(*block);
    }
    *block = b;
}

// Loops freed by the operation at or below the restored count that are on
// no free list go back onto it, and free-list entries above it leave, so
// the operators that make rings during the undo take the old slots again.
void repairFreeLoops(Polyhedron* p) {
    MeshLoop* lp = meshLoops(p);
    uint32_t n = p->mesh.loopCount;
    uint32_t* link = &p->mesh.freeLoop;
    uint32_t guard = 0;
    while (*link != 0 && ++guard <= n + 1) {
        if (*link > n)
            *link = lp[*link].next > n ? 0 : lp[*link].next;
        else
            link = &lp[*link].next;
    }
    *link = 0;
    for (uint32_t l = 1; l <= n; ++l) {
        if (lp[l].first != kMeshNone) continue;
        bool listed = false;
        guard = 0;
        for (uint32_t f = p->mesh.freeLoop; f != 0 && ++guard <= n; f = lp[f].next)
            if (f == l) listed = true;
        if (!listed) {
            lp[l].next = p->mesh.freeLoop;
            p->mesh.freeLoop = l;
        }
    }
}

bool edgeLive(const Polyhedron* p, uint32_t e) {
    const MeshEdge& x = meshEdges(p)[e];
    return x.half[0] != kMeshNone && x.half[1] != kMeshNone;
}

// The other edge at a vertex of degree 2 that leaves it along h.
uint32_t otherEdgeAt(const Polyhedron* p, uint32_t h) {
    const HalfEdge* he = meshHalfEdges(p);
    return he[he[h].prev].edge;
}

// Removes edge e: within one loop a spur goes with its tip, any other edge
// leaves a ring; between two loops the loops merge.
void removeByLoops(Polyhedron* p, uint32_t e) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    if (he[h0].loop == he[h1].loop) {
        if (he[h1].prev == h0 || he[h0].prev == h1)
            (void)meshKillEdgeVertex(p, e, &a, &b, &c);
        else
            (void)meshKillEdgeMakeRing(p, e, &a, &b, &c, &d, &f, &g);
    } else {
        (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
    }
}

// Keeps the last keep entries of the strip list (a new array when one can
// be had, else moved down within the old one).
void keepStripTail(Polyhedron* p, uint32_t keep) {
    uint32_t n = p->edgeStripLength;
    if (keep >= n) return;
    int32_t* src = p->edgeStrips + (n - keep);
    auto* fresh = keep ? static_cast<int32_t*>(memAlloc(keep * sizeof(int32_t))) : nullptr;
    if (fresh) {
        std::memcpy(fresh, src, keep * sizeof(int32_t));
        memFree(p->edgeStrips);
        p->edgeStrips = fresh;
    } else {
        std::memmove(p->edgeStrips, src, keep * sizeof(int32_t));
    }
    p->edgeStripLength = keep;
}

// Drops the strip entries naming a vertex at or above limit; separators stay.
uint32_t dropNewVertices(int32_t* list, uint32_t n, uint32_t limit) {
    uint32_t w = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] < 0 || static_cast<uint32_t>(list[i]) < limit) list[w++] = list[i];
    return w;
}

void restoreCounts(Polyhedron* p, const MeshEditRecord* r) {
    p->vertexCount = p->mesh.vertexLinkCount = r->vertexCount;
    p->mesh.edgeCount = r->edgeCount;
}

void restoreStripCount(Polyhedron* p, const MeshEditRecord* r) {
    if (r->stripCount <= p->edgeStripLength) p->edgeStripLength = r->stripCount;
    if (p->edgeStripLength > 0 && p->edgeStrips) p->edgeStrips[p->edgeStripLength - 1] = -1;
}
}  // namespace

void meshRollback(Polyhedron* p) {
    MeshEditRecord* r = meshEditRecFirst(p);
    if (!r) return;
    const MeshTables was = p->mesh;
    const uint32_t wasVertices = p->vertexCount, wasUvs = p->uvCount;
    p->mesh.loopCount = r->loopCount;
    repairFreeLoops(p);
    uint32_t passes = r->passCount ? r->passCount : 1;
    uint32_t startEdges = p->mesh.edgeCount;
    bool removed = false;
    for (uint32_t pass = passes; pass-- > 0;) {
        uint32_t limit = r->passCount ? r->passEdgeCount[pass] : r->edgeCount;
        if (pass == 0 && r->edgeCount < limit) limit = r->edgeCount;
        uint32_t T = r->passCount ? limit : startEdges;
        for (uint32_t e = p->mesh.edgeCount; e-- > limit;) {
            if (!edgeLive(p, e)) continue;
            removed = true;
            uint32_t h1 = meshEdges(p)[e].half[1];
            uint32_t v = meshHalfEdges(p)[h1].origin;
            if (meshVertexDegree(p, v) == 2 && otherEdgeAt(p, h1) < T) {
                // A split edge: the newer half melts into the older one.
                meshVertexLinks(p)[v] = h1;
                uint32_t gone = 0, kept = 0;
                (void)meshJoinEdgesKillVertex(p, v, &gone, &kept, nullptr);
            } else {
                removeByLoops(p, e);
            }
        }
    }
    if (p->edgeStripLength > r->stripCount && p->edgeStrips) {
        if (p->vertexCount > r->vertexCount)
            p->edgeStripLength = dropNewVertices(p->edgeStrips, p->edgeStripLength, r->vertexCount);
        keepStripTail(p, r->stripCount);
    }
    restoreCounts(p, r);
    p->uvCount = r->uvCount;
    if (r->loopCount < p->mesh.loopCount) repairFreeLoops(p);
    MeshTables* m = &p->mesh;
    shrink(&m->vertexLinks, was.vertexLinkCount, m->vertexLinkCount, sizeof(uint32_t));
    shrink(&m->edges, was.edgeCount, m->edgeCount, sizeof(MeshEdge));
    shrink(&m->halfEdges, was.halfEdgeCount, m->halfEdgeCount, sizeof(HalfEdge));
    shrink(&m->loops, size_t{was.loopCount} + 1, size_t{m->loopCount} + 1, sizeof(MeshLoop));
    shrink(reinterpret_cast<void**>(&p->vertices), wasVertices, p->vertexCount, 3 * sizeof(float));
    if (p->uvs) shrink(reinterpret_cast<void**>(&p->uvs), wasUvs, p->uvCount, 2 * sizeof(float));
    r->passCount = 0;
    if (removed) nodeNotifyChangedTree(p, 2);
}

void vgroupRollback(PeditRecord* rec, VertexGroup* g) {
    MeshEditRecord* R = vgroupEditRecFirst(g);
    Polyhedron* p = rec->polyh;
    MeshEditRecord* P = p ? meshEditRecFirst(p) : nullptr;
    if (!R || !P) return;
    if ((g->kind & kVgroupFaceSet) && g->faceCount > R->mergedFaceCount)
        g->faceCount = R->mergedFaceCount;
    if (p->mesh.edgeCount > P->edgeCount && g->edges) {
        uint32_t w = 0;
        for (uint32_t i = 0; i < g->edgeCount; ++i)
            if (g->edges[i] < P->edgeCount) g->edges[w++] = g->edges[i];
        g->edgeCount = w;
    }
    bool shrank = P->vertexCount < p->vertexCount;
    if (shrank && g->vertices) {
        uint32_t w = 0;
        for (uint32_t i = 0; i < g->vertexCount; ++i) {
            uint32_t v = g->vertices[i];
            if (v < P->vertexCount)
                g->vertices[w++] = v;
            else if (rec->marks && v < rec->vertexArrayLength)
                rec->marks[v] = 0xFF;
        }
        g->vertexCount = w;
    }
    if (R->drawListLength < g->drawLength && g->drawList) {
        if (shrank) g->drawLength = dropNewVertices(g->drawList, g->drawLength, P->vertexCount);
        if (R->drawListLength < g->drawLength) {
            uint32_t from = g->drawLength - R->drawListLength;
            std::memmove(g->drawList, g->drawList + from, R->drawListLength * sizeof(int32_t));
            g->drawLength = R->drawListLength;
        }
    }
}

void sweepUndoStep(Polyhedron* p, int32_t restoreUv) {
    MeshEditRecord* r = meshEditRecFirst(p);
    if (!r) return;
    uint32_t newVertices = p->vertexCount > r->vertexCount ? p->vertexCount - r->vertexCount : 0;
    // For each vertex the sweep made, the old vertex it melts back into.
    auto* back = static_cast<uint32_t*>(memAlloc((newVertices + 1) * sizeof(uint32_t)));
    if (!back) return;
    for (uint32_t i = 0; i < newVertices; ++i) back[i] = kMeshNone;
    p->mesh.loopCount = r->loopCount;
    repairFreeLoops(p);
    uint32_t axis0 = kMeshNone, axis1 = kMeshNone;
    if (r->face) axis0 = r->picked[0], axis1 = r->picked[1];
    for (uint32_t e = p->mesh.edgeCount; e-- > r->edgeCount;) {
        if (!edgeLive(p, e)) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t v0 = he[meshEdges(p)[e].half[0]].origin;
        uint32_t v1 = he[meshEdges(p)[e].half[1]].origin;
        uint32_t a = 0, b = 0, c = 0, d = 0;
        if (v0 < r->vertexCount || v0 == axis0 || v0 == axis1) {
            uint32_t f = 0, g = 0;
            (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
        } else {
            if (v0 >= r->vertexCount && v0 - r->vertexCount < newVertices) back[v0 - r->vertexCount] = v1;
            (void)meshCollapseEdge(p, e, &a, &b, &c, &d);
        }
    }
    if (p->edgeStrips) {
        uint32_t w = 0;
        for (uint32_t i = 0; i < p->edgeStripLength; ++i) {
            int32_t x = p->edgeStrips[i];
            // A vertex may melt into one that melted in turn.
            for (uint32_t guard = 0; x >= 0 && static_cast<uint32_t>(x) >= r->vertexCount &&
                                     static_cast<uint32_t>(x) - r->vertexCount < newVertices &&
                                     guard < newVertices;
                 ++guard) {
                uint32_t to = back[static_cast<uint32_t>(x) - r->vertexCount];
                if (to == kMeshNone) break;
                x = static_cast<int32_t>(to);
            }
            if (w > 0 && p->edgeStrips[w - 1] == x) continue;
            p->edgeStrips[w++] = x;
        }
        p->edgeStripLength = w;
        restoreStripCount(p, r);
    }
    memFree(back);
    restoreCounts(p, r);
    if (restoreUv) p->uvCount = r->uvCount;
    listNodeFree(r);
}

void sweepUndoTip(Polyhedron* p) {
    MeshEditRecord* r = meshEditRecFirst(p);
    if (!r) return;
    p->mesh.loopCount = r->loopCount;
    repairFreeLoops(p);
    for (uint32_t e = p->mesh.edgeCount; e-- > r->edgeCount;)
        if (edgeLive(p, e)) removeByLoops(p, e);
    if (p->edgeStrips) restoreStripCount(p, r);
    restoreCounts(p, r);
    p->uvCount = r->uvCount;
    listNodeFree(r);
}

void sweepUndoRingJoin(Polyhedron* p) {
    MeshEditRecord* r = meshEditRecFirst(p);
    if (!r) return;
    p->mesh.loopCount = r->loopCount;
    repairFreeLoops(p);
    for (uint32_t e = p->mesh.edgeCount; e-- > r->edgeCount;) {
        if (!edgeLive(p, e)) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
        uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
        if (he[h0].loop == he[h1].loop)
            (void)meshKillEdgeMakeRing(p, e, &a, &b, &c, &d, &f, &g);
        else
            (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
    }
    if (r->face) {
        uint32_t e = r->face - 1;
        meshEdges(p)[e] = {{r->picked[2], r->picked[3]}};
        uint32_t newLoop = 0;
        (void)meshMakeEdgeFace(p, &e, &newLoop, r->secondLoop, r->picked[0], r->picked[1], 0, 0, 1);
    }
    if (p->edgeStrips) restoreStripCount(p, r);
    restoreCounts(p, r);
    p->uvCount = r->uvCount;
    listNodeFree(r);
}

void vgroupClearLists(VertexGroup* g) {
    memFreeAndClear(&g->drawList);
    memFreeAndClear(&g->vertices);
    memFreeAndClear(&g->edges);
    g->drawLength = g->vertexCount = g->edgeCount = 0;
}

MeshEditRecord* vgroupEditRecFirst(VertexGroup* g) {
    if (!g->editRecords.tailpred) return nullptr;
    return reinterpret_cast<MeshEditRecord*>(listGetHead(&g->editRecords));
}

int32_t vgroupEditRecAdd(VertexGroup* g, MeshEditRecord** out) {
    auto* r = static_cast<MeshEditRecord*>(memCalloc(sizeof(MeshEditRecord)));
    *out = r;
    if (!r) return -1;
    if (!g->editRecords.tailpred) listInit(&g->editRecords);
    listAddHead(&g->editRecords, &r->link);
    return 0;
}
