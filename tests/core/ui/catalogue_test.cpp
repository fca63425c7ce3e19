// The panel catalogue headless: every panel opens and closes by its state
// bits with the controls the catalogue lists, in its order, none leaving its
// panel or overlapping another; the help table's look-ups; right clicks;
// popup icons; option dialogs and the key-capture window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/controls.h"
#include "core/ui/dispres.h"
#include "core/ui/mainwin.h"
#include "core/ui/optdlg.h"
#include "core/ui/panelcat.h"
#include "core/ui/panels.h"
#include "core/ui/shellres.h"
#include "core/ui/stateset.h"
#include "tests/core/ui/panel_desktop.h"
#include "core/ui/statusbar.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

class CatalogueTest : public PanelDesktopTest {
  protected:
    // Tests look at a panel's box straight after setting its bit, so the flush is part of the set.
    static void set(int16_t state, uint16_t value) {
        (void)svSet(state, value);
        svFlush(1);
    }
};

// One control reduced to what the catalogue says about it. The defaulted comparison lets whole
// vectors be compared, and 0xFFFF fills the value of kinds that have none of their own.
struct Bound {
    char kind;
    uint16_t state, value;
    bool operator==(const Bound&) const = default;
};

// The box's controls in creation order, by the catalogue's letters.
std::vector<Bound> boundOf(const ControlBox* box) {
    std::vector<Bound> icons, others;
    for (const IconItem* i = box->icons; i; i = i->next) icons.push_back({'I', i->state, i->value});
    for (const CtlHead* c = box->controls; c; c = c->next) {
        // The kind decides which type the list entry really is, so each cast is valid in its own
        // case only. Kinds not named here are read as buttons.
        switch (c->kind) {
            case 0:
                others.push_back({'C', static_cast<const CtlCombo*>(c)->state, 0xFFFF});
                break;
            case 4:
                others.push_back({'S', static_cast<const Slider*>(c)->state, 0xFFFF});
                break;
            case 5:
                others.push_back({'U', static_cast<const CtlPopup*>(c)->state, 0xFFFF});
                break;
            case 6:
                others.push_back({'N', static_cast<const NumField*>(c)->state, 0xFFFF});
                break;
            default: {
                const auto* b = static_cast<const CtlButton*>(c);
                // A button bound to no state has 0 here and 0xFFFF in the catalogue, so 0 is
                // translated before the comparison.
                others.push_back({'B', b->state ? b->state : uint16_t(0xFFFF), b->value});
            }
        }
    }
    // Both lists have the newest entry at the head, so they are turned round to give creation
    // order. Icons go in front because the box keeps them apart from the other controls, and how
    // the two were interleaved can't be recovered.
    std::reverse(icons.begin(), icons.end());
    std::reverse(others.begin(), others.end());
    icons.insert(icons.end(), others.begin(), others.end());
    return icons;
}

std::vector<Bound> expectedOf(const CatRow& row) {
    std::vector<Bound> icons, others;
    for (int32_t i = 0; i < row.count; ++i) {
        const CatControl& c = row.controls[i];
        (c.kind == 'I' ? icons : others).push_back({c.kind, c.state, c.value});
    }
    icons.insert(icons.end(), others.begin(), others.end());
    return icons;
}

struct Rect {
    int32_t x0, y0, x1, y1;
    const char* what;
};

// Frames are collected along with icons and controls, so the overlap test also fails for a control
// placed inside a frame's rectangle.
std::vector<Rect> rectsOf(const ControlBox* box) {
    std::vector<Rect> r;
    for (const FrameItem* f = box->frames; f; f = f->next)
        r.push_back({f->x0, f->y0, f->x1, f->y1, "frame"});
    for (const IconItem* i = box->icons; i; i = i->next)
        r.push_back({i->x0, i->y0, i->x1, i->y1, "icon"});
    for (const CtlHead* c = box->controls; c; c = c->next)
        r.push_back({c->x0, c->y0, c->x1, c->y1, "control"});
    return r;
}

// True for rows whose controls are not compared with the catalogue. Their bounds, overlaps and
// label widths are still checked.
bool rowsWithHandScript(int32_t row) {
    // The title page, the help bar, the navigation strip, the grid and the
    // colour panel keep their own scripts; the view toolbars open on view
    // frames only.
    return row == 0 || row == 3 || row == 10 || row == 27 || row == 71 || (row >= 5 && row <= 8);
}

