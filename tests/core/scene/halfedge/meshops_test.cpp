#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/meshgrow/peditrec.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshcheck.h"
#include "tests/core/scene/halfedge/meshfixture.h"
#include "tests/core/scene/poly/meshcheck.h"

namespace {
// Room for a few more records of every kind, as the callers do first.
void makeRoom(Polyhedron* p, uint32_t more) {
    ASSERT_NE(meshGrowVertices(nullptr, p, p->vertexCount + more, p->uvCount + 2 * more), nullptr);
    ASSERT_NE(meshGrowEdges(p, p->mesh.edgeCount + more), nullptr);
    ASSERT_NE(meshGrowFaces(p, p->mesh.loopCount + more), nullptr);
}

Polyhedron* built(Polyhedron* p, uint32_t more = 16) {
    EXPECT_EQ(meshBuild(p, 0), 0);
    makeRoom(p, more);
    return p;
}

std::string loopText(const Polyhedron* p, uint32_t l) {
    const HalfEdge* he = meshHalfEdges(p);
    std::vector<std::string> items;
    uint32_t h = meshLoops(p)[l].first;
    do {
        items.push_back(std::to_string(he[h].origin) + "/" + std::to_string(he[h].uv));
        h = he[h].next;
    } while (h != meshLoops(p)[l].first);
    std::string best;
    for (size_t r = 0; r < items.size(); ++r) {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i) s += items[(r + i) % items.size()] + " ";
        if (best.empty() || s < best) best = s;
    }
    return best;
}

// The live topology, independent of record indices: every loop as its
// corner cycle from its least rotation, holes with their face's outline.
std::string canon(const Polyhedron* p) {
    std::vector<std::string> loops;
    const MeshLoop* lp = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        std::string s = loopText(p, l);
        if (lp[l].outer) s += "hole of " + loopText(p, lp[l].outer);
        loops.push_back(s);
    }
    std::sort(loops.begin(), loops.end());
    std::string out;
    for (const auto& s : loops) out += s + "\n";
    return out;
}

void expectSound(const Polyhedron* p, int64_t genus) {
    MeshLive live;
    ASSERT_EQ(meshCheck(p, &live), "");
    EXPECT_EQ(live.euler(), 2 * (live.s - genus));
}

std::vector<uint32_t> loopVertices(const Polyhedron* p, uint32_t l) {
    std::vector<uint32_t> v;
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t h = meshLoops(p)[l].first;
    do {
        v.push_back(he[h].origin);
        h = he[h].next;
    } while (h != meshLoops(p)[l].first);
    return v;
}

// The loop's half-edge at the given corner counted from the vertex c0.
uint32_t cornerHalf(const Polyhedron* p, uint32_t l, uint32_t v) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t h = meshLoops(p)[l].first;
    while (he[h].origin != v) h = he[h].next;
    return h;
}

uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

bool rotationOf(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    for (size_t r = 0; r < a.size(); ++r) {
        if (a == b) return true;
        std::rotate(a.begin(), a.begin() + 1, a.end());
    }
    return false;
}

TEST(MeshOps, MakeEdgeFaceSplitsAQuadAndKillEdgeFaceMergesItBack) {
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    std::string before = canon(p);
    std::vector<uint32_t> quad = loopVertices(p, 1);
    uint32_t e = kMeshNone, m = 0;
    ASSERT_EQ(meshMakeEdgeFace(p, &e, &m, 1, quad[0], quad[2], 0, 0, 0), 1);
    expectSound(p, 0);
    EXPECT_TRUE(rotationOf(loopVertices(p, 1), {quad[0], quad[1], quad[2]}));
    EXPECT_TRUE(rotationOf(loopVertices(p, m), {quad[2], quad[3], quad[0]}));
    EXPECT_TRUE(p->head.flags & kNodeTopologyChanged);

    uint32_t removed, kept, v1, v2, h1, h2;
    ASSERT_EQ(meshKillEdgeFace(p, e, &removed, &kept, &v1, &v2, &h1, &h2, 0), 1);
    expectSound(p, 0);
    EXPECT_EQ(removed, m);
    EXPECT_EQ(canon(p), before);
    EXPECT_EQ(meshLoopAlloc(p), m);  // the freed record comes back first

    (void)nodeDeleteTree(p);
}

