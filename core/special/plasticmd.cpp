// The PlastiForm commands (states 558, 560, 561, 565), the making of the
// deformation tool, the removal of the structure and the undo records of
// the creation and of each deformation. Holds: one snapshot of the active
// object is kept, taken when the tool is activated and after every stored
// edit record; an edit record takes the snapshot over and a new one is
// taken at once. PlastiForm steps are not redone.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/paint.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/scene/boolean/meshsimplify.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/special/plasti_internal.h"
#include "core/standins/objecttools.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {
constexpr uint32_t kStrAlert = 5002;
constexpr uint32_t kStrRemovePlasti = 5153;
constexpr uint32_t kStrSimplifying = 4059;
constexpr uint32_t kStrPickFaces = 2035;

// A deep copy of the body and particles, with the counts needed to rebuild them. It owns its
// arrays and faces but only borrows the object. Plain assignment copies the pointers, so after a
// hand-over the giver must be reset without freeing.
struct Snapshot {
    PlastiFormObject* object = nullptr;
    int32_t particleCount = 0, faceCount = 0, capacity = 0;
    uint32_t bodyVertices = 0;
    int32_t bodyFaces = 0;
    float* vertices = nullptr;
    PolyFace** faces = nullptr;
    float axes[12] = {};
    Mx34 xform = kMxIdentity;
    PlastiParticle* particles = nullptr;
};
// The state before the next edit. The undo record of that edit takes it over, and a new one is
// taken from the edited object.
Snapshot gSnap;

// Payload of an undo record. The snapshot stays empty for a creation, whose undo needs only the
// object and its source.
struct UndoData {
    PlastiFormObject* object;
    uint32_t flag;  // 0 creation, 1 edit
    Snapshot snap;
};

// Ends with an empty Snapshot, so freeing the same one again does nothing.
void freeSnap(Snapshot* s) {
    memFreeAndClear(&s->vertices);
    memFreeAndClear(&s->particles);
    if (s->faces) {
        for (int32_t i = 0; i < s->bodyFaces; ++i) faceFree(&s->faces[i]);
        memFreeAndClear(&s->faces);
    }
    *s = Snapshot{};
}

// Replaces the snapshot with the object's present state. Without an object or body the result is 0
// and an empty snapshot; when memory runs out it is errNoMemory, also with an empty snapshot, so a
// half-filled one is not kept.
int32_t takeSnap(PlastiFormObject* o, Snapshot* s) {
    freeSnap(s);
    if (!o || !o->body) return 0;
    Polyhedron* b = o->body;
    s->object = o;
    s->particleCount = o->particleCount;
    s->faceCount = o->faceCount;
    // Only the particles in use are copied, but the capacity is kept too, as restoreEdit allocates
    // the full room again.
    s->capacity = o->capacity;
    s->bodyVertices = b->vertexCount;
    s->bodyFaces = b->faceCount;
    s->vertices = static_cast<float*>(memAlloc(std::max<size_t>(b->vertexCount, 1) * 3 * sizeof(float)));
    // The pointers start as null, so when a face copy fails halfway freeSnap meets nulls and not
    // random addresses in the rest. The minimum of 1 in these sizes avoids requests for zero
    // bytes.
    s->faces = static_cast<PolyFace**>(memCalloc(std::max<size_t>(size_t(b->faceCount), 1) * sizeof(PolyFace*)));
    s->particles = static_cast<PlastiParticle*>(
        memAlloc(std::max<size_t>(size_t(o->particleCount), 1) * sizeof(PlastiParticle)));
    if (!s->vertices || !s->faces || !s->particles) {
        freeSnap(s);
        return errNoMemory;
    }
    std::memcpy(s->vertices, b->vertices, size_t(b->vertexCount) * 3 * sizeof(float));
    for (int32_t i = 0; i < b->faceCount; ++i)
        if (faceCopy(b->faces[i], &s->faces[i]) < 0) {
            freeSnap(s);
            return errNoMemory;
        }
    std::memcpy(s->particles, o->particles, size_t(o->particleCount) * sizeof(PlastiParticle));
    // The tool's placement belongs to the edit; without a tool the object's own is stored in its
    // place.
    void* placed = o->tool ? static_cast<void*>(o->tool) : static_cast<void*>(o);
    std::memcpy(s->axes, nodeHeader(placed)->axes, sizeof s->axes);
    s->xform = nodeHeader(placed)->xform;
    return 0;
}

