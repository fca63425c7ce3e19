#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/core/render/shaders/render_fixture.h"

namespace vlr {
namespace {

// Reads an uncompressed 24-bit Targa written by writeTarga; empty when absent.
std::vector<uint8_t> readTarga(const std::string& path, int w, int h) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() != 18u + static_cast<size_t>(w) * h * 3) return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &bytes[18 + (static_cast<size_t>(h - 1 - y) * w + x) * 3];
            uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            o[0] = p[2], o[1] = p[1], o[2] = p[0];
        }
    return rgb;
}

// Wood, marble and granite on a 128 x 128 quad whose solid coordinates run
// from 0 to 4, against the images checked in beside this test (looked at
// once when they were made). VOXLANE_UPDATE_GOLDEN=1 writes them anew.
TEST(SolidTextures, MatchTheirGoldenImages) {
    const struct {
        const char* name;
        const char* text;
    } kCases[] = {
        {"wood", "wood center=2,0,2"},
        {"marble", "marble turbulence=5"},
        {"granite", "granite sharpness=0.8"},
    };
    const bool update = std::getenv("VOXLANE_UPDATE_GOLDEN") != nullptr;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        test::ScanScene s(128, 128, 1);
        s.surfaces({"flat color@1", c.text});
        ASSERT_EQ(
            rendererAddPrimitive(s.r, test::texRect(s, 0, 0, 128, 128, 0, 0, 1, 1, 0, 32), nullptr),
            0u);
        ASSERT_EQ(s.run(), 0u);
        std::vector<uint8_t> rgb(128 * 128 * 3);
        for (int i = 0; i < 128 * 128; ++i)
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = s.image.px[4 * i + k];
        const std::string golden =
            std::string(VLX_SOURCE_DIR) + "/tests/core/render/shaders/golden/" + c.name + ".tga";
        if (update) {
            ASSERT_TRUE(test::writeTarga(golden, 128, 128, rgb));
        }
        const std::vector<uint8_t> want = readTarga(golden, 128, 128);
        ASSERT_EQ(want.size(), rgb.size()) << golden;
        int worst = 0;
        for (size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(rgb[i] - want[i]));
        EXPECT_LE(worst, 1);
        // Each pattern varies: not one flat colour.
        int lo = 255, hi = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            lo = std::min<int>(lo, rgb[i]), hi = std::max<int>(hi, rgb[i]);
        EXPECT_GT(hi - lo, 60);
    }
}

}  // namespace
}  // namespace vlr
