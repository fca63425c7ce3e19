/*
 * Checks the numeric and state helpers behind shading: vector normalising, two ways of laying a
 * tinted front over a back, the shadow filter list of a light record, and the refusal to prepare a
 * failed instance. The numeric tests call their helper on plain float arrays and compare against
 * worked values, or against a simple loop written in the test. The last two tests build real
 * objects, and each ends by calling the object's own destroy function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/render/procs/lights.h"
#include "procs_fixture.h"

namespace vlr {
namespace {

TEST(ProcEval, NormalizeVectors) {
    float v[6] = {0, 0, 0, 3, 0, 4};
    normalizeVectors(v, 2);
    EXPECT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[3], 0.6f);
    EXPECT_FLOAT_EQ(v[5], 0.8f);
    normalizeVectors(v, 0);
}

// Runs of every length, with zero, NaN, infinite, tiny and huge vectors at
// each position, come out with the bits of one vector at a time:
// v / sqrt(v . v), or (0, 0, 0) when v . v is not above 0.
TEST(ProcEval, NormalizeVectorsRunsMatchOneAtATime) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For 1e-30 the sum of squares underflows to 0, so the result is zero; for 3e38 it overflows
    // to infinity, so finite parts divide down to 0. The infinite vector gives inf/inf, a NaN, in
    // its first place.
    const float odd[][3] = {{0, 0, 0},      {-0.0f, 0, 0},     {nan, 1, 2}, {inf, 0, 0},
                            {1e-30f, 0, 0}, {3e38f, 3e38f, 1}, {-1, 2, -3}, {1e-45f, 0, 1e-45f}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, less 2^23, convert to float exactly, and the division puts values in
        // [-128, 128).
        return static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / 65536.0f;
    };
    for (int32_t n = 0; n <= 13; ++n) {
        for (size_t o = 0; o < sizeof odd / sizeof odd[0]; ++o) {
            float v[13 * 3], want[13 * 3];
            for (int32_t i = 0; i < 3 * n; ++i) v[i] = next();
            // The stride of 5 moves the odd vector about within the run: with n 13 and o 3 it
            // lands at 15 % 13 = 2. An empty run must skip this, since it would divide by zero.
            if (n > 0) std::memcpy(v + 3 * ((o * 5) % n), odd[o], sizeof odd[o]);
            for (int32_t i = 0; i < n; ++i) {
                const float* p = v + 3 * i;
                const float sq = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
                const float len = std::sqrt(sq);
                for (int k = 0; k < 3; ++k) want[3 * i + k] = sq > 0 ? p[k] / len : 0.0f;
            }
            normalizeVectors(v, n);
            for (int32_t i = 0; i < 3 * n; ++i) {
                // Bits are compared because a NaN never equals itself and -0 equals 0 as floats.
                uint32_t a, b;
                std::memcpy(&a, &v[i], 4);
                std::memcpy(&b, &want[i], 4);
                EXPECT_EQ(a, b) << "run of " << n << ", value " << i << ", odd vector " << o;
            }
        }
    }
}

TEST(ProcEval, Compositing) {
    const float opaque[8] = {0.2f, 0.3f, 0.4f, 1, 9, 9, 9, 9};
    const float back[8] = {1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    float r[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    colorOverTinted(opaque, back, r);
    EXPECT_EQ(r[0], 0.2f);
    EXPECT_EQ(r[4], -1);  // transmission not written for an opaque front
    const float glass[8] = {0.1f, 0, 0, 0.5f, 1, 0.5f, 0, 0};
    colorOverTinted(glass, back, r);
    EXPECT_FLOAT_EQ(r[0], 0.1f + 1 * 1 * 0.5f * 0.5f);
    // Colour word 1 of the back, 1, is scaled by the front's tint 0.5, by 1 - 0.5 for its opacity
    // and by the back's own 0.5, giving 0.125.
    EXPECT_FLOAT_EQ(r[1], 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(r[3], 0.75f);
    EXPECT_FLOAT_EQ(r[4], 0.5f);
    colorBlendTinted(glass, back, r);
    // One factor of 0.5 fewer than above: 0.6 instead of 0.35.
    EXPECT_FLOAT_EQ(r[0], 0.1f + 1 * 1 * 0.5f);
    EXPECT_FLOAT_EQ(r[3], 0.75f);
}

TEST(ProcEval, ShadowFilters) {
    LightRecord rec{};
    rec.filters = shadowFilterListCreate();
    const float f[4] = {0.5f, 0.5f, 0.5f, 0.2f}, g[4] = {1, 0, 0, 0.5f};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(addShadowFilter(&rec, f, 1), 0u);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(addShadowFilter(&rec, g, 1), 0u);
    // Equal filters added in a row share one entry and raise its repeat count, so eleven calls
    // leave two entries.
    ASSERT_EQ(rec.filters->count, 2);
    EXPECT_EQ(rec.filters->entries[0].repeat, 2);
    EXPECT_EQ(rec.filters->entries[1].repeat, 9);
    for (int i = 0; i < 9; ++i) {
        float h[4] = {static_cast<float>(i), 0, 0, 0};
        ASSERT_EQ(addShadowFilter(&rec, h, 1), 0u);  // grows past the first two entries
    }
    EXPECT_EQ(rec.filters->count, 11);
    LightArray* a = lightArrayCreate(1);
    a->records[0] = rec;
    a->count = 1;
    EXPECT_EQ(anyShadowFilters(a), 1);
    clearShadowFilters(a);
    EXPECT_EQ(anyShadowFilters(a), 0);
    EXPECT_EQ(anyShadowFilters(nullptr), 0);
    a->records[0].instance = nullptr;
    a->obj.destroy(&a->obj);  // releases the filter list
}

TEST(ProcEval, FailedInstancesAreNotPrepared) {
    test::ProcEnv env;
    ProcInstance* p = procNewInstance(&env.view);
    ASSERT_EQ(procCreateByName(env.ctx, "flat", p), 0u);
    p->stateFlags |= kProcFailed;
    EXPECT_EQ(initShadTree(p, nullptr, 0), rsLinkFailure);
    // Plain assignment also clears the failed bit set above, which would otherwise still refuse
    // the call.
    p->stateFlags = kProcPrepared;
    EXPECT_EQ(initShadTree(p, nullptr, 0), 0u);
    p->obj.destroy(&p->obj);
}

}  // namespace
}  // namespace vlr
