// Node kinds: camera numbers and zoom, levels of detail, face selections,
// the scene store, axes and pick rectangles.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/redraw.h"
#include "core/view/view.h"
#include "tests/core/scene/scenetest.h"

namespace {

// These tests build small node trees by hand, run one operation on them and check the fields,
// flags and parents it leaves. Tests of commands that act on the current scene or selection create
// their scene in the live holder, and TearDown frees it; nodes outside that scene are deleted by
// the test that made them. The selection is dropped before the live scene goes, so it cannot point
// at a freed node.
class NodesTest : public SceneTest {
  protected:
    void TearDown() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        void** live = sceneLiveHolder();
        if (*live) (void)nodeDeleteAndClear(live);
    }
};

Polyhedron* cube(float sx, float sy, float sz) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    // The last two sizes go in swapped order, so cube(4, 2, 1) passes 4, 1, 2.
    EXPECT_EQ(primBuildCube(p, 1, 1, 1, sx, sz, sy), 0);
    return p;
}

TEST_F(NodesTest, CameraNumbersAndNames) {
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    void* scene = sceneGetCurrent();
    // Leaves a gap at 2, which the next camera created in the scene has to fill instead of taking
    // 4.
    for (uint16_t n : {0, 1, 3}) {
        void* c = nullptr;
        ASSERT_EQ(cameraCreate(&c), 0);
        static_cast<CameraNode*>(c)->number = n;
        ASSERT_EQ(nodeAttachChild(scene, c), 0);
    }
    ASSERT_EQ(cameraCreateInScene(), 0);
    // The command returns only a status; the new camera is reached as the current object.
    auto* made = static_cast<CameraNode*>(selGetCurrobj());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->number, 2);
    char name[32];
    (void)nodeGetName(made, name, sizeof name);
    // Names count from 1 and numbers from 0, so number 2 shows as Camera3.
    EXPECT_STREQ(name, "Camera3");
    for (uint16_t n : {4, 5, 6, 7}) {
        void* c = nullptr;
        ASSERT_EQ(cameraCreate(&c), 0);
        static_cast<CameraNode*>(c)->number = n;
        ASSERT_EQ(nodeAttachChild(scene, c), 0);
    }
    ASSERT_EQ(cameraCreateInScene(), 0);  // all eight used: number 0 again
    made = static_cast<CameraNode*>(selGetCurrobj());
    EXPECT_EQ(made->number, 0);
    (void)nodeGetName(made, name, sizeof name);
    EXPECT_STREQ(name, "Camera1");
}

TEST_F(NodesTest, CameraNumberFromItsName) {
    const struct {
        const char* name;
        // The expected number is the name's digits less one. A name without digits gives 0, and so
        // does Camera0, where a plain subtraction in 16 bits would wrap to 65535. Camera12 gives
        // 11, so the eight numbers handed out by the scene command are no limit here.
        uint16_t number;
    } kCases[] = {{"Camera5", 4}, {"Lens", 0}, {"Camera0", 0}, {"Camera12", 11}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        void* cam = nullptr;
        ASSERT_EQ(cameraCreate(&cam), 0);
        (void)nodeSetName(cam, c.name, 0);
        std::string path = sceneTempPath("cam.bin");
        ChunkFile w;
        ASSERT_EQ(chunkOpenWrite(&w, path.c_str(), kChunkFormBinary), 0);
        w.root = cam;
        // cameraSerialize both writes and reads: the way the ChunkFile was opened decides the
        // direction. The test itself sets only the name, never the number.
        ASSERT_EQ(cameraSerialize(cam, &w), 0);
        ASSERT_EQ(chunkWriteEndAndClose(&w), 0);
        ChunkFile f;
        ASSERT_EQ(chunkOpenRead(&f, path.c_str()), 0);
        // The header has to be consumed first, so that the camera's serializer starts at its own
        // data.
        ASSERT_EQ(chunkReadHeader(&f), 0);
        void* back = nullptr;
        ASSERT_EQ(cameraCreate(&back), 0);
        EXPECT_EQ(cameraSerialize(back, &f), 0);
        chunkClose(&f);
        EXPECT_EQ(static_cast<CameraNode*>(back)->number, c.number);
        (void)nodeDeleteTree(cam);
        (void)nodeDeleteTree(back);
    }
}

