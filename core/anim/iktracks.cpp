// The Joint track (frame type 23) keys the six degree-of-freedom values of
// a joint as changes from the base values; applying it writes the joints'
// pending deltas, which the next IK propagation commits. The Nail track
// (type 22) keys which object a nail pins and the nail's offset from it in
// that object's axes; a nail key rules the interval that ends at it. Both
// keep a snapshot of the node's geometry as their base.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/arrayutil.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/nodename.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/sim/skelhier.h"
#include "core/sim/skeleton.h"

namespace {

// Tolerance in key time units. The two unset slots take the first key within it, so a request at
// 10.05 finds a key at 10. The span walk of the nail track adds it to both ends.
constexpr float kNear = 0.1f;
constexpr uint16_t kXformIkPropagation = 0x20;
constexpr int32_t kPathBuffer = 256;
// Data offsets of a Nail key: the offset floats and the pinned object's
// pointer word behind the described area.
constexpr int32_t kNailKeyOffset = 4;
// The pointer starts where the three offset floats end, 4 + 12 = 16. keyObject and keyOffset read
// the raw key data by these two numbers, so they must move together if the key layout changes.
constexpr int32_t kNailKeyObject = 16;

// Both classes start zeroed and are filled by the first create call, which takes a zero classId as
// the sign that this has not happened yet.
AnimTrackClass gJointClass{};
AnimTrackClass gNailClass{};

// ---- the joint's geometry as the track keeps it ----------------------------

// The connector block in the joint's own order: center1, z1, centre, x, y,
// z2, center2, up; the 1st, 3rd and 7th are points.
constexpr int32_t kBlockVectors = 8;
// Indexed in step with blockVector. animJointTrackUpdate moves the points with the full matrix but
// rotates and normalizes the others, so a change of order here has to be made there too.
constexpr bool kBlockIsPoint[kBlockVectors] = {true, false, true, false, false, false, true, false};

// Returns a pointer into the joint itself, so the same call serves for reading in captureJoint and
// for writing in jointRestore. i must lie in 0..kBlockVectors-1, as nothing checks it.
float* blockVector(Joint* j, int32_t i) {
    float* v[kBlockVectors] = {j->center1, j->z1, j->centre, j->x, j->y, j->z2, j->center2, j->up};
    return v[i];
}

// The base state of a joint. Keys hold differences from values[], so replacing the values changes
// what the keys stored afterwards mean.
struct JointTrackData {
    Mx34 baseXform;
    float baseAxes[12];
    // Holds the joint's editMode, carried as an unsigned word and cast back on restore.
    uint32_t word;
    float block[kBlockVectors][3];
    float values[kIkDofCount];
};

// The base state of a nail: the pinned object and the offset in that object's axes. target and
// targetUp matter just during a duplication: animNailTrackSetTarget fills them and nailDuplicate
// clears target again.
struct NailTrackData {
    void* object;
    float offset[3];
    uint32_t word;
    void* target;     // the copy's nail while the track is duplicated
    int32_t targetUp;  // how far above the nail the joined objects' ancestor lies
};

// Gives null for a node of another class. The slots below turn that into a return of 0 without
// touching the track, so a wrong object is not an error.
Joint* jointOf(void* obj) {
    return nodeGetClassId(obj) == kClassJoint ? static_cast<Joint*>(obj) : nullptr;
}
Joint* nailOf(void* obj) {
    return nodeGetClassId(obj) == kClassNail ? static_cast<Joint*>(obj) : nullptr;
}

// Takes the committed freedom values, not the pending deltas that jointApply writes.
void captureJoint(JointTrackData* d, Joint* j) {
    d->baseXform = j->head.xform;
    std::memcpy(d->baseAxes, j->head.axes, sizeof d->baseAxes);
    d->word = static_cast<uint32_t>(j->editMode);
    for (int32_t i = 0; i < kBlockVectors; ++i) std::memcpy(d->block[i], blockVector(j, i), 12);
    for (int32_t i = 0; i < kIkDofCount; ++i) d->values[i] = j->dofs[i].value;
}

// An exact comparison, without tolerance: a tiny change counts as movement and so still gets its
// zero key at time 0.
bool allZero(const float* v) {
    for (int32_t i = 0; i < kIkDofCount; ++i)
        if (v[i] != 0) return false;
    return true;
}

// Walks from the first key and returns the first match, so of two keys within the tolerance the
// earlier one wins, even if the later is closer.
AnimFrame* keyNear(AnimSegment* s, float time) {
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
        if (std::fabs(k->time - time) <= kNear) return k;
    return nullptr;
}

void markIfSelected(AnimTrack* t, void* obj, float time) {
    if (selIsSelected(obj)) animTrackMarkKeysAnyObject(t, obj, time);
}

// The six values a segment gives at a time (the pending deltas apply()
// writes); false without a key at or before the time.
bool jointValuesAt(AnimSegment* s, float time, float* out) {
    AnimFrame* a = animSegFrameAtOrBefore(s, time);
    if (!a) return false;
    std::memcpy(out, frameFloats(a), sizeof(float) * kIkDofCount);
    AnimFrame* b = keyNext(a);
    // Blends when the time lies strictly between two keys. With 10 in a, 30 in b and a factor of
    // 0.4 the result is 10 + 20 * 0.4 = 18. On a key, or past the last one, a's values hold.
    if (a->time < time && b && b->time > a->time) {
        const float f = float(animFrameBlend(a, b, time));
        for (int32_t i = 0; i < kIkDofCount; ++i) out[i] += (frameFloats(b)[i] - out[i]) * f;
    }
    return true;
}

// ---- Joint track slots -------------------------------------------------------

int32_t jointCapture(AnimTrack* t, void* obj) {
    if (Joint* j = jointOf(obj)) captureJoint(trackData<JointTrackData>(t), j);
    return 0;
}

int32_t jointRestore(AnimTrack* t, void* obj) {
    Joint* j = jointOf(obj);
    if (!j) return 0;
    const JointTrackData* d = trackData<JointTrackData>(t);
    j->head.xform = d->baseXform;
    std::memcpy(j->head.axes, d->baseAxes, sizeof d->baseAxes);
    j->editMode = static_cast<int32_t>(d->word);
    for (int32_t i = 0; i < kBlockVectors; ++i) std::memcpy(blockVector(j, i), d->block[i], 12);
    // The values go back but the deltas are left alone. The limit shapes are rebuilt last, when
    // geometry and values are both in place again.
    for (int32_t i = 0; i < kIkDofCount; ++i) j->dofs[i].value = d->values[i];
    (void)ikJointBuildLimitShapes(j, 1);
    return 0;
}

// The zero key at time 0 that a first key later than 0 needs.
int32_t zeroKeyAtStart(AnimSegment* s) {
    // Fetches or makes the key at 0 and clears its six floats, so a key already there loses its
    // values. Callers make sure beforehand that no key precedes their own.
    AnimFrame* z = animSegJointKeyAt(s, 0);
    if (!z) return errGeneric;
    std::memset(frameFloats(z), 0, sizeof(float) * kIkDofCount);
    return 0;
}

int32_t jointSetKey(AnimTrack* t, void* obj, float time) {
    Joint* j = jointOf(obj);
    if (!j) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    // Has to be asked before the next call, which creates a missing key. The answer becomes the
    // return value: 1 for a new key, 0 for a changed one, negative for an error.
    const bool isNew = animSegFrameAtTime(s, time) == nullptr;
    AnimFrame* k = animSegJointKeyAt(s, time);
    if (!k) return errGeneric;
    const JointTrackData* d = trackData<JointTrackData>(t);
    float* v = frameFloats(k);
    // The stored value is relative to the base: a base of 10 and a present value of 35 give a key
    // of 25.
    for (int32_t i = 0; i < kIkDofCount; ++i) v[i] = j->dofs[i].value - d->values[i];
    // jointValuesAt yields nothing before the first key, so a lone key at 10 would leave the joint
    // unmoved until then. The zero key at 0 makes the joint move from its base to the key over
    // that time. A key of six zeros needs no such start.
    if (time != 0 && !keyPrev(k) && !allZero(v))
        if (int32_t rc = zeroKeyAtStart(s); rc < 0) return rc;
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return isNew ? 1 : 0;
}

int32_t jointUnsetKey(AnimTrack* t, void* obj, float time) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    AnimFrame* k = s ? keyNear(s, time) : nullptr;
    if (k) {
        AnimFrame* prev = keyPrev(k);
        AnimFrame* next = keyNext(k);
        // A first key that has followers stays, and the call still returns 0. Other keys go, the
        // sole one included.
        if (prev || !next) {
            animFrameDelete(k);
            // Takes away the start key that jointSetKey may have added, once nothing follows it.
            // With a zero key at 0 and another at 10, unsetting 10 empties the segment.
            if (prev && !next && prev->time == 0 && allZero(frameFloats(prev))) animFrameDelete(prev);
        }
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Runs through the track's segments in order and assigns the deltas instead of adding them, so
// when two segments both cover the time, the later one wins. Segments with a negative local time
// or no key yet are passed over.
int32_t jointApply(AnimTrack* t, void* obj, float time) {
    Joint* j = jointOf(obj);
    if (!j) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        if (s->localTime < 0) continue;
        float v[kIkDofCount];
        if (!jointValuesAt(s, s->localTime, v)) continue;
        for (int32_t i = 0; i < kIkDofCount; ++i) j->dofs[i].delta = v[i];
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

void jointMarkKeys(AnimTrack* t, void* obj, float time) {
    markIfSelected(t, obj, time);
}

int32_t jointRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* saved,
                          AnimFrame* key) {
    // A freshly initialised class supplies the default restoreFrame. Going through the track's own
    // class would lead back into this function.
    AnimTrackClass base{};
    animTrackClassInit(&base, kFtJoint);
    // Time and values are read before the key is handed to the default slot. Its predecessor is
    // asked for afterwards, since that depends on where the key ended up in the segment.
    const float keyTime = key->time;
    const bool zero = allZero(frameFloats(key));
    if (int32_t rc = base.restoreFrame(t, obj, time, saved, key); rc < 0) return rc;
    if (keyTime == 0 || zero || keyPrev(key)) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    return s ? zeroKeyAtStart(s) : 0;
}

int32_t jointRepeat(AnimTrack* t, void* obj, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, obj) || !animSegFirstFrame(s)) continue;
        // Taken before the repeat, so that keyNext(last) is the first appended key.
        AnimFrame* last = animSegLastFrame(s);
        if (int32_t rc = animSegRepeat(s, from, to); rc < 0) return rc;
        // The keys appended to a closed segment keep their values; the offset below is for open
        // ones.
        if (s->flags & kSegClosed) continue;
        float a[kIkDofCount], b[kIkDofCount];
        if (!jointValuesAt(s, from, a) || !jointValuesAt(s, to, b)) continue;
        // Shifts the copy by the change over the span, so that it goes on from where the span
        // ended. A freedom that runs from 0 to 30 has its copied keys raised by 30 and runs on
        // from 30 to 60.
        for (AnimFrame* k = keyNext(last); k; k = keyNext(k))
            for (int32_t i = 0; i < kIkDofCount; ++i) frameFloats(k)[i] += b[i] - a[i];
    }
    return 0;
}

