// Two small track classes. The MatRect track (frame type 8) animates the
// UV bounds of a material rectangle, with the rectangle's bounds before
// the first key kept as the track's base. The Time track (type 6) holds
// editing commands for the other tracks, carried out once after a load;
// its keys are no stops for key navigation.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/matrect.h"

namespace {
// Supplies the functions behind two track classes and the creators that hand out tracks of them. A
// creator fills its class record on its first call, and from then on the functions are reached
// through the record's slots. Rectangle keys hold four floats, read from the object in rectSetKey
// and blended back onto it in rectApply, while the base lies in the track's own data. The time
// class has no apply function here, only key editing, duplication and its range.
constexpr float kNear = 0.1f;
constexpr uint16_t kPlayWholeScene = 2;
// Either bit is enough: a command of 8, 16 or 24 on the last key opens the end.
constexpr uint32_t kTimeOpenEnd = 8 | 16;

AnimTrackClass gRectClass{};
AnimTrackClass gTimeClass{};

struct RectData {
    float base[4];  // uMin, uMax, vMin, vMax
};

bool isRect(void* obj) {
    return nodeGetClassId(obj) == kClassMaterialRect;
}

void getRect(void* obj, float* r) {
    mrecGetRect(obj, &r[0], &r[1], &r[2], &r[3]);
}

// The key within 0.1 of the time, or null.
AnimFrame* keyNear(AnimSegment* s, float time) {
    // The first match in list order wins, not the closest: with keys at 1.0 and 1.1, a time of
    // 1.08 finds the key at 1.0.
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
        if (std::fabs(k->time - time) <= kNear) return k;
    return nullptr;
}

int32_t rectCapture(AnimTrack* t, void* obj) {
    if (isRect(obj)) getRect(obj, trackData<RectData>(t)->base);
    return 0;
}

int32_t rectRestore(AnimTrack* t, void* obj) {
    if (!isRect(obj)) return 0;
    const float* b = trackData<RectData>(t)->base;
    mrecSetRect(obj, b[0], b[1], b[2], b[3]);
    return 0;
}

// Keys the rectangle's present bounds. While the segment has no keys, time 0 only renews the base,
// so an unanimated rectangle stays without keys.
int32_t rectSetKey(AnimTrack* t, void* obj, float time) {
    if (!isRect(obj)) return 0;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return -1;
    if (time == 0 && !animSegFirstFrame(s)) return rectCapture(t, obj);
    AnimFrame* k = animSegAddFrame(s, time, kFtMatRect);
    if (!k) return -1;
    getRect(obj, frameFloats(k));
    const float* base = trackData<RectData>(t)->base;
    // The first key needs a start to blend from. With a base of 0, 1, 0, 1 and a new key of 0.5,
    // 1, 0, 1 at time 2, the base becomes a key at 0 and uMin moves from 0 to 0.5; equal bounds
    // need no second key.
    if (time != 0 && animSegFirstFrame(s) == k && std::memcmp(base, frameFloats(k), 16) != 0) {
        AnimFrame* z = animSegAddFrame(s, 0, kFtMatRect);
        if (!z) return -1;
        std::memcpy(frameFloats(z), base, 16);
    }
    animTrackMarkKeysAtTime(t, obj, time);
    s->localTime = time;
    return 0;
}

int32_t rectUnsetKey(AnimTrack* t, void* obj, float time) {
    if (AnimSegment* s = animTrackCurrentSegment(t, obj))
        if (AnimFrame* k = keyNear(s, time)) animFrameDelete(k);
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

// Segments are applied in list order, so the last one with a key at or before the time decides the
// bounds. If all keys lie later, the rectangle keeps what it has.
int32_t rectApply(AnimTrack* t, void* obj, float time) {
    if (!isRect(obj)) return 0;
    if (!(svGet(kStatePlayMode) & kPlayWholeScene) && !(nodeHeader(obj)->flags & kNodeSelected))
        return 0;
    if (time < 0) return 0;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* a = animSegFrameAtOrBefore(s, time);
        if (!a) continue;
        float r[4];
        std::memcpy(r, frameFloats(a), sizeof r);
        AnimFrame* b = keyNext(a);
        if (b && a->time != time) {
            const float f = float(animFrameBlend(a, b, time));
            // r starts as the bounds of a: 0.2 toward 0.6 at f = 0.25 gives 0.3. Past the last key
            // there is no b and the bounds are held.
            for (int i = 0; i < 4; ++i) r[i] += (frameFloats(b)[i] - r[i]) * f;
        }
        mrecSetRect(obj, r[0], r[1], r[2], r[3]);
        s->localTime = time;
    }
    animTrackMarkKeysAtTime(t, obj, time);
    return 0;
}

int32_t rectDuplicate(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, sizeof(RectData));
}

int32_t timeSetKey(AnimTrack* t, void* obj, float time) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return -1;
    // A key already within 0.1 is left untouched and counts as success.
    if (keyNear(s, time)) return 0;
    return animSegAddFrame(s, time, kFtTime) ? 0 : -1;
}

int32_t timeUnsetKey(AnimTrack* t, void* obj, float time) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    AnimFrame* k = s ? keyNear(s, time) : nullptr;
    if (!k) return 0;
    // While later keys exist the first one stays and only the float at byte 4 of its data is
    // zeroed; other keys are deleted.
    if (k == animSegFirstFrame(s) && keyNext(k)) {
        const float zero = 0;
        std::memcpy(frameData(k) + 4, &zero, sizeof zero);
    } else {
        animFrameDelete(k);
    }
    return 0;
}

// Only widens the range, so the caller must put starting values in it. The last key alone decides
// the open end.
void timeRange(AnimTrack* t, void*, float* range) {
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        AnimFrame* a = animSegFirstFrame(s);
        if (!a) continue;
        AnimFrame* b = animSegLastFrame(s);
        if (a->time < range[0]) range[0] = a->time;
        if (b->time > range[1]) range[1] = b->time;
        uint32_t command = 0;
        std::memcpy(&command, frameData(b), sizeof command);
        if (command & kTimeOpenEnd) range[2] = 1.0f;
    }
}

void noStops(AnimTrack*, void*, float*, float) {}

int32_t timeDuplicate(AnimTrack* t, AnimTrack** out) {
    return animTrackDefaultDuplicate(t, out, 0);
}

}  // namespace

int32_t animMatRectTrackCreate(AnimTrack** out) {
    // The class id doubles as the mark that the record is filled. Slots not set here keep what
    // animTrackClassInit left in them.
    if (!gRectClass.base.classId) {
        animTrackClassInit(&gRectClass, kFtMatRect);
        gRectClass.duplicate = rectDuplicate;
        gRectClass.captureBase = rectCapture;
        gRectClass.restoreBase = rectRestore;
        gRectClass.setKey = rectSetKey;
        gRectClass.unsetKey = rectUnsetKey;
        gRectClass.apply = rectApply;
    }
    return animTrackMake(&gRectClass, sizeof(RectData), out);
}

int32_t animTimeTrackCreate(AnimTrack** out) {
    if (!gTimeClass.base.classId) {
        animTrackClassInit(&gTimeClass, kFtTime);
        gTimeClass.duplicate = timeDuplicate;
        gTimeClass.setKey = timeSetKey;
        gTimeClass.unsetKey = timeUnsetKey;
        gTimeClass.timeRange = timeRange;
        gTimeClass.nearestKeyTimes = noStops;
    }
    return animTrackMake(&gTimeClass, 0, out);
}
