// Selection markers. A view marks the current object with a pair of
// markers: the eye's marker (its partner is set) and the object's marker
// (no partner), which follows the object's transforms and draws the glyph
// in its own view only. Holds: the two live and die together (destroying
// either destroys the other), and an eye holds at most one marker.
#include "core/base/stateids.h"
#include "core/view/marker.h"

#include <cmath>

#include "core/app/markers.h"
#include "core/base/nodegeom.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Filled by ensureClass on the first attach; a class id of 0 means it is still empty.
NodeClassRecord gMarkerClass = {};
bool gPassingOn = false;  // guards the eye's marker against re-entry

constexpr uint16_t kClassPlastiForm = 46;

SelectionMarker* asMarker(void* m) {
    return static_cast<SelectionMarker*>(m);
}

bool markable(void* node) {
    switch (nodeGetClassId(node)) {
        case kClassPolyhedron:
        case kClassGroup:
        case kClassStandaloneDeformer:
        case kClassMetaballGroup:
        case kClassPlastiForm:
            break;
        default:
            return false;
    }
    // While bit 0 of this state is clear, a node inside a metaball group is refused and the group
    // itself has to be marked. With the bit set, the class test above decides alone.
    if (svGet(kStateMetaballsRefresh) & 1) return true;
    void* group = mbFindGroup(node);
    return !group || group == node;
}

// The eye's marker of the view, or null.
SelectionMarker* eyeMarker(View* v) {
    if (!v || !v->eye) return nullptr;
    return asMarker(nodeFindChild(v->eye, kClassSelectionMarker));
}

// Each branch clears the link before it deletes the other marker, so that marker's own destroy
// finds nothing left to delete and the mutual deletion ends after one round. The object's marker
// holds no pointer to its pair and reaches it through the view's eye.
int32_t markerDestroy(void* obj) {
    SelectionMarker* m = asMarker(obj);
    if (SelectionMarker* p = m->partner) {
        m->partner = nullptr;
        (void)nodeDeleteTree(p);
    } else if (SelectionMarker* e = eyeMarker(m->markerView); e && e->partner == m) {
        e->partner = nullptr;
        (void)nodeDeleteTree(e);
    }
    return nodeDestroyDefault(obj);
}

// Bounds are inclusive: x0 == x1 still counts, while x0 > x1 means an empty rectangle, which must
// not widen the result.
void mergeRect(IRect* into, const IRect& r) {
    if (r.x0 > r.x1 || r.y0 > r.y1) return;
    if (r.x0 < into->x0) into->x0 = r.x0;
    if (r.y0 < into->y0) into->y0 = r.y0;
    if (r.x1 > into->x1) into->x1 = r.x1;
    if (r.y1 > into->y1) into->y1 = r.y1;
}

