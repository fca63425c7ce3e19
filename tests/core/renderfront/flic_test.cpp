/*
 * Drives the FLIC writer through its real path and checks the bytes it leaves on disk. A test sets
 * the FLIC flags, creates a writer for a file name, sends frames as image tables opened under that
 * same name, then closes the writer and reads the file back. The flags must be set before the
 * writer is created, and the name's atom must outlive the close. Results are checked against
 * hand-written packets, against colours recomputed with the quantizer, and by ffmpeg or ffprobe
 * where these are installed.
 */
#include <cstring>
#include <tuple>

#include "core/base/atom.h"
#include "core/base/stateids.h"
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

// The registry works as a stack for each name and kind: a second registration hides the first, and
// unregistering takes off the newest, so 22 comes back before 11 and then 0 for nothing left. A
// lookup removes nothing. Names match by exact case, and kind and sub-kind must both agree, though
// unregistering takes no sub-kind.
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
    // A name of 256 characters is refused with an error instead of being cut short.
    EXPECT_EQ(writerRegister(std::string(256, 'x').c_str(), 6, 1, 2), -2);
}

// Adds the FLC format and the atom table to the image fixture. The atom table has to exist before
// the folder name can be interned, and so before a test interns its output file name.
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
        // State variable 28 holds an atom of this table, so it is set back to 0 before the table
        // goes.
        atomTableFree();
    }
    // One frame through a table of the FLC format, as render to file sends it.
    void frame(const std::string& file, const std::vector<uint8_t>& px, int w, int h) {
        Table* t = nullptr;
        ASSERT_EQ(newTableObject(&t, ctx, kFileResident), 0u);
        const int32_t res[2] = {w, h};
        // The writer must already exist for this exact file name, or the create fails as
        // TablesNeedTheirWriter shows. The table covers one frame; the writer carries on from one
        // table to the next.
        ASSERT_EQ(
            CreateTable(t, kDataRGBA8, res, flcFormat, file.c_str(), kAccessWrite, "pixeldepth=24"),
            0u);
        // Rows go top to bottom, one full-width run at a time, from tightly packed pixels of four
        // bytes.
        for (int y = 0; y < h; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            ASSERT_EQ(t->putRun(t, pos, w, &n,
                                const_cast<uint8_t*>(px.data()) + static_cast<size_t>(y) * w * 4),
                      0u);
        }
        // Releasing the table ends the frame, so it must come before the next frame's table or the
        // writer's close.
        ASSERT_EQ(releaseTable(t), 0u);
    }
};

// The colours a frame maps to under a palette, as the writer maps them
// without dithering.
std::vector<uint8_t> mapped(const std::vector<uint8_t>& px, int w, int h, bool universal) {
    // A helper that returns a value cannot use ASSERT, which needs a void function, hence EXPECT
    // here and in writeIndexed. The limit is 255 colours, not 256.
    QuantFrame* f = nullptr;
    EXPECT_EQ(quantFrameCreate(&f, static_cast<int16_t>(w), static_cast<int16_t>(h), 255, 0), 0);
    // The planes must be filled before the palette is built, since the frame is all that
    // quantBuildPalette is given. Alpha is dropped.
    for (int i = 0; i < w * h; ++i) {
        f->red[i] = px[4 * i];
        f->green[i] = px[4 * i + 1];
        f->blue[i] = px[4 * i + 2];
    }
    if (universal)
        quantSetUniversalPalette(f);
    else
        EXPECT_EQ(quantBuildPalette(f), 0);
    // The cache starts empty for each call, because an index found under one palette means nothing
    // under another.
    std::vector<uint8_t> cache(kQuantCacheSize, kQuantCacheEmpty), out;
    for (int i = 0; i < w * h; ++i) {
        const int16_t k = quantNearest(f->red[i], f->green[i], f->blue[i], f, cache.data());
        // Three bytes a pixel, the layout of ffmpeg's rgb24 output, so the two can be compared
        // directly.
        out.insert(out.end(), f->palette + 3 * k, f->palette + 3 * k + 3);
    }
    quantFrameFree(f);
    return out;
}

