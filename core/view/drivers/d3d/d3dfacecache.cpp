// Freeing the D3D face caches of polyhedra.
#include "core/view/drivers/d3d/d3dfacecache.h"

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"

// Frees the triangulations hanging on polyhedra, either for one node or for the whole live scene
// by a tree walk that calls the single-node function.
static_assert(offsetof(D3DFaceCache, generation) == sizeof(int32_t),
              "the mesh code raises the generation as the cache's second word");

int32_t d3dDropObjectTextures(void* node) {
    if (!node || nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    auto* cache = static_cast<D3DFaceCache*>(p->d3dCache);
    if (!cache) return 0;
    // The face array may be missing while faceCount is not 0, so it is tested as well.
    for (int32_t i = 0; cache->faces && i < cache->faceCount; ++i)
        if (cache->faces[i].triangles) memFree(cache->faces[i].triangles);
    memFree(cache->faces);
    memFree(cache->stamps);
    memFree(cache);
    // Clearing the pointer makes a second call return early instead of freeing the cache twice.
    p->d3dCache = nullptr;
    return 0;
}

void d3dFreeSceneFaceCaches() {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = [](void* node, void*) { return d3dDropObjectTextures(node); };
    req.mode = kWalkAll;
    (void)treeWalk(*sceneLiveHolder(), &req);
}
