// Lattice deformation: free-form deformation by piecewise Bernstein
// polynomials. Each vertex of a linked polyhedron gets local coordinates
// (s, t, u) once, from its undeformed position in the lattice's rest frame;
// a pass recomputes the vertex as the Bernstein-weighted sum of the control
// points of the floor (cell) it lies in, so every pass starts from the rest
// shape and may be repeated after each control-point move.
//
// Holds: a pass reads only points of the floor it computed, and the floor
// index is kept inside the grid on every axis whatever the coordinate
// (coordinates inside the tolerance band of 0.01 extrapolate the edge
// floor); a grid whose size disagrees with the floors reads nothing.
#include <cstring>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/scratch.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/lattice.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/poly/polyh.h"

namespace {
// Coordinates 0 to 1 span the rest box; the band still admits a vertex lying slightly outside it.
// Without usable marks, a pass leaves a vertex beyond the band on some axis where it is.
constexpr float kBandLow = -0.01f, kBandHigh = 1.01f;

// When true, control points and vertices already share one space and no matrix is needed. The
// coordinate step and the pass both ask here, and must agree, or coordinates and control points
// would belong to different spaces.
bool sharesSpace(void* object, const Lattice* lat) {
    return lat->head.parent == object && !(lat->latticeFlags & kLatticeSurfacePatch);
}

// Lattice space to the object's untransformed space.
void latticeToObject(void* object, const Lattice* lat, Mx34* out) {
    const Mx34* xf = static_cast<const Mx34*>(nodeGetAspect(object, kAspectXform));
    Mx34 inv = kMxIdentity;
    if (xf) (void)mxInvertMx3f(xf, &inv);
    mxCompose3f(&lat->head.xform, &inv, out);
}

// The test is negated as a whole so that a NaN coordinate, which fails both comparisons, counts as
// outside.
bool inBand(const float* c) {
    for (int a = 0; a < 3; ++a)
        if (!(c[a] >= kBandLow && c[a] <= kBandHigh)) return false;
    return true;
}

// The floor of a coordinate, kept inside 0 .. F - 1, and its fraction.
int32_t floorOf(float c, int32_t F, float* r) {
    // With F = 4, c = 0.6 gives x = 2.4, floor 2 and fraction 0.4. At c = 1.01, x = 4.04 is held
    // to floor 3 with fraction 1.04, so the fraction may leave 0 to 1. Comparing before the cast
    // keeps large values out of the integer conversion.
    const float x = float(F) * c;
    int32_t f = x >= float(F) ? F : x <= 0 ? 0 : int32_t(x);  // trunc, saturated
    if (f >= F) f = F - 1;
    *r = x - float(f);
    return f;
}

struct Evaluator {
    const float* pts;
    int32_t F[3];
    int16_t d[3];
    uint32_t stride[3];

