// GDI objects: creation, selection into DCs, deletion and GetObject. Holds:
// every live object is in gLive; stock objects live for the whole run and
// ignore DeleteObject; a bitmap is selected into at most one DC.
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

// Keeps the registry that gives handles their meaning: a handle is the address of a GdiObject, and
// it counts while that address is in this set. Creation goes through add, lookups through live and
// the typed FromHandle functions, and deletion through forget, which must come before the memory
// is freed. The stock objects are made together by makeStock on first need and sit in the same
// registry. DCs are not created here, but SelectObject changes their current objects and ties a
// bitmap to the memory DC that holds it.
std::unordered_set<GdiObject*> gLive;
// The handle looked up last: drawing calls pass the same DC many times in a
// row. Cleared whenever an object leaves gLive.
const GdiObject* gLastLive = nullptr;
// Indexed by the stock constants themselves; a slot that no constant names stays null, and
// GetStockObject returns it so.
GdiObject* gStock[20];
// The one-pixel monochrome bitmap is kept apart, as no GetStockObject index leads to it.
Bitmap* gStockBitmap = nullptr;

// Sets the kind before the object can be found. The kind must match the real type T, since the
// lookups and DeleteObject choose their casts by it.
template <class T>
T* add(T* o, uint32_t kind) {
    o->kind = kind;
    gLive.insert(o);
    return o;
}

// Looks the address up before reading through it, so a stale handle or a small integer posing as
// one gives null without a memory access. The magic is read just for addresses that are
// registered.
GdiObject* live(const void* h) {
    auto* o = static_cast<GdiObject*>(const_cast<void*>(h));
    if (!o) return nullptr;
    if (o != gLastLive) {
        if (!gLive.count(o)) return nullptr;
        gLastLive = o;
    }
    return o->magic == kGdiMagic ? o : nullptr;
}

void forget(GdiObject* o) {
    // Without this, live would accept the address from its one-entry cache after the object is
    // gone.
    if (o == gLastLive) gLastLive = nullptr;
    gLive.erase(o);
}

void makeStock() {
    // Slot 0 is WHITE_BRUSH, the first one filled, so it tells whether the set exists.
    if (gStock[0]) return;
    auto solid = [](COLORREF c, int style) {
        auto* b = add(new Brush(), kGdiBrush);
        b->color = c;
        b->style = style;
        b->stock = true;
        return b;
    };
    gStock[WHITE_BRUSH] = solid(RGB(255, 255, 255), BS_SOLID);
    gStock[LTGRAY_BRUSH] = solid(RGB(192, 192, 192), BS_SOLID);
    gStock[GRAY_BRUSH] = solid(RGB(128, 128, 128), BS_SOLID);
    gStock[DKGRAY_BRUSH] = solid(RGB(64, 64, 64), BS_SOLID);
    gStock[BLACK_BRUSH] = solid(RGB(0, 0, 0), BS_SOLID);
    gStock[NULL_BRUSH] = solid(0, BS_NULL);
    gStock[DC_BRUSH] = solid(RGB(255, 255, 255), BS_SOLID);
    auto pen = [](COLORREF c, int style) {
        auto* p = add(new Pen(), kGdiPen);
        p->color = c;
        p->style = style;
        p->stock = true;
        return p;
    };
    gStock[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
    gStock[BLACK_PEN] = pen(0, PS_SOLID);
    gStock[NULL_PEN] = pen(0, PS_NULL);
    gStock[DC_PEN] = pen(0, PS_SOLID);
    auto font = [](int h, int weight, int pitch, const char* face) {
        auto* f = add(new Font(), kGdiFont);
        // By the LOGFONT convention a positive height is that of the character cell and a negative
        // one that of the characters without internal leading.
        f->lf.lfHeight = h;
        f->lf.lfWeight = weight;
        f->lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
        snprintf(f->lf.lfFaceName, LF_FACESIZE, "%s", face);
        f->stock = true;
        return f;
    };
    gStock[OEM_FIXED_FONT] = font(12, FW_NORMAL, FIXED_PITCH, "Courier New");
    gStock[ANSI_FIXED_FONT] = font(12, FW_NORMAL, FIXED_PITCH, "Courier New");
    gStock[ANSI_VAR_FONT] = font(-11, FW_NORMAL, VARIABLE_PITCH, "MS Sans Serif");
    gStock[SYSTEM_FONT] = font(16, FW_BOLD, VARIABLE_PITCH, "System");
    gStock[DEVICE_DEFAULT_FONT] = font(16, FW_BOLD, VARIABLE_PITCH, "System");
    gStock[SYSTEM_FIXED_FONT] = font(15, FW_NORMAL, FIXED_PITCH, "Courier New");
    gStock[DEFAULT_GUI_FONT] = font(-11, FW_NORMAL, VARIABLE_PITCH, "MS Sans Serif");
    auto* pal = add(new Palette(), kGdiPalette);
    static const BYTE kStatic[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& c : kStatic) pal->entries.push_back({c[0], c[1], c[2], 0});
    pal->stock = true;
    gStock[DEFAULT_PALETTE] = pal;
    gStockBitmap = add(new Bitmap(), kGdiBitmap);
    gStockBitmap->surface = surfaceCreate(1, 1, 1, true);
    gStockBitmap->stock = true;
}

}  // namespace

