// renderScene end to end: subjects that render nothing, the cluster list of
// ray-traced renders, a lit, textured, fogged scene file rendered into a
// view, a texture that cannot be opened, the abort, the checks of sizes and
// rectangles, and the table cache left empty after every render.
#include <unistd.h>

#include <climits>

#include "core/base/err.h"
#include "core/render/memory.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/render/table_cache.h"
#include "core/renderfront/outopts.h"
#include "core/scene/files/objfile.h"
#include "core/ui/msgloop.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

class Render : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        headlessClearMessageBoxes();
        appResetMessageLoop();
    }
    int32_t render(void* subject, IRect* rect = nullptr, RenderOutputOptions* o = nullptr) {
        const int32_t rc = renderScene(view, rect, subject, nullptr, o, 0, nullptr);
        EXPECT_EQ(tableCacheCount(renderTableCache()), 0);
        EXPECT_EQ(renderAbortFlag(), 0);
        return rc;
    }
    // Loads the fixture scene with the fixture folder as the working folder
    // (its texture is named relative to it).
    void loadFixture(const char* name) {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(VLX_FIXTURES), 0);
        ASSERT_EQ(objfileLoadScene(name, sceneLiveHolder(), 0), 0);
        cwd = here;
    }
    void TearDown() override {
        if (!cwd.empty()) {
            EXPECT_EQ(chdir(cwd.c_str()), 0);
        }
        RenderTest::TearDown();
    }
    Polyhedron* wall() {
        for (void* n = nodeFirstSubobject(scene()); n; n = nodeNextSubobject(n))
            if (nodeGetClassId(n) == kClassPolyhedron) return static_cast<Polyhedron*>(n);
        return nullptr;
    }
    std::string cwd;
};

TEST_F(Render, SubjectsThatAreHiddenOrNotGeometryRenderNothing) {
    Polyhedron* hidden = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    hidden->head.flags |= kNodeHidden;
    LightNode* light = addLight(kLightLocal);
    IRect rect = {1, 2, 3, 4};
    for (void* subject :
         {static_cast<void*>(hidden), static_cast<void*>(light), static_cast<void*>(nullptr)}) {
        EXPECT_EQ(renderScene(view, &rect, subject, nullptr, nullptr, 0, nullptr), 0);
        EXPECT_EQ(rect.x0, 1);  // untouched: nothing was rendered
    }
    EXPECT_EQ(drv.at(32, 24)[3], 0);
}

TEST_F(Render, OverlappingPolyhedraShareACluster) {
    (void)addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addToScene(makePolyhedron(cubeShape(1.5f, 0, 0, 1)));
    (void)addToScene(makePolyhedron(cubeShape(20, 0, 0, 1)));
    ObjectCluster* clusters = nullptr;
    ASSERT_EQ(renderClusterAdd(scene(), &clusters), 0);
    ASSERT_NE(clusters, nullptr);
    ASSERT_NE(clusters->next, nullptr);
    EXPECT_EQ(clusters->next->next, nullptr);
    EXPECT_EQ(clusters->count, 1);  // the newest cluster first: the distant cube
    EXPECT_EQ(clusters->next->count, 2);
    EXPECT_FLOAT_EQ(clusters->next->box[0], -1);
    EXPECT_FLOAT_EQ(clusters->next->box[3], 2.5f);
    renderClusterFree(&clusters);
}

// The fixture: a textured wall (red left half, blue right) lit by a local
// light, in green fog of 40 % over a black background.
TEST_F(Render, ALitTexturedFoggedSceneRendersIntoTheView) {
    loadFixture("litfog.scn");
    lookFrom(0, -10, 0);
    ASSERT_EQ(render(scene()), 0);
    EXPECT_EQ(boxesShown(), 0);
    const uint8_t* corner = drv.at(1, 1);  // background: black x 0.6 + green x 0.4
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 102);
    EXPECT_EQ(corner[2], 0);
    const uint8_t* left = drv.at(24, 24);
    const uint8_t* right = drv.at(40, 24);
    EXPECT_GT(left[0], 2 * left[2]);    // the red half of the texture
    EXPECT_GT(right[2], 2 * right[0]);  // the blue half
    EXPECT_GT(left[1], 0);              // fogged
    EXPECT_GT(right[1], 0);
}

