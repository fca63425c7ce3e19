// Cut traces, their count and preview, and cut-path insertion; see
// cutpath.h.
//
// A trace gives every crossed face an ordered run of crossing records.
// Vertices are classed once against the plane (on it within 1e-5, else on
// one side), so both faces of an edge agree on what the edge does; a point
// inside an edge is computed from the edge's lower-numbered end, so both
// faces hold the same point. A vertex, or a run of vertices lying in the
// plane, whose neighbours along the loop are on one side only touches the
// face and is left out; a face that is only touched counts as grazed. The
// records of a face are ordered along the cut line.
#include "core/model/pedit/cutpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// Distance from the plane, in model units, within which a vertex counts as on it. sideOf scales it
// by the normal's length, so the normal passed in need not be a unit vector.
constexpr float kOnPlane = 1e-5f;
constexpr float kSamePoint = 1e-5f;

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross3(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

const float* pos(const Polyhedron* p, uint32_t v) {
    return p->vertices + 3 * size_t{v};
}

// Both tests are needed: a crossing inside an edge also has vertex -1, and a crossing at a vertex
// also names an edge.
bool isEmpty(const CutCrossing& c) {
    return c.edge == kMeshNone && c.vertex == -1;
}

// The fill sets the link bits in flags as well, so a cleared record reads as linked on both sides;
// test isEmpty before trusting its flags.
void clearRecord(CutCrossing* c) {
    std::memset(c, 0xFF, sizeof *c);
}

// An outline has outer 0 and stands for its own face; a hole names its outline there. Loop numbers
// start at 1, which leaves 0 free to mean none.
uint32_t faceOf(const Polyhedron* p, uint32_t loop) {
    uint32_t o = meshLoops(p)[loop].outer;
    return o ? o : loop;
}

template <class F>
void forLoop(const Polyhedron* p, uint32_t loop, F fn) {
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t first = meshLoops(p)[loop].first;
    if (first == kMeshNone) return;
    // The guard ends the walk when the next links never lead back to first, so a damaged loop
    // cannot hang the caller.
    uint32_t h = first, guard = 0;
    do {
        fn(h);
        h = he[h].next;
    } while (h != first && ++guard <= p->mesh.halfEdgeCount);
}

// The loops of a face: the outline, then its holes.
template <class F>
void forFaceLoops(const Polyhedron* p, uint32_t face, F fn) {
    const MeshLoop* lp = meshLoops(p);
    uint32_t guard = 0;
    // Holes hang on the outline's next link and 0 ends the list. Numbers above loopCount end it
    // too, which cutInsertPath relies on when it lowers loopCount for a while.
    for (uint32_t k = face; k != 0 && k <= p->mesh.loopCount && guard++ <= p->mesh.loopCount;
         k = (k == face ? lp[face].next : lp[k].next))
        fn(k);
}

// Traces one plane through one or more faces. The side cache is shared by all faces of the trace,
// while grazed and wholeFaces are summed up for the return value of cutTracePlane. The side vector
// must be filled with 2 before the first face is traced.
struct Tracer {
    PeditOpContext* ctx;
    const Polyhedron* p;
    const float* n;
    float d;
    float nlen;
    std::vector<int8_t> side;  // per vertex: -1, 0 on the plane, 1
    bool grazed = false;
    int32_t wholeFaces = 0;

    int8_t sideOf(uint32_t v) {
        int8_t& s = side[v];
        // 2 marks a vertex that is not classed yet. The stored class is reused from then on, so
        // rounding cannot give two faces different answers for a shared vertex.
        if (s == 2) {
            const float r = dot3(n, pos(p, v)) - d;
            s = std::fabs(r) < kOnPlane * nlen ? 0 : (r > 0 ? 1 : -1);
        }
        return s;
    }

    // The crossing point on edge (a, b), from its lower-numbered end.
    void edgePoint(uint32_t a, uint32_t b, float* out) {
        if (b < a) std::swap(a, b);
        const float* A = pos(p, a);
        const float* B = pos(p, b);
        const float da = dot3(n, A) - d, db = dot3(n, B) - d;
        // The signed distances give the fraction along the edge: da = 3 and db = -1 give t = 3 /
        // 4, three quarters of the way to B. The divisor cannot be zero here, because traceLoop
        // asks for a point only when the ends lie on opposite sides, both outside the tolerance.
        const float t = da / (da - db);
        for (int k = 0; k < 3; ++k) out[k] = A[k] + t * (B[k] - A[k]);
    }

    // The records of one loop, appended to recs in walk order.
    void traceLoop(uint32_t loop, std::vector<CutCrossing>& recs) {
        std::vector<uint32_t> hs;
        forLoop(p, loop, [&](uint32_t h) { hs.push_back(h); });
        const size_t m = hs.size();
        if (m == 0) return;
        const HalfEdge* he = meshHalfEdges(p);
        // Starting at an off-plane vertex keeps a run of in-plane vertices from being cut in two
        // by the start of the walk. Each run is then entered once, from the off-plane vertex
        // before it.
        size_t off = m;
        for (size_t i = 0; i < m; ++i)
            if (sideOf(he[hs[i]].origin) != 0) {
                off = i;
                break;
            }
        if (off == m) return;  // the whole loop lies in the plane: handled by the caller
        // Walk from an off-plane vertex once round.
        for (size_t k = 0; k < m; ++k) {
            const size_t i = (off + k) % m;
            const uint32_t h = hs[i];
            const uint32_t v = he[h].origin;
            const uint32_t w = he[he[h].next].origin;
            const int8_t sv = sideOf(v), sw = sideOf(w);
            // The plane passes strictly between the two ends. A four-sided loop with sides 1, 1,
            // -1, -1 gets two records here, from its second and fourth edges.
            if (sv != 0 && sw != 0 && sv != sw) {
                CutCrossing c{he[h].edge, -1, 0, {0, 0, 0}};
                edgePoint(v, w, c.point);
                recs.push_back(c);
                continue;
            }
            // A half-edge that starts in the plane matches neither test: its origin was dealt with
            // when the run holding it was entered.
            if (sv != 0 && sw == 0) {
                // A run in the plane starts at w: find where it ends.
                size_t j = (i + 1) % m;
                std::vector<size_t> run;
                // This ends because the loop has at least one off-plane vertex. That may be the
                // vertex the run was entered from, as in a triangle with one edge in the plane;
                // after then equals sv and the face counts as grazed.
                while (sideOf(he[hs[j]].origin) == 0) {
                    run.push_back(j);
                    j = (j + 1) % m;
                }
                const int8_t after = sideOf(he[hs[j]].origin);
                if (after == sv) {
                    grazed = true;  // touches the face only
                    continue;
                }
                // With sides 1, 0, 0, -1 both middle vertices get a record, and cutCountPath later
                // finds the edge between them as a boundary step.
                for (size_t r : run) {
                    const uint32_t hr = hs[r];
                    // The record names the edge that leaves the vertex in this loop. A half-edge
                    // thus yields at most one record, either for its inside or for its origin,
                    // which is what the capacity in cutContextAlloc rests on.
                    CutCrossing c{he[hr].edge, static_cast<int32_t>(he[hr].origin), 0, {0, 0, 0}};
                    std::memcpy(c.point, pos(p, he[hr].origin), sizeof c.point);
                    recs.push_back(c);
                }
            }
        }
    }

    // One face: its records at the end of the array, or a whole-face range.
    bool traceFace(uint32_t face) {
        CutLoopRange& range = ctx->ranges[face];
        range.first = static_cast<uint32_t>(ctx->crossingCount);
        range.count = 0;
        bool allInPlane = true;
        forFaceLoops(p, face, [&](uint32_t k) {
            forLoop(p, k, [&](uint32_t h) {
                if (sideOf(meshHalfEdges(p)[h].origin) != 0) allInPlane = false;
            });
        });
        if (allInPlane) {
            float fn[3], c[3];
            const float len = meshLoopNormal(p, face, fn, c);
            float x[3];
            cross3(n, fn, x);
            // The cross product shrinks as the two normals become parallel. A face with all its
            // vertices within tolerance but a clearly tilted normal is not taken as whole and
            // keeps an empty range; one with hardly any normal is taken.
            if (len < 1e-5f || std::sqrt(dot3(x, x)) < 0.01f * nlen) {
                range.count = kCutWholeFace;
                ++wholeFaces;
            }
            return true;
        }
        std::vector<CutCrossing> recs;
        forFaceLoops(p, face, [&](uint32_t k) {
            const size_t before = recs.size();
            traceLoop(k, recs);
            // A vertex crossed from two loops of the face keeps one record.
            for (size_t i = before; i < recs.size(); ++i) {
                if (recs[i].vertex < 0) continue;
                for (size_t j = 0; j < before; ++j)
                    if (recs[j].vertex == recs[i].vertex) {
                        // From here on edge is a sum of edge numbers and no longer an index.
                        // Nothing looks it up, because code that meets such a record goes by its
                        // vertex, and cutCountPath takes any pair with this flag as a boundary
                        // step.
                        recs[j].edge += recs[i].edge;
                        recs[j].flags |= kCutEdgeSum;
                        // Stepping i back makes the loop look at the record that slides into this
                        // place. It cannot wrap below zero, since a match needs before to be at
                        // least 1 and i starts there.
                        recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(i--));
                        break;
                    }
            }
        });
        if (recs.empty()) return true;
        // Order along the cut line of this face.
        float fn[3], u[3];
        (void)meshLoopNormal(p, face, fn, nullptr);
        // The cross product of the two normals runs along the line where plane and face meet, so
        // sorting by the projection on it makes neighbours in the array neighbours on the cut. If
        // it is almost zero there is no usable direction and the walk order stays.
        cross3(n, fn, u);
        if (dot3(u, u) > 1e-12f)
            std::stable_sort(recs.begin(), recs.end(), [&](const CutCrossing& a, const CutCrossing& b) {
                return dot3(a.point, u) < dot3(b.point, u);
            });
        // The room is checked before anything is copied, so a face is stored whole or not at all.
        // Records of faces traced earlier stay in the context when this fails.
        if (ctx->crossingCount + static_cast<int32_t>(recs.size()) > ctx->crossingCapacity)
            return false;
        std::memcpy(ctx->crossings + ctx->crossingCount, recs.data(),
                    recs.size() * sizeof(CutCrossing));
        ctx->crossingCount += static_cast<int32_t>(recs.size());
        range.count = static_cast<int32_t>(recs.size());
        ++ctx->crossedFaces;
        return true;
    }
};

