// The physics tools and the handle display: the wire glyphs of an
// attribute's handles and of a wind, the pick of a handle by its screen
// distance, the physics tool that picks and drags handles with the object
// navigation, and the joint tool; see physpanel.h.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/pickrect.h"
#include "core/sim/physpanel.h"
#include "core/sim/physrun.h"
#include "core/special/metaball.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kToolObjectMove = 8;
constexpr uint16_t kVisibleNone = 0x1;
constexpr uint16_t kVisibleSelected = 0x2;
constexpr uint16_t kAnimPlaying = 0x4;
constexpr int32_t kPenEdited = 4;
// Besides being a pen, this value tells glyphPen that it is asked about the centre, the one handle
// it still shows, in kPenIdle, when nothing is selected.
constexpr int32_t kPenCentre = 19;
constexpr int32_t kPenInit = 20;
constexpr int32_t kPenAcc = 21;
constexpr int32_t kPenIdle = 3;
constexpr float kPi = 3.14159265358979f;

const ModelingToolDesc kPhysTool = {kPhysToolId, physToolMouse, physToolEvent, 0};
const ModelingToolDesc kPhysJointTool = {kPhysJointToolId, physJointToolMouse, physJointToolEvent, 0};

FixationPoint* pointOf(ListNode* n) {
    return reinterpret_cast<FixationPoint*>(n);
}
bool selectedNode(const void* n) {
    return n && (static_cast<const NodeHeader*>(n)->flags & kNodeSelected);
}
bool attrSelected(const PhysAnim* a) {
    return a->nodeFlags & kNodeSelected;
}
// physRun sets liveBody just for a run that draws the selected object live and clears it at the
// end, so outside such a run this is false.
bool isLive(const PhysAnim* a) {
    const PhysBody* live = physSimState()->liveBody;
    return live && live->attr == a;
}
void add(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

// ---- wire figures -------------------------------------------------------------

// Points and an index list of strips (each ended by -2, the list by -1).
struct Wire {
    // Both arrays are fixed and a figure has to fit them. The largest one built here, a rotation
    // pair with double heads, takes 67 points and 156 index entries.
    float pts[160][3];
    int16_t idx[400];
    int32_t np = 0, ni = 0;
    int16_t point(const float* p) {
        std::memcpy(pts[np], p, sizeof pts[np]);
        return static_cast<int16_t>(np++);
    }
    int16_t point(float x, float y, float z) {
        const float p[3] = {x, y, z};
        return point(p);
    }
    void index(int16_t i) {
        idx[ni++] = i;
    }
    void end() {
        idx[ni++] = -2;
    }
    void segment(const float* a, const float* b) {
        index(point(a));
        index(point(b));
        end();
    }
    // The closing -2 of the last strip is overwritten with the list's end mark, so a single
    // segment goes from 0, 1, -2 to 0, 1, -1. The figure must therefore be finished with end() and
    // complete when drawn. An empty one draws nothing.
    void draw(DrawContext* req, const Mx34* m = &kMxIdentity) {
        if (!ni) return;
        idx[ni - 1] = -1;
        (void)nodeDrawWire(req, &pts[0][0], np, idx, m);
    }
};

// Two unit vectors across d.
void across(const float* d, float* u, float* v) {
    // The helper axis is x unless d itself lies close to x, then it is y; a cross product with a
    // nearly parallel axis would be too short to normalize well. For d along z, u falls on the y
    // axis and v on the x axis.
    const float ref[3] = {std::fabs(d[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(d[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
    mxXProdVec3f(d, ref, u);
    (void)mxNormalize3f(u);
    mxXProdVec3f(d, u, v);
    (void)mxNormalize3f(v);
}

// An arrowhead with its apex at tip, its square base 0.1 wide 0.15 behind
// it, turned onto the direction d (unit).
void arrowhead(Wire& w, const float* tip, const float* d) {
    float u[3], v[3];
    across(d, u, v);
    int16_t base[4];
    for (int k = 0; k < 4; ++k) {
        // The signs run (+,+), (-,+), (-,-), (+,-), so the corners follow the outline of the
        // square and the strip through them doesn't cross itself.
        const float su = (k == 0 || k == 3) ? 0.05f : -0.05f, sv = k < 2 ? 0.05f : -0.05f;
        float p[3];
        for (int i = 0; i < 3; ++i) p[i] = tip[i] - 0.15f * d[i] + su * u[i] + sv * v[i];
        base[k] = w.point(p);
    }
    const int16_t apex = w.point(tip);
    for (int k = 0; k < 5; ++k) w.index(base[k % 4]);
    w.end();
    for (int16_t b : base) {
        w.index(b);
        w.index(apex);
        w.end();
    }
}

// A vector from the centre with its arrowhead; acceleration arrows get a
// second head at 0.9 of the way.
void arrow(Wire& w, const float* from, const float* vec, bool twoHeads) {
    float tip[3], d[3] = {vec[0], vec[1], vec[2]};
    add(from, vec, tip);
    w.segment(from, tip);
    // A zero vector has no direction to turn a head onto, so it gets the shaft of no length and no
    // arrowhead.
    if (mxNormalize3f(d) == 0.0f) return;
    arrowhead(w, tip, d);
    if (twoHeads) {
        float mid[3];
        for (int i = 0; i < 3; ++i) mid[i] = from[i] + 0.9f * vec[i];
        arrowhead(w, mid, d);
    }
}

// a and b are the coordinate indices that span the plane. The strip closes by naming its first
// point again, not by adding a ninth.
void octagon(Wire& w, const float* c, int a, int b, float r) {
    int16_t first = -1;
    for (int k = 0; k < 8; ++k) {
        float p[3] = {c[0], c[1], c[2]};
        p[a] += r * std::cos(k * kPi / 4);
        p[b] += r * std::sin(k * kPi / 4);
        const int16_t i = w.point(p);
        if (first < 0) first = i;
        w.index(i);
    }
    w.index(first);
    w.end();
}

void centreGlyph(Wire& w, const float* c) {
    octagon(w, c, 0, 1, 0.13f);
    octagon(w, c, 1, 2, 0.13f);
    for (int i = 0; i < 3; ++i) {
        float a[3] = {c[0], c[1], c[2]}, b[3] = {c[0], c[1], c[2]};
        a[i] -= 0.25f;
        b[i] += 0.25f;
        w.segment(a, b);
    }
}

// A pin: a broken three-axis cross (each half-axis from 0.12 to 0.2); a
// joint end: a full cross of half-length 0.143.
void pointGlyph(Wire& w, const float* p, bool joint) {
    for (int i = 0; i < 3; ++i)
        for (float s : {-1.0f, 1.0f}) {
            float a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
            if (joint) {
                b[i] += s * 0.143f;
                // For a joint the pass with s = +1 draws the whole axis from -0.143 to +0.143 and
                // the pass with s = -1 is skipped, giving three segments; a pin gets six.
                if (s > 0) a[i] -= 0.143f;
                if (s < 0) continue;
            } else {
                a[i] += s * 0.12f;
                b[i] += s * 0.2f;
            }
            w.segment(a, b);
        }
}

// A rotation pair: the origin's arrow with a small cube at its tip, a
// dashed line of 21 dashes from there to the vector's tip, an arrowhead.
void rotationGlyph(Wire& w, const float* c, const float* origin, const float* vec, bool twoHeads) {
    arrow(w, c, origin, twoHeads);
    float tip[3], end[3];
    // The vector is measured from the tip of the origin arrow, not from the centre, so the two
    // offsets add up. physHitHandles places its pick points the same way.
    add(c, origin, tip);
    add(tip, vec, end);
    const float h = 0.031f;
    int16_t corner[8];
    for (int k = 0; k < 8; ++k)
        corner[k] = w.point(tip[0] + ((k & 1) ? h : -h), tip[1] + ((k & 2) ? h : -h), tip[2] + ((k & 4) ? h : -h));
    // Bits 0, 1 and 2 of a corner number choose its side in x, y and z, so the two ends of an edge
    // differ in exactly one bit.
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) {
        w.index(corner[e[0]]);
        w.index(corner[e[1]]);
        w.end();
    }
    for (int k = 0; k < 21; ++k) {
        float a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            // Dash k covers the first half of its 21st part of the vector. The last one ends at
            // 20.5/21, about 0.976 of the way, where the arrowhead already stands.
            a[i] = tip[i] + vec[i] * (k / 21.0f);
            b[i] = tip[i] + vec[i] * ((k + 0.5f) / 21.0f);
        }
        w.segment(a, b);
    }
    float d[3] = {vec[0], vec[1], vec[2]};
    if (mxNormalize3f(d) != 0.0f) arrowhead(w, end, d);
}

// ---- colours and passes -------------------------------------------------------

// The pen of a centre or arrow (0: not drawn). mask: the bits of state 569
// that name the handle.
int32_t glyphPen(const PhysAnim* a, int32_t busy, uint16_t mask) {
    // A selected owner or a live body shows its handles in their usual pen. With the attribute
    // itself selected, the handle named by the edit mode turns to kPenEdited. With neither, arrows
    // are hidden and the centre alone remains.
    if (selectedNode(a->owner) || isLive(a)) return busy;
    if (attrSelected(a)) return (svGet(kStatePhysMode) & mask) ? kPenEdited : busy;
    return busy == kPenCentre ? kPenIdle : 0;
}

int32_t pointPen(const PhysAnim* a, const FixationPoint* p) {
    // In pin mode the edited pen goes to the selected point of a selected attribute, and also to a
    // point joined to a selected attribute, so both ends of a joint can stand out.
    if ((svGet(kStatePhysMode) & kPhysPin1) &&
        (((p->type & kPointSelected) && attrSelected(a)) || (p->partnerAttr && attrSelected(p->partnerAttr))))
        return kPenEdited;
    if (selectedNode(a->owner) || attrSelected(a) || isLive(a)) return kPenCentre;
    return 0;
}

// Whether a glyph of the pen belongs to the pass (0 normal, 1 highlight);
// without colours everything is the normal pass.
bool inPass(DrawContext* req, int32_t pen, int32_t pass) {
    if (!pen) return false;
    // With highlighting, edited glyphs wait for pass 1, which physAnimDraw runs last, so they come
    // on top of the others. Pen 0 belongs to neither pass.
    if (!req->highlight) return pass == 0;
    return (pen == kPenEdited) == (pass == 1);
}

void usePen(DrawContext* req, int32_t pen) {
    if (req->highlight) drvSetPen(req->driver, pen);
}

void drawResources(PhysAnim* a, DrawContext* req, int32_t pass) {
    // Playback hides the points and arrows. A physics run doesn't count as playback, so the
    // handles stay visible while it steps.
    const bool playing = (svGet(kStateAnimOptions) & kAnimPlaying) && !(svGet(kStatePhysMode) & kPhysModeRunning);
    const float* c = a->centre;
    auto glyph = [&](int32_t pen, auto&& build) {
        if (!inPass(req, pen, pass)) return;
        Wire w;
        build(w);
        usePen(req, pen);
        w.draw(req);
    };
    if (!playing) {
        if (a->flags & kPhysHasPoints)
            for (ListNode* n = physActivePoints(a)->head; n->succ; n = n->succ) {
                FixationPoint* p = pointOf(n);
                if (p->type & (kPointGround | kPointObject)) continue;
                const int32_t pen = pointPen(a, p);
                if (!pen) continue;
                // With highlighting, a point in the edited pen is left out of pass 0, and pass 1
                // takes the points marked selected. Without it, pass 0 draws all fixation points
                // that have a pen and pass 1 draws none.
                const bool want = pass == 0 ? (p->type & kPointFixation) && (pen != kPenEdited || !req->highlight)
                                            : (p->type & kPointSelected) && req->highlight;
                if (!want) continue;
                Wire w;
                float at[3];
                add(c, p->position, at);
                pointGlyph(w, at, p->partnerAttr != nullptr);
                usePen(req, pen);
                w.draw(req);
            }
        if (a->flags & kPhysInitMotion)
            glyph(glyphPen(a, kPenInit, kPhysEditInitMotion), [&](Wire& w) { arrow(w, c, a->initMotion, false); });
        if (a->flags & kPhysInitRotation)
            glyph(glyphPen(a, kPenInit, kPhysEditInitOrigin | kPhysEditInitVector),
                  [&](Wire& w) { rotationGlyph(w, c, a->initRotOrigin, a->initRotVector, false); });
        if (a->flags & kPhysAccMotion)
            glyph(glyphPen(a, kPenAcc, kPhysEditAccMotion), [&](Wire& w) { arrow(w, c, a->accMotion, true); });
        if (a->flags & kPhysAccRotation)
            glyph(glyphPen(a, kPenAcc, kPhysEditAccOrigin | kPhysEditAccVector),
                  [&](Wire& w) { rotationGlyph(w, c, a->accRotOrigin, a->accRotVector, true); });
    }
    if (a->flags & kPhysShowCentre)
        glyph(glyphPen(a, kPenCentre, kPhysEditCentre), [&](Wire& w) { centreGlyph(w, c); });
}

// ---- the wind glyph -----------------------------------------------------------

void windGlyph(Wire& w, bool global) {
    // Returns the index of the ring's first point. The points of a ring are added one after
    // another, so the loops below reach corner k of it as that index plus k.
    auto ring = [&](float r, float z, int n, float turn) {
        int16_t first = -1;
        for (int k = 0; k < n; ++k) {
            const float t = turn + 2 * kPi * k / n;
            const int16_t i = w.point(r * std::cos(t), r * std::sin(t), z);
            if (first < 0) first = i;
            w.index(i);
        }
        w.index(first);
        w.end();
        return first;
    };
    // The shaft: two hexagons joined along z.
    const int16_t s0 = ring(0.018f, 0.0f, 6, 0), s1 = ring(0.018f, 0.517f, 6, 0);
    for (int k = 0; k < 6; ++k) {
        w.index(static_cast<int16_t>(s0 + k));
        w.index(static_cast<int16_t>(s1 + k));
        w.end();
    }
    // The head: a hexagon and its point.
    const int16_t h0 = ring(0.041f, 0.542f, 6, 0);
    const int16_t apex = w.point(0, 0, 0.852f);
    for (int k = 0; k < 6; ++k) {
        w.index(static_cast<int16_t>(h0 + k));
        w.index(apex);
        w.end();
    }
    if (global) {
        // A pinwheel of eight blades.
        const int16_t hub = w.point(0, 0, 0);
        for (int k = 0; k < 8; ++k) {
            const float t = 2 * kPi * k / 8;
            const int16_t tip = w.point(0.55f * std::cos(t), 0.55f * std::sin(t), 0);
            // The blade's back corner is nearer the hub and 0.35 radians further round than its
            // tip, which makes each blade a thin slanted triangle.
            const int16_t back = w.point(0.4f * std::cos(t + 0.35f), 0.4f * std::sin(t + 0.35f), 0);
            w.index(hub);
            w.index(tip);
            w.index(back);
            w.index(hub);
            w.end();
        }
    } else {
        const int16_t outer = ring(0.65f, 0, 6, 0), inner = ring(0.1f, 0, 6, 0);
        for (int k = 0; k < 6; ++k) {
            w.index(static_cast<int16_t>(outer + k));
            w.index(static_cast<int16_t>(inner + k));
            w.end();
        }
    }
}

// The pick of one handle: a drawn handle under the mouse beats the best so
// far.
struct HandleHit {
    View* view;
    int32_t x, y;
    // Starting at the squared radius means a handle has to be closer than that to count at all: 12
    // pixels across and 4 down give 160, a hit, while 12 and 5 give 169, a miss.
    int32_t best = kPhysPickRadius2;
    int32_t code = 0;
    FixationPoint* point = nullptr;
    int32_t take(const float* p, int32_t code, FixationPoint* fp = nullptr) {
        const int32_t d = physHandleDistance(view, p, x, y);
        // On equal distances the handle offered first wins, so the order of the tests in
        // physHitHandles settles ties. point is replaced along with the code and becomes null when
        // another kind of handle wins.
        if (d < best) {
            best = d;
            this->code = code;
            point = fp;
        }
        return d;
    }
};

int32_t modeOfHandle(int32_t code) {
    switch (code) {
        case kPhysHandleCentre: return kPhysEditCentre;
        case kPhysHandlePoint: return kPhysPin1;
        case kPhysHandleInitMotion: return kPhysEditInitMotion;
        case kPhysHandleInitOrigin: return kPhysEditInitOrigin;
        // A vector's mode carries the origin bit as well. physHitHandles looks at the vector bit
        // after the origin bit, so the vector counts as the handle being edited.
        case kPhysHandleInitVector: return kPhysEditInitOrigin | kPhysEditInitVector;
        case kPhysHandleAccMotion: return kPhysEditAccMotion;
        case kPhysHandleAccOrigin: return kPhysEditAccOrigin;
        case kPhysHandleAccVector: return kPhysEditAccOrigin | kPhysEditAccVector;
        default: return 0;
    }
}

bool inMetaballMember(void* cur) {
    void* group = mbFindGroup(cur);
    // True for a member of a group, false for the group itself and for an object without one.
    return group && group != cur;
}

PhysAnim* attrChild(void* obj) {
    return obj ? static_cast<PhysAnim*>(nodeFindChild(obj, kClassPhysAnim)) : nullptr;
}

// One step of the object drag: the physics panel follows a dragged handle.
bool moved(const TransformRecord& r) {
    // Lets physToolMouse tell a drag from a mere click: without movement no undo record is pushed.
    return (r.kind & kXformMoves) != 0;
}
}  // namespace

int32_t physHandleDistance(View* view, const float* p, int32_t x, int32_t y) {
    if (!view || !view->eye || !view->driver) return 0x7FFFFFFF;
    const EyeNode* eye = view->eye;
    const DriverInstance* d = view->driver;
    float q[3];
    mxTransformPoint3f(p, q, &eye->projection);
    float sx = q[0], sy = q[1];
    if (!(eye->eyeFlags & kEyeParallel)) {
        // In a perspective view a point level with the eye or behind it has no place on the
        // screen. It gets the largest distance, which no pick accepts.
        if (!(q[2] > 0.0f)) return 0x7FFFFFFF;
        sx /= q[2];
        sy /= q[2];
    }
    const double px = std::trunc(double(sx) * d->halfWidth + d->centreX);
    const double py = std::trunc(double(sy) * d->halfHeight + d->centreY);
    const double dx = px - x, dy = py - y;
    const double d2 = dx * dx + dy * dy;
    // The sum is formed in double because the square of a far-off point's distance can exceed 32
    // bits; such values become the largest integer before the cast.
    return d2 > 2e9 ? 0x7FFFFFFF : static_cast<int32_t>(d2);
}

int32_t physHitHandles(PhysAnim* a, View* view, int32_t x, int32_t y, uint16_t m) {
    HandleHit h{view, x, y};
    // The distance of the handle the edit mode names, or -1 when that handle isn't shown. It is
    // kept apart from the best hit, which may be another handle.
    int32_t current = -1;
    const float* c = a->centre;
    float tip[3], end[3];
    if (a->flags & kPhysShowCentre) {
        // The centre is taken as the best hit without a radius test, so best may start far above
        // the limit. The check after the last handle catches that: a centre at 5000 with the next
        // handle at 900 still returns 0.
        const int32_t d = physHandleDistance(view, c, x, y);
        h.best = d;
        h.code = kPhysHandleCentre;
        if (m & kPhysEditCentre) current = d;
    }
    if (a->flags & kPhysHasPoints)
        for (ListNode* n = physActivePoints(a)->head; n->succ; n = n->succ) {
            FixationPoint* p = pointOf(n);
            if (!(p->type & kPointFixation)) continue;
            add(c, p->position, tip);
            const int32_t d = h.take(tip, kPhysHandlePoint, p);
            if ((m & kPhysPin1) && (p->type & kPointSelected)) current = d;
        }
    if (a->flags & kPhysInitMotion) {
        add(c, a->initMotion, tip);
        const int32_t d = h.take(tip, kPhysHandleInitMotion);
        if (m & kPhysEditInitMotion) current = d;
    }
    if (a->flags & kPhysInitRotation) {
        add(c, a->initRotOrigin, tip);
        add(tip, a->initRotVector, end);
        const int32_t d1 = h.take(tip, kPhysHandleInitOrigin);
        const int32_t d2 = h.take(end, kPhysHandleInitVector);
        if (m & kPhysEditInitOrigin) current = d1;
        if (m & kPhysEditInitVector) current = d2;
    }
    if (a->flags & kPhysAccMotion) {
        add(c, a->accMotion, tip);
        const int32_t d = h.take(tip, kPhysHandleAccMotion);
        if (m & kPhysEditAccMotion) current = d;
    }
    if (a->flags & kPhysAccRotation) {
        add(c, a->accRotOrigin, tip);
        add(tip, a->accRotVector, end);
        const int32_t d1 = h.take(tip, kPhysHandleAccOrigin);
        const int32_t d2 = h.take(end, kPhysHandleAccVector);
        if (m & kPhysEditAccOrigin) current = d1;
        if (m & kPhysEditAccVector) current = d2;
    }
    if (h.best >= kPhysPickRadius2) return 0;
    // The edited handle keeps the pick even when another is nearer: at 150 it wins over one at 20.
    // Overlapping handles therefore don't take the drag from each other.
    if (current >= 0 && current < kPhysPickRadius2) return kPhysHandleKept;
    if (h.code == kPhysHandlePoint && h.point) {
        // The old mark is removed before the new one is set, so picking a point moves the
        // selection instead of adding to it.
        if (FixationPoint* old = physPointSelected(physActivePoints(a))) old->type &= ~kPointSelected;
        h.point->type |= kPointSelected;
    }
    return h.code;
}

int32_t physPickHandle(void* obj, int32_t x, int32_t y) {
    if (nodeGetClassId(obj) != kClassPhysAnim) return 0;
    auto* a = static_cast<PhysAnim*>(obj);
    const uint16_t vis = svGet(kStateVisibleRes);
    if (vis & kVisibleNone) return 0;
    if ((vis & kVisibleSelected) && !selectedNode(a->owner) && !attrSelected(a)) return 0;
    const uint16_t before = svGet(kStatePhysMode);
    const int32_t code = physHitHandles(a, viewMain(), x, y, before);
    if (!code) return 0;
    if (code == kPhysHandlePoint) {
        (void)svSet(kStatePhysMode, kPhysPin1);
    } else if (code != kPhysHandleKept) {
        (void)svSet(kStatePhysMode, static_cast<uint16_t>(modeOfHandle(code)));
        // A pick of the centre or an arrow ends the editing of a point, so the point loses its
        // mark along with the pin mode.
        if (FixationPoint* p = physPointSelected(physActivePoints(a))) p->type &= ~kPointSelected;
    }
    physPanelFromObject(a);
    // Switches to moving so that the drag that follows acts on the picked handle. Members of a
    // metaball group are left in the mode they have.
    if (code != kPhysHandleKept && !inMetaballMember(selGetCurrobj())) stateSet(kStateObjectModes, kToolObjectMove);
    if (svGet(kStatePhysMode) != before && selGetCurrobj() == a) viewsRedrawObject(a);
    return 1;
}

// Tries in turn the handles of the given object, those of its physics attribute, and then an
// ordinary pick in the view, whose result gets the same two handle tests unless just selected
// objects show handles. obj is updated to what was hit; a handle hit on an attribute makes that
// attribute current.
void physPickAt(void** obj, int32_t x, int32_t y) {
    if (physPickHandle(*obj, x, y)) return;
    if (svGet(kStateWorldMode) != 1) return;
    const bool onlySelected = svGet(kStateVisibleRes) & kVisibleSelected;
    if (PhysAnim* child = attrChild(*obj); child && physPickHandle(child, x, y)) {
        *obj = child;
        selSetCurrobj(child, 1, 0);
        // Picked once more because physPickHandle looks at the current object for its tool switch
        // and redraw, and that has just changed.
        if (!onlySelected) (void)physPickHandle(child, x, y);
        return;
    }
    const int32_t pt[2] = {x, y};
    (void)viewPickAndSelect(viewMain(), pt);
    void* cur = selGetCurrobj();
    if (!onlySelected && cur && !physPickHandle(cur, x, y))
        if (PhysAnim* child = attrChild(cur); child && physPickHandle(child, x, y)) cur = child;
    *obj = cur;
    if (cur && selGetCurrobj() != cur) selSetCurrobj(cur, 1, 0);
}

int32_t physToolActivate(int32_t on) {
    if (on) (void)mtoolActivate(&kPhysTool);
    return 1;
}

int32_t physJointToolActivate(int32_t on) {
    if (on) (void)mtoolActivate(&kPhysJointTool);
    return 1;
}

int32_t physToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons) {
    View* view = viewMain();
    void* cur = selGetCurrobj();
    if (cur && nodeGetClassId(cur) == kClassLight && lightHitSpotCone(cur, view, x, y)) {
        lightDragSpotFalloff(tool, x, y, buttons);
        return 1;
    }
    // With this setting the pick comes before the drag, so one press can grab and move something
    // new. Without it the drag acts on the current object, and a press that moved nothing becomes
    // a pick afterwards.
    const bool dynamicPick = svGet(kStateSettings) & 0x1;
    if (dynamicPick) physPickAt(&cur, x, y);
    if ((svGet(kStateObjectModes) || svGet(kStateBlobModes)) && svGet(kStateWorldMode) == 1) {
        cur = selGetCurrobj();
        if (!cur) return 1;
        PhysAnim before = {};
        const bool isAttr = nodeGetClassId(cur) == kClassPhysAnim;
        // The values for undo, taken before the drag changes them. It is a plain copy, so the list
        // headers inside still refer to the original's nodes and it must serve as a source of
        // fields only.
        if (isAttr) before = *static_cast<PhysAnim*>(cur);
        NavContext ctx{};
        ctx.view = view;
        navBeginDirect(cur, &ctx);
        (void)mouseTrackDrag(x, y, buttons, navDragStep, &ctx, dynamicPick ? 0 : 1);
        navFinishRedraw(cur, &ctx);
        if (isAttr && moved(ctx.total)) physUndoPush(static_cast<PhysAnim*>(cur), &before, 1);
        if (!dynamicPick && !moved(ctx.total)) physPickAt(&cur, x, y);
        infoRefreshTransformIfShown();
    } else if (uint16_t eyeModes = svGet(kStateEyeModes)) {
        NavContext ctx{};
        ctx.view = viewFindById(navModeIndex(static_cast<int16_t>(eyeModes)));
        // navEnd belongs to a navBegin that returned 0; on other results neither the drag nor the
        // end takes place.
        if (navBegin(cur, &ctx) == 0) {
            (void)mouseTrackDrag(x, y, buttons, navEyeDragStep, &ctx, 0);
            navEnd(cur, &ctx);
        }
    }
    return 1;
}

int32_t physToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    void* cur = selGetCurrobj();
    switch (message) {
        case kToolActivate:
            if (inMetaballMember(cur))
                stateSet(kStateBlobModes, 1);
            else
                stateSet(kStateObjectModes, kToolObjectMove);
            break;
        // Leaving the tool clears the physics mode, so no handle counts as edited afterwards.
        case kToolDeactivate:
            if (cur) viewsRedrawObject(cur);
            cursorSetNamed(0);
            (void)svSet(kStatePhysMode, 0);
            break;
        case kToolNoCurrent:
            (void)svSet(kStatePhysMode, 0);
            break;
        case kToolCurrentChanged:
            if (cur) {
                viewsRedrawObject(cur);
                infoRefreshObject(1);
            }
            break;
        default:
            break;
    }
    return 1;
}

int32_t physJointToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    PhysAnim* a = physAttrOf(selGetCurrobj());
    if (!a) return 1;
    const int32_t pt[2] = {x, y};
    PhysAnim* b = physAttrOf(viewPickTopObject(viewMain(), pt, nullptr, nullptr));
    if (!b || b == a) return 1;
    FixationPoint* p = physPointSelected(physActivePoints(a));
    if (!p) return 1;
    // Tying the point to the attribute it already has changes nothing. For another one, the old
    // far end is deleted first, so a point has one partner at a time.
    if (p->partnerAttr) {
        if (p->partnerAttr == b) return 1;
        if (FixationPoint* old = p->partnerPoint) {
            // The links on both sides are cut around the deletion, so neither end refers to the
            // other. If adding the new end then fails, p is left as a plain pin.
            old->partnerAttr = nullptr;
            old->partnerPoint = nullptr;
            physPointDelete(old);
        }
        p->partnerAttr = nullptr;
        p->partnerPoint = nullptr;
        p->type &= ~kPointFarEnd;
    }
    FixationPoint* q = physPointAdd(physActivePoints(b));
    if (!q) return 1;
    p->partnerPoint = q;
    p->partnerAttr = b;
    q->partnerAttr = a;
    q->partnerPoint = p;
    // The far end takes over the point's bits, selection included. The extra bit tells the two
    // ends apart, and copyPointsForRun relies on it when it forms the key both copies share.
    q->type = p->type | kPointFarEnd;
    // Positions are relative to each attribute's centre, so the offset is converted to keep the
    // same world point: 1 from a centre at 5 is 6, which is -2 from a centre at 8.
    for (int i = 0; i < 3; ++i) q->position[i] = p->position[i] + a->centre[i] - b->centre[i];
    // Drawing, picking and the run's copying skip the point list while this flag is clear.
    b->flags |= kPhysHasPoints;
    viewsRedrawObjectEdit(a);
    viewsRedrawObjectEdit(b);
    return 1;
}

