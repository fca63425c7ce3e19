// The Boolean tool through a real view with the Wire driver: choosing and
// ending the tool, picks that do nothing, the flat path through contours,
// Keep Drill, the precision, and the undo through the files on disk.
#include "core/model/booltool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app/display.h"
#include "core/base/io/privtemp.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/model/wirescene.h"

namespace {

// Counts direct children of the scene, so polyhedra inside a group are left out.
// GroupsNonSolidMembersAndEmptyResults adds group members to this number itself.
int32_t topCount() {
    int32_t n = 0;
    for (void* c = nodeFirstSubobject(sceneGetCurrent()); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassPolyhedron) ++n;
    return n;
}

// The corners run up, right, down and back, clockwise seen from +z. That direction matters:
// contourListToPolyh builds nothing from a list that holds counter-clockwise loops alone.
Polyhedron* flatSquare(float x, float y, float s) {
    Contour* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    const float pts[4][2] = {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
    ContourPoint* tail = nullptr;
    for (auto& p : pts) {
        auto* q = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        q->x = p[0], q->y = p[1];
        (tail ? tail->next : c->first) = q;
        tail = q;
    }
    // The loop above leaves the last next at the null that memCalloc put there; this link turns
    // the chain into a ring. The conversion below takes the list over, so nothing is freed here.
    tail->next = c->first;
    Polyhedron* out = nullptr;
    EXPECT_EQ(contourListToPolyh(&out, &c, nullptr, nullptr), 0);
    return out;
}

class BoolToolTest : public WireSceneTest {
  protected:
    // Plain pointers, used by the tests only up to the click. Afterwards the operands may be gone,
    // so results are looked up through the scene.
    Polyhedron* first = nullptr;
    Polyhedron* second = nullptr;

    void SetUp() override {
        WireSceneTest::SetUp();
        (void)svSet(124, 50);
    }
    // Two objects in the scene, the first current, drawn once.
    void place(Polyhedron* a, Polyhedron* b) {
        // The ASSERTs below return from place alone. A failed insert therefore marks the test as
        // failed, but the calling test still runs on.
        first = a, second = b;
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), a, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), b, 1), 0);
        // The current object is the first operand of the Boolean; the click later picks the
        // second. It is set before the redraw, so the view is drawn with the selection in place.
        selSetCurrobj(a, 3, 0);
        viewsRedrawScene();
    }
    // Projects a point of the scene to a pixel and hands it straight to the active tool, so a tool
    // must have been chosen first. The result is 0 when the pick does nothing. A 1 means the pick
    // was taken, not that the Boolean ran: answering No to the question about an open member also
    // gives 1.
    int32_t clickAt(float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t xy[2];
        screenOf(p, xy);
        return boolToolMouse(mtoolGetActive(), xy[0], xy[1], 0);
    }
};

}  // namespace

TEST_F(BoolToolTest, ChoosingEndingAndPicksThatDoNothing) {
    place(primCreateCube(1, 2, 2, 2), primCreateCube(1, 2, 2, 2));
    // m[3], m[7] and m[11] are the x, y and z shifts. Cubes two wide and 3 apart leave a gap, so
    // each can be picked by itself. The matrix is changed after place has drawn, hence the second
    // redraw.
    second->head.xform.m[3] = 3;
    viewsRedrawScene();
    boolSelectOperation(4);
    EXPECT_EQ(mtoolGetActiveId(), kToolBoolean);
    EXPECT_EQ(svGet(kStateBooleanOp), 4);
    // Empty space: nothing, the tool stays.
    EXPECT_EQ(clickAt(0, 5, 0), 0);
    EXPECT_EQ(mtoolGetActiveId(), kToolBoolean);
    // The current object itself is no second operand.
    EXPECT_EQ(clickAt(-0.9f, -0.9f, 1), 0);
    EXPECT_EQ(topCount(), 2);
    // The same button again ends the tool: back to the object tool.
    (void)svSet(kStateTool, 0);
    // The tool state was cleared to 0 just before, so the 0x8000 checked below must have been
    // written by this call.
    boolSelectOperation(4);
    EXPECT_EQ(svGet(kStateTool), 0x8000);
}

