// Lines and shapes: pixels through the DC's binary raster operation and
// clip, lines that leave out their last pixel, rectangles and ellipses that
// leave out their right and bottom edges, polygons filled at pixel centres,
// and the brush fills (solid, hatched, 8 x 8 patterns aligned to the brush
// origin in device coordinates).
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Built afresh by painter() in each drawing call. It copies the clip and offsets, so a change to
// the DC's origin, clip or surface after that is not seen by the Painter in hand.
struct Painter {
    Dc* dc;
    Surface* s;
    RECT clip;   // surface coordinates
    // Adding these to a logical point gives the surface point. dcBrushPixel wants device
    // coordinates instead, so its callers subtract only dc->origin from a surface point.
    int dx, dy;  // logical -> surface
};

Painter painter(Dc* dc) {
    Painter p;
    p.dc = dc;
    p.s = dc->surface;
    p.clip = dcClip(dc);
    // With origin.x 100, viewportOrg.x 10 and windowOrg.x 4 the offset is 106, so logical x 0
    // lands on surface column 106.
    p.dx = dc->origin.x + dc->st.viewportOrg.x - dc->st.windowOrg.x;
    p.dy = dc->origin.y + dc->st.viewportOrg.y - dc->st.windowOrg.y;
    return p;
}

// Left and top belong to the clip, right and bottom do not, so an empty clip holds no pixel at
// all.
inline bool inClip(const Painter& p, int x, int y) {
    return x >= p.clip.left && x < p.clip.right && y >= p.clip.top && y < p.clip.bottom;
}

// One pixel at surface coordinates through ROP2; value is 0x00RRGGBB.
inline void plotRop(const Painter& p, int x, int y, uint32_t rgb, int rop) {
    if (!inClip(p, x, y)) return;
    Surface* s = p.s;
    if (s->bpp == 32) {
        uint32_t* px = reinterpret_cast<uint32_t*>(surfaceRow(s, y)) + x;
        uint32_t d = *px & 0xFFFFFF;
        *px = (rop == R2_COPYPEN ? rgb : gdiRop2(rop, rgb, d)) & 0xFFFFFF;
        return;
    }
    // Up to 8 bits a pixel the raster operation works on palette indices, not on colours: the pen
    // colour becomes its nearest index first and is then combined with the index already stored.
    // The mask drops bits that do not fit, so at 4 bits a pixel the result stays within 0 to 15.
    if (s->bpp <= 8) {
        uint32_t mask = (1u << s->bpp) - 1;
        uint32_t pi = surfaceNearest(s, rgb);
        uint32_t d = surfaceGetRaw(s, x, y);
        surfaceSetRaw(s, x, y, gdiRop2(rop, pi, d) & mask);
        return;
    }
    uint32_t d = surfaceGet(s, x, y);
    surfaceSetRaw(s, x, y, gdiRop2(rop, rgb, d) & 0xFFFFFF);
}

// Indexed by hatch style, then by row within the 8 x 8 cell; bit 0x80 is the leftmost pixel.
// dcBrushPixel reads it. The order of the patterns must match the HS_ constants, which are stored
// as b->hatch.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// n copies of c from d on, eight pixels to a store pair where the run is
// long enough (a view's clear is a million pixels; the plain loop stored
// them one by one).
inline void fillRun(uint32_t* d, size_t n, uint32_t c) {
    // A run of 20 goes out as two blocks of 8 and leaves 4 for the plain loop; runs under 16 skip
    // the block setup altogether.
    if (n >= 16) {
        const uint32_t block[8] = {c, c, c, c, c, c, c, c};
        for (; n >= 8; n -= 8, d += 8) std::memcpy(d, block, sizeof block);
    }
    for (; n > 0; --n) *d++ = c;
}

// Fills a span [x0, x1) of surface row y with the DC's brush.
void fillSpan(const Painter& p, const Brush* b, int x0, int x1, int y, int rop) {
    // All clipping happens here before a pixel is touched, so callers may pass spans that lie
    // partly or wholly outside, or whose ends are reversed; those last draw nothing.
    if (y < p.clip.top || y >= p.clip.bottom) return;
    x0 = std::max<int>(x0, p.clip.left);
    x1 = std::min<int>(x1, p.clip.right);
    if (x0 >= x1 || !b || b->style == BS_NULL) return;
    // Writes to the row directly without plotRop. That is only possible because the span is
    // already clipped and a copy needs no old pixel value.
    if (b->style == BS_SOLID && p.s->bpp == 32 && rop == R2_COPYPEN) {
        uint32_t c = dcResolveColor(p.dc, b->color);
        uint32_t* row = reinterpret_cast<uint32_t*>(surfaceRow(p.s, y));
        fillRun(row + x0, static_cast<size_t>(x1 - x0), c);
        return;
    }
    // A solid colour is the same for the whole span, so it is resolved once here and not for each
    // pixel.
    uint32_t solid = b->style == BS_SOLID ? dcResolveColor(p.dc, b->color) : 0;
    for (int x = x0; x < x1; ++x) {
        uint32_t c = solid;
        // A false result marks a gap in the brush, such as the space between hatch lines on a
        // transparent background; that pixel keeps its old value.
        if (b->style != BS_SOLID &&
            !dcBrushPixel(p.dc, b, x - p.dc->origin.x, y - p.dc->origin.y, &c))
            continue;
        plotRop(p, x, y, c, rop);
    }
}

