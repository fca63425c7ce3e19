/*
 * Tests the steps that turn plain images into shader tables: mip pyramids, bump gradients, cube
 * environments, colour ramps and image operations. Most tests build a small source with memory2D,
 * convert it into an empty object and compare the result with values worked out by hand or by
 * ImageMagick. The Lookup tests then go through getShaderTable, which finds a file on the search
 * path, converts it and shares it through a cache until releaseShaderTable gives it back. A last
 * test covers noise and transform helpers that need no context.
 */
#include <cmath>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/shader_table.h"
#include "core/render/shading_utils.h"
#include "core/render/table_cache.h"
#include "core/render/util.h"
#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

using Conversions = TableTest;

TEST_F(Conversions, TexturePyramid) {
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13 % 251);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    Table* src = memory2D(4, 4, kDataRGBA8, px);
    Table* mip = object(kMemResident);
    ASSERT_EQ(img2txr(src, mip, "t", 0, nullptr), 0u);
    const TableLevelDirectory* d = tableLevels(mip);
    ASSERT_EQ(d->levelCount, 3);
    EXPECT_EQ(d->levels[1].width, 2);
    EXPECT_EQ(d->levels[2].width, 1);
    EXPECT_EQ(d->minSide, 4);
    EXPECT_TRUE(mip->flags & kTableOpaque);
    const uint8_t* l1 = mip->data + d->levels[1].offset;
    const uint8_t* l2 = mip->data + d->levels[2].offset;
    for (int c = 0; c < 4; ++c) {
        // Four neighbours are averaged and truncated. For c = 0 they are 0, 52, 208 and 9, so the
        // result is 269 >> 2 = 67.
        EXPECT_EQ(l1[c], (px[c] + px[4 + c] + px[16 + c] + px[20 + c]) >> 2);
        const int sum = l1[c] + l1[4 + c] + l1[8 + c] + l1[12 + c];
        EXPECT_EQ(l2[c], static_cast<int>(sum * 0.25)) << "the last level is the truncated mean";
    }
    // Lowers the alpha of one pixel by one step, which is enough to lose the opaque flag.
    px[7] = 254;
    Table* src2 = memory2D(4, 4, kDataRGBA8, px);
    Table* mip2 = object(kMemResident);
    ASSERT_EQ(img2txr(src2, mip2, "t", 0, nullptr), 0u);
    EXPECT_FALSE(mip2->flags & kTableOpaque);
}

TEST_F(Conversions, MipLevelsMatchImageMagicksHalving) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 64, h = 32;
    // Opaque: ImageMagick weights colours by alpha when it averages.
    std::vector<uint8_t> px = smoothImage(w, h, false);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i + 2] = static_cast<uint8_t>((i * 31) % 256);  // some texture
    Table* mip = object(kMemResident);
    ASSERT_EQ(img2txr(memory2D(w, h, kDataRGBA8, px), mip, "t", 0, nullptr), 0u);
    const TableLevelDirectory* d = tableLevels(mip);
    // The count follows the shorter side: 32, 16, 8, 4, 2, 1 makes 6 levels.
    ASSERT_EQ(d->levelCount, 6);
    // Each level is compared with ImageMagick's halving of our own previous level, so rounding
    // differences do not add up. The last level is left out.
    for (int L = 1; L < d->levelCount - 1; ++L) {
        SCOPED_TRACE(L);
        const int uw = d->levels[L - 1].width, uh = d->levels[L - 1].height;
        writeFile(path("up.rgba"),
                  std::vector<uint8_t>(mip->data + d->levels[L - 1].offset,
                                       mip->data + d->levels[L - 1].offset + uw * uh * 4));
        const std::string cmd = std::string(convertTool()) + " -size " + std::to_string(uw) + "x" +
                                std::to_string(uh) + " -depth 8 rgba:'" + path("up.rgba") +
                                "' -filter box -resize 50% -depth 8 rgba:'" + path("half.rgba") +
                                "'";
        ASSERT_EQ(sh(cmd), 0);
        const std::vector<uint8_t> im = readFile(path("half.rgba"));
        const uint8_t* ours = mip->data + d->levels[L].offset;
        ASSERT_EQ(im.size(), static_cast<size_t>(d->levels[L].width) * d->levels[L].height * 4);
        // A difference of 1 is allowed because our mean is truncated: a sum of 7 gives 1 here,
        // while rounding 1.75 gives 2.
        for (size_t i = 0; i < im.size(); ++i) ASSERT_LE(std::abs(ours[i] - im[i]), 1) << i;
    }
}

