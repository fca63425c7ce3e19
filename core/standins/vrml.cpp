// OLE and the world browser's scene switch: no OLE.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/vrml.h"

#include "core/standins/standin.h"

VLX_WEAK int32_t appSceneSwitching = 0;
VLX_WEAK int32_t oleLoad() {
    if (standinHooks.oleLoad) return standinHooks.oleLoad();
    return -1;
}
VLX_WEAK int32_t oleCoCreateInstance(const OleClassId* clsid, void* outer, uint32_t context,
                                     const OleClassId* iid, void** out) {
    if (standinHooks.oleCoCreateInstance)
        return standinHooks.oleCoCreateInstance(clsid, outer, context, iid, out);
    *out = nullptr;
    return static_cast<int32_t>(0x80040154u);  // class not registered
}
VLX_WEAK void oleUnload() {}
VLX_WEAK void soundPanelFromObject() {}
