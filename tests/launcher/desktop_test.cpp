// The real modeler on its own Xvfb display: it opens its frame and
// application window over the screen, stays idle without using the
// processor, quits when its frame is asked to close (exit code 0, settings
// file written to the user's folder), and ends with a message and a
// failure code when the display goes away. A screenshot is kept in the
// build folder (tests/artifacts/modeler_main.png). Through the command
// probe, xdotool drives the panels' controls, popup lists and an option
// dialog as a user does, and the probe reports the states, the controls'
// places and the help bar's text. Skips when Xvfb is not installed
// (tools/setup.sh installs it).
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

TEST(Desktop, MainWindowIdlesAndQuitsWhenClosed) {
    if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    Window frame = waitForWindow(d, "Voxlane3", 20000);
    ASSERT_NE(frame, 0u) << m.err();
    // The application window is the main view's: its text is the view's
    // preset.
    Window app = waitForWindow(d, "Perspective", 5000);
    ASSERT_NE(app, 0u);
    // Maximised over the 1024 x 768 screen with its 4-pixel border outside.
    for (Window w : {frame, app}) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
        EXPECT_EQ(a.x, -4);
        EXPECT_EQ(a.y, -4);
        EXPECT_EQ(a.width, 1032);
        EXPECT_EQ(a.height, 776);
    }
    // The screenshot, kept next to the test programs; the empty main view
    // shows grey.
    std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/modeler_main.png";
    if (testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert")) {
        // Wait for the first paint: the centre pixel shows the main view's
        // background colour (pen 0).
        unsigned char rgb[3] = {0, 0, 0};
        auto end = Clock::now() + std::chrono::seconds(10);
        do {
            remove(shot.c_str());
            EXPECT_EQ(run("/usr/bin/xwd -root -silent -display " + x.display +
                          " | /usr/bin/convert xwd:- " + shot),
                      0);
            FILE* p = popen(
                ("/usr/bin/convert " + shot + " -crop 1x1+512+384 -depth 8 rgb:-").c_str(), "r");
            if (p) {
                if (fread(rgb, 1, 3, p) != 3) rgb[0] = rgb[1] = rgb[2] = 0;
                pclose(p);
            }
        } while (rgb[0] != 153 && Clock::now() < end);
        EXPECT_EQ(rgb[0], 153);
        EXPECT_EQ(rgb[1], 153);
        EXPECT_EQ(rgb[2], 153);
    }
    // Idle, the program waits in its message loop and uses no processor.
    double before = m.cpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double idle = m.cpuMs() - before;
    std::printf("modeler idle for 10 s under Xvfb: %.0f ms of processor time\n", idle);
    RecordProperty("idle_cpu_ms", static_cast<int>(idle));
    EXPECT_LT(idle, 200.0);

    askToClose(d, frame);
    ASSERT_TRUE(m.waitExit(10000)) << m.err();
    EXPECT_TRUE(WIFEXITED(m.status));
    EXPECT_EQ(WEXITSTATUS(m.status), 0) << m.err();
    std::ifstream cfg(home + "/config/voxlane/voxlane.cfg");
    std::string text((std::istreambuf_iterator<char>(cfg)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nsavestate\n"), std::string::npos);
    // The panel places of every row; the strips open at start-up stay docked.
    EXPECT_NE(text.find("\nnumwins 145"), std::string::npos);
    EXPECT_NE(text.find("\nNavStrip (-65,0)"), std::string::npos);
    EXPECT_NE(text.find("\nTitlePage (-69,0)"), std::string::npos);
    EXPECT_FALSE(testFileExists(home + "/config/voxlane/voxlane.cfg.part"));
    XCloseDisplay(d);
    run("rm -rf '" + home + "'");
}

TEST(Desktop, LostDisplayEndsWithAMessage) {
    if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    bool shown = waitForWindow(d, "Voxlane3", 20000) != 0;
    XCloseDisplay(d);
    ASSERT_TRUE(shown) << m.err();
    x.stop(SIGKILL);
    ASSERT_TRUE(m.waitExit(10000));
    ASSERT_TRUE(WIFEXITED(m.status)) << "ended by signal " << WTERMSIG(m.status);
    EXPECT_NE(WEXITSTATUS(m.status), 0);
    EXPECT_NE(m.err().find("connection to the X display was lost"), std::string::npos) << m.err();
    run("rm -rf '" + home + "'");
}

// The render command (state 437, bit 2: the scene in view 1, as the view's
// render icon gives it) in the real program on its own display, with a
// scene of one yellow cube on a blue background: the main view then shows
// the render (the background over the whole view, the cube in its middle)
// instead of the grey wire view. The
// screenshot is kept as tests/artifacts/modeler_render.png.
TEST(Desktop, TheRenderCommandFillsTheMainView) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xwd") || !testFileExists("/usr/bin/convert"))
        GTEST_SKIP() << "Xvfb, xwd or ImageMagick is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home, VLX_COMMAND_PROBE, VLX_FIXTURES "/cube.scn"));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    // Each look at the screen lands in a scratch picture; the rendered view
    // and the aborted one are kept from it under their own names.
    const std::string shot = home + "/screen.png";
    // The colour of a screen pixel in a fresh screenshot.
    auto pixel = [&](int px, int py, unsigned char rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (run("/usr/bin/xwd -root -silent -display " + x.display + " | /usr/bin/convert xwd:- " +
                shot) != 0)
            return;
        FILE* p = popen(("/usr/bin/convert " + shot + " -crop 1x1+" + std::to_string(px) + "+" +
                         std::to_string(py) + " -depth 8 rgb:-")
                            .c_str(),
                        "r");
        if (p) {
            if (fread(rgb, 1, 3, p) != 3) rgb[0] = rgb[1] = rgb[2] = 0;
            pclose(p);
        }
    };
    unsigned char corner[3];
    auto end = Clock::now() + std::chrono::seconds(10);
    do pixel(300, 200, corner);
    while (corner[0] != 153 && Clock::now() < end);
    ASSERT_EQ(corner[0], 153) << "the wire view shows first";

    {
        std::ofstream cmd(home + "/commands.tmp");
        cmd << "437 2\n";
    }
    ASSERT_EQ(std::rename((home + "/commands.tmp").c_str(), (home + "/commands").c_str()), 0);
    end = Clock::now() + std::chrono::seconds(30);
    while (!testFileExists(home + "/commands.done") && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(testFileExists(home + "/commands.done")) << m.err();
    // Every row of the view was rendered: far from the cube the scene's
    // background stands where the wire view's grey and grid were.
    unsigned char centre[3];
    end = Clock::now() + std::chrono::seconds(10);
    do pixel(300, 200, corner);
    while (corner[0] == 153 && Clock::now() < end);
    EXPECT_EQ(corner[0], 20);  // the scene's background
    EXPECT_EQ(corner[1], 40);
    EXPECT_EQ(corner[2], 160);
    unsigned char other[3];
    pixel(700, 600, other);
    EXPECT_EQ(std::memcmp(corner, other, 3), 0) << "one background over the view";
    pixel(512, 400, centre);
    EXPECT_NE(std::memcmp(corner, centre, 3), 0) << "the cube in the middle";
    (void)run("/usr/bin/convert " + shot + " " + dir + "/modeler_render.png");

    // With Escape held the render stops at once and the wire view is drawn
    // again.
    if (testFileExists("/usr/bin/xdotool")) {
        const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
        ASSERT_EQ(run(xdo + "keydown Escape"), 0);
        remove((home + "/commands.done").c_str());
        {
            std::ofstream cmd(home + "/commands.tmp");
            cmd << "437 2\n";
        }
        ASSERT_EQ(std::rename((home + "/commands.tmp").c_str(), (home + "/commands").c_str()), 0);
        end = Clock::now() + std::chrono::seconds(30);
        while (!testFileExists(home + "/commands.done") && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(run(xdo + "keyup Escape"), 0);
        ASSERT_TRUE(testFileExists(home + "/commands.done")) << m.err();
        end = Clock::now() + std::chrono::seconds(10);
        do pixel(300, 200, corner);
        while (corner[0] != 153 && Clock::now() < end);
        EXPECT_EQ(corner[0], 153) << "the wire view is back";
        (void)run("/usr/bin/convert " + shot + " " + dir + "/modeler_render_aborted.png");
    }
    XCloseDisplay(d);
    run("rm -rf '" + home + "'");
}

// Panels in the real program: the strips state shows the help bar and the
// navigation strip, the grid panel opens docked, a click on its X toggle
// flips the bit of state 307, a drag of its background floats it, and
// "Dock all panels" docks it again (screenshot modeler_panels.png).
TEST(Desktop, PanelsOpenFloatDockAndTheirControlsSetStates) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home, VLX_COMMAND_PROBE));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    // Sends command lines and gives the answers' lines.
    const Probe probe{home};
    auto ask = [&](const std::string& lines) { return probe.ask(lines); };
    struct Place {
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int code = 1;
    };
    auto place = [&](const char* name) {
        Place p;
        std::vector<std::string> a = ask(std::string("@ ") + name + "\n");
        if (!a.empty())
            std::sscanf(a[0].c_str(), "%ld %ld %ld %ld %d", &p.x0, &p.y0, &p.x1, &p.y1, &p.code);
        return p;
    };
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";

    (void)ask("35 130\n5 1\n");
    EXPECT_EQ(place("HelpBar").code, -64);
    EXPECT_EQ(place("NavStrip").code, -65);
    EXPECT_EQ(place("ModelStrip").code, 1) << "closed";
    Place grid = place("GridPanel");
    ASSERT_EQ(grid.code, -66) << "docked";
    ASSERT_GT(grid.x1, grid.x0);

    // The X toggle is the panel's first line (below its title strip when
    // it shows one).
    const long title = (grid.y1 - grid.y0) > 78 ? 12 : 0;
    const std::vector<std::string> before = ask("? 307\n");
    ASSERT_EQ(before.size(), 1u);
    const long cx = grid.x0 + 10, cy = grid.y0 + title + 10;
    EXPECT_EQ(run(xdo + "mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1"),
              0);
    std::vector<std::string> after;
    auto end = Clock::now() + std::chrono::seconds(10);
    do after = ask("? 307\n");
    while ((after.empty() || after[0] == before[0]) && Clock::now() < end);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(std::stoi(after[0]) ^ std::stoi(before[0]), 1) << "the X bit flipped";

    // Dragged by its background (right of the fields) into the middle of
    // the view: it floats there.
    const long bx = grid.x1 - 3, by = grid.y1 - 3;
    EXPECT_EQ(run(xdo + "mousemove " + std::to_string(bx) + " " + std::to_string(by) +
                  " mousedown 1 mousemove " + std::to_string(bx + 60) + " " +
                  std::to_string(by + 40) + " mousemove 500 400 mouseup 1"),
              0);
    end = Clock::now() + std::chrono::seconds(10);
    Place floated;
    do floated = place("GridPanel");
    while (floated.code != 0 && Clock::now() < end);
    EXPECT_EQ(floated.code, 0) << "floating";

    std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    if (testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert"))
        (void)run("/usr/bin/xwd -root -silent -display " + x.display +
                  " | /usr/bin/convert xwd:- " + dir + "/modeler_panels.png");

    (void)ask("70 32\n");  // Dock all panels
    EXPECT_EQ(place("GridPanel").code, -66) << "docked again";
    XCloseDisplay(d);
    run("rm -rf '" + home + "'");
}

