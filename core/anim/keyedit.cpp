// Key editing: the segment algorithms (repeat, reverse, copy, cut, paste,
// round, copy one key, shift, stretch) and their object and tree levels,
// which run a track slot on every track of an object (or of one frame
// type). Spans take keys within [from - 0.1, to + 0.1]. Keys never pass
// each other and never merge.
#include <cmath>
#include <cstring>

#include "core/anim/path.h"
#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/shell.h"
#include "core/sim/skeleton.h"
#include "core/base/err.h"
#include "core/model/selection.h"

namespace {
// Key times are floats, so two times within this distance count as one. Where a loop must leave
// out the key at one end, the tolerance works the other way: animSegRepeat takes keys after from +
// kTol.
constexpr float kTol = kKeyTolerance;

// The nearest key times before and after a time; -1 and kNoKeyTime stand
// for none.
struct KeyTimes {
    float before, after;
};
// The pair is seeded first because nearest may return without writing to it, as
// animNearestKeyTimes does for a null or nailed object. The seed then reads as no key on either
// side.
KeyTimes nearestPair(void (*nearest)(void*, uint16_t, float*, float), void* obj, uint16_t type,
                     float time) {
    float pair[2] = {-1, kNoKeyTime};
    nearest(obj, type, pair, time);
    return {pair[0], pair[1]};
}
// The time before or after, -1 for none.
float prevIn(KeyTimes k) {
    return k.before < 0 ? -1.0f : k.before;
}
float nextIn(KeyTimes k) {
    return k.after >= kNoKeyTime ? -1.0f : k.after;
}

int32_t dupInsert(AnimSegment* into, AnimFrame* k, float time) {
    AnimFrame* d = nullptr;
    if (animFrameDuplicate(k, &d) < 0 || !d) return errGeneric;
    animSegInsertFrame(into, d, time);
    return 0;
}

// Nailed objects are passed over by the ANIM_OBJECT_OP functions, which then return 0, and by
// animNearestKeyTimes and animGetTimeRange, which leave the caller's values as they were.
bool ikHeld(void* obj) {
    return ikGetNailedObject(obj) != nullptr;
}

// Type 0 stands for every track. The first negative result ends the walk, and tracks handled
// before it keep their changes. The next track is read after fn returns, so fn must not free the
// track it is given.
template <class Fn>
int32_t forTracks(void* obj, uint16_t type, Fn fn) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        if (type && trackType(t) != type) continue;
        if (int32_t rc = fn(t); rc < 0) return rc;
    }
    return 0;
}
// Visits the object before its subobjects. With stopAtNegative the first failure ends the walk and
// is returned. Without it the walk goes on and only the result of obj itself comes back: if obj
// gives 0 and a child fails, the caller sees 0.
template <class Fn>
int32_t forTree(void* obj, Fn fn, bool stopAtNegative) {
    int32_t rc = fn(obj);
    if (rc < 0 && stopAtNegative) return rc;
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassAnimScript) continue;
        int32_t r = forTree(c, fn, stopAtNegative);
        if (r < 0 && stopAtNegative) return r;
    }
    return stopAtNegative ? 0 : rc;
}
void dirty() {
    fileMarkSceneChanged(1);
}
}  // namespace

// Appends copies of the keys after from, up to to, behind the last key. With keys at 0, 10 and 20
// and the span 0 to 20, L is 20 and the copies land at 30 and 40. The key at from is left out
// because its copy would land on L, where the last key stands.
int32_t animSegRepeat(AnimSegment* s, float from, float to) {
    AnimFrame* lastKey = animSegLastFrame(s);
    if (!lastKey) return 0;
    const float L = lastKey->time;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        if (k->time > to + kTol) break;
        if (!(k->time > from + kTol)) continue;
        if (dupInsert(s, k, L + (k->time - from)) < 0) return errGeneric;
        // Copies go into the list being walked. When to lies beyond the original last key, this
        // stop keeps the loop from copying its own copies.
        if (k == lastKey) break;
    }
    return 0;
}

// Appends the span mirrored. With keys at 0, 10 and 20 and the span 0 to 20, the copies of 10 and
// 0 land at 30 and 40; the key at to is left out, as it would land on L. The walk runs away from
// the tail, so it does not meet the new keys.
int32_t animSegReverseRepeat(AnimSegment* s, float from, float to) {
    AnimFrame* lastKey = animSegLastFrame(s);
    if (!lastKey) return 0;
    const float L = lastKey->time;
    for (AnimFrame* k = lastKey; k; k = keyPrev(k)) {
        if (k->time < from - kTol) break;
        if (k->time < to - kTol)
            if (dupInsert(s, k, L + (to - k->time)) < 0) return errGeneric;
    }
    return 0;
}

