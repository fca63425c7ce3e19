/*
 * Covers the small helpers: the random step, fixed-point and modulo arithmetic, name comparison,
 * the timer, version records and the stubbed entry points. Most checks are independent, but the
 * timer test needs a process in which no timer has been initialised yet, and the version test
 * reuses one record so that each call must overwrite the last.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/render/stubs.h"
#include "core/render/util.h"

namespace vlr {
namespace {

TEST(Random, DivisionFreeStepMatchesTheFormula) {
    uint16_t s = 65535;
    EXPECT_EQ(nextRandom(&s), 0);
    s = 0;
    EXPECT_EQ(nextRandom(&s), (397u * 65535u) % 65537u);
    // Tries every 16-bit state, with a 32-bit counter so that the loop can end. A remainder modulo
    // 65537 can be 65536, which the 16-bit result cuts to 0.
    for (uint32_t state = 0; state <= 65535; ++state) {
        uint16_t st = static_cast<uint16_t>(state);
        const uint32_t want = (397u * (65535u - state)) % 65537u;
        ASSERT_EQ(nextRandom(&st), static_cast<uint16_t>(want & 0xFFFF)) << state;
    }
    // The sequence from the context's start state is fixed.
    uint16_t ctx = 0;
    // The seed becomes the state unchanged: 397 * 63120 mod 65537 gives 23506 as the first value.
    seedRandom(&ctx, 2415);
    const uint16_t first = nextRandom(&ctx);
    EXPECT_EQ(first, (397u * (65535u - 2415u)) % 65537u);
    EXPECT_EQ(nextRandom(&ctx), (397u * (65535u - first)) % 65537u);
}

TEST(SmallUtils, ModFixAndNames) {
    const struct {
        int32_t a, b, want;
    } kMods[] = {{17, 5, 2}, {100, 7, 2}, {0, 3, 0}, {40, 5, 0}, {44, 5, 4}, {1000000, 3, 1}};
    for (const auto& m : kMods) EXPECT_EQ(fastMod(m.a, m.b), m.want) << m.a << " mod " << m.b;
    EXPECT_EQ(mulFix1616(0x18000, 0x20000), 0x30000);
    // The exact product is -98305.5 units; a plain arithmetic shift would round down to -98306 and
    // fail here.
    EXPECT_EQ(mulFix1616(-0x18000, 0x10001), -98305);
    EXPECT_EQ(nameCmp("Texture.TGA", "texture.tga"), 0);
    // The result tells equal from different and gives no order: both directions return 1.
    EXPECT_EQ(nameCmp("abc", "abcd"), 1);
    EXPECT_EQ(nameCmp("abcd", "abc"), 1);
    // These two characters differ by 0x20, just as upper and lower case letters do, so a careless
    // fold would match them.
    EXPECT_EQ(nameCmp("[", "{"), 1) << "only A-Z fold";
}

TEST(Timer, SilentUntilInitialised) {
    testing::internal::CaptureStdout();
    timerReport("Table Cache");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    timerInit("stdout");
    testing::internal::CaptureStdout();
    timerReport("Table Cache");
    timerReport(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    timerInit(nullptr);
    EXPECT_NE(out.find(" secs: "), std::string::npos);
    EXPECT_NE(out.find(" curr, "), std::string::npos);
    EXPECT_NE(out.find(" high,  Table Cache\n"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_GE(timerTicks(), 0);
    const int64_t t0 = timerTicks();
    busyWait(2);
    EXPECT_GE(timerTicks() - t0, 2);
    // A negative wait must return rather than spin.
    busyWait(-5);
    const std::string tt = timeText();
    EXPECT_EQ(tt.size(), 21u);
    EXPECT_EQ(tt.back(), '\n');
}

TEST(Versions, LibraryAndStubRecords) {
    VersionRecord v;
    getSystemVersion(&v);
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 7);
    EXPECT_EQ(v.patch, 2);
    EXPECT_STREQ(v.name, "");
    PxlScanLnVerS(&v);
    EXPECT_EQ(v.major, 65535);
    EXPECT_STREQ(v.date, "00/00/00");
    EXPECT_STREQ(v.name, "Stubbed Out");
    uint8_t bytes[kVersionRecordBytes];
    versionRecordBytes(&v, bytes);
    EXPECT_EQ(bytes[0], 0xFF);
    // The name starts at byte 15 of the packed record; eleven characters are compared, without a
    // terminator.
    EXPECT_EQ(std::memcmp(bytes + 15, "Stubbed Out", 11), 0);
    PxlStubVer(&v);
    EXPECT_EQ(v.major, 2);
}

TEST(Stubs, AnswerStubbedOut) {
    EXPECT_EQ(OGLRenderCreate(), rsStubbedOut);
    EXPECT_EQ(LDRenderCreate(), rsStubbedOut);
    EXPECT_EQ(RTLProc(), rsStubbedOut);
    EXPECT_EQ(PxlTblExtGIFIdentify(nullptr, "x.gif"), 0);
    // The table category 0x80000 combined with code 2.
    EXPECT_EQ(PxlTblExtTIFFSetup(nullptr), 0x80002u);
}

}  // namespace
}  // namespace vlr
