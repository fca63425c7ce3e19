// The "Wire" driver on a 64 x 48 view of a small scene (a cube, a sphere
// and the grid): each redraw code against a checked-in image of the back
// buffer or the window (tests/core/view/golden; VLX_UPDATE_GOLDEN=1 writes
// them anew), and the partial redraws against the areas they may touch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/drivers/wire/wire.h"
#include "platform/win32/backend/headless.h"

namespace {
constexpr int kW = 64, kH = 48;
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

Image readWindow(HWND w) {
    HDC dc = GetDC(w);
    Image img(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            img[y * kW + x] =
                uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }
    ReleaseDC(w, dc);
    return img;
}

std::string goldenPath(const std::string& name) {
    return std::string(VLX_SOURCE_DIR) + "/tests/core/view/golden/" + name + ".ppm";
}

void expectGolden(const Image& img, const std::string& name) {
    const std::string path = goldenPath(name);
    const char* update = std::getenv("VLX_UPDATE_GOLDEN");
    if (update && *update == '1') {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
        for (uint32_t v : img) {
            const unsigned char rgb[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
        return;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    int w = 0, h = 0, max = 0;
    ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &w, &h, &max), 3);
    std::fgetc(f);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    int differ = 0;
    for (int i = 0; i < kW * kH; ++i) {
        unsigned char rgb[3];
        ASSERT_EQ(std::fread(rgb, 1, 3, f), 3u);
        const uint32_t want = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        if (img[i] != want) ++differ;
    }
    std::fclose(f);
    EXPECT_EQ(differ, 0) << name;
}

// A wire view of kW x kH in a window of its own over a new current scene;
// mode is the display surfaces' kind (3: DIBs, exact pixels). Call the
// steps through ASSERT_NO_FATAL_FAILURE.
struct WireRig {
    View* view = nullptr;
    WireDriver* wire = nullptr;
    HWND window = nullptr;

    void open(int32_t mode) {
        svResetAll();
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = mode;
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "WireTestView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "WireTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    }
    // The view looking from eye at at, its grid shown when asked, its wire
    // driver open.
    void look(const float* eye, const float* at, bool grid = false) {
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        if (grid) view->grid.flags = 0x22;
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        wire = reinterpret_cast<WireDriver*>(d);
    }
    void close() {
        selSetCurrobj(nullptr, 3, 0);
        if (view) view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        view = nullptr;
        (void)nodeDeleteAndClear(sceneLiveHolder());
        if (window) DestroyWindow(window);
        window = nullptr;
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        svResetAll();
    }
};

class WireDriverTest : public ::testing::Test {
  protected:
    WireRig rig;
    View*& view = rig.view;
    WireDriver*& wire = rig.wire;
    HWND& window = rig.window;
    Polyhedron* cube = nullptr;
    Polyhedron* ball = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.open(3));
        void* scene = sceneGetCurrent();
        cube = primCreateCube(1, 2, 2, 2);
        ball = primCreateSphere(8, 6, 1.0f);
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(ball, nullptr);
        ball->head.xform.m[3] = 3.0f;  // beside the cube
        ASSERT_EQ(sceneInsert(scene, cube, 1), 0);
        ASSERT_EQ(sceneInsert(scene, ball, 1), 0);
        const float eye[3] = {7, -12, 6}, at[3] = {1, 0, 0};
        ASSERT_NO_FATAL_FAILURE(rig.look(eye, at, true));
        selSetCurrobj(cube, 3, 0);
    }
    void TearDown() override { rig.close(); }
    void moveCube(float dx) { cube->head.xform.m[3] += dx; }
};

