// Small array and text helpers shared by every subsystem.
#pragma once

#include <cstdint>

// 0 when the n floats are equal, else 1 or -1 by the first that differs.
[[nodiscard]] int32_t floatArrayCompare(const float* a, const float* b, int32_t n);
// Copies at most capacity - 1 characters and always ends the text; returns
// the number copied. A capacity of 1 or less writes an empty text (when
// there is room for it) and returns 0.
int32_t strCopyBounded(const char* src, char* dst, int32_t capacity);
// The MS-DOS date and time words of the file headers that carry them;
// always 0.
[[nodiscard]] uint16_t timeDosDate();
[[nodiscard]] uint16_t timeDosTime();
