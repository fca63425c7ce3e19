// Numeric fields and sliders, and the drag rectangle and cross of the
// dock; see controls.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/bitmap.h"
#include "core/ui/controls.h"
#include "core/ui/dispres.h"
#include "core/ui/mouse.h"
#include "core/ui/stateset.h"

namespace {

// Runs the dock's number and text fields, its sliders and the drag rectangle. A control is bound
// to a state id and remembers in shown the value it last displayed; a refresh compares that with
// the store and redraws on a difference. A field gets its edit window at the first refresh, and
// numFieldEditProc turns Enter and Tab into focus changes, whose EN_KILLFOCUS makes numFieldNotify
// commit the text. The mouse handlers hold the capture and loop on mouseWaitEvent until the button
// is let go, writing to the store as they go.
HPEN darkPen() {
    HPEN p = appGetColourPairPen(11);
    return p ? p : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

// With flag 16 the value spans two states, high word first: 1 in state and 2 in state + 1 read as
// 65538. Otherwise it is one signed 16-bit state.
int32_t currentValue(const NumField* f) {
    const auto s = static_cast<int16_t>(f->state);
    if (f->flags & 16)
        return static_cast<int32_t>((static_cast<uint32_t>(svGet(s)) << 16) |
                                    svGet(static_cast<int16_t>(s + 1)));
    return static_cast<int16_t>(svGet(s));
}

void writeValue(const NumField* f, int32_t value) {
    if (f->flags & 16) {
        // The low word is set before the high one: 70000 is written as 4464 to state + 1, then 1
        // to state.
        stateSet(static_cast<uint16_t>(f->state + 1), static_cast<uint16_t>(value));
        stateSet(f->state, static_cast<uint16_t>(value >> 16));
    } else {
        stateSet(f->state, static_cast<uint16_t>(value));
    }
}

int32_t clampField(const NumField* f, int32_t v) {
    if (f->flags & 2) v = std::clamp<int32_t>(v, f->minimum, f->maximum);
    return v;
}

void drawFrame(HDC dc, const NumField* f) {
    if (f->flags & 1) numFieldDrawArrow(dc, f, 0);
    // The frame stops where the arrow button begins.
    int32_t right = (f->flags & 1) ? f->x1 - f->arrowWidth : f->x1;
    HGDIOBJ old = SelectObject(dc, darkPen());
    MoveToEx(dc, f->x0, f->y1 - 1, nullptr);
    LineTo(dc, f->x0, f->y0);
    LineTo(dc, right, f->y0);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, f->x0 + 1, f->y0 + 1, nullptr);
    LineTo(dc, f->x0 + 1, f->y1 - 1);
    LineTo(dc, right, f->y1 - 1);
    SelectObject(dc, old);
}

// Commits the edit's value; 1 when a state was set.
int32_t commit(NumField* f) {
    // Unreadable input makes numFieldRead put the old value back and return it, so it ends here as
    // no change. For a text field (flag 4) the result is an atom reference that has to be released
    // on either path.
    int32_t v = numFieldRead(f, f->shown);
    if (v == f->shown) {
        if (f->flags & 4) atomRelease(static_cast<AtomHandle>(v));
        return 0;
    }
    if (f->flags & 4) atomRelease(static_cast<AtomHandle>(f->shown));
    // shown keeps the value as typed, not the clamped one. With a maximum of 100, typing 150
    // leaves 150 here and 100 in the store, so the next refresh sees a difference and corrects the
    // text.
    f->shown = v;
    // shown gets a reference of its own; the one from numFieldRead is held until the state is
    // written.
    if (f->flags & 4) atomAddRef(static_cast<AtomHandle>(v));
    writeValue(f, clampField(f, v));
    if (f->flags & 4) atomRelease(static_cast<AtomHandle>(v));
    return 1;
}

// Keeps the capture while the right button stays down; true when it is let
// go inside the control's rectangle, false as soon as the pointer leaves it.
bool rightReleasedInside(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    HCURSOR was = mouseCaptureBegin(box->window, 0, 0);
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        boxScreenToPoint(box, &p);
        // Tested before the button, so a release outside the rectangle also gives false.
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) {
            mouseCaptureEnd(was);
            return false;
        }
        if (!(keys & kMouseRight)) break;
    }
    mouseCaptureEnd(was);
    return true;
}

}  // namespace

