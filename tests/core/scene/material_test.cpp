// Materials: shader descriptions against exact texts, the property codes,
// and the "Mat1"/"PrTx" chunks in both forms and their older versions.
#include "core/scene/material/material.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/io/chunkfile.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/scene/scenetest.h"

namespace {
// Sets up materials field by field and compares what the renderer, the property calls and the
// chunk reader make of them. The description tests go through describe, which copies the entries
// so that lists can be compared whole; entries refer to each other by table index, as in color@1.
// The chunk tests write and reread a material in roundTrip or load hand-built bytes from
// oldBinary. The remaining tests attach materials to a polyhedron and watch its table, whose slot
// is the material's id. A material attached to a polyhedron dies with it; others are deleted by
// the test.
class MaterialTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        tex = sceneTempPath("wood.tga");
        env = sceneTempPath("sky.e2d");
        bump = sceneTempPath("bumps.tga");
        // The files must exist, because a map whose file can't be opened is dropped from the
        // description. Their content doesn't matter to these tests: one byte is enough.
        for (const std::string& p : {tex, env, bump}) sceneWriteFile(p, "x");
        (void)svSet(435, 12);
    }
    MaterialNode* plain() {
        MaterialNode* m = matNewPlain();
        // Frame -1 means that no frame is written. Zero would not do, since frame 0 is a real
        // frame and appears in the text.
        m->texFrame = m->envFrame = m->bumpFrame = -1;
        return m;
    }
    // The field takes over the reference from atomIntern. An old handle in it is not released, so
    // the field has to be empty or released beforehand.
    void setFile(AtomHandle* field, const std::string& path) { *field = atomIntern(path.c_str()); }
    std::string tex, env, bump;
};

// The descriptions written, one per table entry.
std::vector<std::string> describe(MaterialNode* m, MaterialNode* bumpSource, int32_t noTransmission,
                                  int32_t vertexColours, int16_t mode) {
    // The table entries point into this buffer and the next call overwrites it, which is why the
    // texts are copied into strings before returning.
    static char buffer[8192];
    char* table[16] = {};
    int32_t count = 0;
    char* end = matToRenderDesc(m, bumpSource, buffer, table, &count, 0, 1, 0, 1, noTransmission,
                                vertexColours, mode, nullptr);
    std::vector<std::string> out;
    // No description at all, as for an unknown shader, comes back as an empty list.
    if (!end) return out;
    for (int32_t i = 0; i < count; ++i) out.push_back(table[i]);
    return out;
}

TEST_F(MaterialTest, SurfaceDescriptions) {
    MaterialNode* m = plain();
    m->shader = kShaderPhong;
    m->red = 255, m->green = 0, m->blue = 0;
    // Percentages become fractions, and kd is what ks leaves: 1 - 0.2 = 0.8. The kr of 0.12 just
    // meets the threshold of 12 percent from the set-up, so it is written; at 13 it is dropped.
    m->ka = 10, m->ks = 20, m->exp = 0;
    EXPECT_EQ(
        describe(m, nullptr, 0, 0, -1),
        (std::vector<std::string>{"phong color=1,0,0,1 ka=0.1 kd=0.8 ks=0.2 sp=0 kr=0.12 ior=1"}));
    (void)svSet(435, 13);  // the reflection threshold now above kr
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1),
              (std::vector<std::string>{"phong color=1,0,0,1 ka=0.1 kd=0.8 ks=0.2 sp=0 ior=1"}));
    (void)svSet(435, 12);
    m->red = m->green = m->blue = 255;
    // The refraction byte is 50 times the index, so 75 stands for 1.5, and the text carries the
    // reciprocal, 0.666667. A plain material prints ior=1.
    m->ka = 0, m->ks = 0, m->exp = 50, m->ior = 75;
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1),
              (std::vector<std::string>{
                  "phong color=1,1,1,1 ka=0 kd=1 ks=0 sp=0.375 kt=1.0 ior=0.666667"}));
    // Suppressing transmission removes only kt; the ior key stays.
    EXPECT_EQ(
        describe(m, nullptr, 1, 0, -1),
        (std::vector<std::string>{"phong color=1,1,1,1 ka=0 kd=1 ks=0 sp=0.375 ior=0.666667"}));
    m->alpha = 50;
    // Modes 0 and 1 replace the surface by a flat fixed colour whatever the shader is. Mode 0
    // keeps the material's alpha of 50 percent, mode 1 ignores it.
    EXPECT_EQ(describe(m, nullptr, 0, 0, 0),
              (std::vector<std::string>{"flat color=0,0,1,0.500000"}));
    EXPECT_EQ(describe(m, nullptr, 0, 0, 1),
              (std::vector<std::string>{"flat color=1,0,0,1.000000"}));  // opaque red
    m->shader = 3;
    EXPECT_TRUE(describe(m, nullptr, 0, 0, -1).empty());
    matDelete(m);
}

