// Least forms of the animation services whose Parts are not built yet:
// the active time and play control (kept as a plain value: no evaluation,
// no redraw, no play range), the key indicator and the key-frame editor
// calls (nothing to tell), the replay of recorded time edits (none) and
// the object-animation copy of a hierarchy (not available). Weak, so the
// real definitions take their place.
#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/statevars.h"

#define VLX_WEAK __attribute__((weak))

namespace {
float gActiveTime = 0;
}  // namespace

VLX_WEAK float animGetActiveTime() {
    return gActiveTime;
}
VLX_WEAK int32_t animSetActiveTime(float time, int32_t) {
    gActiveTime = time < 0 ? 0 : time;
    (void)svSet(47, static_cast<uint16_t>(gActiveTime + 0.5f));
    return 0;
}
VLX_WEAK void animSyncTimeToObject(void*, uint32_t) {}
VLX_WEAK void animExtendPlayRange(float) {}
VLX_WEAK void animUpdateKeyIndicator() {}
VLX_WEAK int32_t animRuxEditorRefresh(void*) {
    return 0;
}
VLX_WEAK int32_t animRuxEditorReset() {
    return 0;
}
VLX_WEAK void animResolveTimeTracks(void*) {}
VLX_WEAK int32_t animCopyMotionTree(void*, void** out) {
    *out = nullptr;
    return errNotImplemented;
}
