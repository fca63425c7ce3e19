// The library strips on a box window of their own: the material strip's
// cells, mark and clicks, its scroll bar's range and steps, and the path
// list's rows, colours, scrolling and clicks, read back from the window's
// pixels.
#include "core/anim/path.h"
#include "core/ui/libstrip.h"

#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/ui/ctlbox.h"
#include "core/ui/dispres.h"
#include "core/ui/matlib.h"
#include "core/ui/pathlib.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
class LibStripTest : public ::testing::Test {
  protected:
    ControlBox box = {};
    CtlButton* strip = nullptr;
    CtlButton* bar = nullptr;

    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        stateResetHandlers();
        ASSERT_EQ(appCreateFonts(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "StripTestBox";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        box.window = CreateWindowEx(0, "StripTestBox", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 120,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(box.window, nullptr);
        ASSERT_EQ(matLibOpen(), 0);
    }
    void TearDown() override {
        for (CtlButton* b : {strip, bar})
            if (b) {
                if (b->destroy) b->destroy(b);
                delete b;
            }
        matLibReleaseAll();
        pathLibClose();
        DestroyWindow(box.window);
        headlessPump();
        (void)appDeletePens();
        (void)appDeleteFonts();
        stateResetHandlers();
    }
    CtlButton* button(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t behaviour) {
        auto* b = new CtlButton{};
        b->x0 = x0;
        b->y0 = y0;
        b->x1 = x1;
        b->y1 = y1;
        b->kind = 2;
        b->box = &box;
        EXPECT_EQ(libStripInstall(b, behaviour), 0);
        return b;
    }
    void paint(CtlButton* b, int32_t full) {
        HDC dc = GetDC(box.window);
        b->paint(b, dc, full);
        ReleaseDC(box.window, dc);
    }
    COLORREF pixel(int32_t x, int32_t y) {
        HDC dc = GetDC(box.window);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(box.window, dc);
        return c;
    }
    // A left click released at (x, y) of the box.
    int32_t click(CtlButton* b, int32_t x, int32_t y) {
        PostMessage(box.window, WM_LBUTTONUP, 0, static_cast<LPARAM>(MAKELONG(x, y)));
        return b->mouse(b, x, y, 2);
    }
    int32_t scroll(UINT message, int32_t code, int32_t pos = 0) {
        return bar->notify(bar, message, static_cast<WPARAM>(MAKELONG(code, pos)),
                           reinterpret_cast<LPARAM>(*static_cast<HWND*>(bar->data)));
    }
    static void addMaterials(int32_t n) {
        for (int32_t i = 0; i < n; ++i) ASSERT_GE(matLibInsert(-1, nullptr, nullptr, 0, 0), 0);
    }
};

TEST_F(LibStripTest, MaterialStripShowsCellsMarksAndPicks) {
    addMaterials(5);
    ThumbImage* red = imgCreate(kThumbSize, kThumbSize);
    ASSERT_NE(red, nullptr);
    for (int32_t i = 0; i < kThumbSize * kThumbSize; ++i)
        red->pixels[i] = RGB(255, 0, 0);                // pictures hold colour words
    ASSERT_EQ(matLibInsert(1, nullptr, red, 0, 0), 1);  // cell 1 has a picture
    ASSERT_EQ(svGet(249), 6);
    svSet(245, 2);
    strip = button(0, 0, 8 * 56 - 1, 55, 16);
    bar = button(0, 60, 8 * 56 - 1, 75, 17);
    paint(bar, 0);
    EXPECT_FALSE(IsWindowEnabled(*static_cast<HWND*>(bar->data)));  // 6 fit: nothing to scroll
    paint(strip, 1);
    EXPECT_EQ(pixel(56 + 20, 20), RGB(255, 0, 0));     // the picture
    EXPECT_EQ(pixel(20, 20), RGB(192, 192, 192));      // no picture: light grey
    EXPECT_EQ(pixel(0, 20), RGB(0, 0, 0));             // with a black border
    EXPECT_NE(pixel(2 * 56 + 20, 55), pixel(20, 55));  // the selection's mark
    EXPECT_EQ(pixel(6 * 56 + 20, 20), RGB(0, 0, 0));   // past the count: not drawn (black window)
    // A click on the seventh cell (beyond the count) changes nothing; one
    // on the fourth selects it.
    EXPECT_EQ(click(strip, 6 * 56 + 10, 10), 0);
    EXPECT_EQ(svGet(245), 2);
    EXPECT_EQ(click(strip, 3 * 56 + 10, 10), 1);
    EXPECT_EQ(svGet(245), 3);
}

TEST_F(LibStripTest, MaterialScrollBarStepsAndFollowsTheCount) {
    addMaterials(12);
    strip = button(0, 0, 8 * 56 - 1, 55, 16);
    bar = button(0, 60, 8 * 56 - 1, 75, 17);
    paint(bar, 0);
    EXPECT_TRUE(IsWindowEnabled(*static_cast<HWND*>(bar->data)));
    const struct {
        int32_t code, pos;
        int32_t took;
        uint16_t first;
    } kSteps[] = {
        {SB_LINERIGHT, 0, 1, 1}, {SB_PAGERIGHT, 0, 1, 4},
        {SB_PAGERIGHT, 0, 0, 4},  // at the maximum
        {SB_LINELEFT, 0, 1, 3},  {SB_LEFT, 0, 1, 0},
        {SB_RIGHT, 0, 1, 4},     {SB_THUMBTRACK, 2, 1, 2},
        {SB_ENDSCROLL, 0, 0, 2},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(scroll(WM_HSCROLL, s.code, s.pos), s.took);
        paint(bar, 0);
        EXPECT_EQ(svGet(247), s.first);
    }
    paint(strip, 1);
    // Removing materials moves the first visible one back to count - 8.
    stateSet(247, 4);
    paint(bar, 0);
    svSet(245, 0);
    for (int i = 0; i < 3; ++i) stateSet(244, 2);
    ASSERT_EQ(svGet(249), 9);
    paint(bar, 0);
    EXPECT_EQ(svGet(247), 1);
    for (int i = 0; i < 5; ++i) stateSet(244, 2);
    paint(bar, 0);
    EXPECT_EQ(svGet(247), 0);
    EXPECT_FALSE(IsWindowEnabled(*static_cast<HWND*>(bar->data)));
    // A title strip shown after the bar was made moves it down with its
    // button; without the strip it goes back.
    const HWND window = *static_cast<HWND*>(bar->data);
    for (const uint16_t flags : {uint16_t(4), uint16_t(0)}) {
        box.flags = flags;
        paint(bar, 1);
        RECT r;
        GetWindowRect(window, &r);
        POINT top = {r.left, r.top};
        ScreenToClient(box.window, &top);
        EXPECT_EQ(top.y, 60 + (flags ? kTitleStrip : 0)) << flags;
        EXPECT_EQ(top.x, 0);
    }
}

TEST_F(LibStripTest, PathListScrollsAndKeepsTheSelectionColour) {
    ASSERT_EQ(pathLibOpen(), 0);
    void* root = pathLibRoot();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 6; ++i) {
        void* p = nullptr;
        ASSERT_EQ(pathCreate(&p, root), 0);
        (void)nodeSetName(p, "Path", uint16_t(i + 1));
    }
    ASSERT_EQ(pathLibCount(), 6);
    strip = button(0, 0, 150, 4 * 17 - 1, 19);
    bar = button(160, 0, 175, 4 * 17 - 1, 20);
    stateSet(87, 2);
    paint(strip, 1);
    auto rowOfMagenta = [&] {
        HDC dc = GetDC(box.window);
        int32_t row = -1;
        for (int32_t y = 0; y < 4 * 17 && row < 0; ++y)
            for (int32_t x = 3; x < 150; ++x)
                if (GetPixel(dc, x, y) == RGB(255, 0, 255)) {
                    row = y / 17;
                    break;
                }
        ReleaseDC(box.window, dc);
        return row;
    };
    EXPECT_EQ(rowOfMagenta(), 2);
    EXPECT_EQ(pixel(1, 30), RGB(255, 255, 255));  // the white ground
    paint(bar, 0);
    EXPECT_EQ(scroll(WM_VSCROLL, SB_LINEDOWN), 1);
    EXPECT_EQ(svGet(88), 1);
    ValidateRect(box.window, nullptr);
    paint(strip, 0);  // the list's area is scrolled (and repainted)
    RECT dirty;
    EXPECT_TRUE(GetUpdateRect(box.window, &dirty, FALSE));
    paint(strip, 1);
    EXPECT_EQ(rowOfMagenta(), 1);
    // A click on the last row selects the path shown there.
    EXPECT_EQ(click(strip, 20, 3 * 17 + 5), 1);
    EXPECT_EQ(svGet(87), 4);
}
}  // namespace