TEST_F(NodesTest, CameraZoomUnderScaling) {
    void* obj = nullptr;
    ASSERT_EQ(cameraCreate(&obj), 0);
    CameraNode* c = static_cast<CameraNode*>(obj);
    auto zoom = [&]() {
        Mx34 m;
        // The zoom is the z scale over the y scale in the camera's own frame;
        // a new camera's frame turns model z to world x and model y to world z.
        m = c->head.xform;
        // The matrix is stored by rows of four, so a model axis is a column: z is elements 2, 6
        // and 10, and y is 1, 5 and 9. The length of a column is the scale along that axis.
        float zs = std::sqrt(m.m[2] * m.m[2] + m.m[6] * m.m[6] + m.m[10] * m.m[10]);
        float ys = std::sqrt(m.m[1] * m.m[1] + m.m[5] * m.m[5] + m.m[9] * m.m[9]);
        return zs / ys;
    };
    float frameAxes[9];  // the camera's own x, y and z
    // The axes array holds the position in its first three floats, then x, y and z. The copy is
    // taken before the loop, so scaling the node in one case cannot alter the axes passed in the
    // next.
    std::memcpy(frameAxes, c->head.axes + 3, sizeof frameAxes);
    const struct {
        int16_t bits;
        float factor, expectedZoom;
    } kCases[] = {{7, 2, 1}, {4, 2, 2}, {4, 4, 4}, {4, 0.01f, 0.25f}};
    for (const auto& k : kCases) {
        // Scaling changes the node in place, so each case starts again from zoom 1 and position
        // (1, 2, 3).
        c->head.xform = {{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0}};
        const float at[3] = {1, 2, 3};
        std::memcpy(c->head.axes, at, sizeof at);
        TransformRecord r;
        xformInit(&r);
        // A zoom passes the camera's own axes, so that bit 4 means the viewing direction and not
        // the world's z.
        xformScale(&r, nullptr, k.bits == 7 ? nullptr : frameAxes, k.bits, k.factor);
        (void)nodeApplyXformTree(obj, &r, 3);
        EXPECT_NEAR(zoom(), k.expectedZoom, 1e-4) << k.factor;
        if (k.bits == 7) {
            EXPECT_FLOAT_EQ(c->head.axes[0], 2);  // moved with the scale centre
        } else {
            // The uniform case takes x from 1 to 2; here the position must stay exactly as it was.
            EXPECT_FLOAT_EQ(c->head.axes[0], 1);  // a zoom does not move the camera
        }
    }
    (void)nodeDeleteTree(obj);
}

int32_t countKind(void* root, uint16_t id) {
    int32_t n = 0;
    for (void* c = nodeFirstSubobject(root); c; c = nodeNextSubobject(c))
        n += nodeGetClassId(c) == id;
    return n;
}

void* level(void* lod, float value) {
    Polyhedron* p = cube(1, 1, 1);
    // Set before the level is added, because lodAddLevel places it by this value. The group owns
    // the level afterwards.
    p->lodSwitch = value;
    EXPECT_EQ(lodAddLevel(lod, p), 0);
    return p;
}

