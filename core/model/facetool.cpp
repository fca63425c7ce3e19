// The flip-face and delete-face tools and their undo records.
#include "core/model/facetool.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/objcmd.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"

namespace {

// Two mouse tools edit faces of the current object's tree in the main view, one reversing and one
// removing them. A press goes through pickWithSelect to a checked face index, drops the meshes,
// and then changes the face array. Flipping runs one step for the press and one per drag movement,
// while deleting takes either the picked face or the selected ones. Single edits push a record
// whose handler, further down, applies it again or gives the face back. Edge lists are rebuilt
// after faces go or return, and a flip only marks the derived data stale.
constexpr uint16_t kToolFlip = 157;
constexpr uint16_t kToolDelete = 120;
constexpr uint16_t kBitFlip = 0x1000;
constexpr uint16_t kBitDelete = 0x800;
constexpr int32_t kCursorFaceTool = 12;
constexpr int32_t kCursorArrow = 0;

// Lives in the tool's data block and is zeroed after each press, so the next drag starts with a
// null list and zero capacity. The tool owns the flipped array.
struct FlipToolData {
    void* object;  // the object being edited
    int32_t face;  // the face picked last
    void* picked;  // its polyhedron
    int32_t* flipped;
    int32_t flippedCount, flippedCapacity;
    int32_t x, y;  // the pointer, added up over the drag
};

struct DeleteToolData {
    void* object;
    void* picked;
    int32_t face;
};

// The face is known by index only, so the handler checks it against the current face count before
// use.
struct FlipUndo {
    Polyhedron* poly;
    int32_t face;
};

// Owns the face until undo hands it back, and owns the material copy until the record is freed.
// The polyhedron is only referred to.
struct DeleteUndo {
    Polyhedron* poly;
    PolyFace* face;
    MaterialNode* material;
};

// Changes one bit and keeps the others: 0x0801 with 0x1000 switched on becomes 0x1801.
void toolBit(uint16_t bit, bool on) {
    const uint16_t v = svGet(kStatePEditMode);
    (void)svSet(kStatePEditMode, static_cast<uint16_t>(on ? v | bit : v & ~bit));
}

// The edge strips stay as they are; the rest of the derived data is stale.
void facetoolMarkChanged(Polyhedron* p) {
    p->head.flags |= kNodeTopologyChanged;
    p->head.flags &= ~kNodeAdjacencyValid;
    fileMarkSceneChanged(1);
    viewsRedrawCurrent();
}

// For changes to the set of faces: the edges are built anew from the array, so the array and its
// count must be final before this call.
void facetoolRebuild(Polyhedron* p) {
    polyhBuildEdges(p);
    facetoolMarkChanged(p);
}

// The face pick of both tools: the current object first; on a miss the
// object under the pointer is selected and picked.
bool pickWithSelect(int32_t x, int32_t y, uint32_t flags, int32_t* face, void** object) {
    void* cur = selGetCurrobj();
    if (!cur) return false;
    if (facetoolPickFace(cur, x, y, flags, face, object) >= 0) return true;
    View* v = viewMain();
    const int32_t point[2] = {x, y};
    if (!v) return false;
    (void)viewPickAndSelect(v, point);
    // The selection may have changed, so the current object is read again, and face and object
    // come from this second pick.
    cur = selGetCurrobj();
    return cur && facetoolPickFace(cur, x, y, flags, face, object) >= 0;
}

// Keeps a pointer that rests on a face, or comes back to it, from flipping it back within the same
// drag.
bool alreadyFlipped(const FlipToolData* d, int32_t face) {
    for (int32_t i = 0; i < d->flippedCount; ++i)
        if (d->flipped[i] == face) return true;
    return false;
}

void remember(FlipToolData* d, int32_t face) {
    if (d->flippedCount == d->flippedCapacity) {
        // Capacity runs 16, 32, 64, so the 17th face causes the second allocation.
        const int32_t cap = d->flippedCapacity ? d->flippedCapacity * 2 : 16;
        void* grown = memRealloc(d->flipped, static_cast<size_t>(cap) * sizeof(int32_t));
        if (!grown) return;  // the face may be flipped again in this drag
        d->flipped = static_cast<int32_t*>(grown);
        d->flippedCapacity = cap;
    }
    d->flipped[d->flippedCount++] = face;
}

// Picks only within the object fixed at the press, so a drag does not spread to other objects.
// Each flip pushes its own record, so undo works face by face. The flip stays even when no record
// could be stored.
void facetoolFlipStep(FlipToolData* d, uint32_t flags) {
    int32_t face = -1;
    void* obj = nullptr;
    if (facetoolPickFace(d->object, d->x, d->y, flags, &face, &obj) < 0) return;
    if (alreadyFlipped(d, face)) return;
    auto* p = static_cast<Polyhedron*>(obj);
    d->face = face;
    d->picked = obj;
    polyhFlipFace(p->faces[face]);
    facetoolMarkChanged(p);
    const FlipUndo u = {p, face};
    (void)undoPush(p, facetoolFlipUndo, &u, sizeof u);
    remember(d, face);
}

// Movements arrive as differences: a press at (100, 80) followed by (3, 0) and (2, -1) picks at
// (105, 79).
int32_t flipDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<FlipToolData*>(context);
    d->x += dx;
    d->y += dy;
    facetoolFlipStep(d, keys);
    return 0;
}