// Four frames that ask different things of the delta encoder: a full picture, the same again, a
// small patch plus a changed last column, and the picture shifted left by seven columns with
// wrap-around. The patch reaches x 9 and y 8, so the size must be at least 10 x 9.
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
    // The widths cover an odd row, whose last pixel has no partner in a two-byte word, and an even
    // one. Both 333 and 334 also put the last column beyond what a single one-byte column skip can
    // reach. The third case builds a palette for each frame.
    for (const auto& [w, h, flags] :
         {std::tuple{333, 20, kFlicUniversalPalette}, std::tuple{334, 20, kFlicUniversalPalette},
          std::tuple{64, 21, kFlicPaletteEachFrame}}) {
        SCOPED_TRACE(w);
        const auto frames = movie(w, h);
        for (const char* ext : {".flc", ".fli"}) {
            const std::string file = path(std::string("anim") + ext);
            svSet(kStateFLICFlags, flags);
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
            // The header counts the frames sent, four here. The ring frame back to the first is
            // not included, though a decoder may deliver it.
            EXPECT_EQ(bytes[6], frames.size());
            EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, bytes.size());

            const std::string raw = file + ".rgb";
            ASSERT_EQ(
                sh("ffmpeg -y -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'"),
                0);
            const std::vector<uint8_t> got = readFile(raw);
            const size_t frameBytes = static_cast<size_t>(w) * h * 3;
            // At least, not exactly: the decoder may add the ring frame after the four that are
            // compared.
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
            // Released after the close, which still receives the options holding this atom.
            atomRelease(options.file);
        }
    }
}

// Writes frames of universal-palette indices (every index an exact colour,
// so the file values are index + 1), undithered; the file's bytes, and the
// frames' pixels as the indices' colours.
std::vector<uint8_t> writeIndexed(Flic& t, const std::string& file, int w, int h,
                                  const std::vector<std::vector<uint8_t>>& frames,
                                  std::vector<std::vector<uint8_t>>* rgb) {
    // A one-pixel frame made just to get at the universal palette, from which indices are turned
    // into colours.
    QuantFrame* u = nullptr;
    EXPECT_EQ(quantFrameCreate(&u, 1, 1, 255, 0), 0);
    quantSetUniversalPalette(u);
    svSet(kStateFLICFlags, kFlicUniversalPalette);
    RenderOutputOptions options{};
    options.width = w;
    options.height = h;
    options.file = atomIntern(file.c_str());
    EXPECT_EQ(flicWriterCreate(&options), 0);
    for (const auto& indices : frames) {
        std::vector<uint8_t> px, colours;
        // Indices must stay below 255, the number of palette entries. Each pixel gets the exact
        // colour of its entry, so mapping to the nearest colour gives the same index back.
        for (uint8_t i : indices) {
            px.insert(px.end(),
                      {u->palette[3 * i], u->palette[3 * i + 1], u->palette[3 * i + 2], 255});
            colours.insert(colours.end(), u->palette + 3 * i, u->palette + 3 * i + 3);
        }
        t.frame(file, px, w, h);
        rgb->push_back(colours);
    }
    flicWriterClose(&options);
    atomRelease(options.file);
    quantFrameFree(u);
    return readFile(file);
}

