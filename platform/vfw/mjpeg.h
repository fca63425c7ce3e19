// Motion JPEG frames for the AVIFile module: each frame one baseline JPEG
// image (its own Huffman tables), to and from 24-bit bottom-up bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kMjpegDefaultQuality = 75;

// Compresses h rows of w blue, green, red pixels (rows bottom-up, stride
// bytes apart) at JPEG quality 1-100 into out; false when the library
// fails.
bool mjpegEncode(const uint8_t* bottomUp, int32_t w, int32_t h, size_t stride, int quality,
                 std::vector<uint8_t>* out);
// Decodes one frame that must be w x h: out becomes `lead` zero bytes, then
// the rows bottom-up of blue, green, red, padded to 4 bytes; out is sized
// only once the image's header has shown its size. False for data that is
// not such a JPEG image or too short to code one of that size.
bool mjpegDecode(const uint8_t* data, size_t size, int32_t w, int32_t h, size_t lead,
                 std::vector<uint8_t>* out);
