// Sweep stages; see sweep.h.
//
// A step splits every boundary corner so that the selection's side (the
// boundary edges and everything inside) goes to the new vertex, leaving the
// old vertex to the faces outside with a side edge between the two; the
// outside face of each boundary edge then holds old, new, new, old and an
// edge between the two old vertices cuts the side face off it.
#include "core/model/pedit/sweep.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {

// Stored as opBits by snapshot, so the step, the tip and the ring join all record the same
// operation value.
constexpr uint32_t kOpFacePasses = 8;
// A group with neither bit is split on the side of the half-edges that leave its listed vertices;
// splitSide asks nothing further about it.
constexpr uint32_t kRingKinds = kVgroupCutRegion | kVgroupRegionGrown;

// Gives the other half of the same edge. Where an edge has one half missing the result is
// kMeshNone, which is no index; boundaryRuns refuses boundary edges of that kind before a step or
// a tip follows their twins.
uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

// A half-edge stores just its origin, so its end is the origin of its successor in the loop.
// Giving the successor another origin therefore moves this end too, which splitCorner relies on.
uint32_t destOf(const Polyhedron* p, uint32_t h) {
    const HalfEdge* he = meshHalfEdges(p);
    return he[he[h].next].origin;
}

// The side a group's corners are split on.
int32_t splitSide(PeditRecord* rec, const VertexGroup* g) {
    // The sign decides what boundaryRuns returns: 1 keeps the half-edges leaving the listed
    // vertices, -1 replaces them with their twins.
    if (!(g->kind & kRingKinds)) return 1;
    // A plane-cut group has its side measured at its first vertex and edge. The lists must not be
    // empty for that, and an undecided 0 counts as 1, so the result is never 0.
    if ((g->kind & kVgroupPlane) && g->vertexCount && g->edgeCount) {
        const int32_t s = sweepEdgeOrientation(rec, g->vertices[0], g->edges[0], 1);
        return s ? s : 1;
    }
    return (g->kind & kVgroupSideFlipped) ? -1 : 1;
}

// The group's boundaries as runs of the half-edges on the selection's side,
// each run in loop order (every half-edge ends where the next starts).
// Empty when the lists do not close into boundaries.
std::vector<std::vector<uint32_t>> boundaryRuns(PeditRecord* rec, const VertexGroup* g) {
    // The lists are parallel: edges[i] leaves vertices[i]. Edges collect in one run until one ends
    // at the vertex where the run began, so several boundaries can follow each other in a single
    // pair of lists.
    std::vector<std::vector<uint32_t>> runs;
    const Polyhedron* p = rec->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    const int32_t side = splitSide(rec, g);
    std::vector<uint32_t> run;
    uint32_t start = kMeshNone;
    for (uint32_t i = 0; i < g->edgeCount; ++i) {
        const uint32_t e = g->edges[i];
        // The one empty result covers all bad input: an edge out of range, an edge without a
        // listed start vertex, an edge with one half, or an edge that does not touch its vertex.
        // Nothing has been changed at this point.
        if (e >= p->mesh.edgeCount || i >= g->vertexCount) return {};
        const MeshEdge& ed = meshEdges(p)[e];
        if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) return {};
        const uint32_t v = g->vertices[i];
        // If half 0 does not start at the listed vertex, half 1 has to; the test below refuses the
        // group when neither does.
        uint32_t h = he[ed.half[0]].origin == v ? ed.half[0] : ed.half[1];
        if (he[h].origin != v) return {};
        if (run.empty()) start = v;
        run.push_back(h);
        if (destOf(p, h) == start) {
            if (side < 0) {
                // The other side: the twins, walked the other way.
                std::vector<uint32_t> other;
                // Reversing the order as well as taking twins keeps the run head to tail: 0-1,
                // 1-2, 2-0 becomes 0-2, 2-1, 1-0.
                for (size_t k = run.size(); k-- > 0;) other.push_back(twinOf(p, run[k]));
                run.swap(other);
            }
            runs.push_back(run);
            run.clear();
        }
    }
    // Edges left over belong to a boundary that never came back to its start, and then the
    // complete boundaries are refused with it.
    if (!run.empty()) return {};
    return runs;
}

// Takes the next table slot without checking capacity, so meshGrowEdges has to run first. Both
// halves stay kMeshNone until the caller fills them in.
uint32_t newEdge(Polyhedron* p) {
    const uint32_t e = p->mesh.edgeCount++;
    meshEdges(p)[e] = {{kMeshNone, kMeshNone}};
    return e;
}

// Writes into reserved room, so meshGrowVertices must have run. The vertex count and the link
// count are kept equal, and the new vertex has no outgoing half-edge until splitCorner links one.
uint32_t newVertexAt(Polyhedron* p, uint32_t from) {
    const uint32_t m = p->mesh.vertexLinkCount++;
    p->vertexCount = p->mesh.vertexLinkCount;
    std::memcpy(p->vertices + 3 * size_t{m}, p->vertices + 3 * size_t{from}, 3 * sizeof(float));
    meshVertexLinks(p)[m] = kMeshNone;
    return m;
}

// Splits corner v between the selection's half-edges a (leaving v) and b
// (arriving): a, the inside fan and b's twin go to the new vertex; the new
// edge runs v -> m before b's twin and m -> v after a's twin, both in the
// outside faces. The edge's first half-edge starts at the new vertex.
uint32_t splitCorner(Polyhedron* p, uint32_t v, uint32_t a, uint32_t b, uint32_t* edge) {
    HalfEdge* he = meshHalfEdges(p);
    const uint32_t m = newVertexAt(p, v);
    // b arrives at v, so its twin leaves v and is the last half-edge of the inside fan; a is the
    // first. The twin of a arrives at v from the outside face.
    const uint32_t B = twinOf(p, b);
    const uint32_t ta = twinOf(p, a);
    uint32_t cur = a;
    // Stepping to the twin of the previous half-edge turns round v through the faces between a and
    // B. Each half-edge met gets the new origin, B included, and the guard ends the walk if the
    // fan never reaches B.
    for (uint32_t guard = 0; guard <= p->mesh.halfEdgeCount; ++guard) {
        he[cur].origin = m;
        if (cur == B) break;
        cur = twinOf(p, he[cur].prev);
    }
    const uint32_t e = newEdge(p);
    *edge = e;
    const uint8_t* colB = &he[B].red;
    // B already starts at m, so a half-edge from v placed before it runs v -> m and takes over B's
    // texture entry and colour.
    const uint32_t X = meshHalfEdgeNew(p, kMeshNone, v, he[B].uv, colB, B, e);
    he = meshHalfEdges(p);
    // This successor is read after X is in place. If no other outside edge meets v, a's twin was
    // followed directly by B and is now followed by X; Y then goes before X, giving a's twin, Y,
    // X, B.
    const uint32_t after = he[ta].next;
    const uint32_t Y = meshHalfEdgeNew(p, kMeshNone, m, he[after].uv, &he[after].red, after, e);
    meshEdges(p)[e] = {{Y, X}};
    // The old link of v may be one of the half-edges that just moved to m, so both vertices get a
    // half-edge known to leave them.
    meshVertexLinks(p)[v] = X;
    meshVertexLinks(p)[m] = a;
    return m;
}

// The uv entry (u, v) appended; kMeshNone without uvs.
uint32_t addUv(Polyhedron* p, float u, float v) {
    // Appends without a capacity check; the callers reserve their entries through meshGrowVertices
    // beforehand.
    if (!p->uvs) return kMeshNone;
    const uint32_t i = p->uvCount++;
    p->uvs[2 * size_t{i}] = u;
    p->uvs[2 * size_t{i} + 1] = v;
    return i;
}

float dist(const Polyhedron* p, uint32_t a, uint32_t b) {
    const float* x = p->vertices + 3 * size_t{a};
    const float* y = p->vertices + 3 * size_t{b};
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                     (x[2] - y[2]) * (x[2] - y[2]));
}

// Pointer and count are cleared together, so a later sweepRebuildStrips finds no corners rather
// than a stale count.
void freeCorners(PeditOpContext* ctx) {
    memFreeAndClear(&ctx->corners);
    ctx->cornerCount = 0;
}

// Notes the element counts as they stand before the operation, so it has to run before the first
// vertex, edge, face or uv entry is added. Null means no record was made and the caller must stop.
MeshEditRecord* snapshot(Polyhedron* p) {
    MeshEditRecord* r = nullptr;
    if (meshEditRecAdd(p, &r) < 0) return nullptr;
    r->opBits = kOpFacePasses;
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    return r;
}

// Side-wall mapping of one boundary: corner i (old vertex o[i], new n[i],
// side face of the edge from corner i - 1 to corner i) runs u from 0 to 1
// around the boundary, v 0 on the old ring and 1 on the new.
void mapSideWalls(Polyhedron* p, const std::vector<uint32_t>& o, const std::vector<uint32_t>& n,
                  const std::vector<uint32_t>& sideFaces) {
    if (!p->uvs || o.size() < 2) return;
    const size_t k = o.size();
    float total = 0;
    // The perimeter of the old ring, closing edge included. The new ring lies at the same place,
    // so one measure serves both.
    for (size_t i = 0; i < k; ++i) total += dist(p, o[i], o[(i + 1) % k]);
    // A boundary whose corners all coincide would otherwise divide by zero below.
    if (total <= 0) total = 1;
    std::vector<uint32_t> uo(k + 1), un(k + 1);
    float u = 0;
    // One more pair than there are corners: the closing corner gets u = 1 instead of sharing
    // corner 0's u = 0, or the last wall would run back across the whole texture. A square of side
    // 2 has perimeter 8 and gets u = 0, 0.25, 0.5, 0.75 and 1, ten entries in all.
    for (size_t i = 0; i <= k; ++i) {
        uo[i] = addUv(p, i == k ? 1.0f : u, 0);
        un[i] = addUv(p, i == k ? 1.0f : u, 1);
        if (i < k) u += dist(p, o[i], o[(i + 1) % k]) / total;
    }
    HalfEdge* he = meshHalfEdges(p);
    for (size_t i = 0; i < k; ++i) {
        // The side face after corner i: o[i] -> o[i+1] -> n[i+1] -> n[i].
        const uint32_t loop = sideFaces[i];
        // 0 means no side face was cut here, which happens beside an unsplit seam corner.
        if (loop == 0) continue;
        const uint32_t first = meshLoops(p)[loop].first;
        uint32_t h = first, guard = 0;
        // Entries are assigned by matching each corner's vertex, so it does not matter at which
        // corner the loop begins.
        do {
            const uint32_t v = he[h].origin;
            if (v == o[i])
                he[h].uv = uo[i];
            else if (v == n[i])
                he[h].uv = un[i];
            else if (v == o[(i + 1) % k])
                he[h].uv = uo[i + 1];
            else if (v == n[(i + 1) % k])
                he[h].uv = un[i + 1];
            h = he[h].next;
        } while (h != first && ++guard <= p->mesh.halfEdgeCount);
    }
}

// Once a corner has been split the whole step is undone; before that the tables hold no new
// elements and dropping the edit record is enough. Returning 0 lets sweepStep pass the result
// straight on.
int32_t failStep(PeditOpContext* ctx, Polyhedron* p, bool written) {
    if (written)
        sweepUndoStep(p, 1);
    else if (MeshEditRecord* r = meshEditRecFirst(p))
        listNodeFree(r);
    freeCorners(ctx);
    return 0;
}

// The end of a tip or a ring join: the new strips follow the polyhedron's
// own; without new lines the step made nothing and its snapshot goes.
int32_t endWithStrips(PeditRecord* rec, Polyhedron* p, MeshEditRecord* r,
                      const std::vector<int32_t>& lines) {
    peditFreeDrawEdges(rec);
    if (lines.empty()) {
        listNodeFree(r);
        return 0;
    }
    // Without old strips both ends of the range are null, which gives an empty list.
    std::vector<int32_t> out(p->edgeStrips,
                             p->edgeStrips + (p->edgeStrips ? p->edgeStripLength : 0));
    // In the strip list -2 ends one strip and -1 ends the list. Old {4, 5, -1} with new {7, 9, -2}
    // becomes {4, 5, -2, 7, 9, -1}; a -1 left in the middle would hide the new lines.
    if (!out.empty() && out.back() == -1) out.back() = -2;
    out.insert(out.end(), lines.begin(), lines.end());
    out.back() = -1;
    if (auto* list = static_cast<int32_t*>(memAlloc(out.size() * sizeof(int32_t)))) {
        std::memcpy(list, out.data(), out.size() * sizeof(int32_t));
        memFree(p->edgeStrips);
        p->edgeStrips = list;
        p->edgeStripLength = static_cast<uint32_t>(out.size());
    }
    nodeNotifyChangedTree(p, 2);
    return 1;
}

}  // namespace

