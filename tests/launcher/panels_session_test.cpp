// Panels, an option dialog and the key-capture window used in the real
// modeler on its own Xvfb display, through xdotool and the command probe:
// the material editor's colour hexagon, brightness bar and fields change the
// current material's working values and its swatch renders them through the
// preview queue; its panels open one another; a set of panels of different
// kinds shows the help of the control under the pointer and takes clicks,
// typed numbers and slider drags; the material library's file-name button
// opens its menu; the JPEG options dialog applies a number and a check box on
// OK and leaves both on Cancel; the key-capture window takes a key.
// Screenshots go to tests/artifacts (modeler_editor*.png, modeler_set*.png,
// modeler_libmenu.png, modeler_jpegdlg.png, modeler_keycapture.png).
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

// The probe's modeler on a display of its own, with the help bar and the
// navigation strip open.
struct Session : ModelerSession {
    Session() { stopSignal = SIGKILL; }
    void start() {
        ASSERT_NO_FATAL_FAILURE(open());
        (void)p.ask("35 130\n");
        ASSERT_EQ(p.dock("HelpBar"), -64);
    }
    // Whether the help bar shows the text once the pointer rests on the
    // control.
    bool hoverShows(const Probe::Control& c, const std::string& want) const {
        (void)act("mousemove" + pt(c.cx() + 1, c.cy()) + " mousemove" + pt(c.cx(), c.cy()));
        return waitUntil([&] { return p.help() == want; }, 5000);
    }
};

bool greyish(const unsigned char* c) {
    return std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8;
}

}  // namespace

