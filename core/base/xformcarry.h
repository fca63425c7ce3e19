// Composing working records without the parts nothing reads. A record that
// is only handed on and never inverted needs no reference axes (they are
// read only when a record is inverted); one whose Sref no node reads needs
// no Sref either. What is carried comes out as xformCompose gives it (a
// zero's sign aside: without the reference axes, world reference axes take
// the step as it is); the parts not carried keep what they held.
#pragma once

#include <cstdint>

#include "core/base/xform.h"

inline constexpr uint32_t kXformCarryRef = 0x1;      // Sref
inline constexpr uint32_t kXformCarryRefAxes = 0x2;  // the reference axes

// xformCompose carrying S, its inverse, the kind and the given parts.
void xformComposeCarrying(TransformRecord* r, const TransformRecord* step, uint32_t parts);
