// The "D3D" driver over the DirectDraw layer on Mesa's software
// rasteriser: a small scene drawn by it covers the pixels the "ThreeDR"
// driver covers; the scene layer stands in for the rest of the scene while
// an object moves in a slow view; a command that runs out of video memory
// warns once and answers -1 the second time in a row; 3D paint's tiles
// show on the painted object in both hardware views, and so do the old
// texels after a stroke's undo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/appmain.h"
#include "core/app/display.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/nodes/matrect.h"
#include "core/special/metaball.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"
#include "core/model/undo.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/render.h"
#include "core/renderfront/vfwbind.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "tests/common/painttiles.h"
#include "tests/common/testtemp.h"
#include "tests/core/view/drivers/threedr/fixture.h"
#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dcmd.h"
#include "core/view/drivers/d3d/d3ddraw.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/r3d/r3d.h"
#include "platform/win32/backend/headless.h"

namespace {

const std::string kBridge = VLX_PROGRAM_DIR "/BreDDraw.so";

class D3DTest : public ::testing::Test {
  protected:
    static constexpr int kW = 160, kH = 120;
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;

    void SetUp() override { start(32, 0x7E0); }
    void start(int bits, DWORD green) {
        svResetAll();
        displaySettings = DisplaySettings{};
        ddrawResetSettings();
        ddrawSettings()->screenBits = bits;
        ddrawSettings()->screenGreenMask = green;
        ddrawResetCounters();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "D3DTestView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "D3DTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        view->grid.flags = 0x23;  // hidden: the cube alone
        const float eye[3] = {7, -12, 6}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->window = window;
        viewSetMain(view);
        gD3dBridgeLibrary = kBridge.c_str();
        ASSERT_EQ(d3dStartup(), 0);
    }
    void use(DriverInstance* d) {
        ASSERT_NE(d, nullptr);
        view->driver = d;
        ASSERT_EQ(d->slots.open(d), 0);
        eyeUpdateProjection(d, view->eye);
    }
    void closeDriver() {
        if (view && view->driver) {
            view->driver->slots.close(view->driver);
            view->driver = nullptr;
        }
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0);
        closeDriver();
        if (view) view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        d3dShutdown();
        gD3dBridgeLibrary = "BREDDRAW.DLL";
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        svResetAll();
        ddrawResetSettings();
    }
    // Which pixels of the D3D back buffer differ from its top-left pixel
    // (the background).
    std::vector<uint8_t> d3dCover() {
        D3DViewContext* c = d3dContextOf(1);
        std::vector<uint8_t> out(size_t(kW) * kH, 0);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(c->backBuffer->lpVtbl->Lock(c->backBuffer, nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        auto at = [&](int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, size_t(bytes));
            return v;
        };
        const uint32_t bg = at(0, 0);
        for (int y = 0; y < std::min<int>(kH, c->height); ++y)
            for (int x = 0; x < std::min<int>(kW, c->width); ++x) out[size_t(y) * kW + x] = at(x, y) != bg;
        (void)c->backBuffer->lpVtbl->Unlock(c->backBuffer, nullptr);
        return out;
    }
    // 0x00RRGGBB of every pixel of the D3D back buffer (32-bit screens).
    std::vector<uint32_t> d3dPixels() {
        D3DViewContext* c = d3dContextOf(1);
        std::vector<uint32_t> out(size_t(kW) * kH, 0);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(c->backBuffer->lpVtbl->Lock(c->backBuffer, nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
        for (int y = 0; y < std::min<int>(kH, c->height); ++y)
            std::memcpy(&out[size_t(y) * kW], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                        size_t(std::min<int>(kW, c->width)) * 4);
        (void)c->backBuffer->lpVtbl->Unlock(c->backBuffer, nullptr);
        for (uint32_t& v : out) v &= 0xFFFFFF;
        return out;
    }
    std::vector<uint32_t> threeDRPixels() {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t>& px = r3dShownPixels(threeDR(view->driver)->renderContext, &w, &h);
        std::vector<uint32_t> out(size_t(kW) * kH, 0);
        for (int y = 0; y < std::min(kH, h); ++y)
            for (int x = 0; x < std::min(kW, w); ++x)
                out[size_t(y) * kW + x] = px[size_t(h - 1 - y) * w + x] & 0xFFFFFF;
        return out;
    }
    std::vector<uint8_t> threeDRCover() {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t>& px = r3dShownPixels(threeDR(view->driver)->renderContext, &w, &h);
        std::vector<uint8_t> out(size_t(kW) * kH, 0);
        if (px.empty()) return out;
        const uint32_t bg = px[size_t(h - 1) * w] & 0xFFFFFF;
        for (int y = 0; y < std::min(kH, h); ++y)
            for (int x = 0; x < std::min(kW, w); ++x)
                out[size_t(y) * kW + x] = (px[size_t(h - 1 - y) * w + x] & 0xFFFFFF) != bg;
        return out;
    }
};

// Pixels where the two covers differ, leaving out a band of one pixel
// round the edges of either.
int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h) {
    auto edge = [&](const std::vector<uint8_t>& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
                if (m[size_t(v) * w + u] != m[size_t(y) * w + x]) return true;
            }
        return false;
    };
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a[size_t(y) * w + x] != b[size_t(y) * w + x] && !edge(a, x, y) && !edge(b, x, y)) ++n;
    return n;
}

TEST_F(D3DTest, CoversWhatThreeDRCovers) {
    const struct {
        const char* what;
        int bits;
        DWORD green;
    } kScreens[] = {{"32-bit", 32, 0}, {"24-bit", 24, 0}, {"16-bit 5-6-5", 16, 0x7E0}, {"16-bit 5-5-5", 16, 0x3E0}};
    for (const auto& s : kScreens) {
        SCOPED_TRACE(s.what);
        TearDown();
        start(s.bits, s.green);
        use(threeDRCreate("ThreeDR", view));
        viewRedrawScene(view);
        const std::vector<uint8_t> reference = threeDRCover();
        closeDriver();
        use(d3dCreate("D3D", view));
        EXPECT_STREQ(view->driver->name, "D3D");
        viewRedrawScene(view);
        const std::vector<uint8_t> cover = d3dCover();
        int covered = 0;
        for (uint8_t c : cover) covered += c;
        EXPECT_GT(covered, 500) << "the cube is drawn";
        EXPECT_EQ(differences(cover, reference, kW, kH), 0);
        EXPECT_GT(ddrawCounters()->presents, 0u) << "the frame went to the window";
    }
}

