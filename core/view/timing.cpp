// Redraw timing and detail control; see timing.h. Holds: every record sits
// in the ranking list (highest priority first) from its estimate until
// viewsDropRenderRecords deletes it; a record's time is the cost model's
// prediction at its level, in measured milliseconds scaled by the loop
// unit; the whole-view record (no object) is fixed and never balanced.
// Detail levels: 0 full; "ThreeDR"/"D3D" 6 edges, 7 box, 8 driver box at
// no cost, 9 left out; "Wire" 1 a box per polyhedron, 2 one box, 8 left
// out.
#include "core/base/stateids.h"
#include "core/view/timing.h"

#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/base/object.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/redraw.h"
#include "core/VRML/VRMLINLN.h"
#include "platform/win32/win32.h"

namespace {
constexpr uint16_t kClass42 = 42, kClassSettings = 43;
// These bits have the same values in the flags argument of the estimate functions; recordFor
// copies the ones that apply to the node. kFixed shuts a record out of balancing, kSkipUnchanged
// lets an unchanged object cost nothing, and kKeepBox stops it from falling to level 8.
constexpr uint16_t kFixed = 0x1, kSkipUnchanged = 0x2, kKeepBox = 0x8;
// Set on a record that lost detail in the running balance: it does not
// gain it back in the same balance, so records cannot trade detail round
// and round (a frame of 100 objects took 10,000 rounds without it).
constexpr uint16_t kDegradedNow = 0x10;
// Indexed by detail level: the larger the number, the more is lost against full detail.
// importanceOf uses differences of two entries, so going from level 0 to 7 counts as 8 tenths.
constexpr float kLevelWeight[10] = {0, 6, 8, 0, 0, 0, 4, 8, 10, 10};
// Smallest depth that counts as in front of the eye; it also keeps the perspective divisions away
// from zero.
constexpr float kNear = 0.0005f;
constexpr int32_t kBalanceLimit = 10000;

ObjClassRecord gRecordClass = {};
ListHeader gRank;
bool gRankReady = false;
ViewTimingState gState = {0.01f, 1.0f, 1.0f, 0.0f, 0.0f, {0, 0, 0, 0}, 0, 0};
uint32_t (*gClock)() = nullptr;

// The value is 32 bits wide and unsigned, so the difference of two readings stays right when the
// counter wraps once between them.
uint32_t now() {
    return gClock ? gClock() : static_cast<uint32_t>(GetTickCount());
}

// Access to the list goes through here because the header is not usable until listInit has run,
// which happens on the first call.
ListHeader* rank() {
    if (!gRankReady) {
        listInit(&gRank);
        gRankReady = true;
    }
    return &gRank;
}

// Steps back from the embedded link to the record that holds it. The end nodes of the list have no
// record around them, so loops must test succ or pred before calling this.
ViewRenderRecord* fromRank(ListNode* n) {
    return reinterpret_cast<ViewRenderRecord*>(reinterpret_cast<char*>(n) -
                                               offsetof(ViewRenderRecord, rankLink));
}

// A record may be destroyed while it is out of the ranking list; a null succ marks that case.
// Unlinking here is also what lets the loop in viewsDropRenderRecords come to its end.
int32_t recordDestroy(void* obj) {
    auto* r = static_cast<ViewRenderRecord*>(obj);
    if (r->rankLink.succ) listRemove(&r->rankLink);
    return nodeDestroyDefault(obj);
}

bool solidDriver(const View* v) {
    const char* n = drvName(v ? v->driver : nullptr);
    return std::strcmp(n, "ThreeDR") == 0 || std::strcmp(n, "D3D") == 0;
}

bool wireDriver(const View* v) {
    return std::strcmp(drvName(v ? v->driver : nullptr), "Wire") == 0;
}

// Turns a setting in tenths into a factor: 10 gives 1.0, 5 gives 0.5, and 0 switches the criterion
// off in importanceOf.
float weight(int16_t state) {
    return static_cast<float>(svGet(state)) * 0.1f;
}

float halfW(const View* v) {
    return v->driver ? v->driver->halfWidth : 0.0f;
}
float halfH(const View* v) {
    return v->driver ? v->driver->halfHeight : 0.0f;
}

// True for an object that hangs in no tree. Such objects follow their own level steps and, with
// the wire driver, their own costs.
bool isFreeMesh(const ViewRenderRecord* r) {
    return r->object && !nodeGetParentRaw(r->object);
}

bool isLodGroup(void* node) {
    return nodeGetClassId(node) == kClassGroup &&
           (static_cast<GroupNode*>(node)->groupFlags & kGroupLod);
}

bool selected(void* node) {
    return node && (nodeHeader(node)->flags & kNodeSelected);
}

// The object whose class the step tables test: a group's cursor.
void* classTarget(const ViewRenderRecord* r) {
    return r->cursor ? r->cursor : r->object;
}

// Takes the midpoint of box corners 0 and 6, which lie diagonally opposite. Without a box the
// first three floats of the axes serve, and without either, or for a null node, the result is the
// origin.
void centreOf(void* node, float out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!node) return;
    float corners[24];
    if (nodeGetWorldBoxCorners(node, corners) >= 0) {
        mxMidpoint3f(corners, corners + 18, out);
        return;
    }
    if (const float* axes = static_cast<const float*>(nodeGetAspect(node, kAspectAxes)))
        std::memcpy(out, axes, 3 * sizeof(float));
}

