// The import's output device, line-list half: each straight segment of a
// painted path becomes part of a polygon run, the wide-line outline of a
// stroke or the corners of a fill, and finished polygons go into the
// page-wide line list (vertex indices closed by -1, or -3 for a hole,
// each followed by the colour word). A fill's loops are nested by parity
// into outlines and holes when the fill finishes; a recorded fill added
// again by an exact move (a glyph shown again) takes the nesting it had
// before. Every painted path lies one object step deeper than the one
// before.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/mem.h"
#include "core/model/contour.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psimport.h"
#include "core/scene/poly/polyh.h"

PsImportPaint gPsImportPaint = {0, 0, 0, 1};
PsImportDevice gPsImport;

namespace {
constexpr uint32_t kGrowth = 5000;
constexpr uint32_t kOutlineEnd = 0xFFFFFFFFu;  // -1
constexpr uint32_t kHoleEnd = 0xFFFFFFFDu;     // -3

bool same(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1];
}

float* vertexAt(uint32_t i) {
    return &gPsImport.vertices[3 * static_cast<size_t>(i)];
}

void fail(int32_t quiet) {
    gPsImport.abort = true;
    if (!quiet) psError(psErrMemoryAllocation);
}

uint32_t appendVertex(float x, float y) {
    const uint32_t i = gPsImport.vertexCount++;
    float* v = vertexAt(i);
    v[0] = -x;
    v[1] = y;
    v[2] = gPsImport.depth;
    return i;
}

void appendIndex(uint32_t v) {
    gPsImport.indices[gPsImport.indexCount++] = v;
}

// The band of one segment: side 1 left of the direction of travel.
void psImportBandCorners(const PsPathElement* p0, const PsPathElement* p1, float s1a[2],
                         float s2a[2], float s1b[2], float s2b[2]) {
    float dx = p1->x - p0->x, dy = p1->y - p0->y;
    if (std::fabs(dx) < 1e-6f) dx = 0;
    if (std::fabs(dy) < 1e-6f) dy = 0;
    float nx, ny;
    if (dy == 0 && dx > 0) {
        nx = 0, ny = 1;
    } else if (dy == 0 && dx < 0) {
        nx = 0, ny = -1;
    } else if (dx == 0 && dy > 0) {
        nx = -1, ny = 0;
    } else if (dx == 0 && dy < 0) {
        nx = 1, ny = 0;
    } else {
        const float l2 = dx * dx + dy * dy;
        const float l = l2 < 1e-6f ? 1.0f : std::sqrt(l2);
        nx = -dy / l;
        ny = dx / l;
    }
    const float h = gPsImport.run.half;
    s1a[0] = p0->x + nx * h, s1a[1] = p0->y + ny * h;
    s2a[0] = p0->x - nx * h, s2a[1] = p0->y - ny * h;
    s1b[0] = p1->x + nx * h, s1b[1] = p1->y + ny * h;
    s2b[0] = p1->x - nx * h, s2b[1] = p1->y - ny * h;
}

void psImportColourWord() {
    appendIndex(gPsImport.run.colour);
}

uint32_t colourWord() {
    const float* c = gPsG.gs.rgb;
    auto part = [](float v) {
        const float t = (v > 0 ? std::fmin(v, 1.0f) : 0.0f) * 255.9999f;  // NaN: 0
        return static_cast<uint32_t>(t);
    };
    return part(c[0]) << 16 | part(c[1]) << 8 | part(c[2]);
}

