// Nodes through the extension interface: names and copies, axes and
// matrices, moves, turns and sizes that record their keys, visibility, the
// selection and the current object, and the glue commands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/ext/api.h"
#include "core/model/erase.h"
#include "core/model/glue.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/xformtree.h"
#include "core/sim/phys.h"
#include "core/view/infopanel.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kClassPath = 34;
constexpr uint16_t kClassPhysAttr = 47;
constexpr int32_t kKeyRotate = 2, kKeyMove = 3, kKeyScale = 4, kKeyInvisible = 27;
// Both bits are set and cleared together, though vlxMNodeIsVisible looks at kNodeHidden alone.
constexpr uint32_t kHideFlags = kNodeHidden | kNodeClassFlag40;

// The API type numbers are nested ranges: whatever passes isMNode with a type above 200 passes
// this test too.
bool isGNode(void* o) {
    return apiTypeOf(o) > 100;
}
bool isMNode(void* o) {
    return apiTypeOf(o) > 200;
}
// Points at the node's own twelve floats, not at a copy: the position in 0 to 2, then the X, Y and
// Z axes with three floats each. Writing through it changes the node.
float* axesOf(void* o) {
    return static_cast<float*>(nodeGetAspect(o, kAspectAxes));
}

// Applies the record to the node's tree and records keys of the type.
int32_t applyAndKey(void* node, TransformRecord* r, int32_t keyType, bool refreshInfo) {
    (void)nodeApplyXformTree(node, r, kWalkAll);
    // The key is recorded after the transform, so that it catches the new state. Its result is
    // what the caller gets; that of the transform is dropped.
    const int32_t rc = animAutoKey(node, keyType);
    // The panel shows the current object, so it is refreshed only when that is the node that
    // changed.
    if (refreshInfo && node == selGetCurrobj()) infoShowTransform();
    return rc;
}

// The stored axes lie one after another, while the matrix wants them as columns with the position
// in the fourth. For row 2 and column 1, m[9] takes a[8], the z part of the Y axis.
void pureTransform(void* o, Mx34* out) {
    const float* a = axesOf(o);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out->m[4 * r + c] = a[3 + 3 * c + r];
        out->m[4 * r + 3] = a[r];
    }
}

// The extent of the node's tree along its own axes: max - min per axis.
void sizeOf(void* o, float* out) {
    BBox6 box;
    float corners[24];
    (void)nodeGetExtent(o, axesOf(o), corners, &box);
    for (int i = 0; i < 3; ++i) out[i] = box.max[i] - box.min[i];
}

// Gathers up to three scalings in one record and applies it once, so one change records one key.
// The axis bits are 1, 2 and 4, and factors of exactly 1 add nothing. Mode 1 scales about the
// node's position along its own axes, any other mode about the world origin.
int32_t scaleSteps(void* node, const float* f, int mode, int32_t keyType, bool info) {
    TransformRecord r;
    xformInit(&r);
    const float* a = axesOf(node);
    static const float kOrigin[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (f[i] != 1.0f)
            xformScale(&r, mode == 1 ? a : kOrigin, mode == 1 ? a + 3 : nullptr,
                       static_cast<int16_t>(1 << i), f[i]);
    return applyAndKey(node, &r, keyType, info);
}

// The node's glue partner: a GNode other than the current one, the current
// one a GNode too.
void* gluePartner(vlxGNODE* node) {
    void* n = apiObj(node);
    void* cur = selGetCurrobj();
    // The current object cannot be glued to itself, and both sides must be GNodes. Null tells the
    // group commands to stop before anything changes.
    return cur && isGNode(cur) && isGNode(n) && n != cur ? n : nullptr;
}

}  // namespace

