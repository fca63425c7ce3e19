// A 32-bit top-down DIB section in a memory DC, filled white, whose pixels
// tests read straight from its bits.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

// A folder of this test program's own for the files it hands to other
// programs, so that suites running at the same time (from other build
// trees) never write or read one another's files. Removed at exit once the
// tests have taken their files away.
inline std::string gdiScratchDir() {
    static const struct Dir {
        std::string path;
        Dir() {
            char t[] = "/tmp/vlx_gdi_XXXXXX";
            path = testMkdtemp(t) ? t : "";
        }
        ~Dir() {
            if (!path.empty()) rmdir(path.c_str());
        }
    } dir;
    return dir.path;
}

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bm);
        clear(fill);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    void clear(COLORREF c) {
        uint32_t v = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int i = 0; i < w * h; ++i) bits[i] = v;
    }
    // COLORREF of a pixel.
    COLORREF at(int x, int y) const {
        uint32_t v = bits[y * w + x];
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    std::vector<uint32_t> snapshot() const { return std::vector<uint32_t>(bits, bits + w * h); }
    int count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += at(x, y) == c;
        return n;
    }
};