int32_t physJointToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) cursorSetNamed(3);
    if (message == kToolDeactivate) cursorSetNamed(0);
    return 1;
}

int32_t physAnimDraw(void* attr, DrawContext* req) {
    auto* a = static_cast<PhysAnim*>(attr);
    const uint16_t vis = svGet(kStateVisibleRes);
    const bool anySelected = selectedNode(a->owner) || attrSelected(a);
    // The visibility settings govern the normal pass alone. The highlight pass runs regardless, so
    // the handle being edited stays on screen when the others are hidden.
    if (!(vis & kVisibleNone) && !((vis & kVisibleSelected) && !anySelected)) drawResources(a, req, 0);
    drawResources(a, req, 1);
    return 0;
}

int32_t physWindDraw(void* wind, DrawContext* req) {
    auto* w = static_cast<PhysWind*>(wind);
    if (!(w->windFlags & kWindOn)) return 0;
    usePen(req, (w->nodeFlags & kNodeSelected) ? kPenEdited : (w->windFlags & kWindGlobal) ? kPenCentre : kPenInit);
    Wire g;
    windGlyph(g, w->windFlags & kWindGlobal);
    // The glyph is built in the wind's own coordinates and placed by its transform, unlike an
    // attribute's handles, which are built in world coordinates.
    g.draw(req, &w->xform);
    if (req->afterDraw) req->afterDraw(w, &req->screenRect, req->afterDrawArgument);
    return 0;
}

void physWindGlyphBox(const PhysWind*, float* min, float* max) {
    // The pinwheel and the arrow.
    min[0] = min[1] = -0.55f;
    max[0] = max[1] = 0.55f;
    // What windGlyph draws lies between z 0 and the arrow's point at 0.852, so this has to follow
    // any change of the arrow's length there.
    min[2] = 0.0f;
    max[2] = 0.852f;
}
