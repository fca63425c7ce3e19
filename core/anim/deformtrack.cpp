// The Deform track (frame type 5): one segment per control point of a
// lattice, the segment id being the point's index and the key data its
// offset from the rest position. Segment ids come from files: every pass
// that uses one as a point index checks it against the lattice's grid
// and skips a segment outside it.
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/deform.h"
#include "core/model/deform/lattice.h"

namespace {
// Animates lattice points as offsets from their rest position. Restore puts the keyed points back
// to rest and apply adds the interpolated offsets, so restore has to come before each apply or the
// offsets pile up. Setting a key runs the other way and stores the point minus its rest position.
// Keys set or restored after time 0 get a zero key at 0, from which the motion starts.
AnimTrackClass gClass{};
const float kZero[3] = {0, 0, 0};
constexpr uint16_t kDeformKeyBit = 0x10;  // state 64: "Deformation key frame"

// Null for an object of another class, which turns the methods below into no-ops.
Lattice* latticeOf(void* obj) {
    return nodeGetClassId(obj) == kClassLattice ? static_cast<Lattice*>(obj) : nullptr;
}

// Checks the grid's count and the stored count, so an id must fit both before it is used as an
// index into the points, three floats each.
bool inGrid(const Lattice* lat, uint32_t id) {
    return lat->points && id < deformLatticePointCount(lat) && id < lat->pointCount;
}

AnimFrame* newKey(AnimSegment* s, float time, const float* data) {
    AnimFrame* k = nullptr;
    if (animFrameCreate(kFtDeform, &k) < 0 || !k) return nullptr;
    std::memcpy(frameData(k), data, 12);
    animSegInsertFrame(s, k, time);
    return k;
}

// A first key after 0 gets the rest (zero) key at 0 in front of it.
bool zeroKeyAtZero(AnimSegment* s, float time) {
    // True without adding anything if the time is 0 or a key already stands there; false only if
    // the key can't be created. A first key at 30 thus leaves keys at 0 and 30.
    return time == 0 || animSegFrameAtTime(s, 0) || newKey(s, 0, kZero);
}

// Only points with a segment go back to rest; the others stay where they are.
int32_t restoreBase(AnimTrack* t, void* obj) {
    Lattice* lat = latticeOf(obj);
    if (!lat) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (inGrid(lat, s->id)) deformLatticePoint(lat, int32_t(s->id), lat->points + 3 * size_t(s->id));
    return 0;
}

int32_t setKey(AnimTrack* t, void* obj, float time) {
    Lattice* lat = latticeOf(obj);
    auto* rec = lat ? static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord)) : nullptr;
    if (!rec || !rec->sel || !rec->selCount) return 0;
    int32_t made = 0;
    AnimSegment* last = nullptr;
    for (uint32_t i = 0; i < rec->selCount; ++i) {
        const uint32_t id = rec->sel[i];
        last = nullptr;
        if (!inGrid(lat, id)) continue;
        AnimSegment* s = animTrackGetSegment(t, obj, id);
        if (!s) continue;
        last = s;
        AnimFrame* k = animSegFrameAtTime(s, time);
        // Looked up before the zero key is added, so only keys new at this time are counted.
        if (!k) ++made;
        if (!zeroKeyAtZero(s, time)) return -1;
        float rest[3], d[3];
        deformLatticePoint(lat, int32_t(id), rest);
        // A point at 2.5 with its rest at 2 is stored as 0.5, which apply later adds to the rest
        // position.
        for (int a = 0; a < 3; ++a) d[a] = lat->points[3 * size_t(id) + a] - rest[a];
        // The lookup is repeated because zeroKeyAtZero may have inserted a key since. A key found
        // here is overwritten, not doubled.
        if (k || (k = animSegFrameAtTime(s, time)))
            std::memcpy(frameData(k), d, 12);
        else if (!newKey(s, time, d))
            return -1;
    }
    if (last) last->localTime = time;
    animTrackMarkKeysAtTime(t, obj, time);
    // The count is returned only if every selected point got a new key: with three selected and
    // one already keyed at this time, the result is 0.
    return made == int32_t(rec->selCount) ? made : 0;
}

