// The inflater against zlib: every stream made by gzip, pigz and zlib's own
// deflate inflates to the same bytes with both our decoders; damaged,
// truncated and hand-made streams are refused where zlib refuses them.
#include "core/net/inflate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/net/zref.h"
#include "tests/common/testtemp.h"

namespace {

// Compares two decoders, fast and plain, with zlib on the same gzip streams. The streams come from
// the gzip and pigz tools, from zlib with various parameters, and from members put together byte
// by byte so that single fields can be wrong. Each is inflated through a sink that collects the
// bytes and the stored name, and the outcome is held against zlib's: the same bytes, or a refusal
// from both. Further tests cut streams short, flip single bits and feed random bodies. The sample
// data comes from a generator with a fixed start value, so a run can be repeated.
int32_t appendSink(void* ctx, const uint8_t* p, size_t n) {
    static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(p), n);
    return 0;
}
// The context is an array of two strings: the bytes go to the first, the name to the second.
int32_t nameSink(void* ctx, const char* name) {
    static_cast<std::string*>(ctx)[1] = name;
    return 0;
}

// What one run of a decoder gave: a negative rc is a refusal, and the name stays empty when the
// header stores none.
struct Result {
    int32_t rc;
    std::string bytes;
    std::string name;
};

// Inflates in memory with the chosen decoder. The bytes are returned after a refusal too and may
// then hold a partial output, so callers compare them only when rc isn't negative.
Result ours(const std::string& gz, int32_t decoder) {
    std::string ctx[2];
    GzSink sink{ctx, nameSink, nullptr};
    sink.write = [](void* c, const uint8_t* p, size_t n) { return appendSink(c, p, n); };
    Result r;
    r.rc = gzInflateBuffer(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), &sink, decoder);
    r.bytes = ctx[0];
    r.name = ctx[1];
    return r;
}

// Both decoders agree with zlib: the same bytes where zlib inflates the
// stream, a refusal where it does not.
void expectLikeZlib(const std::string& gz, const char* what) {
    SCOPED_TRACE(what);
    std::string want;
    bool zok = zrefGunzip(gz, &want);
    for (int32_t dec : {gzDecoderFast, gzDecoderPlain}) {
        Result r = ours(gz, dec);
        // Only acceptance is compared here; which error code is returned is left to the tests that
        // name one.
        EXPECT_EQ(r.rc >= 0, zok) << "decoder " << dec << " rc " << r.rc;
        if (zok && r.rc >= 0) {
            EXPECT_TRUE(r.bytes == want) << "decoder " << dec << " differs";
        }
    }
}

// State of a xorshift generator. It must not be zero, since shifts and xors would then give zero
// forever. It runs on from test to test, so the data a test sees depends on which tests ran before
// it in the process.
uint64_t gSeed = 88172645463325252ull;
uint32_t rnd() {
    gSeed ^= gSeed << 13;
    gSeed ^= gSeed >> 7;
    gSeed ^= gSeed << 17;
    return static_cast<uint32_t>(gSeed);
}

// Test inputs of different character: words, noise, runs, a VRML-like text.
std::vector<std::pair<std::string, std::string>> samples() {
    // Other tests pick samples by position: 2 is the words, 3 the noise and 5 the VRML text.
    // Insert new ones at the end.
    std::vector<std::pair<std::string, std::string>> s;
    s.push_back({"empty", ""});
    s.push_back({"one", "x"});
    // The modulus in the loop below is the number of entries here, 11, and must change with it.
    const char* words[] = {"Separator", "{",   "}",  "Coordinate3", "point", "[",
                           "]",         "0.5", "-1", ",",           "\n"};
    std::string text;
    while (text.size() < 400000) text += words[rnd() % 11], text += ' ';
    s.push_back({"words", text});
    // Random bytes hardly compress, which makes encoders fall back on stored blocks.
    std::string noise;
    for (int i = 0; i < 150000; ++i) noise += static_cast<char>(rnd());
    s.push_back({"noise", noise});
    // Runs of up to 3000 bytes go well past 258, the longest match deflate can express, so matches
    // follow one another and copy from their own output.
    std::string runs;
    while (runs.size() < 300000) runs.append(1 + rnd() % 3000, static_cast<char>('a' + rnd() % 3));
    s.push_back({"runs", runs});
    std::string vrml = "#VRML V1.0 ascii\nSeparator {\n Coordinate3 { point [\n";
    for (int i = 0; i < 20000; ++i)
        vrml += "  " + std::to_string(rnd() % 1000) + "." + std::to_string(rnd() % 100) + " 0 1,\n";
    vrml += "] }\n}\n";
    s.push_back({"vrml", vrml});
    return s;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Needs gzip and pigz on the path; a command that ends with a nonzero status fails the test.
class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vlxinflXXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }
    // The output of a shell command over a sample written to a file.
    std::string run(const std::string& data, const std::string& cmd) {
        // With -N gzip stores this file name, so the name check in the test depends on sample.dat.
        std::string in = dir + "/sample.dat", out = dir + "/out.gz";
        std::ofstream(in, std::ios::binary) << data;
        int rc = system((cmd + " " + in + " > " + out).c_str());
        EXPECT_EQ(rc, 0) << cmd;
        return readFile(out);
    }
    std::string dir;
};

