// MessageBox: a dialog built in memory with the text, one of the four
// icons and the buttons of the style; the default button is the first
// unless MB_DEFBUTTON2/3. The most recent boxes are recorded, and tests can
// answer boxes ahead (headless.h).
#include "platform/win32/user/control_internal.h"
#include "platform/win32/user/dlgbuild.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

namespace {

// Answers are used first in, first out. MessageBox takes one for each box before it looks at the
// back end, and returns it without checking that the box has such a button.
std::deque<int32_t> gAnswers;
// The kept boxes, the oldest first; gDropped older ones are no longer kept.
std::deque<HeadlessMessageBox> gShown;
size_t gDropped = 0;

// The record of box number index, if still kept.
HeadlessMessageBox* shownAt(size_t index) {
    // With gDropped at 3 and two boxes kept, numbers 3 and 4 are valid and number 4 is gShown[1].
    // The first test guards the subtraction, which would wrap around in size_t.
    if (index < gDropped || index - gDropped >= gShown.size()) return nullptr;
    return &gShown[index - gDropped];
}

// Records a new box and gives its number.
size_t recordBox(std::string text, std::string caption, UINT type) {
    // The oldest box goes before the new one is added, so the deque stays within the limit. That
    // limit must be at least 1, or pop_front would run on an empty deque. Counting each drop keeps
    // the numbers of the remaining boxes unchanged.
    if (gShown.size() >= kHeadlessKeptMessageBoxes) {
        gShown.pop_front();
        ++gDropped;
    }
    gShown.push_back({std::move(text), std::move(caption), type, 0});
    return gDropped + gShown.size() - 1;
}

// Only the first n entries count; the rest are 0 and nullptr. Their order is the order on screen,
// left to right, and the one the default button is counted in.
struct Buttons {
    int n;
    int ids[3];
    const char* texts[3];
};

// A type not listed gets the single OK button, as MB_OK does, so n is at least 1 and ids[n - 1]
// can be read.
Buttons buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {2, {IDOK, IDCANCEL, 0}, {"OK", "Cancel", nullptr}};
        case MB_ABORTRETRYIGNORE:
            return {3, {IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}};
        case MB_YESNOCANCEL:
            return {3, {IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}};
        case MB_YESNO:
            return {2, {IDYES, IDNO, 0}, {"&Yes", "&No", nullptr}};
        case MB_RETRYCANCEL:
            return {2, {IDRETRY, IDCANCEL, 0}, {"&Retry", "Cancel", nullptr}};
        default:
            return {1, {IDOK, 0, 0}, {"OK", nullptr, nullptr}};
    }
}

// Id of the text control. boxProc ignores commands that carry it, so it must differ from the
// button ids.
constexpr int kTextId = 0xFFFF;

// Expects the style already masked with MB_ICONMASK. Zero draws nothing, and a value other than
// hand, exclamation or question gets the blue disc with "i".
void drawIcon(HDC dc, UINT icon, int x, int y) {
    if (!icon) return;
    COLORREF fill = icon == MB_ICONHAND          ? RGB(255, 0, 0)
                    : icon == MB_ICONEXCLAMATION ? RGB(255, 255, 0)
                    : icon == MB_ICONQUESTION    ? RGB(255, 255, 255)
                                                 : RGB(0, 0, 255);
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, b);
    HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (icon == MB_ICONEXCLAMATION) {
        POINT tri[3] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, x, y, x + 32, y + 32);
    }
    // The old pen and brush go back first, because a GDI object must not be deleted while it is
    // selected into a DC.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(b);
    HFONT f = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ of = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(
        dc, icon == MB_ICONHAND || icon == MB_ICONASTERISK ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const char* glyph = icon == MB_ICONHAND          ? "X"
                        : icon == MB_ICONQUESTION    ? "?"
                        : icon == MB_ICONEXCLAMATION ? "!"
                                                     : "i";
    // The triangle is widest at its base, so its glyph is centred lower: with y at 12 the
    // rectangle runs from 18 to 44 and its middle is 31 instead of 28.
    RECT r = {x, y + (icon == MB_ICONEXCLAMATION ? 6 : 0), x + 32, y + 32};
    DrawText(dc, glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, of);
    DeleteObject(f);
}

// Lives on MessageBox's stack and is read only in WM_INITDIALOG, which copies the type into
// DWL_USER for the later messages.
struct BoxParams {
    UINT type;
    int defId;
};