// The kind check is what makes the downcast valid: a live pen passed as a DC gives null. The four
// lookups below work the same way.
Dc* dcFromHandle(HDC h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiDc ? static_cast<Dc*>(o) : nullptr;
}
Brush* brushFromHandle(HBRUSH h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiBrush ? static_cast<Brush*>(o) : nullptr;
}
Bitmap* bitmapFromHandle(HBITMAP h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiBitmap ? static_cast<Bitmap*>(o) : nullptr;
}
Palette* paletteFromHandle(HPALETTE h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiPalette ? static_cast<Palette*>(o) : nullptr;
}
Font* fontFromHandle(HFONT h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiFont ? static_cast<Font*>(o) : nullptr;
}

// For objects allocated elsewhere: the registry takes note of them but does not take them over.
// gdiForgetObject likewise removes the entry and leaves the freeing to its caller.
void gdiRegisterObject(GdiObject* o, uint32_t kind) {
    makeStock();
    add(o, kind);
}
void gdiForgetObject(GdiObject* o) {
    forget(o);
}
Bitmap* gdiStockBitmap() {
    makeStock();
    return gStockBitmap;
}

HGDIOBJ GetStockObject(int index) {
    makeStock();
    if (index < 0 || index >= 20) return nullptr;
    return gStock[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    makeStock();
    auto* p = add(new Pen(), kGdiPen);
    p->style = style & PS_STYLE_MASK;
    // A width of 0 or less becomes 1, so the drawing code can count on at least one pixel.
    p->width = std::max(1, width);
    p->color = color;
    // The handle is made from the GdiObject base pointer, because that is the address gLive stores
    // and live casts back to.
    return reinterpret_cast<HPEN>(static_cast<GdiObject*>(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    return lp ? CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor)
              : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    makeStock();
    auto* b = add(new Brush(), kGdiBrush);
    b->color = color;
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(b));
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    // Checked before anything is allocated, so a refused style leaves no object behind.
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
    makeStock();
    auto* b = add(new Brush(), kGdiBrush);
    b->style = BS_HATCHED;
    b->hatch = style;
    b->color = color;
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(b));
}

