// The Sculpt Surface tool (tool 0x8a): a click on an object's surface puts
// a small surface-patch lattice on the clicked point, turned to the surface
// normal and fitted in thickness to the connected part of the surface
// under it; its control points are then dragged as with the Deform Object
// tool, and a handle cross moves, turns and scales the patch along the
// surface. With animated point editing a patch that goes away is first
// baked into vertex keys of the object.
#pragma once

#include <cstdint>

struct Lattice;
struct ModelingTool;
struct ModelingToolDesc;
struct Mx34;
struct Polyhedron;
struct View;

extern const ModelingToolDesc sculptToolDesc;

// With apply the tool is made current. Always 1.
uint32_t sculptSelectTool(int32_t apply);
int32_t sculptToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t sculptToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t arg);

// Fits the patch to the surface connected to the face: the vertices the
// flood from the face reaches are marked affected and the patch's
// thickness is made to span them. -1 without a link from the object to
// the patch, else 0.
int32_t sculptFitPatch(void* object, uint32_t face, Lattice* patch);

// The normal at a face's corner vertex: the mean of the face normals
// round the vertex, or the face's own when they cancel out. Object space.
void sculptVertexNormal(Polyhedron* p, uint32_t face, uint32_t vertex, float* normal);
// Where a face pick hit the object (the hit at distance along +Z of the
// ray frame, rayToWorld its inverse) and the normal there, both in world
// space. 0, or -1 for a face that is not there.
int32_t sculptSurfacePoint(Polyhedron* p, uint32_t face, const Mx34* rayToWorld, float distance,
                           float* point, float* normal);
// The patch's x and y directions on a surface of the unit normal.
void sculptPatchAxes(const float* normal, float* x, float* y);

// Places a patch at the clicked point of the current object; 1 when one
// was placed (or moved there).
uint32_t sculptPlacePatch(View* view, int32_t x, int32_t y, uint32_t flags);
// A record handle or a handle of the patch's cross under the click sets
// the drag mode that belongs to it; 1 on a hit.
uint32_t sculptToolPickHandle(View* view, int32_t x, int32_t y, uint32_t flags);
// The handle code (16 an end point, 2 the centre, 4 the x bar, 8 the y
// bar) under the cursor, also kept as the patch's picked handle; 0 none or
// while the scope handles are not shown.
uint16_t deformPickHandleCross(Lattice* patch, View* view, int32_t x, int32_t y, uint32_t flags);

// Handle drags of the patch: a move slides it along the surface, a
// rotation or scale changes it in place.
struct SculptHandleDrag;
void sculptBeginHandleDrag(SculptHandleDrag* d, View* view);
int32_t sculptHandleDragStep(void* drag, int32_t dx, int32_t dy, uint32_t keys);
void sculptEndHandleDrag(SculptHandleDrag* d);

// The patch's Deform keys turned into Vertex keys of the object.
void sculptBakeKeys(void* object, Lattice* patch);
// Every surface deformation of the tree baked into vertex keys.
void sculptBakeTree(void* tree);
// 1 when the object has a vertex key on a vertex the edited patch affects.
[[nodiscard]] uint32_t sculptHasVertexKeys(void* object);