int32_t markerDraw(void* obj, DrawContext* ctx) {
    SelectionMarker* m = asMarker(obj);
    if (m->partner || !m->markerView || ctx->eye != m->markerView->eye) return 0;
    DriverInstance* d = ctx->driver;
    Polyhedron* mesh = appGetMarkerMesh(m->topLevel ? 0 : 1);
    if (!d || !mesh || !d->slots.drawMarkerMesh) return 0;
    const float* x = m->markerMatrix.m;
    // The matrix keeps its axes in columns 0-2 and the position in column 3; the mesh wants the
    // origin first, then x, y and z as triples. The mesh does not belong to one marker, so its
    // axes are rewritten before each draw.
    const float axes[12] = {x[3], x[7], x[11], x[0], x[4], x[8], x[1], x[5], x[9], x[2], x[6], x[10]};
    for (int i = 0; i < 12; ++i) mesh->head.axes[i] = axes[i];
    drvSetPen(d, ctx->highlight);
    (void)d->slots.drawMarkerMesh(ctx, mesh->edgeStrips, mesh);
    mergeRect(&ctx->screenRect, d->dirtyRect);
    return 0;
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// Normalises in place and returns the former length. A zero vector stays as it is and gives 0,
// which placeMarker tests for.
float unit(float* v) {
    const float len = std::sqrt(dot(v, v));
    if (len > 0)
        for (int i = 0; i < 3; ++i) v[i] /= len;
    return len;
}

// Where the ray p + dir t leaves the box (in the object's axes): t.
float exitDistance(const float* axes, const BBox6& box, const float* p, const float* dir) {
    float rel[3] = {p[0] - axes[0], p[1] - axes[1], p[2] - axes[2]};
    // On each axis the larger crossing is where the ray leaves that pair of faces, and the
    // smallest of these is where it leaves the box: 6, 9 and 7 give 6. If no axis has a crossing,
    // the start value survives and the result is 0.
    float t = 8e18f;
    for (int k = 0; k < 3; ++k) {
        const float* a = axes + 3 + 3 * k;
        const float q = dot(rel, a), dq = dot(dir, a);
        // A ray parallel to this pair of faces has no crossing and would divide by zero.
        if (dq == 0) continue;
        const float t0 = (box.min[k] - q) / dq, t1 = (box.max[k] - q) / dq;
        t = std::fmin(t, std::fmax(t0, t1));
    }
    return t < 8e18f ? t : 0;
}

void placeMarker(SelectionMarker* m) {
    void* obj = nodeGetParentRaw(m);
    const auto* own = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
    const float* axes = own ? own : kDefaultAxes;
    BBox6 box;
    float corners[24];
    (void)nodeGetExtent(obj, nullptr, corners, &box);
    float c[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) c[k] += corners[3 * i + k] / 8;
    float half = 0;
    for (int i = 0; i < 8; ++i) {
        float e[3] = {corners[3 * i] - c[0], corners[3 * i + 1] - c[1], corners[3 * i + 2] - c[2]};
        half = std::fmax(half, std::sqrt(dot(e, e)));
    }
    // The glyph grows more slowly than a large object: half 0.8 gives 0.4, half 7 gives (1.75 +
    // 1.25) / 3 = 1. Both formulas give 0.5 at half = 1, so the size does not jump there.
    const float s = half < 1 ? half * 0.5f : (half * 0.25f + 1.25f) / 3;

    const EyeNode* eye = m->markerView ? m->markerView->eye : nullptr;
    const float* ea = eye ? eye->head.axes : kDefaultAxes;
    float toC[3] = {c[0] - ea[0], c[1] - ea[1], c[2] - ea[2]};
    const float factor = eye && (eye->eyeFlags & kEyeParallel)
                             ? 100.0f
                             : std::sqrt(dot(toC, toC)) / std::sqrt(2.0f);
    float p[3], dir[3];
    // Up minus right has length sqrt(2), so p lies up and left of a perspective eye, as far from
    // it as the object's centre is: distance 10 gives factor 7.07 and an offset of 10.
    for (int k = 0; k < 3; ++k) p[k] = ea[k] + (ea[6 + k] - ea[3 + k]) * factor;
    for (int k = 0; k < 3; ++k) dir[k] = c[k] - p[k];
    (void)unit(dir);
    // The ray from p through the centre leaves the box on the side turned away from p; the glyph
    // sits there, pulled back by half its size.
    const float t = exitDistance(axes, box, p, dir) - s * 0.5f;

    float side[3], up[3], fwd[3];
    if (m->topLevel) {
        side[0] = dir[1];
        side[1] = -dir[0];
        side[2] = 0;  // dir x (0, 0, 1)
        // A vertical direction makes the cross product zero; the x axis then stands in so that up
        // is still defined.
        if (unit(side) == 0) side[0] = 1;
        up[0] = side[1] * dir[2] - side[2] * dir[1];
        up[1] = side[2] * dir[0] - side[0] * dir[2];
        up[2] = side[0] * dir[1] - side[1] * dir[0];
        for (int k = 0; k < 3; ++k) fwd[k] = dir[k];
    } else {
        for (int k = 0; k < 3; ++k) {
            side[k] = axes[3 + k];
            up[k] = axes[6 + k];
            fwd[k] = axes[9 + k];
        }
    }
    float* x = m->markerMatrix.m;
    for (int r = 0; r < 3; ++r) {
        x[4 * r] = side[r] * s;
        x[4 * r + 1] = up[r] * s;
        x[4 * r + 2] = fwd[r] * s;
        x[4 * r + 3] = p[r] + dir[r] * t;
    }
}

int32_t markerApplyXform(void* obj, TransformRecord* r) {
    SelectionMarker* m = asMarker(obj);
    if (m->partner) {
        if (gPassingOn) return 0;
        gPassingOn = true;
        (void)nodeApplyXform(m->partner, r);
        gPassingOn = false;
        return 0;
    }
    // The record's contents are not read: the placement is computed afresh from the object's
    // present axes and extent.
    placeMarker(m);
    return 0;
}

void ensureClass() {
    if (gMarkerClass.base.classId) return;
    nodeClassInit(&gMarkerClass, kClassSelectionMarker);
    gMarkerClass.base.aspect = nodeAspectStandard;
    gMarkerClass.base.destroy = markerDestroy;
    gMarkerClass.draw = markerDraw;
    gMarkerClass.applyXform = markerApplyXform;
}
}  // namespace

