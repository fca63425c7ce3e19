#include <cstring>
#include <tuple>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/renderfront/flic.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/quant.h"
#include "core/renderfront/writereg.h"
#include "core/ui/optdlg.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

TEST(WriterRegistry, NewestEntryFirstAndSubKindsApart) {
    uintptr_t v = 0;
    ASSERT_EQ(writerRegister("a.flc", 6, 11, 2), 0);
    ASSERT_EQ(writerRegister("a.flc", 6, 22, 2), 0);
    EXPECT_EQ(writerLookup("a.flc", 6, &v, 2), 0);
    EXPECT_EQ(v, 22u);
    EXPECT_EQ(writerLookup("a.flc", 6, &v, 1), errWriterNotFound);
    EXPECT_EQ(writerLookup("A.flc", 6, &v, 2), errWriterNotFound);
    EXPECT_EQ(writerLookup("a.flc", 5, &v, 2), errWriterNotFound);
    EXPECT_EQ(writerUnregister("never", 6), 0u);
    EXPECT_EQ(writerUnregister("a.flc", 6), 22u);
    EXPECT_EQ(writerUnregister("a.flc", 6), 11u);
    EXPECT_EQ(writerUnregister("a.flc", 6), 0u);
    EXPECT_EQ(writerRegister(std::string(256, 'x').c_str(), 6, 1, 2), -2);
}

struct Flic : ImageFiles {
    int32_t flcFormat = -1;
    void SetUp() override {
        ImageFiles::SetUp();
        ASSERT_EQ(atomTableInit(), 0);
        // The writer's temporaries go to the test's own folder, not under
        // fixed names in the shared one.
        (void)svSet(28, atomIntern(dir.c_str()));
        ASSERT_EQ(registerTableFormat(ctx, flicIdentify, flicTableSetup, 2, &flcFormat), 0u);
    }
    void TearDown() override {
        ImageFiles::TearDown();
        (void)svSet(28, 0);
        atomTableFree();
    }
    // One frame through a table of the FLC format, as render to file sends it.
    void frame(const std::string& file, const std::vector<uint8_t>& px, int w, int h) {
        Table* t = nullptr;
        ASSERT_EQ(newTableObject(&t, ctx, kFileResident), 0u);
        const int32_t res[2] = {w, h};
        ASSERT_EQ(
            CreateTable(t, kDataRGBA8, res, flcFormat, file.c_str(), kAccessWrite, "pixeldepth=24"),
            0u);
        for (int y = 0; y < h; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            ASSERT_EQ(t->putRun(t, pos, w, &n,
                                const_cast<uint8_t*>(px.data()) + static_cast<size_t>(y) * w * 4),
                      0u);
        }
        ASSERT_EQ(releaseTable(t), 0u);
    }
};

// The colours a frame maps to under a palette, as the writer maps them
// without dithering.
std::vector<uint8_t> mapped(const std::vector<uint8_t>& px, int w, int h, bool universal) {
    QuantFrame* f = nullptr;
    EXPECT_EQ(quantFrameCreate(&f, static_cast<int16_t>(w), static_cast<int16_t>(h), 255, 0), 0);
    for (int i = 0; i < w * h; ++i) {
        f->red[i] = px[4 * i];
        f->green[i] = px[4 * i + 1];
        f->blue[i] = px[4 * i + 2];
    }
    if (universal)
        quantSetUniversalPalette(f);
    else
        EXPECT_EQ(quantBuildPalette(f), 0);
    std::vector<uint8_t> cache(kQuantCacheSize, kQuantCacheEmpty), out;
    for (int i = 0; i < w * h; ++i) {
        const int16_t k = quantNearest(f->red[i], f->green[i], f->blue[i], f, cache.data());
        out.insert(out.end(), f->palette + 3 * k, f->palette + 3 * k + 3);
    }
    quantFrameFree(f);
    return out;
}

