// The VRML reader's parts: keyword hash, chunked arrays, input source,
// lexer, and the parser with its node records, on small hand-written
// documents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/VRML/VRMLLEX.h"
#include "core/VRML/VRMLPARS.h"
#include "core/VRML/carray.h"
#include "core/base/err.h"
#include "core/base/list.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/VRML/vrmldrive.h"

namespace {

// ---- keyword table and hash

TEST(VrmlHash, KeywordsAndDefNames) {
    // The keyword table has to be set up before VRMLKeywords is asked for it.
    ASSERT_EQ(VRMLParseTableInit(), 0);
    const VRMLHashTable* kw = VRMLKeywords();
    const struct {
        const char* text;
        int32_t code;
    } kCases[] = {{"Cone", 20},       {"cone", VRMLTOK_ID},
                  {"Background", 67}, {"background", 155},
                  {"height", 78},     {"string", 1},
                  {"isA", 272},       {"SFTime", 270},
                  {"LOD", 29},        {"ScalarInterpolator", 248},
                  {"DEF", 15},        {"ALL", 19}};
    for (const auto& c : kCases) {
        // Starting from VRMLTOK_ID lets a miss pass whether the lookup leaves the value alone or
        // sets it. Case matters: "Cone" is 20, while "cone" is a plain identifier.
        int32_t v = VRMLTOK_ID;
        VRMLHashLookup(kw, c.text, &v);
        EXPECT_EQ(v, c.code) << c.text;
    }
    // The table is ended by an entry with the value VRMLTOK_ERROR, which is not counted itself.
    // Adding or dropping a keyword changes the number expected below.
    int32_t n = 0;
    while (VRMLKeywordTable[n].value != VRMLTOK_ERROR) ++n;
    EXPECT_EQ(n, 257);
    EXPECT_EQ(VRMLHashString(""), 0);
    // The characters are joined by exclusive or: 0x61 ^ 0x62 is 3.
    EXPECT_EQ(VRMLHashString("ab"), 'a' ^ 'b');

    VRMLHashTable* t = nullptr;
    ASSERT_EQ(VRMLHashCreate(&t), 0);
    ASSERT_EQ(VRMLHashAddOwned(t, "A", 1), 0);
    ASSERT_EQ(VRMLHashAddOwned(t, "A", 2), 0);
    intptr_t v = 99;
    EXPECT_EQ(VRMLHashFind(t, "A", &v), 0);
    EXPECT_EQ(v, 2);  // the later definition hides the earlier
    // Set back to 99 so that the check after the miss shows the output was left untouched.
    v = 99;
    EXPECT_EQ(VRMLHashFind(t, "B", &v), -1);
    EXPECT_EQ(v, 99);
    VRMLHashFree(&t);
    EXPECT_EQ(t, nullptr);
}

// ---- chunked arrays and list sort

TEST(ChunkedArray, BlocksAreReusedAfterRewind) {
    ChunkedArray* a = nullptr;
    // Elements of 4 bytes, 256 to a block. The values appended equal their indexes, so a value
    // read back tells which slot it came from.
    ASSERT_EQ(carrCreate(&a, 4, 256), 0);
    auto blocks = [&] {
        int n = 0;
        for (ChunkedBlock* b = a->first; b; b = b->next) ++n;
        return n;
    };
    for (int32_t i = 0; i < 256; ++i) carrAppend(a, &i);
    EXPECT_EQ(blocks(), 1);
    // Element number 257 no longer fits in the first block and opens the second.
    int32_t x = 256;
    carrAppend(a, &x);
    EXPECT_EQ(blocks(), 2);
    int32_t* first = nullptr;
    EXPECT_EQ(carrGetAt(a, 0, &x), 0);
    EXPECT_EQ(x, 0);
    // Rewinding starts the count again but keeps the blocks: 300 elements fit in the two already
    // there (512 slots), and only 600 need a third.
    carrRewind(a);
    void* slot = nullptr;
    carrAppendSlot(a, &slot);
    // This pointer into the first slot is held while the array grows to 600 elements, to show that
    // growing adds blocks and does not move stored elements.
    first = static_cast<int32_t*>(slot);
    *first = 7;
    for (int32_t i = 1; i < 300; ++i) carrAppend(a, &i);
    EXPECT_EQ(blocks(), 2);
    EXPECT_EQ(a->count, 300);
    for (int32_t i = 300; i < 600; ++i) carrAppend(a, &i);
    EXPECT_EQ(blocks(), 3);
    EXPECT_EQ(*first, 7);  // addresses never move
    EXPECT_EQ(carrGetAt(a, 599, &x), 0);
    EXPECT_EQ(x, 599);
    // Valid indexes run from 0 to count - 1, so 600 and -1 are both refused.
    EXPECT_EQ(carrGetAt(a, 600, &x), -1);
    EXPECT_EQ(carrGetAt(a, -1, &x), -1);

    ChunkedArrayCursor* c = nullptr;
    ASSERT_EQ(carrCursorCreate(a, &c), 0);
    carrRelease(&a);  // the cursor keeps the array alive
    // Stops just before index 255, the last slot of the first block, so that the five reads below
    // cross into the second block and the saved position has to bring the cursor back over that
    // edge.
    for (int32_t i = 0; i < 255; ++i) ASSERT_EQ(carrCursorNext(c, &x), 0);
    intptr_t pos[3];
    carrCursorGetPos(c, pos);
    std::vector<int32_t> once, again;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(carrCursorNext(c, &x), 0);
        once.push_back(x);
    }
    carrCursorSetPos(c, pos);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(carrCursorNext(c, &x), 0);
        again.push_back(x);
    }
    EXPECT_EQ(once, again);
    EXPECT_EQ(once[0], 255);
    EXPECT_EQ(once[1], 256);
    // 255 elements skipped and five read make 260. The second five were the same elements read
    // again, so they do not add to the sum.
    int32_t read = 260;
    while (carrCursorNext(c, &x) == 0) ++read;
    EXPECT_EQ(read, 600);
    carrCursorDestroy(&c);
    EXPECT_EQ(c, nullptr);

    ChunkedArray* empty = nullptr;
    ASSERT_EQ(carrCreate(&empty, 12, 256), 0);
    ASSERT_EQ(carrCursorCreate(empty, &c), 0);
    // There is no element to copy here, so the 4-byte x will do although the array's elements have
    // 12 bytes.
    EXPECT_EQ(carrCursorNext(c, &x), -1);
    carrCursorDestroy(&c);
    carrRelease(&empty);
}

TEST(ChunkedArray, AppendWithoutMemoryKeepsStoredElements) {
    ChunkedArray* a = nullptr;
    // With two elements to a block, the first two appends fill it and the third has to allocate.
    ASSERT_EQ(carrCreate(&a, 4, 2), 0);
    int32_t v = 1;
    carrAppend(a, &v);
    carrAppend(a, &v);
    // Makes the allocation for the second block fail; the call with 0 further down ends the forced
    // failures, before later code allocates.
    memFailAfter(1);
    v = 2;
    carrAppend(a, &v);
    memFailAfter(0);
    // The failure is kept in the array's failed flag, and the count stays at the two elements that
    // were stored. A caller that appends without looking at a result can test the flag at the end.
    EXPECT_EQ(a->failed, 1);
    EXPECT_EQ(a->count, 2);
    carrRelease(&a);
}

