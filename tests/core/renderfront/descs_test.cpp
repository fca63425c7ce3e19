// The descriptions and the camera a render hands the renderer, as exact
// texts on small scenes: the light list (each kind, none, 300), the surface
// slots of materials and material rectangles and the mask modes, the
// environment, fog and background, the eye and cube-face cameras with the
// depth-of-field samples, and the background image conversion.
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "core/base/io/privtemp.h"
#include "core/render/camera.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/scene/files/keptchunk.h"
#include "tests/core/render/tables/fixture.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

// Fixture with one walk context and one scanline renderer, made afresh for each test. The
// functions under test write their texts into c.descs and the index of each group's first text
// into c.slots, and hang the resulting procedure lists on r, so a test can check the same call
// from both ends.
class Descs : public RenderTest {
  protected:
    // The base fixture comes first because the view and the scene are taken from it, and the
    // session comes before the renderer because rendererCreate needs the session's context.
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_EQ(imgSessionOpen(&session), 0u);
        c.session = session;
        c.view = view;
        c.sceneRoot = scene();
        c.subject = scene();
        c.camera = &camera;
        c.cameraScale = 1;
        vlr::ImageDesc img{};
        img.xRes = 16;
        img.yRes = 16;
        img.pixelAspectX = img.pixelAspectY = 16;
        img.filterType = 1;
        img.rayTraceFilterType = 1;
        desc = img;
        // The address of c goes in as the application word, so c has to stay in place until
        // TearDown has destroyed r.
        ASSERT_EQ(vlr::rendererCreate(session->context, vlr::kRendererScanline, &r,
                                      reinterpret_cast<vlr::AppWord>(&c), &desc, nullptr, nullptr,
                                      nullptr),
                  0u);
    }
    // The renderer was made in the session's context, so it goes first and the session closes only
    // after the tables and description pools are gone.
    void TearDown() override {
        (void)vlr::rendererDestroy(r);
        // Stays null unless the test had a background image loaded.
        if (c.background) (void)vlr::releaseTable(c.background);
        renderDescPoolsFree(&c);
        imgSessionClose(session);
        RenderTest::TearDown();
    }
    // The descriptions of the list last written, and its slots.
    std::vector<std::string> texts(int32_t n) const {
        // Copies the pointers as strings in the order written, regardless of slots. n must not
        // exceed the number of descriptions of the last call, since nothing here checks it.
        std::vector<std::string> t;
        for (int32_t i = 0; i < n; ++i) t.push_back(c.descs[i]);
        return t;
    }
    // A slot holds an index into c.descs, not a text. With slots 0, 2, 3 the text of slot 1 is
    // c.descs[2], the first description of its group.
    std::string slotText(int32_t slot) const { return c.descs[c.slots[slot]]; }
    // Null, an empty directory and one with several entries all read as "(none)", so a match with
    // a real text also shows that it is the sole entry.
    static std::string installed(const vlr::ProcDirectory* d) {
        return d && d->count == 1 ? d->entries[0].text : "(none)";
    }
    ImageSession* session = nullptr;
    vlr::Renderer* r = nullptr;
    vlr::ImageDesc desc{};
    vlr::RenderCamera camera{};
    RenderWalkContext c{};
};

// Floats 0 to 2 of axes are the position and 9 to 11 the z axis. The floats between them keep what
// the light was created with.
void setAxes(LightNode* l, const float position[3], const float z[3]) {
    std::memcpy(l->head.axes, position, 3 * sizeof(float));
    std::memcpy(l->head.axes + 9, z, 3 * sizeof(float));
}

