// Least forms of the OLE services the scene calls; see vrmlsvc.h. Weak,
// so the module's own definitions take their place.
#include "core/standins/vrmlsvc.h"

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