TEST_F(BoolToolTest, FlatObjectsCombineThroughContoursWithoutUndo) {
    // The squares cover -1 to 1 and 0 to 2 on both axes, 4 each, and share 1. Operation 1 joins
    // them: 4 + 4 - 1 = 7. Operation 2 keeps the shared 1, and 4 subtracts: 4 - 1 = 3.
    const struct {
        uint16_t op;
        double area;
    } cases[] = {{1, 7}, {2, 1}, {4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        place(flatSquare(-1, -1, 2), flatSquare(0, 0, 2));
        boolSelectOperation(c.op);
        // The first square ends at 1, so 1.7 lies in the second square alone and the pick cannot
        // land on the current object.
        EXPECT_EQ(clickAt(1.7f, 1.7f, 0), 1);
        EXPECT_EQ(undoRecordCount(), 0);
        ASSERT_EQ(topCount(), 1);
        Polyhedron* r = nullptr;
        // The result is found by class, not through first, since the Boolean may have put a new
        // object in its place. The count of 1 checked above makes the match unique.
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
            if (nodeGetClassId(o) == kClassPolyhedron) r = static_cast<Polyhedron*>(o);
        ASSERT_NE(r, nullptr);
        Contour* back = contoursFromTree(r);
        double area = 0;
        for (Contour* k = back; k; k = k->next) {
            const ContourPoint* p = k->first;
            do {
                // Half the cross product of each edge, with the sign turned so that clockwise
                // outlines add and counter-clockwise holes subtract. The square from -1 to 1 gives
                // -2 for each of its four edges, so the area is 8 / 2 = 4.
                area -= (double(p->x) * p->next->y - double(p->next->x) * p->y) / 2;
                p = p->next;
            } while (p != k->first);
        }
        contourListFree(back);
        EXPECT_NEAR(area, c.area, 1e-5);
        EXPECT_EQ(svGet(kStateTool), 0x8000);
        (void)svSet(kStateTool, 0);
        // The selection lets go of the result before it is deleted. Each round must leave the
        // scene without polyhedra, or the next count of 1 would fail.
        selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteTree(r);
    }
}

TEST_F(BoolToolTest, KeepDrillAndPrecision) {
    // With options 3 the second operand outlives operations 4 and 1, giving two objects. Operation
    // 2 leaves just its result. The undo test uses options 1 and ends with one object after
    // operation 4, so it is the bit of value 2 that keeps the drill.
    const struct {
        uint16_t op;
        int32_t objects;  // in the scene after the Boolean
    } cases[] = {{4, 2}, {1, 2}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        (void)svSet(kStateBooleanOptions, 3);
        (void)svSet(124, 50);
        // A value far from the expected one, so the check after the click proves that the tool set
        // the precision itself: 50 in state 124 becomes 0.0005.
        BoolPrecision = 1;
        place(primCreateCube(1, 2, 2, 2), primCreateCube(1, 2, 2, 2));
        // Shifts of 1, 1 and 0.5 between cubes of side 2 give an overlap of 1 by 1 by 1.5 in which
        // no two faces share a plane.
        second->head.xform.m[3] = 1;
        second->head.xform.m[7] = 1;
        second->head.xform.m[11] = 0.5f;
        viewsRedrawScene();
        boolSelectOperation(c.op);
        EXPECT_EQ(clickAt(1.9f, 1.9f, 1), 1);
        EXPECT_FLOAT_EQ(BoolPrecision, 0.0005f);
        EXPECT_EQ(topCount(), c.objects);
        EXPECT_EQ(boolKeptDrill() != nullptr, c.op != 2);
        selSetCurrobj(nullptr, 3, 0);
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o;) {
            // The next sibling is read before the delete, because the node that holds the link is
            // gone afterwards.
            void* n = nodeNextSubobject(o);
            if (nodeGetClassId(o) == kClassPolyhedron) (void)nodeDeleteTree(o);
            o = n;
        }
    }
}

TEST_F(BoolToolTest, UndoThroughDiskBringsBothOperandsBackByteForByte) {
    (void)svSet(kStateSettings, static_cast<uint16_t>(svGet(kStateSettings) | 64));
    (void)svSet(kStateBooleanOptions, 1);
    place(primCreateCube(1, 2, 2, 2), primCreateCube(1, 2, 2, 2));
    second->head.xform.m[3] = 1;
    second->head.xform.m[7] = 1;
    second->head.xform.m[11] = 0.5f;
    // Made current the way the program makes an object current when it
    // enters the scene.
    selSetCurrobj(first, 3, 0x180);
    viewsRedrawScene();
    // Both operands are saved before the click, while they still exist. The strings are what the
    // restored objects are measured against.
    const std::string a = savedBytes(first, "before1.qob"), b = savedBytes(second, "before2.qob");
    boolSelectOperation(4);
    ASSERT_EQ(clickAt(1.9f, 1.9f, 1), 1);
    ASSERT_EQ(topCount(), 1);
    ASSERT_EQ(undoRecordCount(), 1);
    // One record covers the whole Boolean: a single step has to bring back the first operand and
    // the drill together.
    ASSERT_EQ(undoStep(1), 1);
    ASSERT_EQ(topCount(), 2);
    // The restored first operand is expected to be current again, so it is compared with a. The
    // other polyhedron is found by elimination and compared with b.
    void* cur = selGetCurrobj();
    ASSERT_NE(cur, nullptr);
    void* other = nullptr;
    for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
        if (o != cur && nodeGetClassId(o) == kClassPolyhedron) other = o;
    EXPECT_EQ(savedBytes(cur, "after1.qob"), a);
    EXPECT_EQ(savedBytes(other, "after2.qob"), b);
}