struct Item {
    // The link must stay the first member: the comparison and the loop in the test cast a ListNode
    // pointer straight to an Item.
    ListNode link;
    int key, order;
};
int32_t byKey(ListNode* a, ListNode* b) {
    return reinterpret_cast<Item*>(a)->key - reinterpret_cast<Item*>(b)->key;
}

// Items with equal keys come out in the reverse of the order they were added: the three with key 1
// went in as 1, 3, 5 and come out as 5, 3, 1. An ordinary stable sort would fail here.
TEST(ListSort, AscendingAndEqualsReversed) {
    Item items[6] = {{{}, 3, 0}, {{}, 1, 1}, {{}, 2, 2}, {{}, 1, 3}, {{}, 3, 4}, {{}, 1, 5}};
    ListHeader h;
    listInit(&h);
    for (Item& i : items) listAddTail(&h, &i.link);
    listSort(&h, byKey);
    std::vector<std::pair<int, int>> got;
    // The list's end node has a null succ and is no Item, so the loop stops there before anything
    // is cast.
    for (ListNode* n = h.head; n->succ; n = n->succ)
        got.push_back({reinterpret_cast<Item*>(n)->key, reinterpret_cast<Item*>(n)->order});
    std::vector<std::pair<int, int>> want = {{1, 5}, {1, 3}, {1, 1}, {2, 2}, {3, 4}, {3, 0}};
    EXPECT_EQ(got, want);
}

// ---- input source