// canon with each outline's material and flags.
std::string canonWithMaterials(const Polyhedron* p) {
    std::vector<std::string> loops;
    const MeshLoop* lp = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        std::string s = loopText(p, l);
        if (lp[l].outer)
            s += "hole of " + loopText(p, lp[l].outer);
        else
            s += "material " + std::to_string(lp[l].material) + " flags " +
                 std::to_string(lp[l].flags);
        loops.push_back(s);
    }
    std::sort(loops.begin(), loops.end());
    std::string out;
    for (const auto& s : loops) out += s + "\n";
    return out;
}

// meshFrame with the walls listed first, so that their half-edges are
// the edges' half[1] where they meet the top and bottom faces and holes.
Polyhedron* wallsFirstFrame() {
    Polyhedron* f = meshFrame();
    std::vector<float> pos(f->vertices, f->vertices + 3 * f->vertexCount);
    std::vector<LoopSpec> faces;
    for (int32_t i = f->faceCount; i-- > 0;) {
        const PolyFace* face = f->faces[i];
        LoopSpec loop;
        for (int16_t c = 0; c < face->count; ++c) loop.outline.push_back(face->corners[c].vertex);
        for (uint8_t h = 0; h < face->holeCount; ++h) {
            loop.holes.emplace_back();
            for (int16_t c = 0; c < face->holes[h]->count; ++c)
                loop.holes.back().push_back(face->holes[h]->corners[c].vertex);
        }
        faces.push_back(loop);
    }
    (void)nodeDeleteTree(f);
    return meshFromLoops(pos, faces);
}

// A frame with its eight vertical edges split 0, 1 or 2 times, so that
// walls, faces and the holes differ in length, and every outline a
// material and flags of its own.
void unevenFrame(Polyhedron** out, bool wallsFirst) {
    Polyhedron* p = *out = built(wallsFirst ? wallsFirstFrame() : meshFrame(), 64);
    for (uint32_t v = 0; v < 8; ++v) {
        uint32_t far = v + 8;
        for (uint32_t n = 0; n < v % 3; ++n) {
            const HalfEdge* he = meshHalfEdges(p);
            uint32_t e = 0;
            auto joins = [&](uint32_t i) {
                uint32_t a = he[meshEdges(p)[i].half[0]].origin,
                         b = he[meshEdges(p)[i].half[1]].origin;
                return (a == v && b == far) || (a == far && b == v);
            };
            while (e < p->mesh.edgeCount && !joins(e)) ++e;
            ASSERT_LT(e, p->mesh.edgeCount);
            float mid[3];
            for (int k = 0; k < 3; ++k)
                mid[k] = (p->vertices[3 * v + k] + p->vertices[3 * far + k]) / 2;
            uint32_t m = 0, e2 = 0;
            ASSERT_EQ(meshSplitEdge(p, &m, &e2, e, mid, 0.5f), 1);
            far = m;
        }
    }
    MeshLoop* lp = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (lp[l].outer == 0)
            lp[l].material = static_cast<uint16_t>(10 + l), lp[l].flags = static_cast<uint8_t>(l);
}

