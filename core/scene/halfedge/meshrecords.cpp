// Record helpers of the topology operators: loop records through a free
// list, half-edges appended or linked in front of another, holes moved
// between hole chains.
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshops_internal.h"

using namespace meshop;

// Freed numbers are reused before the table grows, the latest first. Loop numbers start at 1, so 0
// can end the free list. A reused record still holds its old fields, with next being the free-list
// link, so the caller must fill it in.
uint32_t meshLoopAlloc(Polyhedron* p) {
    MeshTables* m = &p->mesh;
    if (m->freeLoop != 0) {
        uint32_t l = m->freeLoop;
        m->freeLoop = meshLoops(p)[l].next;
        return l;
    }
    return ++m->loopCount;
}

void meshLoopFree(Polyhedron* p, uint32_t loop) {
    MeshTables* m = &p->mesh;
    // Only the highest number shrinks the table: of 5 loops, freeing 5 leaves a count of 4, while
    // freeing 3 puts it on the free list.
    if (loop == m->loopCount) {
        --m->loopCount;
    } else if (loop < m->loopCount) {
        meshLoops(p)[loop].next = m->freeLoop;
        m->freeLoop = loop;
    }
}

uint32_t meshHalfEdgeNew(Polyhedron* p, uint32_t index, uint32_t origin, uint32_t uv,
                         const uint8_t* colour, uint32_t before, uint32_t edge) {
    return halfEdgeNew(p, index, origin, uv, colour, before, edge);
}

// The loop's first and the vertex link are not touched, so callers must move them if they point at
// h. The record keeps its uv, next and prev.
void meshHalfEdgeUnlink(Polyhedron* p, uint32_t h) {
    HalfEdge* he = meshHalfEdges(p);
    he[he[h].prev].next = he[h].next;
    he[he[h].next].prev = he[h].prev;
    if (h + 1 == p->mesh.halfEdgeCount)
        --p->mesh.halfEdgeCount;
    else
        he[h].origin = kMeshNone;
}

void meshDetachHole(Polyhedron* p, uint32_t* outer, uint32_t loop) {
    MeshLoop* lp = meshLoops(p);
    uint32_t f = lp[loop].outer;
    *outer = f;
    if (f == 0) return;
    unchainHole(p, loop);
    lp[loop].outer = 0;
    lp[loop].next = 0;
    lp[loop].material = lp[f].material;
    lp[loop].flags = lp[f].flags;
}

void meshAttachHole(Polyhedron* p, uint32_t outer, uint32_t loop) {
    MeshLoop* lp = meshLoops(p);
    // Linking a hole in twice would make it its own next and the chain endless.
    if (lp[loop].outer == outer) return;
    lp[loop].outer = outer;
    // The hole goes to the front of the chain. This overwrites its next, so a loop with holes of
    // its own must hand them over first.
    lp[loop].next = lp[outer].next;
    lp[outer].next = loop;
}
