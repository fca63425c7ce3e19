// Highlight powers, the constant-colour shade, the procedure check and the
// context's user-procedure chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/base/context_internal.h"
#include "core/render/procs/user_procs.h"
#include "core/render/shading_utils.h"
#include "procs_fixture.h"

namespace vlr::test {
namespace {

TEST(SpecularPower, ExponentThresholdAndScale) {
    // Values are powers of two or small fractions whose squares are exact in
    // float, so the expectation is the formula itself, not a tolerance.
    const struct {
        const char* what;
        // Exponent, scale, threshold and input value, in the order SpecularState takes them, then
        // the exact result. A value equal to the threshold counts as below it and gives 0.
        float e, k, t, v, expected;
    } kCases[] = {
        {"e 0.32: p 3, v^8", 0.32f, 1.0f, 0.0f, 0.5f, 1.0f / 256},
        {"e 0.3 rounds to p 3", 0.3f, 1.0f, 0.0f, 0.5f, 1.0f / 256},
        {"e 0.7: the 0.005 keeps p at 7", 0.7f, 1.0f, 0.0f, 0.5f, std::ldexp(1.0f, -128)},
        {"e 0.1: squared once", 0.1f, 1.0f, 0.0f, 0.75f, 0.5625f},
        {"e 0.2: squared twice", 0.2f, 1.0f, 0.0f, 0.75f, 0.31640625f},
        {"e 0: p 0 leaves v, times k", 0.0f, 3.0f, 0.0f, 0.75f, 2.25f},
        {"e 0.09: 0.905 truncates to 0", 0.09f, 1.0f, 0.0f, 0.75f, 0.75f},
        {"negative e squares nothing", -0.2f, 1.0f, 0.0f, 0.75f, 0.75f},
        {"scale applies after the power", 0.1f, 0.5f, 0.0f, 0.5f, 0.125f},
        {"v at the threshold gives 0", 0.1f, 1.0f, 0.5f, 0.5f, 0.0f},
        {"v below the threshold gives 0", 0.0f, 2.0f, 0.5f, 0.25f, 0.0f},
        {"v just above the threshold", 0.0f, 2.0f, 0.5f, 0.5000001f, 1.0000002f},
        {"negative v under threshold 0", 0.1f, 1.0f, 0.0f, -0.5f, 0.0f},
        {"huge e: a value below 1 vanishes", 1e30f, 1.0f, 0.0f, 0.999f, 0.0f},
        {"huge e: 1 stays 1", 1e30f, 2.0f, 0.0f, 1.0f, 2.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The third value lies past the count of 2 passed below, so it must keep its -1.
        float v[3] = {c.v, c.v, -1.0f};
        SpecularState s = {c.e, c.k, c.t, v};
        specularPower(&s, 2);
        EXPECT_EQ(v[0], c.expected);
        EXPECT_EQ(v[1], c.expected);
        EXPECT_EQ(v[2], -1.0f) << "only n values are touched";
    }
}

TEST(SpecularPower, MixedRunAgainstAPlainFormula) {
    float v[32];
    for (int i = 0; i < 32; ++i) v[i] = static_cast<float>(i) / 32.0f;
    float want[32];
    for (int i = 0; i < 32; ++i) {
        // An exponent of 0.2 means two squarings, hence the fourth power. The threshold falls
        // between entries: i = 9 is 0.28125 and gives 0, while i = 10 is 0.3125 and gives 0.8 *
        // 0.3125^4, about 0.00763.
        float x = v[i];
        want[i] =
            0.3f >= x ? 0.0f : 0.8f * static_cast<float>(std::pow(static_cast<double>(x), 4.0));
    }
    SpecularState s = {0.2f, 0.8f, 0.3f, v};
    specularPower(&s, 32);
    // 0.8 has no exact float form and the expected power is taken in double, so this comparison
    // allows a few units in the last place, unlike the table above.
    for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
}

TEST(ConstantColourShade, OpaqueAndTranslucentLayouts) {
    const struct {
        const char* what;
        float opacity;
        float expected[8];
    } kCases[] = {
        {"opaque: words 4-7 untouched", 1.0f, {0.25f, 0.5f, 0.75f, 1.0f, -7, -7, -7, -7}},
        {"above 1 counts as opaque", 1.5f, {0.25f, 0.5f, 0.75f, 1.0f, -7, -7, -7, -7}},
        {"translucent: colour, opacity, colour",
         0.4f,
         {0.25f, 0.5f, 0.75f, 0.4f, 0.25f, 0.5f, 0.75f, -7}},
        {"clear", 0.0f, {0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, -7}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The fourth colour word, 0.125, is a marker: it appears in no expected output, since word
        // 3 comes from the separate opacity, or is 1 when that opacity is 1 or more.
        ConstantColour colour = {{0.25f, 0.5f, 0.75f, 0.125f}, c.opacity};
        ProcInstance p{};
        p.privateData = &colour;
        // There is room for four entries but only three are shaded. The -7 fill reveals any write
        // to a word that a layout leaves alone, or to the fourth entry.
        std::vector<float> out(8 * 4, -7.0f);
        EXPECT_EQ(constantColourShade(&p, nullptr, out.data(), 3), 0u);
        for (int i = 0; i < 3; ++i)
            for (int w = 0; w < 8; ++w)
                EXPECT_EQ(out[8 * i + w], c.expected[w]) << "entry " << i << " word " << w;
        for (int w = 0; w < 8; ++w) EXPECT_EQ(out[24 + w], -7.0f) << "entry 3 is beyond n";
    }
}

// A need is allowed when its bit is also in the mask passed to the check. 0x2200 lies wholly
// inside 0x2a00, while 0x2201 adds bit 0, which does not. The result type is compared first, so a
// procedure wrong on both counts reports the type mismatch.
TEST(VfyShadeTree, ResultTypeThenVariables) {
    const struct {
        const char* what;
        uint32_t mask;
        uint16_t type;
        RenderStatus rc;
    } kCases[] = {
        {"within the allowed set", 0x2200, kResultNone, 0u},
        {"no needs at all", 0, kResultNone, 0u},
        {"a variable outside", 0x2201, kResultNone, rsInfoMissing},
        {"another result type", 0x2200, kResultColourArray, rsReturnTypeMismatch},
        {"both wrong: the type is named", 0x10000, kResultFloatArray, rsReturnTypeMismatch},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ProcInstance p{};
        p.requirementMask = c.mask;
        p.resultType = c.type;
        EXPECT_EQ(vfyShadeTree(&p, 0x2a00, kResultNone), c.rc);
    }
}

// Pushes a record named `name` on the front of the context's chain.
void pushUserProc(RenderContext* ctx, const char* name, uint32_t flags) {
    // The record comes from procAlloc because the chain owns it afterwards and the list or context
    // teardown frees it; a stack or static record would not do here.
    auto* rec = static_cast<UserProcRecord*>(procAlloc(sizeof(UserProcRecord)));
    ASSERT_NE(rec, nullptr);
    std::memset(rec, 0, sizeof *rec);
    // The copy stops one byte short of the field, so the zero left by memset always ends the name,
    // even one that had to be cut.
    std::strncpy(rec->name, name, sizeof rec->name - 1);
    rec->flags = flags;
    rec->next = ctx->userProcs;
    ctx->userProcs = rec;
}

TEST(UserProcs, EmptyChain) {
    ProcEnv env;
    // Any non-null address serves here: it is never read through, and only shows that a failed
    // search sets the output to null.
    auto* sentinel = reinterpret_cast<UserProcRecord*>(&env);
    UserProcRecord* out = sentinel;
    EXPECT_EQ(findUserProc(env.ctx, "wood", &out), rsNullDescriptor);
    EXPECT_EQ(out, nullptr);
    const int64_t before = getBytesCurrent();
    freeUserProcList(env.ctx);
    EXPECT_EQ(getBytesCurrent(), before);
}

TEST(UserProcs, ExactByteWiseNames) {
    ProcEnv env;
    // Taken after the context exists, so the balance at the end concerns the records alone.
    const int64_t before = getBytesCurrent();
    // Searched front to back: "first" below is the front record.
    pushUserProc(env.ctx, "Wood", 3);
    pushUserProc(env.ctx, "wood", 2);
    // The hex escape stops at e9 because the o after it is not a hex digit.
    pushUserProc(env.ctx, "w\xe9od", 4);
    pushUserProc(env.ctx, "wood", 1);  // shadows the earlier "wood"
    const std::string longName(63, 'x');
    pushUserProc(env.ctx, longName.c_str(), 5);
    const struct {
        const char* what;
        std::string name;
        // 0 stands for a miss, so each record pushed above needs flags other than 0. The flags
        // also tell the two records named wood apart: the one pushed last has 1 and is met first.
        uint32_t flags;  // 0: not found
    } kCases[] = {
        {"first of two equal names", "wood", 1},
        {"case differs", "Wood", 3},
        {"all capitals match nothing", "WOOD", 0},
        {"a prefix matches nothing", "woo", 0},
        {"a longer name matches nothing", "woods", 0},
        {"a byte above 127", "w\xe9od", 4},
        {"the same byte in the other case", "w\xc9od", 0},
        {"empty", "", 0},
        {"63 bytes", longName, 5},
        {"64 bytes", longName + "x", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        UserProcRecord* out = nullptr;
        const RenderStatus rc = findUserProc(env.ctx, c.name.c_str(), &out);
        if (c.flags == 0) {
            EXPECT_EQ(rc, rsNullDescriptor);
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(rc, 0u);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->flags, c.flags);
        }
    }
    EXPECT_GT(getBytesCurrent(), before);
    freeUserProcList(env.ctx);
    EXPECT_EQ(env.ctx->userProcs, nullptr) << "the chain is detached";
    EXPECT_EQ(getBytesCurrent(), before) << "every record is freed";
    UserProcRecord* out = nullptr;
    // Searching again after the free shows that the context no longer points at released records.
    EXPECT_EQ(findUserProc(env.ctx, "wood", &out), rsNullDescriptor);
}

TEST(UserProcs, DestroyingTheContextFreesTheChain) {
    // Measured before the context is created, so the final comparison covers the context's own
    // memory as well as both records.
    const int64_t before = getBytesCurrent();
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    EXPECT_EQ(ctx->userProcs, nullptr);
    pushUserProc(ctx, "a", 1);
    pushUserProc(ctx, "b", 2);
    destroyRenderContext(ctx);
    EXPECT_EQ(getBytesCurrent(), before);
}

}  // namespace
}  // namespace vlr::test