TEST_F(MaterialTest, ChainsOfMapsAndSources) {
    // A flat material with a texture: no environment even with a file.
    MaterialNode* m = plain();
    setFile(&m->texFile, tex);
    setFile(&m->envFile, env);
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1),
              (std::vector<std::string>{"flat color@1",
                                        "texture name=" + tex + " scale=1,1 offset=0,0 repeat=1"}));
    // Repeats 2,2 over the whole face, an offset and a frame.
    m->shader = kShaderPhong;
    // The reference has to be given back before the handle is cleared, or the name would never be
    // freed.
    atomRelease(m->envFile);
    m->envFile = 0;
    // The scale is the inverse of the repeat in percent: 200 gives 0.5. The offset shrinks with
    // it, so 100 is written as 0.05.
    m->texRepeatU = m->texRepeatV = 200;
    m->texOffsetU = 100;
    m->texFrame = 3;
    EXPECT_EQ(
        describe(m, nullptr, 0, 0, -1),
        (std::vector<std::string>{
            "phong color@1 ka=0 kd=1 ks=0 sp=0 ior=1",
            "texture name=" + tex + " scale=0.5,0.5 offset=0.05,0 repeat=1 properties=frame=3"}));
    // The transparency overlay puts the texture one place further.
    m->texRepeatU = m->texRepeatV = 100;
    m->texOffsetU = 0;
    m->texFrame = -1;
    m->texFlags = kTexOverlay;
    setFile(&m->bumpFile, bump);
    // The indices follow the order of the entries: the overlay is 1, the texture it refers to 2
    // and the bump map 3, which the surface names in before@3. The material serves as its own bump
    // source.
    EXPECT_EQ(describe(m, m, 0, 0, -1),
              (std::vector<std::string>{
                  "phong color@1 ka=0 kd=1 ks=0 sp=0 ior=1 before@3",
                  "overlay background=0,0,0,1 foreground@2",
                  "texture name=" + tex + " scale=1,1 offset=0,0 repeat=1",
                  "bumpmap name=" + bump + " scale=1,1 offset=0,0 amp=1 repeat=1"}));
    matDelete(m);

    // Metal with an environment map and a bump map; frame 0 is a frame.
    m = plain();
    m->shader = kShaderMetal;
    m->red = m->green = m->blue = 128;
    m->ka = 20, m->ks = 50, m->exp = 10;
    setFile(&m->envFile, env);
    setFile(&m->bumpFile, bump);
    m->envFrame = 0;
    m->envFlags = kEnvE2d;
    // Metal has no kd key, and its colour stays a plain number because no texture replaces it: 128
    // / 255 = 0.501961. The environment comes first and the bump map second.
    EXPECT_EQ(describe(m, m, 0, 0, -1),
              (std::vector<std::string>{
                  "metal color=0.501961,0.501961,0.501961,1 ka=0.2 ks=0.5 sp=0.035 kr=0.32 ior=1 "
                  "envColor@1 before@2",
                  "environment name=" + env + " shininess=0.1 type=2 properties=frame=0",
                  "bumpmap name=" + bump + " scale=1,1 offset=0,0 amp=1 repeat=1"}));
    // Without a bump source the bump map is left out.
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1).size(), 2u);
    matDelete(m);

    // Vertex colours.
    m = plain();
    m->shader = kShaderPhong;
    // With vertex colours the material's own colour is not written; color@1 points to the
    // interpolation entry instead.
    EXPECT_EQ(describe(m, nullptr, 0, 1, -1),
              (std::vector<std::string>{"phong color@1 ka=0 kd=1 ks=0 sp=0 ior=1", "cinterp"}));
    matDelete(m);
}