NumField* numFieldCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto* f = new (std::nothrow) NumField{};
    if (!f) return nullptr;
    f->x0 = x0, f->y0 = y0, f->x1 = x1, f->y1 = y1;
    f->kind = 6;
    f->box = box;
    f->scaleNum = f->scaleDen = 1;
    f->pixelsPerStep = 5;
    // Stands for "nothing displayed yet": the first refresh finds a difference, and a text field
    // knows it holds no atom to release.
    f->shown = -0x7FFFFFFF;
    return f;
}

void numFieldShow(NumField* f, int32_t value) {
    if (!f->edit) return;
    char text[300];
    if (f->flags & 4) {
        const char* s = atomGetString(static_cast<AtomHandle>(value));
        snprintf(text, sizeof text, "%s", s ? s : "");
    } else {
        // The text is value * scaleNum / scaleDen: with 1 and 10 a stored 25 appears as 2.5. A
        // zero scaleDen counts as 1.
        double den = f->scaleDen ? f->scaleDen : 1;
        snprintf(text, sizeof text, "%g", static_cast<double>(f->scaleNum) * value / den);
    }
    SetWindowText(f->edit, text);
}

// The reverse of numFieldShow. For a text field the caller owns the atom reference it gets; for a
// number, bad input restores the text of current and returns current.
int32_t numFieldRead(NumField* f, int32_t current) {
    char text[256] = "";
    if (f->edit) GetWindowText(f->edit, text, sizeof text);
    if (f->flags & 4) return atomIntern(text);
    double v = 0;
    if (sscanf(text, "%lg", &v) != 1 || !std::isfinite(v) || f->scaleNum == 0) {
        numFieldShow(f, current);
        return current;
    }
    // Rounds to the nearest step: with scale 1 / 10, typing 2.54 gives floor(25.4 + 0.5) = 25.
    double r = std::floor(f->scaleDen * v / f->scaleNum + 0.5);
    // Limited before the cast, because converting a double outside the int32_t range is undefined.
    r = std::clamp(r, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(r);
}

void numFieldFocus(NumField* f) {
    if (!f->edit) return;
    SetFocus(f->edit);
    SendMessage(f->edit, EM_SETSEL, 0, 80);
}

void numFieldRefresh(NumField* f, HDC dc, int32_t force) {
    ControlBox* box = f->box;
    // Leaves room for the frame and, with flag 1, the arrow: from x 10 to 90 with an arrow of 12
    // the edit is 80 - 2 - 13 = 65 wide.
    int32_t w = f->x1 - f->x0 - 2 - ((f->flags & 1) ? f->arrowWidth + 1 : 0);
    int32_t h = f->y1 - f->y0 - 2;
    bool redraw = force != 0;
    if (!f->edit) {
        DWORD style = WS_CHILD | ES_LEFT | ES_MULTILINE | ES_AUTOHSCROLL;
        if (f->flags & 8) style |= ES_READONLY;
        f->edit = CreateWindowEx(0, "EDIT", "", style, 0, 0, 1, 1, box->window, nullptr,
                                 GetModuleHandle(nullptr), nullptr);
        if (!f->edit) return;
        // The field must be attached before the window procedure is replaced, since
        // numFieldEditProc finds it through this pointer.
        SetWindowLongPtr(f->edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(f));
        f->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(f->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(numFieldEditProc)));
        if (f->font > 0)
            if (HFONT font = appGetFont(f->font))
                SendMessage(f->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        ShowWindow(f->edit, SW_SHOWNOACTIVATE);
        // Neither 0 nor 1, so the comparison below takes the first pass as a change and sets the
        // text and the enabled state.
        f->disabled = 0xFF;
        redraw = true;
    }
    boxMoveChild(box, f->edit, f->x0 + 2, f->y0 + 1, w, h);
    uint8_t disabled = svIsDisabled(static_cast<int16_t>(f->state), 0xFFFF) ? 1 : 0;
    if (disabled != f->disabled) {
        f->disabled = disabled;
        if (disabled)
            SetWindowText(f->edit, "");
        else
            numFieldShow(f, f->shown);
        EnableWindow(f->edit, disabled ? FALSE : TRUE);
        redraw = true;
    }
    if (redraw) drawFrame(dc, f);
    // A disabled field stays empty and does not follow the store; once enabled it catches up here,
    // because shown still has the old value.
    if (!disabled) {
        int32_t cur = currentValue(f);
        if (cur != f->shown) {
            if (f->flags & 4) {
                // A text field holds one reference for the atom in shown, so it moves from the old
                // atom to the new one.
                if (f->shown != -0x7FFFFFFF) atomRelease(static_cast<AtomHandle>(f->shown));
                atomAddRef(static_cast<AtomHandle>(cur));
            }
            f->shown = cur;
            numFieldShow(f, cur);
        }
    }
}

void numFieldDrawArrow(HDC dc, const NumField* f, int32_t pressed) {
    int32_t x0 = f->x1 - f->arrowWidth, y0 = f->y0, x1 = f->x1, y1 = f->y0 + f->arrowHeight;
    HGDIOBJ op = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ ob = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, x0, y0, x1, y1);
    SelectObject(dc, darkPen());
    MoveToEx(dc, x0, y1 - 1, nullptr);
    LineTo(dc, x1 - 1, y1 - 1);
    LineTo(dc, x1 - 1, y0);
    int32_t ix = x0 + 1, iy = y0 + 1, iw = x1 - x0 - 3, ih = y1 - y0 - 3;
    // The double arrow is laid out on a grid of eighths, so it scales with the button: at iw = 16,
    // px(3) is ix + 6. Its tips are at 1 and 7, halfway down.
    auto px = [&](int32_t e) { return ix + iw * e / 8; };
    auto py = [&](int32_t e) { return iy + ih * e / 8; };
    POINT pts[10] = {{px(1), py(4)}, {px(3), py(1)}, {px(3), py(3)}, {px(5), py(3)},
                     {px(5), py(1)}, {px(7), py(4)}, {px(5), py(7)}, {px(5), py(5)},
                     {px(3), py(5)}, {px(3), py(7)}};
    // Compared with 1 because 0xFF only means that the state has not been checked yet.
    int stock = f->disabled == 1 ? GRAY_BRUSH : pressed ? WHITE_BRUSH : BLACK_BRUSH;
    SelectObject(dc, GetStockObject(stock));
    // Without a pen the polygon is filled but gets no outline.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, pts, 10);
    SelectObject(dc, op);
    SelectObject(dc, ob);
}

