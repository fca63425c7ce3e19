// The attach and detach tools: one pick starts or stops the deformation of
// an object by a standalone deformer's lattice, then the object tool comes
// back.
#pragma once

#include <cstdint>

struct ModelingTool;
struct ModelingToolDesc;

extern const ModelingToolDesc deformAttachToolDesc;
extern const ModelingToolDesc deformDetachToolDesc;

// 0 unless the current object can take part; with apply the tool is made
// current. 1 when available.
int32_t deformSelectAttachTool(int32_t apply);
int32_t deformSelectDetachTool(int32_t apply);
int32_t deformAttachToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t deformDetachToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t deformAttachToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t arg);
int32_t deformDetachToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t arg);
