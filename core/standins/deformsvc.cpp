// Point editing and the deformation tools as the meshes see them, before
// the tools exist: nothing is ever being edited, and no lattice is active
// in a tool.
#include "core/standins/deformsvc.h"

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
