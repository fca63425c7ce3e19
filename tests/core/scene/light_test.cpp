// Lights: the renderer's description texts, the "Lght" chunk's rules, the
// shadow-map names, scaling of spot cones and the default light sets.
#include "core/scene/nodes/light.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "core/base/io/chunkfile.h"
#include "core/base/io/fsutil.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/scene/nodes/scene.h"
#include "platform/win32/win32.h"
#include "tests/core/scene/scenetest.h"

namespace {
// Builds lights by hand or from chunk files and checks the description text, the node fields or
// the scene chain that results. The table test turns a LightSpec into a node with makeLight,
// formats it and compares it with a pattern that expand completes with the light's own map names.
// The chunk tests either compose a text file in readTextLight or write a binary file and patch its
// bytes before reading it back. The default-set tests put a value in state 474 first, because it
// picks the set, and then walk the chain from lightChain through next.
class LightTest : public SceneTest {};

// One row of the description table. The fields from kind to sharpness are copied into the node,
// while shadowsWanted and scale go straight to the formatter. Rows are filled by position, so a
// new field has to be added at the same place in each row.
struct LightSpec {
    const char* what;
    uint16_t kind;
    uint8_t color[3];
    float intensity;
    float position[3];
    float z[3];
    int16_t falloff;
    // The cone is the full opening in radians and inner is a fraction of it: 1.0471976 with 0.9 is
    // printed as outer=60 and inner=54 degrees.
    float cone, inner;
    uint16_t shadowBits, shadowMode;
    int16_t resolution, sharpness;
    int32_t shadowsWanted;
    float scale;
    const char* expected;  // %M0..%M5 stand for the light's map names
};

// The light gets no scene, so it is on no chain and the caller has to free it with nodeDeleteTree.
LightNode* makeLight(const LightSpec& s) {
    void* obj = nullptr;
    EXPECT_EQ(lightCreate(&obj, nullptr), 0);
    LightNode* l = static_cast<LightNode*>(obj);
    l->kind = s.kind;
    std::memcpy(l->color, s.color, 3);
    l->intensity = s.intensity;
    std::memcpy(l->head.axes, s.position, sizeof s.position);
    // The axes array holds the centre, then the x, y and z axis, three floats each, so z starts at
    // 9. Floats 3 to 8 stay as lightCreate left them, as the expected texts use only the position
    // and z.
    std::memcpy(l->head.axes + 9, s.z, sizeof s.z);
    l->falloff = s.falloff;
    l->cone = s.cone;
    l->innerFraction = s.inner;
    l->shadowBits = s.shadowBits;
    l->shadowMode = s.shadowMode;
    l->resolution = s.resolution;
    l->sharpness = s.sharpness;
    return l;
}

// Shadow-map names are made at run time and differ for each light, so a pattern can't spell them
// out. The light must still exist when its pattern is expanded.
std::string expand(const char* pattern, LightNode* l) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 'M') {
            char name[300];
            // The digit after %M is the map index, so %M3 asks for map 3. Advancing by 2 here and
            // by 1 in the loop header steps over all three characters.
            lightShadowMapName(l, name, sizeof name, p[2] - '0');
            out += name;
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

TEST_F(LightTest, RenderDescriptionTexts) {
    // A colour is byte / 255 x intensity: 128 at 0.5 gives 0.25098. Positions swap y and z, so
    // 1,2,3 is written 1,3,2. A direction is the z axis negated with the same swap: 0.6,0.8,0
    // becomes -0.6,-0,-0.8, and the sign of a negated zero stays in the text. Infinite lights have
    // no position and local lights no direction.
    const LightSpec kCases[] = {
        {"infinite, half intensity",
         kLightInfinite,
         {255, 128, 0},
         0.5f,
         {0, 0, 0},
         {0.6f, 0.8f, 0},
         0,
         0,
         0,
         0,
         0,
         256,
         2,
         1,
         1,
         "infinite color=0.5,0.25098,0 direction=-0.6,-0,-0.8"},
        {"local, linear falloff",
         kLightLocal,
         {255, 255, 255},
         1.3f,
         {4.827f, -1.121f, 4.089f},
         {0, 0, -1},
         1,
         0,
         0,
         0,
         0,
         256,
         2,
         1,
         1,
         "local color=1.3,1.3,1.3 position=4.827,4.089,-1.121 falloff=0,0.001,0"},
        {"local, quadratic falloff at scale 0.5",
         kLightLocal,
         {255, 255, 255},
         1,
         {1, 2, 3},
         {0, 0, 1},
         2,
         0,
         0,
         0,
         0,
         256,
         2,
         1,
         0.5f,
         "local color=1,1,1 position=1,3,2 falloff=0,0,2e-06"},
        {"darkening light",
         kLightInfinite,
         {200, 200, 200},
         -1,
         {0, 0, 0},
         {0, 0, -1},
         0,
         0,
         0,
         0,
         0,
         256,
         2,
         1,
         1,
         "infinite color=-0.784314,-0.784314,-0.784314 direction=-0,1,-0"},
        {"spot, memory map following the image",
         kLightSpot,
         {255, 255, 255},
         1,
         {0, 0, 1},
         {0, 0, -1},
         0,
         1.0471976f,
         0.9f,
         1,
         kShadowMemoryMap,
         257,
         1,
         1,
         1,
         "spot color=1,1,1 position=0,1,0 direction=0,-1,0 inner=54 outer=60 xRes=320 yRes=240 "
         "sMapName=%M0 "
         "flags=10 resFactor=4 numSamples=16"},
        {"local, file maps of six faces",
         kLightLocal,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, 1},
         0,
         0,
         0,
         1,
         kShadowFileMap,
         129,
         3,
         1,
         1,
         "local color=1,1,1 position=0,0,0 xRes=80 yRes=60 sMapName0=%M0 sMapName1=%M1 "
         "sMapName2=%M2 "
         "sMapName3=%M3 sMapName4=%M4 sMapName5=%M5 flags=2 resFactor=2 numSamples=6"},
        {"spot, even resolution",
         kLightSpot,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, 1},
         0,
         1.0471976f,
         0.9f,
         1,
         kShadowFileMap,
         256,
         2,
         1,
         1,
         "spot color=1,1,1 position=0,0,0 direction=0,1,0 inner=54 outer=60 xRes=256 yRes=256 "
         "sMapName=%M0 "
         "flags=2"},
        {"spot, 513 is the image size",
         kLightSpot,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, 1},
         0,
         1.0471976f,
         0.9f,
         1,
         kShadowMemoryMap,
         513,
         2,
         1,
         1,
         "spot color=1,1,1 position=0,0,0 direction=0,1,0 inner=54 outer=60 xRes=640 yRes=480 "
         "sMapName=%M0 "
         "flags=10"},
        {"ray-traced shadows",
         kLightInfinite,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, -1},
         0,
         0,
         0,
         1,
         kShadowRaytraced,
         256,
         2,
         1,
         1,
         "infinite color=1,1,1 direction=-0,1,-0 flags=32"},
        {"shadows not wanted by the render",
         kLightInfinite,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, -1},
         0,
         0,
         0,
         1,
         kShadowRaytraced,
         256,
         2,
         0,
         1,
         "infinite color=1,1,1 direction=-0,1,-0"},
        {"light without shadows",
         kLightSpot,
         {255, 255, 255},
         1,
         {0, 0, 0},
         {0, 0, 1},
         0,
         1.0471976f,
         0.9f,
         0,
         kShadowMemoryMap,
         256,
         2,
         1,
         1,
         "spot color=1,1,1 position=0,0,0 direction=0,1,0 inner=54 outer=60"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        LightNode* l = makeLight(c);
        char buf[4096];
        // With the buffer full of non-zero bytes the string can end only where the formatter
        // itself wrote a NUL.
        std::memset(buf, 'x', sizeof buf);
        // The image is 640 x 480. The odd resolutions in the table follow it: 513 gives the full
        // size, 257 gives 320 x 240 for a spot, and 129 gives 80 x 60 for the six faces of a local
        // light. The even 256 is taken as it is. Sharpness 2 writes neither resFactor nor
        // numSamples. The shadow keys vanish when either shadowBits or shadowsWanted is 0.
        char* end = lightFormatRenderAttrs(l, buf, c.shadowsWanted, 640, 480, c.scale);
        EXPECT_EQ(std::string(buf), expand(c.expected, l));
        EXPECT_EQ(end, buf + std::strlen(buf) + 1);  // just after the NUL
        (void)nodeDeleteTree(l);
    }
}