// Closes a fill run by the fill rules; quiet growth reports through the result.
int32_t closeFill(int32_t quiet) {
    PsImportRun& r = gPsImport.run;
    r.open = false;
    const uint32_t n = r.count;
    r.count = 0;
    if (n < 3) {
        gPsImport.vertexCount -= n;
        gPsImport.indexCount = r.start;
        return 0;
    }
    const float* first = vertexAt(gPsImport.vertexCount - n);
    const float* last = vertexAt(gPsImport.vertexCount - 1);
    if (first[0] == last[0] && first[1] == last[1]) {
        if (n < 4) {
            gPsImport.vertexCount -= n;
            gPsImport.indexCount = r.start;
            return 0;
        }
        gPsImport.indices[gPsImport.indexCount - 1] = kOutlineEnd;
        --gPsImport.vertexCount;
    } else {
        if (psImportGrowIndices(1, quiet) != 0) return 1;
        appendIndex(kOutlineEnd);
    }
    if (psImportGrowIndices(2, quiet) != 0) return 1;
    psImportColourWord();
    ++gPsImportPaint.fillLoops;
    gPsImport.content = true;
    return 0;
}

int32_t closeRun(int32_t quiet) {
    PsImportRun& r = gPsImport.run;
    if (!r.open) return 0;
    if (r.mode == 0) {
        if (r.count >= 4) return psImportLineLoop(quiet);
        r.open = false;
        r.count = 0;
        return 0;
    }
    return closeFill(quiet);
}

bool passes() {
    const int32_t type = gPsImportPaint.dataType;
    const uint16_t skip = gPsImportSettings.skipMask;
    if (type == 3) return false;
    if (type == 2) return !(skip & 1);
    if (gPsImportPaint.paintMode == 0) return !(skip & 4);
    return !(skip & 2);
}

// ---- nesting the loops of a fill -------------------------------------------------

// Frees the contour list however the nesting is left (an interpreter
// error unwinds through it).
struct ContourListHolder {
    Contour* list = nullptr;
    ContourListHolder() = default;
    ContourListHolder(const ContourListHolder&) = delete;
    ContourListHolder& operator=(const ContourListHolder&) = delete;
    ~ContourListHolder() { contourListFree(list); }
};

// The first vertex from `from` on at (x, y) and the fill's depth, by the
// bits of its coordinates: an open-addressed table of places, each slot
// holding the lowest vertex at its place (vertices go in in order).
class FillVertices {
  public:
    FillVertices(uint32_t from, float depth)
        : from_(from), depth_(depth), slots_(tables().slots), firstAt_(tables().firstAt) {
        const uint32_t n = gPsImport.vertexCount - from;
        uint32_t size = 16;
        while (size < 2 * n) size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{0, kNone});
        firstAt_.assign(n, kNone);
        for (uint32_t v = from; v < gPsImport.vertexCount; ++v) {
            const float* p = vertexAt(v);
            if (p[2] != depth) continue;
            const uint64_t k = key(p[0], p[1]);
            Slot& s = slots_[slotOf(k)];
            if (s.vertex == kNone) s = Slot{k, v};
            firstAt_[v - from] = s.vertex;
        }
    }
    // find for a contour point that remembers its vertex: the vertex's own
    // answer when the point still lies on it, else the search by place.
    bool findPoint(const ContourPoint* q, uint32_t* out) const {
        const auto v = static_cast<uint32_t>(q->index);
        if (v >= from_ && v - from_ < firstAt_.size() && firstAt_[v - from_] != kNone) {
            const float* p = vertexAt(v);
            if (p[0] == q->x && p[1] == q->y && p[2] == depth_) {
                *out = firstAt_[v - from_];
                return true;
            }
        }
        return find(q->x, q->y, out);
    }
    // False when no vertex lies there.
    bool find(float x, float y, uint32_t* out) const {
        const Slot& s = slots_[slotOf(key(x, y))];
        if (s.vertex == kNone) return false;
        *out = s.vertex;
        return true;
    }

  private:
    struct Slot {
        uint64_t key;
        uint32_t vertex;  // kNone: empty
    };
    static uint64_t key(float x, float y) {
        // -0 and 0 are the same place.
        if (x == 0) x = 0;
        if (y == 0) y = 0;
        uint32_t bx = 0, by = 0;
        std::memcpy(&bx, &x, 4);
        std::memcpy(&by, &y, 4);
        return static_cast<uint64_t>(bx) << 32 | by;
    }
    // The slot of key k, or the empty slot where it would go (the table is
    // never more than half full).
    uint32_t slotOf(uint64_t k) const {
        const uint64_t h = k * 0x9E3779B97F4A7C15ull;
        for (uint32_t i = static_cast<uint32_t>(h >> 32) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.vertex == kNone || s.key == k) return i;
        }
    }
    // The tables' memory is kept from fill to fill (a glyph is a fill).
    struct Tables {
        std::vector<Slot> slots;
        std::vector<uint32_t> firstAt;
    };
    static Tables& tables() {
        thread_local Tables t;
        return t;
    }
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t from_;
    float depth_;
    uint32_t mask_ = 0;
    std::vector<Slot>& slots_;
    std::vector<uint32_t>& firstAt_;  // by vertex from from_ on; kNone off the depth
};

