// The Boolean engine's driver; see boolengine.h.
#include "core/scene/boolean/boolengine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/selection.h"
#include "core/scene/boolean/boolassemble.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolcontacts.h"
#include "core/scene/boolean/boolsections.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/boolean/booltrace.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/special/paint3d.h"

namespace {
constexpr char kWarning[] = "Warning";
constexpr size_t kKeptFactor = 8;

// Everything the engine changes in one operand as it was, so that a failed
// run puts it back exactly: the tables themselves, while the operand works
// on copies.
struct Snapshot {
    void* part[7];
    uint32_t vertexCount, uvCount, halfEdges, links, edges, loops, freeLoop;
    uint32_t flags;
    bool taken;
};

// The table lengths an operand is grown to before its edges are split.
struct Room {
    uint32_t vertices, uvs, edges, loops;
};

Room roomFor(const Polyhedron* p, uint32_t vertices, uint32_t edges, uint32_t loops) {
    // A little room beyond the counted need: the operators never check.
    constexpr uint32_t kSlack = 16;
    return {p->vertexCount + vertices + kSlack, p->uvCount + 2 * vertices + kSlack,
            p->mesh.edgeCount + edges + kSlack, p->mesh.loopCount + loops + kSlack};
}

// Keeps p's tables in s and gives p copies of them, each with the room
// given (none: as long as now), so that growing them later moves nothing.
// 0, or -2 without memory (p as it was).
int32_t take(Snapshot* s, Polyhedron* p, const Room* room) {
    std::memset(s, 0, sizeof *s);
    MeshTables& m = p->mesh;
    size_t sizes[6] = {3 * sizeof(float) * p->vertexCount, 2 * sizeof(float) * p->uvCount,
                       sizeof(HalfEdge) * m.halfEdgeCount, sizeof(uint32_t) * m.vertexLinkCount,
                       sizeof(MeshEdge) * m.edgeCount, sizeof(MeshLoop) * (m.loopCount + 1)};
    size_t lengths[6];
    std::memcpy(lengths, sizes, sizeof sizes);
    if (room) {
        size_t want[6] = {3 * sizeof(float) * room->vertices, 2 * sizeof(float) * room->uvs,
                          2 * sizeof(HalfEdge) * room->edges, sizeof(uint32_t) * room->vertices,
                          sizeof(MeshEdge) * room->edges, sizeof(MeshLoop) * (room->loops + 1)};
        for (int k = 0; k < 6; ++k) lengths[k] = std::max(lengths[k], want[k]);
    }
    void** tables[6] = {reinterpret_cast<void**>(&p->vertices), reinterpret_cast<void**>(&p->uvs),
                        &m.halfEdges, &m.vertexLinks, &m.edges, &m.loops};
    void* copies[6] = {};
    for (int k = 0; k < 6; ++k) {
        if (!*tables[k]) continue;
        copies[k] = memAlloc(lengths[k] ? lengths[k] : 1);
        if (!copies[k]) {
            for (void*& c : copies) memFreeAndClear(&c);
            return -2;
        }
        std::memcpy(copies[k], *tables[k], sizes[k]);
    }
    for (int k = 0; k < 6; ++k) {
        s->part[k] = *tables[k];
        *tables[k] = copies[k];
    }
    s->vertexCount = p->vertexCount;
    s->uvCount = p->uvCount;
    s->halfEdges = m.halfEdgeCount;
    s->links = m.vertexLinkCount;
    s->edges = m.edgeCount;
    s->loops = m.loopCount;
    s->freeLoop = m.freeLoop;
    s->flags = p->head.flags;
    s->taken = true;
    return 0;
}

void drop(Snapshot* s) {
    for (void*& b : s->part) memFreeAndClear(&b);
}

void restore(Snapshot* s, Polyhedron* p) {
    if (!s->taken) return;  // nothing was changed
    void** dst[6] = {reinterpret_cast<void**>(&p->vertices), reinterpret_cast<void**>(&p->uvs),
                     &p->mesh.halfEdges, &p->mesh.vertexLinks, &p->mesh.edges, &p->mesh.loops};
    for (int k = 0; k < 6; ++k) {
        memFree(*dst[k]);
        *dst[k] = s->part[k];
        s->part[k] = nullptr;
    }
    p->vertexCount = s->vertexCount;
    p->uvCount = s->uvCount;
    p->mesh.halfEdgeCount = s->halfEdges;
    p->mesh.vertexLinkCount = s->links;
    p->mesh.edgeCount = s->edges;
    p->mesh.loopCount = s->loops;
    p->mesh.freeLoop = s->freeLoop;
    p->head.flags = s->flags;
}

// The bytes of p's half-edge tables and positions.
size_t tableBytes(const Polyhedron* p) {
    const MeshTables& m = p->mesh;
    return 3 * sizeof(float) * p->vertexCount + 2 * sizeof(float) * p->uvCount +
           sizeof(HalfEdge) * m.halfEdgeCount + sizeof(uint32_t) * m.vertexLinkCount +
           sizeof(MeshEdge) * m.edgeCount + sizeof(MeshLoop) * (m.loopCount + 1);
}

// An operand the engine can work on: finite positions, and every live
// record naming records that exist.
bool usable(const Polyhedron* p) {
    if (!meshHasTables(p) || p->mesh.vertexLinkCount != p->vertexCount) return false;
    const MeshTables& m = p->mesh;
    const uint32_t* link = meshVertexLinks(p);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        if (link[v] == kMeshNone) continue;
        if (link[v] >= m.halfEdgeCount) return false;
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p->vertices[3 * v + k])) return false;
    }
    const HalfEdge* he = meshHalfEdges(p);
    for (uint32_t h = 0; h < m.halfEdgeCount; ++h) {
        if (he[h].origin == kMeshNone) continue;
        if (he[h].origin >= p->vertexCount || link[he[h].origin] == kMeshNone ||
            he[h].next >= m.halfEdgeCount || he[h].prev >= m.halfEdgeCount ||
            he[h].edge >= m.edgeCount || he[h].loop == 0 || he[h].loop > m.loopCount)
            return false;
    }
    return true;
}

