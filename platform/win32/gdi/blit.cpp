// Bitmaps and blits: device bitmaps (32-bit colour, or monochrome), DIB
// sections of 1, 4, 8, 24 and 32 bits, conversion to and from packed DIB
// rows (bottom-up unless the height is negative, rows padded to 4 bytes),
// and BitBlt/StretchBlt/StretchDIBits through the ternary raster operation.
// Monochrome sources take the destination's text (0) and background (1)
// colours; colour to monochrome gives 1 where the source has its
// background colour.
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

void gdiRegisterObject(GdiObject* o, uint32_t kind);

namespace {

// Minterm i = 4p + 2s + d; bit i of the index sets it. The row is evaluated
// as a selection tree: per pair of minterms that differ in d, the value for
// d = 0 and the bits that change when d is 1, then s, then p. Compiled
// with a constant index the tree folds to the operation's own few steps.
template <typename V>
V ropTree(uint32_t index, V P, V S, V D) {
    // Spreads one bit of the index over a whole word, so that XOR and AND choose for all pixel
    // bits at once. For 0xCC, bits 2, 3, 6 and 7 are set: t0 and t2 become 0, t1 and t3 all ones,
    // u0 and u1 both S, and the result is the source.
    auto b = [index](uint32_t i) { return (index >> i & 1u) ? ~0u : 0u; };
    const auto t0 = b(0) ^ (D & (b(1) ^ b(0))), t1 = b(2) ^ (D & (b(3) ^ b(2)));
    const auto t2 = b(4) ^ (D & (b(5) ^ b(4))), t3 = b(6) ^ (D & (b(7) ^ b(6)));
    const auto u0 = t0 ^ (S & (t1 ^ t0)), u1 = t2 ^ (S & (t3 ^ t2));
    // Operations that invert would set the unused top byte of a pixel; the mask keeps it zero.
    return (u0 ^ (P & (u1 ^ u0))) & 0xFFFFFFu;
}

typedef uint32_t Quad __attribute__((vector_size(16)));

template <uint32_t I>
void ropRow(uint32_t index, uint32_t p, const uint32_t* s, uint32_t* d, int32_t n) {
    const uint32_t op = I < 256 ? I : index;
    const Quad P4 = {p, p, p, p};
    int32_t i = 0;
    // Four pixels are read before four are written, so a source that overlaps the destination at
    // another offset would be read after it changed. StretchBlt therefore copies first when both
    // are one surface. The loads use memcpy because a row start need not be aligned to 16 bytes.
    for (; i + 4 <= n; i += 4) {
        Quad D, S = {0, 0, 0, 0};
        std::memcpy(&D, d + i, sizeof D);
        if (s) std::memcpy(&S, s + i, sizeof S);
        const Quad out = ropTree(op, P4, S, D);
        std::memcpy(d + i, &out, sizeof out);
    }
    // The rest that does not fill a vector: for n = 10, two rounds above and two pixels here.
    for (; i < n; ++i) d[i] = ropTree(op, p, s ? s[i] : 0u, d[i]);
}

}  // namespace

// Pixels come out the same from a case of its own and from the default, so adding or dropping a
// case changes speed alone. Each case value must equal its template argument. s may be null when
// the operation does not use a source.
void gdiRop3Row(uint32_t index, uint32_t p, const uint32_t* s, uint32_t* d, int32_t n) {
    switch (index) {
        // The operations programs use most, each folded at compile time.
        case 0x00:
            return ropRow<0x00>(index, p, s, d, n);
        case 0x11:
            return ropRow<0x11>(index, p, s, d, n);
        case 0x33:
            return ropRow<0x33>(index, p, s, d, n);
        case 0x44:
            return ropRow<0x44>(index, p, s, d, n);
        case 0x55:
            return ropRow<0x55>(index, p, s, d, n);
        case 0x5A:
            return ropRow<0x5A>(index, p, s, d, n);
        case 0x66:
            return ropRow<0x66>(index, p, s, d, n);
        case 0x88:
            return ropRow<0x88>(index, p, s, d, n);
        case 0xA0:
            return ropRow<0xA0>(index, p, s, d, n);
        case 0xAC:
            return ropRow<0xAC>(index, p, s, d, n);
        case 0xB8:
            return ropRow<0xB8>(index, p, s, d, n);
        case 0xBB:
            return ropRow<0xBB>(index, p, s, d, n);
        case 0xC0:
            return ropRow<0xC0>(index, p, s, d, n);
        case 0xCA:
            return ropRow<0xCA>(index, p, s, d, n);
        case 0xE2:
            return ropRow<0xE2>(index, p, s, d, n);
        case 0xEE:
            return ropRow<0xEE>(index, p, s, d, n);
        case 0xF0:
            return ropRow<0xF0>(index, p, s, d, n);
        case 0xFA:
            return ropRow<0xFA>(index, p, s, d, n);
        case 0xFF:
            return ropRow<0xFF>(index, p, s, d, n);
        default:
            return ropRow<256>(index, p, s, d, n);
    }
}