TEST(VrmlInput, BytesLinesAndOwnership) {
    // Eight bytes. The literal is split after \xff because the b that follows is a hexadecimal
    // digit and would be taken into the escape.
    std::string bytes =
        "a\xff"
        "b\r\nc\r\n";
    FileStream* f = vrmlMemStream(bytes);
    VRMLInputSource* s = nullptr;
    ASSERT_EQ(VRMLInputSourceCreate(&s, f, "u.wrl", "/tmp/u.wrl", 0), 0);
    EXPECT_STREQ(s->url, "u.wrl");
    EXPECT_EQ(s->line, 1u);
    EXPECT_EQ(s->getc(s), 'a');
    // Byte 0xFF comes back as 255, distinct from the -1 that marks the end of the input.
    EXPECT_EQ(s->getc(s), 255);
    EXPECT_EQ(s->getc(s), 'b');
    EXPECT_EQ(s->getc(s), '\r');  // getc replaces nothing
    s->ungetc(s, '\r');
    EXPECT_EQ(s->getc(s), '\r');
    EXPECT_EQ(s->seek(s, 0, 0), 0);
    char buf[8];
    // Unlike getc, read turns each carriage return into a newline, so "\r\n" becomes two newlines
    // and the length stays the same.
    EXPECT_EQ(s->read(s, buf, 7), 0);
    EXPECT_EQ(std::string(buf, 7), std::string("a\xff"
                                               "b\n\nc\n"));
    EXPECT_EQ(s->read(s, buf, 2), errEndOfFile);  // one byte left
    // The short read above failed, yet it used up the last byte: getc is at the end now.
    EXPECT_EQ(s->getc(s), -1);
    // The last argument is the origin: 0 counts from the start and 1 from the current position, as
    // the next test uses them. 3 is no origin.
    EXPECT_EQ(s->seek(s, 0, 3), errBadInput);
    s->destroy(&s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(strmSeek(f, 0, 0), 0);  // still open: the source did not own it
    strmClose(f);
}

TEST(VrmlInput, ReadAheadKeepsOneSequenceOfBytes) {
    std::string bytes;
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each stretch, so a refill
    // that is off by a multiple of 256 shows up as a wrong byte.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    FileStream* f = vrmlMemStream(bytes);
    VRMLInputSource* s = nullptr;
    ASSERT_EQ(VRMLInputSourceCreate(&s, f, "u", "u", 1), 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int32_t c = s->getc(s);
        ASSERT_EQ(c, static_cast<unsigned char>(bytes[i])) << i;
        if (i % 5000 == 1) {  // two bytes put back, also across a refill
            int32_t d = s->getc(s);
            // Put back in reverse order, the later byte first, so that c is read again here and d
            // on the next turn of the loop.
            s->ungetc(s, d);
            s->ungetc(s, c);
            ASSERT_EQ(s->getc(s), c);
        }
    }
    EXPECT_EQ(s->getc(s), -1);
    ASSERT_EQ(s->seek(s, 100, 0), 0);
    EXPECT_EQ(s->getc(s), static_cast<unsigned char>(bytes[100]));
    // The getc after the first seek took byte 100 and left the position at 101; ten further on is
    // 111.
    ASSERT_EQ(s->seek(s, 10, 1), 0);  // relative to what getc has taken, not to the read-ahead
    EXPECT_EQ(s->getc(s), static_cast<unsigned char>(bytes[111]));
    char buf[20000];
    ASSERT_EQ(s->read(s, buf, 20000), 0);  // the buffered bytes first, then the stream
    for (int i = 0; i < 20000; ++i) {
        // Byte 111 has been taken, so the block starts at 112 and ends before 20112, where getc
        // goes on below.
        char want = bytes[112 + static_cast<size_t>(i)];
        ASSERT_EQ(buf[i], want == '\r' ? '\n' : want) << i;
    }
    EXPECT_EQ(s->getc(s), static_cast<unsigned char>(bytes[20112]));
    s->destroy(&s);
}

// ---- lexer

struct Tok {
    // A VRMLTOK code, which decides the members that count: i for a LONG, f for a FLOAT, text for
    // the rest. The others stay zero or empty, so whole tokens can be compared.
    uint32_t kind;
    std::string text;
    int32_t i;
    float f;
};

// Runs the lexer without the parser and returns the tokens up to and including the end token, or
// the first `limit` tokens if the end is not reached. The final line number goes to `line` when it
// is given.
std::vector<Tok> lex(const std::string& text, int32_t* line = nullptr, int limit = 100) {
    (void)VRMLParseTableInit();
    // The stream is opened on this local copy, which outlives the input source destroyed at the
    // end.
    std::string copy = text;
    FileStream* f = vrmlMemStream(copy);
    VRMLInputSource* in = nullptr;
    (void)VRMLInputSourceCreate(&in, f, "t", "t", 1);
    // A zeroed state with just the input, the keywords and the line number is enough for
    // VRMLNextToken; the lexer tests need no node or group set-up.
    VRMLParseState s{};
    s.input = in;
    s.keywords = VRMLKeywords();
    s.line = 1;
    std::vector<Tok> out;
    for (int n = 0; n < limit; ++n) {
        VRMLNextToken(&s, &s.token);
        const auto& t = s.token;
        out.push_back(
            {t.kind, t.kind == VRMLTOK_LONG || t.kind == VRMLTOK_FLOAT ? "" : t.value.text,
             t.kind == VRMLTOK_LONG ? t.value.i : 0, t.kind == VRMLTOK_FLOAT ? t.value.f : 0});
        if (t.kind == VRMLTOK_EOF) break;
    }
    if (line) *line = s.line;
    // The source and the parse state both count lines and must agree at the end, also when a
    // newline was read ahead and put back.
    EXPECT_EQ(static_cast<int32_t>(in->line), s.line);
    in->destroy(&in);
    return out;
}

// Kinds are given as bare codes: 0 is a word, 1 a string, 2 a float, 7 an integer, 13 a character
// that starts nothing. Text that only begins like a number, such as "3e" or "0x", falls back to a
// word. In "1.2.3" the second point ends 1.2 and starts .3. In "../tex/x.jpg" the first point is a
// token alone and the name starts at the second.
TEST(VrmlLexer, TokenTable) {
    const struct {
        const char* what;
        std::string in;
        std::vector<Tok> want;
    } kCases[] = {
        {"hex", "0x1F ", {{7, "", 31, 0}}},
        {"octal", "010 ", {{7, "", 8, 0}}},
        {"exponent", "1e3 ", {{2, "", 0, 1000}}},
        {"minus point", "-.5 ", {{2, "", 0, -0.5f}}},
        {"two floats", "1.2.3 ", {{2, "", 0, 1.2f}, {2, "", 0, 0.3f}}},
        {"3e word", "3e ", {{0, "3e", 0, 0}}},
        {"0x word", "0x ", {{0, "0x", 0, 0}}},
        {"file name", "wood.jpg ", {{1, "wood.jpg", 0, 0}}},
        {"word", "my_part-2 ", {{0, "my_part-2", 0, 0}}},
        {"keyword", "Cone cone ", {{20, "Cone", 0, 0}, {0, "cone", 0, 0}}},
        {"string keyword", "string ", {{1, "string", 0, 0}}},
        {"quote escape", "\"a\\\"b\\c\" ", {{1, "a\"b\\c", 0, 0}}},
        {"punctuation",
         ",)([]{|}~",
         {{273, ",", 0, 0},
          {6, ")", 0, 0},
          {5, "(", 0, 0},
          {11, "[", 0, 0},
          {10, "]", 0, 0},
          {8, "{", 0, 0},
          {3, "|", 0, 0},
          {9, "}", 0, 0},
          {4, "~", 0, 0}}},
        {"comment", "# note\nCube", {{22, "Cube", 0, 0}}},
        {"comment at end", "Cube # no newline", {{22, "Cube", 0, 0}}},
        {"0xFF ends input", "Cube \xff Sphere", {{22, "Cube", 0, 0}}},
        {"lone minus", "- ", {{13, "-", 0, 0}}},
        {"lone point", ". ", {{13, ".", 0, 0}}},
        {"unknown char", "@", {{13, "@", 0, 0}}},
        {"number then bracket", "1]", {{7, "", 1, 0}, {10, "]", 0, 0}}},
        {"negative exponent", "2.5e-2,", {{2, "", 0, 0.025f}, {273, ",", 0, 0}}},
        {"unterminated string", "\"abc", {{1, "abc", 0, 0}}},
        {"name from here", "./tex/x.jpg ", {{1, "./tex/x.jpg", 0, 0}}},
        {"name from above", "../tex/x.jpg ", {{13, ".", 0, 0}, {1, "./tex/x.jpg", 0, 0}}},
        {"rooted name", "/tex/x.jpg ", {{13, "/", 0, 0}, {1, "tex/x.jpg", 0, 0}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<Tok> got = lex(c.in);
        // One more than wanted, for the end token that lex also returns.
        ASSERT_EQ(got.size(), c.want.size() + 1);
        EXPECT_EQ(got.back().kind, static_cast<uint32_t>(VRMLTOK_EOF));
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << i;
            EXPECT_EQ(got[i].text, c.want[i].text) << i;
            EXPECT_EQ(got[i].i, c.want[i].i) << i;
            EXPECT_FLOAT_EQ(got[i].f, c.want[i].f) << i;
        }
    }
}

TEST(VrmlLexer, NumbersConvertAsTheCLibraryDoes) {
    // A fixed seed makes a failure repeatable. It must not be zero: the shifts and exclusive ors
    // below would then yield zero for ever.
    uint64_t seed = 12345;
    auto rnd = [&] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    std::string text;
    std::vector<std::string> numbers;
    for (int i = 0; i < 20000; ++i) {
        // Up to twelve digits, so many of the integers do not fit in 32 bits.
        std::string n = (rnd() % 3 == 0 ? "-" : "") + std::to_string(rnd() % 1000000000000ull);
        int cut = static_cast<int>(rnd() % (n.size() + 1));
        // The point may stand last ("17.") but not first or right after the minus; those forms are
        // in the token table.
        if (rnd() % 4 != 0 && cut > 0 && n[cut - 1] != '-') n.insert(static_cast<size_t>(cut), ".");
        if (rnd() % 10 == 0) n += "e" + std::to_string(static_cast<int>(rnd() % 20) - 10);
        numbers.push_back(n);
        text += n + " ";
    }
    // The limit must exceed the 20000 numbers plus the end token, or the list would be cut short.
    std::vector<Tok> got = lex(text, nullptr, 30000);
    ASSERT_EQ(got.size(), numbers.size() + 1);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string& n = numbers[i];
        // A point or an exponent makes a float, even when the value is whole; everything else must
        // come out as an integer.
        if (n.find_first_of(".eE") == std::string::npos) {
            ASSERT_EQ(got[i].kind, static_cast<uint32_t>(VRMLTOK_LONG)) << n;
            // The cast keeps the low 32 bits of a 64-bit long, so 4294967297 is expected as 1 and
            // not as the largest integer.
            ASSERT_EQ(got[i].i, static_cast<int32_t>(strtol(n.c_str(), nullptr, 0))) << n;
        } else {
            ASSERT_EQ(got[i].kind, static_cast<uint32_t>(VRMLTOK_FLOAT)) << n;
            // Compared exactly: the value has to be rounded to double first and then to float, as
            // the cast does.
            ASSERT_EQ(got[i].f, static_cast<float>(strtod(n.c_str(), nullptr))) << n;
        }
    }
}

// Plain numbers are read straight from the read-ahead; every token, value
// and line count must be what the byte-by-byte scan makes of the same
// text, number-like words, odd ends and buffer refills among them.
TEST(VrmlLexer, QuickNumbersLexAsTheFullScan) {
    uint64_t seed = 777;
    auto rnd = [&](uint64_t n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed % n;
    };
    // Quotes and comment marks are rare: a string or a comment swallows
    // what follows it.
    const std::string ends[] = {" ", "\t", "\n", "\r\n", ",", "]",  "[", "}",
                                "{", "&",  "'",  "\\",   "+", "-",  ".", "e",
                                "x", "a",  ")",  "(",    "|", "\v", "/", "\x80"};
    const std::string rare[] = {"\"", "#\n"};
    std::string text;
    while (text.size() < 200000) {
        std::string n;
        if (rnd(3) == 0) n += rnd(2) ? "-" : "+";
        // From 0 to 17 digits: none leaves a lone sign or point, and 17 are too many for a 32-bit
        // integer.
        const int digits = static_cast<int>(rnd(18));
        // The first digit is forced to zero about one time in four, for octal-looking numbers such
        // as "017" and "09".
        for (int i = 0; i < digits; ++i)
            n += static_cast<char>('0' + (i == 0 && rnd(4) == 0 ? 0 : rnd(10)));
        if (rnd(2)) {
            n += ".";
            for (int i = static_cast<int>(rnd(6)); i > 0; --i)
                n += static_cast<char>('0' + rnd(10));
        }
        // About one number in twelve gets an exponent from -4 to 4.
        if (rnd(12) == 0) n += "e" + std::to_string(static_cast<int>(rnd(9)) - 4);
        text += n + (rnd(200) == 0 ? rare[rnd(2)] : ends[rnd(std::size(ends))]);
        if (rnd(3) == 0) text += " ";
    }
    int32_t quickLine = 0, fullLine = 0;
    const std::vector<Tok> quick = lex(text, &quickLine, 200000);
    // The switch is global to the lexer: the same text is now read once more by the full scan as
    // the reference.
    VRMLLexerUseQuickNumbers(0);
    const std::vector<Tok> full = lex(text, &fullLine, 200000);
    // Turned on again before the assertions: a failing ASSERT leaves the test at once, and later
    // tests would run without the quick path.
    VRMLLexerUseQuickNumbers(1);
    // Guards the test itself: had a string or a comment swallowed the text, two short lists would
    // agree and prove little.
    ASSERT_GT(full.size(), 10000u);
    ASSERT_EQ(quick.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        ASSERT_EQ(quick[i].kind, full[i].kind) << i;
        ASSERT_EQ(quick[i].text, full[i].text) << i;
        ASSERT_EQ(quick[i].i, full[i].i) << i;
        // The bytes are compared, so a zero and a minus zero count as different.
        ASSERT_EQ(std::memcmp(&quick[i].f, &full[i].f, sizeof(float)), 0) << i;
    }
    EXPECT_EQ(quickLine, fullLine);
}

// Number lists are read element by element straight from the read-ahead
// while the numbers are plain; the values, counts, codes, the token after
// each list and the lines must be those of reading every token, among
// numbers the full scan reads, comments, missing commas and refills.
struct ListRead {
    // What one list reader leaves behind: its result code, the count from the integer reader (0
    // for the other kinds), and the kind and line of the token it stopped at.
    int32_t rc, count, kind, line;
    std::vector<uint32_t> bits;  // the elements' bytes, four at a time
    bool operator==(const ListRead&) const = default;
};

// Reads the lists in `text` one after another with a single parse state; kinds[i] picks the reader
// for list i: 0 for triples, 1 for pairs, 2 for floats, other values for integers. The result is
// shorter than `kinds` if the text ends first.
std::vector<ListRead> readLists(const std::string& text, const std::vector<int>& kinds) {
    (void)VRMLParseTableInit();
    std::string copy = text;
    FileStream* f = vrmlMemStream(copy);
    VRMLInputSource* in = nullptr;
    (void)VRMLInputSourceCreate(&in, f, "t", "t", 1);
    VRMLParseState s{};
    s.input = in;
    s.keywords = VRMLKeywords();
    s.line = 1;
    std::vector<ListRead> out;
    // The list readers start from the current token, so the first one has to be fetched before the
    // loop.
    VRMLAdvance(&s);
    for (int kind : kinds) {
        // Bytes per element: three floats, two floats, or one 4-byte value. The array and the
        // reader must agree on it.
        const int32_t size = kind == 0 ? 12 : kind == 1 ? 8 : 4;
        ChunkedArray* a = nullptr;
        // Blocks of 16 are small enough for a list of 39 elements to span three of them.
        EXPECT_EQ(carrCreate(&a, size, 16), 0);
        ListRead r{};
        switch (kind) {
            case 0:
                r.rc = VRMLReadMFVec3f(&s, a);
                break;
            case 1:
                r.rc = VRMLReadMFVec2f(&s, a);
                break;
            case 2:
                r.rc = VRMLReadMFFloat(&s, a);
                break;
            default:
                r.rc = VRMLReadMFLong(&s, a, &r.count, -1);
                break;
        }
        uint32_t e[3];
        // An element has at most three 32-bit words, which e can hold; size / 4 of them are kept,
        // so a pair adds two.
        for (int32_t i = 0; carrGetAt(a, i, e) == 0; ++i) r.bits.insert(r.bits.end(), e, e + size / 4);
        (void)carrRelease(&a);
        r.kind = static_cast<int32_t>(s.token.kind);
        r.line = s.line;
        out.push_back(r);
        // On to the next "[" after a refused list.
        while (s.token.kind != VRMLTOK_LBRACKET && s.token.kind != VRMLTOK_EOF) VRMLAdvance(&s);
        if (s.token.kind == VRMLTOK_EOF) break;
    }
    in->destroy(&in);
    return out;
}

// Generates several thousand bytes of lists many times over, reads them with the quick path and
// with the full scan, and requires equal records. Refused lists take part too: both ways must give
// up with the same code, at the same token and line.
TEST(VrmlLexer, NumberListsReadAsTokenByToken) {
    uint64_t seed = 4242;
    auto rnd = [&](uint64_t n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed % n;
    };
    // The order matters: indexes 0 to 6 are the mostly used plain numbers, the rest are exponents,
    // octal, hexadecimal, an oversized integer and the broken forms "-" and "7e".
    const std::string numbers[] = {"0", "-1", "17", "3.25", "-0.95", ".5", "+2", "1e3",
                                   "012", "0x1F", "1234567890123456", "2.", "-", "7e"};
    const std::string gaps[] = {" ", "\n        ", "\t", "\r\n", " # note\n"};
    std::string text;
    std::vector<int> kinds;
    while (text.size() < 300000) {
        const int kind = static_cast<int>(rnd(4));
        kinds.push_back(kind);
        // Numbers per element, which must match the reader that readLists picks for this kind.
        const int per = kind == 0 ? 3 : kind == 1 ? 2 : 1;
        text += "[";
        // From 0 to 39 elements, so empty lists occur as well.
        for (int n = static_cast<int>(rnd(40)); n > 0; --n) {
            for (int c = 0; c < per; ++c) {
                // Mostly plain numbers, as written by converters.
                const size_t plain = kind == 3 ? "0126"[rnd(4)] - '0' : rnd(7);
                // For integers the plain index is one of 0, 1, 2 and 6, that is "0", "-1", "17" or
                // "+2"; the indexes between them are floats, which an integer list refuses. About
                // one number in 25 is drawn from the whole table instead.
                text += rnd(25) ? numbers[plain] : numbers[rnd(std::size(numbers))];
                text += rnd(8) ? " " : gaps[rnd(std::size(gaps))];
            }
            // A missing comma is kept rare, or too few lists would be read to their end.
            if (rnd(500)) text += ",";
            text += rnd(3) ? gaps[rnd(2)] : gaps[rnd(std::size(gaps))];
        }
        // About one list in four ends with a comma before its bracket.
        text += rnd(4) ? "]\n" : ", ]\n";
    }
    const std::vector<ListRead> quick = readLists(text, kinds);
    VRMLLexerUseQuickNumbers(0);
    const std::vector<ListRead> full = readLists(text, kinds);
    // Back on before the assertions, since a failing one returns from the test.
    VRMLLexerUseQuickNumbers(1);
    ASSERT_GT(full.size(), 1000u);
    ASSERT_EQ(quick.size(), full.size());
    int refused = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        ASSERT_TRUE(quick[i] == full[i]) << i;
        refused += full[i].rc < 0;
    }
    // Both bounds check the generated text: enough lists must be refused to try the error paths,
    // and more than half must be read in full.
    EXPECT_GT(refused, 10);
    EXPECT_LT(refused, static_cast<int>(full.size()) / 2);
}