TEST_F(CatalogueTest, EveryPanelOpensWithItsControlsInsideAndApart) {
    PanelEntry* t = panelTable();
    HDC dc = GetDC(app_);
    for (int32_t row = 0; row < kPanelRows; ++row) {
        PanelEntry& e = t[row];
        SCOPED_TRACE(std::to_string(row) + " " + e.name);
        // A view toolbar opens on a window of its own here.
        ControlBox* box = e.state < 0 ? panelCreateForView(app_, e.mask) : nullptr;
        // Several panels share one state, each with its own bit, so the bit is ORed in and the
        // neighbours' bits stay. A negative state marks a view toolbar, which has no bit and was
        // created directly above.
        if (e.state >= 0) set(e.state, static_cast<uint16_t>(svGet(e.state) | e.mask));
        if (e.state >= 0) box = e.box;
        ASSERT_NE(box, nullptr);
        if (!rowsWithHandScript(row)) {
            EXPECT_EQ(boundOf(box), expectedOf(kPanelCatalogue[row]));
        }
        const std::vector<Rect> rects = rectsOf(box);
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& a = rects[i];
            EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= box->width && a.y1 <= box->height)
                << a.what << " " << a.x0 << "," << a.y0 << "-" << a.x1 << "," << a.y1 << " in "
                << box->width << "x" << box->height;
            // Starting at i + 1 tests each pair once and never a rectangle against itself.
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const Rect& b = rects[j];
                // Touching edges count as apart: a control ending at x 40 and another starting at
                // x 40 pass.
                const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
                EXPECT_TRUE(apart) << a.what << " " << a.x0 << "," << a.y0 << " and " << b.what
                                   << " " << b.x0 << "," << b.y0;
            }
        }
        // Labels fit their items in the fonts they use.
        for (const IconItem* i = box->icons; i; i = i->next) {
            // With flag 0x20 the label stands for a picture, so there is no text to measure.
            if (!i->label || (i->flags & 0x20)) continue;
            HGDIOBJ old = SelectObject(dc, appGetFont(i->font));
            SIZE s = {};
            GetTextExtentPoint32(dc, i->label, static_cast<int>(strlen(i->label)), &s);
            SelectObject(dc, old);
            // An item with either bit of 0x300 gives up a square as wide as the item is high, plus
            // 2 pixels. An 80 x 16 item leaves 62 pixels for text with such a bit and 78 without.
            const int32_t room = (i->x1 - i->x0) - ((i->flags & 0x300) ? (i->y1 - i->y0) + 2 : 2);
            EXPECT_LE(s.cx, room) << i->label;
        }
        for (const FrameItem* f = box->frames; f; f = f->next) {
            // Frames whose text comes from the string table, or that carry a bit of 0x120, are
            // left out of the measurement.
            if (!f->label || f->stringId || (f->flags & 0x120)) continue;
            HGDIOBJ old = SelectObject(dc, appGetFont(f->font));
            SIZE s = {};
            GetTextExtentPoint32(dc, f->label, static_cast<int>(strlen(f->label)), &s);
            SelectObject(dc, old);
            EXPECT_LE(s.cx, f->x1 - f->x0) << f->label;
        }
        if (e.state < 0) {
            // No state bit closes a view toolbar, so its box is closed through the panel code
            // directly.
            panelOnBoxClosed(box, kDockToolbar, 0);
            continue;
        }
        set(e.state, static_cast<uint16_t>(svGet(e.state) & ~e.mask));
        // set has flushed the change, so the table must already have let go of the box.
        EXPECT_EQ(e.box, nullptr);
    }
    ReleaseDC(app_, dc);
}

// Help > About (state 4 value 128) opens the about box: the program's
// picture with the version under the title "about box"; Help > Contents
// names the help file it could not open, in one box.
TEST_F(CatalogueTest, HelpMenuShowsTheAboutBoxAndNamesAMissingHelpFile) {
    stateSet(4, 128);
    svFlush(1);
    ControlBox* about = panelFindByName("AboutBox")->box;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->titleId, 8228);
    EXPECT_GE(about->width, 342);
    // The window is invalidated, painted at once and its remaining messages are handled before any
    // pixel is read; otherwise the count could run over an unpainted window.
    InvalidateRect(about->window, nullptr, TRUE);
    UpdateWindow(about->window);
    headlessPump();
    int32_t navy = 0;
    for (int32_t y = 0; y < about->height; ++y)
        for (int32_t x = 0; x < about->width; ++x) {
            const uint32_t c = headlessPixel(about->window, x, y) & 0xFFFFFF;
            // Pixels are 0x00BBGGRR: red and green must be dark and blue at least 0x60. 0x800000
            // counts, white and black do not.
            navy += (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c >> 16) >= 0x60;
        }
    // More than 13680 such pixels are wanted, which a few stray dark blue dots can't reach.
    EXPECT_GT(navy, 342 * 40) << "the picture shows";
    set(8, static_cast<uint16_t>(svGet(8) & ~0x80));

    // Boxes shown earlier are dropped, so the count of one belongs to this command.
    headlessClearMessageBoxes();
    stateSet(7, 1);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("vx3.hlp"), std::string::npos)
        << headlessMessageBoxAt(0)->text;
}

// A label a user can read: not empty, no placeholder ("Option 3"), not cut
// after a word that needs another ("Color of", "Distance to").
std::string labelFault(const std::string& t) {
    // Returns the name of the fault, or an empty string for a label that reads well. The tests run
    // in order, so a label gets one fault at most.
    if (t.empty()) return "empty";
    // Only digits may follow for a placeholder: "Option 3" is one, "Option 3D" is not.
    if (t.rfind("Option ", 0) == 0 && t.find_first_not_of("0123456789", 7) == std::string::npos)
        return "placeholder";
    static const char* const kNeedsMore[] = {"of",   "to",   "for",  "in",   "with", "the",
                                             "a",    "an",   "and",  "or",   "by",   "on",
                                             "from", "at",   "as",   "into", "is",   "this",
                                             "than", "that", "which", "per",  "when", "its"};
    // Only the last word counts, and a label without a blank is its own last word. "Distance to"
    // is cut, "To the left" is not.
    const size_t blank = t.find_last_of(' ');
    std::string last = blank == std::string::npos ? t : t.substr(blank + 1);
    // Lower case makes "Color Of" match as well. The cast is needed because tolower is undefined
    // for a negative char.
    for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : kNeedsMore)
        if (last == w) return "cut";
    return "";
}

