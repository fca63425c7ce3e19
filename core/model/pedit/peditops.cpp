// The point-edit mode command, the object command, the face-group check of
// the face operations, weld, erase and flip.
#include "core/model/pedit/peditops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/separate.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/model/objcmd.h"
#include "core/model/facetool.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"
#include "core/view/infopanel.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"

namespace {

// Carries out the point-edit commands on the current object: mode changes, weld, erase, separate
// and flip. Mode values and command bits arrive through the state handlers, and peditForEachRecord
// takes most of the work to the polyhedra that have an edit record. Weld and erase change the
// half-edge tables in small operations and log them in the record for the undo; afterTopology then
// drops the groups and rebuilds the faces. The old log must be freed and the table copies stored
// before the first operation is logged.
constexpr uint32_t kStrSelectionError = 5009;
constexpr uint32_t kStrFacesTouchAtVertex = 5068;
constexpr uint32_t kStrEdgesOrVertices = 5069;
constexpr uint32_t kHelpPickFaceFirst = 2005;
constexpr uint16_t kOperationModes = 0x3E0;
constexpr uint16_t kPointDragBits = 0x1C0;
constexpr uint16_t kPointMove = 0x40;
constexpr uint16_t kDragBevelLift = 0x400;
constexpr uint16_t kModeDeleteFace = 0x800;
constexpr uint16_t kModeFlipFaces = 0x1000;
constexpr uint16_t kNavigationPanel = 0x1000;
constexpr uint16_t kPanelSweep = 1, kPanelBevel = 2, kPanelLathe = 4, kPanelMacro = 8;
constexpr uint16_t kSweepLatheDone = 0x40;
constexpr uint32_t kRingKinds =
    kVgroupFace | kVgroupFaceSet | kVgroupCutRegion | kVgroupRegionGrown;
constexpr uint32_t kOpWeldErase = 0x4000;
constexpr uint32_t kOpMacro = 0x200;
constexpr int16_t kStatePathAlign = 82;
constexpr uint32_t kStrSeparating = 4004;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint32_t kOpVertexCount = 0;  // the log's first entry: the count before

uint16_t gSavedMode = 0;  // the mode when Dimension mode was entered

void setBits(int16_t state, uint16_t bits, bool on) {
    const uint16_t v = svGet(state);
    (void)svSet(state, static_cast<uint16_t>(on ? (v | bits) : (v & ~bits)));
}

void showNavigation(bool on) {
    setBits(kStateInfogroups1, kNavigationPanel, on);
}

bool isSweepOrTip(uint16_t mode) {
    return mode & (kPeditModeSweep | kPeditModeTip);
}

bool anyGroup(void* obj) {
    bool found = false;
    (void)peditForEachRecord(obj, [&](PeditRecord* rec) {
        if (peditFirstGroup(rec)) found = true;
        return 0;
    });
    return found;
}

// The edit records of every polyhedron of the tree (a new operation's
// undo starts afresh).
void freeEditLists(void* obj) {
    (void)peditForEachRecord(obj, [](PeditRecord* rec) {
        // The loop asks for the first record again after each free, so it relies on listNodeFree
        // taking the node out of the list.
        if (rec->polyh)
            while (MeshEditRecord* m = meshEditRecFirst(rec->polyh)) listNodeFree(m);
        return 0;
    });
}

bool pointEditMode() {
    const uint16_t m = svGet(kStatePEditMode);
    return m >= 1 && m <= 8;
}

// --- weld and erase --------------------------------------------------------

uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    // An edge holds its two halves in no fixed order as seen from h, so the twin is whichever of
    // the two is not h.
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

bool edgeLive(const Polyhedron* p, uint32_t e) {
    // A removal can empty the slot of an edge, so loops over edge numbers must test this before
    // they read the halves.
    const MeshEdge& x = meshEdges(p)[e];
    return x.half[0] != kMeshNone && x.half[1] != kMeshNone;
}

uint32_t degree(const Polyhedron* p, uint32_t v) {
    // Counts the edges round v by stepping from a half-edge that leaves v to its twin, which ends
    // at v, and on to the twin's next, which leaves v again. A vertex without a ring has degree 0.
    const uint32_t start = meshVertexLinks(p)[v];
    if (start == kMeshNone) return 0;
    uint32_t n = 0, h = start;
    do {
        ++n;
        h = meshHalfEdges(p)[twinOf(p, h)].next;
    } while (h != start && n <= p->mesh.halfEdgeCount);
    return n;
}

// Log entries taken before a weld changes anything, so that it cannot run
// out of memory half-way.
std::vector<PeditTopoOp*> gPool;

bool fillPool(size_t n) {
    while (gPool.size() < n) {
        auto* t = static_cast<PeditTopoOp*>(memCalloc(sizeof(PeditTopoOp)));
        // Entries taken so far stay in the pool on failure; the caller has to drain it.
        if (!t) return false;
        gPool.push_back(t);
    }
    return true;
}

void drainPool() {
    for (PeditTopoOp* t : gPool) memFree(t);
    gPool.clear();
}

// Logs one removal for the undo of the topology steps, newest first.
bool logOp(PeditRecord* rec, uint32_t op, uint32_t edge, const MeshEdge& before, uint32_t a,
           uint32_t b, uint32_t c) {
    PeditTopoOp* t = nullptr;
    // A weld draws from the pool it filled beforehand. An erase fills none, so its entries are
    // allocated here one by one and the call can fail.
    if (!gPool.empty()) {
        t = gPool.back();
        gPool.pop_back();
    } else {
        t = static_cast<PeditTopoOp*>(memCalloc(sizeof(PeditTopoOp)));
    }
    if (!t) return false;
    t->op = op;
    t->polyh = rec->polyh;
    t->edge = edge;
    // The undo puts the halves back crosswise.
    t->half[0] = before.half[1];
    t->half[1] = before.half[0];
    t->operand[0] = a;
    t->operand[1] = b;
    t->operand[2] = c;
    t->next = rec->topoLog;
    rec->topoLog = t;
    return true;
}

// Copies of the strips and of every corner's texture entry, taken before
// a weld or erase; they become the record's once its old log is gone.
struct LoggedTables {
    // Plain owning pointers without a destructor: they must be handed on by keepTables or freed by
    // hand, as weldOne does when it gives up.
    int32_t* strips = nullptr;
    uint32_t stripLength = 0;
    uint32_t* corners = nullptr;
    uint32_t cornerCount = 0;
};

bool copyTables(const Polyhedron* p, LoggedTables* t) {
    // Works in two passes over the live loops: the first counts the corners to size the block, the
    // second writes three words for each, namely its origin, the origin of the next corner and its
    // texture entry. Two triangles give n = 6 and 18 words.
    const HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    uint32_t n = 0;
    // Loop numbers start at 1 here, and a loop whose first half-edge is kMeshNone is an empty
    // slot.
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        uint32_t h = lp[l].first;
        do {
            ++n;
            h = he[h].next;
        } while (h != lp[l].first && n <= p->mesh.halfEdgeCount);
    }
    // The extra word keeps the size above zero when there are no corners, so a null result means a
    // failed allocation.
    t->corners = static_cast<uint32_t*>(memAlloc((3 * size_t{n} + 1) * sizeof(uint32_t)));
    if (p->edgeStrips && p->edgeStripLength)
        t->strips = static_cast<int32_t*>(memAlloc(p->edgeStripLength * sizeof(int32_t)));
    // Having no strips is fine, but failing to copy existing ones is not; both blocks are then
    // released so that the caller has nothing to free.
    if (!t->corners || (p->edgeStrips && p->edgeStripLength && !t->strips)) {
        memFreeAndClear(&t->corners);
        memFreeAndClear(&t->strips);
        return false;
    }
    if (t->strips) {
        t->stripLength = p->edgeStripLength;
        std::memcpy(t->strips, p->edgeStrips, t->stripLength * sizeof(int32_t));
    }
    uint32_t w = 0;
    // The tests on w keep the second pass inside the block sized by the first.
    for (uint32_t l = 1; l <= p->mesh.loopCount && w < 3 * n; ++l) {
        if (lp[l].first == kMeshNone) continue;
        uint32_t h = lp[l].first;
        do {
            t->corners[w++] = he[h].origin;
            t->corners[w++] = he[he[h].next].origin;
            t->corners[w++] = he[h].uv;
            h = he[h].next;
        } while (h != lp[l].first && w < 3 * n);
    }
    t->cornerCount = w / 3;
    return true;
}

