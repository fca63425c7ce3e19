// The line pipeline: clipped segments of parallel and perspective eyes,
// the screen clipper of the batches, and box classification.
#include <gtest/gtest.h>

#include <cstring>

#include "core/view/view.h"

namespace {
// Checks the line clippers and the box classifier against tables of expected results on a
// simulated 640 by 480 screen. A segment case picks its routines from the driver and eye, loads
// two end points, clips them and compares the pixels and outcodes. The screen clipper is tested
// apart from this, on limits held in globals. Box cases use the same selection step and expect 0
// for outside, 1 for partly inside and 2 for wholly inside.
DriverInstance screen640(const char* name = "Wire") {
    DriverInstance d{};
    std::strcpy(d.name, name);
    d.width = 640;
    d.height = 480;
    // Half size and centre are both (640 - 1) / 2, so a view coordinate of -1 lands on pixel 0 and
    // +1 on pixel 639.
    d.halfWidth = d.centreX = 319.5f;
    d.halfHeight = d.centreY = 239.5f;
    d.aspect = d.halfWidth / d.halfHeight;
    drvResetViewport(&d);
    return d;
}

struct Seg {
    const char* what;
    float p0[3], p1[3];
    uint32_t visible;
    int32_t i0[2], i1[2];
    // Outcode bits left after clipping: 1 is below, 4 right, 8 left. A segment that was cut and
    // kept expects 0, even if its ends began outside.
    uint16_t union_;
};

void runSegments(DriverInstance* d, EyeNode* eye, const Seg* cases, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        const Seg& c = cases[k];
        SCOPED_TRACE(c.what);
        LineContext lc{};
        // Must come before the clip call, which goes through the routine chosen here for this
        // driver and eye.
        viewSelectLineRoutines(&lc, d, eye);
        std::memcpy(lc.p0, c.p0, sizeof lc.p0);
        std::memcpy(lc.p1, c.p1, sizeof lc.p1);
        EXPECT_EQ(lc.clipSegment(&lc), c.visible);
        EXPECT_EQ(lc.outcodeUnion, c.union_);
        if (c.visible) {
            EXPECT_EQ(lc.i0[0], c.i0[0]);
            EXPECT_EQ(lc.i0[1], c.i0[1]);
            EXPECT_EQ(lc.i1[0], c.i1[0]);
            EXPECT_EQ(lc.i1[1], c.i1[1]);
        }
    }
}

TEST(LineClip, ParallelSegments) {
    DriverInstance d = screen640();
    EyeNode eye{};
    eye.eyeFlags = kEyeParallel;
    // Pixels are truncated, not rounded: x = 0.5 gives 319.5 + 0.5 * 319.5 = 479.25, so 479, and
    // the centre 319.5 gives 319.
    const Seg kCases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0.5f, 0}, 1, {319, 239}, {479, 359}, 0},
        {"across both sides", {-10, 0.5f, 0}, {10, 0.5f, 0}, 1, {0, 359}, {639, 359}, 0},
        {"wholly left", {-10, 0, 0}, {-5, 0.2f, 0}, 0, {}, {}, 8},
        {"wholly below", {0, 3, 0}, {0.5f, 2, 0}, 0, {}, {}, 1},
        {"through a corner", {-2, -2, 0}, {0, 0, 0}, 1, {0, 0}, {319, 239}, 0},
        {"one pixel", {0, 0, 0}, {0, 0, 0}, 1, {319, 239}, {319, 239}, 0},
        {"huge values", {-1e30f, 0, 0}, {1e30f, 0, 0}, 1, {0, 239}, {639, 239}, 0},
    };
    runSegments(&d, &eye, kCases, std::size(kCases));
}

