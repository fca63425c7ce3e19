// Logical palettes and the simulated 256-colour display: 20 static colours
// at both ends of the system palette and 236 slots that RealizePalette
// fills from the palette selected into the DC. On the true-colour display
// palettes still name colours (PALETTEINDEX) but nothing is quantised.
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>

void gdiRegisterObject(GdiObject* o, uint32_t kind);

namespace {

PALETTEENTRY gSystem[256];
bool gSystemReady = false;

void initSystem() {
    if (gSystemReady) return;
    gSystemReady = true;
    Palette* def = static_cast<Palette*>(GetStockObject(DEFAULT_PALETTE));
    for (int i = 0; i < 256; ++i) gSystem[i] = {0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        gSystem[i] = def->entries[static_cast<size_t>(i)];
        gSystem[246 + i] = def->entries[static_cast<size_t>(10 + i)];
    }
    // Free slots start as a colour cube so that quantising before any
    // palette is realised still looks right.
    int k = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                if (k < 246)
                    gSystem[k++] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                    static_cast<BYTE>(b * 51), 0};
}

uint32_t nearestIn(const PALETTEENTRY* e, size_t n, uint32_t rgb) {
    int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    uint32_t best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < n; ++i) {
        int dr = e[i].peRed - r, dg = e[i].peGreen - g, db = e[i].peBlue - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<uint32_t>(i);
            if (!d) break;
        }
    }
    return best;
}

}  // namespace

uint32_t gdiQuantize(uint32_t rgb) {
    initSystem();
    const PALETTEENTRY& e = gSystem[nearestIn(gSystem, 256, rgb)];
    return (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) |
           e.peBlue;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
    auto* p = new Palette();
    gdiRegisterObject(p, kGdiPalette);
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(static_cast<GdiObject*>(p));
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = paletteFromHandle(pal);
    if (!p || !entries || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(entries, entries + n, p->entries.begin() + start);
    return n;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
    Palette* p = paletteFromHandle(pal);
    if (!p) return 0;
    if (!entries) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
    return n;
}

BOOL AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    return SetPaletteEntries(pal, start, count, entries) > 0;
}

BOOL ResizePalette(HPALETTE pal, UINT count) {
    Palette* p = paletteFromHandle(pal);
    if (!p || count == 0 || count > 1024) return FALSE;
    p->entries.resize(count, {0, 0, 0, 0});
    return TRUE;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
    Dc* dc = dcFromHandle(hdc);
    Palette* p = paletteFromHandle(pal);
    if (!dc || !p) return nullptr;
    Palette* old = dc->st.palette;
    dc->st.palette = p;
    return reinterpret_cast<HPALETTE>(static_cast<GdiObject*>(old));
}

UINT RealizePalette(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !dc->st.palette) return GDI_ERROR;
    Palette* p = dc->st.palette;
    if (p->stock) return 0;
    if (!gdiPaletteDisplay()) return static_cast<UINT>(p->entries.size());
    initSystem();
    // The logical palette takes the free slots in order; entries that
    // match a static colour exactly share it unless PC_NOCOLLAPSE.
    UINT mapped = 0;
    int slot = 10;
    for (const PALETTEENTRY& e : p->entries) {
        if (e.peFlags & PC_EXPLICIT) continue;
        if (!(e.peFlags & PC_NOCOLLAPSE)) {
            bool found = false;
            for (int i = 0; i < 256 && !found; ++i)
                found = (i < 10 || i >= 246) && gSystem[i].peRed == e.peRed &&
                        gSystem[i].peGreen == e.peGreen && gSystem[i].peBlue == e.peBlue;
            if (found) continue;
        }
        if (slot >= 246) break;
        gSystem[slot++] = {e.peRed, e.peGreen, e.peBlue, 0};
        ++mapped;
    }
    return mapped;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color) {
    Palette* p = paletteFromHandle(pal);
    if (!p || p->entries.empty()) return CLR_INVALID;
    uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return nearestIn(p->entries.data(), p->entries.size(), rgb);
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return CLR_INVALID;
    uint32_t rgb = dcResolveColor(dc, color);
    return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!gdiPaletteDisplay()) return 0;
    initSystem();
    if (!entries) return 256;
    if (start >= 256) return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    std::copy(gSystem + start, gSystem + start + n, entries);
    return n;
}

UINT GetSystemPaletteUse(HDC) {
    return SYSPAL_STATIC;
}
UINT SetSystemPaletteUse(HDC, UINT) {
    return SYSPAL_STATIC;
}