// Makes the context ready for a new trace: all records empty, all ranges with count 0. The ranges
// block has one entry more than there are loops, because it is indexed by loop number from 1.
void resetTrace(PeditOpContext* ctx, const Polyhedron* p) {
    std::memset(ctx->crossings, 0xFF, size_t(ctx->crossingCapacity) * sizeof(CutCrossing));
    std::memset(ctx->ranges, 0, (size_t{p->mesh.loopCount} + 1) * sizeof(CutLoopRange));
    ctx->crossingCount = 0;
    ctx->crossedFaces = 0;
}
}  // namespace

// Allocates the records and ranges that ctx then owns until cutContextFree. The pointers are
// overwritten without a look at their old values, so arrays from an earlier call must be freed
// first. Returns 0, or -1 with both arrays released.
int32_t cutContextAlloc(PeditOpContext* ctx, PeditRecord* rec, int32_t wholeObject) {
    Polyhedron* p = rec->polyh;
    ctx->record = rec;
    // Two records per edge are enough for the whole object, as an edge has two half-edges and each
    // gives one record at most. Otherwise there is room for two, and a face crossed more often
    // makes cutTracePlane return 0.
    const uint32_t n = wholeObject ? 2 * p->mesh.edgeCount : 2;
    ctx->crossings = static_cast<CutCrossing*>(memAlloc(size_t{n ? n : 1} * sizeof(CutCrossing)));
    ctx->ranges = static_cast<CutLoopRange*>(
        memCalloc((size_t{p->mesh.loopCount} + 1) * sizeof(CutLoopRange) + 8));
    if (!ctx->crossings || !ctx->ranges) {
        cutContextFree(ctx);
        return -1;
    }
    std::memset(ctx->crossings, 0xFF, size_t{n} * sizeof(CutCrossing));
    ctx->crossingCapacity = static_cast<int32_t>(n);
    ctx->crossingCount = 0;
    return 0;
}

