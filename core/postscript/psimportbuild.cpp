// The import's output device, page half: at showpage, copypage and the end
// of the import the page's line list becomes one flat, double-sided
// polyhedron (a front and a back face per outline, holes on both), with one
// material per colour; pages after the first are joined to it in a group.
#include <algorithm>
#include <cstddef>
#include <emmintrin.h>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/model/sceneadd.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psimport.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
constexpr uint32_t kOutlineEnd = 0xFFFFFFFFu;
constexpr uint32_t kHoleEnd = 0xFFFFFFFDu;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBuildingLineList = 4019;

// The loops are runs of the page's index list (the backdrop's of a
// small table of its own).
using Loop = std::span<const uint32_t>;

struct PagePolygon {
    Loop points;
    uint32_t colour;
    std::vector<Loop> holes;
};

// The corners of a loop (or its reverse) in a new block, every field but
// the vertex zero; null without memory. Each corner is written whole, so
// the block needs no clearing first.
FaceCorner* cornersOf(Loop pts, bool back) {
    const auto n = static_cast<int16_t>(pts.size());
    auto* c = static_cast<FaceCorner*>(memAlloc(static_cast<size_t>(n) * sizeof(FaceCorner)));
    if (c == nullptr) return nullptr;
    // A corner is 16 bytes: its vertex in the low lane of one store.
    static_assert(offsetof(FaceCorner, vertex) == 0);
    const auto* v = reinterpret_cast<const int32_t*>(pts.data());
    auto* out = reinterpret_cast<__m128i*>(c);
    if (back) {
        for (int16_t i = 0; i < n; ++i) _mm_storeu_si128(out + i, _mm_cvtsi32_si128(v[n - 1 - i]));
    } else {
        for (int16_t i = 0; i < n; ++i) _mm_storeu_si128(out + i, _mm_cvtsi32_si128(v[i]));
    }
    return c;
}

// A face (or its back, reversed) over the given vertices.
PolyFace* faceOf(Loop pts, bool back, uint16_t material) {
    const auto n = static_cast<int16_t>(pts.size());
    PolyFace* f = faceNewEmpty(0);
    if (f == nullptr) return nullptr;
    f->corners = cornersOf(pts, back);
    if (f->corners == nullptr) {
        faceFree(&f);
        return nullptr;
    }
    f->count = n;
    f->flags = kFacePaired;
    f->material = material;
    f->normalCorners[0] = 1;
    f->normalCorners[1] = 0;
    f->normalCorners[2] = static_cast<uint8_t>(std::min<int16_t>(n - 1, 255));
    return f;
}

void reverseCorners(FaceCorner* c, int16_t n) {
    std::reverse(c, c + n);
}

// A loop's Newell normal and the z of loopZ below, for its corners in the
// order given and reversed, from one pass over its vertices: each sum
// takes the same products in the same order as faceNewellNormal and loopZ
// would on that order (a reversed loop's products are the given loop's,
// negated), so the figures are theirs to the bit.
struct LoopSums {
    float normal[3], reversedNormal[3];
    float z, reversedZ;
};

// A vertex's x, y and z in the low three lanes (the fourth 0), read
// without reaching past the vertex.
__m128 vertexLanes(const float* p) {
    double pair;  // x and y as one 8-byte load (a vertex is 4-byte aligned)
    std::memcpy(&pair, p, sizeof pair);
    const __m128 xy = _mm_castpd_ps(_mm_set_sd(pair));
    return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

// The products are those of faceNewellNormal, three lanes at a time (x, y
// and z of the normal); a fourth lane carries loopZ's sum, which adds the
// z products in its own order. Single-precision lanes round as the
// scalar operations do, so every sum is the scalar sum to the bit.
void loopSums(const float* v, Loop pts, LoopSums* out) {
    const auto n = static_cast<int16_t>(pts.size());
    thread_local std::vector<float> terms;  // four lanes a corner
    terms.resize(4 * static_cast<size_t>(n));
    float* t = terms.data();
    auto product = [&](int16_t k) {
        const __m128 P = vertexLanes(v + 3 * static_cast<size_t>(pts[k]));
        const __m128 Q = vertexLanes(v + 3 * static_cast<size_t>(pts[k == 0 ? n - 1 : k - 1]));
        const __m128 d = _mm_sub_ps(Q, P), s = _mm_add_ps(P, Q);
        // (Q1 - P1)(P2 + Q2), (Q2 - P2)(P0 + Q0), (Q0 - P0)(P1 + Q1), and the
        // third again for loopZ.
        return _mm_mul_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(0, 0, 2, 1)),
                          _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 0, 2)));
    };
    // loopZ pairs corner k with k + 1: the product of corner k + 1, so its
    // sum takes corner 0's product last.
    const __m128 threeLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 first = product(0);
    _mm_storeu_ps(t, first);
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_and_ps(first, threeLanes));
    for (int16_t k = 1; k < n; ++k) {
        const __m128 tk = product(k);
        _mm_storeu_ps(t + 4 * k, tk);
        sum = _mm_add_ps(sum, tk);
    }
    // Reversed, corner k's product is the given loop's product of corner
    // n - k (corner 0's for k = 0), negated.
    __m128 rsum = _mm_sub_ps(_mm_setzero_ps(), _mm_and_ps(first, threeLanes));
    for (int16_t k = n - 1; k >= 1; --k) rsum = _mm_sub_ps(rsum, _mm_loadu_ps(t + 4 * k));
    float lanes[4], rlanes[4];
    _mm_storeu_ps(lanes, sum);
    _mm_storeu_ps(rlanes, rsum);
    std::memcpy(out->normal, lanes, sizeof out->normal);
    std::memcpy(out->reversedNormal, rlanes, sizeof out->reversedNormal);
    out->z = lanes[3] + t[2];
    out->reversedZ = rlanes[3] + -t[2];
}

