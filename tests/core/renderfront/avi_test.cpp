#include <cstring>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/msgbox_internal.h"
#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

struct Avi : ImageFiles {
    int32_t aviFormat = -1;
    void SetUp() override {
        ImageFiles::SetUp();
        ASSERT_EQ(atomTableInit(), 0);
        ASSERT_EQ(registerTableFormat(ctx, aviIdentify, aviTableSetup, 2, &aviFormat), 0u);
    }
    void TearDown() override {
        ImageFiles::TearDown();
        atomTableFree();
    }
    // One frame of an AVI file as RGBA, through the driver.
    RenderStatus frame(const std::string& file, int32_t number, std::vector<uint8_t>* px) {
        const std::string options = "frame=" + std::to_string(number);
        Table* f = object(kMemResident);
        const RenderStatus rc =
            createTableFromFile(f, kDataRGBA8, "avi", nullptr, file.c_str(), options.c_str());
        if (rc == 0) *px = pixels(f, 4);
        return rc;
    }
};

std::string run(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    std::string out;
    char buf[256];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    if (p != nullptr) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::vector<uint8_t> frameImage(int w, int h, int k) {
    std::vector<uint8_t> px = smoothImage(w, h);
    for (size_t i = 0; i < px.size(); i += 4) px[i + 2] = static_cast<uint8_t>(px[i + 2] + 40 * k);
    return px;
}

// Writes frames through the AVI writer; its result.
int32_t writeAvi(const std::string& file, int w, int h, int frames, int16_t* crop = nullptr) {
    RenderOutputOptions o{};
    o.width = w;
    o.height = h;
    o.framesPerSecond = 25;
    o.frameStep16 = 1;
    o.cropRect = crop;
    o.file = atomIntern(file.c_str());
    int32_t rc = aviWriterOpen(&o);
    int fw = w, fh = h;
    if (crop != nullptr) {
        fw = crop[2] - crop[0];
        fh = crop[3] - crop[1];
    }
    for (int k = 0; rc == 0 && k < frames; ++k) {
        const std::vector<uint8_t> px = frameImage(fw, fh, k);
        for (int y = 0; y < fh; ++y)
            aviWriterPutRow(&o, fw, y, px.data() + static_cast<size_t>(y) * fw * 4);
        o.currentFrame = k;
        rc = aviWriterWriteFrame(&o);
    }
    aviWriterClose(&o);
    atomRelease(o.file);
    return rc;
}

// The libraries' absence first: once bound they stay bound for the process.
TEST_F(Avi, WithoutTheLibrariesThenWithThem) {
    const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = "/nonexistent/msvfw32.so";
    gVfwAviFileLibrary = "/nonexistent/avifil32.so";
    EXPECT_EQ(writeAvi(path("a.avi"), 8, 8, 1), errAviNoLibrary);
    EXPECT_EQ(std::strncmp(msgBoxLastShown()->text, "Could not load MSVIDEO.DLL", 26), 0);
    gVfwVideoLibrary = video.c_str();
    EXPECT_EQ(writeAvi(path("a.avi"), 8, 8, 1), errAviNoLibrary);
    EXPECT_EQ(std::strncmp(msgBoxLastShown()->text, "Could not load AVIFILE.DLL", 26), 0);
    Table* t = nullptr;
    writeFile(path("b.avi"), {'R', 'I', 'F', 'F'});
    EXPECT_EQ(load(path("b.avi"), &t), rsBadFile);
    gVfwAviFileLibrary = avifile.c_str();

    if (sh("ffprobe -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    // Ours, read by ffprobe and decoded by ffmpeg to the same pixels.
    const int w = 33, h = 20;
    const std::string file = path("ours.avi");
    ASSERT_EQ(writeAvi(file, w, h, 3), 0);
    EXPECT_EQ(run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                  file + "'"),
              "33,20,25/1,3");
    ASSERT_EQ(
        sh("ffmpeg -y -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + file + ".rgb'"),
        0);
    const std::vector<uint8_t> got = readFile(file + ".rgb");
    ASSERT_EQ(got.size(), static_cast<size_t>(3 * w * h * 3));
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> want = frameImage(w, h, k);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(std::memcmp(&want[4 * i], &got[(k * w * h + i) * 3], 3), 0)
                << "frame " << k << " pixel " << i;
        // Our own reader agrees (the file's rate is the program's, PAL).
        svSet(49, 1);
        std::vector<uint8_t> px;
        ASSERT_EQ(frame(file, k, &px), 0u);
        for (int i = 0; i < w * h; ++i) ASSERT_EQ(std::memcmp(&want[4 * i], &px[4 * i], 3), 0);
    }
    // A crop rectangle sets the frame size whatever the output size is.
    int16_t crop[4] = {10, 20, 110, 70};
    ASSERT_EQ(writeAvi(path("crop.avi"), 640, 480, 1, crop), 0);
    EXPECT_EQ(run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of "
                  "csv=p=0 '" +
                  path("crop.avi") + "'"),
              "100,50");

    // ffmpeg's files in three pixel forms, read back as ffmpeg decodes them.
    const int fw = 16, fh = 9;
    std::vector<uint8_t> src;
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> px = frameImage(fw, fh, k);
        for (size_t i = 0; i < px.size(); i += 4) src.insert(src.end(), &px[i], &px[i] + 3);
    }
    writeFile(path("src.rgb"), src);
    for (const char* fmt : {"bgr24", "pal8", "rgb555le"}) {
        SCOPED_TRACE(fmt);
        const std::string theirs = path(std::string(fmt) + ".avi");
        ASSERT_EQ(sh("ffmpeg -y -v error -f rawvideo -pix_fmt rgb24 -s 16x9 -r 25 -i '" +
                     path("src.rgb") + "' -c:v rawvideo -pix_fmt " + fmt + " '" + theirs + "'"),
                  0);
        ASSERT_EQ(sh("ffmpeg -y -v error -i '" + theirs + "' -f rawvideo -pix_fmt rgb24 '" +
                     theirs + ".rgb'"),
                  0);
        const std::vector<uint8_t> ref = readFile(theirs + ".rgb");
        ASSERT_EQ(ref.size(), src.size());
        std::vector<uint8_t> px;
        ASSERT_EQ(frame(theirs, 2, &px), 0u);
        for (int i = 0; i < fw * fh; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(px[4 * i + c], ref[(2 * fw * fh + i) * 3 + c], 7)
                    << "pixel " << i << " component " << c;
    }
}

// "frame=" counts in the program's frame rate: the frame shown is the one
// of the file's own rate at that time, the number taken modulo the length.
TEST_F(Avi, FrameOptionMapsTheProgramRateToTheFile) {
    if (sh("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
    std::vector<uint8_t> src;
    for (int k = 0; k < 40; ++k)
        for (int i = 0; i < 4 * 2; ++i) {
            src.push_back(static_cast<uint8_t>(6 * k));
            src.push_back(0);
            src.push_back(0);
        }
    writeFile(path("k.rgb"), src);
    const std::string file = path("fifteen.avi");
    ASSERT_EQ(sh("ffmpeg -y -v error -f rawvideo -pix_fmt rgb24 -s 4x2 -r 15 -i '" + path("k.rgb") +
                 "' -c:v rawvideo -pix_fmt bgr24 '" + file + "'"),
              0);
    svSet(49, 1);  // PAL, 25 frames a second
    const struct { int32_t option, shown; } cases[] = {{30, 18}, {0, 0}, {43, 1}, {24, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<uint8_t> px;
        ASSERT_EQ(frame(file, c.option, &px), 0u);
        EXPECT_EQ(px[0], 6 * c.shown);
        EXPECT_EQ(px[3], 255);
    }
}

}  // namespace
}  // namespace vlr::test
