// Time edits recorded in a file and carried out once after a load: each
// key of an object's Time track is a start, end or repeat command on the
// keys of the object's whole tree. Afterwards the object's segments are
// tidied: the empty and Global lead segments of an IK-held object go, and
// the Move, Rotate and Scale tracks keep one segment with the motion of all
// their segments combined.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/list.h"
#include "core/base/node.h"
#include "core/base/object.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scenelink.h"

namespace {
constexpr uint32_t kCmdStart = 1;
constexpr uint32_t kCmdEnd = 2;
constexpr uint32_t kCmdRepeat = 16;
constexpr uint16_t kPlayWholeScene = 2;
// No track holds this many keys: a bound on the merge walk.
constexpr int32_t kMaxMergeKeys = 1 << 20;

float frameOf(float time) {
    return std::floor(time + 0.5f);
}

uint32_t commandOf(AnimFrame* k) {
    uint32_t c = 0;
    std::memcpy(&c, frameData(k), sizeof c);
    return c;
}

float valueOf(AnimFrame* k) {
    float v = 0;
    std::memcpy(&v, frameData(k) + 4, sizeof v);
    return v;
}

// The latest key of the scene's tree and of the object's root tree.
float latestKey(void* obj) {
    float latest = -1;
    for (void* tree : {sceneGetCurrent(), nodeGetRoot(obj)}) {
        if (!tree) continue;
        float range[3] = {kNoKeyTime, 0, 0};
        animTreeGetTimeRange(tree, range);
        if (range[0] <= range[1] && range[1] > latest) latest = range[1];
    }
    return latest;
}

void runCommands(void* obj, AnimTrack* time) {
    for (AnimSegment* s = segFirst(time); s; s = segNext(s)) {
        if (std::strncmp(s->name, animGetSegmentName(), sizeof s->name) != 0) animSetSegmentName(s->name);
        float s0 = -1, e0 = -1, S = 0, E = 0;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
            const float T = frameOf(k->time);
            const uint32_t cmd = commandOf(k);
            const float v = valueOf(k);
            if (cmd & kCmdStart) {
                S = T;
                if (s0 >= 0) {
                    void* holder = nullptr;
                    if (animTreeCopyAnim(obj, 0, s0, e0, &holder) >= 0 && holder)
                        (void)animTreePasteAnim(obj, 0, S, holder);
                    if (holder) (void)nodeDeleteTree(holder);
                } else {
                    (void)animTreeShiftFrame(obj, 0, v, S, 0);
                    s0 = S;
                }
            }
            if (cmd & kCmdEnd) {
                E = T;
                if (e0 < 0) {
                    (void)animTreeStretchFrames(obj, 0, S, S + v, E, 0);
                    e0 = E;
                } else {
                    (void)animTreeStretchFrames(obj, 0, S, S + (e0 - s0), E, 0);
                }
            }
            if (cmd & kCmdRepeat) {
                const float period = E - S;
                float until;
                if (AnimFrame* n = keyNext(k)) {
                    until = frameOf(n->time);
                } else {
                    until = E + period;
                    const float latest = latestKey(obj);
                    if (latest > until) until = latest;
                }
                if (until > E && period > 0) {
                    float end = E;
                    do {
                        (void)animTreeRepeat(obj, 0, S, E);
                        end += period;
                    } while (end < until);
                }
            }
        }
    }
}

void freeSegment(AnimTrack* t, AnimSegment* s) {
    if (t->mark == s) t->mark = nullptr;
    listRemove(&s->link);
    animSegFree(s);
}

// An object whose key search reports nothing (one held by an IK chain)
// keeps its own segments only from the first one with keys.
void dropLeadSegments(void* obj) {
    if (animGetLastTime(obj, 0) < 0 || animGetPrevTime(obj, 0, kNoKeyTime) >= 0) return;
    for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
        for (AnimSegment* s = segFirst(t); s;) {
            AnimSegment* next = segNext(s);
            if (next && (animSegIsGlobal(s, obj) || !animSegFirstFrame(s))) {
                freeSegment(t, s);
                s = next;
                continue;
            }
            animSetSegmentName(s->name);
            break;
        }
    }
}

bool hasOtherSegment(AnimTrack* t, void* obj) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        if (!animSegIsGlobal(s, obj)) return true;
    return false;
}

// The track's motion recorded key by key into a copy of its current
// segment, which then is the track's only segment.
bool mergeSegments(void* obj, AnimTrack* t, void* root) {
    AnimSegment* current = animTrackCurrentSegment(t, obj);
    AnimSegment* copy = nullptr;
    if (!current || animSegDuplicate(current, &copy) < 0 || !copy) return false;
    listAddHead(&t->segments, &copy->link);
    copy->flags |= kSegOwnTime;
    int32_t guard = 0;
    for (float k = animTrackNextKeyAfter(t, obj, -1); k >= 0 && guard < kMaxMergeKeys;
         k = animTrackNextKeyAfter(t, obj, k), ++guard) {
        copy->localTime = -1;
        (void)animRestoreBaseTree(root);
        (void)animEvaluate(root, k);
        animXfResetOtherSum(t);
        (void)animTrackSetKey(t, obj, k);
    }
    copy->flags &= uint16_t(~kSegOwnTime);
    while (AnimSegment* n = segNext(copy)) freeSegment(t, n);
    t->mark = copy;
    return true;
}

int32_t resolveOne(void* obj) {
    if (AnimTrack* time = animFindTrack(obj, kFtTime)) {
        listRemove(&time->link);
        runCommands(obj, time);
        (void)objDelete(time);
        animResetSegmentName();
    }
    dropLeadSegments(obj);
    const uint16_t mode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, kPlayWholeScene);
    void* root = nodeGetRoot(obj);
    bool merged = false;
    for (uint16_t type : {kFtMove, kFtRotate, kFtScale}) {
        AnimTrack* t = animFindTrack(obj, type);
        if (t && hasOtherSegment(t, obj)) merged = mergeSegments(obj, t, root) || merged;
    }
    if (merged) {
        (void)animRestoreBaseTree(root);
        (void)animEvaluate(root, 0);
    }
    (void)svSet(kStatePlayMode, mode);
    return 0;
}
}  // namespace

float animTrackNextKeyAfter(AnimTrack* t, void*, float time) {
    float best = kNoKeyTime;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* k = animSegFrameAtOrBefore(s, time);
        AnimFrame* n = k ? keyNext(k) : animSegFirstFrame(s);
        if (n && n->time < best) best = n->time;
    }
    return best >= kNoKeyTime ? -1.0f : best;
}

int32_t animResolveTimeTracks(void* object) {
    if (!object) return 0;
    (void)resolveOne(object);
    for (void* c = nodeFirstSubobject(object); c; c = nodeNextSubobject(c)) {
        if (nodeIsAttribute(c) || nodeGetClassId(c) == kClassAnimScript) continue;
        if (int32_t rc = animResolveTimeTracks(c)) return rc;
    }
    return 0;
}