// A key at t moves to from + to - t: keys at 10, 14 and 20 in the span 10 to 20 end at 20, 16 and
// 10. They wait in a temporary list so that the walk cannot meet a key that already has its new
// time.
int32_t animSegReverse(AnimSegment* s, float from, float to) {
    // The segment functions that write key times in place make this call first; those that only
    // insert, copy or delete keys do not.
    animKeyTimesChanged();
    AnimSegment tmp = {};
    listInit(&tmp.keys);
    for (AnimFrame* k = animSegFirstFrame(s); k;) {
        AnimFrame* next = keyNext(k);
        if (k->time > to + kTol) break;
        if (k->time >= from - kTol) {
            listRemove(&k->link);
            k->time = from + to - k->time;
            listAddTail(&tmp.keys, &k->link);
        }
        k = next;
    }
    while (ListNode* n = listRemHead(&tmp.keys)) {
        // The cast from list node to key needs link to be the first member of AnimFrame.
        AnimFrame* k = reinterpret_cast<AnimFrame*>(n);
        animSegInsertFrame(s, k, k->time);
    }
    return 0;
}

// Times in target count from the start of the span: a key at 12 in a span from 10 is stored at 2,
// and animSegPasteSpan adds its own start again. The flags go over even when the span holds no
// key.
int32_t animSegCopySpan(AnimSegment* s, float from, float to, AnimSegment* target) {
    if (!target) return 0;
    target->flags = s->flags;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
        if (k->time >= from - kTol && k->time <= to + kTol)
            if (dupInsert(target, k, k->time - from) < 0) return errGeneric;
    return 0;
}

// With a target the keys themselves are handed over, not copies; without one they are deleted. The
// next key is read first because k may be gone after either.
int32_t animSegCutSpan(AnimSegment* s, float from, float to, AnimSegment* target) {
    if (target) target->flags = s->flags;
    for (AnimFrame* k = animSegFirstFrame(s); k;) {
        AnimFrame* next = keyNext(k);
        if (k->time >= from - kTol && k->time <= to + kTol) {
            if (target)
                animSegInsertFrame(target, k, k->time - from);
            else
                animFrameDelete(k);
        }
        k = next;
    }
    return 0;
}

// Clears the range the source will cover, then copies into it; later keys do not move. A source
// with keys at 0, 5 and 10 pasted at 20 clears 20 to 30 and adds keys at 20, 25 and 30. An empty
// source changes nothing, not even the flags.
int32_t animSegPasteSpan(AnimSegment* target, float time, AnimSegment* source) {
    AnimFrame* last = animSegLastFrame(source);
    if (!last) return 0;
    target->flags = source->flags;
    const float E = time + last->time;
    for (AnimFrame* k = animSegFirstFrame(target); k;) {
        AnimFrame* next = keyNext(k);
        if (k->time >= time - kTol && k->time <= E + kTol) animFrameDelete(k);
        k = next;
    }
    for (AnimFrame* k = animSegFirstFrame(source); k; k = keyNext(k))
        if (dupInsert(target, k, k->time + time) < 0) return errGeneric;
    return 0;
}

// Rounds half up, then pushes a key that would meet the one before it to the next whole time: 1.2,
// 1.4 and 1.6 round to 1, 1 and 2 and are stored as 1, 2 and 3.
void animSegRoundTimes(AnimSegment* s) {
    animKeyTimesChanged();
    float previous = -1;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        float t = std::trunc(k->time + 0.5f);
        if (!(t > previous)) t = previous + 1;
        k->time = t;
        previous = t;
    }
}

int32_t animSegCopyFrame(AnimSegment* s, float from, float to) {
    // Two times within 0.1 name one key: copying it onto itself is nothing.
    if (std::fabs(from - to) <= kTol) return 0;
    // Looked up before anything is deleted: with no key at from, a key at to stays.
    AnimFrame* k = animSegFrameAtTime(s, from);
    if (!k) return 0;
    if (AnimFrame* old = animSegFrameAtTime(s, to)) animFrameDelete(old);
    return dupInsert(s, k, to);
}

