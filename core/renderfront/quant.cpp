// Palette quantisation. The palette is built by a median cut over the cells
// of a 15-bit histogram that counts a pixel only where its 15-bit colour
// changes against its left neighbour (black before the first pixel of a
// row), so flat areas weigh once per edge; entries end sorted by
// luminance. Mapping searches the palette linearly behind a 32768-entry
// cache; dithering carries the error in byte accumulators, clamped after
// every step.
#include "core/renderfront/quant.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes per pixel in errorRow, one each for red, green and blue. quantResetDither and quantMapRow
// use a plain 3 for the same layout, so they must change with it.
constexpr int32_t kMaxErrorRowBytes = 3;

// One occupied histogram entry. The count steers where splitCells cuts but does not weight the
// mean colour.
struct Cell {
    int16_t count;
    uint16_t colour;  // red in bits 10-14, green 5-9, blue 0-4
};

// Axis 0 is red, 1 green and 2 blue: colour 32256 gives 31, 16 and 0.
int component(uint16_t colour, int axis) {
    return (colour >> (10 - 5 * axis)) & 31;
}

uint8_t clampByte(int v) {
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}

void sortByAxis(Cell* cells, int32_t n, int axis) {
    // Ties break on the other two components in turn: red-green-blue,
    // green-blue-red, blue-red-green.
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    // Cells have distinct colours, so three components leave no ties and the order does not depend
    // on the sort algorithm.
    std::sort(cells, cells + n, [&](const Cell& x, const Cell& y) {
        const int kx[3] = {component(x.colour, axis), component(x.colour, a1),
                           component(x.colour, a2)};
        const int ky[3] = {component(y.colour, axis), component(y.colour, a1),
                           component(y.colour, a2)};
        return std::lexicographical_compare(kx, kx + 3, ky, ky + 3);
    });
}

using Rgb = std::array<uint8_t, 3>;

// Averages the cells without their counts. Adding 4 moves from the lower edge to the middle of an
// 8-wide cell: components 2 and 3 give (16 + 24) / 2 + 4 = 24.
void meanColour(const Cell* cells, int32_t n, Rgb& out) {
    for (int axis = 0; axis < 3; ++axis) {
        int64_t sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += component(cells[i].colour, axis) * 8;
        out[axis] = static_cast<uint8_t>(n > 0 ? sum / n + 4 : 4);
    }
}

// Splits cells into a lower part of *lowerN cells and *lowerK colours.
void splitCells(const Cell* cells, int32_t n, int32_t k, int32_t* lowerN, int32_t* lowerK) {
    // Needs k of at least 2 and n above k. Each end first takes as many cells as half the colours,
    // so that a few heavy cells cannot leave one side with too few.
    const int32_t half = k / 2;
    int32_t front = 0, back = n - 1;
    int64_t frontSum = cells[0].count, backSum = cells[n - 1].count;
    while (front + 1 < half) frontSum += cells[++front].count;
    while (n - back < half) backSum += cells[--back].count;
    // Both ends first close in by an eighth of the gap whatever the counts are; after that the
    // lighter side takes the next cell until they meet.
    const int32_t step = (back - front) / 8;
    for (int32_t i = 0; i < step; ++i) {
        frontSum += cells[++front].count;
        backSum += cells[--back].count;
    }
    while (back > front) {
        if (frontSum < backSum)
            frontSum += cells[++front].count;
        else
            backSum += cells[--back].count;
    }
    // The two ends meet on one cell that is in both sums; it goes to the lower part if the front
    // sum is larger. With an odd k that side also gets the extra colour.
    int32_t ln = frontSum > backSum ? front + 1 : front;
    int32_t lk = frontSum > backSum ? k - half : half;
    // Keeps both parts non-empty and gives neither more colours than cells, which the recursion
    // relies on. Counts 10, 1, 1, 1 with k = 3 meet at cell 0 with sums 10 and 13, so ln is 0 and
    // is raised to 1: one colour for the heavy cell, two for the other three.
    ln = std::clamp(ln, 1, n - 1);
    lk = std::min(lk, ln);
    if (k - lk > n - ln) lk = k - (n - ln);
    *lowerN = ln;
    *lowerK = lk;
}

// Writes exactly k entries for n cells, where n is at least k. It cuts along the component with
// the widest range and recurses on both parts, reordering cells in place; the lower part fills the
// front of out and the upper part the rest.
void medianCut(Cell* cells, int32_t n, Rgb* out, int32_t k) {
    if (k <= 1) {
        meanColour(cells, n, out[0]);
        return;
    }
    if (n == k) {
        for (int32_t i = 0; i < n; ++i)
            for (int axis = 0; axis < 3; ++axis)
                out[i][axis] = static_cast<uint8_t>(component(cells[i].colour, axis) * 8 + 4);
        return;
    }
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], component(cells[i].colour, axis));
            hi[axis] = std::max(hi[axis], component(cells[i].colour, axis));
        }
    int axis = 0;
    // Strictly greater, so equal ranges prefer red, then green.
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    sortByAxis(cells, n, axis);
    int32_t lowerN = 0, lowerK = 0;
    splitCells(cells, n, k, &lowerN, &lowerK);
    medianCut(cells, lowerN, out, lowerK);
    medianCut(cells + lowerN, n - lowerN, out + lowerK, k - lowerK);
}

