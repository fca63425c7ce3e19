// The packet dump: what a renderer made on a context with an open dump
// writes, read back through the packet filter header by header (every
// header at a multiple of 4, each payload of its stated length, the
// payloads holding what was given); the selection text, the text-line
// parser and the byte-order swaps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/base/context_internal.h"
#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/image_desc.h"
#include <sys/stat.h>
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/packet.h"
#include "core/render/renderer/renderer.h"
#include "core/render/stream.h"
#include "core/render/table_cache.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

// One packet as read back. The offset is the stream position of its header after any padding, and
// the length is the stated payload size without the padding that follows.
struct Packet {
    uint32_t offset, magic, cls, type, user, length;
    std::vector<uint8_t> payload;
};

// Builds the value byte by byte as little-endian, whatever the host's order. The top byte is
// widened to unsigned first, because shifting it as an int could reach the sign bit.
uint32_t word(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t half(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
float real(const uint8_t* p) {
    const uint32_t w = word(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Reads a dump back through the packet filter's input stream.
std::vector<Packet> readBack(const std::string& path) {
    std::vector<Packet> out;
    PacketFilter* f = nullptr;
    EXPECT_EQ(packetFilterCreate(&f, nullptr, path.c_str(), nullptr, nullptr), 0u);
    if (f == nullptr) return out;
    Stream* s = packetFilterInput(f);
    for (;;) {
        // Payloads need not end on a multiple of 4: after one of 7 bytes, one pad byte is skipped
        // here. A failure at this point is the normal way out at the end of the dump.
        if (skipReadPad(s) != 0) break;
        Packet p;
        // Read after the padding is skipped and before the header is fetched, so it is the
        // header's own place.
        p.offset = s->position;
        // A header is 20 bytes: magic at 0, class at 4, two bytes that must be 1 at 5 and 6, type
        // at 8, user word at 12 and payload length at 16.
        uint8_t h[20];
        if (fetchStream(s, h, 20) != 0) break;
        p.magic = word(h);
        p.cls = h[4];
        EXPECT_EQ(h[5], 1);
        EXPECT_EQ(h[6], 1);
        p.type = word(h + 8);
        p.user = word(h + 12);
        p.length = word(h + 16);
        p.payload.resize(p.length);
        // A packet whose payload is cut short is dropped, so a truncated dump shows up in the
        // callers as a wrong packet count.
        if (p.length && fetchStream(s, p.payload.data(), p.length) != 0) break;
        out.push_back(std::move(p));
    }
    packetFilterDestroy(f);
    return out;
}

// Makes a polygon of 3 vertices with 6 floats each. The 18 floats are 0, 0.5, 1 and so on up to
// 8.5, values a float holds exactly, so they can be compared for equality after the round trip.
// Returns null if either creation step fails.
Primitive* polygon3(RenderContext* ctx) {
    PolygonDesc desc = {3, 6};
    void* data = nullptr;
    if (primNewData(ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    for (int i = 0; i < 18; ++i) pd->vertices[i] = static_cast<float>(i) * 0.5f;
    pd->layout = 1;
    pd->attribute = 7;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

TEST(PacketDump, RendererCallsBecomePacketsThatReadBack) {
    char path[] = "/tmp/vlx_pac_XXXXXX";
    const int fd = testMkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    // The dump has to be open before the renderer is created, because the creation itself writes
    // the first two packets checked below.
    ASSERT_EQ(contextOpenDump(ctx, path), 0u);
    ImageDesc img{};
    img.xRes = 320, img.yRes = 240;
    img.pixelAspectX = img.pixelAspectY = 1;
    img.filterType = 3;
    img.rayTraceFilterType = 1;
    RenderCamera* cam = newDefaultCamera();
    Renderer* r = nullptr;
    ASSERT_EQ(rendererCreate(ctx, kRendererScanline, &r, 0, &img, cam, nullptr, "flags=16"), 0u);
    char flat[] = "flat";
    char* texts[] = {flat};
    ASSERT_EQ(rendererSurfaceProcs(r, texts, 1, nullptr, 0), 0u);
    const int16_t groups[2] = {0, 1};
    char spot[] = "spot position=0,0,0 direction=0,0,1";
    char* lights[] = {flat, spot};
    ASSERT_EQ(rendererLightProcs(r, lights, 2, groups, 2), 0u);
    ASSERT_EQ(rendererPush(r), 0u);
    // Scales by 2 and moves by (5, 6, 7); the move sits in elements 12 to 14.
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    ASSERT_EQ(rendererConcat(r, m), 0u);
    Primitive* poly = polygon3(ctx);
    const float box[6] = {0, 0, 0, 8, 8, 8};
    ASSERT_EQ(rendererAddPrimitive(r, poly, box), 0u);
    void* sd = nullptr;
    ASSERT_EQ(primNewData(ctx, kPrimSphere, nullptr, &sd), 0u);
    *static_cast<SphereData*>(sd) = SphereData{{1, 2, 3}, 4, {0, 1, 0}, {1, 0, 0}, 9, 0, 12};
    Primitive* sph = nullptr;
    ASSERT_EQ(primCreate(ctx, &sph, sd, kPrimSphere), 0u);
    sph->flags |= kPrimMadeByLibrary;
    ASSERT_EQ(rendererAddPrimitive(r, sph, nullptr), 0u);
    void* gd = nullptr;
    ASSERT_EQ(primNewData(ctx, kPrimSSObject, nullptr, &gd), 0u);
    Primitive* grid = nullptr;
    ASSERT_EQ(primCreate(ctx, &grid, gd, kPrimSSObject), 0u);
    grid->flags |= kPrimMadeByLibrary;
    Primitive* inner = polygon3(ctx);
    // The child goes in before the grid reaches the renderer, so adding the grid writes both: the
    // child's packet lies between the begin and end packets of the grid.
    ASSERT_EQ(grid->primClass->addChild(grid, inner, nullptr), 0u);
    ASSERT_EQ(rendererAddPrimitive(r, grid, box), 0u);
    void* ld = nullptr;
    ASSERT_EQ(primNewData(ctx, kPrimLazy, nullptr, &ld), 0u);
    Primitive* lazy = nullptr;
    ASSERT_EQ(primCreate(ctx, &lazy, ld, kPrimLazy), 0u);
    lazy->flags |= kPrimMadeByLibrary;
    // The call reports the object as unsupported, yet a bound packet has been written by then, so
    // the dump still gains one entry from it.
    EXPECT_EQ(statusCode(rendererAddPrimitive(r, lazy, nullptr)), rsStubbedOut);
    ASSERT_EQ(rendererPop(r), 0u);
    rendererDestroy(r);
    // inner is not in this list because it was handed to grid as its child.
    for (Primitive* p : {poly, sph, grid, lazy}) {
        libHold(&p->obj);
        libRelease(&p->obj);
    }
    // The 5 is the packet's user word, not the length of the text. Written after the pop, this is
    // the last packet in the dump.
    ASSERT_EQ(putTextPac(ctx->dumpStream, "a note", 5), 0u);
    ASSERT_EQ(contextCloseDump(ctx), 0u);
    libRelease(&cam->obj);
    destroyRenderContext(ctx);

    const std::vector<Packet> got = readBack(path);
    // The packets hold copies of their payloads, so the file can go before anything is checked.
    std::remove(path);
    // Class, type and payload length of each packet in the order written. An added primitive gives
    // a bound packet first and then its own data, so the polygon is entries 6 and 7 and the sphere
    // 8 and 9. The later checks rely on these positions.
    const struct {
        uint32_t cls, type, length;
    } kWant[] = {
        {3, 0x10, 152 + 160 * 11 + 12},  // "flags=16" and its NUL, no table names
        {2, 2, 144},
        {1, 8, 32},                       // 24 + 2 + 5 rounded up
        {1, 8, 24 + 4 + 4 + 5 + 37 + 2},  // two attributes, two strings, pad
        {1, 1, 76},                       // push
        {1, 1, 76},                       // concatenation
        {2, 0x100000, 40},                // bound of the polygon
        {2, 0x80, 20 + 72},
        {2, 0x100000, 40},  // no bound
        {2, 0x100, 56},
        {2, 0x100000, 40},
        {2, 0x800, 20},  // SS begin, its child, SS end
        {2, 0x80, 92},
        {2, 0x800, 20},
        {2, 0x100000, 40},  // the lazy object's bound and nothing more
        {1, 1, 76},         // pop
        {1, 0x40000000, 7},
    };
    // A wrong count has to end the test here, because the checks below index the list up to 16.
    ASSERT_EQ(got.size(), std::size(kWant));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].magic, kPacketMagic);
        EXPECT_EQ(got[i].offset % 4, 0u);
        EXPECT_EQ(got[i].cls, kWant[i].cls);
        EXPECT_EQ(got[i].type, kWant[i].type);
        EXPECT_EQ(got[i].length, kWant[i].length);
    }
    const uint8_t* start = got[0].payload.data();
    EXPECT_EQ(word(start + 8), 1u);
    EXPECT_EQ(half(start + 12), 320);
    EXPECT_EQ(half(start + 24), 3);
    // The table count of 11 fixes where the option text begins: 152 bytes, then 11 records of 160,
    // puts it at 152 + 1760. The next field is its length, 9 with the closing NUL, and padding
    // takes that to 12.
    EXPECT_EQ(half(start + 38), 11);
    EXPECT_EQ(half(start + 40), 9);
    EXPECT_STREQ(reinterpret_cast<const char*>(start + 44), "Intel x86 Windows NT");
    EXPECT_STREQ(reinterpret_cast<const char*>(start + 152), "PxlCommon");
    EXPECT_EQ(half(start + 152 + 16), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(start + 152 + 160), "PxlLnDraw");
    // The second record has 65535 in the field where the first has 2, with the text Stubbed Out
    // beside it.
    EXPECT_EQ(half(start + 152 + 160 + 16), 65535);
    EXPECT_STREQ(reinterpret_cast<const char*>(start + 152 + 160 + 31), "Stubbed Out");
    EXPECT_STREQ(reinterpret_cast<const char*>(start + 152 + 1760), "flags=16");
    const uint8_t* list = got[3].payload.data();
    EXPECT_EQ(half(list + 8), 2);  // lights
    EXPECT_EQ(half(list + 12), 2);
    EXPECT_EQ(half(list + 14), 2);
    EXPECT_EQ(half(list + 26), 1);  // the second attribute entry
    EXPECT_EQ(half(list + 28), 5);  // "flat" and its NUL
    // The two strings lie end to end from byte 32 with no padding between them, so the second
    // starts right after the 5 bytes of the first.
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 32 + 5), spot);
    const uint8_t* mat = got[5].payload.data();
    EXPECT_EQ(word(mat + 8), 4u);
    // The matrix starts at byte 12 of the payload, so element 12, the x move, is 48 bytes further
    // on.
    EXPECT_EQ(real(mat + 12 + 48), 5.0f);
    const uint8_t* poly3 = got[7].payload.data();
    EXPECT_EQ(half(poly3 + 8), 3);
    EXPECT_EQ(half(poly3 + 10), 6);
    EXPECT_EQ(half(poly3 + 14), 7);
    for (int k = 0; k < 18; ++k) EXPECT_EQ(real(poly3 + 20 + 4 * k), k * 0.5f);
    // The word is 3 when a box was given and 1 for the sphere, which had none. The box follows as
    // six floats from byte 16, so its fourth float, at 16 + 12, is the 8 passed in.
    EXPECT_EQ(word(got[6].payload.data() + 8), 3u);
    EXPECT_EQ(real(got[6].payload.data() + 16 + 12), 8.0f);
    EXPECT_EQ(word(got[8].payload.data() + 8), 1u);
    // The sphere's data starts at byte 8: three centre floats come before the radius, and ten
    // floats, 40 bytes, come before the 16-bit 9.
    EXPECT_EQ(real(got[9].payload.data() + 8 + 12), 4.0f);  // the radius
    EXPECT_EQ(half(got[9].payload.data() + 8 + 40), 9);
    // The same packet type opens and closes the group, and only this word tells them apart: 1 to
    // begin, 2 to end.
    EXPECT_EQ(word(got[11].payload.data() + 16), 1u);
    EXPECT_EQ(word(got[13].payload.data() + 16), 2u);
    EXPECT_EQ(got[16].user, 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[16].payload.data()), "a note");
}

// A two-node application scene: the root with a transform and one child
// without; each node's expansion adds nothing.
struct TwoNodes {
    // These callbacks return 0 for success or yes and 1 for no or none. Node 1 is the root and
    // node 2 its only child.
    static int root(AppWord, AppWord* out) {
        *out = 1;
        return 0;
    }
    static int has(AppWord, AppWord node) { return node == 1 ? 0 : 1; }
    static int child(AppWord, AppWord node, int32_t i, AppWord* out) {
        // Refusing an index above 0 is what ends the walk over the root's children, and refusing
        // other nodes makes node 2 a leaf.
        if (node != 1 || i > 0) return 1;
        *out = 2;
        return 0;
    }
    static int bound(AppWord, AppWord, float*) { return 1; }
    static int transform(AppWord, AppWord node, float m[16]) {
        if (node != 1) return 1;
        // Every fifth element is on the diagonal of a 4 by 4 matrix (0, 5, 10 and 15), so this is
        // 3 times the identity.
        for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 3.0f : 0.0f;
        return 0;
    }
    static int expand(Renderer*, AppWord) { return 0; }
};

TEST(PacketDump, ApplicationSceneIsWalkedIntoPushesAndPops) {
    char path[] = "/tmp/vlx_pacscene_XXXXXX";
    const int fd = testMkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    ASSERT_EQ(contextOpenDump(ctx, path), 0u);
    ImageDesc img{};
    img.xRes = img.yRes = 8;
    img.pixelAspectX = img.pixelAspectY = 1;
    img.filterType = img.rayTraceFilterType = 1;
    Renderer* r = nullptr;
    // No camera is passed, yet the dump is still expected to hold a camera packet.
    ASSERT_EQ(rendererCreate(ctx, kRendererDepth, &r, 0, &img, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(rendererSetSceneSource(r, TwoNodes::root, TwoNodes::has, TwoNodes::child,
                                     TwoNodes::bound, TwoNodes::transform),
              0u);
    rendererSetPrimCallbacks(r, TwoNodes::expand, nullptr);
    // The run walks the scene through the callbacks, pushing on entry to a node and popping on
    // leaving it. The child has no transform, so only the root adds a concatenation.
    ASSERT_EQ(rendererRun(r, 0), 0u);
    rendererDestroy(r);
    ASSERT_EQ(contextCloseDump(ctx), 0u);
    destroyRenderContext(ctx);
    const std::vector<Packet> got = readBack(path);
    std::remove(path);
    // Start (kind 2), camera, then push, the root's transform, push, pop, pop.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(word(got[0].payload.data() + 8), 2u);
    const int32_t ops[5] = {kMatrixPush, kMatrixConcat, kMatrixPush, kMatrixPop, kMatrixPop};
    for (int i = 0; i < 5; ++i) {
        // The start and camera packets come first, so the matrix operations begin at index 2.
        EXPECT_EQ(got[2 + i].type, kPacMatrix);
        EXPECT_EQ(word(got[2 + i].payload.data() + 8), static_cast<uint32_t>(ops[i])) << i;
    }
    EXPECT_EQ(real(got[3].payload.data() + 12), 3.0f);
}

// A selection takes a type and a value, each with an optional mask after a slash, and a leading
// caret turns include off. A number without a mask gets all ones, while a part left out gets value
// 0 and mask 0. Numbers follow C prefixes: 010 is 8, and 08 is refused because 8 is not an octal
// digit.
TEST(PacketDump, SelectionTexts) {
    const struct {
        const char* text;
        int rc;
        PacketSelection want;
    } kCases[] = {
        {"^T=128/255 value=3", 0, {128, 3, 255, 0xffffffffu, 0}},
        {"T=0x80", 0, {128, 0, 0xffffffffu, 0, 1}},
        {"type=-1/0x0f V=010", 0, {0xffffffffu, 8, 15, 0xffffffffu, 1}},
        {"T=08", 1, {}},
        {"-T=1", 1, {}},
        {"", 1, {}},
        {"T", 1, {}},
        {"X=1", 1, {}},
        {"T=1/", 1, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        PacketSelection s{};
        ASSERT_EQ(parseSelection(&s, c.text), c.rc);
        // After a failed parse only the return code is checked, not what the fields hold.
        if (c.rc != 0) continue;
        EXPECT_EQ(s.type, c.want.type);
        EXPECT_EQ(s.value, c.want.value);
        EXPECT_EQ(s.typeMask, c.want.typeMask);
        EXPECT_EQ(s.valueMask, c.want.valueMask);
        EXPECT_EQ(s.include, c.want.include);
    }
    PacketFilter* f = nullptr;
    // Each failure combines the packet error with its own cause: bad selection text, an input that
    // cannot be opened, or an output that cannot be created.
    EXPECT_EQ(packetFilterCreate(&f, nullptr, nullptr, nullptr, "T=08"),
              rsPacketError | rsMatchParseError);
    EXPECT_EQ(packetFilterCreate(&f, nullptr, "/no/such/dump.pac", nullptr, nullptr),
              rsPacketError | rsOpenError);
    EXPECT_EQ(packetFilterCreate(&f, nullptr, nullptr, "/no/such/dir/out.pac", nullptr),
              rsPacketError | rsCreateError);
    EXPECT_EQ(f, nullptr);
}

TEST(PacketDump, TextLinesNumbersAndPacpath) {
    char dir[] = "/tmp/vlx_pactext_XXXXXX";
    ASSERT_NE(testMkdtemp(dir), nullptr);
    const std::string base = dir;
    const std::string file = base + "/lines.txt";
    FILE* w = std::fopen(file.c_str(), "w");
    // The comment and the blank line are skipped but still counted, so the poly line is number 3.
    // Commas separate words just as blanks do, which makes four words of it.
    std::fputs("#note skipped\n\n  poly 3, 0x10 -7\nshort\n", w);
    std::fclose(w);
    FILE* f = std::fopen(file.c_str(), "r");
    pacTextBegin(f);
    ASSERT_EQ(pacTextNextLine(4), 0u);
    int32_t n = 0;
    char** words = pacTextWords(&n);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(words[0], "poly");
    EXPECT_EQ(pacTextLineNumber(), 3);
    const PacSymbol kSymbols[] = {{"poly", 128}, {nullptr, 0}};
    int32_t v = 0;
    EXPECT_EQ(pacTextSymbol(kSymbols, words[0], &v), 0u);
    EXPECT_EQ(v, 128);
    // A word not found in the symbol table is read as a number, so 0x10 gives 16.
    EXPECT_EQ(pacTextSymbol(kSymbols, words[2], &v), 0u);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(pacTextSigned(words[3], &v), 0u);
    EXPECT_EQ(v, -7);
    // The argument is the least number of words wanted. The line holds one word and two are asked
    // for. After that the input is spent: asking for at least one word is a premature end, while
    // asking for none is a plain end.
    EXPECT_EQ(pacTextNextLine(2), rsPacParseTooFewArgs);
    EXPECT_EQ(pacTextNextLine(1), rsPacParsePremEof);
    EXPECT_EQ(pacTextNextLine(0), rsPacParseEof);
    std::fclose(f);
    const struct {
        const char* word;
        RenderStatus rc;
        uint32_t value;
    } kNumbers[] = {{"0x1F", 0, 31}, {"017", 0, 15}, {"42", 0, 42},    {"08", 147, 0},
                    {"12a", 147, 0}, {" \t9", 0, 9}, {"0Xff", 0, 255}, {"1-2", 147, 0}};
    for (const auto& c : kNumbers) {
        SCOPED_TRACE(c.word);
        // The preset 99 shows that the output is written even when the word is refused, since
        // those cases expect 0.
        uint32_t u = 99;
        EXPECT_EQ(pacTextUnsigned(c.word, &u), c.rc);
        EXPECT_EQ(u, c.value);
    }
    char* fw[] = {const_cast<char*>("1.5"), const_cast<char*>("-2")};
    float fl[2];
    int16_t sh[2];
    pacTextFloats(2, fw, fl);
    pacTextShorts(2, fw, sh);
    EXPECT_EQ(fl[0], 1.5f);
    EXPECT_EQ(sh[1], -2);
    // A dump found in the PACPATH folder of the working directory.
    ASSERT_EQ(mkdir((base + "/PACPATH").c_str(), 0755), 0);
    FILE* d = std::fopen((base + "/PACPATH/scene.pac").c_str(), "wb");
    std::fputs("1234", d);
    std::fclose(d);
    char here[4096];
    // The working directory belongs to the whole process, so it is saved here and restored before
    // the folder is removed, or later tests would run in a directory that is gone.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    PacketFilter* pf = nullptr;
    // The four bytes are no packet, yet creation succeeds: opening an input does not check its
    // contents.
    EXPECT_EQ(packetFilterCreate(&pf, nullptr, "scene.pac", nullptr, nullptr), 0u);
    ASSERT_NE(pf, nullptr);
    uint8_t b[4];
    EXPECT_EQ(fetchStream(packetFilterInput(pf), b, 4), 0u);
    EXPECT_EQ(b[0], '1');
    // Popping the only input returns 1.
    EXPECT_EQ(packetFilterPopInput(pf), 1);
    packetFilterDestroy(pf);
    ASSERT_EQ(chdir(here), 0);
    (void)std::system(("rm -rf '" + base + "'").c_str());
}

TEST(PacketDump, ByteOrderSwaps) {
    uint8_t s[4] = {1, 2, 3, 4};
    // The count is in 16-bit units, not bytes, and the returned pointer is just past the last unit
    // swapped, here s + 4.
    EXPECT_EQ(swapShorts(s, 2), s + 4);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 4), (std::vector<uint8_t>{2, 1, 4, 3}));
    uint8_t l[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each group of four bytes is reversed on its own; the two groups keep their order.
    swapLongs(l, 2);
    EXPECT_EQ(std::vector<uint8_t>(l, l + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
}

}  // namespace
}  // namespace vlr