// The material editor end to end: ColPickPanel and MatEditPanel open by
// their bits of state 5; the hexagon sets hue and saturation (and so the
// material's red, green and blue), the brightness bar its value, a typed
// green changes the hue again; the swatch shows a shaded sphere over the
// preview's checkerboard, follows the colour, and a click on it shows the
// material on a square. A right click on the
// hexagon opens the colour panel beside it; the texture icon of the maps
// panel chooses granite and a right click opens the granite panel, whose
// colour swatch opens its colour panel.
TEST(PanelsSession, MaterialEditorEditsTheMaterialAndRendersItsSwatch) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.start());
    const Probe& p = s.p;
    (void)p.ask("5 48\n");
    ASSERT_EQ(p.dock("ColPickPanel"), -66);
    ASSERT_EQ(p.dock("MatEditPanel"), -66);
    const Probe::Control hex = p.find("ColPickPanel", 'B', 239);
    const Probe::Control bar = p.find("ColPickPanel", 'B', 241);
    const Probe::Control swatch = p.find("MatEditPanel", 'B', 251);
    ASSERT_EQ(hex.kind, 'B');
    ASSERT_EQ(bar.kind, 'B');
    ASSERT_EQ(swatch.kind, 'B');
    EXPECT_TRUE(s.hoverShows(hex, "Set Material color")) << p.help();

    // The swatch before: the editor's grey on a shaded sphere (its points
    // lit unequally), the checkerboard in the corner.
    ScreenShot shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            return shot.take(s.x.display, "modeler_editor.png") &&
                   shot.at(swatch.cx(), swatch.cy())[0] > 0x60;
        },
        20000))
        << "the swatch is rendered";
    EXPECT_TRUE(greyish(shot.at(swatch.cx(), swatch.cy())));
    int lightest = 0, darkest = 255;
    const long qx = (swatch.x1 - swatch.x0) / 4, qy = (swatch.y1 - swatch.y0) / 4;
    for (long y : {swatch.cy() - qy, swatch.cy(), swatch.cy() + qy})
        for (long x : {swatch.cx() - qx, swatch.cx(), swatch.cx() + qx}) {
            lightest = std::max(lightest, int(shot.at(x, y)[0]));
            darkest = std::min(darkest, int(shot.at(x, y)[0]));
        }
    EXPECT_GT(lightest, darkest + 30) << "shaded";
    const unsigned char* corner = shot.at(swatch.x0 + 1, swatch.y0 + 1);
    EXPECT_TRUE(corner[0] == 0x40 || corner[0] == 0xC0) << int(corner[0]);

    // Dragged from the hexagon's centre to its right corner: red, fully
    // saturated; the material's red rises over its green and blue.
    ASSERT_EQ(s.act("mousemove" + pt(hex.cx(), hex.cy()) + " mousedown 1 mousemove" +
                    pt(hex.cx() + 10, hex.cy()) + " mousemove" + pt(hex.cx() + 25, hex.cy()) +
                    " mouseup 1"),
              0);
    EXPECT_TRUE(waitUntil([&] { return p.value(240) > 700; })) << p.value(240);
    EXPECT_EQ(p.value(239), 0);
    EXPECT_GT(p.value(231), p.value(232) + 100);
    EXPECT_EQ(p.value(232), p.value(233));
    EXPECT_TRUE(waitUntil(
        [&] {
            shot.take(s.x.display, "modeler_editor_red.png");
            const unsigned char* c = shot.at(swatch.cx(), swatch.cy());
            return c[0] > c[1] + 60 && c[0] > c[2] + 60;
        },
        20000))
        << "the swatch turns red";

    // The brightness bar dragged down darkens the colour.
    const long red = p.value(231);
    ASSERT_EQ(
        s.act("mousemove" + pt(bar.cx(), bar.y0 + 3) + " mousedown 1 mousemove" +
              pt(bar.cx(), bar.cy()) + " mousemove" + pt(bar.cx(), bar.y1 - 8) + " mouseup 1"),
        0);
    EXPECT_TRUE(waitUntil([&] { return p.value(241) < 300; })) << p.value(241);
    EXPECT_LT(p.value(231), red);

    // A right click on the hexagon opens the colour panel; a green typed
    // into it moves the hue off red.
    ASSERT_EQ(p.dock("ColorPanel"), 1);
    ASSERT_EQ(s.act("mousemove" + pt(hex.cx(), hex.cy()) + " click 3"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.dock("ColorPanel") != 1; })) << "the colour panel opens";
    const Probe::Control green = p.find("ColorPanel", 'N', 232);
    ASSERT_EQ(green.kind, 'N');
    ASSERT_EQ(
        s.act("mousemove" + pt(green.cx(), green.cy()) + " click 1 key ctrl+a BackSpace type 200"),
        0);
    ASSERT_EQ(s.act("key Return"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.value(232) == 200; })) << p.value(232);
    EXPECT_GT(p.value(239), 0) << "the hue follows the green";
    screenshot(s.x.display, "modeler_editor_colour.png");

    // A click on the swatch shows the material on a square: evenly lit.
    const long shape = p.value(251);
    ASSERT_EQ(s.act("mousemove" + pt(swatch.cx(), swatch.cy()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.value(251) == (shape ^ 1); })) << shape;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!shot.take(s.x.display, "modeler_editor_square.png")) return false;
            int hi = 0, lo = 255;
            for (long y : {swatch.cy() - qy, swatch.cy(), swatch.cy() + qy})
                for (long x : {swatch.cx() - qx, swatch.cx(), swatch.cx() + qx}) {
                    hi = std::max(hi, int(shot.at(x, y)[1]));
                    lo = std::min(lo, int(shot.at(x, y)[1]));
                }
            return hi - lo < 8;
        },
        20000))
        << "a flat square";

    // The maps panel: granite chosen by its icon, its panel by a right
    // click, the first granite colour's panel by its swatch.
    (void)p.ask("5 1024\n8 0\n");
    ASSERT_EQ(p.dock("MatMapPanel"), -66);
    const Probe::Control granite = [&] {
        for (const Probe::Control& c : p.controls("MatMapPanel"))
            if (c.kind == 'I' && c.state == 252 && c.value == 0x1000) return c;
        return Probe::Control{};
    }();
    ASSERT_EQ(granite.kind, 'I');
    EXPECT_TRUE(s.hoverShows(granite, "Use Procedural Granite Texture")) << p.help();
    ASSERT_EQ(s.act("click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.value(252) == 0x1000; })) << p.value(252);
    ASSERT_EQ(p.dock("GranitePanel"), 1);
    ASSERT_EQ(s.act("click 3"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.dock("GranitePanel") != 1; })) << "granite opens";
    const Probe::Control colour1 = p.find("GranitePanel", 'B', 182);
    ASSERT_EQ(colour1.kind, 'B');
    ASSERT_EQ(p.dock("GraniteColor1Panel"), 1);
    ASSERT_EQ(s.act("mousemove" + pt(colour1.cx(), colour1.cy()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.dock("GraniteColor1Panel") != 1; }))
        << "the granite colour's panel opens";
    screenshot(s.x.display, "modeler_editor_granite.png");
}