TEST_F(Conversions, BumpGradients) {
    Table* white = memory2D(4, 4, kDataRGB8, std::vector<uint8_t>(48, 255));
    Table* b = object(kMemResident);
    ASSERT_EQ(img2bmp(white, b, "b", 0, nullptr), 0u);
    // A 4 x 4 bump map has two floats per pixel, 32 in all, and a flat image has no gradient
    // anywhere.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(reinterpret_cast<float*>(b->data)[i], 0.0f);
    // Intensity rises by 0.01 a column: 7.65 over r + g + b, here 3 in red
    // ... use grey steps of 2.55 units per channel.
    std::vector<uint8_t> ramp(5 * 2 * 3);
    const uint8_t steps[5] = {0, 3, 5, 8, 10};  // (r+g+b)/765 rises ~0.01 per column
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            ramp[(y * 5 + x) * 3] = ramp[(y * 5 + x) * 3 + 1] = ramp[(y * 5 + x) * 3 + 2] =
                steps[x];
    Table* src = memory2D(5, 2, kDataRGB8, ramp);
    for (int repeat : {0, 1}) {
        Table* bm = object(kMemResident);
        ASSERT_EQ(img2bmp(src, bm, "b", 0, repeat ? "repeat=1" : nullptr), 0u);
        const float* e = reinterpret_cast<float*>(bm->data);
        // The factor is 1 / 765, which scales r + g + b to the range 0 to 1.
        auto I = [&](int x) { return static_cast<float>(steps[x] * 3 * 0.00130718954248366); };
        // The first float of a pixel is its intensity minus that of its right neighbour, times 5,
        // the number of columns here. For x = 0 that is (0 - 9) / 765 * 5, about -0.059.
        for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(e[2 * x], (I(x) - I(x + 1)) * 5) << x;
        // The last column has no right neighbour. With repeat it wraps to column 0, giving 30 /
        // 765 * 5, about 0.196; otherwise it reuses the difference of the column before, about
        // -0.039.
        EXPECT_FLOAT_EQ(e[2 * 4], repeat ? (I(4) - I(0)) * 5 : (I(3) - I(4)) * 5);
    }
    Table* bytes = object(kMemResident);
    const int32_t res[2] = {2, 2};
    ASSERT_EQ(CreateTable(bytes, kDataByte, res, kLayout2D, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(img2bmp(bytes, object(kMemResident), "b", 0, nullptr), rsTableError | rsNotSupported);
}

TEST_F(Conversions, CubeFromSixFaces) {
    Table* faces[6];
    for (int k = 0; k < 6; ++k) {
        // Each face has its own grey, 10 for the first argument up to 60 for the last, so a value
        // in the result names the face it came from.
        std::vector<uint8_t> px(4 * 4 * 4, static_cast<uint8_t>(10 * (k + 1)));
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        faces[k] = memory2D(4, 4, kDataRGBA8, px);
    }
    // Arguments: +X, +Y, +Z, -X, -Y, -Z; columns +Y, -X, +Z, +X, -Z, -Y.
    Table* env = object(kMemResident);
    ASSERT_EQ(img2env(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5], env, "env", 0),
              0u);
    EXPECT_EQ(env->resolution[0], 24);
    EXPECT_TRUE(env->flags & kTableOpaque);
    // Columns +Y, -X, +Z, +X, -Z, -Y, four each.
    const std::vector<int> order = {env->data[0],      env->data[4 * 4],  env->data[8 * 4],
                                    env->data[12 * 4], env->data[16 * 4], env->data[20 * 4]};
    EXPECT_EQ(order, std::vector<int>({20, 40, 30, 10, 60, 50}));
    std::vector<uint8_t> odd(4 * 5 * 4, 1);
    Table* tall = memory2D(4, 5, kDataRGBA8, odd);
    Table* env2 = object(kMemResident);
    EXPECT_EQ(img2env(faces[0], faces[1], faces[2], faces[3], faces[4], tall, env2, "env", 0),
              rsTableError | rsTablesDifferentSize);
    // The size check comes before the target is created, so a refused call leaves the object
    // without a format.
    EXPECT_EQ(env2->format, -1);
    // Changes the alpha of one pixel directly in the memory of the third face; a single such pixel
    // in one face makes the whole environment not opaque.
    faces[2]->data[5 * 4 + 3] = 254;
    Table* env3 = object(kMemResident);
    ASSERT_EQ(img2env(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5], env3, "env", 0),
              0u);
    EXPECT_FALSE(env3->flags & kTableOpaque);
}

