// The real modeler on its own Xvfb screen (1280 x 1024) with a scene of one
// box: the main view fills the screen, the grid is drawn, and the box's
// wireframe lies where the main view's eye projects it (its corners land
// on drawn pixels and its drawn pixels stay inside the projected outline).
// The screenshot is kept in the build folder (tests/artifacts/
// modeler_scene.png). Skips when Xvfb or ImageMagick is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atom.h"
#include "core/base/matrix.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/view.h"
#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/common/testtemp.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kW = 1280, kH = 1024;

struct Shot {
    std::vector<unsigned char> rgb;
    bool take(const std::string& display, const std::string& png) {
        remove(png.c_str());
        std::string cmd = "DISPLAY=" + display + " /usr/bin/import -window root " + png +
                          " 2>/dev/null && /usr/bin/convert " + png + " -depth 8 rgb:-";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return false;
        rgb.assign(size_t(kW) * kH * 3, 0);
        size_t n = fread(rgb.data(), 1, rgb.size(), p);
        pclose(p);
        return n == rgb.size();
    }
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * kW + x) * 3]; }
    bool is(int x, int y, int r, int g, int b) const {
        const unsigned char* c = at(x, y);
        return c[0] == r && c[1] == g && c[2] == b;
    }
    // A pixel of the colour within radius pixels of (x, y).
    bool near(float x, float y, int radius, int r, int g, int b) const {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                if (px >= 0 && py >= 0 && px < kW && py < kH && is(px, py, r, g, b)) return true;
            }
        return false;
    }
};

// Where the main view's eye puts a world point: the Perspective preset,
// (10, 8, 8) looking at the origin with zoom 1, on a surface as large as
// the screen.
struct Projection {
    EyeNode* eye = nullptr;
    DriverInstance drv = {};
    bool make() {
        if (eyeCreate(&eye) < 0) return false;
        const float from[3] = {10, 8, 8}, at[3] = {0, 0, 0};
        eyeInit(eye, from, at, 1.0f);
        drv.width = kW;
        drv.height = kH;
        drv.halfWidth = drv.centreX = (kW - 1) * 0.5f;
        drv.halfHeight = drv.centreY = (kH - 1) * 0.5f;
        drv.aspect = drv.halfWidth / drv.halfHeight;
        drv.mirror = 1;
        eyeUpdateProjection(&drv, eye);
        return true;
    }
    void screen(const float* p, float* x, float* y) const {
        float e[3];
        mxTransformPoint3f(p, e, &eye->projection);
        *x = drv.centreX + drv.halfWidth * e[0] / e[2];
        *y = drv.centreY + drv.halfHeight * e[1] / e[2];
    }
    ~Projection() {
        if (eye) (void)nodeDeleteTree(eye);
    }
};

constexpr int kBackground = 153, kGrid = 102;  // pens 0 and 1

bool isObjectColour(const unsigned char* c) {
    const bool grey = c[0] == c[1] && c[1] == c[2];
    return !(grey && (c[0] == kBackground || c[0] == kGrid));
}
}  // namespace