// The edge display's index strips in both hardware drivers: the same
// segments in screen pixels and the same count back, a lone index drawn as a
// point square, an index past the vertex count breaking its strip (ThreeDR
// drew the next edge from the end of the edge before the break).
TEST_F(D3DTest, IndexStripsDrawTheSegmentsThreeDRDraws) {
    const float corners[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                               -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
    const int32_t strips[] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4, -2, 1, 5, 99, 2, 6, -3, 3, 7, -2, 6, -1};
    using Segment = std::array<float, 4>;
    auto draw = [&](DriverInstance* d) {
        LineContext lc{};
        viewSelectLineRoutines(&lc, d, view->eye);
        return d->slots.drawIndexedLines(&lc, corners, 8, strips, nullptr, &view->eye->projection);
    };
    use(d3dCreate("D3D", view));
    D3DViewContext* c = d3dContextOf(1);
    ASSERT_EQ(d3dBatchBegin(c, 1), 0);
    const int32_t d3dCount = draw(view->driver);
    std::vector<Segment> d3dSegments;
    for (int32_t k = 0; k + 1 < d3dBatch.lineCount; k += 2) {
        const D3DTLVERTEX* v = d3dBatch.lineBase + k;
        d3dSegments.push_back({v[0].sx, v[0].sy, v[1].sx, v[1].sy});
    }
    (void)d3dBatchExecute(c, 0);
    closeDriver();

    use(threeDRCreate("ThreeDR", view));
    r3dLogEnable(true);
    threeDRSendList(threeDR(view->driver));
    r3dLogClear();
    const int32_t threeDRCount = draw(view->driver);
    threeDRSendList(threeDR(view->driver));
    std::vector<Segment> threeDRSegments;
    for (const r3dtest::Entry& e : r3dtest::allEntries()) {
        if (e.code != 5 && e.code != 6) continue;
        for (int k = 0; k + 1 < e.count; ++k) {
            const r3dtest::Vertex a = e.vertex(k), b = e.vertex(k + 1);
            threeDRSegments.push_back({float(a.x >> 16), float(a.y >> 16), float(b.x >> 16), float(b.y >> 16)});
        }
    }
    r3dLogEnable(false);

    // The twelve edges and the point's four sides; the edge after the index
    // 99 starts at its own corner, not where the edge before it ended.
    EXPECT_EQ(threeDRSegments.size(), 16u);
    ASSERT_EQ(d3dSegments.size(), threeDRSegments.size());
    for (size_t k = 0; k < d3dSegments.size(); ++k) {
        SCOPED_TRACE(k);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(d3dSegments[k][i], threeDRSegments[k][i], 1.0f);
    }
    EXPECT_EQ(d3dCount, threeDRCount);
}

// The program's own starting material (the material editor's initial
// state) on a cube lit by each default light set: the set a new scene gets
// from state 474 and the white set a loaded scene without lights gets. In
// both drivers the cube shows no black pixel and its three visible faces
// three different shades.
TEST_F(D3DTest, DefaultLightsLightTheStartingMaterial) {
    InitState();
    ASSERT_EQ(nodeDeleteTree(cube), 0);
    cube = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
    auto* s = static_cast<SceneNode*>(sceneGetCurrent());
    const struct {
        const char* what;
        uint16_t set;
    } kSets[] = {{"white", 1}, {"coloured", 2}, {"two white", 8}, {"daylight", 16}};
    for (const auto& k : kSets) {
        SCOPED_TRACE(k.what);
        while (s->lightChain) (void)nodeDeleteTree(s->lightChain);
        (void)svSet(kStateDefaultLight, k.set);
        ASSERT_EQ(sceneCreateDefaultLights(s), 0);
        ASSERT_NE(s->lightChain, nullptr);
        for (bool d3d : {false, true}) {
            SCOPED_TRACE(d3d ? "D3D" : "ThreeDR");
            closeDriver();
            use(d3d ? d3dCreate("D3D", view) : threeDRCreate("ThreeDR", view));
            drvSetScreenSize(view->driver, 1);
            eyeUpdateProjection(view->driver, view->eye);
            // The picture without the cube tells its pixels from the grid's.
            cube->head.xform.m[3] = 1000;
            viewRedrawScene(view);
            const std::vector<uint32_t> empty = d3d ? d3dPixels() : threeDRPixels();
            cube->head.xform.m[3] = 0;
            viewRedrawScene(view);
            const std::vector<uint32_t> px = d3d ? d3dPixels() : threeDRPixels();
            std::map<uint32_t, int> shades;
            int black = 0, covered = 0;
            for (size_t i = 0; i < px.size(); ++i) {
                if (px[i] == empty[i]) continue;
                ++covered;
                black += px[i] == 0;
                ++shades[px[i]];
            }
            EXPECT_GT(covered, 500) << "the cube is drawn";
            EXPECT_EQ(black, 0);
            // Three flat faces, or faces shaded across by the local lights:
            // no one shade covers most of the cube.
            int largest = 0;
            for (const auto& [c, n] : shades) largest = std::max(largest, n);
            EXPECT_GE(shades.size(), 3u);
            EXPECT_LT(largest, covered * 6 / 10) << "the faces differ in shade";
        }
    }
}

