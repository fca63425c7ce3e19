// The application window's bar in the real modeler on its own Xvfb display,
// through xdotool and the command probe: a title of the menu row opens its
// menu, the pointer moved along the row opens the next title's menu
// instead, an item chosen there toggles its state bit, and Escape closes a
// menu (screenshot modeler_menu.png with a menu open); the maximise button
// restores the maximised frame and maximises it again, the minimise button
// hides it, and the close button ends the program with status 0, without a
// message box on the way (the button's click must not reach the view
// toolbar's tool-guide icon next to it, which would take the next state
// command and show the guide's box).
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

struct Box {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long cx() const { return (x0 + x1) / 2; }
    long cy() const { return (y0 + y1) / 2; }
};

// The probe's account of the window bar: the minimise-maximise-close
// buttons, then the titles of the menu row (File, Edit, Groups, Help).
struct Bar {
    Box buttons;
    std::vector<Box> titles;
    // The buttons span x 3..17, 17..31 and 32..46 of their bar.
    long minimise() const { return buttons.x0 + 10; }
    long maximise() const { return buttons.x0 + 24; }
    long close() const { return buttons.x0 + 39; }
};

Bar windowBar(const Probe& p) {
    Bar b;
    std::vector<std::string> lines = p.ask("b\n");
    for (size_t i = 0; i < lines.size(); ++i) {
        Box r;
        if (std::sscanf(lines[i].c_str(), "%ld %ld %ld %ld", &r.x0, &r.y0, &r.x1, &r.y1) != 4)
            continue;
        if (i == 0)
            b.buttons = r;
        else
            b.titles.push_back(r);
    }
    return b;
}

bool toolsInstalled() {
    return xvfbInstalled() && testFileExists("/usr/bin/xdotool");
}

// The probe's modeler on a display of its own, its frame found.
struct Session : ModelerSession {
    Session() { stopSignal = SIGKILL; }
    XWindowAttributes frameNow() const {
        XWindowAttributes a = {};
        XGetWindowAttributes(d, frame, &a);
        return a;
    }
};

// The one window among the shown ones that is in neither list.
Window newAmong(Display* d, const std::vector<Window>& before, Window not2, XWindowAttributes* a) {
    for (Window w : topWindows(d))
        if (w != not2 && std::find(before.begin(), before.end(), w) == before.end() &&
            XGetWindowAttributes(d, w, a))
            return w;
    return 0;
}

}  // namespace

TEST(WindowBar, ItsMenusOpenPassAlongTheRowAndRunTheirCommands) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const Bar bar = windowBar(s.p);
    ASSERT_EQ(bar.titles.size(), 4u);
    const long groups = s.p.value(35);

    // File opens on a click; the pointer moved over Edit onto Groups opens
    // Groups' menu in its place.
    const std::vector<Window> before = topWindows(s.d);
    ASSERT_EQ(s.act("mousemove" + pt(bar.titles[0].cx(), bar.titles[0].cy()) + " click 1"), 0);
    XWindowAttributes fileMenu;
    const Window file = newWindow(s.d, before, &fileMenu, 10000);
    ASSERT_NE(file, 0u) << "File's menu opens";
    ASSERT_EQ(s.act("mousemove" + pt(bar.titles[1].cx(), bar.titles[1].cy()) + " mousemove" +
                    pt(bar.titles[2].cx(), bar.titles[2].cy())),
              0);
    XWindowAttributes menu = {};
    Window shown = 0;
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<Window> now = topWindows(s.d);
        shown = newAmong(s.d, before, file, &menu);
        // Edit's menu shows on the way: Groups' starts where its title does.
        return shown && menu.x == bar.titles[2].x0 &&
               std::find(now.begin(), now.end(), file) == now.end();
    })) << "Groups' menu instead of File's";
    ASSERT_NE(shown, 0u);
    screenshot(s.x.display, "modeler_menu.png");

    // Its third item, "Model", toggles bit 4 of state 35; the menu closes.
    // Its eight items are 18 pixels high inside a frame and 2 pixels of
    // margin at each end.
    const long frameWidth = (menu.height - 4 - 8 * 18) / 2;
    const long itemY = menu.y + frameWidth + 2 + 2 * 18 + 9;
    ASSERT_EQ(s.act("mousemove" + pt(menu.x + menu.width / 2, itemY) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return (s.p.value(35) ^ groups) == 4; })) << s.p.value(35);
    EXPECT_TRUE(waitUntil([&] { return topWindows(s.d).size() == before.size(); }))
        << "the menu closes";

    // Escape closes a menu and chooses nothing.
    const long now = s.p.value(35);
    ASSERT_EQ(s.act("mousemove" + pt(bar.titles[2].cx(), bar.titles[2].cy()) + " click 1"), 0);
    XWindowAttributes again;
    EXPECT_NE(newWindow(s.d, before, &again, 10000), 0u);
    ASSERT_EQ(s.act("key Escape"), 0);
    EXPECT_TRUE(waitUntil([&] { return topWindows(s.d).size() == before.size(); }));
    EXPECT_EQ(s.p.value(35), now);
}

TEST(WindowBar, MaximiseRestoresAndMaximisesAndCloseEndsTheProgram) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const int full = s.frameNow().width;
    const std::vector<Window> before = topWindows(s.d);

    // The frame starts maximised: maximise restores it, then maximises it.
    Bar bar = windowBar(s.p);
    ASSERT_GT(bar.buttons.x1, bar.buttons.x0);
    ASSERT_EQ(s.act("mousemove" + pt(bar.maximise(), bar.buttons.cy()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return s.frameNow().width < full; })) << "restored";
    bar = windowBar(s.p);  // the bar followed the frame
    ASSERT_EQ(s.act("mousemove" + pt(bar.maximise(), bar.buttons.cy()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return s.frameNow().width == full; })) << "maximised";

    // A state command after the clicks runs as usual and no box shows.
    const long groups = s.p.value(35);
    (void)s.p.ask("35 " + std::to_string(groups ^ 4) + "\n");
    EXPECT_EQ(s.p.value(35), groups ^ 4);
    EXPECT_EQ(topWindows(s.d).size(), before.size());

    bar = windowBar(s.p);
    ASSERT_EQ(s.act("mousemove" + pt(bar.close(), bar.buttons.cy()) + " click 1"), 0);
    ASSERT_TRUE(s.m.waitExit(10000)) << s.m.err();
    EXPECT_TRUE(WIFEXITED(s.m.status));
    EXPECT_EQ(WEXITSTATUS(s.m.status), 0) << s.m.err();
}

TEST(WindowBar, MinimiseHidesTheFrame) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const Bar bar = windowBar(s.p);
    ASSERT_GT(bar.buttons.x1, bar.buttons.x0);
    ASSERT_EQ(s.act("mousemove" + pt(bar.minimise(), bar.buttons.cy()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return s.frameNow().map_state != IsViewable; }));
    askToClose(s.d, s.frame);
    ASSERT_TRUE(s.m.waitExit(10000)) << s.m.err();
    EXPECT_EQ(WEXITSTATUS(s.m.status), 0) << s.m.err();
}
