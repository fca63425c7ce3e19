// Device contexts: window, screen and memory DCs, their drawing state and
// its save stack, coordinate origins, clipping and the device's answers to
// GetDeviceCaps (a true-colour display, or the simulated palette display).
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void gdiRegisterObject(GdiObject* o, uint32_t kind);
void gdiForgetObject(GdiObject* o);
Bitmap* gdiStockBitmap();

namespace {

// Both globals are read when a query or colour lookup is made, so a change reaches DCs that
// already exist.
bool gPaletteDisplay = false;
int gDisplayBits = 0;  // tests: the display's depth when not 0

// Both creation paths run this, so each new DC starts from the same stock objects and drawing
// modes. Clearing st first gives every field not assigned here, such as the origins and
// hasUserClip, its default.
void initState(Dc* dc) {
    dc->st = {};
    dc->st.pen = static_cast<Pen*>(GetStockObject(BLACK_PEN));
    dc->st.brush = static_cast<Brush*>(GetStockObject(WHITE_BRUSH));
    dc->st.font = static_cast<Font*>(GetStockObject(SYSTEM_FONT));
    dc->st.palette = static_cast<Palette*>(GetStockObject(DEFAULT_PALETTE));
    dc->st.textColor = RGB(0, 0, 0);
    dc->st.bkColor = RGB(255, 255, 255);
    dc->st.bkMode = OPAQUE;
    dc->st.rop2 = R2_COPYPEN;
    dc->st.textAlign = TA_LEFT | TA_TOP;
    dc->st.polyFill = ALTERNATE;
    dc->st.stretchMode = BLACKONWHITE;
}

}  // namespace

// The surface must not be null, since its size is read here. vis is in surface coordinates and is
// cut to the surface: on a 640x480 surface, {600,0,700,100} becomes {600,0,640,100}. Without vis
// the whole surface is visible.
HDC gdiCreateSurfaceDc(Surface* surface, HWND hwnd, POINT origin, const RECT* vis) {
    auto* dc = new Dc();
    gdiRegisterObject(dc, kGdiDc);
    initState(dc);
    dc->surface = surface;
    dc->hwnd = hwnd;
    dc->origin = origin;
    RECT all = {0, 0, surface->width, surface->height};
    dc->visClip = all;
    if (vis) IntersectRect(&dc->visClip, vis, &all);
    return reinterpret_cast<HDC>(static_cast<GdiObject*>(dc));
}

void gdiReleaseSurfaceDc(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    // Memory DCs are left alone here; DeleteDC is the call that ends them.
    if (!dc || dc->memory) return;
    gdiForgetObject(dc);
    delete dc;
}

// The argument is ignored, so nothing is copied from the caller's DC. The DC starts on the stock
// bitmap, with a visible area of one pixel.
HDC CreateCompatibleDC(HDC) {
    auto* dc = new Dc();
    gdiRegisterObject(dc, kGdiDc);
    initState(dc);
    dc->memory = true;
    dc->bitmap = gdiStockBitmap();
    dc->surface = dc->bitmap->surface;
    dc->visClip = {0, 0, 1, 1};
    return reinterpret_cast<HDC>(static_cast<GdiObject*>(dc));
}

HDC CreateDC(LPCSTR, LPCSTR, LPCSTR, const void*) {
    extern HDC GetDC(HWND);
    return GetDC(nullptr);
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    // Without this the bitmap would keep pointing at a deleted DC. The stock bitmap is skipped
    // because new memory DCs all share it.
    if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedIn = nullptr;
    gdiForgetObject(dc);
    delete dc;
    return TRUE;
}

