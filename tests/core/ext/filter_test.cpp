// Post-render filtering through the test plug-ins, checked against
// ImageMagick doing the same to the same picture.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "plugtest.h"
#include "tests/common/testtemp.h"

namespace {

// At this size x * 4 tops out at 252 and y * 5 at 235, so neither gradient in picture() wraps
// within a byte.
constexpr int32_t kW = 64, kH = 48;

// A picture with every channel different and no flat areas.
std::vector<uint8_t> picture() {
    std::vector<uint8_t> p(size_t(kW) * kH * 3);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* q = &p[(size_t(y) * kW + x) * 3];
            q[0] = uint8_t(x * 4);
            q[1] = uint8_t(y * 5);
            // This channel does wrap modulo 256, which breaks up the regular steps of the other
            // two.
            q[2] = uint8_t((x * 7 + y * 13) ^ (x * y));
        }
    return p;
}

// What collect() has received: one entry in images and one in lasts for each image begun. The
// default failAt of -2 matches neither a row number nor -1, so no row fails unless a test sets it.
struct Output {
    std::vector<std::vector<uint8_t>> images;  // RGB
    std::vector<int32_t> lasts;
    int32_t failAt = -2;
};
// The output callback. A negative index begins an image and carries its last flag; the following
// calls bring its rows. A non-zero return reports a failure to the run.
int32_t collect(void* context, uint8_t* row, int32_t index, int32_t last) {
    auto* o = static_cast<Output*>(context);
    if (index == o->failAt) return 1;
    if (index < 0) {
        // Starts as zeros, so a row that is not delivered stays black and shows up in the
        // comparison.
        o->images.emplace_back(size_t(kW) * kH * 3);
        o->lasts.push_back(last);
        return 0;
    }
    for (int32_t x = 0; x < kW; ++x) {
        // Rows arrive with four bytes per pixel and are stored with three. Row 2, pixel 3 goes to
        // offset (2 * 64 + 3) * 3 = 393. back() needs an image begun earlier by a negative index.
        std::memcpy(&o->images.back()[(size_t(index) * kW + x) * 3], row + 4 * x, 3);
        EXPECT_EQ(row[4 * x + 3], 255);
    }
    return 0;
}

// A 10 x 5 block at (20, 30) covered.
int32_t blockMask(void*, uint8_t* mask, int32_t, const char*) {
    std::memset(mask, 0, size_t(kW) * kH);
    // Rows 30 to 34 and columns 20 to 29 get full coverage; the first byte set is at 30 * 64 + 20
    // = 1940.
    for (int32_t y = 30; y < 35; ++y) std::memset(mask + y * kW + 20, 255, 10);
    return 0;
}

std::string tempDir() {
    // The initializer runs once per process, so later calls get the same directory.
    static std::string dir = [] {
        // The name has to be a writable array because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vlx-plugXXXXXX";
        return std::string(testMkdtemp(pattern));
    }();
    return dir;
}

void writePpm(const std::string& path, const std::vector<uint8_t>& rgb) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << kW << " " << kH << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}
std::vector<uint8_t> readPpm(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    f >> magic >> w >> h >> max;
    // Eats the single whitespace byte after the header. Without it the pixels would be read one
    // byte late.
    f.get();
    // If the file could not be opened, w and h are still 0; the vector is empty and the checks
    // below fail.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    return rgb;
}
// ImageMagick's answer for the picture with these operations.
std::vector<uint8_t> magick(const std::vector<uint8_t>& in, const std::string& ops) {
    // Each call overwrites the same two files, so the result must be read back before the next
    // call.
    const std::string a = tempDir() + "/in.ppm", b = tempDir() + "/out.ppm";
    writePpm(a, in);
    // The depth option keeps the output at one byte per sample, which is what readPpm() assumes.
    const std::string cmd = "convert '" + a + "' " + ops + " -depth 8 '" + b + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return readPpm(b);
}

int32_t maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    // 999 is beyond the largest possible byte difference of 255, so a size mismatch fails whatever
    // tolerance the caller allows.
    return a.size() == b.size() ? d : 999;
}

class Filtering : public PlugTest {
  protected:
    void SetUp() override {
        PlugTest::SetUp();
        catalogue();
    }
    // Filters *image in place while collect() gathers what is sent into *o. Without a mask
    // argument no mask maker is passed.
    int32_t run(Output* o, std::vector<uint8_t>* image, PlugMaskMakerFn mask = nullptr) {
        return plugRunPostFilters(collect, o, mask, nullptr, image->data(), 3, kW, kH);
    }
};

