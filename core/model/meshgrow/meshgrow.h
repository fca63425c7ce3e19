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

struct MeshEditRecord;
struct VertexGroup;

// Edit snapshots. An operation first takes a MeshEditRecord
// (meshEditRecAdd), which becomes the polyhedron's first, and fills in the
// counts it starts from; operations in passes store the edge count at the
// start of pass p in passEdgeCount[p] and raise passCount. New edge strips
// go in front of the old ones, so the old entries are always the tail.

// Returns the tables to the first record's counts: the newer edges are
// removed newest first by the inverse that fits each (a split edge is
// joined back and its vertex removed, a spur goes with its tip, an edge
// within one loop makes a ring again, one between two loops merges them),
// the new strips are dropped and the arrays shrunk. The record stays with
// its pass count cleared; notify-changed (2) goes out when an edge went.
void meshRollback(Polyhedron* p);
// Trims one vertex group to its first record and the polyhedron's first
// record: face count, edge list, vertex list (dropped vertices get the
// free mark) and draw list.
void vgroupRollback(PeditRecord* rec, VertexGroup* group);
// The three undo steps of a sweep, each from the polyhedron's first
// record, which is then unlinked and freed. Nothing happens without one.
void sweepUndoStep(Polyhedron* p, int32_t restoreUv);
void sweepUndoTip(Polyhedron* p);
void sweepUndoRingJoin(Polyhedron* p);

// The group's own lists.
void vgroupClearLists(VertexGroup* group);
[[nodiscard]] MeshEditRecord* vgroupEditRecFirst(VertexGroup* group);
// A zeroed record at the head of the group's list; -1 without memory.
[[nodiscard]] int32_t vgroupEditRecAdd(VertexGroup* group, MeshEditRecord** out);
