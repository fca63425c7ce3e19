// The dialog manager: dialogs built from templates in the packed resource
// layout (DLGTEMPLATE, DLGITEMTEMPLATE, UTF-16 strings, dialog units of the
// template's font), modal and modeless, the default dialog procedure, and
// the keyboard interface (Tab, arrows in groups, Enter for the default
// button, Escape for Cancel, Alt + letter mnemonics).
// Holds: the dialog record is the "vlx.dlg" property of the dialog window;
// DWL_MSGRESULT, DWL_DLGPROC and DWL_USER are pointer-sized window words.
#include "platform/win32/user/control_internal.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/backend/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Reads a packed dialog template, builds the window and its controls from it, and then runs the
// dialog's messages. createFromTemplate decodes the bytes through Reader, converts dialog units to
// pixels and attaches one DialogInfo to the window, which DefDlgProc frees on WM_NCDESTROY. The
// modal entry points pass the finished window to runModal, which loops until EndDialog marks that
// record as ended or the window is gone. Both the loop and modeless callers use IsDialogMessage to
// turn keys into focus moves and WM_COMMAND messages. The record must be attached before controls
// are made and WM_INITDIALOG is sent, since those steps and the handlers look it up by window.
struct DialogInfo {
    HFONT font = nullptr;
    // True only for a font created from the template; the stock font is shared and is not deleted
    // with the dialog.
    bool ownFont = false;
    // Pixel size of the average character: 4 horizontal dialog units make baseX pixels and 8
    // vertical units make baseY pixels.
    int32_t baseX = 6, baseY = 13;
    // Set by EndDialog and polled by runModal; the window itself stays alive until the loop sees
    // it.
    bool ended = false;
    INT_PTR result = 0;
    // Control id that Enter triggers when no push button has the focus. A BS_DEFPUSHBUTTON in the
    // template or DM_SETDEFID replaces it.
    int32_t defId = IDOK;
};

DialogInfo* infoOf(HWND hwnd) {
    return static_cast<DialogInfo*>(GetProp(hwnd, "vlx.dlg"));
}

// ---- template reading, bounds checked