// The Newell normal's z of a corner loop.
float loopZ(const float* v, const FaceCorner* c, int16_t n) {
    float z = 0;
    for (int16_t i = 0; i < n; ++i) {
        const float* a = v + 3 * c[i].vertex;
        const float* b = v + 3 * c[i + 1 < n ? i + 1 : 0].vertex;
        z += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return z;
}

bool addHoles(PolyFace* f, const std::vector<Loop>& holes, bool back, const float* v, float faceZ) {
    if (holes.empty()) return true;
    const size_t count = std::min<size_t>(holes.size(), 255);
    f->holes = static_cast<PolyHole**>(memCalloc(count * sizeof(PolyHole*)));
    if (f->holes == nullptr) return false;
    f->holeCount = static_cast<uint8_t>(count);
    for (size_t k = 0; k < count; ++k) {
        const Loop h = holes[k];
        PolyHole* hole = holeNewEmpty(0);
        if (hole == nullptr) return false;
        f->holes[count - 1 - k] = hole;  // stored from the last slot to the first
        const auto n = static_cast<int16_t>(h.size());
        hole->corners = n > 0 ? cornersOf(h, back) : nullptr;
        if (n > 0 && hole->corners == nullptr) return false;
        hole->count = n;
        hole->spare = kFacePaired;
        if ((loopZ(v, hole->corners, n) > 0) == (faceZ > 0)) reverseCorners(hole->corners, n);
    }
    return true;
}

void fail(Polyhedron** p, int32_t quiet) {
    nodeDeleteAndClear(p);
    gPsImport.abort = true;
    psImportResetPage();
    if (!quiet) psError(psErrMemoryAllocation);
}
}  // namespace

