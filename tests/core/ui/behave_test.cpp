// The button behaviours on a box window of their own: the colour model and
// the hexagon's picking against its own picture, drags on the hexagon and
// the brightness bar, the file-name button's label, dialog and menu, and
// the material preview's trips through the preview queue.
#include "core/ui/behave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/ui/ctlbox.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/standins/views.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

// What the preview button asked of the queue.
struct QueueLog {
    int32_t adds = 0, invalidates = 0;
    int32_t width = 0, height = 0;
    BehavePreviewRowFn row = nullptr;
    BehavePreviewStartFn start = nullptr;
    uintptr_t target = 0;
} gLog;

void fakeAdd(BehavePreviewRowFn row, uintptr_t target, int32_t w, int32_t h, MaterialNode* m,
             BehavePreviewStartFn start) {
    EXPECT_EQ(m, nullptr);  // fetched when the render starts
    ++gLog.adds;
    gLog.row = row, gLog.start = start, gLog.target = target, gLog.width = w, gLog.height = h;
}
void fakeInvalidate(BehavePreviewRowFn, uintptr_t) {
    ++gLog.invalidates;
}

class BehaveTest : public ::testing::Test {
  protected:
    ControlBox box = {};
    std::vector<CtlButton*> buttons;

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
            wc.lpszClassName = "BehaveTestBox";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        box.window = CreateWindowEx(0, "BehaveTestBox", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(box.window, nullptr);
        box.closable = 1;
        gLog = {};
        behaveSetPreviewQueue(fakeAdd, fakeInvalidate);
    }
    void TearDown() override {
        for (CtlButton* b : buttons) {
            if (b->destroy) b->destroy(b);
            delete b;
        }
        behaveSetPreviewQueue(nullptr, nullptr);
        DestroyWindow(box.window);
        headlessPump();
        (void)appDeletePens();
        (void)appDeleteFonts();
    }
    CtlButton* button(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t behaviour,
                      uint16_t argument, uint16_t state = 0, uint16_t value = 0) {
        auto* b = new CtlButton{};
        b->x0 = x0, b->y0 = y0, b->x1 = x1, b->y1 = y1;
        b->kind = 2;
        b->box = &box;
        b->state = state, b->value = value;
        EXPECT_EQ(behaveInstall(b, behaviour, argument), 0);
        buttons.push_back(b);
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
    // A left drag through the points, released at the last one.
    void postDrag(const std::vector<POINT>& points) {
        for (size_t i = 0; i + 1 < points.size(); ++i)
            PostMessage(box.window, WM_MOUSEMOVE, MK_LBUTTON,
                        LPARAM(MAKELONG(points[i].x, points[i].y)));
        PostMessage(box.window, WM_LBUTTONUP, 0,
                    LPARAM(MAKELONG(points.back().x, points.back().y)));
    }
};

TEST(BehaveColour, FullBrightnessColours) {
    const struct {
        int32_t h, s;
        uint8_t r, g, b;
    } kCases[] = {
        {0, 1000, 255, 0, 0},       {600, 1000, 255, 255, 0}, {1200, 1000, 0, 255, 0},
        {1800, 500, 127, 255, 255}, {2400, 1000, 0, 0, 255},  {3000, 1000, 255, 0, 255},
        {900, 0, 255, 255, 255},    {3599, 0, 255, 255, 255},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.h);
        uint8_t r, g, b;
        hsvToRgb(c.h, c.s, &r, &g, &b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST(BehaveColour, HexagonPicking) {
    uint16_t h = 1234, s = 77;
    EXPECT_EQ(hsHexPick(50, 100, 100, 100, 100, &h, &s), 1);  // the centre
    EXPECT_EQ(h, 1234);
    EXPECT_EQ(s, 0);
    const struct {
        int32_t x, y;
        int32_t inside;
        uint16_t h;
    } kPoints[] = {
        {148, 100, 1, 0},         // near the right corner: red
        {124, 100 - 42, 1, 600},  // upper right corner: yellow
        {52, 100, 1, 1800},       // left: cyan
        {100, 100 - 45, 0, 0},    // above the top edge
        {160, 100, 0, 0},         // beyond the right corner
    };
    for (const auto& p : kPoints) {
        SCOPED_TRACE(p.x * 1000 + p.y);
        h = 0, s = 0;
        EXPECT_EQ(hsHexPick(50, 100, 100, p.x, p.y, &h, &s), p.inside);
        if (p.inside) {
            EXPECT_NEAR(h, p.h, 15);
            EXPECT_GT(s, 900);
        }
    }
}

TEST_F(BehaveTest, HexagonShowsThePickedColourAndDrags) {
    // Colour pick of the material: 239 hue, 240 saturation, 241 brightness.
    svSet(241, 1000);
    CtlButton* hex = button(0, 0, 80, 70, 13, 239);
    paint(hex, 1);
    // Every picked point shows its own colour (away from the marker).
    const int32_t cx = 40, cy = 35;
    int32_t checked = 0;
    for (int32_t y = 8; y < 62; y += 7)
        for (int32_t x = 8; x < 72; x += 7) {
            if (std::abs(x - cx) < 8 && std::abs(y - cy) < 8) continue;
            uint16_t h = 0, s = 0;
            // The radius the button gets: (35 - 3) / 0.866.
            if (!hsHexPick(36, cx, cy, x, y, &h, &s)) continue;
            uint8_t r, g, b;
            hsvToRgb(h, s, &r, &g, &b);
            EXPECT_EQ(pixel(x, y), RGB(r, g, b)) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 20);
    // A drag: into the red corner, then just outside the hexagon but within
    // 8 pixels of the button (kept alive, colour unchanged), released there.
    postDrag({{cx + 30, cy}, {cx + 2, cy - 33}, {cx + 2, cy - 36}});
    EXPECT_EQ(hex->mouse(hex, cx + 30, cy, 2), 1);
    EXPECT_LT(svGet(239), 30);
    EXPECT_GT(svGet(240), 700);
    const uint16_t sat = svGet(240);
    // Far outside the button the drag stops with 0.
    postDrag({{cx + 150, cy + 150}});
    EXPECT_EQ(hex->mouse(hex, cx + 150, cy + 150, 2), 0);
    EXPECT_EQ(svGet(240), sat);
}

TEST_F(BehaveTest, BrightnessBarFollowsTheDragAndTheHue) {
    svSet(239, 1200);  // green
    svSet(240, 1000);
    svSet(241, 1000);
    CtlButton* bar = button(100, 0, 115, 104, 14, 239);  // height 104: 100 steps
    paint(bar, 1);
    EXPECT_EQ(pixel(108, 1), RGB(0, 255, 0));
    postDrag({{108, 2 + 25}});
    EXPECT_EQ(bar->mouse(bar, 108, 2 + 25, 2), 1);
    EXPECT_EQ(svGet(241), 750);
    postDrag({{108, 500}});  // clamped to the bottom
    EXPECT_EQ(bar->mouse(bar, 108, 500, 2), 1);
    EXPECT_EQ(svGet(241), 0);
    svSet(239, 0);  // red now: the bar is rebuilt on refresh
    paint(bar, 0);
    EXPECT_EQ(pixel(108, 1), RGB(255, 0, 0));
}

TEST_F(BehaveTest, ColourSwatchShowsItsStates) {
    svSet(408, 10);
    svSet(409, 200);
    svSet(410, 30);
    CtlButton* sw = button(10, 10, 40, 30, 23, 408);
    paint(sw, 1);
    EXPECT_EQ(pixel(25, 20), RGB(10, 200, 30));
    EXPECT_EQ(pixel(10, 20), RGB(0, 0, 0));  // the frame
    svSet(409, 0);
    paint(sw, 0);
    EXPECT_EQ(pixel(25, 20), RGB(10, 0, 30));
}

TEST_F(BehaveTest, FileNameButtonShowsTheNameAndAsks) {
    // A name far longer than the label's buffer is cut, not overrun.
    const std::string longName = "/tmp/" + std::string(600, 'a') + ".tga";
    svSet(253, atomIntern(longName.c_str()));
    CtlButton* b = button(0, 0, 120, 16, 12, 253, 253, 0);
    paint(b, 1);
    const AtomHandle first = svGet(253);
    EXPECT_EQ(atomRefCount(first), 2);  // the state's and the button's
    // A chosen file goes into the state; the old name's reference goes
    // with the next paint.
    const std::string chosen = std::string(VLX_SOURCE_DIR) + "/README.md";
    headlessQueueFileDialogAnswer(chosen.c_str(), 1);
    EXPECT_EQ(b->mouse(b, 5, 5, 2), 1);
    EXPECT_STREQ(atomGetString(svGet(253)), chosen.c_str());
    paint(b, 0);
    EXPECT_EQ(atomRefCount(first), 0);
    EXPECT_EQ(b->mouse(b, 5, 5, 1), 0);  // only the left button
}

TEST_F(BehaveTest, FileNameMenuButtonNeverOpensADialog) {
    const AtomHandle name = atomIntern("/tmp/lib.mlb");
    svSet(250, name);
    CtlButton* b = button(0, 0, 120, 16, 12, 672, 250, 0x208);
    // The menu opens and is closed with Escape; no dialog was asked.
    headlessQueueFileDialogAnswer("/tmp/other.mlb", 1);
    PostMessage(box.window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(b->mouse(b, 5, 5, 2), 1);
    EXPECT_EQ(svGet(250), name);
    EXPECT_EQ(box.closable, 1);
    // A menu command goes to the command state; other commands are not its.
    EXPECT_EQ(b->notify(b, WM_COMMAND, 2, 0), 1);
    EXPECT_EQ(svGet(672), 2);
    EXPECT_EQ(b->notify(b, WM_COMMAND, 2, LPARAM(box.window)), 0);
}

TEST_F(BehaveTest, MaterialPreviewRendersThroughTheQueue) {
    svSet(235, 2);
    svSet(231, 255);
    svSet(234, 100);
    svSet(251, 1);
    CtlButton* p = button(10, 10, 42, 34, 11, 0, 251, 1);  // 32 x 24
    paint(p, 1);
    ASSERT_EQ(gLog.adds, 1);
    EXPECT_EQ(gLog.width, 32);
    EXPECT_EQ(gLog.height, 24);
    // A refresh with nothing changed queues nothing more.
    paint(p, 0);
    EXPECT_EQ(gLog.adds, 1);
    // The render starts with the preview material, made from the editor.
    MaterialNode* m = nullptr;
    gLog.start(gLog.target, &m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->red, 255);
    // While it renders, an edit marks it stale and queues again.
    svSet(232, 128);
    paint(p, 0);
    EXPECT_EQ(gLog.invalidates, 1);
    EXPECT_EQ(gLog.adds, 2);
    EXPECT_EQ(m->green, 128);
    // Rows: opaque blue shows as itself, transparent pixels show the
    // checkerboard.
    std::vector<uint8_t> row(32 * 4, 0);
    gLog.start(gLog.target, &m);
    EXPECT_EQ(gLog.row(gLog.target, row.data(), -1, 1), 0);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            uint8_t* px = row.data() + 4 * x;
            px[0] = 0, px[1] = 0, px[2] = 255, px[3] = x < 16 ? 255 : 0;
        }
        EXPECT_EQ(gLog.row(gLog.target, row.data(), y, 1), 0);
    }
    EXPECT_EQ(pixel(10 + 3, 10 + 3), RGB(0, 0, 255));
    EXPECT_EQ(pixel(10 + 16, 10 + 0), RGB(0x40, 0x40, 0x40));  // bit 3 of 16 + 0 clear
    EXPECT_EQ(pixel(10 + 24, 10 + 0), RGB(0xC0, 0xC0, 0xC0));
    // After the last row the preview is idle: a change of the bound value
    // queues without marking anything stale.
    const int32_t stale = gLog.invalidates;
    svSet(251, 0);
    paint(p, 0);
    EXPECT_EQ(gLog.adds, 3);
    EXPECT_EQ(gLog.invalidates, stale);
    // A click toggles the bound bit.
    PostMessage(box.window, WM_LBUTTONUP, 0, LPARAM(MAKELONG(20, 20)));
    EXPECT_EQ(p->mouse(p, 20, 20, 2), 1);
    EXPECT_EQ(svGet(251), 1);
    // Destroyed while queued: its requests are marked stale.
    p->destroy(p);
    p->destroy = nullptr;
    EXPECT_EQ(gLog.invalidates, stale + 1);
}

TEST_F(BehaveTest, TextsPaintOnTheBottomLine) {
    displaySettings.mode = 3;
    HDC dc = GetDC(box.window);
    RECT all = {0, 0, 300, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(box.window, dc);
    auto inked = [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = 0; x < 300; ++x)
                if (pixel(x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    CtlButton* info = button(0, 0, 299, 40, 15, 0);
    paint(info, 1);
    EXPECT_FALSE(inked(0, 15));
    EXPECT_TRUE(inked(26, 40));
    CtlButton* version = button(0, 100, 299, 140, 24, 0);
    paint(version, 1);
    EXPECT_FALSE(inked(100, 115));
    EXPECT_TRUE(inked(126, 140));
}

}  // namespace
