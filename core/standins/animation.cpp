// Animation services not built yet: the active time as a plain value, no
// play range, no key indicator, no motion paths.
// Weak, so the subsystem's own definitions take their place.
#include "core/base/stateids.h"
#include "core/standins/animation.h"

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/scene/files/keptchunk.h"
#include "core/standins/standin.h"

VLX_WEAK PathMotionLink* pathMotionFirstFree(void*) {
    return nullptr;
}
VLX_WEAK void pathMotionEnsure(void*) {}
VLX_WEAK void pathDataUpdate(void*) {}
VLX_WEAK void animResolveTimeTracks(void*) {}
VLX_WEAK int32_t animCopyMotionTree(void*, void** out) {
    *out = nullptr;
    return errNotImplemented;
}
namespace {
// A path answers its name, axes and transform as every node does, so the
// path library can name its paths and give them tracks; the rest is the
// kept node's.
void* (*gKeptAspect)(void*, int16_t) = nullptr;
void* pathAspect(void* obj, int16_t code) {
    if (code == kAspectName || code == kAspectAxes || code == kAspectXform)
        return nodeAspectStandard(obj, code);
    return gKeptAspect(obj, code);
}
}  // namespace
VLX_WEAK int32_t pathCreate(void** out, void* parent) {
    int32_t rc = keptNodeCreate(out, 34);
    if (rc >= 0 && objClass(*out)->aspect != pathAspect) {
        gKeptAspect = objClass(*out)->aspect;
        objClass(*out)->aspect = pathAspect;
    }
    if (rc >= 0 && parent) rc = nodeAttachChild(parent, *out);
    if (rc < 0 && *out) (void)nodeDeleteAndClear(out);
    return rc;
}
VLX_WEAK void animPathTouch(void*) {}
VLX_WEAK void pathPanelLoad(void*) {}
VLX_WEAK int32_t pathDataSelectedKeyTime(void*, float*) {
    return 0;
}
VLX_WEAK void pathSetDrawMode(uint16_t value) {
    if (standinHooks.pathSetDrawMode) standinHooks.pathSetDrawMode(value);
}