// Frames captured from a D3D view by the AVI writer make a file that ffprobe
// reads with the frame's size and every frame written.
TEST_F(D3DTest, AviCapturedFromTheView) {
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
    atomTableFree();
    ASSERT_EQ(atomTableInit(), 0);
    use(d3dCreate("D3D", view));
    char pattern[] = "/tmp/vlx_d3davi_XXXXXX";
    ASSERT_NE(testMkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/view.avi";
    RenderOutputOptions o{};
    o.view = view;
    // A name that is no file is refused at the open, not lost at the close.
    o.width = 120;
    o.height = 90;
    o.framesPerSecond = 25;
    o.frameStep16 = 1;
    EXPECT_EQ(aviWriterOpen(&o), errAviCreate);
    EXPECT_EQ(aviWriterClose(&o), 0);
    o.width = 120;
    o.height = 90;
    o.framesPerSecond = 25;
    o.frameStep16 = 1;
    o.file = atomIntern(file.c_str());
    ASSERT_EQ(aviWriterOpen(&o), 0);
    for (int k = 0; k < 5; ++k) {
        cube->head.xform.m[3] = 0.2f * float(k);
        viewRedrawScene(view);
        o.currentFrame = k;
        ASSERT_EQ(aviWriterCaptureD3D(&o), 0);
        ASSERT_EQ(aviWriterWriteFrame(&o), 0);
    }
    EXPECT_EQ(aviWriterClose(&o), 0);
    atomRelease(o.file);
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=width,height,nb_read_frames -of csv=p=0 '" + file + "' 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256] = "";
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    std::string got(buf, n);
    while (!got.empty() && (got.back() == '\n' || got.back() == ',')) got.pop_back();
    EXPECT_EQ(got, "120,90,5");
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

// A slow view: the first object redraw draws the rest of the scene into the
// scene layer; the next copies it back and draws only the moved cube.
TEST_F(D3DTest, SceneLayerStandsInForTheRestOfTheScene) {
    Polyhedron* other = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(other, nullptr);
    other->head.xform.m[3] = -4;  // beside the first
    other->head.flags &= ~kNodeBoxValid;
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), other, 1), 0);
    use(d3dCreate("D3D", view));
    viewRedrawScene(view);
    const std::vector<uint8_t> whole = d3dCover();
    D3DDriver* t = d3dOf(view->driver);
    t->layerThreshold = 1;
    t->sceneTime = 100;  // a redraw of the rest took longer than that
    ASSERT_EQ(t->layerStale, 1);

    uint32_t before = ddrawCounters()->triangles;
    viewsRedrawObject(cube);  // the layer is made
    EXPECT_EQ(t->layerStale, 0);
    EXPECT_EQ(ddrawCounters()->triangles - before, 12u) << "both cubes' faces toward the eye";
    before = ddrawCounters()->triangles;
    viewsRedrawObject(cube);  // the layer stands in
    EXPECT_EQ(ddrawCounters()->triangles - before, 6u) << "only the moved cube's three faces";
    EXPECT_EQ(differences(d3dCover(), whole, kW, kH), 0) << "the other cube comes from the layer";

    // A redraw that marks the layer stale draws everything again.
    viewRedrawScene(view);
    EXPECT_EQ(t->layerStale, 1);
}

// While metaballs are converted on every change, the surface of the
// current object's metaball group is left out of the layer, and comes back
// as it was.
TEST_F(D3DTest, ChangingMetaballSurfaceStaysOutOfTheLayer) {
    void* group = nullptr;
    ASSERT_EQ(mbGroupCreate(&group), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), group, 1), 0);
    Polyhedron* surface = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(surface, nullptr);
    surface->head.xform.m[3] = -4;  // beside the first
    surface->head.flags &= ~kNodeBoxValid;
    ASSERT_EQ(nodeAttachChild(group, surface), 0);
    ASSERT_EQ(mbOutput(group), surface);
    use(d3dCreate("D3D", view));
    viewRedrawScene(view);
    D3DDriver* t = d3dOf(view->driver);
    t->layerThreshold = 1;
    t->sceneTime = 100;
    selSetCurrobj(group, 3, 0);
    (void)svSet(kStateMetaballsRefresh, 4);
    ASSERT_EQ(selGetCurrobj(), group);
    const uint32_t flags = surface->head.flags;
    const uint32_t before = ddrawCounters()->triangles;
    viewsRedrawObject(cube);  // the layer is made
    EXPECT_EQ(t->layerStale, 0);
    EXPECT_EQ(ddrawCounters()->triangles - before, 6u) << "the moved cube alone";
    EXPECT_EQ(surface->head.flags, flags);
}