void keepTables(PeditRecord* rec, const LoggedTables& t) {
    // Overwrites the record's pointers without freeing what they held, so it must follow
    // peditFreeTopoLog. From here on the record owns the copies.
    rec->loggedStrips = t.strips;
    rec->loggedStripLength = t.stripLength;
    rec->loggedCorners = t.corners;
    rec->loggedCornerCount = t.cornerCount;
}

// Removes edge e by the operation that fits it (a weld collapses an edge
// whose two faces keep a side each); false when refused.
bool removeEdge(PeditRecord* rec, uint32_t e, bool collapse) {
    Polyhedron* p = rec->polyh;
    // A copy, not a reference: the removal changes the edge's slot, while the log needs the halves
    // as they were.
    const MeshEdge before = meshEdges(p)[e];
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t h0 = before.half[0], h1 = before.half[1];
    const uint32_t L0 = he[h0].loop, L1 = he[h1].loop;
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    // A collapse takes one side from each of the two faces, so both need more than three: two
    // quads become triangles, but a triangle would be left with two sides. In that case the edge
    // is removed by merging the faces below.
    if (collapse && L0 != L1 && meshLoopLength(p, L0) > 3 && meshLoopLength(p, L1) > 3) {
        // Both faces keep a side: the edge collapses onto its lower end.
        if (!meshCollapseEdge(p, e, &a, &b, &c, &d)) return false;
        return logOp(rec, 12, e, before, a, d, c);
    }
    // Different loops on the two sides: removing the edge merges the two faces into one.
    if (L0 != L1) {
        if (!meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0)) return false;
        return logOp(rec, 3, e, before, a, f, g);
    }
    // Both halves lie in the same loop and follow each other, so the edge is a spur with a free
    // end, and that end vertex goes with it.
    if (he[h1].prev == h0 || he[h0].prev == h1) {
        if (!meshKillEdgeVertex(p, e, &a, &b, &c)) return false;
        // Read after the removal on purpose: the log records the loop's first half-edge as the
        // operation left it.
        const uint32_t after = meshLoops(p)[c].first;
        return logOp(rec, 6, e, before, a, b, after);
    }
    // The same loop runs along both sides but not round a free end, so removing the edge splits
    // that loop into two rings.
    if (!meshKillEdgeMakeRing(p, e, &a, &b, &c, &d, &f, &g)) return false;
    return logOp(rec, 4, e, before, a, f, g);
}

