// Slot records of the built-in procedures, for the procedure table.
#pragma once

#include "core/render/procs/procs.h"

namespace vlr {

extern const ProcSlots kErrorShaderSlots;
extern const ProcSlots kFlatSlots;

// Defaults of unfilled slots: shadow maps answer "no more" (1), the rest 0.
void procDefaultSlots(ProcSlots* s);

}  // namespace vlr
