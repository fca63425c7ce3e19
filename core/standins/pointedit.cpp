// Point editing: nothing is ever being point-edited, no record carries a
// sweep.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/pointedit.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/standins/standin.h"

VLX_WEAK const uint8_t* peditGetVertexMarks(void*, uint32_t* count) {
    *count = 0;
    return nullptr;
}
VLX_WEAK const int32_t* peditGetDrawEdges(void*) {
    return nullptr;
}
VLX_WEAK void peditTreeBeforeTransform(void*) {}
VLX_WEAK void peditTreeAfterTransform(void*, const TransformRecord*) {}
VLX_WEAK void peditResetNumericEntry() {}
// Without point editing no record carries a sweep's animation.
VLX_WEAK void* peditFindAnimatedRecord(void*) {
    return nullptr;
}
VLX_WEAK float peditRecordCurrentFrame(void*) {
    return 0;
}
VLX_WEAK void peditRebuildAnimatedTree(void*) {}