int32_t numFieldMouse(NumField* f, int32_t x, int32_t y, uint32_t buttons) {
    // Forgets an earlier Enter, so that a field with flag 32 does not commit when a click takes
    // the focus away.
    f->flags = static_cast<uint8_t>(f->flags & ~64);
    if (!(f->flags & 1)) return 0;
    if (x < f->x1 - f->arrowWidth || x > f->x1 || y < f->y0 || y > f->y0 + f->arrowHeight) return 0;
    if (svIsDisabled(static_cast<int16_t>(f->state), 0xFFFF)) return 0;
    ControlBox* box = f->box;
    if (buttons & kMouseRight) {
        // The press must hit the arrow, but the release may be anywhere in the field.
        if (!rightReleasedInside(box, f->x0, f->y0, f->x1, f->y1)) return 0;
        stateControlClick(f->state, static_cast<uint16_t>(f->shown), box);
        return 1;
    }
    HCURSOR was = mouseCaptureBegin(box->window, 1, 0);
    POINT start = {x, y};
    boxPointToScreen(box, &start);
    HDC dc = ctlGetDc(box);
    numFieldDrawArrow(dc, f, 1);
    int32_t acc = 0;
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        if (p.x != start.x || p.y != start.y) {
            // The hidden pointer is put back after each move, so the drag can go on past the
            // screen edge and p - start is the movement since the last event.
            SetCursorPos(start.x, start.y);
            acc += p.x - start.x;
            int32_t per = f->pixelsPerStep > 0 ? f->pixelsPerStep : 1;
            // Movement adds up until it makes a step and the rest is kept: at 5 pixels a step,
            // moves of 3 and 4 give one step and leave 2. Slow drags lose nothing this way.
            int32_t steps = acc / per;
            if (steps != 0) {
                acc -= steps * per;
                int32_t v = clampField(f, currentValue(f) + steps);
                writeValue(f, v);
                // Read back so that the field shows what the store now holds, not what was asked
                // for.
                int32_t back = currentValue(f);
                f->shown = back;
                numFieldShow(f, back);
                // Painted at once, because this loop fetches no paint messages.
                UpdateWindow(f->edit);
            }
        }
        if (!(keys & kMouseLeft)) break;
    }
    mouseCaptureEnd(was);
    numFieldDrawArrow(dc, f, 0);
    ctlReleaseDc(box, dc);
    return 1;
}