// Projects a world point to normalised screen coordinates; false behind.
bool projectPoint(const View* v, const float* p, float out[3]) {
    mxTransformPoint3f(p, out, &v->eye->projection);
    // A parallel projection needs no division by depth, so it also accepts points behind the eye.
    if (v->eye->eyeFlags & kEyeParallel) return true;
    if (out[2] < kNear) return false;
    out[0] /= out[2];
    out[1] /= out[2];
    return true;
}

int32_t countPolyhedra(void* node) {
    int32_t n = nodeGetClassId(node) == kClassPolyhedron ? 1 : 0;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += countPolyhedra(c);
    return n;
}

// Gives the vertices and faces that would be drawn at the current level, for the group's cursor
// child when there is one. Three polyhedra at level 1 give 24 vertices and 18 faces; at level 2 or
// 7 the whole object counts as one box of 8 and 6. Levels 8 and 9 give zero.
void countsAt(const ViewRenderRecord* r, float* V, float* F) {
    *V = *F = 0;
    void* node = classTarget(r);
    if (!node) return;
    switch (r->level) {
        case 0:
        case 6: {
            uint32_t v = 0, f = 0;
            nodeCountGeometry(node, &v, &f);
            *V = static_cast<float>(v);
            *F = static_cast<float>(f);
            break;
        }
        case 1: {
            const float n = static_cast<float>(countPolyhedra(node));
            *V = 8 * n;
            *F = 6 * n;
            break;
        }
        case 2:
        case 7:
            *V = 8;
            *F = 6;
            break;
        default:
            break;
    }
}

int32_t texturedFaces(void* node) {
    int32_t n = 0;
    if (nodeGetClassId(node) == kClassPolyhedron) {
        auto* p = static_cast<Polyhedron*>(node);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const uint16_t m = p->faces[i]->material;
            // A face may carry a material number beyond the table; it then counts as untextured
            // instead of reading past the entries.
            if (m >= p->materials.count) continue;
            auto* mat = static_cast<MaterialNode*>(p->materials.entries[m].material);
            const char* name = nullptr;
            if (mat && matGetProp(mat, 7, &name, 0) >= 0 && name && *name) ++n;
        }
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += texturedFaces(c);
    return n;
}

bool anchorInTree(void* node) {
    if (VRMLObjectFirstAnchor(node)) return true;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (anchorInTree(c)) return true;
    return false;
}

// Index of a child among the level children of a group (-1 when none).
int32_t levelIndex(void* group, void* child, int32_t* count) {
    // The loop runs on after the child is found because the caller also needs the full number of
    // children.
    int32_t i = 0, at = -1;
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
        if (c == child) at = i;
        ++i;
    }
    *count = i;
    return at;
}

bool hasSwitch(void* node) {
    return nodeGetAspect(node, kAspectLodSwitch) != nullptr;
}