    void at(const float* c, float* out) const {
        float r[3];
        uint32_t first = 0;
        for (int a = 0; a < 3; ++a) {
            const int32_t f = floorOf(c[a], F[a], &r[a]);
            // Neighbouring floors share a plane of points: with degree 3, floor 1 starts at index
            // 3, the last point of floor 0. In linear mode the smaller degree and the larger
            // stride give the same product, hence the same corner.
            first += uint32_t(f) * uint32_t(d[a]) * stride[a];
        }
        float pw[3][4], w[3][4];
        for (int a = 0; a < 3; ++a) {
            deformPowers(pw[a], r[a], d[a]);
            for (int16_t i = 0; i <= d[a]; ++i) w[a][i] = deformBernstein(i, pw[a], d[a]);
        }
        float sum[3] = {0, 0, 0};
        for (int16_t k = 0; k <= d[2]; ++k)
            for (int16_t j = 0; j <= d[1]; ++j) {
                const float wkj = w[2][k] * w[1][j];
                const float* row = pts + 3 * (first + j * stride[1] + k * stride[2]);
                for (int16_t i = 0; i <= d[0]; ++i) {
                    const float wt = wkj * w[0][i];
                    const float* p = row + 3 * i * stride[0];
                    sum[0] += wt * p[0];
                    sum[1] += wt * p[1];
                    sum[2] += wt * p[2];
                }
            }
        out[0] = sum[0];
        out[1] = sum[1];
        out[2] = sum[2];
    }
};

// Degrees and strides of a pass; false when the grid does not match the
// floors and subdivisions.
bool setUp(const Lattice* lat, Evaluator* e) {
    uint64_t n[3];
    for (int a = 0; a < 3; ++a) {
        // The limit of 3 also protects the evaluator, whose power and weight arrays hold four
        // entries per axis.
        if (lat->floors[a] < 1 || lat->subdiv[a] < 1 || lat->subdiv[a] > 3) return false;
        e->F[a] = lat->floors[a];
        e->d[a] = lat->subdiv[a];
        n[a] = uint64_t(lat->floors[a]) * uint64_t(lat->subdiv[a]);
    }
    // Floors 2, 1, 1 with subdivisions 3, 3, 1 need 7 * 4 * 2 = 56 points and give strides 1, 7,
    // 28. This equality keeps the indices formed by the evaluator below pointCount; the 64-bit
    // products keep the comparison from wrapping.
    if ((n[0] + 1) * (n[1] + 1) * (n[2] + 1) != lat->pointCount || !lat->points) return false;
    e->stride[0] = 1;
    e->stride[1] = uint32_t(n[0] + 1);
    e->stride[2] = uint32_t((n[0] + 1) * (n[1] + 1));
    // Linear mode blends floor corners alone, stepping over the inner points: strides 1, 7, 28
    // with degrees 3, 3, 1 become 3, 21, 28 with degree 1.
    if (lat->latticeFlags & kLatticeLinear)
        for (int a = 0; a < 3; ++a) {
            e->stride[a] *= uint32_t(e->d[a]);
            e->d[a] = 1;
        }
    return true;
}

// The store is used without a null test, because the pass that calls this has already returned
// when there is none. Clearing the flags invalidates the box and normals computed from the old
// vertices.
void markMoved(void* object, const DeformLink* link) {
    void* flags = nodeFindChild(object, kClassDeformFlags);
    if (flags && !keptIsNode(flags)) static_cast<DeformFlags*>(flags)->flags |= kDeformFlagsSubdivStale;
    DeformVertexStore* s = deformFindVertexStore(object);
    const uint16_t c = nodeGetClassId(link);
    s->flags |= c == kClassDeformLinkOwn      ? kStoreMovedOwn
                : c == kClassDeformLinkParent ? kStoreMovedParent
                                              : kStoreMovedShared;
    nodeHeader(object)->flags &= ~(kNodeBoxValid | kNodeNormalsValid | 0x1000u);
}

struct TreeOp {
    Lattice* lat;
    int32_t (*fn)(void* object, Lattice* lat);
};

int32_t visit(void* node, void* arg) {
    const TreeOp* op = static_cast<TreeOp*>(arg);
    // This filter lets the callbacks below use the result of deformFindLink without testing it. A
    // callback run by other means has to test for itself.
    if (!polyhIsMesh(node) || !deformFindLink(node, op->lat)) return 0;
    return op->fn(node, op->lat);
}

int32_t overTree(void* tree, Lattice* lat, int32_t (*fn)(void*, Lattice*)) {
    TreeOp op = {lat, fn};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = visit;
    req.argument = &op;
    req.mode = kWalkAll;
    return treeWalk(tree, &req);
}

int32_t freeMarks(void* object, Lattice* lat) {
    DeformLink* l = deformFindLink(object, lat);
    memFree(l->marks);
    memFree(l->drawEdges);
    l->marks = nullptr;
    l->drawEdges = nullptr;
    return 0;
}

// Marks of 255 mean unaffected, so a pass that honours them then moves nothing. Freeing the marks
// instead hands the choice back to the band test.
int32_t clearMarks(void* object, Lattice* lat) {
    DeformLink* l = deformFindLink(object, lat);
    if (l->marks) std::memset(l->marks, 255, l->vertexCount);
    memFree(l->drawEdges);
    l->drawEdges = nullptr;
    return 0;
}

template <class T>
bool grow(T** p, size_t count) {
    // On failure the old block stays in place and remains owned by the link. A null result for a
    // count of zero is accepted.
    void* q = memRealloc(*p, count * sizeof(T));
    if (!q && count) return false;
    *p = static_cast<T*>(q);
    return true;
}

// Marks 0 for the vertices whose coordinates lie in the record's scope on
// the axes of the mask (bit 1 S, 2 T, 4 U).
int32_t markScope(void* object, Lattice* lat, uint8_t axes) {
    DeformLink* l = deformFindLink(object, lat);
    auto* rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    if (!l || !rec || !l->local) return 0;
    // The scope covers the floors touching the record's point, widened by 0.01 of a floor. With 2
    // floors of 3 subdivisions, index 0 gives -0.005 to 0.505, the first floor, and index 3 gives
    // -0.005 to 1.005, both floors. Integer division does the rounding.
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const int32_t r = rec->gridIndex[a], d = lat->subdiv[a] > 0 ? lat->subdiv[a] : 1;
        const float F = float(lat->floors[a] > 0 ? lat->floors[a] : 1);
        lo[a] = (float((r - 1) / d) - 0.01f) / F;
        hi[a] = (float((r + d) / d) + 0.01f) / F;
    }
    memFree(l->drawEdges);
    l->drawEdges = nullptr;
    // Marks that already exist are not reset, so successive scopes add up until the marks are
    // cleared or freed.
    if (!l->marks) {
        l->marks = static_cast<uint8_t*>(memAlloc(l->vertexCount ? l->vertexCount : 1));
        if (!l->marks) return -1;
        std::memset(l->marks, 255, l->vertexCount);
    }
    for (uint32_t v = 0; v < l->vertexCount; ++v) {
        const float* c = l->local + 3 * v;
        bool in = true;
        for (int a = 0; a < 3 && in; ++a)
            if (axes & (1 << a)) in = c[a] >= lo[a] && c[a] <= hi[a];
        if (in) l->marks[v] = 0;
    }
    return 0;
}

