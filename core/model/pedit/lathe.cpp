// The lathe record, its preview geometry and handles, the panel setters
// and the lathe tool; see lathe.h. Geometry: the record's axes are the
// frame of the lathed face; r runs from the face centre to the axis point
// c = position + r; the axis runs through c along a = normalise(r x Z).
#include "core/model/pedit/lathe.h"

#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/object.h"
#include "core/base/scratch.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/selection.h"
#include "core/model/pick.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/pointedit.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// The five state numbers run on without a gap, because latheRegisterStateHandlers names just the
// first and the last of them.
constexpr int16_t kStateSegments = 77;
constexpr int16_t kStateAngle = 78;
constexpr int16_t kStateRadius = 79;
constexpr int16_t kStateAxisTurn = 80;
constexpr int16_t kStateHelix = 81;
constexpr uint16_t kLathePanel = 4;
constexpr uint16_t kStepInOwnAxes = 0x10;  // the step is given in the object's own axes
constexpr double kInvTwoPi = 0.15915494309188485;
constexpr double kDegrees = 57.29577951307855;
constexpr float kFullTurn = 6.28318530718f;
// A full turn less 0.01 radians; an arm dragged past this closes to the whole turn when there is
// no helix.
constexpr float kNearlyFullTurn = 6.27318530718f;

// Filled in by recordClass on its first call; a zero classId marks it as not yet set up.
NodeClassRecord gClass = {};
// Travel of a segment drag that has not yet made up a whole segment. It is carried from one drag
// step to the next and cleared by dragBegin.
float gDragAccumulator = 0;

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void cross(const float* a, const float* b, float* out) {
    // The result is built in a local array first, so out may be the same array as a or b.
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, c, sizeof c);
}
float length(const float* a) {
    return std::sqrt(dot(a, a));
}
bool normalise(float* a) {
    const float l = length(a);
    // The negated test also turns away a NaN length. On false the vector keeps its old value.
    if (!(l > 0)) return false;
    for (int i = 0; i < 3; ++i) a[i] /= l;
    return true;
}
// The axes array holds the position in elements 0 to 2, the X axis from 3 and the Z axis from 9.
const float* xAxis(const LatheRecord* r) {
    return r->head.axes + 3;
}
const float* zAxis(const LatheRecord* r) {
    return r->head.axes + 9;
}
// States hold whole signed 16-bit numbers, so the fraction is cut off: a radius of 0.257 is passed
// as 25.7 and stored as 25, while the record keeps the exact value.
void setState(int16_t index, double v) {
    (void)svSet(index, static_cast<uint16_t>(static_cast<int16_t>(std::trunc(v))));
}
int16_t stateValue(int16_t index) {
    // The cast brings back the sign that unsigned storage loses: 65486 reads as -50.
    return static_cast<int16_t>(svGet(index));
}

void freeGeometry(LatheRecord* r) {
    memFreeAndClear(&r->points);
    memFreeAndClear(&r->path);
    memFreeAndClear(&r->handles);
    // These three point into the handles block, so they are cleared and never freed on their own.
    r->lastSegment = r->arm = r->axis = nullptr;
    r->pointCount = r->pathLength = 0;
}

int32_t destroy(void* obj) {
    freeGeometry(static_cast<LatheRecord*>(obj));
    return nodeDestroyDefault(obj);
}

void* aspect(void* obj, int16_t code) {
    if (code == kAspectAxes || code == kAspectUnits) return nodeAspectStandard(obj, code);
    return nullptr;
}

// Draws one handle list in the colour its bits ask for; the results go to
// the request.
void drawList(LatheRecord* r, DrawContext* req, const int32_t* list, uint16_t bits) {
    if (!list) return;
    // Colour 9 marks the handle being dragged, 8 the others.
    if (req->highlight) drvSetColour(req, (r->handleBits & bits) ? 9 : 8);
    if (drvDrawOutlines(req->driver, req, r->points, static_cast<int32_t>(r->pointCount), list,
                        nullptr)) {
        req->status |= kRedrawDrawn;
        if (req->selected) req->status |= kRedrawRefused;
        if (IRect* dirty = drvChangedRect(req->driver)) rectUnion(dirty, &req->screenRect);
    } else {
        req->status |= kRedrawRefused;
    }
}