int32_t jointDuplicate(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, sizeof(JointTrackData));
}

// ---- Nail track ----------------------------------------------------------------

void*& keyObject(AnimFrame* k) {
    return *reinterpret_cast<void**>(frameData(k) + kNailKeyObject);
}
float* keyOffset(AnimFrame* k) {
    return reinterpret_cast<float*>(frameData(k) + kNailKeyOffset);
}

// The nail's offset from the object it pins, in that object's axes.
void nailOffset(Joint* n, void* o, float* out) {
    // The axes block starts with the position; three axis vectors follow from float 3. An object
    // without such a block gives a zero offset.
    const float* oAxes = static_cast<const float*>(nodeGetAspect(o, kAspectAxes));
    if (!oAxes) {
        std::memset(out, 0, 12);
        return;
    }
    Mx34 m;
    // Where an inverse of the inherited scale exists, both points pass through it before the
    // subtraction, so the offset is measured without that scale.
    if (animScaleInheritedInverse(o, &m) > 0) {
        float a[3], b[3];
        mxTransformPoint3f(n->head.axes, a, &m);
        mxTransformPoint3f(oAxes, b, &m);
        mxSubVecInto3f(a, b, out);
    } else {
        mxSubVecInto3f(n->head.axes, oAxes, out);
    }
    Mx34 rot, inv;
    // The dot products with the three axes turn the world difference into object coordinates: for
    // an x axis of (0,1,0) and a difference of (0,5,0) the first component is 5. v is a copy
    // because out is overwritten during the loop. For a result other than 2 the difference stays
    // in world axes.
    if (mxMakeRotAboutCenter3f(nullptr, oAxes + 3, &rot, &inv, 0) == 2) {
        const float v[3] = {out[0], out[1], out[2]};
        for (int32_t r = 0; r < 3; ++r) out[r] = mxDProdVec3f(oAxes + 3 + 3 * r, v);
    }
}