// The flag marks a node as not drawn, so drawing the tree means clearing it.
void setDrawn(void* tree, bool drawn) {
    if (tree) (void)nodeSetFlagsTree(tree, kWalkAll, drawn ? 0 : kNodeClassFlag40, kNodeClassFlag40);
}

// Deletes the changed-faces mesh and the whole structure.
void deleteStructure(PlastiFormObject* o) {
    plastiFreeParticles(o);
    // The active pointer is cleared before the node goes, so plastiActiveObject does not hand out
    // a deleted object.
    if (plastiActiveObject() == o) plastiSetActiveObject(nullptr);
    (void)nodeAttachChild(nullptr, o);
    (void)nodeDeleteTree(o);
}

// Rebuilds body, particles and tool placement from the record's snapshot. The snapshot is copied,
// not moved, and stays with the record until kUndoFree releases it.
void restoreEdit(UndoData* u) {
    PlastiFormObject* o = u->object;
    Polyhedron* b = o->body;
    Snapshot& s = u->snap;
    if (!b || !s.vertices) return;
    plastiFreeParticles(o);
    const int32_t cap = s.capacity;
    auto* v = static_cast<float*>(memCalloc(size_t(std::max(cap, 1)) * 3 * sizeof(float)));
    // The body needs room for capacity vertices and twice as many face pointers: a capacity of 500
    // gives 1500 floats and 1000 pointers. Allocating just the counts in use would leave later
    // solver steps without their spare room.
    auto* f = static_cast<PolyFace**>(memCalloc(size_t(std::max(2 * cap, 1)) * sizeof(PolyFace*)));
    auto* parts = static_cast<PlastiParticle*>(memCalloc(size_t(std::max(cap, 1)) * sizeof(PlastiParticle)));
    // The body's arrays are replaced only after all three allocations have succeeded, so a failure
    // leaves its mesh as it was.
    if (!v || !f || !parts) {
        memFree(v);
        memFree(f);
        memFree(parts);
        return;
    }
    std::memcpy(v, s.vertices, size_t(s.bodyVertices) * 3 * sizeof(float));
    for (int32_t i = 0; i < s.bodyFaces; ++i) (void)faceCopy(s.faces[i], &f[i]);
    // The old faces are freed one by one with the old count, before the array and the count are
    // replaced.
    for (int32_t i = 0; i < b->faceCount; ++i) faceFree(&b->faces[i]);
    memFree(b->faces);
    memFree(b->vertices);
    b->vertices = v;
    b->faces = f;
    b->vertexCount = s.bodyVertices;
    b->faceCount = s.bodyFaces;
    std::memcpy(parts, s.particles, size_t(s.particleCount) * sizeof(PlastiParticle));
    memFree(o->particles);
    o->particles = parts;
    o->particleCount = s.particleCount;
    o->faceCount = s.faceCount;
    o->capacity = cap;
    b->head.flags |= kNodeGeometryChanged | kNodeTopologyChanged;
    // Box and adjacency still describe the edited mesh, so they are marked invalid before edges,
    // adjacency and box are worked out for the restored one.
    b->head.flags &= ~(kNodeBoxValid | kNodeAdjacencyValid);
    polyhBuildEdges(b);
    (void)polyhComputeAdjacency(b);
    (void)polyhGetBBox(b);
    (void)nodeUpdateDerived(b, 3);
    plastiBuildOutputMesh(o, b);
    if (o->tool) {
        std::memcpy(o->tool->head.axes, s.axes, sizeof s.axes);
        o->tool->head.xform = s.xform;
        // The tag under the tool repeats the tool's placement, so both have to be set back
        // together.
        if (void* tag = nodeFindChild(o->tool, kClassPlastiToolTag)) {
            std::memcpy(nodeHeader(tag)->axes, s.axes, sizeof s.axes);
            nodeHeader(tag)->xform = s.xform;
        }
    }
    // Value 4 is the one for which plastiPanelCommand makes the tool the current object.
    stateSet(kStatePlasti, 4);
    if (o->tool) stateSet(kStateBlobModes, 8);
    plastiPanelFromObject(o);
    stateSet(kStatePlastiMode, 0);
}

