// The standard control classes and their shared helpers: registration,
// fonts, notifications and colours; buttons and static texts live here, the
// other controls in files of their own.
#include "platform/win32/user/control_internal.h"

#include <algorithm>
#include <cstring>

// Sends the parent WM_COMMAND with the control id in the low word of wParam, the notification code
// in the high word and the control's handle in lParam. Windows without WS_CHILD or without a
// parent send nothing. SendMessage returns only after the parent has handled it, and that handler
// may change or destroy the control, so callers do this last.
void ctlNotify(HWND hwnd, WORD code) {
    Window* w = winFromHandle(hwnd);
    if (!w || !(w->style & WS_CHILD) || !w->parent) return;
    SendMessage(hwndOf(w->parent), WM_COMMAND, MAKELONG(w->id, code),
                reinterpret_cast<LPARAM>(hwnd));
}

// Needs a non-null window. The result is either the font stored on the window or the shared GUI
// font, so callers select it and put the old one back but never delete it.
HFONT ctlFont(Window* w) {
    return w->font ? w->font : userGuiFont();
}

// Asks the parent first, passing the DC in wParam and the control in lParam so that it can set
// colours on dc. With no parent, or when the parent answers 0, DefWindowProc supplies the brush.
// The result can still be null, which is why painters test it before filling, and they never
// delete it.
HBRUSH ctlColors(HWND hwnd, HDC dc, UINT msg) {
    Window* w = winFromHandle(hwnd);
    HWND parent = w && w->parent ? hwndOf(w->parent) : nullptr;
    LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(hwnd))
                       : 0;
    if (!r)
        r = DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

void userRegisterControls() {
    // Set before the loop runs, so a second call, even one made during registration, returns at
    // once.
    static bool done = false;
    if (done) return;
    done = true;
    // Only the dialog class reserves extra window bytes: DLGWINDOWEXTRA is the room dialog
    // procedures need for their per-window values.
    struct C {
        const char* name;
        WNDPROC proc;
        UINT style;
        int extra;
    } kClasses[] = {
        {"BUTTON", buttonProc, CS_DBLCLKS | CS_PARENTDC, 0},
        {"STATIC", staticProc, CS_PARENTDC, 0},
        {"EDIT", editProc, CS_DBLCLKS, 0},
        {"LISTBOX", listBoxProc, CS_DBLCLKS, 0},
        {"COMBOBOX", comboProc, CS_DBLCLKS, 0},
        {"SCROLLBAR", scrollBarProc, CS_DBLCLKS, 0},
        {"#32770", dialogClassProc, CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA},
    };
    for (const C& c : kClasses) {
        WNDCLASS wc = {
            c.style, c.proc,  0,     c.extra, nullptr, nullptr, LoadCursor(nullptr, IDC_ARROW),
            nullptr, nullptr, c.name};
        if (strcmp(c.name, "EDIT") == 0) wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        // A class background may be a system colour index plus one instead of a real brush; the
        // one keeps index 0 distinct from a null brush. The other classes have no background
        // brush.
        if (strcmp(c.name, "#32770") == 0)
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        (void)RegisterClass(&wc);
        // The result of RegisterClass is ignored; looking the name up decides instead. A class is
        // marked as built in only when it can really be found.
        WNDCLASS check;
        if (GetClassInfo(nullptr, c.name, &check)) {
            extern void userMarkBuiltIn(LPCSTR);
            userMarkBuiltIn(c.name);
        }
    }
}

// ---- buttons