namespace {

// Takes over the surface, and passes a failed surfaceCreate on as a null handle, so callers can
// nest the two calls. The dib mark matters later: a 1-bit section has colours of its own, while a
// 1-bit device bitmap takes those of the DC.
HBITMAP newBitmap(Surface* s, bool dib) {
    if (!s) return nullptr;
    auto* b = new Bitmap();
    gdiRegisterObject(b, kGdiBitmap);
    b->surface = s;
    b->dibSection = dib;
    // The handle is the address of the GdiObject part, hence the static_cast before the
    // reinterpret_cast.
    return reinterpret_cast<HBITMAP>(static_cast<GdiObject*>(b));
}

// A described DIB: header fields checked, colour table resolved.
struct DibDesc {
    // height is positive here and the row order is kept in topDown. stride is the length in bytes
    // of one stored row.
    int32_t width, height, bpp, stride;
    bool topDown;
    int32_t nColors;
    RGBQUAD colors[256];
    // Filled in just when bitfields is set; red, green and blue in that order.
    uint32_t masks[3];
    bool bitfields;
};

// Returns 0, or -1 with *d possibly left unset, so a caller must not look at d after a failure. dc
// is needed for palette indices alone and may be null.
int32_t describe(const BITMAPINFO* info, UINT usage, const Dc* dc, DibDesc* d) {
    if (!info) return -1;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return -1;
    // The lower bound on the height is tested before the sign is turned, so the most negative int
    // never gets negated.
    if (h.biWidth > 32768 || h.biHeight > 32768 || h.biHeight < -32768) return -1;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return -1;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return -1;
    d->width = h.biWidth;
    d->topDown = h.biHeight < 0;
    d->height = d->topDown ? -h.biHeight : h.biHeight;
    d->bpp = bpp;
    d->stride = surfaceStride(d->width, bpp);
    d->bitfields = h.biCompression == BI_BITFIELDS;
    // Uses the header's own biSize, so longer headers work too. With bit fields, three masks of 4
    // bytes stand there first.
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (d->bitfields) {
        memcpy(d->masks, after, 12);
        after += 12;
    }
    d->nColors = 0;
    if (bpp <= 8) {
        // Capped at what the depth can index, which also keeps within colors[256]: an 8-bit DIB
        // that claims 1000 colours gets 256, one that claims 16 gets 16.
        int32_t n = h.biClrUsed ? static_cast<int32_t>(std::min<DWORD>(h.biClrUsed, 1u << bpp))
                                : (1 << bpp);
        d->nColors = n;
        for (int32_t i = 0; i < n; ++i) {
            // Here the table holds 16-bit indices into the DC's palette, 2 bytes each instead of
            // 4. Without a palette, or with an index past its end, the entry is black.
            if (usage == DIB_PAL_COLORS) {
                WORD idx;
                memcpy(&idx, after + i * 2, 2);
                const Palette* pal = dc ? dc->st.palette : nullptr;
                PALETTEENTRY e =
                    pal && idx < pal->entries.size() ? pal->entries[idx] : PALETTEENTRY{0, 0, 0, 0};
                d->colors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
            } else {
                memcpy(&d->colors[i], after + i * 4, 4);
                // sameIndexed compares the tables byte by byte, so a stray value in the reserved
                // byte would make equal colours look different.
                d->colors[i].rgbReserved = 0;
            }
        }
    }
    return 0;
}

int maskShift(uint32_t m) {
    int s = 0;
    // Without this test the loop below would never end for an empty mask.
    if (!m) return 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

// Stretches a field of any width to 0..255 with rounding. For mask 0x7C00 the largest value is 31,
// so 16 gives (16 * 255 + 15) / 31 = 132 and 31 gives 255.
uint32_t maskValue(uint32_t v, uint32_t m) {
    if (!m) return 0;
    uint32_t x = (v & m) >> maskShift(m);
    uint32_t top = m >> maskShift(m);
    return top ? (x * 255 + top / 2) / top : 0;
}

// 0x00RRGGBB of pixel x of a DIB row.
uint32_t dibPixel(const DibDesc& d, const uint8_t* row, int32_t x) {
    switch (d.bpp) {
        case 32: {
            uint32_t v;
            memcpy(&v, row + x * 4, 4);
            if (d.bitfields)
                return (maskValue(v, d.masks[0]) << 16) | (maskValue(v, d.masks[1]) << 8) |
                       maskValue(v, d.masks[2]);
            return v & 0xFFFFFF;
        }
        case 24:
            // The bytes are stored blue, green, red.
            return (static_cast<uint32_t>(row[x * 3 + 2]) << 16) |
                   (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3];
        case 16: {
            uint32_t v = static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8));
            // Without masks a 16-bit pixel is read as 5 bits each of red, green and blue, with the
            // top bit unused.
            uint32_t rm = d.bitfields ? d.masks[0] : 0x7C00, gm = d.bitfields ? d.masks[1] : 0x03E0,
                     bm = d.bitfields ? d.masks[2] : 0x001F;
            return (maskValue(v, rm) << 16) | (maskValue(v, gm) << 8) | maskValue(v, bm);
        }
        default: {
            // Within a byte the leftmost pixel has the highest bits: at 4 bits an even x is the
            // upper half, and at 1 bit x = 10 is bit 5 of byte 1.
            uint32_t idx;
            if (d.bpp == 8)
                idx = row[x];
            else if (d.bpp == 4)
                idx = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
            else
                idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
            // The table may be shorter than the depth allows; an index past it reads as black and
            // not as leftover memory.
            if (static_cast<int32_t>(idx) >= d.nColors) return 0;
            const RGBQUAD& q = d.colors[idx];
            return (static_cast<uint32_t>(q.rgbRed) << 16) |
                   (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
        }
    }
}

// A whole DIB as a top-down 32-bit surface (rows missing stay black).
Surface* dibToSurface(const DibDesc& d, const void* bits, int32_t firstRow, int32_t rows) {
    Surface* s = surfaceCreate(d.width, d.height, 32, true);
    // Null bits give an all-black surface, not a failure. The caller owns the result and frees it
    // with surfaceFree.
    if (!s || !bits) return s;
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t dibRow = firstRow + r;  // counted in storage order
        if (dibRow < 0 || dibRow >= d.height) continue;
        // In a bottom-up DIB the first stored row is the lowest: with height 10, stored row 0 goes
        // to y = 9. bits starts at firstRow, so the row address counts from r and not from dibRow.
        int32_t y = d.topDown ? dibRow : d.height - 1 - dibRow;
        const uint8_t* row = src + static_cast<ptrdiff_t>(r) * d.stride;
        uint32_t* out = reinterpret_cast<uint32_t*>(surfaceRow(s, y));
        for (int32_t x = 0; x < d.width; ++x) out[x] = dibPixel(d, row, x);
    }
    return s;
}