// Sum over contact vertices of operand side of (degree + 1) / 2.
uint32_t contactDegrees(const Polyhedron* p, int32_t side) {
    const BoolEngineState& s = boolEngineState();
    uint32_t x = 0;
    int other = 1 - side;
    for (uint32_t e = 0; e < s.hitEdges[other]; ++e)
        for (BoolEdgeHit* h = s.hits[other][e]; h; h = h->next)
            if (h->vertex >= 0) x += static_cast<uint32_t>(meshVertexDegree(p, static_cast<uint32_t>(h->vertex)) + 1) / 2;
    for (BoolVertexPair* q = s.pairs; q; q = q->next)
        x += static_cast<uint32_t>(meshVertexDegree(p, side ? q->b : q->a) + 1) / 2;
    for (BoolVertexInFace* q = s.inFace[side]; q; q = q->next)
        x += static_cast<uint32_t>(meshVertexDegree(p, q->vertex) + 1) / 2;
    return x;
}

int32_t grow(Polyhedron* p, const Room& room) {
    if (!meshGrowVertices(nullptr, p, room.vertices, room.uvs)) return -2;
    if (!meshGrowEdges(p, room.edges)) return -2;
    if (!meshGrowFaces(p, room.loops)) return -2;
    return 0;
}

void freeRun() {
    BoolEngineState& s = boolEngineState();
    boolFreeContacts();
    boolFreeSectionPairs();
    boolFreeSectionRecords();
    boolFreeLabels(1, 1);
    boolFreeTopologyLog();
    boolFreeFailedPoints();
    boolFreeBoxTree(&s.treeA);
    boolFreeBoxTree(&s.treeB);
    memFreeAndClear(&s.openEnds[0]);
    memFreeAndClear(&s.openEnds[1]);
    s.sectionCount = 0;
    s.openCount = 0;
}

