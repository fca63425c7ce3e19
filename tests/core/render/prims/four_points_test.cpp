#include "core/render/prims/four_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/render/geom/clip.h"

namespace vlr {
namespace {

// The vertex walk the four-lane top stands for.
float walkHighest(const float* y, int32_t n) {
    float h = -1e30f;
    for (int32_t i = 0; i < n; ++i)
        if (y[i] > h) h = y[i];
    return h;
}

TEST(FourPoints, HighestMatchesTheVertexWalk) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float y[4];
        int32_t n;
    };
    const Case cases[] = {
        {{1.5f, 7.25f, -3.0f, 2.0f}, 4},
        {{9.0f, 1.0f, 2.0f, 9.0f}, 3},  // a triangle: the fourth lane repeats the first
        {{-2e30f, -5e30f, -inf, -3e30f}, 4},
        {{nan, 4.0f, nan, 3.0f}, 4},
        {{nan, nan, nan, nan}, 4},
        {{inf, 1.0f, 2.0f, inf}, 3},
        {{-1.0f, nan, 0.5f, -1.0f}, 3},
    };
    for (const Case& c : cases) {
        const float got = highest(_mm_loadu_ps(c.y));
        const float want = walkHighest(c.y, c.n);
        uint32_t g, w;
        std::memcpy(&g, &got, 4);
        std::memcpy(&w, &want, 4);
        EXPECT_EQ(g, w) << c.y[0] << " " << c.y[1] << " " << c.y[2] << " " << c.y[3];
    }
}

// The class from the lanes' sides against the class from the vertex walk's
// or-ed codes, over lanes below, on and above the limits, not numbers, and
// limits the wrong way round, for quads and triangles (the fourth lane
// repeating the first).
TEST(FourPoints, ViewClassMatchesTheVertexCodes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {-5.0f, -1.0f, 0.0f, 1.0f, 5.0f, nan};
    const float limits[][2] = {{-1.0f, 1.0f}, {1.0f, -1.0f}};
    uint32_t seed = 2024;
    const auto pick = [&seed, &values] {
        seed = seed * 1664525u + 1013904223u;
        return values[(seed >> 16) % 6];
    };
    int32_t known = 0, unknown = 0;
    bool seen[3] = {false, false, false};
    for (int k = 0; k < 20000; ++k) {
        const int32_t n = k % 2 ? 3 : 4;
        float lane[3][4];
        for (auto& axis : lane) {
            for (int i = 0; i < 4; ++i) axis[i] = pick();
            if (n == 3) axis[3] = axis[0];
        }
        const auto& lx = limits[(k >> 1) % 2];
        const auto& lz = limits[(k >> 2) % 2];
        int32_t codes[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            codes[0] |= viewCode(lane[0][i], lx[0], lx[1]);
            codes[1] |= viewCode(lane[1][i], -1.0f, 1.0f);
            codes[2] |= viewCode(lane[2][i], lz[0], lz[1]);
        }
        int32_t want = 9, got = 9;
        const bool wantKnown = viewClassOf(codes[0], codes[1], codes[2], &want);
        const bool gotKnown =
            viewClassOfLanes(laneSides(_mm_loadu_ps(lane[0]), lx[0], lx[1]),
                             laneSides(_mm_loadu_ps(lane[1]), -1.0f, 1.0f),
                             laneSides(_mm_loadu_ps(lane[2]), lz[0], lz[1]), &got);
        ASSERT_EQ(gotKnown, wantKnown) << k;
        if (wantKnown) {
            ASSERT_EQ(got, want) << k;
            seen[want + 1] = true;
            ++known;
        } else {
            ++unknown;
        }
    }
    // Both answers and all three classes came up.
    EXPECT_GT(known, 1000);
    EXPECT_GT(unknown, 1000);
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

}  // namespace
}  // namespace vlr
