// Erase and unglue on small hierarchies of cubes in a live scene, and the
// erase undo through "vxdeltmp.qob": the tree saved before the erase equals
// the tree saved after the undo, byte for byte.
#include "core/model/erase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/wirescene.h"

namespace {

bool eraseFileExists() {
    char path[1024];
    EXPECT_EQ(selEraseTempPath(path, sizeof path), 0);
    return access(path, F_OK) == 0;
}

class EraseTest : public WireSceneTest {
  protected:
    static void undoByDisk() {
        (void)svSet(kStateSettings, static_cast<uint16_t>(svGet(kStateSettings) | 64));
    }
    // The Erase command as its handler runs it.
    static uint32_t eraseCommand() {
        selPushEraseUndo();
        return selEraseCurrobj(1, 1);
    }
};

}  // namespace

TEST_F(EraseTest, EraseKeepsTheHierarchyTidy) {
    // G{A, B} and H{D}: erasing A dissolves G, B moves up and is current;
    // erasing the only member D makes H current; a top-level object leaves
    // nothing current.
    void* g = group("G", nullptr);
    void* a = cube("A", g);
    void* b = cube("B", g);
    void* h = group("H", nullptr);
    void* d = cube("D", h);
    void* e = cube("E", nullptr);
    (void)a;
    selSetCurrobj(a, 3, 0);
    EXPECT_EQ(selEraseCurrobj(1, 0), 1u);
    EXPECT_EQ(selGetCurrobj(), b);
    EXPECT_EQ(nodeGetParentRaw(b), sceneGetCurrent());
    EXPECT_EQ(members(sceneGetCurrent()), "BEH");

    selSetCurrobj(d, 3, 0);
    EXPECT_EQ(selEraseCurrobj(1, 0), 1u);
    EXPECT_EQ(selGetCurrobj(), h);
    EXPECT_EQ(members(h), "");

    selSetCurrobj(e, 3, 0);
    (void)svSet(kStateTool, 0);
    EXPECT_EQ(selEraseCurrobj(1, 1), 1u);
    EXPECT_EQ(selGetCurrobj(), nullptr);
    EXPECT_EQ(svGet(kStateTool), kToolObject);
    EXPECT_EQ(members(sceneGetCurrent()), "BH");
    EXPECT_EQ(selEraseCurrobj(1, 0), 0u);  // nothing current
}

TEST_F(EraseTest, TheNextObjectIsTheNextSiblingAndAxesGiveWayToTheirOwner) {
    void* g = group("G", nullptr);
    void* a = cube("A", g);
    void* b = cube("B", g);
    void* c = cube("C", g);
    void* d = cube("D", g);
    void* m = cube("M", g);
    nodeHeader(m)->flags |= kNodeMember;  // a glued member is never chosen
    selSetCurrobj(b, 3, 0);
    EXPECT_EQ(selEraseCurrobj(1, 0), 1u);
    EXPECT_EQ(selGetCurrobj(), c);
    selSetCurrobj(d, 3, 0);
    EXPECT_EQ(selEraseCurrobj(1, 0), 1u);
    EXPECT_EQ(selGetCurrobj(), a);  // no later sibling: the first other one
    EXPECT_EQ(members(g), "ACM");

    void* axes = nullptr;
    ASSERT_EQ(axesCreate(&axes), 0);
    ASSERT_EQ(nodeAttachChild(a, axes), 0);
    selSetCurrobj(axes, 3, 0);
    ASSERT_EQ(selGetCurrobj(), axes);
    EXPECT_EQ(selEraseCurrobj(1, 0), 1u);
    EXPECT_EQ(selGetCurrobj(), a);
    EXPECT_EQ(nodeFindChild(a, kClassAxes), nullptr);
}

TEST_F(EraseTest, APartlySelectedObjectIsRefused) {
    void* g = group("G", nullptr);
    (void)cube("A", g);
    void* b = cube("B", g);
    selSetCurrobj(g, 3, 0);
    nodeHeader(b)->flags &= ~kNodeSelected;
    ASSERT_TRUE(selIsPartial(g));
    EXPECT_EQ(selEraseCurrobj(0, 0), 0u);  // the answer only
    EXPECT_EQ(selEraseCurrobj(1, 0), 0u);  // "Feature not implemented."
    EXPECT_EQ(selGroupRemoveCurrobj(1), 0u);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(members(g), "AB");
}

