// The face operations of the point-edit panel that grow geometry out of
// the selected faces: Sweep, Tip and Bevel, the face groups they make when
// nothing is selected, the sweep step kept between clicks, and the bevel's
// lift and angle. Each stage is a sweep step at an integer frame of the
// record's own animation; see peditops.h.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/erase.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/peditnum.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/pedit/sweep.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/selection.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/objecttools.h"
#include "core/scene/xformtree.h"
#include "core/view/infopanel.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"
#include "core/view/view.h"

namespace {

constexpr uint32_t kStrSelectionError = 5009;
constexpr uint32_t kStrNoFaces = 5067;
// Set by collect() once a record has usable face groups. One step record serves the whole tree, so
// a single successful record is enough to set it, and the tree functions read it to tell real work
// from an empty selection.
constexpr uint32_t kOpProcessed = 8;
constexpr uint32_t kOpAutoGroups = 0x80;
constexpr uint32_t kOpTip = 0x400;
constexpr uint32_t kOpRingJoin = 0x800;
constexpr uint32_t kStrShaping = 4005;
constexpr uint32_t kOpBevel = 0x1000;
// A record carrying either of these two flags has its end closed off, and both sweepObject and
// executeObject turn it away with -1.
constexpr uint16_t kRecordClosed = 0x10;
constexpr uint16_t kRecordTipped = 0x20;
constexpr uint8_t kLoopFlagged = 0x10;
// kStepValid means gSweep.s holds a step at all, kStepTaken that it is settled for this click, and
// kAxesSaved that axes and inverse have been captured for the next click.
constexpr uint16_t kStepValid = 1, kStepTaken = 2, kAxesSaved = 4;
constexpr uint32_t kBevelKinds = 0x540;
constexpr uint16_t kInOwnAxes = 0x10;
constexpr float kDegree = 0.017453292519944444f;
// A stage that cannot be made ends the walk over the tree (a -1 would only
// pass the polyhedron over), so the stages made before it are taken back.
constexpr int32_t kStageFailed = -2;

// The sweep step: the stage-to-stage motion kept between clicks.
struct SweepStep {
    // Expressed in the record's own axes, so moveRecord can apply the same step to records that
    // face different ways.
    Mx34 s;
    float axes[12];  // the record's axes at the previous click
    Mx34 inverse;    // the inverse of its transform then
    uint16_t flags;
} gSweep = {};

// Made on demand by peditMacroPath and kept until peditDropMacroPath deletes it.
void* gMacroPath = nullptr;

// Three rows of four, with the diagonal at 0, 5 and 10 and the translation at 3, 7 and 11.
Mx34 identity() {
    Mx34 m;
    std::memset(&m, 0, sizeof m);
    m.m[0] = m.m[5] = m.m[10] = 1;
    return m;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A vector of length 1e-12 or less is left untouched and reported as false, so callers can skip
// the element or pick a fallback direction.
bool normalize3(float* v) {
    const float l = std::sqrt(dot3(v, v));
    if (l <= 1e-12f) return false;
    for (int k = 0; k < 3; ++k) v[k] /= l;
    return true;
}

// Without groups, an object made of closed outlines (every used vertex
// has as many edges as there are vertices... one closed ring each) gets a
// face group per outer loop that faces like the first.
bool closedOutlines(const Polyhedron* p) {
    // Compares two counts over the whole mesh. Two separate squares have 8 used vertices and 8
    // edges and pass; an open chain of 4 vertices has 3 edges and a cube has 8 against 12, so both
    // fail.
    if (!meshHasTables(p)) return false;
    const HalfEdge* he = meshHalfEdges(p);
    std::vector<uint8_t> used(p->mesh.vertexLinkCount, 0);
    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h)
        if (he[h].origin != kMeshNone && he[h].origin < used.size()) used[he[h].origin] = 1;
    uint32_t usedCount = 0, edges = 0;
    for (uint8_t u : used) usedCount += u;
    // Edge slots with an empty half are passed over, so only edges with both halves count.
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e)
        if (meshEdges(p)[e].half[0] != kMeshNone && meshEdges(p)[e].half[1] != kMeshNone) ++edges;
    return usedCount == edges && edges != 0;
}

// Returns 0 when at least one group was made, -1 when the mesh is not made of closed outlines or
// no loop could be traced, and -2 when a group cannot be created.
int32_t autoGroups(PeditRecord* rec, MeshEditRecord* step) {
    Polyhedron* p = rec->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    if (!closedOutlines(p)) return -1;
    MeshLoop* lp = meshLoops(p);
    float reference[3] = {0, 0, 0};
    bool haveReference = false;
    bool made = false;
    // Loops are numbered from 1 to loopCount inclusive. One with a nonzero outer belongs to
    // another loop and gets no group of its own.
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone || lp[l].outer != 0) continue;
        // Cleared before the facing test, so outer loops that are then skipped for facing away
        // lose the flag too.
        lp[l].flags &= static_cast<uint8_t>(~kLoopFlagged);
        float n[3], c[3], w[3];
        (void)meshLoopNormal(p, l, n, c);
        // The facing test uses the normal turned by the polyhedron's transform, while the unturned
        // n goes into the group's plane further down.
        mxRotateVec3f(n, w, &p->head.xform);
        if (!haveReference) {
            std::memcpy(reference, w, sizeof reference);
            haveReference = true;
        } else if (dot3(w, reference) < 0) {
            // With a reference of (0, 0, 1), a loop facing (0, 0, -1) gives -1 and is skipped; one
            // at a right angle gives 0 and still gets a group.
            continue;
        }
        VertexGroup* g = nullptr;
        if (vgroupCreate(rec, &g) < 0) return -2;
        g->kind = kVgroupFace;
        g->face = l;
        PeditOpContext ctx{};
        ctx.record = rec;
        ctx.pickEdge = -1;
        // A loop that cannot be traced costs only its own group: the group is deleted again and
        // the walk goes on to the next loop.
        if (vgroupTraceFace(&ctx) < 0) {
            (void)nodeDeleteTree(g);
            continue;
        }
        // Adds up the edge lengths, so side ends as the perimeter: 4 for a square with sides of 1.
        float len = 0;
        for (uint32_t i = 0; i < g->edgeCount; ++i) {
            const MeshEdge& ed = meshEdges(p)[g->edges[i]];
            const float* a = p->vertices + 3 * size_t{he[ed.half[0]].origin};
            const float* b = p->vertices + 3 * size_t{he[ed.half[1]].origin};
            const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            len += std::sqrt(dot3(d, d));
        }
        g->side = len;
        // Must come before the offset is computed, because planeOffset is a true distance only for
        // a unit normal. With n = (0, 0, 1) and c = (2, 3, 5) the offset is 5.
        normalize3(n);
        std::memcpy(g->planeNormal, n, sizeof g->planeNormal);
        g->planeOffset = dot3(n, c);
        (void)vgroupUpdateFrame(rec);
        made = true;
    }
    if (!made) return -1;
    std::memcpy(step->planeNormal, reference, sizeof step->planeNormal);
    peditSetCurrentRecord(rec);
    selUpdateControls();
    // New groups make the kept step meaningless. With the flags at 0, the next takeSweepStep
    // starts again from the numeric entry.
    gSweep.flags = 0;
    step->opBits |= kOpAutoGroups;
    return 0;
}