// The pointer, cursor and room change only after the allocation has succeeded, so on -2 the caller
// still holds the list it had. With room 4 and cursor 4 the room becomes 8 and the value lands at
// index 4.
int32_t indexListAppend(int32_t value, int32_t** base, uint32_t* cursor, uint32_t* room) {
    if (*cursor >= *room) {
        void* b = memRealloc(*base, (size_t{*room} + 4) * sizeof(int32_t));
        if (!b) return -2;
        *base = static_cast<int32_t*>(b);
        *room += 4;
    }
    (*base)[(*cursor)++] = value;
    return 0;
}

// Walks the boundary from the given vertex and judges it by the first neighbouring edge that does
// not lead to another held vertex of the same group. It reads owners and marks, so these must
// still describe the selection when it is called.
int32_t sweepEdgeOrientation(PeditRecord* rec, uint32_t vertex, uint32_t edge, int32_t nextEdges) {
    Polyhedron* p = rec->polyh;
    if (!p || !meshHasTables(p) || edge >= p->mesh.edgeCount) return 0;
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge& ed = meshEdges(p)[edge];
    uint32_t h = he[ed.half[0]].origin == vertex ? ed.half[0] : ed.half[1];
    if (he[h].origin != vertex) return 0;
    VertexGroup* g = rec->owners ? rec->owners[vertex] : nullptr;
    auto member = [&](uint32_t v) { return v < rec->vertexArrayLength && rec->owners[v] == g; };
    const uint32_t start = h;
    for (uint32_t guard = 0; guard <= p->mesh.halfEdgeCount; ++guard) {
        // The edges between the incoming and outgoing boundary edges, on
        // the one side (turning from the outgoing edge), then the other.
        for (int32_t sideNo = 0; sideNo < 2; ++sideNo) {
            // Both candidates leave the same vertex as h: the first lies next to it across h's own
            // face, the second across the face of its twin.
            uint32_t c = sideNo == 0 ? twinOf(p, he[h].prev) : he[twinOf(p, h)].next;
            for (uint32_t turns = 0; turns <= p->mesh.halfEdgeCount; ++turns) {
                const uint32_t far = destOf(p, c);
                // A held vertex of the group is itself on the boundary and says nothing about
                // inside or outside, so the other side is tried.
                if (member(far) && rec->marks[far] == kMarkHeld) break;  // the boundary
                const bool away = static_cast<int8_t>(rec->marks[far]) < 0 || !member(far);
                const int32_t r = away ? -1 : 1;
                // An inside vertex on the first side gives 1 and on the second side -1, an outside
                // vertex the opposite; passing nextEdges as 0 flips the answer once more.
                return (sideNo == 0 ? r : -r) * (nextEdges ? 1 : -1);
            }
        }
        // Neither side decided here, so go to the next boundary vertex and turn round it, past the
        // edges that leave the group, until one leads to a member.
        h = he[h].next;
        while (!member(destOf(p, h)) && ++guard <= p->mesh.halfEdgeCount) h = he[twinOf(p, h)].next;
        if (h == start) break;
    }
    return 0;
}