// Every panel, strip and view toolbar as the user sees it: each text it
// shows reads (labelFault), the texts of one box differ, the choices of one
// popup differ, every text fits its item, and a panel's title is a title,
// not the table's internal name.
TEST_F(CatalogueTest, EveryLabelReadsFitsAndDiffersFromItsNeighbours) {
    PanelEntry* t = panelTable();
    HDC dc = GetDC(app_);
    // Measures in the item's own font and puts the old font back, since one device context serves
    // the whole loop.
    auto width = [&](const char* text, int16_t font) {
        HGDIOBJ old = SelectObject(dc, appGetFont(font));
        SIZE sz = {};
        GetTextExtentPoint32(dc, text, static_cast<int>(strlen(text)), &sz);
        SelectObject(dc, old);
        return sz.cx;
    };
    // Faults are gathered and reported once at the end, so a single run names them for all panels
    // instead of stopping at the first.
    std::vector<std::string> faults;
    for (int32_t row = 0; row < kPanelRows; ++row) {
        PanelEntry& e = t[row];
        ControlBox* box = e.state < 0 ? panelCreateForView(app_, e.mask) : nullptr;
        if (e.state >= 0) set(e.state, static_cast<uint16_t>(svGet(e.state) | e.mask));
        if (e.state >= 0) box = e.box;
        ASSERT_NE(box, nullptr) << e.name;
        const std::string where = std::to_string(row) + " " + e.name + ": ";
        std::vector<std::string> shown, popupLists;
        // Frames have no state or value, so they show as -1/-1 in the report.
        auto check = [&](const std::string& text, int32_t state = -1, int32_t value = -1) {
            if (std::string f = labelFault(text); !f.empty())
                faults.push_back(where + f + " \"" + text + "\" (" + std::to_string(state) + "/" +
                                 std::to_string(value) + ")");
        };
        for (const FrameItem* f = box->frames; f; f = f->next) {
            if (!f->label || f->stringId || (f->flags & 0x120)) continue;
            check(f->label);
            shown.push_back(f->label);
        }
        for (const IconItem* i = box->icons; i; i = i->next) {
            if ((i->flags & 0x20) || i->stringId) continue;  // a picture, a string of the table
            // A missing label is checked as an empty text and reported as such, but is not added
            // to shown, where two missing labels would also be reported as repeats.
            check(i->label ? i->label : "", i->state, i->value);
            if (i->label) shown.push_back(i->label);
        }
        for (const CtlHead* c = box->controls; c; c = c->next) {
            if (c->kind != 5) continue;
            const auto* p = static_cast<const CtlPopup*>(c);
            if (p->flags & 0x10) continue;  // pictures
            std::vector<std::string> items;
            for (int32_t k = 0; k < p->count; ++k) {
                // For a popup of texts the picture member holds the text itself; popups of real
                // pictures were passed over above.
                const char* text = p->items[k].picture ? p->items[k].picture : "";
                check(text, p->state, p->items[k].value);
                if (std::find(items.begin(), items.end(), text) != items.end())
                    faults.push_back(where + "popup " + std::to_string(p->state) +
                                     " repeats \"" + text + "\"");
                items.push_back(text);
                // Four pixels of the control's width are kept free, so a popup 60 pixels wide
                // takes texts up to 56.
                if (width(text, p->font) > (p->x1 - p->x0) - 4)
                    faults.push_back(where + "popup item too wide \"" + std::string(text) + "\"");
            }
            // Two popups of one state in a box offer different choices.
            std::string list = std::to_string(p->state) + ": ";
            // The key joins the state and the texts in order, for example "5: On|Off|". Two popups
            // of one state are a fault only if their whole lists agree; sharing some items is
            // allowed.
            for (const std::string& item : items) list += item + "|";
            if (std::find(popupLists.begin(), popupLists.end(), list) != popupLists.end())
                faults.push_back(where + "two popups offer " + list);
            popupLists.push_back(list);
        }
        // Sorting brings equal texts together, so comparing neighbours is enough. A text shown
        // three times gives two faults.
        std::sort(shown.begin(), shown.end());
        for (size_t k = 1; k < shown.size(); ++k)
            if (shown[k] == shown[k - 1]) faults.push_back(where + "twice \"" + shown[k] + "\"");
        if (box->title && !box->titleId) {
            // Titles taken from the string table are passed over. Any other title is refused if it
            // equals the table's name or contains "Panel".
            const std::string title = box->title;
            if (title == e.name || title.find("Panel") != std::string::npos)
                faults.push_back(where + "title is the internal name \"" + title + "\"");
        }
        if (e.state < 0) {
            panelOnBoxClosed(box, kDockToolbar, 0);
            continue;
        }
        set(e.state, static_cast<uint16_t>(svGet(e.state) & ~e.mask));
    }
    ReleaseDC(app_, dc);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

TEST_F(CatalogueTest, StripsStateShowsExactlyTheHelpBarAndTheNavigationStrip) {
    set(35, 0x80 | 0x2);
    // Every row is looked at, so a third panel opened by the same state would fail the test too.
    // Names are gathered in table order, which is why HelpBar must come before NavStrip.
    std::vector<std::string> open;
    PanelEntry* t = panelTable();
    for (int32_t row = 0; row < kPanelRows; ++row)
        if (t[row].box) open.push_back(t[row].name);
    EXPECT_EQ(open, (std::vector<std::string>{"HelpBar", "NavStrip"}));
}

TEST_F(CatalogueTest, HelpRowsByPairAndByCommandId) {
    const struct {
        // State 446 appears twice, with 0x100 and with 0xFFFF, to show that the bit is part of the
        // look-up: each pair has to find its own string.
        uint16_t state, bit, stringId, kind;
    } kCases[] = {
        {446, 0x100, 1121, 6}, {446, 0xFFFF, 1186, 6}, {114, 0x4, 1101, 0},
        {437, 0x40, 17416, 2}, {38, 0x2, 9406, 2},     {154, 0x2, 1160, 2},
    };
    for (const auto& c : kCases) {
        // A fresh entry for each case keeps the result of the case before from passing for this
        // one.
        StateHelpEntry e = {};
        ASSERT_EQ(stateHelpFind(c.state, c.bit, &e), 0) << c.state;
        EXPECT_EQ(e.stringId, c.stringId) << c.state;
        EXPECT_EQ(e.kind, c.kind) << c.state;
    }
    StateHelpEntry e = {};
    EXPECT_NE(stateHelpFind(673, 1, &e), 0);
    // The way back: string 17416 must lead to the pair 437/0x40, which found that string in the
    // table above.
    ASSERT_EQ(stateHelpFindByString(17416, &e), 0);
    EXPECT_EQ(e.state, 437);
    EXPECT_EQ(e.bit, 0x40);
    ASSERT_EQ(stateHelpFindButton(597, &e), 0);
    EXPECT_EQ(e.bit, 0x100);
}

TEST_F(CatalogueTest, RightClicksFollowTheMap) {
    // The comma runs set first, so the panel is open by the time its box is read from the table.
    ControlBox* anchor = (set(5, 0x80), panelTable()[19].box);  // the settings panel
    ASSERT_NE(anchor, nullptr);
    PanelEntry* granite1 = panelFindByName("GraniteColor1Panel");
    stateControlClick(182, 0xFFFF, anchor);
    svFlush(1);
    ASSERT_NE(granite1->box, nullptr);
    EXPECT_EQ(dockCodeOf(granite1->box), kDockAttached);
    ControlBox* was = granite1->box;
    stateControlClick(182, 0xFFFF, anchor);  // open already: nothing
    svFlush(1);
    // The same box must still be there: a second click neither closes the panel nor replaces it.
    EXPECT_EQ(granite1->box, was);

    stateControlClick(100, 128, anchor);
    EXPECT_EQ(svGet(116), 4);
    // The old value is kept because this click must add bit 0x20 and leave the other bits of state
    // 5 alone.
    const uint16_t before5 = svGet(5);
    stateControlClick(2, 0x20, anchor);
    EXPECT_EQ(svGet(5), before5 | 0x20);
    stateControlClick(102, 1, anchor);
    EXPECT_NE(svGet(9) & 0x80, 0);  // the sphere's panel
    // One click changes two states here, so both are checked.
    stateControlClick(641, 0x200, anchor);
    EXPECT_NE(svGet(617) & 0x2, 0);  // joints
    EXPECT_NE(svGet(6) & 0x200, 0);  // and inverse kinematics
    // This holds the value of state 569, which the next click must leave as it is.
    const uint16_t before67 = svGet(569);
    stateControlClick(569, 2, anchor);  // exactly 2: nothing
    EXPECT_EQ(svGet(569), before67);
}

// What the library file commands were asked, and whether the menu was up
// when the keys went in.
struct FileMenuLog {
    // sawMenu stays 0 until the keys have been sent, and box is the box to watch. The test resets
    // the log and sets box before it installs the idle hook.
    uint16_t state = 0, value = 0;
    int32_t sawMenu = 0;
    ControlBox* box = nullptr;
} gFileMenu;

void logFileCommand(uint16_t state, uint16_t value, uint16_t) {
    gFileMenu.state = state, gFileMenu.value = value;
}

// While the file-name button's menu shows, its box may not close: then the
// keys that choose the menu's first item ("New").
void chooseFirstMenuItem(void*) {
    // closable at 0 is the sign that the menu is up. The hook can run many times, so sawMenu
    // limits the keys to one round; before the menu shows it just returns and waits for the next
    // call.
    if (gFileMenu.sawMenu || !gFileMenu.box || gFileMenu.box->closable) return;
    gFileMenu.sawMenu = 1;
    headlessKeyPress(VK_DOWN);
    headlessKeyPress(VK_RETURN);
}

TEST_F(CatalogueTest, NameFieldsHoldTexts) {
    // The fields of states holding a name (an atom) show and take text.
    const struct {
        // state and mask open the panel, while field is the state its name field is bound to.
        const char* panel;
        int16_t state;
        uint16_t mask, field;
    } kNames[] = {
        {"MatLibPanel", 6, 0x8, 246}, {"PathLibPanel", 6, 0x4, 85}, {"URLStrip", 35, 0x800, 490}};
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.panel);
        set(n.state, static_cast<uint16_t>(svGet(n.state) | n.mask));
        ControlBox* box = panelFindByName(n.panel)->box;
        ASSERT_NE(box, nullptr);
        const NumField* field = nullptr;
        for (const CtlHead* c = box->controls; c; c = c->next)
            if (c->kind == 6 && static_cast<const NumField*>(c)->state == n.field)
                field = static_cast<const NumField*>(c);
        ASSERT_NE(field, nullptr);
        // Flag 4 is what this test goes by for a text field; it types nothing.
        EXPECT_NE(field->flags & 4, 0);
        set(n.state, static_cast<uint16_t>(svGet(n.state) & ~n.mask));
    }
}

