// The image converter on images ImageMagick made: a JPEG into a mip-mapped
// texture, alpha from an opacity map of another size, and an output type
// it does not write; the Targa it writes is read back by ImageMagick.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/base/stateids.h"
#include "core/base/shell.h"
#include "core/model/selection.h"
#include "core/renderfront/texconv.h"
#include "core/ui/msgbox_internal.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

int sh(const std::string& cmd) {
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}

std::string out(const std::string& cmd) {
    FILE* f = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!f) return {};
    char buf[128] = "";
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    return std::string(buf, n);
}

// The RGBA pixel (x, y) of an image file as our tables read it.
std::vector<uint8_t> pixel(const std::string& file, int32_t x, int32_t y, int32_t* res) {
    ImageSession* s = nullptr;
    EXPECT_EQ(imgSessionOpen(&s), 0u);
    vlr::Table* t = nullptr;
    std::vector<uint8_t> px(4, 0);
    EXPECT_EQ(vlr::newTableObject(&t, s->context, vlr::kFileResident), 0u);
    if (vlr::openTable(t, vlr::kDataRGBA8, nullptr, file.c_str(), vlr::kAccessRead, nullptr) ==
        0) {
        (void)vlr::getTableResolution(t, res);
        const int32_t pos[2] = {x, y};
        int32_t got = 0;
        EXPECT_EQ(t->getRun(t, pos, 1, &got, px.data()), 0u);
    }
    (void)vlr::releaseTable(t);
    imgSessionClose(s);
    return px;
}

class TexConvert : public RenderTest {
  protected:
    std::string in, white, grey;
    void SetUp() override {
        RenderTest::SetUp();
        if (sh("convert -version") != 0) GTEST_SKIP() << "ImageMagick is not installed";
        in = tempDir() + "/photo.jpg";
        white = tempDir() + "/white.tga";
        grey = tempDir() + "/grey.tga";
        ASSERT_EQ(sh("convert -size 16x12 gradient:red-blue '" + in + "'"), 0);
        ASSERT_EQ(sh("convert -size 8x6 xc:white '" + white + "'"), 0);
        ASSERT_EQ(sh("convert -size 5x3 'xc:rgb(128,128,128)' '" + grey + "'"), 0);
    }
};

TEST_F(TexConvert, AJpegBecomesATextureAndATarga) {
    const std::string txr = tempDir() + "/photo.txr", tga = tempDir() + "/photo.tga";
    EXPECT_EQ(texConvertImage(in.c_str(), txr.c_str(), 1, nullptr), 0);
    int32_t res[3] = {};
    (void)pixel(txr, 0, 0, res);
    EXPECT_EQ(res[0], 16);
    EXPECT_EQ(res[1], 12);
    EXPECT_EQ(texConvertImage(in.c_str(), tga.c_str(), 1, nullptr), 0);
    EXPECT_EQ(out("identify -format '%wx%h' '" + tga + "'"), "16x12");
}

TEST_F(TexConvert, AnOpacityMapOfAnotherSizeGivesTheAlpha) {
    const struct {
        const std::string* map;
        uint8_t alpha;
    } kCases[] = {{&white, 255}, {&grey, 128}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(*c.map);
        const std::string tga = tempDir() + "/alpha.tga";
        ASSERT_EQ(texConvertImage(in.c_str(), tga.c_str(), 32, c.map->c_str()), 0);
        int32_t res[3] = {};
        for (const auto& p : {std::pair{0, 0}, std::pair{15, 11}, std::pair{7, 5}}) {
            EXPECT_EQ(pixel(tga, p.first, p.second, res)[3], c.alpha);
        }
        EXPECT_EQ(out("identify -format '%wx%h %A' '" + tga + "'").substr(0, 5), "16x12");
    }
}

TEST_F(TexConvert, TheWrongOutputOrInputSaysSoAndWritesNothing) {
    const std::string bmp = tempDir() + "/result.bmp";
    const int32_t before = msgBoxLastShown()->count;
    EXPECT_EQ(texConvertImage(in.c_str(), bmp.c_str(), 1, nullptr), 5070);
    EXPECT_STREQ(msgBoxLastShown()->text, "No output file specified.");
    struct stat st;
    EXPECT_NE(stat(bmp.c_str(), &st), 0);
    EXPECT_EQ(texConvertImage((tempDir() + "/none.jpg").c_str(), bmp.c_str(), 1, nullptr), 5073);
    EXPECT_EQ(texConvertImage(in.c_str(), bmp.c_str(), 32, "/no/such.tga"), 5074);
    EXPECT_EQ(msgBoxLastShown()->count, before + 3);
}

}  // namespace