void nailCaptureInto(NailTrackData* d, Joint* n) {
    if (n->object1) {
        d->object = n->object1;
        nailOffset(n, n->object1, d->offset);
    }
    d->word = static_cast<uint32_t>(n->editMode);
}

// Puts the nail on the object at the offset; a new object takes the
// nail's link over.
void nailPlace(Joint* n, void* o, const float* offset) {
    const float* oAxes = static_cast<const float*>(nodeGetAspect(o, kAspectAxes));
    const Mx34* oXform = static_cast<const Mx34*>(nodeGetAspect(o, kAspectXform));
    if (!oAxes) return;
    // The nail first takes the object's own axes and matrix and is then shifted from there. Any
    // placement it had before is lost, which makes repeated calls with the same arguments land in
    // the same spot.
    std::memcpy(n->head.axes, oAxes, sizeof n->head.axes);
    n->head.xform = oXform ? *oXform : kMxIdentity;
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, offset, oAxes + 3);
    if (r.kind & kXformTranslate) {
        // Elements 3, 7 and 11 are the last column of the 3x4 matrix, its translation. Axes and
        // matrix get the same shift so that they stay in agreement.
        const float t[3] = {r.s.m[3], r.s.m[7], r.s.m[11]};
        mxAddVec3f(t, n->head.axes);
        mxAddMxTranslation3f(&n->head.xform, t);
    }
    // The three centre points of a nail coincide with its position, so they are rewritten after
    // the shift.
    std::memcpy(n->center1, n->head.axes, 12);
    std::memcpy(n->centre, n->head.axes, 12);
    std::memcpy(n->center2, n->head.axes, 12);
    if (o != n->object1) {
        // The old link is looked up through object1, so it has to go before object1 is
        // overwritten.
        if (JointLink* l = n->object1 ? ikFindLink(n->object1, n) : nullptr) (void)nodeDeleteTree(l);
        n->object1 = o;
        (void)nodeAttachChild(nodeGetParentRaw(n), n);
    }
    // Runs last, with the placement and the pinned object both final.
    ikJointUpdateFromObjects(n);
}