// A textured cube: its texture comes from the cache and shows in the
// picture; when no texture surface can be made the command warns once,
// frees the D3D textures, and the second such command in a row gives -1.
TEST_F(D3DTest, TexturesAndVideoMemoryRunningOut) {
    atomTableFree();
    ASSERT_EQ(atomTableInit(), 0);
    char pattern[] = "/tmp/vlx_d3dtex_XXXXXX";
    ASSERT_NE(testMkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    (void)svSet(28, atomIntern(dir.c_str()));
    ASSERT_EQ(renderLibraryInit(), 0);
    ASSERT_EQ(sceneCreateDefaultLights(sceneGetCurrent()), 0);
    ASSERT_EQ(std::system(("convert -size 32x32 xc:red " + dir + "/red.tga").c_str()), 0);
    auto* m = static_cast<MaterialNode*>(cube->materials.entries[0].material);
    const std::string tex = dir + "/red.tga";
    const char* name = tex.c_str();
    (void)matSetProp(m, kMatPropTexFile, &name, 0);
    m->texFlags |= kMapInUse;
    m->ka = 100;  // lit by the ambient term alone: the texture shows as it is
    m->ks = 0;
    (void)svSet(kStateSolidTexture, 1);  // view 1 draws textures
    (void)svSet(kStateTextureRes1, 2);   // of 64 x 64 texels
    use(d3dCreate("D3D", view));
    D3DDriver* t = d3dOf(view->driver);
    ASSERT_NE(t->textureCache, nullptr) << "the scene's textures are loaded at open";
    EXPECT_NE(m->viewTextures[0], 0u);
    viewRedrawScene(view);
    // A pixel of the cube: red, whatever the light level.
    D3DViewContext* c = d3dContextOf(1);
    uint8_t row[4 * 320];
    int reddest = 0;
    for (int y = 0; y < c->height; y += 4) {
        RECT line = {0, y, c->width, y + 1};
        ASSERT_EQ(c->rowSurface->lpVtbl->BltFast(c->rowSurface, 0, 0, c->backBuffer, &line, DDBLTFAST_WAIT), DD_OK);
        d3dReadSurfaceRowRGBA(1, uint16_t(c->width), c->rowSurface, row, 0);
        for (int x = 0; x < c->width; ++x)
            reddest = std::max(reddest, int(row[4 * x]) - int(row[4 * x + 1]));
    }
    EXPECT_GT(reddest, 60) << "the red texture shows";

    ddrawSettings()->failEverySurface = 1;
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDOK);
    (void)view->driver->slots.flushTextures(view->driver);  // made again, in vain
    view->driver->slots.selectCommand(view->driver, RedrawActive, nullptr);
    EXPECT_EQ(view->driver->slots.runCommand(view->driver), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Warning");
    EXPECT_EQ(t->textureCache, nullptr);
    EXPECT_EQ(m->viewTextures[0], 0u);
    view->driver->slots.selectCommand(view->driver, RedrawActive, nullptr);
    EXPECT_EQ(view->driver->slots.runCommand(view->driver), -1);
    EXPECT_EQ(headlessMessageBoxCount(), 1u);
    ddrawSettings()->failEverySurface = 0;
    std::system(("rm -rf " + dir).c_str());
}

// The shaded grid: every cell in front of the eye and inside the view is
// drawn (in several batches), cells reaching past the buffer are cut to it
// on the software device; a hidden grid draws nothing.
TEST_F(D3DTest, ShadedGridCells) {
    use(d3dCreate("D3D", view));
    DriverInstance* d = view->driver;
    d3dGlobals.hardware = 0;
    view->grid.flags = 0x22;
    d->solidGrid = 1;
    D3DViewContext* c = d3dContextOf(1);
    ASSERT_EQ(d3dBatchBegin(c, 1), 0);
    const uint32_t before = ddrawCounters()->triangles;
    EXPECT_EQ(d3dDrawGrid(d, view->eye, &view->grid, nullptr), 1);
    int outside = 0;
    for (int i = 0; i < d3dBatch.triCount; ++i) {
        const D3DTLVERTEX& v = d3dBatch.triBase[i];
        outside += v.sx < 0 || v.sx > c->width || v.sy < 0 || v.sy > c->height;
    }
    EXPECT_EQ(outside, 0) << "in the last batch";
    (void)d3dBatchExecute(c, 1);
    // Every cell wholly inside the buffer is two triangles.
    auto* grid = static_cast<Polyhedron*>(d->gridMesh);
    const float* pv = d3dOf(d)->gridVertices;
    uint32_t inside = 0;
    for (int32_t f = 0; f < grid->faceCount; ++f) {
        bool in = true;
        for (int k = 0; k < 4; ++k) {
            const float* q = pv + 3 * grid->faces[f]->corners[k].vertex;
            in = in && q[2] >= 0.005f && q[0] >= 0 && q[0] <= c->width && q[1] >= 0 && q[1] <= c->height;
        }
        inside += in;
    }
    EXPECT_GT(inside, 50u);
    EXPECT_GT(ddrawCounters()->triangles - before, 2 * inside) << "and the cut cells besides";
    view->grid.flags = 0x23;
    ASSERT_EQ(d3dBatchBegin(c, 1), 0);
    EXPECT_EQ(d3dDrawGrid(d, view->eye, &view->grid, nullptr), 1);
    EXPECT_EQ(d3dBatch.triCount, 0) << "a hidden grid draws nothing";
    (void)d3dBatchExecute(c, 1);
}

TEST_F(D3DTest, ContextThatCannotBeBuiltFailsTheOpen) {
    // Built twice (the second time after freeing every D3D texture): -51
    // and the renderer's error; the view then keeps a driver that opens.
    use(threeDRCreate("ThreeDR", view));
    ddrawSettings()->failEverySurface = 1;
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(viewSetDriver(view, 16), 1);
    EXPECT_STREQ(view->driver->name, "ThreeDR");
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Error Initializing Renderer");
    DriverInstance* d = d3dCreate("D3D", view);
    ASSERT_NE(d, nullptr);
    headlessQueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(d->slots.open(d), -51);
    d->slots.close(d);
    ddrawSettings()->failEverySurface = 0;
    EXPECT_EQ(viewSetDriver(view, 16), 1);
    EXPECT_STREQ(view->driver->name, "D3D");
}

TEST_F(D3DTest, VideoMemoryRunningOutWarnsOnceAndFailsTheSecondTime) {
    use(d3dCreate("D3D", view));
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDOK);
    d3dFailureFlags |= kD3dFailedNow;
    view->driver->slots.selectCommand(view->driver, RedrawActive, nullptr);
    d3dFailureFlags |= kD3dFailedNow;
    EXPECT_EQ(view->driver->slots.runCommand(view->driver), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Warning");
    view->driver->slots.selectCommand(view->driver, RedrawActive, nullptr);
    d3dFailureFlags |= kD3dFailedNow;
    EXPECT_EQ(view->driver->slots.runCommand(view->driver), -1) << "the second in a row";
    EXPECT_EQ(headlessMessageBoxCount(), 1u) << "warned once";
    view->driver->slots.selectCommand(view->driver, RedrawActive, nullptr);
    EXPECT_EQ(view->driver->slots.runCommand(view->driver), 0);
}

}  // namespace

#include "core/renderfront/rendercmd.h"
#include "core/ui/stateset.h"
#include "platform/gl/glframe.h"

namespace {

// View 1's display driver through its state (467): Wire, ThreeDR, D3D and
// back to Wire, the state keeping the driver the view really has; a driver
// that cannot open says "Error Initializing Renderer" and the view keeps
// the one that opened in its place.
TEST_F(D3DTest, TheViewsDriverFollowsItsStateAndFallsBack) {
    view->id = 1;
    renderRegisterStateHandlers();
    headlessClearMessageBoxes();
    const struct {
        uint16_t asked;
        const char* driver;
        uint16_t stored;
    } kSteps[] = {{1, "Wire", 1}, {2, "ThreeDR", 2}, {16, "D3D", 16}, {1, "Wire", 1}};
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.driver);
        stateSet(uint16_t(kStateSolidRender1), s.asked);
        ASSERT_NE(view->driver, nullptr);
        EXPECT_STREQ(view->driver->name, s.driver);
        EXPECT_EQ(svGet(kStateSolidRender1), s.stored);
    }
    EXPECT_EQ(headlessMessageBoxCount(), 0u);

    // No Direct3D surfaces: the view falls back to ThreeDR, with the message.
    headlessClearMessageBoxes();
    ddrawSettings()->failEverySurface = 1;
    headlessQueueMessageBoxAnswer(IDOK);
    stateSet(uint16_t(kStateSolidRender1), 16);
    ddrawSettings()->failEverySurface = 0;
    EXPECT_STREQ(view->driver->name, "ThreeDR");
    EXPECT_EQ(svGet(kStateSolidRender1), 2);
    ASSERT_GE(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Error Initializing Renderer");

    // No OpenGL device either: from Wire, ThreeDR cannot open and Wire stays.
    stateSet(uint16_t(kStateSolidRender1), 1);
    headlessClearMessageBoxes();
    glDeviceSetMissing(true);
    stateSet(uint16_t(kStateSolidRender1), 2);
    glDeviceSetMissing(false);
    EXPECT_STREQ(view->driver->name, "Wire");
    EXPECT_EQ(svGet(kStateSolidRender1), 1);
    stateResetHandlers();
}

}  // namespace