extern "C" {

int vlxGNodeGetName(vlxGNODE* node, char* buffer, int size) {
    void* o = apiObj(node);
    if (!isGNode(o) || !buffer || size < 1) return 0;
    const int32_t n = nodeGetName(o, buffer, size);
    return n > 0 ? n : 0;
}
int vlxGNodeSetName(vlxGNODE* node, const char* name) {
    void* o = apiObj(node);
    if (!isGNode(o) || !name) return -4;
    const int32_t rc = nodeSetName(o, name, 0);
    // Any result other than 0 counts as a refusal, and the panel is then not refreshed.
    if (rc) return rc;
    infoRefreshObject(1);
    return 0;
}
int vlxGNodeCopy(vlxGNODE* node, vlxGNODE** out) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out) return -4;
    // Starts as null because *out is written even when the copy fails.
    void* copy = nullptr;
    const int32_t rc = nodeCopyTree(o, &copy, nullptr, kWalkAll);
    *out = apiHandle<vlxGNODE>(copy);
    return rc;
}
void vlxSobjDelete(vlxSOBJ* obj) {
    void* o = apiObj(obj);
    if (!o) return;
    // The current object is erased through the selection code, so that the selection does not go
    // on pointing at a deleted node.
    if (o == selGetCurrobj()) {
        (void)selEraseCurrobj(1, 1);
        return;
    }
    // Must come before the deletion, because the test whether the node is in the scene needs the
    // node. Nodes outside the scene do not mark it as changed.
    if (isGNode(o) && vlxIsGNodeInScene(apiHandle<vlxGNODE>(o))) fileMarkSceneChanged(1);
    (void)nodeDeleteTree(o);
}

float* vlxGNodeGetAxesPosition(vlxGNODE* node, float* out3) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out3) return nullptr;
    std::memcpy(out3, axesOf(o), 3 * sizeof(float));
    return out3;
}
float* vlxGNodeGetLocation(vlxGNODE* node, float* out3) {
    return vlxGNodeGetAxesPosition(node, out3);
}
float* vlxGNodeGetAxesOrientation(vlxGNODE* node, float* out9) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out9) return nullptr;
    std::memcpy(out9, axesOf(o) + 3, 9 * sizeof(float));
    return out9;
}
// Builds the matrix from the axes alone. vlxGNodeGetTransform instead returns the node's stored
// transform, and null when it has none.
float* vlxGNodeGetPureTransform(vlxGNODE* node, float* out12) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out12) return nullptr;
    Mx34 m;
    pureTransform(o, &m);
    std::memcpy(out12, m.m, sizeof m.m);
    return out12;
}
float* vlxGNodeGetTransform(vlxGNODE* node, float* out12) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out12) return nullptr;
    const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(o, kAspectXform));
    if (!m) return nullptr;
    std::memcpy(out12, m->m, sizeof m->m);
    return out12;
}
// Reverses the table in vlxGNodeSetRotation: there o[6] is -sin y, o[3] and o[0] are sin z and cos
// z times cos y, and o[7] and o[8] are sin x and cos x times cos y.
float* vlxGNodeGetRotation(vlxGNODE* node, float* degrees3) {
    void* n = apiObj(node);
    if (!isGNode(n) || !degrees3) return nullptr;
    const float* o = axesOf(n) + 3;
    const double ry = std::asin(-double(o[6]));
    const double c = std::cos(ry);
    double rx, rz;
    // With y at a quarter turn the cosine vanishes, and the divisions below would have nothing to
    // work with. The x and z turns then share one line and cannot be told apart, so z is set to 0
    // and x takes the whole turn.
    if (c > -0.000001 && c < 0.000001) {
        rz = 0;
        rx = std::atan2(double(o[1]), double(o[4]));
    } else {
        rz = std::atan2(o[3] / c, o[0] / c);
        rx = std::atan2(o[7] / c, o[8] / c);
    }
    degrees3[0] = static_cast<float>(rx * 57.29577951307855);
    degrees3[1] = static_cast<float>(ry * 57.29577951307855);
    degrees3[2] = static_cast<float>(rz * 57.29577951307855);
    return degrees3;
}
float* vlxGNodeGetSize(vlxGNODE* node, float* out3) {
    void* o = apiObj(node);
    if (!isGNode(o) || !out3) return nullptr;
    sizeOf(o, out3);
    return out3;
}
int vlxGNodeGetBBox(vlxGNODE* node, float* box6) {
    void* o = apiObj(node);
    // Nodes of class kClassPath have no box to give here and get the same -4 as bad arguments.
    if (!box6 || !isGNode(o) || nodeGetClassId(o) == kClassPath) return -4;
    BBox6 box;
    const int32_t rc = nodeGetBBox(o, nullptr, &box);
    std::memcpy(box6, &box, sizeof box);
    return rc;
}

