// The face-material table: find-or-add, removal with renumbering,
// compaction, copies. Every case ends with the table's invariants checked.
#include <gtest/gtest.h>

#include "core/base/mem.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
// Red is what tells one test material from another. The node belongs to the caller until
// polyhAttachMaterial takes it; the tests that pass one to polyhMaterialIndex or
// polyhSetSingleMaterial delete it themselves.
MaterialNode* coloured(uint8_t red) {
    MaterialNode* m = matNewPlain();
    m->red = red;
    return m;
}

// Faces name slots below the count; every use count is its face count;
// every slot's material is a child of the polyhedron numbered with it.
void expectWhole(Polyhedron* p) {
    // Counts the uses afresh from the faces, so a stale useCount shows even when every face names
    // a valid slot.
    const FaceMaterialTable& t = p->materials;
    std::vector<uint32_t> uses(size_t(t.count), 0);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        // Must come before the increment, which would write past the vector for a slot at or above
        // the count. A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_LT(p->faces[f]->material, t.count) << "face " << f;
        ++uses[p->faces[f]->material];
    }
    for (int16_t i = 0; i < t.count; ++i) {
        EXPECT_EQ(t.entries[i].useCount, uses[size_t(i)]) << "slot " << i;
        auto* m = static_cast<MaterialNode*>(t.entries[i].material);
        ASSERT_NE(m, nullptr) << "slot " << i;
        EXPECT_EQ(m->id, i);
        EXPECT_EQ(nodeGetParentRaw(m), p);
    }
}

// A cube (6 faces) whose faces use the slots given, one material per slot
// with red = slot.
Polyhedron* cubeWithSlots(std::initializer_list<uint16_t> slots, int16_t count) {
    // The slots are written straight into the faces, past the use counts, and may lie beyond the
    // table, so the result is not whole until polyhCompactMaterials has run. The list may hold at
    // most six slots, since f is not checked against the face count.
    Polyhedron* p = primCreateCube(1, 1, 1, 1);
    polyhClearMaterials(p);
    for (int16_t i = 0; i < count; ++i)
        EXPECT_EQ(polyhAttachMaterial(p, coloured(uint8_t(i)), uint16_t(i)), 0);
    int32_t f = 0;
    for (uint16_t s : slots) p->faces[f++]->material = s;
    return p;
}
}  // namespace

TEST(FaceMaterials, IndexFindsEqualOrAddsAClone) {
    Polyhedron* p = cubeWithSlots({0, 0, 0, 0, 0, 0}, 1);
    ASSERT_EQ(polyhCompactMaterials(p, nullptr), 0);
    MaterialNode* same = coloured(0);
    MaterialNode* other = coloured(200);
    // Cleared here so that the flag seen further down can only come from the calls in between.
    p->head.flags &= ~kNodeMaterialsChanged;
    // The third argument is added to the slot's use count: six faces from compaction plus 2 gives
    // the 8 expected next.
    EXPECT_EQ(polyhMaterialIndex(p, same, 2), 0);
    EXPECT_EQ(p->materials.entries[0].useCount, 8u);
    EXPECT_EQ(polyhMaterialIndex(p, other, 1), 1);
    EXPECT_NE(p->materials.entries[1].material, other);  // a clone is kept
    EXPECT_EQ(static_cast<MaterialNode*>(p->materials.entries[1].material)->red, 200);
    EXPECT_NE(nodeFindChild(p->materials.entries[1].material, kClassAnimScript), nullptr);
    EXPECT_TRUE(p->head.flags & kNodeMaterialsChanged);
    // The second request for the same colour matches the clone in slot 1, so no third slot
    // appears.
    EXPECT_EQ(polyhMaterialIndex(p, other, 0), 1);
    // Both are still the test's own, as the table holds only its clone.
    matDelete(same);
    matDelete(other);
    nodeDeleteTree(p);
}

TEST(FaceMaterials, RemovingASlotMovesTheLastOneIn) {
    Polyhedron* p = cubeWithSlots({0, 1, 2, 2, 1, 0}, 3);
    ASSERT_EQ(polyhCompactMaterials(p, nullptr), 0);
    auto* last = p->materials.entries[2].material;
    // Faces 1 and 4 leave slot 1 by hand, so the counts are mended by hand too: slot 0 goes from 2
    // to 4 and slot 1 from 2 to 0, which makes slot 1 free to remove.
    for (int32_t f : {1, 4}) p->faces[f]->material = 0;  // slot 1 unused now
    p->materials.entries[0].useCount += 2;
    p->materials.entries[1].useCount = 0;
    // The last slot fills the gap instead of all later ones shifting down: slot 2 becomes slot 1,
    // and faces 2 and 3, which named 2, must now name 1. The material's id has to follow, which
    // expectWhole checks.
    polyhRemoveMaterial(p, 1);
    EXPECT_EQ(p->materials.count, 2);
    EXPECT_EQ(p->materials.entries[1].material, last);
    EXPECT_EQ(p->faces[2]->material, 1);
    EXPECT_EQ(p->faces[3]->material, 1);
    expectWhole(p);
    polyhRemoveMaterial(p, 5);  // beyond the count: nothing
    EXPECT_EQ(p->materials.count, 2);
    nodeDeleteTree(p);
}