TEST_F(MaterialTest, ProceduralDescriptions) {
    MaterialNode* m = plain();
    m->shader = kShaderPhong;
    m->procKind = 2;
    MarbleParams& k = m->proc.marble;
    // The first three bytes of a colour run to 255, but the fourth is a percentage: 100 becomes 1
    // and 50 becomes 0.5.
    const uint8_t stone[4] = {255, 0, 0, 100}, vein[4] = {0, 0, 255, 50};
    std::memcpy(k.stoneColor, stone, 4);
    std::memcpy(k.veinColor, vein, 4);
    k.turbulence = 5;
    k.sharpness = 50;
    // The numbers are converted differently: scale 100 is written as 200 and sharpness 50 as 0.5,
    // while turbulence and seed go out unchanged.
    k.scale[0] = k.scale[1] = k.scale[2] = 100;
    k.seed = 7;
    k.grain = 3;                // not 1, 2 or 4: no grain key
    setFile(&m->texFile, tex);  // a procedural texture wins over the file
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1),
              (std::vector<std::string>{
                  "phong color@1 ka=0 kd=1 ks=0 sp=0 ior=1",
                  "marble stoneColor=1,0,0,1 veinColor=0,0,1,0.5 turbulence=5 sharpness=0.5 "
                  "scale=200,200,200 seed=7"}));
    // The stored value is not the one written: 2 appears as grain=1.
    k.grain = 2;
    EXPECT_EQ(describe(m, nullptr, 0, 0, -1)[1],
              "marble stoneColor=1,0,0,1 veinColor=0,0,1,0.5 turbulence=5 sharpness=0.5 grain=1 "
              "scale=200,200,200 seed=7");
    matDelete(m);
}

// The rectangle supplies the colour and the base material the bump map. Four entries are written,
// and background@4 names the place right behind them, where the base's own description belongs.
TEST_F(MaterialTest, RectangleLayersFillTheBackgroundIndex) {
    MaterialNode* rect = plain();
    rect->red = 255, rect->green = 0, rect->blue = 0;
    MaterialNode* base = plain();
    setFile(&base->bumpFile, bump);
    char buffer[4096];
    char* table[16] = {};
    int32_t count = 0;
    ASSERT_NE(
        matToRenderDescLayers(rect, base, buffer, table, &count, 0.25f, 0.75f, 0.5f, 1.0f, nullptr),
        nullptr);
    // The count has to be right before the entries are used, since an unfilled one is null and
    // can't be made into a string.
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(table[0], "overlay before@1 background@4  foreground@2");
    EXPECT_EQ(std::string(table[1]),
              "bumpmap name=" + bump + " scale=1,1 offset=0,0 amp=1 repeat=1");
    EXPECT_STREQ(table[2], "inset outside=1.0,1.0,1.0,0.0 inside@3 minUV=0.25,0.5 maxUV=0.75,1");
    EXPECT_STREQ(table[3], "flat color=1,0,0,1");
    matDelete(rect);
    matDelete(base);
}