// A user's session in the real program (screenshot modeler_controls.png):
// a number typed into a colour field and committed with Return sets its
// state, and a drag of a colour slider from one end to the other changes
// its state.
TEST(Desktop, TypedNumbersAndSliderDragsSetTheirStates) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    Probe p{makeHome()};
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";

    (void)p.ask("35 130\n5 1\n8 1\n");
    ASSERT_EQ(p.dock("GridPanel"), -66);
    ASSERT_NE(p.dock("ColorPanel"), 1) << "open";

    // A number typed into the green field, committed with Return.
    const Probe::Control field = p.find("ColorPanel", 'N', 232);
    ASSERT_EQ(field.kind, 'N');
    EXPECT_EQ(run(xdo + "mousemove" + pt(field.cx(), field.cy()) +
                  " click 1 key ctrl+a BackSpace type 37"),
              0);
    EXPECT_EQ(run(xdo + "key Return"), 0);
    EXPECT_TRUE(waitUntil([&] { return p.value(232) == 37; })) << p.value(232);

    // A colour slider dragged from its one end to the other.
    const Probe::Control slider = p.find("ColorPanel", 'S', 231);
    ASSERT_EQ(slider.kind, 'S');
    const long before = p.value(231);
    const bool vertical = slider.y1 - slider.y0 > slider.x1 - slider.x0;
    const long ax = vertical ? slider.cx() : slider.x0 + 2,
               ay = vertical ? slider.y1 - 2 : slider.cy();
    const long bx = vertical ? slider.cx() : slider.x1 - 2,
               by = vertical ? slider.y0 + 2 : slider.cy();
    EXPECT_EQ(run(xdo + "mousemove" + pt(ax, ay) + " mousedown 1 mousemove" +
                  pt((ax + bx) / 2, (ay + by) / 2) + " mousemove" + pt(bx, by) + " mouseup 1"),
              0);
    EXPECT_TRUE(waitUntil([&] { return p.value(231) != before; })) << before;
    screenshot(x.display, "modeler_controls.png");

    XCloseDisplay(d);
    run("rm -rf '" + p.home + "'");
}