namespace {

// Per-button state, attached at WM_NCCREATE and reached through ctlState. check holds 0, 1 or, for
// the three-state types, 2.
struct ButtonState {
    UINT check = 0;
    // Whether the button is drawn pressed. The mouse, the space key and BM_SETSTATE all change it.
    bool pushed = false;
    // True from a mouse press until its release or the loss of capture. It stays true while the
    // pointer is dragged outside, where pushed turns false.
    bool tracking = false;
};

// The type is a number in the low style bits, not a set of flags, so it must be masked out and
// compared for equality.
UINT buttonType(const Window* w) {
    return w->style & BS_TYPEMASK;
}

// Paints the whole button from the window's style and text and its ButtonState. Handlers therefore
// only change state and invalidate; none of them draws directly.
void paintButton(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ButtonState>(hwnd);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // EndPaint is still called on this early exit, because each BeginPaint needs its partner.
    if (!dc || !s) {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT r;
    GetClientRect(hwnd, &r);
    UINT type = buttonType(w);
    bool enabled = !(w->style & WS_DISABLED);
    bool focused = GetFocus() == hwnd;
    HGDIOBJ oldFont = SelectObject(dc, ctlFont(w));
    // The owner draws everything, with the control's font already selected in dc. This branch
    // returns before ctlColors, so no WM_CTLCOLOR message is sent for an owner-drawn button.
    // Pressed, focused and disabled are combined into the item state, and the action is a full
    // redraw each time.
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di = {
            ODT_BUTTON,
            static_cast<UINT>(w->id),
            0,
            ODA_DRAWENTIRE,
            static_cast<UINT>((s->pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                              (enabled ? 0 : ODS_DISABLED)),
            hwnd,
            dc,
            r,
            0};
        SendMessage(hwndOf(w->parent), WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&di));
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return;
    }
    HBRUSH bg = ctlColors(
        hwnd, dc,
        type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it has to be compared as a whole and tested
    // first. Otherwise a centred button would match the BS_RIGHT test and align right.
    UINT align = (w->style & BS_CENTER) == BS_CENTER ? DT_CENTER
                 : (w->style & BS_RIGHT)             ? DT_RIGHT
                                                     : DT_LEFT;
    switch (type) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            // A push button's face uses the system colour, not the brush the parent returned.
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            RECT e = r;
            if (type == BS_DEFPUSHBUTTON) {
                FrameRect(dc, &e, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                // Moves the edge inside the black frame of a default button, so that the edge
                // drawn next does not cover it.
                InflateRect(&e, -1, -1);
            }
            if (s->pushed) {
                FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
            } else {
                DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
            }
            RECT t = r;
            // Shifting the caption one pixel right and down makes the button look pressed in.
            if (s->pushed) OffsetRect(&t, 1, 1);
            DrawText(dc, w->text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (focused) {
                RECT f = r;
                InflateRect(&f, -4, -4);
                DrawFocusRect(dc, &f);
            }
            break;
        }
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            if (bg) FillRect(dc, &r, bg);
            bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
            bool leftText = (w->style & BS_LEFTTEXT) != 0;
            // The box is 13 pixels square and centred vertically. In a client area 20 high, top is
            // (20 - 13) / 2 = 3, so the box spans 3 to 16. With the box on the left it spans 0 to
            // 13 across, and the text starts at 17.
            int box = 13;
            int top = r.top + (r.bottom - r.top - box) / 2;
            int bx = leftText ? r.right - box : r.left;
            RECT b = {bx, top, bx + box, top + box};
            if (radio) {
                // The sunken ring comes from three overlapping discs without outlines: a shadow
                // disc towards the top left, a highlight disc one pixel down and right, and the
                // inner face on top, which leaves only thin crescents of the first two. Only the
                // first brush replaced is kept, since that is the one to restore.
                HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
                HGDIOBJ ob = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
                Ellipse(dc, b.left, b.top, b.right - 1, b.bottom - 1);
                SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                Ellipse(dc, b.left + 1, b.top + 1, b.right, b.bottom);
                SelectObject(
                    dc, GetSysColorBrush(s->pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
                Ellipse(dc, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
                if (s->check) {
                    SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                    Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
                }
                SelectObject(dc, ob);
                SelectObject(dc, op);
            } else {
                // The third state uses the grey face, as a pressed or disabled box does; its tick
                // below is grey too, which tells it apart from a plain checked box.
                FillRect(dc, &b,
                         GetSysColorBrush(s->pushed || !enabled || s->check == 2 ? COLOR_BTNFACE
                                                                                 : COLOR_WINDOW));
                RECT e = b;
                DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
                if (s->check) {
                    HPEN pen = CreatePen(
                        PS_SOLID, 1,
                        GetSysColor(enabled && s->check == 1 ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                    HGDIOBJ op = SelectObject(dc, pen);
                    // Draws the same tick three times, each one pixel lower, for a stroke three
                    // pixels high. With the box at 0,0 the first pass goes from 3,5 to 5,7 and
                    // then up towards 10,2.
                    for (int d = 0; d < 3; ++d) {
                        MoveToEx(dc, b.left + 3, b.top + 5 + d, nullptr);
                        LineTo(dc, b.left + 5, b.top + 7 + d);
                        LineTo(dc, b.left + 10, b.top + 2 + d);
                    }
                    // The pen must be out of the DC before it is deleted, as a selected pen cannot
                    // be freed properly.
                    SelectObject(dc, op);
                    DeleteObject(pen);
                }
            }
            RECT t = r;
            if (leftText)
                t.right = b.left - 4;
            else
                t.left = b.right + 4;
            // DT_CALCRECT only measures: it shrinks calc to the size of the text and draws
            // nothing. t keeps the full area for the real drawing.
            RECT calc = t;
            DrawText(dc, w->text.c_str(), -1, &calc, DT_LEFT | DT_CALCRECT | DT_SINGLELINE);
            DrawText(dc, w->text.c_str(), -1, &t, align | DT_VCENTER | DT_SINGLELINE);
            if (focused) {
                // For a text area from 0 to 20 and text 16 high, the focus rectangle runs from 1
                // to 19, one pixel beyond the text above and below. It is then clipped to the
                // client area.
                int th = calc.bottom - calc.top;
                RECT f = {t.left - 1, t.top + (t.bottom - t.top - th) / 2 - 1,
                          t.left + (calc.right - calc.left) + 1, 0};
                f.bottom = f.top + th + 2;
                IntersectRect(&f, &f, &r);
                DrawFocusRect(dc, &f);
            }
            break;
        }
        case BS_GROUPBOX: {
            // Only the frame and its caption: the controls grouped inside
            // are siblings drawn in their own windows, and a filled
            // interior would paint over them.
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            RECT f = r;
            // The top edge runs through the middle of the caption line: with a font 16 high, the
            // frame starts 8 pixels down.
            f.top += tm.tmHeight / 2;
            DrawEdge(dc, &f, EDGE_ETCHED, BF_RECT);
            if (!w->text.empty()) {
                RECT t = {r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
                RECT calc = t;
                DrawText(dc, w->text.c_str(), -1, &calc, DT_LEFT | DT_CALCRECT | DT_SINGLELINE);
                // Clears the piece of the frame behind the caption, with two pixels to spare on
                // each side, so the line does not run through the text. The button face colour
                // stands in when there is no brush.
                RECT gap = {t.left - 2, t.top, t.left + (calc.right - calc.left) + 2, t.bottom};
                FillRect(dc, &gap, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
                DrawText(dc, w->text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
            }
            break;
        }
        default:
            if (bg) FillRect(dc, &r, bg);
            DrawText(dc, w->text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            break;
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// An auto radio button checks itself and clears the others of its group.
void checkRadioInGroup(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    // The group runs from the control with WS_GROUP at or before this one
    // up to the next WS_GROUP.
    Window* pw = w->parent;
    // Suppose the children are A (WS_GROUP), B, C and D (WS_GROUP), and C is clicked. at is 2,
    // start walks back to 0, and the loop below collects A, B and C and stops at D. If no earlier
    // child has WS_GROUP, the group starts at the first child.
    size_t at = 0;
    while (at < pw->children.size() && pw->children[at] != w) ++at;
    size_t start = at;
    while (start > 0 && !(pw->children[start]->style & WS_GROUP)) --start;
    // Handles are collected before any message goes out, because a handler could change the child
    // list during the walk. Each one is looked up again before use.
    std::vector<HWND> group;
    for (size_t k = start; k < pw->children.size(); ++k) {
        // The first member usually carries WS_GROUP itself, so only a later one ends the group.
        if (k > start && (pw->children[k]->style & WS_GROUP)) break;
        group.push_back(hwndOf(pw->children[k]));
    }
    for (HWND g : group) {
        Window* gw = winFromHandle(g);
        // A group may also hold labels, edits or other buttons; only auto radio buttons of the
        // same class are changed.
        if (!gw || gw->cls != w->cls || buttonType(gw) != BS_AUTORADIOBUTTON) continue;
        SendMessage(g, BM_SETCHECK, g == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The common end of a click by mouse, space key, BM_CLICK or arrowing onto a radio button. The
// auto types update their check first, so a parent that queries it while handling BN_CLICKED sees
// the new value. The other types only notify.
void buttonClicked(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ButtonState>(hwnd);
    if (!w || !s) return;
    switch (buttonType(w)) {
        case BS_AUTOCHECKBOX:
            SendMessage(hwnd, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
            break;
        case BS_AUTO3STATE:
            // Cycles 0, 1, 2 and back to 0.
            SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
            break;
        case BS_AUTORADIOBUTTON:
            checkRadioInGroup(hwnd);
            break;
        default:
            break;
    }
    ctlNotify(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    // Null until WM_NCCREATE has attached the state, and messages can arrive before that; hence
    // the tests of s below.
    auto* s = ctlState<ButtonState>(hwnd);
    switch (msg) {
        case WM_NCCREATE:
            ctlAttach<ButtonState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_PAINT:
            paintButton(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, leaving paintButton to do the only fill.
            return 1;
        case WM_NCHITTEST:
            // Lets the mouse through to the windows beneath, so a group box does not take clicks
            // meant for the controls it surrounds.
            if (buttonType(w) == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        case WM_GETDLGCODE:
            // The dialog manager uses these codes to move the default button and to recognise
            // radio buttons during keyboard navigation.
            switch (buttonType(w)) {
                case BS_PUSHBUTTON:
                    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_DEFPUSHBUTTON:
                    return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX:
                    return DLGC_STATIC;
                default:
                    return DLGC_BUTTON;
            }
        // The class has CS_DBLCLKS, so the second press of a quick pair arrives as
        // WM_LBUTTONDBLCLK. Treating it as a press lets fast clicking count every time.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!s || buttonType(w) == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            SetCapture(hwnd);
            s->tracking = true;
            s->pushed = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (s && s->tracking) {
                RECT r;
                GetClientRect(hwnd, &r);
                // Under capture the pointer can be left of or above the window. The coordinates
                // are signed words: -5 arrives as 65531, and the cast turns it back.
                POINT p = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                bool in = PtInRect(&r, p);
                if (in != s->pushed) {
                    s->pushed = in;
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (s && s->tracking) {
                // tracking is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that
                // handler then has nothing to cancel. click remembers whether the pointer was
                // still inside, and the click itself comes last because the parent may do anything
                // in response.
                s->tracking = false;
                bool click = s->pushed;
                s->pushed = false;
                ReleaseCapture();
                InvalidateRect(hwnd, nullptr, FALSE);
                if (click) buttonClicked(hwnd);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Capture went to another window during a press: the press is dropped without a click.
            if (s && s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
                s->tracking = false;
                s->pushed = false;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN:
            // Holding the key repeats WM_KEYDOWN, and the pushed test ignores the repeats. The
            // click waits for the release.
            if (wParam == VK_SPACE && s && !s->pushed) {
                s->pushed = true;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && s && s->pushed) {
                s->pushed = false;
                InvalidateRect(hwnd, nullptr, FALSE);
                buttonClicked(hwnd);
            }
            return 0;
        case WM_CHAR:
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);
            if (w->style & BS_NOTIFY)
                ctlNotify(hwnd, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
            // A mouse press moves the focus here before capture is taken, so the state of the left
            // button is checked as well. Without that, pressing the mouse would choose the button
            // before its release.
            if (msg == WM_SETFOCUS && buttonType(w) == BS_AUTORADIOBUTTON && s && !s->check &&
                GetCapture() != hwnd && !(GetKeyState(VK_LBUTTON) & 0x8000))
                buttonClicked(hwnd);  // arrowing onto an auto radio button chooses it
            return 0;
        case WM_ENABLE:
        case WM_SETTEXT: {
            LRESULT r = msg == WM_SETTEXT ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case BM_GETCHECK:
            return s ? static_cast<LRESULT>(s->check) : 0;
        case BM_SETCHECK:
            if (s) {
                UINT t = buttonType(w);
                UINT v = static_cast<UINT>(wParam);
                // Only three-state types can hold 2; elsewhere a larger value is stored as 1.
                if (t != BS_3STATE && t != BS_AUTO3STATE && v > 1) v = 1;
                if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return 0;
                if (s->check != v) {
                    s->check = v;
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
                // A checked radio button is a tab stop, the others are not.
                if (t == BS_AUTORADIOBUTTON || t == BS_RADIOBUTTON) {
                    if (v)
                        w->style |= WS_TABSTOP;
                    else
                        w->style &= ~WS_TABSTOP;
                }
            }
            return 0;
        case BM_GETSTATE:
            // A checked button that is pressed and has the focus gives 1 | 4 | 8 = 13.
            return s ? static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0) |
                                            (GetFocus() == hwnd ? BST_FOCUS : 0))
                     : 0;
        case BM_SETSTATE:
            if (s) {
                s->pushed = wParam != 0;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case BM_SETSTYLE:
            // Replaces the type bits alone; the remaining style bits stay as they were.
            w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case BM_CLICK:
            // Clicks at once, without showing the button pressed. A disabled button ignores it.
            if (!(w->style & WS_DISABLED)) buttonClicked(hwnd);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- static texts

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Statics attach no state object: the caption is the window text, and the icon or bitmap
    // handle is kept in a window property.
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    UINT type = w->style & SS_TYPEMASK;
    switch (msg) {
        case WM_NCHITTEST:
            // Without SS_NOTIFY the mouse passes through to the window beneath.
            if (!(w->style & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        case WM_LBUTTONDOWN:
            if (w->style & SS_NOTIFY) ctlNotify(hwnd, 0);  // STN_CLICKED
            return 0;
        case WM_LBUTTONDBLCLK:
            if (w->style & SS_NOTIFY) ctlNotify(hwnd, 1);  // STN_DBLCLK
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ERASEBKGND:
            return 1;
        case STM_SETIMAGE:
        case STM_SETICON: {
            // STM_SETICON carries its handle in wParam, STM_SETIMAGE in lParam. The previous
            // handle is returned to the sender and not destroyed here.
            HANDLE old = GetProp(hwnd, "vlx.image");
            SetProp(hwnd, "vlx.image",
                    reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(GetProp(hwnd, "vlx.image"));
        case WM_SETTEXT: {
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HGDIOBJ of = SelectObject(dc, ctlFont(w));
            HBRUSH bg = ctlColors(hwnd, dc, WM_CTLCOLORSTATIC);
            switch (type) {
                case SS_BLACKRECT:
                    FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
                    break;
                case SS_GRAYRECT:
                    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
                    break;
                case SS_WHITERECT:
                    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    break;
                case SS_BLACKFRAME:
                    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
                    break;
                case SS_GRAYFRAME:
                    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
                    break;
                case SS_WHITEFRAME:
                    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    break;
                case SS_ETCHEDFRAME:
                    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
                    break;
                case SS_OWNERDRAW: {
                    DRAWITEMSTRUCT di = {
                        ODT_STATIC, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, 0, hwnd, dc, r, 0};
                    SendMessage(hwndOf(w->parent), WM_DRAWITEM, w->id,
                                reinterpret_cast<LPARAM>(&di));
                    break;
                }
                case SS_ICON: {
                    if (bg) FillRect(dc, &r, bg);
                    HICON icon = reinterpret_cast<HICON>(GetProp(hwnd, "vlx.image"));
                    // With no image set, the caption serves as a resource name. A successful load
                    // is stored in the property, so later paints and STM_GETIMAGE find it; after a
                    // failure the next paint tries again.
                    if (!icon && !w->text.empty()) {
                        icon = LoadIcon(w->instance, w->text.c_str());
                        if (icon) SetProp(hwnd, "vlx.image", icon);
                    }
                    if (icon) DrawIcon(dc, 0, 0, icon);
                    break;
                }
                case SS_BITMAP: {
                    if (bg) FillRect(dc, &r, bg);
                    HBITMAP bm = reinterpret_cast<HBITMAP>(GetProp(hwnd, "vlx.image"));
                    if (!bm && !w->text.empty()) {
                        bm = LoadBitmap(w->instance, w->text.c_str());
                        if (bm) SetProp(hwnd, "vlx.image", bm);
                    }
                    if (bm) {
                        BITMAP info;
                        GetObject(bm, sizeof info, &info);
                        // A bitmap can only be copied from a memory DC it is selected into. It is
                        // taken out again before that DC is deleted, so it stays usable for the
                        // next paint.
                        HDC mem = CreateCompatibleDC(dc);
                        HGDIOBJ ob = SelectObject(mem, bm);
                        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
                        SelectObject(mem, ob);
                        DeleteDC(mem);
                    }
                    break;
                }
                default: {
                    if (bg) FillRect(dc, &r, bg);
                    SetBkMode(dc, TRANSPARENT);
                    // Comes after ctlColors, so grey replaces the parent's text colour when
                    // disabled; enabled text keeps what the parent set.
                    if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                    UINT f = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
                    if (type == SS_CENTER)
                        f = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
                    else if (type == SS_RIGHT)
                        f = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
                    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
                        f = DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS;
                    // Otherwise DrawText takes & as a prefix: "A&B" would show as AB with the B
                    // underlined.
                    if (w->style & SS_NOPREFIX) f |= DT_NOPREFIX;
                    // DT_VCENTER works only with DT_SINGLELINE, so word wrapping has to go.
                    if (w->style & SS_CENTERIMAGE)
                        f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
                    DrawText(dc, w->text.c_str(), -1, &r, f);
                    break;
                }
            }
            SelectObject(dc, of);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
