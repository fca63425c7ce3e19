// The AVI writer: rendered frames, delivered as pixel rows, as a video
// stream of the compressor the user picks. It hangs off its
// `RenderOutputOptions` (the memoryTable word of an AVI output).
#pragma once

#include <cstdint>

struct RenderOutputOptions;

inline constexpr int32_t errAviNoLibrary = -150;
inline constexpr int32_t errAviCreate = -175;

// 0; -150 a library cannot be bound, -2 out of memory, -175 the file cannot
// be created, -8 the compressor choice was cancelled, -1 a stream failed.
[[nodiscard]] int32_t aviWriterOpen(RenderOutputOptions* options);
int32_t aviWriterClose(RenderOutputOptions* options);  // 0
// count pixels (red, green, blue, alpha) into frame row `row` (0 = top); 0
// or the code of setting the frame up.
int32_t aviWriterPutRow(RenderOutputOptions* options, int32_t count, int32_t row,
                        const uint8_t* pixels);
// Appends the frame as number currentFrame; 0 or -1.
[[nodiscard]] int32_t aviWriterWriteFrame(RenderOutputOptions* options);

// Captures of the options' view into the frame (set up beforehand): the
// "Wire" driver's back buffer, bottom-aligned; 0, -1 without a frame or a
// Wire back buffer, -2 when the 24-bit copy cannot be made.
[[nodiscard]] int32_t aviWriterCaptureDib(RenderOutputOptions* options);
// The "ThreeDR" driver's window, from the top of its drawing: 0, -1 when the
// view's driver is not "ThreeDR" or the window cannot be read, -2 when the
// 24-bit copy cannot be made.
[[nodiscard]] int32_t aviWriterCaptureWindow(RenderOutputOptions* options);
// The "D3D" driver's back buffer: its frame-high bottom area into the frame;
// -1 when the view's driver is not "D3D" or the buffer cannot be read.
[[nodiscard]] int32_t aviWriterCaptureD3D(RenderOutputOptions* options);
