// A Boolean result goes to the renderer as it stands: its faces with holes
// are drawn, and the hole shows what lies behind it.
#include <algorithm>
#include <cmath>

#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/prim.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {
Polyhedron* box(float x0, float y0, float z0, float x1, float y1, float z1) {
    // A unit cube stretched onto the box, whatever axis the primitive calls height.
    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    float mn[3] = {8e18f, 8e18f, 8e18f}, mx[3] = {-8e18f, -8e18f, -8e18f};
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            mn[k] = std::fmin(mn[k], p->vertices[3 * v + k]), mx[k] = std::fmax(mx[k], p->vertices[3 * v + k]);
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            p->vertices[3 * v + k] = lo[k] + (p->vertices[3 * v + k] - mn[k]) / (mx[k] - mn[k]) * (hi[k] - lo[k]);
    EXPECT_EQ(meshBuild(p, 0), 0);
    return p;
}

// Pixels that differ from the background in the corner.
bool drawn(const Recorder& r, int32_t x, int32_t y) {
    return std::memcmp(r.at(x, y), r.at(0, 0), 3) != 0;
}

int32_t drawnPixels(const Recorder& r) {
    int32_t n = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) n += drawn(r, x, y);
    return n;
}

TEST_F(RenderTest, ACubeWithABarSubtractedRendersWithItsHoleOpen) {
    headlessClearMessageBoxes();
    BoolPrecision = 0.0005f;
    addLight(1);
    Polyhedron* solid = addToScene(box(-1, -1, -1, 1, 1, 1));
    ASSERT_EQ(polyhInitMaterialsTree(solid), 0);
    ASSERT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
    const int32_t solidPixels = drawnPixels(drv);
    // The middle of the picture of the cube.
    int32_t x0 = 64, x1 = -1, y0 = 48, y1 = -1;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (drawn(drv, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GT(x1 - x0, 8);
    const int32_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_TRUE(drawn(drv, cx, cy));
    (void)nodeAttachChild(nullptr, solid);
    (void)nodeDeleteTree(solid);

    drv.reset(64, 48);
    Polyhedron* a = box(-1, -1, -1, 1, 1, 1);
    Polyhedron* bar = box(-0.4f, -2, -0.4f, 0.4f, 2, 0.4f);
    ASSERT_EQ(boolEngineRun(a, &bar, 2), 0);
    ASSERT_EQ(meshRebuildFaces(a), 0);
    int32_t holes = 0;
    for (int32_t i = 0; i < a->faceCount; ++i) holes += a->faces[i]->holeCount;
    EXPECT_EQ(holes, 2);  // the front and back faces
    addToScene(a);
    ASSERT_EQ(polyhInitMaterialsTree(a), 0);
    ASSERT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
    EXPECT_FALSE(drawn(drv, cx, cy));  // seen through the hole
    EXPECT_GT(drawnPixels(drv), solidPixels / 2);
    EXPECT_LT(drawnPixels(drv), solidPixels);
}
}  // namespace
}  // namespace rftest