void fillRectDev(const Painter& p, const Brush* b, RECT r, int rop) {
    // The rows are cut to the clip before the loop, so a very tall rectangle costs no more than
    // its visible rows. The columns are left for fillSpan to cut.
    for (int y = std::max<int>(r.top, p.clip.top); y < std::min<int>(r.bottom, p.clip.bottom); ++y)
        fillSpan(p, b, r.left, r.right, y, rop);
}

// Pen dash patterns of cosmetic pens, in pixels on and off.
const int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
          kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// The pen resolved once for a drawing call. Only step changes while drawing, which is why it is
// passed by reference: a caller that reuses one PenState carries the dash pattern on from line to
// line.
struct PenState {
    const Pen* pen;
    uint32_t color;
    uint32_t bk;
    bool opaqueGaps;
    int rop;
    // Null for an unbroken line. Otherwise it points to one of the static tables above, whose
    // lengths alternate on and off, starting with on.
    const int* dash;
    int dashN;
    // Position in the dash pattern, in steps along the line since the PenState was made, counting
    // steps that fell outside the clip.
    int step;
};

PenState penState(const Painter& p) {
    PenState ps = {};
    // The pen is read without a null test here and in the drawing calls, so the DC must have one
    // selected.
    ps.pen = p.dc->st.pen;
    ps.color = dcResolveColor(p.dc, ps.pen->color);
    ps.bk = dcResolveColor(p.dc, p.dc->st.bkColor);
    ps.opaqueGaps = p.dc->st.bkMode == OPAQUE;
    ps.rop = p.dc->st.rop2;
    // Only pens up to one pixel wide get dashes; a wider pen with a dash style is drawn unbroken,
    // because dash stays null.
    if (ps.pen->width <= 1) {
        switch (ps.pen->style) {
            case PS_DASH:
                ps.dash = kDash;
                ps.dashN = 2;
                break;
            case PS_DOT:
                ps.dash = kDot;
                ps.dashN = 2;
                break;
            case PS_DASHDOT:
                ps.dash = kDashDot;
                ps.dashN = 4;
                break;
            case PS_DASHDOTDOT:
                ps.dash = kDashDotDot;
                ps.dashN = 6;
                break;
            default:
                break;
        }
    }
    return ps;
}

void penDot(const Painter& p, PenState& ps, int x, int y) {
    bool on = true;
    if (ps.dash) {
        int total = 0;
        for (int i = 0; i < ps.dashN; ++i) total += ps.dash[i];
        // Finds the dash element that holds the current step. For kDashDot the total is 24, so
        // step 40 gives 16; taking off 9 and then 6 leaves 1 at index 2. Even indices are on, so
        // this pixel is drawn.
        int at = ps.step % total, i = 0;
        while (at >= ps.dash[i]) at -= ps.dash[i++];
        on = (i & 1) == 0;
        // Advances even when plotRop will reject the pixel, so the pattern does not depend on the
        // clip.
        ++ps.step;
    }
    // With a transparent background the gaps leave the surface alone; with an opaque one they are
    // drawn in the background colour, through the same raster operation.
    if (!on && !ps.opaqueGaps) return;
    uint32_t c = on ? ps.color : ps.bk;
    int w = ps.pen->width;
    if (w <= 1) {
        plotRop(p, x, y, c, ps.rop);
        return;
    }
    // Wide pens: a round dot of the pen's width.
    int r = w / 2;
    for (int j = -r; j < w - r; ++j)
        for (int i = -r; i < w - r; ++i) {
            double fx = i + 0.5 - w / 2.0, fy = j + 0.5 - w / 2.0;
            if (fx * fx + fy * fy <= (w / 2.0) * (w / 2.0)) plotRop(p, x + i, y + j, c, ps.rop);
        }
}

// A thin solid copy line on a 32-bit surface whose ends both lie inside the
// clip: drawLine's pixels by drawLine's rule, without its clip search. The
// pixel pointer steps along the major axis and moves by one pixel or one
// row when the minor offset changes.
void drawThinInside(const Painter& p, PenState& ps, int x0, int y0, int x1, int y1) {
    // Both ends must lie inside the clip, since nothing below tests a pixel against it. That also
    // keeps the differences small enough for int arithmetic, where drawLine needs long long.
    const int dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return;
    ps.step += n;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int d = xMajor ? dy : dx, den = 2 * n;
    const uint32_t c = ps.color & 0xFFFFFF;
    // Words from a pixel to the one below it on the screen.
    const ptrdiff_t down = (p.s->topDown ? p.s->stride : -p.s->stride) / 4;
    uint32_t* px = reinterpret_cast<uint32_t*>(surfaceRow(p.s, y0)) + x0;
    // The minor offset is floor((2 i d + n) / den), kept as q + r / den;
    // only the steps of q move the pointer across.
    const ptrdiff_t major = xMajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? down : -down);
    const ptrdiff_t minor = xMajor ? down : 1;
    // Starting at n, which is half of den, makes the floor round to the nearest pixel.
    int r = n;
    for (int i = 0; i < n; ++i, px += major) {
        *px = c;
        // The size of 2 * d never exceeds den, so one correction a step is enough to bring r back
        // into [0, den).
        r += 2 * d;
        if (r >= den) {
            r -= den;
            px += minor;
        } else if (r < 0) {
            r += den;
            px -= minor;
        }
    }
}