// Checks and reserves first, then splits the boundaries corner by corner, and leaves one record
// per corner in ctx->corners for sweepRebuildStrips. Failures before the first split leave the
// topology as it was; later ones go through sweepUndoStep.
int32_t sweepStep(PeditOpContext* ctx, int32_t copyUv) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return 0;
    uint32_t E = 0, B = 0, G = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        E += g->edgeCount;
        B += g->loopCount;
        ++G;
    }
    if (E == 0) return 1;
    // Every boundary as runs first: a group whose lists do not close is
    // refused before anything changes.
    std::vector<std::vector<std::vector<uint32_t>>> runs;
    uint32_t boundaries = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        // A group without edges still gets an empty entry, which keeps runs[gi] in step with the
        // group walk below.
        runs.push_back(g->edgeCount ? boundaryRuns(rec, g) : std::vector<std::vector<uint32_t>>{});
        if (g->edgeCount && runs.back().empty()) return 0;
        boundaries += static_cast<uint32_t>(runs.back().size());
    }
    // The stored loop counts may be smaller than the number of boundaries found; the larger figure
    // sizes the uv and corner buffers.
    if (boundaries > B) B = boundaries;
    MeshEditRecord* r = snapshot(p);
    if (!r) return 0;
    // mapSideWalls appends two entries per corner and two more per boundary: one boundary of 4
    // edges needs 2 * (4 + 1) = 10.
    const uint32_t uvNeed = p->uvCount + (copyUv ? 2 * E : 2 * (E + B));
    // All room is taken up front because newVertexAt, newEdge and addUv write without checking. A
    // split adds one vertex and one edge, and a side face adds an edge and a face, which stays
    // within these amounts.
    if (!meshGrowVertices(rec, p, p->mesh.vertexLinkCount + 2 * E, uvNeed) ||
        !meshGrowEdges(p, p->mesh.edgeCount + 4 * E) ||
        !meshGrowFaces(p, p->mesh.loopCount + 2 * E))
        return failStep(ctx, p, false);
    freeCorners(ctx);
    // One record per corner and one terminator per boundary have to fit; E + B would hold them.
    ctx->corners = static_cast<SweepCornerRecord*>(
        memAlloc(size_t{2} * (B + G + E) * sizeof(SweepCornerRecord)));
    if (!ctx->corners) return failStep(ctx, p, false);
    uint32_t nc = 0;
    bool written = false;
    size_t gi = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g), ++gi) {
        if (g->edgeCount == 0) continue;
        // latheEdge is the edge index plus one, with 0 for no seam, hence the - 1 wherever it is
        // used as an index.
        r->face = g->latheEdge;
        if (g->latheEdge && g->latheEdge - 1 < p->mesh.edgeCount) {
            const MeshEdge& le = meshEdges(p)[g->latheEdge - 1];
            r->picked[0] = meshHalfEdges(p)[le.half[1]].origin;
            r->picked[1] = meshHalfEdges(p)[le.half[0]].origin;
        }
        // Counted anew below, once for each boundary as it is finished.
        g->loopCount = 0;
        const uint32_t groupStart = nc;
        for (const std::vector<uint32_t>& run : runs[gi]) {
            const size_t k = run.size();
            std::vector<uint32_t> olds(k), news(k), sideFaces(k, 0);
            for (size_t i = 0; i < k; ++i) {
                // The half-edge arriving at corner i is the previous one of the run, which for
                // corner 0 is the last.
                const uint32_t a = run[i], b = run[(i + k - 1) % k];
                // Read before the split, which gives this half-edge the new vertex as origin.
                const uint32_t v = meshHalfEdges(p)[a].origin;
                const uint32_t seam = g->latheEdge;
                SweepCornerRecord& c = ctx->corners[nc++];
                c = {static_cast<int32_t>(v), static_cast<int32_t>(v), -2, 0};
                olds[i] = news[i] = v;
                // Corners at the ends of the seam edge are not split: old and new vertex stay the
                // same, and the code tells whether the seam arrives (-3) or leaves (-4).
                if (seam && meshHalfEdges(p)[b].edge == seam - 1) {
                    c.sideEdge = -3;
                } else if (seam && meshHalfEdges(p)[a].edge == seam - 1) {
                    c.sideEdge = -4;
                } else {
                    uint32_t e = kMeshNone;
                    const uint32_t m = splitCorner(p, v, a, b, &e);
                    written = true;
                    c.newVertex = static_cast<int32_t>(m);
                    c.sideEdge = static_cast<int32_t>(e);
                    news[i] = m;
                    if (copyUv && p->uvs) {
                        // The new corners start from the old corners' entries.
                        HalfEdge* he = meshHalfEdges(p);
                        const MeshEdge& se = meshEdges(p)[e];
                        he[se.half[0]].uv = he[he[se.half[0]].next].uv;
                    }
                }
                // The wall behind this corner can be cut off once both its ends are split; where
                // old and new are equal at either end there is no wall.
                if (i > 0 && news[i - 1] != olds[i - 1] && news[i] != olds[i]) {
                    // The side face of the edge from corner i - 1 to i.
                    uint32_t e = kMeshNone, M = 0;
                    // The outside face is looked up through the twin at the moment of the cut,
                    // because earlier cuts may have divided a face that borders the boundary along
                    // several edges.
                    const uint32_t L = meshHalfEdges(p)[twinOf(p, run[i - 1])].loop;
                    if (!meshMakeEdgeFace(p, &e, &M, L, olds[i - 1], olds[i], 0, 0, 1))
                        return failStep(ctx, p, written);
                    sideFaces[i - 1] = M;
                }
            }
            // The wall from the last corner back to corner 0 has to wait until the last corner is
            // split.
            if (k > 1 && news[k - 1] != olds[k - 1] && news[0] != olds[0]) {
                uint32_t e = kMeshNone, M = 0;
                const uint32_t L = meshHalfEdges(p)[twinOf(p, run[k - 1])].loop;
                if (!meshMakeEdgeFace(p, &e, &M, L, olds[k - 1], olds[0], 0, 0, 1))
                    return failStep(ctx, p, written);
                sideFaces[k - 1] = M;
            }
            ctx->corners[nc++] = {-2, -2, -2, 0};
            ++g->loopCount;
            if (!copyUv) mapSideWalls(p, olds, news, sideFaces);
        }
        if (nc > groupStart) ctx->corners[nc - 1].newVertex = -1;
    }
    ctx->cornerCount = static_cast<int32_t>(nc);
    nodeNotifyChangedTree(p, 2);
    return 1;
}