// Panels of different kinds: each opens by its bits, the help bar shows
// the help row of the control under the pointer, and a click, a typed
// number or a slider drag sets its state. The material library's
// file-name button opens its New/Load/Save/Save As menu; New empties the
// library (after the question about its unsaved entry).
TEST(PanelsSession, PanelsShowHelpAndTakeClicksAndTheLibraryMenuOpens) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.start());
    const Probe& p = s.p;
    enum Act { kClick, kType, kDrag };
    const struct {
        const char* panel;
        const char* open;  // the probe lines that open it
        char kind;
        unsigned state, value;
        const char* help;
        Act act;
        unsigned result;  // the state that shows the effect
        long expect;      // its value after, or -1: changed
    } kPanels[] = {
        {"MatLibPanel", "6 8\n", 'I', 244, 1, "Add Material to Library", kClick, 249, 1},
        {"ShadAttrPanel", "6 10\n", 'S', 236, 0, "Set Ambient Glow", kDrag, 236, -1},
        {"PlayPanel", "8 4\n", 'I', 49, 1, "PAL Mode (25 frames per second)", kClick, 49, 1},
        {"MatMapPanel", "5 1024\n", 'I', 235, 1, "Flat shaded", kClick, 235, 1},
        {"PolyPanel", "6 0\n5 0\n8 0\n9 4096\n", 'I', 101, 2,
         "Union new polygon with selected polygon", kClick, 101, 2},
        {"BackColorPanel", "9 4112\n", 'N', 408, 0, "Set Background Color", kType, 408, 12},
    };
    for (const auto& t : kPanels) {
        SCOPED_TRACE(t.panel);
        (void)p.ask(t.open);
        ASSERT_EQ(p.dock(t.panel), -66) << "open and docked";
        Probe::Control c;
        for (const Probe::Control& k : p.controls(t.panel))
            if (k.kind == t.kind && k.state == t.state && (t.kind != 'I' || k.value == t.value))
                c = k;
        ASSERT_EQ(c.kind, t.kind);
        EXPECT_TRUE(s.hoverShows(c, t.help)) << p.help();
        const long before = p.value(int(t.result));
        switch (t.act) {
            case kClick:
                EXPECT_EQ(s.act("click 1"), 0);
                break;
            case kType:
                EXPECT_EQ(s.act("click 1 key ctrl+a BackSpace type " + std::to_string(t.expect)),
                          0);
                EXPECT_EQ(s.act("key Return"), 0);
                break;
            case kDrag: {
                const bool vertical = c.y1 - c.y0 > c.x1 - c.x0;
                const long ax = vertical ? c.cx() : c.x0 + 2, ay = vertical ? c.y1 - 2 : c.cy();
                const long bx = vertical ? c.cx() : c.x1 - 2, by = vertical ? c.y0 + 2 : c.cy();
                EXPECT_EQ(s.act("mousemove" + pt(ax, ay) + " mousedown 1 mousemove" +
                                pt((ax + bx) / 2, (ay + by) / 2) + " mousemove" + pt(bx, by) +
                                " mouseup 1"),
                          0);
                break;
            }
        }
        if (t.expect < 0)
            EXPECT_TRUE(waitUntil([&] { return p.value(int(t.result)) != before; })) << before;
        else
            EXPECT_TRUE(waitUntil([&] { return p.value(int(t.result)) == t.expect; }))
                << p.value(int(t.result));
        screenshot(s.x.display, (std::string("modeler_set_") + t.panel + ".png").c_str());
    }

    // The help bar shows the last control's help on the screen: black
    // letters in its text field.
    {
        const std::vector<std::string> a = p.ask("@ HelpBar\n");
        ASSERT_EQ(a.size(), 1u);
        long r[4] = {0, 0, 0, 0};
        ASSERT_EQ(std::sscanf(a[0].c_str(), "%ld %ld %ld %ld", &r[0], &r[1], &r[2], &r[3]), 4);
        ScreenShot shot;
        ASSERT_TRUE(shot.take(s.x.display, "modeler_helpbar.png"));
        int letters = 0;
        for (long y = r[1] + 4; y < r[3] - 4; ++y)
            for (long x = r[0] + 140; x < r[0] + 500; ++x) {
                const unsigned char* c = shot.at(x, y);
                letters += c[0] == 0 && c[1] == 0 && c[2] == 0;
            }
        EXPECT_GT(letters, 20);
    }

    // The library's file-name button: its menu opens as a window of its
    // own and its first item, New, empties the library.
    (void)p.ask("9 0\n6 8\n");
    ASSERT_EQ(p.value(249), 1);
    const Probe::Control file = p.find("MatLibPanel", 'B', 250);
    ASSERT_EQ(file.kind, 'B');
    EXPECT_TRUE(s.hoverShows(file, "Load/Save Material Library")) << p.help();
    const std::vector<Window> before = topWindows(s.d);
    ASSERT_EQ(s.act("click 1"), 0);
    XWindowAttributes menu;
    ASSERT_NE(newWindow(s.d, before, &menu, 10000), 0u) << "the menu opens";
    screenshot(s.x.display, "modeler_libmenu.png");
    // The first of its four items.
    ASSERT_EQ(
        s.act("mousemove" + pt(menu.x + menu.width / 2, menu.y + menu.height / 8) + " click 1"), 0);
    // The library holds an entry not saved yet: asked whether to save it
    // first, No.
    ASSERT_NE(waitForWindow(s.d, "Material Library", 10000), 0u) << "the question";
    ASSERT_EQ(s.act("key n"), 0);
    EXPECT_TRUE(waitUntil([&] { return topWindows(s.d).size() == before.size(); }))
        << "the menu and the question close";
    EXPECT_TRUE(waitUntil([&] { return p.value(249) == 0; })) << "a new, empty library";
}

