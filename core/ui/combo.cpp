// List combos and labelled value fields with a scroll bar: the two panel
// controls that are real child windows of their box. Both show their state
// variable and change it only through the state setter.
#include "core/ui/combo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/ui/appglobals.h"
#include "core/ui/dispres.h"
#include "core/ui/panels.h"
#include "core/ui/resource.h"
#include "core/ui/shell_internal.h"
#include "core/ui/stateset.h"

namespace {

// Longest text taken from a value field's edit window; the buffer in scrollFieldNotify adds one
// byte for the terminator.
constexpr int32_t kTextMax = 80;

// Walks to the null entry that ends the array, so a list that was only partly copied is freed
// correctly too. The count goes to 0 with it, which makes the owner-draw code skip items still in
// the window.
void freeStrings(CtlCombo* c) {
    if (c->strings)
        for (char** s = c->strings; *s; ++s) memFree(*s);
    memFree(c->strings);
    c->strings = nullptr;
    c->count = 0;
}

// The entries carry no text of their own. Each item's data is set to its index in c->strings, and
// comboNotify uses that index to find the text when WM_DRAWITEM arrives.
void addEntries(CtlCombo* c) {
    for (int32_t i = 0; i < c->count; ++i) {
        LRESULT at = SendMessage(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
        if (at >= 0) SendMessage(c->window, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
}

// Makes the child window from whatever the combo holds at that moment: id, font and strings have
// to be set before the first refresh. If creation fails the window stays null and the next refresh
// tries again.
void makeComboWindow(CtlCombo* c) {
    const int32_t h = c->y1 - c->y0;
    // A combo box's creation height includes its dropped list. With a row height of 16 and no
    // visible count given, 8 rows are assumed and the height is (8 + 1) * 16 + 4 = 148.
    const int32_t visible = c->visible ? c->visible : 8;
    c->window = CreateWindow(
        "COMBOBOX", "", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, c->x0, c->y0,
        c->x1 - c->x0, (visible + 1) * h + 4, c->box->window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->id)), appGlobals()->instance, nullptr);
    if (!c->window) return;
    SendMessage(c->window, CB_RESETCONTENT, 0, 0);
    if (HFONT f = c->font ? appGetFont(c->font) : nullptr)
        SendMessage(c->window, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
    // Item -1 is the closed selection field, four pixels taller than the list rows; item 0 sets
    // the height of the rows.
    SendMessage(c->window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h + 4);
    SendMessage(c->window, CB_SETITEMHEIGHT, 0, h);
    addEntries(c);
    // The window was created without WS_VISIBLE, so it appears only once it is filled, and it does
    // not take the activation.
    ShowWindow(c->window, SW_SHOWNOACTIVATE);
}

// Takes 32-bit input so that a step beyond the 16-bit range, such as 32767 + 1, is limited before
// it is narrowed. The maximum is tested last and wins if the limits are reversed.
int16_t clampTo(const CtlScrollField* f, int32_t v) {
    if (v < f->minimum) v = f->minimum;
    if (v > f->maximum) v = f->maximum;
    return static_cast<int16_t>(v);
}

}  // namespace

// Makes only the record; the window follows in the first comboRefresh. Kind 0 is what boxFindCombo
// checks before it casts, and shown = -1 differs from every value a refresh accepts, so the first
// one selects an entry.
CtlCombo* comboCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto* c = new (std::nothrow) CtlCombo{};
    if (!c) return nullptr;
    c->x0 = x0, c->y0 = y0, c->x1 = x1, c->y1 = y1;
    c->kind = 0;
    c->box = box;
    c->shown = -1;
    return c;
}

void comboRefresh(CtlCombo* c, HDC) {
    if (!c->window) makeComboWindow(c);
    if (!c->window) return;
    RECT r;
    GetWindowRect(c->window, &r);
    POINT p = {c->x0, c->y0};
    boxPointToScreen(c->box, &p);
    // Both positions are in screen coordinates. The child is moved only when its place in the box
    // has changed, and keeps its current size.
    if (p.x != r.left || p.y != r.top) {
        POINT q = {c->x0, c->y0};
        boxMoveChild(c->box, c->window, q.x, q.y, r.right - r.left, r.bottom - r.top);
    }
    // Read as signed: values from 0x8000 up count as negative and leave the selection as it is.
    const auto v = static_cast<int16_t>(svGet(static_cast<int16_t>(c->state)));
    if (v >= 0 && v != c->shown) {
        // The list index is the state value less firstValue: with firstValue 5, state 7 selects
        // entry 2. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not come back through
        // comboNotify.
        SendMessage(c->window, CB_SETCURSEL, static_cast<WPARAM>(v - c->firstValue), 0);
        c->shown = v;
    }
}

// The old strings are freed before the new ones are read, so the argument must not point into the
// combo's own list. A null argument gives an empty list.
void comboSetList(CtlCombo* c, const char* const* strings, int16_t firstValue) {
    freeStrings(c);
    if (c->window) SendMessage(c->window, CB_RESETCONTENT, 0, 0);
    int32_t n = 0;
    while (strings && strings[n]) ++n;
    // One zeroed entry more than there are strings: it is the end mark freeStrings needs.
    c->strings = static_cast<char**>(memCalloc(sizeof(char*) * static_cast<size_t>(n + 1)));
    if (!c->strings) return;
    for (int32_t i = 0; i < n; ++i) {
        const size_t len = strlen(strings[i]);
        c->strings[i] = static_cast<char*>(memAlloc(len + 1));
        if (!c->strings[i]) break;
        memcpy(c->strings[i], strings[i], len + 1);
        // The count grows only after a string is copied, so when memory runs out the combo keeps a
        // shorter but consistent list.
        c->count = i + 1;
    }
    c->firstValue = firstValue;
    // Without a window the strings simply wait; makeComboWindow adds them later.
    if (c->window) addEntries(c);
}

// Changes the display only, not the state variable. A later comboRefresh that finds a different
// non-negative state value selects that one instead.
void comboSetValue(CtlCombo* c, int16_t value) {
    if (c->window)
        SendMessage(c->window, CB_SETCURSEL, static_cast<WPARAM>(value - c->firstValue), 0);
    c->shown = value;
}

// Returns 1 when the message was dealt with, 0 when it belongs to another control or changes
// nothing.
int32_t comboNotify(CtlCombo* c, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (!d || d->hwndItem != c->window) return 0;
        const auto i = static_cast<int32_t>(d->itemData);
        // Item -1 means there is no entry to draw, as in an empty combo; the index test covers
        // items whose string is gone.
        if (d->itemID == static_cast<UINT>(-1) || i < 0 || i >= c->count) return 1;
        const bool sel = (d->itemState & ODS_SELECTED) != 0;
        SetBkColor(d->hDC, GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(d->hDC, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // ETO_OPAQUE fills the whole item rectangle with the background colour in the same call,
        // so no separate erase is needed.
        ExtTextOut(d->hDC, d->rcItem.left + 2, d->rcItem.top, ETO_OPAQUE, &d->rcItem, c->strings[i],
                   static_cast<UINT>(strlen(c->strings[i])), nullptr);
        return 1;
    }
    if (message != WM_COMMAND || reinterpret_cast<HWND>(lParam) != c->window || !c->window)
        return 0;
    const UINT code = HIWORD(wParam);
    if (code != CBN_SELCHANGE && code != 6) return 0;
    const LRESULT sel = SendMessage(c->window, CB_GETCURSEL, 0, 0);
    if (sel < 0 || sel >= c->count) return 0;
    // Recorded before the state is set, so a refresh that finds this value does not select it
    // again. With firstValue 5, choosing entry 2 sets the state to 7.
    c->shown = static_cast<int16_t>(c->firstValue + sel);
    stateSet(c->state, static_cast<uint16_t>(c->shown));
    return 1;
}

// The window goes first because drawing its items reads the strings.
void comboDestroy(CtlCombo* c) {
    if (!c) return;
    if (c->window) DestroyWindow(c->window);
    freeStrings(c);
    delete c;
}

// The chain mixes control kinds, so the kind test must come before the cast. A null box gives
// null.
CtlCombo* boxFindCombo(const ControlBox* box, uint16_t id) {
    for (CtlHead* h = box ? box->controls : nullptr; h; h = h->next)
        if (h->kind == 0 && static_cast<CtlCombo*>(h)->id == id) return static_cast<CtlCombo*>(h);
    return nullptr;
}

// ---- labelled value field with scroll bar ----

CtlScrollField* scrollFieldCreate(ControlBox* box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Unlike the combo, both child windows are made at once. The label and the edit window share
    // the top line, and the scroll bar takes the full width below.
    auto* f = new (std::nothrow) CtlScrollField{};
    if (!f) return nullptr;
    f->x0 = x0, f->y0 = y0, f->x1 = x1, f->y1 = y1;
    f->kind = 1;
    f->box = box;
    f->minimum = 0, f->maximum = 1;
    f->shown = -1;
    // Neither 0 nor 1, so the first refresh sees a change and enables, places and labels the
    // field.
    f->disabledShown = 0xFFFF;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The edit window gets three average characters, each with one pixel extra: for a width of 100
    // and an average of 7 that is 24 pixels, leaving 76 for the label.
    f->labelWidth = (x1 - x0) - 3 * (tm.tmAveCharWidth + 1);
    f->lineHeight = tm.tmHeight;
    f->edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_RIGHT | ES_AUTOHSCROLL,
                           x0 + f->labelWidth, y0, x1 - x0 - f->labelWidth, f->lineHeight,
                           box->window, nullptr, appGlobals()->instance, nullptr);
    f->scroll = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, x0,
                             y0 + f->lineHeight, x1 - x0, y1 - y0 - f->lineHeight, box->window,
                             nullptr, appGlobals()->instance, nullptr);
    // scrollFieldDestroy accepts a field with only one of its windows, so a half-made field is
    // cleaned up here.
    if (!f->edit || !f->scroll) {
        scrollFieldDestroy(f);
        return nullptr;
    }
    SetScrollRange(f->scroll, SB_CTL, 0, 1, FALSE);
    SetScrollPos(f->scroll, SB_CTL, 0, FALSE);
    return f;
}

