// The editor's context menus and its display filter's dialog.
#include "ruxeditor/ruxmenus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"

namespace {

struct Entry {
    UINT id;
    const char* text;
};

// Entries appear in list order; an ampersand marks the letter that picks the entry from the
// keyboard.
HMENU makeMenu(std::initializer_list<Entry> entries) {
    HMENU m = CreatePopupMenu();
    for (const Entry& e : entries) AppendMenu(m, MF_STRING, e.id, e.text);
    return m;
}

// A dialog template in the packed resource layout: the header, then the
// items, each DWORD-aligned, with UTF-16 texts.
class Template {
public:
    // The field order is fixed by the dialog template format. The item count is not known yet, so
    // a zero is written and its offset, 8 after the two style words, is kept for item() to patch.
    // Sizes are in dialog units, not pixels.
    Template(const char* title, int16_t cx, int16_t cy) {
        put32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
        put32(0);
        m_countAt = m_bytes.size();
        put16(0);
        for (int16_t v : {int16_t(0), int16_t(0), cx, cy}) put16(uint16_t(v));
        put16(0);  // no menu
        put16(0);  // the standard class
        text(title);
        // DS_SETFONT in the style promises a point size and a typeface after the title; without
        // them the first item would be read as font data.
        put16(8);
        text("MS Sans Serif");
    }
    // Pads to a multiple of four first, as each item must start on a DWORD boundary: after 50
    // bytes, two zeros follow. The order of the calls is the tab order, and also decides the radio
    // button groups.
    void item(DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
              uint16_t atom, const char* caption) {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
        put32(WS_CHILD | WS_VISIBLE | style);
        put32(0);
        for (int16_t v : {x, y, cx, cy}) put16(uint16_t(v));
        put16(id);
        // 0xFFFF says that the window class follows as a predefined atom instead of a name.
        put16(0xFFFF);
        put16(atom);
        text(caption);
        put16(0);
        ++m_count;
        // The count is patched after each item, so the template is complete whenever get() is
        // called.
        std::memcpy(&m_bytes[m_countAt], &m_count, 2);
    }
    // Points into the vector: a later item() may reallocate it, and the pointer dies with the
    // Template.
    LPCDLGTEMPLATE get() const { return reinterpret_cast<LPCDLGTEMPLATE>(m_bytes.data()); }

private:
    void put16(uint16_t v) {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void put32(uint32_t v) {
        put16(uint16_t(v));
        put16(uint16_t(v >> 16));
    }
    // Widens byte by byte, which is right for ASCII captions. The cast to uint8_t prevents sign
    // extension: 0xE9 becomes 0x00E9, not 0xFFE9. An empty string leaves just the terminator.
    void text(const char* s) {
        for (; *s; ++s) put16(uint8_t(*s));
        put16(0);
    }
    std::vector<uint8_t> m_bytes;
    size_t m_countAt = 0;
    uint16_t m_count = 0;
};

// The predefined atom of the button class, which also covers check boxes, radio buttons and group
// boxes.
constexpr uint16_t kButton = 0x80;

// Edits the caller's RuxFilter, passed through lParam. The controls are read back only on OK, so
// cancelling leaves the structure as it was.
INT_PTR CALLBACK filterProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* f = reinterpret_cast<const RuxFilter*>(lParam);
        CheckRadioButton(dlg, kFilterAllObjects, kFilterAnimatedOnly,
                         f->objDisplay == 1 ? kFilterAnimatedOnly : kFilterAllObjects);
        // Relies on the three track ids being consecutive and in the order of showTracks: 1
        // selects 1004, the keyed tracks. A stray profile value such as 7 is clamped to 2 and
        // selects 1005.
        CheckRadioButton(dlg, kFilterAllTracks, kFilterNoTracks,
                         kFilterAllTracks + std::clamp(f->showTracks, 0, 2));
        CheckDlgButton(dlg, kFilterLights, f->lights ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kFilterCameras, f->cameras ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kFilterPlugins, f->plugins ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kFilterAxes, f->axes ? BST_CHECKED : BST_UNCHECKED);
        // Later messages do not carry the pointer, so it is kept in the dialog itself. The
        // structure must outlive the dialog, which holds because the dialog is modal.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* f = reinterpret_cast<RuxFilter*>(GetWindowLongPtr(dlg, DWLP_USER));
            auto on = [&](int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0; };
            f->objDisplay = on(kFilterAnimatedOnly);
            // The inverse of the mapping at start-up; with neither of these two checked, 0 stands
            // for all tracks.
            f->showTracks = on(kFilterKeyedTracks) ? 1 : on(kFilterNoTracks) ? 2 : 0;
            f->lights = on(kFilterLights);
            f->cameras = on(kFilterCameras);
            f->plugins = on(kFilterPlugins);
            f->axes = on(kFilterAxes);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

}  // namespace

HMENU ruxObjTreeMenu() {
    return makeMenu({{kCmdRowCopy, "&Copy"},
                     {kCmdMenuDelete, "&Delete"},
                     {kCmdRowRename, "Re&name"},
                     {kCmdRowRender, "Ren&der"},
                     {kCmdRowRepeat, "&Repeat"},
                     {kCmdRowReverse, "Re&verse"},
                     {kCmdRowReverseRepeat, "Reverse Re&peat"},
                     {kCmdRowRefresh, "Re&fresh"},
                     {kCmdRowUnglue, "&Unglue"},
                     {kCmdRowVisible, "V&isible"},
                     {kCmdRowExpand, "&Expand/Collapse"}});
}

// The delete entry has the same id as the one in the object tree's menu, so the id alone does not
// tell which menu it came from.
HMENU ruxTrackViewMenu() {
    return makeMenu({{kCmdTrackCut, "Cu&t"},
                     {kCmdTrackCopy, "&Copy"},
                     {kCmdTrackPaste, "&Paste"},
                     {kCmdMenuDelete, "&Delete"},
                     {kCmdNew, "&New"}});
}

HMENU ruxRulerMenu() {
    return makeMenu({{kCmdIncreaseRuler, "&Increase"}, {kCmdDecreaseRuler, "&Decrease"}});
}

// Starts from the profile, not from the document's present filter. The fallbacks repeat the
// initial values of RuxFilter, and the two should be kept equal.
bool ruxFilterDialog(HWND owner, CRuxEditDoc* doc) {
    const CRuxApp* app = ruxApp();
    auto get = [&](LPCSTR key, int def) { return int(app->GetProfileInt("Filter", key, def)); };
    RuxFilter f;
    f.objDisplay = get("ObjDisplay", 0);
    f.showTracks = get("ShowTracks", 1);
    f.lights = get("Lights", 0);
    f.cameras = get("Cameras", 0);
    f.plugins = get("Plugins", 0);
    f.axes = get("Axes", 0);
    Template t("RUX Filter", 190, 142);
    t.item(BS_GROUPBOX, 6, 4, 178, 36, 0xFFFF, kButton, "Objects");
    // WS_GROUP on the first button of a set starts a new group, and an automatic radio button
    // clears only the others in its group. Without it on the first track button, both sets would
    // act as one.
    t.item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 14, 160, 10, kFilterAllObjects, kButton,
           "&All objects");
    t.item(BS_AUTORADIOBUTTON, 12, 26, 160, 10, kFilterAnimatedOnly, kButton,
           "A&nimated objects only");
    t.item(BS_GROUPBOX, 6, 42, 178, 48, 0xFFFF, kButton, "Tracks");
    t.item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 52, 160, 10, kFilterAllTracks, kButton,
           "Show all &tracks");
    t.item(BS_AUTORADIOBUTTON, 12, 64, 160, 10, kFilterKeyedTracks, kButton,
           "Do not show &empty tracks");
    t.item(BS_AUTORADIOBUTTON, 12, 76, 160, 10, kFilterNoTracks, kButton, "Show n&o tracks");
    t.item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 12, 94, 80, 10, kFilterLights, kButton,
           "&Lights");
    t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 100, 94, 80, 10, kFilterCameras, kButton, "&Cameras");
    t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 12, 106, 80, 10, kFilterPlugins, kButton,
           "&Post filters");
    t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 100, 106, 80, 10, kFilterAxes, kButton, "A&xes");
    t.item(BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 40, 122, 50, 14, IDOK, kButton, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 100, 122, 50, 14, IDCANCEL, kButton, "Cancel");
    // Cancelling and a failure to create the dialog (-1) both end here, with profile and document
    // unchanged.
    if (DialogBoxIndirectParam(nullptr, t.get(), owner, filterProc, reinterpret_cast<LPARAM>(&f)) !=
        IDOK)
        return false;
    // saveFilter takes no argument and works from the document, so the new filter must be assigned
    // first; the rebuild comes last.
    doc->filter = f;
    doc->saveFilter();
    ruxFlags().skipNextRebuild = true;
    doc->rebuild();
    return true;
}
