// The numeric entry of the Sweep panel: one vector in metres that Sweep and
// Tip use as the offset of each new stage, shown in the display unit in the
// fields X, Y and Z (states 117-119, atoms) and typed there as expressions.
#pragma once
#include <cstdint>

struct TransformRecord;

// The vector itself (x, y, z in metres).
[[nodiscard]] float* peditNumericEntry();
// (0, 0, 0.5), shown.
void peditResetNumericEntry();
// Writes the three fields from the vector in the display unit.
void peditShowNumericEntry();
// Reads the three fields back; a field that does not evaluate keeps its
// component. The result of the z field: 1 parsed, 0 not.
int32_t peditParseNumericEntry();
// Evaluates the text of the atom; true when it evaluated without an error.
[[nodiscard]] bool peditEvalNumericField(float* out, uint16_t atom);
// After a translating drag: the first polyhedron of the tree whose record is
// animated and at its last key time carries the vector along.
void peditNumericFollowTree(void* obj, const TransformRecord* r);
// The state setter's handler of the fields.
void peditNumericFieldSet(uint16_t index, uint16_t value, uint16_t old);
