// Option dialogs bound to state variables, and the key-capture window.
//
// None of the dialogs has code of its own: a binding table per dialog ties
// control ids to (state, mask) pairs, and one dialog procedure fills the
// controls from the state store and writes them back through the state
// setter. Live bindings apply at once (and the live controls are filled
// again); OK applies the others; Cancel leaves them as they were.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/optdlg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/arrayutil.h"
#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/appglobals.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/viewframe.h"

namespace {

enum BindKind : uint8_t { kCheck = 0, kText = 1, kInt = 2, kCombo = 3 };
// kRange is read by fieldInt alone, and kToggle by the live check box case of liveCommand alone.
// B() leaves minimum and maximum at 0, so a row that sets kRange through B() would accept nothing
// but 0.
enum BindFlag : uint8_t { kRange = 1, kLive = 2, kToggle = 8 };
// Text, integer and combo rows own the whole 16-bit state. Their mask plays no part in reading or
// writing the value, but fillOne still passes it to svIsDisabled.
constexpr uint16_t kWhole = 0xFFFF;
// A text field holds at most this many characters.
constexpr int32_t kTextMax = 80;

struct DialogBinding {
    int16_t control;  // 0 ends a table
    uint16_t state;
    uint16_t mask;
    uint8_t kind;
    uint8_t flags;
    int16_t minimum, maximum;
    const char* const* items;  // combo boxes; ended by null
};

// The state holds the position in this list, so Inches is stored as 5. Inserting or reordering
// names changes the meaning of values already stored; new ones go just before the null.
const char* const kUnits[] = {"Screen Fit", "Millimeters", "Centimeters", "Meters",
                              "Kilometers", "Inches",      "Feet",        "Yards",
                              "Miles",      "Points",      "(None)",      nullptr};

constexpr DialogBinding B(int16_t c, uint16_t s, uint16_t m, uint8_t k, uint8_t f = 0,
                          const char* const* items = nullptr) {
    return {c, s, m, k, f, 0, 0, items};
}

// Every row is live, so applyAll skips them all and OK has nothing left to write. The check rows
// lack kToggle: a click on 220 hands stateSet the bare mask 0x1000, not the old bits of state 14
// merged with it.
const DialogBinding kKeyDlg[] = {
    B(202, 15, kWhole, kText, kLive),
    B(205, 17, kWhole, kText, kLive),
    B(209, 18, kWhole, kText, kLive),
    B(218, 19, kWhole, kText, kLive),
    B(206, 14, 0x1, kCheck, kLive),
    B(220, 14, 0x1000, kCheck, kLive),
    B(230, 14, 0x2000, kCheck, kLive),
    B(207, 14, 0x2, kCheck, kLive),
    B(211, 14, 0x20, kCheck, kLive),
    B(215, 14, 0x200, kCheck, kLive),
    {},
};
// Controls 101 and 102 are bound here, which stops optDlgProc from taking their commands as OK and
// Cancel.
const DialogBinding kDxfDlg[] = {
    B(101, 127, 0x1, kCheck),
    B(102, 128, kWhole, kText),
    B(104, 129, kWhole, kInt),
    B(106, 127, 0x2, kCheck),
    B(108, 127, 0x8, kCheck),
    B(110, 127, 0x10, kCheck),
    B(703, 127, 0x20, kCheck),
    B(112, 126, kWhole, kText),
    B(701, 130, kWhole, kCombo, 0, kUnits),
    {},
};
const DialogBinding kPsDlg[] = {
    B(102, 131, 0x1, kCheck),
    B(103, 131, 0x2, kCheck),
    B(104, 131, 0x4, kCheck),
    B(107, 132, 0x1, kCheck),
    B(108, 132, 0x2, kCheck),
    B(109, 132, 0x4, kCheck),
    B(110, 132, 0x8, kCheck),
    B(112, 133, kWhole, kText),
    B(114, 134, kWhole, kText),
    B(115, 135, 0x1, kCheck),
    B(116, 135, 0x2, kCheck),
    B(118, 135, 0x8, kCheck),
    B(117, 136, kWhole, kCombo, 0, kUnits),
    {},
};
const DialogBinding kTimDlg[] = {
    B(101, 139, 0x4, kCheck),
    B(102, 139, 0x8, kCheck),
    B(103, 139, 0x10, kCheck),
    B(104, 140, 0x1, kCheck),
    {},
};
const DialogBinding kRsdDlg[] = {
    B(101, 137, 0x1, kCheck),
    B(102, 137, 0x2, kCheck),
    B(107, 137, 0x10, kCheck),
    B(103, 137, 0x4, kCheck),
    B(104, 137, 0x8, kCheck),
    B(105, 138, kWhole, kInt),
    {},
};
const DialogBinding kObjImpDlg[] = {
    B(601, 143, 0x1, kCheck),
    B(603, 143, 0x2, kCheck),
    B(602, 144, kWhole, kCombo, 0, kUnits),
    {},
};
// The bits 0x1 and 0x2 of state 443 are also bound in kRenderFile (901 and 904), and bit 0x200 of
// state 446 is shared with kJpegDlg and kBmpDlg, so a change made in one dialog shows in the
// others.
const DialogBinding kTargaDlg[] = {
    B(201, 443, 0x1, kCheck),
    B(202, 443, 0x2, kCheck),
    B(204, 147, 0x1, kCheck),
    B(205, 446, 0x200, kCheck),
    {},
};
const DialogBinding kJpegDlg[] = {B(101, 145, kWhole, kInt), B(104, 446, 0x200, kCheck), {}};
const DialogBinding kFlicDlg[] = {
    B(302, 146, 0x1, kCheck),
    B(303, 146, 0x2, kCheck),
    B(304, 146, 0x4, kCheck),
    B(301, 146, 0x8, kCheck),
    {},
};
const DialogBinding kBmpDlg[] = {B(401, 446, 0x200, kCheck), {}};
// This is another bit of the state 127 used by kDxfDlg. The two dialogs keep out of each other's
// way because applyOne changes only the bits in a row's mask.
const DialogBinding kDxfExpDlg[] = {B(702, 127, 0x40, kCheck), {}};
const DialogBinding kVrmlExpDlg[] = {
    B(101, 495, 0x1, kCheck),   B(112, 495, 0x2, kCheck),
    B(118, 495, 0x4, kCheck),   B(116, 495, 0x8, kCheck),
    B(117, 495, 0x10, kCheck),  B(119, 495, 0x40, kCheck),
    B(115, 495, 0x20, kCheck),  B(120, 495, 0x80, kCheck),
    B(121, 495, 0x100, kCheck), B(106, 496, kWhole, kText),
    B(103, 497, kWhole, kText), B(108, 498, kWhole, kText),
    B(110, 499, kWhole, kText), {},
};
const DialogBinding kUrlDlg[] = {B(101, 508, kWhole, kText), B(102, 552, kWhole, kText), {}};
const DialogBinding kDxExpDlg[] = {B(601, 673, 0x1, kCheck), {}};

const char* const kSizes[] = {"320x240", nullptr};
const char* const kFields[] = {"None", "Even-Odd", "Odd-Even", nullptr};
// The bindings of the render-to-file save dialogs.
const DialogBinding kRenderFile[] = {
    B(112, 438, 0x1, kCheck),
    B(118, 448, kWhole, kText),
    B(121, 438, 0x20, kCheck),
    B(154, 458, kWhole, kCombo, 0, kSizes),
    B(146, 423, kWhole, kCombo, 0, kFields),
    B(113, 438, 0x2, kCheck),
    B(114, 439, kWhole, kInt),
    B(116, 440, kWhole, kInt),
    B(122, 441, 0x1, kCheck),
    B(124, 441, 0x2, kCheck),
    B(125, 441, 0x4, kCheck),
    B(126, 441, 0x8, kCheck),
    B(123, 449, 0x1, kCheck),
    B(131, 449, 0x2, kCheck),
    B(127, 449, 0x4, kCheck),
    B(133, 452, kWhole, kText),
    B(128, 450, kWhole, kInt),
    B(130, 451, kWhole, kInt),
    B(136, 442, 0x1, kCheck),
    B(137, 442, 0x2, kCheck),
    B(138, 442, 0x4, kCheck),
    B(139, 442, 0x8, kCheck),
    B(140, 442, 0x10, kCheck),
    B(150, 445, kWhole, kText),
    B(901, 443, 0x1, kCheck),
    B(904, 443, 0x2, kCheck),
    B(204, 443, 0x4, kCheck),
    B(203, 443, 0x8, kCheck),
    B(201, 443, 0x10, kCheck),
    B(119, 430, 0x1, kCheck),
    B(134, 430, 0x2, kCheck),
    B(141, 430, 0x4, kCheck),
    B(148, 430, 0x8, kCheck),
    B(147, 430, 0x10, kCheck),
    B(142, 431, kWhole, kText),
    B(302, 432, kWhole, kInt),
    B(219, 444, 0x1, kCheck),
    B(221, 444, 0x2, kCheck),
    B(151, 456, kWhole, kInt),
    B(153, 457, kWhole, kText),
    {},
};
// 40 bindings and the terminator. A row added or removed above must change this number too.
static_assert(sizeof kRenderFile / sizeof kRenderFile[0] == 41);

struct RenderFileRow {
    uint16_t command;
    const char* templateName;
    uint16_t filterId;
};
// The four templates share the one table kRenderFile. A template may leave out bound controls,
// since fillOne and applyAll skip an id that GetDlgItem can't find.
const RenderFileRow kRenderFiles[] = {
    {1126, "rfiledlg", 9503},
    {1127, "vxserfiledlg", 9503},
    {1133, "psxrfiledlg", 9503},
    {1140, "demorfiledlg", 9501},
};

// The save dialog's remembered file type and extension.
DWORD gFilterIndex = 1;
// Held without the dot, as lpstrDefExt wants it, and exactly three characters plus the null.
char gExtension[4] = "tga";

struct DialogRow {
    uint16_t command;
    const char* templateName;
    const DialogBinding* bindings;
};

const DialogRow kDialogs[] = {
    {1122, "keydlg", kKeyDlg},       {1128, "dxfdlg", kDxfDlg},
    {1130, "psdlg", kPsDlg},         {1131, "timdlg", kTimDlg},
    {1132, "rsddlg", kRsdDlg},       {1135, "objimpdlg", kObjImpDlg},
    {1136, "targadlg", kTargaDlg},   {1137, "jpegdlg", kJpegDlg},
    {1138, "flicdlg", kFlicDlg},     {1139, "bmpdlg", kBmpDlg},
    {1141, "dxfexpdlg", kDxfExpDlg}, {1142, "vrmlexpdlg", kVrmlExpDlg},
    {1143, "urldlg", kUrlDlg},       {1144, "dxexpdlg", kDxExpDlg},
};

// The binding table of the dialog that is open.
const DialogBinding* gOpen = nullptr;

uint16_t sv(uint16_t s) {
    return svGet(static_cast<int16_t>(s));
}

// Loads one control from its state. A disabled state only greys the control and leaves its content
// alone; applyAll later passes over greyed controls, so that content is not written back.
void fillOne(HWND dlg, const DialogBinding& b) {
    HWND c = GetDlgItem(dlg, b.control);
    if (!c) return;
    if (svIsDisabled(static_cast<int16_t>(b.state), b.mask)) {
        EnableWindow(c, FALSE);
        return;
    }
    EnableWindow(c, TRUE);
    switch (b.kind) {
        case kCheck:
            // With a mask of several bits, one set bit is enough to show the box checked.
            CheckDlgButton(dlg, b.control, (sv(b.state) & b.mask) ? BST_CHECKED : BST_UNCHECKED);
            return;
        case kText: {
            // A text state holds an atom number, not the text itself. An atom without a string
            // shows as an empty field.
            const char* t = atomGetString(sv(b.state));
            SetDlgItemText(dlg, b.control, t ? t : "");
            return;
        }
        case kInt: {
            char t[16];
            // The state is shown as signed, though fieldInt accepts values up to 65535: a typed
            // 40000 is stored as 40000 and shows as -25536 the next time.
            snprintf(t, sizeof t, "%d", static_cast<int16_t>(sv(b.state)));
            SetDlgItemText(dlg, b.control, t);
            return;
        }
        case kCombo:
            // fill can run more than once for the same dialog, so the items are added only while
            // the list is empty; otherwise each refill would append them again.
            if (SendMessage(c, CB_GETCOUNT, 0, 0) <= 0 && b.items)
                for (const char* const* i = b.items; *i; ++i)
                    SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*i));
            // A state beyond the last item leaves the combo without a selection. applyOne then
            // gets -1 from CB_GETCURSEL and keeps the state as it is.
            SendMessage(c, CB_SETCURSEL, sv(b.state), 0);
            return;
        default:
            return;
    }
}

