// DIBs at every depth: section round trips keep the bytes, device bitmaps
// keep the colours, rows are bottom-up unless the height is negative, and
// ImageMagick reads the same pixels from a BMP of the same bytes.
#include "canvas.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Dib {
    std::vector<uint8_t> info;  // header and colour table
    std::vector<uint8_t> bits;
    int w, h, bpp, stride;
    BITMAPINFO* bi() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// A w x h DIB of the given depth with a deterministic pattern and, for
// indexed depths, a full colour table.
Dib makeDib(int w, int h, int bpp, bool topDown) {
    Dib d;
    d.w = w;
    d.h = h;
    d.bpp = bpp;
    d.stride = ((w * bpp + 31) / 32) * 4;
    int colors = bpp <= 8 ? (1 << bpp) : 0;
    d.info.assign(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(colors) * 4, 0);
    BITMAPINFOHEADER hd = {sizeof(BITMAPINFOHEADER),
                           w,
                           topDown ? -h : h,
                           1,
                           static_cast<WORD>(bpp),
                           BI_RGB,
                           0,
                           0,
                           0,
                           0,
                           0};
    memcpy(d.info.data(), &hd, sizeof hd);
    for (int i = 0; i < colors; ++i) {
        RGBQUAD q = {static_cast<BYTE>(i * 7 + 3), static_cast<BYTE>(255 - i),
                     static_cast<BYTE>(i * 13 + 1), 0};
        memcpy(d.info.data() + sizeof hd + i * 4, &q, 4);
    }
    d.bits.assign(static_cast<size_t>(d.stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < (w * bpp + 7) / 8; ++b)
            d.bits[static_cast<size_t>(y * d.stride + b)] =
                static_cast<uint8_t>(y * 31 + b * 17 + 5);
    // The fourth byte of 32-bit pixels is unused and reads back as zero.
    if (bpp == 32)
        for (size_t i = 3; i < d.bits.size(); i += 4) d.bits[i] = 0;
    // Padding bytes stay zero, as GetDIBits writes them.
    int used = (w * bpp + 7) / 8;
    if ((w * bpp) % 8)
        for (int y = 0; y < h; ++y)
            d.bits[static_cast<size_t>(y * d.stride + used - 1)] &=
                static_cast<uint8_t>(0xFF << (8 - (w * bpp) % 8));
    return d;
}

// The colour of pixel (x, y), y counted from the top of the picture.
COLORREF dibColor(const Dib& d, int x, int y) {
    bool topDown = reinterpret_cast<const BITMAPINFOHEADER*>(d.info.data())->biHeight < 0;
    const uint8_t* row = d.bits.data() + (topDown ? y : d.h - 1 - y) * d.stride;
    const uint8_t* tab = d.info.data() + sizeof(BITMAPINFOHEADER);
    uint32_t idx;
    switch (d.bpp) {
        case 32:
        case 24: {
            const uint8_t* p = row + x * (d.bpp / 8);
            return RGB(p[2], p[1], p[0]);
        }
        case 8:
            idx = row[x];
            break;
        case 4:
            idx = (x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4);
            break;
        default:
            idx = (row[x / 8] >> (7 - x % 8)) & 1;
            break;
    }
    return RGB(tab[idx * 4 + 2], tab[idx * 4 + 1], tab[idx * 4]);
}

}  // namespace

TEST(GdiDibs, SectionsGiveBackTheirBytesAtEveryDepth) {
    for (int bpp : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bpp) + (topDown ? " top-down" : " bottom-up"));
            Dib d = makeDib(13, 7, bpp, topDown);
            void* bits = nullptr;
            HBITMAP sec = CreateDIBSection(nullptr, d.bi(), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(sec, nullptr);
            EXPECT_EQ(SetDIBits(nullptr, sec, 0, 7, d.bits.data(), d.bi(), DIB_RGB_COLORS), 7);
            EXPECT_EQ(memcmp(bits, d.bits.data(), d.bits.size()), 0);
            Dib back = d;
            std::fill(back.bits.begin(), back.bits.end(), 0xEE);
            std::fill(back.info.begin() + sizeof(BITMAPINFOHEADER), back.info.end(), 0);
            EXPECT_EQ(GetDIBits(nullptr, sec, 0, 7, back.bits.data(), back.bi(), DIB_RGB_COLORS),
                      7);
            EXPECT_EQ(back.bits, d.bits);
            EXPECT_TRUE(std::equal(back.info.begin() + sizeof(BITMAPINFOHEADER), back.info.end(),
                                   d.info.begin() + sizeof(BITMAPINFOHEADER)));
            EXPECT_EQ(back.bi()->bmiHeader.biSizeImage, static_cast<DWORD>(d.stride * 7));
            DeleteObject(sec);
        }
    }
}

