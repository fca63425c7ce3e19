// Camera node; see camera.h. The zoom lives in the transform: its z scale
// relative to its y scale, both seen in the camera's own axes frame.
#include "core/anim/path.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/scene/nodes/camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/standins/views.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/objblocks.h"
#include "core/base/shell.h"
#include "core/scene/nodes/axes.h"
#include "core/base/io/scan.h"
#include "core/base/matrix.h"
#include "core/view/nodedraw.h"
#include "core/base/nodename.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/scene/nodes/frame.h"
#include "core/view/redraw.h"

namespace {
// True when the view drawing looks through the object: its eye's link
// targets it.
bool viewLooksThrough(DrawContext* req, void* obj) {
    if (!req || !req->eye) return false;
    // The eye may carry more than one link, so the scan runs on until a target matches. With no
    // request or no eye it has already answered false, and the camera gets drawn.
    for (void* c = nodeFindChild(req->eye, kClassEyeLink); c; c = nodeNextOfClass(c, kClassEyeLink))
        if (static_cast<EyeLink*>(c)->target == obj) return true;
    return false;
}
NodeClassRecord gCameraClass = {};

constexpr float kBody[13][3] = {
    {0.25f, 0.25f, 0},        {-0.25f, 0.25f, 0},      {-0.25f, -0.25f, 0},
    {0.25f, -0.25f, 0},       {0.25f, 0.25f, -0.75f},  {-0.25f, 0.25f, -0.75f},
    {-0.25f, -0.25f, -0.75f}, {0.25f, -0.25f, -0.75f}, {0, -0.25f, -0.25f},
    {0.25f, -0.75f, 0},       {-0.25f, -0.75f, 0},     {-0.25f, -0.75f, -0.5f},
    {0.25f, -0.75f, -0.5f}};
// Point numbers of the body's strokes: -2 lifts the pen and -1 ends the table. The first strokes
// join corners 0-7 into a box, the last two use point 8 as the tip of two V shapes.
constexpr int16_t kBodyIdx[] = {0, 1, 2,  3, 0, 4,  5, 6, 7,  4,  -2, 1, 5,  -2,
                                2, 6, -2, 3, 7, -2, 9, 8, 10, -2, 11, 8, 12, -1};
// Point 0 is the tip and points 1-4 the open end, so the lens widens towards +z. Its depth is what
// the zoom stretches in cameraDraw.
constexpr float kLens[5][3] = {{0, 0, -0.01f},
                               {0.25f, 0.25f, 0.5f},
                               {-0.25f, 0.25f, 0.5f},
                               {-0.25f, -0.25f, 0.5f},
                               {0.25f, -0.25f, 0.5f}};
constexpr int16_t kLensIdx[] = {1, 2, 3, 4, 1, 0, 2, -2, 3, 0, 4, -1};
constexpr float kDigit[12][3] = {
    {0.25f, 0.2f, -0.6f},  {0.25f, 0.2f, -0.7f},  {0.25f, 0.1f, -0.6f},  {0.25f, 0.1f, -0.7f},
    {0.25f, 0, -0.6f},     {0.25f, 0, -0.7f},     {-0.25f, 0.2f, -0.7f}, {-0.25f, 0.2f, -0.6f},
    {-0.25f, 0.1f, -0.7f}, {-0.25f, 0.1f, -0.6f}, {-0.25f, 0, -0.7f},    {-0.25f, 0, -0.6f}};
// Row n draws the digit n + 1. The strokes before -2 use the points at x = -0.25 and those after
// it the points at x = 0.25, so the digit shows on both sides of the body.
constexpr int16_t kDigitIdx[8][20] = {{8, 7, 11, -2, 2, 1, 5, -1},
                                      {6, 7, 9, 10, 11, -2, 0, 1, 3, 4, 5, -1},
                                      {6, 7, 8, 9, 11, 10, -2, 0, 1, 2, 3, 5, 4, -1},
                                      {7, 8, 9, 11, -2, 1, 2, 3, 5, -1},
                                      {7, 6, 8, 9, 11, 10, -2, 1, 0, 2, 3, 5, 4, -1},
                                      {7, 8, 10, 11, 9, 8, -2, 1, 2, 4, 5, 3, 2, -1},
                                      {6, 7, 9, 10, -2, 0, 1, 3, 4, -1},
                                      {8, 6, 7, 9, 8, 10, 11, 9, -2, 2, 0, 1, 3, 2, 4, 5, 3, -1}};

// Answers come back as untyped pointers: some are plain numbers in disguise, others point into the
// node itself, so a caller writing through them changes the camera. Null means the camera lacks
// the aspect.
void* cameraAspect(void* obj, int16_t code) {
    NodeHeader* h = nodeHeader(obj);
    switch (code) {
        case kAspectKind:
        case kAspectGluable:
        case kAspectPickTarget:
            return reinterpret_cast<void*>(uintptr_t{1});
        case kAspectName:
            return &h->name;
        case kAspectAxes:
            return h->axes;
        case kAspectXform:
            return &h->xform;
        case kAspectClassConst:
            return reinterpret_cast<void*>(uintptr_t{56});
        case kAspectUnits:
            return &h->units;
        default:
            return nullptr;
    }
}

void ensureClass() {
    // A class id of zero marks the record as not yet filled in, so the setup is skipped once the
    // id is set.
    if (gCameraClass.base.classId) return;
    nodeClassInit(&gCameraClass, kClassCamera);
    gCameraClass.base.destroy = nodeDestroyDefault;
    gCameraClass.base.aspect = cameraAspect;
    gCameraClass.base.serialize = cameraSerialize;
    gCameraClass.draw = cameraDraw;
    gCameraClass.applyXform = cameraApplyXform;
    gCameraClass.getBBox = cameraBBox;
}

// Does any direct sub-object camera of the scene carry the number?
bool numberUsed(void* scene, uint16_t n) {
    for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassCamera && static_cast<CameraNode*>(c)->number == n)
            return true;
    }
    return false;
}