// 0 ok, -1 nothing to do here, -4 refused (the message shown).
int32_t collect(PeditRecord* rec, MeshEditRecord* step) {
    Polyhedron* p = rec->polyh;
    if (!p || !meshHasTables(p)) return -1;
    int32_t rc = 0;
    // A record without groups gets them from its closed outlines; otherwise the selected groups
    // are gathered and the loops they name lose the flag, as autoGroups does for its own loops.
    if (!peditFirstGroup(rec)) {
        rc = autoGroups(rec, step);
    } else {
        rc = peditCollectFaceGroups(rec);
        if (rc == 0) {
            MeshLoop* lp = meshLoops(p);
            for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
                // Face numbers are checked against loopCount because they index the loop table
                // directly; a number beyond it is ignored.
                if ((g->kind & kVgroupKindMask) == kVgroupFace && g->face <= p->mesh.loopCount)
                    lp[g->face].flags &= static_cast<uint8_t>(~kLoopFlagged);
                if (g->kind & kVgroupFaceSet)
                    for (uint32_t i = 0; i < g->faceCount; ++i)
                        if (g->faces[i] <= p->mesh.loopCount)
                            lp[g->faces[i]].flags &= static_cast<uint8_t>(~kLoopFlagged);
            }
        }
    }
    if (rc == 0) step->opBits |= kOpProcessed;
    return rc;
}

// After a step the selection sits on the new vertices: the groups' lists,
// their marks and their last keys follow; the step's old ring is keyed at
// frame f.
int32_t followStep(PeditRecord* rec, const PeditOpContext& c, float f, float stepTime) {
    Polyhedron* p = rec->polyh;
    // Indexed by old vertex, giving the new one that took its place, or -1 where the step made no
    // replacement.
    std::vector<int32_t> map(p->vertexCount, -1);
    std::vector<int32_t> pairs;
    for (int32_t i = 0; i < c.cornerCount; ++i) {
        // A corner with both vertices gives the pair (new, old); any other gives a marker pair
        // starting with -2. Corners (old 4, new 12) and (old -1, new -1) become 12, 4, -2, -1.
        const SweepCornerRecord& k = c.corners[i];
        if (k.oldVertex >= 0 && k.newVertex >= 0) {
            map[static_cast<size_t>(k.oldVertex)] = k.newVertex;
            pairs.insert(pairs.end(), {k.newVertex, k.oldVertex});
        } else {
            pairs.insert(pairs.end(), {-2, k.newVertex == -1 ? -1 : -2});
        }
    }
    // The keys first: when they cannot be made the groups stay on the old
    // ring, as the undo of the step expects.
    const uint32_t items = static_cast<uint32_t>(pairs.size() / 2);
    // At least one integer is asked for even when there are no pairs, so a null result means only
    // that memory ran out. The list holds two integers for each item.
    auto* loops =
        static_cast<int32_t*>(memAlloc((pairs.size() ? pairs.size() : 1) * sizeof(int32_t)));
    if (!loops) return -1;
    if (!pairs.empty()) std::memcpy(loops, pairs.data(), pairs.size() * sizeof(int32_t));
    if (vgroupKeysFromLoops(rec, f, stepTime, loops, items) < 0) return -1;
    // Negative entries and vertices without a replacement pass through unchanged, so markers in
    // the draw lists survive the renumbering.
    auto mapped = [&](int32_t v) {
        return v >= 0 && static_cast<size_t>(v) < map.size() && map[static_cast<size_t>(v)] >= 0
                   ? map[static_cast<size_t>(v)]
                   : v;
    };
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        for (uint32_t i = 0; i < g->vertexCount; ++i) {
            const uint32_t v = g->vertices[i];
            const int32_t m = mapped(static_cast<int32_t>(v));
            // Skipping unchanged vertices is needed as well as quick: the lines below write the
            // new slot and then clear the old one, which would wipe the mark if both were the
            // same.
            if (m == static_cast<int32_t>(v)) continue;
            rec->marks[static_cast<uint32_t>(m)] = rec->marks[v];
            rec->owners[static_cast<uint32_t>(m)] = g;
            rec->marks[v] = kMarkFree;
            rec->owners[v] = nullptr;
            g->vertices[i] = static_cast<uint32_t>(m);
        }
        for (uint32_t i = 0; i < g->drawLength; ++i) g->drawList[i] = mapped(g->drawList[i]);
        // Only the last key is renumbered to the new ring. Earlier keys go on naming the vertices
        // of the stages they belong to.
        if (g->keys)
            if (auto* last = reinterpret_cast<FrameFloor*>(animSegLastFrame(g->keys))) {
                for (uint32_t i = 0; i < last->vertexCount; ++i)
                    last->vertices[i] =
                        static_cast<uint32_t>(mapped(static_cast<int32_t>(last->vertices[i])));
                for (uint32_t i = 0; i < last->drawLength; ++i)
                    last->drawList[i] = mapped(last->drawList[i]);
            }
    }
    return 0;
}

