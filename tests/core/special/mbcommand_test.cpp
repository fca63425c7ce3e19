// The metaball commands, panels and the volume tool, run through the state
// setter in a live scene of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/base/treewalk.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelive.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "tests/core/special/mbfixture.h"

namespace {

// Each test gets a live scene of its own with the state handlers registered, so writing a command
// bit with stateSet runs the command as a button would. The tests then read the result back
// through the current selection, the group above it and the state variables.
class MetaballCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sceneCreate(sceneLiveHolder()), 0);
        mbRegisterStateHandlers();
        (void)svSet(kStateMetaballsRefresh, 4);
        (void)svSet(kStateMetaballsRenderRes, 20);
        (void)svSet(kStateMetaballsResolution, 20);
        (void)svSet(kStateMetaballsOffset, 32);
    }
    void TearDown() override {
        // The selection goes first, then the tools, then the scene, because the first two may
        // still point at nodes that go away with the scene.
        selSetCurrobj(nullptr, 0, 0x80);
        mtoolRemoveAll();
        void** holder = sceneLiveHolder();
        sceneLetLiveGo(holder, 0);
    }
    static Polyhedron* current() { return static_cast<Polyhedron*>(selGetCurrobj()); }
    // Looked up from the current object on each call, so the answer changes with the selection.
    // Tests that select something else or convert the group keep the pointer beforehand.
    static MetaballGroup* group() { return static_cast<MetaballGroup*>(mbFindGroup(selGetCurrobj())); }
};

TEST_F(MetaballCommands, AddingPlacesBesideTheCurrentPrimitive) {
    for (bool offset : {true, false}) {
        SCOPED_TRACE(offset);
        (void)svSet(kStateMetaballsOffset, offset ? 32 : 0);
        stateSet(kStateMetaballCommands, 128);  // a sphere, in a new group
        Polyhedron* sphere = current();
        ASSERT_EQ(nodeGetClassId(sphere), kClassPolyhedron);
        ASSERT_NE(group(), nullptr);
        EXPECT_EQ(sphere->second, 2.0f);
        // A scale other than 1 shows that the gap follows the reference: 2.05 * 1.5 = 3.075 along
        // x with bit 32 set, and 0 without it.
        sphere->head.xform.m[0] = 1.5f;  // x scale of the reference
        stateSet(kStateMetaballCommands, 1024);  // a cube beside it
        Polyhedron* cube = current();
        ASSERT_NE(cube, sphere);
        EXPECT_EQ(mbKindOf(cube), kMbCube);
        EXPECT_EQ(mbFindGroup(cube), mbFindGroup(sphere));
        EXPECT_NEAR(cube->head.xform.m[3] - sphere->head.xform.m[3], offset ? 2.05f * 1.5f : 0.0f,
                    1e-4);
        // Elements 3 and 7 of the transform are the x and y translation; the new primitive is
        // shifted along x and keeps the reference's y.
        EXPECT_EQ(cube->head.xform.m[7], sphere->head.xform.m[7]);
        EXPECT_EQ(svGet(kStateBlobModes), 1);
        // On move the surface is made at the navigation resolution.
        EXPECT_EQ(group()->cachedResolution, 20);
        ASSERT_NE(mbOutput(group()), nullptr);
        // With nothing selected, the next pass starts a new group instead of adding to this one.
        selSetCurrobj(nullptr, 0, 0x80);
    }
}

TEST_F(MetaballCommands, OnDemandAddsWithoutASurface) {
    (void)svSet(kStateMetaballsRefresh, 1);
    stateSet(kStateMetaballCommands, 256);
    ASSERT_NE(group(), nullptr);
    EXPECT_EQ(mbKindOf(current()), kMbRoundedCylinder);
    EXPECT_EQ(mbOutput(group()), nullptr);
    // Zero here means that no surface has been made yet.
    EXPECT_EQ(group()->cachedResolution, 0);
}

TEST_F(MetaballCommands, SignButtons) {
    stateSet(kStateMetaballCommands, 128);
    Polyhedron* p = current();
    const struct {
        uint16_t press;  // the bit pressed in 645
        float volume;
        // Bits 1 and 2 act as a pair of which one stays set. Pressing 1 again hands the setter a
        // value with both clear, yet bit 1 is shown again and the volume stays -2; pressing 2 then
        // hands over both, and only 2 remains.
        uint16_t shown;  // 645 afterwards, without bit 32
    } steps[] = {{1, -2.0f, 1}, {1, -2.0f, 1}, {2, 2.0f, 2}, {2, 2.0f, 2}};
    for (const auto& s : steps) {
        const uint16_t old = svGet(kStateMetaballsOffset);
        stateSet(kStateMetaballsOffset, uint16_t(old ^ s.press));  // the button toggles its bit
        EXPECT_EQ(p->second, s.volume);
        EXPECT_EQ(svGet(kStateMetaballsOffset) & 3, s.shown);
        EXPECT_TRUE(svGet(kStateMetaballsOffset) & 32);
    }
    // Bit 32 toggles.
    stateSet(kStateMetaballsOffset, uint16_t(svGet(kStateMetaballsOffset) ^ 32));
    EXPECT_FALSE(svGet(kStateMetaballsOffset) & 32);
}