// Gathers the fill's loops into a contour list (the first loop ends up
// last), its colour and its first vertex; false when a loop is too long
// for a face or there is none (the loops then stay as they are). No
// memory raises memoryallocation.
bool gatherFillLoops(ContourListHolder* held, uint32_t* colour, uint32_t* firstVertex) {
    std::vector<FaceCorner> corners;
    *firstVertex = gPsImport.vertexCount;
    uint32_t i = gPsImportPaint.fillStart;
    while (i < gPsImport.indexCount) {
        psStep();
        corners.clear();
        while (i < gPsImport.indexCount && gPsImport.indices[i] != kOutlineEnd &&
               gPsImport.indices[i] != kHoleEnd) {
            FaceCorner c{};
            c.vertex = gPsImport.indices[i++];
            *firstVertex = std::min(*firstVertex, c.vertex);
            corners.push_back(c);
        }
        if (i + 1 < gPsImport.indexCount) *colour = gPsImport.indices[i + 1];
        i += 2;
        if (corners.size() > 32767) return false;
        PolyFace face{};
        face.count = static_cast<int16_t>(corners.size());
        face.corners = corners.data();
        if (contourListAddFace(&held->list, &face, gPsImport.vertices) != 0)
            psError(psErrMemoryAllocation);
        if (corners.empty()) continue;
        // Each point keeps its vertex for the rewrite after the nesting.
        ContourPoint* q = held->list->first;
        for (const FaceCorner& k : corners) {
            q->index = static_cast<int32_t>(k.vertex);
            q = q->next;
        }
    }
    return *firstVertex < gPsImport.vertexCount;
}

// psImportFinishFill: true when the nesting rewrote the fill's run of the
// index list (from the fill's start to the end).
bool finishFill() {
    if (gPsImport.run.open && gPsImport.run.mode != 0) (void)closeFill(0);
    if (gPsImportPaint.fillLoops == 0 || gPsImport.abort) return false;
    ContourListHolder held;
    uint32_t colour = 0, firstVertex = 0;
    try {
        if (!gatherFillLoops(&held, &colour, &firstVertex)) return false;
        // The depth the fill's vertices were made at (the traversal has
        // stepped on since).
        const float depth = vertexAt(firstVertex)[2];
        // By nesting parity: a loop inside an odd number of the fill's
        // other loops is a hole, whatever the fill rule.
        contourListOrient(held.list);
        contourListCloseLoops(held.list);
        if (contourListNest(&held.list) == 0) return false;
        const FillVertices at(firstVertex, depth);
        thread_local std::vector<uint32_t> rewritten;  // kept from fill to fill
        rewritten.clear();
        rewritten.reserve(gPsImport.indexCount - gPsImportPaint.fillStart);
        for (const Contour* c = held.list; c;) {
            const int32_t holes = c->holeCount;
            for (int32_t h = 0; h <= holes && c; ++h, c = c->next) {
                const ContourPoint* q = c->first;
                do {
                    uint32_t v = 0;
                    if (!at.findPoint(q, &v)) return false;
                    rewritten.push_back(v);
                    q = q->next;
                } while (q != c->first);
                rewritten.push_back(h == 0 ? kOutlineEnd : kHoleEnd);
                rewritten.push_back(colour);
            }
        }
        // Nesting only drops loops: the new run is never longer than the old.
        if (gPsImportPaint.fillStart + rewritten.size() > gPsImport.indexCount) return false;
        std::copy(rewritten.begin(), rewritten.end(), gPsImport.indices + gPsImportPaint.fillStart);
        gPsImport.indexCount = gPsImportPaint.fillStart + static_cast<uint32_t>(rewritten.size());
        return true;
    } catch (const std::bad_alloc&) {
        psError(psErrMemoryAllocation);
    }
}