TEST(VrmlLexer, LongTextsAreCutAndLinesCounted) {
    std::vector<Tok> t = lex("\"" + std::string(5000, 's') + "\" " + std::string(3000, 'w') + " x");
    // String, word, "x" and the end token: what lies beyond the cut is dropped and does not come
    // back as a further token.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text.size(), 1023u);
    EXPECT_EQ(t[1].text.size(), 1023u);
    EXPECT_EQ(t[2].text, "x");
    // An escaped quote past the cut is dropped with the rest: the string
    // goes on to its real end, at the cut and beyond it.
    for (size_t before : {1022u, 1023u, 1024u, 3000u}) {
        SCOPED_TRACE(before);
        // The escaped quote falls just before the cut, at it, just past it, or far beyond. If it
        // were taken for the closing quote, "still" and "inside" would appear as extra tokens.
        t = lex("\"" + std::string(before, 's') + "\\\" still inside\" x");
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].kind, static_cast<uint32_t>(VRMLTOK_STRING));
        EXPECT_EQ(t[0].text.size(), 1023u);
        EXPECT_EQ(t[1].text, "x");
    }
    int32_t line = 0;
    lex("a\nb\r\n#c\n 1\n\n", &line);
    EXPECT_EQ(line, 6);
    lex("12\n", &line);  // the newline ending a number is put back and read again
    EXPECT_EQ(line, 2);
}