TEST_F(NodesTest, LevelsSortAndSwitchByDistance) {
    void* lod = nullptr;
    ASSERT_EQ(lodGroupCreate(&lod), 0);
    void* l10 = level(lod, 10);
    void* l100 = level(lod, 100);
    void* l50 = level(lod, 50);
    std::vector<void*> order;
    for (void* c = nodeFirstSubobject(lod); c; c = nodeNextSubobject(c)) order.push_back(c);
    // Highest switch value first, whatever the order of adding, which was 10, 100, 50.
    EXPECT_EQ(order, (std::vector<void*>{l100, l50, l10}));
    const struct {
        float distance;
        int16_t bias;
        void* shown;
    } kCases[] = {{70, 0, l50}, {120, 0, l100}, {5, 0, l10}, {120, 10, l50}, {40, -10, l50}};
    for (const auto& c : kCases) {
        (void)svSet(539, static_cast<uint16_t>(c.bias));
        // The group stands at the origin, so the eye's x is the distance itself.
        const float eye[3] = {c.distance, 0, 0};
        EXPECT_EQ(lodPickLevel(lod, eye), c.shown) << c.distance << " bias " << c.bias;
        // Picking also updates the hidden flags: they are clear on the chosen level and set on the
        // others, including a level shown by the previous case.
        for (void* l : order) EXPECT_EQ((nodeHeader(l)->flags & kNodeLodHidden) == 0, l == c.shown);
    }
    // A text without a number leaves the value but still sorts.
    lodSetLevelValue(lod, atomIntern("abc"));
    EXPECT_FLOAT_EQ(static_cast<Polyhedron*>(l100)->lodSwitch, 100);
    void* plain = nullptr;
    ASSERT_EQ(groupCreate(&plain), 0);
    Polyhedron* p = cube(1, 1, 1);
    p->lodSwitch = 5;
    // An ordinary group refuses levels. The cube is then still unattached and has to be deleted on
    // its own.
    EXPECT_EQ(lodAddLevel(plain, p), -1);
    (void)nodeDeleteTree(p);
    (void)nodeDeleteTree(plain);
    (void)nodeDeleteTree(lod);
}

TEST_F(NodesTest, UnloadedInlineGroupBox) {
    void* g = nullptr;
    ASSERT_EQ(groupCreateInline(&g), 0);
    GroupNode* group = static_cast<GroupNode*>(g);
    group->inlineBox = {{-1, -2, -3}, {1, 2, 3}};
    group->head.xform.m[3] = 10;  // moved along x
    // An inside-out box: the first real corner replaces both ends, so the result holds the group's
    // box alone.
    BBox6 box = {{8e18f, 8e18f, 8e18f}, {-8e18f, -8e18f, -8e18f}};
    EXPECT_EQ(groupGetBBox(g, nullptr, &box), 0);
    // The stored box is in the group's own space and comes back moved: -1 + 10 = 9 and 1 + 10 =
    // 11. The z range shows that the other axes are untouched.
    EXPECT_FLOAT_EQ(box.min[0], 9);
    EXPECT_FLOAT_EQ(box.max[0], 11);
    EXPECT_FLOAT_EQ(box.min[2], -3);
    EXPECT_FLOAT_EQ(box.max[2], 3);
    (void)nodeDeleteTree(g);
}