void cutContextFree(PeditOpContext* ctx) {
    memFreeAndClear(&ctx->crossings);
    memFreeAndClear(&ctx->ranges);
    ctx->crossingCapacity = ctx->crossingCount = 0;
}

// Traces the face that holds loop, or the whole object when loop is 0. Returns the number of
// records plus the number of faces lying in the plane, so six crossings and one such face give 7;
// 0 means no cut or not enough room. The plane is the set of points whose dot product with normal
// equals d.
int32_t cutTracePlane(PeditOpContext* ctx, uint32_t loop, const float* normal, float d) {
    const Polyhedron* p = ctx->record->polyh;
    resetTrace(ctx, p);
    Tracer t{ctx, p, normal, d, std::sqrt(dot3(normal, normal)), {}};
    // A zero normal has no sides, and every class and crossing would be meaningless.
    if (t.nlen < 1e-12f) return 0;
    t.side.assign(p->mesh.vertexLinkCount, 2);
    const MeshLoop* lp = meshLoops(p);
    if (loop > 0) {
        if (!t.traceFace(faceOf(p, loop))) return 0;
    } else {
        // Holes are skipped as starting points because traceFace reaches them through their
        // outline; tracing them here would record them twice.
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
            if (lp[l].first != kMeshNone && lp[l].outer == 0 && !t.traceFace(l)) return 0;
    }
    if (ctx->crossingCount == 0 && t.wholeFaces == 0) return 0;
    // One face that is touched and has fewer than two records offers no line to cut along.
    if (loop > 0 && t.grazed && ctx->crossingCount < 2 && t.wholeFaces == 0) return 0;
    return ctx->crossingCount + t.wholeFaces;
}

// Fills in by hand the trace of one existing edge between its vertices a and b. cutCountPath then
// finds that edge between the two records and counts one boundary step, with no face split.
int32_t cutTraceSegment(PeditOpContext* ctx, uint32_t edge, uint32_t a, uint32_t b) {
    Polyhedron* p = ctx->record->polyh;
    resetTrace(ctx, p);
    // Of the two faces at the edge only the one at half[0] gets the records, so the step is not
    // counted a second time from the other side.
    const uint32_t h = meshEdges(p)[edge].half[0];
    const uint32_t face = faceOf(p, meshHalfEdges(p)[h].loop);
    if (ctx->crossingCapacity < 2) return 0;
    CutCrossing* c = ctx->crossings;
    c[0] = {edge, static_cast<int32_t>(a), 0, {0, 0, 0}};
    c[1] = {edge, static_cast<int32_t>(b), 0, {0, 0, 0}};
    std::memcpy(c[0].point, pos(p, a), sizeof c[0].point);
    std::memcpy(c[1].point, pos(p, b), sizeof c[1].point);
    ctx->ranges[face] = {0, 2};
    ctx->crossingCount = 2;
    ctx->crossedFaces = 1;
    return 2;
}

// Narrows a face's records to those from vertex a to the other end, which is vertex b, or the
// crossing on edge when b is negative. Returns the new count, or 0 with nothing changed when an
// end is not found. Other ranges are not moved although crossingCount shrinks, so the trace should
// hold this face alone.
int32_t cutTrimToSegment(PeditOpContext* ctx, uint32_t a, int32_t b, uint32_t edge, uint32_t loop) {
    const Polyhedron* p = ctx->record->polyh;
    CutLoopRange& r = ctx->ranges[faceOf(p, loop)];
    if (r.count <= 0) return 0;
    int32_t ia = -1, ib = -1;
    for (int32_t i = 0; i < r.count; ++i) {
        const CutCrossing& c = ctx->crossings[r.first + i];
        if (c.vertex == static_cast<int32_t>(a) && ia < 0) ia = i;
        if (b >= 0 ? c.vertex == b : (c.vertex < 0 && c.edge == edge)) ib = i;
    }
    if (ia < 0 || ib < 0 || ia == ib) return 0;
    // The ends may come in either order along the cut. With five records and ends at 1 and 3,
    // records 0 and 4 are cleared, 1 to 3 move to the front, slot 3 is cleared, count becomes 3
    // and crossingCount falls by 2.
    const int32_t lo = std::min(ia, ib), hi = std::max(ia, ib);
    for (int32_t i = 0; i < r.count; ++i)
        if (i < lo || i > hi) clearRecord(&ctx->crossings[r.first + i]);
    const int32_t cutEnd = r.count - 1 - hi;
    // Keep the run at the front of the range.
    if (lo > 0)
        std::memmove(ctx->crossings + r.first, ctx->crossings + r.first + lo,
                     size_t(hi - lo + 1) * sizeof(CutCrossing));
    // The move leaves old copies behind the kept run; left alone, they would look like real
    // crossings.
    for (int32_t i = hi - lo + 1; i <= hi; ++i) clearRecord(&ctx->crossings[r.first + i]);
    r.count = hi - lo + 1;
    ctx->crossingCount -= cutEnd + lo;
    return r.count;
}