TEST_F(Conversions, RampsAndImageOperations) {
    float keys[2] = {0.5f, 1};
    const uint8_t colours[8] = {9, 9, 9, 255, 255, 255, 255, 255};
    Table* r = object(kMemResident);
    // Five entries sit at 0, 0.25, 0.5, 0.75 and 1. The first two lie before the first key at 0.5
    // and stay zero, alpha included; the third falls on the key and takes its colour.
    ASSERT_EQ(create1D(kDataRGBA8, 5, 2, keys, colours, r, "ramp", 0, nullptr), 0u);
    EXPECT_EQ(std::vector<int>(r->data, r->data + 12),
              std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 255}));
    float cosKeys[3] = {0.25f, 0.5f, 1};
    const uint8_t three[12] = {};
    ASSERT_EQ(
        create1D(kDataRGBA8, 4, 3, cosKeys, three, object(kMemResident), "c", 0, "cosindex=1"), 0u);
    // With cosindex=1 the caller's key array is rewritten in place: 0.25 becomes (1 - cos(0.25 *
    // pi)) / 2 = 0.1464466, while 0.5 maps to itself. Do not reuse such an array as if it still
    // held the original keys.
    EXPECT_NEAR(cosKeys[0], 0.1464466f, 1e-6);
    EXPECT_EQ(cosKeys[1], 0.5f);
    // Keys that go down are refused.
    float bad[2] = {0.6f, 0.4f};
    EXPECT_EQ(create1D(kDataRGBA8, 5, 2, bad, colours, object(kMemResident), "r", 0, nullptr),
              rsTableError | rsInvalidArgument);

    std::vector<uint8_t> px = {30, 60, 90, 255, 0, 0, 255, 255, 1, 2, 3, 4, 0, 0, 255, 255};
    Table* src = memory2D(2, 2, kDataRGBA8, px);
    Table* d0 = memory2D(2, 2, kDataRGBA8, {});
    ASSERT_EQ(procimg(src, d0, "operation=0"), 0u);
    // Operation 0 writes alpha from the colour: 30, 60, 90 gives (30 + 60 + 90) / 3 = 60.
    EXPECT_EQ(d0->data[3], 60);
    EXPECT_TRUE(d0->flags & kTableFlag2);
    Table* d1 = memory2D(2, 2, kDataRGBA8, {});
    ASSERT_EQ(procimg(src, d1, "operation=1 keycolor=0,0,255,255"), 0u);
    // A pixel matching the key colour is cleared completely, alpha included. The third pixel does
    // not match and keeps its red value of 1.
    EXPECT_EQ(std::vector<int>(d1->data + 4, d1->data + 8), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(d1->data[8], 1);
    Table* d2 = memory2D(2, 2, kDataRGBA8, {});
    ASSERT_EQ(procimg(src, d2, "operation=2"), 0u);
    EXPECT_EQ(d2->data[0], 0) << "the key is the top-left pixel";
    EXPECT_EQ(procimg(src, memory2D(2, 2, kDataRGBA8, {}), nullptr), rsTableError | rsInfoMissing);
    EXPECT_EQ(procimg(src, memory2D(2, 2, kDataRGBA8, {}), "operation=3"),
              rsTableError | rsInvalidArgument);
    EXPECT_EQ(procimg(src, memory2D(2, 2, kDataRGBA8, {}), "operation=1"),
              rsTableError | rsInfoMissing);
}

