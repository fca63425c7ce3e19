// 3D paint in a D3D view (see d3dpaint.cpp).
#pragma once

#include <cstdint>

struct DriverInstance;
struct PolyFace;
struct Polyhedron;

// Command 19: the faces rebuilt and their normals updated, then the colour
// step with the tiles uploaded as they are painted (paint mode 2), or 3D
// paint's bump step (mode 4); 0.
int32_t d3dPaint3dUpdate(Polyhedron* painted, void* paintData, DriverInstance* driver);
int32_t d3dBuildPaintTiles(void* paintData, Polyhedron* painted, DriverInstance* driver);
// The tile file read into the texture the face's material has for the
// driver's view, at the view's resolution: 0, -2 when it has none, -1 when
// the file cannot be used.
int32_t d3dLoadPaintTexture(DriverInstance* driver, Polyhedron* p, PolyFace* face, const char* tileFileName);
