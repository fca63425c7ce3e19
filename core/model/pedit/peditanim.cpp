// Animated point edits; see peditanim.h. A record "moved to" a frame has
// its groups restored to their stage keys at that frame, their saved axes
// and vertex positions put back, the script's base values restored and the
// script evaluated at the frame, so that its Move, Rotate and Scale tracks
// place that frame's stage.
#include "core/model/pedit/peditanim.h"

#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/anim/quat.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/object.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/deform/lattice.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditnum.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/pointedit.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kSegKeyed = 0x1 | 0x100;
constexpr uint16_t kSegClosedOrTip = 0x60;
constexpr uint16_t kSegTextureSet = 0x80;
constexpr uint16_t kRecordClosed = 0x10;
constexpr uint16_t kRecordTipped = 0x20;
constexpr uint16_t kRecordKept = 0x40;
constexpr uint16_t kSweepStepBits = 1 | 2 | 4;
constexpr uint16_t kSweepLatheDone = 0x40;

PeditRecord* animatedRecord(void* node) {
    if (!polyhIsMesh(node)) return nullptr;
    PeditRecord* rec = peditFindRecord(node);
    return rec && animGetScript(rec) ? rec : nullptr;
}

// fn(polyhedron, record) on every polyhedron of the tree with a record
// (only animated records with animatedOnly).
template <class Fn>
void forRecords(void* object, bool animatedOnly, Fn fn) {
    struct Ctx {
        Fn* fn;
        bool animatedOnly;
    } ctx{&fn, animatedOnly};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &ctx;
    req.callback = [](void* node, void* arg) -> int32_t {
        Ctx* c = static_cast<Ctx*>(arg);
        if (!polyhIsMesh(node)) return 0;
        PeditRecord* rec = c->animatedOnly ? animatedRecord(node) : peditFindRecord(node);
        if (rec) (*c->fn)(static_cast<Polyhedron*>(node), rec);
        return 0;
    };
    if (object) (void)treeWalk(object, &req);
}

void putBack(PeditRecord* rec, float t) {
    (void)vgroupApplyKey(rec, t);
    vgroupRestoreState(rec);
    (void)animRestoreBaseTree(rec);
}

// The full reset comes first, so that frame t looks the same whatever frame the record stood at
// before.
void moveTo(PeditRecord* rec, float t) {
    putBack(rec, t);
    (void)animEvaluate(rec, t);
}

// The record's time range; an empty one starts and ends at 0.
void timeRange(PeditRecord* rec, float* start, float* end) {
    // The start is seeded with kNoKeyTime so that a range without keys can be told from one that
    // starts at 0.
    float r[3] = {kNoKeyTime, 0, 0};
    animGetTimeRange(rec, r);
    *start = r[0] >= kNoKeyTime ? 0 : r[0];
    *end = r[1];
}

// Visits each frame in order and then returns to the record's own one: a range of 0 to 4 with
// stepTime 2 gives 0, 1, 2, 3, 4 and 2 again. The texture steps come after that, once the stages
// are in place.
void rebuildOne(Polyhedron* p, PeditRecord* rec) {
    float s = 0, e = 0;
    timeRange(rec, &s, &e);
    for (float t = s; t <= e; t += 1) moveTo(rec, t);
    if (rec->stepTime != e) moveTo(rec, rec->stepTime);
    if (latheFind(p))
        peditLatheTextureSteps(p);
    else
        peditSweepTexturePath(p);
    p->head.flags &= ~(kNodeBoxValid | 0x2000u);
}

