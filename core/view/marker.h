// Selection markers: the glyph each view draws beside the current object.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/node.h"

struct View;

inline constexpr uint16_t kClassSelectionMarker = 36;

// Node class 36. A view's marker comes as a pair: one under the view's
// eye, whose partner is the other, and one under the object (no partner)
// that carries the glyph's placement.
struct SelectionMarker {
    NodeHeader head;
    Mx34 markerMatrix;  // glyph to world: position, orientation, size
    SelectionMarker* partner;
    View* markerView;
    uint32_t topLevel;  // 1 for a top-level object, 0 for a group member
};

// Makes a marker under the node (flags selected and member, topLevel from
// the node's place in the scene); 0, or the create or attach failure.
[[nodiscard]] int32_t markerAttach(void* node, SelectionMarker** out);
