/*
 * Checks the scanner on plain strings through strScanText, on a file through strmScanf, and its
 * number conversion directly through strToDouble and strPow10. A scan returns how many fields it
 * stored, 0 when the text does not match, and an end code when the input runs out first: -1 for a
 * string, -156 for a stream. Where the rules differ from the C library, as with octal, sets and
 * range errors, the expected values here are the definition.
 */
#include "core/base/io/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <string>

#include "core/base/io/stream.h"
#include "tests/core/base/io/iotest.h"

// A width limits the digits taken, so "%3d" reads 123 from 12345. A wrong letter gives 0, but a
// lone "-" gives -1, because the text ends before a digit comes.
TEST(Scan, Integers) {
    const struct {
        const char* text;
        const char* format;
        int32_t rc;
        int32_t value;
    } kCases[] = {
        {"  -12", "%hd", 1, -12}, {"0x1F", "%i", 1, 31},
        {"017", "%i", 1, 17},  // a leading zero does not select octal
        {"17", "%o", 1, 15},      {"ff", "%x", 1, 255},
        {"0Xff", "%X", 1, 255},   {"+42z", "%d", 1, 42},
        {"12345", "%3d", 1, 123}, {"x12", "%d", 0, 0},
        {"", "%d", -1, 0},        {"-", "%d", -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        int16_t h = 0;
        // The h forms store 16 bits and need a 16-bit target. With -12 written into the low half
        // of a zeroed 32-bit variable, the test would read 65524.
        bool half = std::string(c.format).find('h') != std::string::npos;
        int32_t rc = half ? strScanText(c.text, c.format, &h) : strScanText(c.text, c.format, &v);
        EXPECT_EQ(rc, c.rc);
        if (c.rc == 1) {
            EXPECT_EQ(half ? h : v, c.value);
        }
    }
}

TEST(Scan, FloatsUseTheProgramsOwnConversionInAnyLocale) {
    // A locale with a decimal comma must not change what files mean.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    float f = 0;
    double d = 0;
    EXPECT_EQ(strScanText("1.5e3", "%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 1500.0f);
    EXPECT_EQ(strScanText("1.5e3", "%lf", &d), 1);
    EXPECT_DOUBLE_EQ(d, 1500.0);
    EXPECT_EQ(strScanText("-.5", "%g", &f), 1);
    EXPECT_FLOAT_EQ(f, -0.5f);
    // An exponent without a digit before it is no number, so nothing is converted.
    EXPECT_EQ(strScanText("e5", "%g", &f), 0);
    // setlocale returns null when the German locale is not installed. The checks above then ran in
    // the locale already set, and there is nothing to put back.
    if (old) std::setlocale(LC_NUMERIC, "C");
}

TEST(Scan, StringsCharactersAndSets) {
    std::string big(1500, 'a');
    static char buf[2048];
    // A string field stops after 1024 characters even without a width, so its target needs 1025
    // bytes.
    EXPECT_EQ(strScanText(big.c_str(), "%s", buf), 1);
    EXPECT_EQ(std::string(buf).size(), 1024u);

    char five[6] = "#####";
    // %5c skips no blanks and writes no terminator: it takes the first five characters as they
    // are. The sixth byte is still the zero of the initialiser.
    EXPECT_EQ(strScanText(" a b c", "%5c", five), 1);
    EXPECT_EQ(std::string(five, 5), " a b ");
    EXPECT_EQ(five[5], 0);  // untouched terminator of our own buffer

    EXPECT_EQ(strScanText("cab-d", "%[abc]", buf), 1);
    EXPECT_STREQ(buf, "cab");
    EXPECT_EQ(strScanText("b", "%[a-c]", buf), 0);  // no ranges: the set is 'a', '-', 'c'
    // A bracket right after the opening one is a member of the set and does not close it.
    EXPECT_EQ(strScanText("]x", "%[]]", buf), 1);
    EXPECT_STREQ(buf, "]");
    EXPECT_EQ(strScanText("ab\ncd", "%[^\n]", buf), 1);
    EXPECT_STREQ(buf, "ab");
    int32_t n = 0;
    // %n stores the characters used so far, here "100%" and the blank, which makes 5. It does not
    // count as a converted field, so the result is 0.
    EXPECT_EQ(strScanText("100% 7", "100%% %n", &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(strScanText("", "\nName %s", buf), -1);
}

TEST(Scan, StrToDouble) {
    char* end = nullptr;
    const char* t = " +3.25e-2";
    EXPECT_DOUBLE_EQ(strToDouble(t, &end), 0.0325);
    // The end pointer is just past the last character used: blank, sign, "3.25" and "e-2" make 9.
    EXPECT_EQ(end, t + 9);
    const char* letters = "abc";
    EXPECT_EQ(strToDouble(letters, &end), 0.0);
    // With no digits at all the end pointer goes back to the start, which is how a caller tells a
    // failed conversion from a real zero.
    EXPECT_EQ(end, letters);
    // errno is cleared before each range check, so that the 34 is known to come from the call that
    // follows. Too large an exponent gives 8e18 with the sign of the number, and too small a one
    // gives 0.
    errno = 0;
    EXPECT_EQ(strToDouble("1e99999999999", nullptr), 8e18);
    EXPECT_EQ(errno, 34);
    errno = 0;
    EXPECT_EQ(strToDouble("-1e-99999999999", nullptr), 0.0);
    EXPECT_EQ(errno, 34);
    // An exponent beyond 64 bits is read to its end without overflowing.
    const char* longExp = "2e-12345678901234567890123456789x";
    errno = 0;
    EXPECT_EQ(strToDouble(longExp, &end), 0.0);
    EXPECT_EQ(errno, 34);
    // "2e-" and 29 digits make 32 characters, so the end pointer stands on the x although the
    // exponent was out of range.
    EXPECT_EQ(end, longExp + 32);
    errno = 0;
    EXPECT_EQ(strToDouble("-3e98765432109876543210", nullptr), -8e18);
    EXPECT_EQ(errno, 34);
    // A huge exponent that fits the integer ends quickly, at infinity.
    EXPECT_TRUE(std::isinf(strToDouble("1e2000000000", nullptr)));
    EXPECT_EQ(strPow10(0), 1.0);
    EXPECT_EQ(strPow10(3), 1000.0);
}

TEST(Scan, StreamScanReportsEndOfFile) {
    std::string path = ioTempPath("scan.txt");
    ioWriteFile(path, "\nFaces 12");
    FileStream* s = nullptr;
    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    int32_t n = 0;
    EXPECT_EQ(strmScanf(s, "\nFaces %ld", &n), 1);
    EXPECT_EQ(n, 12);
    // The first scan used up the whole file, so the second finds no input for its field and
    // reports the stream's end code.
    EXPECT_EQ(strmScanf(s, "\nFaces %ld", &n), -156);
    strmClose(s);
}
