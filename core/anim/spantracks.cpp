// Three track classes whose keys do more than hold one value: the
// Invisible track (type 27) hides an object's tree over spans of time, the
// Sweep track (type 26) keeps per key a snapshot of the point-edit
// record's whole animation and blends between snapshots, and the
// Kinematics track (type 24) sits on a group and hands its key edits to
// the IK-held objects of the group's tree. Also the Sweep key class, which
// the key factory does not make, and the key-at-time helpers of the Joint,
// Invisible and Sweep keys.
#include <cstring>

#include "core/model/pedit/peditanim.h"
#include "core/anim/anim.h"
#include "core/anim/path.h"
#include "core/anim/anim_internal.h"
#include "core/anim/quat.h"
#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/object.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/pointedit.h"
#include "core/sim/skeleton.h"

namespace {
// An Invisible key carries one of these bits in its data: the first starts a hidden span and the
// second ends it. A span with no end key lasts to the end of time.
constexpr uint16_t kSpanBegin = 0x1000;
constexpr uint16_t kSpanEnd = 0x2000;
// Used as a mask, so both bits are set together and cleared together over the whole tree.
constexpr uint32_t kHiddenByAnimation = 0x40 | kNodeHidden;
constexpr uint16_t kRecordKeyCommand = 0x1;  // state 48: Record Key is running

// These class records start zeroed and are filled when the first track or key of the class is
// made. A zero classId is the sign that this is still to do.
AnimTrackClass gInvisible{};
AnimTrackClass gSweep{};
AnimTrackClass gKinematics{};
AnimFrameClass gSweepKey{};

bool isCurrent(AnimSegment* s) {
    return animSegIsCurrent(s, nullptr);
}

// The flags are the first 16 bits of the key's data. A reference is returned, so assigning to the
// call changes the key.
uint16_t& spanFlags(AnimFrame* k) {
    return *reinterpret_cast<uint16_t*>(frameData(k));
}

// The key at the time in the segment, made with the frame type's class
// and inserted when missing; null when it cannot be made.
AnimFrame* keyAtOrMade(AnimSegment* s, float time, int32_t (*make)(AnimFrame**)) {
    if (!s) return nullptr;
    if (AnimFrame* k = animSegFrameAtTime(s, time)) return k;
    AnimFrame* k = nullptr;
    if (make(&k) < 0 || !k) return nullptr;
    animSegInsertFrame(s, k, time);
    return k;
}

int32_t segDup(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}

// Invisible track.

int32_t invisibleSetKey(AnimTrack* t, void* obj, float time) {
    const bool hidden = static_cast<NodeHeader*>(obj)->flags & kNodeHidden;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    // At time 0 an empty segment gets no key, whatever the object's state; the call still
    // succeeds.
    if (time == 0 && !animSegFirstFrame(s)) return 0;
    if (AnimFrame* before = animSegFrameAtOrBefore(s, time)) {
        const uint16_t f = spanFlags(before);
        // The key in force already says what the object shows, so a new one would add nothing.
        // Past this point the state differs from the last key, or there is no key at or before the
        // time.
        if (((f & kSpanBegin) && hidden) || ((f & kSpanEnd) && !hidden)) return 0;
    }
    // Has to be asked before the next line, which makes the key if it is missing and so would make
    // the answer true in every case.
    const bool existed = animSegFrameAtTime(s, time) != nullptr;
    AnimFrame* k = animSegInvisibleKeyAt(s, time);
    if (!k) return errGeneric;
    const uint16_t flags = hidden ? kSpanBegin : kSpanEnd;
    spanFlags(k) = flags;
    s->localTime = time;
    // The following key would repeat the state just set, so it goes. This keeps begin and end keys
    // alternating.
    if (AnimFrame* next = keyNext(k); next && spanFlags(next) == flags) animFrameDelete(next);
    // Reversing a key that was already here means the state before it simply goes on, so the key
    // itself goes too. With begin 10, end 20, begin 30 and end 40, hiding at 20 deletes the keys
    // at 30 and 20 and leaves one span from 10 to 40.
    if (existed) {
        animFrameDelete(k);
    } else if (flags == kSpanEnd) {
        // An end at time 0 has no span to close, since without keys the object counts as shown.
        if (time == 0) {
            animFrameDelete(k);
        } else if (animSegFirstFrame(s) == k) {
            // An end key with nothing before it needs a beginning. While Record Key runs the end
            // is dropped instead; otherwise a begin is put at 0, so showing an object at 15 gives
            // the span 0 to 15.
            if (svGet(kStateAnimOptions) & kRecordKeyCommand) {
                animFrameDelete(k);
            } else {
                AnimFrame* begin = animSegInvisibleKeyAt(s, 0);
                if (!begin) return errGeneric;
                spanFlags(begin) = kSpanBegin;
            }
        }
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Removes a span as a whole: with begin 10 and end 20, unsetting either one deletes both. A
// neighbour of the wrong kind is left alone and just the key itself goes.
int32_t invisibleUnsetKey(AnimTrack* t, void* obj, float time) {
    if (AnimSegment* s = animTrackCurrentSegment(t, obj))
        if (AnimFrame* k = animSegFrameAtTime(s, time)) {
            AnimFrame* partner = nullptr;
            if (spanFlags(k) & kSpanBegin) {
                partner = keyNext(k);
                if (partner && !(spanFlags(partner) & kSpanEnd)) partner = nullptr;
            } else if (spanFlags(k) & kSpanEnd) {
                partner = keyPrev(k);
                if (partner && !(spanFlags(partner) & kSpanBegin)) partner = nullptr;
            }
            // The partner was looked up before anything is deleted, as the links of the key are
            // needed to find it. It may be null here, which animFrameDelete accepts.
            animFrameDelete(partner);
            animFrameDelete(k);
        }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// With begin 10 and end 20 the tree is shown at 5, hidden at 15 and shown again at 20. Segments
// are applied in list order, so a later one with keys overrides an earlier one.
int32_t invisibleApply(AnimTrack* t, void* obj, float time) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        // A local time before the start is held at 0, unlike in sweepApply, which skips such a
        // segment.
        const float at = s->localTime < 0 ? 0 : s->localTime;
        AnimFrame* k = animSegFrameAtOrBefore(s, at);
        if (k && (spanFlags(k) & kSpanBegin))
            (void)nodeSetFlagsTree(obj, kWalkAll, kHiddenByAnimation, kHiddenByAnimation);
        else if (animSegFirstFrame(s))
            (void)nodeSetFlagsTree(obj, kWalkAll, 0, kHiddenByAnimation);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Exchanges the begin and end bits and keeps the rest: 0x1004 becomes 0x2004. It is needed after
// time is reversed, because the key that closed a span now opens it.
void swapSpanFlags(AnimFrame* k) {
    const uint16_t f = spanFlags(k);
    const uint16_t swapped = static_cast<uint16_t>(((f & kSpanBegin) ? kSpanEnd : 0) |
                                                   ((f & kSpanEnd) ? kSpanBegin : 0));
    spanFlags(k) = static_cast<uint16_t>((f & ~(kSpanBegin | kSpanEnd)) | swapped);
}

int32_t invisibleReverseRepeat(AnimTrack* t, void*, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        // Taken before the repeat, because the old last key marks where the added keys start. The
        // loop below swaps the flags of those behind it and leaves the originals as they are.
        AnimFrame* last = animSegLastFrame(s);
        if (!isCurrent(s) || !last) continue;
        if (int32_t rc = animSegReverseRepeat(s, from, to); rc < 0) return rc;
        for (AnimFrame* k = keyNext(last); k; k = keyNext(k)) swapSpanFlags(k);
    }
    return 0;
}

// Only the keys inside the reversed span swap their flags; those outside
// keep what they say.
int32_t invisibleReverse(AnimTrack* t, void*, float from, float to) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!isCurrent(s)) continue;
        if (int32_t rc = animSegReverse(s, from, to); rc < 0) return rc;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
            if (k->time >= from - kKeyTolerance && k->time <= to + kKeyTolerance) swapSpanFlags(k);
        AnimFrame* first = animSegFirstFrame(s);
        // A reversed segment may now start with an end key. As in invisibleSetKey, a begin at 0 is
        // added so that the span has a start.
        if (first && (spanFlags(first) & kSpanEnd) && first->time > 0) {
            AnimFrame* begin = animSegInvisibleKeyAt(s, 0);
            if (!begin) return errGeneric;
            spanFlags(begin) = kSpanBegin;
        }
    }
    return 0;
}

