// The camera node (class 19, chunk "Came"): a viewpoint placed in the
// scene. It looks along its local +z with local +y up; its scale along z
// relative to y is its zoom, kept within 0.25..4. Cameras are numbered 0-7
// (shown modulo 8 as the digits 1-8 and in the names Camera1-Camera8).
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;

struct CameraNode {
    NodeHeader head;
    uint16_t number;
};

[[nodiscard]] int32_t cameraCreate(void** out);
// The lowest number free among the live scene's cameras, named and added.
[[nodiscard]] int32_t cameraCreateInScene();
void cameraPlaceLookAt(void* cam, const float* eye, const float* target);
int32_t cameraSerialize(void* obj, ChunkFile* f);
int32_t cameraApplyXform(void* obj, struct TransformRecord* rec);
int32_t cameraBBox(void* obj, const Mx34* m, BBox6* box);
int32_t cameraDraw(void* obj, struct DrawContext* req);
// The zoom rule of the glyph: a ratio clamped to 0.25..4.
[[nodiscard]] float cameraClampZoom(float r);
