// GetGlyphOutline: metrics, monochrome bitmaps and the native outline of a
// glyph. The native outline is records of a polygon header followed by
// line and quadratic spline records in 16.16 fixed point, y up from the
// baseline, for every outline font: the cubic curves of CFF outlines are
// split into quadratic ones that stay within 0.001 of the curve.
#include "platform/win32/gdi/font_internal.h"

#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Answers a GetGlyphOutline call by loading one glyph through FreeType, transforming it, deriving
// metrics from its box and then writing either polygon records or a one-bit bitmap. Records are
// gathered in a byte vector first, so their size is known before the caller's buffer is touched.
// TrueType outlines go through contourRecords one contour at a time; outlines of other fonts go
// through FT_Outline_Decompose, whose callbacks share a CubicWriter. Both ways write a polygon
// header with a byte count of zero and fill that in once the contour is complete.
FIXED toFixed(int64_t v26_6) {
    // 96 units (1.5 pixels) become 0x18000, so value 1 and fract 0x8000. The shift rounds down and
    // fract counts up from there: -32 units (-0.5) become value -1, fract 0x8000.
    int32_t v = static_cast<int32_t>(v26_6 * 1024);  // 26.6 -> 16.16
    FIXED f;
    f.value = static_cast<short>(v >> 16);
    f.fract = static_cast<WORD>(v & 0xFFFF);
    return f;
}

// The inverse of the split in toFixed: value carries the sign and fract is added unsigned, so
// value -1 with fract 0x8000 gives -32768, which is -0.5.
int64_t fixedToInt(const FIXED& f) {
    return (static_cast<int64_t>(f.value) << 16) | f.fract;
}

void appendBytes(std::vector<uint8_t>* out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

// The records of one contour: start at an on-curve point (or at the
// midpoint of two off-curve ones), lines merged while on-curve points
// follow each other, splines carrying their off-curve points and ending on
// the next on-curve point; the contour ends back at its start.
void contourRecords(const FT_Vector* pts, const char* tags, int n, std::vector<uint8_t>* out) {
    if (n <= 0) return;
    // Bit 0 of a FreeType tag marks a point that lies on the curve.
    auto on = [&](int i) { return (tags[i] & 1) != 0; };
    int s = -1;
    for (int i = 0; i < n; ++i)
        if (on(i)) {
            s = i;
            break;
        }
    std::vector<std::pair<FT_Vector, bool>> seq;  // points from the start, closed
    FT_Vector start;
    if (s >= 0) {
        start = pts[s];
        // k runs to n, not n - 1, so the start point comes last again and the closing segment is
        // written out. With points on, off, off, on, the sequence is off, off, on, on: a spline of
        // three points, then a line of one.
        for (int k = 1; k <= n; ++k) seq.push_back({pts[(s + k) % n], on((s + k) % n)});
    } else {
        // With no on-curve point, TrueType implies one halfway between two neighbouring off-curve
        // points; the last and the first are neighbours because the contour is closed.
        start = {(pts[0].x + pts[n - 1].x) / 2, (pts[0].y + pts[n - 1].y) / 2};
        for (int k = 0; k < n; ++k) seq.push_back({pts[k], false});
        seq.push_back({start, true});
    }
    // An offset and not a pointer, because later appends may move the vector's storage.
    size_t headerAt = out->size();
    TTPOLYGONHEADER h = {};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = {toFixed(start.x), toFixed(start.y)};
    appendBytes(out, &h, sizeof h);
    size_t i = 0;
    while (i < seq.size()) {
        WORD type = seq[i].second ? TT_PRIM_LINE : TT_PRIM_QSPLINE;
        std::vector<POINTFX> pf;
        if (type == TT_PRIM_LINE) {
            while (i < seq.size() && seq[i].second) {
                pf.push_back({toFixed(seq[i].first.x), toFixed(seq[i].first.y)});
                ++i;
            }
        } else {
            while (i < seq.size() && !seq[i].second) {
                pf.push_back({toFixed(seq[i].first.x), toFixed(seq[i].first.y)});
                ++i;
            }
            // The on-curve point that ends the run belongs to this spline, so it is consumed here
            // and not taken as the start of a line. The sequence ends on an on-curve point in both
            // cases above.
            if (i < seq.size()) {
                pf.push_back({toFixed(seq[i].first.x), toFixed(seq[i].first.y)});
                ++i;
            }
        }
        WORD w[2] = {type, static_cast<WORD>(pf.size())};
        appendBytes(out, w, sizeof w);
        appendBytes(out, pf.data(), pf.size() * sizeof(POINTFX));
    }
    // The count covers the header and all records of the contour; a reader adds it to the header's
    // address to find the next polygon. It is the header's first member, hence the copy to
    // headerAt itself.
    DWORD cb = static_cast<DWORD>(out->size() - headerAt);
    memcpy(out->data() + headerAt, &cb, sizeof cb);
}

// The records of an outline with cubic curves, through FreeType's own
// decomposition; every cubic piece becomes quadratic ones.
struct CubicWriter {
    // The state between FreeType's callbacks: out belongs to the caller, headerAt is the offset of
    // the current polygon's header, open tells whether its size is still to be filled in, and last
    // is the current point, from which the next cubic starts.
    std::vector<uint8_t>* out;
    size_t headerAt;
    bool open;
    FT_Vector last;
};

constexpr double kCubicTolerance = 0.001 * 64;  // in 26.6 units

// Runs before each new contour and once after the decomposition, since FreeType has no callback
// for the end of a contour. The open flag makes the call before the first contour do nothing.
void closePolygon(CubicWriter* w) {
    if (!w->open) return;
    DWORD cb = static_cast<DWORD>(w->out->size() - w->headerAt);
    memcpy(w->out->data() + w->headerAt, &cb, sizeof cb);
    w->open = false;
}

void writeRecord(CubicWriter* w, WORD type, const FT_Vector* pts, int n) {
    WORD head[2] = {type, static_cast<WORD>(n)};
    appendBytes(w->out, head, sizeof head);
    for (int i = 0; i < n; ++i) {
        POINTFX p = {toFixed(pts[i].x), toFixed(pts[i].y)};
        appendBytes(w->out, &p, sizeof p);
    }
    // n must be at least 1: the last point written becomes the current point.
    w->last = pts[n - 1];
}

// The callbacks return 0 to go on; any other value would make FT_Outline_Decompose stop and hand
// that value back.
int moveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<CubicWriter*>(user);
    closePolygon(w);
    w->headerAt = w->out->size();
    TTPOLYGONHEADER h = {};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = {toFixed(to->x), toFixed(to->y)};
    appendBytes(w->out, &h, sizeof h);
    w->open = true;
    w->last = *to;
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    writeRecord(static_cast<CubicWriter*>(user), TT_PRIM_LINE, to, 1);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    const FT_Vector pts[2] = {*control, *to};
    writeRecord(static_cast<CubicWriter*>(user), TT_PRIM_QSPLINE, pts, 2);
    return 0;
}

