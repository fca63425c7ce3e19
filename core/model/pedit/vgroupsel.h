// Selections held by the last vertex group of a point-edit record: picked
// faces, holes and face sets with their boundaries, paths of vertices and
// the regions grown from them, and the frame (centre and axes) of a group.
// The pick steps of the point-edit tool and the selection undo call these
// on a PeditOpContext bound to the record.
#pragma once
#include <cstdint>

struct PeditOpContext;
struct PeditRecord;
struct Polyhedron;
struct VertexGroup;

// Faces.
// Fills the last group from its face (kind 64, the loop with its holes) or
// its second loop (kind 128). 0, or -1 (face field cleared, marks restored).
int32_t vgroupTraceFace(PeditOpContext* ctx);
// Adds a face (loop with holes) to the last group; loop 0 only rebuilds the
// lists from the face set. 1 when it touched no other face selection, 0
// after building a face set, -1 on failure.
int32_t vgroupAddFace(PeditOpContext* ctx, uint32_t loop);
// Floods the vertices enclosed by the last group's boundary from vertex
// (entered along half-edge from, kMeshNone for none), appending each one
// taken in at *cursor. side: -1 while undecided, then 0 or 1. 1 ok, 0 when
// it reaches another group or the side cannot be decided.
int32_t vgroupFloodFrom(PeditRecord* rec, uint32_t vertex, uint32_t from, uint32_t** cursor,
                        int32_t* side);
// At a boundary vertex of the group: 1 or 0 by the side of the boundary the
// neighbour from lies on; -1 when the vertex has not two boundary edges or
// from is on the boundary.
int32_t vgroupBoundarySide(const Polyhedron* p, const VertexGroup* g, uint32_t vertex,
                           uint32_t from);
// With room for two entries per group vertex: the entry before out becomes
// -2 and every vertex follows as a one-vertex strip. The new end.
int32_t* vgroupAppendPointStrips(const VertexGroup* g, int32_t* out, uint32_t room);
// The last group's frame into its axes and the record's; 1, or 0 without a
// group or memory.
int32_t vgroupUpdateFrame(PeditRecord* rec);

// Paths and regions.
int32_t vgroupPathAddVertex(PeditOpContext* ctx);
int32_t vgroupPathDropVertex(PeditOpContext* ctx);
int32_t vgroupPathReopen(PeditOpContext* ctx);
// Grows the region on the picked side of a closed path or of the group's
// plane, from a vertex (edge < 0) or from the free end of an edge. 0, -1.
int32_t vgroupGrowRegion(PeditOpContext* ctx, uint32_t vertex, int32_t edge);
// The stretches of the edge strips that lie in the last group. The end of
// the output, or null when the capacity runs out.
int32_t* vgroupRegionBoundary(PeditOpContext* ctx, int32_t* output, uint32_t capacity);
