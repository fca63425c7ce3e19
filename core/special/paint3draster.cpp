// Tile rasterising: the fills of colour and bump painting and the filling
// of a new tile from its face's material; see paint3d.h. Holds: only rows 1
// to H and columns 0 to W - 1 are written, so chords and searches that run
// off the tile write nothing; every index into a tile is checked against it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/render/context.h"
#include "core/render/table.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"

namespace {
// Must keep the same value as kFaceTile in paint3d.h; paint3dBumpBrush tests it to choose between
// the face's own material and the new one.
constexpr uint8_t kFaceHasTile = 4;

// Rounds to the nearest whole number with halves going up, not to the next higher one: 2.5 gives
// 3, but 2.4 gives 2.
int32_t roundUp(double v) {
    return int32_t(std::floor(v + 0.5));
}

struct Box {
    float x0, x1, z0, z1;
};

// Uses x and z only, as the face frame's second coordinate is the height off the plane. n must be
// at least 1, because the first point seeds the box.
Box boxOf(const float p[4][3], int32_t n) {
    Box b{p[0][0], p[0][0], p[0][2], p[0][2]};
    for (int32_t i = 1; i < n; ++i) {
        b.x0 = std::fmin(b.x0, p[i][0]), b.x1 = std::fmax(b.x1, p[i][0]);
        b.z0 = std::fmin(b.z0, p[i][2]), b.z1 = std::fmax(b.z1, p[i][2]);
    }
    return b;
}

// A disc chord source: centre, radius; or none for the rectangle's own x.
struct Disc {
    float cx, cz, s;
};

// The scan of one face's tile: rows of the paint rectangle, per row the
// columns between two x values found by the face's column search.
struct Scan {
    // rect and points are borrowed, so a Scan must not outlive the arrays it was built from. quad
    // is filled only when count is 4, tri only when it is 3.
    const float (*rect)[3];
    const float (*points)[3];
    int32_t count;  // 3 or 4
    PaintTileSize size;
    float quad[4][3];
    float tri[3][3];