TEST_F(MetaballCommands, SelectingTheMetaballAndBack) {
    stateSet(kStateMetaballCommands, 128);
    Polyhedron* prim = current();
    // Kept now, since command 2 makes the group itself the current object.
    void* g = group();
    stateSet(kStateMetaballCommands, 2);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(static_cast<MetaballGroup*>(g)->rememberedPrimitive, prim);
    Polyhedron* out = mbOutput(g);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->head.flags & kNodeClassFlag40);
    // While the metaball is selected the flag is on the primitives' group and off the surface;
    // command 4 takes it off the primitives again.
    EXPECT_TRUE(nodeHeader(mbPrimitiveGroup(g))->flags & kNodeClassFlag40);
    stateSet(kStateMetaballCommands, 4);
    EXPECT_EQ(selGetCurrobj(), prim);
    EXPECT_FALSE(nodeHeader(mbPrimitiveGroup(g))->flags & kNodeClassFlag40);
}

TEST_F(MetaballCommands, ConversionAsksAndKeepsTheRenderResolution) {
    MbBoxWatch boxes;
    stateSet(kStateMetaballCommands, 128);
    stateSet(kStateMetaballCommands, 128);
    void* g = group();
    // Answering 0 makes the command return 0 and leaves the group in place. The box is shown on
    // both calls, hence the two entries expected at the end.
    MbBoxWatch::answer = 0;
    EXPECT_EQ(mbCommand(8), 0);
    EXPECT_EQ(group(), g);
    MbBoxWatch::answer = 1;
    (void)svSet(kStateMetaballsResolution, 30);
    EXPECT_EQ(mbCommand(8), 1);
    EXPECT_EQ(svGet(kStateMetaballsResolution), 30);
    Polyhedron* p = current();
    ASSERT_EQ(nodeGetClassId(p), kClassPolyhedron);
    EXPECT_EQ(mbFindGroup(p), nullptr);
    char name[32];
    (void)nodeGetName(p, name, sizeof name);
    EXPECT_STREQ(name, "MBconv");
    EXPECT_GT(p->faceCount, 100);
    EXPECT_EQ(MbBoxWatch::shown, (std::vector<uint32_t>{5152, 5152}));
}

// A layout whose surface at resolution 20 is no closed manifold and at 25
// is one: the conversion tries once more 5 finer, and leaves 556 as it was.
TEST_F(MetaballCommands, ConversionRetriesFinerWhenTheSurfaceIsNotClosed) {
    MbBoxWatch boxes;
    const MbLayout layout = {"capsule and sphere",
                             {{kMbRoundedCylinder, -0.913575f, -0.045207f, -1.135355f, 2.0f},
                              {kMbSphere, 1.304039f, -1.240423f, -0.567060f, 2.0f}}};
    // Checks the premise first: this layout must fail to close at 20 and close at 25, or the
    // conversion below would not exercise the retry.
    for (const auto& [res, closed] : {std::pair{20, false}, std::pair{25, true}}) {
        SCOPED_TRACE(res);
        MbScene probe;
        probe.build(layout);
        (void)svSet(kStateMetaballsResolution, uint16_t(res));
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(probe.group, &out, kMbModeFull), 1);
        // Dropping the mesh makes meshBuild start again from the faces; its negative result is
        // what tells an unclosed surface.
        meshFree(static_cast<Polyhedron*>(out));
        EXPECT_EQ(meshBuild(out, 0) >= 0, closed);
    }
    MbScene s;
    s.build(layout);
    ASSERT_GE(sceneAddObject(s.group, kAddSelect), 0);
    selSetCurrobj(s.group, kWalkAll, 0);
    (void)svSet(kStateMetaballsResolution, 20);
    MbBoxWatch::answer = 1;
    Polyhedron* p = mbConvertToPolyhedron(nullptr);
    s.group = nullptr;  // the conversion deleted it
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(svGet(kStateMetaballsResolution), 20);
    meshFree(p);
    EXPECT_GE(meshBuild(p, 0), 0) << "the converted surface is closed";
}

TEST_F(MetaballCommands, VolumeTool) {
    stateSet(kStateMetaballCommands, 128);
    Polyhedron* a = current();
    a->second = -0.0f;
    stateSet(kStateMetaballCommands, 2048);
    Polyhedron* b = current();
    // Adding the second primitive made it current, so the first is selected again before the tool
    // starts on it.
    selSetCurrobj(a, 3, 0);
    ASSERT_EQ(mbVolumeToolToggle(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), 142);
    EXPECT_EQ(a->second, 2.0f);  // -0 becomes 2
    auto* glyph = static_cast<MetaballPrimitive*>(nodeFindChild(a, kClassMetaballGlyph));
    ASSERT_NE(glyph, nullptr);
    // The glyph's scale is the volume times the primitive's own x scale, which is how a resized
    // glyph can be turned back into a volume.
    EXPECT_NEAR(glyph->head.xform.m[0], 2.0f * a->head.xform.m[0], 1e-5);
    // The glyph shrunk below 1.25 commits 1.25; the sign is kept.
    a->second = -2.0f;
    glyph->head.xform.m[0] = 0.5f;
    // Moving the selection is what commits the glyph: 0.5 is raised to 1.25 and takes the minus
    // sign of the old volume, giving -1.25. The glyph then leaves the first primitive and one
    // appears under the second.
    selSetCurrobj(b, 3, 0);
    EXPECT_EQ(a->second, -1.25f);
    EXPECT_EQ(nodeFindChild(a, kClassMetaballGlyph), nullptr);
    EXPECT_NE(nodeFindChild(b, kClassMetaballGlyph), nullptr);
    // The group itself leaves the tool at once.
    selSetCurrobj(mbFindGroup(b), 3, 0);
    EXPECT_NE(mtoolGetActiveId(), 142);
    EXPECT_EQ(nodeFindChild(b, kClassMetaballGlyph), nullptr);
    // With the group selected there is no primitive to work on, so the toggle answers 0.
    EXPECT_EQ(mbVolumeToolToggle(1), 0);
}

}  // namespace
