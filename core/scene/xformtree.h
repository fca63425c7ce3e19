// Transform records handed to a tree: each visited node applies the record
// through its own applyXform slot, so every class moves in its own way.
#pragma once

#include <cstdint>

struct TransformRecord;

// Calls each visited node's applyXform slot; 1.
int32_t nodeApplyXformTree(void* root, TransformRecord* r, uint32_t mode);
// The same with the record's inverse; 0 when the record does not move or
// has no inverse, else 1.
int32_t nodeApplyXformInverseTree(void* root, TransformRecord* r, uint32_t mode);
// Moves a top-level object's tree so that its axes become the default
// axes; 1 when there was a move, rotation or scale.
int32_t nodeResetAxes(void* obj, TransformRecord* r);
void axesResetTransform(void* axesNode);
