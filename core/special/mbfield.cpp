// The metaball field and its polygoniser. The summed field of a group's
// primitives is sampled on a regular grid in the group's frame, two x
// slices at a time; the surface is where the field crosses 1.0. Cubes of
// the unambiguous classes take their triangles from the case table, the
// others go through six tetrahedra. Vertices on grid edges are shared
// through the slice and x-edge arrays; vertices made by tetrahedra, and
// those of a region update's boundary, are matched by position. Holds:
// only two slices and one x-edge array are alive at a time; every exit
// frees the working data and ends the busy state it began.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/anim/anim.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/model/uvproj.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/mbfield_internal.h"
#include "core/special/metaball.h"
#include "core/standins/objecttools.h"
#include "core/view/infopanel.h"

namespace {
// Chooses between a plain scan and the hash when vertices are matched; both are built to pick the
// same vertex. It must not change during a run, because vertices made while it is set are not
// entered in the hash.
bool gLinearSearch = false;

constexpr uint32_t kStrConvertingMetaball = 4061;

MetaballGroup* asGroup(void* n) {
    return static_cast<MetaballGroup*>(n);
}

// Inside means above 1.0 with the float's bits compared as a signed
// integer, so every negative value is below.
int32_t bitsOf(float f) {
    int32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
const int32_t kOneBits = bitsOf(1.0f);
bool above(float f) {
    return bitsOf(f) > kOneBits;
}
// A value of exactly 1.0 is neither above nor below. As a corner it counts as outside, yet an edge
// that touches it still gets a vertex.
bool below(float f) {
    return bitsOf(f) < kOneBits;
}

// Falloff over a squared distance u from 0 to 4: g(0) = 144, g(1) = 72, g(4) = 0. The slope is
// also 0 at u = 4, so a primitive's field fades out without a crease where its support ends.
double g(double u) {
    return ((-u + 17.0) * u - 88.0) * u + 144.0;
}

// ---- the primitives of the group ------------------------------------------

struct PrimWalk {
    std::vector<Polyhedron*>* list;
};

int32_t collect(void* node, void* arg) {
    if (nodeGetClassId(node) == kClassPolyhedron)
        static_cast<PrimWalk*>(arg)->list->push_back(static_cast<Polyhedron*>(node));
    return 0;
}

// The list follows the order of the tree walk. mbBuildCache stores by that order and
// mbSurfaceUpToDate compares by it, so both must get their primitives from here. Without a
// primitive group the list is empty.
void primitivesOf(void* group, std::vector<Polyhedron*>* out) {
    out->clear();
    void* prims = mbPrimitiveGroup(group);
    if (!prims) return;
    PrimWalk w{out};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = collect;
    req.argument = &w;
    req.mode = kWalkAll;
    (void)treeWalk(prims, &req);
}

// The primitive's transform relative to the group: its own, then the
// inverse of the group's.
Mx34 relativeXform(void* group, Polyhedron* p) {
    // The group's motion cancels out: moving the group together with its primitives leaves this
    // matrix the same, and the surface does not become stale.
    Mx34 inv, rel;
    (void)mxInvertMx3f(&nodeHeader(group)->xform, &inv);
    mxCompose3f(&p->head.xform, &inv, &rel);
    return rel;
}

// The box, in the primitive's frame, outside which its field is 0.
void supportBox(uint16_t kind, float volume, float* lo, float* hi) {
    // The sign does not matter to the reach. For volume 2 a sphere gets half sizes 2, 2, 2, a
    // rounded cube 3, 3, 2 and a rounded cylinder 2, 2, 3. These must cover every point where
    // mbPrimitiveField is not 0, or field() would cut the surface off.
    const float r = std::fabs(volume);
    float e[3] = {r, r, r};
    switch (kind) {
        case kMbRoundedCylinder:
            e[2] = 1 + r;
            break;
        case kMbCylinder:
            // Between z = -1 and 1 the cylinder's field does not look at z, so the box reaches at
            // least 1 even when the volume is smaller.
            e[2] = std::max(1.0f, r);
            break;
        case kMbRoundedCube:
            e[0] = e[1] = 1 + r;
            break;
        default:
            break;
    }
    for (int k = 0; k < 3; ++k) {
        lo[k] = -e[k];
        hi[k] = e[k];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The sphere's cells from..to of one row four at a time, on processors
// with AVX2: the operations of the two-wide loop, in the same order, so
// the values are the same. Returns the first cell it left.
__attribute__((target("avx2"))) int32_t sphereSpanWide(float* row, int32_t from, int32_t to,
                                                      const double* base, const double* col,
                                                      const double* grid, const double* coef) {
    const __m256d b0 = _mm256_set1_pd(base[0]), b1 = _mm256_set1_pd(base[1]),
                  b2 = _mm256_set1_pd(base[2]);
    const __m256d m0 = _mm256_set1_pd(col[0]), m1 = _mm256_set1_pd(col[1]),
                  m2 = _mm256_set1_pd(col[2]);
    const __m256d oz = _mm256_set1_pd(grid[0]), dz = _mm256_set1_pd(grid[1]);
    const __m256d lim = _mm256_set1_pd(coef[0]), sc = _mm256_set1_pd(coef[1]),
                  sg = _mm256_set1_pd(coef[2]), nm = _mm256_set1_pd(coef[3]);
    const __m256d c17 = _mm256_set1_pd(17.0), c88 = _mm256_set1_pd(88.0),
                  c144 = _mm256_set1_pd(144.0), negate = _mm256_set1_pd(-0.0);
    // The comparison gives four 64-bit masks. Picking the even 32-bit halves turns them into four
    // float-sized masks for the blend.
    const __m256i lanes = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    int32_t k = from;
    // Takes whole groups of four and leaves the rest. For cells 5 to 14 it does 5 to 8 and 9 to 12
    // and returns 13.
    for (; k + 3 <= to; k += 4) {
        const __m256d z =
            _mm256_add_pd(oz, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(k, k + 1, k + 2, k + 3)), dz));
        // The point is rounded to float and widened again, as the scalar loop does. Keeping the
        // extra precision would give slightly different field values from one processor to
        // another.
        const __m256d q0 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(b0, _mm256_mul_pd(m0, z))));
        const __m256d q1 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(b1, _mm256_mul_pd(m1, z))));
        const __m256d q2 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(b2, _mm256_mul_pd(m2, z))));
        const __m256d ss = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(q0, q0), _mm256_mul_pd(q1, q1)),
                                         _mm256_mul_pd(q2, q2));
        // The test is "not greater or equal", the exact opposite of the scalar loop's skip, so
        // both agree even on a NaN.
        const __m256d in = _mm256_cmp_pd(ss, lim, _CMP_NGE_UQ);
        if (_mm256_movemask_pd(in) == 0) continue;
        const __m256d u = _mm256_mul_pd(sc, ss);
        const __m256d gu = _mm256_add_pd(
            _mm256_mul_pd(
                _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_xor_pd(u, negate), c17), u), c88), u),
            c144);
        const __m128 add = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_mul_pd(sg, gu), nm));
        const __m128 keep = _mm_castsi128_ps(_mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(in), lanes)));
        const __m128 cur = _mm_loadu_ps(row + k);
        // Cells outside the sphere get their own old value back. Their falloff must not be added,
        // since g is not 0 beyond u = 4.
        _mm_storeu_ps(row + k, _mm_blendv_ps(cur, _mm_add_ps(cur, add), keep));
    }
    return k;
}
// sphereSpanWide is compiled for AVX2 whatever the rest of the program is built for, so it may be
// called only when this is true.
const bool kWide = __builtin_cpu_supports("avx2");
#else
int32_t sphereSpanWide(float*, int32_t from, int32_t, const double*, const double*, const double*,
                       const double*) {
    // Returning the start cell says that nothing was done, which leaves the whole span to the
    // loops after the call.
    return from;
}
const bool kWide = false;
#endif

