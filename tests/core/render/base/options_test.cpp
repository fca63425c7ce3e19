/*
 * Checks the parsing of option text, from splitting it into words to storing typed values through
 * a table of descriptors. A word of the form key=value is matched against the table, and the type
 * code there selects the value parser that writes to the destination. The tests fix what happens
 * to missing, malformed and oversized values. The last one feeds pseudo-random text to the whole
 * range of types and watches guard bytes after each destination.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/render/options.h"

namespace vlr {
namespace {

// Quotes around a whole word are removed, but those after key= stay for the value parser to
// handle. An unclosed quote runs to the end of the text.
TEST(SplitWords, QuotesSeparatorsAndTheWordLimit) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } kCases[] = {
        {"  a b\tc ", {"a", "b", "c"}},
        {"name=\"two words\" x=1", {"name=\"two words\"", "x=1"}},
        {"\"quoted word\" next", {"quoted word", "next"}},
        {"\"unclosed rest of it", {"unclosed rest of it"}},
        {"k=\"open quote runs on", {"k=\"open quote runs on"}},
        {"", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // splitWords needs writable text, and the word pointers are used while this copy is still
        // alive.
        std::string copy = c.text;
        // One extra entry holds the null pointer that ends the list.
        char* words[kMaxWords + 1];
        int n = -1;
        splitWords(copy.data(), 0, " \t", &n, words);
        ASSERT_EQ(n, static_cast<int>(c.words.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(words[i], c.words[i]);
        EXPECT_EQ(words[n], nullptr);
    }
    std::string many;
    // Forty words exceed the limit of 32. The last eight are dropped and the call still reports
    // success.
    for (int i = 0; i < 40; ++i) many += "w" + std::to_string(i) + " ";
    char* words[kMaxWords + 1];
    int n = 0;
    EXPECT_EQ(splitWords(many.data(), 0, " ", &n, words), 0);
    EXPECT_EQ(n, 32);
    EXPECT_STREQ(words[31], "w31");
    std::string two = "a b";
    EXPECT_NE(splitWords(two.data(), 3, " ", &n, words), 0) << "fewer than the minimum";
}

TEST(ParseOptions, StoresKnownKeysOnly) {
    int32_t flags = -1;
    // A row with a null key ends the table. rayTreeDepth has no row, so it is skipped without an
    // error.
    const OptionDesc desc[] = {{"flags", &flags, optInt, 1, 0}, {nullptr, nullptr, 0, 0, 0}};
    EXPECT_EQ(parseOptions(desc, "flags=3 rayTreeDepth=4"), 0u);
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(parseOptions(desc, nullptr), 0u);
    EXPECT_EQ(parseOptions(desc, ""), 0u);
    EXPECT_EQ(flags, 3);
    // A word without "=" has no value: it is skipped, nothing is read past it.
    EXPECT_EQ(parseOptions(desc, "flags flags=9x"), 0u);
    EXPECT_EQ(flags, 9);
    EXPECT_EQ(parseOptions(desc, "flags="), 0u);
    EXPECT_EQ(flags, 0) << "an empty value stores 0";
}

TEST(ParseOptions, StringsAreBoundedAndUnquoted) {
    char name[8] = "";
    char none[4] = "ab";
    const OptionDesc desc[] = {{"name", name, optString, 1, sizeof name},
                               {"none", none, optString, 1, 0},
                               {nullptr, nullptr, 0, 0, 0}};
    EXPECT_EQ(parseOptions(desc, "name=\"a b\" none=xyz"), 0u);
    EXPECT_STREQ(name, "a b");
    EXPECT_STREQ(none, "ab") << "capacity 0 stores nothing";
    // A capacity of 8 leaves room for seven characters and the terminator, which cuts the name to
    // "averyve".
    EXPECT_EQ(parseOptions(desc, "name=averyveryverylongname"), 0u);
    EXPECT_STREQ(name, "averyve");
    char out[4];
    // A lone quote opens a string with nothing in it, so the result is empty.
    EXPECT_EQ(parseQuotedString("\"", out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}

TEST(ValueParsers, GroupsFillDefaults) {
    uint8_t bytes[4];
    // 0.5 * 255 is 127.5 and is truncated to 127. Missing bytes become 0.
    parseColorBytes("1,0.5", bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{255, 127, 0, 0}));
    int16_t shorts[4];
    // Here 1.0 is stored as 1024, so 0.5 gives 512, and missing components default to 1.0 rather
    // than 0.
    parseColorShorts("0.5", shorts);
    EXPECT_EQ(std::vector<int>(shorts, shorts + 4), (std::vector<int>{512, 1024, 1024, 1024}));
    float c8[8];
    // With no second colour at all, the first is repeated. Once the second has begun, as in the
    // next call, its missing components become 1 instead.
    parseColor4List("1,0,0,1", c8);
    EXPECT_EQ(std::vector<float>(c8, c8 + 8), (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1}));
    parseColor4List("1,0,0,1,0,1", c8);
    EXPECT_EQ(std::vector<float>(c8, c8 + 8), (std::vector<float>{1, 0, 0, 1, 0, 1, 1, 1}));
    float c4[4];
    // The unreadable x keeps the default of 1 for its place, and parsing goes on with the next
    // component.
    parseColor4("0.25,x,0.5", c4);
    EXPECT_EQ(std::vector<float>(c4, c4 + 4), (std::vector<float>{0.25f, 1, 0.5f, 1}));
    int32_t fixed;
    // Fixed values carry 16 fraction bits: -1.5 * 65536 = -98304.
    parseFixedValue("-1.5", &fixed);
    EXPECT_EQ(fixed, -98304);
    parseFixedValue("1e30", &fixed);
    EXPECT_EQ(fixed, INT32_MAX) << "saturates instead of overflowing";
    int32_t fl[3];
    // The empty middle item still takes up its place and gives 0.
    parseFixedList("0.5,,2", fl);
    EXPECT_EQ(std::vector<int32_t>(fl, fl + 3), (std::vector<int32_t>{32768, 0, 131072}));
    int32_t il[2];
    parseIntList("7", il);
    EXPECT_EQ(il[0], 7);
    EXPECT_EQ(il[1], 0);
    float v2[2];
    parseVector2("3,4,5", v2);
    EXPECT_EQ(v2[1], 4.0f);
}

TEST(ValueParsers, ArrayCodesFillAllThirtyTwo) {
    float vecs[32][3];
    // This code fills 32 vectors from a single triple, so the destination must have room for them
    // all.
    parseValue(29, "1,2,3", vecs, 0);
    for (auto& v : vecs) EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 3}));
    int32_t pairs[32][2];
    parseValue(35, "4,5", pairs, 0);
    EXPECT_EQ(pairs[31][0], 4);
    EXPECT_EQ(pairs[31][1], 5);
    int32_t untouched = 77;
    // Codes 17 and 40 store nothing, which leaves the destination as it was.
    parseValue(17, "5", &untouched, 0);
    parseValue(40, "5", &untouched, 0);
    EXPECT_EQ(untouched, 77);
}

TEST(ValueParsers, MatrixStartsAsIdentity) {
    float m[9];
    parseMatrix("2,x,3", m, 3, 3);
    // Row 0 read as 2, (kept), 3: element (i, j) at i + j * n.
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[6], 3.0f);
    EXPECT_EQ(m[4], 1.0f);
    EXPECT_EQ(m[8], 1.0f);
}

TEST(ValueParsers, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";
    float f = 0;
    parseFloatValue("2.5", &f);
    // The locale is put back before the check, so later tests run under the one they expect. Under
    // a comma locale a plain strtod would stop at the point and give 2.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(f, 2.5f);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ParseOptions, AnyTextStaysInsideItsDestinations) {
    // Every type at once, each destination followed by a guard.
    struct Slot {
        uint8_t bytes[32 * 32];
        uint8_t guard[16];
    };
    // One slot more than the 35 types lets the type code serve as the index; slot 0 has no
    // descriptor.
    std::vector<Slot> slots(36);
    std::vector<OptionDesc> desc;
    std::vector<std::string> names;
    // The names are completed before the next loop takes their c_str pointers. Growing the vector
    // afterwards could move the strings and leave those pointers dangling.
    for (int type = 1; type <= 35; ++type) names.push_back("k" + std::to_string(type));
    for (int type = 1; type <= 35; ++type)
        desc.push_back({names[type - 1].c_str(), slots[type].bytes, static_cast<int16_t>(type), 1,
                        type == optString ? 24u : 0u});
    desc.push_back({nullptr, nullptr, 0, 0, 0});
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    uint32_t seed = 99;
    const char alphabet[] = "k1234567890=,.-+e \t\"x";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int len = static_cast<int>(seed % 300);
        for (int i = 0; i < len; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte picks the character, as the low bits of such a generator repeat
            // quickly. Subtracting 1 leaves out the terminator of the alphabet string.
            text += alphabet[(seed >> 24) % (sizeof alphabet - 1)];
        }
        for (auto& s : slots) std::memset(s.guard, 0xAB, sizeof s.guard);
        ASSERT_EQ(parseOptions(desc.data(), text.c_str()), 0u);
        for (auto& s : slots)
            for (uint8_t g : s.guard) ASSERT_EQ(g, 0xAB) << text;
        // String values stay within their 24 bytes.
        ASSERT_LT(std::strlen(reinterpret_cast<char*>(slots[optString].bytes)), 24u);
    }
}

}  // namespace
}  // namespace vlr