// A DIB narrower and lower than the bitmap takes only what it holds: rows
// cut to its width, no more rows than its height, nothing past its bits.
TEST(GdiDibs, ReadingIntoASmallerDibStaysInsideIt) {
    HDC screen = GetDC(nullptr);
    Dib d = makeDib(13, 7, 24, true);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 13, 7);
    ASSERT_EQ(SetDIBits(screen, ddb, 0, 7, d.bits.data(), d.bi(), DIB_RGB_COLORS), 7);
    for (int bpp : {8, 24, 32}) {
        SCOPED_TRACE(bpp);
        Dib small = makeDib(5, 3, bpp, true);
        const size_t bytes = small.bits.size();
        small.bits.resize(bytes + 64, 0xA5);  // a guard after the DIB's own bits
        EXPECT_EQ(GetDIBits(screen, ddb, 0, 7, small.bits.data(), small.bi(), DIB_RGB_COLORS), 3);
        EXPECT_EQ(small.bi()->bmiHeader.biWidth, 5);
        for (size_t i = bytes; i < small.bits.size(); ++i) ASSERT_EQ(small.bits[i], 0xA5) << i;
        if (bpp >= 24) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    ASSERT_EQ(dibColor(small, x, y), dibColor(d, x, y)) << x << "," << y;
        }
    }
    DeleteObject(ddb);
    ReleaseDC(nullptr, screen);
}

TEST(GdiDibs, DeviceBitmapsKeepTheColoursAndRowOrder) {
    HDC screen = GetDC(nullptr);
    for (int bpp : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bpp);
        Dib d = makeDib(11, 5, bpp, false);
        HBITMAP ddb = CreateCompatibleBitmap(screen, 11, 5);
        ASSERT_EQ(SetDIBits(screen, ddb, 0, 5, d.bits.data(), d.bi(), DIB_RGB_COLORS), 5);
        Dib out = makeDib(11, 5, 32, true);
        ASSERT_EQ(GetDIBits(screen, ddb, 0, 5, out.bits.data(), out.bi(), DIB_RGB_COLORS), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(dibColor(out, x, y), dibColor(d, x, y)) << x << "," << y;
        // SetDIBitsToDevice puts the DIB's top row at the top.
        Canvas cv(11, 5);
        SetDIBitsToDevice(cv.dc, 0, 0, 11, 5, 0, 0, 0, 5, d.bits.data(), d.bi(), DIB_RGB_COLORS);
        EXPECT_EQ(cv.at(3, 0), dibColor(d, 3, 0));
        EXPECT_EQ(cv.at(7, 4), dibColor(d, 7, 4));
        // StretchDIBits of the lower-left 2 x 2 to 4 x 4.
        Canvas st(4, 4);
        StretchDIBits(st.dc, 0, 0, 4, 4, 0, 0, 2, 2, d.bits.data(), d.bi(), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(st.at(0, 3), dibColor(d, 0, 4));
        EXPECT_EQ(st.at(3, 0), dibColor(d, 1, 3));
        DeleteObject(ddb);
    }
    // The header alone, when asked for with a zero bit count.
    HBITMAP ddb = CreateCompatibleBitmap(screen, 9, 4);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(screen, ddb, 0, 4, nullptr, &bi, DIB_RGB_COLORS), 4);
    EXPECT_EQ(bi.bmiHeader.biWidth, 9);
    EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
    DeleteObject(ddb);
    ReleaseDC(nullptr, screen);
    // Bad headers are refused.
    Dib bad = makeDib(4, 4, 8, false);
    reinterpret_cast<BITMAPINFOHEADER*>(bad.info.data())->biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, bad.bi(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// A 32-bit DIB copied to a device gives the stored pixels the same picture
// at 24 bits gives (the fourth byte dropped), whatever part of it is asked
// for: offsets past either edge, a band of its rows, a clip and an origin.
TEST(GdiDibs, ThirtyTwoBitCopiesToADeviceMatchTheTwentyFourBitPicture) {
    struct Case {
        int x, y, w, h, sx, sy, start, lines;
    };
    const Case kCases[] = {
        {0, 0, 13, 7, 0, 0, 0, 7},    {2, 1, 13, 7, 0, 0, 0, 7},   {-3, -2, 13, 7, 0, 0, 0, 7},
        {1, 1, 6, 4, 3, 2, 0, 7},     {0, 0, 13, 7, -2, -1, 0, 7}, {0, 0, 20, 9, 5, 3, 0, 7},
        {0, 0, 13, 7, 0, 0, 2, 3},    {4, 0, 9, 7, 1, 0, 5, 9},
    };
    for (bool topDown : {false, true}) {
        Dib d32 = makeDib(13, 7, 32, topDown);
        Dib d24 = makeDib(13, 7, 24, topDown);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                uint8_t* p = d32.bits.data() + y * d32.stride + x * 4;
                p[3] = 0xFF;  // never reaches the device
                std::memcpy(d24.bits.data() + y * d24.stride + x * 3, p, 3);
            }
        for (bool clipped : {false, true}) {
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                             std::to_string(c.w) + "x" + std::to_string(c.h) + " from " +
                             std::to_string(c.sx) + "," + std::to_string(c.sy) + " rows " +
                             std::to_string(c.start) + "+" + std::to_string(c.lines) +
                             (topDown ? " top-down" : " bottom-up") + (clipped ? " clipped" : ""));
                std::vector<uint32_t> got[2];
                int n = 0;
                for (Dib* d : {&d32, &d24}) {
                    Canvas cv(16, 10, RGB(9, 8, 7));
                    if (clipped) {
                        (void)SetViewportOrgEx(cv.dc, 1, 2, nullptr);
                        (void)IntersectClipRect(cv.dc, 0, 0, 9, 5);
                    }
                    const int rc = SetDIBitsToDevice(
                        cv.dc, c.x, c.y, DWORD(c.w), DWORD(c.h), c.sx, c.sy, UINT(c.start),
                        UINT(c.lines), d->bits.data(), d->bi(),
                        DIB_RGB_COLORS);
                    EXPECT_EQ(rc, c.lines);
                    got[n++] = cv.snapshot();
                }
                EXPECT_EQ(got[0], got[1]);
            }
        }
    }
}