// ---- working data -------------------------------------------------------

struct Slice {
    // Field samples of one x slice, (ny + 1) by (nz + 1), with k running fastest as in Run::at.
    std::vector<float> f;
    // Index of the vertex on the edge that starts at (j, k) and goes one cell in y or z, or -1 for
    // none. Cubes on both sides read the same entry, which is how they share the vertex.
    std::vector<int32_t> yv, zv;
    std::vector<uint8_t> hot;  // per row: some value is not below 1.0
    // Per row the first and last k of a value not below 1.0 (lo > hi in a
    // row without one).
    std::vector<int32_t> lo, hi;
};

// Vertices by quantised position: buckets of cells of the tolerance, a
// chain per bucket. A query looks through the 27 cells around the point.
struct VertexHash {
    double cell = 1;
    std::vector<int32_t> head;
    std::vector<int32_t> next;
    uint32_t mask = 0;
    void init(double c, size_t expected) {
        // A zero or negative tolerance would make q divide by zero or turn the cells round, so 1
        // takes its place.
        cell = c > 0 ? c : 1;
        // The bucket count stays a power of two so that the mask can replace a division. It starts
        // at 4096 and doubles up to at least twice the expected number: 5000 vertices get 16384
        // buckets.
        size_t n = 1 << 12;
        while (n < 2 * expected) n <<= 1;
        head.assign(n, -1);
        mask = uint32_t(n - 1);
        next.clear();
    }
    // Different cells may land in one bucket. That costs time but no correctness, because both
    // searches compare coordinates before they accept a vertex.
    static uint32_t mix(int64_t x, int64_t y, int64_t z) {
        uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
                     uint64_t(z) * 0x165667B19E3779F9ull;
        return uint32_t(h ^ (h >> 29));
    }
    // Floor rather than truncation keeps the cells equally wide across zero: with cell 1, -0.5
    // goes to -1 and 0.5 to 0. The search of neighbouring cells depends on that.
    int64_t q(double v) const { return int64_t(std::floor(v / cell)); }
    // The new entry becomes the head of its bucket's chain, so chains run from newest to oldest.
    // An index may be added once only, since it has a single next link.
    void add(const float* p, int32_t index) {
        if (next.size() <= size_t(index)) next.resize(size_t(index) + 1, -1);
        uint32_t b = mix(q(p[0]), q(p[1]), q(p[2])) & mask;
        next[size_t(index)] = head[b];
        head[b] = index;
    }
};

// State of one polygoniser run. The caller sets the cell counts, o and d, and for a region update
// the old vertices, then calls prepare, walk and assemble in that order.
struct Run {
    MetaballGroup* group = nullptr;
    // Numbers of cells, not of samples: each axis has one more sample than cells.
    int32_t nx = 0, ny = 0, nz = 0;
    double o[3] = {0, 0, 0}, d[3] = {1, 1, 1};
    std::vector<float> verts;  // 3 per vertex, in creation order
    // The indices already count the output's old vertices first, so they can go into the faces
    // without an offset.
    std::vector<uint32_t> faces;  // 3 per face, in creation order
    // Valid for one slab only; xEdges fills it again before the cubes of the next one.
    std::vector<int32_t> xe;   // x-edge vertices of the current slab
    Slice a, b;                // lower and upper slice
    // Vertices of this run searched by tetrahedra.
    VertexHash tetHash;
    // The output's vertices before a region update, searched at the boundary.
    const float* old = nullptr;
    // Stays 0 in a full build, so numbering starts at 0. In a region update new vertices are
    // numbered after the existing ones.
    int32_t oldCount = 0;
    double oldTol = 0;
    VertexHash oldHash;
    bool tetra = true;  // ambiguous cubes go through the tetrahedra
    std::vector<Mx34> mats;  // per primitive
    std::vector<float> vols;
    std::vector<uint16_t> kinds;
    std::vector<float> box;  // per primitive: group-frame support box, 6 floats

    int32_t count() const { return int32_t(verts.size() / 3); }
    size_t at(int32_t j, int32_t k) const { return size_t(j) * size_t(nz + 1) + size_t(k); }

    int32_t findOld(const float* p) {
        // A full build has no old vertices to match.
        if (!old) return -1;
        if (gLinearSearch) {
            for (int32_t i = 0; i < oldCount; ++i)
                if (std::fabs(old[3 * i] - p[0]) < oldTol &&
                    std::fabs(old[3 * i + 1] - p[1]) < oldTol &&
                    std::fabs(old[3 * i + 2] - p[2]) < oldTol)
                    return i;
            return -1;
        }
        // The scan above returns the first match, so the hash search has to keep the lowest index
        // among all its matches. Looking through 27 cells is enough, because the cell size equals
        // the tolerance and a match can be at most one cell away on each axis.
        int32_t best = -1;
        const int64_t qx = oldHash.q(p[0]), qy = oldHash.q(p[1]), qz = oldHash.q(p[2]);
        for (int64_t x = qx - 1; x <= qx + 1; ++x)
            for (int64_t y = qy - 1; y <= qy + 1; ++y)
                for (int64_t z = qz - 1; z <= qz + 1; ++z)
                    for (int32_t i = oldHash.head[VertexHash::mix(x, y, z) & oldHash.mask]; i >= 0;
                         i = oldHash.next[size_t(i)]) {
                        if ((best < 0 || i < best) && std::fabs(old[3 * i] - p[0]) < oldTol &&
                            std::fabs(old[3 * i + 1] - p[1]) < oldTol &&
                            std::fabs(old[3 * i + 2] - p[2]) < oldTol)
                            best = i;
                    }
        return best;
    }

    // A new vertex, or a matching one of the output's old vertices.
    int32_t edgeVertex(const float* p) {
        if (int32_t i = findOld(p); i >= 0) return i;
        // Taken before the insertion, so it is the number of the vertex about to be added. With
        // 500 old vertices and 3 new ones it is 503.
        const int32_t i = oldCount + count();
        verts.insert(verts.end(), p, p + 3);
        // A grid edge is computed once and shared through the arrays, so it needs no search
        // itself. It is entered in the hash so that a tetrahedron next to it finds the same
        // vertex; a run without tetrahedra skips this.
        if (tetra && !gLinearSearch) tetHash.add(p, count() - 1);
        return i;
    }

    // Tetrahedron edges: the newest vertex of this run within tol, else a new one.
    int32_t tetVertex(const float* p, double tol) {
        const int32_t n = count();
        if (gLinearSearch) {
            for (int32_t i = n - 1; i >= 0; --i) {
                const float* v = &verts[3 * size_t(i)];
                if (std::fabs(v[0] - p[0]) < tol && std::fabs(v[1] - p[1]) < tol &&
                    std::fabs(v[2] - p[2]) < tol)
                    return oldCount + i;
            }
        } else {
            // Keeps the highest index, the one the backward scan above meets first. The hash cell
            // is 0.001 of the largest cell side and the tolerance 0.001 of the edge's largest
            // component, never more, so 27 cells suffice.
            int32_t best = -1;
            const int64_t qx = tetHash.q(p[0]), qy = tetHash.q(p[1]), qz = tetHash.q(p[2]);
            for (int64_t x = qx - 1; x <= qx + 1; ++x)
                for (int64_t y = qy - 1; y <= qy + 1; ++y)
                    for (int64_t z = qz - 1; z <= qz + 1; ++z)
                        for (int32_t i = tetHash.head[VertexHash::mix(x, y, z) & tetHash.mask];
                             i >= 0; i = tetHash.next[size_t(i)]) {
                            if (i <= best) continue;
                            const float* v = &verts[3 * size_t(i)];
                            if (std::fabs(v[0] - p[0]) < tol && std::fabs(v[1] - p[1]) < tol &&
                                std::fabs(v[2] - p[2]) < tol)
                                best = i;
                        }
            if (best >= 0) return oldCount + best;
        }
        verts.insert(verts.end(), p, p + 3);
        // Vertices made here must be findable too, as the neighbouring tetrahedra reach the same
        // diagonal edge and would otherwise leave a seam of doubled vertices.
        if (!gLinearSearch) tetHash.add(p, n);
        return oldCount + n;
    }