TEST_F(Filtering, InvertAndChannelSwapEqualImageMagick) {
    const std::vector<uint8_t> original = picture();
    struct Case {
        const char* plugin;
        // For the swap, ImageMagick splits the picture into three grey images, exchanges the first
        // and third, and joins them again.
        const char* ops;
    } cases[] = {{"Invert", "-negate"}, {"Channel Swap", "-separate -swap 0,2 -combine"}};
    for (const Case& c : cases) {
        ASSERT_NE(slot(0, c.plugin), nullptr) << c.plugin;
        std::vector<uint8_t> image = original;
        Output o;
        ASSERT_EQ(run(&o, &image), 0) << c.plugin;
        ASSERT_EQ(o.images.size(), 1u);
        EXPECT_EQ(o.lasts[0], 1);
        EXPECT_EQ(o.images[0], magick(original, c.ops)) << c.plugin;
        // The caller's buffer must end up with the same bytes as the rows that were sent.
        EXPECT_EQ(image, o.images[0]);
        plugSetSlotPlugin(nullptr, 0);
    }
}

// A run asked for from inside a run (a message dispatched by its abort
// check starts another render) is refused; the first one ends whole.
TEST_F(Filtering, ARunAskedForDuringARunIsRefused) {
    const std::vector<uint8_t> original = picture();
    ASSERT_NE(slot(0, "Invert"), nullptr);
    struct Nested {
        Output out;
        std::vector<uint8_t> inner = picture();
        // Starts at 1, so the -1 expected later proves that the nested call was really made and
        // refused.
        int32_t innerResult = 1;
    } n;
    auto output = [](void* context, uint8_t* row, int32_t index, int32_t last) -> int32_t {
        auto* n = static_cast<Nested*>(context);
        // Row 5 is in the middle of the image, when rows have already gone out and the outer run
        // is still active.
        if (index == 5) {
            EXPECT_EQ(plugPostFiltersRunning(), 1);
            n->innerResult = plugRunPostFilters(collect, &n->out, nullptr, nullptr, n->inner.data(),
                                                3, kW, kH);
        }
        // The row is still handed on and its result returned, so the outer run carries on after
        // the refusal.
        return collect(&n->out, row, index, last);
    };
    std::vector<uint8_t> image = original;
    ASSERT_EQ(plugRunPostFilters(output, &n, nullptr, nullptr, image.data(), 3, kW, kH), 0);
    EXPECT_EQ(n.innerResult, -1);
    // The refused run must not have touched its own buffer.
    EXPECT_EQ(n.inner, original);
    EXPECT_EQ(image, magick(original, "-negate"));
    EXPECT_EQ(plugPostFiltersRunning(), 0);
    plugSetSlotPlugin(nullptr, 0);
}

TEST_F(Filtering, BoxBlurIsWithinOneLevelOfImageMagicksConvolution) {
    const std::vector<uint8_t> original = picture();
    ASSERT_NE(slot(0, "Box Blur"), nullptr);
    std::vector<uint8_t> image = original;
    Output o;
    ASSERT_EQ(run(&o, &image), 0);
    // The '!' scale normalizes the kernel, so each of the nine ones weighs 1/9. The plug-in rounds
    // in integers, hence the tolerance of one level.
    const auto reference =
        magick(original, "-define convolve:scale='!' -morphology Convolve '3x3:1,1,1 1,1,1 1,1,1'");
    EXPECT_LE(maxDifference(o.images.at(0), reference), 1);
}

TEST_F(Filtering, PassesAndSlotsChainAndTheDisplaySettingChoosesWhatIsSent) {
    const std::vector<uint8_t> original = picture();
    ASSERT_NE(slot(0, "Brighten", 3), nullptr);
    ASSERT_NE(slot(2, "Invert"), nullptr);
    std::vector<uint8_t> expected = original;
    // Three passes of +10, each stopping at 255, equal one +30 that stops at 255; the invert
    // follows. 100 becomes 130 and then 125, while 240 becomes 255 and then 0.
    for (uint8_t& v : expected) v = uint8_t(255 - std::min(255, v + 30));
    for (uint16_t display : {0, 1}) {
        (void)svSet(kStatePluginDisplay, display);
        std::vector<uint8_t> image = original;
        Output o;
        ASSERT_EQ(run(&o, &image), 0);
        // With the setting at 1 every pass is sent: three from Brighten and one from Invert make
        // four. With 0 only the final image goes out.
        ASSERT_EQ(o.images.size(), display ? 4u : 1u);
        EXPECT_EQ(o.images.back(), expected);
        EXPECT_EQ(o.lasts.back(), 1);
        if (display) {
            EXPECT_EQ(o.lasts[0], 0);
            std::vector<uint8_t> once = original;
            for (uint8_t& v : once) v = uint8_t(std::min(255, v + 10));
            EXPECT_EQ(o.images[0], once);  // the first pass on its own
        }
    }
    // Passes 0 runs nothing for that slot.
    (void)svSet(kStatePlugPasses1, 0);
    // Slot 0 is now skipped, so the invert in slot 2 works on the untouched picture.
    std::vector<uint8_t> image = original;
    Output o;
    ASSERT_EQ(run(&o, &image), 0);
    std::vector<uint8_t> inverted = original;
    for (uint8_t& v : inverted) v = uint8_t(255 - v);
    EXPECT_EQ(o.images.back(), inverted);
}