int32_t unsetKey(AnimTrack* t, void* obj, float time) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, nullptr)) continue;
        AnimFrame* k = animSegFrameAtTime(s, time);
        if (!k) continue;
        AnimFrame* first = animSegFirstFrame(s);
        // The first key of several is set to zero instead of deleted, so the later keys still have
        // a rest position to start from.
        if (k == first && animSegLastFrame(s) != k) {
            std::memcpy(frameData(k), kZero, 12);
            continue;
        }
        // With a zero key at 0 and one at 30, unsetting 30 deletes both, as the remaining key
        // would hold no motion.
        animFrameDelete(k);
        // A zero key at 0 left alone goes with it.
        AnimFrame* only = animSegFirstFrame(s);
        if (only && only == animSegLastFrame(s) && only->time == 0 &&
            std::memcmp(frameData(only), kZero, 12) == 0)
            animFrameDelete(only);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

int32_t apply(AnimTrack* t, void* obj, float time) {
    Lattice* lat = latticeOf(obj);
    if (!lat) return 0;
    const bool current = lat->head.parent && lat->head.parent == selGetCurrobj();
    float d[3];
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!inGrid(lat, s->id)) continue;
        animSegApplyLocalTime(s, obj, time);
        if (s->localTime < 0) continue;
        AnimFrame* hit = nullptr;
        if (animSegPositionAndKeyAt(s, s->localTime, d, &hit) < 0) continue;
        float* p = lat->points + 3 * size_t(s->id);
        // Added to the point, not stored over it, so the point must be at rest when this runs.
        for (int a = 0; a < 3; ++a) p[a] += d[a];
        // The key bit is set only for a key hit at this time, on a current segment of the current
        // object's lattice.
        if (hit && current && animSegIsCurrent(s, obj))
            (void)svSet(kStateKeyBits, uint16_t(svGet(kStateKeyBits) | kDeformKeyBit));
    }
    (void)deformRefreshLattice(lat);
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Only the keys of the lattice of the current object are marked.
void markKeys(AnimTrack* t, void* obj, float time) {
    Lattice* lat = latticeOf(obj);
    if (lat && lat->head.parent && lat->head.parent == selGetCurrobj())
        animTrackMarkKeysAnyObject(t, obj, time);
}

int32_t restoreFrame(AnimTrack* t, void* obj, float time, AnimSegment* saved, AnimFrame* key) {
    Lattice* lat = latticeOf(obj);
    if (!lat || !inGrid(lat, saved->id)) {
        // The key was handed over to this method, so it must be deleted if no segment takes it.
        animFrameDelete(key);
        return 0;
    }
    AnimTrackClass plain;
    std::memset(&plain, 0, sizeof plain);
    animTrackClassInit(&plain, kFtDeform);
    // Read before the default method takes the key over, as the key is not to be relied on after
    // that call.
    const float at = key->time;
    if (int32_t rc = plain.restoreFrame(t, obj, time, saved, key); rc < 0) return rc;
    AnimSegment* s = animTrackGetSegment(t, obj, saved->id);
    // The restored key may be the first of its segment, so the rule of a zero key at 0 is applied
    // again.
    if (s && !zeroKeyAtZero(s, at)) return -1;
    return 0;
}

int32_t pasteAnim(AnimTrack* t, void* obj, float time, AnimTrack* source) {
    Lattice* lat = latticeOf(obj);
    if (!lat) return 0;
    // Walks the source's segments and pastes each into the segment with the same point index. On
    // an error, the segments already pasted stay.
    for (AnimSegment* s = segFirst(source); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, nullptr) || !inGrid(lat, s->id)) continue;
        AnimSegment* into = animTrackGetSegment(t, obj, s->id);
        if (!into) return errGeneric;
        if (int32_t rc = animSegPasteSpan(into, time, s); rc < 0) return rc;
    }
    return 0;
}

int32_t duplicate(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}
}  // namespace

// Key data are offsets, so they are rotated in place and not moved. A null track does nothing.
int32_t animRotateTrackKeys(AnimTrack* track, void*, const Mx34* m) {
    for (AnimSegment* s = track ? segFirst(track) : nullptr; s; s = segNext(s))
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) mxRotateVec3f(frameFloats(k), frameFloats(k), m);
    return 0;
}

int32_t animDeformTrackCreate(AnimTrack** out) {
    // Built on the first call and shared by later tracks; the overrides must come after the init
    // that sets the defaults.
    if (!gClass.base.classId) {
        animTrackClassInit(&gClass, kFtDeform);
        gClass.duplicate = duplicate;
        gClass.restoreBase = restoreBase;
        gClass.setKey = setKey;
        gClass.unsetKey = unsetKey;
        gClass.apply = apply;
        gClass.restoreFrame = restoreFrame;
        gClass.pasteAnim = pasteAnim;
        gClass.markKeysAtTime = markKeys;
    }
    return animTrackMake(&gClass, 0, out);
}
