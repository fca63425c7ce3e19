// Palette, one-row bitmap buffers and the grey brush; see display.h.
#include "core/app/display.h"

#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/renderfront/regiontool.h"
#include "core/ui/appglobals.h"
#include "core/standins/objecttools.h"
#include "core/standins/views.h"

namespace {

// Prepares colour output for both palette and true-colour screens. appInitDisplay builds the
// palette first, because appAllocDibBuffers writes the cube's base index into the bitmap header's
// colour table; the grey brush comes last. Without a palette device the size stays 0, which
// selects 24-bit rows. The results are shared through displaySettings and appGlobals until
// appFreeDisplay releases them.
constexpr int32_t kCubeEntries = 224;
constexpr int32_t kFreeEntries = 12;

}  // namespace

// Returns gamma in tenths, from 10 to 99: "1.8" gives 18. Only the first three characters count,
// so "2.25" gives 22, while "2", "0.9", "12.5" and null fall back to 10. The result is never 0,
// which appGammaCorrect relies on when it divides.
int16_t appParseGamma(const char* t) {
    if (t && t[0] >= '1' && t[0] <= '9' && t[1] == '.' && t[2] >= '0' && t[2] <= '9')
        return static_cast<int16_t>(10 * (t[0] - '0') + (t[2] - '0'));
    return 10;
}

void appReadGamma() {
    char text[128];
    appGlobals()->gamma = 10;
    GetPrivateProfileString("3DR", "Gamma", "1.0", text, sizeof text, "3dr.ini");
    appGlobals()->gamma = appParseGamma(text);
}

int32_t appGammaCorrect(int32_t value, int32_t gamma) {
    // With gamma 20 the exponent is 0.5, so 64 becomes 127 (127.75 cut off).
    return static_cast<int32_t>(255.0 * std::pow(value / 255.0, 10.0 / gamma));
}

// The record must have room for the reserved half plus 236 entries. With 20 reserved colours the
// cube takes entries 10 to 233, the free ones 234 to 245, and firstFree is 234.
HPALETTE appBuildPalette(LOGPALETTE* record, uint16_t* firstFree) {
    appReadGamma();
    int32_t gamma = appGlobals()->gamma;
    record->palVersion = 0x300;
    record->palNumEntries = kCubeEntries;
    HDC dc = GetDC(nullptr);
    int32_t half = 10;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        int32_t count = GetDeviceCaps(dc, SIZEPALETTE);
        record->palNumEntries = static_cast<WORD>(count);
        // Read the system palette's current colours through explicit
        // entries.
        for (int32_t i = 0; i < count; ++i)
            record->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 0,
                                      PC_EXPLICIT};
        HPALETTE probe = CreatePalette(record);
        HPALETTE old = probe ? SelectPalette(dc, probe, FALSE) : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            COLORREF c = GetNearestColor(dc, PALETTEINDEX(i));
            record->palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
        }
        // The old palette goes back first, since a palette must not be deleted while it is
        // selected into a device context.
        if (old) SelectPalette(dc, old, FALSE);
        if (probe) DeleteObject(probe);
        half = GetDeviceCaps(dc, NUMRESERVED) / 2;
    } else {
        record->palNumEntries = 256;
    }
    ReleaseDC(nullptr, dc);
    for (int32_t i = 0; i < kCubeEntries; ++i) {
        PALETTEENTRY& e = record->palPalEntry[half + i];
        // The index packs 7 reds, 8 greens and 4 blues, 224 in all. Entry 100 has red step 3,
        // green 1 and blue 0, which is (127, 36, 0) before gamma.
        e.peRed = static_cast<BYTE>(appGammaCorrect((i >> 5) * 255 / 6, gamma));
        e.peGreen = static_cast<BYTE>(appGammaCorrect(((i >> 2) & 7) * 255 / 7, gamma));
        e.peBlue = static_cast<BYTE>(appGammaCorrect((i & 3) * 255 / 3, gamma));
        // Keeps the system from folding the entry into an equal colour elsewhere.
        e.peFlags = PC_NOCOLLAPSE;
    }
    for (int32_t i = 0; i < kFreeEntries; ++i)
        record->palPalEntry[half + kCubeEntries + i] = {0, 0, 0, PC_NOCOLLAPSE};
    *firstFree = static_cast<uint16_t>(half + kCubeEntries);
    return CreatePalette(record);
}

