/*
 * Checks bounding volumes: joining, converting and transforming them, hitting them with rays, and
 * sorting them against a camera view. A bound carries a kind and six floats whose meaning depends
 * on that kind, so many checks concern which kinds an operation accepts. The view tests build a
 * viewport from the shared fixture and compare either a class (1 inside, 0 partly inside, -1
 * outside) or projected screen limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/render/geom/bound.h"
#include "core/render/matrix.h"
#include "geom_fixture.h"

namespace vlr {
namespace {

// The six values are the minimum corner followed by the maximum corner.
Bound box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {kBoundBox, {x0, y0, z0, x1, y1, z1}};
}

TEST(Bounds, UnionConvertAndTransform) {
    Bound inf{kBoundInfinite, {}};
    Bound a = box(0, 0, 0, 1, 1, 1), b = box(-1, 2, 0, 0, 3, 5), out;
    // An infinite bound swallows the box, so the result stays infinite even though a box was asked
    // for.
    EXPECT_EQ(boundUnion(&a, &inf, &out, kBoundBox), 0u);
    EXPECT_EQ(out.kind, kBoundInfinite);
    ASSERT_EQ(boundUnion(&a, &b, &out, kBoundBox), 0u);
    const float want[6] = {-1, 0, 0, 1, 3, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.v[i], want[i]);
    // A sphere stores its centre and then its radius: centre (1, 2, 3) with radius 2 gives a box
    // from x = 1 - 2 = -1 up to z = 3 + 2 = 5.
    Bound sph{kBoundSphere, {1, 2, 3, 2, 0, 0}};
    EXPECT_EQ(boundUnion(&a, &sph, &out, kBoundBox), rsNotSupported);
    EXPECT_EQ(boundConvert(&sph, &out, kBoundBox), 0u);
    EXPECT_EQ(out.v[0], -1);
    EXPECT_EQ(out.v[5], 5);
    // An infinite bound has no finite corners, so converting it to a box fails.
    EXPECT_EQ(boundConvert(&inf, &out, kBoundBox), rsFailure);
    Bound bad{7, {}};
    // The kind is checked even when there is no matrix to apply.
    EXPECT_EQ(boundTransform(nullptr, &bad), rsUnknownBoundType);

    // 90 degrees about y: x' = -z... the x and z extents swap.
    float rot[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    Bound c = box(0, 0, 0, 1, 2, 3);
    ASSERT_EQ(boundTransform(rot, &c), 0u);
    // Sizes 1, 2, 3 become 3, 2, 1. The rotation negates one axis, so the corners must be put back
    // in minimum and maximum order for the differences to stay positive.
    EXPECT_FLOAT_EQ(c.v[3] - c.v[0], 3);
    EXPECT_FLOAT_EQ(c.v[4] - c.v[1], 2);
    EXPECT_FLOAT_EQ(c.v[5] - c.v[2], 1);
    float e = 0;
    EXPECT_EQ(boundMaxExtent(&c, &e), 0u);
    EXPECT_FLOAT_EQ(e, 3);
    int32_t in = 0;
    // The inner box shares the corner (1, 1, 1) with the outer one, so touching faces count as
    // contained.
    Bound inner = box(0.2f, 0.2f, 0.2f, 1, 1, 1);
    EXPECT_EQ(boundContains(&a, &inner, &in), 0u);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(boundContains(&inner, &a, &in), 0u);
    EXPECT_EQ(in, 0);
}

TEST(Bounds, RayHit) {
    Bound a = box(0, 0, 0, 1, 1, 1);
    const struct {
        const char* what;
        // Origin first, then direction.
        float ray[6];
        // The ray parameter at entry, or 0 for a miss. Starting at x = -2 with direction 1 reaches
        // the face x = 0 at 2. A start inside gives 1, not the distance of 0.5 to the wall ahead.
        float want;
    } kCases[] = {
        {"inside", {0.5f, 0.5f, 0.5f, 1, 0, 0}, 1.0f},
        {"pointing away", {-1, 0.5f, 0.5f, -1, 0, 0}, 0.0f},
        {"enters at 2", {-2, 0.5f, 0.5f, 1, 0, 0}, 2.0f},
        {"parallel outside", {-2, 5, 0.5f, 1, 0, 0}, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 shows that a miss really writes 0.
        float t = -1;
        ASSERT_EQ(boundRayHit(&a, c.ray, &t), 0u);
        EXPECT_FLOAT_EQ(t, c.want);
    }
}

TEST(Bounds, ViewClassificationOfBoxes) {
    test::View v;  // eye at the origin looking along +z, near 384, far 48384
    const struct {
        const char* what;
        Bound b;
        // Crossing the near plane is not enough for class 0: a box that does so but lies off to
        // the side is still -1. A box around the eye that ends before the near distance is also
        // -1.
        int32_t cls;
    } kCases[] = {
        {"in front, inside", box(-10, -10, 1000, 10, 10, 1010), 1},
        {"wholly behind the camera", box(-10, -10, -500, 10, 10, -400), -1},
        {"around the camera", box(-1000, -1000, -1000, 1000, 1000, 1000), 0},
        {"around the eye, all nearer than near", box(-100, -100, -100, 100, 100, 100), -1},
        {"straddles near, in view", box(-10, -10, 100, 10, 10, 1000), 0},
        {"straddles near, off to the side", box(5000, -10, 100, 6000, 10, 1000), -1},
        {"nearer than near", box(-10, -10, 10, 10, 10, 100), -1},
        {"beyond far", box(-10, -10, 50000, 10, 10, 60000), -1},
        {"left of the view", box(-5000, -10, 1000, -4000, 10, 1010), -1},
        {"crosses the left edge", box(-1000, -10, 1000, 0, 10, 1010), 0},
        {"crosses far", box(-10, -10, 40000, 10, 10, 50000), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // 99 is not a class, so a call that leaves the output untouched fails the comparison.
        int32_t cls = 99;
        ASSERT_EQ(boundClassify(&v.vp, nullptr, &c.b, &cls), 0u);
        EXPECT_EQ(cls, c.cls);
    }
    Bound sph{kBoundSphere, {0, 0, 1000, 5, 0, 0}}, inf{kBoundInfinite, {}};
    int32_t cls = 99;
    EXPECT_EQ(boundClassify(&v.vp, nullptr, &sph, &cls), rsNotSupported);
    float yMax = 0, yMin = 0;
    // An infinite bound cannot be projected, so it counts as partly visible and its range runs
    // from -1 to the limit passed in, here 1234.
    ASSERT_EQ(boundClassifyYRange(&v.vp, 1234, nullptr, &inf, &yMax, &yMin, &cls), 0u);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(yMax, 1234);
    EXPECT_EQ(yMin, -1.0f);
    // A matrix moves a box behind the camera into view.
    float m[16];
    matrixIdentity(m);
    // Element 14 is the z translation: depths -500 to -400 become 1000 to 1100, beyond the near
    // distance of 384.
    m[14] = 1500;
    Bound behind = box(-10, -10, -500, 10, 10, -400);
    ASSERT_EQ(boundClassify(&v.vp, m, &behind, &cls), 0u);
    EXPECT_EQ(cls, 1);
}

TEST(Bounds, ScreenExtentsAndCrop) {
    test::View v;
    Bound b = box(-10, -20, 1000, 10, 20, 1000);
    float yMax = 0, yMin = 0, rect[4];
    ASSERT_EQ(boundScreenYRange(&v.vp, nullptr, &b, &yMax, &yMin), 0u);
    // The box is centred on the viewing axis, so its limits lie equally far from row 240, the
    // middle of 480 rows. The columns likewise add up to 640, twice 320.
    EXPECT_NEAR(yMax - 240, 240 - yMin, 1e-3);
    ASSERT_EQ(boundScreenRect(&v.vp, nullptr, &b, rect), 0u);
    EXPECT_NEAR(rect[0] + rect[2], 640, 1e-3);
    // With a crop window over the top-left quarter the box at the centre
    // sits on the crop's corner: partly inside.
    ImageDesc img = test::image();
    img.imageFlags = kImageCrop;
    img.cropX = 0, img.cropY = 0, img.cropWidth = 320, img.cropHeight = 240;
    Viewport cropped{};
    // The crop fields must be set before this call, since the viewport takes its limits from the
    // image description.
    viewportInit(&cropped, &img, v.cam);
    int32_t cls = 9;
    ASSERT_EQ(boundClassify(&cropped, nullptr, &b, &cls), 0u);
    EXPECT_EQ(cls, 0);
    Bound right = box(100, -200, 1000, 110, -190, 1000);  // bottom right
    ASSERT_EQ(boundClassify(&cropped, nullptr, &right, &cls), 0u);
    EXPECT_EQ(cls, -1);
}

}  // namespace
}  // namespace vlr