// ---- parser and node records

const char* kHeader = "#VRML V1.0 ascii\n";

// Needs at least one box: with none, the index would wrap around to a huge number.
const HeadlessMessageBox* lastBox() {
    return headlessMessageBoxAt(headlessMessageBoxCount() - 1);
}

struct Parsed {
    VrmlRun run;
    // Message boxes raised by this one parse, not since the program started.
    int boxes;
    std::string boxText;
};
void parse(const std::string& body, Parsed* p) {
    // The headless backend keeps the boxes of earlier tests, so the number for this parse is the
    // difference.
    size_t before = headlessMessageBoxCount();
    vrmlParseText(kHeader + body, &p->run);
    p->boxes = static_cast<int>(headlessMessageBoxCount() - before);
    p->boxText = p->boxes ? lastBox()->text : "";
}
// Gives the first built record with this code, also when there are several, or null when there is
// none.
VRMLNode* only(Parsed& p, int32_t code) {
    for (VRMLNode* n : p.run.built)
        if (n->code == code) return n;
    return nullptr;
}
std::vector<float> floats(ChunkedArray* a, int per) {
    std::vector<float> out;
    // Room for three floats, so `per` may be 1 to 3 and must match the array's element size; a
    // smaller value would drop components.
    float buf[3];
    for (int32_t i = 0; carrGetAt(a, i, buf) == 0; ++i) out.insert(out.end(), buf, buf + per);
    return out;
}
std::vector<int32_t> longs(ChunkedArray* a) {
    std::vector<int32_t> out;
    int32_t v;
    for (int32_t i = 0; carrGetAt(a, i, &v) == 0; ++i) out.push_back(v);
    return out;
}

