// The wire figures of joints, nails, effectors and bones. Drawing a joint's
// connector is what makes its handle pickable (DoF bits 0x100, 0x200).
#include <cmath>
#include <cstring>

#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/sim/ikdraw.h"
#include "core/sim/ikpanel.h"
#include "core/sim/skeleton.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {

using Pens = int32_t[4];
// Four pens, one for each highlight level from 1 to 4. The same set colours the connector line and
// the joint's point.
constexpr Pens kPenSideSet = {17, 17, 3, 16};  // also the joint position
constexpr Pens kPenSideFree = {21, 21, 3, 16};  // also the connector tips
constexpr Pens kPenX = {19, 19, 3, 8};
constexpr Pens kPenY = {21, 21, 3, 8};
constexpr Pens kPenZ = {20, 20, 3, 8};
constexpr Pens kPenNail = {9, 9, 3, 8};
constexpr Pens kPenBone = {9, 2, 3, 16};
constexpr uint16_t kStateNavMode = 588;
// Joints and nails are skipped when either bit is set, while an effector tests kNotDrawn alone and
// so is still drawn with just 0x08 set.
constexpr uint32_t kHidden = 0x08 | 0x40;
constexpr uint32_t kNotDrawn = 0x40;

// Highlight 1 takes the first entry and 4 the last; 5 wraps back to the first. Highlight 0 leaves
// the driver's pen as it is, which ikJointDraw relies on to keep pen 0 through a whole joint.
void pen(DrawContext* req, const Pens& p) {
    if (req->highlight) drvSetPen(req->driver, p[(req->highlight - 1) & 3]);
}

// The two ends may lie in different structures, so they are copied into one packed array that the
// index list can address. An index of -1 ends the list.
void line(DrawContext* req, const float* a, const float* b) {
    float pts[2][3];
    std::memcpy(pts[0], a, 12);
    std::memcpy(pts[1], b, 12);
    static const int16_t kIdx[] = {0, 1, -1};
    (void)nodeDrawWire(req, &pts[0][0], 2, kIdx, &kMxIdentity);
}

// The list runs from index 0 back to itself, a segment of no length that marks the spot.
void point(DrawContext* req, const float* p) {
    static const int16_t kIdx[] = {0, 0, -1};
    (void)nodeDrawWire(req, p, 1, kIdx, &kMxIdentity);
}

// a + v × s.
void along(const float* a, const float* v, float s, float* out) {
    for (int32_t i = 0; i < 3; ++i) out[i] = a[i] + v[i] * s;
}

// False for a node whose parent is selected too, so selecting a whole tree doesn't bring up the
// connectors of the joints directly below a selected node.
bool selectedAlone(void* node) {
    void* parent = nodeGetParentRaw(node);
    return (nodeHeader(node)->flags & kNodeSelected) &&
           !(parent && (nodeHeader(parent)->flags & kNodeSelected));
}

bool isWire(DrawContext* req) {
    return std::strcmp(drvName(req->driver), "Wire") == 0;
}

// The points of a shape, through an index list built on the stack.
void shapeSegments(DrawContext* req, const float* pts, int32_t count, const int16_t* idx) {
    (void)nodeDrawWire(req, pts, count, idx, &kMxIdentity);
}

void drawShape(DrawContext* req, int32_t dof, const float* pts) {
    // The rotations come before the translations in the numbering of the degrees of freedom, so
    // one comparison tells an arc from a bar.
    const bool rotation = dof <= kIkDofRotZ;
    if (!rotation) {
        static const int16_t kBar[] = {0, 1, 2, 3, 0, -1};
        shapeSegments(req, pts, kIkBarPoints, kBar);
        return;
    }
    // Two entries longer than the arc: one returns to point 0 to close the outline, the other
    // holds the end mark.
    int16_t arc[kIkArcPoints + 2];
    for (int16_t i = 0; i < kIkArcPoints; ++i) arc[i] = i;
    arc[kIkArcPoints] = 0;
    arc[kIkArcPoints + 1] = -1;
    shapeSegments(req, pts, kIkArcPoints, arc);
}

