// The 3D sound panel through the state setter on a current box, in a
// program directory without OLE32: emitters are made and stay silent.
#include <gtest/gtest.h>

#include <string>

#include "core/VRML/soundpanel.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/sound.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/stateset.h"
#include "platform/ole/ole.h"

namespace {

// Each test gets a fresh scene holding one selected cube. The tests drive the panel through
// stateSet alone, then look at the emitter node under the cube and at the stored state values.
class SoundPanelTest : public ::testing::Test {
  protected:
    void* scene = nullptr;
    Polyhedron* box = nullptr;
    void SetUp() override {
        svResetAll();
        // TearDown leaves the atom table in place, so the one from the previous test is dropped
        // here before a new one is made.
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        soundPanelRegisterStateHandlers();
        ASSERT_EQ(sceneCreate(&scene), 0);
        *sceneLiveHolder() = scene;
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(scene, box), 0);
        // The box has to be current before the panel is filled from it on the next line.
        selSetCurrobj(box, 3, 0x80);
        soundPanelFromObject();  // the panel's defaults
        stateSet(529, atomIntern("sounds/bell.wav"));
    }
    void TearDown() override {
        // The selection and the live scene holder are cleared first, so neither still points into
        // the tree when it is deleted. The box hangs under the scene and goes with it.
        selSetCurrobj(nullptr, 0, 0x80);
        *sceneLiveHolder() = nullptr;
        (void)nodeDeleteTree(scene);
        stateResetHandlers();
    }
    // Null when the box has no emitter, so tests attach one with state 528 before they dereference
    // the result.
    SoundNode* emitter() { return static_cast<SoundNode*>(nodeFindChild(box, kClassSound)); }
    int32_t emitters() {
        int32_t n = 0;
        for (void* c = nodeFindChild(box, kClassSound); c; c = nodeNextOfClass(c, kClassSound)) ++n;
        return n;
    }
};

TEST_F(SoundPanelTest, AttachAndRemoveOnce) {
    EXPECT_EQ(oleLoad(), -1);  // no OLE32 here
    stateSet(528, 1);
    ASSERT_EQ(emitters(), 1);
    SoundNode* s = emitter();
    EXPECT_STREQ(s->soundFile, "sounds/bell.wav");
    EXPECT_FLOAT_EQ(s->intensity, 1);
    EXPECT_FLOAT_EQ(s->minBack, 4);
    EXPECT_FLOAT_EQ(s->maxFront, 50);
    EXPECT_EQ(s->soundFlags & (kSoundOff | kSoundOnce), 0u);
    EXPECT_EQ(s->soundObject, nullptr);  // silent without a server
    // A second 1 finds the emitter already there and adds none; likewise a second 2 below has
    // nothing left to remove.
    stateSet(528, 1);
    EXPECT_EQ(emitters(), 1);
    stateSet(528, 2);
    EXPECT_EQ(emitters(), 0);
    stateSet(528, 2);
    EXPECT_EQ(emitters(), 0);
}

TEST_F(SoundPanelTest, SlidersSetTheEmitter) {
    stateSet(528, 1);
    stateSet(525, 50);
    EXPECT_FLOAT_EQ(emitter()->intensity, 0.5f);
    // Distances are held in tenths: 25 gives 2.5 and 1000 gives 100, while intensity is a
    // percentage, so 50 gives 0.5.
    stateSet(526, 25);
    EXPECT_FLOAT_EQ(emitter()->minFront, 2.5f);
    stateSet(527, 1000);
    EXPECT_FLOAT_EQ(emitter()->maxBack, 100);
    stateSet(529, atomIntern("C:\\media\\gong.wav"));
    soundPanelFromObject();
    EXPECT_EQ(svGet(525), 50);
    EXPECT_EQ(svGet(526), 25);
    EXPECT_EQ(svGet(527), 1000);
    // State 523 holds the bare name, without folder or extension; 529 keeps the full path.
    EXPECT_STREQ(atomGetString(svGet(523)), "gong");
    EXPECT_STREQ(atomGetString(svGet(529)), "C:\\media\\gong.wav");
}

// While the sound plays its looping cannot be switched; once playing is
// off it can.
TEST_F(SoundPanelTest, LoopingSwitchesOnlyWhileSilent) {
    stateSet(528, 1);
    // Bit 1 is playing and bit 2 is looping, so 3 means both. The node flags are the inverse:
    // kSoundOff is set when bit 1 is clear, kSoundOnce when bit 2 is clear.
    ASSERT_EQ(svGet(524), 3);
    stateSet(524, 1);  // looping off while playing
    EXPECT_EQ(svGet(524), 3);
    EXPECT_EQ(emitter()->soundFlags & kSoundOnce, 0u);
    stateSet(524, 2);  // playing off
    EXPECT_EQ(svGet(524), 2);
    EXPECT_TRUE(emitter()->soundFlags & kSoundOff);
    stateSet(524, 0);  // looping off too
    EXPECT_EQ(svGet(524), 0);
    EXPECT_TRUE(emitter()->soundFlags & kSoundOnce);
    soundPanelFromObject();
    EXPECT_EQ(svGet(524), 0);
}

TEST_F(SoundPanelTest, WithoutAnEmitterPlayBitsAreNotStored) {
    // With no emitter to carry the bits, the 0 is refused and 524 reads 3 again, the default.
    stateSet(524, 0);
    EXPECT_EQ(svGet(524), 3);
    EXPECT_EQ(svGet(525), 100);
    EXPECT_EQ(svGet(527), 500);
}

}  // namespace
