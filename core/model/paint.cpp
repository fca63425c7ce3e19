// Material painting; see paint.h.
//
// A face step keeps clones of the face's old and new materials and the
// corner colours it cleared; undo paints the old clone back (which finds
// or re-adds its slot), redo the new one. A vertex step keeps {face, old
// colour, new colour} per face. A tree step keeps one PaintState per
// polyhedron under a root; undo and redo both snapshot the present state
// under a new root, restore the old root's snapshots and keep the new
// root, so each step swaps back.
#include "core/model/paint.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint32_t kAllFields = 127;

// Reads the four colour bytes from red on as one value. It is compared with 0, which stands for no
// colour, and otherwise just stored and copied back, so byte order does not matter.
uint32_t cornerColour(const FaceCorner& c) {
    uint32_t v;
    std::memcpy(&v, &c.red, 4);
    return v;
}
void setCornerColour(FaceCorner& c, uint32_t v) {
    std::memcpy(&c.red, &v, 4);
}

// Outline first, then the holes in order. The saving and putting back of colours both rely on this
// fixed order.
template <class Fn>
void forEachCorner(PolyFace* f, Fn fn) {
    for (int16_t i = 0; i < f->count; ++i) fn(f->corners[i]);
    for (uint8_t h = 0; h < f->holeCount; ++h)
        for (int16_t i = 0; i < f->holes[h]->count; ++i) fn(f->holes[h]->corners[i]);
}

void markPainted(Polyhedron* p) {
    p->head.flags |= kNodeMaterialsChanged;
    fileMarkSceneChanged(1);
}

void renderFace(Polyhedron* p, int32_t face) {
    if (View* v = viewMain()) viewsRenderObjectInRect(v, p, static_cast<uint32_t>(face));
}

MaterialNode* slotMaterial(Polyhedron* p, int32_t slot) {
    if (slot < 0 || slot >= p->materials.count) return nullptr;
    return static_cast<MaterialNode*>(p->materials.entries[slot].material);
}

// Corner colours of a face step: taken off (with the record kept), put
// back from the record, or cleared.
void faceColours(PolyFace* f, int32_t flags, PaintFaceRecord* rec) {
    // Without the clear flag the corners keep their colours, and a list left in the record is
    // dropped so that it cannot be taken for this step's.
    if (!(flags & kPaintClearColours)) {
        if (rec) {
            memFreeAndClear(&rec->colours);
            rec->colourCount = 0;
        }
        return;
    }
    if (rec && (flags & kPaintPushUndo)) {
        memFreeAndClear(&rec->colours);
        rec->colourCount = 0;
        // Counts the coloured corners first so that the list is allocated at its exact size; a
        // face without colours gets no list.
        int32_t n = 0;
        forEachCorner(f, [&](FaceCorner& c) { n += cornerColour(c) != 0; });
        if (n > 0) {
            rec->colours =
                static_cast<PaintCornerColour*>(memAlloc(size_t(n) * sizeof(PaintCornerColour)));
        }
        forEachCorner(f, [&](FaceCorner& c) {
            if (rec->colours && cornerColour(c) != 0)
                rec->colours[rec->colourCount++] = {c.vertex, cornerColour(c)};
            setCornerColour(c, 0);
        });
    } else if (rec) {
        // The corners come in the order they were saved in, so one cursor is enough and moves on
        // at a match. With colours saved for vertices 5 and 9 and corners 5, 7, 9, the first takes
        // entry 0, the second is passed by and the third takes entry 1.
        int32_t next = 0;
        forEachCorner(f, [&](FaceCorner& c) {
            if (next < rec->colourCount && c.vertex == rec->colours[next].vertex)
                setCornerColour(c, rec->colours[next++].colour);
        });
    } else {
        // No record to fill or read, as on a redo: the colours are just cleared.
        forEachCorner(f, [](FaceCorner& c) { setCornerColour(c, 0); });
    }
}
}  // namespace