// The record's first frame for new stages: the end of its time range, or
// its key time when that lies later.
float startFrame(PeditRecord* rec) {
    // r[0] still at kNoKeyTime after the call means there is no range, which counts as an end of
    // 0.
    float r[3] = {kNoKeyTime, 0, 0};
    animGetTimeRange(rec, r);
    float s = r[0] >= kNoKeyTime ? 0 : r[1];
    if (rec->stepTime > s) s = rec->stepTime;
    // Stages sit on whole frames. A range ending at 7.6 with a key time of 3 gives 7; a key time
    // of 9 gives 9.
    return std::trunc(s);
}

// A record's stage animation: the stage keys from the groups as they are,
// a script with move, rotate and scale tracks keyed at the key time.
void startStageAnimation(PeditRecord* rec) {
    // The group keys are reset first, so they start afresh even when the script cannot be created
    // and the function stops early.
    vgroupResetKeys(rec);
    void* script = nullptr;
    if (animScriptCreate(rec, &script) < 0) return;
    AnimTrack* t = nullptr;
    for (uint16_t type : {kFtMove, kFtRotate, kFtScale}) (void)animAddTrack(rec, type, &t);
    // Has to follow the loop above, since the move, rotate and scale tracks must exist before they
    // can be keyed.
    peditKeyGroupTracks(rec, 0);
}

// The record's face ring moved by a step given in each group's own axes;
// inverse is handed along with it.
void moveRecord(PeditRecord* rec, const Mx34& s, const Mx34& inverse) {
    TransformRecord tr;
    xformInit(&tr);
    tr.kind = kXformMoves | kXformRefPedit | kInOwnAxes;
    // Both pairs of matrices carry the same step. The caller supplies the inverse, which for a tip
    // belongs to the step before it was squashed.
    tr.s = tr.sref = s;
    tr.sInv = tr.srefInv = inverse;
    (void)nodeApplyXformTree(rec, &tr, kWalkAll);
}

// Bits 1, 2 and 4 of the sweep flags word: the step for this click.
void takeSweepStep(PeditRecord* rec) {
    // With no step kept, the three typed numbers become a pure translation: (0, 0, 2) moves the
    // ring 2 along its own Z. Setting kStepTaken as well keeps the block below from replacing it
    // in this click.
    if (!(gSweep.flags & kStepValid)) {
        gSweep.s = identity();
        const float* v = peditNumericEntry();
        gSweep.s.m[3] = v[0];
        gSweep.s.m[7] = v[1];
        gSweep.s.m[11] = v[2];
        gSweep.flags |= kStepValid | kStepTaken;
    }
    // sweepTree clears this bit once per click, so the first record to get here settles the step
    // and later records reuse it, unless autoGroups has reset the flags in between.
    if (!(gSweep.flags & kStepTaken)) {
        // The motion since the previous click, in the axes it had then.
        Mx34 r = identity(), rInv;
        // The saved axes hold the origin in 0 to 2 and then X, Y and Z from 3, 6 and 9. They
        // become the columns of R.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r.m[4 * row + col] = gSweep.axes[3 + 3 * col + row];
        if (mxInvertMx3f(&r, &rInv) < 0) rInv = identity();
        Mx34 m;
        mxCompose3f(&rInv, &gSweep.inverse, &m);   // R' then Tinv
        mxComposeInPlace3f(&m, &rec->head.xform);  // then T
        mxComposeInPlace3f(&m, &r);                // then R
        // If the record has only moved by (0, 0, 3) since the last click and its axes match the
        // world's, the result is a translation of (0, 0, 3).
        gSweep.s = m;
        gSweep.flags |= kStepTaken;
    }
    // Runs after the block above, which still needs the previous click's values, and before
    // moveRecord, so whatever that move adds to the transform counts towards the next click's
    // step.
    if (!(gSweep.flags & kAxesSaved)) {
        if (mxInvertMx3f(&rec->head.xform, &gSweep.inverse) < 0) gSweep.inverse = identity();
        std::memcpy(gSweep.axes, rec->head.axes, sizeof gSweep.axes);
        gSweep.flags |= kAxesSaved;
    }
}

// Clamps a typed number; false for NaN and infinities.
bool finite(float v) {
    // This only tests the number; the setters clamp it afterwards.
    return std::isfinite(v);
}

int32_t segments() {
    // The stored word is read as signed, so 40000 comes out as -25536 and is raised to 1. The
    // result lies between 1 and 10000.
    const int32_t n = static_cast<int16_t>(svGet(kStateSweepSegments));
    return n < 1 ? 1 : n > 10000 ? 10000 : n;
}