int vlxGNodeSetLocation(vlxGNODE* node, const float* point) {
    void* o = apiObj(node);
    if (!isGNode(o) || !point) return 0;
    const float* a = axesOf(o);
    // The target is turned into a move from the present position: from (1, 2, 3) to (5, 2, 0) the
    // vector is (4, 0, -3).
    const float v[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, v, nullptr);
    return applyAndKey(o, &r, kKeyMove, true);
}
int vlxGNodeSetRotation(vlxGNODE* node, float x, float y, float z) {
    void* o = apiObj(node);
    if (!isGNode(o)) return 0;
    const double k = 0.017453292;
    const double cx = std::cos(x * k), sx = std::sin(x * k), cy = std::cos(y * k),
                 sy = std::sin(y * k), cz = std::cos(z * k), sz = std::sin(z * k);
    // Turns about x, then y, then z, multiplied out, with each group of three read as one axis.
    // For z = 90 alone the first group is (0, -1, 0), the new X axis. The sign of the turn is
    // already in the table, so no angle is negated here.
    const double rows[9] = {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
                            sz * cy, cz * cx + sz * sy * sx, sz * sy * cx - cz * sx,
                            -sy,     sx * cy,                cx * cy};
    float target[9];
    for (int i = 0; i < 9; ++i) target[i] = static_cast<float>(rows[i]);
    const float* a = axesOf(o);
    TransformRecord r, next;
    xformInit(&r);
    // Both records use the node's present position, so they differ only in orientation. Combining
    // one with the inverse of the other leaves the turn from the old axes to the new ones, which
    // can be applied to the whole tree.
    xformFromAxes(&r, a, a + 3, 0);
    xformInit(&next);
    xformFromAxes(&next, a, target, 0);
    // If the records cannot be combined, the node stays as it was and no key is recorded.
    if (xformComposeInverse(&r, &next) < 0) return 0;
    return applyAndKey(o, &r, kKeyRotate, true);
}
int vlxGNodeSetSize(vlxGNODE* node, float x, float y, float z) {
    void* o = apiObj(node);
    if (!isGNode(o)) return 0;
    float size[3];
    sizeOf(o, size);
    // Each factor is wanted size over present size: an extent of 2 and a wish of 5 give 2.5.
    const float want[3] = {x, y, z};
    float f[3];
    // A flat axis cannot be sized: it keeps its extent.
    for (int i = 0; i < 3; ++i) f[i] = size[i] != 0 ? want[i] / size[i] : 1.0f;
    const uint16_t cls = nodeGetClassId(o);
    // Cameras and lights are scaled evenly by a single factor taken from x and y, and growth is
    // looked at first: 1.5 and 1.2 give 1.5 on all axes, 0.5 and 0.8 give 0.5. Within one percent
    // of 1, x and y snap to 1 and only z keeps its own factor.
    if (cls == kClassCamera || cls == kClassLight) {
        if (f[0] > 1.01f || f[1] > 1.01f) {
            f[0] = f[1] = f[2] = std::max(f[0], f[1]);
        } else if (f[0] < 0.99f || f[1] < 0.99f) {
            f[0] = f[1] = f[2] = std::min(f[0], f[1]);
        } else {
            f[0] = f[1] = 1.0f;
        }
    }
    // Mode 1 fits the measurement: sizeOf took the extents along the node's own axes, so the
    // factors must act along the same ones.
    return scaleSteps(o, f, 1, kKeyScale, true);
}
int vlxGNodeTranslate(vlxGNODE* node, const float* vector, int ownAxes) {
    void* o = apiObj(node);
    if (!isGNode(o) || !vector) return 0;
    // A zero move returns early, so that it records no key.
    if (vector[0] == 0 && vector[1] == 0 && vector[2] == 0) return 0;
    TransformRecord r;
    xformInit(&r);
    // With ownAxes the vector is counted along the node's own axes; null leaves it in world
    // directions.
    xformTranslate(&r, vector, ownAxes ? axesOf(o) + 3 : nullptr);
    return applyAndKey(o, &r, kKeyMove, false);
}
int vlxGNodeRotate(vlxGNODE* node, const float* point, const float* axis, float angle, int mode) {
    void* o = apiObj(node);
    if (!isGNode(o) || !point || !axis) return 0;
    if (angle == 0) return 0;
    float p[3] = {point[0], point[1], point[2]};
    float d[3] = {axis[0], axis[1], axis[2]};
    // In mode 1 the point and the axis are given in the node's own coordinates and are brought
    // into the world's. Only the point gets the position added, as the axis is a direction. For an
    // unturned node at (10, 0, 0), the point (1, 0, 0) becomes (11, 0, 0) and the axis (0, 0, 1)
    // stays.
    if (mode == 1) {
        Mx34 m;
        pureTransform(o, &m);
        for (int r = 0; r < 3; ++r) {
            p[r] = m.m[4 * r] * point[0] + m.m[4 * r + 1] * point[1] + m.m[4 * r + 2] * point[2] +
                   m.m[4 * r + 3];
            d[r] = m.m[4 * r] * axis[0] + m.m[4 * r + 1] * axis[1] + m.m[4 * r + 2] * axis[2];
        }
    }
    TransformRecord r;
    xformInit(&r);
    // The sign changes because the interface's angles run opposite to the core's.
    xformRotate(&r, p, d, -angle);
    return applyAndKey(o, &r, kKeyRotate, false);
}
int vlxGNodeScale(vlxGNODE* node, float x, float y, float z, int mode) {
    void* o = apiObj(node);
    if (!isGNode(o)) return 0;
    // A single zero factor refuses the whole call, since it would flatten the node for good. Three
    // factors of 1 change nothing and record no key.
    if ((x == 1.0f && y == 1.0f && z == 1.0f) || x == 0 || y == 0 || z == 0) return 0;
    const float f[3] = {x, y, z};
    return scaleSteps(o, f, mode, kKeyScale, false);
}
int vlxGNodeScaleUniform(vlxGNODE* node, float factor, int mode) {
    void* o = apiObj(node);
    if (!isGNode(o)) return 0;
    if (factor == 1.0f || factor == 0) return 0;
    const float* a = axesOf(o);
    static const float kOrigin[3] = {0, 0, 0};
    TransformRecord r;
    xformInit(&r);
    // The mask 7 is 1 + 2 + 4, so all three axes are scaled in one step.
    xformScale(&r, mode == 1 ? a : kOrigin, mode == 1 ? a + 3 : nullptr, 7, factor);
    return applyAndKey(o, &r, kKeyScale, false);
}