namespace {
// The reply that answerYesNo gives, 1 for Yes and 0 for No. Each case sets it, and sets gQuestions
// back to 0, before its click.
int32_t gAnswer = 1;
int32_t gQuestions = 0;
int32_t answerYesNo(uint32_t, uint32_t) {
    ++gQuestions;
    return gAnswer;
}
// Takes the place of the information box, so the test does not wait for somebody to close one.
int32_t noInfo(uint32_t, uint32_t) {
    return 0;
}
}  // namespace

// A group as first operand becomes one polyhedron; a non-solid member is
// deleted on Yes, and No stops the Boolean; an empty result erases the
// first operand.
TEST_F(BoolToolTest, GroupsNonSolidMembersAndEmptyResults) {
    // A copy of the current services with two entries replaced, so all others work as before. The
    // copy lives on the stack, and the defaults are installed again at the end of the test, before
    // it goes out of scope.
    ShellServices s = *shellCurrent();
    s.msgBoxYesNo = answerYesNo;
    s.msgBoxInfo = noInfo;
    shellInstall(&s);
    // A polyhedra value of -1 marks the case in which nothing may change: the count is then not
    // compared, and both operands are looked for instead.
    const struct {
        const char* name;
        int32_t answer;
        bool openMember;
        uint16_t op;
        float drillX;
        int32_t polyhedra, questions;
    } cases[] = {
        {"group of two cubes minus a cube", 1, false, 4, 1, 1, 0},
        {"open member deleted on Yes", 1, true, 4, 1, 1, 1},
        {"open member kept on No: the Boolean stops", 0, true, 4, 1, -1, 1},
        {"disjoint intersection erases the first operand", 1, false, 2, 3.5f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gAnswer = c.answer;
        gQuestions = 0;
        void* group = nullptr;
        ASSERT_EQ(groupCreateInline(&group), 0);
        Polyhedron* m1 = primCreateCube(1, 2, 2, 2);
        Polyhedron* m2 = primCreateCube(1, 2, 2, 2);
        // The members are two wide and 1.5 apart in x, so they overlap by 0.5 and have to be
        // merged into one solid.
        m2->head.xform.m[3] = -1.5f;
        m2->head.xform.m[11] = 0.25f;
        // The count is lowered first, so the index names the last face and the face is out of the
        // array's range once freed. The missing face makes this member an open shell.
        if (c.openMember) faceFree(&m2->faces[--m2->faceCount]);
        ASSERT_EQ(nodeAttachChild(group, m1), 0);
        ASSERT_EQ(nodeAttachChild(group, m2), 0);
        Polyhedron* drill = primCreateCube(1, 2, 2, 2);
        // At 1 the drill cuts into the first member. At 3.5 it lies clear of that two wide cube,
        // and the other member is further away still, so the intersection is empty.
        drill->head.xform.m[3] = c.drillX;
        drill->head.xform.m[7] = 1;
        drill->head.xform.m[11] = 0.5f;
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), group, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), drill, 1), 0);
        selSetCurrobj(group, 3, 0);
        viewsRedrawScene();
        boolSelectOperation(c.op);
        EXPECT_EQ(clickAt(c.drillX + 0.9f, 1.9f, 1.5f), 1);
        EXPECT_EQ(gQuestions, c.questions);
        if (c.polyhedra < 0) {
            // Both operands stay in the scene.
            bool groupThere = false, drillThere = false;
            // Addresses are compared, so the very same objects must still be there; rebuilt copies
            // would not pass.
            for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
                groupThere |= o == group, drillThere |= o == drill;
            EXPECT_TRUE(groupThere);
            EXPECT_TRUE(drillThere);
        }
        int32_t polyhedra = topCount();
        // Members of a group are added to the top level count, so a result left inside the group
        // is counted as well. An erased first operand gives 0 in total.
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o))
            if (nodeGetClassId(o) == kClassGroup) {
                for (void* m = nodeFirstSubobject(o); m; m = nodeNextSubobject(m)) ++polyhedra;
            }
        if (c.polyhedra >= 0) {
            EXPECT_EQ(polyhedra, c.polyhedra);
        }
        selSetCurrobj(nullptr, 3, 0);
        // Groups are deleted here along with polyhedra, since in the No case the group is still in
        // the scene. As the nodes go, the next one is read beforehand.
        for (void* o = nodeFirstSubobject(sceneGetCurrent()); o;) {
            void* n = nodeNextSubobject(o);
            if (nodeGetClassId(o) == kClassPolyhedron || nodeGetClassId(o) == kClassGroup)
                (void)nodeDeleteTree(o);
            o = n;
        }
    }
    shellInstall(shellDefaults());
}
