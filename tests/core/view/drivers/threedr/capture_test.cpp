// A "ThreeDR" view recorded by the preview: frames captured from the
// driver's window into an AVI, and numbered bitmaps read from it pixel by
// pixel, both equal to the picture the driver showed (ffmpeg and
// ImageMagick read the files).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/avipreview.h"
#include "core/renderfront/vfwbind.h"
#include "tests/common/testtemp.h"
#include "tests/core/view/drivers/threedr/fixture.h"

namespace {

using r3dtest::ThreeDRTest;

std::string readAll(const std::string& cmd, size_t limit) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out(limit, '\0');
    const size_t n = fread(out.data(), 1, limit, p);
    pclose(p);
    out.resize(n);
    return out;
}

TEST_F(ThreeDRTest, APreviewRecordsThePictureTheViewShows) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
    atomTableFree();
    ASSERT_EQ(atomTableInit(), 0);
    char pattern[] = "/tmp/vlx_r3dpreview_XXXXXX";
    ASSERT_NE(testMkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    viewRedrawScene(view);
    // The frame: the window's client width less one, its height less a caption.
    const int fw = kW - 1, fh = kH - GetSystemMetrics(SM_CYCAPTION);
    (void)svSet(kStatePreviewSel, 2);
    (void)svSet(kStatePreviewFrom, 0);
    (void)svSet(kStatePreviewTo, 2);
    (void)svSet(kStatePreviewStep, 1);
    (void)svSet(kStatePreviewOpt, 1);
    const struct {
        const char* name;
        const char* read;  // the file whose picture is compared
        int frame;         // and its frame: the last one recorded
    } kCases[] = {{"/view.avi", "/view.avi", 2}, {"/view.bmp", "/view0002.bmp", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)svSet(kStatePreviewName, atomIntern((dir + c.name).c_str()));
        EXPECT_EQ(aviPreviewCommand(view), 0);
        const std::string file = dir + c.read;
        const std::string probed = readAll(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,nb_read_frames -of csv=p=0 '" +
                file + "' 2>/dev/null",
            64);
        const std::string size = std::to_string(fw) + "," + std::to_string(fh);
        EXPECT_EQ(probed.substr(0, size.size()), size);
        if (std::string(c.name) == "/view.avi") {
            EXPECT_EQ(probed, size + ",3\n");
        }
        // The frame as ffmpeg decodes it, against the driver's picture.
        const std::string px = readAll("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," +
                                           std::to_string(c.frame) +
                                           ")' -frames:v 1 -f rawvideo "
                                           "-pix_fmt rgb24 - 2>/dev/null",
                                       size_t(fw) * fh * 3);
        ASSERT_EQ(px.size(), size_t(fw) * fh * 3);
        int wrong = 0, lit = 0;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(&px[3 * (size_t(y) * fw + x)]);
                const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                wrong += v != shown(x, y);
                lit += v != shown(0, 0);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit, 100) << "the cube is in the picture";
    }
    for (int k = 0; k < 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/view%04d.bmp", k);
        struct stat st;
        EXPECT_EQ(stat((dir + name).c_str(), &st), 0) << name;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