// With a vertex track that has keys: at every key time of a group's
// vertices, the group's new vertex gets the mean of their keys there.
void keyWeldedVertex(Polyhedron* p, const VertexGroup* g, uint32_t to) {
    AnimTrack* t = animFindTrack(p, kFtVertex);
    if (!t) return;
    // One flag per vertex makes the test for each segment a single lookup instead of a search
    // through the group.
    std::vector<uint8_t> grouped(p->vertexCount, 0);
    for (uint32_t i = 0; i < g->vertexCount; ++i)
        if (g->vertices[i] < grouped.size()) grouped[g->vertices[i]] = 1;
    struct Sum {
        float time;
        float v[3];
        uint32_t n;
    };
    std::vector<Sum> sums;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        // Segments of vertices outside the group, with an id beyond the vertex count or not
        // current for this polyhedron add nothing.
        if (s->id >= grouped.size() || !grouped[s->id] || !animSegIsCurrent(s, p)) continue;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
            // Keys closer in time than kKeyTolerance share one sum, so nearly equal times do not
            // produce two keys on the new vertex.
            auto at = std::find_if(sums.begin(), sums.end(), [&](const Sum& x) {
                return std::fabs(x.time - k->time) < kKeyTolerance;
            });
            if (at == sums.end()) at = sums.insert(sums.end(), Sum{k->time, {0, 0, 0}, 0});
            for (int c = 0; c < 3; ++c) at->v[c] += frameFloats(k)[c];
            // The count is kept per time, so a vertex without a key there does not pull the mean.
            // Keys with x = 2 and x = 4 at one time give x = 3, even if the group has a third
            // vertex.
            ++at->n;
        }
    }
    // Without any key in the group the track is left alone, and no segment is requested for the
    // new vertex.
    if (sums.empty()) return;
    AnimSegment* seg = animTrackGetSegment(t, p, to);
    if (!seg) return;
    for (const Sum& x : sums) {
        AnimFrame* k = nullptr;
        if (animFrameCreate(kFtVertex, &k) < 0 || !k) return;
        for (int c = 0; c < 3; ++c) frameFloats(k)[c] = x.v[c] / static_cast<float>(x.n);
        animSegInsertFrame(seg, k, x.time);
    }
}

