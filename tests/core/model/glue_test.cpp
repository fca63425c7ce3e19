// Gluing in a live scene: the four modes on small hierarchies, the switch
// values a new level of detail gets from its face count, the physics
// attributes of two hierarchies becoming one, and the glue tool picking in
// a Wire view.
#include "core/model/glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/sim/phys.h"
#include "tests/core/model/wirescene.h"

namespace {

constexpr uint16_t kClassPhysicalAttr = 47;

int32_t countOf(void* root, uint16_t cls) {
    int32_t n = nodeGetClassId(root) == cls ? 1 : 0;
    for (void* c = nodeFirstSubobject(root); c; c = nodeNextSubobject(c)) n += countOf(c, cls);
    return n;
}

class GlueTest : public WireSceneTest {
  protected:
    // A polyhedron of that many triangles over three vertices.
    void* faces(const char* name, int32_t count) {
        Polyhedron* p = nullptr;
        EXPECT_EQ(polyhCreate(&p), 0);
        p->vertices = static_cast<float*>(memCalloc(9 * sizeof(float)));
        p->vertices[3] = 1, p->vertices[7] = 1;
        p->vertexCount = 3;
        p->faces = static_cast<PolyFace**>(memCalloc(count * sizeof(PolyFace*)));
        for (int32_t i = 0; i < count; ++i) {
            PolyFace* f = faceNewEmpty(3);
            for (uint32_t k = 0; k < 3; ++k) f->corners[k].vertex = k;
            p->faces[p->faceCount++] = f;
        }
        return named(p, name, nullptr);
    }
    static float level(void* n) {
        return *static_cast<float*>(nodeGetAspect(n, kAspectLodSwitch));
    }
};

}  // namespace

TEST_F(GlueTest, SiblingChildAndOneLevel) {
    // As sibling: a current group takes the picked object in; a current
    // non-group is wrapped in a new group with its axes.
    void* g = group("G");
    void* a = cube("A", g);
    void* x = cube("X");
    selSetCurrobj(g, 3, 0);
    selGlueAsSibling(x);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(members(g), "AX");
    selGlueAsSibling(a);  // same hierarchy: nothing
    EXPECT_EQ(members(g), "AX");

    void* b = cube("B");
    nodeHeader(b)->axes[0] = 3;
    void* y = cube("Y");
    selSetCurrobj(b, 3, 0);
    selGlueAsSibling(y);
    void* wrap = selGetCurrobj();
    ASSERT_NE(wrap, b);
    EXPECT_EQ(nodeGetClassId(wrap), kClassGroup);
    EXPECT_EQ(members(wrap), "BY");
    EXPECT_EQ(nodeHeader(wrap)->axes[0], 3);
    EXPECT_EQ(nodeGetParentRaw(wrap), sceneGetCurrent());

    // As child: a new group even for a current group.
    void* z = cube("Z");
    selSetCurrobj(g, 3, 0);
    selGlueAsChild(z);
    void* outer = selGetCurrobj();
    ASSERT_NE(outer, g);
    EXPECT_EQ(members(outer), "GZ");
    EXPECT_EQ(members(g), "AX");

    // To one level: the picked group's members join and it goes; a picked
    // non-group is glued as a sibling.
    void* h = group("H");
    (void)cube("P", h);
    (void)cube("Q", h);
    selGlueOneLevel(h);
    EXPECT_EQ(selGetCurrobj(), outer);
    EXPECT_EQ(members(outer), "GPQZ");
    EXPECT_EQ(members(sceneGetCurrent()).find('H'), std::string::npos);
    void* w = cube("W");
    selGlueOneLevel(w);
    EXPECT_EQ(members(outer), "GPQWZ");
}