int32_t numFieldNotify(NumField* f, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS ||
        reinterpret_cast<HWND>(lParam) != f->edit || !f->edit)
        return 0;
    // With flag 32 only Enter commits; losing the focus in another way leaves the typed text
    // alone.
    if ((f->flags & 32) && !(f->flags & 64)) return 0;
    f->flags = static_cast<uint8_t>(f->flags & ~64);
    return commit(f);
}

void numFieldHelp(const NumField* f, int16_t* state, uint16_t* value) {
    *state = static_cast<int16_t>(f->state);
    *value = 0xFFFF;
}

void numFieldDestroy(NumField* f) {
    if (f->edit) {
        // A value typed but not yet committed is kept.
        if (!(f->flags & 4) && !svIsDisabled(static_cast<int16_t>(f->state), 0xFFFF)) {
            int32_t v = numFieldRead(f, f->shown);
            if (v != f->shown) writeValue(f, clampField(f, v));
        }
        // The edit's own procedure goes back in first, so messages sent while the window is
        // destroyed do not reach the field that is about to be deleted.
        SetWindowLongPtr(f->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(f->editProc));
        SetWindowLongPtr(f->edit, GWLP_USERDATA, 0);
        DestroyWindow(f->edit);
    }
    if ((f->flags & 4) && f->shown != -0x7FFFFFFF) atomRelease(static_cast<AtomHandle>(f->shown));
    delete f;
}

LRESULT CALLBACK numFieldEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* f = reinterpret_cast<NumField*>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (!f) return DefWindowProc(window, message, wParam, lParam);
    if (message == WM_CHAR && wParam == '\r') {
        // Must be set before SetFocus: the edit sends EN_KILLFOCUS during that call, and
        // numFieldNotify looks for this bit.
        f->flags |= 64;
        SetFocus(f->box->window);
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_RETURN) return 0;
    // The key-down moves the focus and the character that follows is swallowed, so no tab gets
    // into the text.
    if ((message == WM_CHAR || message == WM_KEYDOWN) && wParam == VK_TAB) {
        if (message == WM_KEYDOWN) {
            if (GetKeyState(VK_SHIFT) < 0)
                boxFocusPrevNumField(f->box, f);
            else
                boxFocusNextNumField(f->box, f);
        }
        return 0;
    }
    if (message == WM_HOTKEY) return 0;
    if (message == WM_MOUSEMOVE) {
        POINT p = {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        // The edit covers part of the box, which would miss these moves, so they are passed on in
        // the box's own coordinates before the edit handles them too.
        MapWindowPoints(window, f->box->window, &p, 1);
        SendMessage(f->box->window, WM_MOUSEMOVE, wParam,
                    static_cast<LPARAM>((static_cast<uint32_t>(p.y) << 16) |
                                        (static_cast<uint32_t>(p.x) & 0xFFFF)));
    }
    return CallWindowProc(f->editProc, window, message, wParam, lParam);
}

// ---- sliders ----

Slider* sliderCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto* s = new (std::nothrow) Slider{};
    if (!s) return nullptr;
    s->x0 = x0, s->y0 = y0, s->x1 = x1, s->y1 = y1;
    s->kind = 4;
    s->box = box;
    // A slider as wide as it is tall counts as horizontal.
    s->vertical = (y1 - y0) > (x1 - x0) ? 1 : 0;
    s->shown = -1;
    s->minimum = 0;
    s->maximum = 1;
    return s;
}

void sliderSetRange(Slider* s, int16_t minimum, int16_t maximum) {
    s->minimum = minimum;
    s->maximum = maximum;
    // The same value may now belong at another position, so the thumb has to be placed anew.
    s->shown = -1;
}

namespace {
int32_t sliderLength(const Slider* s) {
    // The 5 is one pixel of frame at either end and the 3 pixels of the thumb: a slider 105 wide
    // has positions 0 to 100.
    return (s->vertical ? s->y1 - s->y0 : s->x1 - s->x0) - 5;
}
int32_t clampedState(const Slider* s) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    return std::clamp<int32_t>(static_cast<int16_t>(svGet(static_cast<int16_t>(s->state))),
                               s->minimum, std::max(s->minimum, s->maximum));
}
RECT thumbRect(const Slider* s) {
    if (!s->vertical)
        return RECT{s->x0 + s->position + 1, s->y0 + 1, s->x0 + s->position + 4, s->y1 - 1};
    // Vertical positions count from the bottom, so position 0 is the lowest.
    return RECT{s->x0 + 1, s->y1 - s->position - 4, s->x1 - 1, s->y1 - s->position - 1};
}
}  // namespace