// Serves creation and edit records, told apart by flag. The record's UndoData is built in place by
// the store operation, so the other operations rely on that having run.
int32_t undoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* u = static_cast<UndoData*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return 2;
        case kUndoStore: {
            const auto* in = static_cast<const UndoData*>(payload);
            new (u) UndoData{in->object, in->flag, Snapshot{}};
            if (in->flag == 1) {
                // The snapshot from before the edit passes to the record. gSnap is then reset, not
                // freed, because the record now owns the arrays; without the reset takeSnap would
                // free them under the record.
                u->snap = gSnap;  // taken over
                gSnap = Snapshot{};
                // The edit has already been made at this point, so this records the starting state
                // for the next one. If it fails, the record's snapshot is freed and the error
                // returned.
                if (takeSnap(in->object, &gSnap) < 0) {
                    freeSnap(&u->snap);
                    return errNoMemory;
                }
            }
            return 0;
        }
        case kUndoFree:
            freeSnap(&u->snap);
            return 0;
        case kUndoUndo: {
            cursorBeginWait();
            if (u->flag == 1) {
                restoreEdit(u);
            } else if (PlastiFormObject* o = u->object; o && o->source) {
                // Undo of a creation: the hidden source goes back into the scene and the structure
                // is deleted. The source is a child of the structure, so it has to be detached
                // first or it would be deleted with the tree.
                Polyhedron* source = o->source;
                (void)nodeAttachChild(nullptr, source);
                sceneAttachObject(source);
                // The selection is emptied before the structure goes, as the current object can be
                // one of its nodes.
                selSetCurrobj(nullptr, 0, 0x80);
                o->source = nullptr;
                deleteStructure(o);
                selSetCurrobj(source, kWalkAll, 0);
                stateSet(kStateHideObject, 0);
            }
            viewsRedrawScene();
            cursorEndWait();
            return 0;
        }
        default:
            return 0;
    }
}

void commandHandler(uint16_t, uint16_t value, uint16_t) {
    plastiPanelCommand(value);
}
void referenceHandler(uint16_t, uint16_t, uint16_t) {
    plastiToggleReference();
}
// Setting the tool kind that is already set does nothing; otherwise plastiFinishCommand would
// throw away the tool and make an equal one.
void toolHandler(uint16_t, uint16_t value, uint16_t old) {
    if (value != old) plastiFinishCommand(value);
}
void makeHandler(uint16_t, uint16_t value, uint16_t) {
    plastiMakeCommand(value);
}
}  // namespace

void plastiFreeSnapshot() {
    freeSnap(&gSnap);
}

// Flag 0 records a creation, 1 an edit. For an edit, call it after the change, while gSnap still
// holds the state before; the snapshot in d stays empty, as undoHandler takes gSnap instead.
void plastiPushUndo(PlastiFormObject* o, int32_t flag) {
    if (!o) return;
    UndoData d{o, uint32_t(flag), Snapshot{}};
    (void)undoPush(o, undoHandler, &d, int32_t(sizeof(UndoData)));
}

// Only bits 8, 16 and 32 of kStateBlobModes are cleared, the rest is kept: 41 (32 + 8 + 1) becomes
// 1.
void plastiPanelReset() {
    (void)svSet(kStatePlastiTool, 0);
    (void)svSet(kStateBlobModes, uint16_t(svGet(kStateBlobModes) & ~(8u | 16u | 32u)));
    (void)svDisable(kStateBlobModes, 8 | 16 | 32);
    (void)svSet(kStatePlastiMode, 0);
    (void)svDisable(kStatePlastiMode, 0xFFFF);
}