// Whether a + b is a float without rounding: the error of the two-sum is
// zero (never for an infinity or NaN).
bool sumIsExact(float a, float b) {
    const float s = a + b, bb = s - a;
    return (a - (s - bb)) + (b - bb) == 0;
}

// The exponent of the lowest set bit of x: x is a multiple of 2 to that
// power. 1000 for zeros (multiples of any power), -1000 for infinities and
// NaN (never exact).
int32_t lowestBit(float x) {
    uint32_t b = 0;
    std::memcpy(&b, &x, 4);
    const uint32_t e = b >> 23 & 0xFF, m = b & 0x7FFFFF;
    if (e == 0xFF) return -1000;
    if (e == 0 && m == 0) return 1000;
    const uint32_t whole = e != 0 ? m | 0x800000 : m;
    return (e != 0 ? static_cast<int32_t>(e) : 1) - 150 + std::countr_zero(whole);
}

// Whether moving the shape by (tx, ty) is exact for every point, by the
// shape's bounds alone: all coordinates and the move are multiples of one
// power of two, and no sum reaches 2^24 of it. False leaves it undecided.
bool movesExactly(const PsImportFillShape& shape, float tx, float ty) {
    const int32_t q = std::min({shape.lowBit, lowestBit(tx), lowestBit(ty)});
    if (q < -149) return false;  // no float has a bit below 2^-149: an infinity or NaN
    const double most =
        double(shape.reach) + std::max(std::fabs(double(tx)), std::fabs(double(ty)));
    return most < std::ldexp(1.0, 24 + std::min(q, 200));
}

// psImportFillReplay; true when every point moved exactly.
bool replayMoved(const PsImportFillShape& shape, float tx, float ty) {
    const auto vertices = static_cast<uint32_t>(shape.xy.size() / 2);
    const auto indices = static_cast<uint32_t>(shape.indices.size());
    if (psImportGrowVertices(vertices) != 0) {
        fail(0);
        return false;
    }
    if (psImportGrowIndices(indices, 0) != 0) return false;
    const uint32_t v0 = gPsImport.vertexCount;
    const uint32_t colour = colourWord();
    const bool surely = movesExactly(shape, tx, ty);
    bool exact = true;
    // appendVertex and appendIndex over local pointers: the stores cannot
    // then be taken for the counts and the depth they would otherwise reread.
    const float depth = gPsImport.depth;
    const float* xy = shape.xy.data();
    float* out = vertexAt(v0);
    for (uint32_t v = 0; v < vertices; ++v) {
        const float x = xy[2 * v], y = xy[2 * v + 1];
        if (!surely) exact = exact && sumIsExact(x, tx) && sumIsExact(y, ty);
        out[3 * v] = -(x + tx);
        out[3 * v + 1] = y + ty;
        out[3 * v + 2] = depth;
    }
    gPsImport.vertexCount = v0 + vertices;
    const uint32_t* from = shape.indices.data();
    uint32_t* to = gPsImport.indices + gPsImport.indexCount;
    uint32_t* const start = to;
    for (uint32_t i = 0; i < indices; ++i) {
        const uint32_t x = from[i];
        const bool end = x == kOutlineEnd || x == kHoleEnd;
        *to++ = end ? x : x + v0;
        if (end && i + 1 < indices) {
            *to++ = colour;
            ++i;
        }
    }
    gPsImport.indexCount += static_cast<uint32_t>(to - start);
    gPsImport.run.open = false;
    gPsImport.run.count = 0;
    gPsImport.run.colour = colour;
    gPsImportPaint.fillLoops += shape.loops;
    if (shape.loops > 0) gPsImport.content = true;
    psImportNextObject();
    return exact;
}
}  // namespace

