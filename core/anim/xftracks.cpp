// Transform tracks: Look (1), Rotate (2), Move (3) and Scale (4). Keys
// hold the change a segment adds on top of the base placement and of what
// the object inherited from its parents in the same evaluation; a parent's
// applied motion is pushed into its descendants' inherited values. Holds:
// the sums and inherited values are those of the last evaluation between
// two restores.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/stateids.h"
#include "core/sim/phys.h"
#include "core/sim/skeleton.h"
#include "core/anim/quat.h"
#include "core/anim/path.h"
#include "core/base/arrayutil.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"

namespace {
constexpr uint16_t kClassDeformer = 32;
constexpr uint16_t kLightSpot = 4;
constexpr uint16_t kStepOwnAxes = 0x10;
constexpr uint16_t kStepNailed = 0x20;
// Quaternions are stored scalar first: conj() negates elements 1 to 3 and leaves element 0 alone.
constexpr float kQuatIdentity[4] = {1, 0, 0, 0};
constexpr float kZero3[3] = {0, 0, 0};
constexpr int16_t kStateLinkOptions = 52;
constexpr int16_t kStateLookTension = 54;
constexpr int16_t kStateLookBias = 55;
constexpr int16_t kStateLookBank = 56;

// The base is kept twice. baseAxes is the matrix that rotRestore copies back unchanged, and
// baseOrientation is the same rotation as a quaternion for the products in rotApply and rotSetKey.
struct RotateData {
    float baseAxes[9];
    float baseOrientation[4];
    float inheritedRotation[4];
    float globalSegmentSum[4];
    float currentSegmentSum[4];
    float otherSegmentSum[4];
};
// The sums hold key values in the frame of their segments, while basePosition and inheritedOffset
// are in the frame of the axes position. moveSetKey converts between the two.
struct MoveData {
    float basePosition[3];
    // This array and the two after it must stay adjacent and in this order, because moveRestore
    // clears them with one 36-byte memset starting here.
    float inheritedOffset[3];
    float currentSegmentSum[3];
    float otherSegmentSum[3];
};
// baseTransform is the node's transform as captured and goes back unchanged on restore. baseShape
// is that transform seen from the object's own axes. For a spot light its element 10 holds the
// tangent of half the cone angle instead.
struct ScaleData {
    Mx34 baseTransform;
    Mx34 baseShape;
    Mx34 inheritedScale;
    Mx34 currentSegmentSum;
    Mx34 otherSegmentSum;
};

// Indexed directly by track type, 1 to 4, and filled by classFor when a type is first asked for.
AnimTrackClass gClasses[5];

// The axes are twelve floats, the position in 0 to 2 and the 3x3 orientation from 3 on, hence the
// "+ 3" in the rotate code. The result can be null, since a track may hang on a node without axes.
float* axesOf(void* obj) {
    return static_cast<float*>(nodeGetAspect(obj, kAspectAxes));
}
Mx34* xformOf(void* obj) {
    return static_cast<Mx34*>(nodeGetAspect(obj, kAspectXform));
}
RotateData* rotData(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtRotate);
    return t ? trackData<RotateData>(t) : nullptr;
}
MoveData* moveData(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtMove);
    return t ? trackData<MoveData>(t) : nullptr;
}
ScaleData* scaleData(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtScale);
    return t ? trackData<ScaleData>(t) : nullptr;
}
bool isSpot(void* obj) {
    return nodeGetClassId(obj) == kClassLight && static_cast<LightNode*>(obj)->kind == kLightSpot;
}
bool isCurrentSeg(AnimSegment* s) {
    return animSegIsCurrent(s, nullptr);
}
// Unlike ikOwnsMotion this is also true for the nailed object itself. The set-key handlers use it
// to leave the spline flag alone on anything in a chain.
bool inIkChain(void* obj) {
    return ikGetNailedObject(obj) != nullptr;
}
// Move and Rotate leave an object of an IK chain to the chain unless it is
// the nailed one itself.
bool ikOwnsMotion(void* obj) {
    void* nailed = ikGetNailedObject(obj);
    return nailed && nailed != obj;
}

// World points into the object's own axes frame.
void worldToAxes(void* obj, Mx34* m) {
    const float* a = axesOf(obj);
    // Without axes the world frame stands in for the object's own, so shapeOf then yields the
    // plain transform.
    if (!a) {
        *m = kMxIdentity;
        return;
    }
    Mx34 inv;
    (void)mxMakeRotAboutCenter3f(a, a + 3, m, &inv, 1);
}
// mxCompose3f takes the operand that acts first as its first argument, hence the swap. Products
// built with mul read right to left: mul(m, x) applies x and then m.
void mul(const Mx34& a, const Mx34& b, Mx34* out) {  // out = a x b (b first)
    mxCompose3f(&b, &a, out);
}
void inverse(const Mx34& m, Mx34* out) {
    (void)mxInvertMx3f(&m, out);
}

// The nailed bit goes on the object that is its own nailed object, the one member of a chain that
// ikOwnsMotion still lets move.
void startStep(TransformRecord* r, void* obj) {
    xformInitFromNode(r, obj);
    r->kind |= kStepOwnAxes;
    if (ikGetNailedObject(obj) == obj) r->kind |= kStepNailed;
}

void endHandler(AnimTrack* t, void* obj, float time) {
    animTrackMarkKeysAtTime(t, obj, time);
}

// Closed segments keep their first and last key equal.
void mirrorClosed(AnimSegment* s, AnimFrame* k, int32_t bytes) {
    // The edited key is the source, whichever end it is, so k must already hold its new value. A
    // key in the middle copies nothing, and a segment with one key or none leaves at the equality
    // test. bytes is the key size of the track: 12 for move, 16 for rotate, 48 for scale.
    if (!(s->flags & kSegClosed)) return;
    AnimFrame* first = animSegFirstFrame(s);
    AnimFrame* last = animSegLastFrame(s);
    if (first == last) return;
    if (k == first) std::memcpy(frameData(last), frameData(k), size_t(bytes));
    if (k == last) std::memcpy(frameData(first), frameData(k), size_t(bytes));
}

// Removal shared by the three: a first key with a successor becomes the
// rest value; otherwise it goes, with a lone rest key at 0 left behind.
bool removeKey(AnimSegment* s, float time, const void* rest, int32_t bytes) {
    // Needs a key exactly at this time. The result tells the unset handlers whether anything
    // changed, and they clear the running sum only then.
    AnimFrame* k = animSegFrameAtTime(s, time);
    if (!k) return false;
    // Both neighbours are read before the key is deleted, as they are still needed afterwards.
    AnimFrame* prev = keyPrev(k);
    AnimFrame* next = keyNext(k);
    // With keys at 0 and 10, removing the one at 0 keeps it in place with the rest value, so the
    // segment still starts at 0 and runs from rest to the key at 10.
    if (!prev && next) {
        std::memcpy(frameData(k), rest, size_t(bytes));
        return true;
    }
    animFrameDelete(k);
    // With a rest key at 0 and a key at 10, removing the one at 10 takes the rest key as well,
    // since it was there just to lead up to it. The segment ends up empty. A key at 0 with another
    // value stays.
    if (prev && !next && prev->time == 0 && std::memcmp(frameData(prev), rest, size_t(bytes)) == 0)
        animFrameDelete(prev);
    return true;
}

