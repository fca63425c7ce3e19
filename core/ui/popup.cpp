// The popup icon: one of up to 16 choices of a state variable shown on the
// control, and while pressed a list of all of them in a borderless top-most
// window ("BrenmoorListPopClass") made for the press and destroyed after
// it. Releasing over a choice sets the state to its value (left button) or
// hands it to stateControlClick (right button).
#include "core/base/stateids.h"
#include "core/ui/popup.h"

#include <algorithm>
#include <cstring>

#include "core/base/statevars.h"
#include "core/ext/ext.h"
#include "core/ui/appglobals.h"
#include "core/ui/bitmap.h"
#include "core/ui/controls.h"
#include "core/ui/cursor.h"
#include "core/ui/dispres.h"
#include "core/ui/mouse.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"

namespace {

// Keeps a control in step with one state variable and lets a press choose another value from a
// list. Painting first finds the item whose value the state holds, then records what was drawn,
// and the update pass compares against that record to decide on a repaint. A press runs its own
// loop until the buttons are up, with the list window, its device context and the mouse capture
// living only that long. Bitmaps are loaded at first paint and cached in the control. Extension
// buttons have their items rewritten from the manager before they are painted, updated or pressed.
constexpr uint16_t kPictures = 0x10, kColumn = 0x20, kHold = 0x40, kMark = 0x80, kNoSelect = 0x100,
                   kKeepDisabled = 0x200;

// The extension buttons: popups bound to 597, laid out with the blank
// picture of their slot's plain bit; the extension manager says which
// images they show.
constexpr uint16_t kExtButtons = 597;
constexpr const char* kBlankPicture = "up_blank";

// Has to run before items are overwritten, since the handles are kept nowhere else. ctlPopupPaint
// loads the bitmaps again when it next needs them; index -1 matches no item, so the highlighted
// one is reloaded too.
void dropBitmaps(CtlPopup* c) {
    for (int32_t i = 0; i < c->count; ++i)
        if (c->items[i].bitmap) {
            DeleteObject(c->items[i].bitmap);
            c->items[i].bitmap = nullptr;
        }
    if (c->highlight) DeleteObject(c->highlight);
    c->highlight = nullptr;
    c->highlightIndex = -1;
}

// The slot of an extension button: the lowest bit of its first item's
// value (the plain bit 1 << (slot - 1), or a pressed bit 256 << (slot - 1)).
int32_t extSlotOfButton(const CtlPopup* c) {
    if (!c->count) return 0;
    uint16_t v = c->items[0].value;
    // A pressed bit is moved down onto its plain bit: 0x0400 becomes 0x04, which the loop finds at
    // n = 3, the same slot as plain value 4.
    if (v >= 256) v = static_cast<uint16_t>(v >> 8);
    for (int32_t n = 1; n <= 8; ++n)
        if (v & (1u << (n - 1))) return n;
    return 0;
}

// Takes the images of an extension button from the manager: the blank
// picture of the program with the plain bit, and once a module is bound
// the module's bitmap with the pressed bit. The bitmaps loaded for the
// images before are dropped when they changed; true then.
bool syncExtButton(CtlPopup* c) {
    const int32_t n = extSlotOfButton(c);
    ExtButtonView v = {};
    if (!n || !extButtonView(n, &v)) return false;
    auto* module = static_cast<HMODULE>(extButtonModule(kExtButtons, v.bits[1]));
    // Without a module handle there is nothing to load the second image from, so the button falls
    // back to the blank picture alone.
    const int32_t images = v.images == 2 && module ? 2 : 1;
    const bool same = c->extSerial == v.serial && c->count == images &&
                      (images == 1 || c->items[1].module == module);
    // Set before the early return, so a change of the current image is followed even when the
    // images themselves are the same.
    c->current = static_cast<int16_t>(images == 2 ? v.current : 0);
    if (same) return false;
    dropBitmaps(c);
    c->items[0] = {kBlankPicture, 0, v.bits[0], nullptr, nullptr};
    if (images == 2)
        c->items[1] = {MAKEINTRESOURCE(v.bitmapId), 0, v.bits[1], nullptr, module};
    c->count = static_cast<int16_t>(images);
    c->extSerial = v.serial;
    // Makes the next ctlPopupUpdate paint in full, as the recorded drawing belongs to the old
    // images.
    c->drawn = 0;
    return true;
}

int32_t itemW(const CtlPopup* c) {
    return c->x1 - c->x0;
}
int32_t itemH(const CtlPopup* c) {
    return c->y1 - c->y0;
}

bool itemDisabled(const CtlPopup* c, int32_t i) {
    return svIsDisabled(static_cast<int16_t>(c->state), c->items[i].value) != 0;
}

// A disabled item never counts as selected, even when the state holds its value, and kNoSelect
// turns the selected look off for the whole control.
bool itemSelected(const CtlPopup* c, int32_t i) {
    return !itemDisabled(c, i) && svGet(static_cast<int16_t>(c->state)) == c->items[i].value &&
           !(c->flags & kNoSelect);
}

int32_t firstEnabled(const CtlPopup* c) {
    for (int32_t i = 0; i < c->count; ++i)
        if (!itemDisabled(c, i)) return i;
    return -1;
}

void penLine(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Closes a triangle through the three points. The stock black pen stands in when the colour slot
// has no pen, and the previous pen is put back.
void drawMark(HDC dc, int32_t slot, const POINT (&p)[3]) {
    HGDIOBJ old =
        SelectObject(dc, appGetColourPairPen(slot) ? static_cast<HGDIOBJ>(appGetColourPairPen(slot))
                                                   : GetStockObject(BLACK_PEN));
    penLine(dc, p[0].x, p[0].y, p[1].x, p[1].y);
    LineTo(dc, p[2].x, p[2].y);
    LineTo(dc, p[0].x, p[0].y);
    SelectObject(dc, old);
}

// The list of one press: its window, device context and place.
struct PopList {
    HWND window;
    HDC dc;
    int32_t x, y, w, h;
    bool shown;
};

// The low three flag bits pick the side: 0 left, 1 above, 2 right, 3 below, anything else over the
// control. The size adds a one-pixel border on each side, so a row of three items 20 wide is 62
// wide.
void placeList(const CtlPopup* c, PopList* l) {
    const int32_t iw = itemW(c), ih = itemH(c);
    const bool column = (c->flags & kColumn) != 0;
    l->w = column ? iw + 2 : c->count * iw + 2;
    l->h = column ? c->count * ih + 2 : ih + 2;
    POINT s = {c->x0 - 1, c->y0 - 1};
    boxPointToScreen(c->box, &s);
    int32_t sw = 0, sh = 0;
    appGetScreenSize(&sw, &sh);
    int32_t x = s.x, y = s.y;
    const int32_t where = c->flags & 7;
    if (where == 1 || where == 3) {
        bool below = where == 3;
        // The side changes only when the list does not fit there and does fit opposite; if neither
        // fits, the flagged side stays. With s.y 30, a list 102 high, items 20 high and a screen
        // of 600, a list meant to go above opens below, at 30 + 20 + 1 = 51.
        if (s.y < l->h && ih + l->h < sh - s.y) below = true;
        if (l->h < s.y && sh - s.y < ih + l->h) below = false;
        y = below ? s.y + ih + 1 : s.y - l->h + 1;
    } else if (where == 0 || where == 2) {
        bool right = where == 2;
        if (s.x < l->w && iw + l->w < sw - s.x) right = true;
        if (l->w < s.x && sw - s.x < iw + l->w) right = false;
        x = right ? s.x + iw + 1 : s.x - l->w + 1;
    } else {
        // Shifts the list so that its current item lies exactly on the control: for item 2 at
        // height 20 the list starts 40 higher.
        if (column)
            y = s.y - c->current * ih;
        else
            x = s.x - c->current * iw;
    }
    // The far edge is corrected before the near one, so a list larger than the screen shows its
    // beginning. The extra pixel lets only the border fall off the screen.
    if (x + l->w > sw) x = sw - l->w + 1;
    if (x < 0) x = -1;
    if (y + l->h > sh) y = sh - l->h + 1;
    if (y < 0) y = -1;
    l->x = x, l->y = y;
    if (l->window) SetWindowPos(l->window, HWND_TOPMOST, x, y, l->w, l->h, SWP_NOACTIVATE);
}

// The 1 skips the border; indexAt subtracts the same 1, so the two must change together.
POINT itemOrigin(const CtlPopup* c, int32_t i) {
    return (c->flags & kColumn) ? POINT{1, 1 + i * itemH(c)} : POINT{1 + i * itemW(c), 1};
}

// Does nothing when the list is already up, so the press loop may call it repeatedly. The device
// context is kept until hideList because paintIndex draws into it as the pointer moves.
void showList(CtlPopup* c, PopList* l) {
    if (!l->window || l->shown) return;
    ShowWindow(l->window, SW_SHOWNOACTIVATE);
    l->dc = GetDC(l->window);
    RECT r = {0, 0, l->w, l->h};
    FillRect(l->dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    for (int32_t i = 0; i < c->count; ++i) {
        POINT o = itemOrigin(c, i);
        ctlPopupPaint(l->dc, c, i, o.x, o.y, 0);
    }
    l->shown = true;
}

void hideList(PopList* l) {
    if (!l->window) return;
    // The device context must be released while its window still exists.
    if (l->dc) ReleaseDC(l->window, l->dc);
    l->dc = nullptr;
    ShowWindow(l->window, SW_HIDE);
    SetWindowPos(l->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(l->window);
    l->window = nullptr;
}

// The item under a screen point: its index, -1 on the control itself, -2
// elsewhere.
int32_t indexAt(const CtlPopup* c, const PopList* l, POINT p) {
    // The list is tested before the control, so it wins where the two overlap. In a column at y
    // 100 with items 20 high, a point at y 145 gives ly 44 and item 2. Negative offsets are
    // excluded first because -5 / 20 is 0 and would hit the first item.
    if (l->shown) {
        const int32_t lx = p.x - l->x - 1, ly = p.y - l->y - 1;
        int32_t i = -3;
        if (c->flags & kColumn) {
            if (p.x >= l->x && p.x < l->x + l->w && ly >= 0) i = ly / itemH(c);
        } else {
            if (p.y >= l->y && p.y < l->y + l->h && lx >= 0) i = lx / itemW(c);
        }
        if (i >= 0 && i < c->count) return i;
    }
    POINT b = p;
    boxScreenToPoint(c->box, &b);
    if (b.x >= c->x0 && b.x <= c->x1 && b.y >= c->y0 && b.y <= c->y1) return -1;
    return -2;
}

// Index -1 redraws the current item on the control, 0 and up an item in the open list, and -2
// draws nothing.
void paintIndex(CtlPopup* c, PopList* l, HDC boxDc, int32_t i, int32_t highlighted) {
    if (i == -1) {
        if (c->current >= 0 && c->current < c->count)
            ctlPopupPaint(boxDc, c, c->current, c->x0, c->y0, highlighted);
    } else if (i >= 0 && l->dc) {
        POINT o = itemOrigin(c, i);
        ctlPopupPaint(l->dc, c, i, o.x, o.y, highlighted);
    }
}

}  // namespace

// Returns null when memory runs out. The caller ends the control's life with ctlPopupDestroy.
CtlPopup* ctlPopupCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto* c = new (std::nothrow) CtlPopup{};
    if (!c) return nullptr;
    c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1;
    c->kind = 5;
    c->box = box;
    return c;
}

// Only the pointer to the picture name is stored, so the text must outlive the control. The state
// has to be set before items are added for the extension button handling to take effect here.
void ctlPopupAddItem(CtlPopup* c, const char* picture, uint16_t value) {
    if (c->count >= kPopupMaxItems) return;
    c->items[c->count++] = {picture, 0, value, nullptr, nullptr};
    if (c->state == kExtButtons) (void)syncExtButton(c);
}

void ctlPopupAddValueItem(CtlPopup* c, uint16_t textId, uint16_t value) {
    if (c->count >= kPopupMaxItems) return;
    c->items[c->count++] = {nullptr, textId, value, nullptr, nullptr};
}

void ctlPopupDestroy(CtlPopup* c) {
    if (!c) return;
    if (c->highlight) DeleteObject(c->highlight);
    for (int32_t i = 0; i < c->count; ++i)
        if (c->items[i].bitmap) DeleteObject(c->items[i].bitmap);
    delete c;
}

void ctlPopupPaint(HDC dc, CtlPopup* c, int32_t index, int32_t x, int32_t y, int32_t highlighted) {
    if (index < 0 || index >= c->count) return;
    CtlPopup::Item& it = c->items[index];
    const bool disabled = itemDisabled(c, index);
    const bool selected = itemSelected(c, index);
    const int32_t w = itemW(c), h = itemH(c);
    HPEN edge = appGetColourPairPen(11);
    HGDIOBJ oldPen =
        SelectObject(dc, edge ? static_cast<HGDIOBJ>(edge) : GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // The filled rectangle wipes the whole item, so painting again without the highlight is enough
    // to remove a highlight frame.
    Rectangle(dc, x, y, x + w, y + h);
    if (!highlighted) {
        SelectObject(dc, GetStockObject(WHITE_PEN));
        penLine(dc, x + 1, y + h - 2, x + 1, y + 1);
        LineTo(dc, x + w - 1, y + 1);
    }
    const RECT in = {x + 1, y + 1, x + w - 1, y + h - 1};
    if (c->flags & kPictures) {
        HBITMAP bm = nullptr;
        if (selected) {
            // One selected-look bitmap is kept per control, not per item, and is replaced when
            // another item becomes the selected one.
            if (!c->highlight || c->highlightIndex != index) {
                if (c->highlight) DeleteObject(c->highlight);
                c->highlight = it.module
                                   ? bmpLoadModuleResource(it.module, dc, it.picture, 0, 0, 1, 0)
                                   : bmpLoadResource(dc, it.picture, 0, 0, 1, 0);
                c->highlightIndex = static_cast<int16_t>(index);
            }
            bm = c->highlight;
        } else {
            if (!it.bitmap)
                it.bitmap = it.module ? bmpLoadModuleResource(it.module, dc, it.picture, 0, 0, 0, 0)
                                      : bmpLoadResource(dc, it.picture, 0, 0, 0, 0);
            bm = it.bitmap;
        }
        if (bm) {
            BITMAP info = {};
            GetObject(bm, sizeof info, &info);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, bm);
            // The picture is clipped to the inside of the item, never scaled; a smaller one sits
            // at the top left.
            BitBlt(dc, in.left, in.top, std::min<int32_t>(info.bmWidth, in.right - in.left),
                   std::min<int32_t>(info.bmHeight, in.bottom - in.top), mem, 0, 0, SRCCOPY);
            // The cached bitmap must leave the memory context, as DeleteObject fails on a bitmap
            // that is still selected into one.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        // Dims the item with a checkerboard of grey pixels where px + py is even: with in.left 11,
        // row 20 starts at 12 and row 21 at 11.
        if (disabled)
            for (int32_t py = in.top; py < in.bottom; ++py)
                for (int32_t px = in.left + ((in.left ^ py) & 1); px < in.right; px += 2)
                    SetPixel(dc, px, py, RGB(102, 102, 102));
    } else {
        char buf[257];
        const char* t = it.picture ? it.picture : "";
        if (it.stringId) {
            (void)resLoadString(it.stringId, buf, sizeof buf);
            t = buf;
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, disabled   ? RGB(0xAA, 0xAA, 0xAA)
                         : selected ? RGB(255, 255, 255)
                                    : RGB(0, 0, 0));
        HGDIOBJ oldFont = nullptr;
        if (HFONT f = c->font ? appGetFont(c->font) : nullptr) oldFont = SelectObject(dc, f);
        RECT r = in;
        DrawText(dc, t, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont) SelectObject(dc, oldFont);
    }
    if (c->flags & kMark)
        drawMark(dc, 15,
                 {POINT{in.right - 3, in.top}, POINT{in.right - 1, in.top},
                  POINT{in.right - 1, in.top + 2}});
    if (highlighted) {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        // The null brush keeps the frame from filling over the picture or text just drawn.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, in.left, in.top, in.right, in.bottom);
    } else if (index == c->current && c->count > 1) {
        drawMark(dc, 13,
                 {POINT{in.left, in.top}, POINT{in.left + 2, in.top}, POINT{in.left, in.top + 2}});
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void ctlPopupPaintFull(HDC dc, CtlPopup* c) {
    const uint16_t v = svGet(static_cast<int16_t>(c->state));
    c->lastValue = v;
    int32_t match = -1;
    // The first match wins when items share a value. Without a match the previous current item
    // stays, unless it is out of range or disabled.
    for (int32_t i = 0; i < c->count; ++i)
        if (c->items[i].value == v) {
            match = i;
            break;
        }
    if (match >= 0) {
        c->current = static_cast<int16_t>(match);
    } else {
        if (c->current < 0 || c->current >= c->count) c->current = 0;
        if (c->count && itemDisabled(c, c->current) && !(c->flags & kKeepDisabled)) {
            const int32_t e = firstEnabled(c);
            if (e >= 0) c->current = static_cast<int16_t>(e);
        }
    }
    if (c->state == kExtButtons) (void)syncExtButton(c);
    // Has to follow syncExtButton, which clears this flag when it changes the images.
    c->drawn = 1;
    if (!c->count) return;
    ctlPopupPaint(dc, c, c->current, c->x0, c->y0, 0);
    c->shownDisabled = itemDisabled(c, c->current) ? 1 : 0;
    // Leaves kNoSelect out, exactly as ctlPopupUpdate does; the two tests must agree or each
    // update would repaint.
    c->shownSelected = (!c->shownDisabled && c->items[c->current].value == v) ? 1 : 0;
}

void ctlPopupUpdate(HDC dc, CtlPopup* c) {
    if (c->state == kExtButtons && syncExtButton(c)) {
        ctlPopupPaintFull(dc, c);
        return;
    }
    const uint16_t v = svGet(static_cast<int16_t>(c->state));
    if (!c->drawn || v != c->lastValue || c->current < 0 || c->current >= c->count) {
        ctlPopupPaintFull(dc, c);
        return;
    }
    const bool disabled = itemDisabled(c, c->current);
    const bool selected = !disabled && c->items[c->current].value == v;
    if (!disabled && c->shownDisabled) {
        ctlPopupPaintFull(dc, c);
    } else if (disabled) {
        if (!(c->flags & kKeepDisabled)) {
            const int32_t e = firstEnabled(c);
            // This index lasts only when no item has the state's value, since ctlPopupPaintFull
            // looks for a match first.
            if (e >= 0) c->current = static_cast<int16_t>(e);
            ctlPopupPaintFull(dc, c);
        } else if (!c->shownDisabled) {
            ctlPopupPaintFull(dc, c);
        }
    } else if (selected != (c->shownSelected != 0)) {
        ctlPopupPaintFull(dc, c);
    }
}

// Gives 0xFFFF as the value when current names no item, as in an empty popup.
void ctlPopupTopic(const CtlPopup* c, int16_t* state, uint16_t* value) {
    *state = static_cast<int16_t>(c->state);
    *value = (c->current >= 0 && c->current < c->count) ? c->items[c->current].value : 0xFFFF;
}

int32_t ctlPopupMouse(CtlPopup* c, int32_t x, int32_t y, uint32_t buttons) {
    if (c->state == kExtButtons) (void)syncExtButton(c);
    PopList l = {};
    // An empty popup gets no window; the list helpers accept that, and the loop still waits for
    // the release.
    if (c->count)
        l.window = CreateWindowEx(WS_EX_TOPMOST, "BrenmoorListPopClass", "", WS_POPUP, 0, 0, 50, 50,
                                  c->box->window, nullptr, appGlobals()->instance, nullptr);
    placeList(c, &l);
    POINT press = {x, y};
    boxPointToScreen(c->box, &press);
    int32_t threshold = 4;
    if (!(c->flags & kHold)) showList(c, &l);
    HDC boxDc = ctlGetDc(c->box);
    HCURSOR was = mouseCaptureBegin(c->box->window, 0, 0);
    int32_t index = -2;
    uint32_t keys = buttons;
    bool left = (buttons & kMouseLeft) != 0;
    while (keys & (kMouseLeft | kMouseRight)) {
        // Read before the wait overwrites keys, so after the release it still tells which button
        // was down.
        left = (keys & kMouseLeft) != 0;
        POINT p = mouseWaitEvent(&keys, 100);
        if (!l.shown && (c->flags & kHold)) {
            // Each pass near the press point shrinks the tolerance, so a still pointer opens the
            // list on the fifth pass, when 4 has dropped to -1. A pointer resting 2 pixels away
            // opens it on the fourth.
            if (std::abs(p.x - press.x) <= threshold && std::abs(p.y - press.y) <= threshold)
                --threshold;
            else
                showList(c, &l);
            if (threshold < 0) showList(c, &l);
        }
        const int32_t now = indexAt(c, &l, p);
        if (now != index) {
            // The item left behind is repainted plain first, so only one is framed. A disabled
            // item gets no frame but still becomes the index and shows its status topic.
            paintIndex(c, &l, boxDc, index, 0);
            const bool enabled = now == -1 || (now >= 0 && !itemDisabled(c, now));
            if (enabled) paintIndex(c, &l, boxDc, now, 1);
            index = now;
            if (index >= -1) {
                const int32_t i = index == -1 ? c->current : index;
                if (i >= 0 && i < c->count) statusSetTopic(c->state, c->items[i].value);
            }
        }
    }
    mouseCaptureEnd(was);
    ctlReleaseDc(c->box, boxDc);
    hideList(&l);
    // Releasing on the control itself picks the current item again; releasing elsewhere, index -2,
    // changes nothing.
    if (index == -1) index = c->current;
    if (index < 0 || index >= c->count) return 1;
    boxInvalidate(c->box, c->x0, c->y0, c->x1, c->y1);
    c->drawn = 0;
    if (left) {
        // A disabled item is refused on the left button unless the tool guide is armed; the right
        // button passes it on regardless.
        if (!itemDisabled(c, index) || stateToolGuideArmed()) {
            c->current = static_cast<int16_t>(index);
            stateSet(c->state, c->items[index].value);
        }
    } else {
        c->current = static_cast<int16_t>(index);
        stateControlClick(c->state, c->items[index].value, c->box);
    }
    return 1;
}

void ctlPopupShowValue(ControlBox* box, CtlPopup* c, uint16_t value) {
    int32_t index = -1;
    for (int32_t i = 0; i < c->count && index < 0; ++i)
        if (c->items[i].value == value) index = i;
    if (index < 0) return;
    PopList l = {};
    l.window = CreateWindowEx(WS_EX_TOPMOST, "BrenmoorListPopClass", "", WS_POPUP, 0, 0, 50, 50,
                              box->window, nullptr, appGlobals()->instance, nullptr);
    placeList(c, &l);
    showList(c, &l);
    const POINT o = itemOrigin(c, index);
    // Aims at the middle of the item: in a row at x 100 with items 20 wide, index 2 gives 100 + 41
    // + 10 = 151.
    SetCursorPos(l.x + o.x + itemW(c) / 2, l.y + o.y + itemH(c) / 2);
    HCURSOR was = GetCursor();
    cursorShowDemo();
    // Blocks this thread while the list is up: a state value of 15 holds it for 1500 ms.
    Sleep(static_cast<DWORD>(svGet(kStateDemoPointerTime)) * 100);
    SetCursor(was);
    hideList(&l);
    boxInvalidate(box, c->x0, c->y0, c->x1, c->y1);
    c->drawn = 0;
}

// Draws nothing itself; the list's contents come from showList and paintIndex.
LRESULT CALLBACK listPopWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}