// Sweep keys: each owns a path node holding a copy of the record's script.

void*& holderOf(AnimFrame* k) {
    return *reinterpret_cast<void**>(frameData(k));
}

// The key owns its path node, so the node goes before the key's memory does. The test covers a key
// left without a node because pathCreate failed in animSweepKeyCreate.
int32_t sweepKeyDestroy(void* obj) {
    AnimFrame* k = static_cast<AnimFrame*>(obj);
    if (holderOf(k)) (void)nodeDeleteAndClear(&holderOf(k));
    listRemoveIfLinked(&k->link);
    return objFreeDefault(obj);
}

// The copy gets its own path node and its own script, so changing or deleting one key leaves the
// other whole. On failure the new key is deleted and out stays null.
int32_t sweepKeyDuplicate(AnimFrame* k, AnimFrame** out) {
    *out = nullptr;
    AnimFrame* c = nullptr;
    int32_t rc = animSweepKeyCreate(&c);
    if (rc < 0) return rc;
    animFrameCopyBase(k, c);
    rc = animCopyScript(holderOf(k), holderOf(c));
    if (rc < 0) {
        animFrameDelete(c);
        return rc;
    }
    *out = c;
    return 0;
}

// Sweep keys have no file form.
int32_t sweepKeySerialize(AnimFrame*, ChunkFile*) {
    return errNotImplemented;
}