// A first key after time 0 gets a rest key at 0 in front of it.
void restKeyAtZero(AnimSegment* s, AnimFrame* k, float time, const void* rest, int32_t bytes,
                   AnimFrame* (*keyAt)(AnimSegment*, float)) {
    // Reads the key's data, so the caller must have stored the new value first. Example: a first
    // move key at 30 with (5, 0, 0) gets a key (0, 0, 0) at 0, so the motion grows from rest. If
    // the key at 30 is itself the rest value, no second key is made.
    if (time == 0 || keyPrev(k) || std::memcmp(frameData(k), rest, size_t(bytes)) == 0) return;
    if (AnimFrame* z = keyAt(s, 0)) std::memcpy(frameData(z), rest, size_t(bytes));
}

// Push walks: the object (unless it is the root), then its children's
// subtrees, pre-order.
template <class Fn>
void pushWalk(void* obj, void* root, Fn fn) {
    // A handler that pushes its own object's motion passes obj as root too, which keeps the
    // object's own motion out of its inherited values. animReparent passes the new parent as root,
    // so there obj itself receives the push.
    if (obj != root) fn(obj);
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &fn;
    // The lambda captures nothing and so converts to a plain function pointer; the functor reaches
    // it through argument. fn is a local of this function, so it must not be used after the walks
    // below have returned.
    req.callback = [](void* n, void* arg) -> int32_t {
        (*static_cast<Fn*>(arg))(n);
        return 0;
    };
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) (void)treeWalk(c, &req);
}
// Offset and scale pushes pass false and the rotation push passes true, so lights and cameras get
// inherited values from a parent's rotation alone.
bool pushTarget(void* n, bool lightsAndCameras) {
    uint16_t id = nodeGetClassId(n);
    if (id == kClassPolyhedron || id == kClassDeformer || id == kClassGroup) return true;
    return lightsAndCameras && (id == kClassLight || id == kClassCamera);
}

// Look: the keys switch the object's free path-motion link on and off.
struct LookKey {
    // This struct is laid over the raw frame data, so the order and size of its fields are fixed
    // by what the keys store. The followed object has no field of its own here; lookTarget reaches
    // it by its byte offset.
    uint16_t flags;
    uint16_t mode;
    uint32_t reserved[2];
    float tension, bias, bank;
};
LookKey* lookKey(AnimFrame* k) {
    return reinterpret_cast<LookKey*>(frameData(k));
}
// Returns a reference, so the same call reads the target and assigns it.
void*& lookTarget(AnimFrame* k) {
    return *reinterpret_cast<void**>(frameData(k) + kLookKeyTarget);
}
// The followed object's reverse link of the object's free link.
void setReverseInactive(PathMotionLink* l, bool inactive) {
    if (!l->other) return;
    PathMotionLink* rev = pathMotionFindForOwner(l->other, l);
    if (!rev) return;
    if (inactive)
        rev->linkFlags |= kLinkInactive;
    else
        rev->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
}
int32_t lookRestore(AnimTrack*, void* obj) {
    // Asked before pathMotionEnsure, because afterwards a link may exist that was not there
    // before. Look keys are resolved just for a link that was already present.
    const bool had = pathMotionFirstFree(obj) != nullptr;
    (void)pathMotionEnsure(obj);
    if (PathMotionLink* l = pathMotionFirstFree(obj)) {
        // Keys read while their scene was not current resolve now.
        if (had) pathMotionResolveLookKeys(obj, l);
        // Following starts switched off after a restore. lookApply switches it on again when a key
        // that is not a stop key is in force, so an object before its first key, or past a stop
        // key, follows nothing.
        l->linkFlags |= kLinkInactive;
        setReverseInactive(l, true);
    }
    if (obj == selGetCurrobj()) (void)svSet(kStatePathLookAhead, 0);
    return 0;
}
// Decides whether lookSetKey may overwrite the key in force or has to add a new one. A start key
// cannot take over a stopping link, nor the reverse. A link that looks at one object does not fit
// a key that looks at another.
bool lookCompatible(AnimFrame* a, PathMotionLink* l) {
    const LookKey* k = lookKey(a);
    if ((k->flags & kLinkStart) && (l->linkFlags & kLinkStop)) return false;
    if ((k->flags & kLinkStop) && (l->linkFlags & kLinkStart)) return false;
    if ((l->mode & kLookAt) && (!(k->mode & kLookAt) || lookTarget(a) != l->other)) return false;
    if ((l->mode & kLookAhead) && !(k->mode & kLookAhead)) return false;
    return true;
}
int32_t lookSetKey(AnimTrack* t, void* obj, float time) {
    PathMotionLink* l = pathMotionFirstFree(obj);
    if (!l || l->mode == 0) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    AnimFrame* a = animSegFrameAtOrBefore(s, time);
    // A compatible earlier key is updated in place and keeps its own time: setting at 20 with a
    // compatible key at 10 changes the key at 10. A new key is added at the requested time when
    // there is none before it or the link has changed in kind.
    if (!a || !lookCompatible(a, l)) {
        a = animSegAddFrame(s, time, kFtLook);
        if (!a) return errGeneric;
        // Start and stop flags are written to a new key only; an updated key keeps those it has.
        lookKey(a)->flags = l->linkFlags & (kLinkStart | kLinkStop);
        s->localTime = time;
    }
    LookKey* k = lookKey(a);
    k->mode = l->mode;
    lookTarget(a) = l->other;
    k->tension = l->tension;
    k->bias = l->bias;
    k->bank = l->bank;
    // A stop key has a meaning only after a key that is not itself a stop. With no key before it,
    // or with another stop there, it is deleted again. If the segment is then empty the link node
    // goes too, so neither a, k nor l may be used past this block.
    if (k->flags & kLinkStop) {
        AnimFrame* p = keyPrev(a);
        if (!p || (lookKey(p)->flags & kLinkStop)) {
            animFrameDelete(a);
            if (!animSegFirstFrame(s)) (void)nodeDeleteTree(l);
        }
    }
    endHandler(t, obj, time);
    return 0;
}
// Walks every segment, current or not, and writes them all to the same link, so a later segment
// with a key in force overrides an earlier one.
int32_t lookApply(AnimTrack* t, void* obj, float time) {
    PathMotionLink* l = pathMotionFirstFree(obj);
    if (!l) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        // A negative local time is clamped to 0 here, whereas the move, rotate and scale handlers
        // skip such a segment.
        const float local = s->localTime < 0 ? 0 : s->localTime;
        AnimFrame* a = animSegFrameAtOrBefore(s, local);
        // No key yet, or a stop key in force: the link keeps the inactive state that lookRestore
        // gave it.
        if (!a || (lookKey(a)->flags & kLinkStop)) continue;
        const LookKey* k = lookKey(a);
        l->linkFlags &= static_cast<uint16_t>(~kLinkInactive);
        l->mode = k->mode;
        l->other = lookTarget(a);
        // The segment name is stored in the link along with the values, because rotApply compares
        // names to find the segment whose rotation the path following replaces.
        if (k->mode & kLookAhead) {
            l->tension = k->tension;
            l->bias = k->bias;
            l->bank = k->bank;
            animCopyName(l->segment, sizeof l->segment, s->name);
        }
        setReverseInactive(l, false);
        // The start and stop flags are true of a single moment. They are cleared here and set
        // again only when the evaluated time is exactly the key's own time.
        l->linkFlags &= static_cast<uint16_t>(~(kLinkStart | kLinkStop));
        if (a->time == local) l->linkFlags |= k->flags & (kLinkStart | kLinkStop);
        if (obj == selGetCurrobj()) {
            // The state variables mirror the link for the current object: 1 for look-at, 2 for
            // look-ahead, and 0 from lookRestore when neither applies. Bias and bank are kept in
            // hundredths, so a bias of 0.25 is stored as 25, while tension is stored as a whole
            // number.
            if (k->mode & kLookAt) {
                (void)svSet(kStatePathLookAhead, 1);
            } else if (k->mode & kLookAhead) {
                (void)svSet(kStatePathLookAhead, 2);
                (void)svSet(kStateLookTension, static_cast<uint16_t>(static_cast<int32_t>(k->tension)));
                (void)svSet(kStateLookBias, static_cast<uint16_t>(static_cast<int32_t>(k->bias * 100)));
                (void)svSet(kStateLookBank, static_cast<uint16_t>(static_cast<int32_t>(k->bank * 100)));
                // Bit 0 of the link options follows the key's bank mode and the other bits are
                // kept, which is why the present value is read first.
                const uint16_t opt = svGet(kStateLinkOptions);
                (void)svSet(kStateLinkOptions,
                            static_cast<uint16_t>((k->mode & kLookBank) ? opt | 1 : opt & ~1));
            }
        }
    }
    (void)nodeApplyXform(l, nullptr);
    endHandler(t, obj, time);
    return 0;
}
int32_t lookUnset(AnimTrack* t, void* obj, float time) {
    animTrackDeleteCurrentKey(t, obj, time);
    endHandler(t, obj, time);
    return 0;
}
int32_t lookDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}