// Copies only st, which includes the user clip; the surface, bitmap, origin and visClip are not
// saved. The result is the new depth, so the first save returns 1, and 0 means failure.
int SaveDC(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // A positive number names a level counted from 1, a negative one counts back from the newest.
    // With three saves, 1 gives index 0 and -1 gives index 2, while 0 and -4 both give -1 and are
    // refused.
    int idx = saved < 0 ? n + saved : saved - 1;
    if (idx < 0 || idx >= n) return FALSE;
    dc->st = dc->saved[static_cast<size_t>(idx)];
    // Drops the restored level and those above it, so restoring level 1 of three empties the
    // stack.
    dc->saved.resize(static_cast<size_t>(idx));
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = dcFromHandle(hdc);
    int bpp = 32;
    int width = 1280, height = 1024;
    extern int GetSystemMetrics(int);
    width = GetSystemMetrics(0);
    height = GetSystemMetrics(1);
    // A memory DC reports its own bitmap's depth before either display setting counts. An invalid
    // handle still gets the display's answers, and width and height are the screen's even for a
    // memory DC.
    if (dc && dc->memory && dc->bitmap)
        bpp = dc->bitmap->surface->bpp;
    else if (gDisplayBits)
        bpp = gDisplayBits;
    else if (gPaletteDisplay)
        bpp = 8;
    switch (index) {
        case HORZRES:
            return width;
        case VERTRES:
            return height;
        case BITSPIXEL:
            return bpp;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // The palette answers depend on gPaletteDisplay alone, not on bpp; gDisplayBits
            // changes only BITSPIXEL.
            return gPaletteDisplay ? 20 : -1;
        case NUMBRUSHES:
            return -1;
        case NUMPENS:
            return -1;
        case NUMFONTS:
            return 0;
        case HORZSIZE:
            // Millimetres at 96 pixels to the inch of 25.4 mm, scaled by ten to stay in integers:
            // 1280 * 254 / 960 gives 338. Multiplying first keeps the precision.
            return width * 254 / 960;
        case VERTSIZE:
            return height * 254 / 960;
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case RASTERCAPS:
            return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (gPaletteDisplay ? RC_PALETTE : 0);
        case ASPECTX:
        case ASPECTY:
            return 36;
        case ASPECTXY:
            // The pixel diagonal for sides of 36: the square root of 2592, about 50.9, rounded up.
            return 51;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case SIZEPALETTE:
            return gPaletteDisplay ? 256 : 0;
        case NUMRESERVED:
            return gPaletteDisplay ? 20 : 0;
        case COLORRES:
            return gPaletteDisplay ? 18 : 24;
        default:
            return 0;
    }
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.viewportOrg;
    dc->st.viewportOrg = {x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->st.viewportOrg;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.viewportOrg;
    dc->st.viewportOrg.x += dx;
    dc->st.viewportOrg.y += dy;
    return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.windowOrg;
    dc->st.windowOrg = {x, y};
    return TRUE;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.brushOrg;
    dc->st.brushOrg = {x, y};
    return TRUE;
}
// The requested mode is ignored. With MM_TEXT always in force, a logical unit is one pixel and
// conversions only shift, never scale.
int SetMapMode(HDC hdc, int) {
    return dcFromHandle(hdc) ? MM_TEXT : 0;
}
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    for (int i = 0; i < count; ++i) {
        // With windowOrg (10,0) and viewportOrg (100,50), device point (120,60) becomes logical
        // (30,10); LPtoDP reverses it. The DC's own origin plays no part, so device points are
        // relative to the DC, not the surface.
        pts[i].x += dc->st.windowOrg.x - dc->st.viewportOrg.x;
        pts[i].y += dc->st.windowOrg.y - dc->st.viewportOrg.y;
    }
    return TRUE;
}
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    for (int i = 0; i < count; ++i) {
        pts[i].x += dc->st.viewportOrg.x - dc->st.windowOrg.x;
        pts[i].y += dc->st.viewportOrg.y - dc->st.windowOrg.y;
    }
    return TRUE;
}

// Generates setters that swap one field of st and return the old value. The new value is stored
// unchecked, and fail is what an invalid handle returns.
#define DC_FIELD(fn, type, field, fail)             \
    type fn(HDC hdc, type value) {                  \
        Dc* dc = dcFromHandle(hdc);                 \
        if (!dc) return fail;                       \
        type old = static_cast<type>(dc->st.field); \
        dc->st.field = value;                       \
        return old;                                 \
    }