struct Reader {
    const uint8_t* base;
    size_t size;
    size_t at = 0;
    bool bad = false;
    uint16_t u16() {
        if (at + 2 > size) {
            bad = true;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(base[at] | (base[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t u32() {
        // The low half must be read in its own statement before the high half, because both reads
        // move the cursor.
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    // Rounds the offset from the template start, not the memory address, up to a multiple of 4: 18
    // becomes 20, and 20 stays.
    void align4() { at = (at + 3) & ~static_cast<size_t>(3); }
    // A UTF-16 string, as Windows-1252.
    std::string str() {
        std::string s;
        for (;;) {
            uint16_t c = u16();
            // Testing bad as well as the terminator ends the loop when a string runs off the end
            // of the data.
            if (bad || c == 0) break;
            s.push_back(static_cast<char>(toCp1252(c)));
        }
        return s;
    }
    // Name or ordinal: ordinal > 0 when given by number.
    std::string nameOrOrd(uint16_t* ordinal) {
        *ordinal = 0;
        if (at + 2 > size) {
            bad = true;
            return "";
        }
        // Peeks at the first word without moving the cursor, because in the plain string case that
        // word is already the first character and str() has to read it again.
        uint16_t first = static_cast<uint16_t>(base[at] | (base[at + 1] << 8));
        if (first == 0) {
            at += 2;
            return "";
        }
        if (first == 0xFFFF) {
            at += 2;
            *ordinal = u16();
            return "";
        }
        return str();
    }
    // Characters that share their code with Windows-1252 pass straight through. Others are
    // searched in the table for bytes 0x80 to 0x9F, so 0x20AC at index 0 gives 0x80 and 0x2013 at
    // index 22 gives 0x96. Anything else becomes a question mark.
    static uint8_t toCp1252(uint16_t c) {
        static const uint16_t kHigh[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<uint8_t>(c);
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
        return '?';
    }
};

// Maps the predefined class ordinals of dialog templates to class names. Null means an unknown
// ordinal: the dialog itself then falls back to #32770, while a control is skipped.
const char* atomClass(uint16_t atom) {
    switch (atom) {
        case 0x80:
            return "BUTTON";
        case 0x81:
            return "EDIT";
        case 0x82:
            return "STATIC";
        case 0x83:
            return "LISTBOX";
        case 0x84:
            return "SCROLLBAR";
        case 0x85:
            return "COMBOBOX";
        default:
            return nullptr;
    }
}

// Measures the average width over all 52 upper and lower case letters and rounds it to the nearest
// pixel: an extent of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7. Both results are at least 1,
// so scaling never collapses to zero because of the font.
void computeBaseUnits(HFONT font, int32_t* bx, int32_t* by) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ of = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SIZE sz = {0, 0};
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(dc, letters, 52, &sz);
    // The old font goes back before the DC is released, so the measured font is not left selected
    // and can be deleted later.
    SelectObject(dc, of);
    ReleaseDC(nullptr, dc);
    *bx = std::max<int32_t>(1, (sz.cx / 26 + 1) / 2);
    *by = std::max<int32_t>(1, tm.tmHeight);
}

// Computes a * b / c in 64 bits, with halves rounded away from zero for positive b and c. With a
// base of 6, 7 units give (42 + 2) / 4 = 11 pixels and -7 units give -11.
int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b + (a >= 0 ? c / 2 : -c / 2)) / c);
}

HWND firstTab(HWND dlg) {
    return GetNextDlgTabItem(dlg, nullptr, FALSE);
}

void focusControl(HWND dlg, HWND ctl) {
    if (!ctl) return;
    SetFocus(ctl);
    // Controls that report DLGC_HASSETSEL get their whole text selected, so typing after a Tab
    // replaces the old content.
    if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, -1);
    if (DialogInfo* d = infoOf(dlg)) (void)d;
}

// Returns the dialog window, or null when the template is cut short, a window can't be created, or
// the dialog is destroyed during WM_INITDIALOG. The reads below must keep the field order of the
// template, since each one moves the shared cursor.
HWND createFromTemplate(HINSTANCE inst, const uint8_t* bytes, size_t size, HWND owner, DLGPROC proc,
                        LPARAM param) {
    userInit();
    Reader r{bytes, size};
    DWORD style = r.u32();
    DWORD exStyle = r.u32();
    uint16_t count = r.u16();
    int16_t x = static_cast<int16_t>(r.u16()), y = static_cast<int16_t>(r.u16());
    int16_t cx = static_cast<int16_t>(r.u16()), cy = static_cast<int16_t>(r.u16());
    uint16_t menuOrd = 0, classOrd = 0;
    std::string menuName = r.nameOrOrd(&menuOrd);
    std::string className = r.nameOrOrd(&classOrd);
    std::string title = r.str();
    auto* info = new DialogInfo();
    // Point size and face name are present in the data only with DS_SETFONT; reading them without
    // the flag would misplace every item that follows.
    if (style & DS_SETFONT) {
        uint16_t points = r.u16();
        std::string face = r.str();
        // The negative height asks for character height rather than cell height. At 96 dots per
        // inch, 8 points become (768 + 36) / 72 = 11 pixels.
        info->font = CreateFont(-mulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                0, 0, 0, 0, face.c_str());
        info->ownFont = true;
    } else {
        info->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    // One test covers the whole header. No window exists yet, so the record and its font are
    // released by hand here.
    if (r.bad) {
        if (info->ownFont) DeleteObject(info->font);
        delete info;
        return nullptr;
    }
    computeBaseUnits(info->font, &info->baseX, &info->baseY);
    auto px = [&](int32_t v) { return mulDiv(v, info->baseX, 4); };
    auto py = [&](int32_t v) { return mulDiv(v, info->baseY, 8); };
    RECT rc = {0, 0, px(cx), py(cy)};
    // The DS_ bits share the low style word with class-specific styles and were meant for this
    // function only. WS_VISIBLE is held back so that the dialog appears once, after its controls
    // exist and WM_INITDIALOG has run.
    DWORD wstyle =
        style & ~(WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_3DLOOK |
                  DS_SETFOREGROUND | DS_NOIDLEMSG | DS_ABSALIGN | DS_SYSMODAL | DS_CONTROL |
                  DS_CENTERMOUSE | DS_FIXEDSYS | DS_NOFAILCREATE | DS_LOCALEDIT | DS_CONTEXTHELP);
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) wstyle = (wstyle & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
    // A stand-alone Window, never registered, carries just the styles and size needed to ask for
    // the border and caption measurements.
    Window probe;
    probe.style = wstyle;
    probe.exStyle = exStyle;
    probe.rect = rc;
    NcLayout nc = userNcLayout(&probe);
    // The template gives the client size, so the frame is added on top: a width of 200 units at
    // baseX 6 is 300 client pixels plus two borders.
    int32_t ww = rc.right + 2 * nc.border, wh = rc.bottom + 2 * nc.border + nc.caption;
    POINT org = {0, 0};
    // Template coordinates are relative to the owner's client area, unless DS_ABSALIGN makes them
    // screen coordinates or the dialog is a child.
    if (owner && !(style & DS_ABSALIGN) && !(wstyle & WS_CHILD)) ClientToScreen(owner, &org);
    int32_t wx = org.x + px(x), wy = org.y + py(y);
    int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (style & DS_CENTER) {
        RECT area = {0, 0, sw, sh};
        if (owner) GetWindowRect(owner, &area);
        wx = area.left + (area.right - area.left - ww) / 2;
        wy = area.top + (area.bottom - area.top - wh) / 2;
    }
    if (!(wstyle & WS_CHILD)) {
        // Keeps a top-level dialog on the screen. The inner max holds the upper limit at 0 for a
        // dialog larger than the screen, as std::clamp needs a low bound no greater than the high
        // one.
        wx = std::clamp(wx, 0, std::max(0, sw - ww));
        wy = std::clamp(wy, 0, std::max(0, sh - wh));
    }
    const char* cls =
        className.empty() ? (classOrd ? atomClass(classOrd) : "#32770") : className.c_str();
    if (!cls) cls = "#32770";
    HWND dlg = CreateWindowEx(exStyle, cls, title.c_str(), wstyle, wx, wy, ww, wh, owner, nullptr,
                              inst, nullptr);
    if (!dlg) {
        if (info->ownFont) DeleteObject(info->font);
        delete info;
        return nullptr;
    }
    Window* dw = winFromHandle(dlg);
    // A class named by the template may reserve fewer extra bytes than the DWL_ words need, so the
    // storage is grown before the first write to them.
    if (dw->extra.size() < DLGWINDOWEXTRA) dw->extra.resize(DLGWINDOWEXTRA, 0);
    // From here the window owns info. Later failures only call DestroyWindow and leave the release
    // to WM_NCDESTROY; deleting info here as well would free it twice.
    SetProp(dlg, "vlx.dlg", info);
    SetWindowLongPtr(dlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), 0);
    for (uint16_t i = 0; i < count && !r.bad; ++i) {
        // Each item starts on a 4-byte boundary, while the strings and creation data before it can
        // end on any offset.
        r.align4();
        DWORD is = r.u32();
        DWORD ix = r.u32();
        int16_t ixp = static_cast<int16_t>(r.u16()), iyp = static_cast<int16_t>(r.u16());
        int16_t icx = static_cast<int16_t>(r.u16()), icy = static_cast<int16_t>(r.u16());
        uint16_t id = r.u16();
        uint16_t cord = 0, tord = 0;
        std::string cname = r.nameOrOrd(&cord);
        std::string text = r.nameOrOrd(&tord);
        uint16_t extraBytes = r.u16();
        const void* createData = nullptr;
        if (extraBytes) {
            // The creation data is passed as a pointer into the template, so its full length is
            // checked before the cursor steps over it.
            if (r.at + extraBytes > r.size)
                r.bad = true;
            else
                createData = r.base + r.at;
            r.at += extraBytes;
        }
        if (r.bad) break;
        const char* ccls = cname.empty() ? atomClass(cord) : cname.c_str();
        // An unknown class ordinal drops this one item; the cursor is already past it, so the next
        // item still reads correctly.
        if (!ccls) continue;
        // Text given by number is turned into a string such as #101, leaving it to the control to
        // find the resource.
        if (tord) {
            char buf[16];
            snprintf(buf, sizeof buf, "#%u", tord);
            text = buf;
        }
        bool framed = strcasecmp(ccls, "EDIT") == 0 || strcasecmp(ccls, "LISTBOX") == 0;
        if (framed && (is & WS_BORDER)) {
            // The 3D look: a sunken client edge instead of a black line.
            is &= ~WS_BORDER;
            ix |= WS_EX_CLIENTEDGE;
        }
        // Items are forced to be children of the dialog whatever their template style says, with
        // their id passed in the menu parameter as Windows does for child windows.
        HWND c = CreateWindowEx(ix, ccls, text.c_str(), (is | WS_CHILD) & ~WS_POPUP, px(ixp),
                                py(iyp), px(icx), py(icy), dlg,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), inst,
                                const_cast<void*>(createData));
        if (!c) {
            // DS_NOFAILCREATE lets the dialog open without the missing control; otherwise one
            // failed control cancels the whole dialog.
            if (!(style & DS_NOFAILCREATE)) {
                DestroyWindow(dlg);
                return nullptr;
            }
            continue;
        }
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), 0);
        // If several buttons carry the default style, the last one in the template wins.
        if (strcasecmp(ccls, "BUTTON") == 0 && (is & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            info->defId = id;
    }
    if (r.bad) {
        DestroyWindow(dlg);
        return nullptr;
    }
    HWND focus = firstTab(dlg);
    // A nonzero answer asks for the default focus; zero means the procedure placed the focus
    // itself. It may also have destroyed the dialog, hence the handle check before any further
    // use.
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) &&
        winFromHandle(dlg)) {
        // Looked up again because WM_INITDIALOG may have hidden or disabled the control that was
        // first before.
        focus = firstTab(dlg);
        if (focus) focusControl(dlg, focus);
    }
    if (!winFromHandle(dlg)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

const uint8_t* templateBytes(HINSTANCE inst, LPCSTR name, size_t* size) {
    HRSRC r = FindResource(inst, name, RT_DIALOG);
    if (!r) return nullptr;
    *size = SizeofResource(inst, r);
    return static_cast<const uint8_t*>(LockResource(LoadResource(inst, r)));
}

// Runs the dialog to its end, destroys it and returns the EndDialog value. -1 means that it could
// not be created or shown, and IDCANCEL that it vanished or the program is quitting.
INT_PTR runModal(HWND dlg, HWND owner) {
    if (!dlg) return -1;
    // With no display at all nobody can see or answer the dialog: it fails
    // at once instead of waiting for input that never comes.
    if (!userDisplayAvailable()) {
        DestroyWindow(dlg);
        return -1;
    }
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    // The owner is enabled again only if it was enabled on entry. A dialog opened over an already
    // disabled window must leave that window disabled.
    bool disabled = top && IsWindowEnabled(top);
    if (disabled) EnableWindow(top, FALSE);
    ShowWindow(dlg, SW_SHOWNORMAL);
    DialogInfo* info = infoOf(dlg);
    // As with message boxes: headless, with no test acting through the idle
    // hook, nobody can answer, so the dialog is confirmed at once.
    if (info && headlessActive() && !userRunIdleHookSet()) SendMessage(dlg, WM_COMMAND, IDOK, 0);
    MSG m;
    // The handle is tested first because destroying the window frees info. If EndDialog was called
    // during WM_INITDIALOG, ended is already true and no message is read.
    while (winFromHandle(dlg) && info && !info->ended) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // WM_QUIT is posted again with its exit code so that the message loop outside this one
            // also stops.
            PostQuitMessage(static_cast<int>(m.wParam));
            info->result = IDCANCEL;
            break;
        }
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    INT_PTR result = info && winFromHandle(dlg) ? info->result : IDCANCEL;
    // The owner is enabled before the dialog is destroyed; a disabled owner could not take the
    // activation, and it might go to another window.
    if (disabled && winFromHandle(top)) EnableWindow(top, TRUE);
    if (winFromHandle(dlg)) {
        if (top && winFromHandle(top)) SetActiveWindow(top);
        DestroyWindow(dlg);
    }
    return result;
}

