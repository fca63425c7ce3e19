// The point-edit record and its vertex groups: creation, transforms, the
// group keys, the draw-edge list and meshFindEdge.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/err.h"
#include "core/base/xform.h"
#include "core/view/redraw.h"
#include "core/view/view.h"
#include "core/scene/nodes/scenelink.h"
#include "core/standins/standin.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {
// The fixture's constructor has already called peditRecordEnsure, so the first checks look at a
// new record without groups, and the second call must find that record, not add another.
TEST(PeditRecord, EnsureMakesOneRecordPerPolyhedronAndSkipsOtherNodes) {
    EditedMesh m(testCube());
    EXPECT_EQ(m.rec->polyh, m.p);
    EXPECT_EQ(m.rec->vertexArrayLength, m.p->vertexCount);
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) {
        EXPECT_EQ(m.rec->marks[v], kMarkFree);
        EXPECT_EQ(m.rec->owners[v], nullptr);
    }
    EXPECT_TRUE(m.rec->head.flags & kNodeSelected);
    EXPECT_TRUE(m.rec->head.flags & kNodeMember);
    PeditRecord* again = nullptr;
    EXPECT_EQ(peditRecordEnsure(m.p, &again), 0);
    EXPECT_EQ(again, m.rec);

    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    PeditRecord* none = nullptr;
    // A node that is not a polyhedron is no error: the call returns 0, leaves the result null and
    // adds no child. A null node, further down, is an error.
    EXPECT_EQ(peditRecordEnsure(group, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(nodeFindChild(group, kClassPeditRecord), nullptr);
    (void)nodeDeleteTree(group);
    EXPECT_EQ(peditRecordEnsure(nullptr, &none), errBadInput);
}

// The same step is applied twice, first plain and then with kXformRefPedit, which turns it from a
// move of the nodes into a move of the grouped points.
TEST(PeditRecord, OrdinaryMoveMovesTheNodesAndPointMoveTheGroupVertices) {
    EditedMesh m(testCube());
    VertexGroup* g = m.group(kVgroupVertex);
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    // The group holds vertex 3 by its list alone; the test sets no mark for it.
    g->vertices[0] = 3;
    g->vertexCount = 1;
    const std::vector<float> before(m.p->vertices, m.p->vertices + 3 * m.p->vertexCount);
    const float recX = m.rec->head.axes[0], groupY = g->head.axes[1], groupZ = g->head.axes[2];
    TransformRecord step;
    xformInit(&step);
    const float t[3] = {1, 2, 3};
    xformTranslate(&step, t, nullptr);

    ASSERT_EQ(nodeApplyXform(m.rec, &step), 0);
    // Without the flag the axes of the record and its group shift, while every vertex stays
    // exactly where it was.
    EXPECT_EQ(std::vector<float>(m.p->vertices, m.p->vertices + 3 * m.p->vertexCount), before);
    EXPECT_FLOAT_EQ(m.rec->head.axes[0], recX + 1);
    EXPECT_FLOAT_EQ(g->head.axes[2], groupZ + 3);

    step.kind |= kXformRefPedit;
    ASSERT_EQ(nodeApplyXform(m.rec, &step), 0);
    // With the flag, vertex 3 moves by (1, 2, 3) and the other vertices stay.
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(m.at(v)[k], before[3 * v + k] + (v == 3 ? t[k] : 0)) << v;
    // The group's axes follow both kinds of move: 2 from the first step and 2 from the second.
    EXPECT_FLOAT_EQ(g->head.axes[1], groupY + 4);
}

// One pass through the life of the keys: made at 0, added at 5, copied to 7, applied, shifted to 6
// and deleted. Each call works on all groups of the record at once, and group i starts with just
// vertex i, so a mix-up between groups would show.
TEST(PeditRecord, KeysOverAllGroups) {
    EditedMesh m(testCube());
    std::vector<VertexGroup*> gs;
    for (int i = 0; i < 3; ++i) {
        VertexGroup* g = m.group(kVgroupVertex);
        g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->vertices[0] = static_cast<uint32_t>(i);
        g->vertexCount = 1;
        m.rec->marks[i] = kMarkHeld;
        gs.push_back(g);
    }
    vgroupResetKeys(m.rec);  // one key at 0 each, holding the present lists
    // New vertices are numbered from this count, one per group in order, so groups 0, 1 and 2 get
    // 100, 101 and 102. The count is put back right after the call because the tables hold no such
    // vertices.
    m.p->mesh.vertexLinkCount = 100;  // as if the tables had grown
    ASSERT_EQ(vgroupKeysAddVertex(m.rec, 5), 0);
    m.p->mesh.vertexLinkCount = m.p->vertexCount;
    for (int i = 0; i < 3; ++i) {
        auto* k = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(gs[i]->keys, 5));
        ASSERT_NE(k, nullptr);
        ASSERT_EQ(k->vertexCount, 1u);
        EXPECT_EQ(k->vertices[0], 100u + i);
        // A single new vertex still makes a complete draw list: its number, then the end value -1.
        EXPECT_EQ(k->drawList[0], 100 + i);
        EXPECT_EQ(k->drawList[1], -1);
        EXPECT_EQ(k->flags, kFloorRecordedStep);
    }
    // A time one group has no key at: the groups before it are changed.
    ASSERT_EQ(vgroupKeysCopy(m.rec, 0, 7), 0);
    // Group 2 now lacks a key at 7, so applying that time returns -1, yet appliedKeyTime has
    // already become 7. A caller can't take the failure to mean that nothing changed.
    freeKeyAt(gs[2], 7);
    EXPECT_EQ(vgroupApplyKey(m.rec, 7), -1);
    EXPECT_FLOAT_EQ(m.rec->appliedKeyTime, 7);
    // Applying the key at 0 brings back the first lists and the held marks.
    ASSERT_EQ(vgroupApplyKey(m.rec, 0), 0);
    EXPECT_EQ(gs[0]->vertices[0], 0u);
    EXPECT_EQ(m.rec->marks[0], kMarkHeld);
    // Shifting the last keys back and deleting them.
    ASSERT_EQ(vgroupKeysShiftLast(m.rec, -1, 1), 0);
    // Group 2 had no key at 7 left to shift, so the checks from here on look at groups 0 and 1.
    auto* moved = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(gs[0]->keys, 6));
    ASSERT_NE(moved, nullptr);  // the key at 7 is now at 6, no longer a recorded step
    EXPECT_EQ(animSegFrameAtTime(gs[0]->keys, 7), nullptr);
    EXPECT_FALSE(moved->flags & kFloorRecordedStep);
    // Returns 0 although group 2 has no key at 6, unlike vgroupApplyKey, which fails on a missing
    // key. The keys at 5 are left alone.
    EXPECT_EQ(vgroupKeysDelete(m.rec, 6), 0);
    EXPECT_EQ(animSegFrameAtTime(gs[1]->keys, 6), nullptr);
    EXPECT_NE(animSegFrameAtTime(gs[1]->keys, 5), nullptr);
}

