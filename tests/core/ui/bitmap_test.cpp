// Bitmap resources and pixel runs, checked pixel for pixel: a 14 x 14
// picture of the launcher's resources as loaded, darkened, tinted and
// padded, against ImageMagick's reading of the same picture file.
#include "core/ui/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ui/appglobals.h"
#include "core/ui/mainwin.h"
#include "platform/win32/win32.h"

namespace {

// The picture's pixels as 0x00BBGGRR, rows from the top, read by ImageMagick.
std::vector<uint32_t> magickPixels(const std::string& file, int32_t* w, int32_t* h) {
    std::vector<uint32_t> out;
    // The first run asks for the size alone. The second run's raw rgb stream has no header, so the
    // reader must already know that it is w * h * 3 bytes long.
    std::string cmd = "convert '" + file + "' -format '%w %h' info:";
    FILE* p = popen(cmd.c_str(), "r");
    // popen starts a shell, so a missing convert still gives a pipe here and shows up as a failed
    // read of the two numbers. The empty vector then tells SetUp to skip.
    if (!p || std::fscanf(p, "%d %d", w, h) != 2) {
        if (p) pclose(p);
        return out;
    }
    pclose(p);
    p = popen(("convert '" + file + "' -depth 8 rgb:-").c_str(), "r");
    if (!p) return out;
    // For a 14 x 14 picture this is 588 bytes. A shorter stream returns the empty vector instead
    // of a partial picture.
    std::vector<uint8_t> rgb(static_cast<size_t>(*w) * static_cast<size_t>(*h) * 3);
    size_t n = std::fread(rgb.data(), 1, rgb.size(), p);
    pclose(p);
    if (n != rgb.size()) return out;
    for (size_t i = 0; i < rgb.size(); i += 3) out.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

// w stays 0 when no bitmap could be loaded, which is how a caller tells failure from a picture.
struct Loaded {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
};

Loaded load(const char* name, int32_t minW, int32_t minH, int32_t darken, int32_t tint) {
    Loaded l;
    HDC screen = GetDC(nullptr);
    HBITMAP bm = bmpLoadResource(screen, name, minW, minH, darken, tint);
    if (!bm) {
        ReleaseDC(nullptr, screen);
        return l;
    }
    // The size is taken from the bitmap and not from the request, so padding added by the loader
    // shows in w and h.
    BITMAP info = {};
    GetObject(bm, sizeof info, &info);
    l.w = info.bmWidth;
    l.h = info.bmHeight;
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    for (int32_t y = 0; y < l.h; ++y)
        for (int32_t x = 0; x < l.w; ++x) l.pixels.push_back(GetPixel(mem, x, y) & 0xFFFFFF);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
    return l;
}

// Each division truncates, so the steps can't be merged: red 255 gives 212 and then 181, while 255
// * 5 / 7 would give 182.
uint32_t darkened(uint32_t c) {
    uint32_t r = GetRValue(c) * 5 / 6 * 6 / 7, g = GetGValue(c) * 5 / 6, b = GetBValue(c) * 5 / 6;
    return RGB(r, g, b);
}
// White comes out as 218, 170, 191.
uint32_t tinted(uint32_t c) {
    return RGB(GetRValue(c) * 6 / 7, GetGValue(c) * 2 / 3, GetBValue(c) * 3 / 4);
}

class BitmapResources : public ::testing::Test {
  protected:
    void SetUp() override {
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        file_ = std::string(VLX_SOURCE_DIR) + "/launcher/resources/bitmaps/minup.bmp";
        expected_ = magickPixels(file_, &w_, &h_);
        // A skip in SetUp keeps the test body from running, so the tests can index expected_
        // without checking for an empty picture.
        if (expected_.empty()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
    }
    std::string file_;
    std::vector<uint32_t> expected_;
    int32_t w_ = 0, h_ = 0;
};

TEST_F(BitmapResources, PlainDarkenedAndTintedPictures) {
    ASSERT_EQ(w_, 14);
    ASSERT_EQ(h_, 14);
    const struct {
        const char* what;
        int32_t darken, tint;
        uint32_t (*adjust)(uint32_t);
    } kCases[] = {
        {"plain", 0, 0, [](uint32_t c) { return c; }},
        {"darkened", 1, 0, darkened},
        {"tinted", 0, 1, tinted},
        {"tint wins over darken", 1, 1, tinted},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Loaded l = load("minup", -1, -1, c.darken, c.tint);  // names match without regard to case
        ASSERT_EQ(l.w, 14);
        ASSERT_EQ(l.h, 14);
        // Differing pixels are counted, so a bad case reports one number and not up to 196
        // failures.
        int32_t wrong = 0;
        for (size_t i = 0; i < expected_.size(); ++i)
            wrong += l.pixels[i] != c.adjust(expected_[i]) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(BitmapResources, MinimumSizePadsWithWhite) {
    Loaded l = load("MINUP", 56, 20, 0, 0);
    ASSERT_EQ(l.w, 56);
    ASSERT_EQ(l.h, 20);
    int32_t wrong = 0;
    for (int32_t y = 0; y < l.h; ++y)
        for (int32_t x = 0; x < l.w; ++x) {
            // The two pictures have different strides: pixel (3, 2) is entry 31 of the 14-wide
            // original and entry 115 of the 56-wide result.
            uint32_t want =
                x < 14 && y < 14 ? expected_[static_cast<size_t>(y * 14 + x)] : RGB(255, 255, 255);
            wrong += l.pixels[static_cast<size_t>(y * l.w + x)] != want ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(load("NOSUCHPICTURE", -1, -1, 0, 0).w, 0);
}

TEST(BitmapColours, TableSizesAndCubeIndices) {
    const struct {
        uint16_t bits;
        uint32_t used;
        int32_t count;
    } kCases[] = {{1, 0, 2}, {4, 0, 16}, {4, 5, 5}, {8, 0, 256}, {24, 0, 0}, {24, 3, 3}};
    // A non-zero biClrUsed wins over the depth; zero means the full table up to 8 bits and no
    // table at 24.
    for (const auto& c : kCases) {
        BITMAPINFOHEADER h = {};
        h.biBitCount = c.bits;
        h.biClrUsed = c.used;
        EXPECT_EQ(bmpColorCount(&h), c.count) << c.bits << " bits, " << c.used << " used";
    }
    // White is the three primaries together: 0xC0 | 0x1C | 0x03 = 0xDF.
    EXPECT_EQ(bmpPaletteIndex(RGB(255, 255, 255)), 0xDF);
    EXPECT_EQ(bmpPaletteIndex(RGB(255, 0, 0)), 0xC0);
    EXPECT_EQ(bmpPaletteIndex(RGB(0, 255, 0)), 0x1C);
    EXPECT_EQ(bmpPaletteIndex(RGB(0, 0, 255)), 0x03);
    EXPECT_EQ(bmpPaletteIndex(0), 0);
}

// Runs written through the shared row and pixel by pixel read back the
// same; a run wider than the row buffer goes in pieces.
TEST(PixelRuns, WriteAndReadBack) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would give another one.
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 4);
    HGDIOBJ old = SelectObject(mem, bm);
    std::vector<uint32_t> run(40);
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = 0xAA000000u | RGB(i * 6, 255 - i * 6, (i * 37) & 0xFF);  // fourth byte set
    gdiWritePixelRun(mem, 2, 0, 40, run.data());
    // The filler has its top byte set, so an entry the read leaves alone can't equal a 24-bit
    // colour.
    std::vector<uint32_t> back(40, 0xFFFFFFFFu);
    gdiReadPixelRun(mem, 2, 0, 40, back.data());
    for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(back[i], run[i] & 0xFFFFFF) << i;

    // The shared row: a 24-bit header and a buffer of 16 pixels.
    AppGlobals* g = appGlobals();
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biHeight = 1;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> row(16 * 3 + 4);
    g->dibHeader = &header;
    g->scanLine = row.data();
    // The run needs 120 bytes and 48 are offered, so it takes at least three pieces: 16, 16 and 8
    // pixels.
    g->scanLineBytes = 16 * 3;
    gdiWriteRows(mem, 5, 2, run.data(), nullptr, 40, 0);
    std::fill(back.begin(), back.end(), 0xFFFFFFFFu);
    gdiReadPixelRun(mem, 5, 2, 40, back.data());
    for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(back[i], run[i] & 0xFFFFFF) << i;
    // The run ends at column 44. Column 45 is compared with the unwritten row below, so the
    // bitmap's initial contents don't matter.
    EXPECT_EQ(GetPixel(mem, 45, 2) & 0xFFFFFF, GetPixel(mem, 45, 3) & 0xFFFFFF);  // nothing past

    // A 3 x 3 thumbnail clipped to 2 x 2.
    std::vector<uint32_t> thumb(2 + 9);
    // Two words for the width and height come before the nine pixels.
    auto* image = reinterpret_cast<ThumbImage*>(thumb.data());
    image->width = image->height = 3;
    // Red carries the index: the middle pixel, entry 4, is painted at (2, 2) and reads 40.
    for (int i = 0; i < 9; ++i) thumbPixels(image)[i] = RGB(10 * i, 0, 255);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT area = {0, 0, 64, 4};
    FillRect(mem, &area, black);
    thumbPaint(mem, image, 1, 1, 3, 3);
    EXPECT_EQ(GetPixel(mem, 1, 1) & 0xFFFFFF, RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(mem, 2, 2) & 0xFFFFFF, RGB(40, 0, 255));
    EXPECT_EQ(GetPixel(mem, 3, 1) & 0xFFFFFF, 0u);  // clipped
    EXPECT_EQ(GetPixel(mem, 1, 3) & 0xFFFFFF, 0u);
    // The globals point at locals of this test, so they are cleared before those go out of scope.
    g->dibHeader = nullptr;
    g->scanLine = nullptr;
    g->scanLineBytes = 0;

    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace
