// The "ThreeDR" driver on Mesa's software rasteriser: the command list as
// the layer's log of messages shows it (room test, send, the records of
// lines, faces and near-plane clipping), opening and its failures, and
// the pictures the driver leaves in the frame.
#include "tests/core/view/drivers/threedr/fixture.h"

#include <cmath>
#include <cstring>

#include "core/base/stateids.h"
#include "core/base/vector.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/view/timing.h"
#include "core/scene/poly/polyalg.h"
#include "core/view/drivers/hardware/polydraw.h"
#include "platform/gl/glframe.h"

namespace {

using r3dtest::Entry;
using r3dtest::ThreeDRTest;

// An entry takes 8 bytes after a 12-byte header, so 12 + 4,062 * 8 = 32,508. One more would end at
// 32,516, past the limit, so the full list must go out before the entry is stored.
TEST_F(ThreeDRTest, AnEntryThatWouldPassTheLimitGoesInTheNextMessage) {
    threeDRSendList(t);
    r3dLogClear();
    // 4,062 state entries end at offset 32,508; the next one would pass
    // 32,512.
    for (uint32_t i = 0; i < 4062; ++i) threeDRState(t, 0x20, i);
    // Filling the list right up to the limit must not send it; only the entry that doesn't fit
    // does.
    EXPECT_TRUE(r3dtest::messages().empty());
    threeDRState(t, 0x21, 7);
    const auto sent = r3dtest::messages();
    ASSERT_EQ(sent.size(), 1u);
    // The message is 4 bytes longer than the 32,508 of header and entries, which brings it exactly
    // to the limit.
    EXPECT_EQ(sent[0].size(), 32512u);
    // The list starts again with its 12-byte header, followed by the entry that didn't fit: 12 + 8
    // = 20. Its code is at offset 12, its arg at 14 and its value at 16, low byte first.
    EXPECT_EQ(t->cursor - t->commandList, 20);
    EXPECT_EQ(t->commandList[12], 1);
    EXPECT_EQ(t->commandList[14], 0x21);
    EXPECT_EQ(t->commandList[16], 7);
}

TEST_F(ThreeDRTest, PaintWithAnEmptyListSendsTwentyBytes) {
    // The entry that opening leaves in the list has to go out first, or the Paint message would
    // carry it and be longer than 20 bytes.
    threeDRSendList(t);
    r3dLogClear();
    (void)viewSendCommand(view, nullptr, Paint);
    const auto sent = r3dtest::messages();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& m = sent[0];
    ASSERT_EQ(m.size(), 20u);
    // The 32-bit word at offset 4 is the length of the whole message, here 20.
    const uint8_t head[8] = {16, 0, 1, 0, 20, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.data(), head, 8), 0);
    uint32_t rc = 0;
    std::memcpy(&rc, m.data() + 8, 4);
    EXPECT_EQ(rc, t->renderContext);
    const uint8_t tail[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.data() + 12, tail, 8), 0);
}

TEST_F(ThreeDRTest, OpenQueuesTheStartStatesAndFindsTheClipRectangle) {
    EXPECT_EQ(t->clipSupported, 1);
    // Left in the list: clip rectangle off.
    ASSERT_EQ(t->cursor - t->commandList, 20);
    // Twenty bytes are the 12-byte header and a single 8-byte entry, so nothing else may be
    // waiting after the open.
    const std::vector<Entry> queued = r3dtest::entries(t->commandList, 20);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].code, 1);
    EXPECT_EQ(queued[0].arg, 2);
    EXPECT_EQ(queued[0].value, 0x100u);
}

// A polyline holds at most 256 vertices. A longer strip goes on in a new polyline that repeats the
// last vertex, since otherwise the segment between the two would be missing.
TEST_F(ThreeDRTest, LongStripsAndTheBoxListSplitIntoPolylines) {
    // 300 segments along a row inside the view.
    std::vector<float> pts;
    std::vector<int32_t> strip;
    for (int i = 0; i <= 300; ++i) {
        pts.insert(pts.end(), {-0.5f + float(i) / 600.0f, 0.0f, 0.0f});
        strip.push_back(i);
    }
    // In an index list -1 ends the whole list, while -2, used by the box below, ends one strip and
    // starts the next.
    strip.push_back(-1);
    LineContext lc{};
    viewSelectLineRoutines(&lc, d, view->eye);
    threeDRSendList(t);
    r3dLogClear();
    const int32_t n = d->slots.drawIndexedLines(&lc, pts.data(), 301, strip.data(), nullptr,
                                                &view->eye->projection);
    threeDRSendList(t);
    std::vector<Entry> polylines = r3dtest::primitives(6);
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_EQ(polylines[0].count, 256);
    // 301 points less the 256 already sent leave 45, and the repeated joint makes 46.
    EXPECT_EQ(polylines[1].count, 46);
    EXPECT_EQ(polylines[1].vertex(0).x, polylines[0].vertex(255).x);
    // The return value counts four for each vertex sent, the repeated one included: 4 * 302 =
    // 1,208.
    EXPECT_EQ(n, 4 * (256 + 46));
    // The box edge list: 12 segments in four strips.
    const int32_t box[] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4, -2, 1, 5, -2, 2, 6, -2, 3, 7, -1};
    const float corners[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                               -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
    r3dLogClear();
    (void)d->slots.drawIndexedLines(&lc, corners, 8, box, nullptr, &view->eye->projection);
    threeDRSendList(t);
    polylines = r3dtest::primitives(6);
    ASSERT_EQ(polylines.size(), 4u);
    // The first strip's ten indices make nine edges: the face 0-1-2-3, the edge 0-4 and the face
    // 4-5-6-7. The three strips of two indices add one edge each, twelve in all.
    EXPECT_EQ(polylines[0].count, 10);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(polylines[k].count, 2);
    // A single index draws a point square; drawLine3D adds no primitive.
    const int32_t one[] = {0, -1};
    r3dLogClear();
    (void)d->slots.drawIndexedLines(&lc, corners, 8, one, nullptr, &view->eye->projection);
    const float a[3] = {0, 0, 0}, b[3] = {0.5f, 0, 0};
    // The call reports 1 although it queues no polyline; the count of code 6 below covers both
    // this line and the single index before it.
    EXPECT_EQ(d->slots.drawLine3D(&lc, a, b), 1);
    threeDRSendList(t);
    EXPECT_EQ(r3dtest::primitives(5).size(), 1u);
    EXPECT_EQ(r3dtest::primitives(6).size(), 0u);
}

TEST_F(ThreeDRTest, PointSquareOutline) {
    threeDRSendList(t);
    r3dLogClear();
    threeDRDrawPointSquare(d, 10, 20, 0);
    threeDRSendList(t);
    const auto squares = r3dtest::primitives(5);
    ASSERT_EQ(squares.size(), 1u);
    // The outline runs one pixel to each side of (10, 20) and repeats its first corner to close,
    // hence five vertices.
    const int32_t want[5][2] = {{9, 19}, {11, 19}, {11, 21}, {9, 21}, {9, 19}};
    for (int k = 0; k < 5; ++k) {
        // Vertex positions are stored as 16.16 fixed point, so pixel 9 is 9 << 16 = 589,824.
        EXPECT_EQ(squares[0].vertex(k).x, want[k][0] << 16);
        EXPECT_EQ(squares[0].vertex(k).y, want[k][1] << 16);
    }
}

// A triangle in eye space handed to the simple emitter with the identity
// as object-to-eye matrix.
struct NearCase {
    const char* name;
    // Eye-space depth of each corner; a corner counts as behind when its z is less than
    // NearPlaneZ.
    float z[3];
    // Code and vertex count of the one primitive expected. A face sent whole has code 9, even with
    // three corners; a triangle left by clipping has code 7.
    uint16_t code;
    uint16_t count;
};