// Move.
int32_t moveCapture(AnimTrack* t, void* obj) {
    if (const float* a = axesOf(obj)) std::memcpy(trackData<MoveData>(t)->basePosition, a, 12);
    return 0;
}
int32_t moveRestore(AnimTrack* t, void* obj) {
    MoveData* d = trackData<MoveData>(t);
    if (!physIsSimulated(obj))
        if (float* a = axesOf(obj)) std::memcpy(a, d->basePosition, 12);
    // Clears inheritedOffset, currentSegmentSum and otherSegmentSum together: three arrays of
    // three floats, 36 bytes. It also runs for a simulated object, whose placement itself is left
    // alone.
    std::memset(d->inheritedOffset, 0, 36);
    return 0;
}
int32_t moveApply(AnimTrack* t, void* obj, float time) {
    if (physIsSimulated(obj) || ikOwnsMotion(obj)) return 0;
    MoveData* d = trackData<MoveData>(t);
    float* a = axesOf(obj);
    if (!a) return 0;
    // The object's own segments have not been applied yet, so whatever already separates it from
    // its base came from its parents. This holds only if the base was restored and the parents
    // were evaluated before. With a base x of 10 and a present x of 15, the inherited x is 5, and
    // a key of 3 then brings the object to 18.
    for (int i = 0; i < 3; ++i) d->inheritedOffset[i] = a[i] - d->basePosition[i];
    // Global segments move in the frame turned by the inherited rotation, the others in a frame
    // turned by the global rotate segments as well. The second matrix reads globalSegmentSum, so
    // it reflects a Rotate track only once that track has been applied.
    float global[9], other[9];
    (void)animInheritedRotationMatrix(obj, global);
    (void)animGlobalRotationMatrix(obj, other);
    TransformRecord r;
    startStep(&r, obj);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        // The segment has not begun yet and contributes nothing.
        if (s->localTime < 0) continue;
        float p[3];
        AnimFrame* hit = nullptr;
        if (animSegPositionAndKeyAt(s, s->localTime, p, &hit) < 0) continue;
        // The sum keeps the raw key value; the turn into the segment's frame goes into the record
        // only. moveSetKey subtracts these sums after converting to that same frame.
        float* sum = isCurrentSeg(s) ? d->currentSegmentSum : d->otherSegmentSum;
        for (int i = 0; i < 3; ++i) sum[i] += p[i];
        xformTranslate(&r, p, animSegIsGlobal(s, obj) ? global : other);
    }
    // The steps of all segments are collected in one record and applied once. Its total
    // translation is what the descendants are told they inherited.
    if (r.kind & kXformTranslate) {
        (void)nodeApplyXformTree(obj, &r, kWalkAll);
        float w[3];
        mxGetMxTranslation3f(&r.s, w);
        animPushOffsetToDescendants(obj, w, obj);
    }
    endHandler(t, obj, time);
    return 0;
}
// The frame of a segment; true when it is a rotation.
bool segFrame(void* obj, AnimSegment* s, float* r9) {
    // The same choice of frame as in moveApply, so that a key set here is read back in the frame
    // it was written in. False also covers the identity, which lets callers skip the turn.
    int32_t isRot = animSegIsGlobal(s, obj) ? animInheritedRotationMatrix(obj, r9)
                                            : animGlobalRotationMatrix(obj, r9);
    if (!isRot) return false;
    Mx34 m, inv;
    return mxMakeRotAboutCenter3f(nullptr, r9, &m, &inv, 1) == 2;
}
void rotate9(const float* r9, const float* in, float* out) {
    // The result is built in v first, so in and out may be the same array, as they are in
    // moveSetKey.
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = double(r9[3 * i]) * in[0] + double(r9[3 * i + 1]) * in[1] +
               double(r9[3 * i + 2]) * in[2];
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
}
// Multiplies by the transpose, which for a rotation is the inverse, so it undoes rotate9. With r9
// = {0,1,0, -1,0,0, 0,0,1}, rotate9 turns (1, 0, 0) into (0, -1, 0) and this turns it back into
// (1, 0, 0).
void rotate9T(const float* r9, const float* in, float* out) {
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = double(r9[i]) * in[0] + double(r9[3 + i]) * in[1] + double(r9[6 + i]) * in[2];
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
}
// Works the key out backwards from where the object now stands, by taking away everything that is
// not this segment's doing: inherited scale, base, inherited offset and the other segments.
// Returns 1 for a new key, 0 for a changed one, or an error.
int32_t moveSetKey(AnimTrack* t, void* obj, float time) {
    MoveData* d = trackData<MoveData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    if (!inIkChain(obj)) s->flags |= kSegSpline;
    // Asked before animSegMoveKeyAt, which adds the key if it is not there; afterwards the answer
    // would be the same in both cases.
    const bool existed = animSegFrameAtTime(s, time) != nullptr;
    AnimFrame* k = animSegMoveKeyAt(s, time);
    if (!k) return errGeneric;
    const float* a = axesOf(obj);
    float pos[3] = {a[0], a[1], a[2]};
    Mx34 m;
    if (animScaleInheritedInverse(obj, &m)) mxTransformPoint3f(pos, pos, &m);
    float key[3];
    // Example on x without rotation: present 20, base 10, inherited 5 and other segments 2 give a
    // key of 20 - 15 - 2 = 3.
    for (int i = 0; i < 3; ++i) key[i] = pos[i] - (d->basePosition[i] + d->inheritedOffset[i]);
    float r9[9];
    const bool rot = segFrame(obj, s, r9);
    if (rot) rotate9(r9, key, key);
    for (int i = 0; i < 3; ++i) key[i] -= d->otherSegmentSum[i];
    float delta[3];
    // The descendants already hold the old current sum, so they get just the difference. It must
    // be taken before the sum is overwritten below, and turned back out of the segment's frame
    // before it is pushed. An old sum of 1 and a key of 3 push 2.
    for (int i = 0; i < 3; ++i) delta[i] = key[i] - d->currentSegmentSum[i];
    if (rot) rotate9T(r9, delta, delta);
    animPushOffsetToDescendants(obj, delta, obj);
    std::memcpy(d->currentSegmentSum, key, 12);
    std::memcpy(frameData(k), key, 12);
    mirrorClosed(s, k, 12);
    restKeyAtZero(s, k, time, kZero3, 12, animSegMoveKeyAt);
    endHandler(t, obj, time);
    s->localTime = time;
    pathDataUpdate(obj);
    return existed ? 0 : 1;
}
int32_t moveUnset(AnimTrack* t, void* obj, float time) {
    MoveData* d = trackData<MoveData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (s && removeKey(s, time, kZero3, 12)) {
        // With its key gone the current segment no longer contributes, so its old sum is pushed to
        // the descendants with the sign reversed and then cleared. The object's own axes are not
        // touched here.
        float v[3] = {-d->currentSegmentSum[0], -d->currentSegmentSum[1], -d->currentSegmentSum[2]};
        float r9[9];
        if (segFrame(obj, s, r9)) rotate9T(r9, v, v);
        animPushOffsetToDescendants(obj, v, obj);
        std::memset(d->currentSegmentSum, 0, 12);
    }
    pathDataUpdate(obj);
    endHandler(t, obj, time);
    return 0;
}
int32_t moveDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, sizeof(MoveData));
}