// Moves the key at T to N. In mode 0 the later keys move along by N - T; in other modes they stay
// unless the key before has reached them.
void animSegShiftFrame(AnimSegment* s, float T, float N, int32_t mode) {
    animKeyTimesChanged();
    float grown = N;
    AnimFrame* prev = nullptr;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        if (k->time < T - kTol) {
            // Here grown is the next free time from N on. Moving 10 to 5 with keys at 0, 5, 8 and
            // 10 leaves 0 and 5, packs 8 to 6 and puts the moved key at 7.
            if (k->time >= grown) {
                k->time = grown;
                grown += 1;
            }
        } else if (k->time <= T + kTol) {
            k->time = grown;
        } else if (mode == 0) {
            k->time += N - T;
        } else if (prev && !(prev->time < k->time)) {
            // With keys at 10, 12 and 13 and the first moved to 12, the second goes to 13 and the
            // third to 14.
            k->time = prev->time + 1;
        }
        prev = k;
    }
}

// Moves the end of the span S to E to F and scales its keys. With L above 0 the later keys are
// scaled so that L stays fixed: for S 0, E 10, F 20 and L 40, a key at 5 goes to 10, one at 10 to
// 20 and one at 25 to 30. With L 0 the later keys shift by F - E; with L negative they stay.
void animSegStretch(AnimSegment* s, float S, float E, float F, float L) {
    animKeyTimesChanged();
    const double k1 = E != S ? double(F - S) / double(E - S) : 1;
    const double k2 = L != E ? double(L - F) / double(L - E) : 1;
    float previous = -1;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        float t = k->time;
        if (t < S - kTol) continue;
        if (t < E - kTol) {
            if (S >= 0) {
                t = static_cast<float>(S + (t - S) * k1);
            } else if (t >= F) {
                // A negative S turns scaling off: keys before E at or after F are packed at F, F +
                // 1 and so on, and the key at E takes the next free time.
                t = F;
                F += 1;
            }
        } else if (t <= E + kTol) {
            t = F;
        } else if (L > 0) {
            t = static_cast<float>(L - (L - t) * k2);
        } else if (L == 0) {
            t += F - E;
        }
        // Keeps keys apart when a span collapses: with S and F at 0 and E at 10, keys at 0, 5 and
        // 10 become 0, 1 and 2.
        if (!(t > previous)) t = previous + 1;
        k->time = t;
        previous = t;
    }
}

// Defines an object function and its tree form. The tree form calls the object function for each
// object it visits, so a nailed object is passed over while its subobjects are still edited. Args
// must use the names declared in Params.
#define ANIM_OBJECT_OP(Name, TreeName, Slot, Stop, Params, Args)                         \
    int32_t Name(void* obj, uint16_t type, Params) {                                     \
        int32_t rc = 0;                                                                  \
        if (obj && !ikHeld(obj))                                                         \
            rc = forTracks(obj, type, [&](AnimTrack* t) { return Slot(t, obj, Args); }); \
        dirty();                                                                         \
        return rc;                                                                       \
    }                                                                                    \
    int32_t TreeName(void* obj, uint16_t type, Params) {                                 \
        return forTree(                                                                  \
            obj, [&](void* o) { return Name(o, type, Args); }, Stop);                    \
    }

// These carry a list with commas as one macro argument: arguments are split before P2 and A2 are
// expanded.
#define P2 float from, float to
#define A2 from, to
ANIM_OBJECT_OP(animReverse, animTreeReverse, animTrackReverse, true, P2, A2)
ANIM_OBJECT_OP(animReverseRepeat, animTreeReverseRepeat, animTrackReverseRepeat, true, P2, A2)
ANIM_OBJECT_OP(animRepeat, animTreeRepeat, animTrackRepeat, true, P2, A2)
ANIM_OBJECT_OP(animCopyFrame, animTreeCopyFrame, animTrackCopyFrame, false, P2, A2)
ANIM_OBJECT_OP(animAddFrame, animTreeAddFrame, animTrackAddFrame, true, float time, time)
#define P3 float time, float newTime, int32_t mode
#define A3 time, newTime, mode
ANIM_OBJECT_OP(animShiftFrame, animTreeShiftFrame, animTrackShiftFrame, false, P3, A3)
#define P4 float start, float oldEnd, float newEnd, float limit
#define A4 start, oldEnd, newEnd, limit
ANIM_OBJECT_OP(animStretchFrames, animTreeStretchFrames, animTrackStretchFrames, false, P4, A4)
#undef P2
#undef A2
#undef P3
#undef A3
#undef P4
#undef A4
#undef ANIM_OBJECT_OP

