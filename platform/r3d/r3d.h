// The 3D-R library as the "ThreeDR" display driver calls it: rendering
// contexts on a window's device context, a palette, messages that carry
// lists of entries (states, clear, show, primitives), textures and pixel
// blocks. Every context draws through OpenGL into an off-screen frame
// buffer (platform/gl); a show entry reads the frame back into the window.
//
// Message layout (little-endian): u16 16, u16 1, u32 total length, u32
// context, then entries {u16 code, u16 argument, ...}, ended by u16 0, u16
// 0. Entry codes: 1 set a state (u32 value; states 1 and 2 set and clear
// bits of the feature word), 2 clear the frame, 3 show it, 5 and 6
// polylines, 7 triangle, 9 polygon, 10 four-vertex polygon (u16 count, u16
// vertex size, the vertices). Vertex format 2 (20 bytes): i32 x, y, z
// (16.16 pixels and eye depth), u16 red, green, blue, alpha; format 6 (32
// bytes) has i32 w, u, v after z. Feature bits: 1 smooth shading, 2 and 4
// texturing with texture state 0x37, 8 depth test, 0x100 clip rectangle
// (states 0x38-0x3B: x0, y0, x1, y1, exclusive), 0x400 blending by alpha.
// State 0x33 is the clear colour (0xAABBGGRR). Pixels are 4 bytes red,
// green, blue, alpha, rows top first.
//
// The layer keeps a log of the calls and messages (for tests) and counts
// the geometry and texture bytes it hands to the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

// A context handle, or 0 when none could be made (no device, or the device
// context gives no size).
[[nodiscard]] uint32_t R3dCreateRC(HDC dc, int32_t mode);
void R3dDeleteRC(uint32_t rc);
void R3dSetPaletteEntry(uint32_t rc, uint32_t entry, int32_t flags);
void R3dApplyNewPalette(uint32_t rc);
// Carries out every entry in order; the number of entries done, or -1 for
// a message whose header or entries do not fit its length.
int32_t R3dMessage(uint32_t rc, uint32_t length, const void* message, int32_t kind,
                   const void* again);
[[nodiscard]] uint32_t R3dGetState(uint32_t rc, uint32_t state);
// A texture of width x height texels of 32 bits, or 0 (a side of 0 or above
// the largest texture).
[[nodiscard]] uint32_t R3dNewTexture(uint32_t rc, int32_t zero, int32_t bits, uint16_t width,
                                     uint16_t height);
// Loads width x height texels into the texture (resampled down when larger
// than the texture). 0, or -1 for an unknown texture or absurd sizes.
int32_t R3dLoadTexture(uint32_t rc, int32_t zero, int32_t bits, int32_t zero2, int32_t width,
                       int32_t height, int32_t rowBytes, uint32_t texture, int32_t zero3,
                       const void* pixels);
void R3dFreeTexture(uint32_t rc, uint32_t texture);
// Copies width x rows pixels, from (sx, sy) of the block, into the frame
// at (tx, ty). 0, or -1.
int32_t R3dBitmap(uint32_t rc, int32_t zero, int32_t bits, int32_t width, int32_t rows,
                  int32_t rowBytes, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t zero2,
                  const void* pixels);

// The log: each call by name ("R3dMessage", ...) with the bytes of its
// message (messages only) and the context.
struct R3dLogEntry {
    std::string call;
    uint32_t rc;
    std::vector<uint8_t> bytes;
};
void r3dLogEnable(bool on);
void r3dLogClear();
[[nodiscard]] const std::vector<R3dLogEntry>& r3dLog();

struct R3dCounters {
    uint64_t geometryBytes;  // vertex data handed to the device
    uint64_t textureBytes;   // texel data handed to the device
    uint64_t readbackNanos;  // time spent reading frames back
    uint64_t frames;         // show entries carried out
};
[[nodiscard]] R3dCounters r3dCounters();
void r3dCountersReset();
// The pixels of the context's frame as last shown (0xAARRGGBB, the bottom
// row first), and its size; empty before the first show.
[[nodiscard]] const std::vector<uint32_t>& r3dShownPixels(uint32_t rc, int32_t* width,
                                                          int32_t* height);