int32_t draw(void* obj, DrawContext* req) {
    LatheRecord* r = static_cast<LatheRecord*>(obj);
    // latheBuild leaves a record without points when the segments or the angle give nothing to
    // show, or when memory runs out.
    if (!r->points) return 0;
    drvBeginObject(req->driver, obj);
    if (req->highlight) drvSetColour(req, 2);
    (void)drvDrawOutlines(req->driver, req, r->points, static_cast<int32_t>(r->pointCount), r->path,
                          nullptr);
    if (!r->handles) return 0;
    drawList(r, req, r->handles, kLatheSegment);
    drawList(r, req, r->arm, kLatheArm);
    drawList(r, req, r->lastSegment, kLatheLastSegment);
    // The axis list carries three handles at once, so any of their bits lights the whole list.
    drawList(r, req, r->axis, kLatheAxisPoint | kLatheAxisEnd | kLatheAxisLine);
    return 0;
}

int32_t applyXform(void* obj, TransformRecord* step) {
    LatheRecord* r = static_cast<LatheRecord*>(obj);
    const Mx34* m = &step->s;
    if (step->kind & (kXformRotate | kXformScale)) {
        float v[3];
        cross(r->radius, zAxis(r), v);
        // The unit axis direction is taken before the frame and radius change. normalise stands
        // last in the test, so v is a unit vector whenever helixScales is true.
        const bool helixScales = (step->kind & kXformScale) && r->helix != 0 && normalise(v);
        mxRotateAxes3f(m, r->head.axes + 3, r->head.axes + 3);
        mxTransformPoint3f(r->head.axes, r->head.axes, m);
        // The radius is an offset from the face centre, not a place, so it gets no translation;
        // the centre above does.
        mxRotateVec3f(r->radius, r->radius, m);
        if (helixScales) {
            mxRotateVec3f(v, v, m);
            // The transformed unit vector's length is the scale along the axis. If it comes out as
            // 2, a helix of 0.5 becomes 1.0.
            r->helix *= length(v);
        }
    } else if (step->kind & kXformTranslate) {
        // A pure move shifts just the face centre; the axis follows, since it is stored relative
        // to that centre.
        r->head.axes[0] += m->m[3];
        r->head.axes[1] += m->m[7];
        r->head.axes[2] += m->m[11];
    }
    (void)latheBuild(r);
    return 0;
}

NodeClassRecord* recordClass() {
    if (!gClass.base.classId) {
        nodeClassInit(&gClass, kClassLatheRecord);
        gClass.base.destroy = destroy;
        gClass.base.aspect = aspect;
        gClass.draw = draw;
        gClass.applyXform = applyXform;
    }
    return &gClass;
}

// The angle of a unit direction from the X axis, about Z, in [0, 2 pi).
float turnOf(const LatheRecord* r, const float* u) {
    float c = dot(xAxis(r), u);
    // Rounding can push the product slightly past 1, where acos would give NaN.
    c = c < -1 ? -1 : c > 1 ? 1 : c;
    float t = std::acos(c);
    float w[3];
    cross(u, xAxis(r), w);
    // acos covers half a turn, and the side of X on which u lies picks the other half. With X x Y
    // = Z, u along Y gives u x X = -Z, so the 90 degrees from acos become 270.
    if (dot(zAxis(r), w) < 0) t = kFullTurn - t;
    return t;
}

// r = X axis x len turned about Z by t.
void turnRadius(LatheRecord* r, float len, float t) {
    const float zero[3] = {0, 0, 0};
    Mx34 m;
    mxMakeRotMx3f(zero, zAxis(r), t, &m, nullptr);
    const float x[3] = {xAxis(r)[0] * len, xAxis(r)[1] * len, xAxis(r)[2] * len};
    mxRotateVec3f(x, r->radius, &m);
}

LatheRecord* currentLathe() {
    return latheFind(selGetCurrobj());
}

// The end of a setter: limits, rebuild, redraw.
void settle(LatheRecord* r) {
    (void)latheClampSettings(r, selGetCurrobj());
    (void)latheBuild(r);
    viewsRedrawObject(selGetCurrobj());
}

void startOnCurrent() {
    if (!selGetCurrobj()) return;
    if (latheStart(selGetCurrobj()) == 0) viewsRedrawObject(selGetCurrobj());
}
void dropOnCurrent() {
    void* cur = selGetCurrobj();
    if (!cur) return;
    (void)latheEnd(cur);
    viewsRedrawObject(cur);
}