// Sweep track.

int32_t sweepSave(AnimTrack*, void*, ChunkFile*) {
    // Reports success without writing anything, in keeping with the keys, which cannot be
    // serialized.
    return 0;
}

// Returns 1 when a new key was made, and 0 when an existing one was refreshed or the object has no
// animated record.
int32_t sweepSetKey(AnimTrack* t, void* obj, float time) {
    void* rec = peditFindAnimatedRecord(obj);
    if (!rec) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return errGeneric;
    const bool existed = animSegFrameAtTime(s, time) != nullptr;
    AnimFrame* k = animSegSweepKeyAt(s, time);
    if (!k) return errGeneric;
    (void)animDeleteScript(holderOf(k));
    if (animCopyScript(rec, holderOf(k)) < 0) return errGeneric;
    s->localTime = time;
    animTrackMarkKeysAtTime(t, obj, time);
    return existed ? 0 : 1;
}

// The current segment of the holder's track of the type, or null.
AnimSegment* holderSegment(void* holder, uint16_t type) {
    AnimTrack* t = animFindTrack(holder, type);
    return t ? animTrackCurrentSegment(t, holder) : nullptr;
}

// Moves the keys of the holder's Move, Rotate and Scale segments towards
// their partners in the other holder by f, pairing them in order.
void blendTowards(void* holder, void* other, double f) {
    // Just these three types are blended; whatever else the copied script holds keeps the values
    // of the earlier snapshot.
    const uint16_t types[3] = {kFtMove, kFtRotate, kFtScale};
    for (uint16_t type : types) {
        AnimSegment* a = holderSegment(holder, type);
        AnimSegment* b = holderSegment(other, type);
        if (!a || !b) continue;
        AnimFrame* ka = animSegFirstFrame(a);
        AnimFrame* kb = animSegFirstFrame(b);
        // Keys are paired by position, not by time, and the walk ends with the shorter list. Extra
        // keys in the holder keep their values.
        for (; ka && kb; ka = keyNext(ka), kb = keyNext(kb)) {
            float* pa = frameFloats(ka);
            const float* pb = frameFloats(kb);
            if (type == kFtMove) {
                // Moves each component by the fraction f: from 2 towards 6 with 0.25 gives 3.
                for (int i = 0; i < 3; ++i) pa[i] += static_cast<float>((pb[i] - pa[i]) * f);
            } else if (type == kFtRotate) {
                quatScaleTowards(static_cast<float>(f), pa, pb, pa);
            } else {
                for (int i = 0; i < 3; ++i)
                    pa[5 * i] += static_cast<float>((pb[5 * i] - pa[5 * i]) * f);
            }
        }
    }
}