// One Sweep or Tip on a record (tip: the last stage ends in an apex).
int32_t sweepObject(PeditRecord* rec, MeshEditRecord* step, bool tip) {
    if (rec->flags & (kRecordClosed | kRecordTipped)) return -1;
    const int32_t rc = collect(rec, step);
    if (rc < 0) return rc;
    Polyhedron* p = rec->polyh;
    // Noted before the script is created, because a tip on a record with no earlier stages must
    // not reuse a step left over from another sweep.
    const bool fresh = animGetScript(rec) == nullptr;
    if (fresh) {
        startStageAnimation(rec);
        (void)animUnsetKey(p, kFtVertex);
    }
    const float s = startFrame(rec);
    // Brings the record to the frame where the new stages begin: keys applied, base state restored
    // and animation evaluated there, so the first stage grows from the shape at that frame.
    if (rec->stepTime != s) {
        (void)vgroupApplyKey(rec, s);
        vgroupRestoreState(rec);
        (void)animRestoreBaseTree(rec);
        (void)animEvaluate(rec, s);
        rec->stepTime = s;
    }
    // Only while no stage exists yet, so count keeps the start frame of the first record swept and
    // not that of the last.
    if (step->passCount == 0) step->count = static_cast<int16_t>(s);
    // The apex is the tip's last segment: 5 segments mean 4 sweep steps and the apex. With 1
    // segment the loop below does not run and only the apex is made.
    const int32_t n = tip ? segments() - 1 : segments();
    (void)vgroupKeysShiftLast(rec, static_cast<float>(n), tip ? 1 : 0);
    PeditOpContext c{};
    c.record = rec;
    c.pickEdge = -1;
    int32_t result = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float f = s + static_cast<float>(i);
        if (!sweepStep(&c, 0)) {
            result = kStageFailed;
            break;
        }
        // Counted as soon as the step has been made. If rebuilding the strips or moving the
        // selection then fails, the rollback still knows about this stage.
        ++step->passCount;
        if (!sweepRebuildStrips(&c) || followStep(rec, c, f, s) < 0) {
            result = kStageFailed;
            break;
        }
    }
    // The corner list is reused from stage to stage and freed here on success and failure alike,
    // which is why the loop breaks instead of returning.
    memFreeAndClear(&c.corners);
    if (result < 0) return result;
    // Starting at frame 3 with 4 steps, the new ring lies at frame 7; a tip puts its apex at frame
    // 8.
    float keyTime = s + static_cast<float>(n);
    if (tip) {
        // Makes takeSweepStep use the numeric entry. A tip on a record already swept keeps the
        // step of the last sweep, as sweepTree does not clear the flags for it.
        if (fresh) gSweep.flags &= static_cast<uint16_t>(~kStepValid);
    }
    takeSweepStep(rec);
    if (tip) {
        (void)vgroupKeysAddVertex(rec, keyTime + 1);
        if (!sweepTip(&c)) return kStageFailed;
        ++step->passCount;
        keyTime += 1;
        (void)vgroupApplyKey(rec, keyTime);
        rec->flags |= kRecordTipped;
        Mx34 m = gSweep.s, inv;
        if (mxInvertMx3f(&gSweep.s, &inv) < 0) inv = identity();
        // Squashes the ring in its own X and Y to a millionth while Z and the translation stay: a
        // point at (2, 1, 0) comes within 0.000002 of the translated axis. The inverse was taken
        // from the full step before this.
        m.m[0] = m.m[5] = 1e-6f;
        m.m[1] = m.m[4] = 0;
        // The key time moves on before the record does, so the move and the track keys that follow
        // belong to the new frame.
        rec->stepTime = keyTime;
        moveRecord(rec, m, inv);
        // Marks the current segment of each track as ending in a tip. executeObject reads the same
        // bit on the move segment to decide whether to build an apex.
        for (AnimTrack* t = animFirstTrack(rec); t; t = trackNext(t))
            if (AnimSegment* sg = animTrackCurrentSegment(t, rec)) sg->flags |= 0x40;
    } else {
        Mx34 inv;
        if (mxInvertMx3f(&gSweep.s, &inv) < 0) inv = identity();
        rec->stepTime = keyTime;
        moveRecord(rec, gSweep.s, inv);
    }
    // Keys the tracks only after the record has been moved, so the keys hold the end position of
    // this click.
    peditKeyGroupTracks(rec, 0);
    peditFreeDrawEdges(rec);
    nodeNotifyChanged(p, 1);
    return 0;
}

// The common end of Sweep, Tip and Bevel over a tree.
int32_t finishTree(void* obj, MeshEditRecord* step, int32_t rc, uint32_t flag) {
    // Nothing is pushed for undo unless some record was processed. A failed push replaces rc and
    // so falls into the rollback just below.
    if (rc >= 0 && (step->opBits & kOpProcessed)) {
        step->opBits |= flag;
        // Without room for the undo record the stages go back as on a failure.
        if (const int32_t pushed = peditPushSelectionUndo(obj, step); pushed < 0) rc = pushed;
    }
    if (rc < 0) {
        // A failure before the first stage has nothing to take back.
        if (step->passCount > 0) (void)peditRollbackFaceOperation(obj, step);
    } else if (step->opBits & kOpProcessed) {
        peditRebuildAnimatedTree(obj);
        viewsRedrawCurrent();
        infoShowTransform();
    } else {
        (void)msgBoxInfo(kStrSelectionError, kStrNoFaces);
    }
    (void)animAutoKey(obj, kFtSweep);
    return rc;
}

int32_t sweepTree(void* obj, bool tip) {
    if (!obj) return -1;
    MeshEditRecord step{};
    // A new sweep click settles its step afresh from the motion since the last one, whereas a tip
    // goes on with the step already there. kStepValid stays set, so repeated clicks do not return
    // to the numeric entry.
    if (!tip) gSweep.flags &= static_cast<uint16_t>(~(kStepTaken | kAxesSaved));
    int32_t rc =
        peditForEachRecord(obj, [&](PeditRecord* rec) { return sweepObject(rec, &step, tip); });
    // A walk in which no record was processed counts as a failure for the caller.
    if (rc == 0 && !(step.opBits & kOpProcessed)) rc = -1;
    const int32_t out = finishTree(obj, &step, rc, tip ? kOpTip : 0);
    return out < 0 ? out : rc;
}