// Rotate.
int32_t rotCapture(AnimTrack* t, void* obj) {
    RotateData* d = trackData<RotateData>(t);
    if (const float* a = axesOf(obj)) std::memcpy(d->baseAxes, a + 3, 36);
    quatFromMatrix(d->baseAxes, d->baseOrientation);
    return 0;
}
int32_t rotRestore(AnimTrack* t, void* obj) {
    RotateData* d = trackData<RotateData>(t);
    if (!physIsSimulated(obj))
        if (float* a = axesOf(obj)) std::memcpy(a + 3, d->baseAxes, 36);
    // The neutral value is the identity and not zero, since these are multiplied: a zero
    // quaternion would make every later product zero.
    for (float* q :
         {d->inheritedRotation, d->globalSegmentSum, d->currentSegmentSum, d->otherSegmentSum})
        std::memcpy(q, kQuatIdentity, 16);
    return 0;
}
// The spline is tried when the segment is flagged for it. If it reports failure the linear value
// is used, so a negative result means that neither gave a rotation.
int32_t rotValue(AnimSegment* s, float time, float* q) {
    AnimFrame* hit = nullptr;
    if ((s->flags & kSegSpline) && animSegRotationSpline(s, time, q, &hit) >= 0) return 0;
    return animSegRotationLinear(s, time, q, &hit);
}
int32_t rotApply(AnimTrack* t, void* obj, float time) {
    if (physIsSimulated(obj) || ikOwnsMotion(obj)) return 0;
    RotateData* d = trackData<RotateData>(t);
    float* a = axesOf(obj);
    if (!a) return 0;
    PathMotionLink* link = pathMotionFirstFree(obj);
    // lookApply sets this flag and the link's segment name, so the Look track has to be applied
    // before this one in the same evaluation. An inactive link counts as none.
    if (link && (link->linkFlags & kLinkInactive)) link = nullptr;
    // What is left of the present orientation after the base is taken out was inherited. With an
    // active link this is not measured, and the value stays as the restore and the parents' pushes
    // left it.
    if (!link) {
        float present[4];
        quatFromMatrix(a + 3, present);
        quatConjMultiply(d->baseOrientation, present, d->inheritedRotation);
    }
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        if (s->localTime < 0) continue;
        // The path following owns the rotation of the segment it follows.
        if (link && std::strncmp(s->name, link->segment, sizeof s->name) == 0) continue;
        float q[4];
        if (rotValue(s, s->localTime, q) < 0) continue;
        float* sum = isCurrentSeg(s) ? d->currentSegmentSum : d->otherSegmentSum;
        quatMultiply(sum, q, sum);
        // Rotations of global segments are also summed apart, because animGlobalRotationMatrix
        // uses them for the frame of the move segments that are not global.
        if (animSegIsGlobal(s, obj)) quatMultiply(d->globalSegmentSum, q, d->globalSegmentSum);
        float c[4], cq[4], qq[4];
        // The key is carried through the orientation the object has at this step, which the
        // previous segment may just have changed, so it is read again in each pass. With the
        // identity as orientation, qq equals q.
        quatFromMatrix(a + 3, c);
        quatConjMultiply(c, q, cq);
        quatMultiply(cq, c, qq);
        float half = 0, axis[3];
        // No axis means no rotation to apply. The sums have been updated already, so skipping the
        // step loses nothing.
        if (!quatToAxisAngle(qq, &half, axis)) continue;
        TransformRecord r;
        startStep(&r, obj);
        // quatToAxisAngle gives half the angle, as a quaternion stores it, and xformRotate takes
        // the whole: half = 0.5 becomes a turn of 1 radian.
        xformRotate(&r, a, axis, 2 * half);
        animPushRotationToDescendants(obj, qq, obj);
        (void)nodeApplyXformTree(obj, &r, kWalkAll);
    }
    endHandler(t, obj, time);
    return 0;
}
int32_t rotSetKey(AnimTrack* t, void* obj, float time) {
    RotateData* d = trackData<RotateData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    if (!inIkChain(obj)) s->flags |= kSegSpline;
    const bool existed = animSegFrameAtTime(s, time) != nullptr;
    AnimFrame* k = animSegRotateKeyAt(s, time);
    if (!k) return errGeneric;
    float b[4], c[4], cb[4], key[4];
    // b is the orientation before any segment acts, base and inherited together. cb is then the
    // rotation made by all segments, and taking out the sum of the others leaves the key. The
    // conjugates stand in for inverses, which holds for unit quaternions.
    quatMultiply(d->baseOrientation, d->inheritedRotation, b);
    quatFromMatrix(axesOf(obj) + 3, c);
    const float bConj[4] = {b[0], -b[1], -b[2], -b[3]};
    quatMultiply(c, bConj, cb);
    quatConjMultiply(d->otherSegmentSum, cb, key);
    const float curConj[4] = {d->currentSegmentSum[0], -d->currentSegmentSum[1],
                              -d->currentSegmentSum[2], -d->currentSegmentSum[3]};
    float e[4], e2[4];
    // The change for the descendants, measured from the old current sum, so it has to come before
    // that sum is overwritten. With no other segments and an object unchanged since the last
    // evaluation, the product comes out as the identity and nothing is pushed.
    quatMultiply(bConj, curConj, e);
    quatMultiply(e, c, e2);
    animPushRotationToDescendants(obj, e2, obj);
    std::memcpy(d->currentSegmentSum, key, 16);
    if (animSegIsGlobal(s, obj)) std::memcpy(d->globalSegmentSum, key, 16);
    std::memcpy(frameData(k), key, 16);
    mirrorClosed(s, k, 16);
    restKeyAtZero(s, k, time, kQuatIdentity, 16, animSegRotateKeyAt);
    endHandler(t, obj, time);
    s->localTime = time;
    return existed ? 0 : 1;
}
int32_t rotUnset(AnimTrack* t, void* obj, float time) {
    RotateData* d = trackData<RotateData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (s && removeKey(s, time, kQuatIdentity, 16)) {
        float c[4], v[4], v2[4];
        quatFromMatrix(axesOf(obj) + 3, c);
        const float curConj[4] = {d->currentSegmentSum[0], -d->currentSegmentSum[1],
                                  -d->currentSegmentSum[2], -d->currentSegmentSum[3]};
        // The inverse of the current sum, carried through the present orientation in the way
        // rotApply carries a key, so that it undoes in the descendants what was pushed there.
        quatConjMultiply(c, curConj, v);
        quatMultiply(v, c, v2);
        animPushRotationToDescendants(obj, v2, obj);
        std::memcpy(d->currentSegmentSum, kQuatIdentity, 16);
    }
    endHandler(t, obj, time);
    return 0;
}
int32_t rotDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, sizeof(RotateData));
}

