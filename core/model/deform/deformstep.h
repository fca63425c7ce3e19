// Lattice point steps of the deformation record: the selected control
// points of its lattice move by a transform step (and the second selection
// by its inverse), in lattice-local coordinates through the lattice's
// transform and its inverse.
#pragma once

#include <cstdint>

struct TransformRecord;

// 0; nothing without a parent lattice or a move in the step.
int32_t deformRecApplyXform(void* deformRecord, const TransformRecord* r);
// The record's centre becomes the middle of its main selection (world). 0.
int32_t deformRecUpdateCenter(void* deformRecord);