int32_t nailCapture(AnimTrack* t, void* obj) {
    if (Joint* n = nailOf(obj)) nailCaptureInto(trackData<NailTrackData>(t), n);
    return 0;
}

int32_t nailRestore(AnimTrack* t, void* obj) {
    Joint* n = nailOf(obj);
    if (!n) return 0;
    const NailTrackData* d = trackData<NailTrackData>(t);
    // A base without an object leaves the nail where it is; the edit mode is restored either way.
    if (d->object) nailPlace(n, d->object, d->offset);
    n->editMode = static_cast<int32_t>(d->word);
    return 0;
}

// A first key later than 0 on another object than the track's: the key at
// 0 pins the track's object at the track's offset.
int32_t nailStartKey(AnimTrack* t, Joint* n, AnimSegment* s, AnimFrame* k) {
    const NailTrackData* d = trackData<NailTrackData>(t);
    // Nothing is added when the key is at 0, when another key precedes it, or when it pins the
    // object the track started with.
    if (k->time == 0 || keyPrev(k) || keyObject(k) == d->object) return 0;
    AnimFrame* z = animSegAddFrame(s, 0, kFtNail);
    if (!z) return errGeneric;
    std::memcpy(keyOffset(z), d->offset, 12);
    keyObject(z) = d->object ? d->object : n->object1;
    return 0;
}

int32_t nailSetKey(AnimTrack* t, void* obj, float time) {
    Joint* n = nailOf(obj);
    if (!n) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    const bool isNew = animSegFrameAtTime(s, time) == nullptr;
    AnimFrame* k = animSegAddFrame(s, time, kFtNail);
    if (!k) return errGeneric;
    // The object is stored even when it is null, in which case the offset is not written.
    // nailApply passes over such a key.
    keyObject(k) = n->object1;
    if (n->object1) nailOffset(n, n->object1, keyOffset(k));
    if (int32_t rc = nailStartKey(t, n, s, k); rc < 0) return rc;
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return isNew ? 1 : 0;
}

