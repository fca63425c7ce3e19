/*
 * Checks the functions that read a colour from a table at coordinates s and t. The tables are
 * mostly filled with values that tell the column, row or level, so a wrong texel shows in the
 * result. setTableSampleType chooses the function behind the table's sample member from the type
 * number and the kind of table. Samples are then taken through sample, sampleFiltered or
 * tableSampleRun, where an optional argument carries a footprint for mip tables or a face number
 * for cubes.
 */
#include <cmath>
#include <cstring>

#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

using Samplers = TableTest;

// A 4 x 4 table whose red byte is 10 x column + 100 x row... kept in range:
// red = column * 60, green = row * 60.
Table* grid(TableTest* tt, uint32_t flags) {
    // Alpha is 200, so a texel can be told from the border, whose alpha is 0.
    std::vector<uint8_t> px(64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &px[(y * 4 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 60);
            p[1] = static_cast<uint8_t>(y * 60);
            p[2] = 0;
            p[3] = 200;
        }
    Table* t = tt->memory2D(4, 4, kDataRGBA8, px);
    t->flags |= flags;
    return t;
}

TEST_F(Samplers, WrapModesPickTheRightTexels) {
    // The column is 4 s and the row 4 (1 - t): t = 0.875 gives row 0.5, half of rows 0 and 1,
    // hence green 30. Repeat takes s = -0.125 to 0.875, column 3.5, half of 180 and 0. Mirroring
    // puts s = 1.25 on column 5, the second of a tile that runs 3, 2, 1, 0, hence red 120.
    const struct {
        const char* what;
        uint32_t flags;
        float s, t;
        float r, g;  // expected red (column x 60) and green (row x 60)
        bool borderValue;
    } kCases[] = {
        {"border s = 1", 0, 1.0f, 0.5f, 0, 0, true},
        {"border t = 1", 0, 0.5f, 1.0f, 0, 0, true},
        {"t = 0 is the bottom row", 0, 0.5f, 0.0f, 120, 180, false},
        {"s = 0.9999 is column 3", 0, 0.9999f, 0.5f, 180, 120, false},
        {"clamp s = -3", kTableClamp, -3.0f, 0.875f, 0, 30, false},
        {"clamp t = 2", kTableClamp, 0.125f, 2.0f, 30, 0, false},
        {"repeat s = -0.125", kTableRepeat, -0.125f, 0.875f, 90, 30,
         false},  // half column 3, half column 0
        {"mirror s = 1.25", kTableMirrorS, 1.25f, 0.875f, 120, 30,
         false},  // column 2 of an odd tile
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Table* t = grid(this, c.flags);
        ASSERT_EQ(setTableSampleType(t, 1, 0, nullptr), 0u);
        // Starting from -1 shows that the border case really writes its zeros.
        float out[4] = {-1, -1, -1, -1};
        const float st[2] = {c.s, c.t};
        ASSERT_EQ(t->sample(t, st, nullptr, out), 0u);
        if (c.borderValue) {
            EXPECT_EQ(out[0], 0);
            EXPECT_EQ(out[3], 0);
            continue;
        }
        // Point sampling gives the texel itself; compare the interpolated
        // member for the blends.
        ASSERT_EQ(setTableSampleType(t, 2, 0, nullptr), 0u);
        ASSERT_EQ(t->sample(t, st, nullptr, out), 0u);
        EXPECT_NEAR(out[0], c.r, 0.01) << "red";
        EXPECT_NEAR(out[1], c.g, 0.01) << "green";
    }
}

// Inside the image a 2D member reads texel (trunc(w s), trunc((1 - t) h))
// and blends it bilinearly with its right and lower neighbours, none past
// the last column or row; a run of samples gives every sample exactly what
// the member gives it alone.
TEST_F(Samplers, RunsAndMembersBlendAsTheFormulaSays) {
    const int32_t w = 5, h = 3;
    for (int32_t dataType : {kDataRGBA8, kDataRGB8}) {
        const int32_t bytes = dataType == kDataRGBA8 ? 4 : 3;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * bytes);
        // 97 is odd, so the values don't repeat within the 60 bytes at most, and a wrong texel
        // can't pass by chance.
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 97 + 13) % 256);
        Table* t = memory2D(w, h, dataType, px);
        auto texel = [&](int32_t x, int32_t y, int c) {
            // An RGB8 table has no alpha, and its samples must report 255 there.
            return c < bytes ? static_cast<float>(px[(y * w + x) * bytes + c]) : 255.0f;
        };
        float st[2 * 30];
        for (int i = 0; i < 30; ++i) {
            // The first 26 samples run from the top left corner to the last column and row: s =
            // 0.9585 gives column 4.79 and t = 0.0465 gives row 2.86. The last four have s from
            // 2.1 to 2.4, outside the table.
            st[2 * i] = (i < 26) ? (i * 0.0383f + 0.001f) : -0.5f + i * 0.1f;
            st[2 * i + 1] = (i < 26) ? 0.999f - i * 0.0381f : 1.7f - i * 0.05f;
        }
        for (int32_t type : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "data type " << dataType << ", sample type " << type);
            ASSERT_EQ(setTableSampleType(t, type, 0, nullptr), 0u);
            float run[30][4], one[4];
            ASSERT_EQ(tableSampleRun(t, st, nullptr, &run[0][0], 4, 30), 0u);
            for (int i = 0; i < 30; ++i) {
                ASSERT_EQ(t->sample(t, st + 2 * i, nullptr, one), 0u);
                EXPECT_EQ(std::memcmp(one, run[i], sizeof one), 0) << "sample " << i;
                if (i >= 26) continue;  // outside: the border cases are tested above
                const float fx = static_cast<float>(w) * st[2 * i],
                            fy = (1 - st[2 * i + 1]) * static_cast<float>(h);
                const int32_t x = static_cast<int32_t>(fx), y = static_cast<int32_t>(fy);
                // In the last column or row the neighbour is the texel itself and the fraction is
                // 0, so nothing is read past the image.
                const int32_t x1 = x < w - 1 ? x + 1 : x, y1 = y < h - 1 ? y + 1 : y;
                const float qx = x < w - 1 ? fx - static_cast<float>(x) : 0,
                            qy = y < h - 1 ? fy - static_cast<float>(y) : 0;
                for (int c = 0; c < 4; ++c) {
                    float want = texel(x, y, c);
                    // The horizontal blend comes before the vertical one. The comparison below is
                    // exact, and another order could round differently.
                    if (type == 2)
                        want = (texel(x, y, c) * (1 - qx) + texel(x1, y, c) * qx) * (1 - qy) +
                               (texel(x, y1, c) * (1 - qx) + texel(x1, y1, c) * qx) * qy;
                    EXPECT_EQ(run[i][c], want) << "sample " << i << ", channel " << c;
                }
            }
        }
    }
}