    void field(Slice& s, int32_t i) {
        // Each slice starts from zero, because the primitives add to it one after another and the
        // storage still holds an earlier slice.
        s.f.assign(size_t(ny + 1) * size_t(nz + 1), 0.0f);
        const double x = o[0] + i * d[0];
        for (size_t p = 0; p < mats.size(); ++p) {
            const float* bx = &box[6 * p];
            // Most of the saving is here: a primitive whose box does not reach this slice, or
            // whose volume is 0, adds nothing.
            if (x < bx[0] || x > bx[3] || vols[p] == 0.0f) continue;
            // Rounds inward to the samples inside the box and clips to the grid. With the origin
            // at -3, a step of 0.5 and a box from -1 to 1 the range is 4 to 8.
            const int32_t j0 = std::max(0, int32_t(std::ceil((bx[1] - o[1]) / d[1])));
            const int32_t j1 = std::min(ny, int32_t(std::floor((bx[4] - o[1]) / d[1])));
            const int32_t k0 = std::max(0, int32_t(std::ceil((bx[2] - o[2]) / d[2])));
            const int32_t k1 = std::min(nz, int32_t(std::floor((bx[5] - o[2]) / d[2])));
            if (j0 > j1 || k0 > k1) continue;
            const Mx34& m = mats[p];
            const uint16_t kind = kinds[p];
            const float vol = vols[p];
            if (kind == kMbSphere) {
                sphereRows(s, m, vol, x, j0, j1, k0, k1);
                continue;
            }
            for (int32_t j = j0; j <= j1; ++j) {
                const double y = o[1] + j * d[1];
                float* row = &s.f[at(j, 0)];
                for (int32_t k = k0; k <= k1; ++k) {
                    const double z = o[2] + k * d[2];
                    float q[3];
                    // The cached matrices lead from the group's frame into the primitive's. Three
                    // rows of four are used, the last number of each row being the shift.
                    for (int r = 0; r < 3; ++r)
                        q[r] = float(m.m[4 * r] * x + m.m[4 * r + 1] * y + m.m[4 * r + 2] * z +
                                     m.m[4 * r + 3]);
                    row[k] += mbPrimitiveField(kind, vol, q);
                }
            }
        }
    }

    // The common case, a sphere, without a call per point: the same
    // arithmetic as mbPrimitiveField, the point's row part computed once.
    void sphereRows(Slice& s, const Mx34& m, float vol, double x, int32_t j0, int32_t j1,
                    int32_t k0, int32_t k1) {
        const double r2 = double(vol) * double(vol);
        // Dividing by g(4 / r2) sets the field to 1 at distance 1 for volumes like 2 or 4, so the
        // volume changes how far a sphere reaches rather than its lone surface. Volume 4 reaches
        // to distance 4.
        const double norm = vol == 2.0f ? 1.0 / 72.0 : 1.0 / g(4.0 / r2);
        const double scale = vol == 2.0f ? 1.0 : 4.0 / r2;
        const double sign = vol < 0 ? -1.0 : 1.0;
        // Along a row the point runs base + c z, inside while a z^2 + 2 b z +
        // |base|^2 < r2: only the cells of that span (widened against the
        // rounding of the point to floats) are summed, each with the test
        // as before, so the values do not change.
        const double c[3] = {m.m[2], m.m[6], m.m[10]};
        const double a = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        // Slightly more than the true squared radius, so that a cell whose rounded point falls
        // just inside is not left out of the span. The exact test against r2 follows for each
        // cell.
        const double wide = r2 * (1 + 1e-5);
        for (int32_t j = j0; j <= j1; ++j) {
            const double y = o[1] + j * d[1];
            double base[3];
            for (int r = 0; r < 3; ++r) base[r] = m.m[4 * r] * x + m.m[4 * r + 1] * y + m.m[4 * r + 3];
            int32_t from = k0, to = k1;
            // A row along which the point does not move has no entry and exit to solve for; it
            // keeps the full range, and the cell test decides.
            if (a > 0) {
                const double b = base[0] * c[0] + base[1] * c[1] + base[2] * c[2];
                const double cc = base[0] * base[0] + base[1] * base[1] + base[2] * base[2] - wide;
                const double disc = b * b - a * cc;
                // The row's line misses the widened sphere, so none of its cells can be inside.
                if (disc < 0) continue;
                const double root = std::sqrt(disc);
                const double z0 = (-b - root) / a, z1 = (-b + root) / a;
                // One extra cell on each side absorbs the rounding of the roots, and the clip
                // keeps the range in the grid. With an identity matrix, volume 2, a row through
                // the centre, origin -3 and step 0.5 this gives 0 to 12 before the clip.
                from = std::max(k0, int32_t(std::floor((z0 - o[2]) / d[2])) - 1);
                to = std::min(k1, int32_t(std::ceil((z1 - o[2]) / d[2])) + 1);
            }
            float* row = &s.f[at(j, 0)];
            // The index is handed from loop to loop: four at a time, then two, then one. A span of
            // 0 to 10 is done as 0 to 3, 4 to 7, 8 to 9 and 10. A cell visited twice would be
            // added twice.
            int32_t k = from;
            if (kWide) {
                const double col[3] = {m.m[2], m.m[6], m.m[10]};
                const double grid[2] = {o[2], d[2]};
                const double coef[4] = {r2, scale, sign, norm};
                k = sphereSpanWide(row, from, to, base, col, grid, coef);
            }
#if defined(__SSE2__)
            // Two cells at a time, the same operations in the same order.
            const __m128d b0 = _mm_set1_pd(base[0]), b1 = _mm_set1_pd(base[1]),
                          b2 = _mm_set1_pd(base[2]);
            const __m128d m0 = _mm_set1_pd(m.m[2]), m1 = _mm_set1_pd(m.m[6]),
                          m2 = _mm_set1_pd(m.m[10]);
            const __m128d oz = _mm_set1_pd(o[2]), dz = _mm_set1_pd(d[2]), lim = _mm_set1_pd(r2);
            const __m128d sc = _mm_set1_pd(scale), sg = _mm_set1_pd(sign), nm = _mm_set1_pd(norm);
            const __m128d c17 = _mm_set1_pd(17.0), c88 = _mm_set1_pd(88.0),
                          c144 = _mm_set1_pd(144.0), negate = _mm_set1_pd(-0.0);
            auto toFloat = [](__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); };
            for (; k + 1 <= to; k += 2) {
                const __m128d z = _mm_add_pd(oz, _mm_mul_pd(_mm_cvtepi32_pd(_mm_set_epi32(0, 0, k + 1, k)), dz));
                const __m128d q0 = toFloat(_mm_add_pd(b0, _mm_mul_pd(m0, z)));
                const __m128d q1 = toFloat(_mm_add_pd(b1, _mm_mul_pd(m1, z)));
                const __m128d q2 = toFloat(_mm_add_pd(b2, _mm_mul_pd(m2, z)));
                const __m128d ss =
                    _mm_add_pd(_mm_add_pd(_mm_mul_pd(q0, q0), _mm_mul_pd(q1, q1)), _mm_mul_pd(q2, q2));
                const __m128d in = _mm_cmpnge_pd(ss, lim);
                if (_mm_movemask_pd(in) == 0) continue;
                const __m128d u = _mm_mul_pd(sc, ss);
                const __m128d gu = _mm_add_pd(
                    _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_xor_pd(u, negate), c17), u), c88), u),
                    c144);
                const __m128 add = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(sg, gu), nm));
                // Loads two floats only, so the last pair of a row does not read beyond it; the
                // store below writes just as many.
                const __m128 cur = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + k)));
                const __m128 keep = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castpd_si128(in), _MM_SHUFFLE(3, 3, 2, 0)));
                // Plain SSE2 has no blend, so the masks select: the sum where the cell is inside,
                // the old value elsewhere.
                const __m128 sum = _mm_or_ps(_mm_and_ps(keep, _mm_add_ps(cur, add)), _mm_andnot_ps(keep, cur));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + k), _mm_castps_si128(sum));
            }
