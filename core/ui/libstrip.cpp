// The library strips of the material and path library panels: four button
// behaviours that show the libraries and set their states. The material
// strip (16) shows 8 cells of 56 x 56 pixels from the first visible
// material (state 247) of the library's count (249), the selected one
// (245) marked; its scroll bar (17) moves the first visible material. The
// path list (19) shows 4 rows of 17 pixels from the first visible path
// (88), the selected one (87) in magenta; its scroll bar (20) moves the
// first visible path. Each keeps what it drew, so a refresh scrolls or
// repaints only what changed.
#include "core/base/stateids.h"
#include "core/ui/libstrip.h"

#include <algorithm>
#include <new>

#include "core/base/statevars.h"
#include "core/ui/ctlbox.h"
#include "core/ui/dispres.h"
#include "core/ui/matlib.h"
#include "core/ui/mouse.h"
#include "core/ui/pathlib.h"
#include "core/ui/stateset.h"

// bitmap.h: one pixel row (its own ThumbImage is the same record as the
// library's, declared apart).
void gdiWriteRows(HDC dc, int32_t x, int32_t y, const uint32_t* pixels, uint32_t* errors,
                  int32_t count, int32_t dither);

namespace {
// The two strips and their scroll bars work together through the state variables alone. A click or
// a scroll message only sets a state; the next refresh compares the states with what was last
// drawn or set, then scrolls, invalidates or moves the thumb to match.
constexpr int32_t kCell = 56, kCells = 8;
constexpr int32_t kRow = 17, kRows = 4;
constexpr int32_t kMarkPen = 15, kDarkPen = 11;

// Both fields describe the screen, not the wish: the refresh functions take the difference to the
// current states and then update them.
struct StripData {
    int16_t first;     // first visible index as drawn
    int32_t selected;  // selected index as drawn
};

struct BarKind;
// position and maximum start at -1, a value barRefresh can't compute for the maximum, so the first
// refresh sets the range even for an empty library.
struct BarData {
    HWND bar;
    int16_t position;  // as set
    int16_t maximum;   // as set
    const BarKind* kind;
    int32_t top;  // the window's top in the box window, as placed
};

// Where the bar's window stands in the box window: over the button, below
// the title strip when the box shows one.
int32_t barTop(const CtlButton* b) {
    return b->y0 + ((b->box->flags & 4) ? kTitleStrip : 0);
}

// Lets pathListInvalidate find the list without being given a button; null while no list is
// installed. The material strip gets its button as the notify context instead.
CtlButton* gPathList = nullptr;

StripData* strip(CtlButton* b) {
    return static_cast<StripData*>(b->data);
}
BarData* barOf(CtlButton* b) {
    return static_cast<BarData*>(b->data);
}
// Reads a state as signed, so a stored 0xFFFF comes back as -1 and fails the range checks as it
// should.
int16_t sv(int16_t i) {
    return static_cast<int16_t>(svGet(i));
}

// ---- material strip (16) ----------------------------------------------------

RECT cellRect(const CtlButton* b, int32_t k) {
    const int32_t x = b->x0 + kCell * k;
    return {x, b->y0, std::min(x + kCell, b->x1 + 1), std::min(b->y0 + kCell, b->y1 + 1)};
}

void drawMark(CtlButton* b, HDC dc, int32_t k) {
    const RECT r = cellRect(b, k);
    HGDIOBJ old = SelectObject(dc, appGetColourPairPen(kMarkPen));
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    // LineTo leaves out its end point, so the line ends on the cell's last pixel. The second line,
    // one pixel higher, is two pixels shorter at each end.
    LineTo(dc, r.right, r.bottom - 1);
    MoveToEx(dc, r.left + 2, r.bottom - 2, nullptr);
    LineTo(dc, r.right - 2, r.bottom - 2);
    SelectObject(dc, old);
}

void invalidateCell(CtlButton* b, int32_t k) {
    const RECT r = cellRect(b, k);
    // boxInvalidate is given inclusive corners, hence the -1 on the exclusive edges.
    boxInvalidate(b->box, r.left, r.top, r.right - 1, r.bottom - 1);
}

void drawCell(CtlButton* b, HDC dc, int32_t index, int32_t k) {
    const RECT r = cellRect(b, k);
    ThumbImage* img = matLibGetThumb(index);
    if (img) {
        const int32_t count = std::min<int32_t>(img->width, r.right - r.left);
        const int32_t rows = std::min<int32_t>(img->height, r.bottom - r.top);
        // Copies only what fits the cell, while each row still starts a full image width after the
        // one before.
        for (int32_t y = 0; count > 0 && y < rows; ++y)
            gdiWriteRows(dc, r.left, r.top + y, img->pixels + size_t(y) * size_t(img->width),
                         nullptr, count, 0);
    } else {
        // A material without a thumbnail gets a grey box with a black frame.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    // Drawn last, as the picture would otherwise cover the mark.
    if (index == sv(kStateMatSelected)) drawMark(b, dc, k);
}

void matStripFull(CtlButton* b, HDC dc) {
    StripData* d = strip(b);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, appGetFont(b->font));
    d->first = sv(kStateMatFirst);
    d->selected = sv(kStateMatSelected);
    // With 10 materials and the first visible one at 6, the end is min(10, 14) = 10, so cells 0 to
    // 3 are drawn and the rest stay as they were.
    const int32_t end = std::min<int32_t>(sv(kStateMatCount), d->first + kCells);
    for (int32_t i = std::max<int32_t>(d->first, 0); i < end; ++i) drawCell(b, dc, i, i - d->first);
    SelectObject(dc, oldFont);
}

void matStripRefresh(CtlButton* b, HDC) {
    StripData* d = strip(b);
    const int16_t first = sv(kStateMatFirst);
    if (first != d->first) {
        RECT area = {b->x0, b->y0, b->x1 + 1, b->y1 + 1};
        if (b->box->flags & 4) OffsetRect(&area, 0, kTitleStrip);
        // Going from first 3 to 5 moves the picture 112 pixels to the left; ScrollWindow marks the
        // uncovered part for repainting. The area is in client coordinates, so it is shifted by
        // the title strip when there is one.
        ScrollWindow(b->box->window, -kCell * (first - d->first), 0, &area, &area);
        d->first = first;
    }
    const int32_t sel = sv(kStateMatSelected);
    if (sel != d->selected) {
        // Both cells are counted from the new first index, because the old mark has scrolled along
        // with its cell. If it has left the strip, its number falls outside 0 to 7 and is skipped.
        const int32_t oldK = d->selected - d->first, newK = sel - d->first;
        if (oldK >= 0 && oldK < kCells) invalidateCell(b, oldK);
        if (newK >= 0 && newK < kCells) invalidateCell(b, newK);
        d->selected = sel;
    }
}

void matStripPaint(CtlButton* b, HDC dc, int32_t full) {
    if (full)
        matStripFull(b, dc);
    else
        matStripRefresh(b, dc);
}

void matStripNotify(void* context, int32_t index) {
    auto* b = static_cast<CtlButton*>(context);
    // A negative index stands for the whole library; any other repaints its cell only if it is
    // visible.
    if (index < 0) {
        boxInvalidate(b->box, b->x0, b->y0, b->x1, b->y1);
        return;
    }
    const int32_t k = index - strip(b)->first;
    if (k >= 0 && k < kCells) invalidateCell(b, k);
}

bool inside(const CtlButton* b, POINT p) {
    return p.x >= b->x0 && p.x <= b->x1 && p.y >= b->y0 && p.y <= b->y1;
}

// Follows the left button until it is released; the release point in box
// coordinates, or false when the pointer left the control.
bool trackRelease(CtlButton* b, POINT* at) {
    HCURSOR was = mouseCaptureBegin(b->box->window, 0, 0);
    bool over = true;
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        boxScreenToPoint(b->box, &p);
        over = inside(b, p);
        *at = p;
        // Leaving the control ends the tracking at once, so coming back with the button still down
        // doesn't resume the click.
        if (!over || !(keys & kMouseLeft)) break;
    }
    mouseCaptureEnd(was);
    return over;
}