// The title of the file dialog that is up, and the dialog cancelled.
std::string gDialogTitle;
void cancelFileDialog(void*) {
    // Looks for a visible window with a title and a Cancel button. Others return TRUE so that the
    // search goes on, and the first match ends it.
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            char title[128] = "";
            if (!IsWindowVisible(w) || GetWindowText(w, title, sizeof title) <= 0 ||
                !GetDlgItem(w, IDCANCEL))
                return TRUE;
            gDialogTitle = title;
            // Posted and not sent, so the dialog handles the cancel in its own message loop after
            // this hook has returned.
            PostMessage(w, WM_COMMAND, IDCANCEL, 0);
            return FALSE;
        },
        0);
}

TEST_F(CatalogueTest, FileNameButtonsAskForTheirKindOfFile) {
    const struct {
        const char* panel;
        int16_t state;
        uint16_t mask, file;
        const char* title;
    } kButtons[] = {
        {"TxtrMapPanel", 8, 0x2000, 253, "Get Texture Map"},
        {"BumpMapPanel", 8, 0x4000, 160, "Get Bump Map"},
        {"EnvMapPanel", 8, 0x100, 168, "Get Environment Map"},
        {"RenderPanel", 5, 0x4, 419, "Get Environment Map"},
        {"AudioSettings", 13, 0x40, 523, "Select a Waveform Sample"},
    };
    for (const auto& t : kButtons) {
        SCOPED_TRACE(t.panel);
        set(t.state, static_cast<uint16_t>(svGet(t.state) | t.mask));
        ControlBox* box = panelFindByName(t.panel)->box;
        ASSERT_NE(box, nullptr);
        CtlButton* button = nullptr;
        for (CtlHead* c = box->controls; c; c = c->next)
            if (c->kind == 2 && static_cast<CtlButton*>(c)->state == t.file)
                button = static_cast<CtlButton*>(c);
        ASSERT_NE(button, nullptr);
        // Cleared for each button, so that a button opening no dialog can't pass on the title left
        // by the one before.
        gDialogTitle.clear();
        // The hook has to be in place before the click, because the click leads into a modal
        // dialog that nothing else here would close.
        headlessSetIdleHook(cancelFileDialog, nullptr);
        headlessClickAt(box->window, (button->x0 + button->x1) / 2, (button->y0 + button->y1) / 2,
                        1);
        headlessPump();
        headlessSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(gDialogTitle, t.title);
        EXPECT_EQ(svGet(t.file), 0) << "cancelled: no file";
        set(t.state, static_cast<uint16_t>(svGet(t.state) & ~t.mask));
    }
}