// Each crossed edge adds one clip point and each corner behind is dropped. One corner behind gives
// 3 - 1 + 2 = 4 vertices, two behind give 3 - 2 + 2 = 3.
TEST_F(ThreeDRTest, NearPlaneClippingOfTriangles) {
    const NearCase cases[] = {
        {"none behind", {1, 1, 1}, 9, 3},
        {"one behind", {1, -1, 1}, 9, 4},
        {"two behind", {1, -1, -1}, 7, 3},
    };
    for (const NearCase& c : cases) {
        Polyhedron* tri = r3dtest::triangle({{{-0.2f, -0.2f, c.z[0]}, {0.3f, -0.2f, c.z[1]},
                                             {-0.2f, 0.3f, c.z[2]}}});
        const std::vector<float> pv = projectAll(tri);
        int32_t behind = 0;
        // The emitter receives this count as its last argument, so it must agree with the depths
        // in the triangle.
        for (float z : c.z) behind += z < NearPlaneZ;
        const float n[3] = {0, 0, 1};
        Mx34 id = r3dtest::identity();
        threeDRSendList(t);
        r3dLogClear();
        EXPECT_EQ(threeDRDrawFaceSimple(0, tri, pv.data(), n, &id, d, &id, behind), 0);
        threeDRSendList(t);
        const auto prims = r3dtest::primitives(c.code);
        ASSERT_EQ(prims.size(), 1u) << c.name;
        EXPECT_EQ(prims[0].count, c.count) << c.name;
        int32_t atNear = 0;
        // Clip points are recognised by their stored depth, 327. With one or two corners behind,
        // exactly two edges cross the plane, so two vertices have it.
        for (int k = 0; k < prims[0].count; ++k) atNear += prims[0].vertex(k).z == 327;
        EXPECT_EQ(atNear, behind == 0 ? 0 : 2) << c.name;
        if (behind == 1) {
            // corner 0, clip 0-1, clip 1-2, corner 2
            EXPECT_EQ(prims[0].vertex(0).x, int32_t(pv[0]));
            EXPECT_EQ(prims[0].vertex(3).x, int32_t(pv[6]));
        }
        (void)nodeDeleteTree(tri);
    }
}

TEST_F(ThreeDRTest, ClipPointColourFollowsTheEdge) {
    // Front corner red, the corner behind blue, lit by ambient light alone
    // (ka 1, no lights): 65025 per full channel. f = 0.75 puts the clip
    // point three quarters of the way to blue.
    const float zb = 1.0f - (1.0f - NearPlaneZ) / 0.75f;
    // Solving 1 + f * (zb - 1) = NearPlaneZ for f = 0.75 gives zb. Corners 1 and 2 both lie there,
    // so the edges from corner 0 are cut at the same fraction.
    Polyhedron* tri = r3dtest::triangle({{{0, 0, 1}, {0, 0, zb}, {0.2f, 0.3f, zb}}});
    r3dtest::setCornerColour(tri, 0, 255, 0, 0);
    r3dtest::setCornerColour(tri, 1, 0, 0, 255);
    r3dtest::setCornerColour(tri, 2, 0, 0, 255);
    auto* m = static_cast<MaterialNode*>(tri->materials.entries[0].material);
    m->ka = 100;
    m->ks = 0;
    // With flat shading only the first vertex would carry a colour, and the clip point would have
    // none to check.
    d->smoothShading = 1;
    const std::vector<float> pv = projectAll(tri);
    const float n[3] = {0, 0, 1};
    Mx34 id = r3dtest::identity();
    threeDRSendList(t);
    r3dLogClear();
    ASSERT_EQ(threeDRDrawFaceSimple(0, tri, pv.data(), n, &id, d, &id, 2), 0);
    threeDRSendList(t);
    const auto prims = r3dtest::primitives(7);
    ASSERT_EQ(prims.size(), 1u);
    const auto clip = prims[0].vertex(1);
    // A quarter of the red is left, about 16,256, and three quarters of the blue has come in,
    // about 48,769.
    EXPECT_NEAR(clip.rgba[0], 65025 * 0.25, 40);
    EXPECT_NEAR(clip.rgba[2], 65025 * 0.75, 40);
    EXPECT_EQ(prims[0].vertex(0).rgba[0], 65025);
    (void)nodeDeleteTree(tri);
}