// The order matters: the pass needs the coordinates and skips a link that is not pending.
void refreshOne(void* object, Lattice* lat) {
    (void)deformComputeLocalCoordsTree(object, lat);
    deformMarkLinksPendingTree(object, lat);
    deformApplyTree(object, lat);
}
}  // namespace

// The caller provides room for d + 1 values.
void deformPowers(float* out, float x, int16_t d) {
    out[0] = 1;
    for (int16_t n = 1; n <= d; ++n) out[n] = out[n - 1] * x;
}

// These are the Bernstein polynomials expanded in powers. For degree 3 at x = 0.5 the weights are
// 0.125, 0.375, 0.375 and 0.125. They sum to 1 for fractions outside 0 to 1 too, which is what
// makes extrapolation in the band work.
float deformBernstein(int16_t i, const float* p, int16_t d) {
    switch (d) {
        case 3:
            switch (i) {
                case 0:
                    return 1 - 3 * p[1] + 3 * p[2] - p[3];
                case 1:
                    return 3 * p[1] - 6 * p[2] + 3 * p[3];
                case 2:
                    return 3 * p[2] - 3 * p[3];
                default:
                    return p[3];
            }
        case 2:
            switch (i) {
                case 0:
                    return 1 - 2 * p[1] + p[2];
                case 1:
                    return 2 * p[1] - 2 * p[2];
                default:
                    return p[2];
            }
        default:
            return i == 0 ? 1 - p[1] : p[1];
    }
}