TEST_F(Samplers, MirroredZeroDiffersBetweenMembers) {
    // At s = +0 the mip-mapped members count the coordinate as negative and
    // take the mirrored texel (column 3); the others take column 0.
    Table* plain = grid(this, kTableMirrorS);
    ASSERT_EQ(setTableSampleType(plain, 1, 0, nullptr), 0u);
    float out[4];
    const float st[2] = {0.0f, 1.0f};
    ASSERT_EQ(plain->sample(plain, st, nullptr, out), 0u);
    EXPECT_EQ(out[0], 0);
    std::vector<uint8_t> px(64);
    for (int i = 0; i < 16; ++i) px[4 * i] = static_cast<uint8_t>((i % 4) * 60);
    Table* mip = object(kMemResident);
    ASSERT_EQ(img2txr(memory2D(4, 4, kDataRGBA8, px), mip, "m", 0, nullptr), 0u);
    mip->flags |= kTableMirrorS;
    ASSERT_EQ(setTableSampleType(mip, 3, 0, nullptr), 0u);
    ASSERT_EQ(mip->sample(mip, st, nullptr, out), 0u);
    EXPECT_EQ(out[0], 180);
}

TEST_F(Samplers, SelectionTable) {
    Table* t = grid(this, 0);
    EXPECT_EQ(setTableSampleType(t, 3, 0, nullptr), rsTableError | rsTableNotMipped);
    EXPECT_EQ(setTableSampleType(t, 0, 0, nullptr), rsTableError | rsInvalidArgument);
    EXPECT_EQ(setTableSampleType(t, 1, 0, smplRGBA8Pt), rsTableError | rsInvalidArgument);
    // With -1 the table decides: this flat RGBA8 table gets s2DRGBA8Tbl, and the mip-mapped RGB8
    // table below gets smplRGB8MM.
    ASSERT_EQ(setTableSampleType(t, -1, 0, nullptr), 0u);
    EXPECT_EQ(t->sample, &s2DRGBA8Tbl);
    Table* three = object(kMemResident);
    const int32_t res[3] = {2, 2, 2};
    ASSERT_EQ(CreateTable(three, kDataRGBA8, res, kLayout3D, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(setTableSampleType(three, 2, 0, nullptr), rsTableError | rsSampletypeNotSupported);
    Table* file = object(kFileResident);
    EXPECT_EQ(setTableSampleType(file, 2, 0, nullptr), rsTableError | rsNeedsMemResident);
    float out[4];
    const float st[2] = {0.5f, 0.5f};
    // No file has been created or opened for this table, yet its sample member can be called and
    // answers with a code.
    EXPECT_EQ(file->sample(file, st, nullptr, out), rsTableError | rsNeedsMemResident);

    std::vector<uint8_t> rgb(8 * 8 * 3, 100);
    Table* src = memory2D(8, 8, kDataRGB8, rgb);
    Table* mip = object(kMemResident);
    ASSERT_EQ(img2txr(src, mip, "m", 0, nullptr), 0u);
    ASSERT_EQ(setTableSampleType(mip, -1, 0, nullptr), 0u);
    EXPECT_EQ(mip->sample, &smplRGB8MM);
    EXPECT_TRUE(mip->flags & kTableHasVector);
    Table* depth = object(kMemResident);
    const int32_t r2[2] = {2, 2};
    ASSERT_EQ(CreateTable(depth, kDataDepth, r2, kLayout2D, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(depth->sample(depth, st, nullptr, out), rsTableError | rsSampletypeNotSupported);
}

TEST_F(Samplers, MipLevelChoiceAndLog) {
    EXPECT_EQ(fltlog2(1.0f), 0.0f);
    EXPECT_NEAR(fltlog2(3.0f), 1.585f, 1e-3);
    // The result stops at 10, although the logarithm of 2000 is about 10.97; a negative argument
    // gives 0 instead of NaN.
    EXPECT_EQ(fltlog2(2000.0f), 10.0f);
    EXPECT_EQ(fltlog2(-4.0f), 0.0f);
    // 16 x 16 with levels 16, 8, 4, 2, 1 of values 0, 50, 100, 150, 200.
    std::vector<uint8_t> px(16 * 16 * 4, 0);
    Table* src = memory2D(16, 16, kDataRGBA8, px);
    Table* mip = object(kMemResident);
    ASSERT_EQ(img2txr(src, mip, "m", 0, nullptr), 0u);
    TableLevelDirectory* d = tableLevels(mip);
    ASSERT_EQ(d->levelCount, 5);
    for (int L = 0; L < 5; ++L) {
        uint8_t* base = mip->data + d->levels[L].offset;
        // With one value over a whole level, the result depends on the level alone and not on s
        // and t.
        std::memset(base, L * 50,
                    static_cast<size_t>(d->levels[L].width) * d->levels[L].height * 4);
    }
    // Repeat is needed for sampleFiltered, which declines this table once the flag is cleared at
    // the end.
    mip->flags |= kTableRepeat;
    ASSERT_EQ(setTableSampleType(mip, 3, 0, nullptr), 0u);
    // The footprint is a fraction of the table's width, so the level is log2(16 x footprint): 6 /
    // 16 gives log2 6 = 2.585, a value 0.585 of the way from 100 to 150. A footprint of 0 has no
    // logarithm and must give level 0.
    const struct {
        float footprint;
        float value;
    } kCases[] = {
        {4.0f / 16, 100},                // L = 2
        {6.0f / 16, 100 + 0.585f * 50},  // L = 2.585
        {1000.0f, 200},                  // past the last level
        {0.0f, 0},                       // level 0
    };
    const float st[2] = {0.3f, 0.6f};
    for (const auto& c : kCases) {
        float out[4];
        ASSERT_EQ(mip->sample(mip, st, &c.footprint, out), 0u);
        EXPECT_NEAR(out[0], c.value, 0.05) << c.footprint;
        float vec[4];
        const float fp = c.footprint;
        ASSERT_EQ(mip->sampleFiltered(mip, st, &fp, vec, 1), 0u);
        EXPECT_NEAR(vec[0], c.value, 0.05) << "vector " << c.footprint;
    }
    // The bias is subtracted from the level: 0.585 less 1 is negative and is held at 0.
    ASSERT_EQ(setTableMipBias(mip, 1.0f), 0u);
    float out[4];
    const float f15 = 1.5f / 16;
    ASSERT_EQ(mip->sample(mip, st, &f15, out), 0u);
    EXPECT_NEAR(out[0], 0, 0.01) << "bias 1 brings L = 0.585 to 0";
    mip->flags &= ~kTableRepeat;
    EXPECT_EQ(mip->sampleFiltered(mip, st, nullptr, out, 1), 1u)
        << "vector mip sampling needs repeat";
}

TEST_F(Samplers, CubeAndOneDimensional) {
    // A 60 x 2 cube: faces of 10 columns; red = column, green = row x 100.
    std::vector<uint8_t> px(60 * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 60; ++x) {
            uint8_t* p = &px[(y * 60 + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y * 100);
            p[3] = 255;
        }
    Table* cube = memory2D(60, 2, kDataRGBA8, px);
    // The flag must be set before the type is chosen, because the choice of s2DCubeEnv depends on
    // it.
    cube->flags |= kTableCube;
    ASSERT_EQ(setTableSampleType(cube, 2, 0, nullptr), 0u);
    EXPECT_EQ(cube->sample, &s2DCubeEnv);
    const int face3 = 3;
    float out[4];
    const float left[2] = {0.0f, 1.0f};
    // For a cube the third argument points to the face number, and face f begins at column 10 f.
    ASSERT_EQ(cube->sample(cube, left, &face3, out), 0u);
    EXPECT_EQ(out[0], 30) << "face 3 starts at column 30";
    // Coordinates outside stay within the face; blending column 39 with column 40 would mix in
    // face 4.
    const float past[2] = {1.5f, -2.0f};
    ASSERT_EQ(cube->sample(cube, past, &face3, out), 0u);
    EXPECT_EQ(out[0], 39) << "the face's last column, unblended";
    EXPECT_EQ(out[1], 100) << "the bottom row";

    std::vector<uint8_t> two = {0, 0, 0, 0, 100, 200, 50, 255};
    Table* ramp = object(kMemResident);
    const int32_t len = 2;
    ASSERT_EQ(CreateTable(ramp, kDataRGBA8, &len, kLayout1D, nullptr, 0, nullptr), 0u);
    const int32_t p0[1] = {0};
    int32_t n = 0;
    ASSERT_EQ(ramp->putRun(ramp, p0, 2, &n, two.data()), 0u);
    // In one dimension s spans the distance from the first texel to the last: 0.5 lies halfway
    // between them, and 1.0 is the last texel itself, not the border as in two dimensions.
    const float half = 0.5f, one = 1.0f, over = 1.5f;
    ASSERT_EQ(ramp->sample(ramp, &half, nullptr, out), 0u);
    EXPECT_EQ(out[1], 100);
    ASSERT_EQ(ramp->sample(ramp, &one, nullptr, out), 0u);
    EXPECT_EQ(out[2], 50);
    ASSERT_EQ(ramp->sample(ramp, &over, nullptr, out), 0u);
    EXPECT_EQ(out[3], 0) << "border outside without repeat";
    Table* bytes = object(kMemResident);
    const int32_t blen = 3;
    ASSERT_EQ(CreateTable(bytes, kDataByte, &blen, kLayout1D, nullptr, 0, nullptr), 0u);
    uint8_t b3[3] = {10, 20, 40};
    ASSERT_EQ(bytes->putRun(bytes, p0, 3, &n, b3), 0u);
    EXPECT_TRUE(bytes->flags & kTableHasVector);
    // With three values the position is 2 s, so 0.75 gives 1.5, halfway between 20 and 40.
    // Coordinates outside are held at the ends, and NaN must give the first value.
    const float ss[4] = {-1.0f, 0.75f, 2.0f, NAN};
    float vs[4];
    ASSERT_EQ(bytes->sampleFiltered(bytes, ss, nullptr, vs, 4), 0u);
    EXPECT_EQ(std::vector<float>(vs, vs + 4), std::vector<float>({10, 30, 40, 10}));
}

TEST_F(Samplers, NothingOutsideTheTableWhateverTheCoordinates) {
    // Converting NaN, infinity or 1e30 to an integer is undefined in C++, so a sampler must bound
    // the coordinate before it computes an index. 0.99999994 is the largest float below 1.
    const float odd[] = {NAN,  INFINITY, -INFINITY, 1e30f,       -1e30f, -0.0f,
                         0.0f, 1.0f,     -1.0f,     0.99999994f, 3.5f};
    for (uint32_t flags : {0u, kTableClamp, kTableRepeat, kTableMirrorS | kTableMirrorT,
                           kTableRepeat | kTableMirrorT}) {
        Table* t = grid(this, flags);
        for (int type : {1, 2}) {
            ASSERT_EQ(setTableSampleType(t, type, 0, nullptr), 0u);
            for (float s : odd)
                for (float tt : odd) {
                    float out[4];
                    const float st[2] = {s, tt};
                    // Only the return code is compared: odd coordinates count as valid input,
                    // whatever colour they give.
                    EXPECT_EQ(t->sample(t, st, nullptr, out), 0u);
                }
        }
    }
}

}  // namespace
}  // namespace vlr::test