// Asks the control for its dialog code instead of comparing class names, so a custom class that
// answers like a push button counts as one.
bool isPushButton(HWND h) {
    return (SendMessage(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The control whose text has &letter, or null.
HWND mnemonicControl(HWND dlg, char letter) {
    Window* d = winFromHandle(dlg);
    char up = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    for (Window* c : d->children) {
        if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        const std::string& t = c->text;
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == '&') {
                // A doubled ampersand is a literal one and is stepped over whole: in "Save &&
                // &Quit" the mnemonic is Q. The first single ampersand settles the matter for this
                // control.
                if (t[i + 1] == '&') {
                    ++i;
                    continue;
                }
                if (toupper(static_cast<unsigned char>(t[i + 1])) == up) return hwndOf(c);
                break;
            }
    }
    return nullptr;
}

// Returns true when a control claims the letter, even if a label has nothing after it to focus, so
// the key counts as used.
bool runMnemonic(HWND dlg, char letter) {
    HWND c = mnemonicControl(dlg, letter);
    if (!c) return false;
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        // A label gives focus to the control after it.
        HWND next = GetWindow(c, GW_HWNDNEXT);
        while (next && (!IsWindowVisible(next) || !IsWindowEnabled(next)))
            next = GetWindow(next, GW_HWNDNEXT);
        if (next) focusControl(dlg, next);
        return true;
    }
    if (code & DLGC_BUTTON) {
        // Push buttons are clicked without moving the focus, whereas check boxes and radio buttons
        // receive it first.
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(c);
        SendMessage(c, BM_CLICK, 0, 0);
        return true;
    }
    focusControl(dlg, c);
    return true;
}

}  // namespace