// Does not touch the state variable; the next refresh limits the value it displays to the new
// range.
void scrollFieldSetRange(CtlScrollField* f, int16_t minimum, int16_t maximum) {
    f->minimum = minimum;
    f->maximum = maximum;
    if (f->scroll) SetScrollRange(f->scroll, SB_CTL, minimum, maximum, TRUE);
}

// A string id takes precedence over the label text. The colour comes from disabledShown, so
// scrollFieldRefresh updates that before calling here.
void scrollFieldPaintLabel(CtlScrollField* f, HDC dc) {
    char buf[257];
    const char* t = f->label ? f->label : "";
    if (f->labelId) {
        (void)resLoadString(f->labelId, buf, sizeof buf);
        t = buf;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, f->disabledShown == 1 ? RGB(0xAA, 0xAA, 0xAA) : RGB(0, 0, 0));
    RECT r = {f->x0, f->y0, f->x0 + f->labelWidth, f->y0 + f->lineHeight};
    DrawText(dc, t, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void scrollFieldRefresh(CtlScrollField* f, HDC dc) {
    const uint16_t disabled = svIsDisabled(static_cast<int16_t>(f->state), 0xFFFF) ? 1 : 0;
    if (disabled != f->disabledShown) {
        f->disabledShown = disabled;
        EnableWindow(f->edit, !disabled);
        EnableWindow(f->scroll, !disabled);
        boxMoveChild(f->box, f->edit, f->x0 + f->labelWidth, f->y0, f->x1 - f->x0 - f->labelWidth,
                     f->lineHeight);
        boxMoveChild(f->box, f->scroll, f->x0, f->y0 + f->lineHeight, f->x1 - f->x0,
                     f->y1 - f->y0 - f->lineHeight);
        scrollFieldPaintLabel(f, dc);
    }
    // A disabled field keeps its last number; the value is compared again once it is enabled.
    if (disabled) return;
    // Only the display is limited: a state of 120 in the range 0..100 shows 100 and the variable
    // stays 120.
    const int16_t v = clampTo(f, static_cast<int16_t>(svGet(static_cast<int16_t>(f->state))));
    if (v == f->shown) return;
    f->shown = v;
    char t[16];
    snprintf(t, sizeof t, "%d", v);
    SetWindowText(f->edit, t);
    SetScrollPos(f->scroll, SB_CTL, v, TRUE);
}

int32_t scrollFieldStep(const CtlScrollField* f, int32_t code, int32_t thumb, int32_t current) {
    switch (code) {
        case SB_LINELEFT:
            return clampTo(f, current - 1);
        case SB_LINERIGHT:
            return clampTo(f, current + 1);
        case SB_PAGELEFT:
            // A page is a tenth of the range: -10 for 0..100 here, +10 in the next case.
            return clampTo(f, current + (f->minimum - f->maximum) / 10);
        case SB_PAGERIGHT:
            return clampTo(f, current + (f->maximum - f->minimum) / 10);
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return clampTo(f, thumb);
        case SB_LEFT:
            return f->minimum;
        case SB_RIGHT:
            return f->maximum;
        default:
            return kScrollNone;
    }
}

// Turns an edited number or a scroll action into a state change. It leaves `shown` alone, so the
// next refresh sees the difference and updates both the edit window and the scroll bar.
int32_t scrollFieldNotify(CtlScrollField* f, UINT message, WPARAM wParam, LPARAM lParam) {
    int32_t v = kScrollNone;
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == f->edit &&
        HIWORD(wParam) == EN_KILLFOCUS) {
        char t[kTextMax + 1] = "";
        GetWindowText(f->edit, t, sizeof t);
        short n = 0;
        // Text that does not begin with a number falls back to the shown value, which counts as no
        // change below.
        v = sscanf(t, "%hd", &n) == 1 ? clampTo(f, n) : f->shown;
    } else if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == f->scroll) {
        // The thumb position arrives in an unsigned word; the signed cast keeps negative positions
        // of ranges below 0.
        v = scrollFieldStep(f, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)),
                            static_cast<int16_t>(svGet(static_cast<int16_t>(f->state))));
    }
    if (v == kScrollNone || v == f->shown) return 0;
    stateSet(f->state, static_cast<uint16_t>(v));
    return 1;
}

