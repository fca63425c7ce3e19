// Weak stand-ins of the services navigation calls; see navsvc.h.
#include "core/standins/navsvc.h"

#include "core/view/view.h"

// Lets the navigation code link and run with inert answers: pointer results are null, the drag
// gives 0 and the rest do nothing. A non-weak definition elsewhere wins at link time without a
// duplicate-symbol error.
#define VLX_WEAK __attribute__((weak))

VLX_WEAK void infoRefreshObjectIfShown() {}
VLX_WEAK void infoShowTransform() {}
VLX_WEAK void* ikGetRootObject(void*) {
    return nullptr;
}
VLX_WEAK void* ikPickNail(void*, View*, int32_t, int32_t, uint32_t) {
    return nullptr;
}
VLX_WEAK uint32_t ikNailDrag(void*, ModelingTool*, int32_t, int32_t, uint32_t) {
    return 0;
}
VLX_WEAK void ikNailClick(void*, View*, int32_t, int32_t, uint32_t) {}
VLX_WEAK void* ikRemoveEffector(void*) {
    return nullptr;
}
VLX_WEAK void ikPushPoseUndo(void*, const TransformRecord*, void*) {}
// plastiform.cpp defines this and the next two weakly as well; the linker keeps one of each, so
// both sets must behave alike.
VLX_WEAK void plastiSolveStep(const float*, const Mx34*, uint16_t) {}
VLX_WEAK void plastiPushUndo(void*, int32_t) {}
VLX_WEAK void plastiRefreshMesh(void*) {}
VLX_WEAK void paint3dRefreshView() {}
VLX_WEAK void paint3dEndSession() {}
VLX_WEAK void peditTreeBeforeTransform(void*) {}
VLX_WEAK void peditTreeAfterTransform(void*, const TransformRecord*) {}
VLX_WEAK void animPathTouch(void*) {}
VLX_WEAK void physPanelFromObject(void*) {}
VLX_WEAK void physWindPanelFromObject(void*) {}
