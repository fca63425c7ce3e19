// What the PlastiForm files share beyond plasti.h.
#pragma once

#include <cstdint>

struct TransformRecord;

// The apply-transform slot of the tool tag.
int32_t plastiToolTagXform(void* tag, TransformRecord* xf);
// Frees the undo snapshot of the active object.
void plastiFreeSnapshot();
