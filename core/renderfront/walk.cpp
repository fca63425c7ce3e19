// The walk that hands the scene to the renderer: the camera scale, the light
// list, then one lazy application object per visible polyhedron (or, with
// ray tracing, per cluster of polyhedra whose world boxes overlap) between a
// push and a pop, with its surface list and its world bound. Geometry stays
// in world coordinates; the primitives are made when the renderer asks.
#include <algorithm>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/renderfront/renderout.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"

namespace {
constexpr uint32_t kSkipFlags = kNodeHidden | kNodeClassFlag40;
constexpr int32_t kClusterBlock = 10;

void identity(vlr::Renderer* r) {
    float m[16];
    mxUniformScale44(1.0f, m);
    (void)vlr::rendererConcat(r, m);
}

// The world box of a polyhedron in the modeller's axes; false without vertices.
bool worldBox(void* object, float box[6]) {
    float b[6];
    if (!renderObjectBound(object, b)) return false;
    const float out[6] = {b[0], b[2], b[1], b[3], b[5], b[4]};
    std::memcpy(box, out, sizeof out);
    return true;
}

void addPolyhedron(vlr::Renderer* r, RenderWalkContext* c, void* p) {
    float bound[6];
    if (!renderObjectBound(p, bound)) return;  // nothing to draw
    if (vlr::rendererPush(r) != 0) return;
    (void)renderSurfaceDescs(p, r, c, nullptr);
    identity(r);
    (void)vlr::rendererAddAppObject(r, reinterpret_cast<vlr::AppWord>(p), bound);
    (void)vlr::rendererPop(r);
}

// Polygonizes a metaball group and walks what it yields; the program is
// busy again afterwards (polygonizing ends the wait).
template <class Walk>
void walkMetaballs(void* group, Walk walk) {
    void* output = nullptr;
    const int32_t unchanged = mbPolygonize(group, &output, 1);
    if (output) {
        const uint32_t saved = nodeHeader(output)->flags;
        if (!unchanged) (void)nodeSetFlagsTree(output, kWalkAll, 0, kNodeClassFlag40);
        walk(output);
        nodeHeader(output)->flags = saved;
    }
    appSetBusy(1);
    cursorBeginWait();
}

void walkObjects(vlr::Renderer* r, RenderWalkContext* c, void* node) {
    if (!node || node == c->excluded || (nodeHeader(node)->flags & kSkipFlags)) return;
    const uint16_t cls = nodeGetClassId(node);
    if (cls == kClassMetaballGroup) {
        walkMetaballs(node, [&](void* out) { walkObjects(r, c, out); });
    } else if (cls == kClassPolyhedron) {
        addPolyhedron(r, c, node);
    } else {
        for (void* s = nodeFirstSubobject(node); s; s = nodeNextSubobject(s)) walkObjects(r, c, s);
    }
}

bool overlaps(const float* a, const float* b) {
    for (int k = 0; k < 3; ++k)
        if (a[k] > b[k + 3] || b[k] > a[k + 3]) return false;
    return true;
}
}  // namespace

int32_t renderWalkScene(void* sceneRoot, vlr::Renderer* r, RenderWalkContext* c, int32_t width,
                        int32_t height, ObjectCluster** clusters) {
    float scale[16];
    mxUniformScale44(c->cameraScale, scale);
    (void)vlr::rendererConcat(r, scale);
    (void)renderLightDescs(sceneRoot, r, c, width, height);
    if (c->clusterOn && !c->maskMode && !c->shadowPass) {
        // The object at the centre of a cube face stays out of the clusters
        // as it stays out of the walk: it would hide the whole face.
        const uint32_t saved = c->excluded ? nodeHeader(c->excluded)->flags : 0;
        if (c->excluded) nodeHeader(c->excluded)->flags |= kNodeHidden;
        const int32_t built = renderClusterAdd(c->subject, clusters);
        if (c->excluded) nodeHeader(c->excluded)->flags = saved;
        if (built < 0) return built;
        for (ObjectCluster* k = *clusters; k; k = k->next) {
            if (vlr::rendererPush(r) != 0) continue;
            (void)renderSurfaceDescs(nullptr, r, c, k);
            identity(r);
            float bound[6];
            vecToRender(k->box, bound);
            vecToRender(k->box + 3, bound + 3);
            (void)vlr::rendererAddAppObject(r, reinterpret_cast<vlr::AppWord>(k), bound);
            (void)vlr::rendererPop(r);
        }
        return 0;
    }
    walkObjects(r, c, c->subject);
    return 0;
}

int32_t renderClusterAdd(void* node, ObjectCluster** clusters) {
    if (!node || (nodeHeader(node)->flags & kSkipFlags)) return 0;
    if (nodeGetClassId(node) != kClassPolyhedron) {
        for (void* s = nodeFirstSubobject(node); s; s = nodeNextSubobject(s))
            if (int32_t rc = renderClusterAdd(s, clusters); rc < 0) return rc;
        return 0;
    }
    float box[6];
    if (!worldBox(node, box)) return 0;
    if (ObjectCluster* k = renderClusterFind(*clusters, box)) {
        if (k->count == kClusterBlock * k->blocks) {
            const size_t n = static_cast<size_t>(kClusterBlock) * (k->blocks + 1);
            auto* m = static_cast<ClusterMember*>(memAlloc(n * sizeof(ClusterMember)));
            if (!m) return -2;
            std::memcpy(m, k->members, static_cast<size_t>(k->count) * sizeof(ClusterMember));
            memFree(k->members);
            k->members = m;
            ++k->blocks;
        }
        for (int j = 0; j < 3; ++j) {
            k->box[j] = std::min(k->box[j], box[j]);
            k->box[j + 3] = std::max(k->box[j + 3], box[j + 3]);
        }
        k->members[k->count++] = {node, 0};
        return 0;
    }
    auto* k = static_cast<ObjectCluster*>(memCalloc(sizeof(ObjectCluster)));
    auto* m = static_cast<ClusterMember*>(memAlloc(kClusterBlock * sizeof(ClusterMember)));
    if (!k || !m) {
        memFree(k);
        memFree(m);
        return -2;
    }
    std::memcpy(k->box, box, sizeof box);
    k->count = 1;
    k->blocks = 1;
    k->members = m;
    m[0] = {node, 0};
    k->next = *clusters;
    *clusters = k;
    return 0;
}

ObjectCluster* renderClusterFind(ObjectCluster* list, const float box[6]) {
    for (ObjectCluster* k = list; k; k = k->next)
        if (overlaps(k->box, box)) return k;
    return nullptr;
}

void renderClusterFree(ObjectCluster** clusters) {
    for (ObjectCluster* k = *clusters; k;) {
        ObjectCluster* next = k->next;
        memFree(k->members);
        memFree(k);
        k = next;
    }
    *clusters = nullptr;
}