void scrollFieldDestroy(CtlScrollField* f) {
    if (!f) return;
    if (f->edit) DestroyWindow(f->edit);
    if (f->scroll) DestroyWindow(f->scroll);
    delete f;
}

// ---- list combos by control id, for other modules ----

namespace {
// Ids outside 16 bits are refused, since the cast would otherwise turn 65537 into 1. The first
// match in table order wins.
CtlCombo* findOpenCombo(int32_t id) {
    if (id < 0 || id > 0xFFFF) return nullptr;
    PanelEntry* t = panelTable();
    for (int32_t i = 0; i < kPanelRows; ++i)
        if (CtlCombo* c = boxFindCombo(t[i].box, static_cast<uint16_t>(id))) return c;
    return nullptr;
}
}  // namespace

// The new list starts at value 0, so state values and list positions coincide. Returns -1 when no
// panel has the combo.
int32_t uiPanelCallControl(int32_t controlId, void* a, void*) {
    CtlCombo* c = findOpenCombo(controlId);
    if (!c) return -1;
    comboSetList(c, static_cast<const char* const*>(a), 0);
    return 0;
}

// `message` is the state value to show, not a window message.
int32_t uiPanelSendControlMessage(int32_t controlId, int32_t message) {
    CtlCombo* c = findOpenCombo(controlId);
    if (!c) return -1;
    comboSetValue(c, static_cast<int16_t>(message));
    return 0;
}