// Links neighbouring records within each face and counts what the insertion will have to make. It
// must run after the trace and before cutBuildPreview or cutInsertPath: both follow the link bits
// set here, and the insertion reserves room from edgeSplits and faceSplits.
int32_t cutCountPath(PeditOpContext* ctx, uint32_t kind) {
    Polyhedron* p = ctx->record->polyh;
    const MeshLoop* lp = meshLoops(p);
    const uint32_t k = kind & kVgroupKindMask;
    const bool planeLike = k == kVgroupPlane || k == kVgroupFace || k == kVgroupHole;
    ctx->faceSplits = ctx->boundarySteps = ctx->pathVertices = ctx->edgeSplits = 0;
    std::vector<uint8_t> edgeSeen(p->mesh.edgeCount, 0), vertexSeen(p->mesh.vertexLinkCount, 0);
    int32_t wholeCorners = 0;
    for (uint32_t f = 1; f <= p->mesh.loopCount; ++f) {
        CutLoopRange& r = ctx->ranges[f];
        if (r.count < 0) {
            forFaceLoops(p, f, [&](uint32_t l) {
                if (r.count == kCutWholeLoop && l != f) return;
                // Corners are counted per face, so two whole quads that share an edge add 8
                // although they have six corners between them.
                wholeCorners += static_cast<int32_t>(meshLoopLength(p, l));
            });
            continue;
        }
        if (r.count == 0 || lp[f].first == kMeshNone) continue;
        CutCrossing* c = ctx->crossings + r.first;
        // Links from an earlier count are dropped, so the function can run again on the same
        // trace; the sum mark comes from the trace and has to survive.
        for (int32_t i = 0; i < r.count; ++i) c[i].flags &= kCutEdgeSum;
        float fn[3];
        (void)meshFaceNormalOfLoop(p, f, fn, nullptr);
        bool steps = false, splits = false;
        for (int32_t i = 0; i + 1 < r.count; ++i) {
            CutCrossing& a = c[i];
            CutCrossing& b = c[i + 1];
            // Two crossed vertices that already share an edge need no new one: the cut runs along
            // that edge.
            const bool boundary =
                (a.flags & kCutEdgeSum) || (b.flags & kCutEdgeSum) ||
                (a.vertex >= 0 && b.vertex >= 0 && meshFindEdge(p, a.vertex, b.vertex) >= 0);
            if (boundary) {
                ++ctx->boundarySteps;
                steps = true;
            } else {
                float mid[3];
                for (int q = 0; q < 3; ++q) mid[q] = 0.5f * (a.point[q] + b.point[q]);
                // Neighbours on the cut line may have empty space between them. In a U-shaped face
                // crossed at 0, 1, 2 and 3, the midpoints 0.5 and 2.5 are inside and 1.5 is in the
                // gap, so the records link as two pairs and faceSplits grows by 2.
                if (meshPointInLoop(p, mid, f, fn) != 1) continue;
                ++ctx->faceSplits;
                splits = true;
            }
            a.flags |= kCutLinkNext;
            b.flags |= kCutLinkPrev;
        }
        // A face that is both followed along an edge and split is refused. The counters in ctx
        // keep what was added up to here, so callers must go by the return value.
        if (steps && splits) return 0;
        for (int32_t i = 0; i < r.count; ++i) {
            const CutCrossing& x = c[i];
            const bool linked = x.flags & (kCutLinkNext | kCutLinkPrev);
            if (x.vertex < 0) {
                // Both faces at an edge hold a record for it, but the edge is split once and so
                // counted once.
                if (x.edge < p->mesh.edgeCount && !edgeSeen[x.edge]) {
                    edgeSeen[x.edge] = 1;
                    ++ctx->edgeSplits;
                }
            } else if ((linked || k != kVgroupPlane) && !vertexSeen[x.vertex]) {
                vertexSeen[x.vertex] = 1;
                ++ctx->pathVertices;
            }
        }
    }
    ctx->pathVertices += wholeCorners;
    // A plane cut right round a cube splits four faces and returns 5. One that only follows
    // existing edges returns 1, and one that finds nothing returns 0.
    if (planeLike)
        return ctx->faceSplits + ctx->boundarySteps + wholeCorners > 0 ? 1 + ctx->faceSplits : 0;
    if (ctx->crossingCount >= 2) return ctx->faceSplits + ctx->boundarySteps;
    return ctx->crossingCount + (wholeCorners > 0);
}

namespace {
// The walk that both the preview and the insertion make over the linked
// records: each uncleared record starts a chain that follows the links
// within a face and continues in the neighbouring face at the same vertex
// or on the same edge.
struct ChainWalk {
    PeditOpContext* ctx;
    Polyhedron* p;
    // Linked lists over record numbers, ended by -1: the head arrays are indexed by vertex or
    // edge, the next arrays by record.
    std::vector<int32_t> nextAtVertex, headVertex, nextAtEdge, headEdge;

    void index() {
        const int32_t n = ctx->crossingCount;
        headVertex.assign(p->mesh.vertexLinkCount, -1);
        headEdge.assign(p->mesh.edgeCount, -1);
        nextAtVertex.assign(size_t(n), -1);
        nextAtEdge.assign(size_t(n), -1);
        // Going backwards makes the lists run in rising record order: records 2 and 5 at vertex 7
        // give headVertex[7] = 2, then 5, then -1. A vertex record is listed under its vertex
        // alone, since its edge may be a sum.
        for (int32_t i = n - 1; i >= 0; --i) {
            const CutCrossing& c = ctx->crossings[i];
            if (isEmpty(c)) continue;
            if (c.vertex >= 0) {
                nextAtVertex[size_t(i)] = headVertex[size_t(c.vertex)];
                headVertex[size_t(c.vertex)] = i;
            } else if (c.edge < p->mesh.edgeCount) {
                nextAtEdge[size_t(i)] = headEdge[c.edge];
                headEdge[c.edge] = i;
            }
        }
    }

    static int32_t bits(const CutCrossing& c) {
        return c.flags & (kCutLinkNext | kCutLinkPrev);
    }