int32_t nailUnsetKey(AnimTrack* t, void* obj, float time) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    AnimFrame* k = s ? keyNear(s, time) : nullptr;
    if (k) {
        AnimFrame* prev = keyPrev(k);
        AnimFrame* next = keyNext(k);
        // The same rule as for joint keys: a first key with followers stays. The leftover key at 0
        // goes if it pins the track's own object, as then it adds nothing to the base.
        if (prev || !next) {
            animFrameDelete(k);
            if (prev && !next && prev->time == 0 &&
                keyObject(prev) == trackData<NailTrackData>(t)->object)
                animFrameDelete(prev);
        }
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// The key that rules a time: the one at it, else the next one after the
// key before it, else the first.
AnimFrame* nailKeyAt(AnimSegment* s, float time) {
    AnimFrame* a = animSegFrameAtOrBefore(s, time);
    if (!a) return animSegFirstFrame(s);
    if (a->time < time && keyNext(a)) return keyNext(a);
    return a;
}

int32_t nailApply(AnimTrack* t, void* obj, float time) {
    Joint* n = nailOf(obj);
    if (!n) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        if (s->localTime < 0) continue;
        AnimFrame* k = nailKeyAt(s, s->localTime);
        if (!k || !keyObject(k)) continue;
        nailPlace(n, keyObject(k), keyOffset(k));
        // An otherwise empty transform record with just the propagation bit set: the nail has
        // already been placed, and applying the record lets the skeleton follow it.
        TransformRecord r;
        xformInit(&r);
        r.kind |= kXformIkPropagation;
        (void)nodeApplyXform(n, &r);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

void nailMarkKeys(AnimTrack* t, void* obj, float time) {
    markIfSelected(t, obj, time);
}

int32_t nailRestoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* saved,
                         AnimFrame* key) {
    AnimTrackClass base{};
    animTrackClassInit(&base, kFtNail);
    if (int32_t rc = base.restoreFrame(t, obj, time, saved, key); rc < 0) return rc;
    Joint* n = nailOf(obj);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    // The default slot knows nothing of the rule for the start key, so it is applied again here.
    return n && s ? nailStartKey(t, n, s, key) : 0;
}

// The keys of a span as a nail key rules them: from + 0.1 < time <= to + 0.1,
// each with the time of the key before it (from for the first).
template <class Fn>
int32_t forSpanBackwards(AnimSegment* s, float from, float to, Fn fn) {
    // The previous key is fetched before fn runs, because fn may unlink k or insert other keys.
    // Keys are in time order, so the first one at or below from + 0.1 ends the walk. A negative
    // result of fn stops it and is passed on.
    for (AnimFrame* k = animSegLastFrame(s); k;) {
        AnimFrame* prev = keyPrev(k);
        if (!(k->time > from + kNear)) break;
        if (k->time <= to + kNear) {
            const float p = prev ? prev->time : from;
            if (int32_t rc = fn(k, p); rc < 0) return rc;
        }
        k = prev;
    }
    return 0;
}

int32_t nailReverseRepeat(AnimTrack* t, void* obj, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, obj) || !animSegFirstFrame(s)) continue;
        // Read before anything is inserted, since the copies become the new last keys.
        const float last = animSegLastFrame(s)->time;
        int32_t rc = forSpanBackwards(s, from, to, [&](AnimFrame* k, float p) {
            AnimFrame* c = nullptr;
            if (animFrameDuplicate(k, &c) < 0 || !c) return int32_t(errGeneric);
            // A nail key rules the interval before it, so in reverse it must sit at the mirrored
            // start of that interval. For keys 0, 10, 30 and a span 0..30, the copy of 30 goes to
            // 30 + 30 - 10 = 50 and that of 10 to 60.
            animSegInsertFrame(s, c, last + to - p);
            return int32_t(0);
        });
        if (rc < 0) return rc;
    }
    return 0;
}