    // Calls texel(entry, x, z) at most once per tile entry, so a callback may read and overwrite
    // its own entry in place. Row r stands for height r / H of the face box's top: with H 64 and a
    // top of 2, row 32 is z = 1. With a disc the rectangle limits the rows and the disc gives the
    // columns; without one the rectangle's x values do.
    template <class Texel>
    void run(const Disc* disc, Texel&& texel) const {
        const Box face = boxOf(points, count);
        const float X0 = rect[2][0], X1 = rect[0][0], Z0 = rect[2][2], Z1 = rect[0][2];
        // The top divides below, so a face without height is left out; the negated test catches
        // NaN as well.
        if (!(face.z1 > 0)) return;
        const int32_t W = int32_t(size.width), H = int32_t(size.height);
        double top = double(Z1) / face.z1 * H, bottom = double(Z0) / face.z1 * H;
        if (top > H) top = H;
        if (bottom < 0) bottom = 0;
        // When the rectangle equals the face box exactly, full rows are written and neither the
        // disc nor the column search is consulted. For a triangle this also fills the tile's
        // corners outside its edges.
        const bool whole = X1 == face.x1 && Z1 == face.z1 && X0 == face.x0 && Z0 == face.z0;
        for (int32_t r = int32_t(top); r >= bottom; --r) {
            // Row 0 would map to entry H * W, one row past the end of the tile.
            if (r < 1 || r > H) continue;
            const float z = float(r) / float(H) * face.z1;
            int32_t start = 0, end = W;
            float xs = X1, xe = X0;
            if (!whole) {
                float from = X1, to = X0;
                if (disc) {
                    const float d = std::fabs(disc->cz - z);
                    // The disc misses this row. Testing the squares first also keeps the root
                    // below from getting a negative argument.
                    if (disc->s * disc->s < d * d) continue;
                    const float half = std::sqrt(disc->s * disc->s - d * d);
                    // The larger x comes first because column 0 lies on the larger-x side; swapped
                    // ends would make start exceed end and the row would stay empty.
                    from = disc->cx + half, to = disc->cx - half;
                }
                if (count == 4) {
                    start = paint3dChordColumn(from, z, quad, &xs, size);
                    end = paint3dChordColumn(to, z, quad, &xe, size);
                } else {
                    int32_t lc = 0, rc = 0;
                    float lx = 0, rx = 0;
                    paint3dTriRowRange(r, &lc, &rc, size);
                    paint3dTriEdgesX(z, &lx, &rx, tri);
                    start = paint3dTriChordColumn(from, z, tri, lc, rc, lx, rx, &xs);
                    end = paint3dTriChordColumn(to, z, tri, lc, rc, lx, rx, &xe);
                    // Equal columns mostly mean that both ends fell off the same side of the
                    // triangle and got the same marker value. A chord that begins and ends in one
                    // column is dropped too.
                    if (start == end) continue;
                }
            }
            // Tiles are stored top row first, so row H starts at entry 0 and row 1 at entry (H -
            // 1) * W.
            const size_t rowBase = size_t(H - r) * size_t(W);
            for (int32_t c = start; c <= end; ++c) {
                // Drops the off-tile markers of the searches as well as column W, which full rows
                // reach.
                if (c < 0 || c >= W) continue;
                // Interpolates from xs at start to xe at end: for columns 10 to 14 with xs 4 and
                // xe 2, column 11 gets 2 / 4 * 3 + 2 = 3.5. A single column would divide by zero,
                // hence the separate case.
                const float x = end == start ? xe : (xs - xe) / float(end - start) * float(end - c) + xe;
                texel(rowBase + size_t(c), x, z);
            }
        }
    }
};

Scan quadScan(const float rect[4][3], const float points[4][3], PaintOrientation flags, PaintTileSize size) {
    Scan s{rect, points, 4, size, {}, {}};
    paint3dQuadCorners(flags, points, s.quad);
    return s;
}

Scan triScan(const float rect[4][3], const float points[4][3], const int16_t order[3], PaintTileSize size) {
    Scan s{rect, points, 3, size, {}, {}};
    const int16_t k[3] = {order[2], order[0], order[1]};  // apex, then u = 1, then u = 0
    // The remainder keeps a corner number of 3 or more within the three corners. The slot order
    // matters: both triangle helpers take the apex from slot 0 and the base ends from slots 1 and
    // 2.
    for (int i = 0; i < 3; ++i) std::memcpy(s.tri[i], points[k[i] % 3], sizeof s.tri[i]);
    return s;
}

// Corners 0 and 2 are opposite, so their mean is the centre and half their x distance the radius:
// (5, 3) and (1, -1) give centre (3, 1) and radius 2.
Disc brushDisc(const float square[4][3]) {
    return {(square[0][0] + square[2][0]) / 2, (square[0][2] + square[2][2]) / 2,
            (square[0][0] - square[2][0]) / 2};
}

// Distance from the brush centre over the distance to the square's top,
// capped to 0..1.
float reach(const Disc& d, float top, float x, float z) {
    float t = std::hypot(d.cx - x, d.cz - z) / (top - d.cz);
    if (!(t >= 0)) t = 0;  // NaN too
    return t > 1 ? 1 : t;
}

// Reads what a texel held before the fill. With a table, blending starts from the table's texels
// however often the buffer has been painted since; without one, or when the table yields no
// address, the buffer's current value serves.
struct Texels {
    uint32_t* buffer;
    vlr::Table* old;
    uint32_t width;
    uint8_t oldByte(size_t entry, int k) const {
        uint32_t v = buffer[entry];
        if (old) {
            // Table positions are column first, then row, matching the resolution order in
            // paint3dTableFromPixels.
            const int32_t at[2] = {int32_t(entry % width), int32_t(entry / width)};
            if (const uint8_t* e = vlr::tableElementAddress(old, at)) std::memcpy(&v, e, 4);
        }
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        return b[k];
    }
};

void colourFill(const Scan& scan, const MaterialNode* paint, uint32_t* buffer, vlr::Table* old,
                const float square[4][3]) {
    if (!paint || !buffer) return;
    // Opacity is a percentage and is cut to a byte: 100 gives 255, 50 gives 127.
    const uint8_t C[4] = {paint->red, paint->green, paint->blue, uint8_t(paint->alpha * 255 / 100)};
    const uint16_t kind = svGet(kStatePaintBrushKind);
    const uint16_t transparency = svGet(kStatePaintTransparency);
    const float a = float(transparency) * 0.01f;
    const float density = float(svGet(kStatePaintAirDensity)) * 0.1f;
    const Disc disc = brushDisc(square);
    const float top = square[0][2];
    const Texels tx{buffer, old, scan.size.width};
    scan.run(&disc, [&](size_t e, float x, float z) {
        // The fourth byte stays the paint's own in every branch; only the three colour bytes are
        // blended.
        uint8_t out[4] = {C[0], C[1], C[2], C[3]};
        if (kind == 2) {
            const float t = reach(disc, top, x, z);
            // f is the share of the old colour, 0 at the centre and 1 at the rim. State value 5
            // gives density 0.5, so halfway out f = 0.5 squared = 0.25 and three quarters is
            // paint. Density 0 would divide by zero and is taken as full paint.
            const float f = density == 0 ? 0.0f : std::pow(t, 1.0f / density);
            for (int k = 0; k < 3; ++k) {
                const uint8_t o = tx.oldByte(e, k);
                uint8_t v = uint8_t(float(C[k]) * (1 - f) + float(o) * f);
                // Transparency is applied on top of the falloff. With paint 200, old 100 and f
                // 0.25 the falloff gives 175; transparency 40 then brings it to about 145.
                if (transparency > 0) v = uint8_t(float(o) * a + float(v) * (1 - a));
                out[k] = v;
            }
        } else if (transparency > 0) {
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(float(C[k]) * (1 - a) + float(tx.oldByte(e, k)) * a);
        }
        std::memcpy(&buffer[e], out, 4);
    });
}

// Bump shapes; the profile kind 0 clears, else digs by the profile.
void bumpFill(const Scan& scan, uint32_t* buffer, const float square[4][3], uint16_t shape) {
    const float X0 = scan.rect[2][0], X1 = scan.rect[0][0], Z0 = scan.rect[2][2], Z1 = scan.rect[0][2];
    if (shape == 1 || shape == 16) {
        // The radius comes from the rectangle's x width alone; its height only sets the centre and
        // the rows scanned.
        const Disc inscribed{(X1 + X0) / 2, (Z1 + Z0) / 2, (X1 - X0) / 2};
        scan.run(shape == 16 ? &inscribed : nullptr, [&](size_t e, float, float) { buffer[e] = 0; });
        return;
    }
    // Any other shape value leaves the tile unchanged.
    if (shape != 2 && shape != 4) return;
    // May be null without memory; the fill still works, since each entry is read before its single
    // write, and the release accepts null.
    vlr::Table* old = paint3dTableFromPixels(scan.size, buffer);
    const Texels tx{buffer, old, scan.size.width};
    const Disc disc = brushDisc(square);
    const float top = square[0][2];
    scan.run(&disc, [&](size_t e, float x, float z) {
        const float t = reach(disc, top, x, z);
        const float v = shape == 2 ? paint3dSphereProfile(t) : paint3dConeProfile(t);
        const uint8_t g = uint8_t(v * 255);
        uint8_t out[4] = {0, 0, 0, 0};
        // Keeping the smaller value means a pass can only deepen the bump: halfway out a cone
        // gives 127, so an old 200 drops to 127 while an old 100 stays.
        for (int k = 0; k < 3; ++k) out[k] = std::min(g, tx.oldByte(e, k));
        std::memcpy(&buffer[e], out, 4);
    });
    paint3dReleaseTable(old);
}

void sampleInto(uint32_t* buffer, PaintTileSize size, bool inUse, AtomHandle file, const int32_t offset[2],
                int32_t eh, int32_t ew, const uint8_t plain[4]) {
    const size_t n = size_t(size.width) * size.height;
    if (!inUse || !file || !atomGetString(file) || !*atomGetString(file)) {
        uint32_t v;
        std::memcpy(&v, plain, 4);
        for (size_t i = 0; i < n; ++i) buffer[i] = v;
        return;
    }
    // Without an extent there is nothing to enlarge and the factors below would divide by zero;
    // the buffer keeps its contents.
    if (ew <= 0 || eh <= 0) return;
    // Starts at zero because the result of the read is ignored: texels it does not write come out
    // as zero.
    std::vector<uint32_t> scratch(n, 0);
    (void)paint3dReadTextureResized(atomGetString(file), size, scratch.data());
    const int64_t W = size.width, H = size.height;
    // Each source texel becomes a block of kx by ky: a 256 wide tile with an extent of 64 gives kx
    // = 4.
    const int64_t kx = roundUp(double(W) / ew), ky = roundUp(double(H) / eh);
    for (int64_t i = 0; i < eh; ++i)
        for (int64_t j = 0; j < ew; ++j) {
            // The vertical offset counts from the bottom of the image while rows are stored from
            // the top: with H 256, offset 32 and extent 64, rows 160 to 223 are read.
            const int64_t from = (H - offset[1] - eh + i) * W + offset[0] + j;
            if (from < 0 || from >= int64_t(n)) continue;
            for (int64_t a = 0; a < ky; ++a)
                for (int64_t b = 0; b < kx; ++b) {
                    const int64_t to = (ky * i + a) * W + kx * j + b;
                    if (to >= 0 && to <= int64_t(n) - 1) buffer[to] = scratch[size_t(from)];
                }
        }
}
}  // namespace