    // The partner of record i along one of its links, with the bits taken
    // off both; -1 when it has none.
    int32_t follow(int32_t i) {
        CutCrossing& c = ctx->crossings[i];
        int32_t j = -1;
        // Taking the bit off both ends uses the link up, so no link is walked twice and a walk
        // round a ring comes to an end. A record linked both ways is left forwards first.
        if (c.flags & kCutLinkNext) {
            j = i + 1;
            c.flags &= ~kCutLinkNext;
            ctx->crossings[j].flags &= ~kCutLinkPrev;
        } else if (c.flags & kCutLinkPrev) {
            j = i - 1;
            c.flags &= ~kCutLinkPrev;
            ctx->crossings[j].flags &= ~kCutLinkNext;
        }
        return j;
    }

    // A record of another face at the same place with exactly one link bit.
    int32_t continuation(int32_t i) {
        const CutCrossing& c = ctx->crossings[i];
        int32_t k = c.vertex >= 0 ? headVertex[size_t(c.vertex)] : headEdge[c.edge];
        for (; k >= 0; k = c.vertex >= 0 ? nextAtVertex[size_t(k)] : nextAtEdge[size_t(k)]) {
            // One remaining bit marks the end of an unwalked run in a face, where a chain can
            // enter. A record with both bits lies in the middle of a run, and one with none is
            // used up or was never linked.
            const int32_t b = bits(ctx->crossings[k]);
            if (k != i && (b == kCutLinkNext || b == kCutLinkPrev)) return k;
        }
        return -1;
    }
};

bool pointsCoincide(const float* a, const float* b) {
    float d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (a[k] - b[k]) * (a[k] - b[k]);
    return d2 < kSamePoint * kSamePoint;
}
}  // namespace

// Draws the cut without touching the mesh, by the same walk as cutInsertPath. The points and strip
// list go to the last group, replacing its old ones. Returns -1 when there is no group or no
// memory, leaving the group as it was.
int32_t cutBuildPreview(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return -1;
    const uint32_t n = static_cast<uint32_t>(ctx->crossingCount);
    // Walking uses up the link bits, which the insertion still needs, so the flags are saved here
    // and put back after the last chain.
    std::vector<uint16_t> saved(n);
    for (uint32_t i = 0; i < n; ++i) saved[i] = ctx->crossings[i].flags;
    float* pts = static_cast<float*>(memAlloc(size_t{n ? n : 1} * 3 * sizeof(float)));
    int32_t* draw = static_cast<int32_t*>(memAlloc((size_t{n} * 2 + 2) * sizeof(int32_t)));
    if (!pts || !draw) {
        memFree(pts);
        memFree(draw);
        return -1;
    }
    ChainWalk w{ctx, rec->polyh, {}, {}, {}, {}};
    w.index();
    uint32_t np = 0, nd = 0;
    auto put = [&](int32_t i) {
        std::memcpy(pts + 3 * np, ctx->crossings[i].point, 3 * sizeof(float));
        draw[nd++] = static_cast<int32_t>(np++);
    };
    auto chain = [&](int32_t s) {
        int32_t cur = s;
        put(cur);
        for (;;) {
            const int32_t j = w.follow(cur);
            if (j < 0) break;
            put(j);
            // While j has a link left the run goes on in the same face; otherwise it passes to a
            // neighbour. The record found there is not put, as it marks the same place as j, so
            // the points never outnumber the records.
            cur = ChainWalk::bits(ctx->crossings[j]) ? j : w.continuation(j);
            if (cur < 0) break;
        }
        draw[nd++] = -2;
    };
    // Open chains are walked first, from a free end. Started in the middle, such a chain would
    // come out as two strips.
    for (int32_t s = 0; s < ctx->crossingCount; ++s) {
        const int32_t b = ChainWalk::bits(ctx->crossings[s]);
        if ((b == kCutLinkNext || b == kCutLinkPrev) && w.continuation(s) < 0) chain(s);
    }
    // What still has links forms rings, which may start anywhere. A ring through four faces gives
    // five points, the last at the place of the first, so the drawn line closes.
    for (int32_t s = 0; s < ctx->crossingCount; ++s)
        if (ChainWalk::bits(ctx->crossings[s])) chain(s);
    for (uint32_t i = 0; i < n; ++i) ctx->crossings[i].flags = saved[i];
    if (nd == 0) draw[nd++] = -1;
    // -2 ends a strip and -1 ends the list, so the last strip's mark is turned into the list's.
    // With no chain at all the list is a single -1.
    draw[nd - 1] = -1;
    memFree(g->ownPoints);
    memFree(g->drawList);
    g->ownPoints = pts;
    g->ownPointCount = np;
    g->drawList = draw;
    g->drawLength = nd;
    // The draw list now indexes ownPoints rather than the mesh's vertices, and this bit tells its
    // readers so.
    g->kind |= kVgroupOwnPoints;
    return 0;
}

// Writes entry count of a table that must have room for it; raising the count is left to the
// caller. prevA and prevB hold the position plus one of the newest older record with the same a or
// b, 0 for none: after (3, 7), the record (3, 9) gets prevA 1 and prevB 0.
void cutSplitAdd(CutSplitRecord* table, uint32_t count, uint32_t a, uint32_t b,
                 uint32_t newVertex) {
    CutSplitRecord& r = table[count];
    r = {a, b, newVertex, 0, 0};
    for (uint32_t k = count; k-- > 0;) {
        if (!r.prevA && table[k].a == a) r.prevA = k + 1;
        if (!r.prevB && table[k].b == b) r.prevB = k + 1;
        if (r.prevA && r.prevB) break;
    }
}