TEST(FaceMaterials, CompactionMendsAndDropsSlots) {
    // The slots go to the six faces in order, count is how many materials are attached beforehand,
    // and expectCount is the table's size after compaction.
    struct Case {
        const char* what;
        std::initializer_list<uint16_t> slots;
        int16_t count;
        int16_t expectCount;
    };
    // In the second case no face names slot 1, so three slots shrink to two and the faces of slot
    // 2 must be renumbered. In the first, all faces fall back to slot 0, which leaves slots 1 and
    // 2 unused and drops them.
    const Case cases[] = {
        {"a slot beyond the table goes to 0", {7, 7, 7, 7, 7, 7}, 3, 1},
        {"unused middle slot removed", {0, 2, 0, 2, 0, 2}, 3, 2},
        {"all used", {0, 1, 2, 0, 1, 2}, 3, 3},
        {"empty table gets one material", {0, 0, 0, 0, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = cubeWithSlots(c.slots, c.count);
        ASSERT_EQ(polyhCompactMaterials(p, nullptr), 0);
        EXPECT_EQ(p->materials.count, c.expectCount);
        expectWhole(p);
        nodeDeleteTree(p);
    }
    // Faces of slot 7 of a 3-slot table end on slot 0 with its material.
    Polyhedron* p = cubeWithSlots({7, 7, 7, 7, 7, 7}, 3);
    ASSERT_EQ(polyhCompactMaterials(p, nullptr), 0);
    // Materials were attached with red equal to their slot, so 0 means that slot 0 kept its own
    // and did not receive that of slot 1 or 2.
    EXPECT_EQ(static_cast<MaterialNode*>(p->materials.entries[0].material)->red, 0);
    for (int32_t f = 0; f < p->faceCount; ++f) EXPECT_EQ(p->faces[f]->material, 0);
    nodeDeleteTree(p);
}

TEST(FaceMaterials, MissingMaterialsAreMadeAndSingleMaterialCoversAll) {
    Polyhedron* p = cubeWithSlots({0, 1, 1, 1, 1, 1}, 1);
    // Slot 1 is used but has no material: compaction makes it one.
    p->materials.count = 2;
    p->materials.entries = static_cast<FaceMaterialEntry*>(
        memRealloc(p->materials.entries, 2 * sizeof(FaceMaterialEntry)));
    // The grown part of the array holds no defined values, so the entry is set in full before
    // compaction reads it.
    p->materials.entries[1] = {nullptr, 0};
    p->materials.capacity = 2;
    ASSERT_EQ(polyhCompactMaterials(p, nullptr), 0);
    EXPECT_EQ(p->materials.count, 2);
    expectWhole(p);
    MaterialNode* m = coloured(99);
    // Set beforehand to show that polyhSetSingleMaterial clears it.
    p->faces[0]->flags |= kFaceFlag04;
    ASSERT_EQ(polyhSetSingleMaterial(p, m), 0);
    EXPECT_EQ(p->materials.count, 1);
    EXPECT_EQ(p->materials.entries[0].useCount, 6u);
    EXPECT_FALSE(p->faces[0]->flags & kFaceFlag04);
    expectWhole(p);
    matDelete(m);
    nodeDeleteTree(p);
}

TEST(FaceMaterials, CopiesHaveTheirOwnMaterials) {
    Polyhedron* src = cubeWithSlots({0, 1, 2, 0, 1, 2}, 3);
    ASSERT_EQ(polyhCompactMaterials(src, nullptr), 0);
    Polyhedron* dst = primCreateCube(1, 1, 1, 1);
    polyhClearMaterials(dst);
    // Copying the table does not touch the faces here; they are given the source's slots first so
    // that the copied use counts fit them.
    for (int32_t f = 0; f < 6; ++f) dst->faces[f]->material = src->faces[f]->material;
    // The copy takes two steps: this one brings the slots over with null materials, and
    // polyhCopyMaterials then fills them with equal but separate nodes.
    ASSERT_EQ(polyhCopyMaterialTable(src, dst), 0);
    for (int16_t i = 0; i < dst->materials.count; ++i)
        EXPECT_EQ(dst->materials.entries[i].material, nullptr);
    ASSERT_EQ(polyhCopyMaterials(src, dst), 0);
    EXPECT_EQ(dst->materials.count, 3);
    for (int16_t i = 0; i < 3; ++i) {
        auto* a = static_cast<MaterialNode*>(src->materials.entries[i].material);
        auto* b = static_cast<MaterialNode*>(dst->materials.entries[i].material);
        EXPECT_NE(a, b);
        EXPECT_TRUE(matEqual(a, b));
    }
    expectWhole(dst);
    nodeDeleteTree(src);
    nodeDeleteTree(dst);
}

TEST(FaceMaterials, TreeInitVisitsSubObjects) {
    Polyhedron* top = primCreateCube(1, 1, 1, 1);
    // Slot 4 lies beyond the two attached, so the sub-object is broken on purpose; its count drops
    // to 1 only if the walk from the top reaches it. Once attached it is deleted along with the
    // top.
    Polyhedron* sub = cubeWithSlots({4, 4, 4, 4, 4, 4}, 2);
    ASSERT_EQ(nodeAttachChild(top, sub), 0);
    ASSERT_EQ(polyhInitMaterialsTree(top), 0);
    EXPECT_EQ(sub->materials.count, 1);
    expectWhole(sub);
    expectWhole(top);
    nodeDeleteTree(top);
}