// Fills box, screenRect, screenSize and area, on which importanceOf and timeOf build. An early
// return leaves area at 0, which estimate turns into a time of 0 for an ordinary object and so
// into level 9.
void screenArea(ViewRenderRecord* r) {
    View* v = r->view;
    const float hw = halfW(v), hh = halfH(v);
    r->screenRect = kEmptyDrawRect;
    r->area = r->screenSize = 0;
    if (!r->object || nodeGetClassId(r->object) == kClassSettings) {
        // The driver keeps half extents, so the whole view is four times their product: 400 by 300
        // gives 480000 pixels.
        r->area = hw * hh * 4;
        return;
    }
    void* node = r->object;
    void* bounds = nodeFindChild(node, kClassBounds);
    // Missing bounds or changed geometry call for an update first, and the child is looked up
    // again afterwards since the earlier pointer may be null or out of date.
    if (!bounds || (nodeHeader(node)->flags & kNodeGeometryChanged)) {
        (void)nodeUpdateDerived(node, 3);
        bounds = nodeFindChild(node, kClassBounds);
    }
    if (!bounds) return;
    const Mx34* xf = static_cast<const Mx34*>(nodeGetAspect(node, kAspectXform));
    float pts[8][3];
    for (int k = 0; k < 8; ++k) {
        float w[3];
        const float* c = static_cast<BoundsNode*>(bounds)->corners + 3 * k;
        if (xf)
            mxTransformPoint3f(c, w, xf);
        else
            std::memcpy(w, c, sizeof w);
        mxTransformPoint3f(w, pts[k], &v->eye->projection);
    }
    // Layout is minimum x, y, z, then maximum x, y, z. The inverted start values let the first
    // point replace both ends; if no point is taken, the test against the view's borders rejects
    // the box.
    float* b = r->box;
    b[0] = b[1] = b[2] = 8e18f;
    b[3] = b[4] = b[5] = -8e18f;
    auto takeXY = [b](float x, float y) {
        b[0] = std::fmin(b[0], x), b[3] = std::fmax(b[3], x);
        b[1] = std::fmin(b[1], y), b[4] = std::fmax(b[4], y);
    };
    const bool par = v->eye->eyeFlags & kEyeParallel;
    bool skipped = false;
    for (auto& p : pts) {
        // Depth is recorded for every corner, even one whose x and y are skipped, because timeOf
        // works out from box[2] and box[5] how much of the object lies in front.
        b[2] = std::fmin(b[2], p[2]), b[5] = std::fmax(b[5], p[2]);
        if (par) {
            takeXY(p[0], p[1]);
        } else if (p[2] > 1) {
            // Far enough away the division is harmless: a corner (4, 2, 8) lands at (0.5, 0.25).
            // Nearer than depth 1 a corner is taken only if it falls inside the view, since a
            // small divisor would blow the box up.
            takeXY(p[0] / p[2], p[1] / p[2]);
        } else if (p[2] >= kNear && std::fabs(p[0]) < p[2] && std::fabs(p[1]) < p[2]) {
            takeXY(p[0] / p[2], p[1] / p[2]);
        } else {
            skipped = true;
        }
    }
    // Corners left out would make the box too small, so the edges of the box are cut to recover
    // its extent. Nothing is done when the farthest corner is still behind the eye.
    if (skipped) {
        if (b[5] < kNear) return;
        static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : kEdges) {
            const float* p = pts[e[0]];
            const float* q = pts[e[1]];
            if ((p[2] >= 1 && q[2] >= 1) || (p[2] < kNear && q[2] < kNear)) continue;
            if ((p[2] >= 1) != (q[2] >= 1)) {
                // Finds where the edge crosses depth 1; there x and y need no division. With
                // depths 0.5 and 3, t is 0.5 / 2.5 = 0.2.
                const float t = (1 - p[2]) / (q[2] - p[2]);
                takeXY(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]));
            } else if (!(p[2] >= kNear && std::fabs(p[0]) < p[2] && std::fabs(p[1]) < p[2])) {
                takeXY(p[0], p[1]);
            }
        }
    }
    if (b[3] < -1 || b[0] > 1 || b[4] < -1 || b[1] > 1) return;
    // This is the pixel size of the box before clipping to the view, whereas area below is the
    // clipped one. timeOf takes the quotient of the two as the visible share.
    r->screenSize = (b[3] - b[0]) * (b[4] - b[1]) * hw * hh;
    auto px = [](float value, float half, float centre) {
        // Clamping to the range -1 to 1 keeps the pixel inside the view and within int16_t. With
        // half extent and centre both 320, a value of 0.5 gives 480 and a value of 7 gives 640.
        const float c = std::fmax(-1.0f, std::fmin(1.0f, value));
        return static_cast<int16_t>(screenToInt(half * c + centre));
    };
    const DriverInstance* d = v->driver;
    IRect rect = {px(b[0], hw, d->centreX), px(b[1], hh, d->centreY), px(b[3], hw, d->centreX),
                  px(b[4], hh, d->centreY)};
    // The order x0 <= x1 and y0 <= y1 must hold for the overlap test below and for
    // viewRecordsChangedArea, which takes x0 > x1 as an empty rectangle.
    if (rect.y0 > rect.y1) std::swap(rect.y0, rect.y1);
    if (rect.x0 > rect.x1) std::swap(rect.x0, rect.x1);
    r->screenRect = rect;
    // An unselected object whose level and cursor did not change need not be drawn again unless it
    // meets the foreground area. Its area then stays 0, while screenRect is already set. An empty
    // foreground area meets nothing.
    if ((r->controlFlags & kSkipUnchanged) && !selected(node) && r->level == r->prevLevel &&
        r->cursor == r->prevCursor) {
        const ScreenArea& f = v->foregroundArea;
        const bool meets =
            rect.x0 < f.x1 && rect.x1 >= f.x0 && rect.y0 < f.y1 && rect.y1 >= f.y0 && f.x1 > f.x0;
        if (!meets) return;
    }
    r->area = static_cast<float>(rect.x1 - rect.x0) * static_cast<float>(rect.y1 - rect.y0);
}

// Multiplies one factor for each criterion whose weight is not zero, starting from 1. It reads
// area and box, so screenArea must have run for the same level and cursor.
float importanceOf(ViewRenderRecord* r) {
    View* v = r->view;
    const float hw = halfW(v), hh = halfH(v);
    void* node = r->object;
    float imp = 1.0f;
    // Selected objects and those with an anchor in their tree keep the full value. At weight 1 the
    // settings object drops to 0.25 and others to 0.75.
    if (const float w = weight(542); w != 0 && !(node && (selected(node) || anchorInTree(node))))
        imp *= nodeGetClassId(node) == kClassSettings ? 1 - w * 0.75f : 1 - w * 0.25f;
    if (const float w = weight(545); w != 0) {
        if (!r->cursor || r->level != r->prevLevel) {
            const uint16_t l = r->level < 10 ? r->level : 9,
                           p = r->prevLevel < 10 ? r->prevLevel : 9;
            // Losing detail lowers the importance and regaining it raises it: at weight 1, going
            // from level 0 to 7 gives 0.2 and from 7 back to 0 gives 1.8.
            imp *= 1 - ((kLevelWeight[l] - kLevelWeight[p]) / 10) * w;
        } else {
            int32_t count = 0;
            const int32_t a = levelIndex(r->object, r->cursor, &count);
            const int32_t b = levelIndex(r->object, r->prevCursor, &count);
            // Here the level stayed the same and the cursor may have moved: one child further on
            // among four takes off a quarter of the weight.
            if (count > 0) imp *= 1 - (static_cast<float>(a - b) / static_cast<float>(count)) * w;
        }
    }
    if (const float w = weight(541); w != 0) {
        float V = 0, F = 0;
        countsAt(r, &V, &F);
        // A record that draws nothing has no vertices; the floor of 1 avoids dividing by zero and
        // gives the lowest factor, 1 - w.
        if (V < 1) V = 1;
        if (wireDriver(v) || (solidDriver(v) && r->level > 0)) V = std::sqrt(V);
        imp *= 1 - w / V;
    }
    if (const float w = weight(544); w != 0 && node) {
        float a[3], b[3];
        if (projectPoint(v, r->position, a) && projectPoint(v, r->prevPosition, b)) {
            // Movement on the screen since the last frame. The view is 2 by 2 in these units, so
            // its diagonal squared is 8, and the factor 0.125 makes a jump from corner to corner
            // count as 1.
            const float dx = a[0] - b[0], dy = a[1] - b[1];
            imp *= 1 - w * std::sqrt((dx * dx + dy * dy) * 0.125f);
        }
    }
    if (const float w = weight(540); w != 0) {
        const float whole = hw * hh * 4;
        // An object that covers a quarter of the view at weight 0.5 gets 1 - 0.75 * 0.5 = 0.625.
        if (whole > 0) imp *= 1 - (1 - r->area / whole) * w;
    }
    if (const float w = weight(543); w != 0 && node && r->area > 0) {
        const float* b = r->box;
        // Distance from the view point (0, -0.25) to the nearest side of the box, or 0 when the
        // box spans it. The farthest visible case is dx 1 and dy 1.25, giving 9 + 6.25 = 15.25, so
        // the quotient below does not exceed 1.
        const float dx = (b[0] <= 0 && b[3] >= 0) ? 0 : (b[0] > 0 ? b[0] : b[3]);
        const float ty = -0.25f;
        const float dy = (b[1] <= ty && b[4] >= ty) ? 0 : (b[1] > ty ? b[1] : b[4]) + 0.25f;
        imp *= 1 - w * std::sqrt((3 * dx) * (3 * dx) + (2 * dy) * (2 * dy)) / std::sqrt(15.25f);
    }
    return imp;
}