// Copies a strip list and puts the new vertices of split edges between their ends. Returns the
// position after the last entry written, or null when out is too small, in which case part of out
// has been written.
int32_t* cutStripsInsertSplits(const CutSplitRecord* splits, uint32_t count, int32_t* out,
                               uint32_t outCapacity, const int32_t* strips, uint32_t stripCount,
                               bool nested) {
    // The newest record with each end, then the chains back through the
    // older ones, as cutSplitAdd linked them.
    std::vector<uint32_t> newestA, newestB;
    uint32_t top = 0;
    // top is one past the highest vertex named by a split, so the tables stay as small as the
    // splits allow. With no splits it is 0 and every lookup misses.
    for (uint32_t i = 0; i < count; ++i) top = std::max({top, splits[i].a + 1, splits[i].b + 1});
    newestA.assign(top, 0);
    newestB.assign(top, 0);
    for (uint32_t i = 0; i < count; ++i) {
        newestA[splits[i].a] = i + 1;
        newestB[splits[i].b] = i + 1;
    }
    int32_t* end = out + outCapacity;
    // The split of (x, y) in either order: the newest record naming both.
    auto find = [&](int32_t x, int32_t y) -> const CutSplitRecord* {
        const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        if (ux < top)
            for (uint32_t k = newestA[ux]; k; k = splits[k - 1].prevA)
                if (splits[k - 1].b == uy) return &splits[k - 1];
        if (ux < top)
            for (uint32_t k = newestB[ux]; k; k = splits[k - 1].prevB)
                if (splits[k - 1].a == uy) return &splits[k - 1];
        return nullptr;
    };
    // Writes the vertices that splits put between x and y, in order from x;
    // splits nest only as deep as pieces of one edge were split again.
    struct Writer {
        const decltype(find)& f;
        int32_t*& o;
        int32_t* e;
        bool nested;
        bool ok = true;
        void run(int32_t x, int32_t y, int depth) {
            if (!ok || depth > 64) return;
            const CutSplitRecord* r = f(x, y);
            if (!r) return;
            const int32_t m = static_cast<int32_t>(r->newVertex);
            // With nested set, the pieces on both sides of the new vertex are looked up too. If
            // 1-2 was split at 5 and then 1-5 at 6, the strip 1 2 becomes 1 6 5 2; without it, 1 5
            // 2.
            if (nested) run(x, m, depth + 1);
            if (o >= e) {
                ok = false;
                return;
            }
            *o++ = m;
            if (nested) run(m, y, depth + 1);
        }
    };
    int32_t* o = out;
    Writer wr{find, o, end, nested};
    int32_t prev = -1;
    for (uint32_t i = 0; i < stripCount; ++i) {
        const int32_t v = strips[i];
        // A negative entry ends a strip, so the vertices on either side of it are not an edge and
        // nothing goes between them.
        if (v >= 0 && prev >= 0) {
            wr.run(prev, v, 0);
            if (!wr.ok) return nullptr;
        }
        if (o >= end) return nullptr;
        *o++ = v;
        prev = v;
    }
    return o;
}

namespace {
// The loop of the face faceLoop that holds vertex v, or 0.
uint32_t loopHolding(const Polyhedron* p, uint32_t faceLoop, uint32_t v) {
    uint32_t found = 0;
    forFaceLoops(p, faceLoop, [&](uint32_t k) {
        if (found) return;
        forLoop(p, k, [&](uint32_t h) {
            if (meshHalfEdges(p)[h].origin == v) found = k;
        });
    });
    return found;
}

// Gathers the new contents of the group while the mesh is being cut. The lists stay here until
// cutInsertPath installs them, but marks, edge splits and new edges take effect at once. groupEdge
// and splitVertex cover the edges present before the cut, which are the ones the records name.
struct Inserter {
    PeditOpContext* ctx;
    PeditRecord* rec;
    Polyhedron* p;
    VertexGroup* g;
    std::vector<uint32_t> verts, edges;
    std::vector<int32_t> draw;
    std::vector<uint8_t> listed, groupEdge;
    std::vector<uint32_t> splitVertex;
    std::vector<CutSplitRecord> splits;
    std::vector<int32_t> newStrips;
    uint32_t chains = 0;
    bool edgesAdded = false;

    // Fails for a vertex that is already on the path as well as for one held elsewhere, so a chain
    // cannot run through the same vertex twice. The closing vertex of a ring is therefore not
    // added again.
    bool addVertex(uint32_t v, uint8_t mark) {
        if (listed[v]) return false;
        if (rec->marks[v] != kMarkFree) return false;  // another group holds it
        listed[v] = 1;
        verts.push_back(v);
        rec->marks[v] = mark;
        rec->owners[v] = g;
        return true;
    }

    // Takes back the vertices added since the list had n entries, marks included; 0 takes back all
    // of them.
    void releaseFrom(size_t n) {
        for (size_t i = n; i < verts.size(); ++i) {
            rec->marks[verts[i]] = kMarkFree;
            listed[verts[i]] = 0;
        }
        verts.resize(n);
    }

    // The vertex of a record, splitting its edge on first use; kMeshNone
    // when the edge may not be split.
    uint32_t vertexOf(int32_t i, bool* split) {
        const CutCrossing& c = ctx->crossings[i];
        if (c.vertex >= 0) return static_cast<uint32_t>(c.vertex);
        if (c.edge >= splitVertex.size()) return kMeshNone;
        // The neighbouring face meets the same edge again and must get the vertex made the first
        // time, or the two halves of the cut would not join.
        if (splitVertex[c.edge] != kMeshNone) return splitVertex[c.edge];
        // An edge that belongs to a group may not be split, since the group's lists name it as it
        // is.
        if (groupEdge[c.edge]) return kMeshNone;
        const MeshEdge& e = meshEdges(p)[c.edge];
        // The ends are read before the split, while the edge still runs between them; the strip
        // list is later mended by this pair.
        const uint32_t a = meshHalfEdges(p)[e.half[0]].origin;
        const uint32_t b = meshHalfEdges(p)[e.half[1]].origin;
        uint32_t m = kMeshNone, ne = kMeshNone;
        if (!meshSplitEdge(p, &m, &ne, c.edge, c.point, 0.5f)) return kMeshNone;
        splitVertex[c.edge] = m;
        splits.push_back({});
        cutSplitAdd(splits.data(), static_cast<uint32_t>(splits.size() - 1), a, b, m);
        // Keeps listed as long as the vertex table, so addVertex can look up the new vertex.
        listed.push_back(0);
        *split = true;
        edgesAdded = true;
        return m;
    }