// The segment's snapshots at the time blended into the holder's script.
int32_t blendSnapshots(AnimSegment* s, float time, void* holder) {
    AnimFrame* k = animSegFrameAtOrBefore(s, time);
    // Before the first key the first snapshot is used unchanged.
    if (!k) k = animSegFirstFrame(s);
    if (!k) return errGeneric;
    // The blend works on this copy, so the snapshots in the keys are not altered by applying the
    // track.
    if (int32_t rc = animCopyScript(holderOf(k), holder); rc < 0) return rc;
    AnimFrame* next = keyNext(k);
    // No blending is needed at or before the key's own time or after the last key, and none is
    // possible when the next key is not later. With snapshots at 10 and 20, time 12.5 goes on and
    // blends by 0.25.
    if (k->time >= time || !next || !(next->time > k->time)) return 0;
    blendTowards(holder, holderOf(next), animFrameBlend(k, next, time));
    return 0;
}

// Tree-walk callback. Nodes that are no mesh, or whose record is missing, has no group or has no
// script, are passed over with 0. A failed copy gives -1, and sweepApply then does not rebuild the
// tree.
int32_t copyIntoRecord(void* node, void* holder) {
    if (!polyhIsMesh(node)) return 0;
    PeditRecord* rec = peditFindRecord(node);
    if (!rec || !peditFirstGroup(rec) || !animGetScript(rec)) return 0;
    const uint16_t types[3] = {kFtMove, kFtRotate, kFtScale};
    for (uint16_t type : types) {
        AnimTrack* src = animFindTrack(holder, type);
        if (!src) continue;
        AnimTrack* dst = nullptr;
        if (int32_t rc = animAddTrack(rec, type, &dst); rc < 0 || !dst) return -1;
        // The track may have existed already. Clearing it makes the blended segments replace the
        // old ones instead of joining them.
        animTrackClear(dst);
        if (animTrackCopySegments(src, dst) < 0) return -1;
    }
    return 0;
}

int32_t sweepApply(AnimTrack* t, void* obj, float time) {
    // A temporary path node carries the blended script. It is created once, emptied for each
    // segment and deleted on every way out after its creation.
    void* holder = nullptr;
    if (int32_t rc = pathCreate(&holder, nullptr); rc < 0) return rc;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        animSegApplyLocalTime(s, obj, time);
        // A segment whose local time is still negative has not started, so it leaves the records
        // alone.
        if (s->localTime < 0 || !animSegFirstFrame(s)) continue;
        (void)animDeleteScript(holder);
        if (int32_t rc = blendSnapshots(s, s->localTime, holder); rc < 0) {
            (void)nodeDeleteTree(holder);
            return rc;
        }
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.callback = copyIntoRecord;
        req.argument = holder;
        req.mode = kWalkAll;
        if (treeWalk(obj, &req) == 0) peditRebuildAnimatedTree(obj);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    (void)nodeDeleteTree(holder);
    return 0;
}

// Kinematics track: the IK-held objects of the group's tree carry the keys.

constexpr uint16_t kIkTypes[4] = {kFtJoint, kFtNail, kFtMove, kFtRotate};

bool ikHeld(void* node) {
    return ikGetNailedObject(node) != nullptr;
}

// Runs op on every IK track of every IK-held node below (and at) node; a
// node that is not held hands it on to its children. The results add up.
template <class Op>
int32_t forIkTracks(void* node, Op op) {
    // The descent ends at a held node: its tracks get the operation and its children are not
    // visited.
    if (ikHeld(node)) {
        int32_t sum = 0;
        for (uint16_t type : kIkTypes)
            if (AnimTrack* t = animFindTrack(node, type)) {
                const int32_t rc = op(t, node);
                // Negative results are left out of the sum, so results of 1, 1 and an error add up
                // to 2 and the error does not reach the caller.
                if (rc > 0) sum += rc;
            }
        return sum;
    }
    // The child callback is a plain function with one void pointer and cannot capture, so the
    // operation and the running sum travel in this struct.
    struct Ctx {
        Op* op;
        int32_t sum;
    } ctx{&op, 0};
    (void)nodeForEachChild(
        node,
        [](void* child, void* arg) {
            Ctx* c = static_cast<Ctx*>(arg);
            c->sum += forIkTracks(child, *c->op);
            return 0;
        },
        &ctx);
    return ctx.sum;
}