// Positions swap y and z on the way to the renderer: (1, 2, 3) becomes 1,3,2. The infinite light's
// axis is also negated, so (0.6, 0.48, -0.64) turns into (-0.6, -0.48, 0.64) and is sent as
// -0.6,0.64,-0.48. The spot's axis is swapped but keeps its sign.
TEST_F(Descs, LightsFollowTheWhiteAmbientLightInTheScenesOrder) {
    // With no light in the scene the ambient entry is still written, so the list is not empty.
    ASSERT_EQ(renderLightDescs(scene(), r, &c, 16, 16), 0);
    EXPECT_EQ(texts(1), std::vector<std::string>{"ambient color=1.0,1.0,1.0"});
    const float at[3] = {1, 2, 3}, z[3] = {0.6f, 0.48f, -0.64f}, down[3] = {0.6f, -0.48f, 0.64f};
    LightNode* spot = addLight(kLightSpot);  // the chain keeps the newest first
    setAxes(spot, at, down);
    // The cone is an angle in radians and the text is in degrees: 1 gives outer=57.2958, and the
    // inner fraction 0.5 gives half of it, 28.6479.
    spot->cone = 1;
    spot->innerFraction = 0.5f;
    setAxes(addLight(kLightLocal), at, z);
    setAxes(addLight(kLightInfinite), at, z);
    // The second call starts the list over instead of appending: the ambient light is again entry
    // 0, followed by the lights from newest to oldest.
    ASSERT_EQ(renderLightDescs(scene(), r, &c, 16, 16), 0);
    EXPECT_EQ(texts(4), (std::vector<std::string>{
                            "ambient color=1.0,1.0,1.0",
                            "infinite color=0.5,0.5,0.5 direction=-0.6,0.64,-0.48",
                            "local color=0.5,0.5,0.5 position=1,3,2",
                            "spot color=0.5,0.5,0.5 position=1,3,2 direction=0.6,0.64,-0.48 "
                            "inner=28.6479 outer=57.2958",
                        }));
    // A light needs one description, so slot and description indices coincide here, unlike in the
    // surface lists below.
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(c.slots[i], i);
    vlr::StateNode* root = r->currentState;
    ASSERT_NE(root->lightProcs, nullptr);
    EXPECT_EQ(root->lightProcs->count, 4);
    EXPECT_EQ(root->lightProcs->groupCount, 4);
}

// The ambient light makes 301 entries, which fit into 512. Both arrays, descriptions and slots,
// have to grow, and the texts written before the growth must survive it.
TEST_F(Descs, ThreeHundredLightsGrowThePointerArrayOnce) {
    for (int i = 0; i < 300; ++i) (void)addLight(kLightLocal);
    ASSERT_EQ(renderLightDescs(scene(), r, &c, 16, 16), 0);
    EXPECT_EQ(c.descCapacity, 512);
    EXPECT_EQ(c.slotCapacity, 512);
    EXPECT_EQ(r->currentState->lightProcs->count, 301);
    // Index 300 is the last light, as the ambient one takes index 0.
    EXPECT_EQ(std::string(c.descs[300]), "local color=0.5,0.5,0.5 position=0,0,0");
}

// Material m owns slots 2m and 2m + 1: the even one takes its colour from the corners, the odd one
// has the material's colour written out. Bytes become fractions of 255, so 51, 102, 153 read 0.2,
// 0.4, 0.6.
TEST_F(Descs, EachMaterialGivesASlotWithAndOneWithoutCornerColours) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addMaterial(p, material(kShaderFlat, 51, 102, 153));
    MaterialNode* phong = material(kShaderPhong, 255, 0, 0);
    // These are percentages for ka and ks: 20 and 30 appear as 0.2 and 0.3 in the text.
    phong->ka = 20, phong->ks = 30, phong->exp = 20;
    (void)addMaterial(p, phong);
    (void)addMaterial(p, material(kShaderFlat, 0, 255, 0));
    ASSERT_EQ(renderSurfaceDescs(p, r, &c, nullptr), 0);
    const struct {
        int32_t slot;
        std::string text;
    } kSlots[] = {
        {0, "flat color@1"},
        {1, "flat color=0.2,0.4,0.6,1"},
        {2, "phong color@1 ka=0.2 kd=0.7 ks=0.3 sp=0.09 kr=0.204 ior=1"},
        {3, "phong color=1,0,0,1 ka=0.2 kd=0.7 ks=0.3 sp=0.09 kr=0.204 ior=1"},
        {4, "flat color@1"},
        {5, "flat color=0,1,0,1"},
    };
    for (const auto& k : kSlots) EXPECT_EQ(slotText(k.slot), k.text) << k.slot;
    // This is the procedure that "color@1" refers to. The number counts from the start of the
    // group, which is why it is 1 for the later materials too.
    EXPECT_EQ(std::string(c.descs[1]), "cinterp");
    const vlr::ProcDirectory* list = r->currentState->surfaceProcs;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->groupCount, 6);
    // Three even slots with two descriptions each and three odd slots with one make nine
    // descriptions in six groups.
    EXPECT_EQ(list->count, 9);
}