// Files that cannot be opened are left out of the description and named
// once; the material keeps the names, so that a save still holds them.
TEST_F(MaterialTest, MissingFilesAreLeftOutWhileDescribing) {
    MaterialNode* m = plain();
    m->shader = kShaderPhong;
    m->texFile = atomIntern("/no/such/file.tga");
    m->bumpFile = atomIntern("/no/such/bumps.tga");
    m->envFile = atomIntern("/no/such/room.e2d");
    headlessClearMessageBoxes();
    // The second pass shows that a file already reported is still left out, but silently: the
    // total stays at three boxes, one per file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(describe(m, m, 0, 0, -1),
                  (std::vector<std::string>{"phong color=0,0,0,1 ka=0 kd=1 ks=0 sp=0 ior=1"}));
        EXPECT_STREQ(atomGetString(m->texFile), "/no/such/file.tga");
        EXPECT_STREQ(atomGetString(m->bumpFile), "/no/such/bumps.tga");
        EXPECT_STREQ(atomGetString(m->envFile), "/no/such/room.e2d");
        ASSERT_EQ(boxesShown(), 3);  // the second description tells nothing new
    }
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("/no/such/file.tga"), std::string::npos);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Warning");
    matDelete(m);
}

// Both calls take a list of codes, each followed by its value or the place to put it, and a 0 ends
// the list.
TEST_F(MaterialTest, PropertyCodes) {
    MaterialNode* m = plain();
    const uint8_t rgba[4] = {10, 20, 30, 255};
    // Fractions are stored as whole percentages: 0.1, 0.5 and 0.25 become 10, 50 and 25.
    const float surface[3] = {0.1f, 0.5f, 0.25f};
    EXPECT_EQ(matSetProp(m, kMatPropShader, 4, kMatPropColor, rgba, kMatPropSurface, surface,
                         kMatPropAutofacet, 32, kMatPropFacet, 2, 0),
              0);
    int32_t shader = 0, angle = 0, kind = -1;
    uint8_t out[4];
    float s[3];
    EXPECT_EQ(matGetProp(m, kMatPropShader, &shader, kMatPropColor, out, kMatPropSurface, s,
                         kMatPropAutofacet, &angle, kMatPropTexKind, &kind, 0),
              0);
    EXPECT_EQ(shader, 4);
    EXPECT_EQ(m->alpha, 100);
    // An alpha of 255 does not come back as it went in, because only the percentage is kept.
    EXPECT_EQ(out[3], 254);  // 100 percent x 2.55, truncated
    // The material holds the angle as a cosine in facetCos, so getting 32 back shows that the
    // conversion loses no degree.
    EXPECT_EQ(angle, 32);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(m->ka, 10);
    EXPECT_EQ(m->ks, 50);
    EXPECT_EQ(m->exp, 25);
    m->texFlags = kMapInUse;
    // The flag alone decides the kind; this material has no texture file.
    EXPECT_EQ(matGetProp(m, kMatPropTexKind, &kind, 0), 0);
    EXPECT_EQ(kind, 4);
    // Code 20 is refused with -4, although the code before it in the list was valid.
    EXPECT_EQ(matGetProp(m, kMatPropShader, &shader, 20, &shader, 0), -4);
    EXPECT_FLOAT_EQ(matFacetCosine(m), m->facetCos);
    matDelete(m);
}

// Writes a material in a chunk file and reads it back into a new one.
MaterialNode* roundTrip(MaterialNode* m, uint16_t form, const std::string& path) {
    // The material is written as the only chunk in front of END, so the file holds nothing else
    // that could hide a reading error. The caller owns the material that is returned.
    ChunkFile w;
    EXPECT_EQ(chunkOpenWrite(&w, path.c_str(), form), 0);
    w.root = m;
    EXPECT_EQ(matChunkWrite(m, &w), 0);
    EXPECT_EQ(chunkWriteEndAndClose(&w), 0);
    ChunkFile f;
    EXPECT_EQ(chunkOpenRead(&f, path.c_str()), 0);
    EXPECT_EQ(chunkReadHeader(&f), 0);
    MaterialNode* back = nullptr;
    EXPECT_EQ(matCreate(nullptr, &back), 0);
    EXPECT_EQ(matChunkRead(back, &f), 0);
    // The reader leaves the stream at the next chunk.
    EXPECT_EQ(chunkReadHeader(&f), 0);
    // Finding END here means that exactly the chunk's bytes were used up. A reader that stopped
    // early or ran on would find something else.
    EXPECT_EQ(f.tag, chunkTag("END "));
    chunkClose(&f);
    return back;
}