// Scale.
void shapeOf(void* obj, Mx34* out) {
    Mx34 m;
    worldToAxes(obj, &m);
    const Mx34* x = xformOf(obj);
    mul(m, x ? *x : kMxIdentity, out);
}
int32_t scaleCapture(AnimTrack* t, void* obj) {
    ScaleData* d = trackData<ScaleData>(t);
    if (const Mx34* x = xformOf(obj)) d->baseTransform = *x;
    shapeOf(obj, &d->baseShape);
    if (isSpot(obj)) {
        // A spot light scales by its cone: x and y stay 1 and z holds the tangent of half the
        // angle. A cone of 1.5708 radians gives tan(0.7854) = 1, and scaleRestore turns that back
        // with 2 * atan(1) = 1.5708.
        d->baseShape.m[0] = d->baseShape.m[5] = 1;
        d->baseShape.m[10] = static_cast<float>(std::tan(static_cast<LightNode*>(obj)->cone * 0.5));
    }
    return 0;
}
int32_t scaleRestore(AnimTrack* t, void* obj) {
    if (physIsSimulated(obj)) return 0;
    ScaleData* d = trackData<ScaleData>(t);
    if (Mx34* x = xformOf(obj)) *x = d->baseTransform;
    if (isSpot(obj))
        static_cast<LightNode*>(obj)->cone =
            static_cast<float>(2 * std::atan(double(d->baseShape.m[10])));
    d->inheritedScale = d->currentSegmentSum = d->otherSegmentSum = kMxIdentity;
    TransformRecord r;
    xformInit(&r);
    r.kind = 0x1000;
    (void)nodeApplyXformTree(obj, &r, kWalkAll);
    return 0;
}
int32_t scaleValue(AnimSegment* s, float time, Mx34* m) {
    AnimFrame* hit = nullptr;
    if ((s->flags & kSegSpline) && animSegScaleSpline(s, time, m, &hit) >= 0) return 0;
    return animSegScaleLinear(s, time, m, &hit);
}
int32_t scaleApply(AnimTrack* t, void* obj, float time) {
    if (physIsSimulated(obj)) return 0;
    // A file can hang a scale track on a node without axes, as it can the
    // move and rotate tracks: there is nothing to scale.
    const float* a = axesOf(obj);
    if (!a) return 0;
    ScaleData* d = trackData<ScaleData>(t);
    Mx34 shape, inv;
    // The present shape with the base shape divided out is the scale that came from the parents.
    // The base must have been restored first, or the object's own earlier scaling would count as
    // inherited. Base 1 and present 2 on an axis give an inherited 2.
    shapeOf(obj, &shape);
    inverse(d->baseShape, &inv);
    mul(shape, inv, &d->inheritedScale);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        if (s->localTime < 0) continue;
        Mx34 m;
        if (scaleValue(s, s->localTime, &m) < 0) continue;
        TransformRecord r;
        startStep(&r, obj);
        // Only the diagonal is applied to the object, with one step for each axis whose factor
        // differs from 1. The axis is passed as a bit: factors (2, 1, 3) give two calls, with 1
        // and with 4.
        const float f[3] = {m.m[0], m.m[5], m.m[10]};
        for (int i = 0; i < 3; ++i)
            if (f[i] != 1.0f) xformScale(&r, a, a + 3, static_cast<int16_t>(1 << i), f[i]);
        animPushScaleToDescendants(obj, &r.s, obj);
        if (r.kind & kXformScale) (void)nodeApplyXformTree(obj, &r, kWalkAll);
        Mx34* sum = isCurrentSeg(s) ? &d->currentSegmentSum : &d->otherSegmentSum;
        // The product goes to a separate matrix, so the sum is not overwritten while it is still
        // an operand.
        Mx34 next;
        mul(m, *sum, &next);
        *sum = next;
    }
    endHandler(t, obj, time);
    return 0;
}
// Finds the key by dividing the base shape, the inherited scale and the other segments out of the
// present shape. In numbers for one axis: base 1, inherited 2, others 3 and a present shape of 12
// give 12 / 6 = 2.
int32_t scaleSetKey(AnimTrack* t, void* obj, float time) {
    ScaleData* d = trackData<ScaleData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    s->flags |= kSegSpline;
    const bool existed = animSegFrameAtTime(s, time) != nullptr;
    AnimFrame* k = animSegScaleKeyAt(s, time);
    if (!k) return errGeneric;
    Mx34 m, c2a, c2, c2inv, mt, key, tc, w, curInv, delta;
    worldToAxes(obj, &m);
    const Mx34 tNow = *xformOf(obj);
    mul(d->otherSegmentSum, d->inheritedScale, &c2a);
    mul(c2a, d->baseShape, &c2);
    inverse(c2, &c2inv);
    mul(m, tNow, &mt);
    mul(mt, c2inv, &key);
    // w multiplies the same three matrices as key but in another order, so the two are not
    // interchangeable. w goes to the running sum and, as a change from the old sum, to the
    // descendants; key goes to the stored frame.
    mul(tNow, c2inv, &tc);
    mul(tc, m, &w);
    inverse(d->currentSegmentSum, &curInv);
    mul(curInv, w, &delta);
    animPushScaleToDescendants(obj, &delta, obj);
    d->currentSegmentSum = w;
    // For a spot light the key is the ratio of the half-angle tangents: 0.5 at the base and 1.0
    // now give a z factor of 2. This comes after the push and alters the stored key only.
    if (isSpot(obj)) {
        key.m[0] = key.m[5] = 1;
        key.m[10] = static_cast<float>(std::tan(static_cast<LightNode*>(obj)->cone * 0.5) /
                                       double(d->baseShape.m[10]));
    }
    std::memcpy(frameData(k), key.m, 48);
    mirrorClosed(s, k, 48);
    restKeyAtZero(s, k, time, kMxIdentity.m, 48, animSegScaleKeyAt);
    endHandler(t, obj, time);
    s->localTime = time;
    return existed ? 0 : 1;
}
int32_t scaleUnset(AnimTrack* t, void* obj, float time) {
    ScaleData* d = trackData<ScaleData>(t);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (s && removeKey(s, time, kMxIdentity.m, 48)) {
        // Pushing the inverse of the old sum takes this segment's scale out of the descendants
        // before the sum returns to the identity.
        Mx34 inv;
        inverse(d->currentSegmentSum, &inv);
        animPushScaleToDescendants(obj, &inv, obj);
        d->currentSegmentSum = kMxIdentity;
    }
    endHandler(t, obj, time);
    return 0;
}
int32_t scaleDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, sizeof(ScaleData));
}

