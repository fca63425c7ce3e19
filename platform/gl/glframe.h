// The OpenGL device of the hardware display layers: one EGL display for the
// whole program (surfaceless EGL first, then a one-pixel pbuffer) with one
// context a thread, and off-screen frame buffers drawn in them and read back
// into memory. Holds: the device is opened once, on the first frame buffer;
// a thread's context is made on its first call and stays current; a frame
// buffer belongs to the thread that made it; a frame buffer has a colour
// and a depth buffer of its size; the renderer in use is written to the
// trace output once; the software rasteriser runs on as many threads as
// there are free cores when the device opens (at least four), unless the
// environment says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct GlFrame;

// 0 when the device is ready, else -1 with the reason (what is missing) in
// why. Opens the device on the first call; later calls give the first
// answer again.
[[nodiscard]] int32_t glDeviceOpen(char* why, size_t size);
// The renderer string of the device ("" before it is open).
[[nodiscard]] const char* glDeviceRenderer();
// Tests: while on, glDeviceOpen answers as on a machine without a device.
void glDeviceSetMissing(bool missing);

// A frame buffer of width x height pixels (at least 1 x 1), or null when
// the device cannot be had or the size is refused (above 8192 a side).
[[nodiscard]] GlFrame* glFrameCreate(int32_t width, int32_t height);
void glFrameFree(GlFrame* frame);
// Makes the frame the drawing target, resized first when the size differs
// (contents are lost then). 0, or -1 when the size is refused.
[[nodiscard]] int32_t glFrameBind(GlFrame* frame, int32_t width, int32_t height);
[[nodiscard]] int32_t glFrameWidth(const GlFrame* frame);
[[nodiscard]] int32_t glFrameHeight(const GlFrame* frame);
// Reads the frame back: width x height pixels of 4 bytes blue, green, red,
// alpha, the bottom row first (a bottom-up 32-bit device-independent
// bitmap). out holds width x height words.
void glFrameRead(GlFrame* frame, uint32_t* out);