int32_t weldOne(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    // Returns -1 when there is nothing to weld and -2 when memory runs out. peditWeldOrEraseTree
    // relies on the difference: the first lets the tree walk go on, the second is passed to it.
    if (!p || !meshHasTables(p) || !peditFirstGroup(rec)) return -1;
    std::vector<VertexGroup*> groups;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) groups.push_back(g);
    // The new vertices go behind the existing ones: group gi gets number base + gi. A number below
    // base therefore means an old vertex throughout this method.
    const uint32_t base = p->mesh.vertexLinkCount;
    const uint32_t G = static_cast<uint32_t>(groups.size());
    // One entry is for the vertex count and four are set aside for each grouped vertex, so groups
    // of 3 and 2 vertices reserve 21.
    size_t entries = 1;
    for (VertexGroup* g : groups) entries += 4 * size_t{g->vertexCount};
    LoggedTables tables;
    // Whatever can run short is obtained here, before the old log is freed and the mesh is
    // touched, so that giving up leaves both as they were.
    if (!fillPool(entries) || !copyTables(p, &tables) ||
        !meshGrowVertices(rec, p, base + G, p->uvCount)) {
        drainPool();
        memFree(tables.corners);
        memFree(tables.strips);
        return -2;
    }
    peditFreeTopoLog(rec);
    keepTables(rec, tables);
    const MeshEdge none{{kMeshNone, kMeshNone}};
    // Logged before any removal, so this entry ends up at the tail of the list and an undo running
    // from newest to oldest meets it last.
    if (!logOp(rec, kOpVertexCount, kMeshNone, none, base, 0, 0)) return -2;
    // Maps an old vertex to its group, with -1 for ungrouped. A vertex listed in two groups counts
    // for the later one.
    std::vector<int32_t> groupOf(base, -1);
    for (uint32_t gi = 0; gi < G; ++gi) {
        VertexGroup* g = groups[gi];
        float c[3] = {0, 0, 0};
        for (uint32_t i = 0; i < g->vertexCount; ++i) {
            groupOf[g->vertices[i]] = static_cast<int32_t>(gi);
            for (int k = 0; k < 3; ++k) c[k] += p->vertices[3 * size_t{g->vertices[i]} + k];
        }
        // The new vertex starts at the mean position of its group; dividing by at least 1 keeps an
        // empty group from dividing by zero.
        for (float& x : c) x /= static_cast<float>(g->vertexCount ? g->vertexCount : 1);
        const uint32_t v = base + gi;
        std::memcpy(p->vertices + 3 * size_t{v}, c, sizeof c);
        // The new vertex has no half-edges yet. The last loop takes kMeshNone as the sign that it
        // can still receive a ring.
        meshVertexLinks(p)[v] = kMeshNone;
        keyWeldedVertex(p, g, v);
    }
    // Raised after the loop because keyWeldedVertex sizes its flags by the vertex count, and the
    // groups hold old vertices.
    p->vertexCount = p->mesh.vertexLinkCount = base + G;
    // Edges between grouped vertices go; across two groups both new
    // vertices meet at the edge's middle.
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        // Removing one edge can change others, so liveness and end points are read afresh on each
        // turn.
        if (!edgeLive(p, e)) continue;
        const MeshEdge& ed = meshEdges(p)[e];
        const uint32_t a = meshHalfEdges(p)[ed.half[0]].origin,
                       b = meshHalfEdges(p)[ed.half[1]].origin;
        if (a >= base || b >= base || groupOf[a] < 0 || groupOf[b] < 0) continue;
        if (groupOf[a] != groupOf[b]) {
            float* na = p->vertices + 3 * size_t{base + static_cast<uint32_t>(groupOf[a])};
            float* nb = p->vertices + 3 * size_t{base + static_cast<uint32_t>(groupOf[b])};
            // Both group vertices move to the same point: with x = 0 and x = 4 they both land on
            // 2. A further edge between the same two groups then leaves them there.
            for (int k = 0; k < 3; ++k) na[k] = nb[k] = 0.5f * (na[k] + nb[k]);
        }
        (void)removeEdge(rec, e, true);
    }
    // The removals leave some old vertices of a group with a ring. The first one found, in number
    // order, passes its ring to the group's new vertex.
    for (uint32_t v = 0; v < base; ++v) {
        if (groupOf[v] < 0 || meshVertexLinks(p)[v] == kMeshNone) continue;
        const uint32_t to = base + static_cast<uint32_t>(groupOf[v]);
        if (meshVertexLinks(p)[to] != kMeshNone) {
            // The new vertex has its ring already: only one can carry it.
            continue;
        }
        // The ring moves from v to the new vertex, and the log names both so that the step can be
        // turned round.
        meshRenumberVertex(p, to, v);
        (void)logOp(rec, 13, v, none, to, 0, 0);
    }
    // The reservation is generous, so what was not used is given back.
    drainPool();
    return 0;
}

