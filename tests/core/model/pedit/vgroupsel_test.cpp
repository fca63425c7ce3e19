// Face selections, face sets, the frame of a group, and the path and
// region steps, on a cube and a subdivided cube.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/pedit/vgroupsel.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {
// Builds small cube meshes, sets up vertex groups on them partly by hand, runs one selection step
// and compares the resulting lists, marks, owners and kind with counts worked out from the cube.
// The steps get their input through a context that names the edit record and the pick but no
// group, so they act on the group at the end of the record's list, and tests create or reorder
// groups with that in mind. Marks and owners per vertex are shared by the groups of a record,
// which is how one group blocks another. Refused steps return -1, and the group state is compared
// before and after to show that nothing moved.
PeditOpContext contextFor(PeditRecord* rec) {
    PeditOpContext c{};
    c.record = rec;
    c.pickEdge = -1;
    return c;
}

// The outline loops of the cube with their four corners.
std::vector<std::vector<uint32_t>> cubeFaces(const EditedMesh& m) {
    // Entry l - 1 holds loop l, because loops count from 1. The walk reads the first half-edge of
    // each loop unchecked, so the mesh must be freshly built, with no freed loops.
    std::vector<std::vector<uint32_t>> out;
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l) {
        std::vector<uint32_t> c;
        uint32_t h = meshLoops(m.p)[l].first;
        do {
            c.push_back(meshHalfEdges(m.p)[h].origin);
            h = meshHalfEdges(m.p)[h].next;
        } while (h != meshLoops(m.p)[l].first);
        out.push_back(c);
    }
    return out;
}

// Counts equal pairs, which works because a face lists each corner once. On the plain cube,
// neighbours give 2, opposite faces 0 and a face against itself 4.
bool sharesEdge(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int common = 0;
    for (uint32_t x : a)
        for (uint32_t y : b) common += x == y;
    return common == 2;
}

// Makes a one-face group and traces it, leaving the outline's vertices held and owned by it. The
// trace result is checked with EXPECT, so a failure is reported but the caller still gets the
// group.
VertexGroup* faceGroup(EditedMesh& m, uint32_t loop) {
    VertexGroup* g = m.group(kVgroupFace);
    g->face = loop;
    PeditOpContext c = contextFor(m.rec);
    EXPECT_EQ(vgroupTraceFace(&c), 0);
    return g;
}

TEST(FaceSelection, OneQuadrangle) {
    EditedMesh m(testCube());
    VertexGroup* g = faceGroup(m, 1);
    EXPECT_EQ(g->vertexCount, 4u);
    EXPECT_EQ(g->edgeCount, 4u);
    EXPECT_EQ(g->loopCount, 1u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m.rec->marks[g->vertices[i]], kMarkHeld);
        EXPECT_EQ(m.rec->owners[g->vertices[i]], g);
    }
    // The outline closed by its first vertex, then the one-point runs.
    ASSERT_EQ(g->drawLength, 14u);
    // The outline takes five entries, four corners and the first again, and -2 ends that run at
    // index 5. Four runs of one point and one terminator add eight, giving 14, and the last
    // terminator is -1 instead of -2.
    EXPECT_EQ(g->drawList[0], g->drawList[4]);
    EXPECT_EQ(g->drawList[5], -2);
    EXPECT_EQ(g->drawList[13], -1);
}

TEST(FaceSelection, AFaceOfAnotherGroupIsNotTaken) {
    EditedMesh m(testCube());
    (void)faceGroup(m, 1);
    const auto faces = cubeFaces(m);
    uint32_t next = 0;
    // Any neighbour will do: it shares two corners that the first group already holds, and that is
    // what makes the trace refuse.
    for (uint32_t l = 2; l <= faces.size(); ++l)
        if (sharesEdge(faces[0], faces[l - 1])) next = l;
    VertexGroup* g = m.group(kVgroupFace);
    g->face = next;
    PeditOpContext c = contextFor(m.rec);
    // Taken with g->face already set. The refusal clears that field, yet the two states must
    // compare equal, so the face needs its own check.
    const std::string before = groupState(m.rec);
    EXPECT_EQ(vgroupTraceFace(&c), -1);
    EXPECT_EQ(g->face, 0u);
    EXPECT_EQ(groupState(m.rec), before);
}

