// Face repair on small flat faces; every repaired face is judged simple,
// and its holes inside it, by CGAL's 2-D polygon tests.
#include "core/model/facerepair.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/model/meshcgal.h"
#include "tests/core/model/meshfixture.h"

namespace {

using Points = std::vector<std::array<float, 2>>;
using Loop = std::vector<uint32_t>;

struct FaceSpec {
    Loop outer;
    std::vector<Loop> holes;
    uint8_t flags = 0;
};

// A polyhedron in the plane z = 0; every face on slot 0 of one material.
Polyhedron* build(const Points& pts, const std::vector<FaceSpec>& faces) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    p->vertexCount = static_cast<uint32_t>(pts.size());
    p->vertices = static_cast<float*>(memCalloc(pts.size() * 3 * sizeof(float)));
    for (size_t i = 0; i < pts.size(); ++i) {
        p->vertices[3 * i] = pts[i][0];
        p->vertices[3 * i + 1] = pts[i][1];
    }
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    for (const FaceSpec& s : faces) {
        PolyFace* f = faceNewEmpty(static_cast<int16_t>(s.outer.size()));
        for (size_t i = 0; i < s.outer.size(); ++i) f->corners[i].vertex = s.outer[i];
        for (const Loop& h : s.holes) {
            PolyHole* hole = holeNewEmpty(static_cast<int16_t>(h.size()));
            for (size_t i = 0; i < h.size(); ++i) hole->corners[i].vertex = h[i];
            EXPECT_EQ(faceAddHole(f, hole), 0);
        }
        f->flags = s.flags;
        faceChooseNormalCorners(p->vertices, f);
        p->faces[p->faceCount++] = f;
    }
    EXPECT_EQ(polyhCompactMaterials(p, nullptr), 0);
    return p;
}

std::vector<float> xyOf(const Polyhedron* p, const FaceCorner* c, int16_t n) {
    std::vector<float> xy;
    for (int16_t i = 0; i < n; ++i) {
        xy.push_back(p->vertices[3 * c[i].vertex]);
        xy.push_back(p->vertices[3 * c[i].vertex + 1]);
    }
    return xy;
}

float newellZ(const Polyhedron* p, const PolyFace* f) {
    float n[3];
    faceNewellNormal(n, p->vertices, f);
    return n[2];
}

// Every face simple with every hole corner inside or on its outer loop.
void expectRepaired(const Polyhedron* p) {
    for (int32_t i = 0; i < p->faceCount; ++i) {
        SCOPED_TRACE("face " + std::to_string(i));
        const PolyFace* f = p->faces[i];
        const auto outer = xyOf(p, f->corners, f->count);
        ASSERT_TRUE(cgalLoopIsSimple(outer));
        for (int32_t h = 0; h < f->holeCount; ++h) {
            const auto hole = xyOf(p, f->holes[h]->corners, f->holes[h]->count);
            EXPECT_TRUE(cgalLoopIsSimple(hole));
            for (size_t k = 0; k < hole.size(); k += 2)
                EXPECT_GE(cgalLoopSide(outer, hole[k], hole[k + 1]), 0);
        }
    }
}

struct FaceRepairTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0); }
    void TearDown() override { (void)nodeDeleteAndClear(sceneLiveHolder()); }
};

// A figure-eight face becomes two faces through the new crossing vertex,
// both facing as before and on its material; the neighbours along both
// crossing edges get the vertex in that edge.
TEST_F(FaceRepairTest, FigureEightBecomesTwoFaces) {
    // 0 (0,0) -> 1 (3,3) -> 2 (3,0) -> 3 (0,1): edges 0-1 and 2-3 cross
    // at (0.75, 0.75); the lobes differ, so the face has a facing. Triangles
    // below and above share those edges.
    PolyPtr p(build({{0, 0}, {3, 3}, {3, 0}, {0, 1}, {2, -1}, {-1, 2}},
                    {{{0, 1, 2, 3}, {}}, {{1, 0, 4}, {}}, {{3, 2, 5}, {}}}));
    ASSERT_TRUE(p);
    MaterialNode* red = matClone(static_cast<MaterialNode*>(p->materials.entries[0].material));
    red->red = 17;
    const int16_t slot = polyhMaterialIndex(p.get(), red, 1);
    matDelete(red);
    ASSERT_EQ(slot, 1);
    p->faces[0]->material = 1;
    const float facing = newellZ(p.get(), p->faces[0]);
    ASSERT_EQ(polyopMergeFaceHoles(p.get()), 0);
    ASSERT_EQ(p->faceCount, 4);
    ASSERT_EQ(p->vertexCount, 7u);
    const float* x = p->vertices + 3 * 6;
    EXPECT_NEAR(x[0], 0.75, 1e-6);
    EXPECT_NEAR(x[1], 0.75, 1e-6);
    for (int32_t i : {0, 3}) {
        SCOPED_TRACE(i);
        const PolyFace* f = p->faces[i];
        EXPECT_EQ(f->count, 3);
        EXPECT_GT(newellZ(p.get(), f) * facing, 0);
        bool hasX = false;
        for (int16_t c = 0; c < f->count; ++c) hasX |= f->corners[c].vertex == 6;
        EXPECT_TRUE(hasX);
        const auto* m = static_cast<MaterialNode*>(p->materials.entries[f->material].material);
        EXPECT_EQ(m->red, 17);
    }
    // The neighbours: X between the ends of the edge they share.
    const std::vector<uint32_t> below = {1, 6, 0, 4}, above = {3, 6, 2, 5};
    for (const auto& [i, want] : {std::pair{1, below}, std::pair{2, above}}) {
        std::vector<uint32_t> got;
        for (int16_t c = 0; c < p->faces[i]->count; ++c) got.push_back(p->faces[i]->corners[c].vertex);
        EXPECT_EQ(got, want);
    }
    expectRepaired(p.get());
}

