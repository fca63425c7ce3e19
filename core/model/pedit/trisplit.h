// Dynamic subdivision to triangles: after a point-edit move, a face that a
// moved vertex has left the plane of is split by diagonals from that
// vertex, so that the vertex ends up at the tip of flat triangles.
#pragma once
#include <cstdint>

struct PeditOpContext;
struct PeditRecord;

// Around every vertex of every group of the record: 1 (also without edges),
// 0 after rolling the tables back.
int32_t trisplitSelection(PeditRecord* rec);
// The faces around one vertex, from the outgoing half-edge first turning to
// last (first = last: the whole ring); limit: a second moved vertex's
// half-edge, or -1. 1, or 0 on failure.
int32_t trisplitAroundVertex(PeditRecord* rec, uint32_t vertex, uint32_t first, uint32_t last,
                             int32_t limit);
// True when the diagonal from a to b inside the face of the loop crosses
// nothing: the trace of the plane through it standing on the face has the
// records of a and b next to each other. ctx holds the trace buffers.
bool trisplitDiagonalOk(PeditOpContext* ctx, uint32_t loop, uint32_t a, uint32_t b,
                        const float* normal);
