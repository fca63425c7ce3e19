// What the ThreeDR driver covers against two drivers we did not write for
// it: the "Wire" driver's projected outlines of the same objects and the
// scanline renderer's picture of the same eye (rendered into the same
// frame through the rendered-rows slot). A test scene of a cube, a sphere,
// a textured quad and the grid, in a perspective and a parallel eye; the
// pictures may differ only in a band of one pixel along the silhouettes.
#include "tests/core/view/drivers/threedr/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/atom.h"
#include "core/renderfront/render.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "core/view/drivers/wire/wire.h"
#include "tests/common/testtemp.h"

namespace {

using r3dtest::ThreeDRTest;
using Mask = std::vector<uint8_t>;
constexpr int kW = 160, kH = 120;
constexpr uint32_t kBackground = 0xFF00FF;  // magenta: no lit grey is ever exactly it

// Pixels of a that lie farther than one pixel from every pixel of b.
int outsideBand(const Mask& a, const Mask& b) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (!a[y * kW + x]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < kW && v < kH && b[v * kW + u];
                }
            n += !near;
        }
    return n;
}

// The silhouette's edge: covered pixels with an uncovered neighbour.
Mask edgeOf(const Mask& m) {
    Mask e(m.size(), 0);
    for (int y = 1; y < kH - 1; ++y)
        for (int x = 1; x < kW - 1; ++x) {
            const int i = y * kW + x;
            e[i] = m[i] && (!m[i - 1] || !m[i + 1] || !m[i - kW] || !m[i + kW]);
        }
    return e;
}

// Writes the masks side by side (test artefact).
void dump(const std::string& path, const std::vector<Mask>& masks) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const int n = int(masks.size());
    std::fprintf(f, "P5\n%d %d\n255\n", kW * n, kH);
    for (int y = 0; y < kH; ++y)
        for (int k = 0; k < n; ++k)
            for (int x = 0; x < kW; ++x) std::fputc(masks[k][y * kW + x] ? 255 : 0, f);
    std::fclose(f);
}

int count(const Mask& m) {
    int n = 0;
    for (uint8_t v : m) n += v;
    return n;
}

class Coverage : public ThreeDRTest {
  protected:
    HWND wireWindow = nullptr;
    View* wireView = nullptr;
    void SetUp() override {
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        ThreeDRTest::SetUp();
        char pattern[] = "/tmp/vlx_r3dcov_XXXXXX";
        ASSERT_NE(testMkdtemp(pattern), nullptr);
        dir = pattern;
        (void)svSet(28, atomIntern(dir.c_str()));
        ASSERT_EQ(renderLibraryInit(), 0);
        auto* s = static_cast<SceneNode*>(sceneGetCurrent());
        s->bgColor[0] = 255, s->bgColor[1] = 0, s->bgColor[2] = 255;
        std::memcpy(t->clearColour, s->bgColor, 3);
        threeDRState(t, 0x33, 0xFFFF00FFu);
        ASSERT_EQ(sceneCreateDefaultLights(s), 0);
        Polyhedron* ball = primCreateSphere(16, 12, 1.0f);
        ASSERT_NE(ball, nullptr);
        ball->head.xform.m[3] = 3.0f;
        ASSERT_EQ(sceneInsert(s, ball, 1), 0);
        // A textured quad on the ground in front of the cube.
        ASSERT_EQ(std::system(("convert -size 32x32 xc:orange " + dir + "/q.tga").c_str()), 0);
        Polyhedron* q = r3dtest::mesh({{-3, -1, -1}, {-1, -1, -1}, {-1, -3, -1}, {-3, -3, -1}},
                                      {{0, 1, 2, 3}});
        ASSERT_NE(q, nullptr);
        auto* m = static_cast<MaterialNode*>(q->materials.entries[0].material);
        const std::string tex = dir + "/q.tga";
        const char* name = tex.c_str();
        (void)matSetProp(m, kMatPropTexFile, &name, 0);
        m->texFlags |= kMapInUse;
        q->faces[0]->flags |= kFaceTwoSided;
        ASSERT_EQ(sceneInsert(s, q, 1), 0);
        d->textured = 1;
        // The "Wire" driver on a window of its own, the same eye.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "CoverageWire";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        displaySettings.mode = 3;
        wireWindow = CreateWindowEx(0, "CoverageWire", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&wireView, nullptr), 0);
        wireView->id = 2;
        wireView->window = wireWindow;
        wireView->grid = view->grid;
        wireView->driver = wireCreate("Wire", wireView);
        ASSERT_NE(wireView->driver, nullptr);
        drvSetScreenSize(wireView->driver, 1);
        ASSERT_EQ(wireView->driver->slots.open(wireView->driver), 0);
    }
    void TearDown() override {
        if (wireView) {
            wireView->window = nullptr;
            wireView->driver->slots.close(wireView->driver);
            wireView->driver = nullptr;
        }
        ThreeDRTest::TearDown();
        renderLibraryTerm();
        DestroyWindow(wireWindow);
    }
    void sameEye(bool parallel) {
        const float top[3] = {0, 0, 20}, persp[3] = {7, -12, 6}, at[3] = {0, 0, 0};
        for (View* v : {view, wireView}) {
            eyeInit(v->eye, parallel ? top : persp, at, parallel ? 0.4f : 1.0f);
            if (parallel) v->eye->eyeFlags |= kEyeParallel;
            v->preset = parallel ? 1 : 0;
            eyeUpdateProjection(v->driver, v->eye);
        }
    }
    Mask threeDRMask() const {
        Mask m(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) m[y * kW + x] = shown(x, y) != kBackground;
        return m;
    }
    Mask wireMask() const {
        HDC dc = GetDC(wireWindow);
        const COLORREF bg = GetPixel(dc, 0, 0);
        Mask m(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) m[y * kW + x] = GetPixel(dc, x, y) != bg;
        ReleaseDC(wireWindow, dc);
        return m;
    }
    std::string dir;
};