// Each table gets a render context of its own, which lives until paint3dReleaseTable; releasing
// only the table would leak it.
vlr::Table* paint3dTableFromPixels(PaintTileSize size, const uint32_t* pixels) {
    vlr::RenderContext* ctx = nullptr;
    if (!pixels || vlr::createRenderContext(&ctx) != 0) return nullptr;
    vlr::Table* t = nullptr;
    const int32_t res[2] = {int32_t(size.width), int32_t(size.height)};
    bool ok = vlr::newTableObject(&t, ctx, vlr::kMemResident) == 0 &&
              vlr::CreateTable(t, vlr::kDataRGBA8, res, vlr::kLayout2D, "memres_table", 0, nullptr) == 0;
    for (uint32_t y = 0; ok && y < size.height; ++y) {
        const int32_t at[2] = {0, int32_t(y)};
        int32_t done = 0;
        // A short write counts as a failure, so the caller gets either a complete copy or null.
        ok = t->putRun(t, at, res[0], &done, const_cast<uint32_t*>(pixels) + size_t(y) * size.width) == 0 &&
             done == res[0];
    }
    if (!ok) {
        // The table goes before the context it was created in, the same order as in
        // paint3dReleaseTable.
        if (t) (void)vlr::releaseTable(t);
        vlr::destroyRenderContext(ctx);
        return nullptr;
    }
    return t;
}