// The transform seen in the camera's own axes (world-to-axes after it),
// and back.
void toFrame(const CameraNode* c, const Mx34* t, Mx34* out) {
    Mx34 w;
    frameWorldToAxes(c->head.axes, &w);
    mxCompose3f(t, &w, out);
}
void fromFrame(const CameraNode* c, const Mx34* m, Mx34* out) {
    Mx34 a;
    frameAxesToWorld(c->head.axes, &a);
    mxCompose3f(m, &a, out);
}

// The display matrix of the glyph and the zoom r (cameraDraw steps 4).
void displayMatrix(CameraNode* c, Mx34* out, float* zoom) {
    Mx34 m;
    toFrame(c, &c->head.xform, &m);
    // In the camera's frame element 5 is the y scale and element 10 the z scale. With y scale 2
    // and z scale 6 the zoom is 3; a y scale of zero falls back to the lowest zoom instead of
    // dividing.
    float r = m.m[5] != 0 ? m.m[10] / m.m[5] : 0.25f;
    *zoom = cameraClampZoom(r);
    // The zoom is taken out of the matrix here, so body and digit keep their proportions;
    // cameraDraw puts it back for the lens alone.
    m.m[10] = m.m[5];
    fromFrame(c, &m, out);
}
}  // namespace

float cameraClampZoom(float r) {
    if (!(r >= 0.25f)) return 0.25f;  // negative values and NaN too
    return r > 4.0f ? 4.0f : r;
}

int32_t cameraCreate(void** out) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gCameraClass, sizeof(CameraNode));
    if (rc < 0) return rc;
    CameraNode* c = static_cast<CameraNode*>(*out);
    const float axes[12] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
    // x points along world y, y along world z and z along world x. The matrix below has the same
    // directions as its columns, so seen in its own frame a new camera is the identity and its
    // zoom is 1.
    std::memcpy(c->head.axes, axes, sizeof axes);
    c->head.xform = {{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0}};
    c->number = 0;
    return 0;
}

int32_t cameraCreateInScene() {
    void* scene = sceneGetCurrent();
    uint16_t n = 0;
    while (scene && numberUsed(scene, n)) ++n;
    void* cam = nullptr;
    int32_t rc = cameraCreate(&cam);
    if (rc < 0) return rc;
    CameraNode* c = static_cast<CameraNode*>(cam);
    // With 0-7 all taken the search stops at 8 or above and the remainder wraps: a ninth camera
    // gets number 0 again and the name ending in 1.
    c->number = n % 8;
    char base[32], name[40];
    (void)resLoadString(kStrCamera, base, sizeof base);
    std::snprintf(name, sizeof name, "%s%1d", base, c->number + 1);
    (void)nodeSetName(cam, name, 0);
    return sceneAddObject(cam, kAddSelect | kAddKeepMarks | kAddOnGround);
}