TEST(PeditRecord, KeysFromLoopsSplitTheCornerListByGroup) {
    EditedMesh m(testCube());
    VertexGroup* a = m.group(kVgroupFace);
    VertexGroup* b = m.group(kVgroupFace);
    void* seg = nullptr;
    ASSERT_EQ(animSegCreate(&seg), 0);
    // The segments are attached by hand, as these groups never go through vgroupResetKeys, and the
    // new keys need a segment to go into.
    a->keys = static_cast<AnimSegment*>(seg);
    ASSERT_EQ(animSegCreate(&seg), 0);
    b->keys = static_cast<AnimSegment*>(seg);
    // The loop counts decide how the list is shared out: the first run up to -1 goes to a, the
    // second to b.
    a->loopCount = b->loopCount = 1;
    // Items of two words; the second a vertex or an end value.
    const int32_t items[] = {0, 10, 0, 11, 0, 12, 0, -1, 0, 20, 0, 21, 0, -1};
    auto* list = static_cast<int32_t*>(memAlloc(sizeof items));
    std::memcpy(list, items, sizeof items);
    // The last argument counts items, not words: 14 integers make 7 items.
    ASSERT_EQ(vgroupKeysFromLoops(m.rec, 3, 3, list, 7), 0);
    auto* ka = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(a->keys, 3));
    auto* kb = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(b->keys, 3));
    ASSERT_TRUE(ka && kb);
    EXPECT_EQ(std::vector<uint32_t>(ka->vertices, ka->vertices + ka->vertexCount),
              (std::vector<uint32_t>{10, 11, 12}));
    // The draw list repeats the first corner to close the loop, so 10, 11, 12 becomes 10, 11, 12,
    // 10, -1, while the vertex list names each corner once.
    EXPECT_EQ(std::vector<int32_t>(ka->drawList, ka->drawList + ka->drawLength),
              (std::vector<int32_t>{10, 11, 12, 10, -1}));
    EXPECT_EQ(std::vector<int32_t>(kb->drawList, kb->drawList + kb->drawLength),
              (std::vector<int32_t>{20, 21, 20, -1}));
    EXPECT_EQ(ka->flags, kFloorRecordedStep);
}