TEST_F(Filtering, AMaskNarrowsTheRectangleAndBlendsByCoverage) {
    const std::vector<uint8_t> original = picture();
    (void)svSet(kStatePlugMaskKind1, 4);
    (void)svSet(kStatePlugArea1, 2);
    ASSERT_NE(slot(0, "Invert"), nullptr);
    std::vector<uint8_t> image = original;
    Output o;
    ASSERT_EQ(run(&o, &image, blockMask), 0);
    // A reference into the loaded plug-in's block, so the checks after the second run read the new
    // rectangle through the same r.
    const FilterRect& r = plugFindLoaded("Invert")->block->filterRect;
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.left, 20);
    // Bottom and right are exclusive: the block's last covered row is 34 and its last column 29.
    EXPECT_EQ(r.bottom, 35);
    EXPECT_EQ(r.right, 30);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int k = 0; k < 3; ++k) {
                const size_t i = (size_t(y) * kW + x) * 3 + k;
                const bool inside = y >= 30 && y < 35 && x >= 20 && x < 30;
                ASSERT_EQ(image[i], inside ? 255 - original[i] : original[i]) << x << "," << y;
            }
    // An empty mask filters the whole image.
    auto empty = [](void*, uint8_t* mask, int32_t, const char*) -> int32_t {
        std::memset(mask, 0, size_t(kW) * kH);
        return 0;
    };
    (void)svSet(kStatePlugMaskKind1, 16);
    // The mask kind changed after the slot was filled, so the slot is set up from the state again
    // before the next run.
    plugSlotFromState(0);
    image = original;
    ASSERT_EQ(run(&o, &image, empty), 0);
    EXPECT_EQ(r.bottom, kH);
    EXPECT_EQ(r.right, kW);
    EXPECT_EQ(image, original);  // coverage 0 keeps every input value
}

TEST_F(Filtering, FailingPluginsEmptyTheirSlotAndLeaveThePreviousImage) {
    const std::vector<uint8_t> original = picture();
    struct Case {
        const char* plugin;
        int32_t code;
        // "Services" expects two boxes: the host's warning for the refused call, then the error
        // box that the other cases show alone.
        size_t boxes;  // the refused service warns first
    } cases[] = {{"Failing", -30, 1}, {"Services", -128, 2}, {"Outside", -50, 1}};
    for (const Case& c : cases) {
        headlessClearMessageBoxes();
        // Slot 0 succeeds first, so the image left after the failure in slot 1 must be the
        // brightened one, not the original.
        ASSERT_NE(slot(0, "Brighten"), nullptr);
        ASSERT_NE(slot(1, c.plugin), nullptr);
        std::vector<uint8_t> image = original;
        Output o;
        EXPECT_EQ(run(&o, &image), -8) << c.plugin;
        ASSERT_EQ(headlessMessageBoxCount(), c.boxes) << c.plugin;
        const HeadlessMessageBox* b = headlessMessageBoxAt(c.boxes - 1);
        EXPECT_EQ(b->caption, "Error");
        EXPECT_EQ(b->text, "Filter " + std::string(c.plugin) + " returned error " + std::to_string(c.code) + ".");
        EXPECT_STREQ(plugFilterNodeAt(1)->plugin, "");
        EXPECT_EQ(svGet(int16_t(kStatePlugSlot1 + 1)), 0);
        std::vector<uint8_t> brightened = original;
        for (uint8_t& v : brightened) v = uint8_t(std::min(255, v + 10));
        EXPECT_EQ(image, brightened) << c.plugin;
        // No image may have been started, although slot 0 had finished its work.
        EXPECT_TRUE(o.images.empty());
    }
}

TEST_F(Filtering, NoActiveSlotSendsTheImageAsItIsAndOutputFailuresStop) {
    const std::vector<uint8_t> original = picture();
    std::vector<uint8_t> image = original;
    Output o;
    ASSERT_EQ(run(&o, &image), 0);
    ASSERT_EQ(o.images.size(), 1u);
    EXPECT_EQ(o.images[0], original);
    ASSERT_NE(slot(0, "Invert"), nullptr);
    o = Output{};
    // Row 7 is refused by collect(), and the run has to answer -1 instead of passing on the
    // callback's 1.
    o.failAt = 7;
    EXPECT_EQ(run(&o, &image), -1);
    auto failing = [](void*, uint8_t*, int32_t, const char*) -> int32_t { return 3; };
    (void)svSet(kStatePlugMaskKind1, 4);
    plugSlotFromState(0);
    // A fresh Output has failAt back at -2, so the -1 below can only come from the mask maker,
    // whose own code was 3.
    o = Output{};
    EXPECT_EQ(run(&o, &image, failing), -1);
}

TEST_F(Filtering, ThePluginsRoundingModeDoesNotOutliveItsCall) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // volatile keeps the compiler from folding the divisions, so both are carried out under the
    // rounding mode in force at that moment.
    volatile double third = 1.0, three = 3.0;
    const double before = third / three;
    ASSERT_NE(slot(0, "Brighten"), nullptr);
    std::vector<uint8_t> image = picture();
    Output o;
    ASSERT_EQ(run(&o, &image), 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    const double after = third / three;
    // Compared bit for bit: 1/3 rounds down in nearest mode, so a leftover upward mode would
    // change the last bit.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

}  // namespace