// Same-depth indexed copies keep the indices (a round trip of an 8-bit DIB
// through an 8-bit section gives back the very bytes).
bool sameIndexed(const Surface* s, const DibDesc& d) {
    // The number of colours and the colours themselves must agree too; otherwise the same index
    // would mean another colour and the pixels have to be converted.
    if (s->bpp != d.bpp || s->bpp > 8) return false;
    if (s->nColors != d.nColors) return false;
    return memcmp(s->colors, d.colors, static_cast<size_t>(d.nColors) * sizeof(RGBQUAD)) == 0;
}

// The colour a source pixel brings to a destination pixel format.
struct SrcMap {
    const Surface* src;
    bool srcMono;  // monochrome device bitmap
    bool dstMono;
    // Resolved once per blit into the form surfaceGet returns, so that srcColor can compare pixels
    // with them directly.
    uint32_t text, bk;  // destination DC colours for mono sources
    uint32_t srcBk;     // source DC background for colour -> mono
};

inline uint32_t srcColor(const SrcMap& m, int32_t x, int32_t y) {
    // The raw bit chooses here, whatever colours the source surface holds. When both sides are
    // monochrome neither rule applies and the pixel's own colour is passed on.
    if (m.srcMono && !m.dstMono) return surfaceGetRaw(m.src, x, y) ? m.bk : m.text;
    uint32_t v = surfaceGet(m.src, x, y);
    if (m.dstMono && !m.srcMono) return v == m.srcBk ? 0xFFFFFF : 0;
    return v;
}

bool isMonoDevice(const Surface* s, const Bitmap* b) {
    // A 1-bit DIB section is left out, since it has a colour table of its own. A surface without a
    // Bitmap is judged by depth alone.
    return s->bpp == 1 && (!b || !b->dibSection);
}