float distance(const float* a, const float* b) {
    const double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    return static_cast<float>(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

// Texture vertices per stage: every group's ring edges and loops, one
// fewer for a group whose ring starts on the lathe axis.
uint32_t stageTextureCount(PeditRecord* rec) {
    uint32_t v = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        v += g->edgeCount + g->loopCount;
        // A ring of four edges with one loop counts 5, or 4 when it starts on the axis. The test
        // keeps the unsigned sum from wrapping below 0.
        if (g->latheEdge && v > 0) --v;
    }
    return v;
}

AnimSegment* moveSegment(PeditRecord* rec) {
    AnimTrack* t = animFindTrack(rec, kFtMove);
    return t ? animTrackCurrentSegment(t, rec) : nullptr;
}

// The sweep track's keys become keys of the polyhedron's vertex track.
void bakeVertexTrack(Polyhedron* p, PeditRecord* rec, void* root) {
    AnimTrack* sweep = animFindTrack(root, kFtSweep);
    if (!sweep) return;
    float range[3] = {kNoKeyTime, 0, 0};
    animTrackTimeRange(sweep, root, range);
    AnimTrack* vt = nullptr;
    if (range[1] > 0 && range[1] < kNoKeyTime &&
        (animGetScript(p) || animCreateScript(p) >= 0) && animAddTrack(p, kFtVertex, &vt) >= 0 && vt) {
        float s = 0, e = 0;
        timeRange(rec, &s, &e);
        // Two clocks run here: at is the time of a sweep key, t a stage frame. Sweep keys at 0 and
        // 30 with stages 0 to 4 set the vertex key ten times, five at each time. The search begins
        // at -1 so that a key at 0 is found too.
        for (float at = animTrackNextKeyTime(sweep, root, -1.0f); at >= 0;
             at = animTrackNextKeyTime(sweep, root, at)) {
            (void)animTrackApply(sweep, root, at);
            for (float t = s; t <= e; t += 1) {
                moveTo(rec, t);
                (void)animTrackSetKey(vt, p, at);
            }
        }
        const float now = animGetActiveTime();
        // The loop left the object at the last sweep key, so the shape of the active time has to
        // be stepped through again unless the two agree.
        if (now != range[1]) {
            (void)animTrackApply(sweep, root, now);
            for (float t = s; t <= e; t += 1) moveTo(rec, t);
        }
    }
    (void)objDelete(sweep);
}

// Bits: 1 stage keys freed, 2 a script moved away.
int32_t endOne(Polyhedron* p, PeditRecord* rec, void* root) {
    int32_t result = 0;
    (void)pathDataDelete(rec);
    if (void* script = animGetScript(rec)) {
        if (svGet(kStatePEditMode) & (kPeditModeSweep | kPeditModeTip)) {
            const uint16_t mode = svGet(kStatePEditMode);
            (void)svSet(kStatePEditMode, 1);
            bakeVertexTrack(p, rec, root);
            (void)svSet(kStatePEditMode, mode);
        }
        float s = 0, e = 0;
        timeRange(rec, &s, &e);
        // Ends on the last frame, so that the finished sweep is what stays in the mesh when
        // editing is over.
        if (rec->stepTime != e) moveTo(rec, e);
        script = animGetScript(rec);
        if (latheFind(p)) {
            // The lathe keeps its script on the record.
        } else if (void* path = script ? peditMacroPath(1) : nullptr) {
            (void)animDeleteScript(path);
            (void)nodeAttachChild(nullptr, script);
            // Detached from the record, the script has no owner, so one that cannot be attached to
            // the path is deleted here or it would leak.
            if (nodeAttachChild(path, script) < 0) (void)nodeDeleteTree(script);
        } else if (script) {
            (void)animDeleteScript(rec);
        }
        rec->stepTime = 0;
        result |= 2;
    }
    if (AnimTrack* sweep = animFindTrack(root, kFtSweep)) animTrackClear(sweep);
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        memFreeAndClear(&g->savedPositions);
        if (!g->keys) continue;
        if (rec->flags & kRecordTipped) g->kind = kVgroupVertex;
        animSegFree(g->keys);
        g->keys = nullptr;
        result |= 1;
    }
    // Takes the first edit record until none is left, which relies on listNodeFree unlinking what
    // it frees. A polyhedron that had neither stage keys nor a script keeps its edit records.
    if (result)
        while (MeshEditRecord* m = meshEditRecFirst(p)) listNodeFree(m);
    if (peditSweepFlags() & kSweepLatheDone) (void)vgroupUpdateFrame(rec);
    return result;
}

