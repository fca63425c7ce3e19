/*
 * Checks the box tree over a mesh's faces, and the segment, point and inside tests that share its
 * tolerance, against answers worked out independently or known from simple shapes. The tree tests
 * give a root node its bounds, fill it by a whole build or by single inserts, and read the faces a
 * segment meets as a linked list. BoolPrecision is global and shapes both the build and the
 * comparisons, so each test sets it before anything else. Trees and meshes are freed separately by
 * each test, and two tests compare block counts to show that the trees leave nothing behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/prim.h"

namespace {
// Hands the same pointer back once its half-edge tables are built, so a creation call can be
// wrapped in place. The check is an EXPECT because gtest's ASSERT macros work only in functions
// returning void.
Polyhedron* built(Polyhedron* p) {
    EXPECT_EQ(meshBuild(p, 0), 0);
    return p;
}

// Clearing the node drops its child pointer without freeing anything, so a root that has held a
// tree must go through boolFreeBoxTree before it comes here again.
void rootOver(BoolBoxNode* root, float lo, float hi) {
    *root = {};
    for (int k = 0; k < 3; ++k) root->min[k] = lo, root->max[k] = hi;
}

// Whether a segment meets a closed box, worked in double on its own.
bool meets(const double* p0, const double* p1, const float* mn, const float* mx) {
    double s0 = 0, s1 = 1;
    for (int k = 0; k < 3; ++k) {
        double d = p1[k] - p0[k];
        // A segment with no extent along this axis would divide by zero below. It either lies
        // between the two planes for its whole length or misses the box.
        if (d == 0) {
            if (p0[k] < mn[k] || p0[k] > mx[k]) return false;
            continue;
        }
        double a = (mn[k] - p0[k]) / d, b = (mx[k] - p0[k]) / d;
        // A segment running towards smaller coordinates reaches the max plane first, so the two
        // parameters are put in order.
        if (a > b) std::swap(a, b);
        // Keeps the part of the segment inside the planes seen so far. From -1 to 3 against a box
        // from 0 to 1, d is 4 and the part left is 0.25 to 0.5.
        s0 = std::max(s0, a), s1 = std::min(s1, b);
        // The strict comparison lets a single shared point count as a meeting, which makes the box
        // closed.
        if (s0 > s1) return false;
    }
    return true;
}

// Levels of inner nodes above the deepest leaf. A count of 0 marks an inner node, so a leaf or an
// item gives 0 and an inner node whose children are all leaves gives 1.
int32_t depthOf(const BoolBoxNode* n) {
    if (n->count != 0) return 0;
    int32_t d = 0;
    for (const BoolBoxNode* c = n->first; c; c = c->next) d = std::max(d, depthOf(c));
    return d + 1;
}

int32_t largestLeaf(const BoolBoxNode* n) {
    // A leaf stores its number of items negated, so -64 means 64 items, while an item itself
    // carries its positive face number.
    if (n->count < 0) return -n->count;
    int32_t m = 0;
    for (const BoolBoxNode* c = n->first; c; c = c->next) m = std::max(m, largestLeaf(c));
    return m;
}

TEST(BoolBoxTree, QueriesFindEveryFaceWhoseBoxTheSegmentMeetsOnceInOrder) {
    BoolPrecision = 0.0005f;
    Polyhedron* p = built(primCreateSphere(48, 32, 1));
    BoolBoxNode root;
    rootOver(&root, -2, 2);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    // The depth shows that the build really split, so the queries below exercise inner nodes and
    // not one long list.
    EXPECT_GT(depthOf(&root), 2);
    EXPECT_LE(largestLeaf(&root), 64);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.3, 1.3);
    for (int q = 0; q < 200; ++q) {
        double a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
        // Copying x and y makes those differences exactly zero, in double here and in the float
        // direction below.
        if (q % 4 == 0) b[0] = a[0], b[1] = a[1];  // straight down, as the inside test runs
        // A set iterates in ascending order without duplicates, so the comparison at the end also
        // demands that the query reports each face once, by rising number.
        std::set<uint32_t> want;
        const MeshLoop* lp = meshLoops(p);
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            // Loops are numbered from 1, and one with an outer loop set is not expected as an
            // entry of its own.
            if (lp[l].outer) continue;
            float mn[3], mx[3];
            boolLoopBox(p, lp[l].first, mn, mx);
            if (meets(a, b, mn, mx)) want.insert(l);
        }
        float fa[3], fb[3], d[3];
        for (int k = 0; k < 3; ++k)
            fa[k] = static_cast<float>(a[k]), fb[k] = static_cast<float>(b[k]), d[k] = fb[k] - fa[k];
        std::vector<uint32_t> got;
        // Hits are chained through first, not next, because next already links the siblings inside
        // the tree. The chain lives in the tree's own nodes, so it is read out before the next
        // query.
        for (BoolBoxNode* it = boolBoxTreeQuerySegment(&root, fa, fb, d); it; it = it->first)
            got.push_back(static_cast<uint32_t>(it->count));
        EXPECT_EQ(got, std::vector<uint32_t>(want.begin(), want.end())) << "query " << q;
    }
    boolFreeBoxTree(&root);
    EXPECT_EQ(root.first, nullptr);
    (void)nodeDeleteTree(p);
}

// Copies the hits out as face numbers, so that lists from several queries can be kept and compared
// after the tree has changed.
std::vector<uint32_t> faceList(BoolBoxNode* root, const float* a, const float* b) {
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    std::vector<uint32_t> got;
    for (BoolBoxNode* it = boolBoxTreeQuerySegment(root, a, b, d); it; it = it->first)
        got.push_back(static_cast<uint32_t>(it->count));
    return got;
}

// Whether two trees have the same nodes, boxes and items, in order.
bool sameTree(const BoolBoxNode* a, const BoolBoxNode* b) {
    // The bounds are compared exactly, without a tolerance: both ways of making a tree must arrive
    // at the same floats.
    for (int k = 0; k < 3; ++k)
        if (a->min[k] != b->min[k] || a->max[k] != b->max[k]) return false;
    if (a->count != b->count) return false;
    // An item ends the recursion. Its first is the link used to chain query hits, not a child
    // list.
    if (a->count > 0) return true;
    const BoolBoxNode *x = a->first, *y = b->first;
    for (; x && y; x = x->next, y = y->next)
        if (!sameTree(x, y)) return false;
    // Both lists must run out together, otherwise one node has a child more than the other.
    return !x && !y;
}

TEST(BoolBoxTree, ABuildGivesTheTreeOfInsertingFaceByFace) {
    // The first two trees of a time are built in flat tables, a third one
    // item by item; all three must be the tree the inserts make.
    for (float eps : {0.00001f, 0.0005f, 0.02f}) {
        BoolPrecision = eps;
        for (int32_t n : {24, 90, 200}) {
            Polyhedron* p = built(primCreateSphere(n, n * 2 / 3, 1));
            BoolBoxNode flat, second, third, inserted;
            // The root stops at -0.7 while the unit sphere reaches -1, so some faces lie outside
            // it or across its bounds and both ways must treat them alike.
            for (BoolBoxNode* r : {&flat, &second, &third, &inserted}) rootOver(r, -0.7f, 1.2f);
            ASSERT_EQ(boolBuildFaceBoxTree(p, &flat, 0), 0);
            ASSERT_EQ(boolBuildFaceBoxTree(p, &second, 0), 0);
            // None of the trees is freed before this build, so it runs while two others are alive.
            ASSERT_EQ(boolBuildFaceBoxTree(p, &third, 0), 0);
            const MeshLoop* lp = meshLoops(p);
            for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
                if (lp[l].outer) continue;
                float box[6];
                // The six floats hold the minimum corner and then the maximum corner, the layout
                // boolBoxTreeInsert reads.
                boolLoopBox(p, lp[l].first, box, box + 3);
                ASSERT_EQ(boolBoxTreeInsert(&inserted, box, l), 0);
            }
            EXPECT_TRUE(sameTree(&flat, &inserted)) << eps << " " << n;
            EXPECT_TRUE(sameTree(&third, &inserted)) << eps << " " << n;
            if (n == 200) {
                EXPECT_GT(depthOf(&flat), 6);
            }
            for (BoolBoxNode* r : {&flat, &second, &third, &inserted}) boolFreeBoxTree(r);
            (void)nodeDeleteTree(p);
        }
    }
}

TEST(BoolBoxTree, ABuiltTreeAnswersAsItsWalkAndAnInsertAfterwardsIsSeen) {
    // The edges of a second, finer sphere across the first, as the engine
    // asks, and long segments; a built tree is read through its flat copy,
    // and an insert below its root goes back to the walk.
    BoolPrecision = 0.0005f;
    Polyhedron* p = built(primCreateSphere(64, 40, 1));
    Polyhedron* q = built(primCreateSphere(80, 52, 1));
    for (uint32_t v = 0; v < q->vertexCount; ++v) q->vertices[3 * v] += 0.6f;
    uint32_t blocks0, bytes0, blocks, bytes;
    // Counted after both meshes exist and before the first tree, so the comparison at the end sees
    // only what the trees left.
    memGetCounts(&blocks0, &bytes0);
    BoolBoxNode root;
    rootOver(&root, -1.1f, 1.1f);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    std::vector<std::array<float, 6>> segs;
    const HalfEdge* he = meshHalfEdges(q);
    for (uint32_t e = 0; e < q->mesh.edgeCount; ++e) {
        const MeshEdge& ed = meshEdges(q)[e];
        // The origins of an edge's two halves are its two end points, since the halves run in
        // opposite directions.
        const float* a = &q->vertices[3 * he[ed.half[1]].origin];
        const float* b = &q->vertices[3 * he[ed.half[0]].origin];
        segs.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.3f, 1.3f);
    for (int i = 0; i < 300; ++i) {
        std::array<float, 6> s{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
        if (i % 3 == 0) s[3] = s[0], s[4] = s[1];  // straight down
        if (i % 3 == 1) s[4] = s[1], s[5] = s[2];  // along x
        segs.push_back(s);
    }
    std::vector<std::vector<uint32_t>> flat;
    size_t hits = 0;
    for (const auto& s : segs) {
        flat.push_back(faceList(&root, s.data(), s.data() + 3));
        hits += flat.back().size();
    }
    // At least some segments must hit, or the comparison below would mostly set empty lists
    // against empty lists.
    EXPECT_GT(hits, segs.size() / 10);
    float apart[6] = {5, 5, 5, 6, 6, 6};  // misses the root: the tree stays as it was
    ASSERT_EQ(boolBoxTreeInsert(&root, apart, 100000), 0);
    for (size_t i = 0; i < segs.size(); ++i)
        ASSERT_EQ(faceList(&root, segs[i].data(), segs[i].data() + 3), flat[i]) << "segment " << i;
    boolFreeBoxTree(&root);
    rootOver(&root, -1.1f, 1.1f);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    // A small box round the centre, far from the surface, which the segment up the z axis must
    // pass through.
    float box[6] = {-0.01f, -0.01f, -0.01f, 0.01f, 0.01f, 0.01f};
    ASSERT_EQ(boolBoxTreeInsert(&root, box, 100000), 0);
    float a[3] = {0, 0, -2}, b[3] = {0, 0, 2};
    std::vector<uint32_t> through = faceList(&root, a, b);
    ASSERT_FALSE(through.empty());
    // The new number is larger than the sphere's face numbers, so ascending order puts it last.
    EXPECT_EQ(through.back(), 100000u);
    boolFreeBoxTree(&root);
    // A leaf of a built tree split by hand: its nodes are freed with it.
    rootOver(&root, -1.1f, 1.1f);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    BoolBoxNode* leaf = root.first;
    while (leaf->count == 0) leaf = leaf->first;
    std::vector<uint32_t> before = faceList(&root, a, b);
    // Splitting can put one item into both halves, yet the same query must still give the same
    // list, without repeats.
    ASSERT_EQ(boolBoxTreeSplit(leaf), 0);
    EXPECT_EQ(faceList(&root, a, b), before);
    boolFreeBoxTree(&root);
    memGetCounts(&blocks, &bytes);
    // Covers the three trees built above, including the nodes that the inserts and the split by
    // hand added.
    EXPECT_EQ(blocks, blocks0);
    (void)nodeDeleteTree(p);
    (void)nodeDeleteTree(q);
}

TEST(BoolBoxTree, ASegmentThatTouchesAFaceBoxFromOutsideFindsIt) {
    // Short segments that start on a face box's corner, or in the middle of
    // one of its sides, and run away from it: the boxes meet on their
    // bounds only, where a built tree's quick refusal of far segments must
    // not turn them away.
    BoolPrecision = 0.0005f;
    Polyhedron* p = built(primCreateSphere(40, 26, 1));
    BoolBoxNode root;
    rootOver(&root, -1.5f, 1.5f);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    const MeshLoop* lp = meshLoops(p);
    auto finds = [&](const float* a, const float* b, uint32_t face) {
        std::vector<uint32_t> got = faceList(&root, a, b);
        return std::find(got.begin(), got.end(), face) != got.end();
    };
    int32_t faces = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].outer) continue;
        ++faces;
        float mn[3], mx[3];
        boolLoopBox(p, lp[l].first, mn, mx);
        // Running outwards on all three axes, the segment shares just the corner point with the
        // face's box.
        float up[3] = {mx[0] + 0.01f, mx[1] + 0.01f, mx[2] + 0.01f};
        float down[3] = {mn[0] - 0.01f, mn[1] - 0.01f, mn[2] - 0.01f};
        EXPECT_TRUE(finds(mx, up, l)) << l;
        EXPECT_TRUE(finds(mn, down, l)) << l;
        for (int k = 0; k < 3; ++k) {
            float a[3], b[3];
            // Both points start at the box's centre and then differ along axis k only, so the
            // segment leaves the middle of a side at right angles.
            for (int j = 0; j < 3; ++j) a[j] = b[j] = (mn[j] + mx[j]) / 2;
            a[k] = mx[k];
            b[k] = mx[k] + 0.02f;
            EXPECT_TRUE(finds(a, b, l)) << l << " " << k;
            a[k] = mn[k];
            b[k] = mn[k] - 0.02f;
            EXPECT_TRUE(finds(a, b, l)) << l << " " << k;
        }
    }
    EXPECT_GT(faces, 900);
    boolFreeBoxTree(&root);
    (void)nodeDeleteTree(p);
}

TEST(BoolBoxTree, ABoxOnTheSplitPlaneLiesInBothHalvesAndIsReportedOnce) {
    BoolPrecision = 0.01f;
    BoolBoxNode root;
    rootOver(&root, 0, 10);
    // 64 thin boxes fill the leaf; the 65th splits it along x at 5.
    for (uint32_t i = 1; i <= 64; ++i) {
        // Odd numbers lie at x 1 to 1.5 and even ones at 9 to 9.5, which gives 32 boxes on each
        // side of the plane at 5.
        float x = i % 2 ? 1.0f : 9.0f;
        float box[6] = {x, 1, 1, x + 0.5f, 2, 2};
        ASSERT_EQ(boolBoxTreeInsert(&root, box, i), 0);
    }
    // The halves overlap by the tolerance on each side of the plane: the lower one ends at 5.01
    // and the upper one begins at 4.99. This box spans 4.995 to 5.0 and so reaches into both.
    float straddle[6] = {4.995f, 1, 1, 5.0f, 2, 2};  // within 2ε of the split plane
    ASSERT_EQ(boolBoxTreeInsert(&root, straddle, 100), 0);
    ASSERT_EQ(root.count, 0);
    const BoolBoxNode* a = root.first;
    const BoolBoxNode* b = a->next;
    // Looks at direct items only, which is enough while both halves are leaves: each holds 32
    // boxes and the straddling one.
    auto holds = [](const BoolBoxNode* n, int32_t face) {
        for (const BoolBoxNode* it = n->first; it; it = it->next)
            if (it->count == face) return true;
        return false;
    };
    EXPECT_TRUE(holds(a, 100));
    EXPECT_TRUE(holds(b, 100));
    EXPECT_TRUE(holds(a, 1));
    EXPECT_FALSE(holds(b, 1));
    EXPECT_TRUE(holds(b, 2));
    EXPECT_FALSE(holds(a, 2));
    EXPECT_FLOAT_EQ(a->max[0], 5.01f);
    EXPECT_FLOAT_EQ(b->min[0], 4.99f);
    float p0[3] = {0, 1.5f, 1.5f}, p1[3] = {10, 1.5f, 1.5f}, d[3] = {10, 0, 0};
    int n100 = 0, n = 0;
    for (BoolBoxNode* it = boolBoxTreeQuerySegment(&root, p0, p1, d); it; it = it->first, ++n)
        n100 += it->count == 100;
    EXPECT_EQ(n100, 1);
    // The line at y and z 1.5 runs through every box: 64 thin ones and the straddling one, which
    // is stored twice but counted once.
    EXPECT_EQ(n, 65);
    boolFreeBoxTree(&root);
}

TEST(BoolBoxTree, RunningOutOfMemoryGivesMinusTwoAndFreesCleanly) {
    BoolPrecision = 0.0005f;
    Polyhedron* p = built(primCreateSphere(24, 16, 1));
    uint32_t blocks0, bytes0;
    memGetCounts(&blocks0, &bytes0);
    // Every allocation of a build in turn, until one runs through.
    int32_t failures = 0;
    // The loop has no upper bound and ends with the first build that succeeds, so each round must
    // let the build get one allocation further.
    for (int32_t fail = 1;; ++fail) {
        BoolBoxNode root;
        rootOver(&root, -2, 2);
        memFailAfter(fail);
        int32_t rc = boolBuildFaceBoxTree(p, &root, 0);
        memFailAfter(0);
        // Called after failed and finished builds alike: a build that returns -2 may leave a
        // partial tree on the root, and freeing it is up to the caller.
        boolFreeBoxTree(&root);
        uint32_t blocks, bytes;
        memGetCounts(&blocks, &bytes);
        EXPECT_EQ(blocks, blocks0) << fail;
        if (rc == 0) break;
        EXPECT_EQ(rc, -2) << fail;
        ++failures;
    }
    // Makes sure the build failed at several different allocations, not just at the first.
    EXPECT_GE(failures, 3);
    (void)nodeDeleteTree(p);
}

TEST(BoolClassify, PointsInsideAndOutsideASphere) {
    BoolPrecision = 0.0005f;
    Polyhedron* p = built(primCreateSphere(32, 24, 1));
    BoolBoxNode root;
    rootOver(&root, -1.5f, 1.5f);
    ASSERT_EQ(boolBuildFaceBoxTree(p, &root, 0), 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        float q[3] = {u(rng), u(rng), u(rng)};
        float r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        if (std::fabs(r - 1) < 0.05f) continue;  // the facets lie within 0.01 of the sphere
        // The end lies below both the sphere and the root box, so a segment from an inside point
        // has to cross the surface.
        float down[3] = {q[0], q[1], -2.5f};
        float hit[3];
        // The result is -4 for a point inside and -3 for one outside.
        EXPECT_EQ(boolClassifyFace(q, down, p, &root, hit), r < 1 ? -4 : -3) << i;
        ++checked;
    }
    EXPECT_GT(checked, 300);
    // A segment that ends before it reaches any face: outside.
    float c[3] = {0, 0, 0}, shortEnd[3] = {0, 0, -0.5f};
    // The centre is inside, but the segment stops at -0.5, short of the surface near -1. The
    // answer rests on the faces crossed, so callers must pass an end beyond the solid. The hit
    // point may be null.
    EXPECT_EQ(boolClassifyFace(c, shortEnd, p, &root, nullptr), -3);
    boolFreeBoxTree(&root);
    (void)nodeDeleteTree(p);
}

TEST(BoolBoxes, OverlapNeedsPositiveVolumeAndSetsTheCommonBox) {
    BoolPrecision = 0.001f;
    Polyhedron* a = primCreateCube(1, 2, 2, 2);
    Polyhedron* b = primCreateCube(1, 2, 2, 2);
    auto shift = [](Polyhedron* p, float dx) {
        for (uint32_t v = 0; v < p->vertexCount; ++v) p->vertices[3 * v] += dx;
    };
    float amin = 8e18f;
    for (uint32_t v = 0; v < a->vertexCount; ++v) amin = std::fmin(amin, a->vertices[3 * v]);
    shift(b, 1);
    EXPECT_TRUE(boolBoxesOverlap(a, b));
    // The first cube spans amin to amin + 2 and the shifted one amin + 1 to amin + 3. The common
    // part, amin + 1 to amin + 2, is grown by the tolerance and left in the engine state as the
    // bounds of both trees.
    EXPECT_FLOAT_EQ(boolEngineState().treeA.min[0], amin + 1 - 0.001f);
    EXPECT_FLOAT_EQ(boolEngineState().treeB.max[0], amin + 2 + 0.001f);
    // Shifts add up, so the offset is now 2.0015. Each box grows by 0.001, which bridges gaps up
    // to 0.002.
    shift(b, 1.0015f);  // faces 0.0015 apart: the grown boxes still meet
    EXPECT_TRUE(boolBoxesOverlap(a, b));
    shift(b, 0.001f);  // 0.0025 apart
    EXPECT_FALSE(boolBoxesOverlap(a, b));
    (void)nodeDeleteTree(a);
    (void)nodeDeleteTree(b);
}

TEST(BoolGeometry, TestsWithinTheTolerance) {
    BoolPrecision = 0.01f;
    float o[3] = {0, 0, 0}, x1[3] = {1, 0, 0};
    float t = -1, foot[3], pt[3], u = -1;
    // Two segments, p0 to p1 and a to b, with the expected parameters t on the first and u on the
    // second. Both are ignored where no crossing is expected.
    struct Seg {
        float p0[3], p1[3], a[3], b[3];
        bool cross;
        float t, u;
    };
    // In the second case y runs from -1 to 3 and passes 0 at t = 0.25, where z has risen to
    // 0.00125, well within the tolerance of 0.01.
    const Seg cases[] = {
        {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, true, 0.5f, 0.5f},
        {{0.5f, -1, 0}, {0.5f, 3, 0.005f}, {0, 0, 0}, {1, 0, 0}, true, 0.25f, 0.5f},
        {{0, -1, 0.05f}, {0, 1, 0.05f}, {-1, 0, 0}, {1, 0, 0}, false, 0, 0},  // skew by 5ε
        {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, false, 0, 0},  // meets at an end
        {{-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, false, 0, 0},  // at the other's end
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, 0, 0},   // parallel
    };
    for (const Seg& s : cases) {
        bool c = boolSegmentsCross(s.p0, s.p1, s.a, s.b, &t, pt, &u, foot);
        EXPECT_EQ(c, s.cross) << s.p0[0] << " " << s.p0[1];
        if (c && s.cross) {
            EXPECT_NEAR(t, s.t, 1e-5f);
            EXPECT_NEAR(u, s.u, 1e-5f);
        }
    }
    // The first two points lie 0.009 and 0.011 off the line, on either side of the tolerance. The
    // third overshoots the end by 0.00004, less than ε² = 0.0001, while the 0.009 of the point
    // below is more.
    float near[3] = {0.5f, 0.009f, 0}, far[3] = {0.5f, 0.011f, 0}, beyond[3] = {1.00004f, 0, 0};
    float past[3] = {1.009f, 0, 0};
    EXPECT_TRUE(boolPointOnSegment(near, o, x1, &t, foot));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_FALSE(boolPointOnSegment(far, o, x1, &t, foot));
    // Past an end the allowance is ε² along the segment, not ε.
    // Past an end the allowance is ε² along the segment, not ε.
    EXPECT_TRUE(boolPointOnSegment(beyond, o, x1, &t, foot));
    EXPECT_FALSE(boolPointOnSegment(past, o, x1, &t, foot));
    EXPECT_FALSE(boolPointOnSegment(past, o, x1, &t, foot));
    // Closeness is the straight distance, not a check per coordinate: 0.007 on two axes makes
    // about 0.0099 and 0.008 makes about 0.0113.
    float in[3] = {0.007f, 0.007f, 0}, out[3] = {0.008f, 0.008f, 0};
    EXPECT_TRUE(boolPointsCoincide(o, in));
    EXPECT_FALSE(boolPointsCoincide(o, out));
    EXPECT_EQ(boolCompareEps(0.5f, 0.495f, 0.01f), 0);
    EXPECT_EQ(boolCompareEps(0.52f, 0.5f, 0.01f), 1);
    EXPECT_EQ(boolCompareEps(0.48f, 0.5f, 0.01f), -1);
}

// Edges of a fine mesh (4e-3 long) crossing at shallow angles: the
// parallel tests compare with ε times the longer edge, so only a turn of
// less than ε over the shorter edge counts as parallel.
TEST(BoolGeometry, ShortEdgesCrossingAtShallowAngles) {
    BoolPrecision = 0.00001f;
    const float a[3] = {-0.002f, 0, 0}, b[3] = {0.002f, 0, 0};
    // With ε 0.00001 and edges 0.004 long the limit is a turn of 0.0025, about 0.14 degrees, so 1
    // degree still crosses and 0.05 does not.
    const struct {
        double degrees;
        bool cross;
    } kCases[] = {{60, true}, {20, true}, {5, true}, {1, true}, {0.05, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.degrees);
        const auto cx = static_cast<float>(0.002 * std::cos(c.degrees * 3.14159265358979 / 180));
        const auto cy = static_cast<float>(0.002 * std::sin(c.degrees * 3.14159265358979 / 180));
        const float p0[3] = {-cx, -cy, 0}, p1[3] = {cx, cy, 0};
        float t = -1, pt[3], u = -1, foot[3];
        EXPECT_EQ(boolSegmentsCross(p0, p1, a, b, &t, pt, &u, foot), c.cross);
        if (c.cross) {
            EXPECT_NEAR(t, 0.5f, 1e-4f);
            EXPECT_NEAR(u, 0.5f, 1e-4f);
        }
    }
}

TEST(BoolGeometry, ACornerOnTheSegmentDecidesBeforeAnyEdge) {
    BoolPrecision = 0.001f;
    Polyhedron* p = built(primCreateCube(1, 2, 2, 2));
    // Take a face and the segment from outside through one of its corners
    // along the face's diagonal: it also runs near two edges.
    uint32_t face = 1;
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t h = meshLoops(p)[face].first;
    const float* c0 = &p->vertices[3 * he[h].origin];
    const float* c2 = &p->vertices[3 * he[he[he[h].next].next].origin];
    float p0[3], p1[3];
    // The segment starts one diagonal before the corner and ends half a diagonal past it, so it
    // meets the corner after 1 of 1.5 lengths, at t = 2/3.
    for (int k = 0; k < 3; ++k) p0[k] = c0[k] - (c2[k] - c0[k]), p1[k] = (c0[k] + c2[k]) / 2;
    uint32_t v, e;
    float t, pt[3], u, foot[3];
    // A result of 3 means a corner, reported in v, and 2 means an edge, reported in e.
    EXPECT_EQ(boolSegmentHitsLoopBoundary(p0, p1, p, face, &v, &e, &t, pt, &u, foot), 3);
    EXPECT_EQ(v, he[h].origin);
    EXPECT_NEAR(t, 2.0f / 3.0f, 1e-5f);
    EXPECT_EQ(boolPointOnLoopBoundary(c0, p, face, &v, &e, &t, foot), 3);
    float mid[3];
    const float* c1 = &p->vertices[3 * he[he[h].next].origin];
    for (int k = 0; k < 3; ++k) mid[k] = (c0[k] + c1[k]) / 2;
    EXPECT_EQ(boolPointOnLoopBoundary(mid, p, face, &v, &e, &t, foot), 2);
    EXPECT_EQ(e, he[h].edge);
    // At the midpoint t is 0.5 whichever end of the edge it is measured from.
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    (void)nodeDeleteTree(p);
}
}  // namespace
