// UV projection: planar fit to the box, the cylinder's and sphere's seam
// and poles, the cube's shared pairs, flat extents, and a failed
// allocation leaving the polyhedron whole.
#include "core/model/uvproj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/base/mtool.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/base/nodegeom.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
// Projects texture coordinates onto generated primitives and checks them against the geometry. The
// cylinder, cone, sphere and cube tests go through project(), which builds a record, computes its
// frame from the centred box and applies it. Coordinates are read through a corner's uv index and
// not its vertex index, because a corner may use a pair added after those of the vertices. The
// last test reaches the same projection through the tool, whose node hangs under the current
// object and whose mode comes from a state variable.
float uOf(const Polyhedron* p, const FaceCorner& c) {
    return p->uvs[2 * c.uv];
}
float vOf(const Polyhedron* p, const FaceCorner& c) {
    return p->uvs[2 * c.uv + 1];
}

void expectIndicesInRange(const Polyhedron* p) {
    for (int32_t f = 0; f < p->faceCount; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k)
            ASSERT_LT(p->faces[f]->corners[k].uv, p->uvCount) << "face " << f;
}

// The world axes moved to the centre of the object's box.
void project(Polyhedron* p, int16_t mode) {
    UvProjectionRecord r = {};
    r.mode = mode;
    BBox6 box;
    (void)nodeGetExtent(p, kDefaultAxes, nullptr, &box);
    float axes[12];
    // The shared default axes are copied because the loop below overwrites the origin, the first
    // three values; the directions stay as they are.
    std::copy(kDefaultAxes, kDefaultAxes + 12, axes);
    for (int k = 0; k < 3; ++k) {
        // The centre is taken before the limits are shifted, because the box must be relative to
        // the moved axes. Limits of 1 and 5 give the origin 3 and a box from -2 to 2.
        axes[k] = (box.min[k] + box.max[k]) / 2;
        box.min[k] -= axes[k];
        box.max[k] -= axes[k];
    }
    uvprojComputeFrame(&r, axes, &box);
    uvprojApply(&r, p);
}

// The widest u span of the corners of any face of at most four corners
// (a cap that goes round the axis spans all of u).
float widestU(const Polyhedron* p) {
    float worst = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        if (p->faces[f]->count > 4) continue;
        float lo = 1e9f, hi = -1e9f;
        for (int16_t k = 0; k < p->faces[f]->count; ++k) {
            lo = std::fmin(lo, uOf(p, p->faces[f]->corners[k]));
            hi = std::fmax(hi, uOf(p, p->faces[f]->corners[k]));
        }
        // A face that crosses the seam with plain values, say 0.97 and 0.03, would show up here as
        // 0.94. With a shifted copy at -0.03 it spans only 0.06.
        worst = std::fmax(worst, hi - lo);
    }
    return worst;
}
}  // namespace

TEST(UvProjection, DefaultPlanarSpansTheBoxOfAFlatObject) {
    // A 4 x 2 rectangle in the xy plane, off the origin, front and back.
    Polyhedron* p = primCreatePlane(3, 3);
    ASSERT_NE(p, nullptr);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float* v = p->vertices + 3 * i;
        v[0] = 5 + 4 * v[0];
        v[1] = -1 + 2 * v[1];
        v[2] = 0;
    }
    uvprojApplyDefault(p);
    // A planar projection has no seam, so one pair per vertex is enough and uv indices can equal
    // vertex indices.
    ASSERT_EQ(p->uvCount, p->vertexCount);
    BBox6 box;
    (void)nodeGetExtent(p, kDefaultAxes, nullptr, &box);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        const float* v = p->vertices + 3 * i;
        // The expected u is the vertex's share of the box width and v its share of the height, so
        // the middle of the rectangle gets 0.5 for both.
        EXPECT_NEAR(p->uvs[2 * i], (v[0] - box.min[0]) / (box.max[0] - box.min[0]), 1e-5f);
        EXPECT_NEAR(p->uvs[2 * i + 1], (v[1] - box.min[1]) / (box.max[1] - box.min[1]), 1e-5f);
        EXPECT_TRUE(std::isfinite(p->uvs[2 * i]));
    }
    for (int32_t f = 0; f < p->faceCount; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k)
            EXPECT_EQ(p->faces[f]->corners[k].uv, p->faces[f]->corners[k].vertex);
    nodeDeleteTree(p);
}