// With a range of 0 to 200 over 100 pixels, value 50 sits at 25, or at 75 when flag 1 turns the
// direction round. An empty range puts the thumb at 0 and avoids the division.
int32_t sliderPosOf(const Slider* s, int32_t value) {
    double range = s->maximum - s->minimum;
    if (range == 0) return 0;
    double len = sliderLength(s);
    double t = (s->flags & 1) ? (s->maximum - value) / range : (value - s->minimum) / range;
    return static_cast<int32_t>(t * len + 0.5);
}

// The way back: in the same range position 25 gives 50, or 150 with flag 1. A slider too short to
// move gives its minimum.
int32_t sliderValueOf(const Slider* s, int32_t position) {
    double len = sliderLength(s);
    if (len <= 0) return s->minimum;
    double range = s->maximum - s->minimum;
    if (s->flags & 1) return static_cast<int32_t>(s->maximum - position / len * range + 0.5);
    return static_cast<int32_t>(position / len * range + s->minimum + 0.5);
}

// Erasing (draw 0) works on the place given by position, so callers erase first and change
// position afterwards. Without a background picture it repaints the whole slider, which also
// resets shown and position from the store.
void sliderDrawThumb(Slider* s, HDC dc, int32_t draw) {
    RECT t = thumbRect(s);
    if (draw) {
        HGDIOBJ op = SelectObject(dc, darkPen());
        HGDIOBJ ob = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        Rectangle(dc, t.left, t.top, t.right, t.bottom);
        SelectObject(dc, GetStockObject(WHITE_PEN));
        MoveToEx(dc, t.left, t.bottom - 1, nullptr);
        LineTo(dc, t.left, t.top);
        LineTo(dc, t.right, t.top);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        return;
    }
    if (!s->background) {
        sliderPaint(s, dc);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s->background);
    // The picture covers only the inside of the frame, hence the offset of 1 in both directions.
    BitBlt(dc, t.left, t.top, t.right - t.left, t.bottom - t.top, mem, t.left - s->x0 - 1,
           t.top - s->y0 - 1, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void sliderPaint(Slider* s, HDC dc) {
    // Remembers the disabled and aux states it is drawn with, which sliderRefresh compares with
    // the store to choose between a full repaint and moving the thumb.
    s->disabled = svIsDisabled(static_cast<int16_t>(s->state), 0xFFFF) ? 1 : 0;
    s->aux = svTestAux(static_cast<int16_t>(s->state), 0xFFFF);
    s->drawnOnce = 1;
    HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ ob = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, s->x0, s->y0, s->x1, s->y1);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, s->x0 + 1, s->y1 - 2, nullptr);
    LineTo(dc, s->x0 + 1, s->y0 + 1);
    LineTo(dc, s->x1 - 1, s->y0 + 1);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    if (s->disabled) return;
    int32_t iw = s->x1 - s->x0 - 2, ih = s->y1 - s->y0 - 2;
    // Loaded once and kept until the aux state changes or the slider is destroyed.
    if (!s->background && s->bitmapName)
        s->background = bmpLoadResource(dc, s->bitmapName, iw, ih, 0, s->aux);
    if (s->background) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s->background);
        BitBlt(dc, s->x0 + 1, s->y0 + 1, iw, ih, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    s->shown = static_cast<int16_t>(clampedState(s));
    s->position = static_cast<int16_t>(sliderPosOf(s, s->shown));
    sliderDrawThumb(s, dc, 1);
}

void sliderRefresh(Slider* s, HDC dc) {
    const auto state = static_cast<int16_t>(s->state);
    uint16_t disabled = svIsDisabled(state, 0xFFFF) ? 1 : 0;
    if (!s->drawnOnce || disabled != s->disabled) {
        sliderPaint(s, dc);
        return;
    }
    if (svTestAux(state, 0xFFFF) != s->aux) {
        if (s->background) DeleteObject(s->background);
        // Cleared so that sliderPaint loads the picture again for the new aux state.
        s->background = nullptr;
        sliderPaint(s, dc);
        return;
    }
    if (disabled) return;
    int32_t v = clampedState(s);
    if (v == s->shown) return;
    sliderDrawThumb(s, dc, 0);
    s->shown = static_cast<int16_t>(v);
    s->position = static_cast<int16_t>(sliderPosOf(s, v));
    sliderDrawThumb(s, dc, 1);
}

