// View sizes from the screen and the main window, and the ordered-dither
// colour lookup of palette displays.
#include <cstdlib>
#include <initializer_list>

#include "core/base/shell.h"
#include "core/ui/appglobals.h"
#include "core/ui/viewframe.h"
#include "core/ui/windbar.h"
#include "core/view/display.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
bool laidOut = false;            // a layout ran: the sizes are the screen's and the window's
uint8_t* ditherTable = nullptr;  // 4 rows x (red, green, blue) x 4 columns x 256

// Holds each threshold from 0 to 15 once, so the 16 cells of a block round up at 16 different
// points.
constexpr int kBayer[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
// Highest output level of red, green and blue. With the shifts below, red takes bits 5 to 7, green
// bits 2 to 4 and blue bits 0 and 1, so the three parts can be added without overlap.
constexpr int kLevels[3] = {6, 7, 3};
constexpr int kShifts[3] = {5, 2, 0};

bool buildDither() {
    static void* block = nullptr;
    block = std::malloc(24576 + 8192);
    if (!block) {
        (void)MessageBox(nullptr, "DitherInit() pDitherTable8Base malloc failed", "",
                         MB_OK | MB_ICONERROR);
        return false;
    }
    auto base = reinterpret_cast<uintptr_t>(block);
    // Rounds up to a multiple of 8192. This skips at most 8191 bytes, which the extra 8192 in the
    // allocation cover.
    ditherTable = reinterpret_cast<uint8_t*>((base + 8191) & ~uintptr_t{8191});
    // Levels are computed in sixteenths, then the threshold is added and the fraction cut off. Red
    // 100 gives 100 * 96 / 255 = 37, so the 5 cells with thresholds of 11 or more reach level 3
    // and the other 11 get level 2.
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 4; ++x)
                for (int v = 0; v < 256; ++v)
                    ditherTable[y * 4096 + c * 1024 + x * 256 + v] =
                        uint8_t(((kBayer[y][x] + v * kLevels[c] * 16 / 255) >> 4) << kShifts[c]);
    return true;
}
}  // namespace

uint8_t gdiDitherIndex(COLORREF colour, int32_t column, int32_t row) {
    // The table is built on first use. If that fails the index is 0 and the next call tries again.
    if (!ditherTable && !buildDither()) return 0;
    // The masks repeat the 4 x 4 pattern over the screen, for negative coordinates too.
    const uint8_t* cell = ditherTable + (row & 3) * 4096 + (column & 3) * 256;
    return uint8_t(cell[GetRValue(colour)] + cell[1024 + GetGValue(colour)] +
                   cell[2048 + GetBValue(colour)]);
}

int32_t viewsLayout(int32_t width, int32_t height, int32_t queryScreen) {
    if (width < 640) width = 640;
    if (height < 480) height = 480;
    if (queryScreen) {
        HDC dc = GetDC(nullptr);
        ScreenSize = {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        ReleaseDC(nullptr, dc);
    } else if (width == MainViewSize.width || height == MainViewSize.height) {
        return -8;
    }
    laidOut = true;
    if (queryScreen && appIsMaximized())
        MainViewSize = ScreenSize;
    else
        MainViewSize = {width, height};
    // A screen size of 0 means it is not known yet and sets no limit. The limit comes after the
    // minimum of 640 x 480, so a smaller screen wins.
    if (ScreenSize.width && MainViewSize.width > ScreenSize.width)
        MainViewSize.width = ScreenSize.width;
    if (ScreenSize.height && MainViewSize.height > ScreenSize.height)
        MainViewSize.height = ScreenSize.height;
    const int32_t mw = MainViewSize.width, mh = MainViewSize.height;
    // Side views take a third of the main view, with an even width. At 1024 x 768 that is 342 x
    // 256. Narrow views get 40 more in width and a matching share in height, so 640 x 480 gives
    // 254 x 190.
    int32_t sw = mw / 3;
    if (sw & 1) ++sw;
    int32_t sh = mh / 3;
    if (mw <= 640) {
        sw += 40;
        sh = sh + 40 * mh / mw;
    }
    SideViewSize = {sw, sh};
    // The shell's work-area and view-area sizes are these.
    AppGlobals* g = appGlobals();
    g->workWidth = static_cast<uint16_t>(ScreenSize.width);
    g->workHeight = static_cast<uint16_t>(ScreenSize.height);
    g->viewWidth = static_cast<uint16_t>(mw);
    g->viewHeight = static_cast<uint16_t>(mh);
    // The sizes must be final before the drivers are resized. View 1 is the one told apart by the
    // flag.
    for (uint16_t id = 1; id <= 4; ++id)
        if (View* v = viewFindById(id); v && v->driver)
            (void)v->driver->slots.resize(v->driver, id == 1);
    viewsRedrawScene();
    return 0;
}

void viewsLayoutDefault(int32_t half) {
    const int32_t w = half ? ScreenSize.width / 2 : ScreenSize.width;
    const int32_t h = half ? ScreenSize.height / 2 : ScreenSize.height;
    (void)viewsLayout(w, h, 0);
}

// The main view's surface is as large as the screen until the application
// window lays the views out (4000 x 4000 is limited to the screen).
void viewsLayoutEnsure() {
    // The screen is queried in this call, so its size is known when the limit is applied. Once any
    // layout has run, this does nothing.
    if (!laidOut) (void)viewsLayout(4000, 4000, 1);
}

void viewPaintFrameBars(View* view) {
    if (!view || !view->window) return;
    ViewFrameRecord* record = viewWinRecord(view->window);
    WindBar* bar = record ? record->windowBar : nullptr;
    if (!bar) return;
    // The 1 stands in place of a region handle and asks for the whole frame to be painted.
    for (HWND w : {windBarTitleWindow(bar), windBarMenuWindow(bar)})
        if (w) (void)SendMessage(w, WM_NCPAINT, 1, 0);
}