// Killing each edge between two loops of the uneven frame, once by
// meshKillEdgeFace and once by meshKillEdgeFaceEither: the same faces,
// holes, materials and flags come out; the longer loop's number stays
// (half[0]'s on a tie) and the removed record is the first one handed
// out again. Among the edges are a face with a hole merged into a longer
// wall and a hole merged into a longer wall, so the hole chains are
// renamed both ways.
TEST(MeshOps, KillEdgeFaceEitherKeepsTheLongerLoopsNumber) {
    int32_t keptHalf1 = 0, keptHalf1WithHoles = 0, keptHalf1Hole = 0, keptHalf0 = 0;
    for (bool wallsFirst : {false, true}) {
        Polyhedron* probe = nullptr;
        ASSERT_NO_FATAL_FAILURE(unevenFrame(&probe, wallsFirst));
        const uint32_t edges = probe->mesh.edgeCount;
        (void)nodeDeleteTree(probe);
        for (uint32_t e = 0; e < edges; ++e) {
            SCOPED_TRACE(testing::Message() << "walls first " << wallsFirst << ", edge " << e);
            Polyhedron *p = nullptr, *q = nullptr;
            ASSERT_NO_FATAL_FAILURE(unevenFrame(&p, wallsFirst));
            ASSERT_NO_FATAL_FAILURE(unevenFrame(&q, wallsFirst));
            const HalfEdge* he = meshHalfEdges(q);
            const MeshEdge ed = meshEdges(q)[e];  // every edge of the frame is live
            uint32_t A = he[ed.half[0]].loop, B = he[ed.half[1]].loop;
            if (A != B) {
                uint32_t lenA = meshLoopLength(q, A), lenB = meshLoopLength(q, B);
                uint32_t want = lenB > lenA ? B : A;
                bool holes = meshLoops(q)[A].next != 0 && meshLoops(q)[A].outer == 0;
                bool hole = meshLoops(q)[A].outer != 0;
                uint32_t r, k, v1, v2, h1, h2, r2, k2, w1, w2, g1, g2;
                ASSERT_EQ(meshKillEdgeFace(p, e, &r, &k, &v1, &v2, &h1, &h2, 0), 1);
                ASSERT_EQ(meshKillEdgeFaceEither(q, e, &r2, &k2, &w1, &w2, &g1, &g2, 0), 1);
                ASSERT_NO_FATAL_FAILURE(expectSound(q, 1));
                EXPECT_EQ(canonWithMaterials(q), canonWithMaterials(p));
                EXPECT_EQ(k2, want);
                EXPECT_EQ(r2, A + B - want);
                EXPECT_EQ(meshLoopLength(q, k2), lenA + lenB - 2);
                EXPECT_EQ(w1, v1);
                EXPECT_EQ(w2, v2);
                EXPECT_EQ(g1, h1);
                EXPECT_EQ(g2, h2);
                EXPECT_EQ(meshLoopAlloc(q), r2);
                if (want == B) {
                    ++keptHalf1;
                    keptHalf1WithHoles += holes;
                    keptHalf1Hole += hole;
                } else {
                    ++keptHalf0;
                }
            }
            (void)nodeDeleteTree(p);
            (void)nodeDeleteTree(q);
        }
    }
    EXPECT_GT(keptHalf0, 0);
    EXPECT_GT(keptHalf1, 0);
    EXPECT_GT(keptHalf1WithHoles, 0);
    EXPECT_GT(keptHalf1Hole, 0);
}