// Walks the open dialog's table up to the row with control 0. With liveOnly set, the other
// controls are left alone, because reloading them would throw away edits that wait for OK.
void fill(HWND dlg, bool liveOnly) {
    for (const DialogBinding* b = gOpen; b && b->control; ++b)
        if (!liveOnly || (b->flags & kLive)) fillOne(dlg, *b);
}

// The text of a field, cut to kTextMax characters.
void fieldText(HWND dlg, int16_t control, char (&out)[kTextMax + 1]) {
    // Keeps the result a valid empty string even if the control is missing and the call writes
    // nothing.
    out[0] = 0;
    GetDlgItemText(dlg, control, out, kTextMax + 1);
    out[kTextMax] = 0;
}

// The integer in a field, when it holds one whole number (in range with
// flag 1); false otherwise.
bool fieldInt(HWND dlg, const DialogBinding& b, int32_t* v) {
    char t[kTextMax + 1];
    fieldText(dlg, b.control, t);
    char* end = nullptr;
    long n = strtol(t, &end, 10);
    // No digits at all, as in an empty field, counts as no number rather than as 0.
    if (end == t) return false;
    while (*end == ' ') ++end;
    // After trailing spaces the text must end, so "12 " passes while "12a" and "3.5" fail. The
    // limits admit both the signed and the unsigned reading of a 16-bit state; a number too long
    // for strtol comes back as its extreme value and fails here or is caught by the same limits.
    if (*end || n < -32768 || n > 65535) return false;
    if ((b.flags & kRange) && (n < b.minimum || n > b.maximum)) return false;
    *v = static_cast<int32_t>(n);
    return true;
}

