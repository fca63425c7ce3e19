// Skeletons: the drags, panels, tools and drawing not built yet.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/skeletons.h"

#include "core/standins/standin.h"

VLX_WEAK void ikInitJointPresets() {}
VLX_WEAK int32_t ikJointApplyPreset(int32_t) {
    return 0;
}
VLX_WEAK int32_t ikSelectJointTool(int32_t) {
    return 0;
}
VLX_WEAK int32_t ikSelectBoneTool(int32_t) {
    return 0;
}
VLX_WEAK void ikSetEditedJoint(void*) {}
VLX_WEAK void ikReleaseEditedJoint(void*) {}
VLX_WEAK void* ikEditedJoint() {
    return nullptr;
}
VLX_WEAK int32_t ikJointDraw(void*, DrawContext*) {
    return 0;
}
VLX_WEAK int32_t ikNailDraw(void*, DrawContext*) {
    return 0;
}
VLX_WEAK int32_t ikEffectorDraw(void*, DrawContext*) {
    return 0;
}
VLX_WEAK int32_t ikBoneDraw(void*, DrawContext*) {
    return 0;
}
