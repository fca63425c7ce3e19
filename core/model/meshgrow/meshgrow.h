// Room in a polyhedron's half-edge tables before an edit adds records.
// The test compares the requested count with the current count, not with
// an allocated capacity, so every call that grows reallocates to exactly
// the requested size; callers size a whole operation up front and call
// each function once. Counts are never changed here: the operators raise
// them as they append. On failure the tracked heap has told the user, the
// arrays grown so far in that call stay grown and null comes back.
#pragma once
#include <cstdint>

struct MeshEdge;
struct MeshLoop;
struct PeditRecord;
struct Polyhedron;

// Vertex links and positions to n, texture vertices to uvCount (only when
// the polyhedron has them); the record's owner and mark arrays to n (new
// owners null, new marks 0xFF). The vertex-link array, or null.
[[nodiscard]] uint32_t* meshGrowVertices(PeditRecord* rec, Polyhedron* p, uint32_t n,
                                         uint32_t uvCount);
// Edges to n records and half-edges to 2n. The edge array, or null.
[[nodiscard]] MeshEdge* meshGrowEdges(Polyhedron* p, uint32_t n);
// Loops to n + 1 records (record 0 unused). The loop array, or null.
[[nodiscard]] MeshLoop* meshGrowFaces(Polyhedron* p, uint32_t n);
