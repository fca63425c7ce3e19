// Least forms of the services of other subsystems; see animdeps.h. Weak,
// so the subsystems' own definitions take their place.
#include "core/standins/animdeps.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void* ikGetNailedObject(void*) {
    return nullptr;
}
VLX_WEAK int32_t physIsSimulated(void*) {
    return 0;
}
VLX_WEAK int32_t mbPolygonize(void*, void**, int32_t) {
    return 0;
}
VLX_WEAK PathMotionLink* pathMotionFirstFree(void*) {
    return nullptr;
}
VLX_WEAK void pathMotionEnsure(void*) {}
VLX_WEAK void pathDataUpdate(void*) {}
VLX_WEAK void lightPanelFromCurrobj() {}
VLX_WEAK void* plugFindByName(const char*) {
    return nullptr;
}
VLX_WEAK void plugFilterNodeToState(void*) {}
VLX_WEAK int32_t extAttrOnTrackCreate(int32_t, void*) {
    return 0;
}
VLX_WEAK int32_t extAttrOnRefresh(int32_t, void*) {
    return 0;
}
VLX_WEAK int32_t extAttrOnSetKey(int32_t, void*, float) {
    return 0;
}
VLX_WEAK int32_t extAttrOnUnsetKey(int32_t, void*, float) {
    return 0;
}
VLX_WEAK int32_t extAttrOnApply(int32_t, void*, float) {
    return 0;
}