int32_t animRoundTimes(void* obj, uint16_t type) {
    return forTracks(obj, type, [](AnimTrack* t) {
        for (AnimSegment* s = segFirst(t); s; s = segNext(s))
            if (animSegIsCurrent(s, nullptr)) animSegRoundTimes(s);
        return 0;
    });
}
int32_t animTreeRoundTimes(void* obj, uint16_t type) {
    return forTree(
        obj, [type](void* o) { return animRoundTimes(o, type); }, false);
}

namespace {
// Builds a path node with its own script and one track for each track taken from obj. The caller
// gets the holder only on success; a failure deletes the partly filled one and leaves *holder
// null. A cut may go without a holder, which just deletes the span.
int32_t copyOrCut(void* obj, uint16_t type, float from, float to, void** holder, bool cut) {
    if (!animGetScript(obj)) return errGeneric;
    if (!cut && !holder) return errGeneric;
    void* h = nullptr;
    if (holder) {
        *holder = nullptr;
        int32_t rc = pathCreate(&h, nullptr);
        if (rc < 0) return rc;
        if (!animGetScript(h)) {
            void* sc = nullptr;
            rc = animScriptCreate(h, &sc);
            if (rc < 0) {
                (void)nodeDeleteTree(h);
                return rc;
            }
        }
    }
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        const uint16_t tt = trackType(t);
        if (type && tt != type) continue;
        // With type 0 the kinematics track is left out; it has to be asked for by its type.
        // animPasteAnim keeps the same rule.
        if (tt == kFtKinematics && type != kFtKinematics) continue;
        AnimTrack* target = nullptr;
        if (h) {
            int32_t rc = animTrackDuplicate(t, &target);
            if (rc < 0) {
                (void)nodeDeleteTree(h);
                return rc;
            }
            // Inserted before it is filled, so that deleting the holder on a later failure takes
            // this track with it. Clearing the duplicate leaves an empty track of the same type.
            animScriptInsertTrack(animGetScript(h), target);
            animTrackClear(target);
        }
        int32_t rc = cut ? animTrackCutAnim(t, obj, from, to, target)
                         : animTrackCopyAnim(t, obj, from, to, target);
        if (rc < 0) {
            if (h) (void)nodeDeleteTree(h);
            return rc;
        }
    }
    if (cut) dirty();
    if (holder) *holder = h;
    return 0;
}
// A child that fails, for instance for want of a script, is left out with everything below it and
// does not fail the call; only a failure of obj itself is returned.
int32_t treeCopyOrCut(void* obj, uint16_t type, float from, float to, void** holder, bool cut) {
    int32_t rc = copyOrCut(obj, type, from, to, holder, cut);
    if (rc < 0) return rc;
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassAnimScript) continue;
        void* ch = nullptr;
        if (treeCopyOrCut(c, type, from, to, holder ? &ch : nullptr, cut) >= 0 && ch && holder)
            (void)nodeAttachChild(*holder, ch);
    }
    return 0;
}
}  // namespace

int32_t animCopyAnim(void* obj, uint16_t type, float from, float to, void** holder) {
    return copyOrCut(obj, type, from, to, holder, false);
}
int32_t animCutAnim(void* obj, uint16_t type, float from, float to, void** holder) {
    return copyOrCut(obj, type, from, to, holder, true);
}
int32_t animTreeCopyAnim(void* obj, uint16_t type, float from, float to, void** holder) {
    return treeCopyOrCut(obj, type, from, to, holder, false);
}
int32_t animTreeCutAnim(void* obj, uint16_t type, float from, float to, void** holder) {
    return treeCopyOrCut(obj, type, from, to, holder, true);
}

// Pastes only into tracks obj already has; a holder track without a counterpart is passed over.
// The errBadInput given for an object without a script also steers animTreePasteAnim.
int32_t animPasteAnim(void* obj, uint16_t type, float time, void* holder) {
    if (!obj || !holder || !animGetScript(obj)) return errBadInput;
    for (AnimTrack* src = animFirstTrack(holder); src; src = trackNext(src)) {
        const uint16_t tt = trackType(src);
        if (type && tt != type) continue;
        if (tt == kFtKinematics && type != kFtKinematics) continue;
        AnimTrack* t = animFindTrack(obj, tt);
        if (!t) continue;
        if (int32_t rc = animTrackPasteAnim(t, obj, time, src); rc < 0) return rc;
    }
    dirty();
    return 0;
}