// The common restore of a saved key puts a rest key at 0 in front of a
// first key after 0.
template <int Bytes>
int32_t restoreWithRest(AnimTrack* t, void* obj, float time, AnimSegment* saved, AnimFrame* key,
                        const void* rest, AnimFrame* (*keyAt)(AnimSegment*, float)) {
    // A temporary class with the default handlers gives access to the common restoreFrame. Calling
    // it through the track's own class would come straight back here, since classFor replaces that
    // entry with the functions below.
    AnimTrackClass plain;
    std::memset(&plain, 0, sizeof plain);
    animTrackClassInit(&plain, trackType(t));
    int32_t rc = plain.restoreFrame(t, obj, time, saved, key);
    if (rc < 0) return rc;
    AnimSegment* s = animTrackGetSegment(t, obj, saved->id);
    // Works with the key's own time, not the time argument, and keyAt must make keys of the type
    // that rest and Bytes describe.
    if (s) restKeyAtZero(s, key, key->time, rest, Bytes, keyAt);
    return 0;
}
int32_t moveRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* sv, AnimFrame* k) {
    return restoreWithRest<12>(t, obj, time, sv, k, kZero3, animSegMoveKeyAt);
}
int32_t rotRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* sv, AnimFrame* k) {
    return restoreWithRest<16>(t, obj, time, sv, k, kQuatIdentity, animSegRotateKeyAt);
}
int32_t scaleRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* sv, AnimFrame* k) {
    return restoreWithRest<48>(t, obj, time, sv, k, kMxIdentity.m, animSegScaleKeyAt);
}

// The quaternion and matrix sums are multiplied, so they have to start at the identity before the
// first push or evaluation reads them. The base values are not set here; they come from the
// capture handlers.
int32_t initData(AnimTrack* t) {
    switch (trackType(t)) {
        case kFtRotate: {
            RotateData* d = trackData<RotateData>(t);
            for (float* q : {d->inheritedRotation, d->globalSegmentSum, d->currentSegmentSum,
                             d->otherSegmentSum})
                std::memcpy(q, kQuatIdentity, 16);
            break;
        }
        case kFtScale: {
            ScaleData* d = trackData<ScaleData>(t);
            d->inheritedScale = d->currentSegmentSum = d->otherSegmentSum = kMxIdentity;
            break;
        }
        default:
            break;
    }
    return 0;
}

// A set classId marks the entry as built. The type indexes the table directly, so callers must
// pass one of the four transform types. The defaults go in first and the handlers below then
// replace some of them; a handler not named for a type stays the default.
AnimTrackClass* classFor(uint16_t type) {
    AnimTrackClass* c = &gClasses[type];
    if (c->base.classId) return c;
    animTrackClassInit(c, type);
    switch (type) {
        case kFtLook:
            c->duplicate = lookDup;
            c->restoreBase = lookRestore;
            c->setKey = lookSetKey;
            c->unsetKey = lookUnset;
            c->apply = lookApply;
            break;
        case kFtRotate:
            c->duplicate = rotDup;
            c->captureBase = rotCapture;
            c->restoreBase = rotRestore;
            c->setKey = rotSetKey;
            c->unsetKey = rotUnset;
            c->apply = rotApply;
            c->restoreFrame = rotRestoreFrame;
            break;
        case kFtMove:
            c->duplicate = moveDup;
            c->captureBase = moveCapture;
            c->restoreBase = moveRestore;
            c->setKey = moveSetKey;
            c->unsetKey = moveUnset;
            c->apply = moveApply;
            c->restoreFrame = moveRestoreFrame;
            break;
        case kFtScale:
            c->duplicate = scaleDup;
            c->captureBase = scaleCapture;
            c->restoreBase = scaleRestore;
            c->setKey = scaleSetKey;
            c->unsetKey = scaleUnset;
            c->apply = scaleApply;
            c->restoreFrame = scaleRestoreFrame;
            break;
        default:
            break;
    }
    animXfInstallInterpolation(c, type);
    return c;
}

// The sizes must agree with the struct that the handlers read through trackData. Look needs none,
// since its state lives in the path-motion link.
int32_t dataBytes(uint16_t type) {
    switch (type) {
        case kFtRotate:
            return sizeof(RotateData);
        case kFtMove:
            return sizeof(MoveData);
        case kFtScale:
            return sizeof(ScaleData);
        default:
            return 0;
    }
}

void makeStep(TransformRecord* r) {
    xformInit(r);
}
}  // namespace

int32_t animXfTrackCreate(uint16_t type, AnimTrack** out) {
    AnimTrack* t = nullptr;
    // The type's private data is allocated in one block with the track, by adding its size to that
    // of AnimTrack. On failure *out is null.
    int32_t rc =
        animTrackNew(&t, classFor(type), static_cast<int32_t>(sizeof(AnimTrack)) + dataBytes(type));
    *out = nullptr;
    if (rc < 0) return rc;
    (void)initData(t);
    *out = t;
    return 0;
}