// The pixels of a line from (x0, y0) towards (x1, y1), the last one left
// out. One pixel a column for x-major lines (one a row for y-major ones);
// the minor coordinate is round(i * d / n), halves rounding up. Steps
// outside the clip are skipped by computing where the line enters and
// leaves it, so the pixels inside are the same as without the skip.
void drawLine(const Painter& p, PenState& ps, int x0, int y0, int x1, int y1) {
    // A null pen draws nothing and does not advance step either.
    if (ps.pen->style == PS_NULL) return;
    if (ps.pen->width <= 1 && !ps.dash && ps.rop == R2_COPYPEN && p.s->bpp == 32 &&
        inClip(p, x0, y0) && inClip(p, x1, y1)) {
        drawThinInside(p, ps, x0, y0, x1, y1);
        return;
    }
    int dx = x1 - x0, dy = y1 - y0;
    int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return;
    bool xMajor = std::abs(dx) >= std::abs(dy);
    long long den = 2LL * n;
    // Division in C++ rounds towards zero, which would bend lines with a negative slope
    // differently: -3 / 8 is 0, while the floor needed here is -1.
    auto floorDiv = [](long long a, long long b) {
        long long q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    };
    int majorStep = xMajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
    int major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    int d = xMajor ? dy : dx;
    // Gives the minor coordinate of any step directly, which the searches below need. The drawing
    // loop gets the same values by adding up.
    auto minorAt = [&](long long i) {
        return minor0 + static_cast<int>(floorDiv(2LL * i * d + n, den));
    };
    // The steps whose pixels can touch the clip (wide pens reach further).
    int reach = ps.pen->width > 1 ? ps.pen->width : 0;
    int majLo = (xMajor ? p.clip.left : p.clip.top) - reach,
        majHi = (xMajor ? p.clip.right : p.clip.bottom) + reach;
    int minLo = (xMajor ? p.clip.top : p.clip.left) - reach,
        minHi = (xMajor ? p.clip.bottom : p.clip.right) + reach;
    long long lo = 0, hi = n;  // steps [lo, hi)
    if (majorStep > 0) {
        // A line starting at column -10 and running right, with the clip's left edge at 0, begins
        // at step 10.
        lo = std::max<long long>(lo, majLo - major0);
        hi = std::min<long long>(hi, majHi - major0);
    } else {
        // Going backwards the clip is entered at its last pixel. From column 15 with a clip of [0,
        // 10) the first step is 6, which is column 9, and the end bound is 16, just past step 15
        // at column 0.
        lo = std::max<long long>(lo, major0 - (majHi - 1));
        hi = std::min<long long>(hi, major0 - majLo + 1);
    }
    if (lo >= hi) {
        // A line that misses the clip still uses up its n steps, so the next segment of a polyline
        // keeps its place in the dash pattern.
        ps.step += n;
        return;
    }
    // A thin line whose ends both lie inside the clip stays inside: every
    // step's pixel lies between its ends.
    const bool endsInside = reach == 0 && inClip(p, x0, y0) && inClip(p, x1, y1);
    // The minor coordinate is monotonic in the step: find the part inside.
    auto inside = [&](long long i, bool low) {
        int m = minorAt(i);
        return low ? (d >= 0 ? m >= minLo : m < minHi) : (d >= 0 ? m < minHi : m >= minLo);
    };
    // A binary search over the steps, so a line a million steps long needs about twenty probes.
    // When both ends are inside, the range starts out empty and the search is skipped.
    long long a = lo, b = endsInside ? lo : hi;  // first step at or past the near edge
    while (a < b) {
        long long mid = (a + b) / 2;
        if (inside(mid, true))
            b = mid;
        else
            a = mid + 1;
    }
    long long first = a;
    a = endsInside ? hi : first;
    b = hi;  // first step past the far edge
    while (a < b) {
        long long mid = (a + b) / 2;
        if (inside(mid, false))
            a = mid + 1;
        else
            b = mid;
    }
    long long last = a;
    // The line crosses the clip's columns or rows but runs past beside it, so there is nothing to
    // draw.
    if (first >= last) {
        ps.step += n;
        return;
    }
    // Counts the skipped steps before drawing, so that penDot starts at the right place in the
    // dash pattern.
    ps.step += static_cast<int>(first);
    bool fast = ps.pen->width <= 1 && !ps.dash && ps.rop == R2_COPYPEN && p.s->bpp == 32;
    // Incremental minor coordinate: q + r / den.
    long long num = 2LL * first * d + n;
    long long q = floorDiv(num, den), r = num - q * den;
    for (long long i = first; i < last; ++i) {
        int major = major0 + static_cast<int>(i) * majorStep;
        int minor = minor0 + static_cast<int>(q);
        int x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (fast) {
            // The step range already lies inside the clip.
            reinterpret_cast<uint32_t*>(surfaceRow(p.s, y))[x] = ps.color & 0xFFFFFF;
        } else {
            penDot(p, ps, x, y);
        }
        r += 2LL * d;
        if (r >= den) {
            r -= den;
            ++q;
        } else if (r < 0) {
            r += den;
            --q;
        }
    }
    // Brings the advance to exactly n on each path. penDot has already counted the drawn pixels
    // when there is a dash, so only the steps after last are missing; otherwise nothing was
    // counted since first.
    if (fast || ps.dash == nullptr)
        ps.step += static_cast<int>(n - first);
    else
        ps.step += static_cast<int>(n - last);
}