DC_FIELD(SetROP2, int, rop2, 0)
DC_FIELD(SetBkMode, int, bkMode, 0)
DC_FIELD(SetBkColor, COLORREF, bkColor, CLR_INVALID)
DC_FIELD(SetTextColor, COLORREF, textColor, CLR_INVALID)
DC_FIELD(SetStretchBltMode, int, stretchMode, 0)
DC_FIELD(SetPolyFillMode, int, polyFill, 0)
DC_FIELD(SetTextCharacterExtra, int, extra, 0)
#undef DC_FIELD
UINT SetTextAlign(HDC hdc, UINT align) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return GDI_ERROR;
    UINT old = static_cast<UINT>(dc->st.textAlign);
    dc->st.textAlign = static_cast<int32_t>(align);
    return old;
}
int GetROP2(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    return dc ? dc->st.rop2 : 0;
}
int GetBkMode(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    return dc ? dc->st.bkMode : 0;
}
COLORREF GetBkColor(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    return dc ? dc->st.bkColor : CLR_INVALID;
}
COLORREF GetTextColor(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    return dc ? dc->st.textColor : CLR_INVALID;
}
UINT GetTextAlign(HDC hdc) {
    Dc* dc = dcFromHandle(hdc);
    return dc ? static_cast<UINT>(dc->st.textAlign) : GDI_ERROR;
}
BOOL GdiFlush() {
    return TRUE;
}

// ---- clipping: the clip rectangle is kept in device coordinates.

RECT dcClip(const Dc* dc) {
    // The result is in surface coordinates: visClip, cut by the user clip if there is one, then by
    // the surface bounds.
    RECT r = dc->visClip;
    if (dc->st.hasUserClip) {
        RECT u = dc->st.userClip;
        // userClip is relative to the DC's origin, so it must be shifted before it can meet
        // visClip. With origin (100,50), {0,0,20,20} becomes {100,50,120,70}.
        OffsetRect(&u, dc->origin.x, dc->origin.y);
        IntersectRect(&r, &r, &u);
    }
    RECT all = {0, 0, dc->surface->width, dc->surface->height};
    IntersectRect(&r, &r, &all);
    return r;
}

namespace {
// Turns logical corners, given in any order, into the space userClip uses. With viewportOrg (5,5)
// and windowOrg (0,0), corners (30,40) and (10,20) give {15,25,35,45}.
RECT deviceRect(const Dc* dc, int l, int t, int r, int b) {
    int dx = dc->st.viewportOrg.x - dc->st.windowOrg.x,
        dy = dc->st.viewportOrg.y - dc->st.windowOrg.y;
    return {std::min(l, r) + dx, std::min(t, b) + dy, std::max(l, r) + dx, std::max(t, b) + dy};
}
// With no user clip set, the visible area stands in for it, moved back from surface coordinates to
// DC-relative ones, so the first intersect or exclude has a rectangle to start from.
RECT currentUserClip(const Dc* dc) {
    if (dc->st.hasUserClip) return dc->st.userClip;
    RECT v = dc->visClip;
    OffsetRect(&v, -dc->origin.x, -dc->origin.y);
    return v;
}
// Judges the effective clip from dcClip, so a non-empty user clip lying wholly outside the visible
// area still gives NULLREGION.
int clipKind(const Dc* dc) {
    RECT c = dcClip(dc);
    return IsRectEmpty(&c) ? NULLREGION : SIMPLEREGION;
}
}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return RGN_ERROR;
    RECT r = deviceRect(dc, left, top, right, bottom);
    RECT cur = currentUserClip(dc);
    // Cuts the current clip further, so repeated calls can only shrink it. SelectClipRgn or
    // RestoreDC can widen it again.
    IntersectRect(&dc->st.userClip, &cur, &r);
    dc->st.hasUserClip = true;
    return clipKind(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return RGN_ERROR;
    RECT r = deviceRect(dc, left, top, right, bottom);
    RECT cur = currentUserClip(dc), out;
    // One rectangle can only lose a band that spans it.
    SubtractRect(&out, &cur, &r);
    // From {0,0,100,100}, excluding {0,0,100,30} leaves {0,30,100,100}, but excluding
    // {40,40,60,60} leaves the clip whole.
    dc->st.userClip = out;
    dc->st.hasUserClip = true;
    return clipKind(dc);
}