// Needs the corner records of a sweepStep. It builds the whole list aside and replaces the
// polyhedron's strips at the end, so without memory the old ones remain.
int32_t sweepRebuildStrips(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec->polyh;
    const uint32_t nc = static_cast<uint32_t>(ctx->cornerCount);
    std::vector<int32_t> newOf(p->vertexCount, -1);
    for (uint32_t i = 0; i < nc; ++i) {
        const SweepCornerRecord& c = ctx->corners[i];
        // Skips terminators, whose vertices are negative, and seam corners, which have no separate
        // new vertex.
        if (c.oldVertex >= 0 && c.newVertex >= 0 && c.newVertex != c.oldVertex)
            newOf[static_cast<size_t>(c.oldVertex)] = c.newVertex;
    }
    // The old strips stay (the old ring is still drawn along them), except
    // a boundary vertex whose neighbours in its strip all lie inside the
    // selection, which now joins them at its new vertex.
    std::vector<int32_t> out;
    out.reserve(p->edgeStripLength + 3 * nc + 2);
    const int32_t* s = p->edgeStrips;
    const uint32_t n = s ? p->edgeStripLength : 0;
    auto inside = [&](int32_t v) {
        return v >= 0 && static_cast<uint32_t>(v) < rec->vertexArrayLength &&
               rec->marks[v] == kMarkInterior;
    };
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = s[i];
        if (v >= 0 && static_cast<uint32_t>(v) < newOf.size() &&
            newOf[static_cast<size_t>(v)] >= 0) {
            // The start and end of a strip count as inside, but at least one real neighbour must
            // be inside too. With 11 split into 20 and 10 and 12 inside, 10, 11, 12 becomes 10,
            // 20, 12; with 3 outside, 3, 11, 10 keeps 11.
            const bool prevIn = i == 0 || s[i - 1] < 0 || inside(s[i - 1]);
            const bool nextIn = i + 1 >= n || s[i + 1] < 0 || inside(s[i + 1]);
            const bool any = (i > 0 && inside(s[i - 1])) || (i + 1 < n && inside(s[i + 1]));
            if (prevIn && nextIn && any) v = newOf[static_cast<size_t>(v)];
        }
        out.push_back(v);
    }
    if (!out.empty() && out.back() == -1) out.back() = -2;
    // Side edges, then each new ring.
    for (uint32_t i = 0; i < nc; ++i) {
        SweepCornerRecord& c = ctx->corners[i];
        // The test for 0 or more leaves out the seam codes and terminators, and the flag keeps a
        // side edge from being added twice if the same records are used again.
        if (c.sideEdge >= 0 && !(c.flags & kCornerDrawn)) {
            out.insert(out.end(), {c.oldVertex, c.newVertex, -2});
            c.flags |= kCornerDrawn;
        }
    }
    int32_t first = -1;
    for (uint32_t i = 0; i < nc; ++i) {
        const SweepCornerRecord& c = ctx->corners[i];
        if (c.oldVertex < 0) {
            // Repeating the first vertex closes the ring: corners 20, 21, 22 give 20, 21, 22, 20,
            // -2.
            if (first >= 0) out.insert(out.end(), {first, -2});
            first = -1;
            continue;
        }
        if (first < 0) first = c.newVertex;
        out.push_back(c.newVertex);
    }
    if (out.empty()) return 1;
    out.back() = -1;
    auto* list = static_cast<int32_t*>(memAlloc(out.size() * sizeof(int32_t)));
    if (!list) {
        freeCorners(ctx);
        return 0;
    }
    std::memcpy(list, out.data(), out.size() * sizeof(int32_t));
    memFree(p->edgeStrips);
    p->edgeStrips = list;
    p->edgeStripLength = static_cast<uint32_t>(out.size());
    return 1;
}