// One material gives two slots, and each must carry both rectangles as overlays on top of its own
// shading. In either mask mode the object is drawn in a plain mask colour, so the overlays have to
// disappear.
TEST_F(Descs, MaterialRectanglesLayerEverySlotUnlessMasking) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addMaterial(p, material(kShaderFlat, 51, 102, 153));
    // Each rectangle is a child node of the object and carries its own material as a child in
    // turn.
    for (int i = 0; i < 2; ++i) {
        void* rect = nullptr;
        ASSERT_EQ(keptNodeCreate(&rect, 33), 0);
        ASSERT_EQ(nodeAttachChild(p, rect), 0);
        MaterialNode* m = material(kShaderFlat, 255, 255, 0);
        ASSERT_EQ(nodeAttachChild(rect, m), 0);
    }
    const struct {
        const char* what;
        uint16_t maskMode, selMaskMode;
        int32_t layers;
    } kCases[] = {{"layers", 0, 0, 2}, {"masked object", 1, 0, 0}, {"selection mask", 0, 2, 0}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        c.maskMode = k.maskMode;
        c.selMaskMode = k.selMaskMode;
        ASSERT_EQ(renderSurfaceDescs(p, r, &c, nullptr), 0);
        const int32_t count = r->currentState->surfaceProcs->count;
        for (int32_t slot = 0; slot < 2; ++slot) {
            // A group runs up to the first description of the next slot; the last group has no
            // successor and ends at the total count.
            const int32_t end = slot == 0 ? c.slots[1] : count;
            int32_t overlays = 0;
            for (int32_t i = c.slots[slot]; i < end; ++i)
                overlays += std::string(c.descs[i]).rfind("overlay ", 0) == 0;
            EXPECT_EQ(overlays, k.layers) << slot;
            if (k.layers) {
                // The overlay has to come first in its group, because the slot's index points at
                // the outermost procedure.
                EXPECT_EQ(slotText(slot).rfind("overlay background@", 0), 0u) << slotText(slot);
            }
        }
        if (k.selMaskMode) {  // no mask object named: every object is in the mask
            EXPECT_EQ(slotText(1), "flat color=1,0,0,1.000000");
        }
    }
}

// With ray tracing, the walk hands the renderer clusters; the object at the
// centre of a cube face is left out of them as out of the plain walk.
TEST_F(Descs, ClustersLeaveTheCubeCentreOut) {
    // The centre spans -1 to 1 in x and its neighbour 0.5 to 2.5, so the two overlap and the
    // exclusion cannot rest on distance.
    Polyhedron* centre = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    Polyhedron* near = addToScene(makePolyhedron(cubeShape(1.5f, 0, 0, 1)));
    (void)addToScene(makePolyhedron(cubeShape(9, 0, 0, 1)));
    for (Polyhedron* p : {centre, near}) (void)addMaterial(p, material(kShaderFlat, 9, 9, 9));
    // Clusters are requested by this switch; the excluded object is named separately and compared
    // by pointer below.
    c.clusterOn = 1;
    c.excluded = centre;
    ObjectCluster* clusters = nullptr;
    ASSERT_EQ(renderWalkScene(scene(), r, &c, 16, 16, &clusters), 0);
    int32_t members = 0;
    for (ObjectCluster* k = clusters; k; k = k->next)
        for (int32_t i = 0; i < k->count; ++i) {
            EXPECT_NE(k->members[i].object, centre);
            ++members;
        }
    // The neighbour and the far cube remain. The far one has no material and is counted all the
    // same.
    EXPECT_EQ(members, 2);
    // Leaving the centre out must not leave a hidden mark on the node, or it would be missing from
    // later renders of the scene.
    EXPECT_FALSE(centre->head.flags & kNodeHidden);
    // The walk hands the cluster list over to the caller, who frees it.
    renderClusterFree(&clusters);
}