// On failure out stays null and a marker that could not be attached is deleted here. On success
// the caller still has to set partner and markerView.
int32_t markerAttach(void* node, SelectionMarker** out) {
    *out = nullptr;
    ensureClass();
    SelectionMarker* m = nullptr;
    if (int32_t rc = nodeCreate(&m, &gMarkerClass, int32_t(sizeof(SelectionMarker))); rc < 0)
        return rc;
    if (int32_t rc = nodeAttachChild(node, m); rc < 0) {
        (void)nodeDeleteTree(m);
        return rc;
    }
    m->markerMatrix = kMxIdentity;
    m->topLevel = nodeGetRoot(node) == node ? 1 : 0;
    m->head.flags |= kNodeSelected | kNodeMember;
    *out = m;
    return 0;
}

// Returns 0, or -1 when the object cannot be marked or a marker cannot be
// made.
int32_t markerCreate(void* node, View* view) {
    if (!node || !view || !view->eye || !markable(node)) return -1;
    // Deleting the old marker takes its pair along. This comes before the new pair is made, so a
    // failure below leaves the view unmarked.
    if (SelectionMarker* old = eyeMarker(view)) (void)nodeDeleteTree(old);
    SelectionMarker* atEye = nullptr;
    SelectionMarker* atObject = nullptr;
    if (markerAttach(view->eye, &atEye) < 0) return -1;
    if (markerAttach(node, &atObject) < 0) {
        (void)nodeDeleteTree(atEye);
        return -1;
    }
    atEye->markerView = atObject->markerView = view;
    atEye->partner = atObject;

    // No driver draws boxes yet; the call keeps the hook in place. The
    // mesh is the reverse of the one the draw slot picks.
    DrawContext ctx;
    drawCtxInit(&ctx, view->eye, view->driver);
    ctx.displayMode = 8;
    drvDrawBox(view->driver, &ctx, appGetMarkerMesh(atObject->topLevel ? 1 : 0));

    // An empty transform is enough for the first placement. It must follow the assignment of
    // markerView, because placeMarker reads the eye through it.
    TransformRecord none;
    xformInit(&none);
    (void)nodeApplyXform(atObject, &none);
    return 0;
}

// Returns 0.
int32_t markerDeleteAll(void* node) {
    if (!node) return 0;
    while (void* m = nodeFindChild(node, kClassSelectionMarker)) {
        // A marker that could not be deleted would be found again by the next search, so a failure
        // ends the loop.
        if (nodeDeleteTree(m) < 0) break;
    }
    return 0;
}