TEST(MeshOps, MakeEdgeFaceHandsHolesToTheSideThatHoldsThem) {
    // The top face of a frame whose hole lies at x 1..2, y -0.5..0.5: the
    // diagonal from (-3, -3) to (3, 3) leaves it on the side of (3, -3).
    Polyhedron* p = built(meshFrame(1.5f, 0.5f));
    uint32_t e = kMeshNone, m = 0;
    ASSERT_EQ(meshMakeEdgeFace(p, &e, &m, 1, 0, 2, 0, 0, 0), 1);
    expectSound(p, 1);
    EXPECT_TRUE(rotationOf(loopVertices(p, m), {2, 3, 0}));
    EXPECT_EQ(meshLoops(p)[2].outer, m);
    EXPECT_EQ(meshLoops(p)[m].next, 2u);
    EXPECT_EQ(meshLoops(p)[1].next, 0u);
    (void)nodeDeleteTree(p);

    // The other diagonal leaves it with the old loop (corners 1, 2, 3).
    p = built(meshFrame(1.5f, 0.5f));
    e = kMeshNone;
    ASSERT_EQ(meshMakeEdgeFace(p, &e, &m, 1, 1, 3, 0, 0, 0), 1);
    expectSound(p, 1);
    EXPECT_TRUE(rotationOf(loopVertices(p, m), {3, 0, 1}));
    EXPECT_EQ(meshLoops(p)[2].outer, 1u);
    EXPECT_EQ(meshLoops(p)[m].next, 0u);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, AnEdgeAcrossAHoleAndBack) {
    Polyhedron* p = built(meshFrame());
    std::string before = canon(p);
    uint32_t e = kMeshNone, m = 0;
    // With the geometry, the corner at 7 does not hold the way across the
    // hole (the face lies outside it): refused.
    EXPECT_EQ(meshMakeEdgeFace(p, &e, &m, 2, 7, 5, 0, 0, 0), 0);
    EXPECT_EQ(canon(p), before);
    ASSERT_EQ(meshMakeEdgeFace(p, &e, &m, 2, 7, 5, 0, 0, 1), 1);
    expectSound(p, 1);
    // The hole runs against its face: the hole keeps its place, the cut-off
    // part is a loop of its own.
    EXPECT_EQ(meshLoops(p)[2].outer, 1u);
    EXPECT_EQ(meshLoops(p)[m].outer, 0u);
    uint32_t r, k, v1, v2, h1, h2;
    ASSERT_EQ(meshKillEdgeFace(p, e, &r, &k, &v1, &v2, &h1, &h2, 0), 1);
    expectSound(p, 1);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, MakeEdgeFaceAtTakesTheRunFromTheFirstCorner) {
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    std::vector<uint32_t> quad = loopVertices(p, 2);
    uint32_t e = kMeshNone, m = 0;
    ASSERT_EQ(meshMakeEdgeFaceAt(p, &e, &m, cornerHalf(p, 2, quad[0]), cornerHalf(p, 2, quad[2])),
              1);
    expectSound(p, 0);
    EXPECT_TRUE(rotationOf(loopVertices(p, m), {quad[0], quad[1], quad[2]}));
    EXPECT_TRUE(rotationOf(loopVertices(p, 2), {quad[2], quad[3], quad[0]}));
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, SpurMadeAndKilledLeavesTheLoopAsItWas) {
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    std::string before = canon(p);
    uint32_t v = loopVertices(p, 3)[1];
    const float at[3] = {0.1f, 0.2f, 0.3f};
    const float uv[2] = {0.25f, 0.75f};
    uint32_t e, w, tip, base, loop;
    ASSERT_EQ(meshMakeEdgeVertex(p, &e, &w, v, 3, at, uv, nullptr, 0), 1);
    expectSound(p, 0);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(p->vertexCount, 9u);
    EXPECT_EQ(p->uvs[2 * meshHalfEdges(p)[meshVertexLinks(p)[w]].uv + 1], 0.75f);
    MeshEdge saved = meshEdges(p)[e];
    uint32_t after = meshHalfEdges(p)[saved.half[1]].next;

    ASSERT_EQ(meshKillEdgeVertex(p, e, &tip, &base, &loop), 1);
    expectSound(p, 0);
    EXPECT_EQ(tip, w);
    EXPECT_EQ(base, v);
    EXPECT_EQ(loop, 3u);
    EXPECT_EQ(canon(p), before);

    // The undo path: the saved edge record, then the spur again.
    std::string withSpur;
    meshEdges(p)[e] = saved;
    ASSERT_EQ(meshRemakeEdgeVertex(p, e, w, after), 1);
    expectSound(p, 0);
    EXPECT_EQ(loopVertices(p, 3).size(), 6u);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, SplitEdgeInterpolatesAndJoinUndoesIt) {
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    uint32_t e = 0;
    MeshEdge ed = meshEdges(p)[e];
    HalfEdge* he = meshHalfEdges(p);
    uint32_t a = he[ed.half[0]].origin, b = he[ed.half[1]].origin;
    // Texture coordinates (0, 0) at b and (1, 0) at a on h1's side; colours on both.
    uint32_t ub = he[ed.half[1]].uv, ua = he[he[ed.half[1]].next].uv;
    p->uvs[2 * ub] = 0, p->uvs[2 * ub + 1] = 0, p->uvs[2 * ua] = 1, p->uvs[2 * ua + 1] = 0;
    HalfEdge* h1 = &he[ed.half[1]];
    HalfEdge* n1 = &he[h1->next];
    h1->red = 10, h1->green = 200, h1->blue = 0, h1->alpha = 255;
    n1->red = 15, n1->green = 100, n1->blue = 1, n1->alpha = 255;
    std::string before = canon(p);
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = (p->vertices[3 * a + k] + p->vertices[3 * b + k]) / 2;
    uint32_t m, e2;
    ASSERT_EQ(meshSplitEdge(p, &m, &e2, e, mid, 0.5f), 1);
    expectSound(p, 0);
    he = meshHalfEdges(p);
    const HalfEdge& x = he[meshVertexLinks(p)[m]];  // leaves m on h1's side
    EXPECT_EQ(x.origin, m);
    EXPECT_EQ(p->uvs[2 * x.uv], 0.5f);
    EXPECT_EQ(p->uvs[2 * x.uv + 1], 0.0f);
    EXPECT_EQ(x.red, 12);
    EXPECT_EQ(x.green, 150);
    EXPECT_EQ(x.blue, 0);
    EXPECT_EQ(he[meshEdges(p)[e].half[0]].origin, m);
    EXPECT_EQ(he[meshEdges(p)[e2].half[0]].origin, a);

    uint32_t removedE, keptE;
    float pos[3];
    ASSERT_EQ(meshJoinEdgesKillVertex(p, m, &removedE, &keptE, pos), 1);
    expectSound(p, 0);
    EXPECT_EQ(pos[0], mid[0]);
    EXPECT_EQ(removedE, e2);
    EXPECT_EQ(keptE, e);
    EXPECT_EQ(meshVertexLinks(p)[m], kMeshNone);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, SplitVertexIsUndoneByCollapsingTheNewEdge) {
    Polyhedron* p = built(primCreateCube(2, 2, 2, 2));
    std::string before = canon(p);
    uint32_t v = 0;
    uint32_t hs = meshVertexLinks(p)[v];
    // he: two steps round v from hs.
    uint32_t h = hs;
    for (int i = 0; i < 2; ++i) h = twinOf(p, meshHalfEdges(p)[h].prev);
    uint32_t e, m;
    uint32_t x = meshSplitVertex(p, &e, &m, v, hs, h, 0);
    ASSERT_NE(x, kMeshNone);
    expectSound(p, 0);
    EXPECT_EQ(meshHalfEdges(p)[x].origin, v);
    uint32_t removed, kept, h1, h2;
    ASSERT_EQ(meshCollapseEdge(p, e, &removed, &kept, &h1, &h2), 1);
    expectSound(p, 0);
    EXPECT_EQ(removed, m);
    EXPECT_EQ(kept, v);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, CollapseKeepsTheSmallerVertexAndUncollapsePutsItBack) {
    Polyhedron* p = built(primCreateSphere(8, 6, 1));
    std::string before = canon(p);
    // An edge of two quads away from the poles.
    uint32_t e = kMeshNone;
    for (uint32_t i = 0; i < p->mesh.edgeCount && e == kMeshNone; ++i) {
        const MeshEdge& ed = meshEdges(p)[i];
        // The undo re-makes the first half from the kept vertex.
        if (meshHalfEdges(p)[ed.half[0]].origin < meshHalfEdges(p)[ed.half[1]].origin &&
            meshLoopLength(p, meshHalfEdges(p)[ed.half[0]].loop) == 4 &&
            meshLoopLength(p, meshHalfEdges(p)[ed.half[1]].loop) == 4)
            e = i;
    }
    ASSERT_NE(e, kMeshNone);
    MeshEdge saved = meshEdges(p)[e];
    uint32_t a = meshHalfEdges(p)[saved.half[0]].origin, b = meshHalfEdges(p)[saved.half[1]].origin;
    uint32_t nkUv = meshHalfEdges(p)[meshHalfEdges(p)[saved.half[0]].next].uv;
    uint32_t removed, kept, nr, nk;
    ASSERT_EQ(meshCollapseEdge(p, e, &removed, &kept, &nr, &nk), 1);
    expectSound(p, 0);
    EXPECT_EQ(removed, std::max(a, b));
    EXPECT_EQ(kept, std::min(a, b));
    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h)
        EXPECT_NE(meshHalfEdges(p)[h].origin, removed);
    EXPECT_EQ(meshVertexLinks(p)[removed], kMeshNone);

    // The undo path: the saved records (the edge, the texture vertex the
    // collapse moved), then the vertex again.
    meshEdges(p)[e] = saved;
    meshHalfEdges(p)[nk].uv = nkUv;
    ASSERT_EQ(meshUncollapseEdge(p, e, removed, nr, nk), 1);
    expectSound(p, 0);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, RingJoinedToItsFaceAndCutOffAgainBecomesAHole) {
    Polyhedron* p = built(meshFrame());
    std::string before = canon(p);
    // The top face (loop 1) and its hole (loop 2): a bridge from corner 0 to 4.
    uint32_t e = kMeshNone;
    const uint32_t first = meshLoops(p)[2].first;
    ASSERT_EQ(meshMakeEdgeKillRing(p, &e, 1, 2, 0, 4, 0), 1);
    expectSound(p, 1);
    EXPECT_EQ(meshLoops(p)[2].first, first);  // the kept loop starts where it did
    EXPECT_EQ(meshLoops(p)[2].outer, 0u);
    EXPECT_EQ(meshLoops(p)[1].first, kMeshNone);
    EXPECT_EQ(meshLoopLength(p, 2), 10u);

    uint32_t m, l, v1, v2, h1, h2;
    ASSERT_EQ(meshKillEdgeMakeRing(p, e, &m, &l, &v1, &v2, &h1, &h2), 1);
    expectSound(p, 1);
    const MeshLoop* lp = meshLoops(p);
    uint32_t hole = lp[m].outer ? m : l, face = lp[m].outer ? l : m;
    EXPECT_EQ(lp[hole].outer, face);
    EXPECT_EQ(lp[face].next, hole);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, JoinLoopsAndKillEdgeFaceBetweenAFaceAndItsHole) {
    Polyhedron* p = built(meshFrame());
    // Join the hole (loop 2) into its face through a new edge 0-4, then
    // cut it out again with the ring operator chosen by the caller.
    uint32_t e = kMeshNone, ob, oa;
    uint32_t ha = cornerHalf(p, 1, 0), hb = cornerHalf(p, 2, 4);
    uint32_t given = 0;
    EXPECT_EQ(meshJoinLoops(p, &given, ha, hb, &ob, &oa), 0);  // an edge index with two vertices
    expectSound(p, 1);
    ASSERT_EQ(meshJoinLoops(p, &e, ha, hb, &ob, &oa), 1);
    expectSound(p, 1);
    EXPECT_EQ(ob, 1u);
    uint32_t v1, v2, h1, h2;
    ASSERT_EQ(meshKillEdgeMakeRingEx(p, e, 1, 0, &v1, &v2, &h1, &h2), 1);
    expectSound(p, 1);
    EXPECT_EQ(meshOuterLoopCount(p), 10u);
    (void)nodeDeleteTree(p);

    // Cut out with the holes moved: the old loop becomes the new one's hole
    // and keeps its material and flags, as any loop made a hole does.
    p = built(meshFrame());
    e = kMeshNone;
    ASSERT_EQ(meshJoinLoops(p, &e, cornerHalf(p, 1, 0), cornerHalf(p, 2, 4), &ob, &oa), 1);
    meshLoops(p)[1].flags = kFaceTwoSided;
    ASSERT_EQ(meshKillEdgeMakeRingEx(p, e, 0, 1, &v1, &v2, &h1, &h2), 1);
    expectSound(p, 1);
    uint32_t L = meshHalfEdges(p)[h2].loop, M = meshHalfEdges(p)[h1].loop;
    EXPECT_EQ(meshLoops(p)[L].outer, M);
    EXPECT_EQ(meshLoops(p)[L].flags, kFaceTwoSided);
    (void)nodeDeleteTree(p);
}