void facetoolDeleteAt(Polyhedron* p, int32_t face) {
    (void)facetoolDeleteFace(p, face);
}

// Tree walk callback; nodes that are not meshes are passed over with 0. It touches faces and
// materials only, so edges and change flags are left to the caller.
int32_t facetoolDeleteSelectedStep(void* node, void*) {
    if (!polyhIsMesh(node)) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    // Each pass detaches and deletes the selection node it has used, which is what ends the loop.
    while (auto* sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection))) {
        // The kept faces move to the front in their order; the removed ones
        // give back their material uses once the array is whole again.
        PolyFace** gone = static_cast<PolyFace**>(
            memAlloc(static_cast<size_t>(p->faceCount > 0 ? p->faceCount : 1) * sizeof(PolyFace*)));
        // Nothing has been moved yet for this selection, so the face array is still intact on this
        // return.
        if (!gone) return -1;
        int32_t kept = 0, removed = 0;
        for (int32_t f = 0; f < p->faceCount; ++f) {
            // Faces beyond the selection's own count, or without a flag array, are kept. With 5
            // faces and flags 0 1 0 1, faces 0, 2 and 4 move to places 0, 1 and 2, and faces 1 and
            // 3 go. Writing in place works because kept never passes f.
            const bool selected = f < sel->faceCount && sel->faceFlags && sel->faceFlags[f];
            if (selected)
                gone[removed++] = p->faces[f];
            else
                p->faces[kept++] = p->faces[f];
        }
        p->faceCount = kept;
        for (int32_t i = 0; i < removed; ++i) {
            const int32_t slot = gone[i]->material;
            if (polyhReleaseMaterialUse(&p->materials, slot, 1)) polyhRemoveMaterial(p, slot);
            faceFree(&gone[i]);
        }
        memFree(gone);
        (void)nodeAttachChild(nullptr, sel);
        (void)nodeDeleteTree(sel);
    }
    return 0;
}

// Clears the pointer as well, so a second call does nothing.
void deleteMaterialCopy(MaterialNode** m) {
    if (*m) matDelete(*m);
    *m = nullptr;
}

}  // namespace

int32_t facetoolSelectFlip() {
    // Static because its address is handed to the tool system. The last member is the size of the
    // data block that mtoolData returns to the mouse handler.
    static const ModelingToolDesc kTool = {kToolFlip, facetoolFlipMouse, facetoolFlipEvent,
                                           sizeof(FlipToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t facetoolSelectDelete(int32_t) {
    static const ModelingToolDesc kTool = {kToolDelete, facetoolDeleteMouse, facetoolDeleteEvent,
                                           sizeof(DeleteToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t facetoolPickFace(void* tree, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                         void** object) {
    View* v = viewMain();
    *face = -1;
    *object = nullptr;
    if (!tree || !v || pickFace(tree, v, x, y, flags, face, object) < 0 || *face < 0) return -1;
    // Callers index the face array directly with the result, so a hit on something other than a
    // mesh, or an index past the count, is turned into a miss.
    if (!polyhIsMesh(*object) || *face >= static_cast<Polyhedron*>(*object)->faceCount) {
        *face = -1;
        *object = nullptr;
        return -1;
    }
    return 0;
}

int32_t facetoolDeletePick(void* tree, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                           void** object) {
    return facetoolPickFace(tree, x, y, flags, face, object);
}

int32_t facetoolFlipMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<FlipToolData*>(mtoolData(tool));
    int32_t face = -1;
    void* obj = nullptr;
    if (!pickWithSelect(x, y, flags, &face, &obj)) return 1;
    d->object = selGetCurrobj();
    // The meshes go before any face changes; the undo handlers keep the same order with meshFree.
    meshFreeTree(d->object);
    d->x = x;
    d->y = y;
    // The press counts as the first step, so a click without movement flips one face.
    facetoolFlipStep(d, flags);
    (void)mouseTrackDrag(x, y, flags, flipDragStep, d, 0);
    // The drag steps append to this list, so it can go only after tracking has returned; the
    // memset then removes the stale pointer.
    memFree(d->flipped);
    std::memset(d, 0, sizeof *d);
    return 1;
}

int32_t facetoolFlipEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        toolBit(kBitFlip, true);
        cursorSetNamed(kCursorFaceTool);
    } else if (message == kToolDeactivate) {
        toolBit(kBitFlip, false);
        cursorSetNamed(kCursorArrow);
        undoDropHandler(facetoolFlipUndo);
    }
    return 1;
}

int32_t facetoolDeleteMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<DeleteToolData*>(mtoolData(tool));
    int32_t face = -1;
    void* obj = nullptr;
    if (!pickWithSelect(x, y, flags, &face, &obj)) return 1;
    d->object = selGetCurrobj();
    d->picked = obj;
    d->face = face;
    meshFreeTree(d->object);
    // A face selection on the picked polyhedron takes precedence: the clicked index is ignored,
    // and the clicked face need not be selected itself.
    if (nodeFindChild(obj, kClassFaceSelection)) {
        (void)facetoolDeleteSelected(d->object);
        facetoolRebuild(static_cast<Polyhedron*>(obj));
    } else {
        facetoolDeleteAt(static_cast<Polyhedron*>(obj), face);
    }
    std::memset(d, 0, sizeof *d);
    return 1;
}

int32_t facetoolDeleteEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        toolBit(kBitDelete, true);
        cursorSetNamed(kCursorFaceTool);
    } else if (message == kToolDeactivate) {
        toolBit(kBitDelete, false);
        cursorSetNamed(kCursorArrow);
        undoDropHandler(facetoolDeleteUndo);
    }
    return 1;
}