TEST_F(NodesTest, FaceSelectionOutline) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    ASSERT_EQ(primBuildCube(p, 1, 1, 1, 2, 2, 2), 0);
    FaceSelection* s = nullptr;
    ASSERT_EQ(faceSelCreate(p, &s), 0);
    ASSERT_EQ(faceSelBuildOutline(s), 0);
    // An empty selection still has a terminator, so a reader can rely on finding -1.
    ASSERT_EQ(s->outlineLength, 1);
    EXPECT_EQ(s->outline[0], -1);
    EXPECT_EQ(faceSelAdd(s, 2), 1);
    // The result tells whether the selection changed, so adding a face twice counts it once.
    // Removal below follows the same rule.
    EXPECT_EQ(faceSelAdd(s, 2), 0);
    EXPECT_EQ(faceSelAdd(s, 4), 1);
    EXPECT_EQ(s->selectedCount, 2);
    ASSERT_EQ(faceSelBuildOutline(s), 0);
    // Each face is listed as its corner vertices with the first repeated to close the loop, then
    // -2 before the next face. The last separator becomes the final -1. A face with four corners
    // takes six entries.
    std::vector<int32_t> expected;
    for (int f : {2, 4}) {
        for (int c = 0; c < p->faces[f]->count; ++c)
            expected.push_back(int32_t(p->faces[f]->corners[c].vertex));
        expected.push_back(int32_t(p->faces[f]->corners[0].vertex));
        expected.push_back(-2);
    }
    expected.back() = -1;
    EXPECT_EQ(std::vector<int32_t>(s->outline, s->outline + s->outlineLength), expected);
    EXPECT_EQ(faceSelRemove(s, 2), 1);
    EXPECT_EQ(faceSelRemove(s, 2), 0);
    // This deletes the selection node itself, so s must not be used afterwards.
    EXPECT_EQ(polyhDropFaceSelTree(p), 0);
    EXPECT_EQ(nodeFindChild(p, kClassFaceSelection), nullptr);
    (void)nodeDeleteTree(p);
}

TEST_F(NodesTest, SceneStoreAndNames) {
    void* holder = nullptr;
    ASSERT_EQ(sceneCreate(&holder), 0);
    SceneNode* s = static_cast<SceneNode*>(holder);
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    // The receiving scene is the first argument. A group in its place is refused with -4, and
    // nothing is moved.
    EXPECT_EQ(sceneInsert(group, s, 0), -4);
    Polyhedron* p = cube(1, 1, 1);
    (void)nodeSetName(p, "Kept", 0);
    // The selected flag and the pick rectangle are set up only to prove that storing the node
    // removes both; they belong to an object that is on view.
    p->head.flags |= kNodeSelected;
    IRect r = {0, 0, 10, 10};
    ASSERT_EQ(pickRectAdd(p, &r, nullptr), 0);
    ASSERT_EQ(sceneInsert(s, p, 0), 0);
    // A stored node hangs under sceneStore, not directly under the scene.
    EXPECT_EQ(nodeGetParentRaw(p), s->sceneStore);
    EXPECT_EQ(p->head.flags & kNodeSelected, 0u);
    EXPECT_EQ(nodeFindChild(p, kClassPickRect), nullptr);
    // Found through the scene's name operation, and numbered across both lists.
    char text[] = "Kept";
    NodeNameRef ref = {text, 0, 0, nullptr};
    EXPECT_EQ(nodeNameOp(s, kNameOpFindChild, &ref), 0);
    EXPECT_EQ(ref.node, p);
    Polyhedron* q = cube(1, 1, 1);
    (void)nodeSetName(q, "Kept", 0);
    ASSERT_EQ(nodeAttachChild(s, q), 0);
    char name[32];
    (void)nodeGetName(q, name, sizeof name);
    // The stored cube already uses "Kept", so the second one gets a number although its twin is
    // not among the scene's direct children.
    EXPECT_STREQ(name, "Kept,1");
    // Moving a group's children into the same group has to succeed and must not loop.
    EXPECT_EQ(nodeMoveChildren(group, group), 0);
    uint32_t blocks0 = 0, bytes0 = 0, blocks1 = 0, bytes1 = 0;
    (void)nodeDeleteTree(group);
    // Counted after the spare group is gone, so the drop in blocks comes from deleting the scene
    // alone.
    memGetCounts(&blocks0, &bytes0);
    (void)nodeDeleteTree(s);  // the store and what it keeps go with the scene
    memGetCounts(&blocks1, &bytes1);
    EXPECT_LT(blocks1, blocks0);
}