TEST(MeshOps, EdgeVertexPairStartsAShellAndGoesAgain) {
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    std::string before = canon(p);
    const float at[3] = {5, 5, 5};
    const float uv[4] = {0, 0, 1, 1};
    const uint8_t colour[4] = {1, 2, 3, 4};
    uint32_t e, a, b, l;
    ASSERT_EQ(meshMakeEdgeVertexPair(p, &e, &a, &b, &l, at, uv, colour), 1);
    MeshLive live;
    ASSERT_EQ(meshCheck(p, &live), "");
    EXPECT_EQ(live.s, 2);
    EXPECT_EQ(live.euler(), 4);
    EXPECT_EQ(meshHalfEdges(p)[meshVertexLinks(p)[a]].alpha, 4);
    MeshEdge saved = meshEdges(p)[e];
    ASSERT_EQ(meshKillEdgeVertexPair(p, e, &a, &b, &l), 1);
    expectSound(p, 0);
    EXPECT_EQ(canon(p), before);
    meshEdges(p)[e] = saved;
    ASSERT_EQ(meshRemakeEdgeLoop(p, e, b, a), 1);
    ASSERT_EQ(meshCheck(p, &live), "");
    EXPECT_EQ(live.s, 2);
    (void)nodeDeleteTree(p);
}

