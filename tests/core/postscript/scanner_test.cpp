// The scanner's token forms: names, numbers, strings, hex strings,
// procedures, comments and its limits.
#include "tests/core/postscript/ps_fixture.h"

TEST_F(PsTest, ScannerForms) {
    const Case cases[] = {
        {"/abc%comment\n/def", "/abc /def"},
        {"(a(b)c) (a\\)b) (\\101) (\\1012) (a\\\nb)", "(a(b)c) (a)b) (A) (A2) (ab)"},
        {"(\\n\\r\\t\\b\\f\\\\\\q)", "(\\n\\r\\t\\b\\f\\q)"},
        {"<41 42> <414> <A> <> < 4\n1 >", "(AB) (A@) (\\240) () (A)"},
        {"<4G>", "", psErrSyntaxError},
        {"<41", "", psErrSyntaxError},
        {"123 -2147483648 2147483648 1. .5 1e3 -1.5E-1",
         "123 -2147483648 2.14748e+09 1. 0.5 1000. -0.15"},
        {"{1e . + -. 8#777 -8#7 37#1 2#102 36#zz 1#0 +5 --1}",
         "{ 1e . + -. 511 -8#7 37#1 2#102 1295 0 5 --1 }"},
        {"16#FFFFFFFF 2#1010", "-1 10"},
        {"16#100000000", "", psErrLimitCheck},
        {"/123 //true {//false x}", "/123 true { false x }"},
        {"//nosuch", "", psErrUndefined},
        {"[1 2]", "[ 1 2 ]"},
        {"{1 {2} 3} {}", "{ 1 { 2 } 3 } { }"},
        {"{1", "", psErrSyntaxError},
        {"(abc", "", psErrSyntaxError},
        {"(abc\\", "", psErrSyntaxError},
        {")", "", psErrSyntaxError},
        {">", "", psErrSyntaxError},
        {"}", "", psErrSyntaxError},
        {"1 {2 } 3", "1 { 2 } 3"},
        {"/a/b/c", "/a /b /c"},
        {"/ ", "/"},
        {"\r\n1\t2", "1 2"},
    };
    expectCases(cases);
}

TEST_F(PsTest, ScannerLimits) {
    const std::string n128(128, 'n');
    PsRun r = run("/" + n128 + " length");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.stack, "128");
    fresh();
    r = run("/" + n128 + "n");
    EXPECT_EQ(r.rc, psErrLimitCheck);
    fresh();
    r = run("(" + std::string(65535, 'x') + ") length");
    EXPECT_EQ(r.stack, "65535");
    fresh();
    r = run("(" + std::string(65536, 'x') + ")");
    EXPECT_EQ(r.rc, psErrLimitCheck);
    fresh();
    r = run("<" + std::string(2 * 65536, 'a') + ">");
    EXPECT_EQ(r.rc, psErrLimitCheck);
    fresh();
    r = run(std::string(319, '{') + std::string(319, '}') + " pop 1");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.stack, "1");
    fresh();
    r = run(std::string(321, '{') + std::string(321, '}'));
    EXPECT_EQ(r.rc, psErrLimitCheck);
    EXPECT_EQ(r.stack, "");  // a failed procedure scan leaves nothing behind
    fresh();
    std::string wide = "{";
    for (int i = 0; i < 501; ++i) wide += " 1";
    r = run(wide + "}");
    EXPECT_EQ(r.rc, psErrStackOverflow);
}

TEST_F(PsTest, PackedArrayEncoding) {
    const struct {
        int32_t v;
        int32_t size;
    } ints[] = {{-32, 2}, {223, 2}, {-33, 5}, {224, 5}};
    uint8_t buf[8];
    for (const auto& c : ints) {
        const PsObject o = psMakeInt(c.v);
        EXPECT_EQ(psPackObject(&o, buf), c.size) << c.v;
        PsObject back;
        EXPECT_EQ(psUnpackObject(&back, buf), c.size);
        EXPECT_EQ(back.type, psTypeInteger);
        EXPECT_EQ(psIntValue(&back), c.v);
    }
    // {1 (x) /add} takes 2 + 7 + 5 bytes, allocated as 16.
    const uint32_t before = gPsVm.used;
    const PsRun r = run("1 (x) /add 3 packedarray");
    EXPECT_EQ(r.stack, "[ 1 (x) /add ]");
    EXPECT_EQ(gPsVm.used - before, 4u + 16u);  // the string (x) takes 4
}

// Found by the fuzzer: a string scan that failed left its bytes above the
// VM top, and the next dictionary took them for full slots (its probe never
// ended). New VM must be zero after a failed scan.
TEST_F(PsTest, FailedScanLeavesFreshVmZero) {
    const PsRun bad = run("(" + std::string(400, '\xFF'));
    EXPECT_EQ(bad.rc, psErrSyntaxError);
    const PsRun bad2 = run("<" + std::string(300, 'f') + "x");
    EXPECT_EQ(bad2.rc, psErrSyntaxError);
    const PsRun r = run("3 dict dup /a 1 put length 5 array 0 get");
    EXPECT_EQ(r.stack, "1 -nulltype-");
}