#endif
            for (; k <= to; ++k) {
                const double z = o[2] + k * d[2];
                const double q0 = float(base[0] + m.m[2] * z), q1 = float(base[1] + m.m[6] * z),
                             q2 = float(base[2] + m.m[10] * z);
                const double ss = q0 * q0 + q1 * q1 + q2 * q2;
                if (ss >= r2) continue;
                row[k] += float(sign * g(scale * ss) * norm);
            }
        }
    }

    // The vertex on the edge from p0 (value f0) along axis by one cell.
    static bool noCrossing(float f0, float f1) {
        // A value equal to 1.0 makes both tests fail, so such an edge is treated as cut and gets a
        // vertex.
        return (below(f0) && below(f1)) || (above(f0) && above(f1));
    }
    int32_t gridEdge(float f0, float f1, const double* p0, int axis) {
        if (noCrossing(f0, f1)) return -1;
        // Linear position of the level 1.0 on the edge: values 0.4 and 1.6 give 0.5. Equal values
        // get this far when both are exactly 1.0, and the vertex then sits on the first sample
        // instead of dividing by zero.
        const double t = f1 == f0 ? 0.0 : (1.0 - double(f0)) / (double(f1) - double(f0));
        float p[3] = {float(p0[0]), float(p0[1]), float(p0[2])};
        p[axis] = float(p0[axis] + t * d[axis]);
        return edgeVertex(p);
    }

    // Values below 1.0 make no edge vertex and no corner inside: the walks
    // pass by rows of only such values, and in the other rows look only
    // from one before the first value that is not below to the last one.
    void markRows(Slice& s) {
        s.hot.assign(size_t(ny + 1), 0);
        // A row without a hit keeps nz + 1 and -1. Those lose every minimum and maximum in span,
        // so an empty row does not widen the range of its neighbour.
        s.lo.assign(size_t(ny + 1), nz + 1);
        s.hi.assign(size_t(ny + 1), -1);
        for (int32_t j = 0; j <= ny; ++j) {
            const float* row = &s.f[at(j, 0)];
            int32_t k = 0;
            while (k <= nz && below(row[k])) ++k;
            if (k > nz) continue;
            s.hot[size_t(j)] = 1;
            s.lo[size_t(j)] = k;
            int32_t last = nz;
            while (below(row[last])) --last;
            s.hi[size_t(j)] = last;
        }
    }
    // The k range of rows j and j2 of a and b, widened by one before.
    std::pair<int32_t, int32_t> span(const Slice& s, const Slice& t, int32_t j, int32_t j2) const {
        // An edge or cube that starts one sample before the first hit can still be cut by it,
        // hence the step back. Hits from 5 to 9 give the range 4 to 9.
        const int32_t from = std::min(std::min(s.lo[size_t(j)], s.lo[size_t(j2)]),
                                      std::min(t.lo[size_t(j)], t.lo[size_t(j2)]));
        const int32_t to = std::max(std::max(s.hi[size_t(j)], s.hi[size_t(j2)]),
                                    std::max(t.hi[size_t(j)], t.hi[size_t(j2)]));
        return {std::max(0, from - 1), to};
    }

    void sliceEdges(Slice& s, int32_t i) {
        s.yv.assign(s.f.size(), -1);
        s.zv.assign(s.f.size(), -1);
        // Must come before the loop, which reads hot and the spans; xEdges and cubes use the same
        // marks later.
        markRows(s);
        for (int32_t j = 0; j <= ny; ++j) {
            // A row without hits still owns the y edges to the next row, so it can be skipped only
            // when that row is empty as well.
            if (!s.hot[size_t(j)] && !(j < ny && s.hot[size_t(j + 1)])) continue;
            const auto [from, to] = span(s, s, j, j < ny ? j + 1 : j);
            for (int32_t k = from; k <= to; ++k) {
                const float f0 = s.f[at(j, k)];
                // The last row has no y edge and the last column no z edge; the tests on j and k
                // come first so that no sample outside the slice is read.
                const bool yCut = j < ny && !noCrossing(f0, s.f[at(j + 1, k)]);
                const bool zCut = k < nz && !noCrossing(f0, s.f[at(j, k + 1)]);
                if (!yCut && !zCut) continue;
                const double p0[3] = {o[0] + i * d[0], o[1] + j * d[1], o[2] + k * d[2]};
                if (yCut) s.yv[at(j, k)] = gridEdge(f0, s.f[at(j + 1, k)], p0, 1);
                if (zCut) s.zv[at(j, k)] = gridEdge(f0, s.f[at(j, k + 1)], p0, 2);
            }
        }
    }

    // Joins the lower and upper slice, so both must have been sampled and marked for this i before
    // the call.
    void xEdges(int32_t i) {
        xe.assign(a.f.size(), -1);
        for (int32_t j = 0; j <= ny; ++j) {
            if (!a.hot[size_t(j)] && !b.hot[size_t(j)]) continue;
            const auto [from, to] = span(a, b, j, j);
            for (int32_t k = from; k <= to; ++k) {
                if (noCrossing(a.f[at(j, k)], b.f[at(j, k)])) continue;
                const double p0[3] = {o[0] + i * d[0], o[1] + j * d[1], o[2] + k * d[2]};
                xe[at(j, k)] = gridEdge(a.f[at(j, k)], b.f[at(j, k)], p0, 0);
            }
        }
    }

    void addFace(int32_t v0, int32_t v1, int32_t v2) {
        faces.push_back(uint32_t(v0));
        faces.push_back(uint32_t(v1));
        faces.push_back(uint32_t(v2));
    }

    void tableCube(const MbCase& c, int32_t j, int32_t k) {
        // The order is the edge numbering that the case table's triangles refer to, so it cannot
        // be changed on its own.
        const int32_t e[12] = {xe[at(j, k)],     b.yv[at(j, k)],     xe[at(j + 1, k)],
                               a.yv[at(j, k)],   a.zv[at(j, k)],     b.zv[at(j, k)],
                               b.zv[at(j + 1, k)], a.zv[at(j + 1, k)], xe[at(j, k + 1)],
                               b.yv[at(j, k + 1)], xe[at(j + 1, k + 1)], a.yv[at(j, k + 1)]};
        for (int t = 0; t < c.count; ++t) {
            const int32_t v0 = e[c.tri[3 * t]], v1 = e[c.tri[3 * t + 1]], v2 = e[c.tri[3 * t + 2]];
            // A triangle that names an edge without a vertex is dropped, so that -1 never turns
            // into a huge unsigned index.
            if (v0 >= 0 && v1 >= 0 && v2 >= 0) addFace(v0, v1, v2);
        }
    }

    void tetraCube(int32_t i, int32_t j, int32_t k) {
        // The corners are numbered as in the value list of cubes(): the first four at k, the
        // others at k + 1.
        static const int kOff[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        // The six tetrahedra share the cube's corners and fill it without new points, so only
        // edges between corners can carry vertices.
        static const int kTet[6][4] = {{0, 4, 1, 3}, {5, 4, 3, 1}, {5, 4, 7, 3},
                                       {5, 1, 3, 2}, {5, 3, 7, 2}, {5, 7, 6, 2}};
        double pos[8][3];
        float val[8];
        for (int c = 0; c < 8; ++c) {
            for (int r = 0; r < 3; ++r)
                pos[c][r] = o[r] + ((r == 0 ? i : r == 1 ? j : k) + kOff[c][r]) * d[r];
            const Slice& s = kOff[c][0] ? b : a;
            val[c] = s.f[at(j + kOff[c][1], k + kOff[c][2])];
        }
        for (const auto& t : kTet) {
            // One bit per corner, the first worth 8 and the last 1. With the first two above the
            // level the code is 12.
            const int code = (above(val[t[0]]) ? 8 : 0) | (above(val[t[1]]) ? 4 : 0) |
                             (above(val[t[2]]) ? 2 : 0) | (above(val[t[3]]) ? 1 : 0);
            if (code == 0 || code == 15) continue;
            // Edge vertices ab, ac, ad, bc, bd, cd.
            static const int kPair[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
            int32_t ev[6];
            for (int e = 0; e < 6; ++e) {
                const int c0 = t[kPair[e][0]], c1 = t[kPair[e][1]];
                ev[e] = -1;
                // An edge is cut exactly when one end is above the level and the other is not; the
                // others keep -1.
                if (above(val[c0]) == above(val[c1])) continue;
                const double f0 = val[c0], f1 = val[c1];
                const double tt = f1 == f0 ? 0.0 : (1.0 - f0) / (f1 - f0);
                float p[3];
                double big = 0;
                for (int r = 0; r < 3; ++r) {
                    const double dv = pos[c1][r] - pos[c0][r];
                    p[r] = float(pos[c0][r] + tt * dv);
                    big = std::max(big, std::fabs(dv));
                }
                // The tolerance follows the edge's largest component: for one of 0.25 it is
                // 0.00025. That absorbs rounding when tetrahedra compute the same edge from
                // opposite ends.
                ev[e] = tetVertex(p, 0.001 * big);
            }
            enum { AB, AC, AD, BC, BD, CD };
            auto tri = [&](int x, int y, int z) {
                if (ev[x] >= 0 && ev[y] >= 0 && ev[z] >= 0) addFace(ev[x], ev[y], ev[z]);
            };
            // One corner apart from the other three gives one triangle, two against two give a
            // four-sided cut in two triangles. Opposite codes use reversed winding, for instance 7
            // and 8, so faces keep turning the same way relative to the inside.
            switch (code) {
                case 1: tri(BD, CD, AD); break;
                case 2: tri(AC, CD, BC); break;
                case 3: tri(AD, BD, BC); tri(AD, BC, AC); break;
                case 4: tri(AB, BC, BD); break;
                case 5: tri(AD, AB, BC); tri(AD, BC, CD); break;
                case 6: tri(AB, AC, CD); tri(AB, CD, BD); break;
                case 7: tri(AB, AC, AD); break;
                case 8: tri(AB, AD, AC); break;
                case 9: tri(AB, BD, CD); tri(AB, CD, AC); break;
                case 10: tri(AB, AD, CD); tri(AB, CD, BC); break;
                case 11: tri(AB, BD, BC); break;
                case 12: tri(AD, AC, BC); tri(AD, BC, BD); break;
                case 13: tri(CD, AC, BC); break;
                case 14: tri(BD, AD, CD); break;
                default: break;
            }
        }
    }

    void cubes(int32_t i) {
        const MbCase* table = mbCaseTable();
        for (int32_t j = 0; j < ny; ++j) {
            const size_t r0 = size_t(j), r1 = size_t(j + 1);
            if (!a.hot[r0] && !a.hot[r1] && !b.hot[r0] && !b.hot[r1]) continue;
            const auto [from, to] = span(a, b, j, j + 1);
            // The range is one of samples, so it is cut at nz: the last sample starts no cube.
            for (int32_t k = from; k < std::min(to + 1, nz); ++k) {
                int c = 0;
                const float v[8] = {a.f[at(j, k)],         b.f[at(j, k)],
                                    b.f[at(j + 1, k)],     a.f[at(j + 1, k)],
                                    a.f[at(j, k + 1)],     b.f[at(j, k + 1)],
                                    b.f[at(j + 1, k + 1)], a.f[at(j + 1, k + 1)]};
                // Corner n sets bit n, which is the index into the case table. Codes 0 and 255
                // have no surface between their corners.
                for (int n = 0; n < 8; ++n)
                    if (above(v[n])) c |= 1 << n;
                if (c == 0 || c == 255) continue;
                const int16_t cls = table[c].cls;
                // In these classes the corner signs allow more than one way to join the cuts. A
                // full build settles it with tetrahedra; a region update has tetra off and takes
                // the table's triangles.
                const bool amb = cls == 3 || cls == 6 || cls == 7 || cls == 10 || cls == 12 ||
                                 cls == 13;
                if (amb && tetra)
                    tetraCube(i, j, k);
                else
                    tableCube(table[c], j, k);
            }
        }
    }

    // Samples and walks the grid; false when Esc stopped it.
    bool walk(bool progress) {
        // The first slice is made before the loop, and each pass then adds just the upper one.
        field(a, 0);
        sliceEdges(a, 0);
        for (int32_t i = 0; i < nx; ++i) {
            if (progress) {
                // Runs from 0 to 100 over the slabs: slab 5 of 11 shows 50. With a single slab the
                // division is avoided and 100 is shown.
                const int32_t pct = nx > 1 ? int32_t(double(i) / (nx - 1) * 100.0) : 100;
                statusShowMessageFloats(kStrConvertingMetaball, float(pct), 0);
                // What was built so far stays in the run. The caller has to mark the surface as
                // not current.
                if (appCheckAbort(0)) return false;
            }
            field(b, i + 1);
            // The slice edges of b must exist before cubes reads them, and xEdges needs the marks
            // set here.
            sliceEdges(b, i + 1);
            xEdges(i);
            cubes(i);
            // The upper slice becomes the next lower one with its vertex indices, so neighbouring
            // slabs use the same vertices on their common slice. The old lower slice is only
            // reused as storage.
            std::swap(a, b);
        }
        return true;
    }

    // Needs a fresh cache from mbBuildCache and the final cell counts and sizes, since the hash is
    // sized by them. The arrays are copied, so the run does not depend on the group's own ones.
    void prepare(void* g) {
        group = asGroup(g);
        const int32_t n = group->primitiveCount;
        mats.assign(group->primitiveMatrices, group->primitiveMatrices + n);
        vols.assign(group->primitiveVolumes, group->primitiveVolumes + n);
        kinds.assign(group->primitiveKinds, group->primitiveKinds + n);
        box.assign(6 * size_t(n), 0.0f);
        for (int32_t p = 0; p < n; ++p) {
            float lo[3], hi[3];
            supportBox(kinds[size_t(p)], vols[size_t(p)], lo, hi);
            Mx34 back;
            (void)mxInvertMx3f(&mats[size_t(p)], &back);
            BBox6 in = {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}}, out;
            // The cached matrix goes from group to primitive, so its inverse brings the support
            // box into the grid's frame. For a turned primitive the result is larger than needed,
            // never too small apart from rounding.
            bboxTransform(&in, &out, &back);
            float* bx = &box[6 * size_t(p)];
            for (int r = 0; r < 3; ++r) {
                bx[r] = out.min[r];
                bx[3 + r] = out.max[r];
            }
        }
        const double dmax = std::max(d[0], std::max(d[1], d[2]));
        tetHash.init(0.001 * dmax, size_t(ny + 1) * size_t(nz + 1) * 4);
    }
};