TEST(UvProjection, FlatExtentUsesAHalf) {
    UvProjectionRecord r = {};
    r.mode = kUvPlanar;
    const BBox6 flat = {{0, 0, 3}, {2, 4, 3}};
    uvprojComputeFrame(&r, kDefaultAxes, &flat);
    // z: extent 0 becomes 0.5, so the scale is 2; z = 3 maps to 0.
    EXPECT_FLOAT_EQ(r.matrix.m[10], 2.0f);
    // The offset is -(3 * 2), which takes z = 3 to 0. The other axes follow their extents: 1 / 2 =
    // 0.5 for x and 1 / 4 = 0.25 for y.
    EXPECT_FLOAT_EQ(r.matrix.m[11], -6.0f);
    EXPECT_FLOAT_EQ(r.matrix.m[0], 0.5f);
    EXPECT_FLOAT_EQ(r.matrix.m[5], 0.25f);
    // With a scale taken from 0.5 and not from 0, the matrix can be inverted and no infinity gets
    // into the inverse.
    for (float v : r.inverse.m) EXPECT_TRUE(std::isfinite(v));
}

TEST(UvProjection, CylinderSeamGetsShiftedCopies) {
    Polyhedron* p = primCreateCylinder(16, 3, 1, 1, 2, 7, 0);
    ASSERT_NE(p, nullptr);
    project(p, kUvCylindrical);
    expectIndicesInRange(p);
    EXPECT_GT(p->uvCount, p->vertexCount);  // copies across the seam
    // No side face runs backwards over the whole texture.
    EXPECT_LT(widestU(p), 0.55f);
    bool shifted = false;
    // The first vertexCount pairs belong to the vertices and the copies follow them, so the search
    // for a negative u starts there.
    for (uint32_t t = p->vertexCount; t < p->uvCount; ++t) shifted |= p->uvs[2 * t] < 0;
    EXPECT_TRUE(shifted);
    // v runs 0 to 1 up the height.
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        lo = std::fmin(lo, p->uvs[2 * i + 1]);
        hi = std::fmax(hi, p->uvs[2 * i + 1]);
    }
    EXPECT_NEAR(lo, 0, 1e-5f);
    EXPECT_NEAR(hi, 1, 1e-5f);
    nodeDeleteTree(p);
}

TEST(UvProjection, PointsOnTheAxisTakeTheirNeighboursU) {
    // A cone: its tip ring lies on the axis.
    Polyhedron* p = primCreateCone(12, 2, 1, 2, 1);
    ASSERT_NE(p, nullptr);
    project(p, kUvCylindrical);
    expectIndicesInRange(p);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        const PolyFace* face = p->faces[f];
        // The neighbours of corner k are found below as (k + 3) % 4 and (k + 1) % 4, 3 and 1 for k
        // = 0, which is right only for faces of four corners.
        if (face->count != 4) continue;
        for (int16_t k = 0; k < 4; ++k) {
            const FaceCorner& c = face->corners[k];
            EXPECT_NE(uOf(p, c), 2.0f);  // no marker is left in a corner
            auto onAxis = [&](const FaceCorner& x) {
                const float* v = p->vertices + 3 * x.vertex;
                // A small radius stands for the axis, so rounding in the generated vertices does
                // not hide a tip point.
                return std::hypot(v[0], v[1]) < 0.01f;
            };
            if (!onAxis(c)) continue;
            // The mean of the neighbours off the axis (one of them here).
            const FaceCorner& a = face->corners[(k + 3) % 4];
            const FaceCorner& b = face->corners[(k + 1) % 4];
            // With both neighbours off the axis their mean is expected; with just one, that
            // neighbour's u is taken unchanged.
            const float want = !onAxis(a) && !onAxis(b) ? (uOf(p, a) + uOf(p, b)) / 2
                               : !onAxis(a)             ? uOf(p, a)
                                                        : uOf(p, b);
            EXPECT_NEAR(uOf(p, c), want, 1e-5f);
        }
    }
    nodeDeleteTree(p);
}

TEST(UvProjection, SpherePolesAndSeam) {
    Polyhedron* p = primCreateSphere(16, 8, 1);
    ASSERT_NE(p, nullptr);
    project(p, kUvSpherical);
    expectIndicesInRange(p);
    EXPECT_LT(widestU(p), 0.55f);
    // The start values lie outside 0 to 1 on the far side, so the first corner read replaces both.
    float top = -1, bottom = 2;
    for (int32_t f = 0; f < p->faceCount; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k) {
            const FaceCorner& c = p->faces[f]->corners[k];
            EXPECT_NE(uOf(p, c), 2.0f);
            if (vOf(p, c) > top) top = vOf(p, c);
            if (vOf(p, c) < bottom) bottom = vOf(p, c);
        }
    EXPECT_NEAR(bottom, 0, 1e-4f);
    EXPECT_NEAR(top, 1, 1e-4f);
    // The top pole is v = 1 (z highest), the bottom v = 0.
    uint32_t hi = 0, lo = 0;
    for (uint32_t i = 1; i < p->vertexCount; ++i) {
        if (p->vertices[3 * i + 2] > p->vertices[3 * hi + 2]) hi = i;
        if (p->vertices[3 * i + 2] < p->vertices[3 * lo + 2]) lo = i;
    }
    // This reads the pair by vertex index, so it relies on vertex i keeping pair i even when
    // copies are added behind.
    EXPECT_NEAR(p->uvs[2 * hi + 1], 1, 1e-4f);
    EXPECT_NEAR(p->uvs[2 * lo + 1], 0, 1e-4f);
    nodeDeleteTree(p);
}

