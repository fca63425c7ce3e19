// Face repair ("Try to fix bad geometry"): every face becomes a simple
// polygon whose holes lie inside it. A self-crossing outer loop is split
// into two faces at the crossing, a self-crossing hole into two holes, and
// a hole that crosses its face's outer loop is merged into the outer loop.
// Each new crossing vertex is also put into the neighbouring faces along
// the two crossing edges. Faces flagged kFacePaired are left alone.
#pragma once
#include <cstdint>

struct FaceCorner;
struct PolyFace;
struct PolyHole;
struct Polyhedron;

// A loop seen in its face's projection plane, with what the crossing tests
// found: the start corners of the two crossing edges and the parameter on
// the first (the weight of its start corner).
struct Loop2d {
    float* xy;  // 2 per corner
    int32_t count;
    int32_t first;
    float t;
    int32_t second;
};

// The coordinate the face's plane drops: 0 x (project to (y, z)), 1 y
// ((z, x)), 2 z ((x, y)).
[[nodiscard]] int32_t polyopFaceAxis(const PolyFace* face, const float* vertices);
// The face's outer loop, or the hole, projected; null without memory.
[[nodiscard]] Loop2d* polyopProjectLoop(const PolyFace* face, const float* vertices,
                                        const PolyHole* hole);
void polyopFreeLoop2d(Loop2d* loop);
// The first crossing of two non-adjacent edges of the loop.
bool polyopLoopSelfCross(Loop2d* loop);
// The first crossing of an outer edge with a hole edge; the outer loop
// takes the results (second: the hole edge's start corner).
bool polyopLoopsCross(Loop2d* outer, const Loop2d* hole);

// The point a x t + b x (1 - t) as a new vertex when a and b differ, else
// a's vertex; the same for the texture vertex. 0 or errNoMemory.
int32_t polyopSplitEdgePoint(Polyhedron* poly, const FaceCorner* a, const FaceCorner* b, float t,
                             uint32_t* vertex, uint32_t* uv);
// Loops are a corner array and its count. The loop between the crossing
// edges i and j moves to the new loop (X first); X takes its place.
int32_t polyopSplitLoop(FaceCorner** corners, int16_t* count, int32_t i, int32_t j,
                        const FaceCorner* x, FaceCorner** newCorners, int16_t* newCount);
// The hole enters the loop after corner i through X, from its corner j+1
// round to j and back through X.
int32_t polyopMergeHoleAt(FaceCorner** corners, int16_t* count, int32_t i, const PolyHole* hole,
                          int32_t j, const FaceCorner* x);
// X after the first corner of every loop of every face whose edge runs
// between va and vb (either way).
int32_t polyopInsertEdgeVertex(Polyhedron* poly, uint32_t va, uint32_t vb, const FaceCorner* x);
int32_t polyopSplitCrossedHoles(Polyhedron* poly, PolyFace* face, bool* changed);
// Whether the point lies inside the face's outer loop, in its plane.
bool polyopPointInLoop(const float* vertices, const PolyFace* face, const float* point);
// The holes of a (split into a and b) go to the face whose outer loop
// holds them. 0 or errNoMemory (the holes not given away are freed).
int32_t polyopRedistributeHoles(const float* vertices, PolyFace* a, PolyFace* b);
// Repairs every face; 0 or errNoMemory (the faces repaired so far stay so).
int32_t polyopMergeFaceHoles(Polyhedron* poly);