int32_t nailReverse(AnimTrack* t, void* obj, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, obj) || !animSegFirstFrame(s)) continue;
        // Keys are first gathered in a separate list and put back after the walk; inserting them
        // at once could make the walk meet a moved key again.
        ListHeader moved;
        listInit(&moved);
        (void)forSpanBackwards(s, from, to, [&](AnimFrame* k, float p) {
            listRemove(&k->link);
            // With keys 0, 10, 30 over 0..30 the key at 30 moves to 20 and the one at 10 to 30,
            // while the key at 0 stays. The time is written directly, hence the notice on the next
            // line.
            k->time = from + to - p;
            animKeyTimesChanged();
            listAddTail(&moved, &k->link);
            return int32_t(0);
        });
        while (ListNode* n = listRemHead(&moved)) {
            // The cast needs link to be the first member of AnimFrame.
            AnimFrame* k = reinterpret_cast<AnimFrame*>(n);
            animSegInsertFrame(s, k, k->time);
        }
    }
    return 0;
}

// The widest scene ancestor of the objects joined to o (null: the scene).
void* joinedAncestor(void* o) {
    void* a = nullptr;
    ikCommonAncestor(nullptr, o, &a);
    // If the search ends at o itself, null is returned, so that o's path is taken from the scene
    // and not from o.
    return a == o ? nullptr : a;
}

// How many parents up from a node its ancestor lies; -1 when it is none
// of them.
int32_t levelsUp(void* node, void* ancestor) {
    // For a null ancestor the result is the number of nodes up to the top. Climbing that many
    // parents from an equally deep copy ends at null, which again stands for the scene.
    int32_t n = 0;
    for (void* p = node; p; p = nodeGetParentRaw(p), ++n)
        if (p == ancestor) return n;
    return ancestor ? -1 : n;
}

// The copy's pinned object: the source's object found by its path below the
// joined objects' ancestor, as far above the copy's nail as that ancestor
// lies above the source nail.
int32_t nailResolveCopy(const NailTrackData* d, void* object, void* targetNail, void** out) {
    *out = nullptr;
    char path[kPathBuffer];
    int32_t rc = nodeGetPathName(joinedAncestor(object), object, path, kPathBuffer);
    if (rc < 0) return rc;
    void* root = targetNail;
    // If the ancestor is the source nail's parent, targetUp is 1 and the search starts at the
    // copy's parent. With 0 or -1 the climb does not start, and the next line turns the root into
    // null.
    for (int32_t i = 0; root && i < d->targetUp; ++i) root = nodeGetParentRaw(root);
    if (root == targetNail) root = nullptr;
    rc = nodeFindByPath(root, out, path);
    return rc < 0 ? rc : 0;
}

int32_t nailDuplicate(AnimTrack* t, AnimTrack** out) {
    *out = nullptr;
    // Needs animNailTrackSetTarget to have been called on the source nail first; without a target
    // the duplication is refused.
    NailTrackData* d = trackData<NailTrackData>(t);
    void* target = d->target;
    if (!target) return errGeneric;
    // The keys' copies find their objects through the reference too.
    AnimTrack* c = nullptr;
    // target stays set during this call because animNailKeyRetarget reads it. It is cleared right
    // after, on failure too, so a later duplication cannot pick up a stale nail.
    int32_t rc = animTrackDefaultDuplicate(t, &c, sizeof(NailTrackData));
    d->target = nullptr;
    if (rc < 0) return rc;
    NailTrackData* cd = trackData<NailTrackData>(c);
    cd->target = nullptr;
    // The copied pointer still names the source's object, so it is cleared and then looked up anew
    // on the copy's side. If the lookup fails, the copy is deleted and nothing is returned.
    cd->object = nullptr;
    if (tutorialIsOldFormat()) cd->word = 0;
    if (d->object && (rc = nailResolveCopy(d, d->object, target, &cd->object)) < 0) {
        (void)objDelete(c);
        return rc;
    }
    *out = c;
    return 0;
}

}  // namespace

int32_t animJointTrackCreate(AnimTrack** out) {
    // The slots are set once, on the first call. Those not named here keep what animTrackClassInit
    // gave them.
    if (!gJointClass.base.classId) {
        animTrackClassInit(&gJointClass, kFtJoint);
        gJointClass.duplicate = jointDuplicate;
        gJointClass.captureBase = jointCapture;
        gJointClass.restoreBase = jointRestore;
        gJointClass.setKey = jointSetKey;
        gJointClass.unsetKey = jointUnsetKey;
        gJointClass.apply = jointApply;
        gJointClass.markKeysAtTime = jointMarkKeys;
        gJointClass.restoreFrame = jointRestoreFrame;
        gJointClass.repeat = jointRepeat;
    }
    return animTrackMake(&gJointClass, sizeof(JointTrackData), out);
}