// The record's Move keys follow a scale of the object: the step's linear
// part, taken in the record's axes.
void scaleMoveKeys(PeditRecord* rec, const Mx34* step) {
    AnimTrack* t = animFindTrack(rec, kFtMove);
    if (!t) return;
    const float* ax = rec->head.axes + 3;  // X, Y, Z axes, three floats each
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, rec)) continue;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
            float* v = frameFloats(k);
            float w[3], w2[3];
            // v is in the record's axes, so it is first spread over X, Y and Z, then scaled, then
            // read back by dot products, which undo the first step only while the axes are
            // orthonormal. With axes equal to the world's and X doubled, (1, 0, 3) becomes (2, 0,
            // 3).
            for (int i = 0; i < 3; ++i) w[i] = v[0] * ax[i] + v[1] * ax[3 + i] + v[2] * ax[6 + i];
            for (int i = 0; i < 3; ++i)
                w2[i] = step->m[4 * i] * w[0] + step->m[4 * i + 1] * w[1] + step->m[4 * i + 2] * w[2];
            for (int j = 0; j < 3; ++j)
                v[j] = w2[0] * ax[3 * j] + w2[1] * ax[3 * j + 1] + w2[2] * ax[3 * j + 2];
        }
    }
}

constexpr int16_t kStateSweepOptions = 82;
constexpr uint16_t kAlignToPath = 4;

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void cross3(const float* a, const float* b, float* out) {
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, c, sizeof c);
}
bool unit(float* a) {
    const float l = std::sqrt(dot3(a, a));
    // Written as a negated test so that a NaN length fails as well as a zero one; the vector then
    // stays as it was.
    if (!(l > 0)) return false;
    for (int i = 0; i < 3; ++i) a[i] /= l;
    return true;
}
// Rounding can carry the dot product of two unit vectors just past 1, where asin would return NaN,
// hence the clamp.
float tiltOf(float d) {
    return std::asin(d < -1 ? -1 : d > 1 ? 1 : d);
}

// fn(record, move segment, rotate segment) for every record of the tree
// whose script has current Move and Rotate segments.
template <class Fn>
void forPathRecords(void* object, Fn fn) {
    forRecords(object, true, [&fn](Polyhedron*, PeditRecord* rec) {
        AnimTrack* mt = animFindTrack(rec, kFtMove);
        AnimTrack* rt = animFindTrack(rec, kFtRotate);
        AnimSegment* ms = mt ? animTrackCurrentSegment(mt, rec) : nullptr;
        AnimSegment* rs = rt ? animTrackCurrentSegment(rt, rec) : nullptr;
        if (ms && rs) fn(rec, ms, rs);
    });
}

void setRotation(AnimSegment* rs, float t, const float* q) {
    if (AnimFrame* k = animSegRotateKeyAt(rs, t)) std::memcpy(frameFloats(k), q, 16);
}

