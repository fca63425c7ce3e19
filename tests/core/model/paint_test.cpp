// Material painting: face, vertex, object and paint-over steps and their
// undo and redo, with the face-material table checked after every step.
#include "core/model/paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
// The red value serves as a tag by which the tests tell materials apart. The caller deletes the
// result.
MaterialNode* coloured(uint8_t red) {
    MaterialNode* m = matNewPlain();
    m->red = red;
    return m;
}

// A face stores a slot number, and the node is looked up in the table. Painting can move or drop
// slots, so look the material up again after each step instead of keeping the pointer.
MaterialNode* faceMat(Polyhedron* p, int32_t f) {
    return static_cast<MaterialNode*>(p->materials.entries[p->faces[f]->material].material);
}

// Reads the four channel bytes from red onward as one number, which needs them to lie next to each
// other. The value depends on byte order, so compare it just with numbers built the same way.
uint32_t colourOf(const FaceCorner& c) {
    uint32_t v;
    std::memcpy(&v, &c.red, 4);
    return v;
}

// Faces name slots below the count and every use count is its face count.
void expectWhole(Polyhedron* p) {
    const FaceMaterialTable& t = p->materials;
    std::vector<uint32_t> uses(size_t(t.count), 0);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        // Checked before the number is used as an index below. A failed ASSERT leaves this helper
        // but not the test that called it.
        ASSERT_LT(p->faces[f]->material, t.count) << "face " << f;
        ++uses[p->faces[f]->material];
    }
    for (int16_t i = 0; i < t.count; ++i) {
        EXPECT_EQ(t.entries[i].useCount, uses[size_t(i)]) << "slot " << i;
        ASSERT_NE(t.entries[i].material, nullptr);
    }
}

class PaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        undoClearAll();
        cube_ = primCreateCube(1, 1, 1, 1);
        ASSERT_NE(cube_, nullptr);
        red_ = coloured(200);
    }
    // The undo list is cleared while the cube still exists. The current object is reset before the
    // cube is deleted, so the selection does not point at a freed node.
    void TearDown() override {
        undoClearAll();
        matDelete(red_);
        selSetCurrobj(nullptr, 3, 0);  // undoing a paint step makes the cube current
        nodeDeleteTree(cube_);
    }
    // Returns 1 when the face changed and 0 when it did not. The record starts zeroed, so its
    // colour pointer is null unless the call fills it, and the buffer is freed here. Undo must
    // therefore work without that buffer.
    int16_t paint(int32_t face, MaterialNode* m, int32_t flags) {
        PaintFaceRecord rec = {};
        const int16_t r = polyhPaintFace(cube_, face, m, flags, &rec);
        memFree(rec.colours);
        return r;
    }
    Polyhedron* cube_ = nullptr;
    MaterialNode* red_ = nullptr;
};
}  // namespace

TEST_F(PaintTest, OwnMaterialChangesNothingButTheFaceFlag) {
    // A clone has the same values at another address, so the paint has to recognise the material
    // by content. The result is 0 and no undo record is made, yet the face flag set below is still
    // cleared.
    MaterialNode* own = matClone(faceMat(cube_, 2));
    cube_->faces[2]->flags |= kFaceFlag04;
    EXPECT_EQ(paint(2, own, kPaintPushUndo), 0);
    EXPECT_EQ(cube_->materials.count, 1);
    EXPECT_EQ(cube_->materials.entries[0].useCount, 6u);
    EXPECT_FALSE(cube_->faces[2]->flags & kFaceFlag04);
    EXPECT_EQ(undoRecordCount(), 0);
    expectWhole(cube_);
    matDelete(own);
}

