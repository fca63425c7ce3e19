#include <gtest/gtest.h>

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
    EXPECT_FLOAT_EQ(r[1], 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(r[3], 0.75f);
    EXPECT_FLOAT_EQ(r[4], 0.5f);
    colorBlendTinted(glass, back, r);
    EXPECT_FLOAT_EQ(r[0], 0.1f + 1 * 1 * 0.5f);
    EXPECT_FLOAT_EQ(r[3], 0.75f);
}

TEST(ProcEval, ShadowFilters) {
    LightRecord rec{};
    rec.filters = shadowFilterListCreate();
    const float f[4] = {0.5f, 0.5f, 0.5f, 0.2f}, g[4] = {1, 0, 0, 0.5f};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(addShadowFilter(&rec, f, 1), 0u);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(addShadowFilter(&rec, g, 1), 0u);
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
    p->stateFlags = kProcPrepared;
    EXPECT_EQ(initShadTree(p, nullptr, 0), 0u);
    p->obj.destroy(&p->obj);
}

}  // namespace
}  // namespace vlr