namespace {

bool nearColour(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 24) return false;
    return true;
}

// The background image: none for atom 0, stretched to the view's size,
// drawn behind the scene, gone once freed. Rendered rows: x0 .. x1 - 1 of
// the row, cut to the viewport, and nothing for a row past the buffer.
TEST_F(D3DTest, BackgroundImageAndPixelRows) {
    atomTableFree();
    ASSERT_EQ(atomTableInit(), 0);
    char pattern[] = "/tmp/vlx_d3dback_XXXXXX";
    ASSERT_NE(testMkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    (void)svSet(kStateTempDir, atomIntern(dir.c_str()));
    ASSERT_EQ(renderLibraryInit(), 0);
    const std::string image = dir + "/halves.tga";
    // Four stripes: red, blue, green, green; stretched to the view, the
    // first two fill its left half.
    ASSERT_EQ(std::system(("convert -size 160x480 xc:red xc:blue xc:lime xc:lime +append " + image).c_str()), 0);
    use(d3dCreate("D3D", view));
    DriverInstance* d = view->driver;
    D3DDriver* t = d3dOf(d);
    D3DViewContext* c = d3dContextOf(1);

    EXPECT_EQ(d->slots.loadBackground(d, 0), -1);
    EXPECT_EQ(d->slots.hasBackground(d), 0);
    t->backgroundChanged = 0;
    ASSERT_EQ(d->slots.loadBackground(d, atomIntern(image.c_str())), 0);
    EXPECT_EQ(d->slots.hasBackground(d), 1);
    EXPECT_EQ(t->backgroundChanged, 1);
    EXPECT_EQ(c->bgWidth, d->width);
    EXPECT_EQ(c->bgHeight, d->height);
    (void)svSet(kStateShowBack, 1);
    // One row of the back buffer as 0xRRGGBB.
    auto row = [&](int y) {
        std::vector<uint8_t> rgba(size_t(4) * c->width);
        RECT line = {0, y, c->width, y + 1};
        EXPECT_EQ(c->rowSurface->lpVtbl->BltFast(c->rowSurface, 0, 0, c->backBuffer, &line, DDBLTFAST_WAIT), DD_OK);
        d3dReadSurfaceRowRGBA(1, uint16_t(c->width), c->rowSurface, rgba.data(), 0);
        std::vector<uint32_t> out(size_t(c->width));
        for (size_t x = 0; x < out.size(); ++x)
            out[x] = uint32_t(rgba[4 * x]) << 16 | uint32_t(rgba[4 * x + 1]) << 8 | rgba[4 * x + 2];
        return out;
    };
    const int quarter = c->width / 4;
    viewRedrawScene(view);
    std::vector<uint32_t> px = row(2);
    EXPECT_TRUE(nearColour(px[2], 0xFF0000)) << std::hex << px[2];
    EXPECT_TRUE(nearColour(px[size_t(quarter) - 3], 0xFF0000)) << std::hex << px[size_t(quarter) - 3];
    EXPECT_TRUE(nearColour(px[size_t(quarter) + 3], 0x0000FF)) << std::hex << px[size_t(quarter) + 3];
    EXPECT_TRUE(nearColour(px[size_t(c->width) - 3], 0x00FF00)) << std::hex << px[size_t(c->width) - 3];

    t->backgroundChanged = 0;
    EXPECT_EQ(d->slots.freeBackground(d), 0);
    EXPECT_EQ(d->slots.hasBackground(d), 0);
    EXPECT_EQ(c->bgSurface, nullptr);
    EXPECT_EQ(t->backgroundChanged, 1);
    viewRedrawScene(view);
    EXPECT_FALSE(nearColour(row(2)[2], 0xFF0000));

    // Rows of white over the drawn frame.
    std::vector<uint8_t> white(4 * 800, 0xFF);
    const int w = c->width, h = c->height;
    const struct {
        int x0, x1, y;
        int first, last;  // the white pixels of row y, or none
    } kRows[] = {{10, 20, 3, 10, 19}, {0, 700, 7, 0, w - 1}, {w - 1, w + 30, 9, w - 1, w - 1},
                 {w, w + 10, 11, -1, -1}, {5, 15, h + 4, -1, -1}};
    for (const auto& k : kRows) {
        SCOPED_TRACE(k.x0 * 1000 + k.y);
        viewRedrawScene(view);
        const uint32_t presents = ddrawCounters()->presents;
        (void)d->slots.putPixelRow(d, uint16_t(k.x0), uint16_t(k.x1), uint16_t(k.y), white.data());
        // The row shows at once where it lies in the window (kW wide).
        EXPECT_EQ(ddrawCounters()->presents, presents + (k.first >= 0 && k.first < kW ? 1u : 0u));
        if (k.y >= h) continue;
        px = row(k.y);
        for (int x = 0; x < w; ++x) {
            const bool on = k.first >= 0 && x >= k.first && x <= k.last;
            EXPECT_EQ(px[size_t(x)] == 0xFFFFFF, on) << x;
        }
    }
    std::system(("rm -rf " + dir).c_str());
}

// The material rectangle on a D3D view: the cube is drawn once more with
// the rectangle's colour as its texture through the scratch texture, which
// is made once and kept.
TEST_F(D3DTest, MaterialRectangleShowsOnTheObject) {
    InitState();  // the starting material and lights
    ASSERT_EQ(nodeDeleteTree(cube), 0);
    cube = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
    ASSERT_EQ(sceneCreateDefaultLights(sceneGetCurrent()), 0);
    (void)svSet(kStateTextureRes1, 2);  // 64 x 64 texels
    use(d3dCreate("D3D", view));
    DriverInstance* d = view->driver;
    D3DDriver* t = d3dOf(d);
    auto greens = [&] {
        int n = 0;
        for (uint32_t v : d3dPixels()) {
            const int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
            n += g > r + 60 && g > b + 60;
        }
        return n;
    };
    viewRedrawScene(view);
    EXPECT_EQ(greens(), 0);
    void* rect = nullptr;
    ASSERT_EQ(mrecCreate(&rect), 0);
    ASSERT_EQ(nodeAttachChild(cube, rect), 0);
    MaterialNode* paint = nullptr;
    ASSERT_EQ(matCreate(rect, &paint), 0);
    paint->red = 0, paint->green = 255, paint->blue = 0;
    mrecSetRect(rect, 0, 1, 0, 1);
    MatRectLink* link = nullptr;
    ASSERT_EQ(mrecLinkEnsure(rect, &link), 0);
    mrecLinkRebuild(link);
    DrawContext ctx;
    drawCtxInit(&ctx, view->eye, d);
    D3DViewContext* c = d3dContextOf(1);
    ASSERT_EQ(d3dBatchBegin(c, 1), 0);
    EXPECT_EQ(nodeDraw(link, &ctx), 0);
    (void)d3dBatchExecute(c, 1);
    EXPECT_NE(t->rectSurface, nullptr);
    EXPECT_NE(t->rectTexture, 0u);
    EXPECT_GT(greens(), 300) << "the cube shows the rectangle's colour";
    IDirectDrawSurface* kept = t->rectSurface;
    uint16_t lw = 0, lh = 0;
    uint32_t handle = 0;
    void* surface = nullptr;
    EXPECT_EQ(d->slots.newTexture(d, &lw, &lh, &handle, &surface), t->textureBuffer);
    EXPECT_EQ(surface, kept) << "the scratch texture is kept";
    EXPECT_EQ(handle, t->rectTexture);
    EXPECT_EQ(lw, 6);  // resolution code 2
    EXPECT_EQ(d->slots.loadTexture(d, 7, 6), -1) << "more texels than the scratch texture";
}
}  // namespace