TEST_F(ThreeDRTest, FlatQuadsColourOnlyTheirFirstVertexAndTranslucencyIsWrapped) {
    Polyhedron* quad = r3dtest::quad();
    // The green corner shows whether corner colours leak into a flat face: vertices 1 to 3 must
    // keep a green of 0.
    r3dtest::setCornerColour(quad, 1, 0, 255, 0);
    auto* m = static_cast<MaterialNode*>(quad->materials.entries[0].material);
    m->ka = 100;
    m->alpha = 50;
    d->smoothShading = 0;
    const std::vector<float> pv = projectAll(quad);
    const float n[3] = {0, 0, 1};
    Mx34 id = r3dtest::identity();
    threeDRSendList(t);
    r3dLogClear();
    ASSERT_EQ(threeDRDrawFaceSimple(0, quad, pv.data(), n, &id, d, &id, 0), 0);
    threeDRSendList(t);
    const auto prims = r3dtest::primitives(9);
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].count, 4);
    EXPECT_EQ(prims[0].vertex(0).rgba[0], m->red * 255);
    // Alpha 50 is half of the 16-bit range, 65,535 / 2, rounded down.
    EXPECT_EQ(prims[0].vertex(0).rgba[3], 32767);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(prims[0].vertex(k).rgba[1], 0);
    // The translucency states around the face.
    const std::vector<Entry> all = r3dtest::allEntries();
    std::vector<std::pair<uint16_t, uint32_t>> states;
    for (const Entry& e : all)
        if (e.code == 1) states.push_back({e.arg, e.value});
    // The value 0x400 goes out with arg 1 before the face and with arg 2 after it, so the state
    // doesn't stay set for the next face. Comparing whole lists also checks the order and that no
    // other state is written.
    const std::vector<std::pair<uint16_t, uint32_t>> want = {
        {1, 0x400}, {5, 4}, {6, 5}, {2, 0x400}};
    EXPECT_EQ(states, want);
    (void)nodeDeleteTree(quad);
}

TEST_F(ThreeDRTest, SquareWithAHoleIsEightTriangles) {
    Polyhedron* ring = r3dtest::squareWithHole();
    const std::vector<float> pv = projectAll(ring);
    const float n[3] = {0, 0, 1};
    Mx34 id = r3dtest::identity();
    threeDRSendList(t);
    r3dLogClear();
    ASSERT_EQ(threeDRDrawFaceGeneral(0, ring, pv.data(), n, &id, d, &id, 0), 0);
    threeDRSendList(t);
    // A face with one hole splits into as many triangles as its two loops have corners together,
    // when no corners are added.
    EXPECT_EQ(r3dtest::primitives(7).size(), 8u);
    (void)nodeDeleteTree(ring);
}

TEST(NormalMatrix, LeftHandedInputIsFlipped) {
    // The left 3x3 part has determinant 2 * 1 * -3 = -6. Removing scale and shear leaves the
    // diagonal 1, 1, -1, still left-handed; negating it gives -1, -1, 1, a pure rotation. The
    // translation 5, 6, 7 passes through unchanged.
    Mx34 in = {{2, 1, 0, 5, 0, 1, 0, 6, 0, 0, -3, 7}};
    Mx34 out;
    drvOrthonormalMatrix(&in, &out);
    const float want[12] = {-1, 0, 0, 5, 0, -1, 0, 6, 0, 0, 1, 7};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out.m[i], want[i], 1e-6) << i;
}