// Passes on the sum of the positive results. The other edit handlers below drop it and return 0,
// so a failure in one of the objects is not reported.
int32_t kinSetKey(AnimTrack*, void* obj, float time) {
    return forIkTracks(obj, [time](AnimTrack* t, void* n) { return animTrackSetKey(t, n, time); });
}
int32_t kinUnsetKey(AnimTrack*, void* obj, float time) {
    (void)forIkTracks(obj, [time](AnimTrack* t, void* n) { return animTrackUnsetKey(t, n, time); });
    return 0;
}
int32_t kinCopyFrame(AnimTrack*, void* obj, float from, float to) {
    (void)forIkTracks(obj,
                      [from, to](AnimTrack* t, void* n) { return animTrackCopyFrame(t, n, from, to); });
    return 0;
}
int32_t kinShiftFrame(AnimTrack*, void* obj, float time, float newTime, int32_t mode) {
    (void)forIkTracks(obj, [=](AnimTrack* t, void* n) {
        return animTrackShiftFrame(t, n, time, newTime, mode);
    });
    return 0;
}
int32_t kinStretch(AnimTrack*, void* obj, float start, float oldEnd, float newEnd, float limit) {
    (void)forIkTracks(obj, [=](AnimTrack* t, void* n) {
        return animTrackStretchFrames(t, n, start, oldEnd, newEnd, limit);
    });
    return 0;
}
int32_t kinAddFrame(AnimTrack*, void* obj, float time) {
    (void)forIkTracks(obj, [time](AnimTrack* t, void* n) { return animTrackAddFrame(t, n, time); });
    return 0;
}
int32_t kinRepeat(AnimTrack*, void* obj, float from, float to) {
    (void)forIkTracks(obj,
                      [from, to](AnimTrack* t, void* n) { return animTrackRepeat(t, n, from, to); });
    return 0;
}
int32_t kinReverseRepeat(AnimTrack*, void* obj, float from, float to) {
    (void)forIkTracks(
        obj, [from, to](AnimTrack* t, void* n) { return animTrackReverseRepeat(t, n, from, to); });
    return 0;
}
int32_t kinReverse(AnimTrack*, void* obj, float from, float to) {
    (void)forIkTracks(obj,
                      [from, to](AnimTrack* t, void* n) { return animTrackReverse(t, n, from, to); });
    return 0;
}

// Every node of the class in the tree below obj, with fn.
template <class Fn>
void forClassInTree(void* obj, uint16_t cls, Fn fn) {
    // As in forIkTracks, the callback cannot capture, so the function and the class travel through
    // the request's argument. The struct lives on this stack frame, which lasts as long as the
    // walk.
    struct Ctx {
        Fn* fn;
        uint16_t cls;
    } ctx{&fn, cls};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = [](void* node, void* arg) {
        Ctx* c = static_cast<Ctx*>(arg);
        if (nodeGetClassId(node) == c->cls) (*c->fn)(node);
        return 0;
    };
    req.argument = &ctx;
    req.mode = kWalkAll;
    (void)treeWalk(obj, &req);
}

// Applies the Nail tracks found on nail nodes anywhere in the tree. Unlike the edit handlers it
// does not go through forIkTracks, so nodes below a held one are reached too.
int32_t kinApply(AnimTrack*, void* obj, float time) {
    forClassInTree(obj, kClassNail, [time](void* nail) {
        if (AnimTrack* t = animFindTrack(nail, kFtNail)) (void)animTrackApply(t, nail, time);
    });
    return 0;
}
// The same pair is handed to the Joint track of each joint in turn, so the result is gathered over
// the whole tree. kinTimeRange does the same with its range.
void kinNearest(AnimTrack*, void* obj, float* pair, float time) {
    forClassInTree(obj, kClassJoint, [pair, time](void* joint) {
        if (AnimTrack* t = animFindTrack(joint, kFtJoint))
            animTrackNearestKeyTimes(t, joint, pair, time);
    });
}
void kinTimeRange(AnimTrack*, void* obj, float* range) {
    forClassInTree(obj, kClassJoint, [range](void* joint) {
        if (AnimTrack* t = animFindTrack(joint, kFtJoint)) animTrackTimeRange(t, joint, range);
    });
}
// The handlers of this track keep no keys in it but work on tracks of nodes in the tree, so a
// fresh track serves as a copy.
int32_t kinDuplicate(AnimTrack*, AnimTrack** out) {
    return animKinematicsTrackCreate(out);
}

