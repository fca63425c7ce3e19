// The eye's placement, bank, zoom limits, projection and the ray back
// from a window point.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/matrix.h"
#include "core/base/object.h"
#include "core/base/statevars.h"
#include "core/view/view.h"

namespace {
// Each test gets a fresh eye, places it with eyeInit and checks what is derived from it: bank,
// zoom, view basis, projection and pick rays. Projection tests first pass a bare driver head and
// the eye to eyeUpdateProjection, then map points forward through project() and pixels back
// through eyeScreenToEye, so the two directions check each other. Derived values follow stale bits
// in eyeFlags, so a test that writes axes or flags by hand also sets the matching bit before it
// reads a result.
constexpr float kPi = 3.14159265f;

// A driver head of the given size, as drvSetScreenSize leaves it.
DriverInstance sized(int32_t w, int32_t h) {
    // Half sizes come from w - 1 and h - 1, as pixel centres run from 0 to w - 1. A 641 x 481 head
    // has its centre at (320, 240) and aspect 4 / 3; 640 x 480 would put it at (319.5, 239.5).
    DriverInstance d{};
    d.width = w;
    d.height = h;
    d.mirror = 1;
    d.halfWidth = d.centreX = float(w - 1) * 0.5f;
    d.halfHeight = d.centreY = float(h - 1) * 0.5f;
    d.aspect = d.halfWidth / d.halfHeight;
    drvResetViewport(&d);
    return d;
}

struct EyeFixture : ::testing::Test {
    EyeNode* eye = nullptr;
    void SetUp() override { ASSERT_EQ(eyeCreate(&eye), 0); }
    void TearDown() override { (void)nodeDeleteTree(eye); }
    void place(float px, float py, float pz, float tx = 0, float ty = 0, float tz = 0) {
        const float p[3] = {px, py, pz}, t[3] = {tx, ty, tz};
        eyeInit(eye, p, t, 1.0f);
    }
    // Screen position of a world point.
    void project(DriverInstance* d, const float* w, float* s) {
        // The perspective branch divides by e[2], so the point must not lie in the plane through
        // the eye. A parallel eye has no such divide. Nothing is clipped, so results may lie
        // outside the window.
        float e[3];
        mxTransformPoint3f(w, e, &eye->projection);
        if (eye->eyeFlags & kEyeParallel) {
            s[0] = d->centreX + d->halfWidth * e[0];
            s[1] = d->centreY + d->halfHeight * e[1];
        } else {
            s[0] = d->centreX + d->halfWidth * e[0] / e[2];
            s[1] = d->centreY + d->halfHeight * e[1] / e[2];
        }
    }
};

TEST_F(EyeFixture, LookingStraightDownIsAVerticalView) {
    place(0, 0, 10);
    EXPECT_TRUE(eye->eyeFlags & kEyeVertical);
    // A vertical view direction has no horizontal part to normalise, so a fixed side direction is
    // expected here, compared exactly.
    EXPECT_EQ(eye->horizontal[0], -1.0f);
    EXPECT_EQ(eye->horizontal[1], 0.0f);
    const float* z = eye->head.axes + 9;
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_EQ(z[2], -1.0f);
    EXPECT_EQ(eyeGetBank(eye), 0.0f);
}

TEST_F(EyeFixture, ZoomLimits) {
    place(0, -10, 0);
    // Perspective zoom is held to 0.25..4 and parallel zoom to 1e-5..1e5. NaN must end at the
    // lower limit, which a clamp built on plain comparisons can miss because each comparison with
    // NaN is false.
    const struct {
        bool parallel;
        float asked, stored;
    } kCases[] = {{false, 0.1f, 0.25f}, {false, -3, 0.25f}, {false, 9, 4},  {false, 2, 2},
                  {true, 0, 1e-5f},     {true, 1e6f, 1e5f}, {true, 50, 50}, {false, NAN, 0.25f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.asked);
        eye->eyeFlags = c.parallel ? kEyeParallel : 0;
        eye->zoom = 1.0f;
        eye->eyeChanges = 0;
        EXPECT_EQ(eyeSetZoom(eye, c.asked), c.stored);
        EXPECT_EQ(eye->zoom, c.stored);
        // The same value again sets no change bits.
        eye->eyeChanges = 0;
        // The change bits are cleared but the projection kind is kept, because the kind selects
        // which limits apply to the second call.
        eye->eyeFlags &= kEyeParallel;
        (void)eyeSetZoom(eye, c.stored);
        EXPECT_EQ(eye->eyeChanges, 0);
        EXPECT_EQ(eye->eyeFlags & kEyeZoomChanged, 0);
    }
}

TEST_F(EyeFixture, BankOfLevelAndUpsideDownEyes) {
    place(0, -10, 0);
    EXPECT_EQ(eyeGetBank(eye), 0.0f);
    // Turned over about the view direction, still level: pi.
    for (int i = 3; i < 9; ++i) eye->head.axes[i] = -eye->head.axes[i];
    // Negating elements 3 to 8 reverses two of the three axes, which is a half turn about the
    // third. They were written directly, so the bit tells eyeGetBank that its earlier 0 no longer
    // holds.
    eye->eyeFlags |= kEyeBankStale;
    EXPECT_NEAR(eyeGetBank(eye), kPi, 1e-6);
    // A banked look-at keeps its bank.
    place(0, -10, 0);
    // A unit side axis tilted by 0.3 radians in the x-z plane. The eye looks along +y, so the axis
    // stays perpendicular to the view.
    const float x[3] = {std::cos(0.3f), 0, -std::sin(0.3f)};
    for (int i = 0; i < 3; ++i) eye->head.axes[3 + i] = x[i];
    eyeUpdateOrientation(eye);
    eye->eyeFlags |= kEyeBankStale | kEyeBanked;
    const float bank = eyeGetBank(eye);
    // The sign is left open here; the check after the look-at compares the signed value.
    EXPECT_NEAR(std::fabs(bank), 0.3f, 1e-5);
    const float t[3] = {0, 0, 0};
    eyeLookAt(eye, nullptr, t, 0);
    EXPECT_NEAR(eyeGetBank(eye), bank, 1e-4);
}

TEST_F(EyeFixture, ProjectionAndRayOfAPerspectiveEye) {
    DriverInstance d = sized(641, 481);  // centre on a whole pixel
    place(0, -10, 0);
    eyeUpdateProjection(&d, eye);
    EXPECT_EQ(eye->eyeFlags & (kEyeBasisStale | kEyeZoomChanged), 0);
    // The fourth point lies at depth 20, as y runs from -10 to 10: 320 - 320 x 2.5 x 4 / 20 = 160.
    const struct {
        float world[3];
        float sx, sy;
    } kPoints[] = {
        {{0, 0, 0}, 320, 240},
        {{1, 0, 0}, 400, 240},  // 320 + 320 x 2.5 / 10
        {{0, 0, 1}, 320, 160},  // z up is screen up: 240 - 240 x 2.5 x (4 / 3) / 10
        {{-4, 10, 0}, 320 - 320 * 2.5f * 4 / 20, 240},
    };
    for (const auto& c : kPoints) {
        float s[2];
        project(&d, c.world, s);
        EXPECT_NEAR(s[0], c.sx, 1e-3);
        EXPECT_NEAR(s[1], c.sy, 1e-3);
    }
    // The ray through a pixel passes through the point that lands on it.
    const int32_t pixel[2] = {400, 240};
    float ray[6];
    eyeScreenToEye(eye, &d, pixel, ray);
    EXPECT_NEAR(ray[0], 0, 1e-6);
    EXPECT_NEAR(ray[1], -10, 1e-6);
    // Elements 0 to 2 are the ray's origin and 3 to 5 its direction. Scaling by k advances the ray
    // exactly 10 along y, from the eye to the plane y = 0, where it must meet (1, 0, 0), the
    // second point of the table.
    const float k = 10.0f / ray[4];
    EXPECT_NEAR(ray[0] + k * ray[3], 1.0f, 1e-5);
    EXPECT_NEAR(ray[2] + k * ray[5], 0.0f, 1e-5);
    const int32_t above[2] = {320, 140};
    eyeScreenToEye(eye, &d, above, ray);
    EXPECT_GT(ray[5], 0);  // rows above the centre look upwards
}

TEST_F(EyeFixture, RayOfAParallelEye) {
    DriverInstance d = sized(641, 481);
    place(0, -10, 0);
    eye->eyeFlags |= kEyeParallel | kEyeBasisStale | kEyeToWorldStale;
    eyeUpdateProjection(&d, eye);
    const float w[3] = {3, 0, 2};
    float s[2];
    project(&d, w, s);
    EXPECT_NEAR(s[0], 320 + 320 * 0.5f * 3, 1e-3);
    // Rounding to whole pixels loses up to half a pixel. At 160 pixels per unit that is about
    // 0.003 units, hence the looser 1e-2 tolerance below.
    const int32_t pixel[2] = {int32_t(std::lround(s[0])), int32_t(std::lround(s[1]))};
    float ray[6];
    eyeScreenToEye(eye, &d, pixel, ray);
    EXPECT_NEAR(ray[0], 3, 1e-2);
    EXPECT_NEAR(ray[2], 2, 1e-2);
    EXPECT_EQ(ray[4], 1.0f);  // along the view direction
}

TEST_F(EyeFixture, BasisAtTheSteepLimitIsTheGeneralOne) {
    DriverInstance d = sized(640, 480);
    place(0, -10, 0);
    float* z = eye->head.axes + 9;
    // A unit direction with horizontal length h = 0.6. The formulas below give right = (0, -0.6,
    // 0) / 0.6 = (0, -1, 0) and up = (-0.48, 0, 0.36) / 0.6 = (-0.8, 0, 0.6).
    z[0] = 0.6f, z[1] = 0, z[2] = 0.8f;
    eye->eyeFlags |= kEyeBasisStale;
    eyeUpdateProjection(&d, eye);
    // right = (d.y, -d.x, 0) / |(d.x, d.y)|
    EXPECT_NEAR(eye->viewBasis.m[0], 0, 1e-6);
    EXPECT_NEAR(eye->viewBasis.m[1], -1, 1e-6);
    EXPECT_NEAR(eye->viewBasis.m[2], 0, 1e-6);
    // up = (-d.x d.z, -d.y d.z, h^2) / (h m)
    EXPECT_NEAR(eye->viewBasis.m[4], -0.8f, 1e-6);
    EXPECT_NEAR(eye->viewBasis.m[6], 0.6f, 1e-6);
}

TEST_F(EyeFixture, RestoredStateRebuildsTheProjection) {
    DriverInstance d = sized(640, 480);
    place(5, -10, 3);
    eyeUpdateProjection(&d, eye);
    const Mx34 before = eye->projection;
    SavedEyeState saved;
    eyeSaveState(eye, &saved);
    // Moving to a quite different, vertical view first makes sure that the final match comes from
    // the restored state and not from a projection left over.
    place(0, 0, 10);
    eyeUpdateProjection(&d, eye);
    eyeRestoreState(eye, &saved);
    // Comparing with the mask itself demands all four of its bits, 128 + 16 + 8 + 2; a test for
    // nonzero would accept any one of them.
    EXPECT_EQ(eye->eyeFlags & 154, 154);
    EXPECT_EQ(eye->projection.m[0], 1.0f);  // identity until the next update
    eyeUpdateProjection(&d, eye);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(eye->projection.m[i], before.m[i], 1e-5) << i;
}

TEST_F(EyeFixture, RotateControlOnlyForAPerspectiveEye) {
    auto* cls = reinterpret_cast<NodeClassRecord*>(objClass(eye));
    const float from[3] = {3, 4, 5}, at[3] = {0, 0, 0};
    eyeInit(eye, from, at, 1.0f);
    (void)svDisable(314, 0x2);
    (void)cls->updateControls(eye);
    // The bit was disabled just before the call, so zero here shows that updateControls enables
    // the control again rather than leaving it alone.
    EXPECT_EQ(svGetDisabled(314) & 0x2, 0);
    eye->eyeFlags |= kEyeParallel;
    (void)cls->updateControls(eye);
    EXPECT_EQ(svGetDisabled(314) & 0x2, 0x2);
    // Disabled bits live outside the fixture, so the bit is given back for the tests that follow.
    svEnable(314, 0x2);
}

TEST(ScreenToInt, Saturates) {
    EXPECT_EQ(screenToInt(12.9f), 12);
    EXPECT_EQ(screenToInt(-12.9f), -12);
    // Converting an out-of-range float or NaN to an integer is undefined in C++, so these inputs
    // need explicit results. In-range values truncate towards zero.
    EXPECT_EQ(screenToInt(1e20f), INT32_MAX);
    EXPECT_EQ(screenToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(screenToInt(INFINITY), INT32_MAX);
    EXPECT_EQ(screenToInt(NAN), 0);
}
}  // namespace
