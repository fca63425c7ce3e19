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
};
