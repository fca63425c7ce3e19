// Sweep stages over the vertex groups of a point-edit record: one
// extrusion step (every boundary gets a second ring of vertices at the same
// place, joined to the first by side faces, and the selection moves onto
// the new ring), the strips after a step, the tip that closes each
// boundary with an apex, and the ring join that welds the last ring to the
// first floor key. Each takes an edit snapshot first (operation bits 8);
// sweepUndoStep, sweepUndoTip and sweepUndoRingJoin take them back.
#pragma once
#include <cstdint>

struct PeditOpContext;
struct PeditRecord;

// One boundary corner of a step; a terminator ends each boundary.
struct SweepCornerRecord {
    int32_t oldVertex;  // -2 in a terminator
    int32_t newVertex;  // -2 in a terminator; -1 in a group's last terminator
    int32_t sideEdge;   // -3 / -4 on the seam (incoming / outgoing); -2 in a terminator
    uint8_t flags;      // kCornerDrawn
};
inline constexpr uint8_t kCornerDrawn = 1;

// 1 (also with nothing to do), 0 after rolling the step back.
int32_t sweepStep(PeditOpContext* ctx, int32_t copyUv);
// 1, or 0 without memory (the corner records are freed then).
int32_t sweepRebuildStrips(PeditOpContext* ctx);
// 1 when made or nothing to do, 0 when nothing could be made.
int32_t sweepTip(PeditOpContext* ctx);
int32_t sweepJoinRing(PeditOpContext* ctx);
// Side of a plane-cut group's boundary at the vertex: 1, -1, or 0.
int32_t sweepEdgeOrientation(PeditRecord* rec, uint32_t vertex, uint32_t edge, int32_t nextEdges);
// Appends value at *cursor, growing the list by 4 when full: 0, or -2.
int32_t indexListAppend(int32_t value, int32_t** base, uint32_t* cursor, uint32_t* room);