// Triangles of the surface before a rebuild, reused by the new one (a
// face of three corners and no hole, cleared as a new face is).
struct SpareFaces {
    // These faces belong to this list once their polyhedron has given them up; what is not taken
    // is freed by the destructor.
    std::vector<PolyFace*> faces;
    ~SpareFaces() {
        for (PolyFace*& f : faces) faceFree(&f);
    }
    PolyFace* take() {
        if (faces.empty()) return faceNewEmpty(3);
        PolyFace* f = faces.back();
        faces.pop_back();
        // A reused face still carries the old corners, flags and material. Clearing them makes it
        // equal to a new one.
        std::memset(f->corners, 0, 3 * sizeof(FaceCorner));
        f->flags = 0;
        f->material = 0;
        return f;
    }
};

// Moves the run's vertices and faces into the output after its first
// keptVertices vertices and keptFaces faces (newest face first). False
// without memory.
bool assemble(Run& r, Polyhedron* out, uint32_t keptVertices, int32_t keptFaces,
              SpareFaces* spare = nullptr) {
    // The new faces already carry final indices, so keptVertices has to equal the run's oldCount:
    // 0 for a full build, the old vertex count for a region update.
    const uint32_t nv = keptVertices + uint32_t(r.count());
    const int32_t nf = keptFaces + int32_t(r.faces.size() / 3);
    // At least one vertex is requested, so an empty result does not become a request for zero
    // bytes, whose null would look like lack of memory.
    float* v = static_cast<float*>(memRealloc(out->vertices, size_t(std::max(nv, 1u)) * 3 * sizeof(float)));
    if (!v) return false;
    // Stored at once, because the old block may be gone even if a later step fails. From here the
    // run's pointer to the old vertices must not be used.
    out->vertices = v;
    if (!r.verts.empty())
        std::memcpy(v + 3 * size_t(keptVertices), r.verts.data(), r.verts.size() * sizeof(float));
    PolyFace** f = static_cast<PolyFace**>(
        memRealloc(out->faces, size_t(std::max(nf, 1)) * sizeof(PolyFace*)));
    if (!f) return false;
    out->faces = f;
    out->vertexCount = nv;
    const int32_t added = int32_t(r.faces.size() / 3);
    for (int32_t n = 0; n < added; ++n) {
        // Reads the triangles backwards: of three, the one at index 6 goes first, then 3, then 0.
        const size_t src = 3 * size_t(added - 1 - n);
        PolyFace* face = spare ? spare->take() : faceNewEmpty(3);
        if (!face) {
            // Counts just the entries filled so far, so that freeing the output does not touch
            // pointers that were never written.
            out->faceCount = keptFaces + n;
            return false;
        }
        for (int c = 0; c < 3; ++c) face->corners[c].vertex = r.faces[src + size_t(c)];
        face->normalCorners[0] = 0;
        face->normalCorners[1] = 1;
        face->normalCorners[2] = 2;
        f[keptFaces + n] = face;
    }
    out->faceCount = nf;
    return true;
}

