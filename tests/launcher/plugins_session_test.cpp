// The plug-in panel in the real modeler on its own Xvfb display, through
// xdotool and the command probe: opening the panel asks for the plug-in
// folder, slot 1's list then offers the folder's plug-in, choosing it opens
// the plug-in's own dialog, and once that is answered a render of the cube
// scene into the view comes out inverted. The screenshot is kept as
// tests/artifacts/modeler_plugin_invert.png.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <string>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

TEST(PluginsSession, APluginChosenInThePanelFiltersTheRenderIntoTheView) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    s.stopSignal = SIGKILL;
    ASSERT_NO_FATAL_FAILURE(s.open(VLX_FIXTURES "/cube.scn", 1280, 1024));
    const Probe& p = s.p;
    Display* const d = s.d;

    // The panel's first list asks for the folder: a plug-in file is named.
    ASSERT_TRUE(p.send("319 1\n"));
    ASSERT_NE(waitForWindow(d, "Select a Filter Plug-in from your Plug-in directory", 10000), 0u)
        << s.m.err();
    ASSERT_EQ(s.act("type '" + std::string(VLX_PLUGIN_DIALOG_DIR) + "/invertdialog.8bf'"), 0);
    ASSERT_EQ(s.act("key Return"), 0);

    // Slot 1's list is the topmost one of the panel.
    Probe::Control list;
    ASSERT_TRUE(waitUntil([&] {
        list = Probe::Control{};
        for (const Probe::Control& c : p.controls("PluginPanel"))
            if (c.kind == 'C' && (list.kind == 0 || c.y0 < list.y0)) list = c;
        return list.kind == 'C';
    }));
    ASSERT_EQ(s.act("sleep 0.5 mousemove" + pt(list.cx() + 6, list.cy()) + " click 1"), 0);
    ASSERT_EQ(s.act("sleep 0.5 key Down sleep 0.3 key Return"), 0);
    // The plug-in's own dialog, answered with OK.
    ASSERT_NE(waitForWindow(d, "Invert Dialog", 10000), 0u) << s.m.err();
    ASSERT_EQ(s.act("key Return"), 0);
    ASSERT_TRUE(waitUntil([&] { return p.value(320) == 1; })) << s.m.err();

    // Plug-ins on, and the scene rendered into view 1.
    const long settings = p.value(0);
    ASSERT_GE(settings, 0);
    (void)p.ask("0 " + std::to_string(settings | 0x8000) + "\n437 2\n");
    // The cube scene's blue background (20, 40, 160) comes out inverted.
    ScreenShot shot;
    ASSERT_TRUE(waitUntil([&] {
        if (!shot.take(s.x.display, "modeler_plugin_invert.png")) return false;
        const unsigned char* c = &shot.rgb[(size_t(200) * shot.width + 900) * 3];
        return c[0] == 235 && c[1] == 215 && c[2] == 95;
    }, 60000)) << s.m.err();  // the render is slow on a loaded machine
}

}  // namespace