// The part an edit mode 8-25 works on, drawn again.
void drawEditedPart(DrawContext* req, Joint* j) {
    const int32_t m = j->editMode;
    if (m < 8 || m > 25) return;
    const bool rotation = m >= 17;
    // Modes come in threes for each axis. Mode 12 gives 12 - 8 = 4, so axis 4 / 3 = 1 and part 4 %
    // 3 = 1, the low limit of the second translation. Mode 22 gives 5, the stiffness of the second
    // rotation.
    const int32_t dof = rotation ? kIkDofRotX + (m - 17) / 3 : kIkDofTransX + (m - 8) / 3;
    const int32_t part = (m - (rotation ? 17 : 8)) % 3;  // 0 high, 1 low, 2 stiffness
    const float* p = ikJointLimitShape(j, dof);
    if (!p) return;
    nodeDrawSetPen(req);
    if (!rotation) {
        static const int16_t kHigh[] = {2, 3, -1};
        static const int16_t kLow[] = {0, 1, -1};
        // In the bar, edge 0-1 is the low end and 2-3 the high end. The two long sides between
        // them stand for the stiffness, as two runs parted by -2.
        static const int16_t kStiff[] = {1, 2, -2, 3, 0, -1};
        shapeSegments(req, p, kIkBarPoints, part == 0 ? kHigh : part == 1 ? kLow : kStiff);
        return;
    }
    if (part == 0) {
        // Both straight edges of the arc meet at point 0: 17-0 is the high limit and 0-1 the low
        // one. The remaining points form the curve that stands for the stiffness.
        static const int16_t kHigh[] = {17, 0, -1};
        shapeSegments(req, p, kIkArcPoints, kHigh);
    } else if (part == 1) {
        static const int16_t kLow[] = {0, 1, -1};
        shapeSegments(req, p, kIkArcPoints, kLow);
    } else {
        int16_t idx[kIkArcPoints];
        // Point 0 is left out, which frees exactly one slot for the end mark.
        for (int16_t i = 1; i < kIkArcPoints; ++i) idx[i - 1] = i;
        idx[kIkArcPoints - 1] = -1;
        shapeSegments(req, p, kIkArcPoints, idx);
    }
}

// Side 1 or 2 is drawn from its centre along its z by the joint's size. A side without an object
// gets the free pens, and the tip takes the edit pen while that side's mode, 3 or 4, is active.
void drawConnector(DrawContext* req, Joint* j, int32_t k) {
    const float* c = k == 1 ? j->center1 : j->center2;
    const float* z = k == 1 ? j->z1 : j->z2;
    const void* object = k == 1 ? j->object1 : j->object2;
    float tip[3];
    along(c, z, j->size, tip);
    pen(req, object ? kPenSideSet : kPenSideFree);
    line(req, c, tip);
    if (j->editMode == (k == 1 ? 3 : 4))
        nodeDrawSetPen(req);
    else
        pen(req, kPenSideFree);
    point(req, tip);
    j->dof |= k == 1 ? kIkHandle1Drawn : kIkHandle2Drawn;
}

}  // namespace

int32_t ikJointDraw(void* obj, DrawContext* req) {
    Joint* j = static_cast<Joint*>(obj);
    // Cleared ahead of the early returns, so a joint that ends up not being drawn keeps no
    // pickable handle from an earlier draw.
    j->dof &= static_cast<uint16_t>(~(kIkHandle1Drawn | kIkHandle2Drawn | kIkUpPickable));
    const uint16_t opts = svGet(kStateIkOptions);
    if (!(opts & (kIkOptDrawJoints | kIkOptEditTool))) return 0;
    if (j->head.flags & kHidden) return 0;
    const uint16_t mode = req->highlight;
    if (!(opts & kIkOptDrawJoints) && (opts & kIkOptReselectJoints)) {
        if (!isWire(req)) return 0;
        drvSetPen(req->driver, 0);
        // With highlight 0 the later pen() calls change nothing, so the figure stays in pen 0. The
        // saved value goes back into the shared request at the end.
        req->highlight = 0;
    }
    bool c1 = false, c2 = false, upMarker = false;
    const uint16_t conn = svGet(kStateIkConnectors);
    const uint16_t nav = svGet(kStateNavMode);
    if (conn & kIkConnAll) {
        c1 = c2 = upMarker = true;
    } else if (selectedAlone(j)) {
        if (conn & kIkConnSel) {
            c1 = c2 = upMarker = true;
        } else {
            // Bit 0x80 shows both connectors, 0x200 the first alone and 0x400 the second alone.
            c1 = nav & 0x280;
            c2 = nav & 0x480;
        }
    }
    if (c1) drawConnector(req, j, 1);
    if (c2) drawConnector(req, j, 2);
    static const int32_t kOrder[kIkDofCount] = {kIkDofTransX, kIkDofTransY, kIkDofTransZ,
                                                kIkDofRotX,   kIkDofRotY,   kIkDofRotZ};
    for (int32_t dof : kOrder) {
        const float* p = (j->dof & ikDofBit(dof)) ? ikJointLimitShape(j, dof) : nullptr;
        if (p) {
            const int32_t axis = dof <= kIkDofRotZ ? dof : dof - kIkDofTransX;
            pen(req, axis == 0 ? kPenX : axis == 1 ? kPenY : kPenZ);
            drawShape(req, dof, p);
        }
        // Tied to the last turn of the loop but not to the RotZ bit, so the up line appears even
        // when that rotation isn't free.
        if (dof == kIkDofRotZ && upMarker) {
            float end[3];
            along(j->centre, j->up, 0.6f * j->size, end);
            pen(req, kPenZ);
            line(req, j->centre, end);
        }
    }
    if (j->editMode == 1)
        nodeDrawSetPen(req);
    else
        pen(req, kPenSideSet);
    point(req, j->head.axes);
    if (!nodeGetParentRaw(j) && req->afterDraw)
        req->afterDraw(j, &req->screenRect, req->afterDrawArgument);
    drawEditedPart(req, j);
    req->highlight = mode;
    return 0;
}

