// Separating the selected part of a point-edited polyhedron; see
// separate.h.
//
// One extrusion step gives every selection boundary a second ring of
// vertices at the same place; removing its side edges again leaves the
// selection as a shell of its own, closed by a ring loop on each side of
// every boundary. The selected faces (and their holes) become the new
// polyhedron's faces; the ring loops stand for the open boundaries and
// become faces of neither part.
#include "core/model/pedit/separate.h"

#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/sweep.h"
#include "core/model/sceneadd.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/polyh.h"

namespace {

constexpr int32_t kRingFace = 1;
constexpr int32_t kRingHole = 2;

// One selection boundary after its side edges went: the ring loop on the
// selected side and the one on the other side.
struct RingRecord {
    uint32_t selected;
    uint32_t other;
    float normal[3];
    int32_t state;
    VertexGroup* group;
};

bool selectedVertex(const PeditRecord* rec, uint32_t v) {
    return v < rec->vertexArrayLength && rec->marks[v] != kMarkFree;
}

bool selectedLoop(const PeditRecord* rec, uint32_t loop) {
    const Polyhedron* p = rec->polyh;
    const uint32_t first = meshLoops(p)[loop].first;
    return first != kMeshNone && selectedVertex(rec, meshHalfEdges(p)[first].origin);
}

void freeCorners(PeditOpContext* ctx) {
    memFreeAndClear(&ctx->corners);
    ctx->cornerCount = 0;
}

// The new vertex of the step at an old boundary vertex, or -1.
std::vector<int32_t> newOfOld(const PeditOpContext* ctx, uint32_t vertexCount) {
    std::vector<int32_t> out(vertexCount, -1);
    for (int32_t i = 0; i < ctx->cornerCount; ++i) {
        const SweepCornerRecord& c = ctx->corners[i];
        if (c.oldVertex >= 0 && c.newVertex >= 0 && c.newVertex != c.oldVertex &&
            static_cast<uint32_t>(c.oldVertex) < vertexCount)
            out[static_cast<size_t>(c.oldVertex)] = c.newVertex;
    }
    return out;
}

template <class T>
T* toBlock(const std::vector<T>& v) {
    T* b = static_cast<T*>(memAlloc((v.size() ? v.size() : 1) * sizeof(T)));
    if (b && !v.empty()) std::memcpy(b, v.data(), v.size() * sizeof(T));
    return b;
}

}  // namespace

int32_t separateSplitStrips(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec->polyh;
    const std::vector<int32_t> newOf = newOfOld(ctx, p->vertexCount);
    // The other ring's vertex for a new one, where a strip leaves the
    // selection through the boundary.
    std::vector<int32_t> oldOf(p->vertexCount, -1);
    for (uint32_t v = 0; v < newOf.size(); ++v)
        if (newOf[v] >= 0 && static_cast<uint32_t>(newOf[v]) < oldOf.size())
            oldOf[static_cast<size_t>(newOf[v])] = static_cast<int32_t>(v);
    auto stays = [&](int32_t v) {
        return v >= 0 && !selectedVertex(rec, static_cast<uint32_t>(v));
    };
    std::vector<int32_t> out, run;
    auto endRun = [&] {
        if (run.size() >= 2) {
            out.insert(out.end(), run.begin(), run.end());
            out.push_back(-2);
        }
        run.clear();
    };
    const int32_t* s = p->edgeStrips;
    const uint32_t n = s ? p->edgeStripLength : 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = s[i];
        if (v < 0) {
            endRun();
            continue;
        }
        if (!stays(v) && static_cast<uint32_t>(v) < oldOf.size() && oldOf[static_cast<size_t>(v)] >= 0)
            v = oldOf[static_cast<size_t>(v)];
        if (stays(v)) {
            if (run.empty() || run.back() != v) run.push_back(v);
            // One entry of look-ahead: the run ends where the next leaves.
            const int32_t next = i + 1 < n ? s[i + 1] : -1;
            const bool nextStays =
                next >= 0 && (stays(next) || (static_cast<uint32_t>(next) < oldOf.size() &&
                                              oldOf[static_cast<size_t>(next)] >= 0));
            if (!nextStays) endRun();
        } else {
            endRun();
        }
    }
    endRun();
    if (out.empty())
        out.push_back(-1);
    else
        out.back() = -1;
    int32_t* list = toBlock(out);
    if (!list) return 0;
    memFree(p->edgeStrips);
    p->edgeStrips = list;
    p->edgeStripLength = static_cast<uint32_t>(out.size());
    return 1;
}