int32_t deformComputeLocalCoords(void* object, Lattice* lat) {
    DeformLink* l = deformFindLink(object, lat);
    if (!l) return 0;
    // A deferred link keeps its coordinates as they are and is merely queued for the next pass.
    if (l->linkFlags & kLinkDeferred) {
        l->linkFlags |= kLinkPending;
        return 0;
    }
    Polyhedron* p = static_cast<Polyhedron*>(object);
    const uint32_t n = p->vertexCount;
    const bool patch = lat->latticeFlags & kLatticeSurfacePatch;
    uint32_t start = 0;
    // Dropping the arrays forces a full computation from vertex 0 with the lattice's present rest
    // frame.
    if (l->linkFlags & kLinkStale) {
        memFree(l->local);
        memFree(l->marks);
        l->local = nullptr;
        l->marks = nullptr;
        l->vertexCount = 0;
    } else if (l->linkFlags & kLinkAppended) {
        // Vertices added at the end get coordinates without touching the earlier ones: going from
        // 100 to 120 computes 100 to 119. If the count did not grow, trimming the link's count is
        // enough.
        if (n <= l->vertexCount) {
            l->vertexCount = n;
            l->linkFlags &= ~kLinkAppended;
            return 0;
        }
        if (!grow(&l->local, size_t(n) * 3) || (patch && !grow(&l->marks, n))) return errNoMemory;
        start = l->vertexCount;
    } else if (l->local) {
        return 0;
    }
    if (!l->local && !(l->local = static_cast<float*>(memAlloc(size_t(n) * 3 * sizeof(float)))) &&
        n)
        return errNoMemory;
    if (patch && !l->marks && !(l->marks = static_cast<uint8_t*>(memAlloc(n))) && n)
        return errNoMemory;
    // The flags fall after the allocations, so a return for lack of memory leaves them set and a
    // later call tries again.
    l->linkFlags &= ~(0x01 | kLinkDeferred | kLinkStale | kLinkAppended);
    l->vertexCount = n;

    // Local copies are transformed, which leaves the lattice's own rest frame untouched. The
    // centre is moved as a point, while the axes are directions and take no translation.
    float x0[3], s[3], t[3], u[3];
    std::memcpy(x0, lat->x0, sizeof x0);
    std::memcpy(s, lat->s, sizeof s);
    std::memcpy(t, lat->t, sizeof t);
    std::memcpy(u, lat->u, sizeof u);
    if (!sharesSpace(object, lat)) {
        Mx34 m;
        latticeToObject(object, lat, &m);
        mxTransformPoint3f(x0, x0, &m);
        mxRotateVec3f(s, s, &m);
        mxRotateVec3f(t, t, &m);
        mxRotateVec3f(u, u, &m);
    }
    float A[3], B[3], C[3];
    // Each cross product is perpendicular to the two other axes, so the quotients below separate
    // s, t and u even when the axes are not at right angles.
    mxXProdVec3f(t, u, A);
    mxXProdVec3f(u, s, B);
    mxXProdVec3f(s, t, C);
    const float dS = mxDProdVec3f(A, s), dT = mxDProdVec3f(B, t), dU = mxDProdVec3f(C, u);
    if (dS == 0 || dT == 0 || dU == 0) return -1;

    // The rest shape: the saved undeformed vertices where they match.
    const DeformVertexStore* store = deformFindVertexStore(object);
    // The polyhedron's current vertices may already be deformed; coordinates taken from them would
    // add one deformation to another.
    const float* rest =
        store && store->vertices && store->vertexCount == n ? store->vertices : p->vertices;
    for (uint32_t v = start; v < n; ++v) {
        float d[3];
        mxSubVecInto3f(rest + 3 * v, x0, d);
        float* c = l->local + 3 * v;
        // x0 is the middle of the box and the axes are full edge lengths. For a rectangular box
        // with s = (10, 0, 0), an offset of -5 along x gives 0, no offset gives 0.5, and +5 gives
        // 1.
        c[0] = mxDProdVec3f(A, d) / dS + 0.5f;
        c[1] = mxDProdVec3f(B, d) / dT + 0.5f;
        c[2] = mxDProdVec3f(C, d) / dU + 0.5f;
        if (patch) l->marks[v] = inBand(c) ? 0 : 255;
    }
    for (int a = 0; a < 3; ++a) l->floors[a] = uint16_t(lat->floors[a]);
    return 0;
}