// A snapshot of everything the tables hold.
std::vector<uint8_t> tableBytes(const Polyhedron* p) {
    std::vector<uint8_t> out;
    auto add = [&](const void* d, size_t n) {
        auto* b = static_cast<const uint8_t*>(d);
        out.insert(out.end(), b, b + n);
    };
    const MeshTables& m = p->mesh;
    add(&m, 4 * sizeof(uint32_t));
    add(&m.freeLoop, sizeof(uint32_t));
    add(m.halfEdges, m.halfEdgeCount * sizeof(HalfEdge));
    add(m.edges, m.edgeCount * sizeof(MeshEdge));
    add(m.loops, (m.loopCount + 1) * sizeof(MeshLoop));
    add(m.vertexLinks, m.vertexLinkCount * sizeof(uint32_t));
    return out;
}

TEST(MeshOps, RefusalsChangeNothing) {
    Polyhedron* p = built(meshFrame());
    std::vector<uint8_t> before = tableBytes(p);
    uint32_t e = kMeshNone, m = 0, t, b, l, ob, oa;
    const float at[3] = {0, 0, 0};
    const struct {
        const char* what;
        int32_t (*call)(Polyhedron*);
    } kCases[] = {
        {"make edge face, vertex off the loop",
         [](Polyhedron* q) {
             uint32_t e1 = kMeshNone, m1;
             return meshMakeEdgeFace(q, &e1, &m1, 3, 0, 13, 0, 0, 0);
         }},
        {"make edge vertex, vertex off the loop",
         [](Polyhedron* q) {
             uint32_t e1, w;
             const float pt[3] = {0, 0, 0};
             return meshMakeEdgeVertex(q, &e1, &w, 12, 1, pt, nullptr, nullptr, 0);
         }},
        {"kill edge vertex on no spur",
         [](Polyhedron* q) {
             uint32_t a1, a2, a3;
             return meshKillEdgeVertex(q, 0, &a1, &a2, &a3);
         }},
        {"make edge kill ring, two unrelated holes",
         [](Polyhedron* q) {
             uint32_t e1 = kMeshNone;
             return meshMakeEdgeKillRing(q, &e1, 2, 4, 4, 12, 0);
         }},
        {"kill edge vertex pair on a face edge",
         [](Polyhedron* q) {
             uint32_t a1, a2, a3;
             return meshKillEdgeVertexPair(q, 3, &a1, &a2, &a3);
         }},
    };
    (void)e, (void)m, (void)t, (void)b, (void)l, (void)ob, (void)oa, (void)at;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(p), 0);
        EXPECT_TRUE(tableBytes(p) == before);
    }
    (void)nodeDeleteTree(p);
}

