// Records behind the GDI handles, shared by the files of gdi/ and by the
// window code that makes window DCs. Holds: every handle points at a record
// whose first word is the magic of its kind; stock objects are never freed;
// a DC's clip box always lies inside its surface.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kGdiMagic = 0x47444930;  // "GDI0"

// A pixel store: 1, 4, 8, 24 or 32 bits a pixel, rows padded to 4 bytes,
// bottom-up unless topDown. 32-bit stores are B, G, R, X in memory.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bpp = 32;
    int32_t stride = 0;
    uint8_t* bits = nullptr;
    bool topDown = true;
    bool owned = true;
    int32_t nColors = 0;
    RGBQUAD colors[256] = {};
};

[[nodiscard]] Surface* surfaceCreate(int32_t width, int32_t height, int32_t bpp, bool topDown);
void surfaceFree(Surface* s);
// Changes the size of a 32-bit surface, keeping what fits.
void surfaceResize(Surface* s, int32_t width, int32_t height);
inline uint8_t* surfaceRow(const Surface* s, int32_t y) {
    return s->bits + static_cast<ptrdiff_t>(s->topDown ? y : s->height - 1 - y) * s->stride;
}
// 0x00RRGGBB of a pixel and its store (x, y inside the surface).
uint32_t surfaceGet(const Surface* s, int32_t x, int32_t y);
void surfaceSet(Surface* s, int32_t x, int32_t y, uint32_t rgb);
// The stored value (index for 1-8 bits) that shows rgb best.
uint32_t surfaceNearest(const Surface* s, uint32_t rgb);
inline int32_t surfaceStride(int32_t width, int32_t bpp) {
    return ((width * bpp + 31) / 32) * 4;
}

enum GdiKind : uint32_t {
    kGdiPen = OBJ_PEN,
    kGdiBrush = OBJ_BRUSH,
    kGdiDc = OBJ_DC,
    kGdiPalette = OBJ_PAL,
    kGdiFont = OBJ_FONT,
    kGdiBitmap = OBJ_BITMAP,
    kGdiRegion = OBJ_REGION,
};

struct GdiObject {
    uint32_t magic = kGdiMagic;
    uint32_t kind = 0;
    bool stock = false;
};

struct Pen : GdiObject {
    int32_t style = PS_SOLID;
    int32_t width = 1;
    COLORREF color = 0;
};

struct Brush : GdiObject {
    int32_t style = BS_SOLID;
    COLORREF color = 0;
    int32_t hatch = 0;
    // 8 x 8 pattern: colours (0x00RRGGBB), or bits of a monochrome bitmap,
    // which take the DC's text (0) and background (1) colours.
    bool mono = false;
    uint32_t pattern[64] = {};
};

struct Palette : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct FontFace;
struct Font : GdiObject {
    LOGFONT lf = {};
    FontFace* face = nullptr;  // resolved on first use
};

struct Region : GdiObject {
    RECT box = {};  // rectangular regions only
};

struct Bitmap : GdiObject {
    Surface* surface = nullptr;
    bool dibSection = false;
    HDC selectedIn = nullptr;
};

struct DcState {
    Pen* pen;
    Brush* brush;
    Font* font;
    Palette* palette;
    COLORREF textColor, bkColor;
    int32_t bkMode, rop2, textAlign, polyFill, stretchMode, extra;
    POINT viewportOrg, windowOrg, brushOrg, cur;
    bool hasUserClip;
    RECT userClip;
};

struct Dc : GdiObject {
    Surface* surface = nullptr;
    HWND hwnd = nullptr;
    bool memory = false;
    Bitmap* bitmap = nullptr;  // memory DCs
    POINT origin = {0, 0};     // device (0,0) in surface coordinates
    RECT visClip = {};         // surface coordinates
    DcState st = {};
    std::vector<DcState> saved;
};

Dc* dcFromHandle(HDC dc);
// A DC that draws on a window's surface: origin is the device origin inside
// the surface and vis the visible part, both in surface coordinates.
HDC gdiCreateSurfaceDc(Surface* surface, HWND hwnd, POINT origin, const RECT* vis);
void gdiReleaseSurfaceDc(HDC dc);
// The effective clip of a DC in surface coordinates (may be empty).
RECT dcClip(const Dc* dc);
// 0x00RRGGBB that a COLORREF gives on this DC (palette index, palette
// display quantisation).
uint32_t dcResolveColor(const Dc* dc, COLORREF c);
// The simulated 256-colour palette display: 20 static colours and the
// colours of the palette realised last.
void gdiSetPaletteDisplay(bool on);
bool gdiPaletteDisplay();
uint32_t gdiQuantize(uint32_t rgb);
// The stored value of a pixel (an index for 1-8 bits, else 0x00RRGGBB).
uint32_t surfaceGetRaw(const Surface* s, int32_t x, int32_t y);
void surfaceSetRaw(Surface* s, int32_t x, int32_t y, uint32_t v);
// The raster operations: a binary one of pen and destination (R2_*), a
// ternary one of pattern, source and destination (the high word's index).
inline uint32_t gdiRop2(int32_t mode, uint32_t p, uint32_t d) {
    switch (mode) {
        case R2_COPYPEN:
            return p;
        case R2_XORPEN:
            return p ^ d;
        case R2_NOT:
            return ~d;
        default: {
            uint32_t code = static_cast<uint32_t>(mode - 1), out = 0;
            for (uint32_t i = 0; i < 4; ++i)
                if (code & (1u << i)) out |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
            return out;
        }
    }
}
// One row of a raster operation on 32-bit pixels: d[i] = rop(p, s[i], d[i])
// on the low 24 bits (s null: a source of 0), the top byte cleared; the
// same values as gdiRop3, evaluated as a selection tree over the minterm
// bits, four pixels at a time.
void gdiRop3Row(uint32_t index, uint32_t p, const uint32_t* s, uint32_t* d, int32_t n);

inline uint32_t gdiRop3(uint32_t index, uint32_t p, uint32_t s, uint32_t d) {
    switch (index) {
        case 0xCC:
            return s;
        case 0xF0:
            return p;
        case 0x00:
            return 0;
        case 0xFF:
            return ~0u;
        case 0x88:
            return s & d;
        case 0xEE:
            return s | d;
        case 0x66:
            return s ^ d;
        case 0x55:
            return ~d;
        case 0x5A:
            return p ^ d;
        case 0x33:
            return ~s;
        default: {
            uint32_t out = 0;
            for (uint32_t i = 0; i < 8; ++i)
                if (index & (1u << i))
                    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
            return out;
        }
    }
}
inline bool gdiRopUsesPattern(uint32_t index) {
    return ((index >> 4) & 0x0F) != (index & 0x0F);
}
inline bool gdiRopUsesSource(uint32_t index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}
// Brush colour at a device point: false where a hatch leaves the pixel
// alone (transparent background).
bool dcBrushPixel(const Dc* dc, const Brush* b, int32_t x, int32_t y, uint32_t* rgb);
Brush* brushFromHandle(HBRUSH h);
Bitmap* bitmapFromHandle(HBITMAP h);
Palette* paletteFromHandle(HPALETTE h);
Font* fontFromHandle(HFONT h);
HBRUSH gdiSysColorBrushFor(HBRUSH h);