// Looks through the ranking list, so the other records of the view must be in it before the answer
// means anything. The record itself is passed over.
bool viewHasBoxLevels(const ViewRenderRecord* self) {
    for (ListNode* n = rank()->head; n->succ; n = n->succ) {
        ViewRenderRecord* o = fromRank(n);
        if (o != self && o->view == self->view && (o->level == 6 || o->level == 7)) return true;
    }
    return false;
}

// Predicts the drawing time as an area part plus vertex and face parts. The last two shrink with
// the share of the object in front of the eye and inside the view; area is clipped already.
float timeOf(ViewRenderRecord* r) {
    View* v = r->view;
    const float hw = halfW(v), hh = halfH(v);
    // The whole-view record costs something only while another record of the view is at level 6 or
    // 7. The product undoes the division by the same half extents in viewMeasureDrawSpeed.
    if (!r->object) return viewHasBoxLevels(r) ? hw * hh * gState.pixelCost : 0.0f;
    const bool wire = wireDriver(v);
    const bool free = isFreeMesh(r);
    // Level 8 and invisible objects cost nothing. The exception is a parentless object in a wire
    // view, which is charged for the full view even with no area.
    if ((r->level == 8 || r->area == 0) && !(wire && free)) return 0.0f;
    float V = 0, F = 0;
    countsAt(r, &V, &F);
    const float S = r->screenSize;
    const float clip = S > 0 ? r->area / S : 1.0f;
    float front = 1.0f;
    if (r->box[2] < kNear) {
        // Share of the depth range beyond kNear: an object reaching from -1 to 3 counts for about
        // three quarters, one entirely behind for nothing.
        front = r->box[5] <= kNear ? 0.0f : (r->box[5] - kNear) / (r->box[5] - r->box[2]);
    }
    const float L = 1 + 0.4f * gState.lightFactor, L2 = 1 + gState.lightFactor;
    float A, cArea, cVertex, cFace, cSize, Sp, clipp;
    if (wire) {
        A = hw * hh * 4;
        cArea = free ? 7.63e-5f : 0.0f;
        cVertex = 0.048f, cFace = 0.037f, cSize = 1e-5f;
        Sp = std::sqrt(S);
        // Clipping does not save the whole cost: with a tenth of the box visible the factor is
        // 0.19 here, and in the full-detail branch below it is 0.775.
        clipp = 0.9f * clip + 0.1f;
    } else if (r->level == 0) {
        A = r->area;
        const bool smooth = v->driver && v->driver->smoothShading;
        cArea = smooth ? 0.000877f : 0.00063f;
        cVertex = smooth ? 0.04f * L2 : 0.028f * L;
        cFace = smooth ? 0.037f * L2 : 0.026f * L;
        cSize = 0;
        Sp = S;
        clipp = 0.25f * clip + 0.75f;
    } else {
        A = r->area;
        cArea = 1.9e-5f, cVertex = 0.024f, cFace = 0.019f;
        cSize = F > 0 ? 0.0033f / std::sqrt(F) : 0.0f;
        Sp = std::sqrt(S);
        clipp = 0.9f * clip + 0.1f;
    }
    // Textures raise the costs in proportion to the share of textured faces. F must be above zero,
    // since it is a divisor here.
    if (v->driver && v->driver->textured && !free && F > 0) {
        const float t = static_cast<float>(texturedFaces(classTarget(r))) / F;
        cArea += t * 0.001f;
        cFace += L * t * 0.0277f;
        cSize += (t / std::sqrt(F)) * 2.45e-6f;
    }
    const float factor = wire ? gState.wireFactor : gState.solidFactor;
    return (A * cArea + (V * cVertex + (Sp * cSize + cFace) * F) * front * clipp) * factor *
           gState.loopUnit;
}