// Adds a cache and one image file on the search path to the base fixture. The file is written
// through a file-resident table and closed before any test looks it up by name.
struct Lookup : TableTest {
    TableCache* cache = nullptr;
    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(createTableCache(&cache), 0u);
        ASSERT_EQ(setTableSearchPath(ctx, dir.c_str()), 0u);
        // A 16 x 16 native colour image in the search folder.
        Table* src = memory2D(16, 16, kDataRGBA8, smoothImage(16, 16));
        Table* f = object(kFileResident);
        const int32_t res[2] = {16, 16};
        ASSERT_EQ(
            CreateTable(f, kDataRGBA8, res, kFormatNative, path("wood.txr").c_str(), 0, nullptr),
            0u);
        ASSERT_EQ(copyTable(src, f, nullptr), 0u);
        ASSERT_EQ(closeTable(f), 0u);
    }
    void TearDown() override {
        EXPECT_EQ(destroyTableCache(cache), 0u);
        TableTest::TearDown();
    }
    // The name buffer is filled with the name the table is cached under, which can differ from
    // "wood.txr". It is what a caller hands to releaseShaderTable later.
    RenderStatus get(int32_t dataType, int32_t sampleType, uint32_t flags, Table** out,
                     char* name) {
        return getShaderTable(out, name, "wood.txr", nullptr, cache, ctx, dataType, kMemResident,
                              sampleType, flags, nullptr);
    }
};

TEST_F(Lookup, TexturesAreLoadedConvertedAndSharedOnce) {
    char n1[kShaderTableNameSize] = "", n2[kShaderTableNameSize] = "";
    Table *a = nullptr, *b = nullptr;
    ASSERT_EQ(get(kDataRGBA8, 3, 0, &a, n1), 0u);
    ASSERT_EQ(get(kDataRGBA8, 3, 0, &b, n2), 0u);
    EXPECT_EQ(a, b);
    // Nothing was cached yet, so the mip-mapped form itself is stored under the plain name; the
    // second request finds it and only raises the use count.
    EXPECT_TRUE(a->flags & kTableMipMapped);
    EXPECT_STREQ(n1, "wood.txr");
    EXPECT_EQ(tableCacheUseCount(cache, "wood.txr", nullptr), 2u);
    EXPECT_EQ(tableCacheCount(cache), 1);
    ASSERT_EQ(releaseShaderTable(n1, nullptr, cache), 0u);
    ASSERT_EQ(releaseShaderTable(n2, nullptr, cache), 0u);
    EXPECT_EQ(tableCacheCount(cache), 0);
    // Both uses have been given back, so a further release finds no entry and fails.
    EXPECT_EQ(releaseShaderTable("wood.txr", nullptr, cache), rsTableError | rsFailure);
}

TEST_F(Lookup, CachedImagesAreConvertedUnderDerivedNames) {
    char n1[kShaderTableNameSize] = "", n2[kShaderTableNameSize] = "",
         n3[kShaderTableNameSize] = "";
    Table *plain = nullptr, *mip = nullptr, *bump = nullptr;
    ASSERT_EQ(get(kDataRGBA8, 2, 0, &plain, n1), 0u);
    EXPECT_FALSE(plain->flags & kTableMipMapped);
    // The plain name is now taken by a table without mip levels. It cannot be swapped under its
    // user, so the pyramid becomes a separate entry with a prefixed name.
    ASSERT_EQ(get(kDataRGBA8, 3, 0, &mip, n2), 0u);
    EXPECT_STREQ(n2, "$vst$-txr-wood.txr");
    EXPECT_NE(tableCacheFind(cache, "wood.txr", nullptr), nullptr) << "the plain entry stays";
    ASSERT_EQ(get(kDataBump, -1, 0, &bump, n3), 0u);
    EXPECT_STREQ(n3, "$vst$-bmp-wood.txr");
    EXPECT_EQ(bump->dataType, kDataBump);
    // The request passed -1 as sample type, and the bump map comes out with type 3.
    EXPECT_EQ(bump->sampleType, 3);
    ASSERT_EQ(releaseShaderTable("wood.txr", nullptr, cache), 0u);  // the plain entry first
    ASSERT_EQ(releaseShaderTable("wood.txr", nullptr, cache),
              0u);  // then the bump map by its plain name
    EXPECT_EQ(tableCacheFind(cache, "$vst$-bmp-wood.txr", nullptr), nullptr);
    Table* depth = nullptr;
    Table* again = nullptr;
    // Loads the plain image again, since its entry was released above. The depth request then
    // meets a cached colour image, which cannot be turned into depth data.
    ASSERT_EQ(get(kDataRGBA8, 2, 0, &again, n1), 0u);
    EXPECT_EQ(get(kDataDepth, 2, 0, &depth, n1), rsTableError | rsCantConvertData);
    Table* none = nullptr;
    EXPECT_EQ(
        getShaderTable(&none, n1, "../wood.txr", nullptr, cache, ctx, kDataRGBA8, 0, 2, 0, nullptr),
        rsTableError | rsOpenError)
        << "a name joined onto a search folder stays inside it";
    // A name is opened as given first: a full path loads, one with ".." too.
    char n4[kShaderTableNameSize] = "";
    const std::string full = path("wood.txr");
    // Leaves the folder and enters it again: for /tmp/x this is /tmp/x/../x/wood.txr, the same
    // file by another route.
    const std::string climbing = dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/wood.txr";
    for (const std::string& name : {full, climbing}) {
        SCOPED_TRACE(name);
        Table* given = nullptr;
        ASSERT_EQ(getShaderTable(&given, n4, name.c_str(), nullptr, cache, ctx, kDataRGBA8, 0, 2, 0,
                                 nullptr),
                  0u);
        EXPECT_EQ(given->resolution[0], 16);
        ASSERT_EQ(releaseShaderTable(n4, nullptr, cache), 0u);
    }
    // Shader tables must be in memory, so a request for a file-resident one is refused.
    EXPECT_EQ(getShaderTable(&none, n1, "wood.txr", nullptr, cache, ctx, kDataRGBA8, kFileResident,
                             2, 0, nullptr),
              rsTableError | rsNeedsMemResident);
}

