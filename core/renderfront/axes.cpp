// What crosses from the modeller's axes to the renderer's: points,
// directions, boxes and matrices with y and z exchanged, matrices laid out
// for row vectors (translation in the fourth row); and the depth fit that
// keeps the eye of an axis view outside the scene.
#include <algorithm>

#include "core/base/bbox.h"
#include "core/base/node.h"
#include "core/renderfront/render.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"

void mxToRender44(const Mx34* mx, float out[16]) {
    const float* m = mx->m;  // row r: m[4r], m[4r + 1], m[4r + 2], translation m[4r + 3]
    const float rows[16] = {m[0], m[8], m[4], 0, m[2], m[10], m[6], 0,
                            m[1], m[9], m[5], 0, m[3], m[11], m[7], 1};
    std::copy(rows, rows + 16, out);
}

void mxUniformScale44(float s, float out[16]) {
    const float rows[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    std::copy(rows, rows + 16, out);
}

void vecToRender(const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = z;
    out[2] = y;
}

void vecToRenderScaled(const float in[3], float out[3], float s) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = s * x;
    out[1] = s * z;
    out[2] = s * y;
}

bool renderObjectBound(void* object, float out[6]) {
    auto* p = static_cast<Polyhedron*>(object);
    const BBox6* local = polyhGetBBox(p);
    if (!local) return false;
    BBox6 world;
    bboxTransform(local, &world, &p->head.xform);
    vecToRender(world.min, out);
    vecToRender(world.max, out + 3);
    return true;
}

namespace {
constexpr uint32_t kSkipFlags = kNodeHidden | kNodeClassFlag40;

// Widens max by the world box of the node and its descendants.
void fitMaxima(void* node, float max[3]) {
    if (nodeHeader(node)->flags & kSkipFlags) return;
    BBox6 box;
    bboxInit(&box);
    const uint16_t cls = nodeGetClassId(node);
    if (cls == kClassPolyhedron || cls == kClassStandaloneDeformer) {
        (void)polyhBBoxSlot(node, nullptr, &box);
    } else {
        (void)nodeGetBBox(node, nullptr, &box);
    }
    if (box.min[0] <= box.max[0])
        for (int k = 0; k < 3; ++k) max[k] = std::max(max[k], box.max[k]);
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) fitMaxima(c, max);
}
}  // namespace

void renderFitViewDepth(View* view) {
    if (!view || !view->eye || !(view->eye->eyeFlags & kEyeParallel)) return;
    const uint16_t id = view->id;
    if (id < 1 || id > 3) return;
    void* scene = *sceneLiveHolder();
    float max[3] = {0, 0, 0};
    if (scene)
        for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) fitMaxima(c, max);
    float* position = view->eye->head.axes;
    const int axis = id == 1 ? 2 : (id == 2 ? 1 : 0);
    position[axis] = 1 + max[axis];
    view->eye->eyeFlags |= kEyeBasisStale;
    if (view->driver) eyeUpdateProjection(view->driver, view->eye);
}