// The kind of tool is not stored but read from its vertex count: 58 means kind 1, 130 kind 2,
// anything else 0. These numbers depend on the segment counts in plastiCreateTool and must change
// with them.
void plastiPanelFromObject(void* object) {
    PlastiFormObject* o = plastiFindObject(object);
    if (!o || !o->tool) return;
    const uint32_t n = o->tool->vertexCount;
    (void)svSet(kStatePlastiTool, n == 58 ? 1 : n == 130 ? 2 : 0);
    if (!o->changedMesh && o->body) (void)plastiCreateChangedMesh(o);
    svEnable(kStateBlobModes, 8 | 16 | 32);
}

// Makes the tool for the active object, which must have a body and no tool yet. Kind 1 is a
// sphere, 2 a capsule; any other kind makes nothing and leaves the panel states alone.
void plastiCreateTool(uint16_t kind) {
    PlastiFormObject* o = plastiActiveObject();
    if (!o || o->tool || !o->body) return;
    // The tool is sized by the particle spacing, so it covers several particles at any density: a
    // spacing of 0.5 gives a radius of 1.1.
    const float radius = 2.2f * o->spacing;
    Polyhedron* tool = kind == 1 ? primCreateSphere(8, 8, radius)
                       : kind == 2 ? primCreateCapsule(16, 8, radius)
                                   : nullptr;
    if (!tool) return;
    // The tool starts with the placement of the body, and its tag below gets the same values.
    tool->head.xform = o->body->head.xform;
    std::memcpy(tool->head.axes, o->body->head.axes, sizeof tool->head.axes);
    (void)nodeSetName(tool, "PlastiTool", 0);
    if (MaterialNode* m = matNewPlain()) {
        const uint8_t colour[4] = {210, 35, 35, 190};
        (void)matSetProp(m, kMatPropColor, colour, kMatPropEnd);
        (void)paintObjectTree(tool, m);
        paintDropUndo();  // the tool's colour is no step of its own
        matDelete(m);
    }
    o->tool = tool;
    (void)nodeAttachChild(o, tool);
    (void)animCreateScriptTree(tool);
    void* tag = nullptr;
    // If the tag cannot be made, the tool is still attached and usable, only without its mark.
    if (plastiToolTagCreate(&tag) >= 0) {
        nodeHeader(tag)->xform = tool->head.xform;
        std::memcpy(nodeHeader(tag)->axes, tool->head.axes, sizeof tool->head.axes);
        (void)nodeAttachChild(tool, tag);
    }
    if (!o->changedMesh) (void)plastiCreateChangedMesh(o);
    setDrawn(tool, true);
    svEnable(kStatePlastiMode, 0xFFFF);
    (void)svDisable(70, 4);
    (void)svSet(kStatePlastiTool, kind);
    (void)svSet(kStatePlastiMode, 0);
    svEnable(kStateBlobModes, 8 | 16 | 32);
    stateSet(kStateBlobModes, 8);
    selSetCurrobj(tool, kWalkAll, 0);
}

// Builds the PlastiForm object from the selection, then gives it a tool of the wanted kind. When
// plastiCreateFromSelection returns 0, panel and tool stay as they are.
void plastiFinishCommand(uint16_t kind) {
    if (!plastiCreateFromSelection()) return;
    (void)svSet(kStatePlastiTool, 0);
    (void)svSet(kStateFaceSelCommands, 0);
    (void)svDisable(kStatePlastiMode, 0xFFFF);
    (void)svDisable(kStateBlobModes, 8 | 16 | 32);
    PlastiFormObject* o = plastiActiveObject();
    if (o && o->tool) {
        Polyhedron* tool = o->tool;
        // The pointer is cleared before the old tool is deleted, because plastiCreateTool returns
        // at once while a tool is set. The selection moves to the object first if it was on that
        // tool.
        o->tool = nullptr;
        if (selGetCurrobj() == tool) selSetCurrobj(o, kWalkAll, 0);
        (void)nodeAttachChild(nullptr, tool);
        (void)nodeDeleteTree(tool);
        plastiFreeParticles(o);
    }
    plastiCreateTool(kind);
}