// Weights add up to 1000, so white gives 255000 and integers suffice for sorting.
int32_t luminance(const Rgb& c) {
    return 299 * c[0] + 587 * c[1] + 114 * c[2];
}

}  // namespace

// Returns 0 with the frame in *out, or -2 with *out null when memory runs out. The caller releases
// the frame with quantFrameFree.
int32_t quantFrameCreate(QuantFrame** out, int16_t width, int16_t height, uint16_t colours,
                         int32_t dither) {
    *out = nullptr;
    auto* f = static_cast<QuantFrame*>(std::calloc(1, sizeof(QuantFrame)));
    if (f == nullptr) return -2;
    f->width = width;
    f->height = height;
    f->colours = colours;
    const size_t plane = static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    // At least one byte is requested, because calloc may return null for size 0 and an empty
    // picture would then look like a memory failure.
    f->red = static_cast<uint8_t*>(std::calloc(plane ? plane : 1, 1));
    f->green = static_cast<uint8_t*>(std::calloc(plane ? plane : 1, 1));
    f->blue = static_cast<uint8_t*>(std::calloc(plane ? plane : 1, 1));
    bool ok = f->red && f->green && f->blue;
    if (ok && dither) {
        f->errorRow = static_cast<uint8_t*>(
            std::calloc(static_cast<size_t>(width > 0 ? width : 1), kMaxErrorRowBytes));
        ok = f->errorRow != nullptr;
    }
    if (!ok) {
        // The frame came zeroed, so planes that were not allocated are null and free ignores them.
        quantFrameFree(f);
        return -2;
    }
    *out = f;
    return 0;
}

void quantFrameFree(QuantFrame* frame) {
    if (frame == nullptr) return;
    std::free(frame->red);
    std::free(frame->green);
    std::free(frame->blue);
    std::free(frame->errorRow);
    std::free(frame);
}

// Clears the error left by the last row mapped; call it before the first row of a new picture, or
// that error bleeds into it.
void quantResetDither(QuantFrame* frame) {
    if (frame->errorRow != nullptr)
        std::memset(frame->errorRow, 0, static_cast<size_t>(frame->width) * 3);
}

// Returns the palette index closest in squared RGB distance. Colours that share a key get the
// answer found for the first of them, and the cache must be emptied whenever the palette changes.
int16_t quantNearest(uint8_t r, uint8_t g, uint8_t b, QuantFrame* frame, uint8_t* cache) {
    const int32_t key = quantKey(r, g, b);
    if (cache[key] != kQuantCacheEmpty) return cache[key];
    double best = 8.0e18;
    // Stays 255 only when the frame has no colours, since the search ends at 254 and any real
    // distance (at most 3 * 255 * 255 = 195075) beats the start value.
    int16_t answer = 255;
    for (int i = 0; i < frame->colours && i < 255; ++i) {
        const uint8_t* p = frame->palette + 3 * i;
        const double dr = r - p[0], dg = g - p[1], db = b - p[2];
        const double d = dr * dr + dg * dg + db * db;
        if (d < 1e-6) {
            answer = static_cast<int16_t>(i);
            break;
        }
        // Strictly less, so of two equally near entries the lower index wins.
        if (d < best) {
            best = d;
            answer = static_cast<int16_t>(i);
        }
    }
    cache[key] = static_cast<uint8_t>(answer);
    return answer;
}

