#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/model/pedit/pedit.h"

#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolsections.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/meshops.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/scene/boolean/boolfixture.h"

namespace {
std::vector<std::pair<uint32_t, float>> gShown;

void recordShown(uint32_t id, float a, float) {
    gShown.emplace_back(id, a);
}

// The progress line: a showing needs 101 ticks since the last one and a
// percent that moved; ticks go on counting while the percent stands.
TEST(BoolProgress, ShowsAfterEnoughTicksWhenThePercentMoved) {
    ShellServices saved = *shellCurrent(), t = saved;
    t.statusShowMessageFloats = recordShown;
    shellInstall(&t);
    gShown.clear();
    BoolEngineState& s = boolEngineState();
    boolProgressReset();
    s.progressText = 77;
    s.progressBase = 5;
    s.progressScale = 50.0f;  // percent 5 + index / 50
    for (int32_t i = 0; i < 500; ++i) boolProgressTick(i);
    // Ticks 101 (index 100, 7 %), 202 (9 %), 303 (11 %), 404 (13 %).
    std::vector<std::pair<uint32_t, float>> want = {{77, 7.0f}, {77, 9.0f}, {77, 11.0f}, {77, 13.0f}};
    EXPECT_EQ(gShown, want);
    gShown.clear();
    boolProgressReset();
    s.progressScale = 1e9f;  // the percent stays 0 after its first showing
    for (int32_t i = 0; i < 300; ++i) boolProgressTick(i);
    EXPECT_EQ(gShown.size(), 1u);
    s.progressBase = 40;  // the next tick shows at once: the count went on
    boolProgressTick(300);
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[1].second, 40.0f);
    s.progressText = 0;
    boolProgressReset();
    shellInstall(&saved);
}

TEST(BoolEngine, OffsetCubes) {
    BoolPrecision = 0.0005f;
    for (int op = 0; op < 3; ++op) {
        Polyhedron* a = boolBox(0, 0, 0, 2, 2, 2);
        Polyhedron* b = boolBox(0.7f, 0.45f, 0.3f, 2.7f, 2.45f, 2.3f);
        double inter = 1.3 * 1.55 * 1.7;
        double want[3] = {16 - inter, inter, 8 - inter};
        int32_t rc = boolEngineRun(a, &b, op);
        EXPECT_EQ(rc, 0) << op;
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(boolResultFault(a, 1e-5f), "") << op;
        EXPECT_NEAR(boolMeshVolume(a), want[op], 1e-4) << op;
        MeshLive live;
        ASSERT_EQ(meshCheck(a, &live), "");
        // The intersection is one box of 8 corners; union and subtraction
        // keep 20 and 14 corners.
        const int64_t corners[3] = {20, 8, 14};
        EXPECT_EQ(live.v, corners[op]);
        EXPECT_EQ(live.s, 1);
        if (b) (void)nodeDeleteTree(b);
        (void)nodeDeleteTree(a);
    }
}
}  // namespace

