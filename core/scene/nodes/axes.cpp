// Axes node; see axes.h. The glyph matrix holds the glyph's size (a
// uniform scale) and the moves the glyph made; the object's own axes are
// the parent's while flag 2 is set.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/model/erase.h"
#include "core/scene/nodes/axes.h"

#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/sim/phys.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/matrix.h"
#include "core/view/nodedraw.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/scene/nodes/frame.h"
#include "core/scene/nodes/group.h"
#include "core/view/redraw.h"

namespace {
// Provides a node that shows and edits the local axes of its parent. Axes are twelve floats, the
// origin followed by three direction vectors, and while the node follows its parent, requests for
// them lead to the parent's own array. Transforms therefore either move the parent's axes, when
// only this node is selected, or just keep the node in step. Drawing takes its lengths from the
// glyph matrix, and the two commands at the end find or create the node under the current object
// and select it.
NodeClassRecord gAxesClass = {};
constexpr char kAxesName[] = "(Axes)";

AxesNode* asAxes(void* a) {
    return static_cast<AxesNode*>(a);
}
bool follows(void* a) {
    return nodeHeader(a)->flags & kNodeMember;
}

// The pointer is writable, and while the node follows it leads into the parent's data: a write
// through it changes the parent. A parent without axes makes the node fall back on its own.
float* ownOrParentAxes(void* obj) {
    if (follows(obj)) {
        if (float* p = static_cast<float*>(nodeGetAspect(nodeGetParentRaw(obj), kAspectAxes)))
            return p;
    }
    return asAxes(obj)->head.axes;
}

void* axesAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectAxes:
            return ownOrParentAxes(obj);
        case kAspectXform:
            return &asAxes(obj)->head.xform;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{32});
        case kAspectUnits:
            return &asAxes(obj)->head.units;
        default:
            return nullptr;
    }
}

// Decides the following state anew at each change of parent: set under a parent that has axes,
// cleared under one without and on detaching with a null parent.
void* axesSetParent(void* obj, void* parent) {
    NodeHeader* h = nodeHeader(obj);
    if (parent && nodeGetAspect(parent, kAspectAxes))
        h->flags |= kNodeMember;
    else
        h->flags &= ~kNodeMember;
    h->parent = parent;
    return parent;
}

int32_t axesDuplicate(void* obj, void** out) {
    int32_t rc = axesCreate(out);
    if (rc < 0) return rc;
    AxesNode* s = asAxes(obj);
    AxesNode* d = asAxes(*out);
    d->nameNumber = s->nameNumber;
    std::memcpy(d->head.axes, s->head.axes, sizeof d->head.axes);
    d->head.xform = s->head.xform;
    d->glyph = s->glyph;
    // Only the following bit is taken from the source; the other flags stay as creation set them.
    d->head.flags = (d->head.flags & ~kNodeMember) | (s->head.flags & kNodeMember);
    return 0;
}

// The text is fixed, so a set stores the number alone and ignores the text. A compare needs the
// same number and a zero second value before the text is looked at.
int32_t axesNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    AxesNode* a = asAxes(obj);
    switch (op) {
        case kNameOpGet:
            ref->text = const_cast<char*>(kAxesName);
            ref->number = a->nameNumber;
            ref->second = 0;
            return 1;
        case kNameOpSet:
            a->nameNumber = ref->number;
            return 0;
        case kNameOpCompare: {
            if (ref->second != 0 || ref->number != a->nameNumber) return -1;
            int c = std::strcmp(ref->text ? ref->text : "", kAxesName);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default:
            return nodeNameOpDefault(obj, op, ref);
    }
}

int32_t axesDrawSlot(void* obj, DrawContext* req) {
    AxesNode* a = asAxes(obj);
    if (req->highlight) nodeDrawSetPen(req);
    // Refreshes the node's own copy, so that it holds the parent's latest axes if the node stops
    // following.
    if (follows(obj)) {
        if (const float* p =
                static_cast<const float*>(nodeGetAspect(nodeGetParentRaw(obj), kAspectAxes)))
            std::memcpy(a->head.axes, p, sizeof a->head.axes);
    }
    // Each arm's length is measured between its transformed ends. With a glyph scale of 2, an
    // identity xform and unit directions all three lengths are 2. Only lengths are passed on, so
    // moves held in the glyph matrix do not shift the drawing away from the axes' origin.
    Mx34 m;
    mxCompose3f(&a->glyph, &a->head.xform, &m);
    float c[3], lengths[3];
    mxTransformPoint3f(a->head.axes, c, &m);
    for (int i = 0; i < 3; ++i) {
        float e[3], te[3];
        mxAddVecInto3f(a->head.axes, a->head.axes + 3 + 3 * i, e);
        mxTransformPoint3f(e, te, &m);
        lengths[i] = mxDistanceToPoint3f(te, c);
    }
    axesDraw(req, a->head.axes, lengths);
    return 0;
}