int32_t deformApplyLattice(void* object, Lattice* lat) {
    DeformLink* l = deformFindLink(object, lat);
    if (!l || !(l->linkFlags & kLinkPending)) return 0;
    // The flag is dropped before the remaining checks, so a pass that ends early is not repeated
    // until the link is marked pending again.
    l->linkFlags &= ~kLinkPending;
    DeformVertexStore* store = deformFindVertexStore(object);
    if (!store || !l->local) return 0;
    Evaluator e;
    if (!setUp(lat, &e)) return -1;
    const bool own = sharesSpace(object, lat);
    float* copy = nullptr;
    e.pts = lat->points;
    if (!own) {
        // The control points are brought into the object's space once, so that results can be
        // written straight to its vertices. The evaluator points into this scratch block, which
        // must outlive the vertex loop.
        copy = static_cast<float*>(scratchAlloc(size_t(lat->pointCount) * 3 * sizeof(float)));
        if (!copy) return errNoMemory;
        Mx34 m;
        latticeToObject(object, lat, &m);
        for (uint32_t i = 0; i < lat->pointCount; ++i)
            mxTransformPoint3f(lat->points + 3 * i, copy + 3 * i, &m);
        e.pts = copy;
    }
    // The store's ignore flag lasts for one pass and is cleared just below. When marks are
    // ignored, the band test alone selects the vertices.
    const bool useMarks =
        l->marks && !(svGet(kStateAnimOptions) & 0xC000) && !(store->flags & kStoreIgnoreMarks);
    store->flags &= ~kStoreIgnoreMarks;
    Polyhedron* p = static_cast<Polyhedron*>(object);
    const uint32_t n = l->vertexCount < p->vertexCount ? l->vertexCount : p->vertexCount;
    uint32_t moved = 0;
    for (uint32_t v = 0; v < n; ++v) {
        const float* c = l->local + 3 * v;
        if (useMarks ? l->marks[v] == 255 : !inBand(c)) continue;
        e.at(c, p->vertices + 3 * v);
        ++moved;
    }
    if (lat->latticeFlags & kLatticeSurfacePatch) {
        // The handle point belongs to the lattice, so it is evaluated from the untransformed
        // points. It is the middle of the patch in S and T, at the top of U.
        Evaluator own2 = e;
        own2.pts = lat->points;
        const float top[3] = {0.5f, 0.5f, 1.0f};
        own2.at(top, lat->handlePoint);
    }
    scratchFree(copy);
    // With no vertex written, the box and normals stay valid.
    if (moved) markMoved(object, l);
    return 0;
}

