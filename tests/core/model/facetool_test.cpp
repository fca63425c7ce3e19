// The flip-face and delete-face tools through a real view with the Wire
// driver, headless; the drags follow scripted pointer paths.
#include "core/model/facetool.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app/display.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/core/model/viewfixture.h"

namespace {

class FaceToolTest : public WireViewTest {
  protected:
    Polyhedron* cube = nullptr;

    void SetUp() override {
        WireViewTest::SetUp();
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        viewsRedrawScene();
        selSetCurrobj(cube, 3, 0);
    }
    // The screen points of faces that a pick there finds as themselves.
    std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> pickableFaces() {
        std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> out;
        for (int32_t f = 0; f < cube->faceCount; ++f) {
            float c[3] = {0, 0, 0};
            const PolyFace* face = cube->faces[f];
            for (int16_t i = 0; i < face->count; ++i)
                for (int k = 0; k < 3; ++k) c[k] += cube->vertices[3 * face->corners[i].vertex + k] / face->count;
            const auto xy = screenOf(&cube->head.xform, c);
            int32_t hit = -1;
            void* obj = nullptr;
            if (facetoolPickFace(cube, xy.first, xy.second, 2, &hit, &obj) == 0 && hit == f)
                out.push_back({f, xy});
        }
        return out;
    }
    std::vector<uint32_t> loopOf(int32_t f) const {
        std::vector<uint32_t> v;
        for (int16_t i = 0; i < cube->faces[f]->count; ++i) v.push_back(cube->faces[f]->corners[i].vertex);
        return v;
    }
    static std::vector<uint32_t> reversed(std::vector<uint32_t> v) { return {v.rbegin(), v.rend()}; }
};

// Point editing hands Delete Face and Flip Face(s) to these tools, which
// keep their bit of the point-edit mode while they are active.
TEST_F(FaceToolTest, PointEditModesSelectTheFaceTools) {
    const struct {
        uint16_t mode;
        uint16_t tool;
    } cases[] = {{0x800, 120}, {0x1000, 157}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        peditModeCommand(c.mode, 0);
        EXPECT_EQ(mtoolGetActiveId(), c.tool);
        EXPECT_TRUE(svGet(kStatePEditMode) & c.mode);
        (void)mtoolSetActive(nullptr);
        EXPECT_FALSE(svGet(kStatePEditMode) & c.mode);
    }
}

// A drag back and forth over two faces flips each once; each flip is one
// undo record, undone and redone by flipping again; leaving the tool
// drops them.
TEST_F(FaceToolTest, DragFlipsEachFaceOncePerDrag) {
    const auto faces = pickableFaces();
    ASSERT_GE(faces.size(), 2u);
    const auto [a, pa] = faces[0];
    const auto [b, pb] = faces[1];
    const auto la = loopOf(a), lb = loopOf(b);
    ASSERT_EQ(facetoolSelectFlip(), 1);
    EXPECT_EQ(mtoolGetActiveId(), 157);
    gDragPath = {pb, pa, pb, pa, pb};
    mtoolCallMouse(mtoolGetActive(), pa.first, pa.second, 2);
    EXPECT_EQ(loopOf(a), reversed(la));
    EXPECT_EQ(loopOf(b), reversed(lb));
    EXPECT_EQ(undoRecordCount(), 2);
    EXPECT_TRUE(cube->head.flags & kNodeTopologyChanged);
    // A second drag over the same face flips it back.
    gDragPath = {};
    mtoolCallMouse(mtoolGetActive(), pa.first, pa.second, 2);
    EXPECT_EQ(loopOf(a), la);
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(loopOf(a), reversed(la));
    EXPECT_EQ(redoStep(1), 1);
    EXPECT_EQ(loopOf(a), la);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(loopOf(a), la);
    EXPECT_EQ(loopOf(b), lb);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(redoStep(1), 1);
    EXPECT_EQ(loopOf(b), reversed(lb));
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(undoStep(0), 0);
}

// A click deletes the face; undo appends it at the end of the array with
// its material back in the table; there is no redo; leaving the tool
// discards the record.
TEST_F(FaceToolTest, DeleteUndoAppendsTheFaceWithItsMaterial) {
    const auto faces = pickableFaces();
    ASSERT_FALSE(faces.empty());
    // The clicked face gets a material of its own, so that deleting it
    // empties its slot.
    MaterialNode* red = matClone(static_cast<MaterialNode*>(cube->materials.entries[0].material));
    ASSERT_NE(red, nullptr);
    red->red = 200;
    const auto [f, p] = faces[0];
    const int16_t slot = polyhMaterialIndex(cube, red, 1);
    matDelete(red);
    ASSERT_EQ(slot, 1);
    cube->materials.entries[0].useCount -= 1;
    cube->faces[f]->material = 1;
    PolyFace* const record = cube->faces[f];
    const int32_t before = cube->faceCount;
    ASSERT_EQ(facetoolSelectDelete(1), 1);
    mtoolCallMouse(mtoolGetActive(), p.first, p.second, 2);
    EXPECT_EQ(cube->faceCount, before - 1);
    EXPECT_EQ(cube->materials.count, 1);
    for (int32_t i = 0; i < cube->faceCount; ++i) EXPECT_NE(cube->faces[i], record);
    EXPECT_EQ(undoStep(1), 1);
    ASSERT_EQ(cube->faceCount, before);
    EXPECT_EQ(cube->faces[before - 1], record);
    ASSERT_EQ(cube->materials.count, 2);
    EXPECT_EQ(record->material, 1);
    EXPECT_EQ(static_cast<MaterialNode*>(cube->materials.entries[1].material)->red, 200);
    EXPECT_EQ(redoStep(0), 0);
    // Deleted again, then the tool is left: the face cannot come back.
    const auto again = pickableFaces();
    ASSERT_FALSE(again.empty());
    mtoolCallMouse(mtoolGetActive(), again[0].second.first, again[0].second.second, 2);
    EXPECT_EQ(cube->faceCount, before - 1);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(undoStep(0), 0);
}

// With a face selection the click removes every selected face, keeps the
// others in order and leaves no undo record.
TEST_F(FaceToolTest, DeleteWithAFaceSelectionRemovesTheSelectedFaces) {
    const auto faces = pickableFaces();
    ASSERT_FALSE(faces.empty());
    FaceSelection* sel = nullptr;
    ASSERT_EQ(faceSelCreate(cube, &sel), 0);
    (void)faceSelAdd(sel, 1);
    (void)faceSelAdd(sel, 4);
    std::vector<PolyFace*> kept;
    for (int32_t i = 0; i < cube->faceCount; ++i)
        if (i != 1 && i != 4) kept.push_back(cube->faces[i]);
    ASSERT_EQ(facetoolSelectDelete(1), 1);
    mtoolCallMouse(mtoolGetActive(), faces[0].second.first, faces[0].second.second, 2);
    ASSERT_EQ(cube->faceCount, static_cast<int32_t>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(cube->faces[i], kept[i]);
    EXPECT_EQ(nodeFindChild(cube, kClassFaceSelection), nullptr);
    EXPECT_EQ(undoStep(0), 0);
    EXPECT_EQ(cube->materials.entries[0].useCount, kept.size());
}

// A press that hits nothing changes nothing.
TEST_F(FaceToolTest, MissChangesNothing) {
    const int32_t before = cube->faceCount;
    ASSERT_EQ(facetoolSelectDelete(1), 1);
    mtoolCallMouse(mtoolGetActive(), 1, 1, 2);
    EXPECT_EQ(cube->faceCount, before);
    ASSERT_EQ(facetoolSelectFlip(), 1);
    mtoolCallMouse(mtoolGetActive(), 1, 1, 2);
    EXPECT_EQ(undoRecordCount(), 0);
}

}  // namespace
