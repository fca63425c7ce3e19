// A painted cube rendered to a Targa file by the render-to-file command,
// read back by ImageMagick: under the ambient light alone every pixel of
// the face turned to the eye has the colour of the tile texel under it,
// scaled as the same face unpainted and white is scaled.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/renderfront/rendercmd.h"
#include "core/scene/poly/prim.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"
#include "core/ui/stateset.h"
#include "tests/common/painttiles.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

constexpr int32_t kW = 320, kH = 240;

// The picture of a file as ImageMagick reads it: RGB rows from the top.
std::vector<uint8_t> picture(const std::string& file) {
    const std::string cmd = "convert '" + file + "' -auto-orient -depth 8 rgb:- 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<uint8_t> out;
    if (!p) return out;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

class PaintRender : public RenderTest {
  protected:
    ShellServices saved{};
    std::string work;
    Polyhedron* cube = nullptr;
    int32_t front = -1;
    float lo[3] = {}, hi[3] = {};

    void SetUp() override {
        RenderTest::SetUp();
        saved = *shellCurrent();
        ShellServices t = saved;
        t.optDlgRun = [](uint16_t) { return uint16_t(1); };
        t.msgBoxYesNo = [](uint32_t, uint32_t) { return int32_t(1); };
        shellInstall(&t);
        work = tempDir() + "/paintwork";
        (void)mkdir(work.c_str(), 0700);
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        drv.base.slots.selectCommand = [](DriverInstance*, int32_t, void*) {};
        drv.base.slots.runCommand = [](DriverInstance*) { return int32_t(0); };
        drv.reset(kW, kH);
        lookFrom(0, -8, 0);
        eyeUpdateProjection(driver, eye);
        (void)svSet(kStateRenderDepth, 1);
        (void)svSet(kStateRenderFrame, 1);
        (void)svSet(kStateRenderResolution, 1);  // the view's size
        renderRegisterStateHandlers();
        for (uint16_t i : {408, 409, 410}) stateSet(i, 20);  // a dark background

        cube = addToScene(primCreateCube(1, 2, 2, 2));
        auto* own = static_cast<MaterialNode*>(cube->materials.entries[0].material);
        own->red = own->green = own->blue = 255;
        own->shader = kShaderFlat;
        for (int k = 0; k < 3; ++k) lo[k] = 1e30f, hi[k] = -1e30f;
        for (uint32_t v = 0; v < cube->vertexCount; ++v) {
            float w[3];
            paint3dWorldVertex(cube, v, w);
            for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], w[k]), hi[k] = std::fmax(hi[k], w[k]);
        }
        // The face turned to the eye: every corner at the lowest y.
        for (int32_t i = 0; i < cube->faceCount && front < 0; ++i) {
            bool all = true;
            for (int16_t c = 0; c < cube->faces[i]->count; ++c) {
                float w[3];
                paint3dWorldVertex(cube, cube->faces[i]->corners[c].vertex, w);
                all = all && w[1] < lo[1] + 1e-4f;
            }
            if (all) front = i;
        }
    }
    void TearDown() override {
        EXPECT_GT(expectTilesAgreeWithImageMagick(work), 0) << "the tiles painted";
        paint3dSetStrokeTarget(nullptr, nullptr);
        stateResetHandlers();
        shellInstall(&saved);
        RenderTest::TearDown();
    }
    // The picture the render command writes.
    std::vector<uint8_t> render(const char* name) {
        const std::string file = tempDir() + "/" + name + ".tga";
        (void)svSet(kStateRenderFilename, atomIntern(file.c_str()));
        renderToFileCommand(view, nullptr);
        std::vector<uint8_t> px = picture(file);
        EXPECT_EQ(px.size(), size_t(kW) * kH * 3) << file;
        return px;
    }
    // One paint step of the fill brush with its sphere at (x, z) on the
    // front face.
    void paintStep(PaintAttribute* a, float x, float z, float radius, uint16_t r, uint16_t g, uint16_t b) {
        const float hit[3] = {x, lo[1], z};
        std::memcpy(a->hit, hit, sizeof hit);
        a->brushRadius = radius;
        (void)svSet(kStateMatRed, r);
        (void)svSet(kStateMatGreen, g);
        (void)svSet(kStateMatBlue, b);
        ASSERT_EQ(paint3dBuildTilesOnRender(nullptr, cube), 0);
        paint3dEndStroke();
    }
};