void fillPolygonDev(const Painter& p, const Brush* b, const std::vector<POINT>& pts,
                    const std::vector<int>& counts, int mode) {
    if (!b || b->style == BS_NULL || pts.empty()) return;
    int ymin = INT32_MAX, ymax = INT32_MIN;
    for (const POINT& q : pts) {
        ymin = std::min<int>(ymin, q.y);
        ymax = std::max<int>(ymax, q.y);
    }
    // Rows run from ymin up to but not including ymax, because the centre of row ymax lies below
    // the lowest vertex.
    ymin = std::max<int>(ymin, p.clip.top);
    ymax = std::min<int>(ymax, p.clip.bottom);
    // One place where an edge crosses the current row's centre line; dir is 1 for an edge going
    // down the surface and -1 for one going up.
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    for (int y = ymin; y < ymax; ++y) {
        double cy = y + 0.5;
        xs.clear();
        size_t base = 0;
        for (int c : counts) {
            // The points of all polygons lie one after another in pts; base marks where the
            // current one starts, and the remainder by c joins its last point to its first.
            for (int i = 0; i < c; ++i) {
                const POINT& a = pts[base + static_cast<size_t>(i)];
                const POINT& e = pts[base + static_cast<size_t>((i + 1) % c)];
                // A level edge cannot cross a row centre, and it would divide by zero below.
                if (a.y == e.y) continue;
                double lo = std::min(a.y, e.y), hi = std::max(a.y, e.y);
                // Vertices are whole numbers and cy ends in .5, so a row centre never passes
                // through a vertex and a crossing is not counted twice where two edges meet.
                if (cy < lo || cy >= hi) continue;
                // The edge from (0, 0) to (10, 4) crosses row 1, whose centre is 1.5, at x 3.75.
                double x = a.x + (cy - a.y) * static_cast<double>(e.x - a.x) /
                                     static_cast<double>(e.y - a.y);
                xs.push_back({x, e.y > a.y ? 1 : -1});
            }
            base += static_cast<size_t>(c);
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& u, const Cross& v) { return u.x < v.x; });
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size() + 1 && i < xs.size(); ++i) {
            wind += xs[i].dir;
            // Winding fills wherever the directions so far do not cancel out. The alternate mode
            // fills from each even crossing to the next, so a shape inside another becomes a hole
            // whatever its direction.
            bool inside = mode == WINDING ? wind != 0 : (i % 2 == 0);
            if (!inside || i + 1 >= xs.size()) continue;
            // A pixel belongs to the span when its centre is at or right of the left crossing and
            // left of the right one. A crossing at 3.75 gives 4, since the centre of pixel 3 is at
            // 3.5. Polygons that share an edge therefore neither overlap nor leave a gap.
            int xa = static_cast<int>(std::ceil(xs[i].x - 0.5)),
                xb = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
            fillSpan(p, b, xa, xb, y, p.dc->st.rop2);
        }
    }
}

// The result can be null; FillRect and FrameRect test it before drawing.
Brush* dcBrushOrSys(HBRUSH h) {
    return brushFromHandle(gdiSysColorBrushFor(h));
}

}  // namespace