TEST(LineClip, PerspectiveSegmentsNearTheEye) {
    EyeNode eye{};
    // One end nearer than the near limit and beside the pyramid: the
    // general routine clips it at the side plane, the D3D one drops it.
    const float nearEnd[3] = {1, 0, 0.0005f}, farEnd[3] = {0, 0, 10};
    DriverInstance wire = screen640("Wire");
    // The near end is cut where x = z, which projects to the right border, 639. Behind the eye x =
    // 0 is past both sides, yet the union 10 holds the left bit 8 without the right bit 4.
    const Seg kWire[] = {
        {"inside", {0, 0, 1}, {0.5f, -0.5f, 1}, 1, {319, 239}, {479, 119}, 0},
        {"near end clipped at x = z",
         {nearEnd[0], nearEnd[1], nearEnd[2]},
         {farEnd[0], farEnd[1], farEnd[2]},
         1,
         {639, 239},
         {319, 239},
         0},
        {"behind the eye", {0, 0, -1}, {0.1f, 0, -2}, 0, {}, {}, 10},
        {"both right of the pyramid", {3, 0, 1}, {5, 0, 2}, 0, {}, {}, 4},
    };
    runSegments(&wire, &eye, kWire, std::size(kWire));
    // Differs from the first driver in its name alone, which is enough to get the other clip
    // routine.
    DriverInstance d3d = screen640("D3D");
    LineContext lc{};
    viewSelectLineRoutines(&lc, &d3d, &eye);
    std::memcpy(lc.p0, nearEnd, sizeof nearEnd);
    std::memcpy(lc.p1, farEnd, sizeof farEnd);
    EXPECT_EQ(lc.clipSegment(&lc), 0u);
    const float z0[3] = {0, 0, 0}, z1[3] = {0, 0, -1};
    std::memcpy(lc.p0, z0, sizeof z0);
    std::memcpy(lc.p1, z1, sizeof z1);
    EXPECT_EQ(lc.clipSegment(&lc), 0u);  // e.z <= 0 never reaches a division
}

TEST(LineClip, ScreenSegmentWithDepth) {
    viewClipMaxX = 639;
    viewClipMaxY = 479;
    const struct {
        float in[6];
        uint32_t result;
        float out[6];
        // Share of the segment cut off at the first and at the second end. From x = 600 to 700 the
        // limit 639 keeps 0.39, so t1 is 0.61 and the depth there 0.39.
        float t0, t1;
    } kCases[] = {
        {{10, 10, 1, 20, 20, 2}, 1, {10, 10, 1, 20, 20, 2}, 0, 0},
        {{-10, 5, 1, 10, 5, 3}, 1, {0, 5, 2, 10, 5, 3}, 0.5f, 0},
        {{600, 5, 0, 700, 5, 1}, 1, {600, 5, 0, 639, 5, 0.39f}, 0, 0.61f},
        {{-10, -10, 0, -5, -1, 0}, 0, {}, 0, 0},
    };
    for (const auto& c : kCases) {
        float seg[6];
        std::memcpy(seg, c.in, sizeof seg);
        // Starting at -1 shows that both shares are written even when nothing is cut and 0 is
        // expected.
        float t0 = -1, t1 = -1;
        ASSERT_EQ(viewClipScreenSegment(seg, &t0, &t1), c.result);
        if (!c.result) continue;
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(seg[i], c.out[i], 1e-4) << i;
        EXPECT_NEAR(t0, c.t0, 1e-5);
        EXPECT_NEAR(t1, c.t1, 1e-5);
    }
}

TEST(BoxClass, PerspectiveAndParallel) {
    DriverInstance d = screen640();
    EyeNode persp{}, par{};
    par.eyeFlags = kEyeParallel;
    // The parallel box from x = -2 to 2 has no corner inside the view but must still give 1, so
    // testing corners for being inside is not enough.
    const struct {
        const char* what;
        EyeNode* eye;
        BBox6 box;
        uint32_t result;
    } kCases[] = {
        {"inside", &persp, {{-1, -1, 9}, {1, 1, 11}}, 2},
        {"straddles the eye plane", &persp, {{-1, -1, -1}, {1, 1, 1}}, 1},
        {"behind the eye", &persp, {{-1, -1, -3}, {1, 1, -1}}, 0},
        {"beside the pyramid", &persp, {{20, -1, 1}, {22, 1, 2}}, 0},
        {"crosses a side plane", &persp, {{0, -1, 2}, {3, 1, 4}}, 1},
        {"parallel, wider than the view", &par, {{-2, -0.5f, 0}, {2, 0.5f, 1}}, 1},
        {"parallel, inside", &par, {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}}, 2},
        {"parallel, left of the view", &par, {{-5, -0.5f, 0}, {-3, 0.5f, 1}}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        LineContext lc{};
        viewSelectLineRoutines(&lc, &d, c.eye);
        EXPECT_EQ(viewClassifyBox(&lc, nullptr, &c.box), c.result);
    }
}
}  // namespace
