// Weak stand-ins of the scene node module; see scenelink.h.
#include "core/base/scenelink.h"

#include "core/base/err.h"
#include "core/base/node.h"

__attribute__((weak)) void* sceneGetCurrent() {
    return nullptr;
}

__attribute__((weak)) int32_t sceneInsert(void* scene, void* obj, uint32_t flags) {
    if (nodeGetClassId(scene) != kClassScene) return errBadInput;
    if (!(flags & 1)) return errNotImplemented;  // the scene store comes with the scene node
    return nodeAttachChild(scene, obj);
}

__attribute__((weak)) int32_t groupCreate(void** out) {
    *out = nullptr;
    return errNotImplemented;
}

__attribute__((weak)) int32_t boundsCreate(void** out, void* owner) {
    (void)owner;
    *out = nullptr;
    return errNotImplemented;
}

__attribute__((weak)) int32_t boundsSet(void* bounds, const float* corners) {
    (void)bounds;
    (void)corners;
    return errBadInput;
}