TEST_F(Tools, GzipAndPigzStreamsInflateLikeZlib) {
    for (const auto& [what, data] : samples()) {
        for (int level = 1; level <= 9; ++level) {
            for (const char* naming : {"-N", "-n"}) {
                std::string cmd = "gzip -c " + std::string(naming) + " -" + std::to_string(level);
                std::string gz = run(data, cmd);
                expectLikeZlib(gz, (what + " " + cmd).c_str());
                // The comparison with zlib covers the bytes, not the name, so the name is checked
                // apart: stored with -N, left out with -n.
                Result r = ours(gz, gzDecoderFast);
                EXPECT_EQ(r.name, naming[1] == 'N' ? "sample.dat" : "") << cmd;
            }
        }
        // From stored blocks at -0 to the slow, dense coding at -11; the last two vary how the
        // input is split into separately compressed pieces.
        for (const char* cmd :
             {"pigz -c -0", "pigz -c -1", "pigz -c -6", "pigz -c -9", "pigz -c -11",
              "pigz -c -6 -b 128 -p 4", "pigz -c -9 --rsyncable"}) {
            expectLikeZlib(run(data, cmd), (what + " " + cmd).c_str());
        }
    }
}

TEST(Inflate, ZlibDeflateParametersInflateLikeZlib) {
    // The rows steer zlib to different kinds of stream: level 0 gives stored blocks, Z_FIXED the
    // built-in codes, Z_HUFFMAN_ONLY no matches at all, Z_RLE matches at distance 1 alone. A
    // windowBits of 9 limits distances to a window of 512 bytes.
    const struct {
        const char* what;
        int level, windowBits, memLevel, strategy;
    } kCases[] = {
        {"stored", 0, 15, 8, Z_DEFAULT_STRATEGY},
        {"fast", 1, 15, 8, Z_DEFAULT_STRATEGY},
        {"best", 9, 15, 9, Z_DEFAULT_STRATEGY},
        {"fixed codes", 6, 15, 8, Z_FIXED},
        {"huffman only", 6, 15, 8, Z_HUFFMAN_ONLY},
        {"run length", 6, 15, 8, Z_RLE},
        {"filtered", 6, 15, 8, Z_FILTERED},
        {"small window", 9, 9, 1, Z_DEFAULT_STRATEGY},
        {"small memory", 5, 12, 2, Z_DEFAULT_STRATEGY},
    };
    for (const auto& [what, data] : samples())
        for (const auto& c : kCases)
            expectLikeZlib(zrefGzip(data, c.level, c.windowBits, c.memLevel, c.strategy),
                           (what + " " + c.what).c_str());
}