// Gives a face the material m. Returns 1 when the slot changed, and 0 when the face already had
// it, the face number is out of range or no slot could be had.
int16_t polyhPaintFace(Polyhedron* p, int32_t face, MaterialNode* m, int32_t flags,
                       PaintFaceRecord* rec) {
    if (face < 0 || face >= p->faceCount) return 0;
    PolyFace* f = p->faces[face];
    const int16_t fresh = polyhMaterialIndex(p, m, 1);
    if (fresh < 0) return 0;
    const int32_t old = f->material;
    int16_t result = 0;
    if (fresh != old) {
        faceColours(f, flags, rec);
        if ((flags & kPaintPushUndo) && rec) {
            rec->poly = p;
            rec->face = face;
            // The record borrows both materials; the handler's store operation replaces them with
            // clones. The push therefore comes before the old slot can be removed below.
            rec->oldMaterial = slotMaterial(p, old);
            rec->newMaterial = slotMaterial(p, fresh);
            if (undoPush(p, paintFaceUndoHandler, rec, sizeof *rec) < 0)
                memFree(rec->colours);  // the failed step took nothing
            // The step owns the colour list now.
            rec->colours = nullptr;
            rec->colourCount = 0;
        }
        f->material = static_cast<uint16_t>(fresh);
        result = 1;
    }
    f->flags &= static_cast<uint8_t>(~kFaceFlag04);
    // The old slot is released after the face has its new one. This runs for an unchanged material
    // too, and the slot goes when the release reports it may.
    if (polyhReleaseMaterialUse(&p->materials, old, 1)) polyhRemoveMaterial(p, old);
    markPainted(p);
    return result;
}

int32_t paintFaceUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* r = static_cast<PaintFaceRecord*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore: {
            // The copy takes over the colour list's pointer, while the two materials are cloned so
            // that the step does not depend on the polyhedron's slots.
            std::memcpy(r, payload, sizeof *r);
            r->oldMaterial = r->oldMaterial ? matClone(r->oldMaterial) : nullptr;
            r->newMaterial = r->newMaterial ? matClone(r->newMaterial) : nullptr;
            return r->oldMaterial && r->newMaterial ? 0 : errNoMemory;
        }
        case kUndoFree:
            matDelete(r->oldMaterial);
            matDelete(r->newMaterial);
            r->oldMaterial = r->newMaterial = nullptr;
            memFreeAndClear(&r->colours);
            return 0;
        case kUndoUndo:
        case kUndoRedo: {
            // Saved colours mean the step had cleared some. Undo passes the record and so puts
            // them back, redo passes none and clears them again. The push flag is left out, so
            // replaying makes no new step.
            const int32_t flags = r->colourCount > 0 ? kPaintClearColours : 0;
            if (op == kUndoUndo) {
                (void)polyhPaintFace(r->poly, r->face, r->oldMaterial, flags, r);
            } else {
                (void)polyhPaintFace(r->poly, r->face, r->newMaterial, flags, nullptr);
            }
            renderFace(r->poly, r->face);
            return 0;
        }
        default:
            return 0;
    }
}

// --- vertex colours -----------------------------------------------------