// With dithering, rows must come from top to bottom, because errorRow carries the error of one row
// into the next. Without an error row the mapping is plain.
void quantMapRow(QuantFrame* frame, int32_t row, uint8_t* indices, uint8_t* cache, int32_t dither) {
    const size_t at = static_cast<size_t>(row) * frame->width;
    const uint8_t* planes[3] = {frame->red + at, frame->green + at, frame->blue + at};
    const int32_t w = frame->width;
    if (!dither || frame->errorRow == nullptr) {
        for (int32_t x = 0; x < w; ++x)
            indices[x] = static_cast<uint8_t>(
                quantNearest(planes[0][x], planes[1][x], planes[2][x], frame, cache));
        return;
    }
    uint8_t right[3] = {}, belowLeft[3] = {}, below[3] = {}, belowRight[3] = {};
    uint8_t* err = frame->errorRow;
    for (int32_t x = 0; x < w; ++x) {
        uint8_t value[3];
        for (int c = 0; c < 3; ++c) value[c] = clampByte(err[3 * x + c] + planes[c][x] + right[c]);
        const int16_t index = quantNearest(value[0], value[1], value[2], frame, cache);
        indices[x] = static_cast<uint8_t>(index);
        // Index 255 means no entry was found, so the read is held at entry 254.
        const uint8_t* p = frame->palette + 3 * (index < 255 ? index : 254);
        for (int c = 0; c < 3; ++c) {
            // The error is measured against the palette value without its low three bits: value
            // 140 against entry 132 gives 140 - 128 = 12.
            const int16_t e = static_cast<int16_t>(value[c] - (p[c] & 0xF8));
            // Splits the error by sixteenths: 3 below left, 5 below, 1 below right and the rest to
            // the right. An error of 40 gives q = 2 and m = 2, so 6, 12, 2 and 20, which add up to
            // 40 again. Negative sums are clamped to 0.
            const int q = e >> 4;
            const int m = (e & 12) >> 2;
            belowLeft[c] = clampByte(belowLeft[c] + 3 * q);
            below[c] = clampByte(below[c] + 5 * q + m);
            belowRight[c] = clampByte(belowRight[c] + q);
            right[c] = clampByte(e - 9 * q - m);
        }
        // Column x - 1 has been read and gets no more error, so its slot can take the next row's
        // value; one row buffer is therefore enough. The shifts below then move the accumulators
        // one column on.
        if (x > 0) std::memcpy(err + 3 * (x - 1), belowLeft, 3);
        std::memcpy(belowLeft, below, 3);
        std::memcpy(below, belowRight, 3);
        std::memset(belowRight, 0, 3);
    }
    // The last column has no right neighbour to store it in the loop, so its error is written
    // here.
    if (w > 0) std::memcpy(err + 3 * (w - 1), belowLeft, 3);
}

// Fills 7 * 9 * 4 = 252 entries at index 36i + 4j + k, with fractions cut off: i = 3, j = 4, k = 1
// is entry 125 with (127, 127, 85). Two greys follow at 252 and 253. The colour count is left
// alone, and quantNearest reaches the greys only if it is at least 254.
void quantSetUniversalPalette(QuantFrame* frame) {
    uint8_t* p = frame->palette;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 4; ++k, p += 3) {
                p[0] = static_cast<uint8_t>(42.5 * i);
                p[1] = static_cast<uint8_t>(31.875 * j);
                p[2] = static_cast<uint8_t>(85 * k);
            }
    std::memset(frame->palette + 3 * 252, 64, 3);
    std::memset(frame->palette + 3 * 253, 128, 3);
}

// Fills the first min(colours, 255) palette entries from the picture's planes. Returns 0, or -2
// without memory, in which case the palette is unchanged.
int32_t quantBuildPalette(QuantFrame* frame) {
    auto* hist = static_cast<uint32_t*>(std::calloc(kQuantCacheSize, sizeof(uint32_t)));
    auto* cells = static_cast<Cell*>(std::calloc(kQuantCacheSize, sizeof(Cell)));
    if (hist == nullptr || cells == nullptr) {
        std::free(hist);
        std::free(cells);
        return -2;
    }
    const int32_t w = frame->width, h = frame->height;
    for (int32_t y = 0; y < h; ++y) {
        int pr = 0, pg = 0, pb = 0;
        const size_t at = static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const int r = frame->red[at + x] >> 3, g = frame->green[at + x] >> 3,
                      b = frame->blue[at + x] >> 3;
            // Any change counts: a picture of one primary changes a single
            // component from pixel to pixel and must still reach the palette.
            if (r != pr || g != pg || b != pb) ++hist[r << 10 | g << 5 | b];
            pr = r;
            pg = g;
            pb = b;
        }
    }
    // Gathers the occupied entries. Counts are capped at 32767 because a cell holds 16 signed
    // bits, and a wrapped negative count would mislead splitCells.
    int32_t n = 0;
    for (int32_t c = 0; c < kQuantCacheSize; ++c)
        if (hist[c] > 0)
            cells[n++] = {static_cast<int16_t>(std::min<uint32_t>(hist[c], 32767)),
                          static_cast<uint16_t>(c)};
    const int32_t k = std::min<int32_t>(frame->colours, 255);
    // Zeroed, so unused entries are black and the sort puts them first: two colours found for k =
    // 4 end up at indices 2 and 3.
    Rgb entries[256] = {};
    if (n <= k) {
        // With few enough colours each keeps its own entry at the lower edge of its cell, so 31
        // becomes 248 and 0 stays 0.
        for (int32_t i = 0; i < n; ++i)
            for (int axis = 0; axis < 3; ++axis)
                entries[i][axis] = static_cast<uint8_t>(component(cells[i].colour, axis) << 3);
    } else if (k > 0) {
        medianCut(cells, n, entries, k);
    }
    // Equal luminances keep their order, so a palette is the same on every run.
    std::stable_sort(entries, entries + k,
                     [](const Rgb& a, const Rgb& b) { return luminance(a) < luminance(b); });
    for (int32_t i = 0; i < k; ++i) std::memcpy(frame->palette + 3 * i, entries[i].data(), 3);
    std::free(hist);
    std::free(cells);
    return 0;
}