// The erase of grouped vertices: lone ones, edges between grouped ends,
// then what is left of degree one or two.
int32_t eraseOne(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    if (!p || !meshHasTables(p) || !peditFirstGroup(rec)) return -1;
    LoggedTables tables;
    // The copies come before the old log is freed: if they fail, the record keeps its former log
    // and the mesh is unchanged.
    if (!copyTables(p, &tables)) return -2;
    peditFreeTopoLog(rec);
    keepTables(rec, tables);
    const uint32_t n = p->mesh.vertexLinkCount;
    // Records the group of each vertex, not just a flag, because the first pass must tell
    // neighbours of the same group from those of another.
    std::vector<VertexGroup*> owner(n, nullptr);
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
        for (uint32_t i = 0; i < g->vertexCount; ++i) owner[g->vertices[i]] = g;
    auto joinAway = [&](uint32_t v) {
        // The join removes the edge of X (leaving v) and Y (ending at v);
        // the half-edge after Y takes Y's origin. The undo remakes X and Y
        // in their slots, Y before that half-edge.
        const HalfEdge* he = meshHalfEdges(p);
        const uint32_t h = meshVertexLinks(p)[v];
        uint32_t X = h, Y = twinOf(p, h);
        // The pair logged depends on which half the vertex link names. If it is not the second
        // half of its edge, the half-edge before it is taken as Y, and X is that one's twin; with
        // two edges at v this is the other edge.
        if (meshEdges(p)[he[h].edge].half[1] != h) {
            Y = he[h].prev;
            X = twinOf(p, Y);
        }
        // Must be read before the join, which relinks the half-edges around v.
        const uint32_t after = he[Y].next;
        const MeshEdge before{{Y, X}};
        uint32_t gone = 0, kept = 0;
        if (meshJoinEdgesKillVertex(p, v, &gone, &kept, nullptr))
            (void)logOp(rec, 8, gone, before, v, after, kept);
    };
    // Lone vertices: none of their neighbours in their group.
    for (uint32_t v = 0; v < n; ++v) {
        if (!owner[v] || meshVertexLinks(p)[v] == kMeshNone) continue;
        // A grouped vertex whose neighbours are ungrouped or belong to other groups still counts
        // as lone.
        bool lone = true;
        const uint32_t start = meshVertexLinks(p)[v];
        uint32_t h = start, guard = 0;
        do {
            const uint32_t far = meshHalfEdges(p)[meshHalfEdges(p)[h].next].origin;
            if (far < n && owner[far] == owner[v]) lone = false;
            h = meshHalfEdges(p)[twinOf(p, h)].next;
        } while (h != start && ++guard <= p->mesh.halfEdgeCount);
        if (!lone) continue;
        // With two edges, joining them removes the vertex and leaves the faces on both sides in
        // place.
        if (degree(p, v) == 2) {
            joinAway(v);
            continue;
        }
        // The link is read anew each round because a removal changes it. At a vertex with four
        // edges and four faces, three removals merge the faces into one and the fourth takes the
        // remaining spur together with the vertex.
        for (uint32_t rounds = 0; meshVertexLinks(p)[v] != kMeshNone && rounds <= p->mesh.edgeCount;
             ++rounds)
            if (!removeEdge(rec, meshHalfEdges(p)[meshVertexLinks(p)[v]].edge, false)) break;
    }
    // Edges whose two ends are grouped.
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        if (!edgeLive(p, e)) continue;
        const MeshEdge& ed = meshEdges(p)[e];
        const uint32_t a = meshHalfEdges(p)[ed.half[0]].origin,
                       b = meshHalfEdges(p)[ed.half[1]].origin;
        if (a >= n || b >= n || !owner[a] || !owner[b]) continue;
        // Unless the edge is a spur, a first end of degree two is joined
        // away: its two edges become one.
        const HalfEdge* he = meshHalfEdges(p);
        // A spur has its two halves next to each other in one loop. It goes to removeEdge, which
        // takes its free end away too.
        const bool spur = he[ed.half[1]].prev == ed.half[0] || he[ed.half[0]].prev == ed.half[1];
        if (!spur && degree(p, a) == 2)
            joinAway(a);
        else
            (void)removeEdge(rec, e, false);
    }
    // What is left of degree two or one.
    for (uint32_t v = 0; v < n; ++v) {
        if (!owner[v] || meshVertexLinks(p)[v] == kMeshNone) continue;
        // The earlier passes lower degrees, so it is measured again here. Vertices with three or
        // more edges left are not touched.
        const uint32_t d = degree(p, v);
        if (d == 2)
            joinAway(v);
        else if (d == 1)
            (void)removeEdge(rec, meshHalfEdges(p)[meshVertexLinks(p)[v]].edge, false);
    }
    return 0;
}

// After a weld or an erase: no groups, the faces and strips rebuilt.
void afterTopology(PeditRecord* rec) {
    // The groups are deleted first, then the marks and owners are reset over the whole arrays,
    // since the owner entries point to those groups and would dangle.
    Polyhedron* p = rec->polyh;
    while (VertexGroup* g = peditFirstGroup(rec)) (void)nodeDeleteTree(g);
    if (rec->marks) std::memset(rec->marks, kMarkFree, rec->vertexArrayLength);
    if (rec->owners) std::memset(rec->owners, 0, rec->vertexArrayLength * sizeof(VertexGroup*));
    peditFreeDrawEdges(rec);
    (void)meshRebuildFacesTree(p);
    polyhBuildEdges(p);
    // The positions and faces have changed, so the geometry is flagged and the stored box is no
    // longer taken as valid.
    p->head.flags |= kNodeGeometryChanged;
    p->head.flags &= ~kNodeBoxValid;
}

}  // namespace

int32_t peditCollectFaceGroups(PeditRecord* rec) {
    // Returns 0 when the groups suit a face operation, -1 when there are no tables or no groups,
    // and -4 when a group is refused. The first unsuitable group ends the check, so at most one
    // message box appears.
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return -1;
    if (!peditFirstGroup(rec)) return -1;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if ((g->kind & kVgroupFaceSet) && (g->kind & kVgroupTouchesItself)) {
            (void)msgBoxInfo(kStrSelectionError, kStrFacesTouchAtVertex);
            return -4;
        }
        if (!(g->kind & kRingKinds)) {
            (void)msgBoxInfo(kStrSelectionError, kStrEdgesOrVertices);
            return -4;
        }
        // A group of a permitted kind but without edges is refused without a message.
        if (g->edgeCount == 0) return -4;
    }
    return 0;
}

void meshRenumberVertex(Polyhedron* p, uint32_t a, uint32_t b) {
    // Moves the whole ring of b to a by rewriting the origin of each half-edge that leaves b.
    // Vertex a must have no ring of its own, because its link is overwritten; weldOne tests this
    // before calling.
    uint32_t* link = meshVertexLinks(p);
    const uint32_t start = link[b];
    if (start == kMeshNone) return;
    HalfEdge* he = meshHalfEdges(p);
    uint32_t h = start, guard = 0;
    do {
        he[h].origin = a;
        h = he[twinOf(p, h)].next;
    } while (h != start && ++guard <= p->mesh.halfEdgeCount);
    link[a] = start;
    link[b] = kMeshNone;
    p->head.flags |= kNodeTopologyChanged;
}

