// A real render of the scene fixture into a view, with the filter slots
// active: the view shows the unfiltered render's pixels as ImageMagick
// turns them.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <fstream>

#include "core/base/stateids.h"
#include "core/ext/plug_internal.h"
#include "core/render/table_cache.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scenelink.h"
#include "core/ui/msgloop.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

// Renders the fixture scene once before the plug-ins are switched on, then once for each plug-in
// put in slot 0, and compares those frames with what ImageMagick's convert makes of the first one.
// SetUp binds the plug-in host before it scans the folder, and loads the scene before it adds
// filter nodes. renderRgb gives the driver's pixels without their fourth byte, and magick takes
// that array through two PPM files. Undrawn pixels stay out of the comparisons with ImageMagick.
class FilteredRender : public rftest::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        headlessClearMessageBoxes();
        appResetMessageLoop();
        gPlugHostLibrary = host_.c_str();
        ASSERT_EQ(plugInit(), 0);
        // The path names one plug-in, but the scan takes in its whole folder, which is how Channel
        // Swap and Box Blur are found later.
        const std::string path = std::string(VLX_PLUGIN_DIR) + "/invert.8bf";
        (void)svSet(kStateFilterPluginPath, atomIntern(path.c_str()));
        ASSERT_EQ(plugScanFolder(-2), 0);
        // The fixture names its texture relative to its folder.
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd_ = here;
        ASSERT_EQ(chdir(VLX_FIXTURES), 0);
        ASSERT_EQ(objfileLoadScene("litfog.scn", sceneLiveHolder(), 0), 0);
        // Adds only the nodes the scene lacks: the loop ends once index 3 exists, so slots 0 to 3
        // all have one.
        while (!plugFilterNodeAt(3)) {
            void* f = nullptr;
            ASSERT_EQ(plugCreateFilterNode(scene(), &f), 0);
        }
        for (int i = 0; i < kPlugSlots; ++i) (void)svSet(int16_t(kStatePlugPasses1 + i), 1);
        lookFrom(0, -10, 0);
    }
    void TearDown() override {
        plugShutdown();
        // The global points into host_, which dies with the fixture, so it goes back to a literal
        // here.
        gPlugHostLibrary = "FILTBAY32.DLL";
        if (!cwd_.empty()) {
            EXPECT_EQ(chdir(cwd_.c_str()), 0);
        }
        RenderTest::TearDown();
    }
    std::vector<uint8_t> renderRgb() {
        EXPECT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < drv.px.size(); i += 4) rgb.insert(rgb.end(), &drv.px[i], &drv.px[i] + 3);
        return rgb;
    }
    std::string cwd_;
    std::string host_ = std::string(VLX_PROGRAM_DIR) + "/filtbay32.so";
};

std::vector<uint8_t> magick(const std::vector<uint8_t>& rgb, const std::string& ops) {
    const std::string a = rftest::tempDir() + "/plain.ppm", b = rftest::tempDir() + "/magick.ppm";
    {
        // The block closes the stream, so every byte is written out before convert opens the file.
        std::ofstream f(a, std::ios::binary);
        // The size is fixed, so rgb must hold 64 * 48 * 3 = 9216 bytes.
        f << "P6\n64 48\n255\n";
        f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    }
    const std::string cmd = "convert '" + a + "' " + ops + " -depth 8 '" + b + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(b, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    f >> magic >> w >> h >> max;
    // Exactly one whitespace byte parts the 255 from the pixels; left unread, it would shift every
    // channel by one.
    f.get();
    std::vector<uint8_t> out(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    return out;
}

TEST_F(FilteredRender, InvertChannelSwapAndBoxBlurOfARenderMatchImageMagick) {
    const std::vector<uint8_t> plain = renderRgb();
    std::vector<uint8_t> covered;  // the pixels the render drew
    for (size_t i = 0; i < drv.px.size(); i += 4) covered.push_back(drv.px[i + 3] != 0);
    // Without enough drawn pixels the comparisons below would pass by having nothing to compare.
    ASSERT_GT(std::count(covered.begin(), covered.end(), 1), 1000);
    (void)svSet(kStateSettings, kStatePlugUse);
    struct Case {
        const char* plugin;
        const char* ops;
    } cases[] = {{"Invert", "-negate"}, {"Channel Swap", "-separate -swap 0,2 -combine"}};
    // (ImageMagick 6 has no -channel-fx; separating, swapping and combining
    // the channels is the same exchange.)
    for (const Case& c : cases) {
        PluginRecord* r = plugFindByName(c.plugin);
        ASSERT_NE(r, nullptr);
        plugSetSlotPlugin(r, 0);
        ASSERT_EQ(plugAnyFilterActive(), 1);
        const std::vector<uint8_t> filtered = renderRgb();
        const std::vector<uint8_t> expected = magick(plain, c.ops);
        int32_t differ = 0;
        for (size_t p = 0; p < covered.size(); ++p)
            if (covered[p])
                for (int k = 0; k < 3; ++k) differ += filtered[3 * p + k] != expected[3 * p + k];
        EXPECT_EQ(differ, 0) << c.plugin;
        EXPECT_EQ(rftest::boxesShown(), 0) << (rftest::boxesShown() ? headlessMessageBoxAt(0)->text : "");
    }
    // The box blur, within one level, where a pixel and its neighbours were
    // all drawn.
    PluginRecord* blur = plugFindByName("Box Blur");
    ASSERT_NE(blur, nullptr);
    plugSetSlotPlugin(blur, 0);
    const std::vector<uint8_t> blurred = renderRgb();
    // The '!' scales the kernel to a sum of 1: nine pixels of 90 add up to 810 and give 90 again,
    // where the bare ones would clip at 255.
    const std::vector<uint8_t> expected =
        magick(plain, "-define convolve:scale='!' -morphology Convolve '3x3:1,1,1 1,1,1 1,1,1'");
    int32_t inside = 0, worst = 0;
    // The outermost rows and columns are left out because their 3x3 neighbourhood leaves the 64 by
    // 48 picture.
    for (int32_t y = 1; y < 47; ++y)
        for (int32_t x = 1; x < 63; ++x) {
            bool all = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) all = all && covered[size_t(y + dy) * 64 + x + dx];
            if (!all) continue;
            ++inside;
            for (int k = 0; k < 3; ++k) {
                const size_t i = (size_t(y) * 64 + x) * 3 + k;
                worst = std::max(worst, std::abs(int(blurred[i]) - int(expected[i])));
            }
        }
    EXPECT_GT(inside, 500);
    EXPECT_LE(worst, 1);
    // An unfiltered picture could come within one level on flat areas, so the blur must also have
    // changed something.
    EXPECT_NE(blurred, plain);
}

}  // namespace