int vlxMNodeIsVisible(vlxMNODE* node) {
    void* o = apiObj(node);
    return isMNode(o) && !(nodeHeader(o)->flags & kNodeHidden);
}
// Clears the hide flags through the whole tree and then records the key, so the key sees the new
// state. vlxMNodeSetInvisible mirrors it.
int vlxMNodeSetVisible(vlxMNODE* node) {
    void* o = apiObj(node);
    if (!isMNode(o)) return 0;
    (void)nodeSetFlagsTree(o, kWalkAll, 0, kHideFlags);
    return animAutoKey(o, kKeyInvisible);
}
int vlxMNodeSetInvisible(vlxMNODE* node) {
    void* o = apiObj(node);
    if (!isMNode(o)) return 0;
    (void)nodeSetFlagsTree(o, kWalkAll, kHideFlags, kHideFlags);
    return animAutoKey(o, kKeyInvisible);
}
int vlxMNodeAreAxesVisible(vlxMNODE* node) {
    void* o = apiObj(node);
    return isMNode(o) && nodeFindChild(o, kClassAxes) != nullptr;
}
// Moves only the axes, without a transform, so the geometry stays where it is.
int vlxMNodeSetAxesPosition(vlxMNODE* node, const float* point) {
    void* o = apiObj(node);
    if (!isMNode(o) || !point) return 0;
    std::memcpy(axesOf(o), point, 3 * sizeof(float));
    int32_t rc = 0;
    if (void* ax = nodeFindChild(o, kClassAxes)) {
        // Shown axes are a child node with axes of its own, which must be given the same position
        // or the display would drift from the node. The base is captured after the node's axes
        // change and before the child's do.
        rc = animCaptureBase(o);
        std::memcpy(axesOf(ax), point, 3 * sizeof(float));
    }
    // The centre of gravity of a physics attribute follows the axes position.
    // vlxMNodeSetAxesOrientation has no such step, because turning the axes does not move that
    // point.
    if (void* phys = nodeFindChild(o, kClassPhysAttr)) physSetCenterOfGravity(phys, point);
    return rc;
}
int vlxMNodeSetAxesOrientation(vlxMNODE* node, const float* orientation9) {
    void* o = apiObj(node);
    if (!isMNode(o) || !orientation9) return 0;
    std::memcpy(axesOf(o) + 3, orientation9, 9 * sizeof(float));
    int32_t rc = 0;
    if (void* ax = nodeFindChild(o, kClassAxes)) {
        rc = animCaptureBase(o);
        std::memcpy(axesOf(ax) + 3, orientation9, 9 * sizeof(float));
    }
    return rc;
}
int vlxCurrobjToggleAxes(void) {
    return axesEditCurrent(1);
}