TEST_F(PaintRender, TheRenderedFaceShowsItsTileTexels) {
    ASSERT_GE(front, 0);
    const std::vector<uint8_t> white = render("white");
    ASSERT_FALSE(white.empty());
    const uint8_t* bg = &white[0];
    // The face's box on the picture, and the level white reaches in it.
    int32_t x0 = kW, x1 = -1, y0 = kH, y1 = -1;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (std::memcmp(&white[(size_t(y) * kW + x) * 3], bg, 3) != 0)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GT(x1 - x0, 60) << "the face fills a good part of the picture";
    const uint8_t* lit = &white[(size_t(y0 + y1) / 2 * kW + (x0 + x1) / 2) * 3];
    ASSERT_GT(lit[0], 40);
    // Which way the world's x and z run on the picture: a small blue box
    // in front of the face, towards its +x, +z corner.
    bool xRight = true, zUp = true;
    {
        const float side = hi[0] - lo[0];
        Polyhedron* marker = addToScene(makePolyhedron(cubeShape(lo[0] + 0.8f * side, lo[1] - 0.3f * side,
                                                                 lo[2] + 0.8f * (hi[2] - lo[2]), 0.05f * side)));
        addMaterial(marker, material(1, 0, 0, 255));
        const std::vector<uint8_t> m = render("marker");
        
        ASSERT_EQ(m.size(), white.size());
        double sx = 0, sy = 0;
        int n = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* c = &m[(size_t(y) * kW + x) * 3];
                if (c[2] > c[0] + 60 && c[2] > c[1] + 60) sx += x, sy += y, ++n;
            }
        ASSERT_GT(n, 4) << "the marker is seen";
        xRight = sx / n > (x0 + x1) / 2.0;
        zUp = sy / n < (y0 + y1) / 2.0;
        (void)nodeAttachChild(nullptr, marker);
        (void)nodeDeleteTree(marker);
    }

    // Red over the whole face, then a green disc off its centre.
    ASSERT_GE(paint3dAttrAttach(cube), 0);
    PaintAttribute* a = paint3dFindAttr(cube);
    std::strcpy(a->baseName, "rendered");
    AdjacencyRecord* adj = nullptr;
    ASSERT_GE(topoAttach(a, &adj), 0);
    ASSERT_GE(topoBuild(adj, cube, 0, 0), 0);
    for (AdjRef* r = adj->faces; r; r = r->next)
        if (static_cast<AdjFace*>(r->item)->sourceIndex == front) a->seedFace = r->item;
    (void)svSet(kStateMatAlpha, 100);
    (void)svSet(kStatePaintBrushKind, 1);
    (void)svSet(kStatePaintTransparency, 0);
    (void)svSet(kStatePaintFlush, 2);
    paint3dSetStrokeTarget(cube, nullptr);
    const float cx = (lo[0] + hi[0]) / 2, cz = (lo[2] + hi[2]) / 2, side = hi[0] - lo[0];
    paintStep(a, cx, cz, 0.9f * side, 230, 40, 30);
    const float dx = cx + 0.2f * side, dz = cz - 0.15f * side, dr = 0.25f * side;
    paintStep(a, dx, dz, dr, 30, 210, 60);
    ASSERT_TRUE(cube->faces[front]->flags & kFaceTile);
    auto* m = static_cast<MaterialNode*>(cube->materials.entries[cube->faces[front]->material].material);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(paint3dIsTile(atomGetString(m->texFile)));
    // The two colours as the tile holds them.
    PaintTileSize size{};
    uint32_t* texels = paint3dReadTileFile(atomGetString(m->texFile), &size, nullptr);
    ASSERT_NE(texels, nullptr);
    uint8_t red[4], green[4];
    std::memcpy(red, &texels[0], 4);
    std::memset(green, 0, 4);
    for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
        if (uint8_t c[4]; std::memcpy(c, &texels[i], 4), c[1] == 210) {
            std::memcpy(green, c, 4);
            break;
        }
    memFree(texels);
    ASSERT_EQ(red[0], 230);
    ASSERT_EQ(green[0], 30);

    const std::vector<uint8_t> px = render("painted");
    ASSERT_EQ(px.size(), white.size());
    // The face is seen head on: picture and face plane are related
    // linearly through the face's box on the picture.
    int compared = 0, greens = 0;
    for (int32_t y = y0 + 2; y <= y1 - 2; ++y)
        for (int32_t x = x0 + 2; x <= x1 - 2; ++x) {
            const float tx = (float(x) - float(x0) + 0.5f) / float(x1 - x0 + 1);
            const float ty = (float(y) - float(y0) + 0.5f) / float(y1 - y0 + 1);
            const float fx = lo[0] + (xRight ? tx : 1 - tx) * side;
            const float fz = lo[2] + (zUp ? 1 - ty : ty) * (hi[2] - lo[2]);
            const float d = std::hypot(fx - dx, fz - dz);
            const float texel = side / float(x1 - x0 + 1);
            if (std::fabs(d - dr) < 4.5f * texel) continue;  // the disc's rim, filtered
            const uint8_t* c = d < dr ? green : red;
            const uint8_t* got = &px[(size_t(y) * kW + x) * 3];
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(got[k], c[k] * lit[k] / 255.0, 3.0) << "pixel " << x << "," << y << " channel " << k;
            ++compared;
            greens += d < dr;
        }
    EXPECT_GT(compared, (x1 - x0) * (y1 - y0) / 2);
    EXPECT_GT(greens, 200);
}

}  // namespace