TEST(MeshFindEdge, AdjacentVerticesOnlyAndBrokenRings) {
    EditedMesh m(testCube());
    const MeshEdge& e0 = meshEdges(m.p)[0];
    const uint32_t a = meshHalfEdges(m.p)[e0.half[0]].origin;
    const uint32_t b = meshHalfEdges(m.p)[e0.half[1]].origin;
    // The corner opposite a shares no edge with it.
    const float* pa = m.at(a);
    float c0[3];
    // Mirrors a through the centre, 2 * centre - a: with the centre at the origin, (1, 1, 1) gives
    // (-1, -1, -1). vertexAt takes the nearest vertex, so rounding does not matter.
    for (int k = 0; k < 3; ++k) c0[k] = -pa[k] + 2 * m.centre()[k];
    const uint32_t c = m.vertexAt(c0[0], c0[1], c0[2]);
    const int32_t e = meshFindEdge(m.p, static_cast<int32_t>(a), static_cast<int32_t>(b));
    ASSERT_GE(e, 0);
    const MeshEdge& me = meshEdges(m.p)[e];
    const uint32_t ends[2] = {meshHalfEdges(m.p)[me.half[0]].origin,
                              meshHalfEdges(m.p)[me.half[1]].origin};
    // The edge's two halves may run either way, so both orders count; asking with the ends swapped
    // must give the same edge.
    EXPECT_TRUE((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a));
    EXPECT_EQ(meshFindEdge(m.p, static_cast<int32_t>(b), static_cast<int32_t>(a)), e);
    EXPECT_EQ(meshFindEdge(m.p, static_cast<int32_t>(a), static_cast<int32_t>(c)), -1);
    // A ring whose twin's successor leaves another vertex stops at -1.
    HalfEdge* he = meshHalfEdges(m.p);
    const uint32_t h = meshVertexLinks(m.p)[a];
    const uint32_t saved = he[h].origin;
    // Breaks the ring round a at its first half-edge. The vertex asked for, c + 100, does not
    // exist, so no edge can match and the search has to end by noticing the break.
    he[h].origin = c;
    EXPECT_EQ(meshFindEdge(m.p, static_cast<int32_t>(a), static_cast<int32_t>(c) + 100), -1);
    // Put back before m is deleted, since deleting it writes the faces back from these tables.
    he[h].origin = saved;
}

TEST(MeshFindEdge, CountsPastSixteenBits) {
    // A cube split 80 x 80 per face has more than 32,767 edges.
    EditedMesh m(testCube(80));
    ASSERT_GT(m.p->mesh.edgeCount, 40000u);
    // The last edge has the highest number, well above 32,767, so it would come back changed from
    // any step that held it in a signed 16-bit value.
    const uint32_t e = m.p->mesh.edgeCount - 1;
    const MeshEdge& me = meshEdges(m.p)[e];
    const uint32_t a = meshHalfEdges(m.p)[me.half[0]].origin;
    const uint32_t b = meshHalfEdges(m.p)[me.half[1]].origin;
    EXPECT_EQ(meshFindEdge(m.p, static_cast<int32_t>(a), static_cast<int32_t>(b)),
              static_cast<int32_t>(e));
}

TEST(PeditDrawEdges, KeepsTheStripEdgesAtGroupedVertices) {
    EditedMesh m(testCube());
    // Two strips, 0-1-2-3-4 and 5-6-7; -2 separates strips and -1 ends the list. With vertex 2
    // held, only the edges 1-2 and 2-3 touch a grouped vertex, which leaves 1, 2, 3, -1.
    setStripsForTest(m.p, {0, 1, 2, 3, 4, -2, 5, 6, 7, -1});
    m.rec->marks[2] = kMarkHeld;
    ASSERT_EQ(peditBuildDrawEdges(m.rec), 0);
    ASSERT_NE(m.rec->drawEdges, nullptr);
    EXPECT_EQ(std::vector<int32_t>(m.rec->drawEdges, m.rec->drawEdges + m.rec->drawEdgeLength),
              (std::vector<int32_t>{1, 2, 3, -1}));
    EXPECT_EQ(peditGetDrawEdges(m.p), m.rec->drawEdges);
    // Fewer than three vertices outside every group: the whole strips.
    peditFreeDrawEdges(m.rec);
    // Holding vertices 0 to 5 of the cube's eight leaves two free, below the limit of three.
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) m.rec->marks[v] = v < 6 ? kMarkHeld : kMarkFree;
    ASSERT_EQ(peditBuildDrawEdges(m.rec), 0);
    EXPECT_EQ(std::vector<int32_t>(m.rec->drawEdges, m.rec->drawEdges + m.rec->drawEdgeLength),
              (std::vector<int32_t>{0, 1, 2, 3, 4, -2, 5, 6, 7, -1}));
    uint32_t n = 0;
    // The record's own array is returned, not a copy, with its length in n.
    EXPECT_EQ(peditGetVertexMarks(m.p, &n), m.rec->marks);
    EXPECT_EQ(n, m.p->vertexCount);
}
}  // namespace