int32_t matStripMouse(CtlButton* b, int32_t, int32_t, uint32_t button) {
    if (button != kMouseLeft) return 0;
    POINT p;
    if (!trackRelease(b, &p)) return 0;
    // The release point decides, not the press. With first at 6 and a release 130 pixels from the
    // left edge, 130 / 56 is 2 and material 8 is chosen. Cells past the last material are ignored
    // below.
    const int32_t index = strip(b)->first + (p.x - b->x0) / kCell;
    if (index >= sv(kStateMatCount)) return 0;
    stateSet(uint16_t(kStateMatSelected), uint16_t(index));
    return 1;
}

void matStripDestroy(CtlButton* b) {
    // The callback reads the strip data, so it must be removed before that data is deleted.
    matLibClearNotify();
    delete strip(b);
    b->data = nullptr;
}

// ---- scroll bars (17, 20) -----------------------------------------------------

struct BarKind {
    int16_t firstState;
    int32_t visible;
    int32_t (*count)();
};
int32_t matCount() {
    return sv(kStateMatCount);
}
const BarKind kMatBar = {kStateMatFirst, kCells, matCount};
const BarKind kPathBar = {kStatePathFirst, kRows, pathLibCount};

const BarKind* kindOf(CtlButton* b) {
    return barOf(b)->kind;
}