int32_t facetoolDeleteFace(Polyhedron* p, int32_t index) {
    if (!p || index < 0 || index >= p->faceCount) return -1;
    PolyFace* face = p->faces[index];
    const int32_t slot = face->material;
    DeleteUndo u = {p, face, nullptr};
    // The copy is made before the use is released, because releasing the last use removes the
    // material from its slot. A slot outside the table leaves the copy null.
    if (slot < p->materials.count) {
        if (auto* m = static_cast<MaterialNode*>(p->materials.entries[slot].material))
            u.material = matClone(m);
    }
    if (polyhReleaseMaterialUse(&p->materials, slot, 1)) polyhRemoveMaterial(p, slot);
    const bool held = undoPush(p, facetoolDeleteUndo, &u, sizeof u) >= 0;
    // Closes the gap: removing index 1 of 5 moves 3 pointers, removing index 4 moves none.
    std::memmove(p->faces + index, p->faces + index + 1,
                 static_cast<size_t>(p->faceCount - index - 1) * sizeof(PolyFace*));
    p->faceCount -= 1;
    // A stored record owns the face and the copy from here on; without one they are freed on the
    // spot.
    if (!held) {
        faceFree(&u.face);
        deleteMaterialCopy(&u.material);
    }
    facetoolRebuild(p);
    return 0;
}

int32_t facetoolDeleteSelected(void* tree) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = facetoolDeleteSelectedStep;
    return treeWalkPreorder(tree, &req);
}

int32_t facetoolFlipUndo(UndoRecord* record, int32_t op, void* payload) {
    auto* u = static_cast<FlipUndo*>(undoPayload(record));
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        // Flipping is its own inverse, so undo and redo share one path.
        case kUndoUndo:
        case kUndoRedo:
            if (u->face < 0 || u->face >= u->poly->faceCount) return 0;
            meshFree(u->poly);
            polyhFlipFace(u->poly->faces[u->face]);
            facetoolMarkChanged(u->poly);
            return 0;
        default:
            return 0;
    }
}

int32_t facetoolDeleteUndo(UndoRecord* record, int32_t op, void* payload) {
    auto* u = static_cast<DeleteUndo*>(undoPayload(record));
    switch (op) {
        case kUndoQuery:
            // Undo gives the face away, which leaves the record nothing to delete a second time.
            return kUndoNoRedo;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoUndo: {
            if (!u->face) return 0;
            Polyhedron* p = u->poly;
            void* grown = memRealloc(p->faces, static_cast<size_t>(p->faceCount + 1) * sizeof(PolyFace*));
            // The face stays in the record when memory runs out, and kUndoFree releases it later.
            if (!grown) return 0;
            p->faces = static_cast<PolyFace**>(grown);
            if (u->material) {
                // The slot is looked up again by material, since the old number may have been
                // removed at deletion. A negative answer falls back to slot 0.
                const int16_t slot = polyhMaterialIndex(p, u->material, 1);
                u->face->material = slot < 0 ? 0 : static_cast<uint16_t>(slot);
            }
            meshFree(p);
            p->faces[p->faceCount++] = u->face;
            // The polyhedron owns the face again; without this line kUndoFree would free a face
            // still in use.
            u->face = nullptr;
            facetoolRebuild(p);
            return 0;
        }
        case kUndoFree:
            if (u->face) faceFree(&u->face);
            deleteMaterialCopy(&u->material);
            return 0;
        default:
            return 0;
    }
}