void stateHandler(uint16_t index, uint16_t value, uint16_t) {
    // The state value is signed, so it goes through int16_t before it becomes a float; a negative
    // helix would otherwise arrive as a large positive number.
    const float v = static_cast<int16_t>(value);
    switch (index) {
        case kStateSegments:
            latheSetSegments(static_cast<int16_t>(value));
            break;
        case kStateAngle:
            latheSetAngle(v);
            break;
        case kStateRadius:
            latheSetRadius(v);
            break;
        case kStateAxisTurn:
            latheSetAxisTurn(v);
            break;
        case kStateHelix:
            latheSetHelix(v);
            break;
        default:
            break;
    }
}

// The drag of one handle. The step moves the axis point for bits 1, 16
// and 32; 1 when it moved it.
bool dragPoint(NavContext* ctx, LatheRecord* r, int32_t dx, int32_t dy, uint32_t flags, float* p) {
    xformInitFromNode(&ctx->step, ctx->object);
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(flags));
    if (!(ctx->step.kind & kXformMoves)) return false;
    xformCompose(&ctx->total, &ctx->step);
    // The axis point is not stored; it is the face centre plus the radius, and the step is applied
    // to that sum.
    const float c[3] = {r->head.axes[0] + r->radius[0], r->head.axes[1] + r->radius[1],
                        r->head.axes[2] + r->radius[2]};
    mxTransformPoint3f(c, p, &ctx->step.s);
    return true;
}

int32_t dragBegin(void* object, NavContext* ctx) {
    LatheRecord* r = latheFind(object);
    if (!r) return -1;
    navSetupContext(ctx, ctx->view, r);
    // The context is set up with the lathe record but then refers to the polyhedron, because
    // latheDragStep finds the record again through latheFind(ctx->object).
    ctx->object = object;
    xformInitFromNode(&ctx->total, object);
    if (svGet(kStateCoords) & 1) ctx->total.kind |= kStepInOwnAxes;
    gDragAccumulator = 0;
    viewsRedrawObject(object);
    latheShowHandleHelp(r->handleBits);
    return 0;
}

int32_t dragEnd(void* object) {
    LatheRecord* r = latheFind(object);
    if (!r) return -1;
    // The bits are cleared before the redraw so that no handle stays lit.
    r->handleBits = 0;
    // The drag steps do not apply the limits themselves. A helix dragged back to 0 can leave an
    // angle of more than a full turn, which is cut to 360 degrees here and needs a rebuild.
    if (latheClampSettings(r, object)) (void)latheBuild(r);
    viewsRedrawObject(selGetCurrobj());
    peditHelpLine();
    return 0;
}
}  // namespace

int32_t latheRecordCreate(PeditRecord* rec, LatheRecord** out) {
    *out = nullptr;
    LatheRecord* r = nullptr;
    int32_t rc = nodeCreate(&r, recordClass(), sizeof(LatheRecord));
    // Until the record is attached it is deleted alone; after that, failure removes it with
    // nodeDeleteTree. The out pointer stays null on each failure.
    if (rc < 0) return rc;
    std::memcpy(r->head.axes, rec->head.axes, sizeof r->head.axes);
    r->head.flags |= kNodeSelected | kNodeMember;
    rc = nodeAttachChild(rec, r);
    if (rc < 0) {
        (void)objDelete(r);
        return rc;
    }
    r->angle = static_cast<float>(stateValue(kStateAngle) * M_PI / 180.0);
    r->segments = stateValue(kStateSegments);
    const float len = static_cast<float>(stateValue(kStateRadius) * 0.01);
    // The radius starts along the X axis, which is turn 0, so the axis turn state is reset to
    // match. The snap that follows may then move the axis onto a nearby edge and change the radius
    // and its state.
    for (int i = 0; i < 3; ++i) r->radius[i] = xAxis(r)[i] * len;
    r->helix = static_cast<float>(stateValue(kStateHelix) * 0.01);
    (void)svSet(kStateAxisTurn, 0);
    (void)latheSnapToEdge(r, rec->polyh);
    rc = latheBuild(r);
    if (rc < 0) {
        (void)nodeDeleteTree(r);
        return rc;
    }
    *out = r;
    return 0;
}