TEST_F(CatalogueTest, LibraryFileButtonsOpenTheirMenu) {
    const struct {
        const char* panel;
        int16_t openState;
        uint16_t mask, nameState, commandState;
    } kLibraries[] = {{"MatLibPanel", 6, 0x8, 250, 248}, {"PathLibPanel", 6, 0x4, 31, 86}};
    for (const auto& lib : kLibraries) {
        SCOPED_TRACE(lib.panel);
        // The range starts and ends at the command state, so the log receives the commands of this
        // library alone.
        ASSERT_EQ(stateRegisterHandler(lib.commandState, lib.commandState, logFileCommand), 0);
        set(lib.openState, static_cast<uint16_t>(svGet(lib.openState) | lib.mask));
        ControlBox* box = panelFindByName(lib.panel)->box;
        ASSERT_NE(box, nullptr);
        CtlButton* button = nullptr;
        for (CtlHead* c = box->controls; c; c = c->next)
            if (c->kind == 2 && static_cast<CtlButton*>(c)->state == lib.nameState)
                button = static_cast<CtlButton*>(c);
        ASSERT_NE(button, nullptr);
        // The whole log is reset first and the box set after it; the other way round the box would
        // be lost and the hook would never send its keys.
        gFileMenu = {};
        gFileMenu.box = box;
        // A file dialog instead of the menu is cancelled at once.
        headlessQueueFileDialogAnswer("", 1);
        headlessSetIdleHook(chooseFirstMenuItem, nullptr);
        headlessClickAt(box->window, (button->x0 + button->x1) / 2, (button->y0 + button->y1) / 2,
                        1);
        headlessPump();
        headlessSetIdleHook(nullptr, nullptr);
        // The answer no dialog took goes, so that it reaches no later test.
        char path[MAX_PATH] = "";
        OPENFILENAME ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = path;
        ofn.nMaxFile = sizeof path;
        (void)GetOpenFileName(&ofn);
        EXPECT_EQ(gFileMenu.sawMenu, 1) << "the menu opens";
        // The box was not closable while the menu showed, and must be closable again afterwards.
        EXPECT_EQ(box->closable, 1) << "and gives the box back";
        EXPECT_EQ(gFileMenu.state, lib.commandState);
        EXPECT_EQ(gFileMenu.value, 16384) << "New";
        set(lib.openState, static_cast<uint16_t>(svGet(lib.openState) & ~lib.mask));
    }
}

TEST_F(CatalogueTest, PopupIconsSetTheirChoice) {
    set(35, 0x2);
    ControlBox* nav = panelFindByName("NavStrip")->box;
    ASSERT_NE(nav, nullptr);
    CtlPopup* moves = nullptr;
    for (CtlHead* c = nav->controls; c; c = c->next)
        if (c->kind == 5 && static_cast<CtlPopup*>(c)->state == 314)
            moves = static_cast<CtlPopup*>(c);
    ASSERT_NE(moves, nullptr);
    ASSERT_EQ(moves->count, 3);
    // Press and release on the control: the current item again.
    headlessClickAt(nav->window, moves->x0 + 4, moves->y0 + 4, 1);
    headlessPump();
    // The popup still offers all its choices, so releasing on the control itself has to give the
    // value of its current item.
    EXPECT_EQ(svGet(314), moves->items[moves->current].value);
    // Press, move down the list to the last item, release there.
    POINT p = {moves->x0 + 4, moves->y0 + 4};
    // The mouse calls below take screen coordinates, while headlessClickAt above took those of the
    // window.
    boxPointToScreen(nav, &p);
    // The list hangs below the control in steps of the control's height: h down is the first item,
    // 3 * h down the last of the three.
    const int32_t h = moves->y1 - moves->y0;
    headlessMouseButton(1, true, p.x, p.y);
    headlessMouseMove(p.x, p.y + h * 3);
    headlessMouseMove(p.x, p.y + h * 3 + 1);
    headlessMouseButton(1, false, p.x, p.y + h * 3 + 1);
    headlessPump();
    EXPECT_EQ(svGet(314), moves->items[2].value);
    EXPECT_EQ(moves->current, 2);
    // A disabled choice is not taken with the left button.
    (void)svDisable(314, moves->items[0].value);
    // Repeats the drag to the first item, now disabled. The state must keep the last item's value
    // from the drag before.
    headlessMouseButton(1, true, p.x, p.y);
    headlessMouseMove(p.x, p.y + h + 2);
    headlessMouseButton(1, false, p.x, p.y + h + 2);
    headlessPump();
    EXPECT_EQ(svGet(314), moves->items[2].value);
}

// Acts in the dialog that is up: ticks, types and presses as the test says.
struct DialogScript {
    // What to do in the next dialog. It has to be a plain function or a lambda without captures,
    // and it must end the dialog itself, because optDlgRun does not return before that.
    void (*act)(HWND dialog);
    int32_t done = 0;
};
// Global because the callback given to EnumWindows captures nothing. It is null whenever no dialog
// is being run.
DialogScript* gScript = nullptr;

void runScript(void*) {
    if (!gScript || gScript->done) return;
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            // A window with a dialog procedure is taken for the dialog; the main window and the
            // panels are passed over.
            if (!GetWindowLongPtr(w, DWL_DLGPROC) || gScript->done) return TRUE;
            // Marked before acting, so that messages handled during the act can't start the script
            // a second time.
            gScript->done = 1;
            gScript->act(w);
            return FALSE;
        },
        0);
}

