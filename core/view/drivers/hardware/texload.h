// Image loading of the hardware display drivers: an image file resampled
// into a block of RGBA pixels of a given size, with the placeholder picture
// for a file that cannot be read as an image.
#pragma once

#include <cstdint>

struct ImageSession;
namespace vlr {
struct Table;
}

// Reads the file (table options such as "frame=2", or null) resampled to
// width x height pixels of 4 bytes red, green, blue, alpha, top row first,
// with the filter type (0 box, 1 triangle). 0, -1 for an image that cannot
// be used or absurd sizes (refused before allocation), -2 out of memory.
[[nodiscard]] int32_t drvLoadImagePixels(const char* file, const char* options, int32_t width,
                                         int32_t height, int32_t filter, uint8_t* out);
// Replaces *table by the placeholder picture "broken" made from the bitmap
// resource "brokentxtr". 0, -1, -2 out of memory.
[[nodiscard]] int32_t texOpenOrPlaceholder(ImageSession* session, vlr::Table** table);
// The 24-bit bitmap resource: its size and the address of its last pixel
// byte; -1 (and null) when it is missing or not 24 bits without a colour
// table.
int32_t texLoadBitmapResource(const char* name, const uint8_t** lastPixelByte, int32_t* width,
                              int32_t* height);
