// Material previews through the real scanline renderer: a swatch rendered
// at once reaches its writer row by row, smooth and faceted materials shade
// differently, the square shape, the queue worked one request per idle
// turn (a cancelled one never reaches its writer), and the message loop's
// longest gap between two processed messages while 20 swatches render.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <cstdio>
#include <set>
#include <vector>

#include "core/base/statevars.h"
#include "core/base/atom.h"
#include "core/renderfront/preview.h"
#include "core/ui/matlib.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/ui/msgloop.h"
#include "platform/win32/win32.h"

// The message loop's deferred-call queue (msgloop.cpp).
DeferredCall* appDeferredHead();

namespace {

constexpr int32_t kSide = 48;
constexpr int32_t kPanelSide = 128;  // a material library strip's swatches

struct Swatch {
    int32_t announced = 0;
    std::vector<int32_t> order;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kSide) * kSide * 4, 0);
    const uint8_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * kSide + x) * 4]; }
    // Colours of the middle row, as a measure of shading.
    size_t distinctInRow(int32_t y) const {
        std::set<uint32_t> c;
        for (int32_t x = 0; x < kSide; ++x)
            if (at(x, y)[3]) c.insert(uint32_t(at(x, y)[0]) << 16 | at(x, y)[1] << 8 | at(x, y)[2]);
        return c.size();
    }
};

int32_t keepRow(uintptr_t target, uint8_t* row, int32_t index, int32_t) {
    auto* s = reinterpret_cast<Swatch*>(target);
    if (index < 0) {
        ++s->announced;
        return 0;
    }
    s->order.push_back(index);
    std::memcpy(&s->px[size_t(index) * kSide * 4], row, size_t(kSide) * 4);
    return 0;
}

MaterialNode* material(int32_t facet) {
    MaterialNode* m = matNewPlain();
    const uint8_t rgba[4] = {220, 40, 30, 255};
    EXPECT_EQ(matSetProp(m, kMatPropShader, 2, kMatPropColor, rgba, kMatPropFacet, facet, 0), 0);
    return m;
}

struct Preview : ::testing::Test {
    void SetUp() override {
        svResetAll();
        appResetMessageLoop();
    }
    void TearDown() override {
        while (appDeferredHead()) appRunDeferredCall();
        appResetMessageLoop();
        svResetAll();
    }
};

TEST_F(Preview, ASwatchRenderedAtOnceReachesItsWriterRowByRow) {
    MaterialNode* smooth = material(4);
    MaterialNode* faceted = material(1);
    Swatch a, b;
    (void)svSet(0, 0x8000 | 1);
    ASSERT_EQ(previewRenderNow(keepRow, uintptr_t(&a), 0, kSide, kSide, smooth), 1);
    EXPECT_EQ(svGet(0), 0x8000 | 1) << "the settings bit comes back";
    ASSERT_EQ(previewRenderNow(keepRow, uintptr_t(&b), 0, kSide, kSide, faceted), 1);
    EXPECT_EQ(a.announced, 1);
    ASSERT_EQ(a.order.size(), size_t(kSide));
    for (int32_t y = 0; y < kSide; ++y) EXPECT_EQ(a.order[y], y);
    // The sphere fills the middle and leaves the corners empty.
    EXPECT_GT(a.at(kSide / 2, kSide / 2)[3], 0);
    EXPECT_GT(a.at(kSide / 2, kSide / 2)[0], a.at(kSide / 2, kSide / 2)[1]);
    EXPECT_EQ(a.at(0, 0)[3], 0);
    EXPECT_EQ(a.at(kSide - 1, kSide - 1)[3], 0);
    EXPECT_EQ(a.at(0, kSide - 1)[3], 0) << "rows below the widest keep nothing of it";
    // Smooth shading gives more shades across the middle than flat facets.
    EXPECT_GT(a.distinctInRow(kSide / 2), b.distinctInRow(kSide / 2) + 4);
    matDelete(smooth);
    matDelete(faceted);
}

TEST_F(Preview, TheSquareShapeFillsItsFrame) {
    (void)svSet(251, 1);
    MaterialNode* m = material(1);
    Swatch s;
    ASSERT_EQ(previewRenderNow(keepRow, uintptr_t(&s), 0, kSide, kSide, m), 1);
    // 1.8 units wide at 5.8 with 20 degrees: about 89% of the frame.
    EXPECT_GT(s.at(kSide / 2, 4)[3], 0);
    EXPECT_GT(s.at(4, kSide / 2)[3], 0);
    EXPECT_EQ(s.at(0, 0)[3], 0);
    for (int32_t x = 8; x < kSide - 8; ++x)
        EXPECT_EQ(std::memcmp(s.at(x, kSide / 2), s.at(kSide / 2, kSide / 2), 4), 0) << x;
    matDelete(m);
}

