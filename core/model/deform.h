// The lattice and its deformation record as the lattice point steps see
// them. The deformation record belongs to the Deform Object tool; these are
// the fields the steps read and write.
#pragma once

#include <cstdint>

#include "core/base/node.h"
#include "core/model/deform/lattice.h"

// The deformation record (class 14), a child of the lattice it edits: its
// centre is its axes position; the selections are point indices.
struct DeformRecord {
    NodeHeader head;
    uint32_t selCount;
    uint32_t* sel;
    uint32_t* altSel;  // used instead of the main selection when present
    uint32_t altCount;
    uint32_t* secondSel;  // moves the opposite way
    uint32_t secondCount;
    uint8_t planeMode;  // 0 local, 1 X, 2 Y, 4 Z
    uint32_t centrePoint;
    int16_t gridIndex[3];  // the selected control point
    int32_t lastClicked;   // -1 none
    uint16_t neighbourFlags;
};