// Help, popup icons and right clicks in the real program (screenshot
// modeler_popup.png): hovering over two controls of the navigation strip
// shows their help rows in the help bar, its move popup opens its list and
// the item the button is released on sets the state, and a right click on
// the popup opens its option panel.
TEST(Desktop, HoverHelpPopupListsAndRightClicksFollowTheirTables) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    Probe p{makeHome()};
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
    (void)p.ask("35 130\n");
    ASSERT_EQ(p.dock("NavStrip"), -65);

    // The navigation strip's tool toggle and its up popup: their help rows.
    const struct {
        char kind;
        unsigned state;
        const char* text;
    } kHelp[] = {
        {'I', 536, "Object Tool; right click for object info"},
        {'U', 315, "Move up in hierarchy: use arrow keys to move within hierarchy"},
    };
    for (const auto& h : kHelp) {
        const Probe::Control c = p.find("NavStrip", h.kind, h.state);
        ASSERT_EQ(c.kind, h.kind) << h.state;
        EXPECT_EQ(run(xdo + "mousemove" + pt(c.cx(), c.cy())), 0);
        std::string text;
        EXPECT_TRUE(waitUntil([&] { return (text = p.help()) == h.text; })) << text;
    }

    // The move popup: released on its first item, then on its last.
    const Probe::Control popup = p.find("NavStrip", 'U', 314);
    ASSERT_EQ(popup.kind, 'U');
    ASSERT_GE(popup.count, 2);
    std::vector<long> chosen;
    for (int item : {0, popup.count - 1}) {
        SCOPED_TRACE(item);
        const std::vector<Window> before = topWindows(d);
        EXPECT_EQ(run(xdo + "mousemove" + pt(popup.cx(), popup.cy()) + " mousedown 1"), 0);
        XWindowAttributes list;
        Window w = newWindow(d, before, &list, 10000);
        ASSERT_NE(w, 0u) << "the list opens";
        const bool row = list.width > list.height;
        const long size = ((row ? list.width : list.height) - 2) / popup.count;
        const long ix = row ? list.x + 1 + item * size + size / 2 : list.x + list.width / 2;
        const long iy = row ? list.y + list.height / 2 : list.y + 1 + item * size + size / 2;
        EXPECT_EQ(run(xdo + "mousemove" + pt(ix + 1, iy + 1) + " mousemove" + pt(ix, iy)), 0);
        if (item != 0) screenshot(x.display, "modeler_popup.png");
        EXPECT_EQ(run(xdo + "mouseup 1"), 0);
        EXPECT_TRUE(waitUntil([&] { return topWindows(d).size() == before.size(); }))
            << "the list closes";
        chosen.push_back(p.value(314));
    }
    EXPECT_NE(chosen[0], chosen[1]) << "each item sets its own value";

    // A right click on the move popup: its option panel opens.
    const Probe::Control move = p.find("NavStrip", 'U', 314);
    ASSERT_EQ(move.kind, 'U');
    ASSERT_EQ(p.dock("CoordsPanel"), 1);
    ASSERT_EQ(p.dock("UVCoordPanel"), 1);
    const long before = p.value(314);
    EXPECT_EQ(run(xdo + "mousemove" + pt(move.cx(), move.cy()) + " click 3"), 0);
    EXPECT_TRUE(
        waitUntil([&] { return p.dock("CoordsPanel") != 1 || p.dock("UVCoordPanel") != 1; }));
    EXPECT_EQ(p.value(314), before) << "a right click chooses nothing";
    XCloseDisplay(d);
    run("rm -rf '" + p.home + "'");
}