// The JPEG options dialog (a number and a check box, applied at OK): typed
// and ticked then cancelled with Escape it leaves both states, accepted with
// Return it applies both. The key-capture window of "Find Key's Function"
// takes Shift+F1 as 0x70 | 0x200.
TEST(PanelsSession, OptionDialogAppliesOnOkAndTheKeyCaptureTakesAKey) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.start());
    const Probe& p = s.p;
    const long quality = p.value(145), options = p.value(446);
    for (const char* key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        const std::vector<Window> before = topWindows(s.d);
        ASSERT_TRUE(p.send("! 1137\n"));  // the dialog runs its own loop
        XWindowAttributes a;
        ASSERT_NE(newWindow(s.d, before, &a, 10000), 0u) << "the dialog opens";
        // The quality field has the focus with its text selected; the check
        // box is the last control of the tab order.
        EXPECT_EQ(s.act("type 42"), 0);
        EXPECT_EQ(s.act("key shift+Tab space"), 0);
        if (std::string(key) == "Return") screenshot(s.x.display, "modeler_jpegdlg.png");
        EXPECT_EQ(s.act(std::string("key ") + key), 0);
        EXPECT_TRUE(waitUntil([&] { return topWindows(s.d).size() == before.size(); }))
            << "the dialog closes";
        EXPECT_TRUE(waitUntil([&] { return testFileExists(p.home + "/commands.done"); }));
        if (std::string(key) == "Escape") {
            EXPECT_EQ(p.value(145), quality);
            EXPECT_EQ(p.value(446), options);
        } else {
            EXPECT_EQ(p.value(145), 42);
            EXPECT_EQ(p.value(446), options ^ 0x200);
        }
    }

    // Find Key's Function (state 14 bit 0x1000): Shift alone does nothing,
    // Shift+F1 is taken and the window closes.
    const std::vector<Window> before = topWindows(s.d);
    ASSERT_TRUE(p.send("14 4096\n"));
    XWindowAttributes a;
    ASSERT_NE(newWindow(s.d, before, &a, 10000), 0u) << "the key-capture window opens";
    screenshot(s.x.display, "modeler_keycapture.png");
    EXPECT_EQ(s.act("key shift"), 0);
    EXPECT_EQ(topWindows(s.d).size(), before.size() + 1) << "Shift alone is no key";
    EXPECT_EQ(s.act("key shift+F1"), 0);
    EXPECT_TRUE(waitUntil([&] { return topWindows(s.d).size() == before.size(); }))
        << "the window closes";
    EXPECT_TRUE(waitUntil([&] { return testFileExists(p.home + "/commands.done"); }));
    EXPECT_EQ(p.value(16), 0x70 | 0x200);
}
