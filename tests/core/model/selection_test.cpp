// The current object, the selection walk, the predicates and the four
// hierarchy commands on a small scene: S holds G (children A, B and the
// glued member M) and C. The views and the tool are recording doubles, and
// an extension module in slot 1 reports the selection callback of the
// controls update, so the tests see in which order they are told.
#include "core/model/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "core/ext/ext.h"
#include "platform/win32/win32.h"
#include "tests/core/base/testnodes.h"

namespace {
// Runs the selection functions on a small scene and checks node flags, return values and the order
// of notifications. Class callbacks, a view driver, a modeling tool and a module hook all append
// text to gLog, so one vector holds the sequence across four separate receivers. The fixture wires
// them up before each test and clears the log last, which lets a test compare the whole vector.
// Calls that pass 0x80 to selSetCurrobj set up a state without redrawing the views.
std::vector<std::string> gLog;
std::string nameOf(void* n) {
    // The buffer starts zeroed because the result of nodeGetName is ignored; if no name is
    // written, the node logs as an empty string.
    char b[32] = {};
    if (!n) return "-";
    (void)nodeGetName(n, b, sizeof b);
    return b;
}

// The controls are a recording double; the views are one view whose
// driver records the redraws it is sent.
void recordControls(const char* what) {
    // The name is read when the callback runs, so the entry shows which object was already current
    // at that moment.
    if (std::string(what) == "selection") gLog.push_back("controls cur " + nameOf(selGetCurrobj()));
}
void recordCommand(DriverInstance*, int32_t code, void* request) {
    auto* r = static_cast<ViewRedrawRequest*>(request);
    char b[96];
    // A pick list or selection command counts only with a request and RedrawActive only without
    // one; other combinations leave no entry.
    if (code == RedrawPickLists && r) {
        // objectB is the previous object and objectA the new one, so going from C to G logs "C>G".
        // The mask drops bit 0x100 and everything above bit 15: flags of 0x2100 would be logged as
        // 2000.
        std::snprintf(b, sizeof b, "delta %s>%s %x cur %s", nameOf(r->objectB).c_str(),
                      nameOf(r->objectA).c_str(), r->flags & 0xFEFF,
                      nameOf(selGetCurrobj()).c_str());
        gLog.push_back(b);
    } else if (code == RedrawSelection && r) {
        gLog.push_back("change " + nameOf(r->objectA));
    } else if (code == RedrawActive && !r) {
        gLog.push_back("erase");
    }
}
int32_t runNothing(DriverInstance*) {
    return 0;
}
void closeNothing(DriverInstance*) {}

int32_t notifySlot(void* obj, int32_t on) {
    // The trailing digit tells the two calls of a change apart: 0 comes before the current object
    // is replaced, 1 at the very end.
    gLog.push_back("notify " + nameOf(obj) + (on ? " 1" : " 0"));
    return 0;
}
int32_t toolEvent(ModelingTool*, int32_t msg, int32_t, int32_t, intptr_t) {
    // Other tool messages are left out, so the exact comparisons of the log do not depend on them.
    if (msg == kToolNoCurrent || msg == kToolCurrentChanged)
        gLog.push_back("tool " + std::to_string(msg));
    return 0;
}
const ModelingToolDesc kTool = {900, nullptr, toolEvent, 0};

class SelectionTest : public ::testing::Test {
  protected:
    TestNode *s, *g, *a, *b, *m, *c;
    View* view = nullptr;
    DriverInstance driver;
    void SetUp() override {
        svResetAll();
        // Class 44 is not part of the basic scene, but a test adds such a node later, and it
        // should log like the others.
        for (uint16_t id : {4, 8, 10, 44}) testNodeClass(id)->notifySelect = notifySlot;
        s = testNodeNew(10, "S");
        s->head.flags |= kNodeSceneBoundary;
        g = add(s, 8, "G");
        a = add(g, 4, "A");
        b = add(g, 4, "B");
        m = add(g, 4, "M");
        m->head.flags |= kNodeMember;
        c = add(s, 4, "C");
        *sceneLiveHolder() = s;
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        // Starting from a value-initialised record keeps the slots that are not set below from
        // holding indeterminate values.
        driver = DriverInstance{};
        driver.slots.selectCommand = recordCommand;
        driver.slots.runCommand = runNothing;
        driver.slots.close = closeNothing;
        view->driver = &driver;
        ASSERT_EQ(mtoolActivate(&kTool), 0);
        // The module's selection callback stands for the controls.
        ASSERT_EQ(extSlotLoad(1, VLX_MOD_DIR "/plain.vlx", 0, 0), 1);
        // vlxTestHook is itself a function pointer variable inside the module, so its exported
        // address is a pointer to a function pointer. Writing through it makes the module call
        // recordControls; this is done before the slot is activated.
        auto** hook = reinterpret_cast<void (**)(const char*)>(
            GetProcAddress(static_cast<HMODULE>(extButtonModule(597, 0x100)), "vlxTestHook"));
        ASSERT_NE(hook, nullptr);
        *hook = recordControls;
        ASSERT_NE(extSlotActivate(1), 0);
        // Whatever the setup logged is dropped, so a test sees only its own messages.
        gLog.clear();
    }
    void TearDown() override {
        extUnloadAll();
        // The current object is cleared while the scene still exists, and the views go while
        // driver, a fixture member they point to, is alive. The scene tree is deleted last, once
        // the live holder no longer refers to it.
        selSetCurrobj(nullptr, 0, 0x80);
        mtoolRemoveAll();
        viewDestroyAll();
        *sceneLiveHolder() = nullptr;
        nodeDeleteTree(s);
    }
    static TestNode* add(void* parent, uint16_t cls, const char* name) {
        TestNode* n = testNodeNew(cls, name);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(nodeAttachChild(parent, n), 0);
        return n;
    }
    // Gives one digit per node in the order passed, so "11100" for {g, a, b, m, c} means that G, A
    // and B carry the selected flag while M and C do not.
    static std::string selected(std::initializer_list<TestNode*> nodes) {
        std::string out;
        for (TestNode* n : nodes) out += (n->head.flags & kNodeSelected) ? '1' : '0';
        return out;
    }
    // 48 is 0x30, the bits 0x10 and 0x20. The tests expect neither to be left on a node once a
    // selection command has returned.
    static bool anyMarks(void* root) { return nodeTreeAnyFlag(root, 48) != 0; }
};

TEST_F(SelectionTest, SelectingAHierarchyAndThenPartOfIt) {
    selSetCurrobj(g, 3, 0);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(selected({g, a, b, m, c}), "11100");
    EXPECT_TRUE(selIsSelected(m));  // a member counts with its group
    EXPECT_FALSE(selIsPartial(g));
    EXPECT_EQ(selDrawMode, 1);

    // Picking a child takes the flag away from G and B and leaves it on A alone, which is what
    // makes G partly selected and moves selDrawMode from 1 to 2.
    selSetCurrobj(a, 3, 0);
    EXPECT_EQ(selGetCurrobj(), a);
    EXPECT_EQ(selected({g, a, b, m, c}), "01000");
    EXPECT_TRUE(selIsPartial(g));
    EXPECT_TRUE(selIsSubpart(a));
    EXPECT_TRUE(selIsLeaf(a));
    EXPECT_FALSE(selIsLeaf(g));
    EXPECT_EQ(selDrawMode, 2);
    EXPECT_FALSE(anyMarks(s));
    // The views saw the same hierarchy, now partly selected, old whole.
    ASSERT_FALSE(gLog.empty());
    // Other entries may surround the delta, so it is searched for by prefix; sawDelta makes the
    // test fail if none was logged at all.
    bool sawDelta = false;
    for (const std::string& e : gLog)
        if (e.rfind("delta G>G", 0) == 0) {
            sawDelta = true;
            EXPECT_EQ(e, "delta G>G c00 cur G");  // 0x400 | 0x800, the root shown current
        }
    EXPECT_TRUE(sawDelta);
}

TEST_F(SelectionTest, EveryoneIsToldInOrder) {
    selSetCurrobj(c, 3, 0);
    gLog.clear();
    selSetCurrobj(g, 3, 0);
    // Both the old and the new node hear 0 before the switch, with tool message 3 between them.
    // The view entry already names G as current, so the current object changes before the views
    // and controls are told. Tool message 4 and the notification with 1 close the sequence.
    const std::vector<std::string> want = {
        "notify C 0",     "tool 3", "notify G 0", "delta C>G 2000 cur G",
        "controls cur G", "tool 4", "notify G 1"};
    EXPECT_EQ(gLog, want);
    EXPECT_EQ(selected({g, a, b, c}), "1110");
}

TEST_F(SelectionTest, SameNodeAgainChangesNothingButStillTells) {
    selSetCurrobj(a, 3, 0);
    gLog.clear();
    selSetCurrobj(a, 3, 0);
    // Old and new node are the same, so A hears 0 once and not twice. No view or controls entry
    // appears, because nothing they show has changed.
    const std::vector<std::string> want = {"notify A 0", "tool 3", "tool 4", "notify A 1"};
    EXPECT_EQ(gLog, want);
    EXPECT_EQ(selGetCurrobj(), a);
    EXPECT_EQ(selDrawMode, 2);
    // 0x100 redraws although nothing changed.
    gLog.clear();
    selSetCurrobj(a, 3, 0x100);
    bool redrew = false;
    for (const std::string& e : gLog) redrew |= e.rfind("delta", 0) == 0;
    EXPECT_TRUE(redrew);
    EXPECT_FALSE(anyMarks(s));
}

TEST_F(SelectionTest, NothingCurrentWithAFullRedraw) {
    selSetCurrobj(g, 3, 0);
    gLog.clear();
    selSetCurrobj(nullptr, 0, 1);
    EXPECT_EQ(selGetCurrobj(), nullptr);
    EXPECT_EQ(selDrawMode, 1);
    // "erase" is RedrawActive sent without a request. With no new object there is neither tool
    // message 4 nor a notification with 1.
    const std::vector<std::string> want = {"notify G 0", "tool 3", "erase", "controls cur -"};
    EXPECT_EQ(gLog, want);
}

TEST_F(SelectionTest, NoRedrawFlagSkipsTheViews) {
    selSetCurrobj(g, 3, 0x80);
    EXPECT_EQ(selGetCurrobj(), g);
    // rfind with position 0 can match only at the start of the string, so it returns 0 exactly for
    // entries that begin with "delta".
    for (const std::string& e : gLog) EXPECT_NE(e.rfind("delta", 0), 0u) << e;
}

TEST_F(SelectionTest, MaskModeSelectsNodesCarryingAFlag) {
    b->head.flags |= 0x100;
    a->head.flags |= kNodeSelected;
    // The top bit turns the call into a question. In both forms 0x80000000 means that flags differ
    // from the wanted state and 0 that they already match. Here A is selected but lacks 0x100
    // while B has it, so the answer is a change from "010" to "001".
    EXPECT_EQ(selSelectSubtree(g, 0x80000000u | 0x100), 0x80000000u);  // asking changes nothing
    EXPECT_EQ(selected({g, a, b}), "010");
    EXPECT_EQ(selSelectSubtree(g, 0x100), 0x80000000u);
    EXPECT_EQ(selected({g, a, b, c}), "0010");
    EXPECT_EQ(selSelectSubtree(g, 0x100), 0u);  // already so
    // Mask 1 takes the whole hierarchy and ignores flag 0x100, yet the member M still stays out.
    EXPECT_EQ(selSelectSubtree(g, 1), 0x80000000u);
    EXPECT_EQ(selected({g, a, b, m}), "1110");
}

TEST_F(SelectionTest, NavigationTable) {
    const struct {
        const char* what;
        TestNode* start;
        // The argument is 0 to ask whether the command could act and 1 to carry it out; both forms
        // return 1 for yes and 0 for no.
        int32_t (*cmd)(int32_t);
        TestNode* expect;  // null: refused, current unchanged
    } kCases[] = {
        {"next skips the member and wraps", b, selNext, a},
        {"next from A", a, selNext, b},
        {"prev from B", b, selPrev, a},
        {"prev from A wraps past the member", a, selPrev, b},
        {"next at top level", c, selNext, g},
        {"prev at top level", g, selPrev, c},
        {"up from a child takes the parent", a, selUp, g},
        {"up from a whole top-level object", g, selUp, nullptr},
        {"down takes the first sub-object", g, selDown, a},
        {"down from a leaf", a, selDown, nullptr},
    };
    for (const auto& k : kCases) {
        // All rows share the same assertions, so the trace is what names the failing row.
        SCOPED_TRACE(k.what);
        selSetCurrobj(k.start, 3, 0x80);
        EXPECT_EQ(k.cmd(0), k.expect ? 1 : 0);
        EXPECT_EQ(selGetCurrobj(), k.start);  // asking changes nothing
        EXPECT_EQ(k.cmd(1), k.expect ? 1 : 0);
        EXPECT_EQ(selGetCurrobj(), k.expect ? k.expect : k.start);
        EXPECT_FALSE(anyMarks(s));
    }
    selSetCurrobj(nullptr, 0, 0x80);
    // Each command returns 0 or 1, so a sum of 0 shows that all four refuse when nothing is
    // current.
    EXPECT_EQ(selUp(1) + selDown(1) + selNext(1) + selPrev(1), 0);
}

TEST_F(SelectionTest, UpSelectsAPartlySelectedObjectWhole) {
    selSetCurrobj(g, 3, 0x80);
    b->head.flags &= ~kNodeSelected;
    ASSERT_TRUE(selIsPartial(g));
    // G is a top-level object and would be refused if it were selected whole, as in the navigation
    // table. Because B is missing, up stays on G and completes its selection.
    EXPECT_EQ(selUp(0), 1);
    EXPECT_EQ(selUp(1), 1);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(selected({g, a, b}), "111");
}

TEST_F(SelectionTest, OnlyChildAndMembersAreNeverTargets) {
    TestNode* lod = add(s, 8, "L");
    TestNode* level = add(lod, 4, "L1");
    level->head.flags |= kNodeMember;
    // O is the one ordinary child beside a member, so next and prev find no other target and
    // refuse; they do not wrap round to O itself.
    TestNode* only = add(lod, 4, "O");
    selSetCurrobj(only, 3, 0x80);
    EXPECT_EQ(selNext(1), 0);
    EXPECT_EQ(selPrev(1), 0);
    EXPECT_EQ(selGetCurrobj(), only);
    selSetCurrobj(lod, 3, 0x80);
    // L has been made current first, so the node deleted here is no longer the current object.
    // Only the member L1 remains under L.
    nodeDeleteTree(only);
    EXPECT_EQ(selDown(0), 0);  // a level of detail is never made current
}

TEST_F(SelectionTest, PolyhedronInAMetaballGroupIsRefused) {
    TestNode* mb = add(s, 44, "MB");
    TestNode* p = add(mb, 4, "P");
    selSetCurrobj(c, 3, 0x80);
    // The test reads no result from this call, so the refusal shows only in C staying current and
    // P staying unflagged.
    selSetCurrobj(p, 3, 0);
    EXPECT_EQ(selGetCurrobj(), c);
    EXPECT_FALSE(p->head.flags & kNodeSelected);
}

TEST_F(SelectionTest, PartlySelectedObjectIsNotReplaced) {
    selSetCurrobj(a, 3, 0x80);  // G partly selected
    // Walk flags of 0 make G current without flagging its nodes; setting the flag on A by hand
    // then gives a current object that is only partly selected.
    selSetCurrobj(g, 0, 0x80);  // G current, nothing selected
    a->head.flags |= kNodeSelected;
    // Earlier tests may have left message boxes in the list, so the count taken here is also the
    // index of the next one.
    size_t boxes = headlessMessageBoxCount();
    TestNode* fresh = testNodeNew(4, "N");
    EXPECT_EQ(selReplaceCurrobj(fresh, 0), -4);
    ASSERT_EQ(headlessMessageBoxCount(), boxes + 1);
    EXPECT_EQ(headlessMessageBoxAt(boxes)->text, "Can't substitute partial objects!");
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(nodeGetParentRaw(g), s);
    // The refused replacement was not taken over, so the test still has to delete it.
    nodeDeleteTree(fresh);
}

// The view marks the current object with a marker node under it; the
// selection neither counts it as a child nor changes its flags.
TEST_F(SelectionTest, MarkersStayOutOfTheSelection) {
    selSetCurrobj(a, 3, 0);
    void* marker = nodeFindChild(a, 36);
    ASSERT_NE(marker, nullptr);
    // Under the mask 0x33 just the selected and member flags may remain, so the other bits of that
    // mask must be clear on the marker.
    EXPECT_EQ(nodeHeader(marker)->flags & 0x33, kNodeSelected | kNodeMember);
    EXPECT_TRUE(selIsLeaf(a));
    EXPECT_FALSE(selIsPartial(a));
    EXPECT_EQ(selDown(1), 0);
    EXPECT_EQ(selGetCurrobj(), a);
    selSetCurrobj(g, 3, 0);
    EXPECT_EQ(nodeFindChild(a, 36), nullptr);  // it moved with the current object
    marker = nodeFindChild(g, 36);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(nodeHeader(marker)->flags & 0x33, kNodeSelected | kNodeMember);
    EXPECT_EQ(selDown(1), 1);
    EXPECT_EQ(selGetCurrobj(), a);
}

TEST_F(SelectionTest, PredicatesOnNull) {
    EXPECT_FALSE(selIsSelected(nullptr));
    EXPECT_FALSE(selIsPartial(nullptr));
    EXPECT_FALSE(selIsLeaf(nullptr));
    EXPECT_FALSE(selIsInScene(nullptr));
    EXPECT_EQ(selFindMetaballMember(a), nullptr);
}
}  // namespace