TEST(FaceSelection, TouchingFacesMergeIntoOneFaceSet) {
    EditedMesh m(testCube());
    const auto faces = cubeFaces(m);
    uint32_t next = 0, apart = 0;
    for (uint32_t l = 2; l <= faces.size(); ++l) {
        if (sharesEdge(faces[0], faces[l - 1]) && !next) next = l;
        bool touch = false;
        for (uint32_t x : faces[0])
            for (uint32_t y : faces[l - 1]) touch |= x == y;
        // On a cube just the opposite face shares no corner with the first, so apart is that one,
        // while next is the first neighbour found.
        if (!touch) apart = l;
    }
    ASSERT_TRUE(next && apart);
    // The snapshot has to exist before the groups change, since the merge is expected to note in
    // it how many faces went in and the resulting kind.
    MeshEditRecord* snap = takeSnapshot(m.p);
    (void)faceGroup(m, 1);
    // A face apart from every selection stands alone.
    VertexGroup* alone = m.group(0);
    PeditOpContext c = contextFor(m.rec);
    EXPECT_EQ(vgroupAddFace(&c, apart), 1);
    (void)nodeDeleteTree(alone);
    // The trial group was deleted first, so the record holds just the one-face group when this one
    // is added and the merge has a single partner.
    VertexGroup* g = m.group(0);
    ASSERT_EQ(vgroupAddFace(&c, next), 0);
    EXPECT_EQ(peditFirstGroup(m.rec), g);  // the one-face group went into it
    EXPECT_EQ(peditNextGroup(g), nullptr);
    EXPECT_EQ(g->kind, kVgroupFaceSet);
    // Two quadrangles with a common edge: 4 + 4 - 2 = 6 vertices, and 4 + 4 - 2 = 6 outline edges,
    // because the common edge drops out of both outlines and leaves a single loop.
    EXPECT_EQ(g->faceCount, 2u);
    EXPECT_EQ(g->vertexCount, 6u);
    EXPECT_EQ(g->edgeCount, 6u);
    EXPECT_EQ(g->loopCount, 1u);
    for (uint32_t i = 0; i < g->vertexCount; ++i) EXPECT_EQ(m.rec->marks[g->vertices[i]], kMarkHeld);
    EXPECT_EQ(snap->mergedFaceCount, 1u);
    EXPECT_EQ(snap->groupKind, kVgroupFaceSet);
    // Rebuilding from the face list gives the same lists.
    const std::string once = groupState(m.rec);
    // Loop 0 names no face, so nothing is added and the lists are made again from the two faces
    // already stored.
    ASSERT_EQ(vgroupAddFace(&c, 0), 0);
    EXPECT_EQ(groupState(m.rec), once);
}

TEST(FaceSelection, ADanglingEdgeIsItsOwnPolyline) {
    EditedMesh m(testCube());
    // Room for one vertex, one uv and one edge is made before the new edge is put into the tables.
    ASSERT_NE(meshGrowVertices(m.rec, m.p, m.p->vertexCount + 1, m.p->uvCount + 1), nullptr);
    ASSERT_NE(meshGrowEdges(m.p, m.p->mesh.edgeCount + 1), nullptr);
    const uint32_t v = meshHalfEdges(m.p)[meshLoops(m.p)[1].first].origin;
    const std::vector<float> c = m.centre();
    // Halfway to the centre in x and y at the height of v: with the centre at the origin, corner
    // (1, 1, 1) gives (0.5, 0.5, 1). The tip thus stays in the plane of a horizontal face.
    const float inside[3] = {0.5f * (m.at(v)[0] + c[0]), 0.5f * (m.at(v)[1] + c[1]), m.at(v)[2]};
    uint32_t edge = kMeshNone, tip = 0;
    ASSERT_EQ(meshMakeEdgeVertex(m.p, &edge, &tip, v, 1, inside, nullptr, nullptr, 1), 1);
    VertexGroup* g = faceGroup(m, 1);
    // Four corners and the tip make five vertices. The spur cannot be part of the closed outline,
    // so it counts as a second loop and its tip comes after the corners.
    EXPECT_EQ(g->vertexCount, 5u);
    EXPECT_EQ(g->loopCount, 2u);
    EXPECT_EQ(g->vertices[4], tip);
    EXPECT_EQ(m.rec->marks[tip], kMarkHeld);
}