int32_t byPriority(ListNode* a, ListNode* b) {
    // Ascending order of the list is descending priority.
    const float pa = fromRank(a)->priority, pb = fromRank(b)->priority;
    return pa > pb ? -1 : (pa < pb ? 1 : 0);
}

// Must be called again after a change of level or cursor, because time, importance and list
// position depend on both. The order is fixed: screenArea feeds importanceOf and timeOf, and those
// two give the priority.
void estimate(ViewRenderRecord* r) {
    screenArea(r);
    r->importance = importanceOf(r);
    r->time = timeOf(r);
    if (r->time == 0) {
        r->priority = r->importance * 100;
        // A record that costs nothing is marked as left out, unless it is fixed or at level 8.
        // gainOne and degradeOne pass over level 9.
        if (!(r->controlFlags & kFixed) && r->level != 8) r->level = 9;
    } else {
        float t = r->time;
        // For levels 6 and 7 the whole-view cost enters the priority but not r->time; the record
        // without an object carries it, so the total does not count it once per object.
        if ((r->level == 6 || r->level == 7) && gState.pixelCost > 0)
            t += halfW(r->view) * halfH(r->view) * gState.pixelCost;
        r->priority = r->importance / t;
        if (!(r->controlFlags & kFixed) && r->level == 9) r->level = r->minLevel;
    }
    // The list is sorted at insertion, so a changed priority takes effect only by taking the
    // record out and putting it back.
    listRemoveIfLinked(&r->rankLink);
    listInsertSorted(rank(), &r->rankLink, byPriority);
}

int32_t newRecord(ViewRenderRecord** out) {
    // The class record is filled on first use; a zero class id means that has not happened yet.
    // The destroy hook must be in place before the first record is made.
    if (!gRecordClass.classId) {
        objClassInit(&gRecordClass, kClassRenderRecord);
        gRecordClass.destroy = recordDestroy;
    }
    void* p = nullptr;
    const int32_t rc = objNew(&p, &gRecordClass, sizeof(ViewRenderRecord));
    *out = static_cast<ViewRenderRecord*>(p);
    return rc;
}

// Start and minimum levels of the 3-D drivers from state 473.
void startLevels(ViewRenderRecord* r, uint16_t flags) {
    // level is where the record starts and minLevel the best detail gainOne may give back; smaller
    // numbers mean more detail. With flag 0x4 the values 2 and 8 change nothing.
    const uint16_t q = svGet(kStateDetailOptions);
    const bool free = isFreeMesh(r);
    const uint16_t boxOrEdges = free ? 6 : 7;
    if (flags & 0x4) {
        if (q == 4) r->level = r->minLevel = 6;
        if (q == 16) r->level = r->minLevel = boxOrEdges;
    } else {
        if (q == 2) r->minLevel = 6;
        if (q == 4) r->level = r->minLevel = 6;
        if (q == 8) r->minLevel = boxOrEdges;
        if (q == 16) r->level = r->minLevel = boxOrEdges;
    }
    // Overrides the choices above for a parentless object: full detail if the driver has a solid
    // grid, otherwise edges.
    if (free) r->level = r->minLevel = (r->view->driver && r->view->driver->solidGrid) ? 0 : 6;
}

float recordFor(View* view, void* node, uint16_t flags) {
    ViewRenderRecord* r = nullptr;
    if (newRecord(&r) < 0) return 0;
    r->view = view;
    r->object = node;
    // A selected object keeps just the kKeepBox bit and so can be balanced; an unselected one
    // takes the fixed and skip bits but not kKeepBox.
    r->controlFlags = selected(node) ? (flags & kKeepBox) : (flags & (kFixed | kSkipUnchanged));
    if (!node) r->controlFlags = kFixed;
    centreOf(node, r->position);
    if (node && isLodGroup(node)) r->cursor = lodSelectLevel(node, view->eye->head.axes, view);
    if (node && solidDriver(view) && !selected(node) && nodeGetClassId(node) != kClassSettings)
        startLevels(r, flags);
    // The record becomes a child of its node, where viewFindRenderRecord looks for it. If that
    // fails it is deleted and the node counts as costing nothing. The whole-view record has no
    // node and is reached through the ranking list alone.
    if (node && nodeAttachChild(node, r) < 0) {
        (void)objDelete(r);
        return 0;
    }
    estimate(r);
    // The present state is stored as the previous one, so that viewRecordsChangedArea does not
    // report a fresh unselected record as changed.
    r->prevLevel = r->level;
    r->prevCursor = r->cursor;
    std::memcpy(r->prevPosition, r->position, sizeof r->position);
    return r->time;
}

float sceneEstimate(View* view, void* scene, uint16_t flags) {
    // The light sum must be complete before the first child is estimated, because timeOf uses it.
    // Two lights of kinds 1 and 2 give 0.18 + 0.48 = 0.66; other kinds than 1, 2 and 4 add
    // nothing.
    gState.lightFactor = 0;
    for (LightNode* l = static_cast<SceneNode*>(scene)->lightChain; l; l = l->next)
        gState.lightFactor += l->kind == 1   ? 0.18f
                              : l->kind == 2 ? 0.48f
                              : l->kind == 4 ? 0.41f
                                             : 0;
    float t = 0;
    for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c))
        t += viewEstimateNode(view, c, flags);
    void* cur = selGetCurrobj();
    // With bit 0x8 clear a group is estimated as one record, so a current object inside a
    // hierarchy gets a record of its own here.
    if (!(svGet(kStateFrameRateControl) & 0x8) && cur && nodeGetParent(cur))
        t += viewEstimateNode(view, cur, flags);
    DriverInstance* d = view->driver;
    const bool solid = solidDriver(view);
    if (d && d->gridMesh && !(solid && (view->grid.flags & 0x1)))
        t += viewEstimateNode(view, d->gridMesh, flags);
    if (solid && d) {
        if (d->slots.hasBackground && d->slots.hasBackground(d))
            if (void* s = settingsGet()) t += viewEstimateNode(view, s, flags);
        // Comes last because timeOf asks whether other records of the view are at box levels, and
        // they must be in the list by then. A pixel cost of 0 means there is nothing to charge.
        if (gState.pixelCost > 0) t += recordFor(view, nullptr, kFixed);
    }
    return t;
}