// The hole cases and the faces that are left alone.
TEST_F(FaceRepairTest, HolesCrossingThemselvesOrTheOutline) {
    // Outline: a 4 x 4 square, clockwise seen from +z.
    const Points pts = {{0, 0}, {0, 4}, {4, 4}, {4, 0},          // 0-3
                        {3, 1}, {5, 1}, {5, 3}, {3, 3},          // 4-7: hole over the right edge
                        {1, 1}, {2, 2}, {2, 1}, {1, 2},          // 8-11: a figure-eight hole
                        {1.5f, 1}, {1, 1.5f}};                   // 12-13: touches corner 0
    const struct {
        const char* name;
        FaceSpec face;
        int32_t faces, holes;  // face 0's holes afterwards
        int32_t corners;       // face 0's outline afterwards (-1: not looked at)
    } cases[] = {
        // Merged at its first crossing, the outline then crosses itself at
        // the second and is split there.
        {"hole over the outline is merged", {{0, 1, 2, 3}, {{4, 5, 6, 7}}}, 2, 0, -1},
        {"figure-eight hole becomes two holes", {{0, 1, 2, 3}, {{8, 9, 10, 11}}}, 1, 2, 4},
        {"hole touching a corner stays", {{0, 1, 2, 3}, {{0, 12, 13}}}, 1, 1, 4},
        {"paired face is left alone", {{0, 1, 2, 3}, {{4, 5, 6, 7}}, kFacePaired}, 1, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolyPtr p(build(pts, {c.face}));
        ASSERT_TRUE(p);
        const float facing = newellZ(p.get(), p->faces[0]);
        ASSERT_EQ(polyopMergeFaceHoles(p.get()), 0);
        ASSERT_EQ(p->faceCount, c.faces);
        EXPECT_EQ(p->faces[0]->holeCount, c.holes);
        if (c.corners >= 0) {
            EXPECT_EQ(p->faces[0]->count, c.corners);
        }
        EXPECT_GT(newellZ(p.get(), p->faces[0]) * facing, 0);
        if (!(c.face.flags & kFacePaired)) expectRepaired(p.get());
    }
}

// A pentagram crosses itself five times; the repair ends with simple
// faces that cover the same points, all facing one way.
TEST_F(FaceRepairTest, StarPolygonEndsSimple) {
    Points pts;
    for (int k = 0; k < 5; ++k) {
        const float a = 1.5707963f - 2 * 3.14159265f * 2 * k / 5;
        pts.push_back({{4 * std::cos(a), 4 * std::sin(a)}});
    }
    PolyPtr p(build(pts, {{{0, 1, 2, 3, 4}, {}}}));
    ASSERT_TRUE(p);
    const float facing = newellZ(p.get(), p->faces[0]);
    ASSERT_EQ(polyopMergeFaceHoles(p.get()), 0);
    EXPECT_GT(p->faceCount, 1);
    expectRepaired(p.get());
    for (int32_t i = 0; i < p->faceCount; ++i) EXPECT_GE(newellZ(p.get(), p->faces[i]) * facing, 0);
}

// Out of memory part-way: -2, and the polyhedron stays whole.
TEST_F(FaceRepairTest, OutOfMemoryIsReported) {
    PolyPtr p(build({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{{0, 1, 2, 3}, {}}}));
    ASSERT_TRUE(p);
    memFailAfter(1);
    EXPECT_EQ(polyopMergeFaceHoles(p.get()), -2);
    memFailAfter(0);
    EXPECT_EQ(p->faceCount, 1);
    EXPECT_EQ(p->faces[0]->count, 4);
}

}  // namespace