// An option dialog in the real program (screenshot modeler_dialog.png):
// the URL dialog opens with its text fields filled from the store; text
// typed and cancelled with Escape leaves the bound state as it was, text
// typed and accepted with Return is applied.
TEST(Desktop, OptionDialogAppliesOnOkAndLeavesTheStateOnCancel) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    Probe p{makeHome()};
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
    const long url = p.value(508);
    for (const char* key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        const std::vector<Window> before = topWindows(d);
        ASSERT_TRUE(p.send("489 1\n"));  // the dialog runs its own loop: no answer yet
        XWindowAttributes a;
        Window dialog = newWindow(d, before, &a, 10000);
        ASSERT_NE(dialog, 0u) << "the dialog opens";
        EXPECT_EQ(run(xdo + "type world.wrl"), 0);
        if (std::strcmp(key, "Return") == 0) screenshot(x.display, "modeler_dialog.png");
        EXPECT_EQ(run(xdo + "key " + key), 0);
        EXPECT_TRUE(waitUntil([&] { return topWindows(d).size() == before.size(); }))
            << "the dialog closes";
        EXPECT_TRUE(waitUntil([&] { return testFileExists(p.home + "/commands.done"); }));
        if (std::strcmp(key, "Escape") == 0)
            EXPECT_EQ(p.value(508), url) << "cancelled";
        else
            EXPECT_NE(p.value(508), url) << "applied";
    }
    XCloseDisplay(d);
    run("rm -rf '" + p.home + "'");
}