// Switches the mode on or off. Switching on fixes the starting point of the deformation: tool
// placement, step counter and the snapshot that the first edit record will take over.
void plastiToggleReference() {
    if (svGet(kStatePlastiMode) == 1) {
        (void)svSet(kStatePlastiMode, 0);
        return;
    }
    (void)svSet(kStatePlastiMode, 1);
    // With no PlastiForm object around the current one the mode is on, but there is nothing to
    // record.
    PlastiFormObject* o = plastiFindObject(selGetCurrobj());
    if (!o) return;
    if (o->tool) plastiSaveToolPlacement(o->tool->head.axes, &o->tool->head.xform);
    plastiResetStepCounter();
    freeSnap(&gSnap);
    (void)takeSnap(o, &gSnap);
}

// Value 1 brings the panel in line with the current object, 2 makes the PlastiForm object current
// and 4 its tool. The object is looked up from the current node, so its body or tool being
// selected works as well.
void plastiPanelCommand(uint16_t value) {
    void* cur = selGetCurrobj();
    PlastiFormObject* o = plastiFindObject(cur);
    if (value == 1) {
        (void)svSet(kStateInfogroups6, uint16_t(svGet(kStateInfogroups6) | 0x200));
        if (nodeGetClassId(cur) != kClassPolyhedron && !o) return;
        (void)svSet(kStatePlastiTool, 0);
        (void)svSet(kStateBlobModes, 0);
        // The mode controls make sense only with a tool, so without one they are switched off and
        // the mode is set to 0.
        if (!o || !o->tool) {
            (void)svDisable(kStatePlastiMode, 0xFFFF);
            (void)svDisable(kStateBlobModes, 8 | 16 | 32);
            (void)svSet(kStatePlastiMode, 0);
        } else {
            svEnable(kStatePlastiMode, 0xFFFF);
            svEnable(kStateBlobModes, 8 | 16 | 32);
            stateSet(kStateBlobModes, 8);
            plastiPanelFromObject(o);
        }
    } else if (value == 2) {
        if (o && cur != o) {
            selSetCurrobj(o, kWalkAll, 0);
            (void)svDisable(kStatePlastiMode, 0xFFFF);
            // The deformation mode ends when the selection leaves the tool for the object.
            if (svGet(kStatePlastiMode) == 1) stateSet(kStatePlastiMode, 0);
            stateSet(kStateObjectModes, 8);
        }
    } else if (value == 4) {
        if (o && o->tool) {
            if (cur != o->tool) selSetCurrobj(o->tool, kWalkAll, 0);
            svEnable(kStatePlastiMode, 0xFFFF);
        }
    }
}

// Prepares a polyhedron for choosing faces: value 1 switches picking on or off, value 2 selects
// all faces or none.
void plastiMakeCommand(uint16_t value) {
    void* cur = selGetCurrobj();
    Polyhedron* target = nullptr;
    if (plastiFindObject(cur)) {
        // A PlastiForm object has to become an ordinary polyhedron first. A null answer means the
        // user declined or there is no body, and then nothing happens.
        void* body = plastiRemove(cur);
        if (!body) return;
        plastiPanelReset();
        target = static_cast<Polyhedron*>(body);
    } else if (nodeGetClassId(cur) == kClassPolyhedron) {
        target = static_cast<Polyhedron*>(cur);
    }
    if (!target) return;
    if (value == 1) {
        if (svGet(kStateFaceSelCommands) != 1) {
            (void)svSet(kStateFaceSelCommands, 1);
            cursorSetNamed(4);
            statusSetHelp(kStrPickFaces);
            stateSet(kStateTool, 64);
        } else {
            (void)svSet(kStateFaceSelCommands, 0);
            (void)navActivateTool(1);
        }
    } else if (value == 2) {
        // The state is 2 only while the selection is being changed and then returns to the value
        // read here.
        const uint16_t before = svGet(kStateFaceSelCommands);
        (void)svSet(kStateFaceSelCommands, 2);
        FaceSelection* sel = static_cast<FaceSelection*>(nodeFindChild(target, kClassFaceSelection));
        if (!sel && faceSelCreate(target, &sel) < 0) sel = nullptr;
        if (sel) {
            // With nothing selected, all faces are selected; with a selection of any size, it is
            // cleared. An empty FaceSelection node is then deleted, and the next command makes a
            // new one.
            if (sel->selectedCount == 0) {
                (void)faceSelSetAll(sel, 1);
            } else {
                (void)faceSelSetAll(sel, 0);
                if (sel->selectedCount == 0) (void)nodeDeleteTree(sel);
            }
        }
        viewsRedrawCurrent();
        (void)svSet(kStateFaceSelCommands, before);
    }
}