    // Joins a and b across their face; the edge, or kMeshNone.
    uint32_t join(uint32_t a, uint32_t b) {
        // An edge that is already there is used as it stands. This covers the boundary steps and
        // needs no new strip.
        const int32_t old = meshFindEdge(p, static_cast<int32_t>(a), static_cast<int32_t>(b));
        if (old >= 0) return static_cast<uint32_t>(old);
        uint32_t loop = 0, face = 0;
        const uint32_t where = meshFindLoopWithVertices(p, a, b, &loop, &face);
        uint32_t e = kMeshNone;
        // With both vertices on one loop, the new edge divides the face in two. With the vertices
        // on different loops, such as outline and hole, it ties the loops together and makes no
        // new face.
        if (where == 1) {
            uint32_t made = 0;
            if (!meshMakeEdgeFace(p, &e, &made, loop, a, b, 0, 0, 0)) return kMeshNone;
        } else if (where == 0) {
            const uint32_t lb = loopHolding(p, face, b);
            if (!lb || !meshMakeEdgeKillRing(p, &e, loop, lb, a, b, 0)) return kMeshNone;
        } else {
            return kMeshNone;
        }
        newStrips.insert(newStrips.end(), {static_cast<int32_t>(a), static_cast<int32_t>(b), -2});
        edgesAdded = true;
        return e;
    }

    // Places one chain in the mesh, starting at record s. On false the vertices placed so far stay
    // marked, and cutInsertPath releases them.
    bool chain(ChainWalk& w, int32_t s) {
        const size_t vertsAt = verts.size(), edgesAt = edges.size(), drawAt = draw.size();
        bool split = false, linked = false;
        const uint32_t v0 = vertexOf(s, &split);
        if (v0 == kMeshNone || !addVertex(v0, kMarkHeld)) return false;
        draw.push_back(static_cast<int32_t>(v0));
        uint32_t prev = v0;
        int32_t cur = s;
        for (;;) {
            const float* from = ctx->crossings[cur].point;
            const int32_t j = w.follow(cur);
            if (j < 0) break;
            const uint32_t v = vertexOf(j, &split);
            if (v == kMeshNone) return false;
            // Records that give the same vertex or the same point need no edge between them;
            // joining them would make one of no length.
            if (v != prev && !pointsCoincide(from, ctx->crossings[j].point)) {
                const uint32_t e = join(prev, v);
                if (e == kMeshNone) return false;
                edges.push_back(e);
                draw.push_back(static_cast<int32_t>(v));
                linked = true;
                if (v != v0 && !addVertex(v, kMarkHeld)) return false;
                if (v == v0) break;  // the ring is closed
            }
            prev = v;
            cur = ChainWalk::bits(ctx->crossings[j]) ? j : w.continuation(j);
            if (cur < 0) break;
        }
        draw.push_back(-2);
        // A chain that joined nothing is dropped as if it had not been tried. That works only
        // while no edge was split, because a split is not undone here, so in that case the whole
        // insertion fails.
        if (!linked && ctx->crossingCount >= 2) {
            // Nothing joined: the chain's vertices and entries go again.
            releaseFrom(vertsAt);
            edges.resize(edgesAt);
            draw.resize(drawAt);
            return !split;
        }
        ++chains;
        return true;
    }

    // Adds the corners of the faces that lie in the plane and tells whether there were any.
    // Corners already on the path are listed by then and keep their held mark, so this has to come
    // after the chains.
    bool wholeFaces() {
        bool any = false;
        for (uint32_t f = 1; f <= p->mesh.loopCount; ++f) {
            const int32_t c = ctx->ranges[f].count;
            if (c >= 0) continue;
            any = true;
            forFaceLoops(p, f, [&](uint32_t k) {
                if (c == kCutWholeLoop && k != f) return;
                forLoop(p, k, [&](uint32_t h) {
                    const uint32_t v = meshHalfEdges(p)[h].origin;
                    if (!listed[v] && rec->marks[v] == kMarkFree) (void)addVertex(v, kMarkInterior);
                });
            });
        }
        return any;
    }

    // Builds the mesh's new strip list, with the new edges in front and the old strips, mended for
    // the splits, behind. The old list is freed only once the new one is complete.
    bool replaceStrips() {
        const uint32_t old = p->edgeStripLength;
        const uint32_t cap = static_cast<uint32_t>(newStrips.size() + 2 * splits.size()) + old + 2;
        int32_t* out = static_cast<int32_t*>(memAlloc(size_t{cap} * sizeof(int32_t)));
        if (!out) return false;
        int32_t* o = out;
        for (int32_t x : newStrips) *o++ = x;
        if (old && p->edgeStrips) {
            o = cutStripsInsertSplits(splits.data(), static_cast<uint32_t>(splits.size()), o,
                                      cap - static_cast<uint32_t>(o - out), p->edgeStrips, old);
            if (!o) {
                memFree(out);
                return false;
            }
        } else if (o > out) {
            // There are no old strips to bring their closing -1, so the last -2 of the new ones
            // takes its place.
            o[-1] = -1;
        }
        memFree(p->edgeStrips);
        p->edgeStrips = out;
        p->edgeStripLength = static_cast<uint32_t>(o - out);
        return true;
    }
};

template <class T>
T* toBlock(const std::vector<T>& v) {
    // At least one element is asked for, so an empty vector still gets a block and null can be
    // read as lack of memory.
    T* b = static_cast<T*>(memAlloc((v.size() ? v.size() : 1) * sizeof(T)));
    if (b && !v.empty()) std::memcpy(b, v.data(), v.size() * sizeof(T));
    return b;
}
}  // namespace