std::vector<std::vector<uint8_t>> movie(int w, int h) {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> a = smoothImage(w, h);
    frames.push_back(a);
    frames.push_back(a);  // unchanged
    std::vector<uint8_t> b = a;
    for (int y = 3; y < 9; ++y)
        for (int x = 4; x < 10; ++x) b[(y * w + x) * 4 + 1] = 255;
    for (int y = 0; y < h; ++y) b[(y * w + w - 1) * 4] = 0;  // the last, odd column
    frames.push_back(b);
    std::vector<uint8_t> c(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&c[(y * w + x) * 4], &a[(y * w + (x + 7) % w) * 4], 4);
    frames.push_back(c);
    return frames;
}

TEST_F(Flic, FfmpegDecodesTheMappedFrames) {
    if (sh("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    for (const auto& [w, h, flags] :
         {std::tuple{333, 20, kFlicUniversalPalette}, std::tuple{334, 20, kFlicUniversalPalette},
          std::tuple{64, 21, kFlicPaletteEachFrame}}) {
        SCOPED_TRACE(w);
        const auto frames = movie(w, h);
        for (const char* ext : {".flc", ".fli"}) {
            const std::string file = path(std::string("anim") + ext);
            svSet(kSvFlicFlags, flags);
            RenderOutputOptions options{};
            options.width = w;
            options.height = h;
            options.file = atomIntern(file.c_str());
            ASSERT_EQ(flicWriterCreate(&options), 0);
            for (const auto& px : frames) frame(file, px, w, h);
            flicWriterClose(&options);
            const std::vector<uint8_t> bytes = readFile(file);
            ASSERT_GE(bytes.size(), 128u);
            EXPECT_EQ(bytes[4] | bytes[5] << 8, 0xAF12) << "the FLC form for every name";
            EXPECT_EQ(bytes[6], frames.size());
            EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, bytes.size());

            const std::string raw = file + ".rgb";
            ASSERT_EQ(
                sh("ffmpeg -y -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'"),
                0);
            const std::vector<uint8_t> got = readFile(raw);
            const size_t frameBytes = static_cast<size_t>(w) * h * 3;
            ASSERT_GE(got.size(), frames.size() * frameBytes);
            for (size_t i = 0; i < frames.size(); ++i) {
                const std::vector<uint8_t> want =
                    mapped(frames[i], w, h, flags == kFlicUniversalPalette);
                // ffmpeg stores the last-pixel word of an odd-width row at the end
                // of its padded row, so it cannot show that column; the
                // even-width file below shows every pixel.
                const int cols = (w & 1) ? w - 1 : w;
                for (int p = 0; p < w * h; ++p) {
                    if (p % w >= cols) continue;
                    ASSERT_EQ(0, std::memcmp(&want[3 * p], &got[i * frameBytes + 3 * p], 3))
                        << "frame " << i << " pixel " << p % w << "," << p / w;
                }
            }
            atomRelease(options.file);
        }
    }
}

std::string probe(const std::string& file) {
    FILE* p = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                     "stream=width,height,nb_read_frames -of csv=p=0 '" +
                     file + "' 2>/dev/null")
                        .c_str(),
                    "r");
    char text[64] = "";
    if (p == nullptr) return text;
    if (std::fgets(text, sizeof text, p) == nullptr) text[0] = '\0';
    pclose(p);
    std::string out = text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The default settings (universal palette, dithered frames): ffprobe sees the
// size and every frame, the ring frame back to the first included.
TEST_F(Flic, DefaultSettingsProbe) {
    if (sh("ffprobe -version") != 0) GTEST_SKIP() << "ffprobe is not installed";
    const int w = 48, h = 30;
    const std::string file = path("default.flc");
    svSet(kSvFlicFlags, kFlicUniversalPalette | kFlicDither);
    RenderOutputOptions options{};
    options.width = w;
    options.height = h;
    options.file = atomIntern(file.c_str());
    ASSERT_EQ(flicWriterCreate(&options), 0);
    const auto frames = movie(w, h);
    for (const auto& px : frames) frame(file, px, w, h);
    flicWriterClose(&options);
    atomRelease(options.file);
    EXPECT_EQ(probe(file), "48,30," + std::to_string(frames.size() + 1));
    const std::vector<uint8_t> bytes = readFile(file);
    // No palette chunk after the first frame: the second frame (unchanged)
    // is one 10-byte delta chunk.
    const size_t second = bytes[84] | bytes[85] << 8 | bytes[86] << 16;
    ASSERT_LT(second + 26, bytes.size());
    EXPECT_EQ(bytes[second] | bytes[second + 1] << 8, 26);
    EXPECT_EQ(bytes[second + 6], 1) << "one chunk";
    EXPECT_EQ(bytes[second + 16], 10);
    EXPECT_EQ(bytes[second + 20], 7);
    EXPECT_EQ(bytes[second + 22] | bytes[second + 23] << 8, 0) << "no lines";
}