// Edges, texture space, materials and derived data of a rebuilt output.
bool finishOutput(void* group, Polyhedron* out, int32_t recomputeFrame) {
    // Texture data has to exist before mbRebuildOutput projects onto it, and the edges are made
    // from the new faces.
    if (polyhEnsureUv(out) < 0) return false;
    polyhBuildEdges(out);
    mbRebuildOutput(group, out, recomputeFrame);
    if (polyhInitMaterialsTree(out) < 0) return false;
    out->head.flags |= kNodeGeometryChanged | kNodeTopologyChanged;
    // These flags would claim that the old box, adjacency and normals still hold. They are cleared
    // before the calls below compute derived data again.
    out->head.flags &= ~(kNodeAdjacencyValid | kNodeBoxValid | kNodeNormalsValid);
    (void)polyhGetBBox(out);
    (void)polyhComputeAdjacency(out);
    (void)nodeUpdateDerived(out, 3);
    // The vertices were sampled in the group's frame, so the output takes the group's axes and
    // transform to stand in the right place.
    std::memcpy(out->head.axes, nodeHeader(group)->axes, sizeof out->head.axes);
    out->head.xform = nodeHeader(group)->xform;
    nodeHeader(group)->flags |= kNodeGeometryChanged;
    return true;
}

// Polyhedron of the output, made and attached when missing; the triangles
// of an old surface go to spare.
Polyhedron* outputFor(void* group, SpareFaces* spare) {
    if (Polyhedron* out = mbOutput(group)) {
        for (int32_t i = 0; i < out->faceCount; ++i) {
            PolyFace*& f = out->faces[i];
            // Only plain triangles can be handed out again by SpareFaces::take; faces with other
            // shapes or holes are freed here.
            if (f && f->count == 3 && f->corners && f->holeCount == 0 && !f->holes)
                spare->faces.push_back(f);
            else
                faceFree(&f);
        }
        // Set to 0 before the clear, because the faces are now either freed or owned by spare and
        // must not be freed a second time.
        out->faceCount = 0;
        polyhClear(out);
        return out;
    }
    Polyhedron* out = nullptr;
    if (polyhCreate(&out) < 0) return nullptr;
    if (nodeAttachChild(group, out) < 0) {
        (void)nodeDeleteTree(out);
        return nullptr;
    }
    (void)animCopyScript(group, out);
    return out;
}

// The resolution of a state, kept within the range a grid may be made at.
int32_t resolutionOf(int16_t state) {
    const int32_t res = svGet(state);
    // Only the low end is raised here; mbPolygonize tests the upper limit itself and reports an
    // error.
    if (res < kMbResolutionMin) return kMbResolutionMin;
    return res;
}
}  // namespace

void mbSetLinearVertexSearch(bool linear) {
    gLinearSearch = linear;
}

// Expects the point in the primitive's own frame. Each kind reduces it to a squared distance s,
// and one falloff serves them all. A volume of 0 and an unknown kind give 0.
float mbPrimitiveField(uint16_t kind, float volume, const float* p) {
    if (volume == 0.0f) return 0.0f;
    const double x = p[0], y = p[1], z = p[2];
    double s = 0;
    switch (kind) {
        case kMbSphere:
            s = x * x + y * y + z * z;
            break;
        case kMbRoundedCylinder:
            s = x * x + y * y;
            if (z < -1 || z > 1) s += (std::fabs(z) - 1) * (std::fabs(z) - 1);
            break;
        case kMbCube:
            // The largest coordinate counts instead of the sum, so surfaces of equal s are cubes.
            s = std::max(x * x, std::max(y * y, z * z));
            break;
        case kMbCylinder:
            s = x * x + y * y;
            // Inside the caps z plays no part; at and beyond them z squared can take over, which
            // gives flat ends.
            if (!(z > -1 && z < 1)) s = std::max(s, z * z);
            break;
        case kMbRoundedCube:
            // In x and y only the part beyond 1 counts: at (3, 0, 0) s is 4, while at (1, 1, 0) it
            // is still 0.
            s = z * z;
            if (x > 1) s += (x - 1) * (x - 1);
            if (x < -1) s += (x + 1) * (x + 1);
            if (y > 1) s += (y - 1) * (y - 1);
            if (y < -1) s += (y + 1) * (y + 1);
            break;
        default:
            return 0.0f;
    }
    const double r2 = double(volume) * double(volume);
    if (s >= r2) return 0.0f;
    // With volume 2 and s = 2 the value is 28 / 72, about 0.39. Two such primitives sum to 0.78
    // and stay below the surface, three reach 1.17 and are inside; that is how neighbours melt
    // together. A negative volume subtracts and digs a hollow.
    const double f = volume == 2.0f ? g(s) / 72.0 : g(4.0 * s / r2) / g(4.0 / r2);
    return float(volume < 0 ? -f : f);
}