int32_t sweepTip(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return 0;
    uint32_t E = 0, G = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        E += g->edgeCount;
        ++G;
    }
    if (E == 0) return 1;
    MeshEditRecord* r = snapshot(p);
    if (!r) return 0;
    // Each group gets one apex, and each boundary edge at most one new edge and one face.
    if (!meshGrowVertices(rec, p, p->mesh.vertexLinkCount + G, p->uvCount + 2 * E) ||
        !meshGrowEdges(p, p->mesh.edgeCount + E) || !meshGrowFaces(p, p->mesh.loopCount + E)) {
        listNodeFree(r);
        return 0;
    }
    std::vector<int32_t> lines;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (g->edgeCount == 0) continue;
        const std::vector<std::vector<uint32_t>> runs = boundaryRuns(rec, g);
        if (runs.empty()) continue;
        // The apex goes to the mean of all boundary corners of the group, those of its holes
        // included.
        float centre[3] = {0, 0, 0};
        uint32_t count = 0;
        for (const auto& run : runs)
            for (uint32_t h : run) {
                const float* q = p->vertices + 3 * size_t{meshHalfEdges(p)[h].origin};
                for (int k = 0; k < 3; ++k) centre[k] += q[k];
                ++count;
            }
        for (float& c : centre) c /= static_cast<float>(count);
        uint32_t apex = kMeshNone;
        bool broken = false;
        for (size_t bi = 0; bi < runs.size() && !broken; ++bi) {
            const std::vector<uint32_t>& run = runs[bi];
            for (size_t i = 0; i < run.size(); ++i) {
                const uint32_t v = meshHalfEdges(p)[run[i]].origin;
                // Looked up for each corner, since every cut changes which loop the following
                // corners belong to.
                const uint32_t L = meshHalfEdges(p)[run[i]].loop;
                uint32_t e = kMeshNone, M = 0;
                int32_t ok = 0;
                // The first edge brings the apex into the face and the remaining corners are then
                // joined to it by cuts. A single face of 4 corners gets one edge with the apex and
                // three cuts, ending as 4 triangles.
                if (apex == kMeshNone) {
                    ok = meshMakeEdgeVertex(p, &e, &apex, v, L, centre, nullptr, nullptr, 1);
                } else if (i == 0) {
                    // A hole of the selection: its ring joins the apex's loop.
                    const uint32_t ring = L;
                    const uint32_t apexLoop = meshHalfEdges(p)[meshVertexLinks(p)[apex]].loop;
                    ok = meshMakeEdgeKillRing(p, &e, ring, apexLoop, v, apex, 1);
                } else {
                    ok = meshMakeEdgeFace(p, &e, &M, L, apex, v, 0, 0, 1);
                }
                if (!ok) {
                    broken = true;
                    break;
                }
                lines.insert(lines.end(),
                             {static_cast<int32_t>(v), static_cast<int32_t>(apex), -2});
            }
        }
        if (apex == kMeshNone) continue;
        // Apex corners: the neighbouring base corner's entry with the mean u.
        if (p->uvs) {
            HalfEdge* he = meshHalfEdges(p);
            // Each triangle's corner at the apex gets an entry of its own. With neighbours at u =
            // 0.25 and 0.5 it gets 0.375, and v comes from the next corner; one shared entry would
            // skew the texture on the other triangles.
            for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
                if (he[h].origin != apex) continue;
                const uint32_t nx = he[h].next, pv = he[h].prev;
                const uint32_t uvN = he[nx].uv, uvP = he[pv].uv;
                const uint32_t u = addUv(p, 0, p->uvs[2 * size_t{uvN} + 1]);
                if (u == kMeshNone) break;
                p->uvs[2 * size_t{u}] = 0.5f * (p->uvs[2 * size_t{uvN}] + p->uvs[2 * size_t{uvP}]);
                he[h].uv = u;
            }
        }
        // The base ring is released before the apex is marked, leaving the apex as the vertex the
        // group holds.
        for (uint32_t i = 0; i < g->vertexCount; ++i) {
            rec->marks[g->vertices[i]] = kMarkFree;
            rec->owners[g->vertices[i]] = nullptr;
        }
        rec->marks[apex] = kMarkHeld;
        rec->owners[apex] = g;
        // A failed join ends the work, but the edges made so far stay and endWithStrips adds their
        // lines.
        if (broken) break;
    }
    return endWithStrips(rec, p, r, lines);
}