void ensureClass() {
    if (gAxesClass.base.classId) return;
    nodeClassInit(&gAxesClass, kClassAxes);
    gAxesClass.base.aspect = axesAspect;
    gAxesClass.base.setParent = axesSetParent;
    gAxesClass.base.duplicate = axesDuplicate;
    gAxesClass.base.nameOp = axesNameOp;
    gAxesClass.base.serialize = axesSerialize;
    gAxesClass.draw = axesDrawSlot;
    gAxesClass.applyXform = axesApplyXform;
}

// Creates, attaches and fits a new axes node under the object; 0 or the error.
int32_t newAxesUnder(void* obj, void** out) {
    int32_t rc = axesCreate(out);
    if (rc < 0) return rc;
    rc = nodeAttachChild(obj, *out);
    if (rc < 0) {
        (void)nodeDeleteAndClear(out);
        return rc;
    }
    BBox6 box;
    (void)nodeGetExtent(obj, nullptr, nullptr, &box);
    axesFitToBox(*out, &box);
    return 0;
}
}  // namespace

int32_t axesCreate(void** out) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gAxesClass, sizeof(AxesNode));
    if (rc < 0) return rc;
    // Identity means scale 1 and no moves until a size is set.
    asAxes(*out)->glyph = kMxIdentity;
    return 0;
}

// Replaces the glyph matrix as a whole, so moves gathered in it earlier are dropped. Nodes of
// another class are ignored.
void axesSetSize(void* obj, float size) {
    if (nodeGetClassId(obj) != kClassAxes) return;
    AxesNode* a = asAxes(obj);
    Mx34 s = kMxIdentity, toFrame, inv;
    // The matrix is 3 by 4 by rows: 0, 5 and 10 are the diagonal, 3, 7 and 11 the translation.
    s.m[0] = s.m[5] = s.m[10] = size;
    // The frame of the own axes as a rotation about their centre, undone.
    const float* ax = a->head.axes;
    const float rot[9] = {ax[3], ax[4], ax[5], ax[6], ax[7], ax[8], ax[9], ax[10], ax[11]};
    (void)mxMakeRotAboutCenter3f(ax, rot, &toFrame, &inv, 0);
    mxCompose3f(&s, &inv, &a->glyph);
}

// The size is a quarter of the longest side: a box of 8 by 4 by 2 gives 2. Starting from 0 keeps
// an inverted box from giving a negative size.
void axesFitToBox(void* obj, const BBox6* box) {
    float e = 0;
    for (int i = 0; i < 3; ++i) e = std::fmax(e, box->max[i] - box->min[i]);
    axesSetSize(obj, 0.25f * e);
}