int32_t animNailTrackCreate(AnimTrack** out) {
    if (!gNailClass.base.classId) {
        animTrackClassInit(&gNailClass, kFtNail);
        gNailClass.duplicate = nailDuplicate;
        gNailClass.captureBase = nailCapture;
        gNailClass.restoreBase = nailRestore;
        gNailClass.setKey = nailSetKey;
        gNailClass.unsetKey = nailUnsetKey;
        gNailClass.apply = nailApply;
        gNailClass.markKeysAtTime = nailMarkKeys;
        gNailClass.restoreFrame = nailRestoreFrame;
        // The nail track brings its own reversal slots because its keys rule the interval that
        // ends at them, so mirroring the bare key times would pin the wrong objects.
        gNailClass.reverseRepeat = nailReverseRepeat;
        gNailClass.reverse = nailReverse;
    }
    return animTrackMake(&gNailClass, sizeof(NailTrackData), out);
}

// Points into the track's own data: writing through it changes the base, and the pointer lasts no
// longer than the track.
float* animJointBaseAxes(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtJoint);
    return t ? trackData<JointTrackData>(t)->baseAxes : nullptr;
}
Mx34* animJointBaseXform(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtJoint);
    return t ? &trackData<JointTrackData>(t)->baseXform : nullptr;
}

int32_t animJointTrackUpdate(void* joint) {
    Joint* j = jointOf(joint);
    AnimTrack* t = j ? animFindTrack(j, kFtJoint) : nullptr;
    if (!t) return errGeneric;
    JointTrackData* d = trackData<JointTrackData>(t);
    // With an unchanged matrix the present state can be taken over whole as the new base.
    if (floatArrayCompare(j->head.xform.m, d->baseXform.m, 12) == 0) {
        captureJoint(d, j);
        return 0;
    }
    // The present frame carried back to the base placement.
    Mx34 inv, m;
    // inv undoes the present placement and baseXform applies the old one, so m carries points from
    // now to the base. baseXform itself stays as it is. A matrix that cannot be inverted ends the
    // call before the base is touched.
    if (mxInvertMx3f(&j->head.xform, &inv) < 0) return errGeneric;
    mxCompose3f(&inv, &d->baseXform, &m);
    mxRotateAxes3f(&m, j->head.axes + 3, d->baseAxes + 3);
    mxTransformPoint3f(j->head.axes, d->baseAxes, &m);
    for (int32_t i = 0; i < kBlockVectors; ++i) {
        if (kBlockIsPoint[i]) {
            mxTransformPoint3f(blockVector(j, i), d->block[i], &m);
        } else {
            mxRotateVec3f(blockVector(j, i), d->block[i], &m);
            // The rotation may bring in scale from the matrix; directions are kept at unit length.
            mxNormalize3f(d->block[i]);
        }
    }
    for (int32_t i = 0; i < kIkDofCount; ++i) d->values[i] = j->dofs[i].value;
    return 0;
}

void animNailTrackSetTarget(void* nail, void* copy) {
    AnimTrack* t = nailOf(nail) ? animFindTrack(nail, kFtNail) : nullptr;
    if (!t) return;
    NailTrackData* d = trackData<NailTrackData>(t);
    d->target = copy;
    // Measured now, on the source nail, and used later on the copy. Without a pinned object no
    // lookup of one follows, and 0 will do.
    d->targetUp = d->object ? levelsUp(nail, joinedAncestor(d->object)) : 0;
}

int32_t animNailKeyRetarget(void* pinned, void** out) {
    *out = pinned;
    if (!pinned) return 0;
    void* nail = nullptr;
    if (tutorialIsOldFormat()) {
        void* parent = nodeGetParentRaw(pinned);
        nail = parent ? nodeFindChild(parent, kClassNail) : nullptr;
    } else {
        nail = ikFindNail(nullptr, pinned);
    }
    AnimTrack* t = nailOf(nail) ? animFindTrack(nail, kFtNail) : nullptr;
    const NailTrackData* d = t ? trackData<NailTrackData>(t) : nullptr;
    // A null target means that no copy is being made. Once the lookup starts, a failure leaves
    // null in out, not the old object.
    if (!d || !d->target) return 0;
    return nailResolveCopy(d, pinned, d->target, out);
}