int32_t latheStart(void* polyh) {
    PeditRecord* rec = polyh ? peditFindRecord(polyh) : nullptr;
    if (!rec) return -1;
    // The sweep preparation must succeed before the record is made, since latheRecordCreate copies
    // the point-edit record's frame.
    if (peditPrepareSweep(static_cast<Polyhedron*>(polyh), rec) != 0) return -1;
    LatheRecord* r = nullptr;
    return latheRecordCreate(rec, &r);
}

int32_t latheStartCurrobj() {
    const int32_t rc = latheStart(selGetCurrobj());
    if (rc == 0) viewsRedrawObject(selGetCurrobj());
    return rc;
}

LatheRecord* latheFind(void* object) {
    PeditRecord* rec = object ? peditFindRecord(object) : nullptr;
    return rec ? static_cast<LatheRecord*>(nodeFindChild(rec, kClassLatheRecord)) : nullptr;
}

// An object under point edit that has no lathe record also gives 0; -1 means there is no object or
// no point-edit record.
int32_t latheEnd(void* object) {
    if (!object || !peditFindRecord(object)) return -1;
    if (LatheRecord* r = latheFind(object)) (void)nodeDeleteTree(r);
    return 0;
}

uint32_t latheAxisOnEdge(void* object) {
    if (!polyhIsMesh(object)) return 0;
    VertexGroup* g = peditLastGroup(peditFindRecord(object));
    // The number is the edge index plus 1, as latheSnapToEdge stores it, so 0 can mean no edge.
    return g ? g->latheEdge : 0;
}

int32_t latheClampSettings(LatheRecord* r, void* object) {
    int32_t changed = 0;
    // An axis lying on a mesh edge allows no helix. This test comes first because it can bring the
    // next one into force: with a helix of 0.5 and 720 degrees, the helix drops to 0 and the angle
    // then to 360.
    if (latheAxisOnEdge(object)) {
        if (r->helix != 0) changed = 1;
        r->helix = 0;
        (void)svSet(kStateHelix, 0);
    }
    if (r->helix == 0 && r->angle > kFullTurn) {
        r->angle = static_cast<float>(2 * M_PI);
        (void)svSet(kStateAngle, 360);
        changed = 1;
    }
    return changed;
}

int32_t latheBuild(LatheRecord* r) {
    freeGeometry(r);
    const int32_t n = r->segments;
    // Nothing to sweep counts as success; the record is simply left without geometry. The negated
    // test also catches a NaN angle.
    if (n < 1 || !(r->angle > 0)) return 0;
    const uint32_t un = static_cast<uint32_t>(n);
    r->points = static_cast<float*>(memAlloc(size_t{un + 4} * 3 * sizeof(float)));
    r->path = static_cast<int32_t*>(memAlloc(size_t{un + 2} * sizeof(int32_t)));
    // The lists need 2(n + 1) entries for the markers, 3 for the last segment, 3 for the arm and 9
    // for the axis, together 2n + 17; for 3 segments that is 23. A change to any list below must
    // change this size.
    r->handles = static_cast<int32_t*>(memAlloc(size_t{2 * un + 17} * sizeof(int32_t)));
    if (!r->points || !r->path || !r->handles) {
        freeGeometry(r);
        return -1;
    }
    r->pointCount = un + 4;
    r->pathLength = un + 2;
    float a[3];
    // The axis lies in the face's plane, square to the radius. With a zero radius a stays zero,
    // and the two axis ends fall on the axis point.
    cross(r->radius, zAxis(r), a);
    (void)normalise(a);
    const float c[3] = {r->head.axes[0] + r->radius[0], r->head.axes[1] + r->radius[1],
                        r->head.axes[2] + r->radius[2]};
    Mx34 m;
    mxMakeRotMx3f(c, a, r->angle / static_cast<float>(n), &m, nullptr);
    if (r->helix != 0) {
        // The helix is the advance per full turn, shared out over the segments. For two turns, 8
        // segments and a helix of 0.5 it is 2 / 8 * 0.5 = 0.125 per segment, or 1.0 over the whole
        // path.
        const float adv = static_cast<float>(r->angle * kInvTwoPi / n * r->helix);
        m.m[3] += a[0] * adv;
        m.m[7] += a[1] * adv;
        m.m[11] += a[2] * adv;
    }
    float* p = r->points;
    std::memcpy(p, r->head.axes, 3 * sizeof(float));
    // Each point is the one before it moved by a single segment's transform, so turn and advance
    // build up along the path from the face centre.
    for (uint32_t i = 1; i <= un; ++i) mxTransformPoint3f(p + 3 * (i - 1), p + 3 * i, &m);
    for (int k = 0; k < 3; ++k) {
        p[3 * (un + 1) + k] = c[k];
        p[3 * (un + 2) + k] = c[k] + a[k];
        p[3 * (un + 3) + k] = c[k] - a[k];
    }
    for (uint32_t i = 0; i <= un; ++i) r->path[i] = static_cast<int32_t>(i);
    r->path[un + 1] = -1;
    int32_t* h = r->handles;
    uint32_t w = 0;
    for (uint32_t i = 0; i <= un; ++i) {
        h[w++] = static_cast<int32_t>(i);
        // A -2 ends one piece and -1 the whole list, so each path point stands alone as a marker.
        // Two segments give 0, -2, 1, -2, 2, -1.
        h[w++] = i == un ? -1 : -2;
    }
    const int32_t sn = n;
    r->lastSegment = h + w;
    h[w++] = sn - 1, h[w++] = sn, h[w++] = -1;
    r->arm = h + w;
    h[w++] = sn, h[w++] = sn + 1, h[w++] = -1;
    r->axis = h + w;
    // The axis point, one end, the line between both ends, and the other end. The indices follow
    // the order in which the points were stored after the path.
    const int32_t axisList[9] = {sn + 1, -2, sn + 2, -2, sn + 2, sn + 3, -2, sn + 3, -1};
    for (int32_t v : axisList) h[w++] = v;
    return 0;
}

