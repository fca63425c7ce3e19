/*
 * Checks how vertices are laid out and how they reach the screen. A mask of wanted groups and one
 * of available groups decide which floats a vertex holds; preshade fills that layout, and
 * divideByW turns the position into pixels and depth and scales the texture floats. The expected
 * offsets follow a fixed order: position, normal, reflection, facing, uv, solid, bump, colour,
 * then extra floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/render/camera.h"
#include "core/render/geom/vertex.h"
#include "geom_fixture.h"

namespace vlr {
namespace {

TEST(VertexLayout, OffsetsAndCounts) {
    EXPECT_EQ(vertexVarOffset(kVarNormal | kVarFacing | kVarUV, kVarUV), 7);
    // 3 + 3 + 3 + 1 + 2 + 3 + 6 = 21. Colour is not in the mask: the result is the place it would
    // take.
    EXPECT_EQ(vertexVarOffset(kVarNormal | kVarReflect | kVarFacing | kVarUV | kVarSolid | kVarBump,
                              kVarColor),
              21);
    const struct {
        const char* what;
        uint32_t avail;
        int32_t total;
        uint32_t mask, wantMask;
        int32_t floats;
    } kCases[] = {
        {"uv asked, none given", 0, 3, kVarNormal | kVarUV, kVarNormal, 6},
        {"extras follow", kHasNormal | kHasUV, 10, kVarNormal | kVarUV, kVarNormal | kVarUV, 10},
        {"bump from uv", kHasUV, 5, kVarBump, kVarBump, 9},
        {"no bump without uv or tangents", kHasNormal, 6, kVarBump | kVarColor, 0, 3},
        {"computed groups count", kHasNormal, 6, kVarReflect | kVarFacing, kVarReflect | kVarFacing,
         7},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // vertexVarCount takes out of the mask the groups that cannot be supplied, so it works on
        // a copy. In the first case uv is dropped, but the normal stays though the input has none:
        // 3 + 3 = 6 floats.
        uint32_t m = c.mask;
        EXPECT_EQ(vertexVarCount(c.avail, c.total, &m), c.floats);
        EXPECT_EQ(m, c.wantMask);
    }
}

TEST(VertexLayout, PreshadeDerivesReflectionAndSkipsUnasked) {
    // Input: position, normal, uv, colour, one extra value.
    const float in[] = {0, 0, 10, 0, 0, -1, 0.25f, 0.75f, 1, 0.5f, 0.25f, 1, 42};
    const uint32_t avail = kHasNormal | kHasUV | kHasColor;
    uint32_t mask = kVarNormal | kVarReflect | kVarFacing | kVarColor;
    int32_t n = vertexVarCount(avail, 13, &mask);
    ASSERT_EQ(n, 3 + 3 + 3 + 1 + 4 + 1);
    // The fill value -7 equals none of the expected results, so a checked float that preshade
    // leaves unwritten shows up.
    std::vector<float> out(n, -7.0f);
    preshade(in, out.data(), mask, 13, avail, kCameraPerspective);
    // Eye direction (0, 0, -1) meets the normal head on: reflection = V.
    EXPECT_FLOAT_EQ(out[6], 0);
    EXPECT_FLOAT_EQ(out[8], -1);
    EXPECT_FLOAT_EQ(out[9], 1);    // facing
    EXPECT_FLOAT_EQ(out[10], 1);   // colour red: uv skipped
    EXPECT_FLOAT_EQ(out[13], 1);   // alpha
    EXPECT_FLOAT_EQ(out[14], 42);  // the further value
    // A normal facing away reflects to -V.
    const float away[] = {0, 0, 10, 0, 0, 1};
    uint32_t m2 = kVarReflect | kVarFacing;
    // With no normal asked for, reflection moves up to floats 3 to 5 and facing to 6.
    float o2[7];
    preshade(away, o2, m2, 6, kHasNormal, kCameraPerspective);
    EXPECT_FLOAT_EQ(o2[5], 1);
    EXPECT_FLOAT_EQ(o2[6], -1);
}

TEST(ScreenMapping, DefaultCameraDepthRangeAndAspect) {
    test::View v;
    EXPECT_FLOAT_EQ(v.vp.scaleX, 320.0f / std::tan(53.13f * 3.14159265f / 360.0f));
    float nearPt[3] = {0, 0, 384}, farPt[3] = {0, 0, 48384};
    divideByW(nearPt, 0, &v.vp);
    divideByW(farPt, 0, &v.vp);
    EXPECT_NEAR(nearPt[2], 1.0f, 1e-2);
    EXPECT_NEAR(farPt[2], 32767.0f, 1e-1);
    EXPECT_FLOAT_EQ(nearPt[0], 320);
    EXPECT_FLOAT_EQ(nearPt[1], 240);
    // A point on the edge of the field of view maps to the image edge.
    float edge[3] = {std::tan(53.13f * 3.14159265f / 360.0f) * 1000, 0, 1000};
    divideByW(edge, 0, &v.vp);
    EXPECT_NEAR(edge[0], 640, 1e-2);
}

TEST(ScreenMapping, PixelAspectFit) {
    RenderCamera* cam = newDefaultCamera();
    ImageDesc img = test::image(100, 100);
    img.pixelAspectX = 1;
    img.pixelAspectY = 2;
    Viewport a{}, b{};
    viewportInit(&a, &img, cam);
    img.imageFlags = kImageFitWidth;
    viewportInit(&b, &img, cam);
    EXPECT_FLOAT_EQ(a.scaleY / a.scaleX, 0.5f);  // y squeezed
    EXPECT_FLOAT_EQ(b.scaleX / b.scaleY, 2.0f);  // x widened
    cam->obj.destroy(&cam->obj);
}

TEST(ScreenMapping, EveryLayoutPremultipliesOnlyTextureFloats) {
    test::View v;
    const uint32_t groups[] = {kVarNormal, kVarReflect, kVarFacing, kVarUV,
                               kVarSolid,  kVarBump,    kVarColor};
    const float z = 1000;
    const float k = v.vp.nearDist * 32768.0f / z;
    for (uint32_t bits = 0; bits < 128; ++bits) {
        uint32_t mask = 0;
        for (int g = 0; g < 7; ++g)
            if (bits & (1u << g)) mask |= groups[g];
        SCOPED_TRACE(mask);
        uint32_t m = mask;
        // The position and the five given groups fill exactly 21 floats, so there are no extras
        // and no asked group is dropped.
        int32_t n = vertexVarCount(kHasNormal | kHasUV | kHasSolid | kHasBump | kHasColor, 21, &m);
        ASSERT_EQ(m, mask);
        std::vector<float> pv(n), ov(n);
        for (int32_t i = 0; i < n; ++i) pv[i] = ov[i] = 1.0f + i;
        pv[2] = ov[2] = z;
        divideByW(pv.data(), mask, &v.vp);
        Viewport ortho = v.vp;
        ortho.projection = 1;
        divideByW(ov.data(), mask, &ortho);
        // The range stays empty when neither uv nor solid is asked for. Solid follows uv directly,
        // so both together form one run of 2 + 3 floats.
        int32_t lo = n, hi = n;
        if (mask & kVarUV) {
            lo = vertexVarOffset(mask, kVarUV);
            hi = lo + ((mask & kVarSolid) ? 5 : 2);
        } else if (mask & kVarSolid) {
            lo = vertexVarOffset(mask, kVarSolid);
            hi = lo + 3;
        }
        for (int32_t i = 3; i < n; ++i) {
            bool tex = i >= lo && i < hi;
            // For uv alone, floats 3 and 4 hold 4 and 5 and become 4k and 5k; with projection 1
            // the factor is a constant 256.
            EXPECT_FLOAT_EQ(pv[i], tex ? (1.0f + i) * k : 1.0f + i) << "float " << i;
            EXPECT_FLOAT_EQ(ov[i], tex ? (1.0f + i) * 256 : 1.0f + i) << "float " << i;
        }
    }
}

TEST(ScreenMapping, PointsAtOrBehindTheEyeStayPut) {
    test::View v;
    for (float z : {0.0f, -5.0f}) {
        // Dividing by z would give infinity for 0 and a mirrored point for -5, so the vertex must
        // come back unchanged, texture floats included.
        float p[5] = {1, 2, z, 3, 4};
        divideByW(p, kVarUV, &v.vp);
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[2], z);
        EXPECT_EQ(p[3], 3);
    }
}

TEST(ScreenMeasures, AxesAreaAndFootprint) {
    int32_t a, b;
    const struct {
        float n[3];
        int32_t a, b;
    } kAxes[] = {{{1, 0, 0}, 1, 2},
                 {{0, 1, 0}, 0, 2},
                 {{0, 0, 1}, 0, 1},
                 {{1, 1, 1}, 1, 2},
                 {{0, 1, 1}, 0, 2}};
    for (const auto& c : kAxes) {
        // The axis of the largest normal component is left out, the first one on a tie: (1, 1, 1)
        // drops x and keeps 1 and 2.
        dominantAxes(c.n[0], c.n[1], c.n[2], &a, &b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    const float square[] = {0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0};
    EXPECT_FLOAT_EQ(polygonArea(square, 4, 3, 0, 1), 6);
    EXPECT_FLOAT_EQ(polygonArea(square, 0, 3, 0, 1), 0);
    const float dir[3] = {1, 0, 0}, normal[3] = {0, 0, 1};
    // The direction is at a right angle to the normal, and the result is still finite.
    EXPECT_FLOAT_EQ(coneFootprint(0, 1.0f, 0, dir, normal), 1e6f * 3.14159265358979f);
    int32_t fix[2];
    const float f[2] = {1.5f, -2.25f};
    floatsToFixed(f, fix, 2);
    EXPECT_EQ(fix[0], 98304);
    EXPECT_EQ(fix[1], -147456);
    // Nine values: two groups of four and one left over, each truncated
    // towards zero as one value at a time would be.
    const float g[9] = {0.3f,      -0.3f,    1e-6f,       -1.99999f / 65536, 32767.99f,
                        -32768.0f, 123.456f, -7.0000153f, 0.5f / 65536};
    int32_t fixed[9];
    floatsToFixed(g, fixed, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fixed[i], static_cast<int32_t>(g[i] * 65536.0f)) << i;
    // -1.99999 truncates to -1 where rounding would give -2; -32768 * 65536 is exactly the lowest
    // int32 value.
    EXPECT_EQ(fixed[3], -1);
    EXPECT_EQ(fixed[5], -2147483647 - 1);
}

}  // namespace
}  // namespace vlr