int32_t psImportGrowVertices(uint32_t n) {
    if (gPsImport.vertexCount + n <= gPsImport.vertexCapacity) return 0;
    const uint32_t cap =
        std::max(gPsImport.vertexCapacity + std::max(kGrowth, gPsImport.vertexCapacity),
                 gPsImport.vertexCount + n);
    auto* grown = static_cast<float*>(memAlloc(static_cast<size_t>(cap) * 12));
    if (grown == nullptr) return 1;
    if (gPsImport.vertices != nullptr)
        std::memcpy(grown, gPsImport.vertices, static_cast<size_t>(gPsImport.vertexCount) * 12);
    memFree(gPsImport.vertices);
    gPsImport.vertices = grown;
    gPsImport.vertexCapacity = cap;
    return 0;
}

int32_t psImportGrowIndices(uint32_t n, int32_t quiet) {
    if (gPsImport.indexCount + n <= gPsImport.indexCapacity) return 0;
    uint32_t cap = gPsImport.indexCapacity + std::max(kGrowth, gPsImport.indexCapacity);
    while (gPsImport.indexCount + n > cap) cap += kGrowth;
    auto* grown = static_cast<uint32_t*>(memAlloc(static_cast<size_t>(cap) * 4));
    if (grown == nullptr) {
        fail(quiet);
        return 1;
    }
    if (gPsImport.indices != nullptr)
        std::memcpy(grown, gPsImport.indices, static_cast<size_t>(gPsImport.indexCount) * 4);
    memFree(gPsImport.indices);
    gPsImport.indices = grown;
    gPsImport.indexCapacity = cap;
    return 0;
}

int32_t psImportIntersect(const float a1[2], const float a2[2], const float b1[2],
                          const float b2[2], float out[2]) {
    const float ux = a2[0] - a1[0], uy = a2[1] - a1[1];
    const float vx = b2[0] - b1[0], vy = b2[1] - b1[1];
    const float den = vx * uy - vy * ux;
    if (std::fabs(den) < 1e-6f) return 1;
    const float t = (vx * (b1[1] - a1[1]) - vy * (b1[0] - a1[0])) / den;
    out[0] = a1[0] + t * ux;
    out[1] = a1[1] + t * uy;
    return 0;
}