TEST_F(Coverage, SilhouettesMatchTheWireOutlinesAndTheRenderer) {
    for (bool parallel : {false, true}) {
        const char* eye = parallel ? "parallel" : "perspective";
        sameEye(parallel);
        view->grid.flags |= 1;
        wireView->grid.flags |= 1;
        viewRedrawScene(view);
        const Mask ours = threeDRMask();
        ASSERT_GT(count(ours), 500) << eye;
        viewRedrawScene(wireView);
        const Mask wire = wireMask();
        ASSERT_GT(count(wire), 100) << eye;
        // Every outline pixel lies on what ThreeDR covers, and ThreeDR's
        // silhouette runs along the outlines.
        EXPECT_EQ(outsideBand(wire, ours), 0) << eye;
        EXPECT_EQ(outsideBand(edgeOf(ours), wire), 0) << eye;
        // The renderer's picture of the same eye, through the row slot.
        viewsRenderAreaScene(view, 0);
        const Mask rendered = threeDRMask();
        dump(std::string(VLX_BINARY_DIR) + "/threedr_coverage_" + eye + ".pgm",
             {ours, wire, rendered});
        ASSERT_GT(count(rendered), 500) << eye;
        EXPECT_EQ(outsideBand(ours, rendered), 0) << eye;
        EXPECT_EQ(outsideBand(rendered, ours), 0) << eye;
    }
}

// The wire driver shows a parallel eye's grid as a full line grid of its
// own; the grid mesh is compared in the perspective eye.
TEST_F(Coverage, GridLinesMatchTheWireGrid) {
    for (bool parallel : {false}) {
        const char* eye = parallel ? "parallel" : "perspective";
        sameEye(parallel);
        // Objects out of sight: the grid alone, as wire lines in both.
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
            static_cast<Polyhedron*>(o)->head.xform.m[11] = 1000;
        view->grid.flags = 0x22;
        wireView->grid.flags = 0x22;
        d->solidGrid = 0;
        viewRedrawScene(view);
        viewRedrawScene(wireView);
        const Mask ours = threeDRMask(), wire = wireMask();
        dump(std::string(VLX_BINARY_DIR) + "/threedr_grid_" + eye + ".pgm", {ours, wire});
        ASSERT_GT(count(ours), 100) << eye;
        EXPECT_EQ(outsideBand(ours, wire), 0) << eye;
        EXPECT_EQ(outsideBand(wire, ours), 0) << eye;
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
            static_cast<Polyhedron*>(o)->head.xform.m[11] = 0;
    }
}

}  // namespace