// Runs one option dialog with a script and returns its result, 1 after OK and 0 after Cancel in
// the tests here. The script is a local, so hook and pointer are cleared before it goes out of
// scope.
uint16_t runDialog(uint16_t command, void (*act)(HWND)) {
    DialogScript s{act};
    gScript = &s;
    headlessSetIdleHook(runScript, nullptr);
    const uint16_t rc = optDlgRun(command);
    headlessSetIdleHook(nullptr, nullptr);
    gScript = nullptr;
    return rc;
}

TEST_F(CatalogueTest, OptionDialogsApplyTheirBindings) {
    // A live check box of the key dialog gives state 14 its mask alone.
    static uint16_t given = 0;
    (void)stateRegisterHandler(14, 14, [](uint16_t, uint16_t v, uint16_t) { given = v; });
    (void)svSet(14, 0x2);
    EXPECT_EQ(runDialog(1122,
                        [](HWND d) {
                            // Sent, so the click is handled before the Cancel posted behind it.
                            // The control's id goes in the low word and the notification in the
                            // high word.
                            SendMessage(d, WM_COMMAND,
                                        static_cast<WPARAM>(220 | (BN_CLICKED << 16)),
                                        reinterpret_cast<LPARAM>(GetDlgItem(d, 220)));
                            PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                        }),
              0);
    // State 14 held 0x2 before. The handler must be given 0x1000 and not 0x1002, and that although
    // the dialog was cancelled.
    EXPECT_EQ(given, 0x1000);

    // OK applies the check boxes and a number that reads; "12x" is not one.
    (void)svSet(137, 0);
    (void)svSet(138, 7);
    EXPECT_EQ(runDialog(1132,
                        [](HWND d) {
                            CheckDlgButton(d, 102, BST_CHECKED);
                            SetDlgItemText(d, 105, "12x");
                            PostMessage(d, WM_COMMAND, IDOK, 0);
                        }),
              1);
    // Check box 102 stands for bit 0x2 of state 137. State 138 keeps its 7, since the text in
    // field 105 is not a number, yet the dialog still returns 1.
    EXPECT_EQ(svGet(137), 0x2);
    EXPECT_EQ(svGet(138), 7);

    // Cancel leaves the others as they were.
    (void)svSet(508, atomIntern("http://a/"));
    EXPECT_EQ(runDialog(1143,
                        [](HWND d) {
                            SetDlgItemText(d, 101, "http://b/");
                            PostMessage(d, WM_COMMAND, IDCANCEL, 0);
                        }),
              0);
    EXPECT_STREQ(atomGetString(svGet(508)), "http://a/");
    EXPECT_EQ(runDialog(1143,
                        [](HWND d) {
                            SetDlgItemText(d, 101, std::string(200, 'u').c_str());
                            PostMessage(d, WM_COMMAND, IDOK, 0);
                        }),
              1);
    EXPECT_EQ(strlen(atomGetString(svGet(508))), 80u);  // a text field holds 80
    // A command without a dialog gives 0, the same as a cancelled one.
    EXPECT_EQ(optDlgRun(999), 0);
}

// The check boxes inside a group box show over it: the PostScript
// settings' "Data Types to Convert" each show a white box and their text.
TEST_F(CatalogueTest, ControlsInsideAGroupBoxShow) {
    // Static so that the lambda, which may capture nothing, can reach it; cleared by hand because
    // a static keeps its values if the test runs again.
    static int32_t shown[3];
    std::fill(std::begin(shown), std::end(shown), 0);
    runDialog(1130, [](HWND d) {
        // Paints the dialog and its children at once, so the pixels read below are current.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN |
                                              RDW_UPDATENOW);
        for (int32_t i = 0; i < 3; ++i) {
            HWND box = GetDlgItem(d, 107 + i);
            // A missing check box leaves its entry at 0, which fails the expectation after the
            // dialog.
            if (!box) continue;
            RECT r;
            GetWindowRect(box, &r);
            // One line at half the control's height crosses both the box and its text. It is
            // converted because the pixels are read from the dialog, not from the control.
            POINT at = {r.left, (r.top + r.bottom) / 2};
            ScreenToClient(d, &at);
            int32_t white = 0, dark = 0;
            for (int32_t x = at.x; x < at.x + (r.right - r.left); ++x) {
                const uint32_t c = headlessPixel(d, x, at.y) & 0xFFFFFF;
                white += c == 0xFFFFFF;
                dark += c == 0;
            }
            // Five white pixels stand for the inside of the box and two black ones for the text. A
            // group box painted over the control would leave too few of one or the other.
            shown[i] = white >= 5 && dark >= 2;  // the box's inside and its letters
        }
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i], 1) << "check box " << 107 + i;
}

TEST_F(CatalogueTest, KeyCaptureTakesAKeyWithItsModifiers) {
    static int32_t step = 0;
    // The initialiser above runs once per program, so the count is set back here for a repeated
    // run.
    step = 0;
    headlessSetIdleHook(
        [](void*) {
            // The first idle call presses Shift, the second sees step at 2 and sends F1, and later
            // calls do nothing. With Shift in a call of its own, the window has to go on waiting
            // after a modifier alone.
            if (step++ == 0) {
                headlessKey(VK_SHIFT, 1);  // alone: nothing
            } else if (step == 2) {
                // F1 goes down and up while Shift is still held; releasing Shift first would lose
                // the modifier.
                headlessKey(VK_F1, 1);
                headlessKey(VK_F1, 0);
                headlessKey(VK_SHIFT, 0);
            }
        },
        nullptr);
    (void)svSet(16, 0);
    EXPECT_EQ(optDlgRun(1123), 1);
    // The low byte is the key, 0x70 for F1, and Shift adds 0x200.
    EXPECT_EQ(svGet(16), 0x270);
    headlessSetIdleHook(
        [](void*) {
            EnumWindows(
                [](HWND w, LPARAM) -> BOOL {
                    // Presses button 102 in whichever window has one. The search visits all
                    // top-level windows, so the hook needn't know the window's title.
                    if (HWND b = GetDlgItem(w, 102))
                        PostMessage(w, WM_COMMAND, 102, reinterpret_cast<LPARAM>(b));
                    return TRUE;
                },
                0);
        },
        nullptr);
    EXPECT_EQ(optDlgRun(1124), 0);
}

}  // namespace