int32_t peditSeparate(PeditOpContext* ctx) {
    PeditRecord* rec = ctx->record;
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return 0;
    uint32_t boundaries = 0, vertices = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        boundaries += g->loopCount;
        vertices += g->vertexCount;
    }
    if (!vertices || !boundaries) return 1;
    Polyhedron* np = nullptr;
    if (polyhCreate(&np) < 0) return 0;
    std::vector<uint32_t> links;  // the selected vertices' links, while the new faces are made
    auto fail = [&]() {
        (void)nodeDeleteTree(np);
        freeCorners(ctx);
        return 0;
    };
    if (!sweepStep(ctx, 1)) return fail();
    // The selected faces sit on one ring now, as a rule the new one: the
    // marks follow them. Faces and face sets name their loops, which tell
    // the ring at each corner.
    std::vector<uint8_t> onSelected(p->vertexCount, 0);
    {
        const HalfEdge* he = meshHalfEdges(p);
        const MeshLoop* lp = meshLoops(p);
        auto take = [&](uint32_t l) {
            if (l == 0 || l > p->mesh.loopCount || lp[l].first == kMeshNone) return;
            uint32_t h = lp[l].first, guard = 0;
            do {
                if (he[h].origin < onSelected.size()) onSelected[he[h].origin] = 1;
                h = he[h].next;
            } while (h != lp[l].first && ++guard <= p->mesh.halfEdgeCount);
        };
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
            if (g->kind & kVgroupFaceSet) {
                for (uint32_t i = 0; i < g->faceCount; ++i) take(g->faces[i]);
            } else if ((g->kind & kVgroupKindMask) == kVgroupFace && g->face <= p->mesh.loopCount) {
                take(g->face);
                for (uint32_t k = g->face ? lp[g->face].next : 0, n = 0; k && n <= p->mesh.loopCount;
                     k = lp[k].next, ++n)
                    take(k);
            }
        }
    }
    for (int32_t i = 0; i < ctx->cornerCount; ++i) {
        const SweepCornerRecord& c = ctx->corners[i];
        if (c.oldVertex < 0 || c.newVertex < 0 || c.newVertex == c.oldVertex) continue;
        const auto o = static_cast<uint32_t>(c.oldVertex), m = static_cast<uint32_t>(c.newVertex);
        if (o >= rec->vertexArrayLength || m >= rec->vertexArrayLength) continue;
        if (o < onSelected.size() && onSelected[o] && !(m < onSelected.size() && onSelected[m]))
            continue;  // the selection stayed on the old ring here
        rec->marks[m] = rec->marks[o];
        rec->owners[m] = rec->owners[o];
        rec->marks[o] = kMarkFree;
        rec->owners[o] = nullptr;
    }
    // Single vertices are not separated.
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
        if ((g->kind & kVgroupKindMask) == kVgroupVertex)
            for (uint32_t i = 0; i < g->vertexCount; ++i)
                if (g->vertices[i] < rec->vertexArrayLength) rec->marks[g->vertices[i]] = kMarkFree;
    // The side edges go again; the last of each boundary leaves two rings.
    std::vector<RingRecord> rings;
    for (int32_t i = 0; i < ctx->cornerCount; ++i) {
        const SweepCornerRecord& c = ctx->corners[i];
        if (c.sideEdge < 0) continue;
        const auto e = static_cast<uint32_t>(c.sideEdge);
        const MeshEdge ed = meshEdges(p)[e];
        if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t a = 0, b = 0, v1 = 0, v2 = 0, h1 = 0, h2 = 0;
        if (he[ed.half[0]].loop == he[ed.half[1]].loop) {
            if (!meshKillEdgeMakeRing(p, e, &a, &b, &v1, &v2, &h1, &h2)) return fail();
            RingRecord r{};
            const bool aSelected = selectedLoop(rec, a);
            r.selected = aSelected ? a : b;
            r.other = aSelected ? b : a;
            r.group = static_cast<uint32_t>(c.newVertex) < rec->vertexArrayLength
                          ? rec->owners[c.newVertex]
                          : nullptr;
            (void)meshLoopNormal(p, r.selected, r.normal, nullptr);
            rings.push_back(r);
        } else if (!meshKillEdgeFace(p, e, &a, &b, &v1, &v2, &h1, &h2, 0)) {
            return fail();
        }
    }
    // Rings against their group's plane: holes of some face or faces; a
    // hole ring inside a face ring of its group becomes its hole.
    for (RingRecord& r : rings) {
        const VertexGroup* g = r.group;
        const float d = g ? r.normal[0] * g->planeNormal[0] + r.normal[1] * g->planeNormal[1] +
                                r.normal[2] * g->planeNormal[2]
                          : 0.0f;
        const bool flipped = g && (g->kind & kVgroupSideFlipped);
        r.state = (d > 0 && flipped) || (d < 0 && !flipped) ? kRingHole : kRingFace;
    }
    for (const RingRecord& h : rings) {
        if (h.state != kRingHole) continue;
        for (const RingRecord& f : rings) {
            if (f.state != kRingFace || f.group != h.group) continue;
            if (!meshLoopInsideLoop(p, h.selected, f.selected, f.normal)) continue;
            meshAttachHole(p, f.selected, h.selected);
            meshAttachHole(p, f.other, h.other);
            break;
        }
    }
    // The new polyhedron: the selected vertices and texture entries in
    // index order, faces from the selected loops, the rings left out.
    std::vector<uint8_t> ring(p->mesh.loopCount + 1, 0);
    for (const RingRecord& r : rings) ring[r.selected] = ring[r.other] = 1;
    const HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    std::vector<uint32_t> vmap(p->vertexCount, kMeshNone), umap(p->uvCount, kMeshNone);
    std::vector<uint8_t> usedUv(p->uvCount, 0);
    uint32_t nv = 0, nuv = 0;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        if (selectedVertex(rec, v)) vmap[v] = nv++;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (!selectedLoop(rec, l) || ring[l]) continue;
        uint32_t h = lp[l].first, guard = 0;
        do {
            if (he[h].uv < p->uvCount) usedUv[he[h].uv] = 1;
            h = he[h].next;
        } while (h != lp[l].first && ++guard <= p->mesh.halfEdgeCount);
    }
    for (uint32_t u = 0; u < p->uvCount; ++u)
        if (usedUv[u]) umap[u] = nuv++;
    np->vertices = static_cast<float*>(memAlloc((size_t{nv} + 1) * 3 * sizeof(float)));
    if (p->uvs) np->uvs = static_cast<float*>(memAlloc((size_t{nuv} + 1) * 2 * sizeof(float)));
    // The faces are built from a copy of the half-edges, renumbered, and a
    // copy of the loops in which only the selected ones stay faces.
    auto* halves = static_cast<HalfEdge*>(memAlloc((size_t{p->mesh.halfEdgeCount} + 1) * sizeof(HalfEdge)));
    auto* loops = static_cast<MeshLoop*>(memAlloc((size_t{p->mesh.loopCount} + 1) * sizeof(MeshLoop)));
    if (!np->vertices || (p->uvs && !np->uvs) || !halves || !loops) {
        memFree(halves);
        memFree(loops);
        return fail();
    }
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        if (vmap[v] != kMeshNone) std::memcpy(np->vertices + 3 * size_t{vmap[v]}, p->vertices + 3 * size_t{v}, 3 * sizeof(float));
    for (uint32_t u = 0; u < p->uvCount; ++u)
        if (umap[u] != kMeshNone) std::memcpy(np->uvs + 2 * size_t{umap[u]}, p->uvs + 2 * size_t{u}, 2 * sizeof(float));
    np->vertexCount = nv;
    np->uvCount = p->uvs ? nuv : 0;
    std::memcpy(halves, he, size_t{p->mesh.halfEdgeCount} * sizeof(HalfEdge));
    std::memcpy(loops, lp, (size_t{p->mesh.loopCount} + 1) * sizeof(MeshLoop));
    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h) {
        HalfEdge& x = halves[h];
        if (x.origin == kMeshNone || x.origin >= p->vertexCount || vmap[x.origin] == kMeshNone) continue;
        x.origin = vmap[x.origin];
        if (x.uv < p->uvCount && umap[x.uv] != kMeshNone) x.uv = umap[x.uv];
    }
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (lp[l].first != kMeshNone && (!selectedLoop(rec, l) || ring[l]) && lp[l].outer == 0)
            loops[l].next = loops[l].outer = kMeshNone;
    np->mesh = p->mesh;
    np->mesh.halfEdges = halves;
    np->mesh.loops = loops;
    np->mesh.vertexLinks = nullptr;
    np->mesh.edges = nullptr;
    std::memcpy(np->head.axes, rec->head.axes, sizeof np->head.axes);
    np->head.xform = p->head.xform;
    int32_t rc = polyhCopyMaterials(p, np);
    np->head.flags |= kNodeTopologyChanged;
    if (rc >= 0) rc = meshRebuildFaces(np);
    memFree(halves);
    memFree(loops);
    np->mesh = MeshTables{};
    if (rc < 0) return fail();
    // The new object's strips: the groups' draw lists on the new ring.
    const std::vector<int32_t> newOf = newOfOld(ctx, p->vertexCount);
    std::vector<int32_t> strips;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!strips.empty() && strips.back() != -2) strips.push_back(-2);
        if (g->kind & kVgroupOwnPoints) continue;
        for (uint32_t i = 0; i < g->drawLength && g->drawList; ++i) {
            int32_t v = g->drawList[i];
            if (v < 0) {
                if (!strips.empty() && strips.back() >= 0) strips.push_back(-2);
                continue;
            }
            if (static_cast<uint32_t>(v) < newOf.size() && newOf[static_cast<size_t>(v)] >= 0)
                v = newOf[static_cast<size_t>(v)];
            if (static_cast<uint32_t>(v) < vmap.size() && vmap[static_cast<size_t>(v)] != kMeshNone)
                strips.push_back(static_cast<int32_t>(vmap[static_cast<size_t>(v)]));
        }
    }
    if (strips.empty())
        strips.push_back(-1);
    else if (strips.back() == -2)
        strips.back() = -1;
    else
        strips.push_back(-1);
    if (!separateSplitStrips(ctx)) return fail();
    np->edgeStrips = toBlock(strips);
    if (!np->edgeStrips) return fail();
    np->edgeStripLength = static_cast<uint32_t>(strips.size());
    // The polyhedron keeps the rest: the selected loops and the rings are
    // no faces of it, and the selected vertices go at its compaction.
    MeshLoop* own = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (own[l].first != kMeshNone && own[l].outer == 0 && (selectedLoop(rec, l) || ring[l]))
            own[l].next = own[l].outer = kMeshNone;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        if (vmap[v] != kMeshNone) meshVertexLinks(p)[v] = kMeshNone;
    p->head.flags |= kNodeTopologyChanged;
    freeCorners(ctx);
    (void)sceneAddObject(np, 0);
    p->head.flags &= ~kNodeNormalsValid;
    nodeNotifyChanged(p, 2);
    return 1;
}
