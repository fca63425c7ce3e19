// Import normalising and the welding step every reader ends with.
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/model/sceneadd.h"
#include "core/formats/normalise.h"
#include "core/scene/nodes/group.h"
#include "platform/win32/win32.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Tests the steps that scale, centre, shift and weld an imported tree, using small polyhedra whose
// results can be worked out by hand. makePolyh turns flat coordinates and lists of corner indices
// into a node, cube uses it for a box round the origin, and the tests change such nodes in place
// and read their raw arrays. Vertex n starts at vertices[3 * n], so index 21 is the x of vertex 7.
Polyhedron* makePolyh(const std::vector<float>& v,
                      const std::vector<std::vector<uint32_t>>& faces) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = uint32_t(v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(v.size() * sizeof(float)));
    std::memcpy(p->vertices, v.data(), v.size() * sizeof(float));
    p->faceCount = int32_t(faces.size());
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    for (size_t i = 0; i < faces.size(); ++i) {
        p->faces[i] = faceNewEmpty(int16_t(faces[i].size()));
        for (size_t c = 0; c < faces[i].size(); ++c) p->faces[i]->corners[c].vertex = faces[i][c];
    }
    return p;
}

// The low three bits of i choose the signs of x, y and z: vertex 0 is (-h, -h, -h), vertex 7 is
// (h, h, h). The two x sides get no face, yet the four faces still name all eight vertices.
Polyhedron* cube(float h) {
    std::vector<float> v;
    for (int i = 0; i < 8; ++i) v.insert(v.end(), {i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    return makePolyh(v, {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}});
}

class NormaliseTest : public FormatsTest {};

TEST_F(NormaliseTest, ScaleToFitBySizeIndex) {
    const struct {
        const char* what;
        uint16_t size;
        int32_t result;
        float corner;  // the +10 corner afterwards
        float extent;
    } kCases[] = {
        {"fit to 4", 0, 1, 4.0f, 8.0f},     {"metre", 3, 1, 10.0f, 20.0f},
        {"millimetre", 1, 1, 0.01f, 0.02f}, {"inch", 5, 1, 10.0f / 39.370079f, 20.0f / 39.370079f},
        {"unscaled", 10, 0, 10.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = cube(10);
        // The -1 start shows that the extents are written in each case, even by size 10, which
        // scales nothing and sets them to 0. For size 0 the limit of 4 is half the width: the
        // factor is 4 / 10, so the extent is 8.
        float ext[3] = {-1, -1, -1};
        EXPECT_EQ(fmtScaleToFit("t", p, 0, c.size, 4.0f, ext), c.result);
        EXPECT_FLOAT_EQ(p->vertices[21], c.corner);
        EXPECT_FLOAT_EQ(p->vertices[0], -c.corner);
        for (float e : ext) EXPECT_FLOAT_EQ(e, c.extent);
        (void)nodeDeleteTree(p);
    }
}

TEST_F(NormaliseTest, AskingFirstAndTheAnswerNo) {
    Polyhedron* p = cube(10);
    // The answer must be queued before the call that asks the question.
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(fmtScaleToFit("Wavefront Importer", p, kFmtAskFirst, 0, 4.0f, nullptr), 0);
    EXPECT_FLOAT_EQ(p->vertices[21], 10.0f);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Scale object to fit on screen?");
    (void)nodeDeleteTree(p);
}

TEST_F(NormaliseTest, FittingATreeUsesOneFactorAndNothingAtTheOriginStays) {
    Polyhedron* big = cube(10);
    Polyhedron* small = cube(1);
    void* tree = big;
    ASSERT_EQ(nodeWrapInGroup(&tree, small), 0);
    // The larger cube sets the factor, 4 / 10 = 0.4, and the small one is scaled by the same 0.4
    // instead of being fitted to 4 itself.
    EXPECT_EQ(fmtScaleToFit("t", tree, kFmtWalkTree, 0, 4.0f, nullptr), 1);
    EXPECT_FLOAT_EQ(big->vertices[21], 4.0f);
    EXPECT_FLOAT_EQ(small->vertices[21], 0.4f);
    (void)nodeDeleteTree(tree);

    Polyhedron* dot = makePolyh({0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 1, 2}});
    EXPECT_EQ(fmtScaleToFit("t", dot, 0, 0, 4.0f, nullptr), 0);
    EXPECT_EQ(dot->vertices[0], 0.0f);  // no division by a zero size
    (void)nodeDeleteTree(dot);
}

TEST_F(NormaliseTest, CentringUsesTheFacesBox) {
    Polyhedron* p = makePolyh({2, 1, 1, 6, 1, 1, 6, 3, 1, 100, 0, 0}, {{0, 1, 2}});
    // Set by hand so that the check below can see it cleared.
    p->head.flags |= kNodeBoxValid;
    // The face spans x 2 to 6 and y 1 to 3, so the centre is (4, 2, 1). Counting the unused vertex
    // at x 100 would put the x centre at 51.
    EXPECT_EQ(fmtCenterTree(p, 0), 0);
    EXPECT_FLOAT_EQ(p->vertices[0], -2.0f);
    EXPECT_FLOAT_EQ(p->vertices[3], 2.0f);
    EXPECT_FLOAT_EQ(p->vertices[4], -1.0f);
    EXPECT_FLOAT_EQ(p->vertices[9], 96.0f);  // unused, shifted with the rest
    EXPECT_FALSE(p->head.flags & kNodeBoxValid);
    EXPECT_TRUE(p->head.flags & kNodeGeometryChanged);
    (void)nodeDeleteTree(p);
}

TEST_F(NormaliseTest, PlacementModeMovesPlacementsNotVertices) {
    Polyhedron* p = makePolyh({2, 0, 0, 6, 0, 0, 6, 2, 0}, {{0, 1, 2}});
    p->head.axes[0] = 7;
    p->head.xform.m[3] = 1;
    // The face's x centre is 4 and the placement adds 1, so 5 comes off m[3]. The 7 in axes[0]
    // takes no part in that sum.
    EXPECT_EQ(fmtCenterTree(p, kFmtPlacement), 0);
    EXPECT_EQ(p->head.axes[0], 0.0f);  // zeroed although it did not cause the offset
    EXPECT_FLOAT_EQ(p->head.xform.m[3], 1.0f - 5.0f);
    EXPECT_FLOAT_EQ(p->vertices[0], 2.0f);
    const float by[3] = {1, 2, 3};
    EXPECT_EQ(fmtOffsetTree(p, kFmtPlacement, by), 1);
    EXPECT_EQ(p->head.axes[1], 2.0f);
    EXPECT_FLOAT_EQ(p->head.xform.m[11], 3.0f);
    EXPECT_EQ(fmtOffsetTree(p, 0, by), 1);
    EXPECT_FLOAT_EQ(p->vertices[0], 3.0f);
    (void)nodeDeleteTree(p);
}

TEST_F(NormaliseTest, WeldingMarkedFaces) {
    // Vertex 7 and vertex 3 lie on one point; the flagged triangle names
    // them as its corners 0 and 2.
    std::vector<float> v(8 * 3, 0.0f);
    for (int i = 0; i < 8; ++i) v[3 * i] = float(i);
    v[21] = 3.0f;
    Polyhedron* p = makePolyh(v, {{7, 1, 2}, {7, 5, 6}, {7, 4, 3}});
    p->faces[2]->flags = kFaceFlag04;
    // Vertex 7 gives way to 3 in the two unmarked faces, and the marked face itself is removed.
    EXPECT_EQ(fmtWeldMarkedFaces(p), 0);
    ASSERT_EQ(p->faceCount, 2);
    EXPECT_EQ(p->faces[0]->corners[0].vertex, 3u);
    EXPECT_EQ(p->faces[1]->corners[0].vertex, 3u);
    EXPECT_EQ(p->vertexCount, 8u);  // unused vertices stay

    PolyFace** before = p->faces;
    EXPECT_EQ(fmtWeldMarkedFaces(p), 0);
    EXPECT_EQ(p->faces, before);  // nothing flagged: not reallocated
    p->faces[0]->flags = p->faces[1]->flags = kFaceFlag04;
    EXPECT_EQ(fmtWeldMarkedFaces(p), 0);
    EXPECT_EQ(p->faceCount, 0);
    EXPECT_EQ(p->faces, nullptr);
    (void)nodeDeleteTree(p);
}
}  // namespace
