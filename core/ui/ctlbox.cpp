// Control boxes and the layout interpreter; see ctlbox.h.
#include "core/ui/ctlbox.h"
#include "core/ui/libstrip.h"
#include "core/ui/behave.h"

#include <algorithm>
#include <new>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"
#include "core/ui/combo.h"
#include "core/ui/controls.h"
#include "core/ui/cursor.h"
#include "core/ui/dispres.h"
#include "core/ui/mouse.h"
#include "core/ui/panels.h"
#include "core/ui/popup.h"
#include "core/ui/resource.h"
#include "core/ui/statusbar.h"
#include "core/ui/viewframe.h"

namespace {

// Script sizes count eighths of a unit. With the starting unit of 8 an operand is plain pixels;
// with a unit of 6, 20 gives 120 / 8 = 15. The division drops the remainder towards zero.
int32_t units(int32_t v, int32_t unit) {
    return v * unit / 8;
}

// New controls go to the front, so the list runs in reverse script order: the control made last is
// painted first and tested first for the mouse.
template <typename T>
T* pushControl(ControlBox* box, T* c) {
    c->next = box->controls;
    box->controls = c;
    return c;
}

// CtlHead has no virtual destructor, so `kind` alone tells which type stands behind the pointer. A
// new control kind needs a case here and in paintControl, or it is handled as a button.
void destroyControl(CtlHead* c) {
    switch (c->kind) {
        case 4:
            sliderDestroy(static_cast<Slider*>(c));
            return;
        case 6:
            numFieldDestroy(static_cast<NumField*>(c));
            return;
        case 0:
            comboDestroy(static_cast<CtlCombo*>(c));
            return;
        case 1:
            scrollFieldDestroy(static_cast<CtlScrollField*>(c));
            return;
        case 5:
            ctlPopupDestroy(static_cast<CtlPopup*>(c));
            return;
        default: {
            // Buttons, and buttons whose behaviour number became their kind.
            auto* b = static_cast<CtlButton*>(c);
            // The hook runs while the button is still whole and must leave the button's own memory
            // to the delete that follows.
            if (b->destroy) b->destroy(b);
            delete b;
            return;
        }
    }
}

// All four edges belong to the control: x0 = 10 and x1 = 20 cover 21 columns. Two controls that
// share an edge both match there, and list order decides between them.
bool inside(const CtlHead* c, int32_t x, int32_t y) {
    return x >= c->x0 && x <= c->x1 && y >= c->y0 && y <= c->y1;
}

// `full` is 1 from paintBox, where the background has just been redrawn, and 0 from
// boxRedrawControls, where the old picture is still on screen. Combos take the same path for both.
void paintControl(CtlHead* c, HDC dc, int32_t full) {
    switch (c->kind) {
        case 4:
            if (full)
                sliderPaint(static_cast<Slider*>(c), dc);
            else
                sliderRefresh(static_cast<Slider*>(c), dc);
            return;
        case 6:
            numFieldRefresh(static_cast<NumField*>(c), dc, full);
            return;
        case 0:
            comboRefresh(static_cast<CtlCombo*>(c), dc);
            return;
        case 1:
            if (full)
                scrollFieldPaintLabel(static_cast<CtlScrollField*>(c), dc);
            else
                scrollFieldRefresh(static_cast<CtlScrollField*>(c), dc);
            return;
        case 5:
            if (full)
                ctlPopupPaintFull(dc, static_cast<CtlPopup*>(c));
            else
                ctlPopupUpdate(dc, static_cast<CtlPopup*>(c));
            return;
        default: {
            auto* b = static_cast<CtlButton*>(c);
            if (b->paint) b->paint(b, dc, full);
            return;
        }
    }
}

// Background, title strip and edge lines are drawn in window coordinates first; the origin then
// moves below the strip and the items draw in layout coordinates. BeginPaint also validates the
// window, without which WM_PAINT would keep coming.
void paintBox(ControlBox* box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(box->window, &ps);
    RECT r;
    GetClientRect(box->window, &r);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    if (!(box->flags & 4)) {
        RECT b = r;
        // Without flag 8 the rectangle grows by a row at top and bottom, which pushes those border
        // lines outside the client area. In a window 50 high the lower line falls on row 50, just
        // past the last visible row 49.
        if (!(box->flags & 8)) {
            b.top -= 1;
            b.bottom += 1;
        }
        Rectangle(dc, b.left, b.top, b.right, b.bottom);
    } else {
        HBRUSH caption = GetSysColorBrush(COLOR_ACTIVECAPTION);
        SelectObject(dc, caption);
        // Rectangle leaves out its bottom edge, so the strip fills rows 0 to 12. The body below
        // starts at row 12 again, and the two share one black line.
        Rectangle(dc, r.left, 0, r.right, 13);
        SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(dc, r.left, 12, r.right, r.bottom);
        // The string id wins over the literal title. With neither, the empty text is drawn.
        char text[257] = "";
        if (box->titleId)
            (void)resLoadString(box->titleId, text, sizeof text);
        else if (box->title)
            strCopyBounded(box->title, text, static_cast<int32_t>(sizeof text));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        HGDIOBJ oldFont = nullptr;
        if (HFONT f = appGetFont(7)) oldFont = SelectObject(dc, f);
        RECT t = {12, 0, r.right, 12};
        DrawText(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont) SelectObject(dc, oldFont);
        // The close box: a short dash made of a white line with a black one under it.
        // cntlBoxMouseDown tests for this corner with its own numbers, so both have to change
        // together.
        Rectangle(dc, 0, 0, 13, 13);
        HPEN white = static_cast<HPEN>(GetStockObject(WHITE_PEN));
        SelectObject(dc, white);
        MoveToEx(dc, 4, 6, nullptr);
        LineTo(dc, 9, 6);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 4, 7, nullptr);
        LineTo(dc, 9, 7);
    }
    if (box->flags & 8) {
        SelectObject(dc, GetStockObject(WHITE_PEN));
        // The light edge starts just inside the border, or at row 13 under the line that closes
        // the title strip.
        int32_t top = (box->flags & 4) ? 13 : 1;
        MoveToEx(dc, 1, r.bottom - 2, nullptr);
        LineTo(dc, 1, top);
        LineTo(dc, r.right - 1, top);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // From here y = 0 is the first row of the layout. The move has to follow the strip and edge
    // drawing above, which counts from the top of the window.
    if (box->flags & 4) SetViewportOrgEx(dc, 0, kTitleStrip, nullptr);
    frameItemsPaint(dc, box->frames);
    iconItemsPaintAll(dc, box->icons);
    for (CtlHead* c = box->controls; c; c = c->next) paintControl(c, dc, 1);
    EndPaint(box->window, &ps);
}

// Finds the (state, value) pair under the pointer and hands it to the status bar. Icon items are
// asked first, then the controls in list order up to the first one that has a topic.
void helpAt(ControlBox* box, int32_t x, int32_t y) {
    if (box->flags & 4) y -= kTitleStrip;
    int16_t state = -1;
    uint16_t value = 0;
    if (!iconItemHelp(box, box->icons, x, y, &state, &value)) {
        for (CtlHead* c = box->controls; c; c = c->next) {
            if (!inside(c, x, y)) continue;
            if (c->kind == 0) {
                state = static_cast<int16_t>(static_cast<CtlCombo*>(c)->state);
                value = 0xFFFF;
            } else if (c->kind == 2) {
                auto* b = static_cast<CtlButton*>(c);
                state = static_cast<int16_t>(b->state);
                // A button bound to a state with value 0 reports 0xFFFF, the same value a combo
                // reports. State 0, or one that turns negative as int16_t, keeps its value.
                value = (b->value == 0 && state > 0) ? 0xFFFF : b->value;
            } else if (c->kind == 5) {
                ctlPopupTopic(static_cast<CtlPopup*>(c), &state, &value);
            } else if (c->kind == 4) {
                sliderHelp(static_cast<Slider*>(c), &state, &value);
            } else if (c->kind == 6) {
                numFieldHelp(static_cast<NumField*>(c), &state, &value);
            } else {
                // Kinds without a topic do not end the search, so another control that overlaps
                // them can still answer.
                continue;
            }
            break;
        }
    }
    // Also called when nothing was hit, with state -1 and value 0, so the topic of a control the
    // pointer has left does not stay.
    statusSetTopic(state, value);
}

// Child windows send their messages to the box window; this offers each one to the controls until
// one takes it. Returns 1 when taken, and the window procedure then skips the default handling.
int32_t notifyControls(ControlBox* box, UINT message, WPARAM wParam, LPARAM lParam) {
    for (CtlHead* c = box->controls; c; c = c->next) {
        int32_t took = 0;
        if (c->kind == 6)
            took = numFieldNotify(static_cast<NumField*>(c), message, wParam, lParam);
        else if (c->kind == 0)
            took = comboNotify(static_cast<CtlCombo*>(c), message, wParam, lParam);
        else if (c->kind == 1)
            took = scrollFieldNotify(static_cast<CtlScrollField*>(c), message, wParam, lParam);
        else if (c->kind == 2 && static_cast<CtlButton*>(c)->notify)
            took = static_cast<CtlButton*>(c)->notify(static_cast<CtlButton*>(c), message, wParam,
                                                      lParam);
        if (took) {
            // The message may have changed a state that other controls show too, so the whole box
            // is refreshed and not just the control that took it.
            boxRedrawControls(box);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// The pointer sits in the window's extra bytes at offset 0. It reads as null until panelCreateBox
// has stored it and again once panelDestroyBox has cleared it.
ControlBox* boxOfWindow(HWND window) {
    return window ? reinterpret_cast<ControlBox*>(GetWindowLongPtr(window, 0)) : nullptr;
}

// Runs the records in order over a small set of registers: the cursor (cx, cy), the far edges
// reached so far (ex, ey), the unit size, and the item made last (`cur` with its `kind`).
// Attribute ops act on that last item and do nothing when its kind does not fit. The table must
// end with op 21, as no length is passed. A null script gives an empty box.
int32_t panelBuildFromScript(ControlBox* box, PanelScript script) {
    // Text units are measured on the box's own window, so the window must exist before the script
    // runs.
    HDC dc = GetDC(box->window);
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    ReleaseDC(box->window, dc);
    int32_t ux = 8, uy = 8;
    int16_t leftMargin = 0, topMargin = 0, cx = 0, cy = 0, ex = 0, ey = 0;
    int32_t kind = 0;
    void* cur = nullptr;
    int32_t screenW = GetSystemMetrics(SM_CXSCREEN);
    for (const PanelRecord* r = script; r; ++r) {
        const int32_t a = r->a, b = r->b;
        if (r->op == 21) break;
        // Creates an item at the cursor. With the cursor at (10, 20), unit 8 and operands 40 and
        // 16, it spans (10, 20) to (50, 36). The cursor stays where it is, so the script has to
        // move it before the next item.
        auto make = [&](int32_t k) -> bool {
            int32_t x0 = cx, y0 = cy, x1 = x0 + units(a, ux), y1 = y0 + units(b, uy);
            void* made = nullptr;
            if (k == 8) {
                auto* f = new (std::nothrow) FrameItem{};
                if (f) {
                    *f = FrameItem{box->frames, x0, y0, x1, y1, nullptr, 0, 0, 0, nullptr};
                    box->frames = f;
                }
                made = f;
            } else if (k == 9) {
                auto* i = new (std::nothrow) IconItem{};
                if (i) {
                    i->next = box->icons;
                    i->x0 = x0, i->y0 = y0, i->x1 = x1, i->y1 = y1;
                    box->icons = i;
                }
                made = i;
            } else if (k == 10) {
                CtlCombo* c = comboCreate(box, x0, y0, x1, y1);
                made = c ? pushControl(box, c) : nullptr;
            } else if (k == 11) {
                CtlScrollField* c = scrollFieldCreate(box, x0, y0, x1, y1);
                made = c ? pushControl(box, c) : nullptr;
            } else if (k == 12) {
                auto* c = new (std::nothrow) CtlButton{};
                if (c) {
                    // The other kinds hand their rectangle to a create function; a button's head
                    // is filled in here. It stays without hooks until op 15 installs a behaviour.
                    c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1, c->kind = 2, c->box = box;
                    made = pushControl(box, c);
                }
            } else if (k == 22) {
                Slider* s = sliderCreate(box, x0, y0, x1, y1);
                made = s ? pushControl(box, s) : nullptr;
            } else if (k == 23) {
                CtlPopup* c = ctlPopupCreate(box, x0, y0, x1, y1);
                made = c ? pushControl(box, c) : nullptr;
            } else if (k == 26) {
                NumField* f = numFieldCreate(box, x0, y0, x1, y1);
                made = f ? pushControl(box, f) : nullptr;
            }
            if (!made) return false;
            ex = static_cast<int16_t>(std::max<int32_t>(ex, x1));
            ey = static_cast<int16_t>(std::max<int32_t>(ey, y1));
            // `kind` and `cur` change together and only on success, because every later cast of
            // `cur` relies on `kind`.
            kind = k;
            cur = made;
            return true;
        };
        switch (r->op) {
            case 0:
                ux = uy = 8;
                break;
            case 1:
                // Switches to text units: eighths of an average character across and eighths of a
                // line down. Items already made keep their size.
                ux = tm.tmAveCharWidth;
                uy = tm.tmHeight + tm.tmExternalLeading;
                break;
            case 2:
                // The margins are raw pixels in either unit mode, and the cursor starts at them.
                leftMargin = cx = static_cast<int16_t>(a);
                topMargin = cy = static_cast<int16_t>(b);
                break;
            case 3:
                cx = static_cast<int16_t>(cx + units(a, ux));
                cy = static_cast<int16_t>(cy + units(b, uy));
                break;
            case 4:
                // Measured from the layout's origin, without the margins.
                cx = static_cast<int16_t>(units(a, ux));
                cy = static_cast<int16_t>(units(b, uy));
                break;
            case 5:
                // Starts a new row: back to the left margin, below the lowest item so far. With
                // margin 8, ey 60, unit 8 and operands 0 and 8 the cursor lands on (8, 68).
                cx = static_cast<int16_t>(leftMargin + units(a, ux));
                cy = static_cast<int16_t>(ey + units(b, uy));
                break;
            case 6:
                // Starts a new column: right of the widest item so far, back at the top margin.
                cx = static_cast<int16_t>(ex + units(a, ux));
                cy = static_cast<int16_t>(topMargin + units(b, uy));
                break;
            case 7:
                cx = static_cast<int16_t>(ex + units(a, ux));
                cy = static_cast<int16_t>(ey + units(b, uy));
                break;
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
            case 22:
            case 23:
            case 26:
                // Items made before the failure stay linked in the box, where panelDestroyBox
                // finds and frees them.
                if (!make(r->op)) return -1;
                break;
            case 13:
                // Only icon items and buttons take a value from `b`; the other kinds are bound to
                // a state alone.
                if (kind == 9) {
                    static_cast<IconItem*>(cur)->state = static_cast<uint16_t>(a);
                    static_cast<IconItem*>(cur)->value = static_cast<uint16_t>(b);
                } else if (kind == 12) {
                    static_cast<CtlButton*>(cur)->state = static_cast<uint16_t>(a);
                    static_cast<CtlButton*>(cur)->value = static_cast<uint16_t>(b);
                } else if (kind == 10) {
                    static_cast<CtlCombo*>(cur)->state = static_cast<uint16_t>(a);
                } else if (kind == 11) {
                    static_cast<CtlScrollField*>(cur)->state = static_cast<uint16_t>(a);
                } else if (kind == 22) {
                    static_cast<Slider*>(cur)->state = static_cast<uint16_t>(a);
                } else if (kind == 23) {
                    static_cast<CtlPopup*>(cur)->state = static_cast<uint16_t>(a);
                } else if (kind == 26) {
                    static_cast<NumField*>(cur)->state = static_cast<uint16_t>(a);
                }
                break;
            case 14:
                // Before the first item is made, the text is the title of the box itself, so a
                // title record has to come ahead of all create records. The pointer is stored as
                // it is, so the script's strings must outlive the box.
                if (kind == 0) {
                    box->title = r->text;
                    box->titleId = static_cast<uint16_t>(b);
                } else if (kind == 8) {
                    static_cast<FrameItem*>(cur)->label = r->text;
                    static_cast<FrameItem*>(cur)->stringId = static_cast<uint16_t>(b);
                } else if (kind == 9) {
                    static_cast<IconItem*>(cur)->label = r->text;
                    static_cast<IconItem*>(cur)->stringId = static_cast<uint16_t>(b);
                } else if (kind == 11) {
                    auto* f = static_cast<CtlScrollField*>(cur);
                    f->label = r->text;
                    f->labelId = static_cast<uint16_t>(b);
                } else if (kind == 12) {
                    static_cast<CtlButton*>(cur)->picture = r->text;
                } else if (kind == 22) {
                    static_cast<Slider*>(cur)->bitmapName = r->text;
                }
                break;
            case 15:
                if (kind == 8) {
                    static_cast<FrameItem*>(cur)->flags = static_cast<uint16_t>(a);
                } else if (kind == 9) {
                    static_cast<IconItem*>(cur)->flags = static_cast<uint16_t>(a);
                } else if (kind == 22) {
                    static_cast<Slider*>(cur)->flags = static_cast<uint8_t>(a);
                } else if (kind == 23) {
                    static_cast<CtlPopup*>(cur)->flags = static_cast<uint16_t>(a);
                } else if (kind == 26) {
                    // Added to the flags and not assigned, since ops 17 and 27 set bits 2 and 1 in
                    // the same byte. The three ops can therefore come in any order.
                    static_cast<NumField*>(cur)->flags |= static_cast<uint8_t>(a);
                } else if (kind == 12) {
                    // Behaviours 16, 17, 19 and 20 are the library strips,
                    // 22 the help bar's, the others of 11-24 the button
                    // behaviours; a behaviour that cannot be made leaves the
                    // button plain.
                    auto* btn = static_cast<CtlButton*>(cur);
                    if (a == 16 || a == 17 || a == 19 || a == 20)
                        (void)libStripInstall(btn, static_cast<uint16_t>(a));
                    else if (a == 22)
                        statusAttach(btn);
                    else if (a >= 11 && a <= 24 && a != 18 && a != 21 && a != 22)
                        (void)behaveInstall(btn, static_cast<uint16_t>(a),
                                            static_cast<uint16_t>(b));
                    else if (a < 11 || a > 24 || a == 18 || a == 21)
                        btn->kind = static_cast<uint16_t>(a);
                }
                break;
            case 17:
                if (kind == 11) {
                    scrollFieldSetRange(static_cast<CtlScrollField*>(cur), static_cast<int16_t>(a),
                                        static_cast<int16_t>(b));
                } else if (kind == 22) {
                    sliderSetRange(static_cast<Slider*>(cur), static_cast<int16_t>(a),
                                   static_cast<int16_t>(b));
                } else if (kind == 26) {
                    auto* f = static_cast<NumField*>(cur);
                    f->minimum = static_cast<int16_t>(a);
                    f->maximum = static_cast<int16_t>(b);
                    // The limits alone do not mark the field as having a range; bit 2 does.
                    f->flags |= 2;
                }
                break;
            case 18:
                if (kind == 23)
                    ctlPopupAddItem(static_cast<CtlPopup*>(cur), r->text, static_cast<uint16_t>(b));
                break;
            case 19:
                if (kind == 12) static_cast<CtlButton*>(cur)->parameter = static_cast<uint16_t>(a);
                break;
            case 20:
                // Fixes the size of the box at a by b: the margin taken off here is added back at
                // the end. With margin 8 and a = 200, ex becomes 192 and the width 200. Items made
                // later can still widen it.
                ex = static_cast<int16_t>(a - leftMargin);
                ey = static_cast<int16_t>(b - topMargin);
                break;
            case 24:
                box->flags |= 0x80;
                break;
            case 25:
                if (kind == 23) static_cast<CtlPopup*>(cur)->current = static_cast<int16_t>(a);
                break;
            case 27:
                if (kind == 26) {
                    auto* f = static_cast<NumField*>(cur);
                    f->arrowWidth = units(a, ux);
                    f->arrowHeight = units(b, uy);
                    f->flags |= 1;
                }
                break;
            case 28:
                if (kind == 26)
                    static_cast<NumField*>(cur)->pixelsPerStep = static_cast<int16_t>(a);
                break;
            case 29:
                if (kind == 26) {
                    static_cast<NumField*>(cur)->scaleNum = static_cast<int16_t>(a);
                    static_cast<NumField*>(cur)->scaleDen = static_cast<int16_t>(b);
                }
                break;
            case 30: {
                auto slot = static_cast<int16_t>(a);
                if (kind == 8) static_cast<FrameItem*>(cur)->font = slot;
                if (kind == 9) static_cast<IconItem*>(cur)->font = slot;
                if (kind == 10) static_cast<CtlCombo*>(cur)->font = slot;
                if (kind == 12) static_cast<CtlButton*>(cur)->font = slot;
                if (kind == 23) static_cast<CtlPopup*>(cur)->font = slot;
                if (kind == 26) static_cast<NumField*>(cur)->font = slot;
                break;
            }
            case 31:
                // Clears the bit panelCreateBox sets beforehand. Without it paintBox leaves out
                // the top and bottom border and the light edge, and the box ignores SC_CLOSE.
                box->flags = static_cast<uint16_t>(box->flags & ~8);
                break;
            case 32:
                if (kind == 23)
                    ctlPopupAddValueItem(static_cast<CtlPopup*>(cur), static_cast<uint16_t>(a),
                                         static_cast<uint16_t>(b));
                break;
            case 33:
                // Like op 20, but for the height only.
                ey = static_cast<int16_t>(a - topMargin);
                break;
            case 34:
                if (kind == 10) static_cast<CtlCombo*>(cur)->visible = static_cast<uint16_t>(a);
                break;
            case 35:
                if (kind == 10) static_cast<CtlCombo*>(cur)->id = static_cast<uint16_t>(a);
                break;
            case 36:
                // The callback learns only the combo's id, so op 35 has to come before this
                // record.
                if (kind == 10 && r->fill) r->fill(static_cast<CtlCombo*>(cur)->id);
                break;
            case 37:
                if (kind == 26) {
                    auto* f = static_cast<NumField*>(cur);
                    // Stretches the field by the screen width plus `a`. With x0 = 8, a screen 1920
                    // wide, unit 8 and a = -80, x1 is 1848. The far edge follows, and so does the
                    // width of the box.
                    f->x1 = f->x0 + screenW + units(a, ux);
                    ex = static_cast<int16_t>(std::max<int32_t>(ex, f->x1));
                }
                break;
            case 38:
                if (kind == 26) {
                    // Moves the cursor by the same screen width that op 37 uses, so an item can be
                    // placed relative to a stretched field's right end.
                    cx = static_cast<int16_t>(cx + screenW + units(a, ux));
                    cy = static_cast<int16_t>(cy + units(b, uy));
                }
                break;
            default:
                break;  // 16, 39 and unknown ops do nothing
        }
    }
    // The left and top margins are repeated on the right and at the bottom.
    box->width = ex + leftMargin;
    box->height = ey + topMargin;
    return 0;
}

// The window comes first, because the script measures text on it and the controls are created for
// it. It starts at 1 by 1; the size the layout needs is left in the box for boxLayoutSize.
ControlBox* panelCreateBox(PanelEntry* entry, HWND parentWindow, PanelScript script) {
    auto* box = new (std::nothrow) ControlBox{};
    if (!box) return nullptr;
    // Set before the script runs, so that op 31 can take it away.
    box->flags = 8;
    box->closable = 1;
    box->entry = entry;
    // The window class must reserve extra bytes for at least one pointer, which the next step
    // stores at offset 0.
    box->window = CreateWindowEx(0, "BrenmoorCntlBoxClass", "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1,
                                 1, parentWindow, nullptr, GetModuleHandle(nullptr), nullptr);
    if (!box->window) {
        delete box;
        return nullptr;
    }
    // Stored before the controls are made, so that messages their child windows send during the
    // build already reach the box.
    SetWindowLongPtr(box->window, 0, reinterpret_cast<LONG_PTR>(box));
    if (panelBuildFromScript(box, script) < 0) {
        panelDestroyBox(box);
        return nullptr;
    }
    return box;
}

// Accepts null and half-built boxes, which is how panelCreateBox cleans up after a failed script.
void panelDestroyBox(ControlBox* box) {
    if (!box) return;
    frameItemsDestroy(box->frames);
    iconItemsDestroy(box->icons);
    for (CtlHead* c = box->controls; c;) {
        // Read first, because the control is gone after the call.
        CtlHead* n = c->next;
        destroyControl(c);
        c = n;
    }
    box->frames = nullptr;
    box->icons = nullptr;
    box->controls = nullptr;
    // Null here when WM_DESTROY has already arrived, for example because the parent window went
    // first.
    if (box->window) {
        // With the slot cleared, the messages DestroyWindow sends go to the default procedure and
        // not to a box whose controls are freed.
        SetWindowLongPtr(box->window, 0, 0);
        DestroyWindow(box->window);
    }
    delete box;
}

// The stored height never includes the strip, so switching flag 4 needs no new layout.
void boxLayoutSize(const ControlBox* box, int32_t* width, int32_t* height) {
    *width = box->width;
    *height = box->height + ((box->flags & 4) ? kTitleStrip : 0);
}

// The origin is moved as in paintBox, so the refresh code draws with the same coordinates in both
// cases. Give the DC back through ctlReleaseDc.
HDC ctlGetDc(const ControlBox* box) {
    HDC dc = GetDC(box->window);
    if (dc && (box->flags & 4)) SetViewportOrgEx(dc, 0, kTitleStrip, nullptr);
    return dc;
}

void ctlReleaseDc(const ControlBox* box, HDC dc) {
    ReleaseDC(box->window, dc);
}

void boxScreenToPoint(const ControlBox* box, POINT* p) {
    ScreenToClient(box->window, p);
    if (box->flags & 4) p->y -= kTitleStrip;
}

// The inverse of boxScreenToPoint, with the steps in reverse order: layout y = 5 is client row 17
// when the strip is shown.
void boxPointToScreen(const ControlBox* box, POINT* p) {
    if (box->flags & 4) p->y += kTitleStrip;
    ClientToScreen(box->window, p);
}

void boxInvalidate(const ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t s = (box->flags & 4) ? kTitleStrip : 0;
    // Layout rectangles include their right and bottom edges and a RECT does not, hence the added
    // 1: columns 10 to 20 become 10 to 21.
    RECT r = {x0, y0 + s, x1 + 1, y1 + 1 + s};
    InvalidateRect(box->window, &r, FALSE);
}

void boxMoveChild(const ControlBox* box, HWND child, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A moved viewport origin affects drawing only and not child windows, so the strip is added by
    // hand.
    int32_t s = (box->flags & 4) ? kTitleStrip : 0;
    MoveWindow(child, x, y + s, w, h, TRUE);
}

// Brings icons and controls up to date with their states; frame items are not redrawn. Does
// nothing once the window is gone.
void boxRedrawControls(ControlBox* box) {
    if (!box || !box->window) return;
    HDC dc = ctlGetDc(box);
    iconItemsRefresh(dc, box->icons);
    for (CtlHead* c = box->controls; c; c = c->next) paintControl(c, dc, 0);
    ctlReleaseDc(box, dc);
}

NumField* boxFindNumField(const ControlBox* box, HWND window) {
    for (CtlHead* c = box->controls; c; c = c->next)
        if (c->kind == 6 && static_cast<NumField*>(c)->edit == window)
            return static_cast<NumField*>(c);
    return nullptr;
}

namespace {
// The numeric fields of the box in list order.
int32_t numFields(const ControlBox* box, NumField** out, int32_t max) {
    int32_t n = 0;
    for (CtlHead* c = box->controls; c && n < max; c = c->next)
        if (c->kind == 6) out[n++] = static_cast<NumField*>(c);
    return n;
}
// Wraps around at both ends: with 3 fields, stepping back from index 0 gives (0 - 1 + 3) % 3 = 2,
// and adding n keeps the remainder from going negative. Only the first 64 fields take part, and a
// control not among them changes nothing.
void focusStep(const ControlBox* box, const CtlHead* control, int32_t step) {
    NumField* f[64];
    int32_t n = numFields(box, f, 64);
    for (int32_t i = 0; i < n; ++i)
        if (f[i] == control) {
            numFieldFocus(f[(i + step + n) % n]);
            return;
        }
}
}  // namespace

void boxFocusPrevNumField(const ControlBox* box, const CtlHead* control) {
    focusStep(box, control, -1);
}

// Next means next in the list, which is the field the script made before this one.
void boxFocusNextNumField(const ControlBox* box, const CtlHead* control) {
    focusStep(box, control, 1);
}

// Takes client coordinates, strip included. The press goes to the close box, then the icon items,
// then the controls under it; what nobody takes is left to the dock.
void cntlBoxMouseDown(ControlBox* box, int32_t x, int32_t y, uint32_t button) {
    if (box->flags & 4) {
        if (button == kMouseLeft && x > 0 && x <= 12 && y > 0 && y <= 12) {
            // The press is used up even when the box cannot be closed.
            if (!box->closable) return;
            HDC dc = GetDC(box->window);
            RECT cb = {1, 1, 12, 12};
            InvertRect(dc, &cb);
            // `shown` records whether the close box is inverted at the moment. Inverting twice
            // restores the pixels, so InvertRect may run only when the pointer crosses the edge.
            bool shown = true, over = true;
            HCURSOR was = mouseCaptureBegin(box->window, 0, 0);
            for (;;) {
                uint32_t keys = 0;
                POINT p = mouseWaitEvent(&keys, 0);
                ScreenToClient(box->window, &p);
                over = p.x > 0 && p.x <= 12 && p.y > 0 && p.y <= 12;
                if (over != shown) {
                    InvertRect(dc, &cb);
                    shown = over;
                }
                // The release ends the loop, and `over` holds where it happened: letting go
                // outside the close box cancels.
                if (!(keys & kMouseLeft)) break;
            }
            mouseCaptureEnd(was);
            if (shown) InvertRect(dc, &cb);
            ReleaseDC(box->window, dc);
            // Last on purpose: capture and DC are given back while the window is still there, and
            // the box is not touched after the call.
            if (over) dockRemoveBox(box, 0);
            return;
        }
        // A press in the strip gets a negative y, such as 5 - 12 = -7, so it misses items that lie
        // inside the layout and goes on to the dock.
        y -= kTitleStrip;
    }
    BringWindowToTop(box->window);
    if (iconItemMouse(box, box->icons, x, y, button)) return;
    // Combos and fields with a scroll bar are not offered the press here; they answer through the
    // notifications of their child windows.
    for (CtlHead* c = box->controls; c; c = c->next) {
        if (!inside(c, x, y)) continue;
        int32_t took = 0;
        if (c->kind == 4)
            took = sliderMouse(static_cast<Slider*>(c), x, y, button);
        else if (c->kind == 6)
            took = numFieldMouse(static_cast<NumField*>(c), x, y, button);
        else if (c->kind == 2 && static_cast<CtlButton*>(c)->mouse)
            took = static_cast<CtlButton*>(c)->mouse(static_cast<CtlButton*>(c), x, y, button);
        else if (c->kind == 5)
            took = ctlPopupMouse(static_cast<CtlPopup*>(c), x, y, button);
        if (took) return;
    }
    dockPanelMouse(box, button);
}

LRESULT CALLBACK cntlBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlBox* box = boxOfWindow(window);
    // Covers the messages that arrive during CreateWindowEx and DestroyWindow, when no box is
    // attached.
    if (!box) return DefWindowProc(window, message, wParam, lParam);
    // The casts keep the sign: 0xFFFF is -1, a position left of or above the window.
    const auto x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    switch (message) {
        case WM_PAINT:
            paintBox(box);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // quick clicks on a control are presses each
            cntlBoxMouseDown(box, x, y, kMouseLeft);
            return 0;
        case WM_RBUTTONDOWN:
            cntlBoxMouseDown(box, x, y, kMouseRight);
            return 0;
        case WM_MOUSEMOVE:
            helpAt(box, x, y);
            return 0;
        case WM_SETCURSOR:
            // A wait cursor goes before any other choice. Returning 1 keeps the default handling
            // from putting the class cursor back.
            if (cursorWaitHandle()) {
                cursorApply();
                return 1;
            }
            if (cursorOnSetCursor()) return 1;
            return DefWindowProc(window, message, wParam, lParam);
        case WM_COMMAND: {
            UINT code = HIWORD(wParam);
            // Only these codes are offered to the controls: 0 is a button click, 1 a changed
            // selection in a list or combo box.
            if (code == 0 || code == 1 || code == EN_KILLFOCUS || code == EN_CHANGE)
                if (notifyControls(box, message, wParam, lParam)) return 0;
            return DefWindowProc(window, message, wParam, lParam);
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_DRAWITEM:
            if (notifyControls(box, message, wParam, lParam)) return 0;
            return DefWindowProc(window, message, wParam, lParam);
        case WM_CHAR:
            // The box has no use for characters itself and passes them up to its parent.
            if (HWND parent = GetParent(window))
                return SendMessage(parent, message, wParam, lParam);
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so they are masked off before
            // comparing. The close command ends here even for a box without flag 8, which stays
            // open.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                if (box->flags & 8) dockRemoveBox(box, 0);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_DESTROY:
            // The box outlives its window here; the null tells boxRedrawControls and
            // panelDestroyBox that there is nothing left to draw on or destroy.
            box->window = nullptr;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