int32_t latheSnapToEdge(LatheRecord* r, void* polyh) {
    if (!polyhIsMesh(polyh)) return -1;
    Polyhedron* p = static_cast<Polyhedron*>(polyh);
    VertexGroup* g = peditLastGroup(peditFindRecord(p));
    if (!g || !meshHasTables(p)) return -1;
    // The edges are compared in world space because the record's frame and radius are used there.
    // Room for at least one vertex is asked for, so the size is never zero.
    float* world = static_cast<float*>(scratchAlloc(size_t{p->vertexCount ? p->vertexCount : 1} * 12));
    if (!world) return -1;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        mxTransformPoint3f(p->vertices + 3 * v, world + 3 * v, &p->head.xform);
    // Any earlier snap is forgotten first, so an axis that no longer meets an edge counts as free
    // again.
    g->latheEdge = 0;
    const float len = length(r->radius);
    if (len > 0 && g->vertexCount > 0) {
        const float u[3] = {r->radius[0] / len, r->radius[1] / len, r->radius[2] / len};
        const HalfEdge* he = meshHalfEdges(p);
        const MeshEdge* ed = meshEdges(p);
        // The group's edges are walked as a chain: at holds the vertex reached so far and gives
        // each edge its direction, whichever way its half-edges run.
        uint32_t at = g->vertices[0];
        for (uint32_t i = 0; i < g->edgeCount; ++i) {
            const uint32_t e = g->edges[i];
            if (e >= p->mesh.edgeCount) break;
            const uint32_t h1 = ed[e].half[1], h0 = ed[e].half[0];
            if (h1 == kMeshNone) break;
            const uint32_t a = he[h1].origin;
            // The far end is the other half's origin or, for an edge with one half, the origin of
            // the next half-edge round the face.
            const uint32_t b = h0 != kMeshNone ? he[h0].origin : he[he[h1].next].origin;
            const uint32_t from = a == at ? a : b;
            const uint32_t to = a == at ? b : a;
            at = to;
            if (from >= p->vertexCount || to >= p->vertexCount) break;
            float d[3] = {world[3 * to] - world[3 * from], world[3 * to + 1] - world[3 * from + 1],
                          world[3 * to + 2] - world[3 * from + 2]};
            // Edges of no length are passed over, as are those more than about 6 degrees off
            // square to the radius.
            if (!normalise(d) || !(std::fabs(dot(u, d)) < 0.1f)) continue;
            float w[3];
            cross(d, zAxis(r), w);
            const float q[3] = {world[3 * to] - r->head.axes[0], world[3 * to + 1] - r->head.axes[1],
                                world[3 * to + 2] - r->head.axes[2]};
            // w lies square to the edge and to the face normal, so s is the signed distance from
            // the face centre to the edge's line.
            const float s = dot(q, w);
            // The edge must lie within 0.025 of the present radius and on the same side of the
            // centre. With a radius of 1.49 and an edge at 1.5, the radius becomes 1.5 exactly and
            // the state 150. The first match wins.
            if (std::fabs(s - len) < 0.025f && dot(r->radius, w) >= 0) {
                for (int k = 0; k < 3; ++k) r->radius[k] = w[k] * s;
                setState(kStateRadius, double(s) * 100);
                g->latheEdge = e + 1;
                break;
            }
        }
    }
    scratchFree(world);
    return 0;
}