INT_PTR CALLBACK boxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            auto* p = reinterpret_cast<BoxParams*>(lParam);
            SetWindowLongPtr(dlg, DWL_USER, static_cast<LONG_PTR>(p->type));
            SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(p->defId), 0);
            if (HWND d = GetDlgItem(dlg, p->defId)) SetFocus(d);
            // FALSE tells the dialog manager that the focus is already set; TRUE would let it
            // choose a control itself and undo the SetFocus on the default button.
            return FALSE;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(dlg, &ps);
            drawIcon(dc, static_cast<UINT>(GetWindowLongPtr(dlg, DWL_USER)) & MB_ICONMASK, 12, 12);
            EndPaint(dlg, &ps);
            return TRUE;
        }
        case WM_COMMAND:
            // BN_CLICKED is 0, so the IDCANCEL command that Escape produces passes this test just
            // as a real click does.
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != kTextId) {
                UINT type = static_cast<UINT>(GetWindowLongPtr(dlg, DWL_USER));
                int id = LOWORD(wParam);
                // Escape and the close box mean Cancel only where there is one.
                if (id == IDCANCEL) {
                    Buttons b = buttonsOf(type);
                    bool has = false;
                    for (int i = 0; i < b.n; ++i) has = has || b.ids[i] == IDCANCEL;
                    if (!has) {
                        // An OK box closed with Escape returns IDOK. A Yes/No box has no single
                        // meaning for it, so the command is swallowed and the box stays open.
                        if (b.n == 1)
                            id = b.ids[0];
                        else
                            return TRUE;
                    }
                }
                EndDialog(dlg, id);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void headlessQueueMessageBoxAnswer(int32_t answer) {
    gAnswers.push_back(answer);
}
size_t headlessMessageBoxCount() {
    // Counts the dropped boxes too, so the newest box has the number count - 1.
    return gDropped + gShown.size();
}
const HeadlessMessageBox* headlessMessageBoxAt(size_t index) {
    // Null for a number not kept. The pointer holds only until that box is dropped or the list is
    // cleared.
    return shownAt(index);
}
void headlessClearMessageBoxes() {
    // Numbering starts again at 0, and answers not yet used go too, so they cannot reach later
    // boxes.
    gShown.clear();
    gDropped = 0;
    gAnswers.clear();
}
bool headlessActive() {
    return backendCurrent() == backendHeadless();
}

// The box is recorded first, so even one that is never displayed can be inspected. Then the
// cheapest source of a result wins: a queued answer, the default button when headless without an
// idle hook, 0 without a display, and only then a real modal dialog.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    userInit();
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    Buttons b = buttonsOf(type);
    // MB_DEFBUTTON2 is 0x100 and gives index 1. The clamp keeps the index inside the box:
    // MB_DEFBUTTON3 with MB_YESNO gives 1, the No button.
    int defIndex = std::min(b.n - 1, static_cast<int>((type & MB_DEFMASK) >> 8));
    int defId = b.ids[defIndex];
    size_t slot = recordBox(t, c, type);
    if (!gAnswers.empty()) {
        int32_t answer = gAnswers.front();
        gAnswers.pop_front();
        shownAt(slot)->result = answer;
        return answer;
    }
    if (headlessActive() && !userRunIdleHookSet()) {
        shownAt(slot)->result = defId;
        return defId;
    }
    // No display to show it on: the box fails (0) rather than wait forever.
    if (!userDisplayAvailable()) {
        shownAt(slot)->result = 0;
        return 0;
    }
    // Measure the text in the box's font to size the box (dialog units).
    HFONT font =
        CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HDC dc = GetDC(nullptr);
    HGDIOBJ of = SelectObject(dc, font);
    SIZE letters;
    GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // bx is the average letter width, rounded, and by the font height; four horizontal or eight
    // vertical dialog units span one of them. The lower bound of 1 protects the divisions below.
    // The face must match the one given to dlgBuildBegin, or the units would not fit the text.
    int bx = std::max<int>(1, (letters.cx / 26 + 1) / 2), by = std::max<int>(1, tm.tmHeight);
    RECT tr = {0, 0, GetSystemMetrics(SM_CXSCREEN) * 5 / 8, 0};
    DrawText(dc, t.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, of);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    bool icon = (type & MB_ICONMASK) != 0;
    int textX = icon ? 34 : 8;
    // Both divisions round up so that the last word or line is not cut off: 100 pixels with bx 6
    // give 67 units, plus 2 spare.
    int textW = (tr.right * 4 + bx - 1) / bx + 2,
        textH = std::max(12, (tr.bottom * 8 + by - 1) / by);
    int buttonsW = b.n * 50 + (b.n - 1) * 6;
    int cx = std::max(textX + textW + 8, buttonsW + 16);
    // Text lower than the icon is centred beside it: a height of 12 starts at 12, not 8.
    int textY = 8 + (icon && textH < 20 ? (20 - textH) / 2 : 0);
    int by0 = std::max(textY + textH, icon ? 28 : 0) + 8;
    int cy = by0 + 14 + 7;
    DlgBuilder db;
    dlgBuildBegin(&db, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                  (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0, 0, 0, static_cast<int16_t>(cx),
                  static_cast<int16_t>(cy), c.c_str(), 8, "MS Sans Serif");
    dlgBuildItem(&db, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, static_cast<int16_t>(textX),
                 static_cast<int16_t>(textY), static_cast<int16_t>(textW),
                 static_cast<int16_t>(textH), kTextId, 0x82, nullptr, t.c_str());
    // Three buttons take 162 units; in a box 178 wide they start at 8, 64 and 120, which leaves 8
    // at the right.
    int x = (cx - buttonsW) / 2;
    for (int i = 0; i < b.n; ++i) {
        DWORD s = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        dlgBuildItem(&db, s, 0, static_cast<int16_t>(x + i * 56), static_cast<int16_t>(by0), 50, 14,
                     static_cast<uint16_t>(b.ids[i]), 0x80, nullptr, b.texts[i]);
    }
    BoxParams p = {type, defId};
    // The call is modal, so the template bytes and p on this stack outlive the dialog.
    INT_PTR r = DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(db.bytes.data()),
                                       owner, boxProc, reinterpret_cast<LPARAM>(&p));
    int result = r <= 0 ? 0 : static_cast<int>(r);
    // Boxes shown meanwhile (or a clear) may have let this one go.
    if (HeadlessMessageBox* shown = shownAt(slot)) shown->result = result;
    return result;
}