TEST(GdiDibs, ImageMagickReadsTheSamePixelsFromTheBytes) {
    if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        Dib d = makeDib(13, 6, bpp, false);
        const std::string dir = gdiScratchDir();
        ASSERT_FALSE(dir.empty());
        const std::string path = dir + "/gdi_dib_" + std::to_string(bpp) + ".bmp";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        uint32_t off = 14 + static_cast<uint32_t>(d.info.size());
        uint32_t size = off + static_cast<uint32_t>(d.bits.size());
        uint8_t fh[14] = {
            'B', 'M', static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0, 0, 0,
            0,   0,   static_cast<uint8_t>(off),  static_cast<uint8_t>(off >> 8),  0, 0};
        fwrite(fh, 1, 14, f);
        fwrite(d.info.data(), 1, d.info.size(), f);
        fwrite(d.bits.data(), 1, d.bits.size(), f);
        fclose(f);
        std::string cmd = "/usr/bin/convert " + path + " -depth 8 rgb:-";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<uint8_t> rgb(13 * 6 * 3);
        size_t n = fread(rgb.data(), 1, rgb.size(), p);
        pclose(p);
        ASSERT_EQ(n, rgb.size());
        // Our reading of the same bytes: through a device bitmap.
        HDC screen = GetDC(nullptr);
        HBITMAP ddb = CreateCompatibleBitmap(screen, 13, 6);
        SetDIBits(screen, ddb, 0, 6, d.bits.data(), d.bi(), DIB_RGB_COLORS);
        Dib out = makeDib(13, 6, 32, true);
        GetDIBits(screen, ddb, 0, 6, out.bits.data(), out.bi(), DIB_RGB_COLORS);
        DeleteObject(ddb);
        ReleaseDC(nullptr, screen);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint8_t* q = rgb.data() + (y * 13 + x) * 3;
                ASSERT_EQ(dibColor(out, x, y), RGB(q[0], q[1], q[2])) << x << "," << y;
            }
        remove(path.c_str());
    }
}