TEST_F(MaterialTest, ChunksRoundTripInBothForms) {
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form);
        MaterialNode* m = plain();
        m->shader = kShaderPhong;
        m->facet = kFacetAuto;
        m->facetCos = static_cast<float>(std::cos(32 * 0.017453292519944444));
        m->red = 128, m->green = 64, m->blue = 1, m->alpha = 70;
        m->ka = 5, m->ks = 60, m->exp = 30, m->ior = 75;
        setFile(&m->texFile, tex);
        m->texFlags = kMapInUse | kTexOverlay;
        // The negative offset checks that the sign survives in both forms.
        m->texOffsetU = -250, m->texRepeatV = 300;
        setFile(&m->envFile, env);
        m->envFlags = kMapInUse | kEnvE2d;
        setFile(&m->bumpFile, bump);
        m->bumpFlags = kMapInUse;
        m->bumpAmp = 150;
        m->id = 3;
        MaterialNode* back = roundTrip(m, form, sceneTempPath("mat.chk"));
        // The ids differ, 3 against 0, so this comparison does not take the id into account. The
        // flags are checked separately below.
        EXPECT_TRUE(matEqual(m, back));
        EXPECT_EQ(back->texFlags, m->texFlags);
        EXPECT_EQ(back->envFlags, m->envFlags);
        EXPECT_EQ(back->id, 0);  // not in an owner's table: written as 0
        matDelete(back);
        // A procedural material is "PrTx" and keeps no texture file.
        m->procKind = 1;
        GraniteParams& g = m->proc.granite;
        // One statement sets three fields per colour: red becomes 0, 60, 120 and 180, each with
        // 100 percent alpha and an amount of 25. The last amount is replaced further down.
        for (int i = 0; i < 4; ++i)
            g.color[i][0] = uint8_t(60 * i), g.color[i][3] = 100, g.amount[i] = 25;
        g.sharpness = 40;
        g.amount[3] = -250;  // values are limited from above only
        g.scale[0] = 200, g.scale[1] = -3000, g.scale[2] = 1000;
        g.seed = 1234;
        back = roundTrip(m, form, sceneTempPath("prtx.chk"));
        EXPECT_EQ(back->procKind, 1);
        // The source material still has its texture file at this point; it is the chunk that
        // leaves it out.
        EXPECT_EQ(back->texFile, 0);
        EXPECT_EQ(back->proc.granite.seed, 1234);  // the value after "seed", not the bump's flags
        // This compares bytes, so each float has to come back exactly, from the text form as well.
        EXPECT_EQ(std::memcmp(&back->proc.granite, &g, sizeof g), 0);
        EXPECT_EQ(back->bumpFile, m->bumpFile);
        matDelete(back);
        // A flat material keeps no surface values.
        m->procKind = 0;
        m->shader = kShaderFlat;
        back = roundTrip(m, form, sceneTempPath("flat.chk"));
        // The source still holds 5, 60 and 30 here. The zeros show that the values are dropped on
        // the way through the file.
        EXPECT_EQ(back->ka, 0);
        EXPECT_EQ(back->ks, 0);
        EXPECT_EQ(back->exp, 0);
        matDelete(back);
        matDelete(m);
    }
}

// Attaching puts the material in the slot its id names, so id 2 needs a table of at least three.
// The same slot is then written to the file, unlike the 0 of a material without an owner.
TEST_F(MaterialTest, IndexComesFromTheOwnersTable) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    MaterialNode* m = plain();
    m->id = 2;
    ASSERT_EQ(nodeAttachChild(p, m), 0);
    ASSERT_GE(p->materials.count, 3);
    EXPECT_EQ(p->materials.entries[2].material, m);
    MaterialNode* back = roundTrip(m, kChunkFormText, sceneTempPath("idx.chk"));
    EXPECT_EQ(back->id, 2);
    matDelete(back);
    (void)nodeDeleteTree(p);
}

