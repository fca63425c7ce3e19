// Least forms of the animation services the scene calls; see animsvc.h.
// Weak, so the engine's own definitions take their place.
#include "core/anim/scenesvc/animsvc.h"

#include "core/base/err.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t animGetPositionBase(void*, float*) {
    return 0;
}
VLX_WEAK int32_t animGetOrientationBase(void*, float*) {
    return 0;
}
VLX_WEAK int32_t animGetScaleBase(void*, Mx34*) {
    return 0;
}
VLX_WEAK float animGetConeAngle(void*) {
    return 0;
}
VLX_WEAK int32_t animCreateScript(void*) {
    return 0;
}
VLX_WEAK void animRuxEditorReset() {}
VLX_WEAK void animResolveTimeTracks(void*) {}
VLX_WEAK void animTakeMissingFiles(char**) {}
VLX_WEAK int32_t animCopyMotionTree(void*, void** out) {
    *out = nullptr;
    return errNotImplemented;
}
VLX_WEAK void animBakeTransform(void*) {}
VLX_WEAK int32_t animParentsAreEmpty(void*) {
    return 1;
}
VLX_WEAK void animCaptureBase(void*) {}
