#include <cstdlib>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/msgbox_internal.h"
#include "platform/win32/kernel/kernel.h"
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

// A smooth picture for the Motion JPEG tests, frame k a little bluer.
std::vector<uint8_t> gradient(int w, int h, int k) {
    std::vector<uint8_t> px(static_cast<size_t>(4 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[4 * (y * w + x)];
            p[0] = static_cast<uint8_t>(40 + 160 * x / w);
            p[1] = static_cast<uint8_t>(200 - 150 * y / h);
            p[2] = static_cast<uint8_t>(60 + 30 * k + 40 * (x + y) / (w + h));
            p[3] = 255;
        }
    return px;
}

using ImageFn = std::vector<uint8_t> (*)(int w, int h, int k);

// Writes frames through the AVI writer; its result.
int32_t writeAvi(const std::string& file, int w, int h, int frames, int16_t* crop = nullptr,
                 ImageFn image = frameImage) {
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
        const std::vector<uint8_t> px = image(fw, fh, k);
        for (int y = 0; y < fh; ++y)
            aviWriterPutRow(&o, fw, y, px.data() + static_cast<size_t>(y) * fw * 4);
        o.currentFrame = k;
        rc = aviWriterWriteFrame(&o);
    }
    aviWriterClose(&o);
    atomRelease(o.file);
    return rc;
}

// The headless compressor choice of the MSVFW32 module: the next
// ICCompressorChoose takes it (handler 0 cancels).
void queueCompressor(DWORD handler, LONG quality) {
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    HMODULE m = LoadLibrary(video.c_str());
    ASSERT_NE(m, nullptr);
    using QueueFn = BOOL (*)(DWORD, LONG);
    auto queue = reinterpret_cast<QueueFn>(GetProcAddress(m, "vfwQueueCompressorChoice"));
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue(handler, quality));
}

void bindModules() {
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
}