void animPushOffsetToDescendants(void* obj, const float* v, void* root) {
    pushWalk(obj, root, [v](void* n) {
        if (!pushTarget(n, false)) return;
        // A descendant without a Move track has no place to record the offset and is passed over.
        if (MoveData* d = moveData(n))
            for (int i = 0; i < 3; ++i) d->inheritedOffset[i] += v[i];
    });
}

void animPushScaleToDescendants(void* obj, const Mx34* m, void* root) {
    pushWalk(obj, root, [m](void* n) {
        if (!pushTarget(n, false)) return;
        if (ScaleData* d = scaleData(n)) {
            Mx34 next;
            // The pushed scale is multiplied on the left, so it acts after what the descendant had
            // inherited before.
            mul(*m, d->inheritedScale, &next);
            d->inheritedScale = next;
        }
    });
}

// Turns the descendants about the root's position, or about the world origin if the root has no
// axes. A rotation without an axis is the identity and pushes nothing.
void animPushRotationToDescendants(void* obj, const float* q, void* root) {
    float half = 0, axis[3];
    if (!quatToAxisAngle(q, &half, axis)) return;
    TransformRecord r;
    makeStep(&r);
    const float* centre = axesOf(root);
    xformRotate(&r, centre ? centre : kZero3, axis, 2 * half);
    const float qq[4] = {q[0], q[1], q[2], q[3]};
    pushWalk(obj, root, [&r, &qq](void* n) {
        if (!pushTarget(n, true)) return;
        if (RotateData* d = rotData(n))
            quatMultiply(d->inheritedRotation, qq, d->inheritedRotation);
        // Turning a parent also carries its descendants around, so their inherited offset changes
        // even though nothing was translated. The base stays fixed and the offset takes the whole
        // difference: base (10, 0, 0), no offset and a half turn about z through the origin give
        // (-10, 0, 0), so the offset becomes (-20, 0, 0).
        if (MoveData* d = moveData(n)) {
            float p[3];
            for (int i = 0; i < 3; ++i) p[i] = d->basePosition[i] + d->inheritedOffset[i];
            mxTransformPoint3f(p, p, &r.s);
            for (int i = 0; i < 3; ++i) d->inheritedOffset[i] = p[i] - d->basePosition[i];
        }
    });
}

namespace {
int32_t rotationMatrix(const float* q, float* out9) {
    // Both 1 and -1 as the scalar part of a unit quaternion mean no rotation. The matrix is
    // written in either case; the return value, 0 for the identity, lets callers skip the work.
    if (std::fabs(q[0]) == 1.0f) {
        static constexpr float kI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out9, kI, 36);
        return 0;
    }
    quatToMatrix(q, out9);
    return 1;
}
}  // namespace

int32_t animInheritedRotationMatrix(void* obj, float* out9) {
    RotateData* d = rotData(obj);
    if (!d) return rotationMatrix(kQuatIdentity, out9);
    // A node of the point editor's record class uses its base orientation where other nodes use
    // the inherited rotation; animGlobalRotationMatrix makes the same exception.
    return rotationMatrix(
        nodeGetClassId(obj) == kClassPeditRecord ? d->baseOrientation : d->inheritedRotation, out9);
}

int32_t animGlobalRotationMatrix(void* obj, float* out9) {
    RotateData* d = rotData(obj);
    if (!d) return rotationMatrix(kQuatIdentity, out9);
    float q[4];
    quatMultiply(
        d->globalSegmentSum,
        nodeGetClassId(obj) == kClassPeditRecord ? d->baseOrientation : d->inheritedRotation, q);
    return rotationMatrix(q, out9);
}

int32_t animScaleInheritedInverse(void* obj, Mx34* out) {
    ScaleData* d = scaleData(obj);
    // Returns 0 with the identity for a spot light, an object without a Scale track or an
    // inherited scale equal to the identity, so moveSetKey can leave the position as it is.
    if (!isSpot(obj) && d && floatArrayCompare(d->inheritedScale.m, kMxIdentity.m, 12) != 0) {
        (void)mxInvertMx3f(&d->inheritedScale, out);
        return 1;
    }
    *out = kMxIdentity;
    return 0;
}

int32_t animGetMoveOffsets(void* obj, float* position, float* vector) {
    MoveData* d = moveData(obj);
    if (!d) {
        std::memset(position, 0, 12);
        std::memset(vector, 0, 12);
        return 0;
    }
    // The position is where the object stands before its own segments act, and the vector is what
    // the segments other than the current one add, in segment frame.
    for (int i = 0; i < 3; ++i) position[i] = d->basePosition[i] + d->inheritedOffset[i];
    std::memcpy(vector, d->otherSegmentSum, 12);
    return 1;
}

// The pointer leads into the track's own data, so it must not outlive the track, and writing
// through it changes the base. An object without a Move track falls back to its joint base, which
// may be null, as animGetOrientationBase allows for.
float* animGetPositionBase(void* obj) {
    if (!obj) return nullptr;
    if (MoveData* d = moveData(obj)) return d->basePosition;
    return animJointBaseAxes(obj);
}
float* animGetOrientationBase(void* obj) {
    if (!obj) return nullptr;
    if (RotateData* d = rotData(obj)) return d->baseAxes;
    float* axes = animJointBaseAxes(obj);
    return axes ? axes + 3 : nullptr;
}
Mx34* animGetScaleBase(void* obj) {
    if (!obj) return nullptr;
    if (ScaleData* d = scaleData(obj)) return &d->baseTransform;
    return animJointBaseXform(obj);
}
float animGetConeAngle(void* obj) {
    ScaleData* d = obj ? scaleData(obj) : nullptr;
    if (!d) return 0;
    return static_cast<float>(2 * std::atan(double(d->baseShape.m[10])));
}

namespace {
void scaleSteps(TransformRecord* r, const Mx34& inv, const float* axes) {
    const float f[3] = {inv.m[0], inv.m[5], inv.m[10]};
    for (int i = 0; i < 3; ++i)
        if (f[i] != 1.0f) xformScale(r, axes, axes + 3, static_cast<int16_t>(1 << i), f[i]);
}
void rotationStep(TransformRecord* r, const float* q, const float* centre) {
    float half = 0, axis[3];
    if (quatToAxisAngle(q, &half, axis)) xformRotate(r, centre, axis, 2 * half);
}
void conj(const float* q, float* out) {
    out[0] = q[0], out[1] = -q[1], out[2] = -q[2], out[3] = -q[3];
}
// The record takes the animated motion off, the bases of the whole subtree are captured in that
// pose, and the inverse puts the motion back. The order matters: a capture before the first step
// would make the animated pose part of the base.
void finishRestructure(void* obj, TransformRecord* r) {
    (void)nodeApplyXformTree(obj, r, kWalkAll);
    (void)animCaptureBaseTree(obj);
    (void)nodeApplyXformInverseTree(obj, r, kWalkAll);
}
}  // namespace