// Asks the user, simplifies the body, moves it into the scene as an ordinary object and deletes
// the rest. A null argument stands for the current object. The hidden source is not taken out, so
// it goes with the structure.
void* plastiRemove(void* object) {
    PlastiFormObject* o = plastiFindObject(object ? object : selGetCurrobj());
    if (!o) return object;
    if (!msgBoxYesNo(kStrAlert, kStrRemovePlasti)) return nullptr;
    cursorBeginWait();
    statusShowMessage(kStrSimplifying);
    Polyhedron* body = o->body;
    if (!body) {
        statusShowMessage(0);
        cursorEndWait();
        return nullptr;
    }
    plastiFreeParticles(o);
    meshFree(body);
    // When the half-edge mesh cannot be built, the body is kept unsimplified and the removal goes
    // on.
    if (meshBuild(body, 0) >= 0) {
        // State 125 is 1 only during the merging and rebuilding, after which the earlier value
        // returns.
        const uint16_t s125 = svGet(125);
        (void)svSet(125, 1);
        meshMergeCoplanarFaces(body);
        (void)meshCompact(body);
        (void)meshRebuildFacesTree(body);
        (void)svSet(125, s125);
        polyhBuildEdges(body);
        body->head.flags |= kNodeGeometryChanged;
        body->head.flags &= ~(kNodeBoxValid | kNodeAdjacencyValid);
        (void)nodeUpdateDerived(body, 3);
    }
    // The tag marks the body of a PlastiForm in a file, so it must not stay on an ordinary
    // polyhedron.
    if (void* bodyTag = nodeFindChild(body, kClassPlastiBodyTag)) (void)nodeDeleteTree(bodyTag);
    (void)nodeAttachChild(nullptr, body);
    (void)animDeleteScript(body);
    (void)animCopyScript(o, body);
    fileMarkSceneChanged(1);
    // Worked out before the selection changes and while the object still exists, since the test
    // looks it up from the current node.
    const bool wasCurrent = !object || object == selGetCurrobj() || plastiFindObject(selGetCurrobj()) == o;
    if (wasCurrent) selSetCurrobj(nullptr, 0, 0x80);
    (void)sceneAddObject(body, object ? 0 : kAddSelect);
    if (MaterialNode* m = matNewFromEditor()) {
        (void)paintObjectTree(body, m);
        matDelete(m);
    }
    if (wasCurrent) selSetCurrobj(body, kWalkAll, 0);
    // The body now belongs to the scene, so the structure drops its pointer before it is deleted.
    o->body = nullptr;
    deleteStructure(o);
    viewsRedrawScene();
    (void)svSet(kStateInfogroups6, uint16_t(svGet(kStateInfogroups6) & ~(0x200u | 0x400u)));
    statusShowMessage(0);
    cursorEndWait();
    return body;
}

// Must run before the panel states can have any effect, as the handlers are the link from them to
// the commands above.
void plastiRegisterStateHandlers() {
    (void)stateRegisterHandler(kStatePlasti, kStatePlasti, commandHandler);
    (void)stateRegisterHandler(kStatePlastiMode, kStatePlastiMode, referenceHandler);
    (void)stateRegisterHandler(kStatePlastiTool, kStatePlastiTool, toolHandler);
    (void)stateRegisterHandler(kStateFaceSelCommands, kStateFaceSelCommands, makeHandler);
}
