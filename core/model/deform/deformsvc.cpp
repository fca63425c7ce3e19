// Point editing and deformation as the meshes see them, before the module
// that owns them: nothing is ever being edited or deformed.
#include "core/model/deform/deformsvc.h"

const uint8_t* peditGetVertexMarks(void*, uint32_t* count) {
    *count = 0;
    return nullptr;
}
const int32_t* peditGetDrawEdges(void*) {
    return nullptr;
}
const int32_t* deformGetDrawEdges(void*) {
    return nullptr;
}
int32_t deformIsActiveOn(void*) {
    return 0;
}
void deformSuspendTree(void*) {}
void deformResumeTree(void*) {}