// Copies the pixels at creation, so the brush does not depend on the bitmap afterwards, which may
// be changed or deleted.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = bitmapFromHandle(bitmap);
    if (!bm || !bm->surface) return nullptr;
    auto* b = add(new Brush(), kGdiBrush);
    b->style = BS_PATTERN;
    const Surface* s = bm->surface;
    // A monochrome device bitmap takes the DC's colours when drawn.
    b->mono = s->bpp == 1 && !bm->dibSection;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A smaller bitmap repeats to fill the 8 x 8 cell: width 3 gives columns 0, 1, 2, 0,
            // 1, 2, 0, 1. Of a larger one just the first eight columns and rows are used.
            int sx = x % s->width, sy = y % s->height;
            // Mono brushes keep raw bits because their colours are known only when a DC draws with
            // them; the others store final colours.
            b->pattern[y * 8 + x] = b->mono ? surfaceGetRaw(s, sx, sy) : surfaceGet(s, sx, sy);
        }
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(lb->lbColor);
        case BS_NULL:
            // Hands out the shared stock brush and not a new object; a later DeleteObject on it
            // succeeds and does nothing.
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        case BS_PATTERN:
            // For a pattern brush lbHatch carries the bitmap handle and not a hatch style.
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
        case BS_DIBPATTERN:
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
        default:
            return nullptr;
    }
}

// Reports whether the handle is live and changes nothing in the object.
BOOL UnrealizeObject(HGDIOBJ obj) {
    return live(obj) ? TRUE : FALSE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    makeStock();
    auto* r = add(new Region(), kGdiRegion);
    // Corners may come in any order: (10, 10, 0, 0) is stored as (0, 0, 10, 10).
    r->box = {std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
    return reinterpret_cast<HRGN>(static_cast<GdiObject*>(r));
}
HRGN CreateRectRgnIndirect(const RECT* rc) {
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

namespace {
Region* rgn(HRGN h) {
    GdiObject* o = live(h);
    return o && o->kind == kGdiRegion ? static_cast<Region*>(o) : nullptr;
}
// Right and bottom are exclusive, so a box with equal edges has no pixels and counts as empty.
int rgnKind(const RECT& r) {
    return (r.right <= r.left || r.bottom <= r.top) ? NULLREGION : SIMPLEREGION;
}
}  // namespace

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    Region *d = rgn(dst), *ra = rgn(a), *rb = rgn(b);
    // The second source is checked in the modes that need it, so RGN_COPY works with a null b.
    if (!d || !ra) return RGN_ERROR;
    // Works on a copy and stores it at the end: dst may be the same region as a or b, and a call
    // that fails leaves dst as it was.
    RECT out = ra->box;
    switch (mode) {
        case RGN_COPY:
            break;
        case RGN_AND:
            if (!rb) return RGN_ERROR;
            if (out.right > out.left && rb->box.right > rb->box.left) {
                out = {std::max(out.left, rb->box.left), std::max(out.top, rb->box.top),
                       std::min(out.right, rb->box.right), std::min(out.bottom, rb->box.bottom)};
                // Boxes that do not meet would give crossed edges, so the result becomes the zero
                // rectangle. (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10).
                if (out.right <= out.left || out.bottom <= out.top) out = {0, 0, 0, 0};
            } else {
                out = {0, 0, 0, 0};
            }
            break;
        case RGN_OR:
        case RGN_XOR:
            // Rectangular regions only: the union's bounding box.
            if (!rb) return RGN_ERROR;
            // An empty b adds nothing. Otherwise (0, 0, 10, 10) and (20, 0, 30, 10) give (0, 0,
            // 30, 10), gap included.
            if (rb->box.right > rb->box.left && rb->box.bottom > rb->box.top) {
                if (out.right <= out.left)
                    out = rb->box;
                else
                    out = {std::min(out.left, rb->box.left), std::min(out.top, rb->box.top),
                           std::max(out.right, rb->box.right),
                           std::max(out.bottom, rb->box.bottom)};
            }
            break;
        case RGN_DIFF:
            if (!rb) return RGN_ERROR;
            break;
        default:
            return RGN_ERROR;
    }
    d->box = out;
    return rgnKind(out);
}

int GetRgnBox(HRGN region, LPRECT out) {
    Region* r = rgn(region);
    if (!r || !out) return RGN_ERROR;
    *out = r->box;
    return rgnKind(r->box);
}
BOOL PtInRegion(HRGN region, int x, int y) {
    Region* r = rgn(region);
    // Left and top belong to the region, right and bottom do not: a box (0, 0, 10, 10) holds (9,
    // 9) but not (10, 10).
    return r && x >= r->box.left && x < r->box.right && y >= r->box.top && y < r->box.bottom;
}
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    Region* r = rgn(region);
    if (!r) return FALSE;
    r->box = {left, top, right, bottom};
    return TRUE;
}