TEST_F(PaintTest, LastFaceOfASlotTakesTheSlotAlong) {
    MaterialNode* green = coloured(1);
    MaterialNode* blue = coloured(2);
    EXPECT_EQ(paint(0, red_, kPaintPushUndo), 1);   // slot 1
    EXPECT_EQ(paint(1, green, kPaintPushUndo), 1);  // slot 2
    EXPECT_EQ(paint(2, blue, kPaintPushUndo), 1);   // slot 3
    // Slot 0 keeps three faces, and slots 1, 2 and 3 have one each, which are faces 0, 1 and 2.
    ASSERT_EQ(cube_->materials.count, 4);
    expectWhole(cube_);
    // Face 0 was the only face of slot 1: the slot goes, blue moves in.
    EXPECT_EQ(paint(0, green, kPaintPushUndo), 1);
    // Green is already in slot 2, so face 0 joins it there. Slot 1 is left empty and the last
    // slot, 3, moves down into it, so face 2 changes from 3 to 1 and the material's id follows.
    EXPECT_EQ(cube_->materials.count, 3);
    EXPECT_EQ(cube_->faces[2]->material, 1);
    EXPECT_EQ(faceMat(cube_, 2)->red, 2);
    EXPECT_EQ(static_cast<MaterialNode*>(cube_->materials.entries[1].material)->id, 1);
    expectWhole(cube_);
    // Undo steps back through every paint.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(undoStep(1), 1);
    // Face 5 was not painted, so it still shows the starting material and serves as the reference
    // for the others.
    for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(faceMat(cube_, f)->red, faceMat(cube_, 5)->red);
    EXPECT_EQ(cube_->materials.count, 1);
    expectWhole(cube_);
    matDelete(green);
    matDelete(blue);
}

TEST_F(PaintTest, ShiftClearsCornerColoursAndUndoBringsThemBack) {
    PolyFace* f = cube_->faces[3];
    // Corners 0 and 2 get colours and corner 1 stays at zero, so the undo has to put back
    // different values corner by corner.
    f->corners[0].red = 10, f->corners[0].alpha = 255;
    f->corners[2].green = 20, f->corners[2].alpha = 255;
    const uint32_t c0 = colourOf(f->corners[0]), c2 = colourOf(f->corners[2]);
    // A clone is independent of the table, so it stays valid for the comparison whatever the paint
    // and undo steps do to the slots.
    MaterialNode* before = matClone(faceMat(cube_, 3));
    EXPECT_EQ(paint(3, red_, kPaintPushUndo | kPaintClearColours), 1);
    for (int16_t i = 0; i < f->count; ++i) EXPECT_EQ(colourOf(f->corners[i]), 0u);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_TRUE(matEqual(faceMat(cube_, 3), before));
    EXPECT_EQ(colourOf(f->corners[0]), c0);
    EXPECT_EQ(colourOf(f->corners[1]), 0u);
    EXPECT_EQ(colourOf(f->corners[2]), c2);
    expectWhole(cube_);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_EQ(faceMat(cube_, 3)->red, 200);
    for (int16_t i = 0; i < f->count; ++i) EXPECT_EQ(colourOf(f->corners[i]), 0u);
    expectWhole(cube_);
    matDelete(before);
}