// Every piece of the engine state but the tolerance back to its start.
void resetRun() {
    freeRun();
    BoolEngineState& s = boolEngineState();
    float eps = s.precision;
    uint32_t text = s.progressText;
    s = BoolEngineState{};
    s.precision = eps;
    s.progressText = text;
    s.pairsTail = &s.pairs;
    s.inFaceTail[0] = &s.inFace[0];
    s.inFaceTail[1] = &s.inFace[1];
    boolProgressReset();
}

int32_t edgePass(Polyhedron* m, Polyhedron* n, int32_t side, BoolBoxNode* tree, float scaleEdges) {
    BoolEngineState& s = boolEngineState();
    s.progressScale = (static_cast<float>(m->mesh.loopCount + n->mesh.loopCount) * 0.1f) / 10.0f;
    if (s.progressScale <= 0) s.progressScale = 1;
    int32_t rc = boolBuildFaceBoxTree(n, tree, 1);
    s.progressBase += static_cast<int32_t>(static_cast<float>(n->mesh.loopCount) / s.progressScale);
    s.progressScale = scaleEdges;
    uint32_t edges = m->mesh.edgeCount;
    for (uint32_t e = 0; e < edges && rc >= 0; ++e) {
        if (boolIntersectEdge(m, e, n, side) < 0) rc = -2;
        boolProgressTick(static_cast<int32_t>(e));
    }
    boolFreeBoxTree(tree);
    s.progressBase += static_cast<int32_t>(static_cast<float>(edges) / scaleEdges);
    return rc;
}

// The stages. The operands are left alone until their tables are first
// changed; sa and sb then keep the tables as they were.
int32_t runStages(Polyhedron* a, Polyhedron** pb, int32_t op, bool* bDeleted, Snapshot* sa,
                  Snapshot* sb) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* b = *pb;
    int32_t rc = 0;
    if (boolBoxesOverlap(a, b)) {
        rc = boolAllocHitLists(a->mesh.edgeCount, b->mesh.edgeCount);
        float scaleEdges = static_cast<float>(a->mesh.edgeCount + b->mesh.edgeCount) / 30.0f;
        if (scaleEdges <= 0) scaleEdges = 1;
        if (rc >= 0) rc = edgePass(a, b, 0, &s.treeB, scaleEdges);
        if (rc >= 0) rc = edgePass(b, a, 1, &s.treeA, scaleEdges);
        if (rc < 0) return -2;
        uint32_t hA = s.hitCount[0], hB = s.hitCount[1];
        uint32_t xA = contactDegrees(a, 0), xB = contactDegrees(b, 1);
        uint32_t k = hA + hB + xA + xB;
        uint32_t vA = xA + 2 * (hA + xB + hB), vB = xB + 2 * (hA + xA + hB);
        Room ra = roomFor(a, vA, hA + 3 * k, 2 * k), rb = roomFor(b, vB, hB + 3 * k, 2 * k);
        if (take(sa, a, &ra) < 0 || take(sb, b, &rb) < 0) return -2;
        if (grow(a, ra) < 0 || grow(b, rb) < 0) return -2;
        s.firstRunVertices[0] = a->vertexCount;
        s.firstRunVertices[1] = b->vertexCount;
        s.progressScale = static_cast<float>(hA + hB) * 0.2f / 5.0f;
        if (s.progressScale <= 0) s.progressScale = 1;
        rc = boolSplitEdges(a, b);
        s.progressBase += 5;
        boolFreeHitLists();
        if (rc < 0) return rc;
        if (k > 0) {
            if (boolAllocSectionPairs(k) < 0) return -2;
            s.progressScale = static_cast<float>(k) * 0.1f / 10.0f;
            rc = boolProcessContacts(a, b, op);
            s.progressBase += 10;
            if (rc < 0) return rc;
        }
        if (s.sectionCount > 0) {
            if (boolAllocSectionRecords(s.sectionCount / 2 + 1) < 0) return -2;
            s.progressScale = static_cast<float>(s.sectionCount) * 0.04f / 25.0f;
            rc = boolTraceSections(a, b, op);
            s.progressBase += 25;
            if (rc < 0) return rc;
        }
        if (boolSettleInFaceVertices(a, b, op) < 0) return -2;
    }
    if (!sa->taken && (take(sa, a, nullptr) < 0 || take(sb, b, nullptr) < 0)) return -2;
    s.progressScale = 3.3f;
    s.progressIncrement = static_cast<int32_t>((a->vertexCount + b->vertexCount) / 20);
    rc = boolAssembleResult(a, b, op);
    if (rc < 0) return rc;
    int32_t result = rc;
    s.progressBase += 10;
    (void)paint3dCopyTextures(a, b);
    if (result == 0 && s.records[0] && s.recordCount > 0) {
        s.progressIncrement = 1;
        s.progressScale = static_cast<float>(s.sectionCount) * (op == 0 ? 0.2f : 0.1f) / 10.0f;
        rc = boolStitchSections(a, op);
        s.progressBase += 10;
        if (rc < 0) return rc;
    }
    (void)nodeDeleteTree(b);
    *pb = nullptr;
    *bDeleted = true;
    return result;
}
}  // namespace