// Takes a point in the group's frame and reads the cached primitives, so it sees the state of the
// last mbBuildCache and not later edits.
float mbFieldAt(const float* point, void* group) {
    MetaballGroup* g = asGroup(group);
    float sum = 0;
    for (int16_t i = 0; i < g->primitiveCount; ++i) {
        float q[3];
        mxTransformPoint3f(point, q, &g->primitiveMatrices[i]);
        sum += mbPrimitiveField(g->primitiveKinds[i], g->primitiveVolumes[i], q);
    }
    return sum;
}

int32_t mbBuildCache(void* group) {
    MetaballGroup* g = asGroup(group);
    std::vector<Polyhedron*> prims;
    primitivesOf(group, &prims);
    // The count is stored in 16 signed bits, so primitives beyond 32767 are left out.
    const int32_t n = int32_t(std::min<size_t>(prims.size(), 0x7FFF));
    const size_t m = size_t(std::max(n, 1));
    auto* mats = static_cast<Mx34*>(memRealloc(g->primitiveMatrices, m * sizeof(Mx34)));
    // Each successful block is stored before the next is tried. If a later one fails, the group
    // still owns valid pointers.
    if (mats) g->primitiveMatrices = mats;
    auto* vols = static_cast<float*>(memRealloc(g->primitiveVolumes, m * sizeof(float)));
    if (vols) g->primitiveVolumes = vols;
    auto* kinds = static_cast<uint16_t*>(memRealloc(g->primitiveKinds, m * sizeof(uint16_t)));
    if (kinds) g->primitiveKinds = kinds;
    if (!mats || !vols || !kinds) return errNoMemory;
    for (int32_t i = 0; i < n; ++i) {
        // The inverse is cached because sampling goes from the grid into the primitive's frame.
        const Mx34 rel = relativeXform(group, prims[size_t(i)]);
        (void)mxInvertMx3f(&rel, &mats[i]);
        vols[i] = prims[size_t(i)]->second;
        kinds[i] = mbKindOf(prims[size_t(i)]);
    }
    g->primitiveCount = int16_t(n);
    return 0;
}

// Returns 1 when nothing differs from the cache. A moved primitive or a new volume is also
// reported through changed; a different count or kind leaves it null, which makes
// mbPolygonizeForRender rebuild the whole surface.
int32_t mbSurfaceUpToDate(void* group, void** changed, Mx34* oldMatrix, float* oldVolume) {
    MetaballGroup* g = asGroup(group);
    if (changed) *changed = nullptr;
    if (!g->primitiveMatrices || !g->primitiveVolumes || !g->primitiveKinds) return 0;
    std::vector<Polyhedron*> prims;
    primitivesOf(group, &prims);
    if (int32_t(prims.size()) != g->primitiveCount) return 0;
    for (int32_t i = 0; i < g->primitiveCount; ++i) {
        Polyhedron* p = prims[size_t(i)];
        const Mx34 rel = relativeXform(group, p);
        Mx34 prod;
        // The cached inverse times the present transform is the identity if the primitive has not
        // moved. Comparing with a tolerance of 0.0001 keeps rounding from causing rebuilds.
        mxCompose3f(&g->primitiveMatrices[i], &rel, &prod);
        bool same = true;
        for (int e = 0; e < 12; ++e)
            if (std::fabs(prod.m[e] - kMxIdentity.m[e]) > 0.0001f) same = false;
        if (!same) {
            if (changed) *changed = p;
            if (oldMatrix) *oldMatrix = g->primitiveMatrices[i];
            if (oldVolume) *oldVolume = g->primitiveVolumes[i];
            return 0;
        }
        // An identity for the old matrix tells the region update that only the volume changed and
        // no old place has to be covered.
        if (p->second != g->primitiveVolumes[i]) {
            if (changed) *changed = p;
            if (oldMatrix) *oldMatrix = kMxIdentity;
            if (oldVolume) *oldVolume = g->primitiveVolumes[i];
            return 0;
        }
        if (mbKindOf(p) != g->primitiveKinds[i]) return 0;
    }
    return 1;
}

// Returns 1 after building a surface and 0 otherwise, also when the present one is returned
// unchanged. Callers tell that from a failure by the output pointer.
int32_t mbPolygonize(void* group, void** output, int32_t mode) {
    if (nodeGetClassId(group) != kClassMetaballGroup) return 0;
    MetaballGroup* g = asGroup(group);
    Polyhedron* existing = mbOutput(group);
    const int16_t resState = mode == kMbModeFull ? kStateMetaballsResolution : kStateMetaballsRenderRes;
    const int32_t res = resolutionOf(resState);
    if (res > kMbResolutionMax) {
        (void)errReport(errRange);
        if (output) *output = nullptr;
        return 0;
    }
    // A finer surface than asked for also counts as current: one made at 40 serves a request for
    // 20.
    if (mode != kMbModeRebuild && mbSurfaceUpToDate(group, nullptr, nullptr, nullptr) &&
        g->cachedResolution >= res) {
        if (output) *output = existing;
        return 0;
    }
    void* prims = mbPrimitiveGroup(group);
    if (!prims) return 0;
    if (output) *output = nullptr;
    // Recorded early and put back to 0 on later failures. A value left standing without a surface
    // would make the next call believe that it is current.
    g->cachedResolution = int16_t(res);
    if (mbBuildCache(group) < 0) {
        g->cachedResolution = 0;
        return 0;
    }
    // The grid: the boxes of the primitives and of the old output in the
    // group's frame, with a margin.
    Mx34 inv;
    (void)mxInvertMx3f(&g->head.xform, &inv);
    BBox6 bb;
    bboxInit(&bb);
    (void)nodeGetBBox(prims, &inv, &bb);
    // Has to be read before outputFor empties the old surface.
    if (existing) (void)nodeGetBBox(existing, &inv, &bb);
    Run r;
    double ext[3];
    for (int k = 0; k < 3; ++k) {
        double lo = bb.min[k], hi = bb.max[k];
        if (lo > hi) lo = hi = 0;
        // The margin equals the extent up to 4 and is 2 above that: an extent of 3 becomes 9, one
        // of 10 becomes 14. The field reaches beyond the primitive meshes, and the surface must
        // close inside the grid.
        const double e = hi - lo, margin = e <= 4 ? e : 2;
        lo -= margin;
        hi += margin;
        r.o[k] = lo;
        ext[k] = hi - lo;
    }
    const double big = std::max(ext[0], std::max(ext[1], ext[2]));
    // The resolution is the number of cells along the longest side. Sides of 8, 8 and 4 at 32 give
    // a cell of 0.25 and counts of 32, 32 and 16.
    const double c = big / res;
    int32_t n[3];
    for (int k = 0; k < 3; ++k) {
        n[k] = c > 0 ? int32_t(ext[k] / c) : 0;
        // A thin side still gets 10 cells. In the same grid a side of 2 would have 8, so its step
        // becomes 2 / 10 = 0.2 and the cells are no longer cubes.
        if (n[k] < 10) n[k] = 10;
        r.d[k] = ext[k] / n[k];
        if (r.d[k] <= 0) r.d[k] = 1;
        // Kept in the group because mbPolygonizeForRender lines up its region with this grid.
        g->gridOrigin[k] = float(r.o[k]);
        g->cellSize[k] = float(r.d[k]);
    }
    r.nx = n[0];
    r.ny = n[1];
    r.nz = n[2];
    SpareFaces spare;
    Polyhedron* out = outputFor(group, &spare);
    if (!out) {
        g->cachedResolution = 0;
        return 0;
    }
    const bool full = mode == kMbModeFull;
    if (full) {
        appSetBusy(1);
        cursorBeginWait();
    }
    r.prepare(group);
    // After Esc the part made so far is still assembled, but the 0 makes the next request build
    // the surface again.
    if (!r.walk(full)) g->cachedResolution = 0;
    bool ok = !r.faces.empty() && assemble(r, out, 0, 0, &spare) &&
              finishOutput(group, out, full ? 0 : 1);
    // Undoes the busy state on success and failure alike; there is no return between its start and
    // here.
    if (full) {
        statusShowMessage(0);
        appSetBusy(0);
        cursorEndWait();
    }
    if (!ok) {
        g->cachedResolution = 0;
        return 0;
    }
    infoRefreshObject(1);
    if (output) *output = out;
    return 1;
}