TEST(UvProjection, CubeSharesEqualPairs) {
    Polyhedron* p = primCreateCube(2, 1, 1, 1);
    ASSERT_NE(p, nullptr);
    project(p, kUvCubic);
    expectIndicesInRange(p);
    std::set<std::pair<float, float>> pairs;
    for (int32_t f = 0; f < p->faceCount; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k) {
            const FaceCorner& c = p->faces[f]->corners[k];
            pairs.insert({uOf(p, c), vOf(p, c)});
        }
    // The set holds each pair in use once. Equal counts therefore mean that no pair is stored
    // twice and none is left without a corner.
    EXPECT_EQ(p->uvCount, pairs.size());
    nodeDeleteTree(p);
}

TEST(UvProjection, FailedAllocationKeepsTheOldCoordinates) {
    Polyhedron* p = primCreateCylinder(16, 2, 1, 1, 2, 7, 0);
    ASSERT_NE(p, nullptr);
    const uint32_t count = p->uvCount;
    // The pointer is kept, not the values, so the test also notices an array replaced by an equal
    // copy.
    const float* old = p->uvs;
    const uint32_t corner = p->faces[3]->corners[1].uv;
    // The failure is armed only round the projection, so that creating and deleting the polyhedron
    // are not affected by it.
    memFailAfter(1);
    project(p, kUvCylindrical);
    memFailAfter(0);
    EXPECT_EQ(p->uvCount, count);
    EXPECT_EQ(p->uvs, old);
    EXPECT_EQ(p->faces[3]->corners[1].uv, corner);
    nodeDeleteTree(p);
}

TEST(UvProjectionTool, TheNodeLivesWhileTheToolIsOnAndApplies) {
    // The reset comes before state 455 is set, and that before the tool is selected, because the
    // new node takes its mode from this state.
    svResetAll();
    (void)svSet(455, kUvSpherical);
    Polyhedron* p = primCreateSphere(12, 6, 1);
    ASSERT_NE(p, nullptr);
    selSetCurrobj(p, 3, 0);
    ASSERT_EQ(uvprojSelectTool(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), 123);
    EXPECT_TRUE(svGet(36) & 2);
    void* node = nodeFindChild(p, kClassUvProjection);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(uvprojRecord(node)->mode, kUvSpherical);
    // Moving the body moves its frame and fits it again round the object.
    const float* axes = static_cast<const float*>(nodeGetAspect(node, kAspectAxes));
    // axes points at the node's own values, which change with the move, so the starting position
    // is copied out first.
    const float origin[3] = {axes[0], axes[1], axes[2]};
    TransformRecord move;
    xformInit(&move);
    const float by[3] = {0.25f, 0, 0};
    xformTranslate(&move, by, nullptr);
    (void)nodeApplyXformTree(node, &move, 1);
    EXPECT_NEAR(axes[0], origin[0] + 0.25f, 1e-5f);
    EXPECT_NEAR(axes[1], origin[1], 1e-5f);
    Mx34 back;
    (void)mxInvertMx3f(&uvprojRecord(node)->matrix, &back);
    // A fresh inversion of the matrix must agree with the stored inverse, which shows that both
    // were refitted after the move.
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(back.m[k], uvprojRecord(node)->inverse.m[k], 1e-4f);
    (void)svSet(455, kUvCubic);
    // The call takes no argument; the new mode reaches the existing node through state 455.
    uvprojSetMode();
    EXPECT_EQ(uvprojRecord(node)->mode, kUvCubic);
    uvprojApplyCurrobj();
    // Applying leaves 0x8000 as the only bit of state 36, so bit 2, which was set while the tool
    // was on, is already clear here.
    EXPECT_EQ(svGet(36), 0x8000);
    std::set<std::pair<float, float>> pairs;
    for (int32_t f = 0; f < p->faceCount; ++f)
        for (int16_t k = 0; k < p->faces[f]->count; ++k)
            pairs.insert({uOf(p, p->faces[f]->corners[k]), vOf(p, p->faces[f]->corners[k])});
    EXPECT_EQ(p->uvCount, pairs.size());  // the cube's pairs
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(nodeFindChild(p, kClassUvProjection), nullptr);
    EXPECT_FALSE(svGet(36) & 2);
    // The current object is cleared before its polyhedron is deleted.
    selSetCurrobj(nullptr, 3, 0);
    nodeDeleteTree(p);
}
