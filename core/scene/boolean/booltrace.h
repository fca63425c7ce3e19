// Tracing the section curves: slits that share a face in A and a face in B
// are joined by new edges that split the faces along the intersection
// curve; when a curve closes, each surface is cut in two along it and a
// section record is kept. Every topology step is logged so that open
// curves, or the whole tracing, can be rolled back.
#pragma once
#include <cstdint>

struct Polyhedron;

// 0 when at least one curve closed, -1 when none did (or nothing was
// logged), -2 without memory or when the section records would overflow.
[[nodiscard]] int32_t boolTraceSections(Polyhedron* a, Polyhedron* b, int32_t op);
void boolRemoveSectionSlits(Polyhedron* a, Polyhedron* b);
void boolRollbackOpenSections(Polyhedron* a, Polyhedron* b);
void boolRollbackAllSections(Polyhedron* a, Polyhedron* b);
void boolShowFailedSections(Polyhedron* a);
[[nodiscard]] bool boolEndsShareFace(const Polyhedron* m, uint32_t h1, uint32_t h2);
[[nodiscard]] int32_t boolJoinSectionEnds(Polyhedron* m, uint32_t h1, uint32_t h2, int32_t side);
[[nodiscard]] int32_t boolCloseSectionEdge(Polyhedron* m, uint32_t h, int32_t side);
[[nodiscard]] int32_t boolLogTopologyOp(int32_t kind, int32_t side, uint32_t edge, uint32_t h1,
                                        uint32_t h2, uint32_t n1, uint32_t n2);
void boolFreeTopologyLog();
// Section record arrays for room records per operand; 0 or -2.
[[nodiscard]] int32_t boolAllocSectionRecords(uint32_t room);
void boolFreeSectionRecords();
void boolFreeFailedPoints();
