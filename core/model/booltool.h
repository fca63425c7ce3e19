// The Boolean tool (0x89): the operation chosen with state 110 (1 union,
// 2 intersection, 4 subtraction), the pick of the second operand in the
// main view, the preparation of both operands into solid polyhedra in the
// first one's frame, the shortcut for flat operands through 2-D contours,
// and the undo of a Boolean through the two operands saved to disk.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct ModelingTool;
struct Polyhedron;
struct UndoRecord;

inline constexpr uint16_t kToolBoolean = 0x89;

// The handler of state 110 with the new bit value.
void boolSelectOperation(uint16_t op);
int32_t boolToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t boolToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                      intptr_t argument);
// The operand as one solid polyhedron (out null when nothing usable is
// left); the first call sets *matrix to the inverse of the operand's
// transform, later calls map their vertices into that frame. 0, -4 when
// the user declined to delete a non-solid polyhedron, or a failure.
[[nodiscard]] int32_t boolPrepareOperand(void* object, Polyhedron** out, const Mx34** matrix);
int32_t boolUndoHandler(UndoRecord* rec, int32_t op, void* payload);
// Both operands saved for the undo (with undo by disk on); 0 or the error.
[[nodiscard]] int32_t boolSaveOperands(void* first, void* second);
[[nodiscard]] int32_t boolRestoreOperands();
[[nodiscard]] int32_t boolKeepDrillCopy(void* second);
// The copy of the second operand the last Boolean kept, or null.
[[nodiscard]] void* boolKeptDrill();
void boolRegisterStateHandlers();