namespace {
// What the record's draw slot hands the driver: one entry per strip list.
struct DrawnList {
    // Kept as an address, to tell the polyhedron's vertices from the group's own points.
    const float* points;
    int32_t first;
};
// Global because the draw slot is a plain function without a place for test data; emptied before
// each case.
std::vector<DrawnList> gDrawn;
int32_t recordLines(LineContext*, const float* pts, uint32_t, const int32_t* idx, const Mx34*,
                    const Mx34*) {
    gDrawn.push_back({pts, idx[0]});
    return 1;
}
void noDirty(DriverInstance*) {}
}  // namespace

// The keys drawn are the recorded steps (flag 1) at other times than the
// record's step time; then the group's own list, over its own points while
// a slice preview holds them; nothing for a polyhedron flagged 0x40.
TEST(PeditRecord, DrawShowsRecordedKeysAwayFromTheStepAndTheGroupsList) {
    EditedMesh m(testCube());
    VertexGroup* g = m.group(kVgroupEdge);
    g->vertices = static_cast<uint32_t*>(memAlloc(2 * sizeof(uint32_t)));
    g->vertices[0] = 0;
    g->vertices[1] = 1;
    g->vertexCount = 2;
    g->drawList = static_cast<int32_t*>(memAlloc(3 * sizeof(int32_t)));
    g->drawList[0] = 0;
    g->drawList[1] = 1;
    g->drawList[2] = -1;
    g->drawLength = 3;
    vgroupResetKeys(m.rec);               // a recorded key at 0: {0, 1}
    ASSERT_EQ(vgroupKeysAddVertex(m.rec, 5), 0);  // recorded at 5: {n}
    ASSERT_EQ(vgroupKeysCopy(m.rec, 0, 7), 0);    // not recorded at 7
    // The number the key at 5 was given, read from the same count. Each source therefore starts
    // with a different index: 2 for the key at 0, n for the key at 5, and 0 for the group's list.
    const int32_t n = static_cast<int32_t>(m.p->mesh.vertexLinkCount);
    // The key at 0 now draws {2, -1}: a list told apart from the group's.
    auto* k0 = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(g->keys, 0));
    ASSERT_NE(k0, nullptr);
    k0->drawList[0] = 2;
    DriverInstance drv{};
    drv.slots.drawIndexedLines = recordLines;
    drv.slots.resetDirtyRect = noDirty;
    float own[6] = {0, 0, 0, 1, 1, 1};
    const struct {
        const char* name;
        float stepTime;
        bool ownPoints, hidden;
        // In drawing order: recorded keys by time, then the group's list. At step time 7 that is
        // 2, n, 0; at 5 the key at 5 drops out, leaving 2, 0.
        std::vector<int32_t> firsts;  // first index of each list drawn
    } cases[] = {
        {"at the step time 0: the key at 5", 0, false, false, {n, 0}},
        {"at 5: the key at 0", 5, false, false, {2, 0}},
        {"at 7: both recorded keys", 7, false, false, {2, n, 0}},
        {"a slice preview: its own points", 0, true, false, {n, 0}},
        {"a hidden polyhedron", 0, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.rec->stepTime = c.stepTime;
        // Kind, points and the hidden flag are all set anew for each case, so nothing carries over
        // from the one before.
        g->kind = kVgroupEdge | (c.ownPoints ? kVgroupOwnPoints : 0);
        g->ownPoints = c.ownPoints ? own : nullptr;
        g->ownPointCount = c.ownPoints ? 2 : 0;
        m.p->head.flags = c.hidden ? (m.p->head.flags | kNodeClassFlag40) : (m.p->head.flags & ~kNodeClassFlag40);
        gDrawn.clear();
        DrawContext req{};
        req.driver = &drv;
        EXPECT_EQ(nodeDraw(m.rec, &req), 0);
        std::vector<int32_t> firsts;
        for (const DrawnList& d : gDrawn) firsts.push_back(d.first);
        EXPECT_EQ(firsts, c.firsts);
        // The group's list is drawn last, so back() is the entry whose points matter. The hidden
        // case draws nothing, and back() on an empty vector is undefined.
        if (!gDrawn.empty()) {
            EXPECT_EQ(gDrawn.back().points, c.ownPoints ? own : m.p->vertices);
        }
    }
    // own is a local array, not memory from memAlloc, so the group must not still point to it when
    // m deletes the group.
    g->ownPoints = nullptr;
    g->ownPointCount = 0;
    // The last case leaves the polyhedron hidden; the flag is cleared before m goes.
    m.p->head.flags &= ~kNodeClassFlag40;
}
