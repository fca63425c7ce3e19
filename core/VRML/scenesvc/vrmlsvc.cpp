// Least forms of the world-reader and OLE services the scene calls; see
// vrmlsvc.h. Weak, so the modules' own definitions take their place.
#include "core/VRML/scenesvc/vrmlsvc.h"

#include "core/base/node.h"
#include "core/scene/nodes/nodemove.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t oleLoad() {
    return -1;
}
VLX_WEAK int32_t oleCoCreateInstance(const OleClassId*, void*, uint32_t, const OleClassId*,
                                     void** out) {
    *out = nullptr;
    return static_cast<int32_t>(0x80040154u);  // class not registered
}
VLX_WEAK void oleUnload() {}

namespace {
void* firstAnchor(void* obj, uint32_t inlineBit) {
    for (void* c = nodeFindChild(obj, kClassUrlAnchor); c;
         c = nodeNextOfClass(c, kClassUrlAnchor)) {
        if ((static_cast<UrlAnchor*>(c)->urlFlags & kUrlInline) == inlineBit) return c;
    }
    return nullptr;
}
}  // namespace

VLX_WEAK void* VRMLObjectFirstInline(void* obj) {
    return obj ? firstAnchor(obj, kUrlInline) : nullptr;
}
VLX_WEAK void* VRMLObjectFirstAnchor(void* obj) {
    return obj ? firstAnchor(obj, 0) : nullptr;
}
VLX_WEAK void VRMLInlineLoadNow(void*, void*) {}
VLX_WEAK int32_t VRMLInlineIsLoaded(void*) {
    return 0;
}
VLX_WEAK void VRMLInlinePlace(void*, void*) {}
VLX_WEAK void VRMLInlineRelease(void** holder, int32_t) {
    if (holder) *holder = nullptr;
}