namespace {

// The RGBA texel x of a one-row table file as our tables read it; res its
// resolution.
std::vector<uint8_t> texel(const std::string& file, int32_t x, int32_t* res) {
    return pixel(file, x, 0, res);
}

// The save dialog answers with gSaveAnswer and counts its questions.
std::string gSaveAnswer;
int32_t gSaveAsked = 0;

TEST_F(TexConvert, EnvironmentCommandsFromAColumnAndAroundTheCurrentObject) {
    const ShellServices saved = *shellCurrent();
    ShellServices t = saved;
    t.fileDlgSave = [](FileDialogRecord* rec) {
        ++gSaveAsked;
        rec->chosen = atomIntern(gSaveAnswer.c_str());
        return int32_t(0);
    };
    shellInstall(&t);
    // Bands of 8 pixels: columns white, red-green-blue from the top, black.
    // A JPEG, whose rows run from the top whatever the writer.
    const std::string columns = tempDir() + "/columns.jpg";
    ASSERT_EQ(sh("convert \\( xc:white xc:red xc:black +append \\) \\( xc:white xc:lime xc:black "
                 "+append \\) \\( xc:white xc:blue xc:black +append \\) -append -scale 800% "
                 "-quality 100 -sampling-factor 1x1 '" +
                 columns + "'"),
              0);
    (void)svSet(kStateTexConvertInput, atomIntern(columns.c_str()));
    const struct {
        uint16_t column;
        uint8_t top[3], middle[3], bottom[3];
    } kCases[] = {
        {1, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},  // the middle column
        {2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},        // the last
        {7, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},  // else the first
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.column);
        (void)svSet(kStateTexConvertColumn, c.column);
        const std::string file = tempDir() + "/col" + std::to_string(c.column) + ".t1d";
        gSaveAnswer = file;
        texConvertCommand(2);
        int32_t res[3] = {};
        const std::vector<uint8_t> top = texel(file, 0, res);
        EXPECT_EQ(res[0], 128);
        const std::vector<uint8_t> bottom = texel(file, 127, res);
        // Key y of 24 sits at position y / 23: texel 64 between rows 11 and 12.
        const std::vector<uint8_t> middle = texel(file, 64, res);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(top[size_t(i)], c.top[i], 12) << i;
            EXPECT_NEAR(bottom[size_t(i)], c.bottom[i], 12) << i;
            EXPECT_NEAR(middle[size_t(i)], c.middle[i], 12) << i;
        }
    }

    // Without a current object: the message, and no file asked for.
    const std::string cube = tempDir() + "/around.e2d";
    gSaveAnswer = cube;
    gSaveAsked = 0;
    (void)selSetCurrobj(nullptr, 3, 0);
    texConvertCommand(4);
    EXPECT_STREQ(msgBoxLastShown()->text, "No object is selected.");
    EXPECT_EQ(gSaveAsked, 0);
    Polyhedron* centre = addToScene(makePolyhedron(cubeShape(0, 0, 8, 0.5f)));
    // The views redraw afterwards: the recording driver ignores it.
    drv.base.slots.selectCommand = [](DriverInstance*, int32_t, void*) {};
    drv.base.slots.runCommand = [](DriverInstance*) { return int32_t(0); };
    eyeUpdateProjection(driver, eye);
    (void)viewActivate(view);
    (void)selSetCurrobj(centre, 3, 0);
    texConvertCommand(4);
    int32_t res[3] = {};
    (void)texel(cube, 0, res);
    EXPECT_EQ(res[0], 6 * 128) << "six faces of 128 texels";
    EXPECT_EQ(res[1], 128);
    EXPECT_EQ(gSaveAsked, 1);
    (void)selSetCurrobj(nullptr, 3, 0);
    shellInstall(&saved);
}

}  // namespace