// The reverse of fillOne: reads one control and hands its value to stateSet. It serves applyAll
// for the rows that wait for OK and liveCommand for live text and combo rows.
void applyOne(HWND dlg, const DialogBinding& b) {
    switch (b.kind) {
        case kCheck: {
            // Only the bits of the mask change. With state 127 at 0x41, unchecking the row with
            // mask 0x1 leaves 0x40. The state is read afresh for each row, so several boxes on one
            // state add up as applyAll moves down the table.
            const uint16_t v = IsDlgButtonChecked(dlg, b.control) == BST_CHECKED
                                   ? static_cast<uint16_t>(sv(b.state) | b.mask)
                                   : static_cast<uint16_t>(sv(b.state) & ~b.mask);
            stateSet(b.state, v);
            return;
        }
        case kText: {
            char t[kTextMax + 1];
            fieldText(dlg, b.control, t);
            stateSet(b.state, atomIntern(t));
            return;
        }
        case kInt: {
            int32_t v = 0;
            // Text that is not an acceptable number is dropped silently and the old state stays;
            // only the live path in liveCommand beeps.
            if (fieldInt(dlg, b, &v)) stateSet(b.state, static_cast<uint16_t>(v));
            return;
        }
        case kCombo: {
            LRESULT sel = SendDlgItemMessage(dlg, b.control, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL answers -1 when nothing is selected, which must not be stored as
            // 0xFFFF.
            if (sel >= 0) stateSet(b.state, static_cast<uint16_t>(sel));
            return;
        }
        default:
            return;
    }
}

void applyAll(HWND dlg) {
    for (const DialogBinding* b = gOpen; b && b->control; ++b) {
        if (b->flags & kLive) continue;
        HWND c = GetDlgItem(dlg, b->control);
        // fillOne did not load a disabled control from its state, so writing it back would replace
        // the state with whatever the control happens to hold.
        if (!c || !IsWindowEnabled(c)) continue;
        applyOne(dlg, *b);
    }
}

// A command of a live control; true when it changed a state.
bool liveCommand(HWND dlg, int16_t control, uint16_t code) {
    // The caller refills the live controls on true, since one state change can affect what the
    // other rows show or whether they are enabled. The search stops at the first live row for the
    // control, even if the notification code is not the one that row waits for.
    for (const DialogBinding* b = gOpen; b && b->control; ++b) {
        if (b->control != control || !(b->flags & kLive)) continue;
        switch (b->kind) {
            case kCheck:
                if (code != BN_CLICKED) return false;
                // With kToggle the click flips the mask's bits in the stored state and ignores
                // what the button shows. Without it the mask itself becomes the value passed on,
                // as for one choice out of a group.
                stateSet(b->state, (b->flags & kToggle)
                                       ? static_cast<uint16_t>(sv(b->state) ^ b->mask)
                                       : b->mask);
                return true;
            case kText:
                // Applied when the field loses the focus, not at each keystroke, so that
                // half-typed text never reaches the state.
                if (code != EN_KILLFOCUS) return false;
                applyOne(dlg, *b);
                return true;
            case kInt: {
                if (code != EN_KILLFOCUS) return false;
                int32_t v = 0;
                if (!fieldInt(dlg, *b, &v)) {
                    MessageBeep(0);
                    return false;
                }
                stateSet(b->state, static_cast<uint16_t>(v));
                return true;
            }
            case kCombo:
                if (code != CBN_SELCHANGE) return false;
                applyOne(dlg, *b);
                return true;
            default:
                return false;
        }
    }
    return false;
}

// Lets optDlgProc tell a bound control 101 or 102 from a closing button. In kUrlDlg both are text
// fields, and without this test any notification from them, even one sent while typing, would end
// the dialog.
bool isBound(int16_t control) {
    for (const DialogBinding* b = gOpen; b && b->control; ++b)
        if (b->control == control) return true;
    return false;
}

// The key-capture window's record, in its window words.
struct KeyCapture {
    // Borrowed from the caller of keyCaptureRun, and so must stay valid until that call returns.
    const char* prompt;
    int32_t result;  // -1 while it runs
};

// The frame-rate choices carry the rates of the video standard (state 49).
void labelFrameRates(HWND dlg) {
    // 1 gives 25, 4 gives 24 and any other value gives 30.
    const int32_t rate = svGet(kStateBaseFrameRate) == 1   ? 25
                         : svGet(kStateBaseFrameRate) == 4 ? 24
                                                           : 30;
    char t[32];
    snprintf(t, sizeof t, "%d", rate);
    SetDlgItemText(dlg, 136, t);
    // The labels for 137 to 140 are the full rate divided by these: 30 gives 15, 10, 6 and 3,
    // while 25 gives 12.5, 8.33, 5 and 2.5. Only the text varies; the bits of state 442 behind
    // these controls stand for the divisor, not for a fixed rate.
    const int32_t parts[] = {2, 3, 5, 10};
    for (int32_t i = 0; i < 4; ++i) {
        snprintf(t, sizeof t, "%.3g", static_cast<double>(rate) / parts[i]);
        SetDlgItemText(dlg, 137 + i, t);
    }
}

}  // namespace