void psImportSegment(const PsPathElement* p0, const PsPathElement* p1) {
    if (gPsImport.abort) return;
    PsImportRun& r = gPsImport.run;
    const float a[2] = {p0->x, p0->y}, b[2] = {p1->x, p1->y};
    if (r.open && (r.count == 0 || same(a, r.last))) {
        if (same(a, b)) return;
        if (r.mode == 0) {
            if (psImportGrowVertices(2) != 0) return fail(0);
            float s1a[2], s2a[2], s1b[2], s2b[2];
            psImportBandCorners(p0, p1, s1a, s2a, s1b, s2b);
            float i1[2], i2[2];
            if (psImportIntersect(r.s1a, r.s1b, s1a, s1b, i1) != 0 ||
                psImportIntersect(r.s2a, r.s2b, s2a, s2b, i2) != 0) {
                float* v1 = vertexAt(gPsImport.vertexCount - 2);
                float* v2 = vertexAt(gPsImport.vertexCount - 1);
                v1[0] = -s1b[0], v1[1] = s1b[1];
                v2[0] = -s2b[0], v2[1] = s2b[1];
                std::memcpy(r.s1b, s1b, 8);
                std::memcpy(r.s2b, s2b, 8);
            } else {
                float* v1 = vertexAt(gPsImport.vertexCount - 2);
                float* v2 = vertexAt(gPsImport.vertexCount - 1);
                v1[0] = -i1[0], v1[1] = i1[1];
                v2[0] = -i2[0], v2[1] = i2[1];
                appendVertex(s1b[0], s1b[1]);
                appendVertex(s2b[0], s2b[1]);
                r.count += 2;
                std::memcpy(r.s1a, s1a, 8);
                std::memcpy(r.s2a, s2a, 8);
                std::memcpy(r.s1b, s1b, 8);
                std::memcpy(r.s2b, s2b, 8);
            }
        } else {
            if (psImportGrowVertices(1) != 0) return fail(0);
            if (psImportGrowIndices(1, 0) != 0) return;
            appendIndex(appendVertex(b[0], b[1]));
            ++r.count;
        }
        std::memcpy(r.last, b, 8);
        return;
    }
    if (closeRun(0) != 0) return;
    if (!passes()) return;
    r.start = gPsImport.indexCount;
    r.mode = gPsImportPaint.paintMode;
    if (same(a, b)) return;
    if (r.mode == 0) {
        float& lw = gPsG.gs.lineWidth;
        if (lw > -1e-6f && lw < 1e-6f) lw = 0.1f;
        r.half = std::fabs(lw) / 2;
        if (psImportGrowVertices(4) != 0) return fail(0);
        if (psImportGrowIndices(4, 0) != 0) return;
        psImportBandCorners(p0, p1, r.s1a, r.s2a, r.s1b, r.s2b);
        appendVertex(r.s1a[0], r.s1a[1]);
        appendVertex(r.s2a[0], r.s2a[1]);
        appendVertex(r.s1b[0], r.s1b[1]);
        appendVertex(r.s2b[0], r.s2b[1]);
        r.count = 4;
    } else {
        if (psImportGrowVertices(2) != 0) return fail(0);
        if (psImportGrowIndices(2, 0) != 0) return;
        appendIndex(appendVertex(a[0], a[1]));
        appendIndex(appendVertex(b[0], b[1]));
        r.count = 2;
    }
    r.colour = colourWord();
    std::memcpy(r.last, b, 8);
    r.open = true;
}

int32_t psImportLineLoop(int32_t quiet) {
    PsImportRun& r = gPsImport.run;
    if (!r.open || r.mode != 0) return 0;
    const uint32_t n = r.count;
    r.open = false;
    r.count = 0;
    if (n < 4) return 0;
    if (psImportGrowIndices(n + 2, quiet) != 0) return 1;
    const uint32_t first = gPsImport.vertexCount - n;
    for (uint32_t i = 0; i < n; i += 2) appendIndex(first + i);
    for (uint32_t i = n; i >= 2; i -= 2) appendIndex(first + i - 1);
    appendIndex(kOutlineEnd);
    psImportColourWord();
    gPsImport.content = true;
    return 0;
}

void psImportFinishFill() {
    (void)finishFill();
}

bool psImportFillReady() {
    return !gPsImport.abort && !gPsImport.run.open && passes();
}

