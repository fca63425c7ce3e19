// Weak stand-ins of point editing and the object tools the shell calls (see
// neighbours.h): no numeric entry to reset, no group or glue tool, no UV
// projection; palette records are tracked blocks.
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void peditResetNumericEntry() {}
// Without point editing no record carries a sweep's animation.
VLX_WEAK void* peditFindAnimatedRecord(void*) {
    return nullptr;
}
VLX_WEAK void selGroupRemoveCurrobj(int32_t) {}
VLX_WEAK void glueSelectTool(int32_t) {}
VLX_WEAK void uvprojApplyCurrobj() {}
VLX_WEAK void drawtoolCommand(uint16_t) {}
// No object tool, paint or mesh operation exists yet: selecting one does
// nothing, operations change nothing and give no result.
VLX_WEAK void paintSelectReplaceTool(int32_t) {}
VLX_WEAK void uvprojSelectTool(int32_t) {}
VLX_WEAK void mrecSelectTool(int32_t) {}
VLX_WEAK void facetoolSelectFaceSelect(int32_t) {}
VLX_WEAK void paintSelectVertexTool(int32_t) {}
VLX_WEAK void paintSelectFaceTool(int32_t) {}
VLX_WEAK void paintSelectInspectTool(int32_t) {}
VLX_WEAK void dimsSelectTool(int32_t) {}
VLX_WEAK int32_t paintObjectTree(void*, MaterialNode*) {
    return 0;
}
VLX_WEAK void selPushEraseUndo() {}
VLX_WEAK void objcmdMirror() {}
VLX_WEAK void objcmdPushMirrorUndo(void*) {}
VLX_WEAK void* contoursFromTree(void*) {
    return nullptr;
}
VLX_WEAK void contourListOrient(void*) {}
VLX_WEAK void* contourListToPolyh(void*) {
    return nullptr;
}
VLX_WEAK void* polyopSplitParts(void*) {
    return nullptr;
}
VLX_WEAK void subdivDivideObject(void*) {}
VLX_WEAK int32_t polyhFlipNormalsTree(void*) {
    return 0;
}
VLX_WEAK int32_t polyopReduce(void*) {
    return 0;
}
VLX_WEAK int32_t polyopMergeFaceHoles(Polyhedron*) {
    return 0;
}
VLX_WEAK int32_t faceSelDestroy(void*) {
    return 0;
}
VLX_WEAK int32_t mbCommand(int32_t) {
    return 1;
}

VLX_WEAK int32_t palAlloc(int32_t count, LOGPALETTE** out) {
    *out = nullptr;
    if (count < 1) count = 1;
    size_t size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count - 1);
    *out = static_cast<LOGPALETTE*>(memCalloc(size));
    return *out ? 0 : errNoMemory;
}
VLX_WEAK void palFree(LOGPALETTE* record) {
    memFree(record);
}