float totalTime() {
    float t = 0;
    for (ListNode* n = rank()->head; n->succ; n = n->succ) t += fromRank(n)->time;
    return t;
}

// The level one step up (more detail) or down; the same level when the
// step table has none.
uint16_t stepLevel(const ViewRenderRecord* r, bool up) {
    void* target = classTarget(r);
    const bool settings = nodeGetClassId(target) == kClassSettings;
    const bool free = isFreeMesh(r);
    const bool group = nodeGetClassId(target) == kClassGroup;
    const uint16_t l = r->level;
    // Wire steps run 0, 2, 8 for a single object and 0, 1, 2, 8 for a group. A parentless object
    // that is no group goes straight from 0 to 8.
    if (wireDriver(r->view)) {
        if (up) {
            if (l == 8) return settings ? 0 : (free ? 0 : 2);
            if (l == 2) return group ? 1 : 0;
            if (l == 1) return 0;
            return l;
        }
        if (l == 0) return group ? 1 : (free ? 8 : 2);
        if (l == 1) return 2;
        if (l == 2) return 8;
        return l;
    }
    // For the other drivers the steps are 0, 6, 7, 8. A parentless object leaves out 7, and the
    // settings object knows just 0 and 8.
    if (up) {
        if (l == 8) return settings ? 0 : (free ? 6 : 7);
        if (l == 7) return 6;
        if (l == 6) return 0;
        return l;
    }
    if (l == 0) return settings ? 8 : 6;
    if (l == 6) return free ? 8 : 7;
    if (l == 7) return 8;
    return l;
}

void* nextSwitchChild(void* group, void* from, bool forward) {
    void* c = forward ? nodeNextSubobject(from) : nullptr;
    if (forward) {
        for (; c; c = nodeNextSubobject(c))
            if (hasSwitch(c)) return c;
        return nullptr;
    }
    // Going backward, the list is walked from the first child and the last switch child before the
    // given one is remembered. Children without a switch are passed over in both directions.
    void* found = nullptr;
    for (c = nodeFirstSubobject(group); c && c != from; c = nodeNextSubobject(c))
        if (hasSwitch(c)) found = c;
    return found;
}

// Gives one step of detail to the highest-ranked record that can take it and returns it, or null
// when none can. The caller must run estimate on the result, since its time and rank are stale.
ViewRenderRecord* gainOne() {
    for (ListNode* n = rank()->head; n->succ; n = n->succ) {
        ViewRenderRecord* r = fromRank(n);
        if ((r->controlFlags & (kFixed | kDegradedNow)) || r->level == 9) continue;
        if (r->minLevel < r->level) {
            const uint16_t to = stepLevel(r, true);
            if (to != r->level) {
                r->level = to;
                return r;
            }
        }
        // The level is raised first, and the cursor moves on only when that is not possible.
        // degradeOne goes the opposite way: cursor back first, then the level.
        if (r->cursor) {
            if (void* next = nextSwitchChild(r->object, r->cursor, true)) {
                r->cursor = next;
                return r;
            }
        }
    }
    return nullptr;
}

// Walks from the tail, the lowest priority, and takes one step of detail from the first record
// that can lose it. As with gainOne, the caller must estimate the returned record again.
ViewRenderRecord* degradeOne() {
    for (ListNode* n = rank()->tailpred; n->pred; n = n->pred) {
        ViewRenderRecord* r = fromRank(n);
        if ((r->controlFlags & kFixed) || r->level == 8 || r->level == 9) continue;
        if (r->cursor) {
            if (void* prev = nextSwitchChild(r->object, r->cursor, false)) {
                r->cursor = prev;
                r->controlFlags |= kDegradedNow;
                return r;
            }
        }
        const uint16_t to = stepLevel(r, false);
        if (to == r->level) continue;
        // A selected object whose next step would be level 8 is left as it is, and the search
        // moves on to the next record.
        if (to == 8 && (r->controlFlags & kKeepBox)) continue;
        r->level = to;
        r->controlFlags |= kDegradedNow;
        return r;
    }
    return nullptr;
}
}  // namespace

// A null clock brings back the system tick count.
void viewTimingSetClock(uint32_t (*clock)()) {
    gClock = clock;
}

uint32_t viewTimingNow() {
    return now();
}

ViewTimingState* viewTimingState() {
    return &gState;
}

ViewRenderRecord* viewRankFirst() {
    ListNode* n = rank()->head;
    return n->succ ? fromRank(n) : nullptr;
}

// Null for the last record and also for one that is out of the list, whose succ is null.
ViewRenderRecord* viewRankNext(ViewRenderRecord* r) {
    ListNode* n = r->rankLink.succ;
    return n && n->succ ? fromRank(n) : nullptr;
}

