// Pixel stores of every depth the callers use: reading and writing one
// pixel as 0x00RRGGBB, and the nearest colour-table entry for indexed ones.
#include "platform/win32/gdi/gdi_internal.h"

#include <cstdlib>
#include <cstring>

Surface* surfaceCreate(int32_t width, int32_t height, int32_t bpp, bool topDown) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    auto* s = new Surface();
    s->width = width;
    s->height = height;
    s->bpp = bpp;
    s->stride = surfaceStride(width, bpp);
    s->topDown = topDown;
    s->bits = static_cast<uint8_t*>(
        calloc(static_cast<size_t>(s->stride) * static_cast<size_t>(height), 1));
    if (!s->bits) {
        delete s;
        return nullptr;
    }
    if (bpp == 1) {
        s->nColors = 2;
        s->colors[1] = {255, 255, 255, 0};
    }
    return s;
}

void surfaceFree(Surface* s) {
    if (!s) return;
    if (s->owned) free(s->bits);
    delete s;
}

void surfaceResize(Surface* s, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    int32_t stride = surfaceStride(width, s->bpp);
    auto* bits =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(stride) * static_cast<size_t>(height), 1));
    if (!bits) return;
    int32_t rows = height < s->height ? height : s->height;
    int32_t bytes = stride < s->stride ? stride : s->stride;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = bits + static_cast<ptrdiff_t>(s->topDown ? y : height - 1 - y) * stride;
        memcpy(dst, surfaceRow(s, y), static_cast<size_t>(bytes));
    }
    if (s->owned) free(s->bits);
    s->bits = bits;
    s->owned = true;
    s->width = width;
    s->height = height;
    s->stride = stride;
}

uint32_t surfaceGet(const Surface* s, int32_t x, int32_t y) {
    const uint8_t* row = surfaceRow(s, y);
    switch (s->bpp) {
        case 32: {
            const uint8_t* p = row + x * 4;
            return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        case 24: {
            const uint8_t* p = row + x * 3;
            return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        case 16: {
            uint16_t v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
            uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
        }
        default: {
            uint32_t idx;
            if (s->bpp == 8)
                idx = row[x];
            else if (s->bpp == 4)
                idx = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
            else
                idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
            const RGBQUAD& q = s->colors[idx];
            return (static_cast<uint32_t>(q.rgbRed) << 16) |
                   (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
        }
    }
}

uint32_t surfaceNearest(const Surface* s, uint32_t rgb) {
    int32_t n = s->nColors > 0 ? s->nColors : (1 << s->bpp);
    int32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    uint32_t best = 0;
    int32_t bestD = 1 << 30;
    for (int32_t i = 0; i < n && i < 256; ++i) {
        const RGBQUAD& q = s->colors[i];
        int32_t dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
        int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<uint32_t>(i);
            if (!d) break;
        }
    }
    return best;
}

void surfaceSetRaw(Surface* s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = surfaceRow(s, y);
    switch (s->bpp) {
        case 32: {
            uint8_t* p = row + x * 4;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = 0;
            break;
        }
        case 24: {
            uint8_t* p = row + x * 3;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            break;
        }
        case 16: {
            uint16_t w = static_cast<uint16_t>((((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) |
                                               ((v >> 3) & 31));
            row[x * 2] = static_cast<uint8_t>(w);
            row[x * 2 + 1] = static_cast<uint8_t>(w >> 8);
            break;
        }
        case 8:
            row[x] = static_cast<uint8_t>(v);
            break;
        case 4: {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 15))
                        : static_cast<uint8_t>((b & 0x0F) | ((v & 15) << 4));
            break;
        }
        default: {
            uint8_t& b = row[x >> 3];
            uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
            b = (v & 1) ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
            break;
        }
    }
}

uint32_t surfaceGetRaw(const Surface* s, int32_t x, int32_t y) {
    const uint8_t* row = surfaceRow(s, y);
    switch (s->bpp) {
        case 32:
        case 24:
        case 16:
            return surfaceGet(s, x, y);
        case 8:
            return row[x];
        case 4:
            return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
        default:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void surfaceSet(Surface* s, int32_t x, int32_t y, uint32_t rgb) {
    surfaceSetRaw(s, x, y, s->bpp <= 8 ? surfaceNearest(s, rgb) : rgb);
}