// The file name's extension follows a file type whose pattern names one
// ("Targa Files *.tga" gives ".tga"); a type with two patterns, or a name
// with wild cards or lists, keeps the name as it is. 1 when it changed.
int32_t optDlgReextend(const char* typeText, char* name, int32_t size) {
    const char* star = strchr(typeText, '*');
    // "*.*" has a second star and is refused here, so choosing such a type leaves the name alone.
    if (!star || strchr(star + 1, '*') || strchr(star, '?')) return 0;
    if (strpbrk(name, "*?,;")) return 0;
    const char* ext = star + 1;
    const size_t extLen = strcspn(ext, ",;");
    // The dot is looked for after the last separator, so a dot in a folder name, as in
    // "/a.b/shot", is not taken for the start of an extension.
    char* base = name;
    for (char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    char* dot = strrchr(base, '.');
    const size_t keep = dot ? static_cast<size_t>(dot - name) : strlen(name);
    // The 1 is for the terminating null. For "/out/shot.tga" and ".jpg", keep is 9 and extLen 4,
    // so 14 bytes must fit. A name that would not fit is left untouched, not cut.
    if (keep + extLen + 1 > static_cast<size_t>(size)) return 0;
    memcpy(name + keep, ext, extLen);
    name[keep + extLen] = 0;
    return 1;
}

namespace {
// Works on kRenderFile through gOpen, which renderFileDialog sets before it opens the dialog.
// Returning 0 lets the save dialog go on with its own handling of the message.
UINT_PTR CALLBACK renderFileHook(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        fill(dlg, false);
        labelFrameRates(dlg);
        return TRUE;
    }
    if (message != WM_COMMAND) return 0;
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDOK) {
        // The options are stored as soon as OK is pressed, before the overwrite question in
        // renderFileDialog. Answering No or Cancel there does not take them back.
        applyAll(dlg);
        return 0;  // the dialog goes on with the name
    }
    if (id == 1136 && code == CBN_SELCHANGE) {
        const LRESULT sel = SendDlgItemMessage(dlg, 1136, CB_GETCURSEL, 0, 0);
        // Both start empty: without a selection the type has no star, optDlgReextend returns 0 and
        // the name field is not touched.
        char type[256] = "", name[MAX_PATH] = "";
        if (sel >= 0)
            SendDlgItemMessage(dlg, 1136, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                               reinterpret_cast<LPARAM>(type));
        GetDlgItemText(dlg, 1152, name, sizeof name);
        if (optDlgReextend(type, name, sizeof name)) SetDlgItemText(dlg, 1152, name);
        return 0;
    }
    if (liveCommand(dlg, static_cast<int16_t>(id), code)) fill(dlg, true);
    return 0;
}