int32_t peditWeldOrEraseTree(void* obj, int32_t erase) {
    if (!obj) return -1;
    cursorBeginWait();
    bool any = false;
    const int32_t rc = peditForEachRecord(obj, [&](PeditRecord* rec) {
        const int32_t r = erase ? eraseOne(rec) : weldOne(rec);
        if (r == 0) {
            afterTopology(rec);
            any = true;
        }
        // A record without groups or tables yields -1, which peditForEachRecord turns into 0, so
        // one such polyhedron does not stop the others. Running out of memory, -2, is passed on.
        return r;
    });
    cursorEndWait();
    // Without a single changed polyhedron the result is -1 and no undo step is pushed.
    if (rc < 0 || !any) return rc < 0 ? rc : -1;
    // One step covers the whole tree; the details of each polyhedron are in its own topology log.
    MeshEditRecord step{};
    step.opBits = kOpWeldErase;
    if (const int32_t pushed = peditPushSelectionUndo(obj, &step); pushed < 0) {
        // No room for the undo record: the logged operations go back.
        (void)peditUndoTopoLogTree(obj);
        return pushed;
    }
    viewsRedrawCurrent();
    infoShowTransform();
    return 0;
}

int32_t peditSeparateTree(void* obj) {
    if (!obj) return -1;
    cursorBeginWait();
    statusShowMessage(kStrSeparating);
    bool ok = true;
    (void)peditForEachRecord(obj, [&](PeditRecord* rec) {
        if (!rec->polyh || !meshHasTables(rec->polyh)) return 0;
        PeditOpContext c{};
        c.record = rec;
        c.pickEdge = -1;
        const int32_t done = peditSeparate(&c);
        // Freed whether the separation succeeded or not, because the context lives for this one
        // record.
        memFreeAndClear(&c.corners);
        if (done) return 0;
        ok = false;
        // Of the negative codes peditForEachRecord lets just -4 and -2 through, so -1 here would
        // look like success to the walk.
        return -4;
    });
    statusShowMessage(0);
    cursorEndWait();
    // On failure point editing stays as it is; the current edit is ended and the object tool
    // chosen after success alone.
    if (!ok) return -1;
    (void)peditEndCurrobj(0);
    viewsRedrawScene();
    stateSet(kStateTool, kObjectTool);
    infoShowTransform();
    return 0;
}

int32_t peditFlipFacesTree(void* obj) {
    if (!obj) return -1;
    cursorBeginWait();
    (void)peditForEachRecord(obj, [](PeditRecord* rec) {
        Polyhedron* p = rec->polyh;
        // Works on polyhedra without half-edge tables; those with tables are skipped.
        if (!p || meshHasTables(p)) return 0;
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            if ((g->kind & kVgroupKindMask) == kVgroupFace &&
                g->face < static_cast<uint32_t>(p->faceCount) && p->faces[g->face]) {
                polyhFlipFace(p->faces[g->face]);
                // Flipping reverses a face's direction, so stored normals have to be computed
                // again.
                p->head.flags &= ~kNodeNormalsValid;
            }
        return 0;
    });
    cursorEndWait();
    viewsRedrawCurrent();
    return 0;
}

int32_t peditClearLatheAxisTree(void* obj) {
    return peditForEachRecord(obj, [](PeditRecord* rec) {
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) g->latheEdge = 0;
        return 0;
    });
}

bool peditFaceGroupsValid(void* obj) {
    if (!pointEditMode() || !obj) return false;
    bool ok = true;
    (void)peditForEachRecord(obj, [&](PeditRecord*) { return 0; });
    TreeWalkRequest req;
    treeWalkInit(&req);
    // Walks the tree itself instead of using peditForEachRecord, which passes over a mesh without
    // a record; here such a mesh must make the answer false.
    req.mode = kWalkAll;
    req.argument = &ok;
    req.callback = [](void* node, void* arg) -> int32_t {
        if (!polyhIsMesh(node)) return 0;
        bool* good = static_cast<bool*>(arg);
        PeditRecord* rec = peditFindRecord(node);
        if (!rec || !meshHasTables(static_cast<Polyhedron*>(node))) {
            *good = false;
            return -1;
        }
        // A mesh with a record and tables but no groups passes, so true does not mean that
        // something is selected.
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            if (!(g->kind & 0x740) || (g->kind & kVgroupTouchesItself)) *good = false;
        return 0;
    };
    (void)treeWalk(obj, &req);
    return ok;
}

int32_t peditHasVertexGroups() {
    if (!pointEditMode()) return 0;
    PeditRecord* rec = peditCurrentRecord();
    return rec && rec->polyh && meshHasTables(rec->polyh) && peditFirstGroup(rec) ? 1 : 0;
}

bool peditHasFaceGroupNoTables() {
    if (!pointEditMode()) return false;
    PeditRecord* rec = peditCurrentRecord();
    // The counterpart of peditHasVertexGroups for a record without half-edge tables: here a group
    // counts only if it is a face group.
    if (!rec || !rec->polyh || meshHasTables(rec->polyh)) return false;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
        if ((g->kind & kVgroupKindMask) == kVgroupFace) return true;
    return false;
}

