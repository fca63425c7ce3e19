// The axes node (class 7): shows an object's own coordinate axes as a
// glyph of three labelled lines; selected on its own, moving or rotating it
// moves or rotates the object's axes instead of the object. Node flag 2
// means it follows the axes of its parent.
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;

struct AxesNode {
    NodeHeader head;  // the name word is unused: the name is always "(Axes)"
    Mx34 glyph;
    uint16_t nameNumber;
};

[[nodiscard]] int32_t axesCreate(void** out);
void axesSetSize(void* axes, float size);
void axesFitToBox(void* axes, const BBox6* box);
int32_t axesEditCurrent(int32_t doIt);
int32_t axesCenterOnObject();
void axesDraw(struct DrawContext* req, const float* axes, const float* lengths);
int32_t axesSerialize(void* obj, ChunkFile* f);
int32_t axesApplyXform(void* obj, struct TransformRecord* rec);
// The axes and transform blocks of an object's chunk: written with the
// animation's base position, orientation and scale, read into the node
// head. rc is the chunk's result so far (nothing is done when negative);
// the new result.
[[nodiscard]] int32_t axesIoPlacement(void* obj, ChunkFile* f, int32_t write, int32_t rc);