void viewMeasureLoopSpeed() {
    // A million steps take well under a millisecond on today's machines, so
    // the loop is repeated until the clock moves (at most 1000 times); the
    // unit stays per million steps.
    const uint32_t start = now();
    int32_t blocks = 0;
    uint32_t elapsed = 0;
    while (blocks < 1000) {
        // The volatile counter forces the additions to be carried out, so the loop takes real
        // time.
        volatile uint32_t count = 0;
        for (uint32_t i = 0; i < 1000000; ++i) count = count + 1;
        ++blocks;
        elapsed = now() - start;
        if (elapsed > 0) break;
    }
    const float perMillion =
        elapsed > 0 ? static_cast<float>(elapsed) / static_cast<float>(blocks) : 1.0f / 1000.0f;
    // The unit is the time of 10,000 steps. If the clock reads 16 ms after 8 blocks, a million
    // steps take 2 ms and the unit is 0.02.
    gState.loopUnit = perMillion * 0.01f;
    // The correction factors and the existing records rest on the old unit, so both are discarded.
    // The list header is set up again only after the records are deleted.
    gState.wireFactor = gState.solidFactor = 1.0f;
    viewsDropRenderRecords();
    listInit(rank());
}

void viewResetSpeedSums() {
    for (float& s : gState.sums) s = 0;
}

void viewAddSpeedSample(View* view, float predicted, int32_t measuredMs) {
    // The sums are two pairs of predicted and measured time: entries 0 and 1 for other drivers, 2
    // and 3 for the solid ones.
    const int base = solidDriver(view) ? 2 : 0;
    gState.sums[base] += predicted;
    gState.sums[base + 1] += static_cast<float>(measuredMs);
}

void viewUpdateSpeedFactors() {
    // The old factor is already part of the prediction, so the quotient multiplies it: 50
    // predicted and 75 measured turn 1.0 into 1.5. A sum of zero leaves the factor alone. The sums
    // are not cleared here; viewResetSpeedSums does that.
    if (gState.sums[0] != 0)
        gState.wireFactor = gState.sums[1] / gState.sums[0] * gState.wireFactor;
    if (gState.sums[2] != 0)
        gState.solidFactor = gState.sums[3] / gState.sums[2] * gState.solidFactor;
}

void viewMeasureDrawSpeed(View* view) {
    if (gState.drawSpeedMeasured || !view || !view->driver || !solidDriver(view)) return;
    // Set before measuring, so the attempt is made once even if no temporary scene can be created.
    gState.drawSpeedMeasured = 1;
    DriverInstance* d = view->driver;
    void** live = sceneLiveHolder();
    void* savedScene = *live;
    void* savedCurrent = selGetCurrobj();
    const int32_t savedGrid = d->solidGrid;
    // The grid is switched off so that its drawing does not enter the measurement; the driver
    // setting and the live scene are put back at the end, also when scene creation fails.
    d->solidGrid = 0;
    *live = nullptr;
    void* temp = nullptr;
    if (sceneCreate(&temp) >= 0 && temp) {
        *live = temp;
        if (Polyhedron* plane = primCreatePlane(1, 1)) {
            // A plane that could not be inserted does not belong to the scene and has to be
            // deleted separately.
            if (sceneInsert(temp, plane, 1) < 0) (void)nodeDeleteTree(plane);
        }
        ViewRedrawRequest req{};
        req.draw = drawActiveObject;
        req.background = sceneDrawBackground;
        req.flags = 0x26;
        (void)viewSendCommand(view, &req, RedrawAll);
        // The first redraw is left out of the time and only the second is measured.
        const uint32_t t0 = now();
        (void)viewSendCommand(view, &req, RedrawAll);
        const uint32_t ms = now() - t0;
        const float pixels = d->halfWidth * d->halfHeight;
        // With 8 ms and half extents of 400 by 300 the cost is 8 / 120000. A redraw too short for
        // the clock gives 0, which turns the whole-view record off.
        if (pixels > 0) gState.pixelCost = static_cast<float>(ms) / pixels;
        *live = nullptr;
        (void)nodeDeleteTree(temp);
    }
    *live = savedScene;
    (void)savedCurrent;  // the current object was never changed
    d->solidGrid = savedGrid;
}

// Sends scenes to sceneEstimate, splits plain groups if asked to, and makes a record for the
// remaining drawable classes. Other classes, and a view without eye or driver, cost 0 and get no
// record.
float viewEstimateNode(View* view, void* node, uint16_t flags) {
    if (!view || !node || !view->eye || !view->driver) return 0;
    const uint16_t id = nodeGetClassId(node);
    if (id == kClassScene) return sceneEstimate(view, node, flags);
    if (id != kClassPolyhedron && id != kClassGroup && id != kClass42 && id != kClassSettings)
        return 0;
    // With bit 0x8 set a plain group is estimated child by child. A level-of-detail group stays
    // one record, because its cursor chooses among the children.
    if ((svGet(kStateFrameRateControl) & 0x8) && id == kClassGroup && !isLodGroup(node)) {
        float t = 0;
        for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
            t += viewEstimateNode(view, c, flags);
        return t;
    }
    return recordFor(view, node, flags);
}

float viewsEstimateRedrawTime(void* object, uint16_t flags) {
    float t = 0;
    for (View* v = viewFirst(); v; v = v->next) {
        // A solid view is estimated for the whole current scene with fixed records, other views
        // for the given object alone.
        if (solidDriver(v))
            t += viewEstimateNode(v, sceneGetCurrent(), static_cast<uint16_t>(flags | 0xB));
        else
            t += viewEstimateNode(v, object, static_cast<uint16_t>(flags | 0x8));
    }
    return t;
}