// The largest and the mean difference of the red, green and blue bytes of
// two RGBA images, or of an RGBA and an RGB image (step 3).
struct Difference {
    int largest = 0;
    double mean = 0;
};
Difference compare(const uint8_t* rgba, const uint8_t* other, int pixels, int otherStep) {
    Difference d;
    long sum = 0;
    for (int i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const int e = std::abs(rgba[4 * i + c] - other[otherStep * i + c]);
            d.largest = std::max(d.largest, e);
            sum += e;
        }
    d.mean = static_cast<double>(sum) / (3.0 * pixels);
    return d;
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
    // Past the clip's end it starts over in its own frames: 45 is file frame
    // 27, and 70 is 42, frame 2 of the second pass.
    const struct {
        int32_t option, shown;
    } cases[] = {{30, 18}, {0, 0}, {45, 27}, {24, 14}, {70, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<uint8_t> px;
        ASSERT_EQ(frame(file, c.option, &px), 0u);
        EXPECT_EQ(px[0], 6 * c.shown);
        EXPECT_EQ(px[3], 255);
    }
}

// Ten-frame Motion JPEG clips of ffmpeg at 15, 30 and 60 frames a second,
// each frame its own shade of red: every program frame of PAL and NTSC
// shows the file frame of its time, the clip starting over after its tenth
// frame, as ffmpeg decodes that frame, and a clip no faster than the
// program shows all ten in turn.
TEST_F(Avi, ShortClipsRepeatInTheirOwnFrames) {
    if (sh("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    bindModules();
    const int w = 16, h = 8, frames = 10;
    std::vector<uint8_t> src;
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < w * h; ++i) src.insert(src.end(), {uint8_t(20 + 22 * k), 60, 90});
    writeFile(path("src.rgb"), src);
    for (const int rate : {15, 30, 60}) {
        SCOPED_TRACE(rate);
        const std::string clip = path("clip" + std::to_string(rate) + ".avi");
        ASSERT_EQ(sh("ffmpeg -y -v error -f rawvideo -pix_fmt rgb24 -s 16x8 -r " +
                     std::to_string(rate) + " -i '" + path("src.rgb") + "' -frames 10 -c:v mjpeg " +
                     "-q:v 2 -pix_fmt yuvj444p '" + clip + "'"),
                  0);
        ASSERT_EQ(sh("ffmpeg -y -v error -i '" + clip + "' -f rawvideo -pix_fmt rgb24 '" + clip +
                     ".rgb'"),
                  0);
        const std::vector<uint8_t> ref = readFile(clip + ".rgb");
        ASSERT_EQ(ref.size(), src.size());
        for (const int program : {25, 30}) {
            svSet(49, program == 25 ? 1 : 2);
            std::vector<bool> seen(frames);
            for (int32_t f = 0; f < 60; ++f) {
                SCOPED_TRACE(testing::Message() << "program frame " << f << " at " << program);
                const int want = f * rate / program % frames;
                std::vector<uint8_t> px;
                ASSERT_EQ(frame(clip, f, &px), 0u);
                const Difference d =
                    compare(px.data(), &ref[static_cast<size_t>(want) * w * h * 3], w * h, 3);
                ASSERT_LE(d.largest, 6) << "file frame " << want;
                seen[want] = true;
            }
            // A clip no faster than the program shows every frame it has.
            for (int k = 0; k < frames && rate <= program; ++k)
                EXPECT_TRUE(seen[k]) << "file frame " << k;
        }
    }
}

// Motion JPEG: our files read by ffprobe and decoded by ffmpeg and by our
// reader within the quality's error; the choice kept for the next output;
// ffmpeg's Motion JPEG files read back as ffmpeg decodes them.
TEST_F(Avi, MotionJpegWrittenAndRead) {
    if (sh("ffprobe -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    bindModules();
    svSet(49, 1);  // PAL: frame numbers are the file's at 25 a second
    const int w = 33, h = 20;
    const std::string file = path("mjpg.avi");
    queueCompressor(kHandlerMJPG, 9000);
    ASSERT_EQ(writeAvi(file, w, h, 3, nullptr, gradient), 0);
    const std::string probe =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '";
    EXPECT_EQ(run(probe + file + "'"), "mjpeg,33,20,25/1,3");
    ASSERT_EQ(
        sh("ffmpeg -y -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + file + ".rgb'"),
        0);
    const std::vector<uint8_t> decoded = readFile(file + ".rgb");
    ASSERT_EQ(decoded.size(), static_cast<size_t>(3 * w * h * 3));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> want = gradient(w, h, k);
        const Difference theirs = compare(want.data(), &decoded[k * w * h * 3], w * h, 3);
        EXPECT_LT(theirs.mean, 2.5);
        EXPECT_LE(theirs.largest, 24);
        std::vector<uint8_t> ours;
        ASSERT_EQ(frame(file, k, &ours), 0u);
        const Difference mine = compare(want.data(), ours.data(), w * h, 4);
        EXPECT_LT(mine.mean, 2.5);
        EXPECT_LE(mine.largest, 24);
        EXPECT_EQ(ours[3], 255);
    }
    // A lower quality costs bytes and exactness: the quality reached the
    // compressor.
    queueCompressor(kHandlerMJPG, 1000);
    ASSERT_EQ(writeAvi(path("low.avi"), w, h, 3, nullptr, gradient), 0);
    EXPECT_LT(readFile(path("low.avi")).size(), readFile(file).size());
    std::vector<uint8_t> low;
    ASSERT_EQ(frame(path("low.avi"), 0, &low), 0u);
    EXPECT_GT(compare(gradient(w, h, 0).data(), low.data(), w * h, 4).mean, 2.5);
    // The next output, without an answer queued, opens with that choice.
    ASSERT_EQ(writeAvi(path("again.avi"), w, h, 1), 0);
    EXPECT_EQ(run(probe + path("again.avi") + "'"), "mjpeg,33,20,25/1,1");
    queueCompressor(kHandlerDIB, 10000);
    ASSERT_EQ(writeAvi(path("plain.avi"), w, h, 1), 0);
    EXPECT_EQ(run(probe + path("plain.avi") + "'"), "rawvideo,33,20,25/1,1");

    // ffmpeg's Motion JPEG (4:2:0 and 4:4:4) as ffmpeg decodes it.
    const int fw = 16, fh = 9;
    std::vector<uint8_t> src;
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> px = gradient(fw, fh, k);
        for (size_t i = 0; i < px.size(); i += 4) src.insert(src.end(), &px[i], &px[i] + 3);
    }
    writeFile(path("src.rgb"), src);
    for (const char* fmt : {"yuvj420p", "yuvj444p"}) {
        SCOPED_TRACE(fmt);
        const std::string theirs = path(std::string(fmt) + ".avi");
        ASSERT_EQ(sh("ffmpeg -y -v error -f rawvideo -pix_fmt rgb24 -s 16x9 -r 25 -i '" +
                     path("src.rgb") + "' -c:v mjpeg -q:v 2 -pix_fmt " + fmt + " '" + theirs + "'"),
                  0);
        ASSERT_EQ(sh("ffmpeg -y -v error -i '" + theirs + "' -f rawvideo -pix_fmt rgb24 '" +
                     theirs + ".rgb'"),
                  0);
        const std::vector<uint8_t> ref = readFile(theirs + ".rgb");
        ASSERT_EQ(ref.size(), src.size());
        std::vector<uint8_t> px;
        ASSERT_EQ(frame(theirs, 2, &px), 0u);
        const Difference d = compare(px.data(), &ref[2 * fw * fh * 3], fw * fh, 3);
        // Chroma upsampling differs between the two decoders (4:2:0).
        EXPECT_LT(d.mean, 5.0);
        EXPECT_LE(d.largest, 16);
    }
}

// Makes a one-stream AVI file and its first Motion JPEG frame claim w x h.
void aviClaimSize(std::vector<uint8_t>& b, uint16_t w, uint16_t h) {
    auto find = [&](const char* tag) {
        for (size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::memcmp(&b[i], tag, 4) == 0) return i + 8;
        ADD_FAILURE() << "no " << tag;
        return b.size();
    };
    auto set = [&](size_t at, uint32_t v, int bytes) {
        for (int k = 0; k < bytes && at + k < b.size(); ++k) b[at + k] = uint8_t(v >> (8 * k));
    };
    const size_t avih = find("avih"), strh = find("strh"), strf = find("strf");
    set(avih + 32, w, 4);
    set(avih + 36, h, 4);
    set(strh + 52, w, 2);
    set(strh + 54, h, 2);
    set(strf + 4, w, 4);
    set(strf + 8, h, 4);
    EXPECT_TRUE(jpegClaimSize(b, w, h, find("00dc")));
}

// A frame whose header claims more than the file holds: ffmpeg's Motion
// JPEG file of one 16 x 16 frame, made to claim 16384 x 16384 (beyond the
// pixel limit) or 8000 x 8000 (within it, but more blocks than the frame's
// bytes could code), is refused before the frame is decoded.
TEST_F(Avi, ClaimsBeyondTheDataOrThePixelLimitAreRefused) {
    if (sh("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    bindModules();
    const std::string made = path("small.avi");
    ASSERT_EQ(sh("ffmpeg -y -v error -f lavfi -i color=c=red:s=16x16:r=25 -frames 1 -c:v mjpeg "
                 "-q:v 20 '" +
                 made + "'"),
              0);
    const std::vector<uint8_t> small = readFile(made);
    std::vector<uint8_t> px;
    ASSERT_EQ(frame(made, 0, &px), 0u);
    const struct {
        uint16_t claim;
        RenderStatus rc;
    } kCases[] = {{16384, rsTableError | rsNoMemory}, {8000, rsBadFile}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.claim);
        std::vector<uint8_t> bytes = small;
        aviClaimSize(bytes, c.claim, c.claim);
        writeFile(path("claim.avi"), bytes);
        EXPECT_EQ(frame(path("claim.avi"), 0, &px), c.rc);
    }
}

// A cancelled compressor choice gives -8 and leaves the old file as it
// was; a file that never got a frame is not left behind.
TEST_F(Avi, CancelledOrEmptyOutputsLeaveTheOldFile) {
    bindModules();
    const std::string file = path("old.avi");
    writeFile(file, {'o', 'l', 'd'});
    queueCompressor(0, 0);
    EXPECT_EQ(writeAvi(file, 8, 8, 1), -8);
    EXPECT_EQ(readFile(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(writeAvi(file, 8, 8, 0), 0);
    EXPECT_EQ(readFile(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(writeAvi(path("none.avi"), 8, 8, 0), 0);
    EXPECT_NE(sh("test -e '" + path("none.avi") + "'"), 0);
    EXPECT_NE(sh("ls '" + path("") + "' | grep -q 'avi\\.'"), 0) << "a temporary file was left";
    EXPECT_EQ(writeAvi(file, 8, 8, 1), 0);
    EXPECT_GT(readFile(file).size(), 3u);
}

// A damaged file gives a status, never a crash: lists nested without end,
// a Motion JPEG file cut at every length, and its frame bytes overwritten.
TEST_F(Avi, DamagedFiles) {
    bindModules();
    // 200,000 lists, each inside the one before (deeper than the stack).
    std::vector<uint8_t> nested;
    const uint32_t depth = 200000;
    put32(nested, vfwFourCC('R', 'I', 'F', 'F'));
    put32(nested, 4 + 12 * depth);
    put32(nested, vfwFourCC('A', 'V', 'I', ' '));
    for (uint32_t i = 0; i < depth; ++i) {
        put32(nested, vfwFourCC('L', 'I', 'S', 'T'));
        put32(nested, 4 + 12 * (depth - 1 - i));
        put32(nested, vfwFourCC('d', 'e', 'e', 'p'));
    }
    writeFile(path("nested.avi"), nested);
    std::vector<uint8_t> none;
    EXPECT_EQ(frame(path("nested.avi"), 0, &none), rsOpenError);

    svSet(49, 1);
    const std::string file = path("good.avi");
    queueCompressor(kHandlerMJPG, 7500);
    ASSERT_EQ(writeAvi(file, 24, 16, 2, nullptr, gradient), 0);
    queueCompressor(kHandlerDIB, 10000);
    const std::vector<uint8_t> good = readFile(file);
    std::vector<uint8_t> px;
    for (size_t n = 0; n < good.size(); n += 7) {
        writeFile(path("cut.avi"), std::vector<uint8_t>(good.begin(), good.begin() + n));
        const RenderStatus rc = frame(path("cut.avi"), 1, &px);
        EXPECT_TRUE(rc == 0 || rc == rsBadFile || rc == rsReadError || rc == rsOpenError) << n;
    }
    // Overwrite the first frame's JPEG from its start marker on.
    size_t at = 0;
    for (size_t i = 0; i + 12 < good.size(); ++i)
        if (std::memcmp(&good[i], "00dc", 4) == 0) {
            at = i + 8;
            break;
        }
    ASSERT_GT(at, 0u);
    // The start of the frame's SOF0 segment.
    size_t sof = 0;
    for (size_t i = at; i + 1 < good.size() && sof == 0; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) sof = i;
    ASSERT_GT(sof, at);
    const struct {
        const char* what;
        size_t offset;
        uint8_t value;
        bool fails;
    } kCases[] = {
        {"no start marker", at, 0x00, true},
        {"frame size", sof + 5, 0xFF, true},
        {"entropy data", at + 300, 0x55, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        for (size_t i = c.offset; i < c.offset + 16 && i < bad.size(); ++i) bad[i] = c.value;
        writeFile(path("bad.avi"), bad);
        const RenderStatus rc = frame(path("bad.avi"), 0, &px);
        if (c.fails) {
            EXPECT_EQ(rc, rsBadFile);
        } else {
            EXPECT_TRUE(rc == 0 || rc == rsBadFile) << rc;
        }
    }
}

}  // namespace
}  // namespace vlr::test