// The returned pointer is just behind the NUL, so it serves as the start of the next description
// without any gap.
TEST_F(LightTest, DescriptionsPackOneAfterAnother) {
    LightSpec a = {
        "", kLightInfinite, {255, 255, 255}, 1, {0, 0, 0}, {0, 0, -1}, 0, 0, 0, 0, 0, 256, 2, 1, 1,
        ""};
    LightSpec b = a;
    b.kind = kLightLocal;
    LightNode* la = makeLight(a);
    LightNode* lb = makeLight(b);
    char buf[512];
    char* p = lightFormatRenderAttrs(la, buf, 1, 640, 480, 1);
    char* q = lightFormatRenderAttrs(lb, p, 1, 640, 480, 1);
    // The length has to be given because the text has NULs inside: 38 characters and a NUL, then
    // 32 and a NUL, make 72. Without it the string would stop after the first light.
    EXPECT_EQ(
        std::string(buf, q - buf),
        std::string("infinite color=1,1,1 direction=-0,1,-0\0local color=1,1,1 position=0,0,0\0",
                    72));
    (void)nodeDeleteTree(la);
    (void)nodeDeleteTree(lb);
}

// All 200 lights stay alive until the end, so the names are compared while every one of them is in
// use.
TEST_F(LightTest, ShadowMapNamesAreDistinctAndFollowThePattern) {
    std::set<std::string> names;
    std::vector<void*> lights;
    for (int i = 0; i < 200; ++i) {
        void* l = nullptr;
        ASSERT_EQ(lightCreate(&l, nullptr), 0);
        lights.push_back(l);
        char name[300];
        lightShadowMapName(l, name, sizeof name, 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200u);
    char name[300];
    // Index 5 is the last face of a local light; the name is well formed although this light was
    // never given a kind here.
    lightShadowMapName(lights[0], name, sizeof name, 5);
    std::string s = name;
    // The tail is cut at size - 10, and this check keeps that subtraction from wrapping below
    // zero.
    ASSERT_GT(s.size(), 10u);
    EXPECT_EQ(s.substr(0, sceneTempDir().size()), sceneTempDir());
    // The last ten characters are "sp", four characters that vary and ".tmu", hence the cuts at 2
    // and 6.
    std::string file = s.substr(s.size() - 10);
    EXPECT_EQ(file.substr(0, 2), "sp");
    EXPECT_EQ(file.substr(6), ".tmu");
    for (void* l : lights) (void)nodeDeleteTree(l);
}

// Writes one "Lght" chunk body (text) and reads it into a new light.
int32_t readTextLight(const std::string& body, int16_t minor, LightNode** out) {
    std::string path = sceneTempPath("light.txt");
    std::string data = "Brenmoor V00.01ALH             \nLght V0.";
    // The minor version is written as two digits, so 4 becomes V0.04. It decides which fields the
    // reader expects in the body.
    data += std::to_string(minor / 10) + std::to_string(minor % 10);
    data += " Id 16 Parent 0 Size ";
    char size[16];
    // The size counts the body and the line break added after it, hence the + 1. It has to match,
    // since the END chunk starts right behind.
    std::snprintf(size, sizeof size, "%8.8d", static_cast<int>(body.size() + 1));
    data += size + body + "\n" + "END  V1.00 Id 0 Parent 0 Size        0";
    sceneWriteFile(path, data);
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path.c_str());
    // Each step runs only if the one before succeeded, and the first error code is what comes
    // back. The close below runs in either case.
    if (rc >= 0) rc = chunkReadHeader(&f);
    void* obj = nullptr;
    if (rc >= 0) rc = lightCreate(&obj, nullptr);
    if (rc >= 0) rc = lightSerialize(obj, &f);
    chunkClose(&f);
    *out = static_cast<LightNode*>(obj);
    // A light that was created is handed out even when reading it failed, so the caller deletes it
    // in both cases.
    return rc;
}

