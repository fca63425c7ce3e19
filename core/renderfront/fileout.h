// Render output to files: the writers of the outputs that are not tables.
#pragma once

#include <cstdint>

#include "core/render/image_desc.h"

struct QuantFrame;
struct RenderWalkContext;

// Output types of a RenderOutputOptions record.
inline constexpr uint16_t kOutTarga = 1;
inline constexpr uint16_t kOutBitmap = 2;
inline constexpr uint16_t kOutAvi = 3;
inline constexpr uint16_t kOutMemory = 4;
inline constexpr uint16_t kOutTim = 5;
inline constexpr uint16_t kOutFlc = 6;
inline constexpr uint16_t kOutJpeg = 7;

inline constexpr int32_t kErrBitmapCreate = -173;  // the bitmap file cannot be created

inline constexpr int32_t errTimWrite = -153;

// Writes the frame as a TIM file: 4-bit indices for 16 colours, 8-bit for
// 255, direct 15-bit colour otherwise. The indexed modes build the palette
// from the planes first. 0, or errTimWrite when the file cannot be written
// (an existing file of that name is then left as it was). The frame is freed
// in every case.
[[nodiscard]] int32_t timWriteFile(QuantFrame* frame, const char* path);

// Writes the bitmap headers for the output size and keeps the stream as the
// walk context's output: 0, or -173 when the file cannot be created. The
// picture goes to a temporary name beside path until it is complete.
[[nodiscard]] int32_t bmpWriteHeader(vlr::ImageDesc* desc, const char* path,
                                     RenderWalkContext* ctx);
// The output of the walk context's output type: opened (0 or -1), one row
// stored (0 or -1; rowIndex counts the output's rows from the top, width
// its pixels), closed (0, or 1 with the failure's code stored in the walk
// context). Renders to files and the preview to AVI both use these.
[[nodiscard]] int32_t outOpenByType(RenderWalkContext* ctx, vlr::ImageDesc* desc);
[[nodiscard]] int32_t outPutRow(RenderWalkContext* ctx, vlr::ImageDesc* desc, uint8_t* row,
                                int32_t width, int32_t rowIndex);
int32_t outCloseByType(RenderWalkContext* ctx, vlr::ImageDesc* desc);