// Cuts the mesh along the traced path and makes the result the contents of the last group. It
// needs the links and counts from cutCountPath. On -1 the group keeps its lists and its vertices
// are marked held again, but edges already split or added stay in the mesh.
int32_t cutInsertPath(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec->polyh;
    VertexGroup* g = peditLastGroup(rec);
    if (!g || !meshHasTables(p)) return -1;
    const uint32_t splitsMax = static_cast<uint32_t>(std::max(ctx->edgeSplits, 0));
    const uint32_t facesMax = static_cast<uint32_t>(std::max(ctx->faceSplits, 0));
    // All the room is reserved before the first edit: a split adds a vertex and an edge, a divided
    // face an edge and a loop.
    if (!meshGrowVertices(rec, p, p->mesh.vertexLinkCount + splitsMax, p->uvCount + 2 * splitsMax) ||
        !meshGrowEdges(p, p->mesh.edgeCount + splitsMax + facesMax) ||
        !meshGrowFaces(p, p->mesh.loopCount + facesMax))
        return -1;
    const uint32_t loopsBefore = p->mesh.loopCount;
    Inserter in{ctx, rec, p, g, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    in.listed.assign(p->mesh.vertexLinkCount, 0);
    in.groupEdge.assign(p->mesh.edgeCount, 0);
    in.splitVertex.assign(p->mesh.edgeCount, kMeshNone);
    for (VertexGroup* x = peditFirstGroup(rec); x; x = peditNextGroup(x))
        for (uint32_t i = 0; i < x->edgeCount; ++i)
            if (x->edges[i] < in.groupEdge.size()) in.groupEdge[x->edges[i]] = 1;
    // The group's present vertices are released while the cut is placed.
    for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
    ChainWalk w{ctx, p, {}, {}, {}, {}};
    w.index();
    bool ok = true;
    const bool plane = (g->kind & kVgroupKindMask) == kVgroupPlane;
    // Open chains start at their ends; what is left are rings.
    for (int32_t s = 0; ok && s < ctx->crossingCount; ++s) {
        // The same order as in cutBuildPreview, so the inserted chains follow the ones that were
        // drawn.
        const int32_t b = ChainWalk::bits(ctx->crossings[s]);
        if ((b == kCutLinkNext || b == kCutLinkPrev) && w.continuation(s) < 0) ok = in.chain(w, s);
    }
    for (int32_t s = 0; ok && s < ctx->crossingCount; ++s) {
        const CutCrossing& c = ctx->crossings[s];
        if (isEmpty(c)) continue;
        if (!ChainWalk::bits(c)) {
            // A lone record: a single picked vertex, or a point on an edge
            // that becomes one, is the whole cut.
            if (ctx->crossingCount >= 2 || plane) continue;
            bool split = false;
            const uint32_t v = in.vertexOf(s, &split);
            ok = v != kMeshNone && in.addVertex(v, kMarkHeld);
            if (ok) {
                in.draw.insert(in.draw.end(), {static_cast<int32_t>(v), -2});
                ++in.chains;
            }
            continue;
        }
        ok = in.chain(w, s);
    }
    bool region = false;
    if (ok) {
        // Joining may have raised loopCount, but ctx->ranges has entries only for the loops that
        // were traced. The count is lowered while the ranges are read, then put back.
        const uint32_t keep = p->mesh.loopCount;
        p->mesh.loopCount = loopsBefore;  // whole faces are read from the traced loops
        region = in.wholeFaces();
        p->mesh.loopCount = keep;
        if (region) {
            g->kind = (g->kind & ~kVgroupKindMask) | kVgroupCutRegion;
            g->side = 1.0f;
        }
    }
    if (ok && (in.edgesAdded || !in.splits.empty())) ok = in.replaceStrips();
    if (ok && region) {
        // The size comes from the strip list, so this has to follow replaceStrips, which brings in
        // the new edges.
        const uint32_t cap = 2 * p->edgeStripLength + 2 * static_cast<uint32_t>(in.verts.size()) + 2;
        std::vector<int32_t> d(cap);
        int32_t* end = vgroupRegionBoundary(ctx, d.data(), cap);
        if (!end) {
            ok = false;
        } else {
            d.resize(static_cast<size_t>(end - d.data()));
            in.draw = d;
        }
    }
    if (!ok) {
        in.releaseFrom(0);
        for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
        return -1;
    }
    if (!in.verts.empty()) {
        if (in.draw.empty() || in.draw.back() >= 0) in.draw.push_back(-2);
        const size_t n = in.verts.size();
        // With more than one vertex every vertex is also a one-point strip.
        std::vector<int32_t> draw = in.draw;
        // Vertices 4 and 9 joined by an edge give 4 9 -2 4 -2 9 -1, the last -2 being turned into
        // the closing -1 below.
        if (n > 1)
            for (uint32_t v : in.verts) draw.insert(draw.end(), {static_cast<int32_t>(v), -2});
        draw.back() = -1;
        uint32_t* vb = toBlock(in.verts);
        uint32_t* eb = toBlock(in.edges);
        int32_t* db = toBlock(draw);
        // All three blocks must exist before the group's old lists are cleared, so that a lack of
        // memory leaves the group with its contents.
        if (!vb || !eb || !db) {
            memFree(vb);
            memFree(eb);
            memFree(db);
            in.releaseFrom(0);
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
            return -1;
        }
        vgroupClearLists(g);
        g->vertices = vb;
        g->vertexCount = static_cast<uint32_t>(n);
        g->edges = eb;
        g->edgeCount = static_cast<uint32_t>(in.edges.size());
        g->drawList = db;
        g->drawLength = static_cast<uint32_t>(draw.size());
        g->loopCount = in.chains;
        float centre[3];
        (void)vertexGroupNormal(rec, g->planeNormal, centre);
        // The offset is the plane's distance along the normal, in the form cutTracePlane takes as
        // d: normal (0, 0, 1) and a centre at z = 2 give 2.
        g->planeOffset = dot3(g->planeNormal, centre);
    }
    // A path made wholly of existing vertices and edges changes the group but not the mesh, so no
    // notice is sent.
    if (in.edgesAdded) nodeNotifyChangedTree(p, 2);
    return 0;
}
