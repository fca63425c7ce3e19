/*
 * Checks metaballs from the parts to the whole: the kind a mesh counts as, the table of 256 cube
 * cases, the field of one primitive, the surface made from a group, and the chunk that stores it.
 * The surface tests fill an MbScene, call mbPolygonize in one of its modes, and look at the
 * returned mesh and at the cache fields of the group. The resolution states, the vertex search
 * switch and the shell services are shared by the whole process, so a value one test leaves behind
 * reaches those that run after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/mbfield_internal.h"
#include "core/special/metaball.h"
#include "tests/common/testtemp.h"
#include "tests/core/special/mbfixture.h"

namespace {

// ---- primitives and kinds ----------------------------------------------

TEST(MetaballPrimitives, MeshesAndTheirKinds) {
    // A vertex count of 0 means it is not checked, as for the sphere. The loop owns each mesh and
    // deletes it.
    struct Case {
        const char* what;
        Polyhedron* mesh;
        uint32_t vertices;
        int32_t faces;  // -1: not checked
        uint16_t kind;
    };
    // The capsule's counts match 8 rings of 16 vertices and two poles: 8 * 16 + 2 = 130 vertices,
    // and 7 bands plus two caps of 16 make 144 faces.
    const Case cases[] = {
        {"capsule", primCreateCapsule(16, 8, 1), 130, 144, kMbRoundedCylinder},
        {"rounded cube", primCreateRoundedCube(16, 8, 1), 148, 162, kMbRoundedCube},
        {"cube", primCreateCube(1, 2, 2, 2), 8, 6, kMbCube},
        {"cylinder", primCreateCylinder(16, 2, 1, 1, 2, 7, 0), 32, -1, kMbCylinder},
        {"sphere", primCreateSphere(16, 8, 1), 0, -1, kMbSphere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.mesh, nullptr);
        if (c.vertices) {
            EXPECT_EQ(c.mesh->vertexCount, c.vertices);
        }
        if (c.faces >= 0) {
            EXPECT_EQ(c.mesh->faceCount, c.faces);
        }
        EXPECT_EQ(mbKindOf(c.mesh), c.kind);
        std::string why;
        EXPECT_TRUE(meshClosedAndConsistent(c.mesh, &why)) << why;
        // Our winding: face normals point into the solid.
        EXPECT_LT(meshSignedVolume(c.mesh), 0);
        (void)nodeDeleteTree(c.mesh);
    }
    // A cube edited to nine vertices is a sphere.
    Polyhedron* cube = primCreateCube(1, 2, 2, 2);
    // The array grows along with the count, so code walking nine vertices stays in bounds. The six
    // faces are left alone, so having a cube's faces is not enough to count as one.
    cube->vertices = static_cast<float*>(memRealloc(cube->vertices, 9 * 3 * sizeof(float)));
    cube->vertexCount = 9;
    EXPECT_EQ(mbKindOf(cube), kMbSphere);
    (void)nodeDeleteTree(cube);
}

// The vertices are passed to the field as they are, in the primitive's own space, with no matrix
// between. This ties the mesh shown for a primitive to the surface at field 1 that it stands for.
TEST(MetaballPrimitives, CapsuleAndRoundedCubeLieOnTheirUnitField) {
    // Every vertex of a made mesh sits where a lone primitive of volume 2
    // has field 1.
    struct Case {
        Polyhedron* mesh;
        uint16_t kind;
    } cases[] = {{primCreateCapsule(16, 8, 1), kMbRoundedCylinder},
                 {primCreateRoundedCube(16, 8, 1), kMbRoundedCube},
                 {primCreateSphere(16, 8, 1), kMbSphere}};
    for (auto& c : cases) {
        for (uint32_t v = 0; v < c.mesh->vertexCount; ++v)
            EXPECT_NEAR(mbPrimitiveField(c.kind, 2.0f, c.mesh->vertices + 3 * v), 1.0f, 1e-4f)
                << "kind " << c.kind << " vertex " << v;
        (void)nodeDeleteTree(c.mesh);
    }
}

// The search starts at a primitive, the group itself or the primitive group between them, and ends
// at the same group each time.
TEST(MetaballGroup, FindGroupWalksOnlyGroupsAndPolyhedra) {
    MbScene s;
    Polyhedron* a = s.add(kMbSphere, 0, 0, 0);
    EXPECT_EQ(mbFindGroup(a), s.group);
    EXPECT_EQ(mbFindGroup(s.group), s.group);
    EXPECT_EQ(mbFindGroup(mbPrimitiveGroup(s.group)), s.group);
    // Null in gives null out, and so does a polyhedron with no metaball group above it.
    EXPECT_EQ(mbFindGroup(nullptr), nullptr);
    // This sphere is attached to nothing, so the fixture will not delete it and the test has to.
    Polyhedron* loose = primCreateSphere(8, 6, 1);
    EXPECT_EQ(mbFindGroup(loose), nullptr);
    (void)nodeDeleteTree(loose);
}

TEST(MetaballGroup, DuplicateCopiesTheCacheButNotTheRememberedPrimitive) {
    MbScene s;
    s.add(kMbSphere, 0, 0, 0);
    void* out = nullptr;
    // The run fills the cached count and volumes; without it there would be no array to compare in
    // the copy.
    ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
    auto* g = static_cast<MetaballGroup*>(s.group);
    // Any non-null pointer would do here; the group's own address is simply at hand. The copy must
    // come out with null, or it would refer into the tree it was copied from.
    g->rememberedPrimitive = g;
    g->flags = 7;
    void* copy = nullptr;
    ASSERT_EQ(nodeDuplicate(s.group, &copy), 0);
    auto* c = static_cast<MetaballGroup*>(copy);
    EXPECT_EQ(c->flags, 7);
    EXPECT_EQ(c->primitiveCount, 1);
    ASSERT_NE(c->primitiveVolumes, nullptr);
    // The copy needs an array of its own, because the copy and the scene are deleted separately.
    EXPECT_NE(c->primitiveVolumes, g->primitiveVolumes);
    EXPECT_EQ(c->primitiveVolumes[0], 2.0f);
    EXPECT_EQ(c->rememberedPrimitive, nullptr);
    EXPECT_EQ(nodeGetAspectValue(copy, kAspectKind), 0x1001u);
    EXPECT_EQ(nodeGetAspectValue(copy, kAspectClassConst), 56u);
    (void)nodeDeleteTree(copy);
}

// ---- the case table -------------------------------------------------------

constexpr int kCornerOf[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Each edge runs along one axis from its lower end to its higher one. Edge 2 is {3, 2} for that
// reason: corner 3 is (0, 1, 0) and corner 2 is (1, 1, 0).
constexpr int kEdgeEnds[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {0, 4}, {1, 5},
                                  {2, 6}, {3, 7}, {4, 5}, {5, 6}, {7, 6}, {4, 7}};

// The trilinear blend of the corners' inside flags at a point of the cube.
double blend(int c, const double* p) {
    // Bit k of c says whether corner k is inside. The eight weights add up to 1, so within the
    // cube the result runs from 0 to 1; for c = 1 it is 0.125 at the centre.
    double s = 0;
    for (int k = 0; k < 8; ++k) {
        if (!((c >> k) & 1)) continue;
        double w = 1;
        for (int r = 0; r < 3; ++r) w *= kCornerOf[k][r] ? p[r] : 1 - p[r];
        s += w;
    }
    return s;
}

// The table is checked in four ways: how many cases each class has, some rows in full, rules that
// hold for every row, and the match between a case and its complement.
TEST(MetaballCases, ClassesRowsAndWinding) {
    const MbCase* t = mbCaseTable();
    std::map<int, int> classes;
    for (int c = 0; c < 256; ++c) ++classes[t[c].cls];
    // The counts add up to 256. Class 0 holds just the cases 0 and 255, where all corners lie on
    // one side and there is nothing to cut.
    const std::map<int, int> expected = {{0, 2},  {1, 16}, {2, 24}, {3, 24}, {4, 8},
                                         {5, 48}, {6, 48}, {7, 16}, {8, 6},  {9, 8},
                                         {10, 6}, {11, 12}, {12, 24}, {13, 2}, {14, 12}};
    EXPECT_EQ(classes, expected);
    struct Row {
        int c, cls;
        std::vector<int> tri;
    };
    // In case 1 only corner 0 is inside, and the edges 3, 0 and 4 are the three that meet there.
    // Case 254 cuts the same edges in the opposite turn.
    const Row rows[] = {{1, 1, {3, 0, 4}},         {2, 1, {0, 1, 5}},
                        {3, 2, {3, 1, 5, 3, 5, 4}}, {4, 1, {1, 2, 6}},
                        {8, 1, {2, 3, 7}},         {9, 2, {2, 0, 7, 7, 0, 4}},
                        {15, 8, {5, 4, 6, 6, 4, 7}}, {16, 1, {8, 11, 4}},
                        {254, 1, {0, 3, 4}},       {0, 0, {}},
                        {255, 0, {}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.c);
        EXPECT_EQ(t[r.c].cls, r.cls);
        // The count must match before the loop below indexes the row by the expected length.
        ASSERT_EQ(t[r.c].count, int(r.tri.size() / 3));
        for (size_t i = 0; i < r.tri.size(); ++i) EXPECT_EQ(t[r.c].tri[i], r.tri[i]);
    }
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t[c].zero, 0);
        EXPECT_LE(t[c].count, 4);
        EXPECT_EQ(t[c].count == 0, c == 0 || c == 255);
        for (int k = 0; k < t[c].count; ++k) {
            double p[3][3];
            for (int v = 0; v < 3; ++v) {
                const int e = t[c].tri[3 * k + v];
                const int a = kEdgeEnds[e][0], b = kEdgeEnds[e][1];
                // A cut edge has exactly one end inside. In case 1, edge 0 joins corner 0, inside,
                // to corner 1, outside.
                EXPECT_NE((c >> a) & 1, (c >> b) & 1) << "edge " << e;
                // The table knows no field values, so the middle of the edge stands in for the
                // crossing.
                for (int r = 0; r < 3; ++r) p[v][r] = 0.5 * (kCornerOf[a][r] + kCornerOf[b][r]);
            }
            // The right-hand normal points to where the blend of the inside
            // corners grows.
            double u[3], w[3], n[3], g[3];
            // Here u and w are the edges from the triangle's first point, and g is its centroid.
            for (int r = 0; r < 3; ++r) {
                u[r] = p[1][r] - p[0][r];
                w[r] = p[2][r] - p[0][r];
                g[r] = (p[0][r] + p[1][r] + p[2][r]) / 3;
            }
            // For case 1 the points (0, .5, 0), (.5, 0, 0) and (0, 0, .5) give n = (-.25, -.25,
            // -.25), which points to the inside corner 0.
            n[0] = u[1] * w[2] - u[2] * w[1];
            n[1] = u[2] * w[0] - u[0] * w[2];
            n[2] = u[0] * w[1] - u[1] * w[0];
            // Two points a small step to either side of the centroid are compared. Only the order
            // of the two blends counts, so n need not have unit length.
            double fwd[3], back[3];
            for (int r = 0; r < 3; ++r) {
                fwd[r] = g[r] + 0.01 * n[r];
                back[r] = g[r] - 0.01 * n[r];
            }
            EXPECT_GT(blend(c, fwd), blend(c, back)) << "triangle " << k;
        }
        const int cls = t[c].cls;
        // These six classes are left out of the mirror check below, so a complement there may be
        // cut into other triangles.
        const bool amb = cls == 3 || cls == 6 || cls == 7 || cls == 10 || cls == 12 || cls == 13;
        if (amb) continue;
        // 255 - c flips all eight bits, swapping inside and outside, as with 1 and 254.
        const MbCase& d = t[255 - c];
        ASSERT_EQ(d.count, t[c].count);
        for (int k = 0; k < d.count; ++k) {
            // Reversed: the same three edges in the opposite turn.
            std::vector<int> a = {t[c].tri[3 * k], t[c].tri[3 * k + 1], t[c].tri[3 * k + 2]};
            std::vector<int> b = {d.tri[3 * k], d.tri[3 * k + 2], d.tri[3 * k + 1]};
            // A triangle may be listed from any of its corners, so three rotations are tried. For
            // c = 1, a is 3, 0, 4 and b is 0, 4, 3, which match from s = 2. The triangles
            // themselves must come in the same order in both rows.
            bool same = false;
            for (int s = 0; s < 3; ++s)
                if (a[0] == b[s] && a[1] == b[(s + 1) % 3] && a[2] == b[(s + 2) % 3]) same = true;
            EXPECT_TRUE(same) << "triangle " << k;
        }
    }
}

// ---- the field and the polygoniser -----------------------------------------

TEST(MetaballField, ValuesOfOnePrimitive) {
    const float origin[3] = {0, 0, 0}, unit[3] = {1, 0, 0}, far[3] = {3, 0, 0}, half[3] = {1.5f, 0, 0};
    // A sphere of volume 2 has field 2 at its centre and 1 at distance 1. Volume 3 also gives 1
    // there, so the larger volume does not move the lone sphere's surface.
    EXPECT_FLOAT_EQ(mbPrimitiveField(kMbSphere, 2, origin), 2.0f);
    EXPECT_FLOAT_EQ(mbPrimitiveField(kMbSphere, 2, unit), 1.0f);
    EXPECT_FLOAT_EQ(mbPrimitiveField(kMbSphere, 3, unit), 1.0f);
    EXPECT_FLOAT_EQ(mbPrimitiveField(kMbSphere, -2, unit), -1.0f);
    // These three compare exactly: far from the primitive, at volume zero and for an unknown kind
    // the field is 0 itself, not merely a small number.
    EXPECT_EQ(mbPrimitiveField(kMbSphere, 2, far), 0.0f);
    EXPECT_EQ(mbPrimitiveField(kMbSphere, 0, origin), 0.0f);
    EXPECT_EQ(mbPrimitiveField(77, 2, origin), 0.0f);
    // Volume 2 by the direct form equals the general one at a volume just off it.
    EXPECT_NEAR(mbPrimitiveField(kMbSphere, 2, half), mbPrimitiveField(kMbSphere, 2.000001f, half),
                1e-4);
    // Both zeros count as positive, so the sign bit alone does not decide: -0.0f has it set.
    EXPECT_TRUE(mbVolumeIsPositive(0.0f));
    EXPECT_TRUE(mbVolumeIsPositive(-0.0f));
    EXPECT_FALSE(mbVolumeIsPositive(-2.0f));
}

TEST(MetaballPolygonize, OneSphereIsAClosedUnitSphere) {
    MbScene s;
    (void)svSet(kStateMetaballsResolution, 20);
    s.add(kMbSphere, 0, 0, 0);
    void* out = nullptr;
    // The full mode takes its resolution from the state set above, and the group remembers it as
    // cachedResolution.
    ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeFull), 1);
    auto* p = static_cast<Polyhedron*>(out);
    ASSERT_NE(p, nullptr);
    // The result is the output node of the group and goes with it, so the test does not delete it.
    EXPECT_EQ(p, mbOutput(s.group));
    auto* g = static_cast<MetaballGroup*>(s.group);
    EXPECT_EQ(g->cachedResolution, 20);
    EXPECT_GT(p->faceCount, 100);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        const float* q = p->vertices + 3 * v;
        EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 1.0, 0.03);
    }
    std::string why;
    EXPECT_TRUE(meshClosedAndConsistent(p, &why)) << why;
    EXPECT_LT(meshSignedVolume(p), 0);
    // Flat faces between points near the sphere enclose a little less than 4.19; the bound of 0.3
    // allows about 7 percent.
    EXPECT_NEAR(-meshSignedVolume(p), 4.0 / 3.0 * M_PI, 0.3);
}

TEST(MetaballPolygonize, NegativePrimitivesDentAndAloneGiveNothing) {
    {
        MbScene s;
        s.add(kMbSphere, 0, 0, 0);
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        // The volume is kept as a number now, because the next run puts another surface in out.
        const double whole = -meshSignedVolume(static_cast<Polyhedron*>(out));
        s.add(kMbSphere, 1.2f, 0, 0)->second = -2.0f;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        auto* p = static_cast<Polyhedron*>(out);
        EXPECT_LT(-meshSignedVolume(p), 0.9 * whole);
        float maxX = -10;
        for (uint32_t v = 0; v < p->vertexCount; ++v) maxX = std::max(maxX, p->vertices[3 * v]);
        EXPECT_LT(maxX, 0.9f);  // the side towards the negative one is carved
    }
    MbScene s;
    s.add(kMbSphere, 0, 0, 0)->second = -2.0f;
    // out starts as a non-null pointer, so finding null afterwards shows that the call clears it
    // when there is no surface.
    void* out = &s;
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 0);
    EXPECT_EQ(out, nullptr);
    // A cached resolution of 0 means the group holds no valid surface.
    EXPECT_EQ(static_cast<MetaballGroup*>(s.group)->cachedResolution, 0);
}

TEST(MetaballPolygonize, TwoSpheresBlendIntoOneBody) {
    // At 2.05 two lone unit spheres would leave a gap of 0.05; they join because their fields add
    // up in it. At 1.0 they overlap anyway.
    for (float apart : {2.05f, 1.0f}) {
        SCOPED_TRACE(apart);
        MbScene s;
        s.add(kMbSphere, 0, 0, 0);
        s.add(kMbSphere, apart, 0, 0);
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        auto* p = static_cast<Polyhedron*>(out);
        EXPECT_EQ(meshComponents(p), 1);
        // The middle between them is inside.
        const float mid[3] = {apart / 2, 0, 0};
        // The surface lies where the field is 1, so a value above that is inside.
        EXPECT_GT(mbFieldAt(mid, s.group), 1.0f);
    }
    // Far apart they stay two.
    MbScene s;
    s.add(kMbSphere, 0, 0, 0);
    s.add(kMbSphere, 4.5f, 0, 0);
    void* out = nullptr;
    ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
    EXPECT_EQ(meshComponents(static_cast<Polyhedron*>(out)), 2);
}

TEST(MetaballPolygonize, GridMarginByExtent) {
    struct Case {
        float scaleX;  // the sphere's extent on x is 2 * scaleX
        float origin;
    } cases[] = {{3.0f, -5.0f},   // extent 6 grows by 2
                 {1.5f, -4.5f}};  // extent 3 grows by 3
    for (const Case& c : cases) {
        MbScene s;
        Polyhedron* p = s.add(kMbSphere, 0, 0, 0);
        // The first matrix entry stretches the sphere along x only. A scale of 3 spans -3 to 3,
        // and a margin of 2 on each side puts the origin at -5; a scale of 1.5 gives -1.5 - 3 =
        // -4.5.
        p->head.xform.m[0] = c.scaleX;
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        EXPECT_NEAR(static_cast<MetaballGroup*>(s.group)->gridOrigin[0], c.origin, 1e-3);
    }
}

// The two resolutions differ so that the face count tells which one a run used: the full mode
// takes 40, the rebuild mode 20.
TEST(MetaballPolygonize, ModesKeepOrRebuild) {
    MbScene s;
    (void)svSet(kStateMetaballsResolution, 40);
    (void)svSet(kStateMetaballsRenderRes, 20);
    s.add(kMbSphere, 0, 0, 0);
    void* out = nullptr;
    ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeFull), 1);
    const int32_t fine = static_cast<Polyhedron*>(out)->faceCount;
    // 0 here means that nothing was rebuilt, and out still gives the finer surface.
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeIfStale), 0);
    EXPECT_EQ(static_cast<Polyhedron*>(out)->faceCount, fine);
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
    EXPECT_LT(static_cast<Polyhedron*>(out)->faceCount, fine);
    // A moved primitive makes the cache stale.
    s.prim(0)->head.xform.m[3] += 0.5f;
    void* changed = nullptr;
    Mx34 old;
    float vol = 0;
    // A stale surface answers 0 and names the primitive that changed. The check itself rebuilds
    // nothing, so the next call still finds the surface stale.
    EXPECT_EQ(mbSurfaceUpToDate(s.group, &changed, &old, &vol), 0);
    EXPECT_EQ(changed, s.prim(0));
    EXPECT_EQ(vol, 2.0f);
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeIfStale), 1);
    // Resolutions beyond what a grid is made at are refused with the
    // range message.
    MbBoxWatch boxes;
    (void)svSet(kStateMetaballsRenderRes, 501);
    // The box watch has to be in place by now, since the refusal raises a message box. A refused
    // run returns 0 and clears out, although a surface existed before.
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(MbBoxWatch::shown, std::vector<uint32_t>{7012});
    (void)svSet(kStateMetaballsRenderRes, 25);
}

// Esc during a full run keeps what was built and leaves no valid surface,
// so the next request rebuilds.
TEST(MetaballPolygonize, EscapeKeepsAPartialSurface) {
    MbScene s;
    (void)svSet(kStateMetaballsResolution, 30);
    s.add(kMbSphere, 0, 0, 0);
    // Starting from a copy of the current services leaves everything but the abort poll working as
    // before.
    ShellServices saved = *shellCurrent(), t = saved;
    // A lambda that captures nothing can be used as a plain function pointer, so the counter has
    // to be static; it is set to 0 apart from its declaration so that a repeated test starts
    // afresh.
    static int polls;
    polls = 0;
    // The first 12 polls let the run go on; from the 13th on each one asks it to stop.
    t.appCheckAbort = [](uint32_t) { return int32_t(++polls > 12); };
    shellInstall(&t);
    void* out = nullptr;
    const int32_t rc = mbPolygonize(s.group, &out, kMbModeFull);
    // The services go back before any check, so a failed assertion cannot leave the stopping poll
    // installed.
    shellInstall(&saved);
    ASSERT_EQ(rc, 1);
    auto* g = static_cast<MetaballGroup*>(s.group);
    // The run returned 1 and gave a mesh, yet the resolution stays 0. This is what makes the next
    // request in the stale mode build again.
    EXPECT_EQ(g->cachedResolution, 0);
    const int32_t partial = static_cast<Polyhedron*>(out)->faceCount;
    EXPECT_GT(partial, 0);
    EXPECT_EQ(mbPolygonize(s.group, &out, kMbModeIfStale), 1);  // not kept: rebuilt
    EXPECT_GT(static_cast<Polyhedron*>(out)->faceCount, partial);
}

// The hashed vertex search gives the mesh of the plain newest-first scan.
TEST(MetaballPolygonize, HashedSearchEqualsLinearSearch) {
    const MbLayout layouts[] = {
        {"one sphere", {{kMbSphere, 0, 0, 0, 2}}},
        {"blend", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 1.0f, 0, 0, 2}}},
        {"neck", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 2.05f, 0, 0, 2}}},
        {"dent", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 1.2f, 0, 0, -2}}},
        {"kinds", {{kMbCube, 0, 0, 0, 2}, {kMbRoundedCylinder, 1.8f, 0.3f, 0, 2},
                   {kMbRoundedCube, 0, 2.1f, 0, 2.5f}, {kMbCylinder, -1.9f, 0, 0.4f, 2}}},
    };
    for (const MbLayout& l : layouts) {
        SCOPED_TRACE(l.what);
        std::vector<float> verts[2];
        std::vector<uint32_t> faces[2];
        // Pass 0 uses the hashed search and pass 1 the linear one. Each pass has a scene of its
        // own, so no cached surface carries over.
        for (int linear = 0; linear < 2; ++linear) {
            mbSetLinearVertexSearch(linear != 0);
            MbScene s;
            s.build(l);
            void* out = nullptr;
            ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
            meshArrays(static_cast<Polyhedron*>(out), &verts[linear], &faces[linear]);
        }
        // The switch is global, so the hashed search is turned back on for whatever runs next.
        mbSetLinearVertexSearch(false);
        // The comparison is exact and includes the order. Where several vertices could match, both
        // searches must therefore choose the same one, or the face indices would differ.
        EXPECT_EQ(verts[0], verts[1]);
        EXPECT_EQ(faces[0], faces[1]);
    }
}

// After one primitive moves, the region update gives the faces a full
// rebuild on the same grid gives inside the region. The two outer spheres
// hold the grid in place.
TEST(MetaballPolygonize, RegionUpdateMatchesFullRebuild) {
    (void)svSet(kStateMetaballsRenderRes, 30);
    for (uint16_t kind : {kMbCube, kMbSphere, kMbRoundedCylinder}) {
        SCOPED_TRACE(kind);
        MbScene s;
        // The spheres at -4 and 6 set both ends of the grid on x, so moving the primitive between
        // them leaves origin and cell size alone.
        s.add(kMbSphere, -4, 0, 0);
        s.add(kind, 1.0f, 0, 0);
        s.add(kMbSphere, 6, 0, 0);
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        auto* g = static_cast<MetaballGroup*>(s.group);
        // Both values are copied before the update, which works on the same group and could change
        // them.
        const float cell = g->cellSize[0], origin = g->gridOrigin[0];
        s.prim(1)->head.xform.m[3] -= 2 * cell;
        ASSERT_EQ(mbPolygonizeForRender(s.group, &out), 1);
        // This must hold exactly: faces kept from the first run fit the new ones only if the grid
        // has not moved.
        EXPECT_EQ(g->gridOrigin[0], origin);
        // The faces are compared by position, not by index, because the two meshes may number
        // their vertices differently. The set is a copy, so out can be used again for the second
        // scene.
        const auto region = facesNear(static_cast<Polyhedron*>(out), -0.5f, 2.5f);
        MbScene t;
        t.add(kMbSphere, -4, 0, 0);
        t.add(kind, 1.0f - 2 * cell, 0, 0);
        t.add(kMbSphere, 6, 0, 0);
        ASSERT_EQ(mbPolygonize(t.group, &out, kMbModeRebuild), 1);
        auto* h = static_cast<MetaballGroup*>(t.group);
        // The comparison means something only on equal grids, so the test stops here if they
        // differ.
        ASSERT_NEAR(h->gridOrigin[0], origin, 1e-5);
        ASSERT_NEAR(h->cellSize[0], cell, 1e-6);
        const auto full = facesNear(static_cast<Polyhedron*>(out), -0.5f, 2.5f);
        // Two empty sets would be equal too; this makes sure there are faces to compare.
        EXPECT_GT(region.size(), 20u);
        EXPECT_EQ(region, full);
    }
    (void)svSet(kStateMetaballsRenderRes, 25);
}

// ---- the chunk ----------------------------------------------------------------

TEST(MetaballChunk, RoundTripsInBothForms) {
    for (int form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        MbScene s;
        s.add(kMbSphere, 0, 0, 0);
        // The negative volume shows that the sign survives the file as well as the size.
        s.add(kMbCube, 2.0f, 0, 0)->second = -1.5f;
        auto* g = static_cast<MetaballGroup*>(s.group);
        g->flags = 5;
        g->uvProjectionKind = 4;
        g->uvAxes[0] = 0.25f;
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        const std::string path = mbTemp(form == kChunkFormText ? "t.qob" : "b.qob");
        ASSERT_GE(objfileSaveObject(s.group, path.c_str(), form), 0);
        (void)svSet(kStateMetaballsRenderRes, 3);
        (void)svSet(kStateMetaballsRefresh, 1);
        void* back = nullptr;
        // The render resolution was set to 3 just before, so a value of 20 or more after the load
        // is one that loading has raised.
        ASSERT_GE(objfileLoadObject(&back, path.c_str()), 0);
        ASSERT_EQ(nodeGetClassId(back), kClassMetaballGroup);
        auto* b = static_cast<MetaballGroup*>(back);
        EXPECT_EQ(b->flags, 5);
        EXPECT_EQ(b->uvProjectionKind, 4);
        EXPECT_EQ(b->uvAxes[0], 0.25f);
        EXPECT_EQ(b->primitiveCount, 2);
        // The volumes come back but the surface counts as absent, with no resolution and no
        // matrices, so it has to be built anew.
        EXPECT_EQ(b->cachedResolution, 0);
        EXPECT_EQ(b->primitiveMatrices, nullptr);
        EXPECT_EQ(b->primitiveVolumes[1], -1.5f);
        EXPECT_GE(svGet(kStateMetaballsRenderRes), 20);
        MbScene loaded;
        // From here the fixture owns the loaded group and deletes it; its own empty group is
        // dropped first.
        loaded.adopt(back);
        // The volume is checked twice: above in the group's array, here on the primitive itself.
        EXPECT_EQ(loaded.prim(1)->second, -1.5f);
        (void)svSet(kStateMetaballsRefresh, 4);
        (void)svSet(kStateMetaballsRenderRes, 25);
    }
}

TEST(MetaballChunk, OldMinorsShortListsAndBadCounts) {
    // Hand-made chunks around a group of two primitives.
    struct Case {
        // Only the sign of rc matters, and the values after it are looked at just for the cases
        // that load.
        const char* what;
        int form;
        int minor;
        std::string fields;  // after the transform
        int32_t rc;          // < 0: the load fails
        uint16_t flags, uv;
        int16_t count;
    };
    MbBoxWatch boxes;
    // The raw fields are the flags, the number of volumes, then one float for each. {3, 1} and -3
    // therefore mean flags 3 and one volume. A count of 30000 with no floats behind it must fail,
    // not read on past the chunk.
    const Case cases[] = {
        {"binary 0.01", kChunkFormBinary, 1, "", 0, 0, 1, 0},
        {"binary 0.03 one volume", kChunkFormBinary, 3, mbU16({3, 1}) + mbF32({-3.0f}), 0, 3, 1, 1},
        {"binary count beyond chunk", kChunkFormBinary, 3, mbU16({0, 30000}), -1, 0, 0, 0},
        {"text 0.03", kChunkFormText, 3, "", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = mbTemp("hand.qob");
        mbWriteHandMadeGroup(path, c.form, c.minor, c.fields);
        (void)svSet(kStateMetaballsRefresh, 1);
        void* back = nullptr;
        const int32_t rc = objfileLoadObject(&back, path.c_str());
        if (c.rc < 0) {
            // A bad chunk may show up as an error code or as a root of another class; either
            // counts as refused.
            EXPECT_TRUE(rc < 0 || nodeGetClassId(back) != kClassMetaballGroup) << rc;
            // Even then a tree may have been handed back, and the test has to delete it.
            if (back) (void)nodeDeleteTree(back);
            continue;
        }
        ASSERT_GE(rc, 0);
        ASSERT_EQ(nodeGetClassId(back), kClassMetaballGroup);
        auto* b = static_cast<MetaballGroup*>(back);
        EXPECT_EQ(b->flags, c.flags);
        EXPECT_EQ(b->uvProjectionKind, c.uv);
        EXPECT_EQ(b->primitiveCount, c.count);
        // Minors below 4 bring no projection axes of their own; the group takes those of its node
        // header, bit for bit.
        if (c.minor < 4) {
            EXPECT_EQ(std::memcmp(b->uvAxes, b->head.axes, sizeof b->uvAxes), 0);
        }
        MbScene loaded;
        loaded.adopt(back);
        // A short list leaves the second primitive at its own volume.
        if (c.count == 1) {
            // The stored volume replaces the 2 that the first primitive was made with.
            EXPECT_EQ(loaded.prim(0)->second, -3.0f);
            EXPECT_EQ(loaded.prim(1)->second, 2.0f);
        }
    }
    (void)svSet(kStateMetaballsRefresh, 4);
}

}  // namespace