TEST_F(NodesTest, AxesGlyphAndCommand) {
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    Polyhedron* p = cube(4, 2, 1);
    ASSERT_EQ(nodeAttachChild(sceneGetCurrent(), p), 0);
    (void)selSetCurrobj(p, 3, 0);
    // With 0 the command only reports that it can run. Had it already made and selected axes, the
    // next call would erase them instead.
    EXPECT_EQ(axesEditCurrent(0), 1);
    EXPECT_EQ(axesEditCurrent(1), 1);
    auto* axes = static_cast<AxesNode*>(selGetCurrobj());
    ASSERT_EQ(nodeGetClassId(axes), kClassAxes);
    EXPECT_EQ(nodeGetParentRaw(axes), p);
    EXPECT_NEAR(axes->glyph.m[0], 1.0, 1e-6);     // a quarter of the largest extent, 4
    EXPECT_TRUE(axes->head.flags & kNodeMember);  // follows the cube's axes
    // A scale step on the selected axes grows the glyph only.
    axes->head.flags |= kNodeSelected;
    TransformRecord r;
    xformInit(&r);
    xformScale(&r, nullptr, nullptr, 7, 2);
    (void)nodeApplyXform(axes, &r);
    EXPECT_NEAR(axes->glyph.m[0], 2.0, 1e-6);
    // The cube's x axis keeps its length while the glyph goes from 1 to 2.
    EXPECT_FLOAT_EQ(p->head.axes[3], 1);
    // The name is always "(Axes)"; a copy keeps the number.
    char name[32];
    axes->nameNumber = 3;
    (void)nodeGetName(axes, name, sizeof name);
    EXPECT_STREQ(name, "(Axes),3");
    void* copy = nullptr;
    ASSERT_EQ(nodeDuplicate(axes, &copy), 0);
    EXPECT_EQ(static_cast<AxesNode*>(copy)->nameNumber, 3);
    (void)nodeDeleteTree(copy);
    // The command on an axes node erases it.
    EXPECT_EQ(axesEditCurrent(1), 1);
    EXPECT_EQ(nodeFindChild(p, kClassAxes), nullptr);
}

TEST_F(NodesTest, SmallestRectangleWins) {
    ListHeader list;
    listInit(&list);
    std::vector<Polyhedron*> owners;
    auto add = [&](IRect r) {
        Polyhedron* p = cube(1, 1, 1);
        owners.push_back(p);
        EXPECT_EQ(pickRectAdd(p, &r, &list), 0);
        return p;
    };
    Polyhedron* outer = add({0, 0, 8, 40});  // 8 wide: small on 1024 x 768, no hit test
    Polyhedron* inner = add({2, 2, 6, 6});
    Polyhedron* twinA = add({20, 20, 25, 25});
    Polyhedron* twinB = add({20, 20, 25, 25});
    // 9 x 9: large, and its owner's hit test misses.
    static NodeClassRecord missClass = {};
    if (!missClass.base.classId) {
        nodeClassInit(&missClass, kClassGroup);
        missClass.hitTest = [](void*, const PickRay*) -> int32_t { return 0; };
    }
    void* large = nullptr;
    ASSERT_EQ(nodeCreate(&large, &missClass, sizeof(NodeHeader)), 0);
    IRect lr = {100, 100, 109, 109};
    ASSERT_EQ(pickRectAdd(large, &lr, &list), 0);
    // At (105, 105) both this and the large rectangle contain the point. Being small, this one
    // counts without a hit test.
    Polyhedron* small = add({104, 104, 112, 106});  // inside it too, 8 wide: small
    PickRay ray = {};
    EXPECT_EQ(pickSmallestRect(&list, 8, 40, nullptr, nullptr, &ray), outer);  // edges are inside
    // The point lies in both rectangles; the inner one covers 4 x 4 against 8 x 40.
    EXPECT_EQ(pickSmallestRect(&list, 3, 3, nullptr, nullptr, &ray), inner);
    EXPECT_EQ(pickSmallestRect(&list, 22, 22, nullptr, nullptr, &ray), twinB);  // recorded last
    (void)twinA;
    // Only the large rectangle contains this point, and its owner's hit test reports a miss, so
    // nothing is picked.
    EXPECT_EQ(pickSmallestRect(&list, 102, 102, nullptr, nullptr, &ray), nullptr);
    EXPECT_EQ(pickSmallestRect(&list, 105, 105, nullptr, nullptr, &ray), small);
    // Clearing the list also takes the rectangle nodes off their owners, as the loop below checks.
    // It runs while the owners still exist.
    pickListClear(&list);
    EXPECT_TRUE(listIsEmpty(&list));
    for (Polyhedron* p : owners) {
        EXPECT_EQ(nodeFindChild(p, kClassPickRect), nullptr);
        (void)nodeDeleteTree(p);
    }
    (void)nodeDeleteTree(large);
}

}  // namespace