// Builds a binary "Mat1" chunk of an older version by hand.
std::string oldBinary(int16_t minor, bool angle, bool ior, uint16_t index = 0) {
    std::string data;
    // Values are appended as raw bytes in the machine's own order, and one by one, so that no
    // padding gets between them.
    auto u16 = [&](uint16_t v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    auto f32 = [&](float v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    u16(index);
    data += 'p';
    data += 'a';
    // The angle is a single byte in front of the colour. A reader that misjudged the version would
    // be off by one for all the floats that follow.
    if (angle) data += char(45);
    // Red, green, blue and alpha come first, then three surface values. The alpha of 1.2 is too
    // large on purpose, to test the limit.
    for (float v : {1.0f, 0.5f, 0.0f, 1.2f, 0.1f, 0.2f, 0.3f}) f32(v);
    if (ior) f32(1.5f);
    std::string chunk = "Mat1";
    uint16_t v[2] = {0, static_cast<uint16_t>(minor)};
    // These are id, parent and size. The size is taken from the finished data, so it is right with
    // and without the optional fields.
    uint32_t w[3] = {16, 0, static_cast<uint32_t>(data.size())};
    chunk.append(reinterpret_cast<const char*>(v), 4);
    chunk.append(reinterpret_cast<const char*>(w), 12);
    std::string end = "END ";
    uint16_t ev[2] = {1, 0};
    uint32_t ew[3] = {0, 0, 0};
    end.append(reinterpret_cast<const char*>(ev), 4);
    end.append(reinterpret_cast<const char*>(ew), 12);
    return std::string("Brenmoor V00.01BLH             \n") + chunk + data + end;
}

TEST_F(MaterialTest, OlderVersionsLoad) {
    const struct {
        int16_t minor;
        bool angle, ior;
        int32_t angleDeg;
        // Version 3 has neither field and gets 30 degrees and an index of 1, stored as 50. Version
        // 4 adds the index, 1.5 x 50 = 75, and version 5 the angle.
        uint8_t iorByte;
    } kCases[] = {{3, false, false, 30, 50}, {4, false, true, 30, 75}, {5, true, true, 45, 75}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.minor);
        std::string path = sceneTempPath("old.bin");
        sceneWriteFile(path, oldBinary(c.minor, c.angle, c.ior));
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        ASSERT_EQ(chunkReadHeader(&f), 0);
        MaterialNode* m = nullptr;
        ASSERT_EQ(matCreate(nullptr, &m), 0);
        EXPECT_EQ(matChunkRead(m, &f), 0);
        chunkClose(&f);
        int32_t angle = 0;
        EXPECT_EQ(matGetProp(m, kMatPropAutofacet, &angle, 0), 0);
        EXPECT_EQ(angle, c.angleDeg);
        EXPECT_EQ(m->ior, c.iorByte);
        EXPECT_EQ(m->green, 128);  // 0.5 x 255 + 0.5 = 128.0
        EXPECT_EQ(m->alpha, 100);  // 1.2 is cut to 100 percent
        EXPECT_EQ(m->facet, kFacetAuto);
        matDelete(m);
    }
}

// The owner's table counts in int16_t: an index it cannot hold is the
// file's fault, and one just below the limit still fits.
TEST_F(MaterialTest, IndexBeyondTheTableIsRefused) {
    const struct {
        // Index 0x7FFE needs 32767 slots, the most an int16_t can count; 0x7FFF would need one
        // more. The last two would be negative as int16_t, so a check against the upper limit on
        // the signed value would let them pass.
        uint16_t index;
        int32_t rc;
    } kCases[] = {
        {0x7FFE, 0}, {0x7FFF, errBadFormat}, {0xF7FF, errBadFormat}, {0xFFFF, errBadFormat}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        std::string path = sceneTempPath("index.bin");
        sceneWriteFile(path, oldBinary(6, true, true, c.index));
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        ASSERT_EQ(chunkReadHeader(&f), 0);
        MaterialNode* m = nullptr;
        ASSERT_EQ(matCreate(nullptr, &m), 0);
        EXPECT_EQ(matChunkRead(m, &f), c.rc);
        if (c.rc == 0) {
            // The id is checked only after success, as a refused chunk promises nothing about it.
            // The material has to be deleted either way.
            EXPECT_EQ(m->id, c.index);
        }
        chunkClose(&f);
        matDelete(m);
    }
}

// Growing the table to the last index stops at the limit rather than
// wrapping the capacity; an index past it leaves the table as it was.
TEST_F(MaterialTest, TableGrowsToItsLimitAndNoFurther) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    MaterialNode* last = plain();
    // A single attach has to take the table all the way up, as the count is the highest index plus
    // one, even though the slots below have no material.
    last->id = kFaceMaterialLimit - 1;
    ASSERT_EQ(nodeAttachChild(p, last), 0);
    EXPECT_EQ(p->materials.capacity, kFaceMaterialLimit);
    EXPECT_EQ(p->materials.count, kFaceMaterialLimit);
    EXPECT_EQ(p->materials.entries[kFaceMaterialLimit - 1].material, last);
    MaterialNode* past = plain();
    past->id = kFaceMaterialLimit;
    // Attaching still succeeds. The material becomes a child and is freed with the polyhedron, but
    // it gets no slot.
    ASSERT_EQ(nodeAttachChild(p, past), 0);
    EXPECT_EQ(p->materials.capacity, kFaceMaterialLimit);
    EXPECT_EQ(p->materials.count, kFaceMaterialLimit);
    (void)nodeDeleteTree(p);
}