// The packets of both encoders, byte for byte, on rows that show each rule;
// ffmpeg decodes the file to the frames' own colours.
TEST_F(Flic, PacketsOfTheByteRunAndDeltaEncoders) {
    // Indices 10, 20, 30, 40, 50 are file values 0x0B, 0x15, 0x1F, 0x29, 0x33.
    // K keeps frame 0's pixel in frame 1.
    constexpr uint8_t A = 10, B = 20, C = 30, D = 40, E = 50, K = 255;
    // A byte-run row starts with its packet count; a positive count repeats the next byte, a
    // negative one copies that many. In the first row 0xFF 0x0B is one literal, 0xFB five
    // literals, and 0x06 0x01 six pixels of index 0. Delta packets work on two-byte words after a
    // column skip, with the signs the other way round: 0x04 0xFF 0x0B 0x0B skips four pixels and
    // writes one word as a repeat.
    const struct {
        const char* what;
        std::vector<uint8_t> first, second;  // a row of frame 0, then of frame 1 (none: all K)
        std::vector<uint8_t> runs, delta;    // the encoded rows
    } kRows[] = {
        {"a pair cuts the literal before it",
         {A, B, B, C, D, E, 0, 0, 0, 0, 0, 0},
         {K, K, K, K, A, A, K, K, K, K, K, K},
         {0x03, 0xFF, 0x0B, 0xFB, 0x15, 0x15, 0x1F, 0x29, 0x33, 0x06, 0x01},
         {0x01, 0x00, 0x04, 0xFF, 0x0B, 0x0B}},  // a lone changed word is a repeat
        {"a run of three, then a pair that joins a literal",
         {A, B, B, B, C, C, 0, 0, 0, 0, 0, 0},
         {A, A, A, A, A, A, B, B, C, C, D, D},
         {0x04, 0xFF, 0x0B, 0x03, 0x15, 0xFE, 0x1F, 0x1F, 0x06, 0x01},
         {0x02, 0x00, 0x00, 0xFD, 0x0B, 0x0B, 0x00, 0x03, 0x15, 0x15, 0x1F, 0x1F, 0x29, 0x29}},
        {"a short run joins the literal after it",
         {A, A, B, C, D, D, 0, 0, 0, 0, 0, 0},
         {B, B, C, C, C, C, D, D, K, K, K, K},
         {0x03, 0xFC, 0x0B, 0x0B, 0x15, 0x1F, 0xFE, 0x29, 0x29, 0x06, 0x01},
         {0x03, 0x00, 0x00, 0xFF, 0x15, 0x15, 0x00, 0xFE, 0x1F, 0x1F, 0x00, 0xFF, 0x29, 0x29}},
        {"adjacent single words merge into a literal",
         {A, B, A, B, A, B, A, B, A, B, A, B},
         {A, A, B, B, K, K, C, C, D, D, K, K},
         {0x01, 0xF4, 0x0B, 0x15, 0x0B, 0x15, 0x0B, 0x15, 0x0B, 0x15, 0x0B, 0x15, 0x0B, 0x15},
         {0x02, 0x00, 0x00, 0x02, 0x0B, 0x0B, 0x15, 0x15, 0x02, 0x02, 0x1F, 0x1F, 0x29, 0x29}},
        {"an unchanged row", {A, A, A, A, A, A, A, A, A, A, A, A}, {}, {0x01, 0x0C, 0x0B}, {}},
        {"half a word changed, after a skipped line",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {K, A, A, A, K, K, K, K, K, K, B, B},
         {0x01, 0x0C, 0x01},
         {0xFF, 0xFF, 0x02, 0x00, 0x00, 0x02, 0x01, 0x0B, 0x0B, 0x0B, 0x06, 0xFF, 0x15, 0x15}},
    };
    const int w = 12, h = static_cast<int>(std::size(kRows));
    std::vector<std::vector<uint8_t>> frames(2);
    // Chunk headers with the size left at 0 until the rows are in: type 15 for byte runs, then
    // type 7 with a line count of 5. Six rows give five lines, because the unchanged row is passed
    // over by the 0xFF 0xFF skip that opens the last one.
    std::vector<uint8_t> runs{0, 0, 0, 0, 15, 0}, delta{0, 0, 0, 0, 7, 0, 5, 0};
    for (const auto& r : kRows) {
        frames[0].insert(frames[0].end(), r.first.begin(), r.first.end());
        // K becomes frame 0's pixel here, so 255 never reaches the palette lookup. The empty test
        // comes first because an empty row has no element to read.
        for (size_t x = 0; x < r.first.size(); ++x)
            frames[1].push_back(r.second.empty() || r.second[x] == K ? r.first[x] : r.second[x]);
        runs.insert(runs.end(), r.runs.begin(), r.runs.end());
        delta.insert(delta.end(), r.delta.begin(), r.delta.end());
    }
    // One byte is enough: the chunks come to 58 and 70 bytes.
    runs[0] = static_cast<uint8_t>(runs.size());
    delta[0] = static_cast<uint8_t>(delta.size());
    const std::string file = path("packets.flc");
    std::vector<std::vector<uint8_t>> rgb;
    const std::vector<uint8_t> bytes = writeIndexed(*this, file, w, h, frames, &rgb);
    // Frame 0: its header, the palette chunk, then the byte-run chunk.
    const size_t first = 128 + 16 + 775;
    ASSERT_GE(bytes.size(), first + runs.size());
    EXPECT_EQ(bytes[128] | bytes[129] << 8, 16 + 775 + runs.size());
    // Row by row, so a mismatch names the rule that broke. The offset starts past the six-byte
    // chunk header and moves on by the row's expected length.
    for (size_t y = 0, at = 6; y < std::size(kRows); at += kRows[y++].runs.size()) {
        SCOPED_TRACE(kRows[y].what);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + first + at,
                                       bytes.begin() + first + at + kRows[y].runs.size()),
                  kRows[y].runs);
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + first, bytes.begin() + first + 6),
              std::vector<uint8_t>(runs.begin(), runs.begin() + 6));
    // Frame 1: one delta chunk of five lines.
    const size_t second = bytes[84] | bytes[85] << 8;
    ASSERT_EQ(second, first + runs.size());
    ASSERT_GE(bytes.size(), second + 16 + delta.size());
    EXPECT_EQ(bytes[second] | bytes[second + 1] << 8, 16 + delta.size());
    EXPECT_EQ(bytes[second + 6], 1) << "one chunk";
    for (size_t y = 0, at = 16 + 8; y < std::size(kRows); at += kRows[y++].delta.size()) {
        SCOPED_TRACE(kRows[y].what);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + second + at,
                                       bytes.begin() + second + at + kRows[y].delta.size()),
                  kRows[y].delta);
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + second + 16, bytes.begin() + second + 24),
              std::vector<uint8_t>(delta.begin(), delta.begin() + 8));

    // Placed after the byte checks, so those still run where ffmpeg is absent.
    if (sh("ffmpeg -version") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(
        sh("ffmpeg -y -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + file + ".rgb'"),
        0);
    const std::vector<uint8_t> got = readFile(file + ".rgb");
    const size_t frameBytes = static_cast<size_t>(w) * h * 3;
    ASSERT_GE(got.size(), 2 * frameBytes);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(
            std::vector<uint8_t>(got.begin() + k * frameBytes, got.begin() + (k + 1) * frameBytes),
            rgb[k])
            << "frame " << k;
}

// Gives width, height and decoded frame count as one line such as "48,30,5", or an empty string
// when the command cannot start or prints nothing, which then fails the caller's comparison.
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
    svSet(kStateFLICFlags, kFlicUniversalPalette | kFlicDither);
    RenderOutputOptions options{};
    options.width = w;
    options.height = h;
    options.file = atomIntern(file.c_str());
    ASSERT_EQ(flicWriterCreate(&options), 0);
    const auto frames = movie(w, h);
    for (const auto& px : frames) frame(file, px, w, h);
    flicWriterClose(&options);
    atomRelease(options.file);
    // Four frames sent plus the ring frame make five.
    EXPECT_EQ(probe(file), "48,30," + std::to_string(frames.size() + 1));
    const std::vector<uint8_t> bytes = readFile(file);
    // No palette chunk after the first frame: the second frame (unchanged)
    // is one 10-byte delta chunk.
    const size_t second = bytes[84] | bytes[85] << 8 | bytes[86] << 16;
    ASSERT_LT(second + 26, bytes.size());
    // The 16-byte frame header plus the 10-byte chunk. This also shows that dithering is
    // repeatable: equal pixels must map to equal indices for the delta to be empty.
    EXPECT_EQ(bytes[second] | bytes[second + 1] << 8, 26);
    EXPECT_EQ(bytes[second + 6], 1) << "one chunk";
    EXPECT_EQ(bytes[second + 16], 10);
    EXPECT_EQ(bytes[second + 20], 7);
    EXPECT_EQ(bytes[second + 22] | bytes[second + 23] << 8, 0) << "no lines";
}

