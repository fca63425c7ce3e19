// Least forms of the metaball, PlastiForm and 3D-paint services the scene
// calls; see specialsvc.h. Weak, so the modules' own take their place.
#include "core/standins/specialsvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void paint3dAbortSession() {}
VLX_WEAK void plastiFreeAll() {}
VLX_WEAK void* plastiFindObject(void*) {
    return nullptr;
}
VLX_WEAK void* plastiWorkingShape(void*) {
    return nullptr;
}
VLX_WEAK int32_t plastiIsBodyOrShape(void*, void*) {
    return 0;
}
VLX_WEAK int32_t plastiRemove(void*) {
    return 1;
}
VLX_WEAK void paint3dRelinkAfterLoad(void*) {}
VLX_WEAK void mbRebuildAfterLoad(void*) {}
VLX_WEAK int32_t plastiRebuildAfterLoad(void*) {
    return 0;
}
VLX_WEAK void plastiPanelFromObject(void*) {}
