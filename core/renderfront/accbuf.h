// The accumulation buffer of motion blur: running per-pixel sums of red,
// green, blue and alpha for one output frame, spooled row by row to a
// temporary file, turned back into averaged pixels on the last sub-frame.
#pragma once

#include <cstdint>

struct FileStream;

inline constexpr uint16_t kAccumWide = 0x1;     // 16-bit sums
inline constexpr uint16_t kAccumSpooled = 0x4;  // sums kept in the temporary file
inline constexpr uint16_t kAccumAdd = 0x100;    // this pass adds (else subtracts)
inline constexpr uint16_t kAccumWrite = 0x200;  // this pass writes the averages back

struct AccumBuffer {
    uint16_t* planes[4];  // red, green, blue, alpha sums of one row
    uint16_t flags;
    int16_t passes;  // sub-frames accumulated before the current one
    float scale;     // 1 / (passes + 1) in the writing pass
    FileStream* stream;
    int32_t width;  // row length of the planes
    char path[300];
};

// Creates the buffer (always 16-bit sums, spooled) and opens "vxaccbuf.tmp"
// in the temporary directory: 0, -2 out of memory, or the stream's error
// with nothing left behind.
[[nodiscard]] int32_t accbufCreate(AccumBuffer** out, int32_t width, int32_t height,
                                   uint16_t flags);
// Frees the planes, closes and deletes the temporary file; null is ignored.
void accbufFree(AccumBuffer* buffer);
// Starts a new output frame: zero sums in memory and in the file. 0 or the
// stream's error; null is ignored.
[[nodiscard]] int32_t accbufReset(AccumBuffer* buffer, int32_t width, int32_t height);
// Adds count pixels (red, green, blue, alpha bytes) from column x of row y,
// running on into the next rows; in the writing pass the pixels are
// replaced by the averages. -4 when x is not below width, else 0 or the
// stream's error.
[[nodiscard]] int32_t accbufAddRow(AccumBuffer* buffer, uint8_t* pixels, int32_t x, int32_t y,
                                   int32_t count, int32_t width);
