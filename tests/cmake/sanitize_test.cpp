// The sanitizer build stops a program on float-to-integer overflow (a NaN
// colour or a huge coordinate from a hostile file cast to an integer),
// which GCC leaves out of its default undefined-behaviour set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// volatile: the conversions must happen at run time, not be folded.
int32_t toInt(double v) {
    volatile double x = v;
    return static_cast<int32_t>(x);
}

uint8_t toByte(float v) {
    volatile float x = v;
    return static_cast<uint8_t>(x);
}

TEST(SanitizerBuild, StopsOnFloatToIntegerOverflow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(toInt(-2147483648.0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toByte(255.5f), 255);
    const struct {
        const char* what;
        double value;
    } kCases[] = {{"NaN", std::nan("")}, {"above", 2147483648.0}, {"infinity", -INFINITY}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(toInt(c.value), "outside the range of representable values");
    }
    EXPECT_DEATH(toByte(256.0f), "outside the range of representable values");
}

}  // namespace