TEST_F(EraseTest, UndoRestoresTheObjectUnderItsParentExactly) {
    undoByDisk();
    (void)svSet(48, 0x8);  // auto-key
    void* g = group("G", nullptr);
    (void)cube("A", g);
    (void)cube("B", g);
    void* c = cube("C", g);
    ASSERT_GE(animCreateScriptTree(c), 0);
    (void)animSetActiveTime(10, 0);
    const float step[3] = {1.5f, -2, 0.25f};
    ASSERT_GE(nodeTranslateTree(c, step, 3), 0);
    ASSERT_GE(animAutoKey(c, kFtMove), 0);
    ASSERT_FALSE(animTreeIsEmpty(c));
    const std::string before = savedBytes(g, "erasebefore.qob");

    selSetCurrobj(c, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);
    EXPECT_EQ(members(g), "AB");
    EXPECT_TRUE(eraseFileExists());
    EXPECT_EQ(undoRecordCount(), 1);
    ASSERT_EQ(undoStep(1), 1);
    void* back = selGetCurrobj();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(nameOf(back), "C");
    EXPECT_EQ(nodeGetParentRaw(back), g);
    EXPECT_FALSE(nodeHeader(back)->flags & kNodeHidden);
    EXPECT_FALSE(eraseFileExists());
    EXPECT_EQ(savedBytes(g, "eraseafter.qob"), before);
    EXPECT_EQ(redoStep(0), 0);  // once, and never redone
}

TEST_F(EraseTest, UndoAfterTheParentWentBringsTheObjectBackAtTheTop) {
    undoByDisk();
    // Dissolved by the erase itself.
    void* g = group("G", nullptr);
    void* a = cube("A", g);
    (void)cube("B", g);
    selSetCurrobj(a, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(nameOf(selGetCurrobj()), "A");
    EXPECT_EQ(nodeGetParentRaw(selGetCurrobj()), sceneGetCurrent());

    // Deleted afterwards, and a new group made in its place: the record
    // knows its parent, not only the address it had.
    void* h = group("H", nullptr);
    (void)cube("D", h);
    void* e = cube("E", h);
    (void)cube("F", h);
    selSetCurrobj(e, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);
    selSetCurrobj(nullptr, 3, 0);
    (void)nodeDeleteTree(h);
    void* fresh = group("H2", nullptr);
    (void)cube("K", fresh);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(nameOf(selGetCurrobj()), "E");
    EXPECT_EQ(nodeGetParentRaw(selGetCurrobj()), sceneGetCurrent());
    EXPECT_EQ(members(fresh), "K");
}

TEST_F(EraseTest, OnlyTheLastEraseCanBeUndoneAndWithoutTheSettingNone) {
    void* a = cube("A", nullptr);
    void* b = cube("B", nullptr);
    selSetCurrobj(a, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);  // the setting is off: no record
    EXPECT_EQ(undoRecordCount(), 0);
    EXPECT_FALSE(eraseFileExists());

    undoByDisk();
    void* c = cube("C", nullptr);
    selSetCurrobj(b, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);
    selSetCurrobj(c, 3, 0);
    EXPECT_EQ(eraseCommand(), 1u);
    EXPECT_EQ(undoRecordCount(), 1);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(members(sceneGetCurrent()), "C");
    EXPECT_EQ(undoStep(1), 0);
    // Freeing the record deletes its file.
    EXPECT_EQ(eraseCommand(), 1u);
    EXPECT_TRUE(eraseFileExists());
    undoClearAll();
    EXPECT_FALSE(eraseFileExists());
}

TEST_F(EraseTest, UngluePutsTheObjectOnTopAndTheNextOneBecomesCurrent) {
    void* g = group("G", nullptr);
    void* a = cube("A", g);
    void* b = cube("B", g);
    void* c = cube("C", g);
    void* t = cube("T", nullptr);
    selSetCurrobj(t, 3, 0);
    EXPECT_EQ(selGroupRemoveCurrobj(0), 0u);  // top-level: nothing to do
    nodeHeader(c)->flags |= kNodeMember;
    selSetCurrobj(g, 3, 0);
    *selCurrobjVariable() = c;
    EXPECT_EQ(selGroupRemoveCurrobj(0), 0u);  // a glued member: "ERROR!"
    EXPECT_EQ(selGroupRemoveCurrobj(1), 0u);
    nodeHeader(c)->flags &= ~kNodeMember;
    selSetCurrobj(a, 3, 0);
    EXPECT_EQ(selGroupRemoveCurrobj(0), 1u);
    EXPECT_EQ(members(g), "ABC");
    EXPECT_EQ(selGroupRemoveCurrobj(1), 1u);
    EXPECT_EQ(selGetCurrobj(), b);
    EXPECT_EQ(nodeGetParentRaw(a), sceneGetCurrent());
    EXPECT_EQ(members(g), "BC");
    // One of two: the group dissolves and the other member is current.
    EXPECT_EQ(selGroupRemoveCurrobj(1), 1u);
    EXPECT_EQ(selGetCurrobj(), c);
    EXPECT_EQ(members(sceneGetCurrent()), "ABCT");
}