void psImportBuildObjects(int32_t quiet) {
    PsImportRun& run = gPsImport.run;
    if (run.open) {
        if (run.mode == 0 && run.count >= 4)
            (void)psImportLineLoop(1);
        else if (run.mode != 0)
            psImportFinishFill();  // closes the fill run by the fill rules
        run.open = false;
    }
    if (!gPsImport.content) return;
    std::vector<PagePolygon> polys;
    const bool backdrop = gPsImportSettings.backdrop != 0;
    const uint32_t pageVertices = gPsImport.vertexCount;
    const uint32_t backdropLoop[4] = {pageVertices, pageVertices + 1, pageVertices + 2,
                                      pageVertices + 3};
    if (backdrop) polys.push_back(PagePolygon{Loop(backdropLoop), kWhite, {}});
    uint32_t start = gPsImport.pageIndexMark;
    for (uint32_t i = gPsImport.pageIndexMark; i < gPsImport.indexCount; ++i) {
        const uint32_t x = gPsImport.indices[i];
        if (x == kOutlineEnd || x == kHoleEnd) {
            const Loop cur(gPsImport.indices + start, i - start);
            const uint32_t colour = i + 1 < gPsImport.indexCount ? gPsImport.indices[++i] : 0;
            if (x == kOutlineEnd || polys.empty())
                polys.push_back(PagePolygon{cur, colour, {}});
            else
                polys.back().holes.push_back(cur);
            start = i + 1;
        }
    }
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return fail(&p, quiet);
    p->vertexCount = pageVertices + (backdrop ? 4 : 0);
    p->vertices = static_cast<float*>(memAlloc(static_cast<size_t>(p->vertexCount) * 12));
    p->uvs = static_cast<float*>(memAlloc(8));
    p->faces = static_cast<PolyFace**>(memCalloc(polys.size() * 2 * sizeof(PolyFace*) + 1));
    if (p->vertices == nullptr || p->uvs == nullptr || p->faces == nullptr) return fail(&p, quiet);
    std::memcpy(p->vertices, gPsImport.vertices, static_cast<size_t>(pageVertices) * 12);
    p->uvCount = 1;
    p->uvs[0] = p->uvs[1] = 0.5f;
    if (backdrop) {
        float lo[2] = {8e18f, 8e18f}, hi[2] = {-8e18f, -8e18f};
        for (uint32_t i = 0; i < pageVertices; ++i)
            for (int32_t k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], p->vertices[3 * i + k]);
                hi[k] = std::max(hi[k], p->vertices[3 * i + k]);
            }
        const float w = hi[0] - lo[0] + 1e-6f, h = hi[1] - lo[1] + 1e-6f;
        if (h / w <= 1.294117647f) {
            lo[0] -= w / 15;
            hi[0] += w / 15;
            const float e = (w / h / 2) * (h / 2) * 1.294117647f;
            lo[1] -= e;
            hi[1] += e;
        }
        lo[1] -= lo[1] * 0.18181818181818182f;
        hi[1] += hi[1] * 0.18181818181818182f;
        const float z = -gPsImportSettings.objectStep;
        const float corners[4][3] = {
            {hi[0], lo[1], z}, {lo[0], lo[1], z}, {lo[0], hi[1], z}, {hi[0], hi[1], z}};
        std::memcpy(p->vertices + 3 * pageVertices, corners, sizeof corners);
    }
    std::vector<uint32_t> colours;  // the materials made for this page, by index
    for (const PagePolygon& poly : polys) {
        if (poly.points.size() < 3 || poly.points.size() > 32767) continue;
        uint16_t index = 0;
        const auto found = std::find(colours.begin(), colours.end(), poly.colour);
        if (found != colours.end()) {
            index = static_cast<uint16_t>(found - colours.begin());
        } else {
            MaterialNode* m = matNewPlain();
            if (m == nullptr) return fail(&p, quiet);
            const uint8_t rgba[4] = {static_cast<uint8_t>(poly.colour >> 16),
                                     static_cast<uint8_t>(poly.colour >> 8),
                                     static_cast<uint8_t>(poly.colour), 255};
            const float surface[3] = {0.3f, 0.3f, 0.32f};
            (void)matSetProp(m, kMatPropColor, rgba, kMatPropShader, int32_t(2), kMatPropFacet,
                             int32_t(2), kMatPropSurface, surface, kMatPropAutofacet, int32_t(40),
                             kMatPropEnd);
            index = static_cast<uint16_t>(colours.size());
            polyhAttachMaterial(p, m, index);
            colours.push_back(poly.colour);
        }
        // The front's loop as gathered, and the back's (its reverse); both
        // turn when the front faces away.
        LoopSums sums;
        loopSums(p->vertices, poly.points, &sums);
        const bool turn = sums.normal[2] < 0;
        PolyFace* front = faceOf(poly.points, turn, index);
        PolyFace* back = faceOf(poly.points, !turn, index);
        if (front == nullptr || back == nullptr) {
            faceFree(&front);
            faceFree(&back);
            return fail(&p, quiet);
        }
        p->faces[p->faceCount++] = front;
        p->faces[p->faceCount++] = back;
        faceChooseNormalCornersWithNormal(p->vertices, front,
                                          turn ? sums.reversedNormal : sums.normal);
        faceChooseNormalCornersWithNormal(p->vertices, back,
                                          turn ? sums.normal : sums.reversedNormal);
        const float fz = turn ? sums.reversedZ : sums.z;
        const float bz = turn ? sums.z : sums.reversedZ;
        if (!addHoles(front, poly.holes, false, p->vertices, fz) ||
            !addHoles(back, poly.holes, true, p->vertices, bz))
            return fail(&p, quiet);
    }
    (void)nodeSetName(p, gPsImport.name[0] ? gPsImport.name : "postscript", 0);
    statusShowMessage(kBuildingLineList);
    polyhBuildEdgesPaired(p);  // each back face is its front reversed
    if (p->edgeStrips == nullptr) return fail(&p, quiet);
    if (gPsImport.result == nullptr) {
        gPsImport.result = p;
    } else if (nodeWrapInGroup(&gPsImport.result, p) < 0) {
        return fail(&p, quiet);
    }
    psImportResetPage();
    psImportNextPage();
}