// Makes the class record on first use and a track of it.
int32_t newTrack(AnimTrackClass* c, uint16_t type, void (*fill)(AnimTrackClass*), AnimTrack** out) {
    if (!c->base.classId) {
        // The defaults come first and the fill function then replaces some of them; the other way
        // round the special handlers would be lost.
        animTrackClassInit(c, type);
        fill(c);
    }
    *out = nullptr;
    AnimTrack* t = nullptr;
    int32_t rc = animTrackNew(&t, c, sizeof(AnimTrack));
    if (rc < 0) {
        // Creation can fail and still hand back an object, which is deleted here so that out stays
        // null.
        if (t) (void)objDelete(t);
        return rc;
    }
    *out = t;
    return 0;
}

int32_t makeJointKey(AnimFrame** out) {
    return animFrameCreate(kFtJoint, out);
}
int32_t makeInvisibleKey(AnimFrame** out) {
    return animFrameCreate(kFtInvisible, out);
}
}  // namespace

int32_t animSweepKeyCreate(AnimFrame** out) {
    *out = nullptr;
    if (!gSweepKey.base.classId) {
        animFrameClassInit(&gSweepKey, kFtSweep);
        // Destroy is replaced before the first key is made, because the failure path below already
        // deletes a key through it.
        gSweepKey.base.destroy = sweepKeyDestroy;
        gSweepKey.duplicate = sweepKeyDuplicate;
        gSweepKey.serialize = sweepKeySerialize;
    }
    AnimFrame* k = nullptr;
    int32_t rc = animFrameNew(&k, &gSweepKey,
                              static_cast<int32_t>(sizeof(AnimFrame) + sizeof(void*)));
    if (rc < 0) return rc;
    rc = pathCreate(&holderOf(k), nullptr);
    if (rc < 0) {
        // The key is in no segment yet, so nobody else would free it.
        animFrameDelete(k);
        return rc;
    }
    *out = k;
    return 0;
}

AnimFrame* animSegJointKeyAt(AnimSegment* s, float time) {
    return keyAtOrMade(s, time, makeJointKey);
}
AnimFrame* animSegInvisibleKeyAt(AnimSegment* s, float time) {
    return keyAtOrMade(s, time, makeInvisibleKey);
}
AnimFrame* animSegSweepKeyAt(AnimSegment* s, float time) {
    // animFrameCreate refuses the Sweep type, so the key's own maker is passed here, where the
    // Joint and Invisible keys go through the factory.
    return keyAtOrMade(s, time, animSweepKeyCreate);
}

int32_t animInvisibleTrackCreate(AnimTrack** out) {
    // The lambda captures nothing, so it converts to the plain function pointer newTrack takes. It
    // runs when the class record is first set up, and handlers not named here keep what
    // animTrackClassInit gave them.
    return newTrack(&gInvisible, kFtInvisible, [](AnimTrackClass* c) {
        c->duplicate = segDup;
        c->setKey = invisibleSetKey;
        c->unsetKey = invisibleUnsetKey;
        c->apply = invisibleApply;
        c->reverseRepeat = invisibleReverseRepeat;
        c->reverse = invisibleReverse;
    }, out);
}

int32_t animSweepTrackCreate(AnimTrack** out) {
    return newTrack(&gSweep, kFtSweep, [](AnimTrackClass* c) {
        c->duplicate = segDup;
        c->save = sweepSave;
        c->setKey = sweepSetKey;
        c->apply = sweepApply;
    }, out);
}

// Nearly every handler is replaced, because the default ones would look for keys in this track,
// while the keys lie on the nodes of the tree.
int32_t animKinematicsTrackCreate(AnimTrack** out) {
    return newTrack(&gKinematics, kFtKinematics, [](AnimTrackClass* c) {
        c->duplicate = kinDuplicate;
        c->setKey = kinSetKey;
        c->unsetKey = kinUnsetKey;
        c->copyFrame = kinCopyFrame;
        c->shiftFrame = kinShiftFrame;
        c->stretchFrames = kinStretch;
        c->addFrame = kinAddFrame;
        c->repeat = kinRepeat;
        c->reverseRepeat = kinReverseRepeat;
        c->reverse = kinReverse;
        c->apply = kinApply;
        c->nearestKeyTimes = kinNearest;
        c->timeRange = kinTimeRange;
    }, out);
}