struct Pt {
    double x, y;
};

// The quadratic (p0 + 3 (p1 + p2) - p3) / 4 ... stays within
// sqrt(3) / 36 |p3 - 3 p2 + 3 p1 - p0| of the cubic; halved until that is
// within the tolerance.
void cubicToQuads(CubicWriter* w, Pt p0, Pt p1, Pt p2, Pt p3, int depth) {
    const double ex = p3.x - 3 * p2.x + 3 * p1.x - p0.x, ey = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
    // Halving a cubic divides its third difference, and so this error, by eight. A difference of
    // 640 units gives about 30.8, then 3.85, 0.48 and 0.06, so three levels and eight pieces
    // suffice. The depth limit bounds the recursion whatever the input.
    if (depth < 16 && std::sqrt(3.0) / 36 * std::sqrt(ex * ex + ey * ey) > kCubicTolerance) {
        // De Casteljau's split at the middle: p0, a, d, m and m, e, c, p3 are the two halves. The
        // first half is written first, so the pieces follow the direction of the contour.
        const Pt a = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, b = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2},
                 c = {(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
        const Pt d = {(a.x + b.x) / 2, (a.y + b.y) / 2}, e = {(b.x + c.x) / 2, (b.y + c.y) / 2};
        const Pt m = {(d.x + e.x) / 2, (d.y + e.y) / 2};
        cubicToQuads(w, p0, a, d, m, depth + 1);
        cubicToQuads(w, m, e, c, p3, depth + 1);
        return;
    }
    // The control point is (3 (p1 + p2) - p0 - p3) / 4. A cubic that is really a quadratic gets
    // its own control point back: 0, 20, 40, 60 gives (180 - 60) / 4 = 30.
    const double qx = (3 * (p1.x + p2.x) - p0.x - p3.x) / 4, qy = (3 * (p1.y + p2.y) - p0.y - p3.y) / 4;
    const FT_Vector pts[2] = {{static_cast<FT_Pos>(std::lround(qx)), static_cast<FT_Pos>(std::lround(qy))},
                              {static_cast<FT_Pos>(std::lround(p3.x)), static_cast<FT_Pos>(std::lround(p3.y))}};
    writeRecord(w, TT_PRIM_QSPLINE, pts, 2);
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<CubicWriter*>(user);
    const Pt p0 = {double(w->last.x), double(w->last.y)};
    cubicToQuads(w, p0, {double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)},
                 {double(to->x), double(to->y)}, 0);
    w->last = *to;
    return 0;
}

}  // namespace

