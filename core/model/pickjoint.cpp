// The picks of the skeleton handles: a joint's handles, a nail's marker and
// the lines from a bone to its joints. All are world points.
#include <cstring>

#include "core/base/node.h"
#include "core/model/pick.h"
#include "core/sim/ikdraw.h"
#include "core/sim/skeleton.h"
#include "core/view/view.h"

namespace {

// Holds one record for a series of tests, so the matrix and cursor are set once and each test only
// swaps the points. The view must have an eye.
struct WorldPick {
    PickRecord rec = {};
    WorldPick(View* view, int32_t x, int32_t y) {
        pickSetObjectMatrix(&rec, view, nullptr);
        rec.cursor[0] = static_cast<int16_t>(x);
        rec.cursor[1] = static_cast<int16_t>(y);
    }
    bool point(const float* p) {
        rec.firstPoint = p;
        return pickPoint(&rec) != 0;
    }
    bool segment(const float* a, const float* b) {
        // Set on every call because successive segments need not be joined; without it the first
        // end would be taken from the segment tested before.
        rec.newPolyline = 1;
        rec.firstPoint = a;
        rec.secondPoint = b;
        return pickSegment(&rec) != 0;
    }
};

void along(const float* a, const float* v, float s, float* out) {
    for (int32_t i = 0; i < 3; ++i) out[i] = a[i] + v[i] * s;
}

// Segment i (from 1) of a closed outline of n points: point i-1 to point i,
// the last back to point 0.
bool outlineSegment(WorldPick& p, const float* pts, int32_t n, int32_t i) {
    // The remainder closes the outline: with n = 4, segment 4 runs from point 3 to point 0.
    return p.segment(pts + 3 * (i - 1), pts + 3 * (i % n));
}

}  // namespace

// Tests handles in a fixed order and returns the first hit, so the order settles overlaps:
// centres, tips, rotation shapes, translation shapes, then the lines, which start at the centres
// and would otherwise hide them.
uint16_t pickJointHandle(void* joint, View* view, int32_t x, int32_t y, uint32_t) {
    Joint* j = ikAsJoint(joint);
    if (!j || !view) return 0;
    WorldPick p(view, x, y);
    float tip1[3], tip2[3], upEnd[3];
    along(j->center1, j->z1, j->size, tip1);
    along(j->center2, j->z2, j->size, tip2);
    along(j->center2, j->up, j->size, upEnd);
    if (p.point(j->head.axes) || p.point(j->center1)) return 1;
    if ((j->dof & kIkHandle1Drawn) && p.point(tip1)) return 3;
    if ((j->dof & kIkHandle2Drawn) && p.point(tip2)) return 4;
    for (int32_t k = 0; k < 3; ++k) {
        const float* shape = ikJointLimitShape(j, kIkDofRotX + k);
        if (!shape) continue;
        const bool limits = j->dofs[kIkDofRotX + k].flags & kIkLimitsOn;
        for (int32_t i = 1; i <= kIkArcPoints; ++i) {
            if (!outlineSegment(p, shape, kIkArcPoints, i)) continue;
            // The first and last segments stand for the limits and count only when limits are on;
            // otherwise the search goes on. For k = 2 the first gives 24, the last 23 and those
            // between 25.
            if (i == 1 && limits) return uint16_t(18 + 3 * k);
            if (i == kIkArcPoints && limits) return uint16_t(17 + 3 * k);
            if (i != 1 && i != kIkArcPoints) return uint16_t(19 + 3 * k);
        }
    }
    for (int32_t k = 0; k < 3; ++k) {
        const float* shape = ikJointLimitShape(j, kIkDofTransX + k);
        if (!shape) continue;
        const bool limits = j->dofs[kIkDofTransX + k].flags & kIkLimitsOn;
        for (int32_t i = 1; i <= kIkBarPoints; ++i) {
            if (!outlineSegment(p, shape, kIkBarPoints, i)) continue;
            // Sides 1 and 3 are the limits, 2 and 4 the bar itself: for k = 1 they give 12, 11 and
            // 13. A limit side with limits off is passed over.
            if (i == 1 && limits) return uint16_t(9 + 3 * k);
            if (i == 3 && limits) return uint16_t(8 + 3 * k);
            if (i == 2 || i == 4) return uint16_t(10 + 3 * k);
        }
    }
    if ((j->dof & kIkUpPickable) && p.segment(j->center2, upEnd)) return 5;
    // Both handle lines give 7, while their tips, tested earlier, give 3 and 4.
    if ((j->dof & kIkHandle1Drawn) && p.segment(j->center1, tip1)) return 7;
    if ((j->dof & kIkHandle2Drawn) && p.segment(j->center2, tip2)) return 7;
    return 0;
}

int32_t pickNail(void* nail, View* view, int32_t x, int32_t y, uint32_t) {
    Joint* n = nodeGetClassId(nail) == kClassNail ? static_cast<Joint*>(nail) : nullptr;
    if (!n || !view) return 0;
    float tri[3][3];
    ikNailMarker(n, view->eye, tri);
    WorldPick p(view, x, y);
    // Only the three sides are tested, so a cursor inside the triangle but away from them misses.
    // The edit mode is left alone on a miss.
    if (p.segment(tri[0], tri[1]) || p.segment(tri[1], tri[2]) || p.segment(tri[2], tri[0])) {
        n->editMode = 1;
        return 1;
    }
    return 0;
}

int32_t pickJointLink(void* object, View* view, int32_t x, int32_t y, uint32_t, float* hit) {
    const float* pos = static_cast<const float*>(nodeGetAspect(object, kAspectAxes));
    if (!pos || !view) return 0;
    WorldPick p(view, x, y);
    // The first link in list order under the cursor wins, not the nearest; links to anything but a
    // joint are skipped.
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l)) {
        if (nodeGetClassId(l->joint) != kClassJoint) continue;
        if (p.segment(pos, l->joint->head.axes)) {
            // The three floats of the hit point, in world coordinates; hit may be null when only
            // the answer is wanted.
            if (hit) std::memcpy(hit, p.rec.hitPoint, 12);
            return 1;
        }
    }
    return 0;
}