void paint3dReleaseTable(vlr::Table* t) {
    if (!t) return;
    // Fetched first, because the table must not be read once it is released.
    vlr::RenderContext* ctx = t->context;
    (void)vlr::releaseTable(t);
    if (ctx) vlr::destroyRenderContext(ctx);
}

void paint3dSampleTexture(uint32_t* buffer, PaintTileSize size, const MaterialNode* m, const int32_t offset[2],
                          int32_t extentH, int32_t extentW) {
    if (!buffer || !m) return;
    // 0.01 in single precision: opacity 100 gives 254.
    const uint8_t plain[4] = {m->red, m->green, m->blue, uint8_t(double(m->alpha) * 255.0 * double(0.01f))};
    sampleInto(buffer, size, (m->texFlags & 2) != 0, m->texFile, offset, extentH, extentW, plain);
}

void paint3dSampleBump(uint32_t* buffer, PaintTileSize size, const MaterialNode* m, const int32_t offset[2],
                       int32_t extentH, int32_t extentW) {
    if (!buffer || !m) return;
    // 255 is the undug level: the bump brushes only lower a texel's bytes or set them to 0.
    const uint8_t plain[4] = {255, 255, 255, 255};
    sampleInto(buffer, size, (m->bumpFlags & 2) != 0, m->bumpFile, offset, extentH, extentW, plain);
}

