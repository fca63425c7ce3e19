// The two paths from scene to screen agree on the camera: a cube drawn by
// the "Wire" driver and the same cube rendered through the front end into
// the same view's back buffer cover the same pixels, pixel for pixel
// outside a one-pixel band round the wire outline. Also: an object
// rendered into its rectangle leaves the view's other pixels alone, and a
// scene render with a background colour fills the whole view.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <vector>

#include "core/app/display.h"
#include "core/model/selection.h"
#include "core/ui/msgloop.h"
#include "core/ui/stateset.h"
#include "core/renderfront/rendercmd.h"
#include "core/renderfront/renderarea.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/view/drivers/wire/surface.h"
#include "core/view/drivers/wire/wire.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;
const char* gWireName = "silhouette_wire";

constexpr int kW = 96, kH = 72;
using Image = std::vector<uint32_t>;  // 0xRRGGBB, rows from the top

Image readSurface(PixelSurface* s) {
    PixelSurface* out = dibCreate24(kW, kH);
    dibBlit(out, 0, 0, kW, kH, s, 0, 0, 0xCC0020);
    Image img(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = dibGetBits(out) + (kH - 1 - y) * out->stride + 3 * x;
            img[y * kW + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    dibDestroy(out);
    return img;
}

// Writes the image as a PPM beside the test logs, for a reviewer.
void keep(const Image& img, const char* name) {
    const std::string path = std::string(VLX_BINARY_DIR) + "/tests/artifacts/" + name + ".ppm";
    (void)std::system(("mkdir -p '" + std::string(VLX_BINARY_DIR) + "/tests/artifacts'").c_str());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
        for (uint32_t v : img) {
            const unsigned char rgb[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
}

// Pixels not reachable from the border without crossing a marked pixel.
std::vector<bool> inside(const std::vector<bool>& marked) {
    std::vector<bool> out(kW * kH, true);
    std::deque<int> todo;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return;
        const int i = y * kW + x;
        if (!out[i] || marked[i]) return;
        out[i] = false;
        todo.push_back(i);
    };
    for (int x = 0; x < kW; ++x) push(x, 0), push(x, kH - 1);
    for (int y = 0; y < kH; ++y) push(0, y), push(kW - 1, y);
    while (!todo.empty()) {
        const int i = todo.front();
        todo.pop_front();
        push(i % kW + 1, i / kW), push(i % kW - 1, i / kW);
        push(i % kW, i / kW + 1), push(i % kW, i / kW - 1);
    }
    return out;
}

class Silhouette : public RenderTest {
  protected:
    HWND window = nullptr;
    WireDriver* wire = nullptr;
    Polyhedron* cube = nullptr;

    void SetUp() override {
        RenderTest::SetUp();
        appResetMessageLoop();  // a loop that ended before would abort every render
        view->driver = nullptr;
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = 3;  // DIB surfaces: exact pixels
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "SilhouetteView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "SilhouetteView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        view->grid.flags = 0x1;  // no grid: only the cube's edges
        view->id = 4;            // no depth fit: the eye stays where the wire driver saw it
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        wire = reinterpret_cast<WireDriver*>(d);
        cube = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1.5f)));
        addMaterial(cube, material(1, 250, 200, 40));
        polyhBuildEdges(cube);
    }
    void TearDown() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        if (view->driver) view->driver->slots.close(view->driver);
        view->driver = nullptr;
        view->window = nullptr;
        viewSetMain(nullptr);
        RenderTest::TearDown();
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
    }
    // The pixels the wire drawing marks (anything but the first pixel's colour).
    std::vector<bool> wireMarks() {
        viewsRedrawScene();
        const Image img = readSurface(wire->backBuffer);
        keep(img, gWireName);
        std::vector<bool> m(kW * kH);
        for (int i = 0; i < kW * kH; ++i) m[i] = img[i] != img[0];
        return m;
    }
};