// A gzip member built by hand around zlib's raw deflate data.
std::string rawDeflate(const std::string& data, int level = 6) {
    z_stream s{};
    // Negative window bits ask zlib for bare deflate data without header or trailer, as build adds
    // its own.
    deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // At least the upper bound for this size, so that a single call with Z_FINISH can complete the
    // stream.
    std::string out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
// Appends the value low byte first, as gzip stores its numbers: 0x12345678 becomes 78 56 34 12.
void put32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) *s += static_cast<char>(v >> (8 * i));
}
// The parts of a gzip member. The flags decide which optional fields are written, so extra, name
// and comment have no effect without their bit; the good... switches each spoil one checksum or
// length.
struct Member {
    uint8_t method = 8, flags = 0;
    std::string extra, name, comment;
    bool goodHeaderCrc = true;
    std::string body;  // deflate data
    std::string data;  // what it inflates to
    bool goodCrc = true, goodLength = true;
};
std::string build(const Member& m) {
    // The order of the parts is fixed by the format: header, extra field, name, comment, header
    // CRC, deflate data, then CRC and length of the inflated data.
    std::string s = "\x1f\x8b";
    s += static_cast<char>(m.method);
    s += static_cast<char>(m.flags);
    put32(&s, 0x12345678);
    s += '\0';
    s += '\3';
    if (m.flags & 4) {
        s += static_cast<char>(m.extra.size());
        s += static_cast<char>(m.extra.size() >> 8);
        s += m.extra;
    }
    if (m.flags & 8) s += m.name + '\0';
    if (m.flags & 16) s += m.comment + '\0';
    if (m.flags & 2) {
        // Covers everything written so far, so it has to come after the other optional fields. The
        // low 16 bits are stored.
        uint32_t c = gzCrc32(0, reinterpret_cast<const uint8_t*>(s.data()), s.size());
        if (!m.goodHeaderCrc) c ^= 1;
        s += static_cast<char>(c);
        s += static_cast<char>(c >> 8);
    }
    s += m.body;
    // Computed from the plain data, not the body, so a test that swaps the body must set data to
    // what it inflates to.
    uint32_t crc = gzCrc32(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size());
    put32(&s, m.goodCrc ? crc : crc ^ 0x80);
    put32(&s, static_cast<uint32_t>(m.data.size()) + (m.goodLength ? 0 : 1));
    return s;
}
// A valid member for the data. The optional fields are filled in whatever the flags are, so a test
// can switch one on by its bit alone.
Member member(const std::string& data, uint8_t flags = 0) {
    Member m;
    m.data = data;
    m.body = rawDeflate(data);
    m.flags = flags;
    m.extra = "AB\2\0xy";
    m.name = "world.wrl";
    m.comment = "made by hand";
    return m;
}

// Deflate bits written by hand: values least significant bit first,
// Huffman codes most significant bit first.
struct BitWriter {
    std::string out;
    uint32_t acc = 0, n = 0;
    void bits(uint32_t v, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            // Fills the byte from its lowest bit up and moves to the next after eight. Writing 1
            // in one bit and then 1 in two bits leaves 011, or 3, with n at 3.
            acc |= ((v >> i) & 1u) << n;
            if (++n == 8) out += static_cast<char>(acc), acc = 0, n = 0;
        }
    }
    void code(uint32_t c, uint32_t len) {
        // Hands the bits over one at a time from the top, which reverses the order that bits would
        // use.
        for (uint32_t i = len; i-- > 0;) bits((c >> i) & 1u, 1);
    }
    std::string done() {
        // A partly filled last byte goes out with zeros in its upper bits.
        if (n) out += static_cast<char>(acc);
        return out;
    }
};
// A fixed block: literal 'a', then length 3 at distance 2, one byte too far.
std::string tooFarBack() {
    BitWriter w;
    // The final-block bit, then block type 1 for the fixed codes.
    w.bits(1, 1);
    w.bits(1, 2);
    // Literals up to 143 have the 8-bit code 0x30 plus their value, so a, 0x61, becomes 0x91.
    w.code(0x30 + 'a', 8);
    // Length symbols from 256 have 7-bit codes counted from 0, so 257, a length of 3, is code 1.
    // Distance code 1 means 2, but a single byte has been written by then. The last code, 0, ends
    // the block.
    w.code(257 - 256, 7);
    w.code(1, 5);
    w.code(0, 7);
    return w.done();
}