// Recomputes the new ring from the saved base positions, not from its present place, so changing
// lift or angle repeatedly does not add up.
int32_t bevelObject(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    if (!p) return 0;
    // The lift is stored in thousandths: 1500 means 1.5 units. With an angle of 45 degrees the
    // sideways offset is then also 1.5, and with 0 degrees it is 0.
    const float lift = static_cast<float>(svGet(kStateBevelLift)) * 0.001f;
    const float angle = static_cast<float>(static_cast<int16_t>(svGet(kStateBevelAngle)));
    const float offset = std::tan(angle * kDegree) * lift;
    const Mx34& om = rec->objectMatrix;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!(g->kind & kBevelKinds) || g->edgeCount == 0 || !g->savedPositions) continue;
        float Z[3] = {g->head.axes[9], g->head.axes[10], g->head.axes[11]};
        // Without a usable Z there is no direction to lift in, so the group is left as it is.
        if (!normalize3(Z)) continue;
        const float up[3] = {Z[0] * std::fabs(lift), Z[1] * std::fabs(lift),
                             Z[2] * std::fabs(lift)};
        // World positions of the base shape.
        std::vector<float> base(3 * size_t{g->vertexCount});
        for (uint32_t i = 0; i < g->vertexCount; ++i)
            mxTransformPoint3f(g->savedPositions + 3 * size_t{i}, base.data() + 3 * size_t{i}, &om);
        // Moves go into a copy. The corner calculation below reads neighbours from base, so a
        // corner already moved cannot disturb the next.
        std::vector<float> out = base;
        for (uint32_t i = 0; i < g->vertexCount; ++i)
            for (int k = 0; k < 3; ++k) out[3 * size_t{i} + k] += up[k];
        // The ring: the boundary runs, vertex i between edges i - 1 and i.
        const HalfEdge* he = meshHalfEdges(p);
        size_t runStart = 0;
        for (uint32_t i = 0; i < g->edgeCount && i < g->vertexCount; ++i) {
            const MeshEdge& ed = meshEdges(p)[g->edges[i]];
            const uint32_t a = he[ed.half[0]].origin, b = he[ed.half[1]].origin;
            // The end of edge i that is not vertex i, whichever way round the edge is stored.
            const uint32_t far = a == g->vertices[i] ? b : a;
            // A run ends where its edge returns to the run's first vertex, or at the last edge.
            // For two squares, edge 3 leads back to vertex 0, giving a run of 4, and the next run
            // starts at 4.
            if (far == g->vertices[runStart] || i + 1 == g->edgeCount) {
                const size_t k = i + 1 - runStart;
                for (size_t j = 0; j < k; ++j) {
                    const size_t cur = runStart + j;
                    // Wraps within the run: in a run of 4, corner 0 has corner 3 before it and
                    // corner 1 after it, so separate outlines do not mix.
                    const size_t prv = runStart + (j + k - 1) % k, nxt = runStart + (j + 1) % k;
                    const float* pc = base.data() + 3 * cur;
                    const float* pp = base.data() + 3 * prv;
                    const float* pn = base.data() + 3 * nxt;
                    float din[3] = {pc[0] - pp[0], pc[1] - pp[1], pc[2] - pp[2]};
                    float dout[3] = {pn[0] - pc[0], pn[1] - pc[1], pn[2] - pc[2]};
                    float u[3], w[3], bis[3];
                    // Z crossed with an edge lies in the face plane at right angles to that edge,
                    // to its left when seen from the tip of Z.
                    cross3(Z, din, u);
                    cross3(Z, dout, w);
                    // A zero-length edge, or one running along Z, has no sideways direction. Such
                    // a corner is lifted but not shifted.
                    if (!normalize3(u) || !normalize3(w)) continue;
                    for (int q = 0; q < 3; ++q) bis[q] = u[q] + w[q];
                    if (!normalize3(bis)) continue;
                    // Rounding can push the dot product of two unit vectors slightly past 1, where
                    // acos has no result.
                    const float cosA = std::fmax(-1.0f, std::fmin(1.0f, dot3(u, w)));
                    const float half = std::cos(std::acos(cosA) * 0.5f);
                    // Dividing by the cosine of half the turn keeps both edges at the full offset.
                    // At a right-angled corner with an offset of 1 the cosine is 0.707, so the
                    // corner moves 1.414 along the bisector, which is 1 away from each edge.
                    const float f = half > 1e-6f ? offset / half : 0;
                    for (int q = 0; q < 3; ++q) out[3 * cur + q] += bis[q] * f;
                }
                runStart = i + 1;
            }
        }
        for (uint32_t i = 0; i < g->vertexCount; ++i)
            mxTransformPoint3f(out.data() + 3 * size_t{i}, p->vertices + 3 * size_t{g->vertices[i]},
                               &rec->inverseMatrix);
    }
    // The vertices were written directly, so the cached box no longer matches and must be dropped
    // before others are notified.
    p->head.flags &= ~(kNodeBoxValid | 0x2000u);
    nodeNotifyChanged(p, 1);
    return 0;
}