TEST_F(WireDriverTest, FullRedrawAndPaint) {
    viewsRedrawScene();  // code 3
    expectGolden(readSurface(wire->backBuffer), "wire_code3");
    expectGolden(readWindow(window), "wire_code3");  // shown whole
    EXPECT_NE(view->foregroundArea.width, 0);
    // Code 15: the paint record's rectangle is copied from the back buffer.
    HDC dc = GetDC(window);
    RECT all = {0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    PAINTSTRUCT ps{};
    ps.hdc = dc;
    ps.rcPaint = {0, 0, kW / 2, kH};
    (void)viewSendCommand(view, reinterpret_cast<ViewRedrawRequest*>(&ps), Paint);
    ReleaseDC(window, dc);
    expectGolden(readWindow(window), "wire_code15");
}

TEST_F(WireDriverTest, RedrawActiveAndObjectTouchOnlyTheirAreas) {
    viewsRedrawScene();
    const ScreenArea before = view->foregroundArea;
    const Image full = readSurface(wire->backBuffer);
    moveCube(0.3f);
    viewsRedrawCurrent();  // code 0
    expectGolden(readSurface(wire->backBuffer), "wire_code0");
    moveCube(0.3f);
    const ScreenArea old = view->foregroundArea;
    const Image prev = readSurface(wire->backBuffer);
    const Image prevWindow = readWindow(window);
    viewsRedrawObject(cube);  // code 1
    const Image now = readSurface(wire->backBuffer);
    expectGolden(now, "wire_code1");
    const ScreenArea neu = view->foregroundArea;
    auto inside = [](const ScreenArea& a, int x, int y) {
        return x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
    };
    int outside = 0, changed = 0, windowOutside = 0;
    const Image win = readWindow(window);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool in = inside(old, x, y) || inside(neu, x, y);
            if (now[y * kW + x] != prev[y * kW + x]) {
                ++changed;
                if (!in) ++outside;
            }
            if (win[y * kW + x] != prevWindow[y * kW + x] && !in) ++windowOutside;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(windowOutside, 0);
    (void)before;
    (void)full;
}

TEST_F(WireDriverTest, OneLayerSelectionPickListsAndOverlay) {
    viewsRedrawScene();
    viewRedrawCurrent(view);  // code 2: the scene layer goes to the window
    expectGolden(readSurface(wire->sceneLayer), "wire_code2");
    expectGolden(readWindow(window), "wire_code2");
    viewsRedrawScene();
    viewsRedrawSelectionChange(cube, 0);  // code 8
    expectGolden(readSurface(wire->backBuffer), "wire_code8");
    viewsRedrawPickLists(ball, cube, 0x1000);  // code 13
    expectGolden(readSurface(wire->backBuffer), "wire_code13");
    // Code 9: straight to the window; the next overlay restores it first.
    struct Overlay {
        static int32_t draw(View* v, void*, IRect* out, uint16_t) {
            wireSetColor(v->driver, 17);
            v->driver->dirtyRect = kEmptyDrawRect;
            wireLine(v->driver, 2, 40, 60, 8);
            *out = v->driver->dirtyRect;
            return 0;
        }
    };
    const Image plain = readWindow(window);
    ViewRedrawRequest r{};
    r.draw = Overlay::draw;
    (void)viewSendCommand(view, &r, DrawOverlay);
    expectGolden(readWindow(window), "wire_code9");
    (void)viewSendCommand(view, nullptr, RestoreOverlay);
    EXPECT_TRUE(readWindow(window) == plain);
}

TEST_F(WireDriverTest, RowsAndFillsStayOnTheSurface) {
    viewsRedrawScene();
    std::vector<uint8_t> row(4 * 200, 0xFF);
    DriverInstance* d = &wire->base;
    EXPECT_EQ(d->slots.putPixelRow(d, 60, 200, 10, row.data()), 0);  // cut at the right edge
    EXPECT_EQ(d->slots.putPixelRow(d, 0, 10, 500, row.data()), 0);   // below: nothing
    const Image img = readSurface(wire->backBuffer);
    for (int x = 60; x < kW; ++x) EXPECT_EQ(img[10 * kW + x], 0xFFFFFFu);
    EXPECT_EQ(d->slots.fillRect(d, -5, -5, 8, 8), 0);
    const Image filled = readSurface(wire->backBuffer);
    const PenColour c0 = surfacePenColour(0);
    EXPECT_EQ(filled[0], uint32_t(c0.red) << 16 | uint32_t(c0.green) << 8 | c0.blue);
}
// The unclipped polyhedron path writes its moves and lines into the draw
// list itself and, where a line of no length draws nothing (device
// contexts), leaves such lines out; a fine sphere wholly in view, where
// many edges start and end in one pixel, must show and dirty the same as
// through the clipped path's wireMoveTo and wireLineTo, on device bitmaps
// and on DIBs (whose lines of no length plot their pixel).
int gUnclippedDraws = 0;
int32_t countedUnclipped(DrawContext* ctx, const int32_t* strips, void* p) {
    ++gUnclippedDraws;
    return wireDrawPolyhedronUnclipped(ctx, strips, p);
}

TEST(WireUnclipped, AFineMeshShowsAsThroughTheClippedPath) {
    for (int32_t mode : {1, 3}) {
        SCOPED_TRACE(mode);
        WireRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open(mode));
        Polyhedron* ball = primCreateSphere(96, 49, 1.0f);
        ASSERT_NE(ball, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), ball, 1), 0);
        const float eye[3] = {0, -9, 2}, at[3] = {0, 0, 0};
        ASSERT_NO_FATAL_FAILURE(rig.look(eye, at));
        DriverInstance* d = rig.view->driver;
        HWND window = rig.window;
        gUnclippedDraws = 0;
        d->slots.drawPolyhedronUnclipped = countedUnclipped;
        viewsRedrawScene();
        const Image fast = readWindow(window);
        const IRect fastRect = d->dirtyRect;
        EXPECT_GT(gUnclippedDraws, 0);  // the sphere took the unclipped path
        d->slots.drawPolyhedronUnclipped = wireDrawPolyhedron;
        viewsRedrawScene();
        const Image plain = readWindow(window);
        int differ = 0, lit = 0;
        for (size_t i = 0; i < fast.size(); ++i) {
            differ += fast[i] != plain[i];
            lit += fast[i] != fast[0];
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 200);  // the sphere is drawn
        EXPECT_EQ(fastRect.x0, d->dirtyRect.x0);
        EXPECT_EQ(fastRect.y0, d->dirtyRect.y0);
        EXPECT_EQ(fastRect.x1, d->dirtyRect.x1);
        EXPECT_EQ(fastRect.y1, d->dirtyRect.y1);
        rig.close();
    }
}

