// The real modeler on its own Xvfb screen with the main view switched to
// the "Direct 3D Solid Render Display" through the command feeder (state
// 467 := 16, as the display option sets it): a box drawn solid by the D3D
// driver through the DirectDraw bridge, its silhouette within 2 pixels of
// where the eye projects it. The screenshot is kept in the build folder
// (tests/artifacts/modeler_d3d.png). Skips without Xvfb or ImageMagick.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atom.h"
#include "core/base/matrix.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/view.h"
#include "tests/common/spawn.h"
#include "tests/common/testtemp.h"
#include "tests/common/xvfb.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kW = 1280, kH = 1024;

std::vector<unsigned char> screenshot(const std::string& display, const std::string& png) {
    std::vector<unsigned char> rgb(size_t(kW) * kH * 3, 0);
    remove(png.c_str());
    const std::string cmd = "DISPLAY=" + display + " /usr/bin/import -window root " + png +
                            " 2>/dev/null && /usr/bin/convert " + png + " -depth 8 rgb:-";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    const size_t n = fread(rgb.data(), 1, rgb.size(), p);
    pclose(p);
    if (n != rgb.size()) return {};
    return rgb;
}

}  // namespace

TEST(ModelerScreen, TheD3DViewShowsTheBoxSolid) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/import"))
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    char t[] = "/tmp/vlx_screend3d_XXXXXX";
    const std::string home = testMkdtemp(t);
    const std::string scene = home + "/boxd3d.scn";
    svResetAll();
    ASSERT_GE(atomTableInit(), 0);
    void* s = nullptr;
    ASSERT_EQ(sceneCreate(&s), 0);
    Polyhedron* box = primCreateCube(1, 3, 2, 2);
    ASSERT_NE(box, nullptr);
    box->head.xform.m[3] = 1.0f;
    box->head.xform.m[7] = -1.5f;
    ASSERT_EQ(sceneInsert(s, box, 1), 0);
    auto* m = static_cast<MaterialNode*>(box->materials.entries[0].material);
    ASSERT_NE(m, nullptr);
    m->shader = kShaderPhong;  // an orange box lit by the default lights
    m->red = 230, m->green = 140, m->blue = 40;
    m->ka = 20, m->ks = 30, m->exp = 40;
    std::vector<float> corners(box->vertices, box->vertices + 3 * box->vertexCount);
    for (size_t i = 0; i < corners.size(); i += 3) mxTransformPoint3f(&corners[i], &corners[i], &box->head.xform);
    ASSERT_EQ(objfileSaveScene(s, scene.c_str(), 1), 0);
    (void)nodeDeleteTree(s);

    // Where the main view's eye (the Perspective preset: (10, 8, 8) at the
    // origin, zoom 1, on a surface as large as the screen) puts the box.
    EyeNode* eye = nullptr;
    ASSERT_GE(eyeCreate(&eye), 0);
    const float from[3] = {10, 8, 8}, at[3] = {0, 0, 0};
    eyeInit(eye, from, at, 1.0f);
    DriverInstance drv{};
    drv.width = kW;
    drv.height = kH;
    drv.halfWidth = drv.centreX = (kW - 1) * 0.5f;
    drv.halfHeight = drv.centreY = (kH - 1) * 0.5f;
    drv.aspect = drv.halfWidth / drv.halfHeight;
    drv.mirror = 1;
    eyeUpdateProjection(&drv, eye);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < corners.size(); i += 3) {
        float e[3];
        mxTransformPoint3f(&corners[i], e, &eye->projection);
        const float x = drv.centreX + drv.halfWidth * e[0] / e[2];
        const float y = drv.centreY + drv.halfHeight * e[1] / e[2];
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    (void)nodeDeleteTree(eye);
    {
        FILE* f = std::fopen((home + "/commands").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("467 16\n? 467\n", f);
        std::fclose(f);
    }
    Xvfb x;
    ASSERT_TRUE(x.start(kW, kH));
    pid_t modeler = testSpawn({VLX_COMMAND_PROBE, scene},
                              {"DISPLAY=" + x.display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                               "TMPDIR=" + home, "PATH=/usr/bin:/bin", "LIBGL_ALWAYS_SOFTWARE=1"},
                              -1);
    ASSERT_GT(modeler, 0);
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    const std::string png = dir + "/modeler_d3d.png";
    std::vector<unsigned char> shot;
    auto at3 = [&shot](int px, int py) { return &shot[(size_t(py) * kW + px) * 3]; };
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    bool drawn = false;
    for (auto end = Clock::now() + std::chrono::seconds(30); !drawn && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        shot = screenshot(x.display, png);
        const unsigned char* c = shot.empty() ? nullptr : at3(int(cx), int(cy));
        drawn = c && c[0] > 100 && c[0] > c[1] && c[1] > c[2];  // the lit orange box
    }
    testStop(modeler, SIGTERM);
    ASSERT_TRUE(drawn) << "no solid box where the eye puts it, see " << png;
    FILE* a = std::fopen((home + "/answers").c_str(), "r");
    ASSERT_NE(a, nullptr);
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof line, a), nullptr);
    std::fclose(a);
    EXPECT_EQ(std::atoi(line), 16) << "the view keeps the D3D driver";
    // The silhouette: the orange pixels around the box.
    int bx0 = kW, by0 = kH, bx1 = -1, by1 = -1;
    for (int py = std::max(0, int(y0) - 30); py < std::min(kH, int(y1) + 30); ++py)
        for (int px = std::max(0, int(x0) - 30); px < std::min(kW, int(x1) + 30); ++px) {
            const unsigned char* c = at3(px, py);
            if (c[0] > c[2] + 30) {
                bx0 = std::min(bx0, px), by0 = std::min(by0, py);
                bx1 = std::max(bx1, px), by1 = std::max(by1, py);
            }
        }
    EXPECT_NEAR(bx0, x0, 2.0);
    EXPECT_NEAR(by0, y0, 2.0);
    EXPECT_NEAR(bx1, x1, 2.0);
    EXPECT_NEAR(by1, y1, 2.0);
    // The whole view is the D3D frame: its far corner shows the same
    // background as the box's surroundings.
    const unsigned char* near = at3(int(x1) + 40, int(cy));
    const unsigned char* far = at3(kW - 20, 800);
    EXPECT_TRUE(near[0] == far[0] && near[1] == far[1] && near[2] == far[2]);
    (void)std::system(("rm -rf '" + home + "'").c_str());
}