TEST(ModelerScreen, TheBoxLiesWhereTheEyeProjectsIt) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/import"))
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    char t[] = "/tmp/vlx_screen_XXXXXX";
    const std::string home = testMkdtemp(t);
    const std::string scene = home + "/box.scn";

    // The scene: one box off the origin, saved as text.
    svResetAll();
    ASSERT_GE(atomTableInit(), 0);
    void* s = nullptr;
    ASSERT_EQ(sceneCreate(&s), 0);
    Polyhedron* box = primCreateCube(1, 3, 2, 2);
    ASSERT_NE(box, nullptr);
    box->head.xform.m[3] = 1.0f;
    box->head.xform.m[7] = -1.5f;
    ASSERT_EQ(sceneInsert(s, box, 1), 0);
    std::vector<float> corners(box->vertices, box->vertices + 3 * box->vertexCount);
    for (size_t i = 0; i < corners.size(); i += 3)
        mxTransformPoint3f(&corners[i], &corners[i], &box->head.xform);
    ASSERT_EQ(objfileSaveScene(s, scene.c_str(), 1), 0);
    (void)nodeDeleteTree(s);

    Projection proj;
    ASSERT_TRUE(proj.make());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<std::pair<float, float>> points;
    for (size_t i = 0; i < corners.size(); i += 3) {
        float x, y;
        proj.screen(&corners[i], &x, &y);
        points.push_back({x, y});
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    ASSERT_GT(x0, 100);  // the box shows well inside the screen
    ASSERT_LT(y1, 800);
    // A grid point on the screen away from the box, where the grid lines
    // x = -3 and y = 4 cross.
    const float gridPoint[3] = {-3, 4, 0};
    float gx, gy;
    proj.screen(gridPoint, &gx, &gy);
    ASSERT_TRUE(gx > 20 && gx < kW - 20 && gy > 20 && gy < 850) << gx << ", " << gy;
    ASSERT_FALSE(gx > x0 - 20 && gx < x1 + 20 && gy > y0 - 20 && gy < y1 + 20);

    Xvfb x;
    ASSERT_TRUE(x.start(kW, kH));
    pid_t modeler = testSpawn({VLX_MODELER, scene},
                              {"DISPLAY=" + x.display, "HOME=" + home,
                               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home,
                               "PATH=/usr/bin:/bin"},
                              -1);
    ASSERT_GT(modeler, 0);
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    const std::string png = dir + "/modeler_scene.png";
    Shot shot;
    bool drawn = false;
    for (auto end = Clock::now() + std::chrono::seconds(20); !drawn && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The grid and the box are drawn by the same redraw.
        drawn = shot.take(x.display, png) && shot.near(gx, gy, 2, kGrid, kGrid, kGrid);
    }
    testStop(modeler, SIGTERM);
    ASSERT_TRUE(drawn) << "no grid where the eye puts it, see " << png;

    // The view fills the screen: the background shows at the screen's far
    // corner above the docked strips.
    EXPECT_TRUE(shot.is(kW - 3, 3, kBackground, kBackground, kBackground));
    // Every corner of the box lands on a drawn pixel of the box.
    for (size_t i = 0; i < points.size(); ++i) {
        bool hit = false;
        for (int dy = -2; dy <= 2 && !hit; ++dy)
            for (int dx = -2; dx <= 2 && !hit; ++dx)
                hit = isObjectColour(shot.at(int(std::lround(points[i].first)) + dx,
                                             int(std::lround(points[i].second)) + dy));
        EXPECT_TRUE(hit) << "corner " << i << " at " << points[i].first << ", " << points[i].second;
    }
    // The box's pixels near it stay inside its projected outline.
    const int mx = 60;
    int bx0 = kW, by0 = kH, bx1 = -1, by1 = -1;
    for (int py = std::max(0, int(y0) - mx); py < std::min(kH, int(y1) + mx); ++py)
        for (int px = std::max(0, int(x0) - mx); px < std::min(kW, int(x1) + mx); ++px)
            if (isObjectColour(shot.at(px, py))) {
                bx0 = std::min(bx0, px), by0 = std::min(by0, py);
                bx1 = std::max(bx1, px), by1 = std::max(by1, py);
            }
    EXPECT_NEAR(bx0, x0, 2.0);
    EXPECT_NEAR(by0, y0, 2.0);
    EXPECT_NEAR(bx1, x1, 2.0);
    EXPECT_NEAR(by1, y1, 2.0);
    (void)std::system(("rm -rf '" + home + "'").c_str());
}