// The core of every blit: destination rectangle in surface coordinates,
// source rectangle in source surface coordinates (negative sizes mirror).
void blitCore(Dc* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const Surface* src,
              const Bitmap* srcBitmap, const Dc* srcDc, int32_t sx, int32_t sy, int32_t sw,
              int32_t sh, DWORD rop) {
    // The operation's index sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    uint32_t idx = (rop >> 16) & 0xFF;
    bool useSrc = gdiRopUsesSource(idx);
    bool usePat = gdiRopUsesPattern(idx);
    if (useSrc && !src) return;
    // Taken from the signs before they are removed below. A size that is negative on both sides
    // cancels out and does not mirror.
    bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    if (dw < 0) {
        // Moves the corner to the lower coordinate: dx = 100 with dw = -20 becomes 80 and 20.
        dx += dw;
        dw = -dw;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    // Apart from saving work, this keeps dw and dh from being zero in the divisions of the general
    // loop.
    if (dw == 0 || dh == 0 || (useSrc && (sw == 0 || sh == 0))) return;
    Surface* ds = dst->surface;
    RECT clip = dcClip(dst);
    RECT r = {dx, dy, dx + dw, dy + dh};
    // r limits what is written, while dx and dy stay as they were, because the source position of
    // a pixel is measured from them.
    IntersectRect(&r, &r, &clip);
    if (IsRectEmpty(&r)) return;
    Bitmap* dstBitmap = dst->memory ? dst->bitmap : nullptr;
    SrcMap m = {src,
                src && isMonoDevice(src, srcBitmap),
                isMonoDevice(ds, dstBitmap),
                dcResolveColor(dst, dst->st.textColor),
                dcResolveColor(dst, dst->st.bkColor),
                srcDc ? dcResolveColor(srcDc, srcDc->st.bkColor) : 0xFFFFFF};
    bool stretch = useSrc && (sw != dw || sh != dh);
    // Fast path: plain copy between 32-bit stores.
    if (idx == 0xCC && !stretch && !mirrorX && !mirrorY && ds->bpp == 32 && src->bpp == 32) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t syy = sy + (y - dy);
            int32_t x0 = r.left, x1 = r.right;
            int32_t sx0 = sx + (x0 - dx);
            // Rows and columns outside the source leave the destination as it was; nothing is
            // filled in.
            if (syy < 0 || syy >= src->height) continue;
            if (sx0 < 0) {
                // Skips the columns left of the source: sx0 = -3 starts writing three pixels
                // further right, at source column 0.
                x0 -= sx0;
                sx0 = 0;
            }
            if (sx0 + (x1 - x0) > src->width) x1 = x0 + (src->width - sx0);
            if (x1 <= x0) continue;
            memmove(reinterpret_cast<uint32_t*>(surfaceRow(ds, y)) + x0,
                    reinterpret_cast<const uint32_t*>(surfaceRow(src, syy)) + sx0,
                    static_cast<size_t>(x1 - x0) * 4);
        }
        return;
    }
    // Fast path: 32-bit stores, no stretch, a solid (or no) pattern.
    const Brush* br = dst->st.brush;
    // A pattern operation without a brush is not solid, so it falls to the general loop, where the
    // pattern counts as 0, and br is not read here.
    bool solidPat = !usePat || (br && br->style == BS_SOLID);
    if (!stretch && !mirrorX && !mirrorY && ds->bpp == 32 &&
        (!useSrc || (src->bpp == 32 && !m.srcMono)) && solidPat) {
        uint32_t pat = usePat ? dcResolveColor(dst, br->color) : 0;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t syy = sy + (y - dy);
            if (useSrc && (syy < 0 || syy >= src->height)) continue;
            uint32_t* drow = reinterpret_cast<uint32_t*>(surfaceRow(ds, y));
            const uint32_t* srow =
                useSrc ? reinterpret_cast<const uint32_t*>(surfaceRow(src, syy)) : nullptr;
            if (!(useSrc && m.dstMono)) {
                // The pixels whose source lies inside the source bitmap.
                int32_t x0 = r.left, x1 = r.right;
                if (useSrc) {
                    // Source column sx + (x - dx) lies inside the bitmap for x from dx - sx up to,
                    // but not including, dx - sx + width. With dx = 10 and sx = -3 the first pixel
                    // written is 13.
                    x0 = std::max(x0, dx - sx);
                    x1 = std::min(x1, dx - sx + src->width);
                }
                if (x1 > x0)
                    gdiRop3Row(idx, pat, useSrc ? srow + (sx + x0 - dx) : nullptr, drow + x0,
                               x1 - x0);
                continue;
            }
            for (int32_t x = r.left; x < r.right; ++x) {
                uint32_t sv = 0;
                if (useSrc) {
                    int32_t sxx = sx + (x - dx);
                    if (sxx < 0 || sxx >= src->width) continue;
                    sv = srow[sxx] & 0xFFFFFF;
                    if (m.dstMono) sv = sv == m.srcBk ? 0xFFFFFF : 0;
                }
                drow[x] = gdiRop3(idx, pat, sv, drow[x] & 0xFFFFFF) & 0xFFFFFF;
            }
        }
        return;
    }
    // The general loop, one pixel at a time: stretching, mirroring, patterned brushes, monochrome
    // sources and stores that are not 32-bit all end up here.
    for (int32_t y = r.top; y < r.bottom; ++y) {
        int32_t j = y - dy;
        int32_t syy = 0;
        if (useSrc) {
            int32_t jj = mirrorY ? dh - 1 - j : j;
            // Picks the nearest source row without blending: 2 rows stretched to 4 are read as 0,
            // 0, 1, 1, and 8 shrunk to 4 as 0, 2, 4, 6. The product is 64-bit because two large
            // sizes would overflow 32 bits.
            syy = sy + static_cast<int32_t>(static_cast<int64_t>(jj) * sh / dh);
            if (syy < 0 || syy >= src->height) continue;
        }
        for (int32_t x = r.left; x < r.right; ++x) {
            int32_t i = x - dx;
            uint32_t s = 0, p = 0;
            if (useSrc) {
                int32_t ii = mirrorX ? dw - 1 - i : i;
                int32_t sxx = sx + static_cast<int32_t>(static_cast<int64_t>(ii) * sw / dw);
                if (sxx < 0 || sxx >= src->width) continue;
                s = srcColor(m, sxx, syy);
            }
            // The brush is asked in coordinates relative to the DC's origin, so its pattern stays
            // put within the DC wherever the rectangle begins. A pixel for which it gives no
            // colour counts as 0.
            if (usePat && dst->st.brush &&
                !dcBrushPixel(dst, dst->st.brush, x - dst->origin.x, y - dst->origin.y, &p))
                p = 0;
            if (ds->bpp <= 8) {
                // In indexed stores the operation works on the indices, not the colours: inverting
                // index 3 at 4 bits gives 12. The mask drops the bits that lie above the pixel.
                uint32_t mask = (1u << ds->bpp) - 1;
                uint32_t si = surfaceNearest(ds, s), pi = surfaceNearest(ds, p),
                         d = surfaceGetRaw(ds, x, y);
                surfaceSetRaw(ds, x, y, gdiRop3(idx, pi, si, d) & mask);
            } else {
                uint32_t d = surfaceGet(ds, x, y);
                uint32_t v = idx == 0xCC ? s : gdiRop3(idx, p, s, d);
                surfaceSetRaw(ds, x, y, v & 0xFFFFFF);
            }
        }
    }
}