// Random edits on a subdivided cube: split edges, split faces (merged
// again by either kill), spurs, and their inverses; the checker and Euler
// after every step, and at the end faces rebuilt from the tables still
// close the solid with the winding it had (normals into the solid).
TEST(MeshOps, RandomEditsKeepTheInvariantsAndTheWinding) {
    Polyhedron* p = built(primCreateCube(3, 2, 2, 2), 4000);
    std::mt19937 rng(7);
    int32_t done = 0;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        uint32_t pick = rng() % p->mesh.edgeCount;
        const MeshEdge ed = meshEdges(p)[pick];
        if (ed.half[0] == kMeshNone) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t loop = he[ed.half[0]].loop;
        int32_t rc = 0;
        uint32_t kind = rng() % 4;
        SCOPED_TRACE(kind);
        switch (kind) {
            case 0: {
                float mid[3];
                uint32_t a = he[ed.half[0]].origin, b = he[ed.half[1]].origin;
                for (int k = 0; k < 3; ++k)
                    mid[k] = (p->vertices[3 * a + k] + p->vertices[3 * b + k]) / 2;
                uint32_t m, e2;
                rc = meshSplitEdge(p, &m, &e2, pick, mid, 0.5f);
                break;
            }
            case 1: {
                std::vector<uint32_t> vs = loopVertices(p, loop);
                if (vs.size() < 4) break;
                uint32_t e = kMeshNone, m;
                rc = meshMakeEdgeFace(p, &e, &m, loop, vs[0], vs[2], 0, 0, 0);
                break;
            }
            case 2: {
                if (he[ed.half[0]].loop == he[ed.half[1]].loop) break;
                if (meshLoopLength(p, he[ed.half[0]].loop) +
                        meshLoopLength(p, he[ed.half[1]].loop) <
                    8)
                    break;
                uint32_t r, k, v1, v2, h1, h2;
                rc = step % 2 ? meshKillEdgeFaceEither(p, pick, &r, &k, &v1, &v2, &h1, &h2, 0)
                              : meshKillEdgeFace(p, pick, &r, &k, &v1, &v2, &h1, &h2, 0);
                break;
            }
            case 3: {
                // A degree-two vertex from an earlier split goes again.
                uint32_t v = he[ed.half[0]].origin, h = meshVertexLinks(p)[v], n = 0;
                do {
                    h = twinOf(p, meshHalfEdges(p)[h].prev);
                    ++n;
                } while (h != meshVertexLinks(p)[v]);
                if (n != 2) break;
                uint32_t r, k;
                rc = meshJoinEdgesKillVertex(p, v, &r, &k, nullptr);
                break;
            }
        }
        done += rc;
        ASSERT_NO_FATAL_FAILURE(expectSound(p, 0));
    }
    EXPECT_GT(done, 200);
    p->head.flags |= kNodeTopologyChanged;
    ASSERT_EQ(meshRebuildFaces(p), 0);
    // Closed and consistently wound: every directed corner pair is matched
    // by as many reverse pairs (the edits may join two vertices twice).
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t c = 0; c < f->count; ++c) {
            uint32_t a = f->corners[c].vertex, b = f->corners[(c + 1) % f->count].vertex;
            ++directed[{a, b}];
            --directed[{b, a}];
        }
    }
    for (const auto& [edge, n] : directed) EXPECT_EQ(n, 0) << edge.first << "-" << edge.second;
    EXPECT_LT(meshSignedVolume(p), 0);
    (void)nodeDeleteTree(p);
}