// Tries to repair just the region around one changed primitive. It needs an existing output and
// the grid of an earlier build, and otherwise hands over to mbPolygonize.
int32_t mbPolygonizeForRender(void* group, void** output) {
    if (nodeGetClassId(group) != kClassMetaballGroup) return 0;
    MetaballGroup* g = asGroup(group);
    Polyhedron* out = mbOutput(group);
    if (!out) return 0;
    const int32_t res = resolutionOf(kStateMetaballsRenderRes);
    void* changed = nullptr;
    Mx34 oldM = kMxIdentity;
    float oldVol = 0;
    const bool current = mbSurfaceUpToDate(group, &changed, &oldM, &oldVol) != 0;
    if (current && g->cachedResolution >= res) {
        if (output) *output = out;
        return 0;
    }
    // Without a grid of this surface to fit the region to, the whole
    // surface is rebuilt.
    if (g->cachedResolution > res || g->cachedResolution == 0 || !changed) {
        return mbPolygonize(group, output, kMbModeRebuild);
    }
    void* prims = mbPrimitiveGroup(group);
    if (!prims) return 0;
    Polyhedron* prim = static_cast<Polyhedron*>(changed);
    const float newVol = prim->second;
    // Overwrites the cached matrices and volumes, so the old ones had to be fetched by
    // mbSurfaceUpToDate first.
    if (mbBuildCache(group) < 0) return 0;
    Mx34 inv;
    (void)mxInvertMx3f(&g->head.xform, &inv);
    BBox6 bb;
    bboxInit(&bb);
    (void)nodeGetBBox(prim, &inv, &bb);
    bool identity = true;
    for (int e = 0; e < 12; ++e)
        if (oldM.m[e] != kMxIdentity.m[e]) identity = false;
    // The primitive moved, so the region must also cover where it was. The inverse of the old
    // cached matrix puts its vertices back at that place in the group's frame.
    if (!identity) {
        Mx34 back;
        (void)mxInvertMx3f(&oldM, &back);
        for (uint32_t v = 0; v < prim->vertexCount; ++v) {
            float w[3];
            mxTransformPoint3f(prim->vertices + 3 * v, w, &back);
            bboxExtendPoints(w, bb.min, bb.max, 1);
        }
    }
    // The larger volume sets the reach, so both a growing and a shrinking field are covered.
    const double R = std::max(std::fabs(newVol), std::fabs(oldVol));
    Run r;
    r.tetra = false;
    double lo[3], hi[3];
    int32_t n[3];
    for (int k = 0; k < 3; ++k) {
        double mn = bb.min[k], mx = bb.max[k];
        if (mn > mx) mn = mx = 0;
        // Scales the half size by the reach over the mesh radius of 1. A box from 1 to 3 with R =
        // 2 has centre 2 and half size 2, and becomes 0 to 4.
        const double c = 0.5 * (mn + mx), h = (mx - mn) * R / 2;
        mn = c - h;
        mx = c + h;
        double o = g->gridOrigin[k];
        const double d = g->cellSize[k];
        // The region starts on a sample of the stored grid. Its boundary vertices then fall where
        // the kept faces have theirs and can be matched.
        int32_t i0 = int32_t((mn - o) / d);
        double start = o + i0 * d;
        if (i0 < 0) {
            // The conversion cuts toward zero, so one more cell is needed below the origin. With
            // origin 0, step 0.5 and a start of -0.75 the index is -1, and the region begins at
            // -1.0. The stored origin moves along.
            start -= d;
            g->gridOrigin[k] = float(start);
            o = start;
            i0 = 0;
        }
        const int32_t i1 = int32_t((mx - o) / d + 1);
        lo[k] = start;
        hi[k] = o + i1 * d;
        n[k] = std::max(1, i1 + 1 - i0);
        r.o[k] = start;
        r.d[k] = d;
    }
    r.nx = n[0];
    r.ny = n[1];
    r.nz = n[2];
    // Faces of the region go; the walk makes them again.
    const double t = 0.00001 * std::max(hi[0] - lo[0], std::max(hi[1] - lo[1], hi[2] - lo[2]));
    int32_t kept = 0;
    // Compacts the face list in place, keeping its order. Vertices of removed faces stay in the
    // array, so the indices in the kept faces remain right.
    for (int32_t fi = 0; fi < out->faceCount; ++fi) {
        PolyFace* f = out->faces[fi];
        bool strictly = false, within = true;
        for (int16_t c = 0; f && c < f->count; ++c) {
            const float* p = out->vertices + 3 * size_t(f->corners[c].vertex);
            bool sIn = true, gIn = true;
            for (int k = 0; k < 3; ++k) {
                // The strict test shrinks the region by t and the loose one grows it by t, so
                // rounding at the border does not decide. A face goes if one corner is clearly
                // inside or all corners are within.
                if (!(p[k] > lo[k] + t && p[k] < hi[k] - t)) sIn = false;
                if (!(p[k] >= lo[k] - t && p[k] <= hi[k] + t)) gIn = false;
            }
            strictly = strictly || sIn;
            within = within && gIn;
        }
        if (f && (strictly || within)) {
            faceFree(&out->faces[fi]);
            continue;
        }
        out->faces[kept++] = f;
    }
    out->faceCount = kept;
    // Borrowed from the output, whose vertex array must not move until the walk is over; assemble
    // resizes it afterwards.
    r.old = out->vertices;
    r.oldCount = int32_t(out->vertexCount);
    r.oldTol = 0.0001 * std::max(r.d[0], std::max(r.d[1], r.d[2]));
    r.oldHash.init(r.oldTol, size_t(r.oldCount));
    for (int32_t v = 0; v < r.oldCount; ++v) r.oldHash.add(r.old + 3 * v, v);
    r.prepare(group);
    (void)r.walk(false);
    const bool ok = assemble(r, out, out->vertexCount - 0, kept) && finishOutput(group, out, 1);
    // By now the old faces of the region are gone, so a failure cannot fall back on the former
    // surface. The output is deleted and the next full build creates a new one.
    if (!ok) {
        (void)nodeDeleteTree(out);
        g->cachedResolution = 0;
        if (output) *output = nullptr;
        return 0;
    }
    g->cachedResolution = int16_t(res);
    if (output) *output = out;
    return 1;
}

// Projects the texture coordinates anew. Unless a new frame is requested or none is valid yet, the
// stored box is used again, so the texture keeps its size and place while the shape changes.
void mbRebuildOutput(void* group, Polyhedron* output, int32_t recomputeFrame) {
    MetaballGroup* g = asGroup(group);
    if (!output) return;
    if (recomputeFrame || !g->uvFrameValid) {
        g->uvFrameBox = *polyhGetBBox(output);
        g->uvFrameValid = 1;
    }
    // The projection axes in world space: the origin as a point, the axes
    // turned.
    float axes[12];
    mxTransformPoint3f(g->uvAxes, axes, &g->head.xform);
    // Directions are only turned; adding the group's position, as for the origin, would bend the
    // axes.
    for (int a = 1; a < 4; ++a) mxRotateVec3f(g->uvAxes + 3 * a, axes + 3 * a, &g->head.xform);
    UvProjectionRecord rec = {};
    rec.mode = int16_t(g->uvProjectionKind);
    uvprojComputeFrame(&rec, axes, &g->uvFrameBox);
    uvprojApply(&rec, output);
}