int SelectClipRgn(HDC hdc, HRGN region) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return RGN_ERROR;
    if (!region) {
        // Clearing the flag is enough, as userClip is read only while it is set.
        dc->st.hasUserClip = false;
        return clipKind(dc);
    }
    RECT r;
    // Only the region's bounding box is kept, and it replaces the old clip instead of cutting it.
    // The box is not shifted by the viewport or window origin. On an error the old clip stays.
    if (GetRgnBox(region, &r) == RGN_ERROR) return RGN_ERROR;
    dc->st.userClip = r;
    dc->st.hasUserClip = true;
    return clipKind(dc);
}

int GetClipBox(HDC hdc, LPRECT out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out) return RGN_ERROR;
    RECT c = dcClip(dc);
    // Undoes both shifts, from surface to DC-relative to logical. Clip {100,50,120,70} with origin
    // (100,50), viewportOrg (5,5) and windowOrg (0,0) is reported as {-5,-5,15,15}.
    OffsetRect(&c, -dc->origin.x - dc->st.viewportOrg.x + dc->st.windowOrg.x,
               -dc->origin.y - dc->st.viewportOrg.y + dc->st.windowOrg.y);
    *out = c;
    return IsRectEmpty(&c) ? NULLREGION : SIMPLEREGION;
}

// ---- colours

void gdiSetPaletteDisplay(bool on) {
    gPaletteDisplay = on;
}
bool gdiPaletteDisplay() {
    return gPaletteDisplay;
}
void gdiSetDisplayBits(int bits) {
    gDisplayBits = bits;
}

namespace {
// The display kind asked for in the environment, read once at start-up.
[[maybe_unused]] const bool gPaletteFromEnv = [] {
    const char* v = getenv("VOXLANE_PALETTE_DISPLAY");
    // Only the exact text "1" turns the palette display on; an unset variable or any other text
    // leaves it off.
    if (v && strcmp(v, "1") == 0) gPaletteDisplay = true;
    return true;
}();
}  // namespace

uint32_t gdiSystemPaletteNearest(uint32_t rgb);

// Turns a COLORREF into a 0xRRGGBB pixel value. The top byte picks the path: 1 is an index into
// the DC's palette, 2 asks for the nearest palette entry, and the rest are taken as plain RGB.
uint32_t dcResolveColor(const Dc* dc, COLORREF c) {
    uint32_t kind = c >> 24;
    const Palette* pal = dc->st.palette;
    // COLORREF keeps red in the low byte, so red and blue change places: 0x00332211 becomes
    // 0x112233.
    uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    if (kind == 1) {
        uint32_t i = c & 0xFFFF;
        // An index past the palette's end, or a DC without a palette, gives black.
        if (!pal || i >= pal->entries.size()) return 0;
        const PALETTEENTRY& e = pal->entries[i];
        return (static_cast<uint32_t>(e.peRed) << 16) | (static_cast<uint32_t>(e.peGreen) << 8) |
               e.peBlue;
    }
    // DIB sections in memory DCs keep exact colours even on the palette display.
    bool quantize = gPaletteDisplay && !(dc->memory && dc->bitmap && dc->bitmap->dibSection);
    // On a true-colour display this search is skipped and the RGB value is used as it stands. If
    // the index found is out of range, control falls through to the plain path below.
    if (kind == 2 && pal && gPaletteDisplay) {
        UINT i = GetNearestPaletteIndex(reinterpret_cast<HPALETTE>(const_cast<Palette*>(pal)),
                                        c & 0xFFFFFF);
        if (i < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[i];
            return (static_cast<uint32_t>(e.peRed) << 16) |
                   (static_cast<uint32_t>(e.peGreen) << 8) | e.peBlue;
        }
    }
    return quantize ? gdiQuantize(rgb) : rgb;
}