// Two colours are at work: the environment colour is installed in the renderer as a flat
// procedure, while the background colour stays in the context and is mixed with the fog there.
TEST_F(Descs, EnvironmentAndFog) {
    SceneNode* s = scene();
    s->envColor[0] = 255, s->envColor[1] = 51, s->envColor[2] = 0;
    s->bgColor[0] = 200, s->bgColor[1] = 100, s->bgColor[2] = 0, s->bgColor[3] = 255;
    s->fogColor[0] = 0, s->fogColor[1] = 0, s->fogColor[2] = 100;
    // Fog distances come out as value x scale / 10: at scale 200, 15 gives 300 and 300 gives 6000.
    s->fogNear = 15;
    s->fogFar = 300;
    const struct {
        const char* what;
        uint8_t fog;
        uint16_t fogMax;
        const char* atmosphere;
        uint8_t background[3];
    } kCases[] = {
        {"no fog", 0, 100, "(none)", {200, 100, 0}},
        {"fog 0", 1, 0, "fog nearDist=300 farDist=6000 color=0,0,0.392157 farPct=0", {200, 100, 0}},
        {"fog 50",
         1,
         50,
         "fog nearDist=300 farDist=6000 color=0,0,0.392157 farPct=0.5",
         {100, 50, 50}},
        {"fog 100",
         1,
         100,
         "fog nearDist=300 farDist=6000 color=0,0,0.392157 farPct=1",
         {0, 0, 100}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        s->fogEnable = k.fog;
        s->fogMax = k.fogMax;
        // The fog is mixed into this colour in place, so it is loaded again for each case;
        // otherwise a case would start from the mixture of the one before.
        std::memcpy(c.backgroundColor, s->bgColor, 4);
        renderEnvironmentAndFog(r, 200, &c);
        EXPECT_EQ(installed(r->view.backgroundProcs), "flat color=1,0.2,0,0.0");
        EXPECT_EQ(installed(r->atmosphereProcs), k.atmosphere);
        // At 50 percent, (200, 100, 0) and the fog colour (0, 0, 100) meet at (100, 50, 50); at
        // 100 percent just the fog colour is left. Alpha does not take part in the mix.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c.backgroundColor[j], k.background[j]) << j;
        EXPECT_EQ(c.backgroundColor[3], 255);
    }
    // A named image replaces the flat colour. As a movie it is type 2 and carries a frame number;
    // as a still it is type 1 with no properties.
    s->envName = atomIntern("sky.tga");
    s->envMovie = 1;
    (void)svSet(47, 7);
    (void)svSet(446, 8);
    renderEnvironmentAndFog(r, 1, &c);
    EXPECT_EQ(installed(r->view.backgroundProcs),
              "environment name=sky.tga type=2 sp=1.0 properties=frame=7");
    s->envMovie = 0;
    (void)svSet(446, 0);
    renderEnvironmentAndFog(r, 1, &c);
    EXPECT_EQ(installed(r->view.backgroundProcs), "environment name=sky.tga type=1 sp=1.0");
}

// Checks the perspective camera first and then the parallel one on the same eye. The returned
// scale converts modeller units to renderer units, and y and z change places: the eye at (0, -10,
// 0) lands on (0, 0, -2000).
TEST_F(Descs, TheEyeCamera) {
    lookFrom(0, -10, 0);
    // The camera is built from the eye's scale factors, so these must be brought up to date after
    // a change of the eye.
    eyeUpdateProjection(driver, eye);
    float s = renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
    EXPECT_FLOAT_EQ(s, 200);
    EXPECT_EQ(camera.projection, vlr::kCameraPerspective);
    EXPECT_EQ(camera.cameraFlags, vlr::kCameraTargetIsDirection);
    // The opening over the shorter side, as the view driver projects it.
    const float shorter = std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
    // The larger factor belongs to the narrower opening. A factor of 2 would give 2 x atan(1/2),
    // about 53.1 degrees.
    EXPECT_NEAR(camera.fieldOfView, 2 * std::atan(1 / shorter) * 180 / 3.14159265358979, 1e-3);
    eye->scaleX = eye->scaleY = 1;  // a zoom factor of 1 opens 90 degrees
    (void)renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
    EXPECT_NEAR(camera.fieldOfView, 90, 1e-4);
    // Computes the factors again, since the lines above overwrote them by hand.
    eyeUpdateProjection(driver, eye);
    (void)renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
    EXPECT_FLOAT_EQ(camera.nearDist, 20);
    EXPECT_FLOAT_EQ(camera.farDist, 100000);
    const float eyeAt[3] = {0, 0, -2000}, ahead[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(camera.eye[k], eyeAt[k], 1e-3) << k;
        EXPECT_NEAR(camera.target[k], ahead[k], 1e-6) << k;
        EXPECT_NEAR(camera.forward[k], ahead[k], 1e-6) << k;
        EXPECT_NEAR(camera.up[k], up[k], 1e-6) << k;
    }
    // In a parallel view the scale depends on the zoom instead of being 200, and the view size
    // stays fixed at 2 x 8192.
    eye->eyeFlags |= kEyeParallel;
    eyeUpdateProjection(driver, eye);
    s = renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
    const float zoom = std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
    EXPECT_FLOAT_EQ(s, 8192 * zoom);
    EXPECT_EQ(camera.projection, vlr::kCameraOrthographic);
    EXPECT_FLOAT_EQ(camera.viewSize, 16384);
    // The near distance is negative, so geometry behind the eye point is drawn too.
    EXPECT_FLOAT_EQ(camera.nearDist, -200 * s);
    EXPECT_FLOAT_EQ(camera.farDist, 200 * s);
    EXPECT_NEAR(camera.eye[2], -10 * s, 1e-2);
}

// Five lens samples: the first through the unshifted eye, the other four
// at 0, 90, 180 and 270 degrees round it, all looking at the focal point.
TEST_F(Descs, DepthOfFieldSamplesCircleTheFocalPoint) {
    lookFrom(0, -10, 0);
    eyeUpdateProjection(driver, eye);
    // Samples count from 1, so row n holds sample n and row 0 is left out.
    float at[6][3];
    for (int32_t sample = 1; sample <= 5; ++sample) {
        (void)renderCameraFromEye(eye, &camera, 10, 35, sample, 5);
        std::memcpy(at[sample], camera.eye, sizeof at[sample]);
        // eye + 10 x direction is the focal point (renderer (0, 0, 0) x 200).
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(camera.eye[k] + 2000 * camera.target[k], 0, 0.5) << sample << " " << k;
    }
    EXPECT_FLOAT_EQ(at[1][0], 0);
    EXPECT_FLOAT_EQ(at[1][1], 0);
    // Sample 2 turns about the eye's up axis (shift along x), sample 3
    // about its x axis (shift along up = the renderer's y), 4 and 5 opposite.
    EXPECT_GT(std::fabs(at[2][0]), 1);
    // The eye stands 2000 units from the focal point; a shift above 1 is therefore a real one,
    // while the other axis may differ by rounding.
    EXPECT_NEAR(at[2][1], 0, 1e-2);
    EXPECT_GT(std::fabs(at[3][1]), 1);
    EXPECT_NEAR(at[3][0], 0, 1e-2);
    // Samples 4 and 5 lie half a turn after 2 and 3, so their offsets are the same with the sign
    // reversed.
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(at[4][k], -at[2][k], 1e-2) << k;
        EXPECT_NEAR(at[5][k], -at[3][k], 1e-2) << k;
    }
}