int32_t boolEngineRun(Polyhedron* a, Polyhedron** pb, int32_t op) {
    resetRun();
    if (!a) {
        if (op != 0) {
            if (*pb) (void)nodeDeleteTree(*pb);
            *pb = nullptr;
            return 1;
        }
        if (*pb) selSetCurrobj(*pb, 3, 128);
        return 2;
    }
    if (!*pb) return op == 1 ? 1 : 2;
    if (!usable(a) || !usable(*pb)) {
        (void)msgBoxInfoFmt(kWarning, "Un-successfull cross section.");
        return -1;
    }
    // A Boolean redone at each drag step works on tables of the same sizes
    // every time: the copies, the grown and the rebuilt tables find the
    // pages the run before freed. The largest block is the result's
    // half-edges, at most both operands' and the seams'; a run holds about
    // three times its operands' tables at its peak, and the factor leaves
    // room for the caller's own tables made between runs.
    size_t halves = sizeof(HalfEdge) * (size_t{a->mesh.halfEdgeCount} + (*pb)->mesh.halfEdgeCount);
    size_t bytes = tableBytes(a) + tableBytes(*pb);
    memKeepFreedPages(halves + halves / 4, kKeptFactor * bytes);
    Snapshot sa{}, sb{};
    cursorBeginWait();
    bool bDeleted = false;
    int32_t rc = runStages(a, pb, op, &bDeleted, &sa, &sb);
    BoolEngineState& s = boolEngineState();
    if (rc >= 0) {
        a->head.flags = (a->head.flags | 0x1000000u) & ~0x405000u;
        if (s.failedCount > 0 && s.sectionCount > 0) {
            boolShowFailedSections(a);
            (void)msgBoxInfoFmt(kWarning,
                                "Local un-successfull cross section. (%.2f%%)\nChange relative position "
                                "of the objects or\nchange precision of Booleans.",
                                25.0 * s.failedCount / s.sectionCount);
        }
        drop(&sa);
        drop(&sb);
    } else {
        // Every logged tracing step is undone (its ends are the failed
        // points shown); the copies then put both operands back exactly.
        if (!bDeleted) boolRollbackAllSections(a, *pb);
        if (s.failedCount > 0) {
            boolShowFailedSections(a);
            (void)msgBoxInfoFmt(kWarning, "Un-successfull cross section.");
        }
        restore(&sa, a);
        if (!bDeleted) restore(&sb, *pb);
        drop(&sa);
        drop(&sb);
    }
    freeRun();
    cursorEndWait();
    statusShowMessage(0);
    return rc;
}