namespace {
TEST(BoolEngine, AFailureAtAnyAllocationLeavesBothOperandsAsTheyWere) {
    BoolPrecision = 0.0005f;
    int32_t failures = 0;
    for (int32_t n = 1; n < 2000; ++n) {
        Polyhedron* a = boolBox(0, 0, 0, 2, 2, 2);
        Polyhedron* b = boolOperand(primCreateSphere(12, 8, 1.1f), 1.83f, 1.71f, 1.62f);
        std::string ta = boolTablesOf(a), tb = boolTablesOf(b);
        memFailAfter(n);
        int32_t rc = boolEngineRun(a, &b, 2);
        memFailAfter(0);
        if (rc >= 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(boolResultFault(a, 1e-6f), "");
            (void)nodeDeleteTree(a);
            break;
        }
        ++failures;
        EXPECT_EQ(rc, -2) << n;
        ASSERT_NE(b, nullptr) << n;
        EXPECT_EQ(boolTablesOf(a), ta) << n;
        EXPECT_EQ(boolTablesOf(b), tb) << n;
        (void)nodeDeleteTree(a);
        (void)nodeDeleteTree(b);
    }
    EXPECT_GT(failures, 20);  // every stage allocates
}

TEST(BoolEngine, UnusableOperandsAreRefusedBeforeAnyStage) {
    BoolPrecision = 0.0005f;
    for (int bad = 0; bad < 2; ++bad) {
        Polyhedron* a = boolBox(0, 0, 0, 2, 2, 2);
        Polyhedron* b = boolBox(1, 1, 1, 3, 3, 3);
        if (bad == 0)
            b->vertices[4] = std::nanf("");
        else
            meshHalfEdges(a)[3].origin = a->vertexCount + 5;  // a corner naming no vertex
        std::string ta = boolTablesOf(a), tb = boolTablesOf(b);
        EXPECT_EQ(boolEngineRun(a, &b, 0), -1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(boolTablesOf(a), ta);
        EXPECT_EQ(boolTablesOf(b), tb);
        if (bad == 1) meshHalfEdges(a)[3].origin = 0;
        (void)nodeDeleteTree(a);
        (void)nodeDeleteTree(b);
    }
}

TEST(BoolEngine, MissingAndDisjointOperands) {
    BoolPrecision = 0.0005f;
    Polyhedron* none = nullptr;
    Polyhedron* a = boolBox(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(boolEngineRun(a, &none, 0), 2);
    EXPECT_EQ(boolEngineRun(a, &none, 1), 1);
    EXPECT_EQ(boolEngineRun(a, &none, 2), 2);
    Polyhedron* b = boolBox(2, 0, 0, 3, 1, 1);
    EXPECT_EQ(boolEngineRun(nullptr, &b, 1), 1);
    EXPECT_EQ(b, nullptr);
    // Disjoint: the intersection keeps nothing and leaves A as it was.
    b = boolBox(2, 0, 0, 3, 1, 1);
    std::string ta = boolTablesOf(a);
    EXPECT_EQ(boolEngineRun(a, &b, 1), 1);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(boolTablesOf(a), ta);
    // The union keeps both as two shells; the subtraction keeps A.
    b = boolBox(2, 0, 0, 3, 1, 1);
    ASSERT_EQ(boolEngineRun(a, &b, 0), 0);
    MeshLive live;
    ASSERT_EQ(meshCheck(a, &live), "");
    EXPECT_EQ(live.s, 2);
    EXPECT_NEAR(boolMeshVolume(a), 2, 1e-5);
    (void)nodeDeleteTree(a);
}
}  // namespace

namespace {
// A tolerance far too coarse for the sphere's short edges (longer than
// those near the poles): contacts merge that do not belong together and
// no section curve closes, so the engine fails the run.
TEST(BoolEngine, ARunThatClosesNoCurveShowsItsSegmentsAndPutsBothBack) {
    BoolPrecision = 0.1f;
    Polyhedron* a = boolBox(0, 0, 0, 2, 2, 2);
    Polyhedron* b = boolOperand(primCreateSphere(24, 16, 1.1f), 1.83f, 1.71f, 1.62f);
    std::string ta = boolTablesOf(a), tb = boolTablesOf(b);
    uint32_t blocks0 = 0, bytes0 = 0;
    memGetCounts(&blocks0, &bytes0);
    headlessClearMessageBoxes();
    EXPECT_EQ(boolEngineRun(a, &b, 0), -1);
    ASSERT_NE(b, nullptr);
    const HeadlessMessageBox* box = headlessMessageBoxAt(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->text), "Un-successfull cross section.");
    EXPECT_EQ(boolTablesOf(a), ta);
    EXPECT_EQ(boolTablesOf(b), tb);
    EXPECT_EQ(peditFindRecord(a), nullptr);  // the passing record that drew them is gone
    uint32_t blocks = 0, bytes = 0;
    memGetCounts(&blocks, &bytes);
    EXPECT_EQ(blocks, blocks0);
    (void)nodeDeleteTree(a);
    (void)nodeDeleteTree(b);
}
}  // namespace

namespace {
// A flat torus whose middle crosses the top face of a box: two nested
// curves, one inside the other, in that one face. The three results fit
// together: union + intersection = box + torus, box - torus = box -
// intersection.
TEST(BoolEngine, NestedCurvesInOneFace) {
    BoolPrecision = 0.0005f;
    auto box = [] { return boolBox(-1.5f, -1.5f, -1, 1.5f, 1.5f, 0.05f); };
    auto torus = [] { return boolOperand(primCreateTorus(16, 32, 0.4f), 0.013f, 0.021f, 0); };
    Polyhedron* t = torus();
    Polyhedron* bx = box();
    ASSERT_TRUE(t && bx);
    // The torus lies flat: its ring round z, from radius 0.4 to 1.
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (uint32_t i = 0; i < t->vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            lo[k] = std::fmin(lo[k], t->vertices[3 * i + k]), hi[k] = std::fmax(hi[k], t->vertices[3 * i + k]);
    ASSERT_NEAR(hi[0] - lo[0], 2, 0.02);
    ASSERT_NEAR(hi[2] - lo[2], 0.6, 0.02);
    const double vt = boolMeshVolume(t), vb = boolMeshVolume(bx);
    (void)nodeDeleteTree(t);
    (void)nodeDeleteTree(bx);
    double v[3] = {0, 0, 0};
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        Polyhedron* a = box();
        Polyhedron* b = torus();
        headlessClearMessageBoxes();
        ASSERT_EQ(boolEngineRun(a, &b, op), 0);
        EXPECT_EQ(headlessMessageBoxAt(0), nullptr);
        EXPECT_EQ(boolResultFault(a, 1e-6f), "");
        v[op] = boolMeshVolume(a);
        (void)nodeDeleteTree(a);
    }
    EXPECT_GT(v[1], 0.1 * vt);
    EXPECT_LT(v[1], 0.9 * vt);
    EXPECT_NEAR(v[0] + v[1], vb + vt, 1e-5 * vb);
    EXPECT_NEAR(v[2], vb - v[1], 1e-5 * vb);
}
}  // namespace

namespace {
// A contact processed later can undo an earlier slit, killing the edge its
// section pair names: the next pair registered must not read that edge's
// position to sort by. The dead pair goes; the live ones stay in order.
TEST(BoolEngine, ASectionPairWhoseEdgeWasKilledIsDroppedWhenTheNextComes) {
    BoolPrecision = 0.0005f;
    Polyhedron* a = boolBox(0, 0, 0, 2, 2, 2);
    Polyhedron* b = boolBox(1, 1, 1, 3, 3, 3);
    ASSERT_TRUE(a && b);
    BoolEngineState& s = boolEngineState();
    s.sectionCount = 0;
    ASSERT_EQ(boolAllocSectionPairs(8), 0);
    const float p[3] = {0, 0, 0};
    for (uint32_t e = 0; e < 3; ++e) ASSERT_EQ(boolAddSectionPair(a, e, b, e + 1, p, 0), 0);
    uint32_t dead = s.sectionEdges[0][1], removed = 0, kept = 0, v1 = 0, v2 = 0, h1 = 0, h2 = 0;
    ASSERT_EQ(meshKillEdgeFace(a, dead, &removed, &kept, &v1, &v2, &h1, &h2, 0), 1);
    ASSERT_EQ(meshEdges(a)[dead].half[0], kMeshNone);
    for (uint32_t e = 3; e < 6; ++e) ASSERT_EQ(boolAddSectionPair(b, e + 1, a, e, p, 1), 0);
    ASSERT_EQ(s.sectionCount, 5u);
    auto key = [&](uint32_t e) { return a->vertices[3 * meshHalfEdges(a)[meshEdges(a)[e].half[1]].origin]; };
    for (uint32_t i = 0; i < s.sectionCount; ++i) {
        EXPECT_NE(s.sectionEdges[0][i], dead);
        EXPECT_EQ(s.sectionEdges[1][i], s.sectionEdges[0][i] + 1);
        if (i > 0) {
            EXPECT_LE(key(s.sectionEdges[0][i - 1]), key(s.sectionEdges[0][i]));
        }
    }
    boolFreeSectionPairs();
    s.sectionCount = 0;
    (void)nodeDeleteTree(a);
    (void)nodeDeleteTree(b);
}
}  // namespace