TEST_F(Preview, QueuedSwatchesRenderOnePerIdleTurnAndCancelledOnesNever) {
    MaterialNode* m = material(4);
    Swatch s[3];
    for (Swatch& w : s) previewQueueAdd(keepRow, uintptr_t(&w), kSide, kSide, m, nullptr);
    previewQueueAdd(keepRow, uintptr_t(&s[0]), 0, kSide, m, nullptr);     // refused size
    previewQueueAdd(keepRow, uintptr_t(&s[0]), 5000, kSide, m, nullptr);  // refused size
    EXPECT_EQ(previewQueueLength(), 3);
    previewQueueInvalidate(keepRow, uintptr_t(&s[1]));
    appRunDeferredCall();
    EXPECT_EQ(s[0].order.size(), size_t(kSide));
    EXPECT_EQ(s[2].order.size(), 0u) << "one per idle turn";
    EXPECT_EQ(previewQueueLength(), 2);
    appRunDeferredCall();
    appRunDeferredCall();
    EXPECT_EQ(s[1].announced, 0);
    EXPECT_EQ(s[1].order.size(), 0u);
    EXPECT_EQ(s[2].order.size(), size_t(kSide));
    EXPECT_EQ(previewQueueLength(), 0);

    // No material and no fetcher: nothing written; a fetcher supplies one.
    Swatch none, fetched;
    previewQueueAdd(keepRow, uintptr_t(&none), kSide, kSide, nullptr, nullptr);
    static MaterialNode* gFetch;
    gFetch = m;
    previewQueueAdd(keepRow, uintptr_t(&fetched), kSide, kSide, nullptr,
                    [](uintptr_t, MaterialNode** out) { *out = gFetch; });
    appRunDeferredCall();
    appRunDeferredCall();
    EXPECT_EQ(none.announced, 0);
    EXPECT_EQ(fetched.order.size(), size_t(kSide));
    matDelete(m);
}

// The longest gap between two processed messages of the real loop while a
// panel's 20 swatches render in its idle turns: every row the writer posts
// a message, which the loop handles at its next chance (the next row's
// pump, or the turn between two swatches).
struct GapWatch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    double longestMs = 0;
    int32_t messages = 0;
};
GapWatch gWatch;

LRESULT CALLBACK watchProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) {
        const auto now = GapWatch::Clock::now();
        if (gWatch.messages++ > 0)
            gWatch.longestMs =
                std::max(gWatch.longestMs,
                         std::chrono::duration<double, std::milli>(now - gWatch.last).count());
        gWatch.last = now;
        return 0;
    }
    if (msg == WM_TIMER) {
        if (previewQueueLength() == 0) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(w, msg, wp, lp);
}

TEST_F(Preview, TheLoopStaysResponsiveWhileAPanelOfSwatchesRenders) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = watchProc;
    wc.lpszClassName = "PreviewGapWatch";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "PreviewGapWatch", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    MaterialNode* m = material(4);
    std::vector<int32_t> rows(20);
    static HWND gWindow;
    gWindow = w;
    auto count = [](uintptr_t t, uint8_t*, int32_t index, int32_t) {
        if (index >= 0) ++*reinterpret_cast<int32_t*>(t);
        PostMessage(gWindow, WM_USER, 0, 0);
        return 0;
    };
    for (int32_t& n : rows)
        previewQueueAdd(count, uintptr_t(&n), kPanelSide, kPanelSide, m, nullptr);
    gWatch = GapWatch{};
    ASSERT_NE(SetTimer(w, 1, 10, nullptr), 0u);
    const auto start = GapWatch::Clock::now();
    (void)appRunMessageLoop();
    const double totalMs =
        std::chrono::duration<double, std::milli>(GapWatch::Clock::now() - start).count();
    KillTimer(w, 1);
    DestroyWindow(w);
    for (int32_t n : rows) EXPECT_EQ(n, kPanelSide);
    std::printf("20 swatches of %dx%d: %.1f ms in all, %d messages, longest gap %.2f ms\n",
                kPanelSide, kPanelSide, totalMs, gWatch.messages, gWatch.longestMs);
    RecordProperty("longest_gap_ms", std::to_string(gWatch.longestMs));
    EXPECT_GE(gWatch.messages, 20 * kPanelSide);
    EXPECT_LT(gWatch.longestMs, 100.0);
    matDelete(m);
}

// Library thumbnails come from the preview renderer: an entry added without
// one gets a 56 x 56 picture, the sphere over the grey bands.
TEST_F(Preview, LibraryEntriesWithoutAPictureGetOneRendered) {
    ASSERT_EQ(atomTableInit(), 0);
    ASSERT_EQ(matLibOpen(), 0);
    matLibClearAll();
    matLibSetPreviewRenderer(previewRenderNow);
    const int32_t index = matLibInsert(-1, material(4), nullptr, atomIntern("red"), 0);
    ASSERT_GE(index, 0);
    ThumbImage* t = matLibGetThumb(index);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, kThumbSize);
    EXPECT_EQ(t->height, kThumbSize);
    auto px = [t](int32_t x, int32_t y) {
        return reinterpret_cast<const uint8_t*>(&t->pixels[size_t(y) * t->width + x]);
    };
    // A corner shows a band (dark at 0 + 0 < 7), the centre the red sphere.
    EXPECT_EQ(px(0, 0)[0], 64);
    EXPECT_EQ(px(8, 0)[0], 192);
    EXPECT_GT(px(28, 28)[0], 2 * px(28, 28)[1]);
    // Without a renderer an entry stays without a picture until asked again.
    matLibSetPreviewRenderer(nullptr);
    const int32_t plain = matLibInsert(-1, material(4), nullptr, atomIntern("plain"), 0);
    EXPECT_EQ(matLibGetThumb(plain), nullptr);
    matLibSetPreviewRenderer(previewRenderNow);
    EXPECT_NE(matLibGetThumb(plain), nullptr);
    matLibReleaseAll();
    atomTableFree();
}

}  // namespace