void ikNailMarker(const Joint* n, const EyeNode* eye, float out[3][3]) {
    const float* ez = eye ? eye->head.axes + 9 : nullptr;
    float w[3] = {0, 0, 0};
    if (ez) {
        // When the eye looks almost along the nail, the cross product shrinks to nothing and the
        // marker would lose its width, so another axis of the eye gives the direction.
        if (std::fabs(mxDProdVec3f(ez, n->z1)) > 0.99f)
            std::memcpy(w, eye->head.axes + 3, 12);
        else
            mxXProdVec3f(ez, n->z1, w);
    }
    mxMulScalar3f(0.05f * n->size, w);
    float b[3];
    // The base lies 0.6 of the size behind the apex, and each corner 0.05 of the size to the side
    // at most: for size 10, 6 back and up to 0.5 out. Without an eye, w stays zero and both
    // corners coincide.
    along(n->center1, n->z1, -0.6f * n->size, b);
    std::memcpy(out[0], n->center1, 12);
    for (int32_t i = 0; i < 3; ++i) {
        out[1][i] = b[i] + w[i];
        out[2][i] = b[i] - w[i];
    }
}

int32_t ikNailDraw(void* obj, DrawContext* req) {
    Joint* n = static_cast<Joint*>(obj);
    if (n->head.flags & kHidden) return 0;
    if (svGet(kStateIkOptions) & kIkOptReselectNails) {
        if (!isWire(req)) return 0;
        drvSetPen(req->driver, 0);
    } else if (selectedAlone(n)) {
        drvSetPen(req->driver, 2);
    } else {
        pen(req, kPenNail);
    }
    float tri[3][3];
    ikNailMarker(n, req->eye, tri);
    static const int16_t kIdx[] = {0, 1, 2, 0, -1};
    (void)nodeDrawWire(req, &tri[0][0], 3, kIdx, &kMxIdentity);
    return 0;
}

int32_t ikEffectorDraw(void* obj, DrawContext* req) {
    Joint* e = static_cast<Joint*>(obj);
    if ((e->head.flags & kNotDrawn) || !(svGet(kStateIkOptions) & kIkOptDrawEffector)) return 0;
    float end[3];
    // The length is a fixed 1.0, independent of the effector's size.
    along(e->center1, e->z1, 1.0f, end);
    drvSetPen(req->driver, 17);
    line(req, e->center1, end);
    return 0;
}

int32_t ikBoneDraw(void* obj, DrawContext* req) {
    pen(req, kPenBone);
    const float* pos = nodeHeader(obj)->axes;
    // Draws a spoke from the bone's position to the centre of each linked joint, passing over
    // links that have no joint.
    for (JointLink* l = ikFirstLink(obj); l; l = ikNextLink(l))
        if (l->joint) line(req, pos, l->joint->centre);
    if (req->afterDraw && !nodeFindChild(obj, kClassPolyhedron))
        req->afterDraw(obj, &req->screenRect, req->afterDrawArgument);
    return 0;
}
