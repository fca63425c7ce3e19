// The point-edit panel's mode command (state 100): picking modes hand over
// to the point-edit tool; the face operations first check that the
// selection is made of faces.
#pragma once
#include <cstdint>

struct PeditRecord;

// Checks the groups of one record for a face operation: 0 when every group
// is a face, a face region or another ring; -4 after the message for a
// vertex or edge selection or faces that touch only at a vertex, or for an
// empty ring; -1 for a polyhedron to skip (no tables, no groups).
int32_t peditCollectFaceGroups(PeditRecord* rec);
// The mode command: new mode, the mode before.
void peditModeCommand(uint16_t mode, uint16_t old);
// The state setter's handler of state 100.
void peditModeSet(uint16_t index, uint16_t value, uint16_t old);