// The same scene rendered into an image in memory through an options record
// gives the picture the view shows.
TEST_F(Render, TheFixtureRendersIntoAMemoryImageAsIntoTheView) {
    loadFixture("litfog.scn");
    lookFrom(0, -10, 0);
    ASSERT_EQ(render(scene()), 0);
    ImageSession* session = nullptr;
    ASSERT_EQ(imgSessionOpen(&session), 0u);
    vlr::Table* image = nullptr;
    ASSERT_EQ(vlr::newTableObject(&image, session->context, vlr::kMemResident), 0u);
    const int32_t res[2] = {64, 48};
    ASSERT_EQ(vlr::CreateTable(image, vlr::kDataRGBA8, res, vlr::kLayout2D, "picture", 0, nullptr),
              0u);
    RenderOutputOptions o{};
    o.view = view;
    o.width = 64;
    o.height = 48;
    o.pixelAspect = 1;
    o.outputType = 4;
    o.memoryTable = image;
    o.renderCount = o.framesDone = 1;
    EXPECT_EQ(renderScene(view, nullptr, scene(), nullptr, &o, 0, session), 0);
    int32_t differ = 0;
    for (int32_t y = 0; y < 48; ++y) {
        uint8_t row[64 * 4];
        const int32_t pos[2] = {0, y};
        int32_t n = 0;
        ASSERT_EQ(image->getRun(image, pos, 64, &n, row), 0u);
        for (int32_t x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k) differ += std::abs(row[4 * x + k] - drv.at(x, y)[k]) > 2;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(vlr::releaseTable(image), 0u);
    imgSessionClose(session);
}

// Nothing a render makes outlives it: the tracked heap and the rendering
// library's allocator hold the same after a render as before it (the first
// render settles what is made once, such as the status line's texts).
// A new object without a material of its own gets the default one, as the
// primitive creators give it, and renders with it.
TEST_F(Render, ANewObjectRendersWithTheDefaultMaterial) {
    addLight(1);
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    ASSERT_EQ(polyhInitMaterialsTree(p), 0);
    ASSERT_EQ(p->materials.count, 1);
    ASSERT_NE(p->materials.entries[0].material, nullptr);
    EXPECT_EQ(render(scene()), 0);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
}

TEST_F(Render, ARenderLeavesNoMemoryBehind) {
    loadFixture("litfog.scn");
    lookFrom(0, -10, 0);
    ASSERT_EQ(render(scene()), 0);
    uint32_t blocks = 0, bytes = 0;
    memGetCounts(&blocks, &bytes);
    const int64_t library = vlr::getBytesCurrent();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(render(scene()), 0);
    uint32_t blocksAfter = 0, bytesAfter = 0;
    memGetCounts(&blocksAfter, &bytesAfter);
    EXPECT_EQ(blocksAfter, blocks);
    EXPECT_EQ(bytesAfter, bytes);
    EXPECT_EQ(vlr::getBytesCurrent(), library);
}

TEST_F(Render, AMissingTextureIsLeftOutAndReportedOnceAndKeepsItsName) {
    loadFixture("litfog.scn");
    ASSERT_NE(wall(), nullptr);
    auto* m = static_cast<MaterialNode*>(wall()->materials.entries[0].material);
    atomRelease(m->texFile);
    m->texFile = atomIntern("litfog-missing.tga");
    lookFrom(0, -10, 0);
    ASSERT_EQ(render(scene()), 0);
    EXPECT_EQ(boxesShown(), 1);
    ASSERT_EQ(render(scene()), 0);
    EXPECT_EQ(boxesShown(), 1);
    EXPECT_STREQ(atomGetString(m->texFile), "litfog-missing.tga");
    const uint8_t* centre = drv.at(32, 24);  // the material's own white, lit and fogged
    EXPECT_GT(centre[0], 0);
    EXPECT_NEAR(centre[0], centre[2], 2);
}

TEST_F(Render, AnAbortReturnsMinusEightSilently) {
    (void)addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    PostMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(render(scene()), errCancelled);
    EXPECT_EQ(boxesShown(), 0);
}

TEST_F(Render, RectanglesAndSizesAreCheckedBeforeAnythingIsMade) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    const struct {
        const char* what;
        IRect rect;
    } kRects[] = {
        {"outside", {100, 100, 200, 200}},
        {"empty", {10, 10, 10, 20}},
        {"inverted", {30, 30, 5, 5}},
    };
    for (const auto& k : kRects) {
        SCOPED_TRACE(k.what);
        IRect r = k.rect;
        EXPECT_EQ(render(p, &r), 0);
        EXPECT_EQ(r.x0, 32767);  // nothing drawn
        EXPECT_EQ(r.x1, -32768);
    }
    for (int32_t side : {0, -5, 40000}) {
        SCOPED_TRACE(side);
        RenderOutputOptions o{};
        o.view = view;
        o.width = side;
        o.height = 16;
        o.outputType = 4;
        headlessClearMessageBoxes();
        EXPECT_EQ(render(scene(), nullptr, &o), errReported);
        EXPECT_EQ(boxesShown(), 1);
    }
}

