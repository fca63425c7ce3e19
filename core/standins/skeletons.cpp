// Skeletons: no joints, nails or bones act.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/skeletons.h"

#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/standins/standin.h"

VLX_WEAK void* ikGetNailedObject(void*) {
    return nullptr;
}
VLX_WEAK void ikRelinkAfterLoad(void*) {}
VLX_WEAK int32_t ikJointCreate(void** out) {
    return keptNodeCreate(out, 51);
}
VLX_WEAK int32_t ikNailCreate(void** out) {
    return keptNodeCreate(out, 53);
}
VLX_WEAK int32_t ikBoneCreate(void** out) {
    return keptNodeCreate(out, 50);
}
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
VLX_WEAK void ikInitJointPresets() {}
VLX_WEAK void ikSplitHierarchyCommand(int32_t) {}
VLX_WEAK int32_t ikJointApplyPreset(int32_t) {
    return 0;
}
VLX_WEAK int32_t ikJointTransform(void*, const Mx34*) {
    return 0;
}
VLX_WEAK int32_t ikSelectJointTool(int32_t) {
    return 0;
}
VLX_WEAK int32_t ikSelectBoneTool(int32_t) {
    return 0;
}