TEST(MeshGrow, GrowsOnlyPastTheCountAndClearsTheNewEntries) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    ASSERT_EQ(meshBuild(p, 0), 0);
    uint32_t* links = meshVertexLinks(p);
    EXPECT_EQ(meshGrowVertices(nullptr, p, 8, 100), links);  // no more than now
    EXPECT_EQ(meshGrowEdges(p, 12), meshEdges(p));
    EXPECT_EQ(meshGrowFaces(p, 6), meshLoops(p));
    PeditRecord rec{};
    rec.vertexArrayLength = 0;
    ASSERT_NE(meshGrowVertices(&rec, p, 20, 0), nullptr);
    EXPECT_EQ(rec.vertexArrayLength, 20u);
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(rec.owners[i], nullptr);
        EXPECT_EQ(rec.marks[i], 0xFF);
    }
    EXPECT_EQ(p->vertexCount, 8u);  // counts are the operators' business
    EXPECT_GE(memBlockSize(p->vertices), 20 * 3 * sizeof(float));
    ASSERT_NE(meshGrowEdges(p, 30), nullptr);
    EXPECT_GE(memBlockSize(p->mesh.halfEdges), 60 * sizeof(HalfEdge));
    ASSERT_NE(meshGrowFaces(p, 9), nullptr);
    EXPECT_GE(memBlockSize(p->mesh.loops), 10 * sizeof(MeshLoop));
    memFree(rec.owners);
    memFree(rec.marks);

    Polyhedron* bare = meshFrame();
    memFreeAndClear(&bare->uvs);
    bare->uvCount = 0;
    ASSERT_EQ(meshBuild(bare, 0), 0);
    ASSERT_NE(meshGrowVertices(nullptr, bare, 40, 40), nullptr);
    EXPECT_EQ(bare->uvs, nullptr);
    (void)nodeDeleteTree(bare);
    (void)nodeDeleteTree(p);
}
}  // namespace