namespace {
struct VertexChange {
    int32_t face;
    uint32_t oldColour;
    uint32_t newColour;
};
// The payload of a vertex step. Once the push succeeds, the step owns changes and frees it in its
// free operation.
struct VertexUndo {
    Polyhedron* poly;
    uint32_t vertex;
    int32_t count;
    VertexChange* changes;
};

// The loop number of a face's outline in the half-edge tables: 1 + the
// loops (outline and holes) of the faces before it.
uint32_t outlineLoop(const Polyhedron* p, int32_t face) {
    // If face 0 has two holes and face 1 none, the outline of face 2 is loop 1 + 3 + 1 = 5.
    uint32_t n = 1;
    for (int32_t f = 0; f < face; ++f) n += 1u + p->faces[f]->holeCount;
    return n;
}

// Writes the colour to the half-edge that leaves the vertex within the given face. It steps round
// the vertex from one leaving half-edge to the next until the loop is the face's outline or one of
// its holes.
void meshCornerColour(Polyhedron* p, int32_t face, uint32_t vertex, uint32_t colour) {
    HalfEdge* he = meshHalfEdges(p);
    uint32_t* links = meshVertexLinks(p);
    if (!he || !links || vertex >= p->mesh.vertexLinkCount) return;
    const uint32_t loop = outlineLoop(p, face);
    const MeshLoop* loops = meshLoops(p);
    const MeshEdge* edges = meshEdges(p);
    const uint32_t first = links[vertex];
    uint32_t h = first;
    // The guard bounds the walk if the links never lead back to the first half-edge, and the index
    // test ends it where an edge has no valid twin.
    for (uint32_t guard = 0; h < p->mesh.halfEdgeCount && guard < p->mesh.halfEdgeCount;
         ++guard) {
        const uint32_t l = he[h].loop;
        if (l == loop || (loops && l < p->mesh.loopCount && loops[l].outer == loop)) {
            std::memcpy(&he[h].red, &colour, 4);
            return;
        }
        // The next half-edge leaving the vertex: the twin of the one
        // arriving at it.
        const uint32_t in = he[h].prev;
        if (in >= p->mesh.halfEdgeCount || !edges) return;
        const MeshEdge& e = edges[he[in].edge];
        h = e.half[0] == in ? e.half[1] : e.half[0];
        if (h == first) return;
    }
}

void renderMasked(Polyhedron* p, uint8_t* mask) {
    if (View* v = viewMain()) viewsRenderObjectMasked(v, p, mask);
}

void applyVertexUndo(VertexUndo* u, bool undo) {
    Polyhedron* p = u->poly;
    // One byte per face, for the redraw. If it cannot be had, the colours are still changed and
    // just the redraw is left out; the extra byte keeps the size above zero.
    uint8_t* mask = static_cast<uint8_t*>(memCalloc(size_t(p->faceCount) + 1));
    for (int32_t i = 0; i < u->count; ++i) {
        const VertexChange& c = u->changes[i];
        // The polyhedron may have fewer faces now than when the step was made.
        if (c.face >= p->faceCount) continue;
        const uint32_t colour = undo ? c.oldColour : c.newColour;
        (void)paintCornerColourAt(p, c.face, u->vertex, &colour, nullptr);
        if (mask) mask[c.face] = 1;
    }
    markPainted(p);
    if (mask) renderMasked(p, mask);
    memFree(mask);
}
}  // namespace

// Reads or sets the colour of a vertex's corners on one face. A null colour leaves them as they
// are and oldColour still gets the value; the result is 1 if the face uses the vertex.
int32_t paintCornerColourAt(Polyhedron* p, int32_t face, uint32_t vertex, const uint32_t* colour,
                            uint32_t* oldColour) {
    int32_t changed = 0;
    forEachCorner(p->faces[face], [&](FaceCorner& c) {
        if (c.vertex != vertex) return;
        if (oldColour) *oldColour = cornerColour(c);
        if (colour) setCornerColour(c, *colour);
        changed = 1;
    });
    // Half-edge tables hold a colour of their own, which has to follow the corner's.
    if (changed && colour && p->mesh.halfEdges) meshCornerColour(p, face, vertex, *colour);
    return changed;
}

int16_t polyhPaintVertex(Polyhedron* p, uint32_t vertex, const uint32_t* colour, int32_t undo) {
    uint8_t* mask = static_cast<uint8_t*>(memCalloc(size_t(p->faceCount) + 1));
    if (!mask) return 0;
    // A null colour paints 0, which clears the corners.
    const uint32_t fresh = colour ? *colour : 0;
    VertexUndo u{p, vertex, 0, nullptr};
    int32_t capacity = 0;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        uint32_t old = 0;
        if (!paintCornerColourAt(p, f, vertex, &fresh, &old)) continue;
        mask[f] = 1;
        if (u.count == capacity) {
            // The list grows to 8 entries, then doubles to 16, 32 and so on.
            const int32_t cap = capacity ? 2 * capacity : 8;
            void* grown = memRealloc(u.changes, size_t(cap) * sizeof(VertexChange));
            if (!grown) continue;  // that entry is dropped
            u.changes = static_cast<VertexChange*>(grown);
            capacity = cap;
        }
        u.changes[u.count++] = {f, old, fresh};
    }
    const int16_t result = u.count > 0 ? 1 : 0;
    if (u.count > 0 && undo) {
        // A successful push hands the list to the step; after a failed push, or without undo, it
        // is freed here.
        if (undoPush(p, paintVertexUndoHandler, &u, sizeof u) < 0) memFree(u.changes);
    } else {
        memFree(u.changes);
    }
    markPainted(p);
    renderMasked(p, mask);
    memFree(mask);
    return result;
}

