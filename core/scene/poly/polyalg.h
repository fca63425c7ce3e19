// Polygon algorithms over a polyhedron's face list: triangulation of one
// face with its holes, tessellation of a whole polyhedron, the wire edge
// strips, and the functions that orient faces.
#pragma once
#include <cstdint>

struct PolyFace;
struct Polyhedron;

// Triangles of running corner numbers (outline first, then each hole in
// order) into out, capacity in numbers; the count written. Triangles keep
// the face's winding; 0 when the face cannot be set up.
int16_t faceTriangulate(const PolyFace* f, const float* vertices, int32_t* out, int32_t capacity);
// The triangle count a face gives: n - 2 + the sum of (hole corners + 2).
[[nodiscard]] int32_t faceTriangleCount(const PolyFace* f);
// 0, or -1 when memory runs out (the polyhedron stays whole).
[[nodiscard]] int32_t polyhTessellate(Polyhedron* p);
[[nodiscard]] int32_t polyhTessellateTree(void* obj);
// Rebuilds the edge strips; on failure they are left empty.
void polyhBuildEdges(Polyhedron* p);
// polyhBuildEdges for a polyhedron whose faces come in pairs, each odd
// face the face before it reversed (its holes too): the same strips, the
// odd faces not walked (their edges are the even faces').
void polyhBuildEdgesPaired(Polyhedron* p);
void faceNewellNormal(float* out, const float* vertices, const PolyFace* f);
void faceChooseNormalCorners(const float* vertices, PolyFace* f);
// The same with the face's Newell normal given (faceNewellNormal's own
// figures, as that would work them out).
void faceChooseNormalCornersWithNormal(const float* vertices, PolyFace* f, const float* newell);
void faceOrientByNewell(const float* vertices, PolyFace* f);
void faceReverse(PolyFace* f);
[[nodiscard]] int32_t polyhPairCoincidentFaces(Polyhedron* p);
// The convexity test of a face (the hardware drivers ask whether it can be
// sent as one polygon): the normal from its three normal corners, the
// corners seen in the coordinate plane that drops the normal's largest
// component; 1 when every triple of consecutive corners turns the way of
// the normal (a zero turn fails), else 0.
int32_t geoPointInTriangle(const PolyFace* face, const float* vertices);