TEST(Inflate, HandMadeHeadersAndTrailers) {
    const std::string data = "#VRML V1.0 ascii\nCube { }\n";
    // Starts from a valid member and applies one change, so that each row differs from a good
    // stream only in what it names.
    auto with = [&](auto change) {
        Member m = member(data);
        change(m);
        return build(m);
    };
    const struct {
        const char* what;
        std::string gz;
        int32_t rc;
        const char* name;
    } kCases[] = {
        {"plain", with([](Member&) {}), 0, ""},
        {"text flag", with([](Member& m) { m.flags = 1; }), 0, ""},
        {"extra", with([](Member& m) { m.flags = 4; }), 0, ""},
        {"name", with([](Member& m) { m.flags = 8; }), 0, "world.wrl"},
        {"comment", with([](Member& m) { m.flags = 16; }), 0, ""},
        {"all fields", with([](Member& m) { m.flags = 2 | 4 | 8 | 16; }), 0, "world.wrl"},
        {"header crc", with([](Member& m) { m.flags = 2; }), 0, ""},
        {"bad header crc", with([](Member& m) { m.flags = 2 | 8, m.goodHeaderCrc = false; }),
         gzErrFormat, ""},
        {"reserved 0x20", with([](Member& m) { m.flags = 0x20; }), gzErrFormat, ""},
        {"reserved 0x80", with([](Member& m) { m.flags = 0x88; }), gzErrFormat, ""},
        {"method 7", with([](Member& m) { m.method = 7; }), gzErrFormat, ""},
        {"bad crc", with([](Member& m) { m.goodCrc = false; }), gzErrFormat, ""},
        {"bad length", with([](Member& m) { m.goodLength = false; }), gzErrFormat, ""},
        {"not gzip", "PK\3\4 not a gzip file", gzErrNotGzip, ""},
        {"empty", "", gzErrNotGzip, ""},
        {"stored length mismatch", with([](Member& m) {
             // A stored block: the byte 01 marks it final, then come the length 5 and its
             // complement, low bytes first. The complement of 0005 is fffa; fffb here doesn't
             // match. The explicit count of 5 keeps the zero byte in the string.
             m.body = std::string("\x01\x05\x00\xfb\xff", 5) + "hello", m.data = "hello";
         }),
         gzErrFormat, ""},
        {"stored", with([](Member& m) {
             // The same block with the right complement, to show that the row above fails for that
             // alone.
             m.body = std::string("\x01\x05\x00\xfa\xff", 5) + "hello", m.data = "hello";
         }),
         0, ""},
        {"block type 3", with([](Member& m) {
             // The low three bits are all set: a final block of type 3, which deflate reserves.
             m.body = "\x07";
             m.data = "";
         }),
         gzErrFormat, ""},
        {"distance too far back", with([](Member& m) { m.body = tooFarBack(), m.data = "aaaa"; }),
         gzErrFormat, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        expectLikeZlib(c.gz, c.what);
        for (int32_t dec : {gzDecoderFast, gzDecoderPlain}) {
            Result r = ours(c.gz, dec);
            EXPECT_EQ(r.rc, c.rc) << "decoder " << dec;
            // A refused stream may have reported its name already, so names are compared for
            // accepted ones only.
            if (c.rc == 0) {
                EXPECT_EQ(r.name, c.name);
            }
        }
    }
}

TEST(Inflate, EveryMemberIsInflated) {
    std::string a = "first member\n", b(100000, 'b'), c = "third\n";
    // One member with a stored name, one from zlib and one without a name, so output must run on
    // across the joins.
    std::string gz = build(member(a, 8)) + zrefGzip(b, 9) + build(member(c));
    Result r = ours(gz, gzDecoderFast);
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.bytes == a + b + c);
    EXPECT_EQ(r.name, "world.wrl");  // the first member names the output
    expectLikeZlib(gz, "three members");
    // Trailing bytes that start no member are ignored; a damaged second
    // member is refused.
    expectLikeZlib(gz + std::string(7, '\0'), "zero padding");
    // A lone first magic byte is too short to start a member and counts as trailing bytes.
    EXPECT_EQ(ours(gz + "\x1f", gzDecoderFast).rc, 0);
    std::string bad = build(member(a)) + build(member(c));
    // The fifth byte from the end is the last one of the second member's CRC. The first member is
    // intact, yet the whole stream is refused.
    bad[bad.size() - 5] ^= 1;
    EXPECT_EQ(ours(bad, gzDecoderFast).rc, gzErrFormat);
    expectLikeZlib(bad, "damaged second member");
}

TEST(Inflate, EveryCutIsRefusedAsTruncated) {
    std::string data = samples()[5].second.substr(0, 3000);
    // The cuts go through a header with all optional fields, through stored blocks and through
    // fixed codes, so each state of the decoders meets the end of input.
    for (const std::string& gz : {build(member(data, 2 | 4 | 8 | 16)), zrefGzip(data, 0),
                                  zrefGzip(data, 9, 15, 8, Z_FIXED)}) {
        for (size_t n = 0; n < gz.size(); ++n) {
            // With fewer than two bytes the gzip magic can't be recognised, so the answer is not
            // gzip; from two bytes on it is truncated.
            int32_t want = n < 2 ? gzErrNotGzip : gzErrTruncated;
            ASSERT_EQ(ours(gz.substr(0, n), gzDecoderFast).rc, want) << "cut at " << n;
            ASSERT_EQ(ours(gz.substr(0, n), gzDecoderPlain).rc, want) << "cut at " << n;
        }
    }
}