namespace {
TEST_F(NodesTest, FaceSelectionToolStateAndCleanUp) {
    Polyhedron* p = cube(1, 1, 1);
    (void)selSetCurrobj(p, 3, 0);
    FaceSelection* s = nullptr;
    ASSERT_EQ(faceSelCreate(p, &s), 0);
    // The tool works on the current object, so the cube is selected first. Bit 64 of setting 36 is
    // on while the tool is active.
    EXPECT_EQ(faceSelToolActivate(), 1);
    EXPECT_TRUE(svGet(36) & 64);
    ASSERT_EQ(mtoolSetActive(nullptr), 0);  // another tool takes over
    EXPECT_FALSE(svGet(36) & 64);
    // Leaving the tool deletes the face selection from the cube, so s is no longer valid here.
    EXPECT_EQ(nodeFindChild(p, kClassFaceSelection), nullptr);
    (void)selSetCurrobj(nullptr, 3, 0);
    (void)nodeDeleteTree(p);
}
}  // namespace

namespace {
TEST_F(NodesTest, NewSceneCameraLooksAtTheOrigin) {
    void* holder = nullptr;
    (void)svSet(474, 1);
    ASSERT_EQ(sceneCreateFrom(&holder, 1), 0);
    auto* cam = static_cast<CameraNode*>(nodeFindChild(holder, kClassCamera));
    ASSERT_NE(cam, nullptr);
    const float eye[3] = {-3.9f, -8.6f, 7.3f};
    // The first three floats of axes are the position; the z axis read below starts at index 9.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cam->head.axes[i], eye[i], 1e-5);
    // Turned by the two angles of the placement: toward the target in the
    // ground plane, and down by the angle of the eye seen along x (the
    // elevation is taken in the y-z plane, so it is atan(7.3 / 8.6)).
    const float* z = cam->head.axes + 9;
    // The ratio fixes the heading but would be the same looking away. The eye is at negative y, so
    // a positive z[1] settles that the camera faces inward.
    EXPECT_NEAR(z[0] / z[1], eye[0] / eye[1], 1e-4);
    EXPECT_GT(z[1], 0);
    // The angle is about 40.3 degrees, so z[2] is near -0.647.
    EXPECT_NEAR(z[2], -std::sin(std::atan(7.3 / 8.6)), 1e-4);
    EXPECT_NEAR(z[0] * z[0] + z[1] * z[1] + z[2] * z[2], 1, 1e-4);
    int32_t lights = 0;
    for (LightNode* l = static_cast<SceneNode*>(holder)->lightChain; l; l = l->next) ++lights;
    EXPECT_EQ(lights, 4);  // the white set
    (void)nodeDeleteTree(holder);
}

TEST_F(NodesTest, SpotLightCommand) {
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    ASSERT_EQ(lightCreateInScene(kLightSpot), 0);
    auto* l = static_cast<LightNode*>(selGetCurrobj());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, kLightSpot);
    EXPECT_EQ(l->shadowMode, kShadowMemoryMap);
    // A third of pi, which is 60 degrees in radians.
    EXPECT_NEAR(l->cone, 1.0471976, 1e-6);
    // Index 11 is the z component of the light's z axis, and index 2 below is its height.
    EXPECT_NEAR(l->head.axes[11], -1, 1e-5);  // shines down
    EXPECT_NEAR(l->head.axes[2], 1, 1e-5);
    char name[32];
    (void)nodeGetName(l, name, sizeof name);
    EXPECT_STREQ(name, "SpotLight");
    // Creating the light also links it at the head of the scene's light chain.
    EXPECT_EQ(static_cast<SceneNode*>(sceneGetCurrent())->lightChain, l);
}
}  // namespace