float renderRecordsStartFrame() {
    ListHeader all;
    listInit(&all);
    // The records move to a local list first, since estimate puts each one back into the ranking
    // list; walking that list directly would meet moved records again.
    listMoveAllToFront(rank(), &all);
    while (ListNode* n = listRemHead(&all)) {
        ViewRenderRecord* r = fromRank(n);
        // Cleared links tell listRemoveIfLinked in estimate that the record is in no list.
        n->succ = n->pred = nullptr;
        r->prevLevel = r->level;
        r->prevCursor = r->cursor;
        std::memcpy(r->prevPosition, r->position, sizeof r->position);
        centreOf(r->object, r->position);
        // A record left out last time starts again from its best permitted level, so an object
        // that has come back into view can be drawn.
        if (r->level < r->minLevel || r->level == 9) r->level = r->minLevel;
        estimate(r);
    }
    return totalTime();
}

// Alternates between giving one step of detail while there is time left and taking steps away
// while the total is over budget. Returns the predicted total, which can exceed the budget when
// nothing more can be taken.
float viewsBalanceDetail() {
    const uint16_t fps = svGet(kStateFrameRate);
    // A rate state of 250 gives a budget of 40 ms; 0 is treated as 1 to avoid the division by
    // zero.
    const float budget = 10000.0f / static_cast<float>(fps ? fps : 1);
    float total = renderRecordsStartFrame();
    for (ListNode* n = rank()->head; n->succ; n = n->succ)
        fromRank(n)->controlFlags &= static_cast<uint16_t>(~kDegradedNow);
    gState.balanceRounds = 0;
    for (int32_t guard = 0; guard < kBalanceLimit; ++guard) {
        gState.balanceRounds = guard + 1;
        ViewRenderRecord* gained = nullptr;
        if (total <= budget) {
            gained = gainOne();
            if (!gained) return total;
            estimate(gained);
            total = totalTime();
        }
        bool under = total <= budget;
        while (!under) {
            ViewRenderRecord* r = degradeOne();
            // No record can lose more detail, so under stays false and the balance ends below.
            if (!r) break;
            estimate(r);
            total = totalTime();
            under = total <= budget;
            // Taking back the detail just gained ends the balance.
            if (r == gained) return total;
        }
        if (!under) return total;
    }
    return total;
}

void viewsDropRenderRecords() {
    while (ListNode* n = listGetHead(rank())) (void)objDelete(fromRank(n));
}

// Returns 0 and leaves *out untouched when there are no records. Otherwise it returns 1 with the
// union of the changed rectangles, which stays empty if nothing changed in this view.
int32_t viewRecordsChangedArea(View* view, uint32_t, IRect* out) {
    if (listIsEmpty(rank())) return 0;
    *out = kEmptyDrawRect;
    for (ListNode* n = rank()->head; n->succ; n = n->succ) {
        ViewRenderRecord* r = fromRank(n);
        if (r->view != view) continue;
        // Selected objects are included even when level and cursor are the same.
        if (!selected(r->object) && r->level == r->prevLevel && r->cursor == r->prevCursor)
            continue;
        if (r->screenRect.x0 > r->screenRect.x1) continue;
        rectUnion(&r->screenRect, out);
    }
    return 1;
}

ViewRenderRecord* viewFindRenderRecord(View* view, void* node, uint16_t* level) {
    if (!(svGet(kStateFrameRateControl) & 0x1)) return nullptr;
    for (void* n = node; n; n = nodeGetParentRaw(n)) {
        // A node can carry records of several views, so the search goes through them until the
        // view matches.
        for (void* a = nodeFindChild(n, kClassRenderRecord); a;
             a = nodeNextOfClass(a, kClassRenderRecord)) {
            auto* r = static_cast<ViewRenderRecord*>(a);
            if (r->view != view) continue;
            if (level) *level = r->level;
            return r;
        }
        if (nodeGetClassId(n) == kClassScene) break;
    }
    return nullptr;
}

// Leaves visible only the cursor child among those with a switch; children without one keep their
// flag unless they are the cursor. With a null cursor the switch children are hidden altogether.
void lodShowCursor(void* group, ViewRenderRecord* record) {
    if (!group || !record) return;
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c)) {
        if (c == record->cursor)
            nodeHeader(c)->flags &= ~kNodeLodHidden;
        else if (hasSwitch(c))
            nodeHeader(c)->flags |= kNodeLodHidden;
    }
}

int32_t viewFrameDelay(int32_t elapsedMs) {
    const uint16_t fps = svGet(kStateFrameRate);
    const auto target =
        static_cast<int32_t>(10000.0f / static_cast<float>(fps ? fps : 1) *
                             static_cast<float>(svGet(kStateFrameDelayScale)) * 0.1f);
    if (target <= elapsedMs || !(gState.loopUnit > 0)) return 0;
    // The unit is the time of 10,000 steps, hence the factor. With 20 ms left and a unit of 0.02
    // the loop runs 10,000,000 steps.
    const auto steps =
        static_cast<int32_t>(static_cast<float>(target - elapsedMs) / gState.loopUnit * 10000.0f);
    volatile int32_t count = 0;
    for (int32_t i = 0; i < steps; ++i) count = count + 1;
    return steps;
}