// Draws three arms and a letter at each tip. Point 0 is the centre, 1 to 3 are the tips and 4 to
// 15 the letters, four points each. Null lengths leave the direction vectors as long as they are.
void axesDraw(DrawContext* req, const float* axes, const float* lengths) {
    float pts[16][3];
    float X[3], Y[3], Z[3];
    std::memcpy(X, axes + 3, sizeof X);
    std::memcpy(Y, axes + 6, sizeof Y);
    std::memcpy(Z, axes + 9, sizeof Z);
    if (lengths) {
        mxMulScalar3f(lengths[0], X);
        mxMulScalar3f(lengths[1], Y);
        mxMulScalar3f(lengths[2], Z);
    }
    const float* C = axes;
    float* tips[3] = {X, Y, Z};
    std::memcpy(pts[0], C, sizeof pts[0]);
    for (int i = 0; i < 3; ++i) mxAddVecInto3f(C, tips[i], pts[1 + i]);
    static const float kOff[12][3] = {{0, 0.125f, 0}, {-0.125f, 0.25f, 0},   {-0.125f, 0.125f, 0},
                                      {0, 0.25f, 0},  {0, 0, 0.125f},        {0, -0.0625f, 0.1875f},
                                      {0, 0, 0.25f},  {0, -0.125f, 0.1875f}, {0.25f, 0, 0},
                                      {0.125f, 0, 0}, {0.25f, 0, -0.125f},   {0.125f, 0, -0.125f}};
    // Letter offsets are fractions of the scaled arms, so letters grow and turn with them. For
    // arms of length 2 along the coordinate axes and the centre at 0, point 5 is (2, 0, 0) plus
    // -0.125 of X and 0.25 of Y, which is (1.75, 0.5, 0).
    for (int i = 0; i < 12; ++i) {
        const float* tip = pts[1 + i / 4];
        for (int k = 0; k < 3; ++k)
            pts[4 + i][k] = tip[k] + kOff[i][0] * X[k] + kOff[i][1] * Y[k] + kOff[i][2] * Z[k];
    }
    // -2 ends a stroke and -1 the list. The first stroke runs from the X tip through the centre to
    // the Y tip. Indices depend on the order of kOff.
    static const int16_t kIdx[] = {1, 0, 2,  -2, 0, 3,  -2, 4,  5,  -2, 6,  7, -2,
                                   8, 9, 10, -2, 9, 11, -2, 12, 13, 14, 15, -1};
    (void)nodeDrawWire(req, &pts[0][0], 16, kIdx, &kMxIdentity);
}

// The selection decides what a transform means. A following node that is not selected, or whose
// parent is selected too, only records the move in its xform. Selected without its parent, it
// edits the parent's axes; without following, it edits its own. Rotation is tested first, then
// scale, then translation, and one call carries out just one of them.
int32_t axesApplyXform(void* obj, TransformRecord* rec) {
    AxesNode* a = asAxes(obj);
    float* target = a->head.axes;
    void* parent = nodeGetParentRaw(obj);
    bool parentAxes = false;
    if (follows(obj)) {
        const bool selected = a->head.flags & kNodeSelected;
        const bool parentSelected = parent && (nodeHeader(parent)->flags & kNodeSelected);
        if (!(selected && !parentSelected)) {
            if (rec->kind & kXformMoves) mxComposeInPlace3f(&a->head.xform, &rec->s);
            return 0;
        }
        if (svGet(kStateAnimOptions) & 0xC000) return 0;
        // With animated parents the user gets a message and -1 is returned before anything has
        // changed.
        if ((rec->kind & (kXformTranslate | kXformRotate)) && !animParentsAreEmpty(obj)) {
            (void)msgBoxInfo(kStrWarning, kStrAxesAnimated);
            return -1;
        }
        if (float* p = static_cast<float*>(nodeGetAspect(parent, kAspectAxes))) {
            target = p;
            parentAxes = true;
        }
    }
    if (rec->kind & kXformRotate) {
        // Directions are only rotated, while the origin goes through the full matrix and so also
        // turns about the rotation's centre.
        mxRotateAxes3f(&rec->s, target + 3, target + 3);
        mxTransformPoint3f(target, target, &rec->s);
        if (parentAxes) {
            // The capture has to follow the change, so that the parent's animation base is taken
            // from the new axes.
            animCaptureBase(parent);
            std::memcpy(a->head.axes, target, sizeof a->head.axes);
        }
    } else if (rec->kind & kXformScale) {
        // Scaling resizes the glyph alone; the axes keep their values.
        mxComposeInPlace3f(&a->glyph, &rec->s);
    } else if (rec->kind & kXformTranslate) {
        float t[3] = {rec->s.m[3], rec->s.m[7], rec->s.m[11]};
        for (int i = 0; i < 3; ++i) target[i] += t[i];
        if (parentAxes) {
            animCaptureBase(parent);
            // A translation leaves the directions as they are, so three floats are enough.
            std::memcpy(a->head.axes, target, 3 * sizeof(float));
        }
        mxAddMxTranslation3f(&a->glyph, t);
        if (parentAxes) {
            // A physics child of the parent takes the moved origin as its centre of gravity.
            if (void* phys = nodeFindChild(parent, kClassPhysAnim))
                physSetCenterOfGravity(phys, target);
        }
    }
    return 0;
}

