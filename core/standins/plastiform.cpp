// PlastiForm: no bodies, no shapes, nothing to solve.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/plastiform.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/files/keptchunk.h"
#include "core/standins/standin.h"

// Creators hand out kept nodes of classes 46, 56 and 57; the remaining calls touch nothing and
// answer null, 0 or, for plastiRemove, 1. The same creators are weak in foreignkinds.cpp with the
// same numbers, and the linker may keep either copy, so a number must change in both.
VLX_WEAK int32_t plastiCreate(void** out) {
    return keptNodeCreate(out, 46);
}
VLX_WEAK int32_t plastiBodyTagCreate(void** out) {
    return keptNodeCreate(out, 56);
}
VLX_WEAK int32_t plastiToolTagCreate(void** out) {
    return keptNodeCreate(out, 57);
}
VLX_WEAK void plastiSolveStep(const float*, const Mx34*, uint16_t) {}
VLX_WEAK void plastiPushUndo(void*, int32_t) {}
VLX_WEAK void plastiRefreshMesh(void*) {}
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
// Answers 1 although nothing is removed, unlike the zero results around it.
VLX_WEAK int32_t plastiRemove(void*) {
    return 1;
}
VLX_WEAK int32_t plastiRebuildAfterLoad(void*) {
    return 0;
}
VLX_WEAK void plastiPanelFromObject(void*) {}
VLX_WEAK void plastiPanelRefresh() {}
VLX_WEAK void plastiPanelReset() {}