// The state is written even when there is no lathe, and latheRecordCreate reads it for the next
// one. The other setters do the same, though the axis turn is reset to 0 there.
void latheSetSegments(int32_t n) {
    (void)svSet(kStateSegments, static_cast<uint16_t>(n));
    if (LatheRecord* r = currentLathe()) {
        r->segments = static_cast<int16_t>(n);
        settle(r);
    }
}

void latheSetAngle(float degrees) {
    // A NaN or infinity has no whole-number form for the state, so the call is dropped before
    // anything changes.
    if (!std::isfinite(degrees)) return;
    setState(kStateAngle, degrees);
    if (LatheRecord* r = currentLathe()) {
        r->angle = static_cast<float>(degrees * M_PI / 180.0);
        settle(r);
    }
}

void latheSetRadius(float v) {
    if (!std::isfinite(v)) return;
    setState(kStateRadius, v);
    if (LatheRecord* r = currentLathe()) {
        const float len = length(r->radius);
        const float to = static_cast<float>(v * 0.01);
        // The direction is kept and the length replaced: 150 gives 1.5. A zero radius has no
        // direction, so the X axis stands in.
        for (int i = 0; i < 3; ++i) r->radius[i] = len > 0 ? r->radius[i] / len * to : xAxis(r)[i] * to;
        (void)latheSnapToEdge(r, selGetCurrobj());
        settle(r);
    }
}

void latheSetAxisTurn(float degrees) {
    if (!std::isfinite(degrees)) return;
    setState(kStateAxisTurn, degrees);
    if (LatheRecord* r = currentLathe()) {
        turnRadius(r, length(r->radius), static_cast<float>(degrees * M_PI / 180.0));
        (void)latheSnapToEdge(r, selGetCurrobj());
        settle(r);
    }
}

void latheSetHelix(float v) {
    if (!std::isfinite(v)) return;
    setState(kStateHelix, v);
    if (LatheRecord* r = currentLathe()) {
        r->helix = static_cast<float>(v * 0.01);
        // On an axis that lies on an edge, settle sets the helix and its state back to 0.
        settle(r);
    }
}

void latheRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateSegments, kStateHelix, stateHandler);
}

int32_t latheToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            stateSet(kStateFaceOpPanel, kLathePanel);
            if (selGetCurrobj() && latheStart(selGetCurrobj()) != 0) return 0;
            if (selGetCurrobj()) viewsRedrawObject(selGetCurrobj());
            return 1;
        case kToolDeactivate:
            (void)svSet(kStateFaceOpPanel,
                        static_cast<uint16_t>(svGet(kStateFaceOpPanel) & ~kLathePanel));
            dropOnCurrent();
            return 1;
        case kToolNoCurrent:
            dropOnCurrent();
            return 1;
        case kToolCurrentChanged:
            if (selGetCurrobj() && latheStart(selGetCurrobj()) != 0) return 0;
            startOnCurrent();
            return 1;
        default:
            return 1;
    }
}

int32_t latheMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    void* cur = selGetCurrobj();
    View* view = viewActive();
    // A result of 0 means the press did not start a lathe drag. Once one starts the result is 1,
    // whether or not the mouse moves.
    if (!cur || !view || !pickLatheHandle(cur, view, x, y, flags)) return 0;
    NavContext ctx{};
    ctx.view = view;
    if (dragBegin(cur, &ctx) < 0) return 0;
    (void)mouseTrackDrag(x, y, flags, latheDragStep, &ctx, 0);
    (void)dragEnd(cur);
    return 1;
}