int32_t animTreePasteAnim(void* obj, uint16_t type, float time, void* holder) {
    int32_t rc = animPasteAnim(obj, type, time, holder);
    if (rc < 0) return rc;
    void* h = nodeFirstSubobject(holder);
    while (h && nodeGetClassId(h) != 34) h = nodeNextSubobject(h);
    for (void* c = nodeFirstSubobject(obj); c && h; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassAnimScript) continue;
        // A child without a script got no holder when the tree was copied, so the current holder
        // is kept for the next child. With children A, B and C, where B has no script, A takes the
        // first holder, B is passed over and C takes the second.
        if (animTreePasteAnim(c, type, time, h) == errBadInput) continue;
        do h = nodeNextSubobject(h);
        while (h && nodeGetClassId(h) != 34);
    }
    return 0;
}

void animNearestKeyTimes(void* obj, uint16_t type, float* pair, float time) {
    if (!obj || ikHeld(obj)) return;
    (void)forTracks(obj, type, [&](AnimTrack* t) {
        animTrackNearestKeyTimes(t, obj, pair, time);
        return 0;
    });
}
void animTreeNearestKeyTimes(void* obj, uint16_t type, float* pair, float time) {
    (void)forTree(
        obj,
        [&](void* o) {
            animNearestKeyTimes(o, type, pair, time);
            return 0;
        },
        false);
}
void animNearestKeyTimesMasked(void* obj, uint16_t mask, float* pair, float time) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        if (animTypePanelMask(trackType(t)) & mask) animTrackNearestKeyTimes(t, obj, pair, time);
}
float animGetPrevTime(void* obj, uint16_t type, float time) {
    return prevIn(nearestPair(animNearestKeyTimes, obj, type, time));
}
float animGetNextTime(void* obj, uint16_t type, float time) {
    return nextIn(nearestPair(animNearestKeyTimes, obj, type, time));
}
float animTreeGetPrevTime(void* obj, uint16_t type, float time) {
    return prevIn(nearestPair(animTreeNearestKeyTimes, obj, type, time));
}
float animTreeGetNextTime(void* obj, uint16_t type, float time) {
    return nextIn(nearestPair(animTreeNearestKeyTimes, obj, type, time));
}
// The caller seeds range, as a null or nailed object leaves it untouched.
void animGetTimeRange(void* obj, float* range) {
    if (!obj || ikHeld(obj)) return;
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) animTrackTimeRange(t, obj, range);
}
void animTreeGetTimeRange(void* obj, float* range) {
    if (!obj) return;  // nothing edited: no keys
    animGetTimeRange(obj, range);
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) != kClassPeditRecord && nodeGetClassId(c) != kClassAnimScript)
            animTreeGetTimeRange(c, range);
}
float animGetFirstTime(void* obj, uint16_t type) {
    float range[3] = {kNoKeyTime, 0, 0};
    (void)forTracks(obj, type, [&](AnimTrack* t) {
        animTrackTimeRange(t, obj, range);
        return 0;
    });
    return range[0] >= kNoKeyTime ? -1.0f : range[0];
}
float animGetLastTime(void* obj, uint16_t type) {
    float range[3] = {kNoKeyTime, 0, 0};
    (void)forTracks(obj, type, [&](AnimTrack* t) {
        animTrackTimeRange(t, obj, range);
        return 0;
    });
    // The test is on range[0], since range[1] starts at 0, which could also be a real last key at
    // time 0.
    return range[0] >= kNoKeyTime ? -1.0f : range[1];
}
void animTreeMarkKeysAtTime(void* obj) {
    if (!obj) return;
    const float now = animGetActiveTime();
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        animTrackMarkKeysAtTime(t, obj, now);
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) != kClassPeditRecord && nodeGetClassId(c) != kClassAnimScript)
            animTreeMarkKeysAtTime(c);
}
// A matching Deform segment is kept and loses only its later keys, while other matches are freed.
// The comparison ends at the size of the name field, so a stored name that fills the field without
// a terminator still matches.
int32_t animDeleteSegmentsNamed(void* obj, const char* name) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        if (trackType(t) == kFtTime) continue;
        for (AnimSegment* s = segFirst(t); s;) {
            AnimSegment* next = segNext(s);
            if (std::strncmp(s->name, name, sizeof s->name) == 0) {
                if (trackType(t) == kFtDeform)
                    animSegDeleteKeysAfterZero(s);
                else
                    animSegFree(s);
            }
            s = next;
        }
    }
    return 0;
}
// The result for a single key is dropped, so one failure does not stop the rest.
int32_t animArchiveFrameFiles(void* obj, const char* directory) {
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t))
        for (AnimSegment* s = segFirst(t); s; s = segNext(s))
            for (AnimFrame* k = keyFirst(s); k; k = keyNext(k))
                (void)animFrameArchiveFiles(k, directory);
    return 0;
}