// The Rotate keys turn each stage to follow the stage path in its plane.
void alignRecord(AnimSegment* ms, AnimSegment* rs) {
    // n sums the area vector of the stage positions taken as a closed polygon. The square (0,0),
    // (1,0), (1,1), (0,1) in the XY plane adds 0, 0, 2 and 0 to n[2], so the normal points along
    // +Z; walked the other way it would point along -Z.
    float n[3] = {0, 0, 0};
    for (AnimFrame* k = animSegFirstFrame(ms); k; k = keyNext(k)) {
        // The last key pairs with the first to close the polygon; on a closed path the two are
        // equal and add nothing.
        AnimFrame* next = keyNext(k) ? keyNext(k) : animSegFirstFrame(ms);
        const float* a = frameFloats(k);
        const float* b = frameFloats(next);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    // A straight path encloses no area and has no plane of its own, so X stands in as the normal.
    if (!unit(n) || std::sqrt(dot3(n, n)) < 1e-6f) n[0] = 1, n[1] = n[2] = 0;
    const float z[3] = {0, 0, 1};
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float d0 = dot3(n, z);
    // The reference tilt: a path across Z keeps the world's X and Y and
    // tilts by nothing.
    float refTilt = 0;
    if (std::fabs(d0) < 0.99f) {
        cross3(n, z, x);
        (void)unit(x);
        // y becomes the direction in the path's plane nearest to Z. With n perpendicular to Z that
        // is Z itself, set without rounding; otherwise (n x z) x n removes from Z its part along
        // n.
        if (std::fabs(d0) <= 0.001f) {
            y[0] = 0, y[1] = 0, y[2] = 1;
            d0 = 0;
        } else {
            cross3(x, n, y);
            (void)unit(y);
        }
        refTilt = tiltOf(d0);
    }
    const float identity[4] = {1, 0, 0, 0};
    for (AnimFrame* k = animSegFirstFrame(ms); k; k = keyNext(k)) {
        const float t = k->time;
        // An open path starts with its profile unturned, while frame 0 of a closed path is turned
        // like any other key.
        if (t == 0 && !(ms->flags & kSegClosed)) {
            setRotation(rs, t, identity);
            continue;
        }
        float tan[3];
        // A key without a usable direction leaves the Rotate key at its time untouched.
        if (animSegDirectionAt(ms, t, tan) < 0 || !unit(tan)) continue;
        float d = dot3(n, tan);
        float w[3];
        // w is the tangent laid into the path's plane. A tangent almost along n has no usable
        // projection, so y is taken and the turn comes out as 0; one almost in the plane is used
        // as it is.
        if (std::fabs(d) >= 0.99f) {
            std::memcpy(w, y, sizeof w);
        } else if (std::fabs(d) <= 0.001f) {
            std::memcpy(w, tan, sizeof w);
            d = 0;
        } else {
            float c[3];
            cross3(n, tan, c);
            cross3(c, n, w);
            (void)unit(w);
        }
        float c = dot3(w, y);
        c = c < -1 ? -1 : c > 1 ? 1 : c;
        const float a = std::acos(c);
        float q[4] = {1, 0, 0, 0};
        // acos gives only 0 to pi, so the side comes from w x y against n. With n = Z and y = Y, a
        // tangent along X gives +pi/2 and one along -X gives -pi/2.
        if (a > 1e-6f) {
            float wy[3];
            cross3(w, y, wy);
            (void)quatFromAxisAngle(dot3(wy, n) < 0 ? -a : a, n, q);
        }
        const float diff = tiltOf(d) - refTilt;
        if (diff > 1e-6f) {
            float tq[4];
            (void)quatFromAxisAngle(diff, x, tq);
            quatMultiply(q, tq, q);
        }
        setRotation(rs, t, q);
    }
}
}  // namespace

void peditRebuildAnimatedTree(void* object) {
    forRecords(object, true, rebuildOne);
}

void peditSweepTexturePath(Polyhedron* p) {
    PeditRecord* rec = peditFindRecord(p);
    AnimSegment* s = rec && animGetScript(rec) ? moveSegment(rec) : nullptr;
    // kSegTextureSet marks a segment whose coordinates are already written, as
    // peditLatheTextureSteps does; they are left alone here.
    if (!s || (s->flags & kSegTextureSet) || !p->uvs) return;
    const uint32_t v = stageTextureCount(rec);
    AnimFrame* first = animSegFirstFrame(s);
    AnimFrame* last = animSegLastFrame(s);
    if (!first || v == 0) return;
    // Only the stages between the first and last frame count: with the last key at 5, f is 4 for
    // frames 1 to 4.
    const float f = last->time - 1;
    if (!(f > 0)) return;
    const uint64_t stageCount = static_cast<uint64_t>(f);
    // The stages' texture vertices sit at the end of the table, so a table too short for them is
    // refused before the subtraction could wrap. With 100 entries, v = 5 and 4 stages, start is
    // 80.
    if (stageCount * v > p->uvCount) return;
    const uint64_t start = p->uvCount - stageCount * v;
    double length = 0;
    for (AnimFrame* k = first; keyNext(k); k = keyNext(k))
        length += distance(frameFloats(k), frameFloats(keyNext(k)));
    if (!(length > 0)) return;
    double a = 0;
    for (AnimFrame* k = first; keyNext(k); k = keyNext(k)) {
        AnimFrame* n = keyNext(k);
        for (float t = k->time + 1; t < n->time && t <= f; t += 1) {
            float at[3];
            AnimFrame* hit = nullptr;
            if (animSegPositionAndKeyAt(s, t, at, &hit) < 0) continue;
            // a is the share of the path covered by earlier spans. With spans of 6 and 4, a point
            // 1 beyond the second key gets 0.6 + 1/10 = 0.7. Distances are straight lines from the
            // key, even where the path curves.
            const float coord = static_cast<float>(a + distance(at, frameFloats(k)) / length);
            const uint64_t stage = static_cast<uint64_t>(t) - 1;
            for (uint32_t i = 0; i < v; ++i) p->uvs[2 * (start + stage * v + i) + 1] = coord;
        }
        a += distance(frameFloats(n), frameFloats(k)) / length;
    }
}

