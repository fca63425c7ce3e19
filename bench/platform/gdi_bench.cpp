// 100,000 clipped lines, 10,000 text strings and a 1280 x 1024 blit to a
// window, on the headless display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/win32.h"
#include "bench/common/pairs.h"

namespace {

// Owns a memory DC with a 1280 x 1024, 32-bit bitmap selected into it. The destructor depends on
// the saved old bitmap: it is selected back first, so that bm is no longer in use by a DC when it
// is deleted.
struct Surface1280 {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    Surface1280() {
        BITMAPINFO bi = {};
        // The negative height makes the rows run top-down, so row 0 is the first in memory.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1280, -1024, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bm);
        RECT all = {0, 0, 1280, 1024};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Surface1280() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
};

// Linear congruential generator modulo 2^32. The low bits of such a sequence repeat quickly (bit 0
// simply alternates here), so the low eight are dropped before callers take a remainder.
uint32_t rnd(uint32_t* s) {
    *s = *s * 1664525u + 1013904223u;
    return *s >> 8;
}

void BM_ClippedLines(benchmark::State& state) {
    Surface1280 s;
    IntersectClipRect(s.dc, 100, 80, 1180, 944);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 30, 30));
    SelectObject(s.dc, pen);
    for (auto _ : state) {
        // Reseeding in each iteration makes every timed pass draw the same lines.
        uint32_t seed = 1;
        for (int i = 0; i < 100000; ++i) {
            // End points span -200..1479 by -200..1223, beyond the clip rectangle on all sides, so
            // lines are cut, kept whole or rejected. The first draw from seed 1 is 3967065, and
            // 3967065 % 1680 - 200 = 385.
            int x0 = static_cast<int>(rnd(&seed) % 1680) - 200,
                y0 = static_cast<int>(rnd(&seed) % 1424) - 200;
            int x1 = static_cast<int>(rnd(&seed) % 1680) - 200,
                y1 = static_cast<int>(rnd(&seed) % 1424) - 200;
            MoveToEx(s.dc, x0, y0, nullptr);
            LineTo(s.dc, x1, y1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    // The pen has to leave the DC before it is deleted.
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_ClippedLines)->Unit(benchmark::kMillisecond);

void BM_TextStrings(benchmark::State& state) {
    Surface1280 s;
    HFONT f =
        CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(s.dc, f);
    SetBkMode(s.dc, TRANSPARENT);
    char text[64];
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            int n = snprintf(text, sizeof text, "Voxlane object %d", i);
            // The two strides repeat together only after 59,000 strings, so no two of the 10,000
            // start at the same point.
            TextOut(s.dc, (i * 37) % 1180, (i * 13) % 1000, text, n);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}
BENCHMARK(BM_TextStrings)->Unit(benchmark::kMillisecond);

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

void BM_BlitToWindow(benchmark::State& state) {
    Surface1280 s;
    WNDCLASS wc = {0, plainProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "BenchFrame"};
    RegisterClass(&wc);
    // A popup has no frame or caption, so the client area is the full 1280 x 1024 that the blit
    // covers.
    HWND w = CreateWindowEx(0, "BenchFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr,
                            nullptr, nullptr, nullptr);
    HDC wdc = GetDC(w);
    for (auto _ : state) {
        BitBlt(wdc, 0, 0, 1280, 1024, s.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1280 * 1024 * 4);
    ReleaseDC(w, wdc);
    DestroyWindow(w);
}
BENCHMARK(BM_BlitToWindow)->Unit(benchmark::kMillisecond);

// The same blit through a pattern raster operation (no fast path).
void BM_BlitRop(benchmark::State& state) {
    Surface1280 a, b;
    // BitBlt takes its pattern from the destination DC's brush, hence b and not a.
    SelectObject(b.dc, GetStockObject(GRAY_BRUSH));
    for (auto _ : state) {
        BitBlt(b.dc, 0, 0, 1280, 1024, a.dc, 0, 0, 0xAC0744);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1280 * 1024 * 4);
}
BENCHMARK(BM_BlitRop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("VOXLANE_HEADLESS", "1", 1);
    benchmark::Initialize(&argc, argv);
    // Benchmarks are found by their registered names, so renaming a function means changing its
    // string here.
    benchRunPairs({{"blit 1280 x 1024, pattern raster operation", "BM_BlitRop", "our SRCCOPY blit",
                    "BM_BlitToWindow"}});
    benchmark::Shutdown();
    return 0;
}
