// The cosine table: 3,610 entries, cos of 0.0 to 360.9 degrees in tenths,
// for the drawing code that turns angles in tenths of degrees.
#pragma once

#include <cstdint>

inline constexpr int32_t kCosTableSize = 3610;

[[nodiscard]] int32_t mxCosTableInit();  // once; errNoMemory without memory
void mxCosTableFree();
// table[trunc(angle * 1800 / pi + 0.5)]; an index outside the table (or no
// table) is refused: the cosine is then computed directly.
[[nodiscard]] float mxCosLookup(float angle);
