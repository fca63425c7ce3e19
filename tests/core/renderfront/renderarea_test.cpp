// Region and cube renders into a recording driver: the current object into
// the view's update area (nothing for an empty one), and the six faces of a
// cube environment written as one file of six faces side by side.
#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderarea.h"
#include "core/ui/msgbox_internal.h"
#include "core/ui/msgloop.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

class RenderArea : public RenderTest {
  protected:
    Polyhedron* cube = nullptr;
    void SetUp() override {
        RenderTest::SetUp();
        appResetMessageLoop();
        cube = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1.5f)));
        addMaterial(cube, material(1, 250, 200, 40));
        eyeUpdateProjection(driver, eye);
        // Selecting redraws the views: the recording driver ignores it.
        drv.base.slots.selectCommand = [](DriverInstance*, int32_t, void*) {};
        drv.base.slots.runCommand = [](DriverInstance*) { return int32_t(0); };
        selSetCurrobj(cube, 3, 0);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0);
        RenderTest::TearDown();
    }
    int32_t litPixels() const {
        int32_t n = 0;
        for (size_t i = 0; i < drv.px.size(); i += 4) n += drv.px[i] > 100;
        return n;
    }
};

TEST_F(RenderArea, TheCurrentObjectRendersIntoTheUpdateAreaOnly) {
    view->foregroundArea = {};
    EXPECT_EQ(renderRegion(view, 1), 0);
    EXPECT_EQ(litPixels(), 0) << "an empty update area renders nothing";

    view->foregroundArea = {20, 16, 10, 10, 30, 26};
    ASSERT_EQ(renderRegion(view, 1), 0);
    EXPECT_GT(litPixels(), 50);
    for (int32_t y = 0; y < driver->height; ++y)
        for (int32_t x = 0; x < driver->width; ++x)
            if (x < 10 || x >= 30 || y < 10 || y >= 26) {
                ASSERT_EQ(drv.at(x, y)[0], 0) << x << "," << y;
            }
    const ScreenArea& a = view->foregroundArea;
    EXPECT_LE(a.x0, 10);
    EXPECT_GE(a.x1, 30);
    EXPECT_EQ(a.width, a.x1 - a.x0);

    // The whole scene: every pixel of the view is rendered.
    drv.px.assign(drv.px.size(), 9);
    ASSERT_EQ(renderRegion(view, 0), 0);
    int32_t untouched = 0;
    for (size_t i = 0; i < drv.px.size(); i += 4) untouched += drv.px[i] == 9 && drv.px[i + 3] == 9;
    EXPECT_EQ(untouched, 0);
}

TEST_F(RenderArea, ACubeEnvironmentIsOneFileOfSixFaces) {
    Polyhedron* centre = addToScene(makePolyhedron(cubeShape(0, 0, 8, 0.5f)));
    addMaterial(centre, material(1, 10, 10, 250));
    (void)viewActivate(view);
    ASSERT_EQ(viewActive(), view);
    const std::string path = tempDir() + "/room.e2d";
    const uint16_t name = atomIntern(path.c_str());
    EXPECT_EQ(renderCubeEnvironment(centre, name, 0), errBadInput);
    EXPECT_EQ(renderCubeEnvironment(centre, name, kCubeFaceMax + 1), errBadInput);
    ASSERT_EQ(renderCubeEnvironment(centre, name, 64), 0);
    ImageSession* s = nullptr;
    ASSERT_EQ(imgSessionOpen(&s), 0u);
    vlr::Table* t = nullptr;
    ASSERT_EQ(vlr::newTableObject(&t, s->context, vlr::kFileResident), 0u);
    ASSERT_EQ(vlr::openTable(t, vlr::kDataRGBA8, nullptr, path.c_str(), vlr::kAccessRead, nullptr),
              0u);
    int32_t res[3] = {};
    ASSERT_EQ(vlr::getTableResolution(t, res), 0u);
    EXPECT_EQ(res[0], 6 * 64);
    EXPECT_EQ(res[1], 64);
    (void)vlr::releaseTable(t);
    imgSessionClose(s);
    atomRelease(name);
}

}  // namespace