TEST_F(Silhouette, TheRenderedCubeCoversWhatTheWireOutlineEncloses) {
    const struct {
        const char* what;
        float eye[3];
        bool parallel;
    } kCases[] = {
        {"perspective, from the front right", {6, -9, 4}, false},
        {"perspective, low", {5, -7, 1}, false},
        {"parallel, from above", {0.5f, -0.5f, 9}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const float at[3] = {0, 0, 0};
        eyeInit(eye, c.eye, at, 1.0f);
        if (c.parallel) {
            eye->eyeFlags |= kEyeParallel;
            eye->zoom = 0.25f;
            eye->eyeChanges |= kEyeBasisStale | kEyeZoomChanged;
        }
        eyeUpdateProjection(view->driver, eye);
        gWireName = c.parallel ? "silhouette_wire_parallel" : "silhouette_wire";
        const std::vector<bool> marks = wireMarks();
        const std::vector<bool> in = inside(marks);
        int32_t enclosed = 0;
        for (bool b : in) enclosed += b;
        ASSERT_GT(enclosed, 200) << "the cube is on the screen";
        ASSERT_LT(enclosed, kW * kH / 2);

        ASSERT_EQ(renderRegion(view, 0), 0);
        const Image rendered = readSurface(wire->backBuffer);
        keep(rendered, c.parallel ? "silhouette_render_parallel" : "silhouette_render");
        int32_t differ = 0, covered = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool band = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        band |= u >= 0 && v >= 0 && u < kW && v < kH && marks[v * kW + u];
                    }
                const bool lit = rendered[y * kW + x] != rendered[0];
                covered += lit;
                if (band) continue;
                differ += lit != bool(in[y * kW + x]);
            }
        EXPECT_GT(covered, 200);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace

namespace {

// The render command of the main view (state 437, bit 2) through the state
// setter and the view's driver: the scene replaces the wire drawing; an
// Escape waiting in the queue stops it and the wire drawing comes back.
TEST_F(Silhouette, TheRenderCommandFillsTheViewAndAnAbortLeavesItRedrawn) {
    view->id = 1;
    renderRegisterStateHandlers();
    const float at[3] = {0, 0, 0}, from[3] = {6, -9, 4};
    eyeInit(eye, from, at, 1.0f);
    eyeUpdateProjection(view->driver, eye);
    scene()->bgColor[0] = 20, scene()->bgColor[1] = 40, scene()->bgColor[2] = 160;
    (void)wireMarks();
    const Image drawn = readSurface(wire->backBuffer);

    stateSet(437, 0x2);
    const Image rendered = readSurface(wire->backBuffer);
    keep(rendered, "render_command");
    int32_t background = 0, object = 0;
    for (uint32_t v : rendered) {
        background += v == 0x1428A0u;
        object += (v >> 16) > 0x80 && (v & 0xFF) < 0x60;
    }
    EXPECT_GT(background, kW * kH / 2) << "the scene's background fills the view";
    EXPECT_GT(object, 200);

    viewsRedrawScene();
    PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    stateSet(437, 0x2);
    EXPECT_EQ(readSurface(wire->backBuffer), drawn) << "aborted: the wire drawing is back";
    EXPECT_EQ(view->renderFlags, 0);
}

// "Wireframe Display" (state 467 value 1 for view 1) over a render puts the
// wire drawing back, as a drag in the view does, and keeps the driver kind.
TEST_F(Silhouette, WireframeDisplayPutsTheWireDrawingBackOverARender) {
    view->id = 1;
    renderRegisterStateHandlers();
    const float at[3] = {0, 0, 0}, from[3] = {6, -9, 4};
    eyeInit(eye, from, at, 1.0f);
    eyeUpdateProjection(view->driver, eye);
    scene()->bgColor[0] = 20, scene()->bgColor[1] = 40, scene()->bgColor[2] = 160;
    (void)wireMarks();
    const Image drawn = readSurface(wire->backBuffer);
    stateSet(437, 0x2);
    ASSERT_NE(readSurface(wire->backBuffer), drawn) << "the render shows";
    stateSet(467, 1);
    EXPECT_EQ(readSurface(wire->backBuffer), drawn);
    EXPECT_EQ(svGet(467), 1);
}

// An object rendered into the rectangle of its faces leaves the view's
// other pixels as the wire driver drew them.
TEST_F(Silhouette, AnObjectRenderedIntoItsRectangleLeavesTheRestOfTheView) {
    const float at[3] = {0, 0, 0}, from[3] = {6, -9, 4};
    eyeInit(eye, from, at, 1.0f);
    eyeUpdateProjection(view->driver, eye);
    const std::vector<bool> marks = wireMarks();
    const Image before = readSurface(wire->backBuffer);
    std::vector<uint8_t> none(size_t(cube->faceCount), 0);
    EXPECT_EQ(renderObjectInRect(view, cube, none.data()), 0);
    EXPECT_EQ(readSurface(wire->backBuffer), before) << "no marked face: nothing rendered";

    std::vector<uint8_t> all(size_t(cube->faceCount), 1);
    view->foregroundArea = {};
    ASSERT_EQ(renderObjectInRect(view, cube, all.data()), 0);
    const Image after = readSurface(wire->backBuffer);
    const ScreenArea& a = view->foregroundArea;
    ASSERT_GT(a.x1, a.x0);
    ASSERT_GT(a.y1, a.y0);
    int32_t changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inRect = x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
            if (!inRect) {
                EXPECT_EQ(after[y * kW + x], before[y * kW + x]) << x << "," << y;
            }
            changed += after[y * kW + x] != before[y * kW + x];
        }
    EXPECT_GT(changed, 200);

    // Partly off the screen: the rectangle is cut at the driver's edges.
    cube->head.xform.m[3] = 4.0f;
    view->foregroundArea = {};
    ASSERT_EQ(renderObjectInRect(view, cube, all.data()), 0);
    EXPECT_GE(view->foregroundArea.x0, 0);
    EXPECT_LE(view->foregroundArea.x1, kW);
    EXPECT_LE(view->foregroundArea.y1, kH);
}

}  // namespace
