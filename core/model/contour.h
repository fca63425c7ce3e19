// Contour lists: the one representation of flat outlines. Closed loops of
// 2-D points (x right, y up, seen from +z); outlines run clockwise, holes
// counter-clockwise. Lists are combined by union, difference or
// intersection, built into flat two-sided polyhedra and read back from
// them. Every comparison is exact: there is no tolerance except the
// flatness test of reading a polyhedron.
//
// Points and contours are allocated one by one (memCalloc) and freed with
// memFree. A list belongs to whoever holds its head; contourBoolean and
// contourListToPolyh consume their input lists and clear the heads.
#pragma once

#include <cstdint>

struct Polyhedron;
struct PolyFace;
struct MaterialNode;

struct ContourPoint {
    ContourPoint* next;  // circular, or null at the end while a loop is built
    float x, y;
    ContourPoint* twin;  // the crossing point in the other operand of a Boolean
    int32_t index;       // vertex number while building, visited mark in a Boolean
};

struct Contour {
    Contour* next;
    ContourPoint* first;  // never null
    int32_t holeCount;    // after contourListNest: the holes following an outline
};

inline constexpr int16_t kContourUnion = 0;
inline constexpr int16_t kContourDifference = 1;  // the first list minus the second
inline constexpr int16_t kContourIntersection = 2;

// Frees a chain of points until it ends or comes back to its first point.
void contourPointsFree(ContourPoint* first);
void contourListFree(Contour* list);
// New contour with the same coordinates in the same order (circular when
// the source is); null without memory.
[[nodiscard]] Contour* contourCopy(const Contour* c);
// Reverses the point order; a circular loop's former last point becomes
// first; an open chain becomes the reversed open chain.
void contourReverse(Contour* c);
void contourListReverse(Contour* list);
void contourCloseLoop(ContourPoint* first);
void contourListCloseLoops(Contour* list);
// 1 when the turn angles at all points add up to a negative value.
[[nodiscard]] int16_t contourIsCounterClockwise(const Contour* c);
void contourMakeClockwise(Contour* c);
// 1 when the point (x, y) lies inside the loop (the angle sum exceeds pi).
[[nodiscard]] int16_t contourContainsPoint(const Contour* c, const float* xy);
// Count from 1 (start non-zero) or 0: each contour containing the point
// takes 1 away when counter-clockwise and adds 1 otherwise; 1 when above 0.
[[nodiscard]] int16_t contourListCoversPoint(const Contour* list, const float* xy, int16_t start);
// Every contour clockwise at an even nesting depth, counter-clockwise at an
// odd one.
void contourListOrient(Contour* list);
// Rebuilds the list as outlines each followed by its holes; frees what does
// not fit; the number of outlines.
int32_t contourListNest(Contour** head);
// Pushes the face's outer loop and its holes (in order) at the front of the
// list; 0, or -2 without memory (a partly built open contour stays in front).
[[nodiscard]] int32_t contourListAddFace(Contour** head, const PolyFace* face,
                                         const float* vertices);
// The contours of all flat polyhedra of the subtree (their fronts, facing
// -z), or null when one of them is not flat or gives none.
[[nodiscard]] Contour* contoursFromTree(void* node);
// The flat two-sided polyhedron of the list (two faces per outline, holes
// in them), centred on centre (null: the mean of the points), with the
// material (null: one made from the material editor). 0 with a null output
// when no outline remains; -1 on failure. The list is consumed.
[[nodiscard]] int32_t contourListToPolyh(Polyhedron** out, Contour** head, const float* centre,
                                         MaterialNode* material);
// Replaces the first list by first (op) second and consumes the second;
// 0, or -1 with both heads null.
[[nodiscard]] int32_t contourBoolean(Contour** first, int16_t op, Contour** second);
// 1 when the segment p-q crosses (or touches) an edge of the chain from
// start to stop, edges ending at p or q aside.
[[nodiscard]] int16_t contourChainCrosses(const ContourPoint* start, const ContourPoint* stop,
                                          const ContourPoint* p, const ContourPoint* q);