// Returns 1 when the command applies to the current object; doIt 0 only asks. When it is carried
// out, a current axes node is erased, an object with an axes node gets that node selected, and a
// geometric object without one gets a new node.
int32_t axesEditCurrent(int32_t doIt) {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    if (nodeGetClassId(cur) == kClassAxes) {
        if (doIt) selEraseCurrobj(1, 1);
        physSyncCenterOfGravity();
        return 1;
    }
    if (void* axes = nodeFindChild(cur, kClassAxes)) {
        if (!doIt) return 1;
        physSyncCenterOfGravity();
        (void)selSetCurrobj(axes, 1, 0);
        return 1;
    }
    if (!(nodeGetAspectValue(cur, kAspectKind) & kNodeKindGeometric)) return 0;
    if (!doIt) return 1;
    void* axes = nullptr;
    int32_t rc = newAxesUnder(cur, &axes);
    if (rc < 0) {
        (void)errReport(rc);
        return 0;
    }
    physSyncCenterOfGravity();
    (void)selSetCurrobj(axes, 1, 256);
    return 1;
}

// Moves the owner's origin to the middle of its box. The axes node is made current before the
// move, because axesApplyXform edits the owner's axes only while the node is selected and the
// owner is not.
int32_t axesCenterOnObject() {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    void* axes = cur;
    if (nodeGetClassId(cur) != kClassAxes) {
        axes = nodeFindChild(cur, kClassAxes);
        if (!axes) {
            if (!(nodeGetAspectValue(cur, kAspectKind) & kNodeKindGeometric)) return 0;
            int32_t rc = newAxesUnder(cur, &axes);
            if (rc < 0) {
                (void)errReport(rc);
                return 0;
            }
        }
        (void)selSetCurrobj(axes, 1, 0);
    }
    void* owner = nodeGetParentRaw(axes);
    float corners[24];
    if (nodeGetWorldBoxCorners(owner, corners) < 0) return 0;
    const float* ownerAxes = static_cast<const float*>(nodeGetAspect(owner, kAspectAxes));
    if (!ownerAxes) return 0;
    float mid[3], step[3];
    // Floats 18 to 20 are corner 6, used as the one opposite corner 0. Corners (0,0,0) and (4,2,2)
    // give the middle (2,1,1); with the origin at (1,1,1) the step is (1,0,0).
    mxMidpoint3f(corners, corners + 18, mid);
    mxSubVecInto3f(mid, ownerAxes, step);
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, step, nullptr);
    // An already centred origin needs no transform.
    if (step[0] != 0 || step[1] != 0 || step[2] != 0) {
        (void)nodeApplyXformTree(axes, &r, kWalkAll);
        (void)navApplyToTree(axes, &r, 1);
    }
    viewsRedrawCurrent();
    return 1;
}

// The chunk holds just the glyph matrix. It is closed before the errors are examined, and on
// writing the units follow after it.
int32_t axesSerialize(void* obj, ChunkFile* f) {
    AxesNode* a = asAxes(obj);
    int32_t rc = objfileBeginChunk(f, chunkTag("Axes"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = objfileIoTransform(a->glyph.m, f);
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return f->mode == kChunkModeWrite ? objfileWriteUnits(obj, f) : 0;
}

// Works on any node header. Reading goes into local copies that are stored only when both parts
// succeeded, so a failed read leaves the node unchanged. A negative rc passed in skips the file
// access and is returned as it is.
int32_t axesIoPlacement(void* obj, ChunkFile* f, int32_t write, int32_t rc) {
    NodeHeader* head = nodeHeader(obj);
    float axes[12];
    Mx34 xform = head->xform;
    std::memcpy(axes, head->axes, sizeof axes);
    if (write) {
        // For an animated node the base values are written in place of the current ones; 12 bytes
        // are the origin, 36 the three directions.
        if (const float* p = animGetPositionBase(obj)) std::memcpy(axes, p, 12);
        if (const float* o = animGetOrientationBase(obj)) std::memcpy(axes + 3, o, 36);
        if (const Mx34* s = animGetScaleBase(obj)) xform = *s;
    }
    if (rc >= 0) rc = objfileIoAxes(axes, f);
    if (rc >= 0) rc = objfileIoTransform(xform.m, f);
    if (rc >= 0 && !write) {
        std::memcpy(head->axes, axes, sizeof axes);
        head->xform = xform;
    }
    return rc;
}