TEST_F(PaintTest, AVertexOfFourFacesIsOneStep) {
    Polyhedron* plane = primCreatePlane(2, 2);
    ASSERT_NE(plane, nullptr);
    // The vertex that four faces share.
    std::vector<int32_t> users(plane->vertexCount, 0);
    // Counts how many face corners use each vertex. The shared vertex is then searched for, so the
    // test does not depend on how the plane numbers its vertices.
    for (int32_t f = 0; f < plane->faceCount; ++f)
        for (int16_t i = 0; i < plane->faces[f]->count; ++i) ++users[plane->faces[f]->corners[i].vertex];
    uint32_t v = 0;
    while (v < plane->vertexCount && users[v] != 4) ++v;
    // The search ends at vertexCount when no vertex has four users, and v would then be out of
    // range.
    ASSERT_LT(v, plane->vertexCount);
    const uint8_t rgba[4] = {1, 2, 3, 255};
    uint32_t colour;
    // Built through memcpy like colourOf, so the two compare equal on either byte order.
    std::memcpy(&colour, rgba, 4);
    EXPECT_EQ(polyhPaintVertex(plane, v, &colour, 1), 1);
    EXPECT_EQ(undoRecordCount(), 1);
    // Counts the corners at v that hold the wanted colour. Four means that the step reached the
    // corner in each of the four faces.
    auto count = [&](uint32_t want) {
        int32_t n = 0;
        for (int32_t f = 0; f < plane->faceCount; ++f)
            for (int16_t i = 0; i < plane->faces[f]->count; ++i) {
                const FaceCorner& c = plane->faces[f]->corners[i];
                if (c.vertex == v) n += colourOf(c) == want;
            }
        return n;
    };
    EXPECT_EQ(count(colour), 4);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(count(0), 4);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_EQ(count(colour), 4);
    // A vertex no face uses changes nothing and pushes nothing.
    EXPECT_EQ(polyhPaintVertex(plane, plane->vertexCount + 5, &colour, 1), 0);
    // The records belong to this plane and must go before it does. The clearing in TearDown would
    // come too late.
    undoClearAll();
    nodeDeleteTree(plane);
}

TEST_F(PaintTest, TreeStepsReachEveryPolyhedronButHiddenLevels) {
    Polyhedron* sub = primCreateCube(1, 1, 1, 1);
    Polyhedron* hidden = primCreateCube(1, 1, 1, 1);
    ASSERT_EQ(nodeAttachChild(cube_, sub), 0);
    ASSERT_EQ(nodeAttachChild(cube_, hidden), 0);
    // Flag 64 marks the level as hidden, and the tree steps must pass it by.
    hidden->head.flags |= 64;
    MaterialNode* plain = matClone(faceMat(cube_, 0));
    ASSERT_EQ(paintObjectTree(cube_, red_), 0);
    EXPECT_EQ(undoRecordCount(), 1);
    for (Polyhedron* p : {cube_, sub}) {
        // Painting a whole object leaves one slot for its six faces.
        EXPECT_EQ(p->materials.count, 1);
        EXPECT_EQ(faceMat(p, 4)->red, 200);
        expectWhole(p);
    }
    EXPECT_TRUE(matEqual(faceMat(hidden, 0), plain));
    // Paint over: every material equal to red, in both, one step.
    MaterialNode* blue = coloured(3);
    // The new material comes first and the one to be replaced second. The cube and its child
    // change together under one undo record, so a single step back returns both to red.
    ASSERT_EQ(paintReplaceTree(cube_, blue, red_), 0);
    EXPECT_EQ(faceMat(cube_, 1)->red, 3);
    EXPECT_EQ(faceMat(sub, 1)->red, 3);
    EXPECT_EQ(undoRecordCount(), 2);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(faceMat(cube_, 1)->red, 200);
    EXPECT_EQ(faceMat(sub, 1)->red, 200);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_TRUE(matEqual(faceMat(cube_, 1), plain));
    EXPECT_TRUE(matEqual(faceMat(sub, 1), plain));
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_EQ(faceMat(sub, 1)->red, 200);
    for (Polyhedron* p : {cube_, sub, hidden}) expectWhole(p);
    // A snapshot whose face count no longer matches is left alone.
    ASSERT_EQ(undoStep(1), 1);  // back to plain
    // Makes the child look as if it had five faces while the snapshot has six. Redo still succeeds
    // and paints the parent, and the count is put back so that later checks and the deletion see
    // the whole mesh.
    sub->faceCount -= 1;
    ASSERT_EQ(redoStep(1), 1);
    sub->faceCount += 1;
    EXPECT_TRUE(matEqual(faceMat(sub, 1), plain));
    EXPECT_EQ(faceMat(cube_, 1)->red, 200);
    matDelete(blue);
    matDelete(plain);
}