bool userIsDialog(const Window* w) {
    return w && w->props.count("vlx.dlg") != 0;
}

HWND userCreateDialog(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner,
                      DLGPROC proc, LPARAM param) {
    return createFromTemplate(instance, bytes, size, owner, proc, param);
}

INT_PTR userRunModal(HWND dialog, HWND owner) {
    return runModal(dialog, owner);
}

// The dialog procedure sees each message first, and the default handling runs only when it returns
// zero. Handlers here rely on the window words and the record set up by createFromTemplate, but
// tolerate a missing procedure or record.
LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWL_DLGPROC));
    // Cleared for each message, so a procedure that returns nonzero without setting a result
    // yields 0 and not the value of an earlier message.
    SetWindowLongPtr(hwnd, DWL_MSGRESULT, 0);
    INT_PTR r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    // The procedure may have destroyed the window; w and the record are not touched after that.
    if (!winFromHandle(hwnd)) return r;
    if (r) {
        // For these messages the procedure's return value is itself the answer, such as a brush or
        // a comparison result. Others only report "handled" and put their answer in DWL_MSGRESULT.
        switch (msg) {
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_INITDIALOG:
                return r;
            default:
                return GetWindowLongPtr(hwnd, DWL_MSGRESULT);
        }
    }
    DialogInfo* info = infoOf(hwnd);
    switch (msg) {
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            // Closing acts like pressing Cancel, so a disabled Cancel button blocks it. Without
            // such a button the command is still sent, with a null control handle.
            if (!cancel || IsWindowEnabled(cancel))
                PostMessage(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND f = GetFocus();
                // Remembers the focused control on deactivation so that the next activation can
                // return to it instead of the first tab stop.
                if (f && IsChild(hwnd, f)) w->lastFocus = f;
            } else {
                HWND f = w->lastFocus && IsWindow(w->lastFocus) && IsChild(hwnd, w->lastFocus)
                             ? w->lastFocus
                             : firstTab(hwnd);
                if (f)
                    SetFocus(f);
                else
                    SetFocus(hwnd);
            }
            return 0;
        case WM_SETFOCUS: {
            HWND f = w->lastFocus && IsWindow(w->lastFocus) && IsChild(hwnd, w->lastFocus)
                         ? w->lastFocus
                         : firstTab(hwnd);
            if (f) SetFocus(f);
            return 0;
        }
        case DM_GETDEFID:
            return info ? MAKELONG(info->defId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (info) {
                HWND old = GetDlgItem(hwnd, info->defId);
                // The old default button loses its style before the id changes. Only push buttons
                // are restyled, since BM_SETSTYLE would turn a check box into another kind of
                // button.
                if (old && isPushButton(old)) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
                info->defId = static_cast<int32_t>(wParam);
                HWND now = GetDlgItem(hwnd, info->defId);
                if (now && isPushButton(now)) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            }
            return TRUE;
        case WM_NEXTDLGCTL: {
            // A nonzero low word of lParam means wParam is the control itself; otherwise wParam is
            // a direction, with nonzero meaning backwards.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
            if (target) focusControl(hwnd, target);
            return 0;
        }
        // The record lives until this last message, so handlers for earlier ones can still use it.
        // The property is removed along with it so that infoOf no longer finds the freed record.
        case WM_NCDESTROY:
            if (info) {
                if (info->ownFont) DeleteObject(info->font);
                RemoveProp(hwnd, "vlx.dlg");
                delete info;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK dialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
    if (!tmpl) return nullptr;
    // The caller's template has no stated size; reads stop at 64 KB.
    return createFromTemplate(instance, reinterpret_cast<const uint8_t*>(tmpl), 65536, owner, proc,
                              param);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    size_t size = 0;
    const uint8_t* bytes = templateBytes(instance, name, &size);
    if (!bytes) return nullptr;
    return createFromTemplate(instance, bytes, size, owner, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
    // The root window becomes the owner, even if a child was passed, so that runModal disables the
    // whole top-level window.
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dlg = CreateDialogIndirectParam(instance, tmpl, top, proc, param);
    return runModal(dlg, top);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    size_t size = 0;
    const uint8_t* bytes = templateBytes(instance, name, &size);
    if (!bytes) return -1;
    HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dlg = createFromTemplate(instance, bytes, size, top, proc, param);
    return runModal(dlg, top);
}

// Only records the result and raises the flag; runModal notices it after the current message and
// destroys the window. This makes the call usable from inside the dialog procedure, and FALSE
// means the window has no dialog record.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogInfo* info = infoOf(dialog);
    if (!info) return FALSE;
    info->ended = true;
    info->result = result;
    return TRUE;
}

// TRUE means the message was fully dealt with, including translation and dispatch, so the caller
// must not dispatch it again. Messages for windows outside the dialog return FALSE untouched.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !winFromHandle(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND ctl = msg->hwnd;
    // The target control is asked first which keys it wants; a key it claims leaves the switch and
    // is dispatched normally below.
    LRESULT code = SendMessage(ctl, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->message) {
        case WM_KEYDOWN:
            switch (msg->wParam) {
                case VK_TAB: {
                    if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) break;
                    bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    HWND next = GetNextDlgTabItem(dialog, GetFocus(), back);
                    if (next) focusControl(dialog, next);
                    return TRUE;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    // Arrows move within a group only if the control doesn't need them, as an edit
                    // field does for its caret.
                    if (code & DLGC_WANTARROWS) break;
                    HWND next = GetNextDlgGroupItem(dialog, GetFocus(),
                                                    msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                    if (next) {
                        SetFocus(next);
                        LRESULT nc = SendMessage(next, WM_GETDLGCODE, 0, 0);
                        if (nc & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    if (code & DLGC_WANTMESSAGE) break;
                    HWND f = GetFocus();
                    int32_t id;
                    HWND btn;
                    // A focused push button takes precedence over the dialog's default button.
                    if (f && IsChild(dialog, f) && isPushButton(f)) {
                        btn = f;
                        id = GetDlgCtrlID(f);
                    } else {
                        LRESULT d = SendMessage(dialog, DM_GETDEFID, 0, 0);
                        id = HIWORD(d) == DC_HASDEFID ? LOWORD(d) : IDOK;
                        btn = GetDlgItem(dialog, id);
                    }
                    // A disabled button swallows Enter without a command. With no button of that
                    // id, the command is sent anyway, so a dialog without an OK button still gets
                    // IDOK.
                    if (!btn || IsWindowEnabled(btn))
                        SendMessage(dialog, WM_COMMAND, MAKELONG(id, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(btn));
                    return TRUE;
                }
                case VK_ESCAPE: {
                    if (code & DLGC_WANTMESSAGE) break;
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    if (!cancel || IsWindowEnabled(cancel))
                        SendMessage(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                default:
                    break;
            }
            break;
        case WM_SYSCHAR:
            if (runMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
            break;
        case WM_CHAR:
            // A letter without Alt works as a mnemonic when the focused control takes no
            // characters, for instance on a check box. The test against space leaves out space and
            // control characters, which must reach the control.
            if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && msg->wParam > ' ' &&
                runMnemonic(dialog, static_cast<char>(msg->wParam)))
                return TRUE;
            break;
        default:
            break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

// Converts dialog units to pixels in place, each edge on its own. With base units 6 and 13, a
// right edge of 50 becomes 75 and a bottom edge of 14 becomes 23. Fails for windows without a
// dialog record.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    DialogInfo* info = infoOf(dialog);
    if (!info || !rect) return FALSE;
    rect->left = mulDiv(rect->left, info->baseX, 4);
    rect->right = mulDiv(rect->right, info->baseX, 4);
    rect->top = mulDiv(rect->top, info->baseY, 8);
    rect->bottom = mulDiv(rect->bottom, info->baseY, 8);
    return TRUE;
}

// Packs the system font's horizontal unit in the low word and the vertical one in the high word; a
// dialog with its own font has different units.
LONG GetDialogBaseUnits() {
    int32_t bx = 8, by = 16;
    computeBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &bx, &by);
    return MAKELONG(bx, by);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control leaves an empty string, so the caller never reads an unset buffer.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest text is -2147483648, 11 characters and the terminator, so 16 bytes suffice.
    char buf[16];
    if (isSigned)
        snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else
        snprintf(buf, sizeof buf, "%u", value);
    return SetDlgItemText(dialog, id, buf);
}

// Accepts leading blanks, a sign if isSigned, digits and trailing spaces, and nothing else. Since
// 0 is also a valid value, only translated tells failure apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char buf[64];
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (isSigned && (*p == '-' || *p == '+')) neg = *p++ == '-';
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    uint64_t v = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + static_cast<uint64_t>(*p++ - '0');
        // Checking after every digit keeps v far below the 64-bit limit however long the text is.
        // The signed limit is one above the largest positive value so that -2147483648 passes; the
        // test after the loop rejects the same number without a minus.
        if (v > (isSigned ? 0x80000000ULL : 0xFFFFFFFFULL)) return 0;  // out of range
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (isSigned && !neg && v > 0x7FFFFFFF) return 0;
    if (translated) *translated = TRUE;
    // Negative values come back in two's complement: -5 returns 0xFFFFFFFB, which the caller casts
    // to int.
    return neg ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

// Covers the ids from first to last inclusive and skips gaps. A check value outside the range
// clears every button in it.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dialog, id))
            SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

// Walks the direct children in order, wrapping at both ends, to the next visible and enabled one
// with WS_TABSTOP. Returns null if there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = winFromHandle(dialog);
    if (!d || d->children.empty()) return nullptr;
    auto& v = d->children;
    int n = static_cast<int>(v.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (hwndOf(v[static_cast<size_t>(i)]) == control) at = i;
    // A control inside a child of the dialog (the combo's edit) counts as its parent.
    if (at < 0 && control) {
        Window* c = winFromHandle(control);
        while (c && c->parent && c->parent != d) c = c->parent;
        for (int i = 0; i < n && c; ++i)
            if (v[static_cast<size_t>(i)] == c) at = i;
    }
    for (int k = 1; k <= n; ++k) {
        // Without a known start, the walk begins at the first child, or at the last when going
        // back. Otherwise the double modulo keeps the index in range: with 4 children, going back
        // from 0 gives (-1 + 4) % 4 = 3. The final step reaches the start itself, so a lone tab
        // stop returns itself.
        int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
        Window* c = v[static_cast<size_t>(i)];
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
            return hwndOf(c);
    }
    return nullptr;
}

// A group runs from a child with WS_GROUP up to, but not including, the next one. Movement wraps
// inside it and skips hidden or disabled members.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = winFromHandle(dialog);
    Window* c = winFromHandle(control);
    if (!d || !c) return nullptr;
    while (c->parent && c->parent != d) c = c->parent;
    auto& v = d->children;
    size_t at = std::find(v.begin(), v.end(), c) - v.begin();
    if (at >= v.size()) return nullptr;
    size_t start = at;
    while (start > 0 && !(v[start]->style & WS_GROUP)) --start;
    size_t end = at + 1;
    while (end < v.size() && !(v[end]->style & WS_GROUP)) ++end;
    size_t n = end - start;
    for (size_t k = 1; k < n; ++k) {
        // With a group at indexes 1 to 3, start is 1 and n is 3: forward from 3 gives 1 + (2 + 1)
        // % 3 = 1, and back from 1 gives 1 + (0 + 3 - 1) % 3 = 3. Adding n first keeps the
        // unsigned subtraction from wrapping below zero.
        size_t i = start + (previous ? (at - start + n - k) % n : (at - start + k) % n);
        Window* g = v[i];
        if ((g->style & WS_VISIBLE) && !(g->style & WS_DISABLED)) return hwndOf(g);
    }
    // With no other usable member the control passed in is returned, so the focus stays where it
    // is.
    return control;
}
