// Face box trees, the Boolean engine's geometric tests and the inside test
// of a point against a closed polyhedron. Every test works within the one
// tolerance ε (BoolPrecision, boolstate.h): squared distances are compared
// with ε². Vertex, edge, half-edge and loop numbers are the half-edge
// tables'; a face is named by its outline loop. An edge's parameter t runs
// from 0 at the origin of its second half-edge to 1 at the origin of its
// first.
#pragma once
#include <cstdint>

struct Polyhedron;

// One record for tree nodes and items. count 0: an inner node whose list
// holds child nodes; -n: a leaf holding n items; above 0: an item, the
// face's loop number (its first link then chains a query result).
struct BoolBoxNode {
    BoolBoxNode* next;
    BoolBoxNode* first;
    float min[3];
    float max[3];
    int32_t count;
};

// Inserts every face outline's box (grown by ε) under root, which the
// caller zeroed and gave its box. Two trees at a time are built in flat
// tables, placed in one block, and get a flat copy that the queries on
// root read (an insert under root later sends them back to the tree); a
// third is built insert by insert. progress non-zero ticks the progress
// line with the loop number. 0, or -2 without memory (what was inserted
// stays until boolFreeBoxTree).
[[nodiscard]] int32_t boolBuildFaceBoxTree(const Polyhedron* p, BoolBoxNode* root, int32_t progress);
// Frees every node below root and its flat copy; root itself is the
// caller's and is zeroed apart from its box.
void boolFreeBoxTree(BoolBoxNode* root);
// -4 when p0 lies inside the polyhedron, -3 when outside, judged by the
// first face the segment p0 to p1 meets (none met: outside). The tree must
// be the polyhedron's. hit (may be null) gets the point where it met it.
[[nodiscard]] int32_t boolClassifyFace(const float* p0, const float* p1, const Polyhedron* n,
                                       BoolBoxNode* root, float* hit);
// Whether the two vertex boxes, grown by ε, overlap with positive volume;
// both trees of the engine state get the common box as their root box.
[[nodiscard]] bool boolBoxesOverlap(const Polyhedron* a, const Polyhedron* b);

// The steps of the tree. box: min x, y, z, max x, y, z.
[[nodiscard]] int32_t boolBoxTreeInsert(BoolBoxNode* node, const float* box, uint32_t face);
[[nodiscard]] int32_t boolBoxTreeSplit(BoolBoxNode* node);
void boolLoopBox(const Polyhedron* p, uint32_t firstHalf, float* min, float* max);
// The items whose boxes the segment meets, one per face in ascending face
// order, chained through their first links (null: none). The list is the
// engine state's and is replaced by the next query.
[[nodiscard]] BoolBoxNode* boolBoxTreeQuerySegment(BoolBoxNode* node, const float* p0,
                                                   const float* p1, const float* d);

// The geometric tests.
[[nodiscard]] bool boolPointsCoincide(const float* p, const float* q);
[[nodiscard]] bool boolPointOnSegment(const float* p, const float* a, const float* b, float* t,
                                      float* foot);
[[nodiscard]] bool boolSegmentsCross(const float* p0, const float* p1, const float* a,
                                     const float* b, float* t, float* point, float* u, float* foot);
// Over the outline and holes of face: 3 when p is a corner vertex (vertex
// set), else 2 when p lies on an edge (edge, t along it, foot), else 0.
[[nodiscard]] int32_t boolPointOnLoopBoundary(const float* p, const Polyhedron* m, uint32_t face,
                                              uint32_t* vertex, uint32_t* edge, float* t,
                                              float* foot);
// 3 when a corner vertex lies on the segment (t and foot along it), else 2
// when the segment crosses an edge (t and point along the segment, u and
// foot along the edge), else 0.
[[nodiscard]] int32_t boolSegmentHitsLoopBoundary(const float* p0, const float* p1,
                                                  const Polyhedron* m, uint32_t face,
                                                  uint32_t* vertex, uint32_t* edge, float* t,
                                                  float* point, float* u, float* foot);
[[nodiscard]] float boolPlaneDistance(const float* p, const float* n, float c);
// 0 when |value - reference| < tolerance, 1 above, -1 below.
[[nodiscard]] int32_t boolCompareEps(float value, float reference, float tolerance);
// The outward unit normal of the face of loop and its plane constant.
void boolFacePlane(const Polyhedron* p, uint32_t loop, float* n, float* c);