int32_t latheDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags) {
    NavContext* ctx = static_cast<NavContext*>(context);
    void* object = ctx->object;
    LatheRecord* r = latheFind(object);
    if (!r) return -1;
    const uint16_t bits = r->handleBits;
    // 200 units of mouse travel make 1.0. dx and dy count with opposite signs.
    const float move = static_cast<float>(dx - dy) * 0.005f;
    float p[3];
    if (bits & kLatheSegment) {
        gDragAccumulator += move;
        // Half a unit of travel makes one segment and the rest is kept: 0.625 gives one segment
        // and leaves 0.125. The cast cuts towards zero, so both directions behave alike.
        const int32_t k = static_cast<int32_t>(gDragAccumulator / 0.5f);
        if (k != 0) {
            gDragAccumulator -= static_cast<float>(k) * 0.5f;
            const int32_t n = r->segments + k;
            r->segments = static_cast<int16_t>(n < 3 ? 3 : n);
        }
        (void)svSet(kStateSegments, static_cast<uint16_t>(r->segments));
        (void)latheBuild(r);
    } else if (bits & kLatheArm) {
        r->angle += move;
        // The angle is held above zero because latheBuild would otherwise drop the preview, and
        // with it the handle being dragged.
        if (r->angle < 0.01f) r->angle = 0.01f;
        if (r->helix == 0 && r->angle > kNearlyFullTurn) r->angle = static_cast<float>(2 * M_PI);
        setState(kStateAngle, double(r->angle) * kDegrees);
        (void)latheBuild(r);
    } else if (bits & (kLatheAxisPoint | kLatheAxisEnd | kLatheAxisLine)) {
        if (!dragPoint(ctx, r, dx, dy, flags, p)) return 0;
        float d[3] = {p[0] - r->head.axes[0], p[1] - r->head.axes[1], p[2] - r->head.axes[2]};
        const float len = length(d);
        if (bits & kLatheAxisPoint) {
            const float old = length(r->radius);
            // The axis point handle changes the radius's length but not its direction; a zero
            // radius stays zero.
            for (int i = 0; i < 3; ++i) r->radius[i] = old > 0 ? r->radius[i] / old * len : 0;
            setState(kStateRadius, double(len) * 100);
        } else if (bits & kLatheAxisEnd) {
            if (!normalise(d)) return 0;
            // The axis end handle does the reverse: it turns the radius towards the moved point
            // and keeps its length.
            const float t = turnOf(r, d);
            turnRadius(r, length(r->radius), t);
            setState(kStateAxisTurn, double(t) * kDegrees);
        } else {
            // The axis line handle takes both length and direction. The copy must come before
            // normalise, which overwrites d.
            std::memcpy(r->radius, d, sizeof d);
            setState(kStateRadius, double(len) * 100);
            if (normalise(d)) setState(kStateAxisTurn, double(turnOf(r, d)) * kDegrees);
        }
        (void)latheSnapToEdge(r, object);
        (void)latheBuild(r);
    } else if (bits & kLatheLastSegment) {
        r->helix += move;
        // A helix under 0.1 either way becomes 0, so a flat sweep is easy to get back to.
        if (std::fabs(r->helix) < 0.1f) r->helix = 0;
        setState(kStateHelix, double(r->helix) * 100);
        (void)latheBuild(r);
    }
    viewsRedrawObject(object);
    return 0;
}

void latheShowHandleHelp(uint16_t bits) {
    struct Help {
        uint16_t bit;
        uint32_t id;
    };
    static const Help kHelp[] = {{kLatheSegment, 2016}, {kLatheArm, 2017},      {kLatheAxisPoint, 2018},
                                 {kLatheAxisEnd, 2019}, {kLatheAxisLine, 2020}, {kLatheLastSegment, 2021}};
    // The first table entry whose bit is set gives the help text, so with several bits the table's
    // order decides.
    for (const Help& h : kHelp)
        if (bits & h.bit) {
            statusSetHelp(h.id);
            return;
        }
}

const ModelingToolDesc latheToolDesc = {kToolLathe, latheMouse, latheToolEvent, 0};

// The point-edit tool's press on a lathe handle, and the drop of the lathe
// record when the tool leaves Lathe mode.
bool latheHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    return latheMouse(tool, x, y, flags) != 0;
}
void peditDropLathe(void* object) {
    (void)latheEnd(object);
}