// One lathe or macro execution on a record: a stage at every frame of the
// record's animation, closed into a ring or ended in a tip as its position
// segment says.
int32_t executeObject(PeditRecord* rec, MeshEditRecord* step) {
    if (rec->flags & (kRecordClosed | kRecordTipped)) return -1;
    if (!animGetScript(rec)) return -1;
    AnimTrack* move = animFindTrack(rec, kFtMove);
    AnimSegment* seg = move ? animTrackCurrentSegment(move, rec) : nullptr;
    // The move segment both sets the path and says how it ends, so a record without one cannot be
    // executed.
    if (!seg) return -1;
    const int32_t rc = collect(rec, step);
    if (rc < 0) return rc;
    float r[3] = {kNoKeyTime, 0, 0};
    animGetTimeRange(rec, r);
    // Both ends are cut to whole frames, which keeps the loop's float counter exact when it steps
    // by 1.
    const float s = r[0] >= kNoKeyTime ? 0 : std::trunc(r[0]);
    const float e = std::trunc(r[1]);
    const bool closed = seg->flags & kSegClosed;
    const bool tipped = seg->flags & 0x40;
    // The last frame is left for the join or the apex. A range of 0 to 12 gives 12 steps when
    // open, but 11 when closed or tipped, with the ending placed at 12.
    const float last = (closed || tipped) ? e - 1 : e;
    // A range too short for one step is refused; a closed path from 0 to 1, for example, leaves
    // last at 0.
    if (last <= s) return -1;
    vgroupResetKeys(rec);
    (void)vgroupKeysShiftLast(rec, last - s, 0);
    step->count = static_cast<int16_t>(s);
    PeditOpContext c{};
    c.record = rec;
    c.pickEdge = -1;
    // Same order as in sweepObject: count the stage, then rebuild the strips and move the
    // selection, so a failure leaves passCount right for the rollback.
    for (float f = s; f < last; f += 1) {
        if (!sweepStep(&c, 0)) {
            memFreeAndClear(&c.corners);
            return kStageFailed;
        }
        ++step->passCount;
        if (!sweepRebuildStrips(&c) || followStep(rec, c, f, s) < 0) {
            memFreeAndClear(&c.corners);
            return kStageFailed;
        }
    }
    memFreeAndClear(&c.corners);
    float keyTime = last;
    if (closed) {
        (void)vgroupKeysCopy(rec, s, e);
        if (!sweepJoinRing(&c)) return kStageFailed;
        ++step->passCount;
        // Set only after the join has worked, and it bars the record from further sweeps. opBits
        // notes the join for the undo.
        rec->flags |= kRecordClosed;
        step->opBits |= kOpRingJoin;
        keyTime = e;
    } else if (tipped) {
        (void)vgroupKeysAddVertex(rec, e);
        if (!sweepTip(&c)) return kStageFailed;
        ++step->passCount;
        rec->flags |= kRecordTipped;
        step->opBits |= kOpTip;
        keyTime = e;
    }
    rec->stepTime = keyTime;
    peditFreeDrawEdges(rec);
    nodeNotifyChanged(rec->polyh, 1);
    return 0;
}

constexpr uint16_t kSegFitted = 0x100;
constexpr int16_t kStateSweepOptions = 82;
constexpr uint16_t kAlignToPath = 4;

AnimSegment* currentSegment(void* obj, uint16_t type) {
    AnimTrack* t = animFindTrack(obj, type);
    return t ? animTrackCurrentSegment(t, obj) : nullptr;
}

// Any unit vector square to a.
void squareTo(const float* a, float* out) {
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // Crosses a with X unless a lies close to X, when Y is used, so the product cannot vanish for
    // a unit vector. For (0, 0, 1) the result is (0, 1, 0).
    cross3(a, std::fabs(a[0]) < 0.9f ? x : y, out);
    (void)normalize3(out);
}

// Moves the record's path to start at the origin and turns it so that it
// leaves the face along the face normal (the Z of the record's axes): the
// start tangent goes to Z, the path's plane normal to Y.
void fitMacroPath(PeditRecord* rec) {
    AnimSegment* ms = currentSegment(rec, kFtMove);
    AnimFrame* first = ms ? animSegFirstFrame(ms) : nullptr;
    // The fitted flag stops a second call from turning a path that has already been turned.
    if (!first || (ms->flags & kSegFitted)) return;
    float origin[3];
    // Copied out first, because the loop changes the first key too and would otherwise subtract
    // zero from the rest.
    std::memcpy(origin, frameFloats(first), sizeof origin);
    for (AnimFrame* k = first; k; k = keyNext(k))
        for (int i = 0; i < 3; ++i) frameFloats(k)[i] -= origin[i];
    // Newell's sum over the key points.
    float n[3] = {0, 0, 0};
    for (AnimFrame* k = first; k; k = keyNext(k)) {
        const float* a = frameFloats(k);
        // The last key is paired with the first, closing the outline. The sum is normal to the
        // path's plane and vanishes when the keys lie on one line.
        const float* b = frameFloats(keyNext(k) ? keyNext(k) : first);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    float t[3] = {0, 0, 0};
    // If the segment gives no direction, the second key serves: the path now starts at the origin,
    // so that key's position is the direction to it. Failing that too, Z is taken.
    if (animSegDirectionAt(ms, first->time, t) < 0 || !normalize3(t)) {
        if (AnimFrame* second = keyNext(first)) std::memcpy(t, frameFloats(second), sizeof t);
        if (!normalize3(t)) t[2] = 1;
    }
    // The plane normal made square to the tangent; a straight path takes
    // any.
    const float along = dot3(n, t);
    // With n = (0, 1, 1) and t = (0, 0, 1), along is 1 and n becomes (0, 1, 0).
    for (int i = 0; i < 3; ++i) n[i] -= along * t[i];
    if (!normalize3(n)) squareTo(t, n);
    float b[3];
    // In this order (t, b, n) is right-handed, as is (Z, X, Y), so the matrix built below turns
    // the path without mirroring it.
    cross3(n, t, b);
    // R = G F^T with F = (t, b, n) and G = (Z, X, Y).
    float r[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const float g[3] = {row == 2 ? 1.0f : 0.0f, row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f};
            // Row 0 comes out as b, row 1 as n and row 2 as t. A path leaving along X has t = (1,
            // 0, 0), so its key at (5, 0, 0) goes to (0, 0, 5).
            r[3 * row + col] = g[0] * t[col] + g[1] * b[col] + g[2] * n[col];
        }
    for (AnimFrame* k = first; k; k = keyNext(k)) {
        float* v = frameFloats(k);
        // A copy is needed because v is overwritten row by row while all three old values are
        // still in use.
        const float w[3] = {v[0], v[1], v[2]};
        for (int row = 0; row < 3; ++row)
            v[row] = r[3 * row] * w[0] + r[3 * row + 1] * w[1] + r[3 * row + 2] * w[2];
    }
    ms->flags |= kSegFitted;
    // The closed bit of the path decides the option: a closed path switches alignment on, an open
    // one off. peditExecuteTree reads it before building stages.
    const uint16_t options = svGet(kStateSweepOptions);
    (void)svSet(kStateSweepOptions,
                static_cast<uint16_t>((ms->flags & kSegClosed) ? options | kAlignToPath
                                                               : options & ~kAlignToPath));
    (void)pathDataUpdate(rec);
    viewsRedrawCurrent();
}

}  // namespace