// A fuzzed object file whose first material carries index 0xF7FF: it
// wrapped the table's capacity negative, and the next material's growth
// cleared memory before the table. It must load or fail, leaking nothing.
TEST_F(MaterialTest, FuzzFindings) {
    const std::string path =
        std::string(VLX_SOURCE_DIR) + "/tests/core/scene/fixtures/material_index_negative.qob";
    uint32_t blocks0 = 0, bytes0 = 0, blocks1 = 0, bytes1 = 0;
    // The counts are taken before the load, so that blocks already in use are not mistaken for a
    // leak.
    memGetCounts(&blocks0, &bytes0);
    void* object = nullptr;
    (void)objfileLoadObject(&object, path.c_str());
    // A load that fails may leave no object, while a successful one hands over a tree that has to
    // be freed before counting again.
    if (object) (void)nodeDeleteTree(object);
    memGetCounts(&blocks1, &bytes1);
    EXPECT_EQ(blocks1, blocks0);
}

// Writing a name of 200 characters succeeds in both forms; the limit applies on reading, which
// answers with -15. The half-read material can still be deleted.
TEST_F(MaterialTest, OverlongPathIsRefused) {
    MaterialNode* m = plain();
    m->texFile = atomIntern(std::string(200, 'a').c_str());
    std::string path = sceneTempPath("long.chk");
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        ChunkFile w;
        ASSERT_EQ(chunkOpenWrite(&w, path.c_str(), form), 0);
        w.root = m;
        ASSERT_EQ(matChunkWrite(m, &w), 0);
        ASSERT_EQ(chunkWriteEndAndClose(&w), 0);
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        ASSERT_EQ(chunkReadHeader(&f), 0);
        MaterialNode* back = nullptr;
        ASSERT_EQ(matCreate(nullptr, &back), 0);
        EXPECT_EQ(matChunkRead(back, &f), -15) << form;
        chunkClose(&f);
        matDelete(back);
    }
    matDelete(m);
}
}  // namespace
