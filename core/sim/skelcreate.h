// The joint-creation tool (tool 149): the preset commands start it while a
// polyhedron that can be glued is current.
#pragma once

#include <cstdint>

struct ModelingToolDesc;
struct View;

inline constexpr uint16_t kIkJointCreateToolId = 149;

[[nodiscard]] const ModelingToolDesc* ikJointCreateTool();
// A click of the tool: joins the current object and the object under the
// point (see skelcreate.cpp).
void ikCreateJointAt(View* view, int32_t x, int32_t y, uint32_t flags);
