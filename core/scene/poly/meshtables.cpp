// The half-edge tables as the face list sees them until topology editing
// builds them: a polyhedron never holds tables, so the face list is always
// current and there is nothing to free or copy.
#include "core/scene/poly/polyh.h"

int32_t meshRebuildFacesTree(void*) { return 0; }
void meshFree(Polyhedron* p) {
    p->mesh.halfEdgeCount = p->mesh.vertexLinkCount = p->mesh.edgeCount = p->mesh.loopCount = 0;
}
void meshFreeTree(void*) {}
int32_t meshCopyTables(const Polyhedron*, Polyhedron*) { return 0; }