TEST_F(Descs, CubeFaceCameras) {
    Polyhedron* centre = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    // At scale 200 with y and z exchanged, (1, 2, 3) becomes the eye (200, 600, 400).
    const float origin[3] = {1, 2, 3};
    // Writes just the position; the axis vectors behind it stay as created, and face 0 reads them.
    std::memcpy(centre->head.axes, origin, sizeof origin);
    const struct {
        int32_t face;
        float dir[3], up[3];
    } kFaces[] = {
        {1, {1, 0, 0}, {0, 1, 0}},  {2, {-1, 0, 0}, {0, 1, 0}}, {3, {0, 1, 0}, {0, 0, -1}},
        {4, {0, -1, 0}, {0, 0, 1}}, {5, {0, 0, 1}, {0, 1, 0}},  {6, {0, 0, -1}, {0, 1, 0}},
        {0, {0, 1, 0}, {0, 0, 1}},  // the object's own z (0, 0, 1) and y (0, 1, 0) axes
    };
    for (const auto& k : kFaces) {
        SCOPED_TRACE(k.face);
        EXPECT_FLOAT_EQ(renderCameraCubeFace(centre, &camera, k.face), 200);
        EXPECT_EQ(camera.projection, vlr::kCameraPerspective);
        // Six square views of 90 degrees meet at their edges and cover all directions without gap
        // or overlap.
        EXPECT_FLOAT_EQ(camera.fieldOfView, 90);
        EXPECT_FLOAT_EQ(camera.nearDist, 2);
        EXPECT_FLOAT_EQ(camera.farDist, 200000);
        const float eyeAt[3] = {200, 600, 400};
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(camera.eye[j], eyeAt[j]);
            EXPECT_FLOAT_EQ(camera.target[j], k.dir[j]);
            EXPECT_FLOAT_EQ(camera.up[j], k.up[j]);
        }
    }
}