// Shifts without scaling: with origin 10, viewport origin 5 and window origin 2, x = 0 lands on
// 13.
POINT toSurface(const Dc* dc, int x, int y) {
    return {x + dc->origin.x + dc->st.viewportOrg.x - dc->st.windowOrg.x,
            y + dc->origin.y + dc->st.viewportOrg.y - dc->st.windowOrg.y};
}

// A plain copy of a 32-bit DIB (no bit fields) into a 32-bit store, row by
// row straight from the bits: the pixels the whole-DIB surface and the blit
// give (alpha bytes cleared, DIB rows outside the lines given black), with
// no surface between. False when the copy is not of that kind.
bool copyDib32(Dc* dc, int32_t dx, int32_t dy, int32_t w, int32_t h, const DibDesc& d,
               const uint8_t* bits, int64_t first, int64_t lines, int32_t sx, int32_t sy) {
    Surface* ds = dc->surface;
    // False makes the caller take the slower way through dibToSurface and blitCore, so nothing may
    // be drawn before this test.
    if (d.bpp != 32 || d.bitfields || !ds || ds->bpp != 32 || w <= 0 || h <= 0) return false;
    RECT clip = dcClip(dc);
    RECT r = {dx, dy, dx + w, dy + h};
    IntersectRect(&r, &r, &clip);
    // True even though nothing is drawn: the request is dealt with, and the slower way would draw
    // nothing either.
    if (IsRectEmpty(&r)) return true;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const int32_t syy = sy + (y - dy);  // top-down row of the DIB
        if (syy < 0 || syy >= d.height) continue;
        int32_t x0 = r.left, x1 = r.right;
        int32_t sx0 = sx + (x0 - dx);
        if (sx0 < 0) {
            x0 -= sx0;
            sx0 = 0;
        }
        if (sx0 + (x1 - x0) > d.width) x1 = x0 + (d.width - sx0);
        if (x1 <= x0) continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(surfaceRow(ds, y)) + x0;
        // The row's place within the lines supplied. For a bottom-up DIB of height 10, top-down
        // row 0 is stored as row 9, and with first = 8 it is the second line in bits. A negative
        // result, or one at or past lines, has no data to read.
        const int64_t stored = (d.topDown ? syy : d.height - 1 - syy) - first;
        if (stored < 0 || stored >= lines) {
            memset(out, 0, static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        const uint8_t* in = bits + stored * d.stride + static_cast<ptrdiff_t>(sx0) * 4;
        for (int32_t i = 0; i < x1 - x0; ++i) {
            uint32_t v;
            // The caller's bits need not be aligned to 4 bytes.
            memcpy(&v, in + 4 * i, 4);
            out[i] = v & 0xFFFFFFu;
        }
    }
    return true;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || width <= 0 || height <= 0) return nullptr;
    // A depth other than 1 gets a 32-bit store.
    int bpp = bitsPerPixel == 1 ? 1 : 32;
    Surface* s = surfaceCreate(width, height, bpp, true);
    HBITMAP h = newBitmap(s, false);
    if (h && bits)
        SetBitmapBits(
            h,
            static_cast<DWORD>(((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2 * height),
            bits);
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || width <= 0 || height <= 0) return nullptr;
    // A memory DC that still holds its 1 x 1 start bitmap is monochrome.
    bool mono = dc->memory && dc->bitmap && dc->bitmap->stock;
    // While a DIB section is selected, the result is another section of the same depth, with the
    // colours copied so that its indices mean the same.
    if (dc->memory && dc->bitmap && dc->bitmap->dibSection) {
        int bpp = dc->bitmap->surface->bpp;
        Surface* s = surfaceCreate(width, height, bpp, false);
        if (s && bpp <= 8) {
            s->nColors = dc->bitmap->surface->nColors;
            memcpy(s->colors, dc->bitmap->surface->colors, sizeof s->colors);
        }
        return newBitmap(s, true);
    }
    return newBitmap(surfaceCreate(width, height, mono ? 1 : 32, true), false);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    DibDesc d;
    // describe accepts 16 bits for drawing, but a section of that depth is refused. *bits is
    // cleared so that the caller does not go on with an old pointer.
    if (describe(info, usage, dcFromHandle(hdc), &d) < 0 || d.bpp == 16) {
        if (bits) *bits = nullptr;
        return nullptr;
    }
    Surface* s = surfaceCreate(d.width, d.height, d.bpp, d.topDown);
    if (!s) return nullptr;
    s->nColors = d.nColors;
    memcpy(s->colors, d.colors, sizeof d.colors);
    // Points into the surface's own memory, so what the program writes there is the bitmap. The
    // pointer is good for as long as the bitmap lives.
    if (bits) *bits = s->bits;
    return newBitmap(s, true);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header gives the size and this choice of store; how the pixels are laid out is read from
    // info below, so without info the bitmap is left unfilled.
    HBITMAP bm = header->biBitCount == 1 && !info
                     ? CreateBitmap(header->biWidth, h, 1, 1, nullptr)
                     : newBitmap(surfaceCreate(header->biWidth, h, 32, true), false);
    if (bm && (init & CBM_INIT) && bits && info)
        SetDIBits(hdc, bm, 0, static_cast<UINT>(h), bits, info, usage);
    return bm;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID out) {
    Bitmap* b = bitmapFromHandle(bitmap);
    if (!b || !out || size <= 0) return 0;
    const Surface* s = b->surface;
    int rowBytes = ((s->width * s->bpp + 15) / 16) * 2;  // device rows: word aligned
    LONG done = 0;
    auto* o = static_cast<uint8_t*>(out);
    // Copies whole rows only: a buffer that ends within a row does not get that row, and the
    // return value counts just the bytes of the rows copied.
    for (int y = 0; y < s->height && done + rowBytes <= size; ++y) {
        memcpy(o + done, surfaceRow(s, s->topDown ? y : y),
               static_cast<size_t>(std::min(rowBytes, s->stride)));
        done += rowBytes;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    Bitmap* b = bitmapFromHandle(bitmap);
    if (!b || !bits) return 0;
    Surface* s = b->surface;
    int rowBytes = ((s->width * s->bpp + 15) / 16) * 2;
    DWORD done = 0;
    const auto* in = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < s->height && done + static_cast<DWORD>(rowBytes) <= size; ++y) {
        // The caller's rows and the surface's rows are padded differently, so the shorter length
        // is copied. For 10 monochrome pixels the caller's row is 2 bytes.
        memcpy(surfaceRow(s, y), in + done, static_cast<size_t>(std::min(rowBytes, s->stride)));
        if (s->bpp == 32)
            for (int x = 0; x < s->width; ++x) surfaceRow(s, y)[x * 4 + 3] = 0;
        done += static_cast<DWORD>(rowBytes);
    }
    return static_cast<LONG>(done);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    Bitmap* b = bitmapFromHandle(bitmap);
    DibDesc d;
    if (!b || !bits || describe(info, usage, dcFromHandle(hdc), &d) < 0) return 0;
    Surface* s = b->surface;
    int32_t n = 0;
    const auto* src = static_cast<const uint8_t*>(bits);
    bool keepIdx = sameIndexed(s, d);
    for (UINT r = 0; r < lines; ++r) {
        // bits begins with scan line start, so the row is placed by start + r but read from r.
        int32_t dibRow = static_cast<int32_t>(start + r);
        if (dibRow >= d.height) break;
        int32_t y = d.topDown ? dibRow : d.height - 1 - dibRow;
        // A line that falls outside the bitmap is skipped and not counted, and the lines after it
        // are still read from their own places.
        if (y < 0 || y >= s->height) continue;
        const uint8_t* row = src + static_cast<ptrdiff_t>(r) * d.stride;
        if (keepIdx && s->width == d.width) {
            // Depth, colours and width all agree, so the stored bytes are copied as they are.
            memcpy(surfaceRow(s, y), row, static_cast<size_t>(d.stride));
        } else {
            int32_t w = std::min(s->width, d.width);
            for (int32_t x = 0; x < w; ++x) surfaceSet(s, x, y, dibPixel(d, row, x));
        }
        ++n;
    }
    return n;
}

namespace {
// A fixed 256-colour table for reading a colour bitmap as 8 bits: the 20
// static colours and a 6 x 6 x 6 cube.
void standardTable(int bpp, RGBQUAD* out, int32_t* n) {
    static const BYTE kVga[16][3] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    if (bpp == 1) {
        out[0] = {0, 0, 0, 0};
        out[1] = {255, 255, 255, 0};
        *n = 2;
    } else if (bpp == 4) {
        // kVga lists red, green, blue, whereas an RGBQUAD begins with blue; hence the reversed
        // order.
        for (int i = 0; i < 16; ++i) out[i] = {kVga[i][2], kVga[i][1], kVga[i][0], 0};
        *n = 16;
    } else {
        // Fills 16 fixed colours, then the cube at 16 + 36r + 6g + b in steps of 51, which ends at
        // entry 231. The last 24 are greys from 0 to 230 in steps of 10.
        int k = 0;
        for (int i = 0; i < 16; ++i) out[k++] = {kVga[i][2], kVga[i][1], kVga[i][0], 0};
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    out[k++] = {static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51),
                                static_cast<BYTE>(r * 51), 0};
        while (k < 256) {
            BYTE v = static_cast<BYTE>((k - 232) * 10);
            out[k++] = {v, v, v, 0};
        }
        *n = 256;
    }
}
}  // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
    Bitmap* b = bitmapFromHandle(bitmap);
    if (!b || !info) return 0;
    const Surface* s = b->surface;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40) return 0;
    // A bit count of 0 is the question what the bitmap looks like: the header is filled in and
    // neither colours nor pixels are written, even if bits is given.
    if (h.biBitCount == 0) {
        // Only the header is asked for.
        h.biWidth = s->width;
        h.biHeight = s->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(s->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(surfaceStride(s->width, s->bpp) * s->height);
        h.biClrUsed = 0;
        return s->height;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
    // The caller's DIB keeps its own width and height: rows are cut or
    // padded to its width and no more rows are written than it holds, so a
    // DIB narrower or lower than the bitmap is never overrun.
    const int32_t width = h.biWidth > 0 ? h.biWidth : s->width;
    h.biWidth = width;
    bool topDown = h.biHeight < 0;
    // held is the number of rows in the caller's DIB. A height of 0 takes the bitmap's own and so
    // makes the DIB bottom-up.
    const int32_t held = h.biHeight == 0 ? s->height : (topDown ? -h.biHeight : h.biHeight);
    if (h.biHeight == 0) h.biHeight = s->height;
    if (lines > static_cast<UINT>(held)) lines = static_cast<UINT>(held);
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    int32_t stride = surfaceStride(width, bpp);
    h.biSizeImage = static_cast<DWORD>(stride * held);
    Surface table;
    table.bpp = bpp;
    if (bpp <= 8) {
        // At equal depth the bitmap's own colours are handed out, which lets the indices be copied
        // unchanged below. Otherwise the fixed table is used and each pixel is matched to it.
        if (s->bpp == bpp && s->nColors > 0) {
            table.nColors = s->nColors;
            memcpy(table.colors, s->colors, sizeof table.colors);
        } else {
            standardTable(bpp, table.colors, &table.nColors);
        }
        // Written even when bits is null, so info must have room for the table at 8 bits or less:
        // up to 256 entries.
        memcpy(info->bmiColors, table.colors, static_cast<size_t>(table.nColors) * sizeof(RGBQUAD));
        h.biClrUsed = 0;
    }
    if (!bits) return s->height;
    auto* out = static_cast<uint8_t*>(bits);
    bool keepIdx = s->bpp == bpp && bpp <= 8;
    int n = 0;
    for (UINT r = 0; r < lines; ++r) {
        int32_t dibRow = static_cast<int32_t>(start + r);
        if (dibRow >= s->height) break;
        // Bottom-up rows are counted from the bitmap's height and not the caller's, so a lower DIB
        // with start 0 gets the bitmap's bottom rows.
        int32_t y = topDown ? dibRow : s->height - 1 - dibRow;
        uint8_t* row = out + static_cast<ptrdiff_t>(r) * stride;
        // The padding, and the pixels right of a narrower bitmap, come out as zero.
        memset(row, 0, static_cast<size_t>(stride));
        const int32_t across = std::min(width, s->width);
        if (keepIdx) {
            const int32_t bytes = std::min(surfaceStride(across, bpp), s->stride);
            memcpy(row, surfaceRow(s, y), static_cast<size_t>(std::min(stride, bytes)));
        } else {
            // A one-row surface that borrows the caller's row as its memory, so surfaceSet does
            // the packing and the colour matching for the depth asked for.
            Surface view = table;
            view.width = width;
            view.height = 1;
            view.stride = stride;
            view.bits = row;
            view.topDown = true;
            for (int32_t x = 0; x < across; ++x) surfaceSet(&view, x, 0, surfaceGet(s, x, y));
        }
        ++n;
    }
    return n;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int srcX, int srcY, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Dc* dc = dcFromHandle(hdc);
    DibDesc d;
    if (!dc || !bits || describe(info, usage, dc, &d) < 0) return 0;
    // The source rectangle is measured from the DIB's lower left corner
    // for bottom-up DIBs.
    int32_t top = d.topDown ? srcY : d.height - srcY - static_cast<int32_t>(h);
    POINT p = toSurface(dc, x, y);
    if (copyDib32(dc, p.x, p.y, static_cast<int32_t>(w), static_cast<int32_t>(h), d,
                  static_cast<const uint8_t*>(bits), static_cast<int32_t>(start),
                  static_cast<int32_t>(lines), srcX, top))
        return static_cast<int>(lines);
    std::unique_ptr<Surface, void (*)(Surface*)> s(
        dibToSurface(d, bits, static_cast<int32_t>(start), static_cast<int32_t>(lines)),
        surfaceFree);
    if (!s) return 0;
    // Neither a source bitmap nor a DC is passed: the surface is 32-bit, so the colour rules for
    // monochrome sources do not come into play.
    blitCore(dc, p.x, p.y, static_cast<int32_t>(w), static_cast<int32_t>(h), s.get(), nullptr,
             nullptr, srcX, top, static_cast<int32_t>(w), static_cast<int32_t>(h), SRCCOPY);
    return static_cast<int>(lines);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Dc* dc = dcFromHandle(hdc);
    DibDesc d;
    if (!dc || describe(info, usage, dc, &d) < 0) return 0;
    // The source is built even when the operation does not need it. Null bits give black pixels,
    // so a pattern-only operation works without any.
    std::unique_ptr<Surface, void (*)(Surface*)> s(dibToSurface(d, bits, 0, d.height), surfaceFree);
    if (!s) return 0;
    int32_t sh = srcH < 0 ? -srcH : srcH;
    int32_t top = d.topDown ? srcY : d.height - srcY - sh;
    if (srcH < 0) top = d.topDown ? srcY - sh : d.height - srcY;
    POINT p = toSurface(dc, x, y);
    blitCore(dc, p.x, p.y, w, h, s.get(), nullptr, nullptr, srcX, top, srcW, srcH < 0 ? -sh : sh,
             rop);
    // The full height of the DIB, however much of it was used or clipped away.
    return d.height;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int srcX, int srcY, DWORD rop) {
    // Equal sizes on both sides mean no stretching, so a plain copy still reaches the fast paths
    // of blitCore.
    return StretchBlt(dst, x, y, w, h, src, srcX, srcY, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int srcX, int srcY, int srcW,
                int srcH, DWORD rop) {
    Dc* d = dcFromHandle(dst);
    if (!d) return FALSE;
    Dc* s = src ? dcFromHandle(src) : nullptr;
    uint32_t idx = (rop >> 16) & 0xFF;
    // src may be null for operations such as PATBLT or BLACKNESS, which read no source.
    if (gdiRopUsesSource(idx) && !s) return FALSE;
    POINT dp = toSurface(d, x, y);
    POINT sp = s ? toSurface(s, srcX, srcY) : POINT{0, 0};
    // blitCore runs from top to bottom, so moving an area downwards would read rows it has already
    // overwritten. Equal surfaces are the test, not equal DCs, and the whole surface is copied
    // even when the rectangles do not overlap.
    if (s && s->surface == d->surface && gdiRopUsesSource(idx)) {
        // Overlapping copy within one surface: go through a copy.
        std::unique_ptr<Surface, void (*)(Surface*)> tmp(
            surfaceCreate(s->surface->width, s->surface->height, 32, true), surfaceFree);
        if (!tmp) return FALSE;
        for (int yy = 0; yy < tmp->height; ++yy)
            for (int xx = 0; xx < tmp->width; ++xx)
                surfaceSetRaw(tmp.get(), xx, yy, surfaceGet(s->surface, xx, yy));
        blitCore(d, dp.x, dp.y, w, h, tmp.get(), nullptr, s, sp.x, sp.y, srcW, srcH, rop);
        return TRUE;
    }
    blitCore(d, dp.x, dp.y, w, h, s ? s->surface : nullptr, s && s->memory ? s->bitmap : nullptr, s,
             sp.x, sp.y, srcW, srcH, rop);
    return TRUE;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !dc->memory || !dc->bitmap || !dc->bitmap->dibSection || !colors) return 0;
    Surface* s = dc->bitmap->surface;
    if (s->bpp > 8 || start >= static_cast<UINT>(1 << s->bpp)) return 0;
    // Clipped to what the depth can index: at 4 bits, start 10 and count 20 set 6 entries.
    UINT n = std::min<UINT>(count, static_cast<UINT>(1 << s->bpp) - start);
    memcpy(s->colors + start, colors, n * sizeof(RGBQUAD));
    // The pixels keep their indices and so change colour at once. The number of colours grows if
    // needed but never shrinks.
    s->nColors = std::max<int32_t>(s->nColors, static_cast<int32_t>(start + n));
    return n;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !dc->memory || !dc->bitmap || !colors) return 0;
    Surface* s = dc->bitmap->surface;
    // Reads up to the number of colours in use, not up to what the depth allows, so a short table
    // returns fewer entries than asked for.
    if (s->bpp > 8 || start >= static_cast<UINT>(s->nColors)) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(s->nColors) - start);
    memcpy(colors, s->colors + start, n * sizeof(RGBQUAD));
    return n;
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    DibDesc d;
    if (describe(info, usage, nullptr, &d) < 0) return nullptr;
    // A packed DIB has its pixels right behind the header, the masks if there are any, and the
    // table. A full 8-bit table takes 1024 bytes as colours but 512 as palette indices.
    size_t colorBytes =
        static_cast<size_t>(d.nColors) * (usage == DIB_PAL_COLORS ? 2 : 4) + (d.bitfields ? 12 : 0);
    const uint8_t* bits =
        static_cast<const uint8_t*>(packedDib) + info->bmiHeader.biSize + colorBytes;
    std::unique_ptr<Surface, void (*)(Surface*)> s(dibToSurface(d, bits, 0, d.height), surfaceFree);
    if (!s) return nullptr;
    // release hands the surface over to the bitmap, so the unique_ptr must not free it as well.
    HBITMAP bm = newBitmap(s.release(), true);
    HBRUSH br = CreatePatternBrush(bm);
    // The bitmap was needed just to make the brush; the caller gets the brush alone and has
    // nothing else to delete.
    DeleteObject(bm);
    return br;
}