int32_t sliderMouse(Slider* s, int32_t x, int32_t y, uint32_t buttons) {
    if (svIsDisabled(static_cast<int16_t>(s->state), 0xFFFF)) return 0;
    ControlBox* box = s->box;
    if (buttons & kMouseRight) {
        if (!rightReleasedInside(box, s->x0, s->y0, s->x1, s->y1)) return 0;
        stateControlClick(s->state, static_cast<uint16_t>(s->shown), box);
        return 1;
    }
    HCURSOR was = mouseCaptureBegin(box->window, 0, 0);
    HDC dc = ctlGetDc(box);
    uint32_t keys = buttons;
    for (;;) {
        // The first pass uses the click itself, so the thumb jumps to the pointer before any
        // movement.
        sliderDrawThumb(s, dc, 0);
        int32_t pos = s->vertical ? s->y1 - y - 1 : x - s->x0 - 1;
        pos = std::clamp(pos, 0, std::max(0, sliderLength(s)));
        s->position = static_cast<int16_t>(pos);
        sliderDrawThumb(s, dc, 1);
        int32_t v = sliderValueOf(s, pos);
        s->shown = static_cast<int16_t>(v);
        // A result of 0 from the store ends the drag.
        if (!stateSetFromControl(s->state, static_cast<uint16_t>(v))) break;
        if (!(keys & kMouseLeft)) break;
        POINT p = mouseWaitEvent(&keys, 0);
        boxScreenToPoint(box, &p);
        x = p.x;
        y = p.y;
        // The release itself is not applied: the value stays at the last position reached with the
        // button down.
        if (!(keys & kMouseLeft)) break;
    }
    ctlReleaseDc(box, dc);
    mouseCaptureEnd(was);
    return 1;
}

void sliderHelp(const Slider* s, int16_t* state, uint16_t* value) {
    *state = static_cast<int16_t>(s->state);
    *value = 0xFFFF;
}

void sliderDestroy(Slider* s) {
    if (s->background) DeleteObject(s->background);
    delete s;
}

// ---- drag rectangle and cross ----

struct DragRect {
    HDC dc;
    HWND window;
    // In screen coordinates, exactly as last drawn; the same rectangle is needed to erase it.
    RECT shown;
};

DragRect* dragRectBegin(HWND window, const RECT* rect) {
    auto* d = new (std::nothrow) DragRect{};
    if (!d) return nullptr;
    d->window = window;
    // A device context for the whole screen lets the rectangle leave the window. If it cannot be
    // made, the drag goes on without a rectangle.
    d->dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    POINT a = {rect->left, rect->top}, b = {rect->right, rect->bottom};
    ClientToScreen(window, &a);
    ClientToScreen(window, &b);
    d->shown = RECT{a.x, a.y, b.x, b.y};
    if (d->dc) DrawFocusRect(d->dc, &d->shown);
    SetCapture(window);
    return d;
}

void dragRectMove(DragRect* d, const RECT* rect) {
    if (!d) return;
    POINT a = {rect->left, rect->top}, b = {rect->right, rect->bottom};
    ClientToScreen(d->window, &a);
    ClientToScreen(d->window, &b);
    RECT r = {a.x, a.y, b.x, b.y};
    // An unchanged rectangle is left alone, since erasing and redrawing it would flicker.
    if (EqualRect(&r, &d->shown)) return;
    if (d->dc) {
        // DrawFocusRect inverts pixels, so drawing the old rectangle a second time removes it.
        DrawFocusRect(d->dc, &d->shown);
        DrawFocusRect(d->dc, &r);
    }
    d->shown = r;
}

void dragRectEnd(DragRect* d) {
    if (!d) return;
    ReleaseCapture();
    if (d->dc) {
        DrawFocusRect(d->dc, &d->shown);
        DeleteDC(d->dc);
    }
    delete d;
}

void ctlDrawCross(HWND window) {
    HDC dc = GetDC(window);
    RECT r;
    GetClientRect(window, &r);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    // White with XOR inverts what lies beneath, so a second call at the same window size takes the
    // cross away again.
    int oldRop = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, r.right, r.bottom);
    MoveToEx(dc, r.right, 0, nullptr);
    LineTo(dc, 0, r.bottom);
    SetROP2(dc, oldRop);
    // The pen has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(window, dc);
}
