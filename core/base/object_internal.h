// What the node layer needs to know of the base class defaults.
#pragma once

#include <cstdint>

#include "core/base/object.h"

// True when slot 0 addChild, 1 firstChild or 2 lastChild still holds the
// base default.
bool objSlotIsBaseDefault(const ObjClassRecord* cls, int32_t which);