int32_t deformBuildDrawEdges(void* object, Lattice* lat) {
    DeformLink* l = deformFindLink(object, lat);
    if (!l || !l->marks || l->drawEdges) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(object);
    const uint32_t len = p->edgeStripLength;
    if (!p->edgeStrips || len == 0) return 0;
    int32_t* out = static_cast<int32_t*>(memAlloc(size_t(len) * sizeof(int32_t)));
    if (!out) return -1;
    const uint32_t n = l->vertexCount;
    uint32_t unaffected = 0;
    // Counting stops at three. With fewer unaffected vertices than that, filtering is skipped and
    // the strips are copied whole.
    for (uint32_t v = 0; v < n && unaffected < 3; ++v) unaffected += l->marks[v] != 0;
    uint32_t w = 0;
    if (unaffected < 3) {
        std::memcpy(out, p->edgeStrips, size_t(len) * sizeof(int32_t));
        w = len;
    } else {
        int32_t prev = -1;        // the previous valid vertex of the input strip
        uint32_t stripStart = 0;  // where the output strip began
        uint32_t skipped = 0;     // unaffected vertices in a row
        for (uint32_t i = 0; i < len && w < len; ++i) {
            const int32_t x = p->edgeStrips[i];
            if (x < 0) {
                // A terminator is copied only after some output, so a strip without affected
                // vertices leaves no empty run.
                if (w > stripStart) out[w++] = x;
                stripStart = w;
                prev = -1;
                skipped = 0;
                if (x == -1) break;
                continue;
            }
            if (uint32_t(x) >= n) continue;
            const bool affected = l->marks[x] == 0;
            if (affected) {
                // An affected vertex also brings its unaffected neighbours, so edges leading out
                // of the region are drawn. Strip 1 2 3 4 5 with only 3 affected becomes 2 3 4.
                // With 3 and 7 affected, strip 3 4 5 6 7 becomes 3 4, a break, then 6 7.
                if (prev >= 0 && l->marks[prev] != 0) {
                    if (w > stripStart && skipped >= 2 && w < len) out[w++] = -2;
                    if (w < len) out[w++] = prev;
                }
                if (w < len) out[w++] = x;
                skipped = 0;
            } else {
                if (prev >= 0 && l->marks[prev] == 0 && w < len) {
                    out[w++] = x;
                    skipped = 0;
                } else {
                    ++skipped;
                }
            }
            prev = x;
        }
    }
    if (w == 0) {
        memFree(out);
        return 0;
    }
    // If the last strips gave no output, the list still ends in -2; this turns 2 3 -2 into 2 3 -1.
    out[w - 1] = -1;
    l->drawEdges = out;
    return 0;
}

int32_t deformComputeLocalCoordsTree(void* tree, Lattice* lat) {
    return overTree(tree, lat, deformComputeLocalCoords);
}

// This only sets the flag; the next coordinate computation acts on it.
void deformMarkLinksStaleTree(void* tree, Lattice* lat) {
    (void)overTree(tree, lat, [](void* o, Lattice* l) {
        deformFindLink(o, l)->linkFlags |= kLinkStale;
        return 0;
    });
}

void deformMarkLinksPendingTree(void* tree, Lattice* lat) {
    (void)overTree(tree, lat, [](void* o, Lattice* l) {
        deformFindLink(o, l)->linkFlags |= kLinkPending;
        return 0;
    });
}

void deformMarkLinksDirty(void* root, void* lattice) {
    if (!root || !lattice) return;
    deformMarkLinksPendingTree(root, static_cast<Lattice*>(lattice));
}

void deformApplyTree(void* tree, Lattice* lat) {
    (void)overTree(tree, lat, [](void* o, Lattice* l) {
        (void)deformApplyLattice(o, l);
        // Returning 0 keeps one polyhedron's failed pass from being reported to the walk.
        return 0;
    });
}

int32_t deformBuildDrawEdgesTree(void* tree, Lattice* lat) {
    (void)overTree(tree, lat, [](void* o, Lattice* l) {
        (void)deformBuildDrawEdges(o, l);
        return 0;
    });
    return 0;
}

int32_t deformFreeLinkMarksTree(void* tree, Lattice* lat) {
    return overTree(tree, lat, freeMarks);
}

void deformClearLinkMarksTree(void* tree, Lattice* lat) {
    (void)overTree(tree, lat, clearMarks);
}

int32_t deformMarkRecordScope(void* object, Lattice* lat) {
    return markScope(object, lat, 7);
}

int32_t deformMarkRecordScopeAxis(void* object, Lattice* lat) {
    auto* rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    if (!rec) return 0;
    // The plane modes 1, 2 and 4 have the same values as the axis bits of the mask; other modes
    // test the three axes together.
    const uint8_t m = rec->planeMode;
    return markScope(object, lat, m == 1 ? 1 : m == 2 ? 2 : m == 4 ? 4 : 7);
}

void deformMarkRecordScopeTree(void* tree, Lattice* lat) {
    auto* rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    if (!rec) return;
    (void)overTree(tree, lat, rec->planeMode ? deformMarkRecordScopeAxis : deformMarkRecordScope);
}

int32_t deformRefreshLattice(Lattice* lat) {
    deformForEachLinkedObject(refreshOne, lat);
    return 0;
}