// Navigating the eye in the real program with scripted mouse drags
// (screenshots modeler_nav_*.png): the Zoom and Move icons of the main
// view's toolbar choose the mode; each drag presses and at once moves in
// small relative steps, as a hand on a mouse does, so its first motion
// comes before the drag has begun. Up zooms in and down out, a later drag
// still zooms, a 200-pixel move keeps the cube in view and slides it
// against the drag, and the toolbar popup's Reset View brings back the
// whole scene as the fixture shows it.
TEST(Desktop, EyeDragsFollowTheMouseAndResetViewBringsTheSceneBack) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xdotool") ||
        !testFileExists("/usr/bin/xwd") || !testFileExists("/usr/bin/convert"))
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    Probe p{makeHome()};
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE, VLX_FIXTURES "/cube.scn"));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";

    // The cube's wire pixels above the strips: their box, and the view's
    // grey at the middle once the first paint is there.
    struct Box {
        long x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        long width() const { return x1 - x0; }
        long cx() const { return (x0 + x1) / 2; }
        long cy() const { return (y0 + y1) / 2; }
    };
    auto cube = [&](const char* name) {
        ScreenShot s;
        Box b;
        if (!s.take(x.display, name)) return b;
        for (long y = 0; y < 660 && y < s.height; ++y)
            for (long px = 0; px < s.width; ++px) {
                const unsigned char* c = s.at(px, y);
                if (c[0] != 51 || c[1] != 51 || c[2] != 102) continue;
                b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
        return b;
    };
    // The box once two screenshots in a row agree (the redraw is done).
    auto settled = [&](const char* name) {
        Box b = cube(name), a;
        (void)waitUntil([&] {
            a = b;
            b = cube(name);
            return b.x0 == a.x0 && b.x1 == a.x1 && b.y0 == a.y0 && b.y1 == a.y1 && b.x1 >= 0;
        });
        return b;
    };
    // Press at (px, py), then n relative steps of (sx, sy), then release.
    auto drag = [&](long px, long py, int n, int sx, int sy) {
        std::string cmd = xdo + "mousemove" + pt(px, py) + " mousedown 1";
        for (int i = 0; i < n; ++i)
            cmd += " mousemove_relative -- " + std::to_string(sx) + " " + std::to_string(sy) +
                   " sleep 0.05";
        return run(cmd + " mouseup 1");
    };
    auto click = [&](const Probe::Control& c) {
        return run(xdo + "mousemove" + pt(c.cx(), c.cy()) + " click 1");
    };

    const Box start = settled("modeler_nav_before.png");
    ASSERT_GT(start.width(), 50) << "the cube shows";

    Probe::Control zoomIcon, moveIcon;
    for (const Probe::Control& c : p.controls("Eye1")) {
        if (c.kind == 'I' && c.state == 306 && c.value == 4) zoomIcon = c;
        if (c.kind == 'I' && c.state == 306 && c.value == 1) moveIcon = c;
    }
    ASSERT_EQ(zoomIcon.kind, 'I');
    ASSERT_EQ(moveIcon.kind, 'I');
    EXPECT_EQ(click(zoomIcon), 0);
    ASSERT_TRUE(waitUntil([&] { return p.value(306) == 4; }));
    // Pressed below the middle and dragged up: in; above and down: out.
    EXPECT_EQ(drag(300, 600, 5, 0, -20), 0);
    const Box in = settled("modeler_nav_zoom_in.png");
    EXPECT_GT(in.width(), start.width() + 4) << "dragged up zooms in";
    EXPECT_EQ(drag(300, 150, 5, 0, 20), 0);
    const Box out = settled("modeler_nav_zoom_out.png");
    EXPECT_LT(out.width(), in.width() - 4) << "dragged down zooms out";
    EXPECT_EQ(drag(300, 600, 5, 0, -20), 0);
    const Box again = settled("modeler_nav_zoom_again.png");
    EXPECT_GT(again.width(), out.width() + 4) << "a later drag still zooms";

    EXPECT_EQ(click(moveIcon), 0);
    ASSERT_TRUE(waitUntil([&] { return p.value(306) == 1; }));
    EXPECT_EQ(drag(150, 600, 10, 20, 0), 0);
    const Box moved = settled("modeler_nav_moved.png");
    ASSERT_GE(moved.x1, 0) << "the cube is still in the view";
    EXPECT_GT(moved.x0, 0);
    EXPECT_LT(moved.x1, 1023);
    EXPECT_GT(moved.y0, 0);
    EXPECT_LT(moved.cx(), again.cx() - 5) << "the eye went right, the cube slid left";
    EXPECT_GT(moved.cx(), again.cx() - 200);

    // Reset View, released on its item of the toolbar's edit popup.
    const Probe::Control edit = p.find("Eye1", 'U', 70);
    ASSERT_EQ(edit.kind, 'U');
    const std::vector<std::string> values = p.ask("v Eye1 70\n");
    ASSERT_EQ(static_cast<int>(values.size()), edit.count);
    const long item = std::find(values.begin(), values.end(), "64") - values.begin();
    ASSERT_LT(item, edit.count) << "the popup lists Reset View";
    const std::vector<Window> before = topWindows(d);
    EXPECT_EQ(run(xdo + "mousemove" + pt(edit.cx(), edit.cy()) + " mousedown 1"), 0);
    XWindowAttributes list;
    ASSERT_NE(newWindow(d, before, &list, 10000), 0u) << "the list opens";
    const bool row = list.width > list.height;
    const long size = ((row ? list.width : list.height) - 2) / edit.count;
    const long ix = row ? list.x + 1 + item * size + size / 2 : list.x + list.width / 2;
    const long iy = row ? list.y + list.height / 2 : list.y + 1 + item * size + size / 2;
    EXPECT_EQ(
        run(xdo + "mousemove" + pt(ix + 1, iy + 1) + " mousemove" + pt(ix, iy) + " mouseup 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return topWindows(d).size() == before.size(); }))
        << "the list closes";
    const Box reset = settled("modeler_nav_reset.png");
    EXPECT_NEAR(reset.x0, start.x0, 2);
    EXPECT_NEAR(reset.x1, start.x1, 2);
    EXPECT_NEAR(reset.y0, start.y0, 2);
    EXPECT_NEAR(reset.y1, start.y1, 2);
    XCloseDisplay(d);
    run("rm -rf '" + p.home + "'");
}

// Scene files named when the program starts: a name that leads nowhere is
// said in a box naming it, and the program goes on with an empty scene; a
// second start with a scene hands it to the running program, which opens it
// (and, with unsaved changes, asks first: Cancel keeps the scene); the
// render command for the current object with nothing current says so on the
// help bar. Screenshots modeler_missing_scene.png and modeler_handed_scene.png.
TEST(Desktop, ScenesNamedAtStartOpenOrSayWhyNot) {
    if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    ASSERT_EQ(run("cp '" VLX_FIXTURES "/cube.scn' '" + home + "/cube.scn'"), 0);
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home, VLX_COMMAND_PROBE, home + "/missing.scn"));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    Window box = waitForWindow(d, "Error", 20000);
    ASSERT_NE(box, 0u) << m.err();
    screenshot(x.display, "modeler_missing_scene.png");
    askToClose(d, box);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    Probe p{home};
    EXPECT_EQ(p.ask("t\n"), std::vector<std::string>{"newscene"});

    std::vector<std::string> a = p.ask("437 1\nh\n");
    EXPECT_EQ(a, std::vector<std::string>{"No object is selected."});

    // The hand-over: the second start ends at once, the first opens the file.
    {
        Modeler second;
        ASSERT_TRUE(second.start(x.display, home, VLX_MODELER, home + "/cube.scn"));
        ASSERT_TRUE(second.waitExit(20000)) << second.err();
        EXPECT_EQ(WEXITSTATUS(second.status), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return p.ask("t\n") == std::vector<std::string>{"cube"}; }))
        << p.ask("t\n")[0];
    screenshot(x.display, "modeler_handed_scene.png");

    // A change not saved: the running program asks before it lets the scene
    // go, and Cancel keeps it.
    (void)p.ask("102 1\n");
    Modeler third;
    ASSERT_TRUE(third.start(x.display, home, VLX_MODELER, home + "/cube.scn"));
    Window question = waitForWindow(d, "Scene Changed!", 20000);
    ASSERT_NE(question, 0u);
    askToClose(d, question);
    ASSERT_TRUE(third.waitExit(20000)) << third.err();
    EXPECT_EQ(WEXITSTATUS(third.status), 0);
    EXPECT_EQ(p.ask("t\n"), std::vector<std::string>{"cube"});
    XCloseDisplay(d);
    run("rm -rf '" + home + "'");
}

