// Selection masks for filter plug-ins: modes 4 and 16 straight from the
// main render's alpha; mode 2 renders the scene again and keeps the main
// alpha over the named top-level object only; an unknown name is refused.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/err.h"
#include "core/base/nodename.h"
#include "core/render/camera.h"
#include "core/renderfront/renderout.h"
#include "core/ui/msgbox_internal.h"
#include "core/ui/msgloop.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

class SelMask : public RenderTest {
  protected:
    RenderWalkContext main{};
    vlr::RenderCamera camera{};
    std::vector<uint8_t> alpha;
    Polyhedron* left = nullptr;
    Polyhedron* right = nullptr;

    void SetUp() override {
        RenderTest::SetUp();
        appResetMessageLoop();
        left = addToScene(makePolyhedron(cubeShape(-2.2f, 0, 0, 1)));
        right = addToScene(makePolyhedron(cubeShape(2.2f, 0, 0, 1)));
        addMaterial(left, material(1, 200, 200, 200));
        addMaterial(right, material(1, 200, 200, 200));
        ASSERT_EQ(nodeSetName(left, "Left", 0), 0);
        ASSERT_EQ(nodeSetName(right, "Right", 0), 0);
        eyeUpdateProjection(driver, eye);
        // The main render as the render driver leaves it for the mask.
        main.view = view;
        main.sceneRoot = main.subject = scene();
        main.cameraScale = renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
        main.camera = &camera;
        main.outDesc.walk = &main;
        main.outDesc.desc.xRes = int16_t(driver->width);
        main.outDesc.desc.yRes = int16_t(driver->height);
        main.outDesc.desc.pixelAspectX = float(driver->width);
        main.outDesc.desc.pixelAspectY = float(driver->height);
        alpha.assign(size_t(driver->width) * driver->height, 0);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(100 + i % 7);
        main.filterAlpha = alpha.data();
    }
    uint8_t at(const std::vector<uint8_t>& m, int32_t x, int32_t y) const {
        return m[size_t(y) * driver->width + x];
    }
    uint8_t alphaAt(int32_t x, int32_t y) const { return at(alpha, x, y); }
};

TEST_F(SelMask, ModesFourAndSixteenComeFromTheMainAlpha) {
    std::vector<uint8_t> mask(alpha.size());
    ASSERT_EQ(renderSelectionMask(&main, mask.data(), 4, ""), 0);
    EXPECT_EQ(mask, alpha);
    ASSERT_EQ(renderSelectionMask(&main, mask.data(), 16, ""), 0);
    for (size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(mask[i], uint8_t(~alpha[i])) << i;
}

TEST_F(SelMask, ModeTwoKeepsTheAlphaOverTheNamedObjectOnly) {
    std::vector<uint8_t> mask(alpha.size(), 77);
    ASSERT_EQ(renderSelectionMask(&main, mask.data(), 2, "Left"), 0);
    // The eye looks along +y from y = -10: Left is on the left of the view.
    const int32_t cy = driver->height / 2, lx = driver->width / 2 - 14, rx = driver->width / 2 + 14;
    EXPECT_EQ(at(mask, lx, cy), alphaAt(lx, cy)) << "the named object belongs";
    EXPECT_EQ(at(mask, rx, cy), 0) << "the other object does not";
    EXPECT_EQ(at(mask, 0, 0), 0) << "nor the background";

    // Any other mode: complemented alpha where it belongs, 255 elsewhere.
    ASSERT_EQ(renderSelectionMask(&main, mask.data(), 1, ""), 0);
    EXPECT_EQ(at(mask, lx, cy), uint8_t(~alphaAt(lx, cy)));
    EXPECT_EQ(at(mask, rx, cy), uint8_t(~alphaAt(rx, cy))) << "no name: every object";
    EXPECT_EQ(at(mask, 0, 0), 255);
}

TEST_F(SelMask, ANameNoTopLevelObjectBearsIsRefused) {
    std::vector<uint8_t> mask(alpha.size(), 77);
    const int32_t before = msgBoxLastShown()->count;
    EXPECT_EQ(renderSelectionMask(&main, mask.data(), 2, "Nobody"), errReported);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
    EXPECT_EQ(mask[0], 77) << "nothing written";
}

}  // namespace