TEST_F(ThreeDRTest, OpeningFailsCleanly) {
    // A 4-bit display: -51 before any library call.
    gdiSetDisplayBits(4);
    r3dLogClear();
    DriverInstance* other = threeDRCreate("ThreeDR", view);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->slots.open(other), -51);
    EXPECT_TRUE(r3dLog().empty());
    // An instance whose open failed still has to be closed by its owner.
    other->slots.close(other);
    gdiSetDisplayBits(0);
    // No OpenGL device: the context is refused, the open fails.
    glDeviceSetMissing(true);
    other = threeDRCreate("ThreeDR", view);
    EXPECT_EQ(other->slots.open(other), -51);
    other->slots.close(other);
    glDeviceSetMissing(false);
}

TEST_F(ThreeDRTest, SwitchingFallsBackToWireWithoutADevice) {
    // The view keeps a working driver whatever the device does.
    ASSERT_EQ(viewUseWireDriver(view), 1);
    EXPECT_STREQ(view->driver->name, "Wire");
    glDeviceSetMissing(true);
    // The result is 1 even though the view ends up with Wire, so the return value alone doesn't
    // tell which driver is in use; the name does.
    EXPECT_EQ(viewSetDriver(view, 2), 1);
    EXPECT_STREQ(view->driver->name, "Wire");
    glDeviceSetMissing(false);
    // The first switch to a 3-D driver measures its redraw speed, once.
    viewTimingState()->drawSpeedMeasured = 0;
    EXPECT_EQ(viewSetDriver(view, 2), 1);
    EXPECT_STREQ(view->driver->name, "ThreeDR");
    EXPECT_EQ(viewTimingState()->drawSpeedMeasured, 1);
    EXPECT_EQ(viewSetDriver(view, 2), 0);  // already
    rebind();
}

TEST_F(ThreeDRTest, OneFaceAndMaskedFaces) {
    ViewRedrawRequest req{};
    req.drawArg = cube;
    req.thirdArg = view;
    // For RenderObjectInRect this pointer field holds a face index, here 2, and is not an address.
    // RenderObjectMasked below reads the same field as a real pointer to one byte per face.
    req.backgroundArg = reinterpret_cast<void*>(intptr_t{2});
    threeDRSendList(t);
    r3dLogClear();
    (void)viewSendCommand(view, &req, RenderObjectInRect);
    // No threeDRSendList is needed before looking at the log, because the command sends its own
    // list.
    EXPECT_EQ(r3dtest::primitives(9).size(), 1u);
    // Drawing mode 3 around the face, then the clip rectangle while shown.
    std::vector<uint16_t> modes;
    for (const Entry& e : r3dtest::allEntries())
        if (e.code == 1 && e.arg == 4) modes.push_back(uint16_t(e.value));
    // The face is drawn in mode 3 and the list then returns to mode 1, so later drawing doesn't
    // inherit mode 3.
    EXPECT_EQ(modes, (std::vector<uint16_t>{3, 1}));
    EXPECT_GE(r3dtest::messages().size(), 2u);
    // A mask of zeros draws nothing; a mask of two faces draws two.
    std::vector<uint8_t> mask(size_t(cube->faceCount), 0);
    req.backgroundArg = mask.data();
    r3dLogClear();
    (void)viewSendCommand(view, &req, RenderObjectMasked);
    EXPECT_EQ(r3dtest::primitives(9).size(), 0u);
    mask[0] = mask[3] = 1;
    r3dLogClear();
    (void)viewSendCommand(view, &req, RenderObjectMasked);
    EXPECT_EQ(r3dtest::primitives(9).size(), 2u);
    // Another view's request draws nothing here.
    req.thirdArg = nullptr;
    // The mask still selects two faces, so a count of 0 can only come from the view not matching.
    r3dLogClear();
    (void)viewSendCommand(view, &req, RenderObjectMasked);
    EXPECT_EQ(r3dtest::primitives(9).size(), 0u);
}