// The same box with the main view switched to "3DR Solid Render Display"
// through the command feeder (state 467 := 2, as the display option sets
// it): the box is drawn solid by the 3D-R layer and its silhouette lies
// within 2 pixels of the projected outline; the window bar is painted over
// the frame again. The screenshot is kept as modeler_threedr.png.
TEST(ModelerScreen, TheThreeDRViewShowsTheBoxSolid) {
    if (!xvfbInstalled() || !testFileExists("/usr/bin/import"))
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    char t[] = "/tmp/vlx_screen3dr_XXXXXX";
    const std::string home = testMkdtemp(t);
    const std::string scene = home + "/box3dr.scn";
    svResetAll();
    ASSERT_GE(atomTableInit(), 0);
    void* s = nullptr;
    ASSERT_EQ(sceneCreate(&s), 0);
    Polyhedron* box = primCreateCube(1, 3, 2, 2);
    ASSERT_NE(box, nullptr);
    box->head.xform.m[3] = 1.0f;
    box->head.xform.m[7] = -1.5f;
    ASSERT_EQ(sceneInsert(s, box, 1), 0);
    if (box->materials.count > 0 && box->materials.entries[0].material) {
        // An orange phong box, lit by the program's default lights.
        auto* m = static_cast<MaterialNode*>(box->materials.entries[0].material);
        m->shader = kShaderPhong;
        m->red = 230, m->green = 140, m->blue = 40;
        m->ka = 20, m->ks = 30, m->exp = 40;
    }
    std::vector<float> corners(box->vertices, box->vertices + 3 * box->vertexCount);
    for (size_t i = 0; i < corners.size(); i += 3)
        mxTransformPoint3f(&corners[i], &corners[i], &box->head.xform);
    ASSERT_EQ(objfileSaveScene(s, scene.c_str(), 1), 0);
    (void)nodeDeleteTree(s);

    Projection proj;
    ASSERT_TRUE(proj.make());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < corners.size(); i += 3) {
        float x, y;
        proj.screen(&corners[i], &x, &y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    {
        FILE* f = std::fopen((home + "/commands").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("467 2\n? 467\n", f);
        std::fclose(f);
    }
    Xvfb x;
    ASSERT_TRUE(x.start(kW, kH));
    pid_t modeler = testSpawn({VLX_COMMAND_PROBE, scene},
                              {"DISPLAY=" + x.display, "HOME=" + home,
                               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home,
                               "PATH=/usr/bin:/bin", "LIBGL_ALWAYS_SOFTWARE=1"},
                              -1);
    ASSERT_GT(modeler, 0);
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/artifacts";
    mkdir(dir.c_str(), 0755);
    const std::string png = dir + "/modeler_threedr.png";
    Shot shot;
    // Solid: the middle of the box's outline is covered by the lit box.
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    bool drawn = false;
    for (auto end = Clock::now() + std::chrono::seconds(30); !drawn && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const unsigned char* c = shot.take(x.display, png) ? shot.at(int(cx), int(cy)) : nullptr;
        drawn = c && c[0] > 100 && c[0] > c[1] && c[1] > c[2];  // the lit orange box
    }
    testStop(modeler, SIGTERM);
    ASSERT_TRUE(drawn) << "no solid box where the eye puts it, see " << png;
    // The state keeps the driver the view really has.
    FILE* a = std::fopen((home + "/answers").c_str(), "r");
    ASSERT_NE(a, nullptr);
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof line, a), nullptr);
    std::fclose(a);
    EXPECT_EQ(std::atoi(line), 2);
    // The silhouette against the background around the box.
    const unsigned char* bg = shot.at(int(x1) + 40, int(cy));
    auto background = [&](int px, int py) {
        const unsigned char* c = shot.at(px, py);
        return std::abs(c[0] - bg[0]) + std::abs(c[1] - bg[1]) + std::abs(c[2] - bg[2]) < 12;
    };
    const int mx = 30;
    int bx0 = kW, by0 = kH, bx1 = -1, by1 = -1;
    for (int py = std::max(0, int(y0) - mx); py < std::min(kH, int(y1) + mx); ++py)
        for (int px = std::max(0, int(x0) - mx); px < std::min(kW, int(x1) + mx); ++px)
            if (!background(px, py) && isObjectColour(shot.at(px, py))) {
                bx0 = std::min(bx0, px), by0 = std::min(by0, py);
                bx1 = std::max(bx1, px), by1 = std::max(by1, py);
            }
    EXPECT_NEAR(bx0, x0, 2.0);
    EXPECT_NEAR(by0, y0, 2.0);
    EXPECT_NEAR(bx1, x1, 2.0);
    EXPECT_NEAR(by1, y1, 2.0);
    // The window bar along the bottom is painted, not left to the frame.
    int barPixels = 0;
    for (int px = 0; px < 300; ++px) barPixels += !background(px, kH - 6);
    EXPECT_GT(barPixels, 100);
    (void)std::system(("rm -rf '" + home + "'").c_str());
}
