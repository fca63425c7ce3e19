#include "core/render/prims/four_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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

}  // namespace
}  // namespace vlr