int32_t sweepJoinRing(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return 0;
    uint32_t E = 0, B = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        E += g->edgeCount;
        B += g->loopCount;
    }
    if (E == 0) return 1;
    MeshEditRecord* r = snapshot(p);
    if (!r) return 0;
    if (!meshGrowVertices(rec, p, p->mesh.vertexLinkCount, p->uvCount + E + B) ||
        !meshGrowEdges(p, p->mesh.edgeCount + E) || !meshGrowFaces(p, p->mesh.loopCount + E)) {
        listNodeFree(r);
        return 0;
    }
    std::vector<int32_t> lines;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (g->edgeCount == 0 || !g->keys) continue;
        // The group's first key holds the vertices of the first floor, which the last ring is
        // joined to; a group without them is passed over.
        auto* key = reinterpret_cast<FrameFloor*>(animSegFirstFrame(g->keys));
        if (!key || !key->vertices) continue;
        const std::vector<std::vector<uint32_t>> runs = boundaryRuns(rec, g);
        // Released after boundaryRuns, because the side of a plane-cut group is worked out from
        // these marks.
        for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
        if (g->latheEdge && g->latheEdge - 1 < p->mesh.edgeCount) {
            const uint32_t le = g->latheEdge - 1;
            const MeshEdge& ed = meshEdges(p)[le];
            // The ends and halves of the seam edge are noted before meshKillEdgeFace takes the
            // edge out; afterwards they could not be read from it.
            r->face = g->latheEdge;
            r->picked[0] = meshHalfEdges(p)[ed.half[1]].origin;
            r->picked[1] = meshHalfEdges(p)[ed.half[0]].origin;
            r->picked[2] = ed.half[0];
            r->picked[3] = ed.half[1];
            uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, h = 0;
            if (meshKillEdgeFace(p, le, &a, &b, &c, &d, &f, &h, 0)) r->secondLoop = b;
            rec->flags |= kPeditRebuildStrips;
        }
        // Runs on across the boundaries because the key lists its vertices in one row: after a
        // first boundary of 4 corners the second starts at key vertex 4.
        uint32_t at = 0;
        for (const std::vector<uint32_t>& run : runs) {
            for (size_t i = 0; i < run.size() && at < key->vertexCount; ++i, ++at) {
                const uint32_t c = meshHalfEdges(p)[run[i]].origin;
                const uint32_t k = key->vertices[at];
                // The ring already meets the floor at this vertex, so no edge is needed, though
                // the key position still advances.
                if (c == k) continue;
                uint32_t e = kMeshNone;
                if (i == 0) {
                    // The face round k facing most against the group's normal.
                    uint32_t bestLoop = 0;
                    // Above any product of two unit normals, so the first usable face is taken and
                    // later ones must face further against the group's normal.
                    float best = 2.0f;
                    const HalfEdge* he = meshHalfEdges(p);
                    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
                        if (he[h].origin != k) continue;
                        float nrm[3];
                        const float len = meshLoopNormal(p, he[h].loop, nrm, nullptr);
                        if (len <= 1e-7f) continue;
                        float d = nrm[0] * g->planeNormal[0] + nrm[1] * g->planeNormal[1] +
                                  nrm[2] * g->planeNormal[2];
                        // A hole's outline winds against its face, so its normal is turned round
                        // before comparing.
                        if (meshLoops(p)[he[h].loop].outer) d = -d;
                        if (d < best) best = d, bestLoop = he[h].loop;
                    }
                    // At the first corner the two rings lie in separate loops, and this edge
                    // merges them into one; the later corners can then cut that loop into walls.
                    if (!bestLoop || !meshMakeEdgeKillRing(p, &e, meshHalfEdges(p)[run[i]].loop,
                                                           bestLoop, c, k, 1))
                        break;
                } else {
                    uint32_t loop = 0, face = 0, M = 0;
                    // Without a loop that holds both vertices no edge can be drawn between them,
                    // and the rest of this boundary is left.
                    if (meshFindLoopWithVertices(p, k, c, &loop, &face) == 0xFFFF) break;
                    if (!meshMakeEdgeFace(p, &e, &M, loop, k, c, 0, 0, 1)) break;
                    uint32_t outer = 0;
                    meshDetachHole(p, &outer, M);
                }
                lines.insert(lines.end(), {static_cast<int32_t>(c), static_cast<int32_t>(k), -2});
            }
        }
    }
    return endWithStrips(rec, p, r, lines);
}