// Collects the steps that undo the object's own segment motion and the new parent's motion, so
// that the base captured by finishRestructure is the pose with both at rest. The parent's motion
// is then pushed into the object and its subtree as inherited.
void animReparent(void* obj, void* newParent) {
    if (!obj || !newParent) return;
    TransformRecord r;
    xformInit(&r);
    float* axes = axesOf(obj);
    float* paxes = axesOf(newParent);
    if (!axes) return;
    Mx34 S = kMxIdentity;
    if (ScaleData* d = scaleData(obj)) {
        Mx34 disp, inv;
        mul(d->currentSegmentSum, d->otherSegmentSum, &disp);
        inverse(disp, &inv);
        scaleSteps(&r, inv, axes);
    }
    if (ScaleData* d = scaleData(newParent)) {
        Mx34 a, inv;
        mul(d->otherSegmentSum, d->inheritedScale, &a);
        // The parent's whole scale: inherited, other and current segments. It is undone in the
        // record and later pushed down as it stands.
        mul(d->currentSegmentSum, a, &S);
        inverse(S, &inv);
        if (paxes) scaleSteps(&r, inv, paxes);
    }
    if (RotateData* d = rotData(obj)) {
        float disp[4], inv[4], c[3];
        quatMultiply(d->otherSegmentSum, d->currentSegmentSum, disp);
        conj(disp, inv);
        // The scale steps gathered so far, above all those about the parent's axes, may have
        // shifted the object's centre. The rotation has to be undone about the shifted point, not
        // the present one.
        mxTransformPoint3f(axes, c, &r.s);
        rotationStep(&r, inv, c);
    }
    float q[4] = {1, 0, 0, 0};
    RotateData* pr = rotData(newParent);
    if (pr) {
        float a[4];
        quatMultiply(pr->inheritedRotation, pr->otherSegmentSum, a);
        quatMultiply(a, pr->currentSegmentSum, q);
    }
    if (MoveData* d = moveData(obj)) {
        float half = 0, axis[3];
        if (quatToAxisAngle(q, &half, axis)) {
            Mx34 m, inv;
            mxMakeRotMx3f(nullptr, axis, 2 * half, &m, &inv);
            // The stored sum itself is turned by the new parent's rotation, not just a copy, and
            // the translation taken off below uses the turned value.
            mxRotateVec3f(d->currentSegmentSum, d->currentSegmentSum, &m);
        }
        float v[3];
        for (int i = 0; i < 3; ++i) v[i] = -(d->otherSegmentSum[i] + d->currentSegmentSum[i]);
        xformTranslate(&r, v, nullptr);
    }
    if (pr && paxes) {
        float inv[4];
        conj(q, inv);
        rotationStep(&r, inv, paxes);
    }
    float p[3] = {0, 0, 0};
    if (MoveData* d = moveData(newParent)) {
        for (int i = 0; i < 3; ++i)
            p[i] = d->inheritedOffset[i] + d->otherSegmentSum[i] + d->currentSegmentSum[i];
        float v[3] = {-p[0], -p[1], -p[2]};
        xformTranslate(&r, v, nullptr);
    }
    const float now = animGetActiveTime();
    // Stamped before the early return, so the tracks get the active time even when there is no
    // motion to take out.
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) t->stamp = now;
    if (!(r.kind & kXformMoves)) return;
    // Kept aside because finishRestructure receives the record by a pointer through which it may
    // be changed.
    const uint16_t kinds = r.kind;
    finishRestructure(obj, &r);
    // The root is the new parent, not obj, so obj itself is included and rotation turns about the
    // parent's axes. Each push runs only if the record holds a step of that kind.
    if (kinds & kXformTranslate) animPushOffsetToDescendants(obj, p, newParent);
    if (kinds & kXformRotate) animPushRotationToDescendants(obj, q, newParent);
    if (kinds & kXformScale) animPushScaleToDescendants(obj, &S, newParent);
}

// Like animReparent but without a parent: the own segment motion is taken off and put back around
// the capture, while the inherited motion stays in the pose. It thus becomes part of the new base,
// and the inherited values are reset so that it is not counted twice.
void animBakeTransform(void* obj) {
    float* axes = axesOf(obj);
    if (!axes) return;
    TransformRecord r;
    xformInit(&r);
    if (ScaleData* d = scaleData(obj)) {
        Mx34 disp, inv;
        mul(d->currentSegmentSum, d->otherSegmentSum, &disp);
        inverse(disp, &inv);
        scaleSteps(&r, inv, axes);
        d->inheritedScale = kMxIdentity;
    }
    float remembered[4] = {1, 0, 0, 0};
    if (RotateData* d = rotData(obj)) {
        float disp[4], inv[4];
        quatMultiply(d->otherSegmentSum, d->currentSegmentSum, disp);
        conj(disp, inv);
        rotationStep(&r, inv, axes);
        // Saved before the reset, because the Move part below still needs the inherited rotation
        // to turn its current sum back by the inverse.
        std::memcpy(remembered, d->inheritedRotation, 16);
        std::memcpy(d->inheritedRotation, kQuatIdentity, 16);
    }
    if (MoveData* d = moveData(obj)) {
        float inv[4], half = 0, axis[3];
        conj(remembered, inv);
        if (quatToAxisAngle(inv, &half, axis)) {
            Mx34 m, mi;
            mxMakeRotMx3f(nullptr, axis, 2 * half, &m, &mi);
            mxRotateVec3f(d->currentSegmentSum, d->currentSegmentSum, &m);
        }
        float v[3];
        for (int i = 0; i < 3; ++i) v[i] = -(d->otherSegmentSum[i] + d->currentSegmentSum[i]);
        xformTranslate(&r, v, nullptr);
        std::memset(d->inheritedOffset, 0, 12);
    }
    // Runs even with an empty record, so the bases are captured afresh also when no segment
    // contributes.
    finishRestructure(obj, &r);
}

// Hands out pointers into the live track data, so writes through them change the sums. On false
// the three outputs are left unset.
bool animRotateSums(void* obj, float** global, float** current, float** other) {
    RotateData* d = rotData(obj);
    if (!d) return false;
    *global = d->globalSegmentSum;
    *current = d->currentSegmentSum;
    *other = d->otherSegmentSum;
    return true;
}

// Puts the sum of the other segments back to its neutral value, zero where sums are added and the
// identity where they are multiplied. The current sum and the inherited values stay, and a Look
// track has no sum to reset.
void animXfResetOtherSum(AnimTrack* t) {
    switch (trackType(t)) {
        case kFtMove:
            std::memcpy(trackData<MoveData>(t)->otherSegmentSum, kZero3, sizeof kZero3);
            break;
        case kFtRotate:
            std::memcpy(trackData<RotateData>(t)->otherSegmentSum, kQuatIdentity, sizeof kQuatIdentity);
            break;
        case kFtScale:
            trackData<ScaleData>(t)->otherSegmentSum = kMxIdentity;
            break;
        default:
            break;
    }
}