// The views' pick lists, for the picks below.

namespace {
TEST_F(NodesTest, HyperlinkOfTheParentAndDissolvedLevels) {
    View* view = nullptr;
    ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
    ListHeader* gPickLists = view->pickLists;
    ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
    void* scene = sceneGetCurrent();
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    ASSERT_EQ(nodeAttachChild(scene, group), 0);
    Polyhedron* box = cube(1, 1, 1);
    ASSERT_EQ(nodeAttachChild(group, box), 0);
    void* anchor = nullptr;
    ASSERT_EQ(urlAnchorCreate(&anchor), 0);
    std::strcpy(static_cast<UrlAnchor*>(anchor)->url, "http://example.org/");
    // The anchor is a sibling of the box, not its child, so a hit on the box has to look for the
    // link in its parent.
    ASSERT_EQ(nodeAttachChild(group, anchor), 0);
    IRect r = {10, 10, 14, 14};
    ASSERT_EQ(pickRectAdd(box, &r, &gPickLists[0]), 0);
    char url[312], desc[200];
    const int32_t at[2] = {12, 12}, away[2] = {50, 50};
    // The flags choose how to search: 4 | 1 finds the box through the rectangle recorded above,
    // and 1 alone needs no rectangle.
    EXPECT_EQ(viewPickHyperlink(view, at, url, sizeof url, desc, 4 | 1), 0);
    EXPECT_STREQ(url, "http://example.org/");
    EXPECT_STREQ(desc, "http://example.org/");  // an empty description gives the URL
    EXPECT_EQ(viewPickHyperlink(view, at, url, sizeof url, desc, 1), 0);  // by walking the scene
    EXPECT_EQ(viewPickHyperlink(view, away, url, sizeof url, desc, 4 | 1), -1);
    // Flag 4 without 1 finds no link even on the box, and the failed call empties the URL left by
    // the earlier success.
    EXPECT_EQ(viewPickHyperlink(view, at, url, sizeof url, desc, 4), -1);
    EXPECT_STREQ(url, "");
    EXPECT_EQ(viewPickAndSelect(view, at), 1);
    // The rectangle belongs to the box, but selection climbs to the ancestor directly under the
    // scene.
    EXPECT_EQ(selGetCurrobj(), group);  // the top-level object
    (void)selSetCurrobj(nullptr, 3, 0);
    pickListClear(&gPickLists[0]);

    void* lod = nullptr;
    ASSERT_EQ(lodGroupCreate(&lod), 0);
    ASSERT_EQ(nodeAttachChild(scene, lod), 0);
    void* a = level(lod, 10);
    void* b = level(lod, 20);
    // One level starts hidden, so the check below proves that dissolving makes it visible again.
    nodeHeader(a)->flags |= kNodeLodHidden;
    lodDissolve(lod);
    // Both levels move up to the parent of the dissolved group and lose the flags that marked them
    // as its members.
    EXPECT_EQ(nodeGetParentRaw(a), scene);
    EXPECT_EQ(nodeGetParentRaw(b), scene);
    EXPECT_EQ(nodeHeader(a)->flags & (kNodeMember | kNodeLodHidden), 0u);
    EXPECT_EQ(countKind(scene, kClassGroup), 1);  // only the first group is left
    viewDestroyAll();
}
}  // namespace