void gdiReleaseDcObjects(Dc* dc);

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = live(obj);
    if (!o) return FALSE;
    // Success without freeing, so callers may delete whatever brush or font they were given
    // without asking whether it is stock.
    if (o->stock) return TRUE;
    // A DC is not freed through this call, and the caller learns so from FALSE.
    if (o->kind == kGdiDc) return FALSE;
    if (o->kind == kGdiBitmap) {
        auto* b = static_cast<Bitmap*>(o);
        if (b->selectedIn) return FALSE;  // still selected: the system refuses
        // The surface goes together with its bitmap. The selectedIn test above keeps a memory DC
        // from being left with a freed surface.
        surfaceFree(b->surface);
        forget(o);
        delete b;
        return TRUE;
    }
    forget(o);
    // GdiObject has no virtual destructor, so the object must be deleted as its real type;
    // otherwise the vector in a Palette, for one, would not be destroyed properly. A new kind
    // needs its own case here.
    switch (o->kind) {
        case kGdiPen:
            delete static_cast<Pen*>(o);
            break;
        case kGdiBrush:
            delete static_cast<Brush*>(o);
            break;
        case kGdiPalette:
            delete static_cast<Palette*>(o);
            break;
        case kGdiFont:
            delete static_cast<Font*>(o);
            break;
        case kGdiRegion:
            delete static_cast<Region*>(o);
            break;
        default:
            break;
    }
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj) {
    GdiObject* o = live(obj);
    if (!o) return 0;
    // Memory and window DCs share one kind and are told apart by the flag. The other kinds are
    // defined as the OBJ_ values and can be returned as they are.
    if (o->kind == kGdiDc) return static_cast<Dc*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    return o->kind;
}

int GetObject(HGDIOBJ obj, int size, LPVOID out) {
    GdiObject* o = live(obj);
    if (!o) return 0;
    switch (o->kind) {
        case kGdiPen: {
            auto* p = static_cast<Pen*>(o);
            LOGPEN lp = {static_cast<UINT>(p->style), {p->width, 0}, p->color};
            // A null out asks for the size to allocate. A buffer too small for the whole structure
            // gets nothing and the result is 0.
            if (!out) return sizeof lp;
            if (size < static_cast<int>(sizeof lp)) return 0;
            memcpy(out, &lp, sizeof lp);
            return sizeof lp;
        }
        case kGdiBrush: {
            auto* b = static_cast<Brush*>(o);
            LOGBRUSH lb = {static_cast<UINT>(b->style), b->color, static_cast<ULONG_PTR>(b->hatch)};
            if (!out) return sizeof lb;
            if (size < static_cast<int>(sizeof lb)) return 0;
            memcpy(out, &lb, sizeof lb);
            return sizeof lb;
        }
        case kGdiFont: {
            auto* f = static_cast<Font*>(o);
            if (!out) return sizeof(LOGFONT);
            // Unlike pens and brushes, a font may be read in part: a shorter buffer gets the
            // leading bytes, and the result tells how many.
            int n = std::min(size, static_cast<int>(sizeof(LOGFONT)));
            memcpy(out, &f->lf, static_cast<size_t>(n));
            return n;
        }
        case kGdiPalette: {
            auto* p = static_cast<Palette*>(o);
            // A palette gives its number of entries as a 16-bit word, not the entries themselves.
            if (size < 2 || !out) return 2;
            *static_cast<WORD*>(out) = static_cast<WORD>(p->entries.size());
            return 2;
        }
        case kGdiBitmap: {
            auto* b = static_cast<Bitmap*>(o);
            const Surface* s = b->surface;
            // A device bitmap reports rows padded to 2 bytes and no pointer to its pixels; a DIB
            // section reports its real stride and bits. At 9 pixels and 1 bit the first gives 2
            // bytes a row, although the surface uses 4.
            BITMAP bm = {0,
                         s->width,
                         s->height,
                         b->dibSection ? s->stride : ((s->width * s->bpp + 15) / 16) * 2,
                         1,
                         static_cast<WORD>(s->bpp),
                         b->dibSection ? s->bits : nullptr};
            if (!out) return b->dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
            // A caller with room for the larger structure gets it; one that passes just a BITMAP
            // gets the common part below.
            if (b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
                DIBSECTION ds = {};
                ds.dsBm = bm;
                // A negative height marks a top-down image, as in any BITMAPINFOHEADER. The colour
                // count is given for indexed formats and is 0 for the others.
                ds.dsBmih = {sizeof(BITMAPINFOHEADER),
                             s->width,
                             s->topDown ? -s->height : s->height,
                             1,
                             static_cast<WORD>(s->bpp),
                             BI_RGB,
                             static_cast<DWORD>(s->stride * s->height),
                             0,
                             0,
                             static_cast<DWORD>(s->bpp <= 8 ? s->nColors : 0),
                             0};
                memcpy(out, &ds, sizeof ds);
                return sizeof ds;
            }
            if (size < static_cast<int>(sizeof bm)) return 0;
            memcpy(out, &bm, sizeof bm);
            return sizeof bm;
        }
        default:
            return 0;
    }
}

