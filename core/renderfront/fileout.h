// Render output to files: the writers of the outputs that are not tables.
#pragma once

#include <cstdint>

struct QuantFrame;

inline constexpr int32_t errTimWrite = -153;

// Writes the frame as a TIM file: 4-bit indices for 16 colours, 8-bit for
// 255, direct 15-bit colour otherwise. The indexed modes build the palette
// from the planes first. 0, or errTimWrite when the file cannot be written
// (an existing file of that name is then left as it was). The frame is freed
// in every case.
[[nodiscard]] int32_t timWriteFile(QuantFrame* frame, const char* path);