TEST_F(ThreeDRTest, OneFaceEmittersByShape) {
    Polyhedron* pent = r3dtest::pentagon(false);
    threeDRSendList(t);
    r3dLogClear();
    EXPECT_EQ(threeDRDrawOneFace(pent, 0, d), 0);
    threeDRSendList(t);
    EXPECT_EQ(r3dtest::primitives(9).size(), 1u);
    EXPECT_EQ(r3dtest::primitives(7).size(), 0u);
    (void)nodeDeleteTree(pent);
    Polyhedron* dented = r3dtest::pentagon(true);
    r3dLogClear();
    EXPECT_EQ(threeDRDrawOneFace(dented, 0, d), 0);
    threeDRSendList(t);
    EXPECT_EQ(r3dtest::primitives(9).size(), 0u);
    // The dented pentagon can't go out as one polygon; its five corners make 5 - 2 = 3 triangles.
    EXPECT_EQ(r3dtest::primitives(7).size(), 3u);
    (void)nodeDeleteTree(dented);
}

// The polyhedron routine shares each vertex's world position, turned normal
// and lit colour among its faces, and one lit colour among corners of equal
// normal when no light depends on the position: the records must be those
// of the faces drawn one by one without that.
TEST_F(ThreeDRTest, SharedVertexValuesGiveTheRecordsOfSeparateFaces) {
    Polyhedron* ball = primCreateSphere(16, 10, 0.5f);
    ASSERT_NE(ball, nullptr);
    ASSERT_GT(ball->materials.count, 0u);
    auto* m = static_cast<MaterialNode*>(ball->materials.entries[0].material);
    m->red = 180, m->green = 160, m->blue = 120;
    ball->head.xform.m[3] = 0.1f, ball->head.xform.m[7] = -0.2f, ball->head.xform.m[11] = 3;
    // Every third face gives one corner a colour of its own, so faces meeting at a vertex can
    // differ in colour there and a shared lit colour can't be reused blindly.
    for (int32_t i = 0; i < ball->faceCount; i += 3)
        ball->faces[i]->corners[1].red = 200, ball->faces[i]->corners[1].alpha = 255;
    // Runs of faces of a second material, shinier and translucent, between
    // those of the first.
    MaterialNode* made = matNewPlain();
    ASSERT_NE(made, nullptr);
    const int16_t second = polyhMaterialIndex(ball, made, 0);
    (void)nodeDeleteTree(made);
    ASSERT_GT(second, 0);
    // The material is looked up again now that the object's table has gained an entry. The second
    // one also comes from that table, since made is already deleted.
    m = static_cast<MaterialNode*>(ball->materials.entries[0].material);
    auto* shiny = static_cast<MaterialNode*>(ball->materials.entries[second].material);
    shiny->red = 40, shiny->green = 200, shiny->blue = 90;
    shiny->ka = 30, shiny->ks = 60, shiny->exp = 40, shiny->alpha = 70;
    // Faces 0 to 3 keep the first material, 4 to 6 take the second, 7 to 10 the first again, so
    // shared values must survive a change of material and a return to it.
    for (int32_t i = 0; i < ball->faceCount; ++i)
        if (i % 7 >= 4) ball->faces[i]->material = uint16_t(second);
    void* scene = sceneGetCurrent();
    LightNode* lights[2] = {};
    for (LightNode*& l : lights) {
        void* made = nullptr;
        ASSERT_EQ(lightCreate(&made, scene), 0);
        l = static_cast<LightNode*>(made);
        l->kind = 1;
        l->intensity = 0.7f;
        l->color[0] = 255, l->color[1] = 200, l->color[2] = 90;
        l->head.axes[9] = 0.6f, l->head.axes[10] = 0, l->head.axes[11] = -0.8f;
    }
    (void)polyhUpdateVertexNormals(ball);
    const std::vector<float> pv = projectAll(ball);
    Mx34 normalMatrix, id = r3dtest::identity();
    drvOrthonormalMatrix(&ball->head.xform, &normalMatrix);
    // Draws the ball's front faces, with or without the shared values, and returns the bytes of
    // all its face records. The list is sent and the log cleared first, so that nothing queued
    // earlier gets in.
    auto draw = [&](bool shared) {
        threeDRSendList(t);
        r3dLogClear();
        const float* world = shared ? threeDRVertexCacheBegin(ball, &normalMatrix) : nullptr;
        EXPECT_EQ(world != nullptr, shared);
        int drawn = 0;
        for (int32_t i = 0; i < ball->faceCount; ++i) {
            float n[3];
            // The test also fills in n, which is normalised only for faces that are kept. Both
            // runs must drop the same faces, or their records won't line up.
            if (drvFaceIsBackFacing(ball, ball->faces[i], view->eye, d, n, world)) continue;
            (void)mxNormalize3f(n);
            EXPECT_EQ(threeDRDrawFaceSimple(i, ball, pv.data(), n, &normalMatrix, d, &id, 0), 0);
            ++drawn;
        }
        // Shared values hold only for the present lights and materials. The cases change both, so
        // every run ends the sharing and the next one begins afresh.
        threeDRVertexCacheEnd();
        threeDRSendList(t);
        EXPECT_GT(drawn, 20);
        std::vector<uint8_t> bytes;
        for (const Entry& e : r3dtest::primitives(9))
            bytes.insert(bytes.end(), e.data.begin(), e.data.end());
        return bytes;
    };
    struct Case {
        const char* what;
        uint8_t facet;
        uint16_t secondKind;
        int smooth;
    };
    // Distant lights let corners of equal normal share one lit colour; a local or spot light also
    // depends on the position, so there that shortcut must stay off.
    const Case cases[] = {
        {"smooth, distant lights", kFacetSmooth, 1, 1},
        {"smooth, a local light", kFacetSmooth, kLightLocal, 1},
        {"auto-smoothed, distant lights", kFacetAuto, 1, 1},
        {"auto-smoothed, a spot light", kFacetAuto, kLightSpot, 1},
        {"faceted, distant lights", kFacetFaceted, 1, 1},
        {"faceted, a local light", kFacetFaceted, kLightLocal, 1},
        {"flat shading", kFacetSmooth, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m->facet = shiny->facet = c.facet;
        m->facetCos = 0.99f;  // for the auto-smoothed cases
        // The two materials get different limits, so a normal worked out for one may not suit the
        // same vertex in a face of the other.
        shiny->facetCos = 0.95f;
        lights[1]->kind = c.secondKind;
        // Near the ball on the eye's side, the spot's cone round the ball.
        lights[1]->head.axes[0] = 1.5f, lights[1]->head.axes[1] = -1.5f;
        lights[1]->head.axes[2] = 4;
        // From the light at (1.5, -1.5, 4) to the ball at (0.1, -0.2, 3) is (-1.4, 1.3, -1), of
        // length about 2.156; divided by that it gives this direction.
        lights[1]->head.axes[9] = -0.648f, lights[1]->head.axes[10] = 0.602f;
        lights[1]->head.axes[11] = -0.463f;
        lights[1]->cone = 1.2f;
        d->smoothShading = c.smooth;
        const std::vector<uint8_t> separate = draw(false), shared = draw(true);
        ASSERT_FALSE(separate.empty());
        // The bytes must be identical, not merely close: sharing may save work but not change a
        // single rounded value.
        EXPECT_EQ(shared, separate);
    }
    (void)nodeDeleteTree(ball);
    // The lights were created in the current scene and not under the ball, so deleting the ball
    // doesn't remove them.
    for (LightNode* l : lights) (void)nodeDeleteTree(l);
}

}  // namespace