// A background image of another size is resized once into the temporary
// folder and the copy used again while file, frame and size stay.
TEST_F(Descs, BackgroundImageIsConvertedOnceForTheSameFileAndSize) {
    const std::string image = tempDir() + "/bg_once.tga";
    ASSERT_EQ(vlr::test::sh(std::string(vlr::test::convertTool()) + " -size 10x8 xc:'#336699' '" +
                            image + "'"),
              0);
    scene()->bgName = atomIntern(image.c_str());
    const std::string copy = std::string(privtempDir()) + "back#00#.tmp";
    RenderImageDesc d{};
    // Runs one conversion at the given size and returns the state of the copy on disk. The table
    // of the run before is released and cleared first, so a table found afterwards comes from this
    // call.
    auto renderOnce = [&](int16_t w, int16_t h) {
        d.desc.xRes = w;
        d.desc.yRes = h;
        if (c.background) (void)vlr::releaseTable(c.background);
        c.background = nullptr;
        renderBackgroundImage(&c, &d);
        struct stat st {};
        // Holds for the last call as well, where the image is used directly: the copy of the
        // earlier size is still in the folder.
        EXPECT_EQ(stat(copy.c_str(), &st), 0);
        return st;
    };
    const struct stat first = renderOnce(32, 16);
    ASSERT_NE(c.background, nullptr);
    EXPECT_EQ(c.backgroundWidth, 32);
    EXPECT_EQ(c.backgroundHeight, 16);
    const int32_t pos[2] = {5, 5};
    uint8_t px[4] = {};
    int32_t n = 0;
    // Reads a single pixel to show that the copy holds the picture's colour; resizing may move a
    // channel by one.
    ASSERT_EQ(c.background->getRun(c.background, pos, 1, &n, px), 0u);
    EXPECT_NEAR(px[0], 0x33, 1);
    EXPECT_NEAR(px[1], 0x66, 1);
    EXPECT_NEAR(px[2], 0x99, 1);
    const struct stat again = renderOnce(32, 16);
    // A rewrite in place would change the time, and a replacement by a new file would change the
    // inode.
    EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ(again.st_ino, first.st_ino);
    const struct stat other = renderOnce(20, 10);
    // The copy is raw, four bytes a pixel and no header: 800 bytes.
    EXPECT_EQ(other.st_size, 20 * 10 * 4);
    EXPECT_EQ(c.backgroundWidth, 20);
    // An image of the output's size is used as it is.
    renderOnce(10, 8);
    ASSERT_NE(c.background, nullptr);
    EXPECT_EQ(c.background->format, 9);  // the Targa format, not the raw copy
}

}  // namespace
}  // namespace rftest