int32_t paintVertexUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* u = static_cast<VertexUndo*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoFree:
            memFreeAndClear(&u->changes);
            return 0;
        case kUndoUndo:
        case kUndoRedo:
            applyVertexUndo(u, op == kUndoUndo);
            return 0;
        default:
            return 0;
    }
}

// --- tree steps ---------------------------------------------------------

namespace {
// Serves both as the root of a tree step, with just its children in use, and as a snapshot below
// it, where slots and faceFlags hold one entry per face.
struct PaintState {
    NodeHeader head;
    Polyhedron* poly;
    int32_t faceCount;
    uint16_t* slots;
    FaceMaterialTable table;
    uint8_t* faceFlags;
};

NodeClassRecord gStateClass = {};

void* stateAspect(void* obj, int16_t code) {
    if (code == kAspectKind) return reinterpret_cast<void*>(uintptr_t{1});
    if (code == kAspectMaterials) return &static_cast<PaintState*>(obj)->table;
    return nullptr;
}

int32_t stateDestroy(void* obj) {
    auto* s = static_cast<PaintState*>(obj);
    memFreeAndClear(&s->slots);
    memFreeAndClear(&s->faceFlags);
    memFreeAndClear(&s->table.entries);
    return nodeDestroyDefault(obj);
}

int32_t stateCreate(PaintState** out) {
    // The class record is filled in at the first creation; a classId of 0 tells that this has not
    // happened yet.
    if (!gStateClass.base.classId) {
        nodeClassInit(&gStateClass, kClassPaintState);
        gStateClass.base.destroy = stateDestroy;
        gStateClass.base.aspect = stateAspect;
    }
    return nodeCreate(out, &gStateClass, sizeof(PaintState));
}

// A snapshot of the polyhedron's material assignment under the root.
int32_t snapshot(PaintState* root, Polyhedron* p) {
    PaintState* s = nullptr;
    int32_t rc = stateCreate(&s);
    if (rc < 0) return rc;
    s->poly = p;
    s->faceCount = p->faceCount;
    // One entry more than needed, so that a polyhedron without faces does not ask for zero bytes
    // and look like a failed allocation.
    const size_t n = size_t(p->faceCount) + 1;
    s->slots = static_cast<uint16_t*>(memAlloc(n * sizeof(uint16_t)));
    s->faceFlags = static_cast<uint8_t*>(memAlloc(n));
    rc = s->slots && s->faceFlags ? 0 : errNoMemory;
    for (int32_t f = 0; rc >= 0 && f < p->faceCount; ++f) {
        s->slots[f] = p->faces[f]->material;
        s->faceFlags[f] = p->faces[f]->flags;
    }
    if (rc >= 0) rc = faceMatTableCopy(&p->materials, &s->table);
    if (rc >= 0) rc = faceMatChildrenCopy(s, p);
    // The snapshot is attached last, when it is complete. An error in an earlier step skips the
    // later ones and deletes the snapshot, so the root holds whole ones.
    if (rc >= 0) rc = nodeAttachChild(root, s);
    if (rc < 0) (void)nodeDeleteTree(s);
    return rc;
}

void restore(PaintState* s) {
    Polyhedron* p = s->poly;
    // The slots are stored by face number, so they fit only a polyhedron with the same face count;
    // otherwise it keeps its present materials.
    if (p->faceCount != s->faceCount) return;
    polyhClearMaterials(p);
    if (faceMatTableCopy(&s->table, &p->materials) < 0) return;
    (void)faceMatChildrenCopy(p, s);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        p->faces[f]->material = s->slots[f];
        p->faces[f]->flags = s->faceFlags[f];
    }
    p->head.flags |= kNodeMaterialsChanged;
}

struct TreeStep {
    PaintState* root;
    int32_t (*operation)(Polyhedron*, void*);
    void* argument;
};