void peditLatheTextureSteps(Polyhedron* p) {
    PeditRecord* rec = peditFindRecord(p);
    LatheRecord* lathe = latheFind(p);
    AnimSegment* s = rec && lathe ? moveSegment(rec) : nullptr;
    if (!s || !p->uvs) return;
    const int64_t n = lathe->segments < 1 ? 1 : lathe->segments;
    const int64_t v = stageTextureCount(rec);
    // Signed arithmetic lets a table that is too short show as a negative start. With 8 segments,
    // v = 5 and 100 entries, start is 65, and step 2 fills entries 70 to 74 with 2/8 = 0.25.
    const int64_t start = (1 - n) * v + p->uvCount;
    if (start < 0) return;
    for (int64_t i = 1; i < n; ++i)
        for (int64_t k = 0; k < v; ++k) {
            const int64_t at = start + (i - 1) * v + k;
            if (at < p->uvCount) p->uvs[2 * at + 1] = static_cast<float>(double(i) / double(n));
        }
    s->flags |= kSegTextureSet;
}

void peditSetTimeTree(void* object, float t) {
    forRecords(object, true, [t](Polyhedron*, PeditRecord* rec) {
        rec->stepTime = t;
        moveTo(rec, t);
        viewsRedrawObjectEdit(rec);
    });
}

void peditKeyGroupTracks(PeditRecord* rec, int32_t type) {
    if (!rec || !animGetScript(rec)) return;
    const float at = rec->stepTime;
    for (AnimTrack* t = animFirstTrack(rec); t; t = trackNext(t)) {
        if (type && trackType(t) != type) continue;
        (void)animTrackSetKey(t, rec, at);
        AnimSegment* s = animTrackCurrentSegment(t, rec);
        if (!s) continue;
        s->flags |= kSegKeyed;
        AnimFrame* last = animSegLastFrame(s);
        if (!(s->flags & kSegClosed) || !last) continue;
        // A closed path keeps its first and last key equal.
        if (at == 0 && last->time != 0)
            (void)animTrackSetKey(t, rec, last->time);
        else if (at != 0 && at == last->time)
            (void)animTrackSetKey(t, rec, 0);
    }
}

void peditUnkeyGroupTracks(PeditRecord* rec, int32_t type) {
    if (!rec || !animGetScript(rec)) return;
    float latest = 0;
    bool any = false;
    for (AnimTrack* t = animFirstTrack(rec); t; t = trackNext(t)) {
        if (type && trackType(t) != type) continue;
        (void)animTrackUnsetKey(t, rec, rec->stepTime);
        if (AnimSegment* s = animTrackCurrentSegment(t, rec)) {
            // With a key gone the path no longer counts as closed or tipped, on the segment here
            // and on the record below.
            s->flags &= static_cast<uint16_t>(~kSegClosedOrTip);
            if (AnimFrame* last = animSegLastFrame(s)) {
                latest = any ? std::fmax(latest, last->time) : last->time;
                any = true;
            }
        }
    }
    // The record falls back to the latest key left on the tracks handled: last keys at 3 and 5
    // give 5, and no keys at all give 0.
    rec->stepTime = latest;
    rec->flags &= static_cast<uint16_t>(~(kRecordClosed | kRecordTipped));
}