int32_t peditExecuteTree(void* obj, uint32_t flag) {
    if (!obj) return -1;
    cursorBeginWait();
    statusShowMessage(kStrShaping);
    // Has to come first, because executeObject builds its stages from the record's animation as it
    // finds it.
    if (svGet(kStateSweepOptions) & kAlignToPath) peditAlignToPathTree(obj);
    MeshEditRecord step{};
    const int32_t rc =
        peditForEachRecord(obj, [&](PeditRecord* rec) { return executeObject(rec, &step); });
    // All three are needed: the walk may end without error although no record had faces or no
    // stage was built.
    bool made = rc >= 0 && (step.opBits & kOpProcessed) && step.passCount > 0;
    if (made) {
        step.opBits |= flag;
        if (peditPushSelectionUndo(obj, &step) < 0) {
            // No room for the undo record: the stages go back.
            (void)peditRollbackFaceOperation(obj, &step);
            made = false;
        } else {
            peditRebuildAnimatedTree(obj);
            peditDropLathe(obj);
            viewsRedrawCurrent();
        }
    } else if (rc >= 0) {
        (void)msgBoxInfo(kStrSelectionError, kStrNoFaces);
    } else if (step.passCount > 0) {
        (void)peditEndCurrobj(0);
        selEraseCurrobj(0, 0);
    }
    (void)animAutoKey(obj, kFtSweep);
    statusShowMessage(0);
    cursorEndWait();
    return made ? 0 : -1;
}

// Runs only the group collection, with a throwaway step record. It may create groups from closed
// outlines and reset the kept sweep step, but it makes no stage and no undo record.
int32_t peditPrepareSweep(Polyhedron* p, PeditRecord* rec) {
    if (!rec || rec->polyh != p) return -1;
    MeshEditRecord step{};
    return collect(rec, &step);
}

uint16_t peditSweepFlags() {
    return gSweep.flags;
}

void peditSetSweepFlags(uint16_t bits) {
    gSweep.flags |= bits;
}

// Clearing bit 1 sends the next sweep back to the numeric entry; clearing bit 2 makes it measure
// the motion again.
void peditClearSweepFlags(uint16_t bits) {
    gSweep.flags &= static_cast<uint16_t>(~bits);
}

// With create at 0 this only looks the path up and may return null; otherwise null means it could
// not be created. The path stays owned here, so callers must not delete it.
void* peditMacroPath(int32_t create) {
    if (!gMacroPath && create && pathCreate(&gMacroPath, nullptr) < 0) gMacroPath = nullptr;
    return gMacroPath;
}

void peditDropMacroPath() {
    if (gMacroPath) (void)nodeDeleteTree(gMacroPath);
    gMacroPath = nullptr;
}

int32_t peditLoadMacroPath(void* path, int32_t start) {
    if (!path) return -1;
    peditEndAnimatedEditTree(selGetCurrobj());
    void* macro = peditMacroPath(1);
    if (!macro) return -2;
    (void)animDeleteScript(macro);
    int32_t rc = animCopyScript(path, macro);
    if (rc < 0) return rc;
    void* script = animGetScript(macro);
    // A source without a script leaves the macro without one too, so an empty script is made for
    // the tracks added below.
    if (!script && animScriptCreate(macro, &script) < 0) return -2;
    if (AnimTrack* look = animFindTrack(macro, kFtLook)) (void)objDelete(look);
    AnimSegment* ms = currentSegment(macro, kFtMove);
    if (!ms) {
        AnimTrack* t = nullptr;
        if (animAddTrack(macro, kFtMove, &t) < 0) return -2;
        ms = currentSegment(macro, kFtMove);
    }
    AnimTrack* t = nullptr;
    (void)animAddTrack(macro, kFtRotate, &t);
    (void)animAddTrack(macro, kFtScale, &t);
    AnimSegment* rs = currentSegment(macro, kFtRotate);
    AnimSegment* ss = currentSegment(macro, kFtScale);
    // Rotate and scale take over the closed bit of the move segment, so that all three tracks
    // agree on whether the path is a ring.
    const uint16_t bits = static_cast<uint16_t>((ms ? ms->flags & kSegClosed : 0) | kSegSpline);
    const float none[4] = {1, 0, 0, 0};
    // Only a rotate track with no keys is filled, with a no-rotation key at each move key's time;
    // rotation copied from the source stays. The scale track below is treated the same way.
    if (rs && ms && !animSegFirstFrame(rs)) {
        for (AnimFrame* k = animSegFirstFrame(ms); k; k = keyNext(k))
            if (AnimFrame* q = animSegRotateKeyAt(rs, k->time)) std::memcpy(frameFloats(q), none, sizeof none);
        rs->flags |= bits;
    }
    if (ss && ms && !animSegFirstFrame(ss)) {
        for (AnimFrame* k = animSegFirstFrame(ms); k; k = keyNext(k))
            if (AnimFrame* m = animSegScaleKeyAt(ss, k->time))
                std::memcpy(frameFloats(m), kMxIdentity.m, sizeof kMxIdentity.m);
        ss->flags |= bits;
    }
    return start ? peditStartMacro() : 0;
}

