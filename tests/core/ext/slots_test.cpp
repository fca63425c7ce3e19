// The filter slots and the plug-in panel's commands, through the state
// setter as the panel reaches them, and the slots' animation track.
#include <cstdlib>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "plugtest.h"

namespace {

// Drives the four filter slots through stateSet and checks what comes out in the filter nodes, the
// state values, the message boxes and the animation track. Where a test only prepares a value, it
// uses svSet or writes the node's fields directly. A slot's choice is a position in the plug-in
// catalogue, counted from 1, with 0 for none, while the node keeps the plug-in's name. Slot
// numbers count from 0 and are added to the first slot's state id.
constexpr uint16_t kAutoKey = 0x8;  // state 48: key recording

class Slots : public PlugTest {
  protected:
    void SetUp() override {
        PlugTest::SetUp();
        catalogue();
        unsetenv("VLX_PLUG_CANCEL");
        setenv("VLX_PLUG_PARAM_CALLS", "0", 1);
    }
    void TearDown() override {
        unsetenv("VLX_PLUG_CANCEL");
        PlugTest::TearDown();
    }
    // The count travels in an environment variable that SetUp puts back to 0, so each test counts
    // its own dialogs and getenv finds a value.
    static int calls() { return std::atoi(std::getenv("VLX_PLUG_PARAM_CALLS")); }
    static uint16_t at(const char* name) { return uint16_t(plugCatalogueIndex(name)); }
};

TEST_F(Slots, ChoosingAPluginRunsItsDialogAndNoneEmptiesAndKeysTheSlot) {
    ASSERT_EQ(sceneGetCurrent() ? 1 : 0, 1);
    FilterNode* f = plugFilterNodeAt(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(plugFilterNodeAt(4), nullptr);
    EXPECT_EQ(plugFilterNodeIndex(f), 1);
    (void)svSet(kStateAnimOptions, kAutoKey);
    // With key recording on, this one choice opens the dialog, names the plug-in in the node and
    // sets a key.
    stateSet(kStatePlugSlot1 + 1, at("Invert"));
    EXPECT_STREQ(f->plugin, "Invert");
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(svGet(kStatePlugPending), 1);
    EXPECT_EQ(svGet(int16_t(kStatePlugSlot1 + 1)), at("Invert"));
    EXPECT_EQ(animPluginFilterKeyed(f), 1);
    // The parameters handle the plug-in made is kept for the slot.
    EXPECT_NE(plugFindLoaded("Invert")->slotParameters[1], nullptr);

    // The same entry again opens the dialog of the plug-in the node names.
    stateSet(kStatePlugSlot1 + 1, at("Invert"));
    EXPECT_EQ(calls(), 2);

    (void)svSet(kStatePlugPending, 0);
    // Pending was cleared just above, so the 1 expected below has to come from emptying the slot.
    stateSet(kStatePlugSlot1 + 1, 0);
    EXPECT_STREQ(f->plugin, "");
    EXPECT_EQ(svGet(kStatePlugPending), 1);
    AnimTrack* t = animFindTrack(f, kFtPluginFilter);
    ASSERT_NE(t, nullptr);
    AnimFrame* k = animSegFirstFrame(segFirst(t));
    ASSERT_NE(k, nullptr);
    AtomHandle name = 1;
    std::memcpy(&name, frameData(k), 2);
    EXPECT_EQ(name, 0);  // the key says "(None)"
    EXPECT_EQ(animPluginFilterKeyed(f), 0);
}

TEST_F(Slots, ACancelledDialogReportsAndLeavesTheSlotEmpty) {
    // Has to be in place before the choice, since the dialog runs inside stateSet.
    setenv("VLX_PLUG_CANCEL", "1", 1);
    stateSet(kStatePlugSlot1, at("Brighten"));
    EXPECT_STREQ(plugFilterNodeAt(0)->plugin, "");
    EXPECT_EQ(svGet(kStatePlugSlot1), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Error");
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Filter Brighten returned error -128.");
}

TEST_F(Slots, WhenAFilterIsActive) {
    FilterNode* f = plugFilterNodeAt(2);
    ASSERT_NE(slot(2, "Invert"), nullptr);
    EXPECT_EQ(plugAnyFilterActive(), 1);
    (void)svSet(kStateSettings, 0);
    EXPECT_EQ(plugAnyFilterActive(), 0);
    (void)svSet(kStateSettings, kStatePlugUse);
    stateSet(kStatePlugArea1 + 2, 4);
    EXPECT_EQ(f->area, 4);
    EXPECT_EQ(plugAnyFilterActive(), 0);
    stateSet(kStatePlugArea1 + 2, 1);
    f->plugin[0] = 0;
    EXPECT_EQ(plugAnyFilterActive(), 0);
}

TEST_F(Slots, SettingsAndColoursReachTheNode) {
    FilterNode* f = plugFilterNodeAt(3);
    stateSet(kStatePlugPasses1 + 3, 5);
    EXPECT_EQ(f->passes, 5);
    // A red component keeps the HSV triple in step, and the node gets it.
    int16_t fore, back;
    plugSlotStateVars(3, &fore, &back);
    EXPECT_EQ(fore, 377);
    EXPECT_EQ(back, 384);
    stateSet(uint16_t(fore), 200);
    EXPECT_EQ(f->fore[0], 200);
    // The id in fore is that colour's red; back + 2 = 386 is the back colour's third component,
    // and back - 1 = 383 belongs to its HSV triple.
    stateSet(uint16_t(back + 2), 90);
    EXPECT_EQ(f->back[2], 90);
    EXPECT_NE(svGet(int16_t(back - 1)), 0);  // the back colour's HSV value follows
    // The toggle only flips its low bit.
    const int16_t toggle = int16_t(kStatePlugToggle1 + 3);
    stateSet(uint16_t(toggle), 1);
    EXPECT_EQ(svGet(toggle), 1);
    // 3 has its low bit set and so stores 1; a setter that kept the whole value would leave 3
    // here.
    stateSet(uint16_t(toggle), 3);
    EXPECT_EQ(svGet(toggle), 1);
    stateSet(uint16_t(toggle), 0);
    EXPECT_EQ(svGet(toggle), 0);
}

TEST_F(Slots, MaskKindsThatNeedAnObject) {
    FilterNode* f = plugFilterNodeAt(0);
    // No current object: plain masking, the object field greyed.
    stateSet(kStatePlugMaskKind1, 8);
    // Kind 8 was asked for, but without a current object both the state and the node fall back to
    // 1.
    EXPECT_EQ(svGet(kStatePlugMaskKind1), 1);
    EXPECT_EQ(f->maskKind, 1);
    EXPECT_NE(svGetDisabled(kStatePlugMaskObject1), 0);
    stateSet(kStatePlugMaskKind1, 4);
    EXPECT_EQ(f->maskKind, 4);
    EXPECT_EQ(svGet(kStatePlugMaskObject1), 0);
}

TEST_F(Slots, AnObjectMaskNamesTheCurrentObjectsTopGroup) {
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    ASSERT_EQ(nodeSetName(group, "Robot", 0), 0);
    ASSERT_EQ(nodeAttachChild(sceneGetCurrent(), group), 0);
    Polyhedron* arm = nullptr;
    ASSERT_EQ(polyhCreate(&arm), 0);
    ASSERT_EQ(nodeAttachChild(group, arm), 0);
    // The current object is the arm inside the group, yet the mask takes the name of the group
    // that hangs directly in the scene.
    selSetCurrobj(arm, 3, 0);
    stateSet(kStatePlugMaskKind1 + 2, 8);
    EXPECT_EQ(svGet(int16_t(kStatePlugMaskKind1 + 2)), 8);
    EXPECT_STREQ(atomGetString(svGet(int16_t(kStatePlugMaskObject1 + 2))), "Robot");
    EXPECT_EQ(svGetDisabled(int16_t(kStatePlugMaskObject1 + 2)), 0);
    EXPECT_STREQ(plugFilterNodeAt(2)->maskObject, "Robot");
    EXPECT_EQ(plugFilterNodeAt(2)->maskKind, 8);
    // A name longer than 29 characters is matched as the node keeps it.
    ASSERT_EQ(nodeSetName(group, "A Group Whose Name Runs Past Twenty-Nine", 0), 0);
    // 29 characters and the closing zero fill the 30 bytes. If the sync compared the group's full
    // name, it would find no match and drop the kind to 1.
    std::memcpy(plugFilterNodeAt(2)->maskObject, "A Group Whose Name Runs Past ", 30);
    plugSyncFilterState();
    EXPECT_EQ(plugFilterNodeAt(2)->maskKind, 8);
    // Cleared while arm still exists, as TearDown deletes the scene with it.
    selSetCurrobj(nullptr, 3, 0);
}

TEST_F(Slots, AnotherFolderEmptiesTheSelectionsAndCataloguesTheNewFolder) {
    stateSet(kStatePlugSlot1, at("Brighten"));
    ASSERT_STREQ(plugFilterNodeAt(0)->plugin, "Brighten");
    ASSERT_EQ(plugCatalogueCount(), 12);
    // Queued first, because the file dialog opens and takes its answer within the stateSet below.
    headlessQueueFileDialogAnswer((std::string(VLX_BINARY_DIR) + "/tests/plugins-dialog/invertdialog.8bf").c_str(), 1);
    stateSet(kStatePlugNewFolder, 1);
    EXPECT_EQ(plugCatalogueCount(), 1);
    EXPECT_EQ(plugCatalogueIndex("Invert Dialog"), 1);
    EXPECT_EQ(plugFindLoaded("Brighten"), nullptr);
    for (int i = 0; i < kPlugSlots; ++i) EXPECT_EQ(svGet(int16_t(kStatePlugSlot1 + i)), 0) << i;
    EXPECT_STREQ(plugFilterNodeAt(0)->plugin, "");
}

TEST_F(Slots, SyncBringsSelectionsAndMasksInLineWithTheScene) {
    FilterNode* f = plugFilterNodeAt(0);
    std::snprintf(f->plugin, sizeof f->plugin, "%s", "Box Blur");
    f->maskKind = 2;
    std::snprintf(f->maskObject, sizeof f->maskObject, "%s", "Gone");
    FilterNode* g = plugFilterNodeAt(1);
    std::snprintf(g->plugin, sizeof g->plugin, "%s", "Not Here");
    plugSyncFilterState();
    EXPECT_EQ(svGet(kStatePlugSlot1), at("Box Blur"));
    // -1 marks a name the catalogue lacks, as distinct from 0 for an empty slot; the cast turns
    // the stored 65535 back into it.
    EXPECT_EQ(int16_t(svGet(int16_t(kStatePlugSlot1 + 1))), -1);
    EXPECT_EQ(f->maskKind, 1);
    EXPECT_STREQ(f->maskObject, "");
    EXPECT_EQ(svGet(kStatePlugMaskKind1), 1);
    EXPECT_EQ(svGet(kStatePlugPending), 1);
}

TEST_F(Slots, KeysOfTwoPluginsSwitchAndColoursBlendOnlyBetweenKeysOfOne) {
    FilterNode* f = plugFilterNodeAt(0);
    AnimTrack* t = animFindTrack(f, kFtPluginFilter);
    ASSERT_NE(t, nullptr);
    // A key records the node's current fields, so they are written before it is set.
    auto key = [&](float time, const char* plugin, uint8_t red) {
        std::snprintf(f->plugin, sizeof f->plugin, "%s", plugin);
        f->fore[0] = red;
        ASSERT_EQ(animTrackSetKey(t, f, time), 0);
    };
    key(0, "Invert", 0);
    key(10, "Invert", 200);
    key(20, "Box Blur", 100);
    // Halfway between the keys at 0 and 10 the red is 0 + 200 * 5 / 10 = 100.
    ASSERT_EQ(animTrackApply(t, f, 5), 0);
    EXPECT_STREQ(f->plugin, "Invert");
    EXPECT_EQ(f->fore[0], 100);
    EXPECT_EQ(svGet(kStatePlugSlot1), at("Invert"));
    // A blend would give 150 here; since the key at 20 names Box Blur, the one at 10 holds until
    // then.
    ASSERT_EQ(animTrackApply(t, f, 15), 0);
    EXPECT_STREQ(f->plugin, "Invert");
    EXPECT_EQ(f->fore[0], 200);  // the next key names another plug-in
    ASSERT_EQ(animTrackApply(t, f, 20), 0);
    EXPECT_STREQ(f->plugin, "Box Blur");
    // A key whose plug-in cannot be found switches the filter off.
    key(30, "Not Here", 0);
    // Makes sure the name is not empty beforehand, so only applying the key can clear it.
    f->plugin[0] = 'x';
    ASSERT_EQ(animTrackApply(t, f, 31), 0);
    EXPECT_STREQ(f->plugin, "");
    // Keyed plug-ins are never unloaded while the key exists.
    std::snprintf(f->plugin, sizeof f->plugin, "%s", "Box Blur");
    EXPECT_EQ(animPluginFilterKeyed(f), 1);
    EXPECT_EQ(plugNameInUse("Brighten"), 1);
}

}  // namespace
