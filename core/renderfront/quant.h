// Palette quantisation: a true-colour frame reduced to at most 255 palette
// colours and mapped to indices, with optional error diffusion. Histograms,
// the median cut and the nearest-colour cache key on 15-bit colour (the top
// five bits of red, green and blue).
#pragma once

#include <cstdint>

inline constexpr int kQuantPaletteBytes = 772;
inline constexpr int kQuantCacheSize = 32768;
inline constexpr uint8_t kQuantCacheEmpty = 255;

struct QuantFrame {
    int16_t width;
    int16_t height;
    uint16_t colours;  // 255 for FLIC and 8-bit TIM, 16 for 4-bit TIM, 0 for direct colour
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
    uint8_t palette[kQuantPaletteBytes];  // entry i at 3 * i: red, green, blue
    uint8_t* errorRow;                    // width entries of three error bytes, or null
};

// Key of a colour in the nearest-colour cache.
constexpr int32_t quantKey(uint8_t r, uint8_t g, uint8_t b) {
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// 0, or -2 when memory runs out (everything freed, *out null).
[[nodiscard]] int32_t quantFrameCreate(QuantFrame** out, int16_t width, int16_t height,
                                       uint16_t colours, int32_t dither);
void quantFrameFree(QuantFrame* frame);
void quantResetDither(QuantFrame* frame);
// Palette index for a colour; 255 when the palette is empty.
int16_t quantNearest(uint8_t r, uint8_t g, uint8_t b, QuantFrame* frame, uint8_t* cache);
// Maps one row of the planes to width indices; diffuses the error when
// dither is asked and the frame has an error row.
void quantMapRow(QuantFrame* frame, int32_t row, uint8_t* indices, uint8_t* cache, int32_t dither);
void quantSetUniversalPalette(QuantFrame* frame);
// Builds `colours` palette entries from the planes; 0, or -2 without memory.
[[nodiscard]] int32_t quantBuildPalette(QuantFrame* frame);