// A table cannot open a FLIC file for writing by itself. Also covers the match on the file
// extension, which ignores case, and a writer whose folder does not exist.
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

// flicWriterCreate does not return while its dialog is up, so the test answers from the idle hook.
// The first window with a dialog procedure is taken to be the dialog.
void actInDialog(void*) {
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            if (gDialogAct == nullptr || !GetWindowLongPtr(w, DWL_DLGPROC)) return TRUE;
            void (*act)(HWND) = gDialogAct;
            // Cleared before the call, so a further run of the hook does nothing, and a null
            // pointer afterwards proves that the dialog was reached.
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

    svSet(kStateFLICFlags, kFlicUniversalPalette | kFlicDither);
    // Picks another palette choice before cancelling, so unchanged flags show that the choice was
    // dropped. The command is posted, leaving the dialog to handle it in its own message loop
    // after the hook returns. The lambda can capture nothing, as gDialogAct is a plain function
    // pointer.
    gDialogAct = [](HWND d) {
        CheckRadioButton(d, 302, 304, 304);
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(flicWriterCreate(&options), -8);
    EXPECT_EQ(gDialogAct, nullptr) << "the dialog was not shown";
    EXPECT_EQ(svGet(kStateFLICFlags), kFlicUniversalPalette | kFlicDither);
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
    // Both earlier bits must be gone: the radio choice replaces the universal palette, and the
    // cleared box removes dithering.
    EXPECT_EQ(svGet(kStateFLICFlags), kFlicPaletteEachFrame);
    const auto frames = movie(w, h);
    for (const auto& px : frames) frame(file, px, w, h);
    flicWriterClose(&options);
    atomRelease(options.file);
    // A palette for each frame: the third frame (changed) carries a palette
    // chunk beside its delta.
    const std::vector<uint8_t> bytes = readFile(file);
    // Little-endian; the top byte is widened to unsigned first, so a shift by 24 cannot overflow
    // an int.
    auto get32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    // The first frame starts right after the 128-byte file header, and a frame opens with its own
    // size, header included, so adding two sizes lands on the third.
    size_t third = 128;
    for (int k = 0; k < 2; ++k) {
        ASSERT_LT(third + 16, bytes.size());
        third += get32(third);
    }
    ASSERT_LT(third + 22, bytes.size());
    EXPECT_EQ(bytes[third + 6], 2) << "two chunks";
    // Byte 20 is the type of the first chunk, 4 bytes into it after the 16-byte frame header. The
    // palette has to precede the delta whose indices refer to it.
    EXPECT_EQ(bytes[third + 20], 4) << "the palette first";
}

}  // namespace
}  // namespace vlr::test