DWORD GetGlyphOutline(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size,
                      LPVOID buffer, const MAT2* matrix) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !matrix) return GDI_ERROR;
    FontFace* f = fontOfDc(dc);
    if (!f) return GDI_ERROR;
    // The two flags are taken off so that the switch below sees the bare format.
    UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    bool unhinted = (format & GGO_UNHINTED) != 0;
    // Codes below 256 are read as code page 1252, higher ones as Unicode. A character the font
    // lacks gets glyph 0, the font's missing-glyph shape, and not an error.
    FT_UInt gi =
        (format & GGO_GLYPH_INDEX)
            ? ch
            : FT_Get_Char_Index(f->face, ch < 256 ? fontCp1252(static_cast<uint8_t>(ch)) : ch);
    if (kind == GGO_BEZIER && !f->truetype) return GDI_ERROR;
    FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(f->ppem));
    FT_Int32 load = FT_LOAD_NO_BITMAP | (unhinted ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(f->face, gi, load) != 0) return GDI_ERROR;
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return GDI_ERROR;
    FT_Outline* ol = &slot->outline;
    // The caller's 2 x 2 transform, in 16.16.
    FT_Matrix m = {static_cast<FT_Fixed>(fixedToInt(matrix->eM11)),
                   static_cast<FT_Fixed>(fixedToInt(matrix->eM21)),
                   static_cast<FT_Fixed>(fixedToInt(matrix->eM12)),
                   static_cast<FT_Fixed>(fixedToInt(matrix->eM22))};
    // FreeType's xy is the share of y in the new x, which MAT2 calls eM21; that is why the two
    // middle members change places above.
    bool identity = m.xx == 0x10000 && m.yy == 0x10000 && m.xy == 0 && m.yx == 0;
    if (!identity) FT_Outline_Transform(ol, &m);
    FT_BBox box;
    // The control box also encloses off-curve points, so it can be larger than the ink but never
    // cuts it.
    FT_Outline_Get_CBox(ol, &box);
    // The box grows outwards to whole pixels: xMin -10 gives -1 and xMax 130 gives 3, so the width
    // is 4.
    int32_t x0 = static_cast<int32_t>(box.xMin >> 6), y0 = static_cast<int32_t>(box.yMin >> 6);
    int32_t x1 = static_cast<int32_t>((box.xMax + 63) >> 6),
            y1 = static_cast<int32_t>((box.yMax + 63) >> 6);
    GLYPHMETRICS gm = {};
    // A blank glyph such as a space still reports a box of 1 x 1.
    gm.gmBlackBoxX = static_cast<UINT>(std::max(1, x1 - x0));
    gm.gmBlackBoxY = static_cast<UINT>(std::max(1, y1 - y0));
    gm.gmptGlyphOrigin = {x0, y1};
    FT_Vector adv = {slot->advance.x, 0};
    if (!identity) FT_Vector_Transform(&adv, &m);
    gm.gmCellIncX = static_cast<short>((adv.x + 32) >> 6);
    gm.gmCellIncY = static_cast<short>((adv.y + 32) >> 6);
    if (metrics) *metrics = gm;
    switch (kind) {
        case GGO_METRICS:
            return 0;
        case GGO_NATIVE: {
            std::vector<uint8_t> out;
            if (f->truetype) {
                int first = 0;
                for (int c = 0; c < ol->n_contours; ++c) {
                    int last = ol->contours[c];
                    contourRecords(ol->points + first, ol->tags + first, last - first + 1, &out);
                    first = last + 1;
                }
            } else {
                CubicWriter w = {&out, 0, false, {0, 0}};
                const FT_Outline_Funcs fns = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
                if (FT_Outline_Decompose(ol, &fns, &w) != 0) return GDI_ERROR;
                closePolygon(&w);
            }
            // A null buffer or a size of 0 asks for the number of bytes needed; the metrics are
            // filled in by then.
            if (!buffer || size == 0) return static_cast<DWORD>(out.size());
            if (size < out.size()) return GDI_ERROR;
            memcpy(buffer, out.data(), out.size());
            return static_cast<DWORD>(out.size());
        }
        case GGO_BITMAP: {
            // Rows are padded to 4 bytes: a box 33 pixels wide takes 8 bytes a row.
            DWORD stride = ((gm.gmBlackBoxX + 31) / 32) * 4;
            DWORD need = stride * gm.gmBlackBoxY;
            if (!buffer || size == 0) return need;
            if (size < need) return GDI_ERROR;
            FT_Bitmap bm;
            FT_Bitmap_Init(&bm);
            bm.width = gm.gmBlackBoxX;
            bm.rows = gm.gmBlackBoxY;
            bm.pitch = static_cast<int>(stride);
            bm.pixel_mode = FT_PIXEL_MODE_MONO;
            bm.num_grays = 2;
            // The rasteriser sets the covered bits and leaves the others as they are, so the
            // buffer must start at zero.
            memset(buffer, 0, need);
            bm.buffer = static_cast<unsigned char*>(buffer);
            // Moves the lower left corner of the box to (0, 0), where the bitmap begins. The shift
            // is by whole pixels, so the hinted edges keep their place on the grid.
            FT_Outline_Translate(ol, -static_cast<FT_Pos>(x0) * 64, -static_cast<FT_Pos>(y0) * 64);
            FT_Outline_Get_Bitmap(fontLibrary(), ol, &bm);
            // FreeType fills rows from the top when the pitch is positive.
            return need;
        }
        default:
            return GDI_ERROR;
    }
}