namespace {

// The top face of a polyhedron (all its corners at the highest z) and its
// centre; -1 when there is none.
int32_t topFace(const Polyhedron* p, float* centre) {
    float zmax = -1e30f;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float w[3];
        paint3dWorldVertex(p, v, w);
        zmax = std::max(zmax, w[2]);
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        bool top = true;
        float sum[3] = {};
        for (int16_t c = 0; c < f->count; ++c) {
            float w[3];
            paint3dWorldVertex(p, f->corners[c].vertex, w);
            top = top && w[2] > zmax - 1e-4f;
            for (int k = 0; k < 3; ++k) sum[k] += w[k] / float(f->count);
        }
        if (top) {
            std::memcpy(centre, sum, sizeof sum);
            return i;
        }
    }
    return -1;
}

// 3D paint in both hardware views: a stroke over the cube's top shows its
// colour on the cube at once, a second stroke its own, and the undo of the
// second stroke the first one's texels again, all read back from the
// frame the driver drew.
TEST_F(D3DTest, PaintedTilesShowInBothHardwareViewsAndTheirUndo) {
    char workPattern[] = "/tmp/vlx-hwpaint-XXXXXX", tempPattern[] = "/tmp/vlx-hwpainttemp-XXXXXX";
    ASSERT_NE(testMkdtemp(workPattern), nullptr);
    ASSERT_NE(testMkdtemp(tempPattern), nullptr);
    const std::string work = workPattern, temp = tempPattern;
    InitState();  // the starting material and lights
    ASSERT_EQ(atomTableInit(), 0);
    (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
    (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
    ASSERT_EQ(sceneCreateDefaultLights(sceneGetCurrent()), 0);
    view->id = 1;
    (void)svSet(kStateSolidTexture, 1);
    (void)svSet(kStateTextureRes1, 2);  // 64 x 64 texels
    (void)svSet(kStatePaint3d, 2);
    (void)svSet(kStatePaintFlush, 2);
    (void)svSet(kStatePaintBrushKind, 1);
    (void)svSet(kStatePaintTransparency, 0);
    (void)svSet(kStateMatAlpha, 100);
    // Pixels of the frame whose colour leans to green or to red.
    auto leaning = [](const std::vector<uint32_t>& px, bool green) {
        int n = 0;
        for (uint32_t v : px) {
            const int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
            n += green ? g > r + 60 && g > b + 60 : r > g + 60 && r > b + 60;
        }
        return n;
    };
    for (bool d3d : {false, true}) {
        SCOPED_TRACE(d3d ? "D3D" : "ThreeDR");
        closeDriver();
        use(d3d ? d3dCreate("D3D", view) : threeDRCreate("ThreeDR", view));
        auto frame = [&] {
            viewRedrawScene(view);
            return d3d ? d3dPixels() : threeDRPixels();
        };
        // A fresh white cube with its paint attribute and adjacency, the
        // brush on its top face reaching the whole face.
        ASSERT_EQ(nodeDeleteTree(cube), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        auto* own = static_cast<MaterialNode*>(cube->materials.entries[0].material);
        own->red = own->green = own->blue = 255;
        ASSERT_GE(paint3dAttrAttach(cube), 0);
        PaintAttribute* a = paint3dFindAttr(cube);
        std::strcpy(a->baseName, d3d ? "d3dbox" : "r3dbox");
        AdjacencyRecord* adj = nullptr;
        ASSERT_GE(topoAttach(a, &adj), 0);
        ASSERT_GE(topoBuild(adj, cube, 0, 0), 0);
        float centre[3];
        const int32_t top = topFace(cube, centre);
        ASSERT_GE(top, 0);
        for (AdjRef* r = adj->faces; r; r = r->next)
            if (static_cast<AdjFace*>(r->item)->sourceIndex == top) a->seedFace = r->item;
        std::memcpy(a->hit, centre, sizeof centre);
        a->brushRadius = 1.2f;
        const std::vector<uint32_t> before = frame();
        ASSERT_EQ(leaning(before, true), 0);
        ASSERT_EQ(leaning(before, false), 0);

        paint3dUndoBegin(cube);
        paint3dSetStrokeTarget(cube, nullptr);
        auto stroke = [&](uint16_t red, uint16_t green) {
            (void)svSet(kStateMatRed, red);
            (void)svSet(kStateMatGreen, green);
            (void)svSet(kStateMatBlue, 0);
            paint3dStrokeUndoPush(cube);
            viewsPaint3dUpdate(view, cube, reinterpret_cast<void*>(intptr_t(top)));
            paint3dEndStroke();
        };
        stroke(0, 230);
        ASSERT_TRUE(cube->faces[top]->flags & kFaceTile);
        EXPECT_EQ(a->nextTile, 5) << "the top and the four sides the sphere reaches";
        std::vector<uint32_t> px = frame();
        EXPECT_GT(leaning(px, true), 500) << "the first stroke's green";
        EXPECT_EQ(leaning(px, false), 0);

        stroke(230, 0);
        EXPECT_EQ(a->nextTile, 5) << "the second stroke paints the same tiles";
        px = frame();
        EXPECT_GT(leaning(px, false), 500) << "the second stroke's red";
        EXPECT_EQ(leaning(px, true), 0);

        ASSERT_EQ(undoStep(1), 1);
        px = frame();
        EXPECT_GT(leaning(px, true), 500) << "the undo shows the first stroke's texels again";
        EXPECT_EQ(leaning(px, false), 0);

        // The erase brush paints the face's own white back.
        (void)svSet(kStatePaintBrushKind, 8);
        stroke(230, 0);
        (void)svSet(kStatePaintBrushKind, 1);
        px = frame();
        EXPECT_EQ(leaning(px, true), 0);
        EXPECT_EQ(leaning(px, false), 0);

        // The bump tool's step is 3D paint's own: no texture is made.
        auto cached = [&] {
            int n = 0;
            if (d3d) {
                for (D3DTextureEntry* e = d3dOf(view->driver)->textureCache; e; e = e->next) ++n;
            } else {
                for (ThreeDRTextureEntry* e = threeDR(view->driver)->textureCache; e; e = e->next) ++n;
            }
            return n;
        };
        const int entries = cached();
        (void)svSet(kStatePaint3d, 4);
        stroke(0, 0);
        (void)svSet(kStatePaint3d, 2);
        EXPECT_EQ(cached(), entries);
        auto* topMaterial = static_cast<MaterialNode*>(cube->materials.entries[cube->faces[top]->material].material);
        EXPECT_TRUE(topMaterial->bumpFlags & kMapInUse);

        paint3dCloseWork(cube);
        paint3dSetStrokeTarget(nullptr, nullptr);
        undoClearAll();
    }
    // Every tile the strokes left, read by ImageMagick as the program reads it.
    EXPECT_GT(expectTilesAgreeWithImageMagick(work), 0);
    (void)expectTilesAgreeWithImageMagick(temp);
    for (int16_t s : {kStateCurrentDir, kStateTempDir}) {
        atomRelease(svGet(s));
        (void)svSet(s, 0);
    }
    std::system(("rm -rf " + work + " " + temp).c_str());
}

}  // namespace

namespace {

// One paint step of a stroke list: the brush's sphere at a point of the
// face whose outward normal is +/- axis, (u, v) off the face's centre along
// the other two axes, with its radius, colour, brush kind, air density and
// transparency.
struct PaintStep {
    int axis, side;
    float u, v, radius;
    uint16_t red, green, blue, alpha, kind, density, transparency;
    bool newStroke;
};

// The cube's extent in the world.
void extentOf(const Polyhedron* p, float lo[3], float hi[3]) {
    for (int k = 0; k < 3; ++k) lo[k] = 1e30f, hi[k] = -1e30f;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float w[3];
        paint3dWorldVertex(p, v, w);
        for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], w[k]), hi[k] = std::fmax(hi[k], w[k]);
    }
}