void peditModeCommand(uint16_t mode, uint16_t old) {
    void* obj = selGetCurrobj();
    // Metaballs and PlastiForm become plain polyhedra first.
    if (obj && mbFindGroup(obj) == obj) {
        // A refused conversion ends the command before any mode state is written. After a
        // successful one the current object is fetched again, since the old pointer may no longer
        // be the one to edit.
        if (!mbCommand(8)) return;
        obj = selGetCurrobj();
    }
    if (obj && plastiFindObject(obj)) {
        if (!plastiRemove(obj)) return;
        obj = selGetCurrobj();
    }
    // From here to the delete and flip tests the old mode is wound up; after them the new one is
    // started. Sweep and Tip are treated as one family, so switching between them does not end the
    // edit unless a lathe has just been carried out.
    if (!isSweepOrTip(old)) {
        if (mode == old && (mode & (kPeditModeLathe | kPeditModeMacro | kPeditModeBevel))) {
            // A second click on Bevel starts no new stage; it sets the drag back to lifting.
            if (mode == kPeditModeBevel) (void)svSet(kStateObjectModes, kDragBevelLift);
            if (mode == kPeditModeMacro) {
                // The second click carries the macro out.
                pathDataDeleteEdited(obj);
                (void)peditExecuteTree(obj, kOpMacro);
                showNavigation(true);
                setBits(kStateFaceOpPanel, kPanelMacro, false);
                (void)svSet(kStatePathAlign, 0);
                (void)svSet(kStatePEditMode, kPeditModeSweep);
                setBits(kStateFaceOpPanel, kPanelSweep, true);
            }
            if (mode == kPeditModeLathe) {
                // The second click carries the lathe out.
                int32_t built = obj ? 0 : -1;
                (void)peditForEachRecord(obj, [&](PeditRecord* rec) {
                    // One lathe whose keys cannot be made marks the whole run as failed, and
                    // nothing is then executed for any polyhedron.
                    if (latheFind(rec->polyh) && latheMakeKeys(rec->polyh) < 0) built = -1;
                    return 0;
                });
                if (built == 0 && peditExecuteTree(obj, 0x2000) == 0) {
                    peditDropLathe(obj);
                    // Remembered for the next choice of Sweep or Tip, which ends the animated edit
                    // first when it finds this flag.
                    peditSetSweepFlags(kSweepLatheDone);
                    setBits(kStateFaceOpPanel, kPanelLathe, false);
                }
                (void)peditClearLatheAxisTree(obj);
                showNavigation(true);
                (void)svSet(kStatePEditMode, kPeditModeSweep);
                setBits(kStateFaceOpPanel, kPanelSweep, true);
            }
            peditHelpLine();
            return;
        }
        if (old == kPeditModeLathe || old == kPeditModeMacro) {
            peditEndAnimatedEditTree(obj);
            if (old == kPeditModeLathe) {
                peditDropLathe(obj);
                viewsRedrawCurrent();
            } else {
                (void)svSet(kStatePathAlign, 0);
            }
            setBits(kStateFaceOpPanel, old == kPeditModeLathe ? kPanelLathe : kPanelMacro, false);
        } else if (old == kPeditModeBevel) {
            // Going to Dimension keeps the bevel's edit open, so that returning to Bevel can carry
            // on with it.
            if (mode != kPeditModeDimension) peditEndAnimatedEditTree(obj);
            setBits(kStateFaceOpPanel, kPanelBevel, false);
        }
    } else if (!(mode & (kPeditModeSweep | kPeditModeTip | kPeditModeDimension))) {
        peditEndAnimatedEditTree(obj);
        setBits(kStateFaceOpPanel, kPanelSweep, false);
    } else if (isSweepOrTip(mode) && (peditSweepFlags() & kSweepLatheDone)) {
        peditEndAnimatedEditTree(obj);
    }
    // Deleting and flipping faces are single actions: they return before the mode state is
    // written, so they do not become the current mode.
    if (mode & kModeDeleteFace) {
        (void)facetoolSelectDelete(1);
        return;
    }
    if (mode & kModeFlipFaces) {
        (void)facetoolSelectFlip();
        return;
    }
    (void)peditActivateTool(1);
    // A drag kind already chosen is kept; moving points is just the default when none is set.
    if (!(svGet(kStateObjectModes) & kPointDragBits)) (void)svSet(kStateObjectModes, kPointMove);
    // True when the user returns to the mode that was left for Dimension. Bevel, Dimension, Bevel
    // finds gSavedMode equal to Bevel, so no second bevel stage is added.
    const bool fromDimension = old == kPeditModeDimension && gSavedMode == mode;
    int32_t rc = 0;
    if (isSweepOrTip(mode)) {
        if (!fromDimension) rc = mode == kPeditModeSweep ? peditSweepTree(obj) : peditTipTree(obj);
        showNavigation(true);
    } else if (mode == kPeditModeLathe) {
        freeEditLists(obj);
        // Runs after the edit records are freed, so the lathe begins without earlier undo steps.
        undoClearAll();
        rc = fromDimension ? 0 : latheStartCurrobj();
        showNavigation(false);
    } else if (mode == kPeditModeMacro) {
        freeEditLists(obj);
        // The path selected in the library is loaded only if there is no macro path yet; a failed
        // load keeps the macro from starting.
        if (!peditMacroPath(0)) rc = peditLoadMacroPath(pathLibSelectedPath(), 0);
        if (rc >= 0) rc = peditStartMacro();
        showNavigation(false);
    } else if (mode == kPeditModeBevel) {
        (void)svSet(kStatePEditMode, mode);
        if (!fromDimension) rc = peditBevelTree(obj);
        if (rc >= 0) (void)svSet(kStateObjectModes, kDragBevelLift);
        showNavigation(false);
    } else if (mode == kPeditModeDimension) {
        gSavedMode = old;
        showNavigation(false);
    } else {
        showNavigation(true);
    }
    // An operation mode needs a successful start and at least one group in the tree. Otherwise the
    // previous mode is put back, which also takes back the value that Bevel wrote early, and the
    // help line asks for a face.
    if ((mode & kOperationModes) && (rc < 0 || !anyGroup(obj))) {
        (void)svSet(kStatePEditMode, old ? old : kPeditModeContext);
        selUpdateControls();
        statusSetHelp(kHelpPickFaceFirst);
        return;
    }
    (void)svSet(kStatePEditMode, mode);
    // The panel bits are set here, after the check, so that a refused mode does not light its
    // panel.
    if (isSweepOrTip(mode)) setBits(kStateFaceOpPanel, kPanelSweep, true);
    if (mode == kPeditModeBevel) setBits(kStateFaceOpPanel, kPanelBevel, true);
    if (mode == kPeditModeLathe) setBits(kStateFaceOpPanel, kPanelLathe, true);
    if (mode == kPeditModeMacro) setBits(kStateFaceOpPanel, kPanelMacro, true);
    peditHelpLine();
    selUpdateControls();
}

