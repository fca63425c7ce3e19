// The caller's image description: resolution, pixel aspect, filter types,
// crop window and the output row. The caller owns it; a renderer keeps a
// reference for its whole life and writes back only the crop results and,
// without ray tracing, the ray-trace filter type.
#pragma once

#include <cstdint>

namespace vlr {

inline constexpr uint16_t kImageOddRows = 1;
inline constexpr uint16_t kImageEvenRows = 2;
inline constexpr uint16_t kImageFitHeight = 4;  // scale y by the pixel aspect
inline constexpr uint16_t kImageFitWidth = 8;   // scale x by the pixel aspect
inline constexpr uint16_t kImageCrop = 16;
inline constexpr uint16_t kImageReportAllRows = 32;

struct ImageDesc {
    int16_t xRes, yRes;  // output pixels
    float pixelAspectX, pixelAspectY;
    int16_t filterType;          // 1..8
    int16_t rayTraceFilterType;  // 1..3
    // Crop window in output pixels, rows counted from the top.
    int16_t cropX, cropY, cropWidth, cropHeight;
    // Crop results on the supersampled grid, rows counted from the bottom.
    int16_t cropRowFirst, cropRowEnd;
    int32_t cropColFirst, cropColEnd;
    uint16_t imageFlags;
    void** rowBuffer;  // the cell that holds the caller's output row
};

}  // namespace vlr