PeditRecord* peditFindAnimatedRecord(void* object) {
    PeditRecord* found = nullptr;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &found;
    req.callback = [](void* node, void* arg) -> int32_t {
        PeditRecord* rec = animatedRecord(node);
        if (!rec) return 0;
        *static_cast<PeditRecord**>(arg) = rec;
        // Ends the walk, so the first animated record met is the result.
        return -1;
    };
    if (object) (void)treeWalk(object, &req);
    return found;
}

float peditRecordCurrentFrame(void* record) {
    return record ? static_cast<PeditRecord*>(record)->stepTime : 0;
}

void peditTreeBeforeTransform(void* object, const TransformRecord*) {
    // At frame 0 with base values back, the transform meets the plain object rather than a stage,
    // and peditTreeAfterTransform can capture it as the new base.
    forRecords(object, true, [](Polyhedron*, PeditRecord* rec) { putBack(rec, 0); });
}

void peditTreeAfterTransform(void* object, const TransformRecord* step) {
    peditClearSweepFlags(kSweepStepBits);
    // Records without a script are visited too, as their object matrix and saved group state must
    // follow the transform.
    forRecords(object, false, [step](Polyhedron* p, PeditRecord* rec) {
        if (step && (step->kind & kXformMoves)) {
            rec->objectMatrix = p->head.xform;
            if (mxInvertMx3f(&rec->objectMatrix, &rec->inverseMatrix) < 0)
                rec->inverseMatrix = rec->objectMatrix;
        }
        if (!animGetScript(rec)) {
            vgroupSaveState(rec);
            return;
        }
        (void)animCaptureBase(rec);
        // Base values and group state are captured before any moveTo, which starts by restoring
        // both and would otherwise undo the transform.
        vgroupSaveState(rec);
        if (step && (step->kind & kXformScale)) scaleMoveKeys(rec, &step->s);
        if (rec->stepTime != 0) {
            moveTo(rec, 0);
            moveTo(rec, rec->stepTime);
        }
    });
}

void peditAfterSelect(PeditRecord* rec) {
    if (!rec) return;
    peditClearSweepFlags(kSweepStepBits);
    rec->flags &= kRecordKept;
    rec->stepTime = 0;
    void* script = animGetScript(rec);
    if (!script) return;
    (void)animRestoreBaseTree(rec);
    PeditToolContext* ctx = peditToolContext();
    if (!ctx) return;
    // The context has one slot and owns what it holds, so a script parked earlier is deleted
    // before its pointer is overwritten.
    if (ctx->parkedScript) (void)nodeDeleteTree(ctx->parkedScript);
    (void)nodeAttachChild(nullptr, script);
    ctx->parkedScript = script;
}

void peditEndAnimatedEditTree(void* object) {
    int32_t result = 0;
    forRecords(object, false,
               [&result, object](Polyhedron* p, PeditRecord* rec) { result |= endOne(p, rec, object); });
    if (result) {
        // Undo is dropped only when some record gave up stage keys or had a script; otherwise its
        // history stays.
        undoClearAll();
        if (result & 2) {
            if (void* cur = selGetCurrobj()) viewsRedrawObject(cur);
            selUpdateControls();
        }
    }
    peditResetNumericEntry();
    peditClearSweepFlags(0xFFFF);
}

int32_t peditTreeHasVertexTrack(void* object) {
    int32_t found = 0;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &found;
    req.callback = [](void* node, void* arg) -> int32_t {
        if (!polyhIsMesh(node) || !animFindTrack(node, kFtVertex)) return 0;
        *static_cast<int32_t*>(arg) = 1;
        return -1;
    };
    if (object) (void)treeWalk(object, &req);
    return found;
}

void peditTreeDropVertexTracks(void* object) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = [](void* node, void*) -> int32_t {
        if (polyhIsMesh(node))
            if (AnimTrack* t = animFindTrack(node, kFtVertex)) (void)objDelete(t);
        return 0;
    };
    if (object) (void)treeWalk(object, &req);
}