// The dialog starts in the folder of the last file rendered to while that
// folder is there, else in the user's home, never where the program runs.
void renderFileFolder(const char* last, char* folder) {
    struct stat st;
    // "/out/a.tga" gives "/out". A file directly under the root has its slash at the start and
    // falls through to the home folder, as does a name without a slash.
    if (const char* slash = strrchr(last, '/'); slash && slash > last) {
        const size_t n = std::min<size_t>(static_cast<size_t>(slash - last), MAX_PATH - 1);
        memcpy(folder, last, n);
        folder[n] = 0;
        if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) return;
    }
    const char* home = getenv("HOME");
    strCopyBounded(home && stat(home, &st) == 0 && S_ISDIR(st.st_mode) ? home : "/", folder,
                   MAX_PATH);
}

uint16_t renderFileDialog(const RenderFileRow& row) {
    // This must come before the dialog opens, because the hook fills the controls from the state
    // store during WM_INITDIALOG.
    if (row.command == 1140) {
        stateSet(kStateRenderResolution, 32);
        (void)svDisable(kStateRenderResolution, 0x1 | 0x2);
    }
    // The filter list must end with two nulls. The buffer starts zeroed and the loader is given
    // one byte less than its size, so a null remains after the text's own.
    char filter[512] = "";
    // resLoadString answers 0 whatever it loads: the text's own length
    // bounds the newlines that become the list's separators.
    (void)resLoadString(row.filterId, filter, sizeof filter - 1);
    // The length is taken once, before the loop: after the first newline is replaced, strlen would
    // stop there and the later ones would be missed.
    for (size_t i = 0, n = strlen(filter); i < n; ++i)
        if (filter[i] == '\n') filter[i] = 0;
    char title[64] = "Render to File";
    (void)resLoadString(kStrRenderToFile, title, sizeof title);
    char file[MAX_PATH] = "";
    if (const char* f = atomGetString(svGet(kStateRenderFilename)))
        snprintf(file, sizeof file, "%s", f);
    char folder[MAX_PATH] = "";
    renderFileFolder(file, folder);
    // Each pass shows the dialog once. Answering No to the overwrite question starts another pass
    // with the chosen name still in file.
    for (;;) {
        OPENFILENAME o = {};
        o.lStructSize = sizeof o;
        o.hwndOwner = appGetMainWindow();
        o.hInstance = resGetModule();
        o.lpstrFilter = filter;
        o.nFilterIndex = gFilterIndex;
        o.lpstrFile = file;
        o.nMaxFile = sizeof file;
        o.lpstrInitialDir = folder;
        o.lpstrTitle = title;
        o.lpstrDefExt = gExtension;
        o.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
        o.lpTemplateName = row.templateName;
        o.lpfnHook = renderFileHook;
        // The hook has no other way to learn its table. The previous pointer is put back
        // afterwards, so a dialog already open further up keeps its own bindings.
        const DialogBinding* outer = gOpen;
        gOpen = kRenderFile;
        appEnableInput(0);
        const BOOL ok = GetSaveFileName(&o);
        appEnableInput(1);
        gOpen = outer;
        if (!ok) return 0;
        // The flags do not ask the save dialog for its own overwrite prompt; the question is put
        // here, where No can reopen the dialog.
        if (GetFileAttributes(file) != INVALID_FILE_ATTRIBUTES) {
            char question[64] = "";
            (void)resLoadString(kStrOverwriteFile, question, sizeof question);
            char text[MAX_PATH + 80];
            snprintf(text, sizeof text, "%s\n%s", file, question);
            const int answer =
                MessageBox(appGetMainWindow(), text, title, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDNO) continue;
            // Cancel, and a message box that failed and returned 0, both give up. The remembered
            // file name, type and extension change only past this point.
            if (answer != IDYES) return 0;
        }
        stateSet(kStateRenderFilename, atomIntern(file));
        // An index of 0 does not name an entry of the filter list, so the first one is remembered
        // instead.
        gFilterIndex = o.nFilterIndex ? o.nFilterIndex : 1;
        // Only a three-character extension fits gExtension; the copy of 4 bytes includes the null.
        // After "shot.jpeg" the earlier extension stays.
        if (const char* dot = strrchr(file, '.'); dot && strlen(dot + 1) == 3)
            memcpy(gExtension, dot + 1, 4);
        return 1;
    }
}
}  // namespace