int32_t appInitDisplay() {
    HDC dc = GetDC(nullptr);
    int32_t paletteSize = 0;
    LOGPALETTE* record = nullptr;
    int32_t rc = 0;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        paletteSize = GetDeviceCaps(dc, SIZEPALETTE);
        // Room for the whole palette: the cube and free entries follow the
        // reserved half, which may reach past SIZEPALETTE's count.
        rc = palAlloc(paletteSize > 256 ? paletteSize : 256, &record);
        if (rc < 0) {
            ReleaseDC(nullptr, dc);
            return rc;
        }
        uint16_t firstFree = 0;
        displaySettings.palette = appBuildPalette(record, &firstFree);
        // Must match the half used in appBuildPalette, or the row buffers would name the wrong
        // entries.
        displaySettings.cubeBase = static_cast<uint16_t>(GetDeviceCaps(dc, NUMRESERVED) / 2);
        displaySettings.nextFree = firstFree;
    }
    ReleaseDC(nullptr, dc);
    displaySettings.paletteSize = paletteSize;
    rc = appAllocDibBuffers(paletteSize);
    if (rc >= 0) rc = appCreateGreyBrush();
    // Only needed for creating the palette, so it is freed whether or not the later steps
    // succeeded.
    if (record) palFree(record);
    return rc < 0 ? rc : 0;
}

int32_t appAllocDibBuffers(int32_t n) {
    AppGlobals* g = appGlobals();
    size_t size = sizeof(BITMAPINFOHEADER) + 2 * static_cast<size_t>(n);
    // With n = 0 there are no indices, and the size is raised to a full BITMAPINFO.
    if (size < sizeof(BITMAPINFO)) size = sizeof(BITMAPINFO);
    g->dibHeader = static_cast<BITMAPINFO*>(memCalloc(size));
    if (!g->dibHeader) return errNoMemory;
    BITMAPINFOHEADER& h = g->dibHeader->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = n >= 1 ? 8 : 24;
    h.biClrUsed = static_cast<DWORD>(n);
    // Palette-index colours: index i names entry cube base + i.
    auto* indices = reinterpret_cast<uint16_t*>(&h + 1);
    for (int32_t i = 0; i < n; ++i)
        indices[i] = static_cast<uint16_t>(displaySettings.cubeBase + i);
    // One byte per pixel with a palette, three without. The 4 extra bytes leave room for rounding
    // a row up to a multiple of 4 and are not counted in scanLineBytes.
    size_t row = static_cast<size_t>(g->workWidth) * (n >= 1 ? 1 : 3);
    g->scanLine = static_cast<uint8_t*>(memCalloc(row + 4));
    if (!g->scanLine) return errNoMemory;
    g->scanLineBytes = static_cast<int32_t>(row);
    return 0;
}

int32_t appCreateGreyBrush() {
    static const WORD kRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, kRows);
    // A failure leaves the brush null and is not reported, so start-up goes on.
    appGlobals()->greyBrush = bm ? CreatePatternBrush(bm) : nullptr;
    // The pattern brush keeps its own copy of the bitmap.
    if (bm) DeleteObject(bm);
    return 0;
}

void appFreeDisplay() {
    // The stock palette belongs to the system and is not deleted here.
    if (displaySettings.palette && displaySettings.palette != GetStockObject(DEFAULT_PALETTE))
        DeleteObject(displaySettings.palette);
    displaySettings.palette = nullptr;
    displaySettings.paletteSize = 0;
    AppGlobals* g = appGlobals();
    memFreeAndClear(&g->dibHeader);
    memFreeAndClear(&g->scanLine);
    g->scanLineBytes = 0;
    if (g->greyBrush) DeleteObject(g->greyBrush);
    g->greyBrush = nullptr;
}