// `builds` is the number of records handed to builders. A group read in place adds none itself
// ("empty separator" has 0), but a USE of it adds one: "use after close" has the cube and then the
// group, 2. Records built before an error still count, as the cube in "self use".
TEST(VrmlParse, AcceptedAndRefusedDocuments) {
    const struct {
        const char* what;
        const char* body;
        int32_t rc;
        int builds;
    } kCases[] = {
        {"empty separator", "Separator { }\n", 0, 0},
        {"leaf", "Cube { }\n", 0, 1},
        {"stray brace", "}\nCube { }\n", 0, 1},
        {"DEF names USE", "DEF A USE B\n", -1, 0},
        {"USE undefined", "USE X\n", -1, 0},
        {"skipped nodes",
         "PointSet { } Normal { vector [ 0 0 1 ] } OrthographicCamera { a { b } }\nCube { }\n", 0,
         1},
        {"no such field", "Cube { size 3 }\n", -1, 0},
        {"cone top", "Cone { parts TOP }\n", -1, 0},
        {"cylinder top", "Cylinder { parts (TOP | SIDES) }\n", 0, 1},
        {"binding outside set", "MaterialBinding { value PER_SIDE }\n", -1, 0},
        {"commas required", "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] }\n", -1, 0},
        {"float for integer", "IndexedFaceSet { coordIndex [ 0, 1.5 ] }\n", -1, 0},
        {"boolean 2", "PointLight { on 2 }\n", -1, 0},
        {"unknown without fields", "Thing { radius 2 }\n", -1, 0},
        {"missing brace", "Cube size\n", -1, 0},
        {"end inside skipped node", "Normal { vector [ 0 0 1 ]\n", -1, 0},
        {"end inside node", "Cube { width 2\n", -1, 0},
        {"fields in known node", "Sphere { fields [ SFFloat radius ] radius 3 }\n", 0, 1},
        {"info", "Info { string \"made by hand\" }\nCube { }\n", 0, 1},
        {"DEF and USE", "DEF B Cube { }\nUSE B\nUSE B\n", 0, 3},
        {"vrml2 node", "Shape { appearance Appearance { } }\nCube { }\n", -1, 0},
        {"self use", "DEF A Separator { Cube { } USE A }\n", -1, 1},
        {"self use nested", "DEF A Separator { DEF B Group { USE A } }\n", -1, 0},
        {"use after close", "DEF A Separator { Cube { } }\nUSE A\n", 0, 2},
        {"texinfo replaces texture transform",
         "BRENMOORTexInfo { translation 1 2 } Texture2Transform { rotation 1 } Cube { }\n", 0, 2},
        {"closing groups of every kind",
         "WWWAnchor { name \"a.wrl\" Cube { } } Switch { Cube { } } TransformSeparator { Scale { } "
         "}\n"
         "LOD { range [ 1, 2 ] Cube { } } Group { }\n",
         0, 4},
        {"anchor map outside set", "WWWAnchor { map ALL }\n", -1, 0},
        // A skipped node makes no record, so its DEF name binds nothing;
        // an earlier definition of the name stays in force.
        {"USE of a skipped node", "DEF N Normal { vector 0 0 1 }\nUSE N\n", -1, 0},
        {"skipped DEF keeps the earlier", "DEF N Cube { }\nDEF N Normal { }\nUSE N\n", 0, 2},
        // Declared values of the types that are not read are taken for the
        // next field name.
        {"isA with MFFloat", "T { fields [ MFFloat r ] r [ 1, 2 ] isA [ \"Cube\" ] }\n", -1, 0},
        {"isA with SFFloat", "T { fields [ SFFloat r ] r 2 isA [ \"Cube\" ] }\n", 0, 1},
        {"file name from here", "Texture2 { filename ./tex/wood.jpg }\n", 0, 1},
        {"file name from above", "Texture2 { filename ../tex/wood.jpg }\n", -1, 0},
        {"image of negative sizes", "Texture2 { image -2 -2 1 1 2 3 4 }\n", -1, 0},
        {"image of five components", "Texture2 { image 1 1 5 7 }\n", -1, 0},
        {"declared image of negative sizes",
         "T { fields [ SFImage i ] i -1 -1 1 5 isA [ \"Cube\" ] }\n", -1, 0},
        {"image", "Texture2 { image 2 1 3 0xFF0000 0x00FF00 }\n", 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Parsed p;
        parse(c.body, &p);
        EXPECT_EQ(p.run.rc, c.rc);
        EXPECT_EQ(static_cast<int>(p.run.built.size()), c.builds);
        // A refused document raises exactly one error box, an accepted one none.
        EXPECT_EQ(p.boxes, c.rc < 0 ? 1 : 0);
    }
}

TEST(VrmlParse, ErrorBoxNamesLineAndFile) {
    Parsed p;
    parse("Separator {\n  Cube {\n\n    size 3\n  }\n}\n", &p);
    EXPECT_EQ(p.run.rc, -1);
    EXPECT_EQ(p.boxes, 1);
    EXPECT_EQ(lastBox()->caption, "Parsing Error");
    EXPECT_EQ(p.boxText, "Error at line: 5\nFile: test.wrl");
}

// One document holds a node of many kinds, each with some fields given and others left out, so the
// checks cover both the values read and the defaults.
TEST(VrmlParse, FieldValuesAndDefaults) {
    Parsed p;
    parse(
        "DEF Box Cube { width 3 depth 4 }\n"
        "DEF 12 Sphere { }\n"
        "Cone { parts SIDES bottomRadius 2 }\n"
        "Material { diffuseColor ~ ambientColor [ ] specularColor [ 1 0 0, 0 1 0, ] shininess 0.5 "
        "}\n"
        "Rotation { rotation 0 1 0 1.57 }\n"
        "MatrixTransform { matrix 1 2 3 0  4 5 6 0  7 8 9 0  10 11 12 1 }\n"
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1, ] materialIndex 5 }\n"
        "Coordinate3 { point [ 0 0 1, 1 0 0 ] }\n"
        "ShapeHints { vertexOrdering CLOCKWISE creaseAngle 1 }\n"
        "FontStyle { family SANS style (BOLD | ITALIC) }\n"
        "Texture2 { filename wood.jpg image 2 1 1 255 0 wrapS CLAMP }\n"
        "AsciiText { string [ \"one\", \"two\" ] justification CENTER width [ 1, 2 ] }\n"
        "PerspectiveCamera { position 0 0 5 }\n"
        "Thing { fields [ SFFloat radius, MFVec3f pts ] pts [ 1 2 3 ] isA [ \"Sphere\" ] radius 2 "
        "}\n",
        &p);
    ASSERT_EQ(p.run.rc, 0);
    VRMLNode* cube = only(p, VRMLTOK_CUBE);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->name, "Box");
    EXPECT_EQ(cube->data.cube.width, 3);
    // Not given in the document: 2 is the default, between a width and a depth that were read.
    EXPECT_EQ(cube->data.cube.height, 2);
    EXPECT_EQ(cube->data.cube.depth, 4);
    std::vector<VRMLNode*> spheres;
    for (VRMLNode* n : p.run.built)
        if (n->code == VRMLTOK_SPHERE) spheres.push_back(n);
    ASSERT_EQ(spheres.size(), 2u);
    // DEF accepts a number as the name and keeps it as text.
    EXPECT_STREQ(spheres[0]->name, "12");
    EXPECT_EQ(spheres[0]->data.sphere.radius, 1);
    // Without a DEF name the record gets one for its kind: "Sphere" here, "Shape" for the face set
    // and "camera" for the camera below.
    EXPECT_STREQ(spheres[1]->name, "Sphere");
    EXPECT_EQ(spheres[1]->data.sphere.radius, 2);  // self-describing, isA Sphere
    VRMLNode* cone = only(p, VRMLTOK_CONE);
    EXPECT_EQ(cone->data.cone.parts, 1);
    EXPECT_EQ(cone->data.cone.bottomRadius, 2);
    EXPECT_EQ(cone->data.cone.height, 2);
    VRMLNode* mat = only(p, VRMLTOK_MATERIAL);
    // "~" in place of a value keeps the default colour, and so does the empty list given for
    // ambientColor.
    EXPECT_EQ(floats(mat->data.material.diffuse, 3), (std::vector<float>{0.8f, 0.8f, 0.8f}));
    EXPECT_EQ(floats(mat->data.material.ambient, 3), (std::vector<float>{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(floats(mat->data.material.specular, 3), (std::vector<float>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(floats(mat->data.material.shininess, 1), (std::vector<float>{0.5f}));
    // A field left out altogether need not get a default element: transparency has an array, but
    // it is empty.
    EXPECT_EQ(mat->data.material.transparency->count, 0);
    VRMLNode* rot = only(p, VRMLTOK_ROTATION);
    // The angle is stored with its sign turned: 1.57 in the document becomes -1.57.
    EXPECT_FLOAT_EQ(rot->data.rotation.rotation[3], -1.57f);
    const float* m = only(p, VRMLTOK_MATRIXTRANSFORM)->data.matrixTransform.matrix.m;
    // The document's matrix has the translation 10 11 12 in its last row. The record keeps the
    // transpose as three rows of four, so the translation lands at m[3], m[7] and m[11], and the
    // document's second number at m[4].
    const float wantM[12] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], wantM[i]) << i;
    VRMLNode* ifs = only(p, VRMLTOK_INDEXEDFACESET);
    EXPECT_STREQ(ifs->name, "Shape");
    EXPECT_EQ(longs(ifs->data.faceSet.coordIndex),
              (std::vector<int32_t>{0, 1, 2, -1, 2, 3, 0, -1}));
    // Two faces, one for each -1; the comma after the last -1 adds nothing.
    EXPECT_EQ(ifs->data.faceSet.faceCount, 2);
    // A single value without brackets makes a list of one.
    EXPECT_EQ(longs(ifs->data.faceSet.materialIndex), (std::vector<int32_t>{5}));
    EXPECT_EQ(floats(only(p, VRMLTOK_COORDINATE3)->data.coordinate3.point, 3),
              (std::vector<float>{0, 0, 1, 1, 0, 0}));
    VRMLNode* hints = only(p, VRMLTOK_SHAPEHINTS);
    // Choice fields hold the token code of the chosen word, whether read or, as shapeType on the
    // next line, by default.
    EXPECT_EQ(hints->data.shapeHints.vertexOrdering, VRMLTOK_CLOCKWISE);
    EXPECT_EQ(hints->data.shapeHints.shapeType, VRMLTOK_SOLID);
    EXPECT_EQ(hints->data.shapeHints.creaseAngle, 1);
    VRMLNode* font = only(p, VRMLTOK_FONTSTYLE);
    EXPECT_EQ(font->data.fontStyle.family, VRMLTOK_SANS_ENUM);
    // The words joined by "|" in parentheses are combined into one bit mask.
    EXPECT_EQ(font->data.fontStyle.style, 0x11);
    EXPECT_EQ(font->data.fontStyle.size, 10);
    VRMLNode* tex = only(p, VRMLTOK_TEXTURE2);
    EXPECT_STREQ(tex->data.texture2.filename, "wood.jpg");
    EXPECT_EQ(tex->data.texture2.width, 2);
    // The image "2 1 1 255 0" is width 2, height 1 and one component, followed by 2 * 1 pixel
    // values.
    EXPECT_EQ(longs(tex->data.texture2.pixels), (std::vector<int32_t>{255, 0}));
    EXPECT_EQ(tex->data.texture2.wrapS, VRMLTOK_CLAMP);
    EXPECT_EQ(tex->data.texture2.wrapT, VRMLTOK_REPEAT);
    VRMLNode* text = only(p, VRMLTOK_ASCIITEXT);
    char* s0 = nullptr;
    // The elements are char pointers, so the pointer is fetched first; the text still belongs to
    // the record.
    ASSERT_EQ(carrGetAt(text->data.text.string, 1, &s0), 0);
    EXPECT_STREQ(s0, "two");
    EXPECT_EQ(text->data.text.justification, VRMLTOK_CENTER_ENUM);
    VRMLNode* cam = only(p, VRMLTOK_PERSPECTIVECAMERA);
    EXPECT_STREQ(cam->name, "camera");
    EXPECT_EQ(cam->data.camera.position[2], 5);
    // 0.785398 is a quarter of pi, the default angle.
    EXPECT_FLOAT_EQ(cam->data.camera.heightAngle, 0.785398f);
}

TEST(VrmlParse, DefGroupsKeepTheirChildren) {
    Parsed p;
    parse(
        "DEF G Separator { Cube { } DEF S Sphere { } Group { Cone { } } }\nUSE G\n"
        "LOD { range [ 10 ] Cube { } Sphere { } }\n",
        &p);
    ASSERT_EQ(p.run.rc, 0);
    // The loop keeps the last separator built, which is the one from USE G.
    VRMLNode* g = nullptr;
    for (VRMLNode* n : p.run.built)
        if (n->code == VRMLTOK_SEPARATOR) g = n;
    ASSERT_NE(g, nullptr);  // USE G built the group again
    EXPECT_STREQ(g->name, "G");
    ChunkedArray* kids = VRMLNodeChildren(g);
    // The cube, the sphere and the inner group: direct children only, since the cone belongs to
    // the inner group's own list.
    ASSERT_EQ(kids->count, 3);
    VRMLNode* k = nullptr;
    ASSERT_EQ(carrGetAt(kids, 2, &k), 0);
    EXPECT_EQ(k->code, VRMLTOK_GROUP);
    EXPECT_EQ(VRMLNodeChildren(k)->count, 1);
    // Once where it is defined and once for the USE.
    EXPECT_EQ(p.run.occurrences["Separator"], 2);
    EXPECT_EQ(p.run.occurrences["LOD"], 1);
}

TEST(VrmlParse, RecordsAreFreedWhenEveryHolderLetsGo) {
    // Compares the number of live allocations around two parses. Each Parsed lives in a block of
    // its own, so its records are let go before the second count is taken.
    uint32_t before = 0, after = 0;
    memGetCounts(&before, nullptr);
    {
        Parsed p;
        parse(
            "DEF G Group { DEF C Cube { } Sphere { } }\nUSE C\nUSE G\nSeparator { Material { } "
            "Coordinate3 { point 1 2 3 } }\n",
            &p);
        EXPECT_EQ(p.run.rc, 0);
    }
    {
        Parsed p;
        // USE G comes while G is still open and is refused, so the records of the unfinished group
        // have to be freed on the error path.
        parse("DEF G Separator { DEF C Cube { } USE G }\n", &p);  // fails half-way
        EXPECT_EQ(p.run.rc, -1);
    }
    memGetCounts(&after, nullptr);
    EXPECT_EQ(after, before);
}

// Unreadable headers give -154. A box is raised for VRML 2.0, but text that is too short or
// something else entirely is refused without one.
TEST(VrmlParse, Headers) {
    const struct {
        const char* what;
        std::string text;
        int32_t rc;
        int boxes;
    } kCases[] = {
        {"vrml 1", "#VRML V1.0 ascii\nCube { }\n", 0, 0},
        {"inventor", "#Inventor V2.0 ascii\nCube { }\n", 0, 0},
        {"vrml 2", "#VRML V2.0 utf8\nShape { }\n", -154, 1},
        {"short", "#VRML V1.0", -154, 0},
        {"other", "<html><body>hello</body></html>", -154, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        VrmlRun run;
        size_t before = headlessMessageBoxCount();
        vrmlParseText(c.text, &run);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_EQ(static_cast<int>(headlessMessageBoxCount() - before), c.boxes);
    }
}

// A Texture2 builder that starts a nested reader, as a remote image does.
int32_t pushImageReader(VRMLParseState*, VRMLNode*) {
    // Leaves a second reader on the stack and reports success, which is how the parse step finds
    // that the node has to wait.
    return VRMLReaderStackPush(nullptr, 2);
}

TEST(VrmlParse, NodeWaitingForANestedReaderIsLeftToItsEntry) {
    // The step stores the waiting node in the entry below the new reader, so the world needs an
    // entry of its own first.
    ASSERT_EQ(VRMLReaderStackPush(nullptr, 0), 0);  // the world's own reader
    std::string text =
        std::string(kHeader) + "DEF Wood Texture2 { filename \"http://h/wood.jpg\" }\nCube { }\n";
    FileStream* f = vrmlMemStream(text);
    VRMLInputSource* in = nullptr;
    ASSERT_EQ(VRMLInputSourceCreate(&in, f, "w.wrl", "w.wrl", 1), 0);
    // Takes the header line off the input; the parser expects to start behind it.
    ASSERT_EQ(VRMLCheckHeader(in), 0);
    // Allocated on the heap because VRMLParseStateFree releases the state itself at the end.
    VRMLParseState* s = static_cast<VRMLParseState*>(memCalloc(sizeof(VRMLParseState)));
    ASSERT_EQ(VRMLParseStateInit(in, nullptr, s), 0);
    // The builder table is global, so entries from other tests are cleared; the cube further down
    // then has no builder to call.
    for (VRMLBuilder& b : VRMLBuildTable) b = nullptr;
    VRMLBuildTable[VRMLTOK_TEXTURE2] = pushImageReader;
    int32_t code = 0;
    EXPECT_EQ(VRMLParseStep(s, &code), 0);
    EXPECT_EQ(code, VRMLTOK_TEXTURE2);
    ASSERT_EQ(gVRMLReaderStack.top, 1);  // suspended: the image reader is on top
    VRMLReaderStackEntry& world = gVRMLReaderStack.entries[0];
    EXPECT_EQ(world.nodeToken, VRMLTOK_TEXTURE2);
    EXPECT_EQ(world.defFlagToken, VRMLTOK_DEF);
    // The name and the record now belong to the stack entry. Whoever finishes the image has to
    // free them, as the lines after the pop do.
    ASSERT_NE(world.defName, nullptr);
    EXPECT_STREQ(world.defName, "Wood");
    ASSERT_NE(world.nodeRecord, nullptr);
    EXPECT_STREQ(world.nodeRecord->data.texture2.filename, "http://h/wood.jpg");
    // What the completion does with them, then the parse goes on.
    VRMLReaderStackPop();
    memFree(world.defName);
    VRMLNodeRelease(&world.nodeRecord);
    VRMLBuildTable[VRMLTOK_TEXTURE2] = nullptr;
    // The same state goes on behind the texture and reads the cube as the next node.
    EXPECT_EQ(VRMLParseStep(s, &code), 0);
    EXPECT_EQ(code, VRMLTOK_CUBE);
    // The cube has no DEF, and the entry must not keep pointing at the name freed above.
    EXPECT_EQ(world.defName, nullptr);
    VRMLReaderStackPop();
    EXPECT_EQ(gVRMLReaderStack.top, -1);
    VRMLParseStateFree(&s);
    in->destroy(&in);
}

TEST(VrmlParse, ResetStateReadsANestedDocument) {
    std::string outer = std::string(kHeader) + "DEF A Cube { }\n",
                inner = std::string(kHeader) + "USE A\n";
    // Two sources are open at once: the state reads one node from the first and is then pointed at
    // the second, as for a nested document.
    FileStream* f1 = vrmlMemStream(outer);
    FileStream* f2 = vrmlMemStream(inner);
    VRMLInputSource* in1 = nullptr;
    VRMLInputSource* in2 = nullptr;
    ASSERT_EQ(VRMLInputSourceCreate(&in1, f1, "a.wrl", "a.wrl", 1), 0);
    ASSERT_EQ(VRMLInputSourceCreate(&in2, f2, "b.wrl", "b.wrl", 1), 0);
    ASSERT_EQ(VRMLCheckHeader(in1), 0);
    ASSERT_EQ(VRMLCheckHeader(in2), 0);
    VRMLParseState* s = static_cast<VRMLParseState*>(memCalloc(sizeof(VRMLParseState)));
    ASSERT_EQ(VRMLParseStateInit(in1, nullptr, s), 0);
    int32_t code = 0;
    EXPECT_EQ(VRMLParseStep(s, &code), 0);
    // Three rows of four with the translation in the last column: a move by 5 along x, at m[3].
    const VRMLMatrix shift = {{1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0}};
    // The reset starts the model stack again with the given matrix as its single entry, and leaves
    // one group open.
    ASSERT_EQ(VRMLParseStateReset(in2, s, &shift), 0);
    EXPECT_EQ(s->modelStack.depth, 1);
    EXPECT_EQ(s->modelStack.items[0].m[3], 5);
    EXPECT_EQ(s->groupCount, 1);
    size_t before = headlessMessageBoxCount();
    EXPECT_EQ(VRMLParseStep(s, &code), -1);  // a nested document has DEF names of its own
    EXPECT_EQ(headlessMessageBoxCount(), before + 1);
    EXPECT_EQ(lastBox()->text, "Error at line: 2\nFile: b.wrl");
    // The state is freed while both sources still exist, and then the sources it read from.
    VRMLParseStateFree(&s);
    in1->destroy(&in1);
    in2->destroy(&in2);
}

TEST(VrmlParse, ReaderStackRefusesTheHundredAndTwentyNinthLevel) {
    // Fills the stack to its size. The stack is global, so the test has to empty it again for
    // those that follow.
    for (int i = 0; i < kVRMLReaderStackSize; ++i) ASSERT_EQ(VRMLReaderStackPush(nullptr, 1), 0);
    // The refused push must leave the stack usable: the pops after it still bring it down to
    // empty.
    EXPECT_EQ(VRMLReaderStackPush(nullptr, 1), -1);
    while (gVRMLReaderStack.top >= 0) VRMLReaderStackPop();
    EXPECT_EQ(VRMLReaderStackTop(), nullptr);
}

TEST(VrmlParse, NestingIsCappedWithItsOwnError) {
    // `open` must contain exactly one opening brace, because one closing brace is added for each
    // level.
    auto nested = [](int depth, const char* open) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += open;
        body += "Cube { }\n";
        for (int i = 0; i < depth; ++i) body += "}\n";
        return body;
    };
    // The owner group and the document's frame take two entries.
    const struct {
        const char* what;
        std::string body;
        int32_t rc;
    } kCases[] = {
        {"at the cap", nested(kVRMLMaxNesting - 2, "Separator {\n"), 0},
        {"one more", nested(kVRMLMaxNesting - 1, "Separator {\n"), kVRMLErrTooDeep},
        {"hundred thousand", nested(100000, "Group {\n"), kVRMLErrTooDeep},
        // Released at the end of the parse: once recursively, 200,000 DEF'd
        // levels overflowed the stack.
        {"DEF'd", nested(200000, "DEF G Separator {\n"), kVRMLErrTooDeep},
        {"isA group", nested(kVRMLMaxNesting - 1, "T { fields [ ] isA [ \"Group\" ]\n"),
         kVRMLErrTooDeep},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Parsed p;
        parse(c.body, &p);
        EXPECT_EQ(p.run.rc, c.rc);
        // The cube stands inside the innermost group, so a document refused for its depth has
        // built nothing.
        EXPECT_EQ(p.run.built.size(), c.rc == 0 ? 1u : 0u);
        EXPECT_EQ(p.boxes, c.rc == 0 ? 0 : 1);
        if (c.rc != 0) {
            // The message is matched word for word, so a change of its text or of the number in it
            // has to be made here too.
            EXPECT_NE(p.boxText.find("Groups are nested more than 1000 levels deep."),
                      std::string::npos)
                << p.boxText;
        }
    }
}

// Builds a chain of 300000 nested groups by hand, beyond what the parser's nesting limit lets a
// document reach, and frees it through its root. A release that called itself for each level would
// risk running out of stack.
TEST(VrmlParse, DeepRecordTreesAreReleasedWithoutRecursion) {
    uint32_t before = 0, after = 0;
    memGetCounts(&before, nullptr);
    VRMLNode* root = nullptr;
    ASSERT_EQ(VRMLNodeCreate(&root, VRMLTOK_SEPARATOR, "G"), 0);
    VRMLNode* parent = root;
    for (int i = 0; i < 300000; ++i) {
        VRMLNode* child = nullptr;
        ASSERT_EQ(VRMLNodeCreate(&child, i % 2 ? VRMLTOK_GROUP : VRMLTOK_LEVELOFDETAIL, "G"), 0);
        ASSERT_EQ(VRMLGroupAddChild(parent, child), 0);
        // Copied before the release, which takes the address of `child`. The record itself stays
        // alive through the parent's list.
        parent = child;
        VRMLNodeRelease(&child);  // the parent's list holds it now
    }
    VRMLNode* shared = nullptr;
    ASSERT_EQ(VRMLNodeCreate(&shared, VRMLTOK_CUBE, nullptr), 0);
    // The cube has two holders now, the root's list and this test, so releasing the tree must take
    // away one reference and not free the record.
    ASSERT_EQ(VRMLGroupAddChild(root, shared), 0);
    VRMLNodeRelease(&root);
    EXPECT_EQ(shared->references, 1);  // still held here
    VRMLNodeRelease(&shared);
    memGetCounts(&after, nullptr);
    // No allocation may be left over from the chain, its child lists or the shared cube.
    EXPECT_EQ(after, before);
}

}  // namespace