// Turns the camera in three steps collected in one record, applies that to the camera's tree, then
// sets the position outright. The angles are measured from the camera's x axis but their signs
// come from world components of d, which fits an x axis along world y as cameraCreate sets it.
void cameraPlaceLookAt(void* cam, const float* eye, const float* target) {
    CameraNode* c = static_cast<CameraNode*>(cam);
    constexpr float kPi = 3.14159265359f;
    float d[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    // True below zero but not for -0.0, which must count as positive when an angle's sign is
    // chosen.
    auto negative = [](float v) { return std::signbit(v) && v != 0.0f; };
    const float* xAxis = c->head.axes + 3;
    const float* yAxis = c->head.axes + 6;
    const float* zAxis = c->head.axes + 9;
    TransformRecord r;
    xformInit(&r);
    xformRotate(&r, nullptr, yAxis, negative(d[1]) ? kPi / 2 : -kPi / 2);
    float u[3] = {0, d[1], d[2]};
    mxNormalize3f(u);
    // acos gives 0 to pi and loses the side, so the sign of d[2] and then a half turn for negative
    // d[1] restore it. On a new camera d = (0, -10, 0) gives a first turn of pi/2, then a2 = pi +
    // pi, and a3 = pi below.
    float a2 = std::fabs(std::acos(mxDProdVec3f(u, xAxis)));
    if (negative(d[2])) a2 = -a2;
    if (d[1] < 0) a2 += kPi;
    xformRotate(&r, nullptr, zAxis, a2);
    float v[3] = {d[0], d[1], 0};
    mxNormalize3f(v);
    float a3 = std::fabs(std::acos(mxDProdVec3f(v, xAxis)));
    if (negative(d[0])) a3 = -a3;
    if (d[1] >= 0) a3 += kPi;
    xformRotate(&r, nullptr, yAxis, a3);
    // The turned directions are worked out before the record is applied, since cameraApplyXform
    // turns head.axes as well; taken afterwards they would be rotated twice.
    float rotated[9];
    mxRotateAxes3f(&r.s, c->head.axes + 3, rotated);
    (void)nodeApplyXformTree(cam, &r, kWalkAll);
    // The rotation may have carried the position along, so the axes origin and the matrix
    // translation are both overwritten with eye. They must stay equal, as toFrame and fromFrame
    // measure the matrix against the axes.
    std::memcpy(c->head.axes, eye, 3 * sizeof(float));
    mxSetMxTranslation3f(&c->head.xform, eye);
    std::memcpy(c->head.axes + 3, rotated, sizeof rotated);
}

// Carries out one kind of step per call, testing scale first, then rotation, then translation. The
// axes block and the matrix have to move together, except for an uneven scale, which is turned
// into a zoom change and leaves the axes alone.
int32_t cameraApplyXform(void* obj, TransformRecord* rec) {
    CameraNode* c = static_cast<CameraNode*>(obj);
    float* axes = c->head.axes;
    if (rec->kind & kXformScale) {
        Mx34 s;
        frameConjugate(axes, &rec->s, &s);
        // Equal factors along the camera's three axes resize the camera and keep its zoom. The
        // scale bit is then cleared in the caller's record.
        if (std::fabs(s.m[0] - s.m[10]) < 1e-5f && std::fabs(s.m[5] - s.m[10]) < 1e-5f) {
            mxTransformPoint3f(axes, axes, &rec->s);
            mxComposeInPlace3f(&c->head.xform, &rec->s);
            rec->kind &= static_cast<uint16_t>(~kXformScale);
            return 0;
        }
        // An uneven scale counts by the product of its factors, whichever axis was pulled:
        // doubling x alone gives p = 2. The record is rewritten as a scale by p along the camera's
        // z, so whoever uses it next sees that step and not the one passed in.
        float p = s.m[0] * s.m[5] * s.m[10];
        Mx34 frameStep = kMxIdentity;
        frameStep.m[10] = p;
        frameStep.m[3] = s.m[3], frameStep.m[7] = s.m[7], frameStep.m[11] = s.m[11];
        frameUnconjugate(axes, &frameStep, &rec->s);
        Mx34 t;
        toFrame(c, &c->head.xform, &t);
        // The new zoom is the old one times p, held in range: zoom 1 with p = 2 becomes 2, zoom 3
        // with p = 2 stops at 4. Only the z scale is rewritten, relative to the y scale.
        float zoom = cameraClampZoom(t.m[5] != 0 ? p * t.m[10] / t.m[5] : 0.25f);
        t.m[10] = zoom * t.m[5];
        fromFrame(c, &t, &c->head.xform);
        return 0;
    }
    if (rec->kind & kXformRotate) {
        // Directions turn without the translation part, while the origin is moved as a point, so a
        // rotation about a distant centre also shifts the camera.
        mxRotateAxes3f(&rec->s, axes + 3, axes + 3);
        mxTransformPoint3f(axes, axes, &rec->s);
        mxComposeInPlace3f(&c->head.xform, &rec->s);
        return 0;
    }
    if (rec->kind & kXformTranslate) {
        float t[3] = {rec->s.m[3], rec->s.m[7], rec->s.m[11]};
        for (int i = 0; i < 3; ++i) axes[i] += t[i];
        mxAddMxTranslation3f(&c->head.xform, t);
    }
    return 0;
}

// Without a matrix the box is extended by the 18 glyph points in their placed position. With one
// it is overwritten instead: x and y are two transformed body corners, not sorted, and z is depth
// divided by the transformed width.
int32_t cameraBBox(void* obj, const Mx34* m, BBox6* box) {
    CameraNode* c = static_cast<CameraNode*>(obj);
    if (!m) {
        float pts[18][3];
        for (int i = 0; i < 13; ++i) mxTransformPoint3f(kBody[i], pts[i], &c->head.xform);
        for (int i = 0; i < 5; ++i) mxTransformPoint3f(kLens[i], pts[13 + i], &c->head.xform);
        bboxExtendPoints(&pts[0][0], box->min, box->max, 18);
        return 0;
    }
    Mx34 cm;
    mxCompose3f(&c->head.xform, m, &cm);
    const float pa[3] = {-0.25f, -0.75f, 0}, pb[3] = {0.25f, 0.25f, 0},
                pl[3] = {0.25f, 0.25f, 0.5f};
    float a[3], b[3], l[3];
    mxTransformPoint3f(pa, a, &cm);
    mxTransformPoint3f(pb, b, &cm);
    mxTransformPoint3f(pl, l, &cm);
    // Under the identity the width is 0.5, so the z range runs from 0 to 0.5 / 0.5 = 1. A zero
    // width gives 0 for both depths.
    float w = b[0] - a[0];
    box->min[0] = a[0], box->min[1] = a[1], box->min[2] = w != 0 ? b[2] / w : 0;
    box->max[0] = b[0], box->max[1] = b[1], box->max[2] = w != 0 ? l[2] / w : 0;
    return 0;
}

int32_t cameraDraw(void* obj, DrawContext* req) {
    CameraNode* c = static_cast<CameraNode*>(obj);
    // A selected camera is drawn even when the state hides cameras.
    if (!(svGet(kStateVisible) & 0x1) && !(c->head.flags & kNodeSelected)) return 0;
    if (viewLooksThrough(req, obj)) return 0;
    if (req->highlight) nodeDrawSetLampPen(req);
    Mx34 m;
    float zoom = 0;
    displayMatrix(c, &m, &zoom);
    IRect all = {0, 0, 0, 0};
    bool any = false;
    // Merges the driver's changed rectangle after each of the three wires, so afterDraw gets one
    // area for the whole glyph. The first rectangle is copied, because a union with the initial
    // zeros would stretch the area to the origin.
    auto keep = [&]() {
        if (IRect* r = drvChangedRect(req->driver)) {
            if (!any)
                all = *r;
            else
                rectUnion(r, &all);
            any = true;
        }
    };
    (void)nodeDrawWire(req, &kDigit[0][0], 12, kDigitIdx[c->number % 8], &m);
    keep();
    (void)nodeDrawWire(req, &kBody[0][0], 13, kBodyIdx, &m);
    keep();
    // The zoom is applied before the display matrix, along the lens's own z: at zoom 4 the open
    // end moves from z 0.5 to 2.
    Mx34 zs = kMxIdentity, lens;
    zs.m[10] = zoom;
    mxCompose3f(&zs, &m, &lens);
    (void)nodeDrawWire(req, &kLens[0][0], 5, kLensIdx, &lens);
    keep();
    if (req->afterDraw) req->afterDraw(obj, &all, req->afterDrawArgument);
    return 0;
}

int32_t cameraSerialize(void* obj, ChunkFile* f) {
    CameraNode* c = static_cast<CameraNode*>(obj);
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, chunkTag("Came"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    rc = objfileIoName(obj, f);
    if (rc >= 0 && !write) {
        char name[64];
        (void)nodeGetName(obj, name, sizeof name);
        // The number is not stored by itself but recovered from the name: Camera3 gives 2. A name
        // of another form leaves the number as it was.
        int16_t n = 0;
        if (strScanText(name, "Camera%hd", &n) == 1)
            c->number = static_cast<uint16_t>(n > 0 ? n - 1 : n);
    }
    rc = axesIoPlacement(obj, f, write, rc);
    // The chunk is closed even after an error, and the earlier error is the one returned. Units
    // follow as separate data, so they are written after the close.
    int32_t end = objfileEndChunk(f);
    if (rc < 0) return rc;
    if (end < 0) return end;
    return write ? objfileWriteUnits(obj, f) : 0;
}