// The old table is only read here and stays the caller's to release; the unnamed parameter is
// ignored.
void paint3dFillQuad(const float rect[4][3], const float points[4][3], const MaterialNode* paint,
                     uint32_t* buffer, PaintOrientation flags, vlr::Table* old, int32_t,
                     const float square[4][3], PaintTileSize size) {
    colourFill(quadScan(rect, points, flags, size), paint, buffer, old, square);
}

void paint3dFillTri(const float rect[4][3], const float points[4][3], const MaterialNode* paint,
                    uint32_t* buffer, int32_t, vlr::Table* old, int32_t, const int16_t order[3],
                    const float square[4][3], PaintTileSize size) {
    colourFill(triScan(rect, points, order, size), paint, buffer, old, square);
}

void paint3dBumpBrush(const PaintFaceGroup* g, MaterialNode* faceMaterial, MaterialNode* newMaterial,
                      PaintOrientation flags, const int16_t order[3], PaintTileSize size, const PolyFace* face) {
    if (!g || !face) return;
    MaterialNode* m = (face->flags & kFaceHasTile) ? faceMaterial : newMaterial;
    // tilePixels must hold size.width * size.height texels; the fill checks its indexes against
    // size, not against the real buffer.
    if (!m || !m->tilePixels) return;
    const uint16_t shape = svGet(kStatePaintBrushShape);
    const Scan scan = face->count == 4 ? quadScan(g->rect, g->points, flags, size)
                                       : triScan(g->rect, g->points, order, size);
    bumpFill(scan, m->tilePixels, g->square, shape);
}

void paint3dQuadCorners(PaintOrientation flags, const float points[4][3], float out[4][3]) {
    // Each entry orders the four corners as paint3dChordColumn expects them: A and B on the base
    // line at columns 0 and W, C and D above them on the top line.
    static const int kOrder[2][2][4] = {{{3, 2, 0, 1}, {0, 3, 1, 2}}, {{2, 1, 3, 0}, {2, 3, 1, 0}}};
    const int* k = kOrder[flags.u ? 1 : 0][flags.v ? 1 : 0];
    for (int i = 0; i < 4; ++i) std::memcpy(out[i], points[k[i]], sizeof out[i]);
}

// Column c is the line joining the point c / W along A-B to the point c / W along C-D, and lineX
// gives its x at height z. The base line yields a first guess, which the walk corrects when the
// sides slant. In a rectangle with A at x 4, B at 0 and W 64, x = 3 gives column 16.
int32_t paint3dChordColumn(float x, float z, const float corners[4][3], float* xAtColumn, PaintTileSize size) {
    const float* A = corners[0];
    const float* B = corners[1];
    const float* C = corners[2];
    const float* D = corners[3];
    const int32_t W = int32_t(size.width);
    const float height = std::fabs(A[2] - C[2]);
    auto lineX = [&](int32_t c) {
        const float px = B[0] + (A[0] - B[0]) * float(W - c) / float(W);
        const float qx = D[0] + (C[0] - D[0]) * float(W - c) / float(W);
        return height > 0 ? px + (qx - px) * z / height : px;
    };
    double guess = A[0] != B[0] ? double(W) * (A[0] - x) / (A[0] - B[0]) : 0.0;
    if (!(guess >= 0)) guess = 0;  // NaN too
    // Clamped before the cast, since converting a double too large for an int32_t is undefined.
    int32_t c = guess > W ? W : int32_t(guess);
    const float at = lineX(c), next = lineX(c + 1);
    if (at == x) return *xAtColumn = at, c;
    if (next == x) return *xAtColumn = next, c + 1;
    const bool belowAt = at < x, belowNext = next < x;
    // The target lies between the two neighbouring lines, and the higher column is taken.
    if (belowAt != belowNext) return *xAtColumn = next, c + 1;
    // Walks to the first column whose line reaches the target from the side
    // both started on.
    auto walk = [&](int32_t from, int32_t step, bool wantAtLeast) {
        // Always ends, since k moves one column per turn and leaving 0 to W returns a marker. In
        // the rectangle above, x = 5 walks down to -1 and x = -1 goes up to W + 1 = 65.
        for (int32_t k = from;; k += step) {
            if (k < 0) return *xAtColumn = lineX(0), -1;
            if (k > W) return *xAtColumn = lineX(W), W + 1;
            const float v = lineX(k);
            if (wantAtLeast ? v >= x : v <= x) return *xAtColumn = v, k;
        }
    };
    // Walks the way in which x approaches the target. Going up starts at c + 2 because c and c + 1
    // have just been tested.
    if (belowAt) return next < at ? walk(c, -1, true) : walk(c + 2, 1, true);
    return next <= at ? walk(c + 2, 1, false) : walk(c, -1, false);
}