// Returns the object that was selected before, which callers keep to put it back. Palettes and DCs
// end in the default case and give null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = dcFromHandle(hdc);
    GdiObject* o = live(obj);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
        case kGdiPen: {
            Pen* old = dc->st.pen;
            dc->st.pen = static_cast<Pen*>(o);
            return old;
        }
        case kGdiBrush: {
            Brush* old = dc->st.brush;
            dc->st.brush = static_cast<Brush*>(o);
            return old;
        }
        case kGdiFont: {
            Font* old = dc->st.font;
            dc->st.font = static_cast<Font*>(o);
            return old;
        }
        case kGdiRegion: {
            // Here the result is the region code of SelectClipRgn dressed as a handle, not an
            // earlier object.
            int r = SelectClipRgn(hdc, static_cast<HRGN>(obj));
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
        }
        case kGdiBitmap: {
            if (!dc->memory) return nullptr;
            auto* b = static_cast<Bitmap*>(o);
            // Two DCs may not hold the same bitmap, except the stock one, whose selectedIn is
            // never set. Selecting a bitmap again into the DC that has it is allowed.
            if (b->selectedIn && b->selectedIn != hdc && !b->stock) return nullptr;
            Bitmap* old = dc->bitmap;
            // The old bitmap is released before the new one is marked. When both are the same, the
            // other order would leave it selected but unmarked, and DeleteObject would free it
            // under the DC.
            if (old && !old->stock) old->selectedIn = nullptr;
            dc->bitmap = b;
            if (!b->stock) b->selectedIn = hdc;
            dc->surface = b->surface;
            // The surface and its size have changed, so the visible box becomes the whole new
            // bitmap and a clip set for the old one is dropped. This keeps the clip inside the
            // surface.
            dc->visClip = {0, 0, b->surface->width, b->surface->height};
            dc->st.hasUserClip = false;
            return old;
        }
        default:
            return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN:
            return dc->st.pen;
        case OBJ_BRUSH:
            return dc->st.brush;
        case OBJ_FONT:
            return dc->st.font;
        case OBJ_PAL:
            return dc->st.palette;
        case OBJ_BITMAP:
            return dc->bitmap;
        default:
            return nullptr;
    }
}

HBRUSH gdiSysColorBrushFor(HBRUSH h) {
    // (HBRUSH)(COLOR_x + 1) names a system colour, as class backgrounds do.
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // The values 1 to 25 stand for colour indices 0 to 24: 6 gives index 5, COLOR_WINDOW. Real
    // handles are addresses far above that range, and these and null pass through unchanged.
    if (v >= 1 && v <= 25) {
        extern HBRUSH GetSysColorBrush(int);
        return GetSysColorBrush(static_cast<int>(v - 1));
    }
    return h;
}