void psImportFillRecord(PsImportFillShape* out) {
    const uint32_t v0 = gPsImport.vertexCount, i0 = gPsImport.indexCount;
    const float depth = gPsImport.depth;
    const bool content = gPsImport.content;
    const int32_t loops = gPsImportPaint.fillLoops;
    psStrokeTraverse(0);
    if (gPsImport.run.open && gPsImport.run.mode != 0) (void)closeFill(0);
    out->xy.clear();
    out->indices.clear();
    out->nested.clear();
    out->nesting = kPsNestUnknown;
    out->lowBit = 1000;
    out->reach = 0;
    for (uint32_t v = v0; v < gPsImport.vertexCount; ++v) {
        const float* p = vertexAt(v);
        out->xy.push_back(-p[0]);
        out->xy.push_back(p[1]);
        for (const float c : {p[0], p[1]}) {
            out->lowBit = std::min(out->lowBit, lowestBit(c));
            out->reach = std::max(out->reach, std::fabs(c));
        }
    }
    for (uint32_t i = i0; i < gPsImport.indexCount; ++i) {
        const uint32_t x = gPsImport.indices[i];
        const bool end = x == kOutlineEnd || x == kHoleEnd;
        out->indices.push_back(end ? x : x - v0);
        if (end && ++i < gPsImport.indexCount) out->indices.push_back(0);
    }
    out->loops = gPsImportPaint.fillLoops - loops;
    gPsImport.vertexCount = v0;
    gPsImport.indexCount = i0;
    gPsImport.depth = depth;
    gPsImport.content = content;
    gPsImportPaint.fillLoops = loops;
}

void psImportFillReplay(const PsImportFillShape& shape, float tx, float ty) {
    (void)replayMoved(shape, tx, ty);
}

void psImportFillReplayNested(PsImportFillShape* shape, float tx, float ty) {
    const uint32_t start = gPsImport.indexCount, v0 = gPsImport.vertexCount;
    const bool exact = replayMoved(*shape, tx, ty);
    const bool alone = gPsImportPaint.fillStart == start && !gPsImport.abort;
    if (!exact || !alone || shape->nesting == kPsNestAnew) {
        psImportFinishFill();
        return;
    }
    if (shape->nesting == kPsNestUnknown) {
        if (!finishFill()) {
            shape->nesting = kPsNestAnew;
            return;
        }
        const uint32_t* run = gPsImport.indices + start;
        const uint32_t n = gPsImport.indexCount - start;
        shape->nested.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t x = run[i];
            const bool end = x == kOutlineEnd || x == kHoleEnd;
            shape->nested[i] = end ? x : x - v0;
            if (end && i + 1 < n) shape->nested[++i] = 0;
        }
        shape->nesting = kPsNestKnown;
        return;
    }
    // The gathering's steps, one a loop, with the loops in place as the
    // gathering would see them.
    for (const uint32_t x : shape->indices)
        if (x == kOutlineEnd || x == kHoleEnd) psStep();
    const uint32_t colour = gPsImport.run.colour;
    const auto n = static_cast<uint32_t>(shape->nested.size());
    uint32_t* out = gPsImport.indices + start;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = shape->nested[i];
        const bool end = x == kOutlineEnd || x == kHoleEnd;
        out[i] = end ? x : x + v0;
        if (end && i + 1 < n) out[++i] = colour;
    }
    gPsImport.indexCount = start + n;
}

void psImportNextObject() {
    gPsImport.depth += gPsImportSettings.objectStep;
}

void psImportNextPage() {
    gPsImport.depth += gPsImportSettings.pageStep;
}

void psImportResetPage() {
    gPsImport.vertexCount = gPsImport.pageVertexMark;
    gPsImport.indexCount = gPsImport.pageIndexMark;
    gPsImport.run = PsImportRun{};
    gPsImport.content = false;
}

uint32_t psImportIndexCount() {
    return gPsImport.indexCount;
}

void psImportDeviceReset() {
    gPsImport.vertexCount = gPsImport.indexCount = 0;
    gPsImport.pageVertexMark = gPsImport.pageIndexMark = 0;
    gPsImport.run = PsImportRun{};
    gPsImportPaint = PsImportPaint{0, 0, 0, 1};
    gPsImport.abort = gPsImport.content = false;
    gPsImport.depth = 0;
    gPsImport.result = nullptr;
}

void psImportDeviceFree() {
    memFree(gPsImport.vertices);
    memFree(gPsImport.indices);
    gPsImport.vertices = nullptr;
    gPsImport.indices = nullptr;
    gPsImport.vertexCapacity = gPsImport.indexCapacity = 0;
    psImportDeviceReset();
}