TEST(Inflate, EveryBitFlipIsJudgedLikeZlib) {
    // A dynamic-code stream with a name: flips land in the header, the code
    // tables, the data and the trailer.
    std::string data = samples()[2].second.substr(0, 600);
    std::string gz = build(member(data, 8 | 2));
    for (size_t i = 0; i < gz.size() * 8; ++i) {
        std::string g = gz;
        // Bit i counts from the lowest bit of the first byte: 27 is bit 3 of byte 3, which clears
        // the name flag.
        g[i / 8] ^= static_cast<char>(1 << (i % 8));
        std::string want;
        bool zok = zrefGunzip(g, &want);
        for (int32_t dec : {gzDecoderFast, gzDecoderPlain}) {
            Result r = ours(g, dec);
            ASSERT_EQ(r.rc >= 0, zok) << "bit " << i << " decoder " << dec << " rc " << r.rc;
            if (zok) {
                ASSERT_TRUE(r.bytes == want) << "bit " << i;
            }
        }
    }
}

TEST(Inflate, RandomDeflateBodiesAreJudgedLikeZlib) {
    // Random bytes after a valid header exercise code-set checks that
    // encoders never produce (incomplete and over-subscribed sets, bad
    // repeats, missing end-of-block codes).
    for (int t = 0; t < 20000; ++t) {
        Member m;
        // No data, so build writes a trailer with a CRC and length of 0.
        m.data = "";
        m.body.clear();
        int n = 1 + static_cast<int>(rnd() % 64);
        for (int i = 0; i < n; ++i) m.body += static_cast<char>(rnd());
        // Bits 1 and 2 hold the block type. Clearing both and setting bit 2 gives type 2, dynamic
        // codes, and leaves the final-block bit random: 0xff becomes 0xfd.
        m.body[0] = static_cast<char>((m.body[0] & ~6) | 4);  // mostly dynamic blocks
        std::string g = build(m);
        std::string want;
        bool zok = zrefGunzip(g, &want);
        for (int32_t dec : {gzDecoderFast, gzDecoderPlain}) {
            Result r = ours(g, dec);
            ASSERT_EQ(r.rc >= 0, zok) << "case " << t << " decoder " << dec;
        }
    }
}

TEST(Inflate, Crc32MatchesZlib) {
    std::string s = samples()[3].second + "tail";
    // The furthest read below starts at 3 and takes 150000 bytes; the noise alone would be 3 bytes
    // short.
    ASSERT_GE(s.size(), 150003u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    // Lengths round the table and the folding paths' edges, from aligned
    // and unaligned starts.
    for (size_t start : {0u, 1u, 3u}) {
        for (size_t n : {0u,  1u,  7u,  8u,  9u,  15u,  16u,  17u,  24u,   31u,
                         63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 1000u, 150000u})
            EXPECT_EQ(gzCrc32(0, bytes + start, n),
                      crc32(0, reinterpret_cast<const Bytef*>(bytes + start), uInt(n)))
                << start << "+" << n;
    }
    // Continued over pieces of odd sizes, as the inflater hands them over.
    uint32_t ours = 0;
    uLong theirs = crc32(0, nullptr, 0);
    // The pieces grow as 1, 4, 13, 40 and so on, which starts them at the odd and even offsets 0,
    // 1, 5, 18; the last is cut to what remains.
    for (size_t at = 0, piece = 1; at < 150000; at += piece, piece = piece * 3 + 1) {
        const size_t n = std::min(piece, 150000 - at);
        ours = gzCrc32(ours, bytes + at, n);
        theirs = crc32(theirs, reinterpret_cast<const Bytef*>(bytes + at), uInt(n));
    }
    EXPECT_EQ(ours, theirs);
}

TEST(Inflate, SinkFailureIsPassedUp) {
    std::string gz = zrefGzip(std::string(500000, 'q'), 6);
    // The stream itself is valid and there is no name callback, so the failing write is the one
    // thing that can stop the inflation.
    GzSink sink{nullptr, nullptr, [](void*, const uint8_t*, size_t) { return int32_t{-153}; }};
    EXPECT_EQ(gzInflateBuffer(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), &sink,
                              gzDecoderFast),
              gzErrWrite);
}

}  // namespace
