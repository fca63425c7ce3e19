// The D3D driver's drawing slots: polyhedra through the face cache and the
// face emitter, the grid, lines and points, the pen; and its texture cache.
#pragma once

#include <cstdint>

#include "core/view/view.h"

// Sets the drawing and texture slots of a D3D driver.
void d3dFillDrawSlots(DriverSlots* slots);
// Frees the driver's cached textures and forgets the scene's handles for
// its view.
void d3dFreeTextureCache(DriverInstance* driver);
int32_t d3dDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* polyhedron);
// Slot 9: the polyhedron with the texture its first material holds for the
// view, blended over it; the vertex count, or 0.
int32_t d3dDrawTexturedFaces(DrawContext* ctx, void*, void* polyhedron);
int32_t d3dDrawPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* polyhedron);
struct Polyhedron;
// Single faces: 0, or -2 when memory runs out.
int32_t d3dDrawOneFace(Polyhedron* p, int32_t face, DriverInstance* driver);
int32_t d3dDrawMaskedFaces(Polyhedron* p, const uint8_t* mask, DriverInstance* driver);
int32_t d3dDrawGrid(DriverInstance* driver, EyeNode* eye, GridSettings* grid, IRect* limit);