// Gives each record with face groups its own copy of the macro path. No stages are built here;
// that is left to peditExecuteTree.
int32_t peditStartMacro() {
    void* obj = selGetCurrobj();
    if (!obj) return -1;
    peditEndAnimatedEditTree(obj);
    void* macro = peditMacroPath(0);
    if (!macro || !currentSegment(macro, kFtMove)) return -1;
    MeshEditRecord step{};
    int32_t started = 0;
    const int32_t rc = peditForEachRecord(obj, [&](PeditRecord* rec) {
        const int32_t r = collect(rec, &step);
        if (r < 0 || !peditFirstGroup(rec)) return r;
        (void)animDeleteScript(rec);
        if (animCopyScript(macro, rec) < 0) return -2;
        (void)animCaptureBase(rec);
        vgroupResetKeys(rec);
        // Fits the record's copy and leaves the macro path as it was loaded, so it can be started
        // again on faces pointing elsewhere.
        fitMacroPath(rec);
        ++started;
        return 0;
    });
    // A walk without error that started no record still returns -1.
    if (rc < 0 || started == 0) return rc < 0 ? rc : -1;
    pathDataCreateEdited(obj);
    viewsRedrawCurrent();
    return 0;
}

void peditSweepAlongPath(void* path, int32_t mode) {
    if (path) (void)peditLoadMacroPath(path, mode == 1);
}

int32_t peditSweepTree(void* obj) {
    return sweepTree(obj, false);
}

int32_t peditTipTree(void* obj) {
    return sweepTree(obj, true);
}

int32_t peditBevelObject(PeditRecord* rec) {
    return bevelObject(rec);
}

// Outside bevel mode this returns -1 and changes nothing. The lift and angle setters have stored
// their value by then, so it waits for the next bevel.
int32_t peditApplyBevel(void* obj) {
    if (!obj || !(svGet(kStatePEditMode) & kPeditModeBevel)) return -1;
    return peditForEachRecord(obj, [](PeditRecord* rec) { return bevelObject(rec); });
}

int32_t peditBevelTree(void* obj) {
    if (!obj) return -1;
    MeshEditRecord step{};
    const int32_t rc = peditForEachRecord(obj, [&](PeditRecord* rec) {
        const int32_t r = collect(rec, &step);
        if (r < 0) return r;
        if (!animGetScript(rec)) startStageAnimation(rec);
        (void)vgroupKeysShiftLast(rec, 1, 0);
        PeditOpContext c{};
        c.record = rec;
        c.pickEdge = -1;
        if (!sweepStep(&c, 0)) return kStageFailed;
        // Set to 1, not counted up: each record gets one stage, made at frame 0, however many
        // records the tree has.
        step.passCount = 1;
        const int32_t ok = sweepRebuildStrips(&c) && followStep(rec, c, 0, 0) >= 0;
        memFreeAndClear(&c.corners);
        if (!ok) return kStageFailed;
        rec->stepTime = 1;
        peditFreeDrawEdges(rec);
        nodeNotifyChanged(rec->polyh, 1);
        return 0;
    });
    int32_t out = rc;
    if (rc >= 0 && (step.opBits & kOpProcessed)) {
        step.opBits |= kOpBevel;
        // Pushed before peditApplyBevel runs, so the undo record is made while the new ring still
        // has to be lifted.
        if (const int32_t pushed = peditPushSelectionUndo(obj, &step); pushed < 0) out = pushed;
    }
    if (out >= 0 && (step.opBits & kOpProcessed)) {
        (void)peditApplyBevel(obj);
        viewsRedrawCurrent();
        infoShowTransform();
    } else if (out < 0) {
        // A stage that failed, or no room for the undo record.
        if (step.passCount > 0) (void)peditRollbackFaceOperation(obj, &step);
    } else {
        (void)msgBoxInfo(kStrSelectionError, kStrNoFaces);
        return -1;
    }
    return out;
}

int32_t peditSetBevelLift(float value) {
    // Tested before anything else, because clamping does not catch NaN and lround gives no defined
    // result for it.
    if (!finite(value)) return -1;
    if (value < 0) value = 0;
    // The value is in thousandths and fills an unsigned 16-bit word, so the greatest lift is
    // 65.535 units.
    if (value > 65535) value = 65535;
    (void)svSet(kStateBevelLift, static_cast<uint16_t>(std::lround(value)));
    const int32_t rc = peditApplyBevel(selGetCurrobj());
    if (rc == 0) viewsRedrawObjectPointMode(selGetCurrobj());
    return rc;
}

int32_t peditSetBevelAngle(float value) {
    if (!finite(value)) return -1;
    // Stopping at 89 degrees keeps clear of 90, where the tangent used in bevelObject grows
    // without limit.
    value = std::fmax(-89.0f, std::fmin(89.0f, value));
    (void)svSet(kStateBevelAngle, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))));
    // The angle has been stored as a signed value in an unsigned word: -45 is kept as 65491, and
    // bevelObject casts it back.
    const int32_t rc = peditApplyBevel(selGetCurrobj());
    if (rc == 0) viewsRedrawObjectPointMode(selGetCurrobj());
    return rc;
}

// Only stores the count, within the same limits that segments() applies on reading. Stages already
// made are not changed.
int32_t peditSetSweepSegments(float value) {
    if (!finite(value)) return -1;
    value = std::fmax(1.0f, std::fmin(10000.0f, value));
    (void)svSet(kStateSweepSegments, static_cast<uint16_t>(std::lround(value)));
    return 0;
}

void peditBevelLiftSet(uint16_t, uint16_t value, uint16_t) {
    (void)peditSetBevelLift(static_cast<float>(value));
}

void peditBevelAngleSet(uint16_t, uint16_t value, uint16_t) {
    (void)peditSetBevelAngle(static_cast<float>(static_cast<int16_t>(value)));
}
