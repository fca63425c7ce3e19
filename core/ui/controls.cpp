// Frame items, icon items, numeric fields, sliders and the drag helpers;
// see controls.h.
#include "core/ui/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"
#include "core/ui/bitmap.h"
#include "core/ui/dispres.h"
#include "core/ui/mouse.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"

namespace {

// The result may point into buf, so the caller's buffer must last as long as the text is used. A
// string id wins over the label, and a missing label gives an empty string.
const char* labelOf(const char* label, uint16_t id, char* buf, int32_t size) {
    if (id) {
        (void)resLoadString(id, buf, size);
        return buf;
    }
    return label ? label : "";
}

// Falls back to the stock black pen, so callers always have a pen to select. They do not own it
// and must not delete it.
HPEN darkPen() {
    HPEN p = appGetColourPairPen(11);
    return p ? p : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

// LineTo leaves out the end pixel but moves the current position there, which lets callers
// continue the stroke with further LineTo calls.
void line(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A font number of 0 or less, or one that is not found, keeps the font already in the device
// context. DT_SINGLELINE is required for DT_VCENTER to work.
void drawText(HDC dc, const char* text, RECT r, UINT format, COLORREF colour, int16_t font) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    HGDIOBJ old = nullptr;
    if (font > 0)
        if (HFONT f = appGetFont(font)) old = SelectObject(dc, f);
    DrawText(dc, text, -1, &r, format | DT_SINGLELINE | DT_VCENTER);
    if (old) SelectObject(dc, old);
}

// All four edges count as inside. Where two items share an edge, the one earlier in the list gets
// the point.
bool pointIn(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

}  // namespace

// ---- frame items ----

void frameItemsPaint(HDC dc, FrameItem* first) {
    // The flags combine and are painted back to front: black box, border, then either the picture
    // or the text.
    for (FrameItem* f = first; f; f = f->next) {
        if (f->flags & 0x100) {
            HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
            HGDIOBJ ob = SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, f->x0, f->y0, f->x1, f->y1);
            SelectObject(dc, op);
            SelectObject(dc, ob);
        }
        if (f->flags & 0x80) {
            // Dark left and top edges with white right and bottom ones make the area look sunken.
            // Only the first SelectObject result is kept, because that is the pen to restore.
            HGDIOBJ op = SelectObject(dc, darkPen());
            MoveToEx(dc, f->x0, f->y1 - 1, nullptr);
            LineTo(dc, f->x0, f->y0);
            LineTo(dc, f->x1 - 1, f->y0);
            SelectObject(dc, GetStockObject(WHITE_PEN));
            MoveToEx(dc, f->x1 - 1, f->y0 + 1, nullptr);
            LineTo(dc, f->x1 - 1, f->y1 - 1);
            LineTo(dc, f->x0, f->y1 - 1);
            SelectObject(dc, op);
        }
        if (f->flags & 0x20) {
            // Loaded at the first paint and kept in the item until frameItemsDestroy. A picture
            // that could not be loaded is tried again at the next paint.
            if (!f->bitmap && f->label) f->bitmap = bmpLoadResource(dc, f->label, 0, 0, 0, 0);
            if (!f->bitmap) continue;
            BITMAP bm = {};
            GetObject(f->bitmap, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, f->bitmap);
            // The picture is cut to the frame, not scaled: one 40 pixels wide in a 32 pixel frame
            // loses its right 8 columns.
            BitBlt(dc, f->x0, f->y0, std::min<int32_t>(bm.bmWidth, f->x1 - f->x0),
                   std::min<int32_t>(bm.bmHeight, f->y1 - f->y0), mem, 0, 0, SRCCOPY);
            // The bitmap must leave the memory context before that is deleted, or it could not be
            // selected or deleted later.
            SelectObject(mem, old);
            DeleteDC(mem);
        } else if (f->stringId || f->label) {
            char buf[256];
            const char* t = labelOf(f->label, f->stringId, buf, sizeof buf);
            drawText(dc, t, RECT{f->x0, f->y0, f->x1, f->y1},
                     (f->flags & 0x40) ? DT_CENTER : DT_LEFT, RGB(0, 0, 0), f->font);
        }
    }
}

void frameItemsDestroy(FrameItem* first) {
    while (first) {
        FrameItem* n = first->next;
        if (first->bitmap) DeleteObject(first->bitmap);
        delete first;
        first = n;
    }
}

// ---- icon items ----

void iconItemApply(uint16_t flags, uint16_t state, uint16_t value) {
    // With flag 0x10 the item toggles its bits and keeps the others: value 4 turns state 1 into 5
    // and back. Without it the value replaces the whole state.
    if (flags & 0x10)
        stateSet(state, static_cast<uint16_t>(svGet(static_cast<int16_t>(state)) ^ value));
    else
        stateSet(state, value);
}

namespace {
// With flag 0x40 one picture serves both looks and is darkened for the on state. Otherwise the
// first letter of the name selects the picture: "xsave" loads "hsave" when on and "nsave" when
// off.
HBITMAP iconBitmapLoad(HDC dc, const char* name, int32_t on, uint16_t flags, uint16_t aux) {
    if (!name || !name[0]) return nullptr;
    if (flags & 0x40) return bmpLoadResource(dc, name, 0, 0, on, aux);
    char n[64];
    strCopyBounded(name, n, static_cast<int32_t>(sizeof n));
    n[0] = on ? 'h' : 'n';
    return bmpLoadResource(dc, n, 0, 0, 0, aux);
}
}  // namespace

// Works out the look from the state variable and stores it in the item, where iconItemsRefresh
// compares it later. `pressed` affects only the drawing.
void iconItemPaint(HDC dc, IconItem* it, int32_t pressed) {
    const auto state = static_cast<int16_t>(it->state);
    it->disabled = svIsDisabled(state, it->value) ? 1 : 0;
    // Any shared bit is enough: value 4 is on while the state is 6. Items without flag 8, and
    // disabled ones, are never drawn as on.
    it->on = (!it->disabled && (it->flags & 8) && (svGet(state) & it->value)) ? 1 : 0;
    it->aux = svTestAux(state, it->value);
    it->drawn = 1;
    char buf[256];
    const char* text = labelOf(it->label, it->stringId, buf, sizeof buf);
    HGDIOBJ oldPen = SelectObject(dc, darkPen());
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(pressed ? LTGRAY_BRUSH : WHITE_BRUSH));
    if (it->flags & 0x300) {
        // The check box (0x100) or round button is a square as wide as the item is high; the label
        // starts two pixels to its right.
        int32_t s = it->y1 - it->y0;
        if (it->flags & 0x100)
            Rectangle(dc, it->x0, it->y0, it->x0 + s, it->y1);
        else
            Ellipse(dc, it->x0, it->y0, it->x0 + s, it->y1);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        if (it->on) {
            if (it->flags & 0x100) {
                // Three copies shifted by one pixel make the strokes of the cross thicker.
                for (int32_t d = -1; d <= 1; ++d) {
                    line(dc, it->x0 + 3 + d, it->y0 + 3, it->x0 + s - 3 + d, it->y1 - 3);
                    line(dc, it->x0 + s - 3 + d, it->y0 + 3, it->x0 + 3 + d, it->y1 - 3);
                }
            } else {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Ellipse(dc, it->x0 + 2, it->y0 + 2, it->x0 + s - 2, it->y1 - 2);
            }
        }
        drawText(dc, text, RECT{it->x0 + s + 2, it->y0, it->x1, it->y1}, DT_LEFT, RGB(0, 0, 0),
                 it->font);
    } else {
        SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(dc, it->x0, it->y0, it->x1, it->y1);
        if (!pressed) {
            SelectObject(dc, GetStockObject(WHITE_PEN));
            // White on the left and top makes the button look raised; white on the bottom and
            // right makes it look pushed in.
            if (!it->on) {
                line(dc, it->x0 + 1, it->y1 - 2, it->x0 + 1, it->y0 + 1);
                LineTo(dc, it->x1 - 1, it->y0 + 1);
            } else {
                line(dc, it->x0 + 1, it->y1 - 2, it->x1 - 2, it->y1 - 2);
                LineTo(dc, it->x1 - 2, it->y0);
            }
        }
        RECT in = {it->x0 + 1, it->y0 + 1, it->x1 - 1, it->y1 - 1};
        if (it->flags & 0x20) {
            // A reference, so the bitmap loaded below stays in the item. The on and off pictures
            // are each loaded when first needed.
            HBITMAP& bm = it->on ? it->onBitmap : it->normalBitmap;
            if (!bm) bm = iconBitmapLoad(dc, it->label, it->on, it->flags, it->aux);
            if (bm) {
                BITMAP info = {};
                GetObject(bm, sizeof info, &info);
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, bm);
                BitBlt(dc, in.left, in.top, std::min<int32_t>(info.bmWidth, in.right - in.left),
                       std::min<int32_t>(info.bmHeight, in.bottom - in.top), mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
            }
            // Greys the picture with a checkerboard of the pixels whose x + y is even: with left
            // edge 5, row 10 starts at x = 6 and row 11 at x = 5.
            if (it->disabled)
                for (int32_t y = in.top; y < in.bottom; ++y)
                    for (int32_t x = in.left + ((in.left ^ y) & 1); x < in.right; x += 2)
                        SetPixel(dc, x, y, RGB(102, 102, 102));
        } else {
            COLORREF c = it->disabled          ? RGB(0xAA, 0xAA, 0xAA)
                         : (it->flags & 0x400) ? (it->on ? RGB(0, 0, 0) : RGB(0x80, 0x80, 0x80))
                                               : (it->on ? RGB(255, 255, 255) : RGB(0, 0, 0));
            RECT t = in;
            if (pressed) OffsetRect(&t, 2, 2);
            drawText(dc, text, t, DT_CENTER, c, it->font);
        }
        if (pressed) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            // The empty brush keeps Rectangle from painting over the picture or text just drawn.
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, it->x0 + 1, it->y0 + 1, in.right, in.bottom);
        }
    }
    if (it->flags & 0x80) {
        HPEN red = CreatePen(PS_SOLID, 1, RGB(204, 51, 51));
        SelectObject(dc, red);
        line(dc, it->x1 - 4, it->y0 + 1, it->x1 - 2, it->y0 + 1);
        LineTo(dc, it->x1 - 2, it->y0 + 3);
        LineTo(dc, it->x1 - 4, it->y0 + 1);
        // A pen must not be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, oldPen);
        DeleteObject(red);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// Repaints only items whose look differs from the stored one, which avoids flicker. Clearing
// `drawn` forces a repaint.
void iconItemsRefresh(HDC dc, IconItem* first) {
    for (IconItem* it = first; it; it = it->next) {
        const auto state = static_cast<int16_t>(it->state);
        uint8_t disabled = svIsDisabled(state, it->value) ? 1 : 0;
        uint8_t on = (!disabled && (it->flags & 8) && (svGet(state) & it->value)) ? 1 : 0;
        if (!it->drawn || disabled != it->disabled || on != it->on ||
            svTestAux(state, it->value) != it->aux)
            iconItemPaint(dc, it, 0);
    }
}

void iconItemsPaintAll(HDC dc, IconItem* first) {
    for (IconItem* it = first; it; it = it->next) iconItemPaint(dc, it, 0);
}

// Follows a press until all buttons are up. Returns 1 only if the click was completed on the item;
// moving off it cancels the click.
int32_t iconItemMouse(ControlBox* box, IconItem* first, int32_t x, int32_t y, uint32_t buttons) {
    IconItem* it = first;
    while (it && !pointIn(x, y, it->x0, it->y0, it->x1, it->y1)) it = it->next;
    if (!it) return 0;
    // A disabled item still responds while the tool guide is armed.
    if (svIsDisabled(static_cast<int16_t>(it->state), it->value) && !stateToolGuideArmed())
        return 0;
    HCURSOR was = mouseCaptureBegin(box->window, 0, 0);
    HDC dc = ctlGetDc(box);
    iconItemPaint(dc, it, 1);
    uint32_t keys = buttons;
    bool leftDown = (buttons & kMouseLeft) != 0;
    for (;;) {
        leftDown = (keys & kMouseLeft) != 0 || (leftDown && !(keys & kMouseRight));
        // Remembers the left button as it was before the next event. When everything is released,
        // this tells which button was still held last: the left one applies the item, otherwise
        // stateControlClick is called.
        const bool wasLeft = (keys & kMouseLeft) != 0;
        POINT p = mouseWaitEvent(&keys, 0);
        boxScreenToPoint(box, &p);
        // The pointer has left the item: draw it unpressed and give back the context and the
        // capture before returning.
        if (!pointIn(p.x, p.y, it->x0, it->y0, it->x1, it->y1)) {
            iconItemPaint(dc, it, 0);
            ctlReleaseDc(box, dc);
            mouseCaptureEnd(was);
            return 0;
        }
        if (!(keys & (kMouseLeft | kMouseRight))) {
            leftDown = wasLeft;
            break;
        }
    }
    // Released before the state is set, because the state setter can run command handlers, which
    // should not start with the mouse still captured.
    ctlReleaseDc(box, dc);
    mouseCaptureEnd(was);
    boxInvalidate(box, it->x0, it->y0, it->x1, it->y1);
    // The pressed look is still on screen, so the item has to be redrawn even if its state ends up
    // unchanged.
    it->drawn = 0;
    if (leftDown)
        iconItemApply(it->flags, it->state, it->value);
    else
        stateControlClick(it->state, it->value, box);
    return 1;
}

// Disabled items are reported as well. The outputs are left untouched when no item is hit.
int32_t iconItemHelp(const ControlBox*, const IconItem* first, int32_t x, int32_t y, int16_t* state,
                     uint16_t* value) {
    for (const IconItem* it = first; it; it = it->next)
        if (pointIn(x, y, it->x0, it->y0, it->x1, it->y1)) {
            *state = static_cast<int16_t>(it->state);
            *value = it->value;
            return 1;
        }
    return 0;
}

void iconItemsDestroy(IconItem* first) {
    while (first) {
        IconItem* n = first->next;
        // Either bitmap may be null, since each is loaded only when its look is first painted.
        if (first->normalBitmap) DeleteObject(first->normalBitmap);
        if (first->onBitmap) DeleteObject(first->onBitmap);
        delete first;
        first = n;
    }
}