TEST(GroupFrame, OneVertexLooksAlongTheNormalsAroundIt) {
    EditedMesh m(testCube());
    VertexGroup* g = m.group(kVgroupVertex);
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    g->vertices[0] = 0;
    g->vertexCount = 1;
    ASSERT_EQ(vgroupUpdateFrame(m.rec), 1);
    // The twelve floats of axes are the origin followed by the x, y and z axes, three each, so z
    // starts at 9.
    const float* z = g->head.axes + 9;
    const std::vector<float> c = m.centre();
    float out[3];
    for (int k = 0; k < 3; ++k) {
        // The matrix has rows of four with the translation last, so elements 3, 7 and 11 are added
        // to the vertex.
        EXPECT_FLOAT_EQ(g->head.axes[k], m.at(0)[k] + m.p->head.xform.m[4 * k + 3]);
        out[k] = m.at(0)[k] - c[k];
    }
    // Along the corner's diagonal, one way or the other.
    const float d = (z[0] * out[0] + z[1] * out[1] + z[2] * out[2]) /
                    std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // The three face normals at a corner add up to its diagonal, so the cosine is 1 or -1. The
    // sign is left open on purpose.
    EXPECT_NEAR(std::fabs(d), 1, 1e-5);
    EXPECT_EQ(std::memcmp(m.rec->head.axes, g->head.axes, 12 * sizeof(float)), 0);
}

TEST(GroupFrame, NearlyParallelToTheObjectTakesItsAxes) {
    EditedMesh m(testCube());
    const auto faces = cubeFaces(m);
    uint32_t top = 0;
    for (uint32_t l = 1; l <= faces.size(); ++l) {
        bool all = true;
        for (uint32_t v : faces[l - 1]) all &= std::fabs(m.at(v)[2] - (m.centre()[2] + 1)) < 1e-4;
        if (all) top = l;
    }
    ASSERT_NE(top, 0u);
    VertexGroup* g = faceGroup(m, top);
    ASSERT_EQ(vgroupUpdateFrame(m.rec), 1);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g->head.axes[3 + k], m.p->head.axes[3 + k]);
    // The group's z may point against the object's. With x kept, y has to turn together with z or
    // the frame would change handedness: z = (0, 0, -1) goes with y = (0, -1, 0).
    const float sign = g->head.axes[11] * m.p->head.axes[11] < 0 ? -1.f : 1.f;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g->head.axes[6 + k], sign * m.p->head.axes[6 + k]);
}

// --- paths and regions -----------------------------------------------------

