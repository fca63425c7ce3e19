// Extent and the default transform slot; see nodegeom.h.
#include "core/base/nodegeom.h"

#include <cstring>

#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/xform.h"

int32_t nodeGetExtent(void* obj, const float* axes, float* corners, BBox6* box) {
    // A caller's axes replace the object's own, and axes stay null when the class answers null for
    // that aspect.
    if (!axes) axes = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
    BBox6 b;
    bboxInit(&b);
    Mx34 toAxes, fromAxes;
    if (axes && mxMakeRotAboutCenter3f(axes, axes + 3, &toAxes, &fromAxes, 1) == 2) {
        (void)nodeGetBBox(obj, &toAxes, &b);
        if (corners) {
            // The corners come from a clamped copy, so b keeps its empty axes inverted until the
            // final clamp.
            BBox6 c = b;
            for (int i = 0; i < 3; ++i)
                if (c.max[i] - c.min[i] < 0) c.min[i] = c.max[i] = 0;
            bboxCorners(&c, corners);
            // The corners were built in the axes' frame, so fromAxes takes them back to world
            // space.
            mxTransformVecs3f(corners, corners, &fromAxes, 8);
        }
    } else {
        (void)nodeGetBBox(obj, nullptr, &b);
        if (corners) {
            BBox6 c = b;
            for (int i = 0; i < 3; ++i)
                if (c.max[i] - c.min[i] < 0) c.min[i] = c.max[i] = 0;
            bboxCorners(&c, corners);
        }
        // Without the rotation the box stays world-aligned and only becomes relative to the axes'
        // position: 4..6 with the position at 5 gives -1..1. The corners, taken before this shift,
        // stay in world space.
        if (axes)
            for (int i = 0; i < 3; ++i) {
                b.min[i] -= axes[i];
                b.max[i] -= axes[i];
            }
    }
    for (int i = 0; i < 3; ++i)
        if (b.max[i] - b.min[i] < 0) b.min[i] = b.max[i] = 0;
    if (box) *box = b;
    return 0;
}

int32_t nodeApplyXformDefault(void* obj, TransformRecord* r) {
    float* axes = static_cast<float*>(nodeGetAspect(obj, kAspectAxes));
    Mx34* m = static_cast<Mx34*>(nodeGetAspect(obj, kAspectXform));
    // Rotate or scale wins over translate when both bits are set.
    if (r->kind & (kXformRotate | kXformScale)) {
        if (axes) {
            mxRotateAxes3f(&r->s, axes + 3, axes + 3);
            mxTransformPoint3f(axes, axes, &r->s);
        }
        if (m) mxComposeInPlace3f(m, &r->s);
    } else if (r->kind & kXformTranslate) {
        // Elements 3, 7 and 11 are the translation column of the row-major 3x4 matrix; the axis
        // directions stay unchanged.
        float t[3] = {r->s.m[3], r->s.m[7], r->s.m[11]};
        if (axes)
            for (int i = 0; i < 3; ++i) axes[i] += t[i];
        if (m) mxAddMxTranslation3f(m, t);
    }
    return 0;
}