// In the tile a triangle has its base along the full bottom and its apex at the middle of the top:
// with W and H 64, row 32 spans columns 16 to 48.
void paint3dTriRowRange(int32_t row, int32_t* left, int32_t* right, PaintTileSize size) {
    const int32_t W = int32_t(size.width), H = int32_t(size.height);
    const float f = float(row) / float(H) * float(W / 2);
    *left = int32_t(f);
    *right = int32_t(float(W) - f);
}

// Expects both base corners at z = 0 and an apex height other than zero. left belongs to column 0
// and so has the larger x.
void paint3dTriEdgesX(float z, float* left, float* right, const float corners[3][3]) {
    const float* apex = corners[0];
    const float* o0 = corners[1];
    const float* o1 = corners[2];
    const float h = apex[2];
    *left = (apex[0] - o1[0]) * z / h + o1[0];
    *right = (apex[0] - o0[0]) * z / h + o0[0];
}

int32_t paint3dTriChordColumn(float x, float z, const float corners[3][3], int32_t left, int32_t right,
                              float leftX, float rightX, float* xAtColumn) {
    const float* apex = corners[0];
    const float* o0 = corners[1];
    const float* o1 = corners[2];
    const float h = apex[2];
    // Projects the point from the apex onto the base line, so one comparison with the base corners
    // tells which side it is on. In the apex row the divisor is 0 and the result is infinite, its
    // sign still choosing the side, or NaN, which falls through to the right.
    const float xb = (x - apex[0] * z / h) / (1 - z / h);
    // The marker is two columns beyond the row's range, so a chord covering the whole row also
    // paints slightly past the slanted edges: 14 to 50 for a range of 16 to 48.
    if (xb > o1[0]) return *xAtColumn = leftX, left - 2;
    if (o0[0] <= xb) {
        *xAtColumn = x;
        if (leftX == rightX) return left;
        // Linear between the edges: with edges at x 3 and 1 and columns 16 to 48, x = 2.5 gives 16
        // + 0.25 * 32 = 24.
        const double c = left + double(leftX - x) / double(leftX - rightX) * (right - left);
        // Nearly meeting edges can make the quotient huge, so it is bounded before the cast.
        return c > 1e9 ? right + 2 : c < -1e9 ? left - 2 : int32_t(c);
    }
    return *xAtColumn = rightX, right + 2;
}

// Rises steeply near the centre and flattens towards the rim: 0.125 gives 0.25. t must not be
// negative, as the fractional power would be NaN; reach delivers 0 to 1.
float paint3dSphereProfile(float t) {
    const float v = std::pow(t, 2.0f / 3.0f);
    return v > 1 ? 1 : v;
}

// Depth falls off evenly from the centre to the rim, where 1 leaves the old texel as it is.
float paint3dConeProfile(float t) {
    return t > 1 ? 1 : t;
}