// Serves every dialog in kDialogs; what sets them apart is the table uiOptDlgRun put in gOpen. The
// value given to EndDialog, 1 for OK and 0 for Cancel, becomes that function's result.
INT_PTR CALLBACK optDlgProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            fill(dlg, false);
            return TRUE;
        case WM_COMMAND: {
            const int16_t id = static_cast<int16_t>(LOWORD(wParam));
            // 101 and 102 end the dialog like OK and Cancel only where the
            // template has no bound control of that id.
            if (id == IDOK || (id == 101 && !isBound(101))) {
                applyAll(dlg);
                EndDialog(dlg, 1);
                return TRUE;
            }
            if (id == IDCANCEL || (id == 102 && !isBound(102))) {
                EndDialog(dlg, 0);
                return TRUE;
            }
            if (liveCommand(dlg, id, HIWORD(wParam))) fill(dlg, true);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Runs the dialog for a command and returns when it closes: 1 when it was accepted, 0 when it was
// cancelled or the command is not known here, and 0xFFFF when an option dialog could not be
// created.
uint16_t uiOptDlgRun(uint16_t commandId) {
    if (commandId == 1123 || commandId == 1124) {
        char title[257] = "", prompt[257] = "";
        (void)resLoadString(commandId == 1123 ? 9025 : 9023, title, sizeof title);
        (void)resLoadString(commandId == 1123 ? 9026 : 9024, prompt, sizeof prompt);
        return static_cast<uint16_t>(keyCaptureRun(appGetMainWindow(), title, prompt));
    }
    for (const RenderFileRow& r : kRenderFiles)
        if (r.command == commandId) return renderFileDialog(r);
    for (const DialogRow& d : kDialogs) {
        if (d.command != commandId) continue;
        const DialogBinding* outer = gOpen;
        gOpen = d.bindings;
        INT_PTR rc =
            DialogBoxParam(resGetModule(), d.templateName, appGetMainWindow(), optDlgProc, 0);
        gOpen = outer;
        return rc < 0 ? static_cast<uint16_t>(0xFFFF) : static_cast<uint16_t>(rc);
    }
    return 0;
}

ATOM keyCaptureRegisterClass() {
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = keyDialogWndProc;
    // Rounds 30 up to a multiple of the pointer size: 30 + 8 - 6 is 32 with 8-byte pointers, and
    // 30 + 4 - 2 is 32 with 4-byte ones. The first slot, at offset 0, holds the KeyCapture
    // pointer.
    wc.cbWndExtra = 30 + sizeof(LONG_PTR) - 30 % sizeof(LONG_PTR);
    wc.hInstance = appGlobals()->instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BrenmoorKeyDialogClass";
    return RegisterClass(&wc);
}

// Runs a modal window with its own message loop and returns 1 when a key was captured, 0
// otherwise. The key itself is left in kStateCapturedKey by keyDialogWndProc. The window class
// must have been registered first.
int32_t keyCaptureRun(HWND parent, const char* title, const char* prompt) {
    constexpr int32_t kW = 220, kH = 150;
    RECT p = {0, 0, 0, 0};
    if (parent) GetWindowRect(parent, &p);
    // Without a parent, or with one of no width, the window is centred on the screen instead.
    if (p.right <= p.left) {
        int32_t w = 0, h = 0;
        appGetScreenSize(&w, &h);
        p = {0, 0, w, h};
    }
    // The record lives on this stack frame, and the window procedure ends the loop below by
    // setting its result to 0 or more.
    KeyCapture k = {prompt, -1};
    HWND w = CreateWindowEx(WS_EX_DLGMODALFRAME, "BrenmoorKeyDialogClass", title,
                            WS_POPUP | WS_CAPTION | WS_VISIBLE, (p.left + p.right - kW) / 2,
                            (p.top + p.bottom - kH) / 2, kW, kH, parent, nullptr,
                            appGlobals()->instance, nullptr);
    if (!w) return 0;
    (void)SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(&k));
    char cancel[64] = "Cancel";
    (void)resLoadString(kStrCancel, cancel, sizeof cancel);
    CreateWindow("BUTTON", cancel, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 75, 90, 28, w,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(102)), appGlobals()->instance,
                 nullptr);
    if (parent) EnableWindow(parent, FALSE);
    SetFocus(w);
    MSG m;
    // GetMessage answers 0 on WM_QUIT and -1 on an error. The loop then ends with the result still
    // -1, which is reported as 0, like a cancel.
    while (k.result < 0 && GetMessage(&m, nullptr, 0, 0) > 0) {
        // Keys go to the window whichever of its controls has the focus.
        const bool key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        if (key && (m.hwnd == w || GetParent(m.hwnd) == w)) {
            // Sent directly, without TranslateMessage or the focused control seeing it. Space or
            // Enter is therefore captured as a key even when the Cancel button has the focus.
            SendMessage(w, m.message, m.wParam, m.lParam);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // The parent is enabled before the window goes away; while it is disabled it can't be
    // activated, and another window could come to the front. The record is then detached, so
    // messages sent during destruction find a null pointer.
    if (parent) EnableWindow(parent, TRUE);
    (void)SetWindowLongPtr(w, 0, 0);
    DestroyWindow(w);
    return k.result > 0 ? 1 : 0;
}

LRESULT CALLBACK keyDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null during creation, before keyCaptureRun stores the pointer, and again during destruction,
    // so each use below tests it.
    auto* k = reinterpret_cast<KeyCapture*>(GetWindowLongPtr(window, 0));
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT r;
            GetClientRect(window, &r);
            r.left += 20, r.right -= 20, r.top += 15, r.bottom -= 30;
            SetBkMode(dc, TRANSPARENT);
            if (k && k->prompt) DrawText(dc, k->prompt, -1, &r, DT_CENTER | DT_WORDBREAK);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // A modifier pressed alone does not end the capture; the window waits for the key that
            // goes with it.
            if (!k || wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU) return 0;
            // The low byte is the virtual key and the higher bits are the modifiers held: Ctrl+A
            // gives 0x41 | 0x400 = 0x441, and Alt+F4 gives 0x73 | 0x800 = 0x873.
            uint16_t code = static_cast<uint16_t>(wParam & 0xFF);
            if (GetKeyState(VK_SHIFT) < 0) code |= 0x200;
            if (GetKeyState(VK_CONTROL) < 0) code |= 0x400;
            // Bit 29 of lParam is the context code, set when Alt is down as the key is pressed.
            if (lParam & (1 << 29)) code |= 0x800;
            stateSet(kStateCapturedKey, code);
            k->result = 1;
            return 0;
        }
        case WM_COMMAND:
            // 102 is the id keyCaptureRun gives its Cancel button. A command from 101 ends the
            // capture with success but stores no key, so kStateCapturedKey keeps its earlier
            // value.
            if (k && LOWORD(wParam) == 102) k->result = 0;
            if (k && LOWORD(wParam) == 101) k->result = 1;
            return 0;
        case WM_CLOSE:
            // Only the result is set; DefWindowProc is not called because it would destroy the
            // window, and keyCaptureRun does that itself after its loop.
            if (k) k->result = 0;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
