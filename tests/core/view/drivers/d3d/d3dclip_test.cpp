// Screen clipping of triangles into the batch: what is appended covers
// exactly the part of the triangle inside the buffer (measured against a
// polygon clipper of the test's own), pieces never reach outside, and the
// device rules for the left and top sides.
#include "core/view/drivers/d3d/d3dclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "d3dtestview.h"

namespace {

// Clips triangles against a 200 by 100 buffer and compares what reaches the batch with an
// independent reference. The fixture keeps one batch open, and its helper clips a triangle, copies
// out the appended vertices and rewinds the batch for the next case. The reference cuts the same
// triangle by four half-planes, and the two areas must agree. Further tests look at single
// vertices: the buffer corner, interpolated values, the near limit and the hardware setting.
constexpr float W = 200, H = 100;

struct P {
    float x, y;
};

// Shoelace formula; the absolute value makes the winding irrelevant. (10, 10), (50, 10), (10, 50)
// sums to 1600 and gives 800. An empty polygon gives 0.
float area(const std::vector<P>& poly) {
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P& p = poly[i];
        const P& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) * 0.5f;
}

// The triangle cut to the buffer, one half-plane at a time.
std::vector<P> inside(std::vector<P> poly) {
    // Walks the edges a to b, keeping a when it is inside and adding the crossing when the edge
    // changes sides. The crossing is computed just for such edges, so its divisor is never zero.
    auto cut = [&poly](auto in, auto at) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P a = poly[i], b = poly[(i + 1) % poly.size()];
            if (in(a)) out.push_back(a);
            if (in(a) != in(b)) out.push_back(at(a, b));
        }
        // The next half-plane must cut what this one left, not the whole triangle.
        poly = out;
    };
    auto atX = [](float x) {
        return [x](P a, P b) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto atY = [](float y) {
        return [y](P a, P b) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    cut([](P p) { return p.x >= 0; }, atX(0));
    cut([](P p) { return p.x <= W; }, atX(W));
    cut([](P p) { return p.y >= 0; }, atY(0));
    cut([](P p) { return p.y <= H; }, atY(H));
    return poly;
}

struct Clip : ::testing::Test {
    TestContext view;
    void SetUp() override {
        ddrawResetSettings();
        ASSERT_TRUE(view.open(static_cast<int>(W), static_cast<int>(H)));
        ASSERT_EQ(d3dBatchBegin(view.ctx, 1), 0);
        // Set after the view is open, so that the tests start from software clipping whatever the
        // flag was before.
        d3dGlobals.hardware = 0;
    }
    void TearDown() override {
        d3dBatch.triCount = 0;  // nothing of it is to be drawn
        (void)d3dBatchExecute(view.ctx, 1);
        view.close();
        d3dGlobals.hardware = 0;
    }
    // Clips one triangle; the batch vertices it appended.
    std::vector<D3DTLVERTEX> run(std::vector<P> t, float z = 10, bool textured = false) {
        const int before = d3dBatch.triCount;
        float v[3][3];
        uint16_t c[3][3];
        float u[3] = {0, 1, 0}, w[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            v[i][0] = t[i].x;
            v[i][1] = t[i].y;
            v[i][2] = z;
            // The corners get 10000, 20000 and 30000, so an interpolated colour shows where on an
            // edge it was taken.
            c[i][0] = c[i][1] = c[i][2] = static_cast<uint16_t>(10000 * (i + 1));
        }
        if (textured)
            d3dClipTexturedTriangle(nullptr, v, c, u, w);
        else
            d3dClipTriangle(nullptr, 0.5f, v, c, u, w);
        // A copy, because the next lines hand the same batch memory to the following case.
        std::vector<D3DTLVERTEX> out(d3dBatch.triBase + before, d3dBatch.triBase + d3dBatch.triCount);
        d3dBatch.triWrite = d3dBatch.triBase + before;  // room for the next case
        d3dBatch.triCount = before;
        return out;
    }
    static float coveredArea(const std::vector<D3DTLVERTEX>& vs) {
        float a = 0;
        // Written as i + 2 < size because size - 2 would wrap around for an empty list. Areas are
        // added without sign, so overlapping pieces would show up as too much.
        for (size_t i = 0; i + 2 < vs.size(); i += 3)
            a += area({{vs[i].sx, vs[i].sy}, {vs[i + 1].sx, vs[i + 1].sy}, {vs[i + 2].sx, vs[i + 2].sy}});
        return a;
    }
};

TEST_F(Clip, WhatIsAppendedCoversTheVisiblePart) {
    // A polygon of n corners takes n - 2 triangles, so a quad is 6 vertices and a pentagon 9. A 0
    // means that the number is not checked, though the area still is.
    const struct {
        const char* what;
        std::vector<P> t;
        size_t vertices;  // batch vertices, 3 per triangle
    } kCases[] = {
        {"inside", {{10, 10}, {50, 10}, {10, 50}}, 3},
        {"right side: a quad", {{150, 20}, {260, 50}, {150, 80}}, 6},
        {"bottom side", {{20, 60}, {60, 60}, {40, 160}}, 6},
        {"right and top with the corner: a pentagon", {{W - 30, 20}, {W - 5, 30}, {W + 20, -20}}, 9},
        {"right and top around the corner", {{W - 30, 20}, {W + 30, 20}, {W - 30, -30}}, 6},
        {"left and bottom", {{-20, 50}, {40, 120}, {30, 60}}, 0},
        {"wider than the buffer", {{-500, 20}, {W + 500, 40}, {50, 90}}, 0},
        {"taller and wider", {{-300, -300}, {W + 300, 50}, {40, H + 400}}, 0},
        {"wholly outside", {{W + 1, 0}, {W + 50, 10}, {W + 20, 50}}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<D3DTLVERTEX> out = run(c.t);
        if (c.vertices) {
            EXPECT_EQ(out.size(), c.vertices);
        }
        EXPECT_EQ(out.size() % 3, 0u);
        // Allows one percent of the uncut triangle plus half a pixel: 8.5 for the first case with
        // its area of 800.
        EXPECT_NEAR(coveredArea(out), area(inside(c.t)), 0.01f * area(c.t) + 0.5f);
        for (const D3DTLVERTEX& v : out) {
            EXPECT_GE(v.sx, 0);
            EXPECT_LE(v.sx, W);
            EXPECT_GE(v.sy, 0);
            EXPECT_LE(v.sy, H);
            EXPECT_EQ(v.color >> 24, 127u) << "alpha 0.5 on every vertex";
        }
    }
}

TEST_F(Clip, CornerCaseInsertsTheBufferCorner) {
    // At x = 200 this triangle spans y from -4 to 20, so the corner (200, 0) lies inside it and
    // the area would fall short without it.
    const std::vector<D3DTLVERTEX> out = run({{W - 30, 20}, {W - 5, 30}, {W + 20, -20}});
    bool corner = false;
    for (const D3DTLVERTEX& v : out) corner = corner || (v.sx == W && v.sy == 0);
    EXPECT_TRUE(corner);
}

TEST_F(Clip, CutPointsTakeInterpolatedValues) {
    // Edge 0-1 is cut at x = W, halfway along it: colour and u halfway too.
    const std::vector<D3DTLVERTEX> out = run({{W - 50, 50}, {W + 50, 50}, {W - 50, 90}}, 10, true);
    bool found = false;
    for (const D3DTLVERTEX& v : out) {
        // The other cut, on edge 1-2, is at (200, 70) and is passed over here.
        if (v.sx != W || std::fabs(v.sy - 50) > 0.01f) continue;
        found = true;
        // The mean of 10000 and 20000 is 15000, which scales to 58.4 and is truncated to 58.
        EXPECT_EQ(v.color & 0xFF, static_cast<uint32_t>(15000 * 0.003891f));
        EXPECT_NEAR(v.tu, 0.5f, 1e-4f);
        EXPECT_EQ(v.color >> 24, 255u);
    }
    // Without this the test would pass when no vertex matched and the loop checked nothing.
    EXPECT_TRUE(found);
}

TEST_F(Clip, NearPlaneDropsTheTriangle) {
    // One corner is too near, the other two are at depth 10. The whole triangle is dropped, not
    // cut at the near limit.
    float v[3][3] = {{10, 10, 0.004f}, {50, 10, 10}, {W + 40, 50, 10}};
    uint16_t c[3][3] = {};
    float u[3] = {}, w[3] = {};
    d3dClipTriangle(nullptr, 1.0f, v, c, u, w);
    EXPECT_EQ(d3dBatch.triCount, 0);
}

TEST_F(Clip, HardwareLetsTheDeviceClipLeftAndTop) {
    const std::vector<P> left = {{-40, 20}, {60, 30}, {20, 70}};
    const std::vector<P> right = {{150, 20}, {260, 50}, {150, 80}};
    d3dGlobals.hardware = 1;
    std::vector<D3DTLVERTEX> out = run(left);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].sx, -40) << "appended as it is";
    EXPECT_EQ(run(right).size(), 6u) << "the right side is still cut";
    d3dGlobals.hardware = 0;
    out = run(left);
    // In software the one corner left of the buffer is cut off, which leaves a quad and so two
    // triangles.
    EXPECT_EQ(out.size(), 6u);
    for (const D3DTLVERTEX& v : out) EXPECT_GE(v.sx, 0);
}

TEST(D3dAlpha, Bytes) {
    EXPECT_EQ(d3dAlphaByte(1.0f), 255);
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(d3dAlphaByte(0.5f), 127);
    EXPECT_EQ(d3dAlphaByte(0.0f), 0);
}

}  // namespace