void peditTreeAddVertexTracks(void* object) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = [](void* node, void*) -> int32_t {
        if (!polyhIsMesh(node)) return 0;
        // A track needs a script to hang on; a polyhedron that cannot get one is passed over and
        // the walk goes on.
        if (!animGetScript(node) && animCreateScript(node) < 0) return 0;
        (void)animAddTrack(node, kFtVertex, nullptr);
        return 0;
    };
    if (object) (void)treeWalk(object, &req);
}

void peditRemapVertexTrack(Polyhedron* p, const uint32_t* newIndex) {
    AnimTrack* t = p && newIndex ? animFindTrack(p, kFtVertex) : nullptr;
    if (!t) return;
    for (AnimSegment* s = segFirst(t); s;) {
        AnimSegment* next = segNext(s);
        // A segment's id is its vertex number, so newIndex must have an entry for each id. With 0,
        // -1, 1 the segment of vertex 1 is freed and that of vertex 2 becomes 1.
        const int32_t to = static_cast<int32_t>(newIndex[s->id]);
        if (to < 0)
            animSegFree(s);
        else
            s->id = static_cast<uint32_t>(to);
        s = next;
    }
}

void peditAlignToPathTree(void* object) {
    forPathRecords(object, [](PeditRecord*, AnimSegment* ms, AnimSegment* rs) { alignRecord(ms, rs); });
    peditRebuildAnimatedTree(object);
    if (object) viewsRedrawObject(object);
    (void)animAutoKey(object, kFtSweep);
}

void peditUnalignTree(void* object) {
    const float identity[4] = {1, 0, 0, 0};
    forPathRecords(object, [&identity](PeditRecord*, AnimSegment*, AnimSegment* rs) {
        for (AnimFrame* k = animSegFirstFrame(rs); k; k = keyNext(k))
            std::memcpy(frameFloats(k), identity, sizeof identity);
    });
    peditRebuildAnimatedTree(object);
    if (object) viewsRedrawObject(object);
}

void peditAlignCommand(uint16_t bits) {
    if (!(bits & kAlignToPath)) return;
    // Flips bit 4 and leaves the other options: 5 becomes 1, and 1 becomes 5.
    const uint16_t now = static_cast<uint16_t>(svGet(kStateSweepOptions) ^ kAlignToPath);
    (void)svSet(kStateSweepOptions, now);
    if (!(svGet(kStatePEditMode) & (kPeditModeSweep | kPeditModeTip))) return;
    if (now & kAlignToPath)
        peditAlignToPathTree(selGetCurrobj());
    else
        peditUnalignTree(selGetCurrobj());
}

void peditRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateSweepOptions, kStateSweepOptions,
                               [](uint16_t, uint16_t value, uint16_t) { peditAlignCommand(value); });
}

int32_t deformLatticeTransform(Lattice* lat, const Mx34* step) {
    // The step in the lattice's own frame: inverse(transform) x step x transform.
    Mx34 inv, a, m;
    if (mxInvertMx3f(&lat->head.xform, &inv) < 0) inv = kMxIdentity;
    mxCompose3f(&lat->head.xform, step, &a);
    mxCompose3f(&a, &inv, &m);
    for (uint32_t i = 0; lat->points && i < lat->pointCount; ++i)
        mxTransformPoint3f(lat->points + 3 * i, lat->points + 3 * i, &m);
    lat->head.flags &= ~kNodeBoxValid;
    // x0 is a point and takes the translation; s, t and u are edge vectors and take only the
    // linear part. For a lattice 10 along X and a doubling about the world origin, m maps local x
    // to 2x + 10, while s = (1, 0, 0) becomes (2, 0, 0).
    mxTransformPoint3f(lat->x0, lat->x0, &m);
    mxRotateVec3f(lat->s, lat->s, &m);
    mxRotateVec3f(lat->t, lat->t, &m);
    mxRotateVec3f(lat->u, lat->u, &m);
    if (AnimTrack* t = animFindTrack(lat, kFtDeform)) (void)animRotateTrackKeys(t, lat, &m);
    return 0;
}
