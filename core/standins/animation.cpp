// Animation services not built yet: recorded time edits replayed after a
// load, the Deform tracks' key rotation.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/animation.h"

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/anim/anim_internal.h"
#include "core/standins/standin.h"

VLX_WEAK void animResolveTimeTracks(void*) {}
// The Deform tracks' key rotation, whole: every key's three values turned.
VLX_WEAK int32_t animRotateTrackKeys(AnimTrack* track, void*, const Mx34* m) {
    for (AnimSegment* s = track ? segFirst(track) : nullptr; s; s = segNext(s))
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
            mxRotateVec3f(frameFloats(k), frameFloats(k), m);
    return 0;
}
VLX_WEAK int32_t animJointTrackUpdate(void*) {
    return 0;
}