// Takes device coordinates and a brush that is not null. On false the output is not written, and
// the caller decides whether to skip the pixel or use a default.
bool dcBrushPixel(const Dc* dc, const Brush* b, int32_t x, int32_t y, uint32_t* rgb) {
    // The low three bits give the place in the 8 x 8 cell and work left of the origin too: x 1
    // with a brush origin of 3 is -2, which becomes 6.
    int bx = (x - dc->st.brushOrg.x) & 7, by = (y - dc->st.brushOrg.y) & 7;
    switch (b->style) {
        case BS_SOLID:
            *rgb = dcResolveColor(dc, b->color);
            return true;
        case BS_HATCHED:
            if (kHatch[b->hatch][by] & (0x80 >> bx)) {
                *rgb = dcResolveColor(dc, b->color);
                return true;
            }
            // Between the hatch lines the background mode decides: transparent leaves a gap,
            // opaque fills it with the background colour.
            if (dc->st.bkMode != OPAQUE) return false;
            *rgb = dcResolveColor(dc, dc->st.bkColor);
            return true;
        case BS_PATTERN:
        case BS_DIBPATTERN: {
            uint32_t v = b->pattern[by * 8 + bx];
            // A mono pattern stores no colours, only which of two to use: non-zero takes the DC's
            // background colour and zero its text colour. Both are looked up at drawing time, so
            // one brush can look different on two DCs.
            if (b->mono)
                *rgb = dcResolveColor(dc, v ? dc->st.bkColor : dc->st.textColor);
            else
                *rgb = v;
            return true;
        }
        default:
            return false;
    }
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return CLR_INVALID;
    Painter p = painter(dc);
    int sx = x + p.dx, sy = y + p.dy;
    if (!inClip(p, sx, sy)) return CLR_INVALID;
    surfaceSet(p.s, sx, sy, dcResolveColor(dc, color));
    // Reads the pixel back so that the caller gets the colour the surface really holds, which can
    // differ from the one asked for. The DC's raster operation plays no part.
    uint32_t v = surfaceGet(p.s, sx, sy);
    // Surface values have red in the high byte and COLORREF has it in the low one: 0x112233 is
    // returned as 0x332211.
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    // RGB leaves the top byte zero, so no real colour can equal CLR_INVALID. A pixel outside the
    // clip counts as failure.
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return CLR_INVALID;
    Painter p = painter(dc);
    int sx = x + p.dx, sy = y + p.dy;
    if (!inClip(p, sx, sy)) return CLR_INVALID;
    uint32_t v = surfaceGet(p.s, sx, sy);
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    // The position is kept in logical units, so moving the viewport or window origin before the
    // next LineTo shifts the line's start as well.
    if (old) *old = dc->st.cur;
    dc->st.cur = {x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->st.cur;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    Painter p = painter(dc);
    // A new PenState for each call, so a dashed pen starts its pattern again at each LineTo;
    // Polyline shares one over all its segments.
    PenState ps = penState(p);
    drawLine(p, ps, dc->st.cur.x + p.dx, dc->st.cur.y + p.dy, x + p.dx, y + p.dy);
    // The position moves even if the line was clipped away or the pen is null.
    dc->st.cur = {x, y};
    return TRUE;
}

// Draws what a LineTo for each point would, but looks up the DC, clip and pen just once.
BOOL gdiLinesTo(HDC hdc, const POINT* pts, int count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !pts || count < 0) return FALSE;
    if (count == 0) return TRUE;
    Painter p = painter(dc);
    const PenState fresh = penState(p);
    POINT cur = dc->st.cur;
    // Thin solid copy lines on a 32-bit surface: the ends inside the clip
    // take the short path straight away (drawLine would choose it too).
    const bool thin = fresh.pen->style != PS_NULL && fresh.pen->width <= 1 && !fresh.dash &&
                      fresh.rop == R2_COPYPEN && p.s->bpp == 32;
    int x0 = cur.x + p.dx, y0 = cur.y + p.dy;
    for (int i = 0; i < count; ++i) {
        PenState ps = fresh;  // each LineTo starts its pen pattern afresh
        const int x1 = pts[i].x + p.dx, y1 = pts[i].y + p.dy;
        if (thin && inClip(p, x0, y0) && inClip(p, x1, y1))
            drawThinInside(p, ps, x0, y0, x1, y1);
        else
            drawLine(p, ps, x0, y0, x1, y1);
        // The end of one line is the start of the next. As each line leaves out its last pixel, a
        // joint is drawn once, by the line that starts there.
        x0 = x1;
        y0 = y1;
    }
    dc->st.cur = pts[count - 1];
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    Painter p = painter(dc);
    // One PenState for all segments lets the dashes run on round the corners. The DC's current
    // position is neither used nor moved.
    PenState ps = penState(p);
    for (int i = 0; i + 1 < count; ++i)
        drawLine(p, ps, pts[i].x + p.dx, pts[i].y + p.dy, pts[i + 1].x + p.dx, pts[i + 1].y + p.dy);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !pts) return FALSE;
    for (DWORD i = 0; i < count; ++i) LineTo(hdc, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !pts || !counts || polygons <= 0) return FALSE;
    Painter p = painter(dc);
    std::vector<POINT> dev;
    std::vector<int> cs;
    size_t base = 0;
    for (int k = 0; k < polygons; ++k) {
        // All counts are checked while the points are copied, before any drawing, so a bad count
        // leaves the surface untouched.
        if (counts[k] < 2) return FALSE;
        for (int i = 0; i < counts[k]; ++i)
            dev.push_back({pts[base + static_cast<size_t>(i)].x + p.dx,
                           pts[base + static_cast<size_t>(i)].y + p.dy});
        cs.push_back(counts[k]);
        base += static_cast<size_t>(counts[k]);
    }
    // All polygons are filled in one call so that the fill mode acts across them and an inner one
    // can cut a hole. The fill comes before the outline, so the pen ends up on top.
    fillPolygonDev(p, dc->st.brush, dev, cs, dc->st.polyFill);
    PenState ps = penState(p);
    base = 0;
    for (int c : cs) {
        for (int i = 0; i < c; ++i) {
            const POINT& a = dev[base + static_cast<size_t>(i)];
            const POINT& b = dev[base + static_cast<size_t>((i + 1) % c)];
            drawLine(p, ps, a.x, a.y, b.x, b.y);
        }
        base += static_cast<size_t>(c);
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    INT c = count;
    return PolyPolygon(hdc, pts, &c, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    Painter p = painter(dc);
    // The corners may come in either order; they are sorted here, and everything below relies on
    // left <= right and top <= bottom.
    RECT r = {std::min(left, right) + p.dx, std::min(top, bottom) + p.dy,
              std::max(left, right) + p.dx, std::max(top, bottom) + p.dy};
    bool nullPen = dc->st.pen->style == PS_NULL;
    if (nullPen) {
        // Without a pen the filled area is one pixel smaller each way.
        fillRectDev(p, dc->st.brush, {r.left, r.top, r.right - 1, r.bottom - 1}, dc->st.rop2);
        return TRUE;
    }
    int w = dc->st.pen->width;
    // Keeps the brush off the pen's border, so that with a combining raster operation such as XOR
    // the border pixels are not hit by both. If the border uses up the whole rectangle, the span
    // is empty and nothing is filled.
    fillRectDev(p, dc->st.brush, {r.left + w, r.top + w, r.right - w, r.bottom - w}, dc->st.rop2);
    PenState ps = penState(p);
    if (w <= 1) {
        // The four lines run head to tail, and each leaves out the pixel where the next begins, so
        // each corner is drawn once. A 4 x 3 rectangle takes 3 + 2 + 3 + 2 = 10 pixels, its exact
        // border, and the dashes run right round.
        drawLine(p, ps, r.left, r.top, r.right - 1, r.top);
        drawLine(p, ps, r.right - 1, r.top, r.right - 1, r.bottom - 1);
        drawLine(p, ps, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
        drawLine(p, ps, r.left, r.bottom - 1, r.left, r.top);
    } else {
        Brush pb;
        pb.color = dc->st.pen->color;
        fillRectDev(p, &pb, {r.left, r.top, r.right, r.top + w}, dc->st.rop2);
        fillRectDev(p, &pb, {r.left, r.bottom - w, r.right, r.bottom}, dc->st.rop2);
        // The top and bottom strips already cover the corners, so the side strips take only the
        // rows between them.
        fillRectDev(p, &pb, {r.left, r.top + w, r.left + w, r.bottom - w}, dc->st.rop2);
        fillRectDev(p, &pb, {r.right - w, r.top + w, r.right, r.bottom - w}, dc->st.rop2);
    }
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int, int) {
    return Rectangle(hdc, left, top, right, bottom);
}

namespace {
// Rows of the ellipse inscribed in [l, r) x [t, b): for each row the span
// of pixels whose centres lie inside.
void ellipseSpans(RECT r, std::vector<std::pair<int, int>>* spans) {
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    spans->clear();
    for (int y = r.top; y < r.bottom; ++y) {
        // The row centre's distance from the middle, scaled so that the ellipse ends at -1 and 1.
        // A zero height would divide by zero, but then the loop has no rows.
        double fy = (y + 0.5 - cy) / b;
        double q = 1.0 - fy * fy;
        if (q < 0 || a <= 0) {
            // An empty span is stored and not left out, because Ellipse finds row r.top + j at
            // index j.
            spans->push_back({0, 0});
            continue;
        }
        double half = a * std::sqrt(q);
        // In a 4 x 4 box, row 0 has a half width of about 1.32 round centre 2, which gives the
        // span [1, 3); row 1 has about 1.94 and gives [0, 4).
        int x0 = static_cast<int>(std::ceil(cx - half - 0.5)),
            x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
        spans->push_back({x0, std::max(x0, x1)});
    }
}
}  // namespace

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    Painter p = painter(dc);
    RECT r = {std::min(left, right) + p.dx, std::min(top, bottom) + p.dy,
              std::max(left, right) + p.dx, std::max(top, bottom) + p.dy};
    bool nullPen = dc->st.pen->style == PS_NULL;
    if (nullPen) {
        r.right -= 1;
        r.bottom -= 1;
    }
    std::vector<std::pair<int, int>> spans;
    // All spans are worked out first, because the outline of a row depends on the rows above and
    // below it.
    ellipseSpans(r, &spans);
    int n = static_cast<int>(spans.size());
    PenState ps = penState(p);
    for (int j = 0; j < n; ++j) {
        int y = r.top + j;
        auto [x0, x1] = spans[static_cast<size_t>(j)];
        if (x0 >= x1) continue;
        if (nullPen) {
            fillSpan(p, dc->st.brush, x0, x1, y, dc->st.rop2);
            continue;
        }
        // Outline: the pixels of the row not covered by both neighbours.
        auto covered = [&](int jj, int x) {
            // Beyond the first and last row nothing is covered, so those two rows become outline
            // from end to end.
            if (jj < 0 || jj >= n) return false;
            return x >= spans[static_cast<size_t>(jj)].first &&
                   x < spans[static_cast<size_t>(jj)].second;
        };
        // Starts as a reversed, empty range. If no pixel is covered it stays so: no brush is used
        // and the whole row goes to the pen.
        int in0 = x1, in1 = x0;
        // Leaves out the first and last pixel of the row, so the outline is closed on both sides
        // even where the neighbouring rows are as wide. In the 4 x 4 case row 1 has interior [1,
        // 3) and outline pixels 0 and 3.
        for (int x = x0 + 1; x < x1 - 1; ++x)
            if (covered(j - 1, x) && covered(j + 1, x)) {
                in0 = std::min(in0, x);
                in1 = std::max(in1, x + 1);
            }
        if (in0 < in1) fillSpan(p, dc->st.brush, in0, in1, y, dc->st.rop2);
        for (int x = x0; x < x1; ++x)
            if (!(x >= in0 && x < in1)) penDot(p, ps, x, y);
    }
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int, int, int, int) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    // With the null brush selected, Ellipse draws its outline only; the caller's brush is put back
    // straight after.
    HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Ellipse(hdc, l, t, r, b);
    SelectObject(hdc, old);
    return TRUE;
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int, int, int, int) {
    return Ellipse(hdc, l, t, r, b);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* dc = dcFromHandle(hdc);
    Brush* b = dcBrushOrSys(brush);
    if (!dc || !rect || !b) return 0;
    Painter p = painter(dc);
    RECT r = {rect->left + p.dx, rect->top + p.dy, rect->right + p.dx, rect->bottom + p.dy};
    // Always copies, whatever raster operation the DC has set. A rectangle with reversed edges
    // draws nothing but still returns 1.
    fillRectDev(p, b, r, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* dc = dcFromHandle(hdc);
    Brush* b = dcBrushOrSys(brush);
    if (!dc || !rect || !b) return 0;
    // An empty rectangle has no border. Without this test the one-pixel strips below would still
    // be drawn outside it.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    Painter p = painter(dc);
    RECT r = {rect->left + p.dx, rect->top + p.dy, rect->right + p.dx, rect->bottom + p.dy};
    fillRectDev(p, b, {r.left, r.top, r.right, r.top + 1}, R2_COPYPEN);
    fillRectDev(p, b, {r.left, r.bottom - 1, r.right, r.bottom}, R2_COPYPEN);
    fillRectDev(p, b, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, R2_COPYPEN);
    fillRectDev(p, b, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    // DSTINVERT needs no pattern, so the selected brush does not matter. PatBlt also copes with
    // the negative sizes that reversed edges give.
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !rect) return FALSE;
    Painter p = painter(dc);
    RECT r = {rect->left + p.dx, rect->top + p.dy, rect->right + p.dx, rect->bottom + p.dy};
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    // Every other pixel of the border is inverted, so a second call restores it.
    auto dot = [&](int x, int y) {
        // XOR with white flips each colour bit. The choice of pixel rests on surface coordinates
        // alone, so drawing the same rectangle again at the same origin meets the same pixels.
        if (((x + y) & 1) == 0) plotRop(p, x, y, 0xFFFFFF, R2_XORPEN);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one row high the top and bottom are the same row, and a second XOR would
        // undo the first. The test on the columns below does the same for a width of one.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc || !rect) return FALSE;
    // Works on a copy that shrinks with each ring; the caller's rectangle is only read.
    RECT r = *rect;
    extern DWORD GetSysColor(int);
    // Both ends are included, so 1 is added to get the open right and bottom edges FillRect
    // expects. Coordinates stay logical, as FillRect adds the offsets. The brush lives just for
    // this one line.
    auto line = [&](int x0, int y0, int x1, int y1, int color) {
        HBRUSH b = CreateSolidBrush(GetSysColor(color));
        RECT q = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
        FillRect(hdc, &q, b);
        DeleteObject(b);
    };
    auto ring = [&](int tl, int br) {
        if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
        if (flags & BF_TOP) line(r.left, r.top, r.right - 1, r.top, tl);
        if (flags & BF_LEFT) line(r.left, r.top, r.left, r.bottom - 1, tl);
        // Bottom and right come after top and left, so the corners they share take the br colour.
        if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, br);
        if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
        // Only the sides asked for move inwards, so the next ring still reaches the outer edge on
        // an open side. With all four flags, 0, 0, 10, 10 becomes 1, 1, 9, 9.
        if (flags & BF_LEFT) r.left++;
        if (flags & BF_TOP) r.top++;
        if (flags & BF_RIGHT) r.right--;
        if (flags & BF_BOTTOM) r.bottom--;
    };
    // COLOR_3DLIGHT 22, COLOR_3DDKSHADOW 21, COLOR_BTNHIGHLIGHT 20, COLOR_BTNSHADOW 16
    if (edge & BDR_RAISEDOUTER)
        ring(22, 21);
    else if (edge & BDR_SUNKENOUTER)
        ring(16, 20);
    // Must follow the outer ring, which has moved r inwards by then; the middle fill in turn takes
    // what both rings have left.
    if (edge & BDR_RAISEDINNER)
        ring(20, 16);
    else if (edge & BDR_SUNKENINNER)
        ring(21, 22);
    if (flags & BF_MIDDLE) {
        HBRUSH b = CreateSolidBrush(GetSysColor(15));
        FillRect(hdc, &r, b);
        DeleteObject(b);
    }
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    Painter p = painter(dc);
    // A negative size extends to the left or up from the start: x 10 with w -4 covers 6 to 9.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    RECT r = {x + p.dx, y + p.dy, x + w + p.dx, y + h + p.dy};
    IntersectRect(&r, &r, &p.clip);
    // The ternary operation's index sits in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
    uint32_t idx = (rop >> 16) & 0xFF;
    const Brush* b = dc->st.brush;
    for (int yy = r.top; yy < r.bottom; ++yy)
        for (int xx = r.left; xx < r.right; ++xx) {
            uint32_t pat = 0;
            // The brush is asked only when the operation uses a pattern. A gap in a hatch counts
            // as 0 here and the pixel is still written, unlike in fillSpan, which skips it.
            if (gdiRopUsesPattern(idx) &&
                !dcBrushPixel(dc, b, xx - dc->origin.x, yy - dc->origin.y, &pat))
                pat = 0;
            if (p.s->bpp <= 8) {
                uint32_t mask = (1u << p.s->bpp) - 1;
                // As in plotRop, palette surfaces combine indices and not colours. The source
                // operand is 0 because a pattern blit has no source.
                uint32_t pi = surfaceNearest(p.s, pat), d = surfaceGetRaw(p.s, xx, yy);
                surfaceSetRaw(p.s, xx, yy, gdiRop3(idx, pi, 0, d) & mask);
            } else {
                uint32_t d = surfaceGet(p.s, xx, yy);
                surfaceSetRaw(p.s, xx, yy, gdiRop3(idx, pat, 0, d) & 0xFFFFFF);
            }
        }
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    RECT r;
    // An empty region is not an error: its box is empty, so FillRect draws nothing and reports
    // success.
    if (GetRgnBox(region, &r) == RGN_ERROR) return FALSE;
    return FillRect(hdc, &r, brush);
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) {
    // Fills outwards from (x, y) up to pixels of the border colour.
    Dc* dc = dcFromHandle(hdc);
    if (!dc) return FALSE;
    Painter p = painter(dc);
    uint32_t border = dcResolveColor(dc, color);
    int sx = x + p.dx, sy = y + p.dy;
    // A start outside the clip or on the border colour has nothing to fill and is reported as
    // failure.
    if (!inClip(p, sx, sy) || surfaceGet(p.s, sx, sy) == border) return FALSE;
    int w = p.clip.right - p.clip.left, h = p.clip.bottom - p.clip.top;
    // One flag for each clip pixel. The colours alone cannot show where the fill has been, since a
    // brush may leave gaps or paint the old colour again; without the flags the loop might never
    // end.
    std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // A stack of its own in place of recursion, so a large area cannot exhaust the call stack. A
    // pixel may be pushed several times; the tests after the pop discard repeats and points
    // outside the clip.
    std::vector<POINT> stack = {{sx, sy}};
    while (!stack.empty()) {
        POINT q = stack.back();
        stack.pop_back();
        if (!inClip(p, q.x, q.y)) continue;
        // Index relative to the clip's corner: with the clip at left 10, top 5 and 100 wide, point
        // (12, 6) has index 102.
        size_t k = static_cast<size_t>(q.y - p.clip.top) * static_cast<size_t>(w) +
                   static_cast<size_t>(q.x - p.clip.left);
        if (seen[k] || surfaceGet(p.s, q.x, q.y) == border) continue;
        seen[k] = 1;
        uint32_t c = 0;
        // A gap in the brush leaves the pixel as it was, but the fill still spreads through it.
        if (dcBrushPixel(dc, dc->st.brush, q.x - dc->origin.x, q.y - dc->origin.y, &c))
            plotRop(p, q.x, q.y, c, R2_COPYPEN);
        // Spreads to the four direct neighbours only, so a border whose pixels touch just at their
        // corners still holds the fill.
        stack.push_back({q.x + 1, q.y});
        stack.push_back({q.x - 1, q.y});
        stack.push_back({q.x, q.y + 1});
        stack.push_back({q.x, q.y - 1});
    }
    return TRUE;
}
