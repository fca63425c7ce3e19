// 3D paint by presses of the paint tool in a "ThreeDR" view: the view's
// drawing records the object's pick rectangles, and a press after the view
// has drawn (after a stroke's own redraws, too) still finds the face
// under the cursor and paints its tile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pick.h"
#include "core/model/undo.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/poly/topo.h"
#include "core/special/paint3d.h"
#include "tests/common/testtemp.h"
#include "tests/core/view/drivers/threedr/fixture.h"

namespace {

using r3dtest::ThreeDRTest;

class ThreeDRPaint : public ThreeDRTest {
  protected:
    std::string work, temp;

    void SetUp() override {
        ThreeDRTest::SetUp();
        if (HasFatalFailure()) return;
        char a[] = "/tmp/vlx-r3dpaint-XXXXXX", b[] = "/tmp/vlx-r3dpainttmp-XXXXXX";
        ASSERT_NE(testMkdtemp(a), nullptr);
        ASSERT_NE(testMkdtemp(b), nullptr);
        work = a, temp = b;
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        (void)svSet(kStateTempDir, atomIntern(temp.c_str()));
        (void)svSet(kStateSolidTexture, 1);
        (void)svSet(kStatePaint3d, 2);
        (void)svSet(kStatePaintStrokeMode, 2);  // lines: a press, then the press that ends the line
        (void)svSet(kStateMatAlpha, 100);
        ASSERT_EQ(sceneCreateDefaultLights(sceneGetCurrent()), 0);
        ASSERT_GE(paint3dAttrAttach(cube), 0);
        AdjacencyRecord* adj = nullptr;
        ASSERT_GE(topoAttach(paint3dFindAttr(cube), &adj), 0);
        ASSERT_GE(topoBuild(adj, cube, 0, 0), 0);
        selSetCurrobj(cube, 3, 0);
        viewRedrawScene(view);
        paint3dUndoBegin(cube);
        paint3dSetStrokeTarget(cube, view);
    }
    void TearDown() override {
        paint3dSetStrokeTarget(nullptr, nullptr);
        undoClearAll();
        ThreeDRTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
        std::filesystem::remove_all(temp, ec);
    }
    // Where the view shows the world point.
    void screenOf(const float* p, int32_t* xy) {
        PickRecord rec{};
        pickSetObjectMatrix(&rec, view, nullptr);
        rec.firstPoint = p;
        (void)pickPoint(&rec);
        xy[0] = rec.firstScreen[0], xy[1] = rec.firstScreen[1];
    }
    // The cube's highest z and its top face (the corners at that height).
    float topZ() const {
        float z = -1e30f;
        for (uint32_t v = 0; v < cube->vertexCount; ++v) {
            float w[3];
            paint3dWorldVertex(cube, v, w);
            z = std::fmax(z, w[2]);
        }
        return z;
    }
    int32_t topFace() const {
        for (int32_t i = 0; i < cube->faceCount; ++i) {
            bool all = true;
            for (int16_t c = 0; c < cube->faces[i]->count; ++c) {
                float w[3];
                paint3dWorldVertex(cube, cube->faces[i]->corners[c].vertex, w);
                all = all && std::fabs(w[2] - topZ()) < 1e-4f;
            }
            if (all) return i;
        }
        return -1;
    }
    // Texels of the face's tile with the colour's red and green bytes.
    int32_t texelsOf(int32_t face, uint8_t red, uint8_t green) {
        const PolyFace* f = cube->faces[face];
        if (!(f->flags & kFaceTile)) return 0;
        MaterialNode* m = paint3dFaceMaterial(cube, f->material);
        const char* file = m ? atomGetString(m->texFile) : nullptr;
        if (!file) return 0;
        PaintTileSize size{};
        uint32_t* px = paint3dReadTileFile(file, &size, nullptr);
        if (!px) return 0;
        int32_t n = 0;
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(px + i);
            n += b[0] == red && b[1] == green;
        }
        memFree(px);
        return n;
    }
    // A line of one point: the press, then the press that ends it.
    void stroke(const int32_t* xy, uint16_t red, uint16_t green) {
        (void)svSet(kStateMatRed, red);
        (void)svSet(kStateMatGreen, green);
        (void)svSet(kStateMatBlue, 10);
        ASSERT_EQ(paint3dMouse(nullptr, xy[0], xy[1], 0), 1) << "the press paints";
        ASSERT_EQ(paint3dMouse(nullptr, xy[0], xy[1], 0), 1) << "the line ends";
    }
};

TEST_F(ThreeDRPaint, PressesAfterTheViewHasDrawnStillPaint) {
    const int32_t top = topFace();
    ASSERT_GE(top, 0);
    paint3dFindAttr(cube)->brushRadius = 0.2f;
    const float z = topZ();
    const float centre[3] = {0, 0, z}, off[3] = {0.5f, 0.4f, z};
    int32_t a[2], b[2];
    screenOf(centre, a);
    screenOf(off, b);
    float hit[3];
    int32_t face = -1;
    ASSERT_EQ(paint3dPick(cube, view, a[0], a[1], 0, hit, &face), 1) << "after the scene's redraw";
    EXPECT_EQ(face, top);
    stroke(a, 230, 20);
    EXPECT_GT(texelsOf(top, 230, 20), 100);
    // The stroke's end redrew the painted face; then the whole view again.
    face = -1;
    EXPECT_EQ(paint3dPick(cube, view, b[0], b[1], 0, hit, &face), 1) << "after the stroke's redraw";
    stroke(b, 20, 230);
    EXPECT_GT(texelsOf(top, 20, 230), 100);
    viewRedrawScene(view);
    face = -1;
    EXPECT_EQ(paint3dPick(cube, view, a[0], a[1], 0, hit, &face), 1) << "after the view's redraw";
    stroke(a, 120, 120);
    EXPECT_GT(texelsOf(top, 120, 120), 100);
}

}  // namespace
