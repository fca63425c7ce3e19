// Growth of the half-edge tables; see meshgrow.h.
#include "core/model/meshgrow/meshgrow.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/model/meshgrow/peditrec.h"
#include "core/scene/halfedge/halfedge.h"

namespace {
// Reallocates *block to bytes; false (block unchanged) on failure.
bool grow(void** block, size_t bytes) {
    void* b = memRealloc(*block, bytes);
    if (!b) return false;
    *block = b;
    return true;
}
}  // namespace

uint32_t* meshGrowVertices(PeditRecord* rec, Polyhedron* p, uint32_t n, uint32_t uvCount) {
    // The vertex count alone decides: when n does not exceed it, the texture vertices and the
    // record's arrays are not grown either, whatever uvCount is.
    if (n <= p->mesh.vertexLinkCount) return meshVertexLinks(p);
    if (!grow(&p->mesh.vertexLinks, static_cast<size_t>(n) * sizeof(uint32_t))) return nullptr;
    if (!grow(reinterpret_cast<void**>(&p->vertices), static_cast<size_t>(n) * 3 * sizeof(float)))
        return nullptr;
    if (p->uvs && uvCount > 0 &&
        !grow(reinterpret_cast<void**>(&p->uvs), static_cast<size_t>(uvCount) * 2 * sizeof(float)))
        return nullptr;
    if (rec) {
        // Entries from the smaller of the two counts on are reset. With length 8, 10 vertices and
        // n 12, entries 8 to 11 become null owners and 0xFF marks.
        uint32_t old =
            rec->vertexArrayLength < p->vertexCount ? rec->vertexArrayLength : p->vertexCount;
        if (!grow(reinterpret_cast<void**>(&rec->owners),
                  static_cast<size_t>(n) * sizeof(VertexGroup*)))
            return nullptr;
        std::memset(rec->owners + old, 0, static_cast<size_t>(n - old) * sizeof(VertexGroup*));
        if (!grow(reinterpret_cast<void**>(&rec->marks), n)) return nullptr;
        std::memset(rec->marks + old, 0xFF, n - old);
        // Raised only once both arrays have grown, so a failure in between leaves the old length.
        rec->vertexArrayLength = n;
    }
    return meshVertexLinks(p);
}

// Growing may move the arrays, so pointers taken earlier must be fetched again.
MeshEdge* meshGrowEdges(Polyhedron* p, uint32_t n) {
    if (n <= p->mesh.edgeCount) return meshEdges(p);
    if (!grow(&p->mesh.edges, static_cast<size_t>(n) * sizeof(MeshEdge))) return nullptr;
    if (!grow(&p->mesh.halfEdges, static_cast<size_t>(n) * 2 * sizeof(HalfEdge))) return nullptr;
    return meshEdges(p);
}

MeshLoop* meshGrowFaces(Polyhedron* p, uint32_t n) {
    if (n <= p->mesh.loopCount) return meshLoops(p);
    // Loops count from 1, so n = 6 needs seven records for index 6 to exist.
    if (!grow(&p->mesh.loops, (static_cast<size_t>(n) + 1) * sizeof(MeshLoop))) return nullptr;
    return meshLoops(p);
}