TEST_F(GlueTest, LevelsOfDetailTakeTheirValueFromTheirFaceCount) {
    // A new group: the object with more faces (the picked one on a tie) is
    // the finer level, 10; the other 20.
    void* c = faces("C", 500);
    void* n = faces("N", 500);
    nodeHeader(n)->axes[0] = 4;
    selSetCurrobj(c, 3, 0);
    lodGlueLevel(n);
    void* lod = selGetCurrobj();
    ASSERT_NE(lod, c);
    ASSERT_TRUE(nodeGetClassId(lod) == kClassGroup &&
                (static_cast<GroupNode*>(lod)->groupFlags & kGroupLod));
    EXPECT_EQ(level(n), 10.0f);
    EXPECT_EQ(level(c), 20.0f);
    EXPECT_TRUE(nodeHeader(n)->flags & kNodeMember);
    EXPECT_TRUE(nodeHeader(c)->flags & kNodeMember);
    EXPECT_EQ(nodeHeader(n)->axes[0], nodeHeader(c)->axes[0]);  // moved onto C
    EXPECT_TRUE(static_cast<GroupNode*>(lod)->groupFlags & kGroupCentreComputed);
    EXPECT_EQ(nodeGetParentRaw(lod), sceneGetCurrent());

    // Levels 20 (100 faces) and 10 (800 faces): a new level lands between
    // the first coarser one and the next finer, or doubles the coarsest.
    const struct {
        int32_t faces;
        float value;
    } cases[] = {{300, 15.0f}, {900, 5.0f}, {50, 40.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.faces);
        void* g = nullptr;
        ASSERT_EQ(lodGroupCreate(&g), 0);
        (void)named(g, "L", nullptr);
        void* coarse = faces("K", 100);
        void* fine = faces("F", 800);
        *static_cast<float*>(nodeGetAspect(coarse, kAspectLodSwitch)) = 20;
        *static_cast<float*>(nodeGetAspect(fine, kAspectLodSwitch)) = 10;
        ASSERT_EQ(lodAddLevel(g, fine), 0);
        ASSERT_EQ(lodAddLevel(g, coarse), 0);
        void* added = faces("T", k.faces);
        selSetCurrobj(g, 3, 0);
        lodGlueLevel(added);
        EXPECT_EQ(level(added), k.value);
        EXPECT_EQ(nodeGetParentRaw(added), g);
        EXPECT_EQ(selGetCurrobj(), g);
    }
}

TEST_F(GlueTest, OnePhysicsAttributeRemainsUnderTheRoot) {
    using Glue = void (*)(void*);
    const Glue modes[] = {selGlueAsSibling, selGlueAsChild, lodGlueLevel};
    for (Glue glue : modes) {
        void* a = faces("A", 4);
        void* b = faces("B", 8);
        void* pa = nullptr;
        void* pb = nullptr;
        ASSERT_EQ(physAnimCreate(&pa), 0);
        ASSERT_EQ(physAnimCreate(&pb), 0);
        ASSERT_EQ(nodeAttachChild(a, pa), 0);
        ASSERT_EQ(nodeAttachChild(b, pb), 0);
        selSetCurrobj(a, 3, 0);
        glue(b);
        void* root = nodeGetRoot(selGetCurrobj());
        EXPECT_EQ(countOf(root, kClassPhysicalAttr), 1);
        EXPECT_EQ(nodeGetParentRaw(nodeFindChild(root, kClassPhysicalAttr)), root);
        selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteTree(root);
    }
}

TEST_F(GlueTest, TheToolPicksInTheMainViewAndClearsTheHistory) {
    void* a = cube("A");
    void* b = cube("B");
    nodeHeader(b)->xform.m[3] = 4;
    viewsRedrawScene();
    selSetCurrobj(a, 3, 0);
    ASSERT_EQ(glueSelectTool(0), 1u);
    ASSERT_EQ(glueSelectTool(1), 1u);
    EXPECT_EQ(mtoolGetActiveId(), 0x72);
    (void)svSet(kStateGroupCommands, 1);
    (void)undoPush(a, [](UndoRecord*, int32_t, void*) -> int32_t { return 0; }, nullptr, 0);
    ASSERT_EQ(undoRecordCount(), 1);

    const float empty[3] = {0, 6, 0}, onB[3] = {4.9f, 0.9f, 1};
    int32_t xy[2];
    screenOf(empty, xy);
    EXPECT_EQ(glueToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 1);
    EXPECT_EQ(selGetCurrobj(), a);  // nothing picked, nothing glued
    EXPECT_EQ(undoRecordCount(), 1);
    screenOf(onB, xy);
    EXPECT_EQ(glueToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 1);
    void* wrap = selGetCurrobj();
    EXPECT_EQ(members(wrap), "AB");
    EXPECT_EQ(undoRecordCount(), 0);
    EXPECT_EQ(mtoolGetActiveId(), 0x72);  // the tool stays

    EXPECT_EQ(glueToolEvent(mtoolGetActive(), kToolDeactivate, 0, 0, 0), 1);
    EXPECT_EQ(svGet(kStateGroupCommands) & 0x37, 0);
    selSetCurrobj(nullptr, 3, 0);
    EXPECT_EQ(glueSelectTool(1), 0u);  // nothing current to glue to
}
