#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/render/camera.h"
#include "core/render/geom/clip.h"
#include "core/render/memory.h"
#include "geom_fixture.h"

namespace vlr {
namespace {

// A closed polygon (first vertex repeated) of stride floats in library memory.
float* closed(const std::vector<float>& v, int32_t stride, int32_t* count) {
    int32_t n = static_cast<int32_t>(v.size()) / stride;
    auto* a = static_cast<float*>(getBytes((n + 1) * stride * sizeof(float)));
    std::memcpy(a, v.data(), v.size() * sizeof(float));
    std::memcpy(a + n * stride, v.data(), stride * sizeof(float));
    *count = n + 1;
    return a;
}

TEST(Clipping, NearPlane) {
    test::View v;
    int64_t before = getBytesCurrent();
    int32_t n = 0;
    float* tri = closed({0, 0, 10, 1, 0, 20, 0, 1, 30}, 3, &n);
    ASSERT_EQ(clipPolygonSlab(&v.vp, &tri, &n, 3, 0, 2, v.vp.nearDist, v.vp.farDist), 0u);
    EXPECT_EQ(tri, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(getBytesCurrent(), before);  // the array was freed

    // One vertex nearer than near: a quadrilateral whose new vertices lie on it.
    float* q = closed({0, 0, 1000, 100, 0, 1000, 50, 50, 100}, 3, &n);
    ASSERT_EQ(clipPolygonSlab(&v.vp, &q, &n, 3, 0, 2, v.vp.nearDist, v.vp.farDist), 0u);
    ASSERT_EQ(n, 5);
    int onNear = 0;
    for (int32_t i = 0; i < 4; ++i) onNear += q[3 * i + 2] == v.vp.nearDist;
    EXPECT_EQ(onNear, 2);
    EXPECT_EQ(std::memcmp(q, q + 12, 3 * sizeof(float)), 0);
    // Where the edge from (50, 50, 100) to (0, 0, 1000) meets z = 384.
    float t = (384.0f - 100) / 900;
    bool found = false;
    for (int32_t i = 0; i < 4; ++i)
        if (q[3 * i + 2] == 384 && std::abs(q[3 * i] - (50 - 50 * t)) < 1e-3) found = true;
    EXPECT_TRUE(found);
    freeBytes(q);
}

TEST(Clipping, ThroughTheWholeSlabAndLargePolygons) {
    test::View v;
    // An edge from below the slab to above it gives two vertices.
    int32_t n = 0;
    float* p = closed({0, 0, 100, 0, 1, 60000, 1, 0, 100}, 3, &n);
    ASSERT_EQ(clipPolygonSlab(&v.vp, &p, &n, 3, 0, 2, v.vp.nearDist, v.vp.farDist), 0u);
    ASSERT_GE(n, 5);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_GE(p[3 * i + 2], v.vp.nearDist);
        EXPECT_LE(p[3 * i + 2], v.vp.farDist);
    }
    freeBytes(p);
    std::vector<float> ring;
    for (int i = 0; i < 600; ++i) {
        ring.push_back(static_cast<float>(std::cos(i * 6.2831853 / 600) * 100));
        ring.push_back(static_cast<float>(std::sin(i * 6.2831853 / 600) * 100));
        ring.push_back(i < 300 ? 100.0f : 1000.0f);
    }
    float* big = closed(ring, 3, &n);
    ASSERT_EQ(clipPolygonSlab(&v.vp, &big, &n, 3, 0, 2, v.vp.nearDist, v.vp.farDist), 0u);
    EXPECT_EQ(n, 300 + 2 + 1);
    freeBytes(big);
}

TEST(Clipping, FullPolygonClipMapsToTheScreen) {
    test::View v;
    int32_t n = 0;
    // A triangle far larger than the view: clipped to the image rectangle.
    float* p = closed({-1e5f, -1e5f, 1000, 1e5f, -1e5f, 1000, 0, 1e5f, 1000}, 3, &n);
    ASSERT_EQ(clipPolygon(&v.vp, &p, &n, 3, 0), 0u);
    ASSERT_NE(p, nullptr);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_GE(p[3 * i], 0);
        EXPECT_LE(p[3 * i], 640);
        EXPECT_GE(p[3 * i + 1], 0);
        EXPECT_LE(p[3 * i + 1], 480);
    }
    freeBytes(p);
}

TEST(Clipping, Lines) {
    test::View v;
    const struct {
        const char* what;
        float a[3], b[3];
        int32_t result;
    } kCases[] = {
        {"beyond far", {0, 0, 50000}, {1, 1, 60000}, 0},
        {"in view", {0, 0, 1000}, {10, 10, 2000}, 2},
        {"crosses near", {0, 0, 100}, {0, 0, 1000}, 2},
        {"behind", {0, 0, -10}, {0, 0, -100}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        float a[3], b[3];
        std::memcpy(a, c.a, sizeof a);
        std::memcpy(b, c.b, sizeof b);
        int32_t result = -1;
        clipLine(&v.vp, a, b, &result, 3, 0);
        EXPECT_EQ(result, c.result);
        if (result == 2) {
            EXPECT_GE(a[2], 1.0f - 1e-2);  // mapped to the screen
        }
    }
}

TEST(ClipInterp, LinearAndPerspective) {
    test::View v;
    ClipInterp ci;
    clipInterpInit(&ci, 7, 2, 0, 20, 0, 0);
    const float A[7] = {0, 0, 10, 1, 2, 3, 4}, B[7] = {2, 4, 30, 3, 4, 5, 6};
    float out[12];
    EXPECT_EQ(clipInterpVertex(&v.vp, &ci, 2, 4, A, B, out), 4);
    EXPECT_EQ(out[2], 20);
    for (int k : {0, 1, 3, 4, 5, 6}) EXPECT_FLOAT_EQ(out[k], (A[k] + B[k]) / 2) << k;

    // Screen space of a perspective view: equal colours stay exactly equal,
    // other values are interpolated in 1/depth, texture floats linearly.
    const uint32_t mask = kVarNormal | kVarUV | kVarColor;
    clipInterpInit(&ci, 12, 0, 0, 640, mask, 1);
    EXPECT_EQ(ci.texOffset, 6);
    EXPECT_EQ(ci.texCount, 2);
    float a[12] = {-100, 0, 100, 0, 0, 1, 0.5f, 0.5f, 0.3f, 0.3f, 0.3f, 1};
    float b[12] = {100, 0, 30000, 0, 0, 1, 1.5f, 1.5f, 0.3f, 0.9f, 0.3f, 1};
    EXPECT_EQ(clipInterpVertex(&v.vp, &ci, 1, 2, a, b, out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[8], 0.3f);
    EXPECT_EQ(out[11], 1.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f);  // texture: halfway on the screen
    EXPECT_NE(out[9], 0.6f);        // colour: perspective-correct, not halfway
    EXPECT_GT(out[9], 0.3f);
    EXPECT_LT(out[9], 0.9f);
}

TEST(ClipInfo, UnmapsTheScreenMappingAndRefusesSingularViews) {
    test::View v;
    ClipInfo* ci = clipInfoCreate(&v.vp, v.cam);
    ASSERT_NE(ci, nullptr);
    float p[3] = {12, -34, 2000};
    float s[3] = {p[0], p[1], p[2]};
    divideByW(s, 0, &v.vp);
    unprojectPoint(ci, s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], p[i], 2e-2f * std::abs(p[i]) + 1e-2f);
    EXPECT_FLOAT_EQ(ci->depthScaled, s[2] / (v.vp.nearDist * 128));
    ci->obj.destroy(&ci->obj);

    RenderCamera* cam = newDefaultCamera();
    cam->cameraFlags |= kCameraUseMatrix;
    std::memset(cam->matrix, 0, sizeof cam->matrix);
    EXPECT_EQ(clipInfoCreate(&v.vp, cam), nullptr);
    cam->obj.destroy(&cam->obj);
}

// A run of points, taken four at a time where it can, gives each point the
// bits the single-point form gives it, and the depth factors of the first 32.
TEST(ClipInfo, UnmapsARunAsPointByPoint) {
    test::View v;
    ClipInfo* ci = clipInfoCreate(&v.vp, v.cam);
    ASSERT_NE(ci, nullptr);
    ASSERT_TRUE(ci->perspective);
    constexpr int kN = 37;  // whole groups, the 32 factors and a tail
    float run[3 * kN], one[3 * kN], depth[kN];
    for (int i = 0; i < kN; ++i) {
        float* p = run + 3 * i;
        p[0] = -300.0f + 17.25f * static_cast<float>(i);
        p[1] = 250.0f - 11.5f * static_cast<float>(i);
        p[2] = 900.0f + 97.0f * static_cast<float>(i);
        divideByW(p, 0, &v.vp);
    }
    std::memcpy(one, run, sizeof run);
    for (int i = 0; i < kN; ++i) {
        unprojectPoint(ci, one + 3 * i);
        depth[i] = ci->depthScaled;
    }
    unprojectPoints(ci, run, kN);
    for (int i = 0; i < 3 * kN; ++i) EXPECT_EQ(run[i], one[i]) << "value " << i;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(ci->scratch[i], depth[i]) << "factor " << i;
    ci->obj.destroy(&ci->obj);
}

}  // namespace
}  // namespace vlr