namespace {

// One frame into an output record (a memory image here): the picture lands
// in the record's table and the view's update area becomes the whole view.
TEST_F(RenderArea, AFrameGoesToTheOutputRecordAndTheViewIsMarkedWhole) {
    ImageSession* s = nullptr;
    ASSERT_EQ(imgSessionOpen(&s), 0u);
    vlr::Table* image = nullptr;
    ASSERT_EQ(vlr::newTableObject(&image, s->context, vlr::kMemResident), 0u);
    const int32_t res[2] = {32, 24};
    ASSERT_EQ(vlr::CreateTable(image, vlr::kDataRGBA8, res, vlr::kLayout2D, "frame", 0, nullptr),
              0u);
    RenderOutputOptions o{};
    o.view = view;
    o.width = 32;
    o.height = 24;
    o.outputType = 4;
    o.memoryTable = image;
    o.pixelAspect = 1.0f;
    o.antiAlias = 1;
    o.renderCount = o.framesDone = 1;
    o.jpegQuality = 75;
    view->foregroundArea = {};
    ASSERT_EQ(renderFrameToOutput(&o, nullptr), 0);
    const ScreenArea& a = view->foregroundArea;
    EXPECT_EQ(a.x0, 0);
    EXPECT_EQ(a.y0, 0);
    EXPECT_EQ(a.x1, driver->width);
    EXPECT_EQ(a.y1, driver->height);
    std::vector<uint8_t> row(32 * 4);
    const int32_t pos[2] = {0, 12};
    int32_t got = 0;
    ASSERT_EQ(image->getRun(image, pos, 32, &got, row.data()), 0u);
    // The yellow cube in the middle, the background at the edge.
    EXPECT_GT(row[16 * 4], 200);
    EXPECT_LT(row[16 * 4 + 2], 100);
    EXPECT_GT(row[2], row[16 * 4 + 2]);
    (void)vlr::releaseTable(image);
    imgSessionClose(s);
}

}  // namespace

namespace {

View* gClosing = nullptr;
LRESULT CALLBACK closeViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER && gClosing) {
        (void)viewDestroy(gClosing);
        gClosing = nullptr;
        return 0;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// The view is closed while the scene renders into it (a message the
// render's abort poll dispatches): the render stops quietly and nothing is
// written to the closed view afterwards.
TEST_F(RenderArea, AViewClosedDuringItsRenderEndsItCleanly) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = closeViewProc;
    wc.lpszClassName = "RenderAreaCloser";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "RenderAreaCloser", "", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    drv.base.slots.close = [](DriverInstance*) {};
    View* closing = view;
    View* other = nullptr;
    ASSERT_EQ(viewCreateRecord(&other, nullptr), 0);
    gClosing = closing;
    PostMessage(w, WM_USER, 0, 0);
    const int32_t before = msgBoxLastShown()->count;
    EXPECT_EQ(renderRegion(closing, 0), errCancelled);
    EXPECT_EQ(gClosing, nullptr) << "the view was closed during the render";
    EXPECT_EQ(msgBoxLastShown()->count, before) << "a stop shows nothing";
    view = other;  // the fixture's view is gone
    DestroyWindow(w);
}

}  // namespace

namespace {

// A frame of another size than the view shows in it scaled down (every
// second pixel and row of a picture twice the size) or centred between
// clear margins (a picture half the size).
TEST_F(RenderArea, AFrameOfAnotherSizeShowsScaledOrCentredInTheView) {
    const int32_t vw = driver->width, vh = driver->height;
    const struct { int32_t w, h; } kSizes[] = {{2 * vw, 2 * vh}, {vw / 2, vh / 2}};
    for (const auto& c : kSizes) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ImageSession* s = nullptr;
        ASSERT_EQ(imgSessionOpen(&s), 0u);
        vlr::Table* image = nullptr;
        ASSERT_EQ(vlr::newTableObject(&image, s->context, vlr::kMemResident), 0u);
        const int32_t res[2] = {c.w, c.h};
        ASSERT_EQ(
            vlr::CreateTable(image, vlr::kDataRGBA8, res, vlr::kLayout2D, "frame", 0, nullptr), 0u);
        RenderOutputOptions o{};
        o.view = view;
        o.width = c.w;
        o.height = c.h;
        o.outputType = 4;
        o.memoryTable = image;
        o.pixelAspect = 1.0f;
        o.antiAlias = 1;
        o.renderCount = o.framesDone = 1;
        o.jpegQuality = 75;
        drv.px.assign(drv.px.size(), 9);
        ASSERT_EQ(renderFrameToOutput(&o, nullptr), 0);
        const uint8_t* middle = drv.at(vw / 2, vh / 2);
        EXPECT_GT(middle[0], 200) << "the cube in the middle of the view";
        if (c.w < vw) {
            const int32_t mx = (vw - c.w) / 2, my = (vh - c.h) / 2;
            EXPECT_EQ(drv.at(mx - 1, vh / 2)[0], 0) << "clear margin left";
            EXPECT_EQ(drv.at(mx + c.w, vh / 2)[0], 0) << "clear margin right";
            EXPECT_EQ(drv.at(vw / 2, my - 1)[0], 0) << "cleared above";
            EXPECT_NE(drv.at(mx, my)[0], 0) << "the picture's corner";
        } else {
            // Every view pixel was written from the picture.
            int32_t untouched = 0;
            for (size_t i = 0; i < drv.px.size(); i += 4) untouched += drv.px[i + 3] == 9;
            EXPECT_EQ(untouched, 0);
        }
        (void)vlr::releaseTable(image);
        imgSessionClose(s);
    }
}

}  // namespace