int32_t visit(void* node, TreeStep* step) {
    // The return comes before the loop over the children, so everything below a hidden level is
    // passed over too.
    if (nodeHeader(node)->flags & kNodeClassFlag40) return 0;  // a hidden level of detail
    if (polyhIsMesh(node)) {
        Polyhedron* p = static_cast<Polyhedron*>(node);
        // The snapshot must come before the operation, which changes what it has to record.
        if (int32_t rc = snapshot(step->root, p); rc < 0) return rc;
        if (int32_t rc = step->operation(p, step->argument); rc < 0) return rc;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) {
        if (int32_t rc = visit(c, step); rc < 0) return rc;
    }
    return 0;
}

struct TreeUndo {
    PaintState* root;
    void* tree;
};

int32_t setSingle(Polyhedron* p, void* material) {
    return polyhSetSingleMaterial(p, static_cast<MaterialNode*>(material));
}

struct Replace {
    MaterialNode* fresh;
    MaterialNode* old;
};

int32_t paintReplaceMatching(Polyhedron* p, void* argument) {
    auto* r = static_cast<Replace*>(argument);
    for (void* c = nodeFindChild(p, kClassMaterial); c; c = nodeNextOfClass(c, kClassMaterial)) {
        auto* m = static_cast<MaterialNode*>(c);
        // Matching materials are changed in place, so the faces keep their slot numbers.
        if (!matEqual(m, r->old)) continue;
        matCopyFields(m, kAllFields, r->fresh);
        (void)animMaterialChanged(m, r->old, 0);
    }
    p->head.flags |= kNodeMaterialsChanged;
    return 0;
}
}  // namespace

// Walks the tree, taking a snapshot of each polyhedron visited before painting it, then pushes one
// undo step for the whole tree. Negative if the walk fails.
int32_t paintTreeUndoable(void* tree, int32_t (*operation)(Polyhedron*, void*), void* argument) {
    PaintState* root = nullptr;
    if (int32_t rc = stateCreate(&root); rc < 0) return rc;
    TreeStep step{root, operation, argument};
    if (int32_t rc = visit(tree, &step); rc < 0) {
        (void)nodeDeleteTree(root);
        return rc;
    }
    TreeUndo u{root, tree};
    // If the push fails, the paint stays, the snapshots are dropped and the call still returns 0.
    if (undoPush(tree, paintTreeUndoHandler, &u, sizeof u) < 0) (void)nodeDeleteTree(root);
    fileMarkSceneChanged(1);
    return 0;
}

int32_t paintTreeUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* u = static_cast<TreeUndo*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoFree:
            if (u->root) (void)nodeDeleteTree(u->root);
            u->root = nullptr;
            return 0;
        case kUndoUndo:
        case kUndoRedo: {
            if (selGetCurrobj() != u->tree) selSetCurrobj(u->tree, 1, 0);
            PaintState* fresh = nullptr;
            if (stateCreate(&fresh) < 0) fresh = nullptr;
            // Each turn takes the first snapshot left, so the loop ends when the old root has
            // none. The present state is recorded before the restore overwrites it: after painting
            // blue to red, undo records red and brings back blue, and redo does the reverse.
            while (void* c = nodeFindChild(u->root, kClassPaintState)) {
                auto* s = static_cast<PaintState*>(c);
                if (fresh) (void)snapshot(fresh, s->poly);
                restore(s);
                (void)nodeAttachChild(nullptr, s);
                (void)nodeDeleteTree(s);
            }
            (void)nodeDeleteTree(u->root);
            // The new root takes the old one's place in the step, ready for the next swap.
            u->root = fresh;
            fileMarkSceneChanged(1);
            if (View* v = viewMain()) viewsRenderArea(v, nullptr);
            return 0;
        }
        default:
            return 0;
    }
}

void paintDropUndo() {
    undoDropHandler(paintTreeUndoHandler);
}

int32_t paintObjectTree(void* tree, MaterialNode* material) {
    return paintTreeUndoable(tree, setSingle, material);
}

int32_t paintReplaceTree(void* tree, MaterialNode* fresh, MaterialNode* old) {
    // A local is enough for the argument, since the walk that reads it has ended when
    // paintTreeUndoable returns and the step does not keep it.
    Replace r{fresh, old};
    return paintTreeUndoable(tree, paintReplaceMatching, &r);
}