void barRefresh(CtlButton* b, HDC, int32_t) {
    BarData* d = barOf(b);
    // The title strip comes and goes with the layout after the bar was made.
    if (barTop(b) != d->top) {
        d->top = barTop(b);
        MoveWindow(d->bar, b->x0, d->top, b->x1 - b->x0 + 1, b->y1 - b->y0 + 1, TRUE);
    }
    const BarKind* k = kindOf(b);
    // The highest first index that still fills the view: 10 materials with 8 visible give 2. When
    // everything fits it is 0 and the bar is disabled.
    const int16_t maximum = int16_t(std::max(0, k->count() - k->visible));
    if (maximum != d->maximum) {
        EnableWindow(d->bar, maximum > 0);
        SetScrollRange(d->bar, SB_CTL, 0, maximum, TRUE);
        d->maximum = maximum;
    }
    // A library that shrank can leave the first index too high, say 5 with a maximum of 2. The
    // state itself is pulled back, and it is read again below so the thumb shows the corrected
    // value.
    if (sv(k->firstState) > maximum) stateSet(uint16_t(k->firstState), uint16_t(maximum));
    const int16_t first = sv(k->firstState);
    if (first != d->position) {
        SetScrollPos(d->bar, SB_CTL, first, TRUE);
        d->position = first;
    }
}

int32_t barNotify(CtlButton* b, UINT message, WPARAM wParam, LPARAM lParam) {
    BarData* d = barOf(b);
    // Scroll messages carry the bar's window in lParam, which keeps each button from answering for
    // another bar.
    if ((message != WM_HSCROLL && message != WM_VSCROLL) || HWND(lParam) != d->bar) return 0;
    const BarKind* k = kindOf(b);
    const int32_t page = k->visible;
    int32_t v = d->position;
    // The left and right codes have the same values as the up and down ones, so this switch serves
    // the vertical path bar as well.
    switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            v -= 1;
            break;
        case SB_LINERIGHT:
            v += 1;
            break;
        case SB_PAGELEFT:
            v -= page;
            break;
        case SB_PAGERIGHT:
            v += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            v = int16_t(HIWORD(wParam));
            break;
        case SB_LEFT:
            v = 0;
            break;
        case SB_RIGHT:
            v = d->maximum;
            break;
        default:
            return 0;
    }
    // The maximum is still -1 before the first refresh; the inner max keeps the clamp's bounds in
    // order.
    v = std::clamp<int32_t>(v, 0, std::max<int32_t>(d->maximum, 0));
    if (v == d->position) return 0;
    // The thumb isn't moved here. d->position stays as it was, so the next barRefresh sees the
    // difference and sets it.
    stateSet(uint16_t(k->firstState), uint16_t(v));
    return 1;
}

void barDestroy(CtlButton* b) {
    // The window is null if its creation failed in installBar; the data still has to be freed.
    if (barOf(b)->bar) DestroyWindow(barOf(b)->bar);
    delete barOf(b);
    b->data = nullptr;
}

// ---- path list (19) -------------------------------------------------------------

RECT rowRect(const CtlButton* b, int32_t k) {
    const int32_t y = b->y0 + kRow * k;
    return {b->x0, y, b->x1 + 1, std::min(y + kRow, b->y1 + 1)};
}

void invalidateRow(CtlButton* b, int32_t k) {
    const RECT r = rowRect(b, k);
    boxInvalidate(b->box, r.left, r.top, r.right - 1, r.bottom - 1);
}