TEST(ShadingUtils, NoiseAndTransforms) {
    // The seed is passed by address, so each call gets its own variable and both start from 7.
    // Equal seeds must give identical tables.
    uint16_t s1 = 7, s2 = 7;
    float *a = nullptr, *b = nullptr;
    ASSERT_EQ(noiseTableInit(&s1, &a, kNoiseTableSize), 0u);
    ASSERT_EQ(noiseTableInit(&s2, &b, kNoiseTableSize), 0u);
    EXPECT_EQ(std::memcmp(a, b, kNoiseTableSize * sizeof(float)), 0);
    for (int i = 0; i < kNoiseTableSize; ++i) ASSERT_TRUE(a[i] >= 0 && a[i] <= 1);
    // At a lattice point the value is that corner's table entry.
    const float at0 = solidNoise(a, 0, 0, 0);
    EXPECT_EQ(at0, a[0]);
    const float mid = solidNoise(a, 0.5f, 0, 0);
    // Repeats the lattice hash for the corner at x = 1: 0.6180339 * 173 is 106.9, cut to 106, and
    // 106 & 726 = 66. Halfway between the corners, entries 0 and 66 each count for one half.
    const int h1 = static_cast<int>((0.6180339 - std::trunc(0.6180339)) * 173);
    EXPECT_NEAR(mid, 0.5f * a[0] + 0.5f * a[h1 & 726], 1e-6);
    noiseTableFree(a);
    noiseTableFree(b);
    float v[3] = {-0.0f, -1.0f, 2.0f};
    clampNegative(v, 3);
    // Only values below zero are replaced. Negative zero does not compare below zero, so it keeps
    // its sign bit.
    EXPECT_TRUE(std::signbit(v[0]));
    EXPECT_EQ(v[1], 0.0f);
    // The results are those of a 32-bit signed shift with the count taken modulo 32: 31 sets the
    // sign bit, and 33 acts like 1.
    EXPECT_EQ(powerOfTwo(31), -2147483648.0);
    EXPECT_EQ(powerOfTwo(33), 2.0);
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    const float p[3] = {1, 2, 3};
    float q[3];
    // Points are row vectors with the translation in elements 12 to 14, so x is 1 * 2 + 1 = 3 and
    // z is 3 * 2 + 1 = 7.
    shaderTransformPoint(m, p, q);
    EXPECT_EQ(q[0], 3.0f);
    EXPECT_EQ(q[2], 7.0f);
    shaderTransformNormal(m, p, q);
    // Whatever the scale in the matrix, a transformed normal comes back with unit length.
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0, 1e-6);
}

}  // namespace
}  // namespace vlr::test