vlxSOBJ* vlxGetCurrentSelection(void) {
    return apiHandle<vlxSOBJ>(selGetCurrobj());
}
int vlxIsSelected(vlxSOBJ* obj) {
    return obj ? selIsSelected(apiObj(obj)) : 0;
}
int vlxSelectSobj(vlxSOBJ* obj, int mode, int add) {
    // Null passes this test on purpose of the condition's first half and goes on to selSetCurrobj
    // as no object. An object that cannot be selected also returns 0, so ask vlxIsSelected to
    // learn the outcome.
    if (obj && !vlxIsSelectable(obj)) return 0;
    // Modes other than 0, 1 and 2 count as 0. Adding to the selection is marked by 128 on top, so
    // mode 2 with add gives 130.
    uint16_t how = mode >= 0 && mode <= 2 ? static_cast<uint16_t>(mode) : 0;
    if (add) how = static_cast<uint16_t>(how + 128);
    selSetCurrobj(apiObj(obj), kWalkAll, how);
    return 0;
}
int vlxSelectDown(void) {
    return selDown(1);
}
int vlxSelectUp(void) {
    return selUp(1);
}
int vlxSelectNext(void) {
    return selNext(1);
}
int vlxSelectPrev(void) {
    return selPrev(1);
}
int vlxCurrobjReplace(vlxGNODE* node, int flag) {
    void* n = apiObj(node);
    if (!isGNode(n)) return 0;
    // Fetched before the replacement, because afterwards the current object is the new node. The
    // old one is deleted only once the replacement has succeeded; on failure it stays.
    void* old = selGetCurrobj();
    const int32_t rc = selReplaceCurrobj(n, flag ? int8_t(-128) : int8_t(0));
    if (rc < 0) return rc;
    return old ? nodeDeleteTree(old) : rc;
}
int vlxCurrobjCopy(void) {
    return sceneCopyCurrentObject();
}
int vlxCurrobjDraw(void) {
    viewsRedrawCurrent();
    return 0;
}
int vlxGNodeDraw(vlxGNODE* node) {
    void* n = apiObj(node);
    if (!isGNode(n)) return 0;
    void* remembered = nullptr;
    // The redraw works on the current selection, so a node outside it is added for the moment and
    // the former current object is selected again afterwards. If nothing was current before, there
    // is nothing to go back to and the node stays selected.
    if (!selIsSelected(n)) {
        remembered = selGetCurrobj();
        vlxSelectSobj(apiHandle<vlxSOBJ>(n), 0, 1);
    }
    viewsRedrawCurrent();
    if (remembered) vlxSelectSobj(apiHandle<vlxSOBJ>(remembered), 0, 0);
    return 0;
}
int vlxCurrobjPhrender(void) {
    // Without a main view nothing is rendered, and the result is still 0.
    if (View* v = viewMain()) viewsRenderArea(v, nullptr);
    return 0;
}

vlxGNODE* vlxGroupNewWithCurrobj(vlxGNODE* node) {
    void* n = gluePartner(node);
    if (!n) return nullptr;
    selGlueAsChild(n);
    // The current object is asked for again after the gluing, since that is what the selection
    // code leaves current, and may differ from the one before.
    return apiHandle<vlxGNODE>(selGetCurrobj());
}
vlxGNODE* vlxGroupAtCurrobj(vlxGNODE* node) {
    void* n = gluePartner(node);
    if (!n) return nullptr;
    selGlueAsSibling(n);
    return apiHandle<vlxGNODE>(selGetCurrobj());
}
vlxGNODE* vlxGroupRemoveCurrobj(void) {
    void* cur = selGetCurrobj();
    if (!cur) return nullptr;
    void* parent = nodeGetParentRaw(cur);
    // An object directly under the scene, or without a parent, is in no group and cannot be taken
    // out of one.
    if (!parent || nodeGetClassId(parent) == kClassScene) return nullptr;
    if (static_cast<int32_t>(selGroupRemoveCurrobj(1)) <= 0) return nullptr;
    // The parent noted before the removal is compared with the present one. If the object still
    // hangs under it, that parent is returned, otherwise the object itself. The old pointer is not
    // followed, so it does not matter whether the group outlived the removal.
    return apiHandle<vlxGNODE>(nodeGetParentRaw(cur) == parent ? parent : cur);
}

}  // extern "C"