TEST_F(Flic, TablesNeedTheirWriter) {
    Table* t = nullptr;
    ASSERT_EQ(newTableObject(&t, ctx, kFileResident), 0u);
    tables.push_back(t);
    const int32_t res[2] = {4, 4};
    EXPECT_EQ(
        CreateTable(t, kDataRGBA8, res, flcFormat, path("none.flc").c_str(), kAccessWrite, nullptr),
        rsTableError | rsCreateError);
    EXPECT_EQ(flicIdentify(nullptr, "clip.FLI"), 1);
    EXPECT_EQ(flicIdentify(nullptr, "clip.flx"), 0);
    RenderOutputOptions options{};
    options.width = 4;
    options.height = 4;
    options.file = atomIntern(path("missing/dir.flc").c_str());
    EXPECT_EQ(flicWriterCreate(&options), -175);
    flicWriterClose(&options);  // nothing registered: nothing happens
    atomRelease(options.file);
}

// Acts once in the dialog that comes up.
void (*gDialogAct)(HWND dialog) = nullptr;

void actInDialog(void*) {
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            if (gDialogAct == nullptr || !GetWindowLongPtr(w, DWL_DLGPROC)) return TRUE;
            void (*act)(HWND) = gDialogAct;
            gDialogAct = nullptr;
            act(w);
            return FALSE;
        },
        0);
}

// The FLIC options dialog runs first: OK stores its choices in FLICFlags,
// which the writer then follows; Cancel gives -8, leaves the flags and
// makes neither a file nor a writer.
TEST_F(Flic, TheOptionsDialogComesFirst) {
    const int w = 24, h = 16;
    const std::string file = path("dialog.flc");
    RenderOutputOptions options{};
    options.width = w;
    options.height = h;
    options.file = atomIntern(file.c_str());
    headlessSetIdleHook(actInDialog, nullptr);

    svSet(kSvFlicFlags, kFlicUniversalPalette | kFlicDither);
    gDialogAct = [](HWND d) {
        CheckRadioButton(d, 302, 304, 304);
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(flicWriterCreate(&options), -8);
    EXPECT_EQ(gDialogAct, nullptr) << "the dialog was not shown";
    EXPECT_EQ(svGet(kSvFlicFlags), kFlicUniversalPalette | kFlicDither);
    EXPECT_NE(sh("test -e '" + file + "'"), 0);
    uintptr_t writer = 0;
    EXPECT_EQ(writerLookup(file.c_str(), kWriterKindFlic, &writer, 2), errWriterNotFound);

    gDialogAct = [](HWND d) {
        CheckRadioButton(d, 302, 304, 304);
        CheckDlgButton(d, 301, BST_UNCHECKED);
        PostMessage(d, WM_COMMAND, IDOK, 0);
    };
    ASSERT_EQ(flicWriterCreate(&options), 0);
    headlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(svGet(kSvFlicFlags), kFlicPaletteEachFrame);
    const auto frames = movie(w, h);
    for (const auto& px : frames) frame(file, px, w, h);
    flicWriterClose(&options);
    atomRelease(options.file);
    // A palette for each frame: the third frame (changed) carries a palette
    // chunk beside its delta.
    const std::vector<uint8_t> bytes = readFile(file);
    auto get32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    size_t third = 128;
    for (int k = 0; k < 2; ++k) {
        ASSERT_LT(third + 16, bytes.size());
        third += get32(third);
    }
    ASSERT_LT(third + 22, bytes.size());
    EXPECT_EQ(bytes[third + 6], 2) << "two chunks";
    EXPECT_EQ(bytes[third + 20], 4) << "the palette first";
}

}  // namespace
}  // namespace vlr::test