void pathListFull(CtlButton* b, HDC dc) {
    StripData* d = strip(b);
    RECT all = {b->x0, b->y0, b->x1 + 1, b->y1 + 1};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldPen = SelectObject(dc, appGetColourPairPen(kDarkPen));
    MoveToEx(dc, b->x0, b->y1, nullptr);
    LineTo(dc, b->x0, b->y0);
    // Starts on the corner pixel that the line before left out. Together they draw the left and
    // top edges.
    LineTo(dc, b->x1 + 1, b->y0);
    HGDIOBJ oldFont = SelectObject(dc, appGetFont(b->font));
    SetBkMode(dc, TRANSPARENT);
    d->first = sv(kStatePathFirst);
    d->selected = sv(kStatePathSelected);
    for (int32_t k = 0; k < kRows; ++k) {
        RECT r = rowRect(b, k);
        if (k < kRows - 1) {
            MoveToEx(dc, b->x0, r.bottom - 1, nullptr);
            LineTo(dc, b->x1 + 1, r.bottom - 1);
        }
        char name[33];
        const int32_t index = d->first + k;
        // A row without a path keeps its white ground and separator, and the loop goes on so that
        // the remaining separators are drawn.
        if (pathLibGetName(index, name) < 0) continue;
        SetTextColor(dc, index == d->selected ? RGB(255, 0, 255) : RGB(0, 0, 0));
        r.left += 3;
        DrawText(dc, name, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
}

void pathListRefresh(CtlButton* b, HDC) {
    StripData* d = strip(b);
    const int16_t first = sv(kStatePathFirst);
    if (first != d->first) {
        RECT area = {b->x0, b->y0, b->x1 + 1, b->y1 + 1};
        if (b->box->flags & 4) OffsetRect(&area, 0, kTitleStrip);
        // Works like the material strip but vertically: going from first 2 to 1 moves the rows
        // down by 17 pixels and uncovers the top one.
        ScrollWindow(b->box->window, 0, -kRow * (first - d->first), &area, &area);
        d->first = first;
    }
    const int32_t sel = sv(kStatePathSelected);
    if (sel != d->selected) {
        const int32_t oldK = d->selected - d->first, newK = sel - d->first;
        if (oldK >= 0 && oldK < kRows) invalidateRow(b, oldK);
        if (newK >= 0 && newK < kRows) invalidateRow(b, newK);
        d->selected = sel;
    }
}

void pathListPaint(CtlButton* b, HDC dc, int32_t full) {
    if (full)
        pathListFull(b, dc);
    else
        pathListRefresh(b, dc);
}

int32_t pathListMouse(CtlButton* b, int32_t, int32_t y, uint32_t) {
    // With the first visible path at 3, a click 40 pixels below the top edge gives 40 / 17 = 2 and
    // selects path 5. The state is set before pathLibApply, which is given no index.
    stateSet(uint16_t(kStatePathSelected), uint16_t(sv(kStatePathFirst) + (y - b->y0) / kRow));
    pathLibApply();
    return 1;
}

void pathListDestroy(CtlButton* b) {
    // The pointer is cleared only if it still refers to this button, since a list installed later
    // may have taken it over.
    if (gPathList == b) gPathList = nullptr;
    delete strip(b);
    b->data = nullptr;
}

int32_t installBar(CtlButton* b, const BarKind* kind, bool vertical) {
    auto* d = new (std::nothrow) BarData{nullptr, -1, -1, kind, barTop(b)};
    if (!d) return -1;
    d->bar = CreateWindowEx(
        0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ), b->x0, d->top,
        b->x1 - b->x0 + 1, b->y1 - b->y0 + 1, b->box->window, nullptr, nullptr, nullptr);
    // The data and handlers are attached before the window is tested, so barDestroy can free the
    // data even when -1 is returned.
    b->data = d;
    b->paint = barRefresh;
    b->notify = barNotify;
    b->destroy = barDestroy;
    return d->bar ? 0 : -1;
}
}  // namespace

// Attaches data and handlers for one behaviour number. Returns 0 on success and -1 for an unknown
// number or when memory or the bar's window can't be had.
int32_t libStripInstall(CtlButton* b, uint16_t behaviour) {
    switch (behaviour) {
        case 16: {
            auto* d = new (std::nothrow) StripData{-1, -1};
            if (!d) return -1;
            b->data = d;
            b->paint = matStripPaint;
            b->mouse = matStripMouse;
            b->destroy = matStripDestroy;
            // Registered after b->data is set, because the callback reads the first drawn index
            // from it.
            matLibSetNotify(matStripNotify, b);
            return 0;
        }
        case 17:
            return installBar(b, &kMatBar, false);
        case 19: {
            auto* d = new (std::nothrow) StripData{-1, -1};
            if (!d) return -1;
            b->data = d;
            b->paint = pathListPaint;
            b->mouse = pathListMouse;
            b->destroy = pathListDestroy;
            gPathList = b;
            return 0;
        }
        case 20:
            return installBar(b, &kPathBar, true);
        default:
            return -1;
    }
}

void pathListInvalidate(int32_t index) {
    CtlButton* b = gPathList;
    if (!b || !b->box) return;
    if (index < 0) {
        boxInvalidate(b->box, b->x0, b->y0, b->x1, b->y1);
        return;
    }
    // Counted from the index last drawn, not from the state, so the row matches what is on screen
    // even before a pending scroll.
    const int32_t k = index - strip(b)->first;
    if (k >= 0 && k < kRows) invalidateRow(b, k);
}