// "Paint object" in the real program (screenshot modeler_paint.png): the
// yellow cube of the test scene, the current object, takes the material
// editor's red; the render shows it, and Undo brings the yellow back.
TEST(Desktop, PaintObjectColoursTheCubeAndUndoTakesItBack) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/xwd") ||
        !testFileExists("/usr/bin/convert"))
        GTEST_SKIP() << "Xvfb, xwd or ImageMagick is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    std::string home = makeHome();
    // The test scene with its cube as the current object.
    std::string scene;
    {
        std::ifstream in(VLX_FIXTURES "/cube.scn", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        scene = ss.str();
    }
    const std::string none = "Selected (None)", cube = "Selected NoName,1";
    const size_t at = scene.find(none);
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, none.size(), cube);
    const size_t size = scene.find("Size 00000244");
    ASSERT_NE(size, std::string::npos);
    scene.replace(size, 13, "Size 00000246");
    std::ofstream(home + "/paint.scn", std::ios::binary) << scene;
    Modeler m;
    ASSERT_TRUE(m.start(x.display, home, VLX_COMMAND_PROBE, home + "/paint.scn"));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    ASSERT_NE(waitForWindow(d, "Perspective", 5000), 0u);
    Probe p{home};
    const std::string shot = home + "/screen.png";
    auto pixel = [&](int px, int py, unsigned char rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (run("/usr/bin/xwd -root -silent -display " + x.display + " | /usr/bin/convert xwd:- " +
                shot) != 0)
            return;
        FILE* f = popen(("/usr/bin/convert " + shot + " -crop 1x1+" + std::to_string(px) + "+" +
                         std::to_string(py) + " -depth 8 rgb:-")
                            .c_str(),
                        "r");
        if (f) {
            if (fread(rgb, 1, 3, f) != 3) rgb[0] = rgb[1] = rgb[2] = 0;
            pclose(f);
        }
    };
    unsigned char c[3];
    ASSERT_TRUE(waitUntil([&] {
        pixel(300, 200, c);
        return c[0] == 153;
    })) << "the wire view shows first";
    // The cube is current: rendering the current object says nothing.
    std::vector<std::string> said = p.ask("437 1\nh\n");
    ASSERT_TRUE(said.empty() || said[0] != "No object is selected.") << said[0];
    unsigned char before[3];
    (void)p.ask("437 2\n");
    ASSERT_TRUE(waitUntil([&] {
        pixel(300, 200, c);
        return c[0] != 153;
    }));
    pixel(512, 400, before);
    EXPECT_GT(before[1], 100) << "the yellow cube";
    (void)p.ask("235 1\n231 255\n232 0\n233 0\n36 256\n437 2\n");
    unsigned char painted[3];
    ASSERT_TRUE(waitUntil([&] {
        pixel(512, 400, painted);
        return painted[0] > 2 * painted[1] + 20;
    })) << int(painted[0]) << " " << int(painted[1]) << " " << int(painted[2]);
    screenshot(x.display, "modeler_paint.png");
    (void)p.ask("70 1\n437 2\n");
    unsigned char back[3];
    EXPECT_TRUE(waitUntil([&] {
        pixel(512, 400, back);
        return std::abs(back[0] - before[0]) <= 2 && std::abs(back[1] - before[1]) <= 2 &&
               std::abs(back[2] - before[2]) <= 2;
    })) << int(back[0]) << " " << int(back[1]) << " " << int(back[2]);
    XCloseDisplay(d);
    run("rm -rf '" + home + "'");
}