namespace {

TEST_F(CatalogueTest, RenderFileNamesFollowTheFileType) {
    // With a single pattern the name takes its extension, and a name without one gets it added.
    // The dot in the folder "a.b" must not be taken for the start of an extension. Two patterns, a
    // wild card in the name or a type without a pattern leave the name alone.
    const struct {
        const char* type;
        const char* name;
        const char* expect;
    } kCases[] = {
        {"Targa Files *.tga", "out.bmp", "out.tga"},
        {"Targa Files *.tga", "/tmp/a.b/out", "/tmp/a.b/out.tga"},
        {"Windows Bitmaps *.bmp,*.dib", "out.tga", "out.tga"},  // two patterns
        {"JPEG Files *.jpg", "*.tga", "*.tga"},                 // a wild card
        {"All Files", "out.tga", "out.tga"},
    };
    for (const auto& c : kCases) {
        // The name is changed in place, so it is copied into a buffer with room for a longer
        // extension.
        char name[64];
        snprintf(name, sizeof name, "%s", c.name);
        (void)optDlgReextend(c.type, name, sizeof name);
        EXPECT_STREQ(name, c.expect) << c.type;
    }
}

TEST_F(CatalogueTest, RenderFileDialogAsksBeforeOverwriting) {
    // An array and not a pointer to a literal, because the X's are overwritten with the name
    // chosen.
    char dir[] = "/tmp/vlx_rfile_XXXXXX";
    ASSERT_NE(testMkdtemp(dir), nullptr);
    const std::string fresh = std::string(dir) + "/fresh.tga";
    // This file does not exist, so the dialog's answer is taken without a question and no message
    // box answer is queued.
    headlessQueueFileDialogAnswer(fresh.c_str(), 1);
    EXPECT_EQ(optDlgRun(1126), 1);
    EXPECT_STREQ(atomGetString(svGet(447)), fresh.c_str());
    // An existing file: No shows the dialog again, Yes takes it.
    const std::string old = std::string(dir) + "/old.tga";
    FILE* f = fopen(old.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty file will do, since the question depends on the file being there.
    fclose(f);
    headlessClearMessageBoxes();
    // Answers are used in the order queued: the file, No, the same file again, Yes. The count of
    // two boxes below shows that the question was asked both times.
    headlessQueueFileDialogAnswer(old.c_str(), 1);
    headlessQueueMessageBoxAnswer(IDNO);
    headlessQueueFileDialogAnswer(old.c_str(), 1);
    headlessQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(optDlgRun(1126), 1);
    EXPECT_EQ(headlessMessageBoxCount(), 2u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Render to File");
    EXPECT_STREQ(atomGetString(svGet(447)), old.c_str());
    // Cancel at the question gives up.
    headlessQueueFileDialogAnswer(old.c_str(), 1);
    // Unlike No, Cancel does not bring the file dialog back, so no second file answer is queued.
    headlessQueueMessageBoxAnswer(IDCANCEL);
    (void)svSet(447, 0);
    EXPECT_EQ(optDlgRun(1126), 0);
    EXPECT_EQ(svGet(447), 0);
    // The AVI form first sets state 438 to 32 and greys its bits 1 and 2.
    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(optDlgRun(1140), 0);
    // State 438 is set before the dialog is shown, so the change stays although this dialog is
    // cancelled.
    EXPECT_EQ(svGet(438), 32);
    EXPECT_NE(svIsDisabled(438, 0x3), 0);
    (void)std::system((std::string("rm -rf ") + dir).c_str());
}

// What the real render-to-file dialog showed before it was cancelled.
struct RenderFileSeen {
    std::string folder;
    // -1 means that no dialog has been read yet; a count, even 0, stops further reads.
    LRESULT types = -1;
};

void readRenderFileDialog(void* context) {
    auto* seen = static_cast<RenderFileSeen*>(context);
    HWND dlg = FindWindow(nullptr, "Render to File");
    // The hook may run before the dialog exists and again after Cancel was posted; in both cases
    // it does nothing.
    if (!dlg || seen->types >= 0) return;
    char text[512] = "";
    GetDlgItemText(dlg, 1088, text, sizeof text);
    seen->folder = text;
    seen->types = SendDlgItemMessage(dlg, 1136, CB_GETCOUNT, 0, 0);
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
}

// The dialog offers each image type of its string on a line of its own, and
// starts in the folder of the last file rendered to, else in the user's home.
TEST_F(CatalogueTest, RenderFileDialogListsItsTypesAndStartsAtHome) {
    char dir[] = "/tmp/vlx_rfile_XXXXXX";
    ASSERT_NE(testMkdtemp(dir), nullptr);
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string keep = oldHome ? oldHome : "";
    setenv("HOME", dir, 1);
    const std::string last = std::string(dir) + "/renders";
    const struct {
        const char* what;
        int32_t file;  // state 447 before the dialog
        std::string folder;
    } kCases[] = {
        {"nothing rendered yet", 0, dir},
        {"a folder that is gone", atomIntern("/nowhere/at/all/x.tga"), dir},
        {"the last file's folder", atomIntern((last + "/frame.tga").c_str()), last},
    };
    // Made before the first dialog opens, so the third case finds its folder. The second case's
    // folder must be missing for the fall back to the home to show.
    ASSERT_EQ(mkdir(last.c_str(), 0777), 0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        (void)svSet(447, c.file);
        RenderFileSeen seen;
        headlessSetIdleHook(readRenderFileDialog, &seen);
        // The hook cancels each dialog after reading it, so the result is 0.
        EXPECT_EQ(optDlgRun(1126), 0);
        headlessSetIdleHook(nullptr, nullptr);
        EXPECT_EQ(seen.types, 6) << "Targa, bitmap, JPEG, AVI, FLC and TIM";
        EXPECT_EQ(seen.folder, c.folder);
    }
    (void)svSet(447, 0);
    // An empty string stands for a HOME that was not set, so the variable is removed and not set
    // to nothing.
    if (keep.empty())
        unsetenv("HOME");
    else
        setenv("HOME", keep.c_str(), 1);
    (void)std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace

namespace {

TEST_F(CatalogueTest, PlaybackPointsAtTheControlOfAPair) {
    set(35, 0x2);
    ControlBox* nav = panelFindByName("NavStrip")->box;
    ASSERT_NE(nav, nullptr);
    // The head of the list is the icon created last, and the check on its state makes sure it is
    // the one meant.
    const IconItem* object = nav->icons;
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->state, 536);
    EXPECT_EQ(panelFindControlAt(536, 1), 0);
    POINT at;
    GetCursorPos(&at);
    // The item's centre, turned into screen coordinates below because GetCursorPos reports those.
    POINT centre = {(object->x0 + object->x1) / 2, (object->y0 + object->y1) / 2};
    boxPointToScreen(nav, &centre);
    EXPECT_EQ(at.x, centre.x);
    EXPECT_EQ(at.y, centre.y);
    // A popup shows its list on the item and leaves the state alone.
    const uint16_t before = svGet(314);
    EXPECT_EQ(panelFindControlAt(314, 16), 0);
    EXPECT_EQ(svGet(314), before);
}

}  // namespace

namespace {

// The contact sheet of every panel as the user sees it, drawn headless:
// tests/artifacts/panels.png beside the test programs (copied to
// docs/panels.png when the layouts change).
TEST_F(CatalogueTest, ContactSheetOfEveryPanel) {
    PanelEntry* t = panelTable();
    struct Shot {
        std::string name;
        int32_t w, h;
        std::vector<uint32_t> px;
    };
    std::vector<Shot> shots;
    for (int32_t row = 0; row < kPanelRows; ++row) {
        PanelEntry& e = t[row];
        // The view toolbars open on a window of their own here.
        ControlBox* box = e.state < 0 ? panelCreateForView(app_, e.mask) : nullptr;
        // A view toolbar's window is sized and shown by hand here; the other panels are opened
        // through their state bits.
        if (box) {
            MoveWindow(box->window, 0, 0, box->width, box->height, FALSE);
            ShowWindow(box->window, SW_SHOW);
        }
        if (e.state >= 0) set(e.state, static_cast<uint16_t>(svGet(e.state) | e.mask));
        if (e.state >= 0) box = e.box;
        ASSERT_NE(box, nullptr);
        RECT r;
        GetClientRect(box->window, &r);
        InvalidateRect(box->window, nullptr, TRUE);
        UpdateWindow(box->window);
        headlessPump();
        // Capping a shot at 800 x 600 keeps it narrower than the 1600 pixel sheet, so any shot
        // fits in a row of its own.
        Shot s{e.name, std::min<int32_t>(r.right, 800), std::min<int32_t>(r.bottom, 600), {}};
        s.px.resize(static_cast<size_t>(s.w * s.h));
        for (int32_t y = 0; y < s.h; ++y)
            for (int32_t x = 0; x < s.w; ++x)
                s.px[static_cast<size_t>(y * s.w + x)] = headlessPixel(box->window, x, y);
        shots.push_back(std::move(s));
        // The pixels are already copied, so the panel can be closed before the next one opens.
        if (e.state < 0)
            panelOnBoxClosed(box, kDockToolbar, 0);
        else
            set(e.state, static_cast<uint16_t>(svGet(e.state) & ~e.mask));
    }
    // Rows of panels, each row as high as its tallest.
    constexpr int32_t kSheetW = 1600, kGap = 6;
    std::vector<std::array<int32_t, 2>> at(shots.size());
    int32_t x = kGap, y = kGap, rowH = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
        // Starts a new row when the shot and its gap would pass the right edge. After a shot 800
        // wide x is 812, and a second one would need 1618, so it moves down.
        if (x + shots[i].w + kGap > kSheetW) {
            x = kGap;
            y += rowH + kGap;
            rowH = 0;
        }
        at[i] = {x, y};
        x += shots[i].w + kGap;
        rowH = std::max(rowH, shots[i].h);
    }
    // y is still the top of the last row, so that row's height and a gap are added.
    const int32_t sheetH = y + rowH + kGap;
    // Filled with dark grey, which shows between the panels.
    std::vector<uint8_t> rgb(static_cast<size_t>(kSheetW * sheetH * 3), 64);
    for (size_t i = 0; i < shots.size(); ++i)
        for (int32_t py = 0; py < shots[i].h; ++py)
            for (int32_t px = 0; px < shots[i].w; ++px) {
                const uint32_t c = shots[i].px[static_cast<size_t>(py * shots[i].w + px)];
                uint8_t* d =
                    &rgb[static_cast<size_t>(((at[i][1] + py) * kSheetW + at[i][0] + px) * 3)];
                // The pixel has red in its low byte and the PPM file wants red first, so the bytes
                // go out from the lowest up.
                d[0] = c & 0xFF, d[1] = (c >> 8) & 0xFF, d[2] = (c >> 16) & 0xFF;
            }
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    (void)std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string ppm = dir + "/panels.ppm";
    FILE* f = fopen(ppm.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fprintf(f, "P6\n%d %d\n255\n", kSheetW, sheetH);
    ASSERT_EQ(fwrite(rgb.data(), 1, rgb.size(), f), rgb.size());
    fclose(f);
    // Guards against panels dropping out of the table unnoticed; adding or removing a row means
    // changing this number.
    EXPECT_EQ(shots.size(), 145u);  // every panel and the four view toolbars
    // Without ImageMagick the PPM file is the result and the test still passes.
    if (std::system("command -v convert >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("convert '" + ppm + "' '" + dir + "/panels.png'").c_str()), 0);
    }
}

}  // namespace