void peditModeSet(uint16_t, uint16_t value, uint16_t old) {
    peditModeCommand(value, old);
}

void peditCommand(uint16_t bits) {
    // The bits are tested in a fixed order and the first match ends the command, so one call does
    // one thing: a value of 6 separates and does not weld.
    void* obj = selGetCurrobj();
    if (bits & 2) {
        (void)peditSeparateTree(obj);
        return;
    }
    if (bits & kPeditSlice) {
        // Sending the same bit again switches slicing off.
        setBits(kStatePEdit, kPeditSlice, !(svGet(kStatePEdit) & kPeditSlice));
        peditHelpLine();
        return;
    }
    if (bits & 4) {
        (void)peditWeldOrEraseTree(obj, 0);
        return;
    }
    if (bits & 8) {
        (void)peditWeldOrEraseTree(obj, 1);
        return;
    }
    if (bits & 0x20) {
        (void)peditFlipFacesTree(obj);
        return;
    }
    if (bits & kPeditAnimated) {
        const bool on = !(svGet(kStatePEdit) & kPeditAnimated);
        setBits(kStatePEdit, kPeditAnimated, on);
        if (on) {
            stateSet(kStatePEditSubDiv, 1);
            if (svGet(kStateDeformOptions) & 0x400) stateSet(kStateDeformOptions, 0x400);
        }
        // Outside point editing, or without an object, the option changes but no tracks are added
        // or dropped.
        if (pointEditMode() && obj) {
            if (on) {
                peditTreeAddVertexTracks(obj);
                // The extra track needs a script on the object, so one is created if it is
                // missing; if that fails, the track is left out.
                if (animGetScript(obj) || animCreateScript(obj) >= 0) {
                    AnimTrack* t = nullptr;
                    (void)animAddTrack(obj, 26, &t);
                }
            } else {
                peditTreeDropVertexTracks(obj);
                if (AnimTrack* t = animFindTrack(obj, 26)) animTrackClear(t);
            }
        }
    }
}

void peditCommandSet(uint16_t, uint16_t value, uint16_t) {
    peditCommand(value);
}

int32_t peditForEachRecord(void* obj, const std::function<int32_t(PeditRecord*)>& fn) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    // The walk gets the address of the caller's function, which lives until this call returns. The
    // cast removes const because the argument is a plain pointer; the callback puts it back.
    req.argument = const_cast<std::function<int32_t(PeditRecord*)>*>(&fn);
    req.callback = [](void* node, void* arg) -> int32_t {
        if (!polyhIsMesh(node)) return 0;
        PeditRecord* rec = peditFindRecord(node);
        // A mesh without an edit record is passed over in silence, so callers are not told about
        // it.
        if (!rec) return 0;
        const int32_t rc = (*static_cast<const std::function<int32_t(PeditRecord*)>*>(arg))(rec);
        // Only -4 and -2 reach the walk. Any other result, -1 included, becomes 0, so a callback
        // cannot report it this way and has to use a captured variable, as peditWeldOrEraseTree
        // does.
        return rc == -4 || rc == -2 ? rc : 0;
    };
    // Without an object the function is not called and the result is -1, so callers may pass an
    // empty selection.
    return obj ? treeWalk(obj, &req) : -1;
}