// The JPEG quality of an options record is kept within 0..100: ImageMagick
// reads the quality of the file back from its tables.
TEST_F(Render, AJpegRenderClampsItsQuality) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addMaterial(p, material(kShaderPhong, 200, 120, 40));
    (void)addLight(kLightInfinite);
    const std::string file = tempDir() + "/quality.jpg";
    const struct {
        int32_t asked;
        const char* read;
    } kCases[] = {{250, "100"}, {-5, "1"}, {60, "60"}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.asked);
        RenderOutputOptions o{};
        o.view = view;
        o.width = 40;
        o.height = 30;
        o.pixelAspect = 1;
        o.file = atomIntern(file.c_str());
        o.outputType = 7;
        o.jpegQuality = k.asked;
        o.renderCount = o.framesDone = 1;
        ASSERT_EQ(render(scene(), nullptr, &o), 0);
        const std::string cmd = "identify -format %Q '" + file + "' 2>/dev/null";
        FILE* f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char got[32] = {};
        (void)fgets(got, sizeof got, f);
        pclose(f);
        EXPECT_STREQ(got, k.read);
    }
}

// With ray tracing on, overlapping polyhedra go to the renderer as one
// application object and still render.
TEST_F(Render, ARayTracedSceneRendersItsClusters) {
    for (float x : {-0.5f, 0.5f}) {
        Polyhedron* p = addToScene(makePolyhedron(cubeShape(x, 0, 0, 1)));
        MaterialNode* m = material(kShaderFlat, 250, 250, 250);
        (void)addMaterial(p, m);
    }
    std::vector<uint8_t> plain;
    for (uint8_t traced : {0, 1}) {
        SCOPED_TRACE(int(traced));
        scene()->raytraceEnable = traced;
        drv.reset(64, 48);
        ASSERT_EQ(render(scene()), 0) << (boxesShown() ? headlessMessageBoxAt(0)->text : "");
        EXPECT_EQ(boxesShown(), 0);
        EXPECT_NEAR(drv.at(32, 24)[0], 250, 2);  // the cubes cover the middle of the view
        if (!traced) plain = drv.px;
    }
    EXPECT_EQ(drv.px, plain);
}

TEST_F(Render, AnObjectOutsideTheViewDrawsNothing) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 40, 500, 1)));
    IRect r = {0, 0, 64, 48};
    EXPECT_EQ(render(p, &r), 0);
    EXPECT_EQ(r.x0, 32767);
    EXPECT_EQ(r.y0, 32767);
    EXPECT_EQ(r.x1, -32768);
    EXPECT_EQ(r.y1, -32768);
}

TEST_F(Render, ShadowMapsLiveForOneRender) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addMaterial(p, material(kShaderPhong, 200, 200, 200));
    LightNode* l = addLight(kLightSpot);
    l->shadowBits = 1;
    lightSetShadowMode(l, kShadowMemoryMap, 1);
    const float at[3] = {0, -4, 6}, z[3] = {0, 0.5547f, -0.83205f};
    std::memcpy(l->head.axes, at, sizeof at);
    std::memcpy(l->head.axes + 9, z, sizeof z);
    l->cone = 1;
    EXPECT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 1, nullptr), 0);
    EXPECT_EQ(boxesShown(), 0);
    EXPECT_EQ(tableCacheCount(renderTableCache()), 0);
}

}  // namespace
}  // namespace rftest