// A path over the top face's corners t0 - t1 - t2 - t3.
struct PathMesh : EditedMesh {
    std::vector<uint32_t> t;
    VertexGroup* g = nullptr;
    PeditOpContext c{};
    PathMesh() : EditedMesh(testCube()) {
        const float top = centre()[2] + 1;
        uint32_t start = kMeshNone;
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            if (std::fabs(at(v)[2] - top) < 1e-4) start = v;
        // Walk the top face's ring from start.
        t.push_back(start);
        // Each pass appends an unused top vertex joined by an edge to the last one. Opposite
        // corners have no edge between them, so the order follows the ring and t3 is also a
        // neighbour of t0, which closing the path relies on.
        while (t.size() < 4) {
            for (uint32_t v = 0; v < p->vertexCount; ++v)
                if (std::fabs(at(v)[2] - top) < 1e-4 && std::find(t.begin(), t.end(), v) == t.end() &&
                    meshFindEdge(p, static_cast<int32_t>(t.back()), static_cast<int32_t>(v)) >= 0) {
                    t.push_back(v);
                    break;
                }
        }
        g = group(kVgroupEdge);
        g->vertices = static_cast<uint32_t*>(memAlloc(2 * sizeof(uint32_t)));
        g->vertices[0] = t[0];
        g->vertices[1] = t[1];
        g->vertexCount = 2;
        g->edges = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->edges[0] = static_cast<uint32_t>(edge(t[0], t[1]));
        g->edgeCount = 1;
        g->picked[0] = t[0];
        g->picked[1] = t[1];
        // Marks and owners must agree with the vertex list, since the steps tell held vertices
        // from free ones by them.
        rec->marks[t[0]] = rec->marks[t[1]] = kMarkHeld;
        rec->owners[t[0]] = rec->owners[t[1]] = g;
        c.record = rec;
    }
    int32_t edge(uint32_t a, uint32_t b) const {
        return meshFindEdge(p, static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
    // Offers v as a pick would, along with the edge from the last path vertex, which is negative
    // when the two are not joined. The tests set the group's kind themselves after adding.
    int32_t add(uint32_t v) {
        c.pickVertex = v;
        c.pickEdge = edge(g->vertices[g->vertexCount - 1], v);
        return vgroupPathAddVertex(&c);
    }
};

TEST(PathSteps, PickingTheFirstVertexAgainClosesThePath) {
    PathMesh m;
    ASSERT_EQ(m.add(m.t[2]), 0);
    m.g->kind = kVgroupPath;
    ASSERT_EQ(m.add(m.t[3]), 0);
    EXPECT_EQ(m.g->vertexCount, 4u);
    EXPECT_EQ(m.g->picked[1], m.t[2]);  // the next-to-last path vertex
    EXPECT_EQ(m.add(m.t[1]), -1);       // held, and not the first
    ASSERT_EQ(m.add(m.t[0]), 0);
    m.g->kind = kVgroupClosedPath;
    EXPECT_EQ(m.g->vertexCount, 4u);  // no vertex added
    EXPECT_EQ(m.g->edgeCount, 4u);    // but the closing edge
    EXPECT_EQ(m.g->drawList[0], static_cast<int32_t>(m.t[0]));
    EXPECT_EQ(m.g->drawList[4], static_cast<int32_t>(m.t[0]));
    EXPECT_EQ(m.g->drawList[5], -2);
    EXPECT_EQ(m.g->drawList[m.g->drawLength - 1], -1);

    // Taking back the closing step re-opens the path and keeps the vertices.
    ASSERT_EQ(vgroupPathDropVertex(&m.c), 0);
    // The kind decides what a step back removes: a closed path loses just its closing edge, an
    // open one its last vertex and edge. Vertices and edges go from 4/4 to 4/3, 3/2 and 2/1.
    EXPECT_EQ(m.g->kind, kVgroupPath);
    EXPECT_EQ(m.g->vertexCount, 4u);
    EXPECT_EQ(m.g->edgeCount, 3u);
    // Two more steps back: a two-vertex path is an edge again.
    ASSERT_EQ(vgroupPathDropVertex(&m.c), 0);
    EXPECT_EQ(m.rec->marks[m.t[3]], kMarkFree);
    ASSERT_EQ(vgroupPathDropVertex(&m.c), 0);
    EXPECT_EQ(m.g->kind, kVgroupEdge);
    EXPECT_EQ(m.g->vertexCount, 2u);
    EXPECT_EQ(m.g->edgeCount, 1u);
    EXPECT_EQ(m.rec->marks[m.t[2]], kMarkFree);
}

TEST(RegionSteps, GrowAcrossThePlaneAndBack) {
    PathMesh m;
    // A plane group through the top face: a pick below takes every vertex
    // not above the plane, the free top corners in it too.
    m.g->kind = kVgroupPlane;
    m.g->planeNormal[2] = 1;
    const std::vector<float> c = m.centre();
    uint32_t below = kMeshNone;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        if (m.at(v)[2] < c[2]) below = v;
    ASSERT_EQ(vgroupGrowRegion(&m.c, below, -1), 0);
    EXPECT_TRUE(m.g->kind & kVgroupRegionGrown);
    // The picked vertex lies against the plane's normal, hence the negative side.
    EXPECT_LT(m.g->side, 0);
    uint32_t taken = 0;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) taken += m.rec->marks[v] == kMarkInterior;
    // Of the cube's eight vertices two are held by the group, which leaves the four at the bottom
    // and two free ones at the top. Those six join the held pair to make eight.
    EXPECT_EQ(taken, 6u);
    EXPECT_EQ(m.g->vertexCount, 8u);
}

TEST(RegionSteps, AnotherGroupOnThePickedSideStopsTheStep) {
    PathMesh m;
    m.g->kind = kVgroupPlane;
    m.g->planeNormal[2] = 1;
    const std::vector<float> c = m.centre();
    uint32_t below = kMeshNone, other = kMeshNone;
    // The first vertex below the centre goes to below and each later one to other, so the two
    // always differ.
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        if (m.at(v)[2] < c[2]) (below == kMeshNone ? below : other) = v;
    VertexGroup* o = m.group(kVgroupVertex);
    // A mark and an owner are enough to make the vertex foreign; the other group's own vertex list
    // stays empty.
    m.rec->marks[other] = kMarkHeld;
    m.rec->owners[other] = o;
    // The first group is the last no more: move it to the end again.
    listRemove(&m.g->head.link);
    listAddTail(&m.rec->head.children, &m.g->head.link);
    const std::string before = groupState(m.rec);
    EXPECT_EQ(vgroupGrowRegion(&m.c, below, -1), -1);
    EXPECT_EQ(groupState(m.rec), before);
}

TEST(RegionSteps, AFreeStartInThePlaneCannotStart) {
    PathMesh m;
    m.g->kind = kVgroupPlane;
    m.g->planeNormal[0] = 1;  // the plane x = x(t1) holds t1's neighbours
    uint32_t inPlane = kMeshNone;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        if (v != m.t[1] && m.at(v)[0] == m.at(m.t[1])[0] && m.rec->marks[v] == kMarkFree) inPlane = v;
    ASSERT_NE(inPlane, kMeshNone);
    // A start in the plane lies on neither side of it, so there is no side to grow into.
    EXPECT_EQ(vgroupGrowRegion(&m.c, inPlane, -1), -1);
}

TEST(RegionSteps, ClosedPathFloodsItsInsideAndReopens) {
    EditedMesh m(testCube(2));
    // The ring round the middle of the top face (a 2 x 2 face): its centre
    // vertex is the inside on one side.
    const float top = m.centre()[2] + 1;
    uint32_t mid = kMeshNone;
    std::vector<uint32_t> ring;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) {
        if (std::fabs(m.at(v)[2] - top) > 1e-4) continue;
        if (std::fabs(m.at(v)[0] - m.centre()[0]) < 1e-4 && std::fabs(m.at(v)[1] - m.centre()[1]) < 1e-4)
            mid = v;
        else
            ring.push_back(v);
    }
    ASSERT_NE(mid, kMeshNone);
    ASSERT_EQ(ring.size(), 8u);
    // Order the ring by angle round the middle.
    std::sort(ring.begin(), ring.end(), [&](uint32_t a, uint32_t b) {
        // Ring vertices lie 45 degrees apart as seen from the middle, so sorting by angle puts
        // neighbours next to each other. The one at 180 degrees lands at an end of the order, and
        // the wrap to index 0 below closes the ring.
        auto ang = [&](uint32_t v) {
            return std::atan2(m.at(v)[1] - m.at(mid)[1], m.at(v)[0] - m.at(mid)[0]);
        };
        return ang(a) < ang(b);
    });
    VertexGroup* g = m.group(kVgroupClosedPath);
    g->vertices = static_cast<uint32_t*>(memAlloc(8 * sizeof(uint32_t)));
    g->edges = static_cast<uint32_t*>(memAlloc(8 * sizeof(uint32_t)));
    for (uint32_t i = 0; i < 8; ++i) {
        g->vertices[i] = ring[i];
        const int32_t e = meshFindEdge(m.p, static_cast<int32_t>(ring[i]), static_cast<int32_t>(ring[(i + 1) % 8]));
        ASSERT_GE(e, 0);
        g->edges[i] = static_cast<uint32_t>(e);
        m.rec->marks[ring[i]] = kMarkHeld;
        m.rec->owners[ring[i]] = g;
    }
    g->vertexCount = g->edgeCount = 8;
    PeditOpContext c = contextFor(m.rec);
    ASSERT_EQ(vgroupGrowRegion(&c, mid, -1), 0);
    // Every neighbour of the middle vertex is on the held ring, so the flood stops after that one
    // vertex: 8 + 1 = 9.
    EXPECT_EQ(g->vertexCount, 9u);
    EXPECT_EQ(m.rec->marks[mid], kMarkInterior);
    // Reopening takes the flooded inside back as well: the middle vertex is free again and the
    // grown flag is gone, while the eight ring vertices stay.
    ASSERT_EQ(vgroupPathReopen(&c), 0);
    EXPECT_EQ(g->vertexCount, 8u);
    EXPECT_EQ(m.rec->marks[mid], kMarkFree);
    EXPECT_FALSE(g->kind & kVgroupRegionGrown);
}
}  // namespace