// The face whose corners all lie on the cube's side of that axis (side +1
// the highest, -1 the lowest); -1 when there is none.
int32_t faceOnSide(const Polyhedron* p, int axis, int side) {
    float lo[3], hi[3];
    extentOf(p, lo, hi);
    const float at = side > 0 ? hi[axis] : lo[axis];
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        bool all = true;
        for (int16_t c = 0; c < f->count; ++c) {
            float w[3];
            paint3dWorldVertex(p, f->corners[c].vertex, w);
            all = all && std::fabs(w[axis] - at) < 1e-4f;
        }
        if (all) return i;
    }
    return -1;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the strokes left on one face: its tile's number and the file's
// bytes, its flags, and its corners' texture coordinates.
struct FaceResult {
    bool tiled = false;
    std::string tileName, tileBytes;
    std::vector<uint32_t> texels;
    std::vector<float> uvs;
};

// The same stroke list painted on the same cube through a Wire, a ThreeDR
// and a D3D view gives the same tiles, byte for byte: the Wire view's step
// is 3D paint's own, the hardware views' the drivers' own with the texture
// uploads beside it.
TEST_F(D3DTest, TheSameStrokesGiveTheSameTilesInWireThreeDRAndD3DViews) {
    char workPattern[] = "/tmp/vlx-samepaint-XXXXXX", tempPattern[] = "/tmp/vlx-samepainttemp-XXXXXX";
    ASSERT_NE(testMkdtemp(workPattern), nullptr);
    ASSERT_NE(testMkdtemp(tempPattern), nullptr);
    const std::string work = workPattern, temp = tempPattern;
    InitState();
    ASSERT_EQ(atomTableInit(), 0);
    (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
    (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
    ASSERT_EQ(sceneCreateDefaultLights(sceneGetCurrent()), 0);
    view->id = 1;
    (void)svSet(kStateSolidTexture, 1);
    (void)svSet(kStateTextureRes1, 2);
    (void)svSet(kStatePaint3d, 2);
    // The top (highest z) and the side turned to the eye (lowest y); strokes of
    // one step and of several, reaching over the top's edges, the fill, air
    // and erase brushes, transparency and opacity.
    const PaintStep kSteps[] = {
        {2, 1, 0, 0, 1.2f, 230, 20, 20, 100, 1, 0, 0, true},
        {2, 1, 0.5f, 0.4f, 0.3f, 20, 220, 30, 100, 1, 0, 0, true},
        {2, 1, -0.3f, 0.4f, 0.3f, 20, 220, 30, 100, 1, 0, 0, false},
        {2, 1, -0.2f, 0.1f, 0.35f, 20, 220, 30, 100, 1, 0, 0, false},
        {2, 1, -0.4f, -0.4f, 0.5f, 10, 40, 250, 100, 2, 5, 0, true},
        {2, 1, 0.3f, -0.5f, 0.4f, 200, 200, 0, 60, 2, 0, 0, true},
        {2, 1, 0.9f, 0.0f, 0.4f, 250, 250, 30, 100, 1, 0, 50, true},
        {2, 1, 0.0f, -0.6f, 0.25f, 0, 0, 0, 100, 8, 0, 0, true},
        {1, -1, 0.2f, 0.3f, 0.5f, 120, 0, 160, 100, 1, 0, 0, true},
        {1, -1, -0.6f, -0.7f, 0.7f, 0, 160, 160, 100, 1, 0, 30, false},
    };
    const char* const kDrivers[] = {"Wire", "ThreeDR", "D3D"};
    std::vector<std::vector<FaceResult>> results;
    std::vector<int32_t> tileCounts;
    for (const char* driver : kDrivers) {
        SCOPED_TRACE(driver);
        const std::string name = driver;
        closeDriver();
        use(name == "Wire"      ? wireCreate("Wire", view)
            : name == "ThreeDR" ? threeDRCreate("ThreeDR", view)
                                : d3dCreate("D3D", view));
        ASSERT_EQ(nodeDeleteTree(cube), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        auto* own = static_cast<MaterialNode*>(cube->materials.entries[0].material);
        own->red = 250, own->green = 240, own->blue = 230;
        ASSERT_GE(paint3dAttrAttach(cube), 0);
        PaintAttribute* a = paint3dFindAttr(cube);
        // The same base name in each view: the files' bytes can be the same.
        std::strcpy(a->baseName, "box");
        std::error_code ec;
        std::filesystem::remove_all(work + "/temptex", ec);
        AdjacencyRecord* adj = nullptr;
        ASSERT_GE(topoAttach(a, &adj), 0);
        ASSERT_GE(topoBuild(adj, cube, 0, 0), 0);
        viewRedrawScene(view);
        paint3dUndoBegin(cube);
        paint3dSetStrokeTarget(cube, view);
        bool open = false;
        for (const PaintStep& s : kSteps) {
            if (s.newStroke && open) {
                paint3dEndStroke();
                viewRedrawScene(view);
            }
            const int32_t face = faceOnSide(cube, s.axis, s.side);
            ASSERT_GE(face, 0);
            float lo[3], hi[3], hit[3];
            extentOf(cube, lo, hi);
            for (int k = 0; k < 3; ++k) hit[k] = (lo[k] + hi[k]) / 2;
            hit[s.axis] = s.side > 0 ? hi[s.axis] : lo[s.axis];
            hit[(s.axis + 1) % 3] += s.u;
            hit[(s.axis + 2) % 3] += s.v;
            std::memcpy(a->hit, hit, sizeof hit);
            a->seedFace = nullptr;
            for (AdjRef* r = adj->faces; r; r = r->next)
                if (static_cast<AdjFace*>(r->item)->sourceIndex == face) a->seedFace = r->item;
            ASSERT_NE(a->seedFace, nullptr);
            a->brushRadius = s.radius;
            (void)svSet(kStateMatRed, s.red);
            (void)svSet(kStateMatGreen, s.green);
            (void)svSet(kStateMatBlue, s.blue);
            (void)svSet(kStateMatAlpha, s.alpha);
            (void)svSet(kStatePaintBrushKind, s.kind);
            (void)svSet(kStatePaintAirDensity, s.density);
            (void)svSet(kStatePaintTransparency, s.transparency);
            if (s.newStroke) paint3dStrokeUndoPush(cube);
            // The first step of a stroke is shown at once, the others wait
            // for the stroke's later redraws, as a drag's do.
            (void)svSet(kStatePaintFlush, s.newStroke ? 2 : 1);
            viewsPaint3dUpdate(view, cube, reinterpret_cast<void*>(intptr_t(face)));
            open = true;
        }
        paint3dEndStroke();
        viewRedrawScene(view);

        tileCounts.push_back(a->nextTile);
        std::vector<FaceResult> faces(size_t(cube->faceCount));
        for (int32_t i = 0; i < cube->faceCount; ++i) {
            const PolyFace* f = cube->faces[i];
            FaceResult& r = faces[size_t(i)];
            r.tiled = f->flags & kFaceTile;
            for (int16_t c = 0; c < f->count; ++c) {
                const uint32_t uv = f->corners[c].uv;
                r.uvs.push_back(uv < cube->uvCount ? cube->uvs[2 * uv] : -1e9f);
                r.uvs.push_back(uv < cube->uvCount ? cube->uvs[2 * uv + 1] : -1e9f);
            }
            if (!r.tiled) continue;
            MaterialNode* m = paint3dFaceMaterial(cube, f->material);
            ASSERT_NE(m, nullptr);
            const char* file = atomGetString(m->texFile);
            ASSERT_NE(file, nullptr);
            const std::string prefix = work + "/temptex/" + a->baseName;
            ASSERT_EQ(std::string(file).compare(0, prefix.size(), prefix), 0) << file;
            r.tileName = file + prefix.size();
            r.tileBytes = fileBytes(file);
            r.texels = expectTileAgreesWithImageMagick(file);
        }
        results.push_back(faces);
        paint3dCloseWork(cube);
        paint3dSetStrokeTarget(nullptr, nullptr);
        undoClearAll();
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(tileCounts[0], 6) << "the top and the four sides, then the bottom the front's last step reaches";
    // Every tile was painted: none is the face's plain colour all over.
    int tiled = 0;
    for (const FaceResult& r : results[0]) {
        if (!r.tiled) continue;
        ++tiled;
        ASSERT_FALSE(r.texels.empty());
        bool varied = false;
        for (uint32_t v : r.texels) varied = varied || v != r.texels[0];
        EXPECT_TRUE(varied) << r.tileName;
    }
    EXPECT_EQ(tiled, 6);
    for (size_t d = 1; d < results.size(); ++d) {
        SCOPED_TRACE(kDrivers[d]);
        EXPECT_EQ(tileCounts[d], tileCounts[0]);
        ASSERT_EQ(results[d].size(), results[0].size());
        for (size_t i = 0; i < results[0].size(); ++i) {
            SCOPED_TRACE(i);
            const FaceResult &want = results[0][i], &got = results[d][i];
            EXPECT_EQ(got.tiled, want.tiled);
            EXPECT_EQ(got.tileName, want.tileName);
            EXPECT_EQ(got.uvs, want.uvs);
            EXPECT_EQ(got.texels.size(), want.texels.size());
            EXPECT_TRUE(got.texels == want.texels) << "the texels";
            EXPECT_FALSE(got.tileBytes.empty() && got.tiled);
            EXPECT_TRUE(got.tileBytes == want.tileBytes) << "the tile file, byte for byte";
        }
    }
    for (int16_t s : {kStateCurrentDir, kStateTempDir}) {
        atomRelease(svGet(s));
        (void)svSet(s, 0);
    }
}

}  // namespace