// The common start of a body. It begins with a line break because the body follows the size on the
// same line, and it ends without one, so each piece added to it has to bring its own.
const char* kHead =
    "\nName L\ncenter 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz axis 0 0 1\nTransform\n1 0 0 0\n0 1 0 "
    "0\n0 0 1 0\n0 0 0 1";

// The channel with the largest magnitude becomes the intensity, sign included, and the others are
// stored relative to it, rounded. For 0.5,0.25,0 that is intensity 0.5 and green 0.25 / 0.5 x 255
// = 127.5, stored as 128. Black has nothing to divide by and loads as white at intensity 0.
TEST_F(LightTest, ColourLineGivesIntensityAndBytes) {
    const struct {
        const char* line;
        float intensity;
        uint8_t color[3];
    } kCases[] = {
        {"\ncolor 0.5,0.25,0 cone angle 0 inner angle 0 falloff 0", 0.5f, {255, 128, 0}},
        {"\ncolor -1,-0.5,0 cone angle 0 inner angle 0 falloff 0", -1.0f, {255, 128, 0}},
        {"\ncolor 0,0,0 cone angle 0 inner angle 0 falloff 0", 0.0f, {255, 255, 255}},
        // Beyond a float: the infinite channel is the strongest.
        {"\ncolor 1e39,0.5,0 cone angle 0 inner angle 0 falloff 0", INFINITY, {255, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        LightNode* l = nullptr;
        ASSERT_EQ(readTextLight(std::string(kHead) + "\nInfinite NoShadows" + c.line, 4, &l), 0);
        // Equal infinities compare as equal here, so the overflow row needs no check of its own.
        // Its red byte is still 255, although infinity divided by itself is no number.
        EXPECT_FLOAT_EQ(l->intensity, c.intensity);
        EXPECT_EQ(l->color[0], c.color[0]);
        EXPECT_EQ(l->color[1], c.color[1]);
        EXPECT_EQ(l->color[2], c.color[2]);
        (void)nodeDeleteTree(l);
    }
}

// A binary light whose colour channels are no numbers keeps its colour.
TEST_F(LightTest, BinaryColourThatIsNoNumber) {
    std::string path = sceneTempPath("lightnan.bin");
    void* obj = nullptr;
    ASSERT_EQ(lightCreate(&obj, nullptr), 0);
    ChunkFile w;
    ASSERT_EQ(chunkOpenWrite(&w, path.c_str(), kChunkFormBinary), 0);
    w.root = obj;
    // The same function writes and reads; the way the chunk file was opened decides which.
    ASSERT_EQ(lightSerialize(obj, &w), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&w), 0);
    (void)nodeDeleteTree(obj);
    std::string bytes = sceneReadFile(path);
    // name (i16 number, counted string), axes 48, transform 48, kind and bits 4
    const size_t dataStart = 32 + 20;
    // The length is stored low byte first. The casts to uint8_t keep a byte of 128 or more from
    // being extended with its sign.
    uint16_t nameLen = static_cast<uint8_t>(bytes[dataStart + 2]) |
                       static_cast<uint8_t>(bytes[dataStart + 3]) << 8;
    // The offset grows with the name: a name of 5 bytes puts the colour at 52 + 4 + 5 + 100 = 161.
    const size_t colour = dataStart + 2 + 2 + nameLen + 48 + 48 + 4;
    const float nan = std::nanf("");
    // One bad channel is enough to reject the whole colour: the first row has a usable 0.5 and 0,
    // yet neither may reach the light.
    const float kRows[][3] = {{nan, 0.5f, 0}, {0.5f, nan, nan}, {nan, nan, nan}};
    for (const auto& row : kRows) {
        // Each row patches a fresh copy. The three floats are replaced in place, so the chunk size
        // in the header stays right.
        std::string patched = bytes;
        std::memcpy(&patched[colour], row, sizeof row);
        sceneWriteFile(path, patched);
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        ASSERT_EQ(chunkReadHeader(&f), 0);
        void* back = nullptr;
        ASSERT_EQ(lightCreate(&back, nullptr), 0);
        LightNode* b = static_cast<LightNode*>(back);
        // These values are set before reading and match none of the rows, so finding them
        // afterwards shows that the colour was left alone. The read itself still reports success.
        b->intensity = 0.25f;
        b->color[0] = 1;
        b->color[1] = 2;
        b->color[2] = 3;
        EXPECT_EQ(lightSerialize(back, &f), 0);
        chunkClose(&f);
        EXPECT_FLOAT_EQ(b->intensity, 0.25f);
        EXPECT_EQ(b->color[0], 1);
        EXPECT_EQ(b->color[1], 2);
        EXPECT_EQ(b->color[2], 3);
        (void)nodeDeleteTree(back);
    }
}

TEST_F(LightTest, ChunkRulesOfKindShadowsAndAngles) {
    LightNode* l = nullptr;
    // Only spot lights take the angles.
    ASSERT_EQ(
        readTextLight(std::string(kHead) +
                          "\nLocal NoShadows\ncolor 1,1,1 cone angle 45 inner angle 20 falloff 1",
                      4, &l),
        0);
    EXPECT_EQ(l->kind, kLightLocal);
    // The angles are read past rather than refused: falloff stands behind them on the same line
    // and still arrives.
    EXPECT_EQ(l->cone, 0.0f);
    EXPECT_EQ(l->falloff, 1);
    (void)nodeDeleteTree(l);
    // A file shadow map loads as a memory map; sharpness is read from 0.04.
    ASSERT_EQ(readTextLight(std::string(kHead) + "\nSpot shadows ShadowMap res 255 sharp 3\ncolor "
                                                 "1,1,1 cone angle 45 inner angle 9 falloff 0",
                            4, &l),
              0);
    EXPECT_EQ(l->shadowBits, 1);
    EXPECT_EQ(l->shadowMode, kShadowMemoryMap);
    EXPECT_EQ(l->resolution, 255);
    EXPECT_EQ(l->sharpness, 3);
    EXPECT_NEAR(l->cone, 45 * 0.017453292519944444, 1e-6);
    // The file gives the inner angle in degrees, but the light keeps it as a share of the cone: 9
    // / 45 = 0.2.
    EXPECT_NEAR(l->innerFraction, 0.2, 1e-6);
    (void)nodeDeleteTree(l);
    // Version 0.03 has no sharpness: it becomes 2.
    ASSERT_EQ(readTextLight(std::string(kHead) + "\nSpot Shadows MemoryMap res 128\ncolor 1,1,1 "
                                                 "cone angle 45 inner angle 9 falloff 0",
                            3, &l),
              0);
    EXPECT_EQ(l->sharpness, 2);
    EXPECT_EQ(l->resolution, 128);
    (void)nodeDeleteTree(l);
    // A short kind line is a read error.
    EXPECT_EQ(readTextLight(std::string(kHead) + "\nSpot", 4, &l), -154);
    (void)nodeDeleteTree(l);
}

// The writer makes only the current version, so the older file is made from a current one: lower
// the minor version, cut out the sharpness word and shorten the chunk size to match.
TEST_F(LightTest, BinaryVersion3ReadsNoSharpness) {
    std::string path = sceneTempPath("light3.bin");
    void* obj = nullptr;
    ASSERT_EQ(lightCreate(&obj, nullptr), 0);
    LightNode* l = static_cast<LightNode*>(obj);
    l->kind = kLightSpot;
    l->shadowBits = 1;
    l->shadowMode = kShadowMemoryMap;
    l->resolution = 300;
    // This differs from 2, the value an old file must yield, so a sharpness that slipped through
    // would be noticed.
    l->sharpness = 3;
    l->cone = 1;
    l->innerFraction = 0.5f;
    ChunkFile w;
    ASSERT_EQ(chunkOpenWrite(&w, path.c_str(), kChunkFormBinary), 0);
    w.root = obj;
    ASSERT_EQ(lightSerialize(obj, &w), 0);
    ASSERT_EQ(chunkWriteEndAndClose(&w), 0);
    // Rewrite as version 0.03 without the sharpness word (2 bytes after the resolution).
    std::string bytes = sceneReadFile(path);
    size_t at = 32 + 6;  // tag, then major; minor follows
    // The patch relies on the layout of version 4. If the writer moves on, the test stops here
    // instead of cutting the wrong bytes.
    ASSERT_EQ(bytes[at], 4);
    bytes[at] = 3;
    size_t dataStart = 32 + 20;
    // name: i16 number + counted string (u16 length + text), axes 48, transform 48, kind and bits
    // 4, mode+res 4
    uint16_t nameLen = static_cast<uint8_t>(bytes[dataStart + 2]) |
                       static_cast<uint8_t>(bytes[dataStart + 3]) << 8;
    size_t sharp = dataStart + 2 + 2 + nameLen + 48 + 48 + 4 + 4;
    bytes.erase(sharp, 2);
    uint32_t size = 0;
    std::memcpy(&size, &bytes[32 + 16], 4);
    // The size is the last of the header's 20 bytes, at 16. Left unchanged, it would claim the
    // first two bytes of the END chunk.
    size -= 2;
    std::memcpy(&bytes[32 + 16], &size, 4);
    sceneWriteFile(path, bytes);
    ChunkFile f;
    ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
    ASSERT_EQ(chunkReadHeader(&f), 0);
    void* back = nullptr;
    ASSERT_EQ(lightCreate(&back, nullptr), 0);
    EXPECT_EQ(lightSerialize(back, &f), 0);
    chunkClose(&f);
    LightNode* b = static_cast<LightNode*>(back);
    EXPECT_EQ(b->shadowMode, kShadowMemoryMap);
    EXPECT_EQ(b->resolution, 300);
    EXPECT_EQ(b->sharpness, 2);
    // The cone is stored behind the missing word, so a right value here shows that the reader did
    // not skip two bytes too many.
    EXPECT_NEAR(b->cone, 1.0, 1e-5);
    (void)nodeDeleteTree(obj);
    (void)nodeDeleteTree(back);
}

// The tangent of half the cone is multiplied by the factor: 60 degrees at 2 gives 2 x atan(2 x tan
// 30) = 98.2. For 150 at 4 the same sum gives about 172, and the cone stops at 160.
TEST_F(LightTest, SpotConeGrowsUnderNonUniformScale) {
    const struct {
        float coneDeg, factor, expectedDeg;
    } kCases[] = {
        {60, 2, float(2 * std::atan(2 * std::tan(30 * M_PI / 180)) * 180 / M_PI)},
        {150, 4, 160},
    };
    for (const auto& c : kCases) {
        void* obj = nullptr;
        ASSERT_EQ(lightCreate(&obj, nullptr), 0);
        LightNode* l = static_cast<LightNode*>(obj);
        l->kind = kLightSpot;
        l->cone = float(c.coneDeg * M_PI / 180);
        TransformRecord r;
        xformInit(&r);
        const float lightAxes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        xformScale(&r, nullptr, lightAxes, 4, c.factor);  // along the light's z
        (void)nodeApplyXformTree(obj, &r, 3);
        EXPECT_NEAR(l->cone * 180 / M_PI, c.expectedDeg, 0.01) << c.coneDeg;
        EXPECT_FLOAT_EQ(l->head.axes[0], 0);  // the position does not move
        (void)nodeDeleteTree(obj);
    }
}

TEST_F(LightTest, DefaultLightSets) {
    void* scene = nullptr;
    ASSERT_EQ(sceneCreateFrom(&scene, 0), 0);
    SceneNode* s = static_cast<SceneNode*>(scene);
    (void)svSet(474, 4);  // erase-all on a scene that is not current: the coloured set
    ASSERT_EQ(sceneCreateDefaultLights(scene), 0);
    int n = 0;
    for (LightNode* l = s->lightChain; l; l = l->next) {
        ++n;
        EXPECT_EQ(l->kind, kLightLocal);
        EXPECT_EQ(l->falloff, 1);
        EXPECT_FLOAT_EQ(l->intensity, 1.3f);
    }
    EXPECT_EQ(n, 3);
    // The first colour of the set: 1.0, 0.65, 0.38 truncated to bytes.
    LightNode* first = s->lightChain;
    while (first->next) first = first->next;
    // The chain has the newest light first, so the walk to its end finds the first one made. Its
    // bytes are cut, not rounded: 0.65 x 255 = 165.75 gives 165 and 0.38 x 255 = 96.9 gives 96.
    EXPECT_EQ(first->color[0], 255);
    EXPECT_EQ(first->color[1], 165);
    EXPECT_EQ(first->color[2], 96);
    EXPECT_FLOAT_EQ(first->head.axes[0], 4.827f);
    // A scene that has lights gets none.
    (void)svSet(474, 1);
    // Having lights already is no error: the call returns 0 and ignores the new choice.
    ASSERT_EQ(sceneCreateDefaultLights(scene), 0);
    n = 0;
    for (LightNode* l = s->lightChain; l; l = l->next) ++n;
    EXPECT_EQ(n, 3);
    (void)nodeDeleteTree(scene);

    ASSERT_EQ(sceneCreateFrom(&scene, 0), 0);
    s = static_cast<SceneNode*>(scene);
    (void)svSet(474, 16);  // daylight: three infinite lights, the third casts shadows
    ASSERT_EQ(sceneCreateDefaultLights(scene), 0);
    n = 0;
    for (LightNode* l = s->lightChain; l; l = l->next) {
        EXPECT_EQ(l->kind, kLightInfinite);
        // At n == 0 the loop is at the head of the chain, which is the light made last, the third.
        EXPECT_EQ(l->shadowBits, n == 0 ? 1 : 0);  // the chain is newest first
        ++n;
    }
    EXPECT_EQ(n, 3);
    // Deleting lights takes them off the chain.
    (void)nodeDeleteTree(scene);
}

// The default-light choice of the Reality panel (state 474) on the live
// scene: with lights it asks first and No keeps them; Yes puts the chosen
// set in their place, "Erase all lights" leaves none; without lights it
// asks nothing.
TEST_F(LightTest, TheDefaultLightChoiceReplacesTheScenesLights) {
    // The reset function takes no scene and works on the live one, so the scene has to be created
    // in the live holder.
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
    (void)svSet(474, 2);
    ASSERT_EQ(sceneCreateDefaultLights(s), 0);
    // A light of another kind counts as 100, so one sum checks both number and kind: two right and
    // one wrong give 102, which no row expects.
    auto lights = [&](uint16_t kind) {
        int32_t n = 0;
        for (LightNode* l = s->lightChain; l; l = l->next) n += l->kind == kind ? 1 : 100;
        return n;
    };
    ASSERT_EQ(lights(kLightLocal), 3);
    headlessClearMessageBoxes();
    // The rows build on each other. Each starts with the lights the row before left, and boxes is
    // the running total since the clearing above. Value 4 leaves the live scene empty, whereas a
    // scene that is not current gets the coloured set for it.
    const struct {
        const char* what;
        int32_t answer;
        uint16_t value;
        uint16_t kind;
        int32_t count, boxes, state;
    } kCases[] = {
        {"No keeps the lights", IDNO, 1, kLightLocal, 3, 1, 2},
        {"Yes: the white set", IDYES, 1, kLightInfinite, 4, 2, 1},
        {"Yes: erase all", IDYES, 4, kLightInfinite, 0, 3, 4},
        {"no lights: no question, the VRML set", 0, 8, kLightInfinite, 2, 3, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // An answer is queued only where a question is due; in the last row there are no lights
        // and nothing would take it.
        if (c.answer) headlessQueueMessageBoxAnswer(c.answer);
        lightResetSceneLights(474, c.value, svGet(474));
        EXPECT_EQ(lights(c.kind), c.count);
        EXPECT_EQ(boxesShown(), c.boxes);
        // After No the state is the old value again, 2, which is why the current state is passed
        // along with the new one.
        EXPECT_EQ(svGet(474), c.state);
    }
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->text, "Erase all lights and replace with default light setup?");
    (void)nodeDeleteAndClear(sceneLiveHolder());
}

// The light made last is detached from its parent before it is deleted, so leaving the chain can't
// depend on the parent still being there at deletion.
TEST_F(LightTest, DeletedLightLeavesItsChain) {
    void* scene = nullptr;
    ASSERT_EQ(sceneCreateFrom(&scene, 0), 0);
    SceneNode* s = static_cast<SceneNode*>(scene);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(lightCreate(&a, scene), 0);
    ASSERT_EQ(lightCreate(&b, scene), 0);
    ASSERT_EQ(nodeAttachChild(scene, a), 0);
    ASSERT_EQ(nodeAttachChild(scene, b), 0);
    (void)nodeAttachChild(nullptr, b);
    (void)nodeDeleteTree(b);
    // The older light must now be the head, and it is checked before next is read through it.
    ASSERT_EQ(s->lightChain, a);
    EXPECT_EQ(s->lightChain->next, nullptr);
    (void)nodeDeleteTree(scene);
}
}  // namespace