// A full redraw clears the scene layer (running what was drawn on it
// again with pen 0, or clearing its box) and copies it to the back buffer
// only where either was drawn on since; after every kind of drawing in
// between, the layers, the window and the dirty rectangle must be those of
// a full redraw that knows nothing of the layers (whole clear and copy).
struct SceneCorner {
    static int32_t draw(View* v, void*, IRect* out, uint16_t) {
        wireSetColor(v->driver, 17);
        v->driver->dirtyRect = kEmptyDrawRect;
        wireLine(v->driver, 1, 46, 12, 40);
        *out = v->driver->dirtyRect;
        return 0;
    }
};

TEST(WireFullRedraw, ClearsAndCopiesOnlyWhatWasDrawn) {
    for (int32_t mode : {1, 3, 1 + 16, 3 + 16}) {  // +16: the drawing always runs again
        SCOPED_TRACE(mode);
        wireSetClearByReplay(mode >> 4);
        WireRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open(mode & 15));
        Polyhedron* cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        const float eye[3] = {7, -12, 6}, at[3] = {1, 0, 0};
        ASSERT_NO_FATAL_FAILURE(rig.look(eye, at));
        WireDriver* wire = rig.wire;
        DriverInstance* d = &wire->base;
        selSetCurrobj(cube, 3, 0);
        const auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            viewsRedrawScene();
            const Image shown = readWindow(rig.window);
            wireSyncLayers(d);
            const Image scene = readSurface(wire->sceneLayer), back = readSurface(wire->backBuffer);
            const IRect dirty = d->dirtyRect;
            wire->sceneInk = wire->backStale = PixelBox{0, 0, kW, kH};
            wire->clearPen = nullptr;
            viewsRedrawScene();
            EXPECT_TRUE(readWindow(rig.window) == shown);
            wireSyncLayers(d);
            EXPECT_TRUE(readSurface(wire->sceneLayer) == scene);
            EXPECT_TRUE(readSurface(wire->backBuffer) == back);
            EXPECT_EQ(std::vector<int>({dirty.x0, dirty.y0, dirty.x1, dirty.y1}),
                      std::vector<int>({d->dirtyRect.x0, d->dirtyRect.y0, d->dirtyRect.x1,
                                        d->dirtyRect.y1}));
        };
        viewsRedrawScene();
        check("again");
        cube->head.xform.m[3] += 2.5f;  // the old lines must go
        check("moved");
        cube->head.xform.m[3] -= 0.7f;
        viewsRedrawCurrent();
        viewsRedrawObject(cube);
        check("current and object");
        std::vector<uint8_t> row(4 * kW, 0xFF);
        (void)d->slots.putPixelRow(d, 2, 60, 44, row.data());
        (void)d->slots.fillRect(d, 50, 2, 62, 9);
        check("rows and fills");
        ViewRedrawRequest r{};
        r.draw = SceneCorner::draw;
        (void)viewSendCommand(rig.view, &r, 12);
        check("scene layer");
        viewRedrawCurrent(rig.view);
        check("one layer");
        cube->head.xform.m[3] += 0.9f;
        wire->sceneLayer->logFull = true;  // too much drawn to run again: the box is cleared
        check("log outgrown");
        selSetCurrobj(nullptr, 3, 0);
        cube->head.xform.m[3] += 40.0f;  // out of view: nothing drawn
        check("out of view");
        // Nothing over the scene: device bitmaps trade places at each full
        // redraw, and the scene layer is copied only before it is needed.
        cube->head.xform.m[3] -= 40.0f;
        for (int i = 0; i < 3; ++i) {
            cube->head.xform.m[3] += 0.4f;
            viewsRedrawScene();
            EXPECT_EQ(wire->sceneStale, (mode & 15) == 1);
        }
        cube->head.xform.m[3] += 0.4f;  // the last scene's lines must go from the scene layer
        check("traded");
        viewsRedrawScene();
        viewsRedrawObject(cube);
        check("object over traded layers");
        viewsRedrawScene();
        (void)d->slots.putPixelRow(d, 2, 60, 44, row.data());
        check("rows over traded layers");
        viewsRedrawScene();
        (void)d->slots.fillRect(d, 50, 2, 62, 9);
        check("fill over traded layers");
        viewsRedrawScene();
        (void)viewSendCommand(rig.view, &r, 12);
        check("scene layer over traded layers");
        viewsRedrawScene();
        viewRedrawCurrent(rig.view);
        check("one layer over traded layers");
        viewsRedrawScene();
        viewsRedrawPickLists(cube, nullptr, 0x1000);
        check("pick lists over traded layers");
        rig.close();
    }
    wireSetClearByReplay(0);
}
}  // namespace
