// Slot records of the fixed-function surface procedures that read their
// colours from the interpolated further vertex values ("trueFlat",
// "trueGouraudR", "trueGouraudRT"), for the procedure table.
#pragma once

#include "core/render/procs/procs.h"

namespace vlr {

extern const ProcSlots kTrueFlatSlots;
extern const ProcSlots kTrueGouraudRSlots;
extern const ProcSlots kTrueGouraudRTSlots;

}  // namespace vlr
