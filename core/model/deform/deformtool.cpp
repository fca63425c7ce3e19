// The Deform Object tool: a lattice fitted to the current object, whose
// control points (or planes of them) the user picks on the object's
// surface and drags; without a picked point a drag changes the number of
// floors. Also the deformation options (state 71), draw and pick modes
// (73, 74) and commands (75); see deformtool.h.
#include "core/model/deform/deformtool.h"

#include <cmath>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/deform.h"
#include "core/model/deform/attachtool.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/deformstep.h"
#include "core/model/deform/lattice.h"
#include "core/model/deform/sculpt.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kToolDeform = 0x75;
constexpr int32_t kCursorFfd = 5;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint16_t kClassMetaballGroup = 44;
constexpr uint16_t kDeformToolOn = 0x1000;
constexpr uint16_t kSculptToolOn = 0x4000;
constexpr uint16_t kShowsDeformOptions = 0x02;  // state 8
constexpr uint16_t kGroupsDeform = 0x8000;      // state 5
constexpr uint16_t kDragModes = 0xE000;         // Pull / Push, Twist, Stretch
constexpr uint16_t kPullPush = 0x2000, kStretch = 0x8000, kObjectMove = 8;
constexpr uint16_t kOptHandles = 0x0001, kOptNewSurface = 0x0008, kOptDetach = 0x0020;
constexpr uint16_t kOptRealTime = 0x0200, kOptQuadSubdiv = 0x0400, kOptSharpness = 0x0800;
constexpr uint16_t kOptScope = 0x1000, kOptErase = 0x2000, kOptCopy = 0x4000;
constexpr uint16_t kPickLocal = 0x08, kPickZ = 0x40;
constexpr uint16_t kDrawSections = 0x70;
constexpr uint32_t kMsgDeforming = 4002;
// Floors per unit of mouse travel: with a step size of 1, about 200 units add or remove one floor.
constexpr float kResizeScale = 0.005f;
constexpr uint16_t kKeyFilterDeform = 0x10;  // state 64
constexpr uint16_t kPeditAnimatedBit = 0x10;  // state 97

// Set from the tool's own data on activation and null again after deactivation. Nothing here
// allocates or frees it, and while it is null active() finds no lattice.
DeformToolData* gTool = nullptr;

// A metaball group passes this test, but deformToolAttach returns to the object tool unless the
// group already has a lattice.
bool deformable(const void* obj) {
    const uint16_t c = nodeGetClassId(obj);
    return obj && (c == kClassPolyhedron || c == kClassStandaloneDeformer || c == kClassMetaballGroup ||
                   c == kClassGroup);
}

Lattice* active() {
    return gTool ? gTool->activeLattice : nullptr;
}

// Accepts null, so the result of active() can be passed straight in.
DeformRecord* recordOf(Lattice* lat) {
    return lat ? static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord)) : nullptr;
}

// This and the next three helpers share one signature so that deformForEachLinkedObject can call
// them for each object the lattice deforms.
void freeMarks(void* object, Lattice* lat) {
    (void)deformFreeLinkMarksTree(object, lat);
}

void clearMarks(void* object, Lattice* lat) {
    deformClearLinkMarksTree(object, lat);
}

void markPendingAndApply(void* object, Lattice* lat) {
    deformMarkLinksPendingTree(object, lat);
    deformApplyTree(object, lat);
}

void computeLocal(void* object, Lattice* lat) {
    (void)deformComputeLocalCoordsTree(object, lat);
}

// Makes the current object's lattice the active one, fitting a new one only if none is found. Runs
// on activation and whenever the current object changes; an object that cannot take a lattice
// sends the user back to the object tool.
void deformToolAttach() {
    void* obj = selGetCurrobj();
    if (!obj) {
        stateSet(kStateTool, kObjectTool);
        return;
    }
    if (peditTreeHasVertexTrack(obj)) peditTreeDropVertexTracks(obj);
    auto* lat = static_cast<Lattice*>(nodeFindChild(obj, kClassLattice));
    if (!lat) {
        const uint16_t c = nodeGetClassId(obj);
        if (c != kClassPolyhedron && c != kClassStandaloneDeformer && c != kClassGroup) {
            stateSet(kStateTool, kObjectTool);
            return;
        }
        const bool shared = deformHasOutsideLinksTree(obj, obj) != 0;
        if (shared) deformSuspendTree(obj);
        (void)meshRebuildFacesTree(obj);
        // Two floors on each axis is also how deformToolRelease recognises a lattice nobody has
        // changed, so the two places must agree.
        if (deformAddLattice(obj, &lat, 2, 2, 2) < 0 || !lat) {
            if (shared) deformResumeTree(obj);
            return;
        }
        deformForEachLinkedObject(computeLocal, lat);
        if (shared) {
            deformSuspendTree(obj);
            deformResumeTree(obj);
        }
        svEnable(kStateKeyBits, kKeyFilterDeform);
    }
    deformSyncQuadOption(obj);
    // A pipe starts with planes across its third axis and Stretch, because deformToolResizeStep
    // lets a pipe change floors on that axis alone. Other lattices start with single points and
    // Pull / Push.
    if (lat->latticeFlags & kLatticePipe) {
        (void)svSet(kStateDeformPick, kPickZ);
        stateSet(kStateObjectModes, kStretch);
    } else {
        (void)svSet(kStateDeformPick, kPickLocal);
        stateSet(kStateObjectModes, kPullPush);
    }
    // deformGetActive hands out the lattice only while this flag is set; deformToolRelease and
    // detachLattice clear it.
    lat->editFlags |= kLatticeEditing;
    if (gTool) gTool->activeLattice = lat;
    viewsRedrawCurrent();
}

// Undoes deformToolAttach. A second call finds no active lattice and returns at once, so both the
// loss of the current object and deactivation may call it.
void deformToolRelease() {
    Lattice* lat = active();
    if (!lat) return;
    lat->editFlags &= uint8_t(~kLatticeEditing);
    if (DeformRecord* r = recordOf(lat)) {
        // The redraw is requested while the record still exists, since it needs the node that is
        // deleted next.
        viewsRedrawObject(r);
        (void)nodeDeleteTree(r);
    }
    // The marks are freed before the lattice may be deleted, because the linked objects are
    // reached through it.
    deformForEachLinkedObject(freeMarks, lat);
    // An unused fitted lattice goes; a standalone deformation object's
    // lattice is the object itself and stays.
    if (!deformLatticeHasKeys(lat) && lat->floors[0] == 2 && lat->floors[1] == 2 && lat->floors[2] == 2 &&
        nodeGetClassId(lat->head.parent) != kClassStandaloneDeformer)
        (void)nodeDeleteTree(lat);
    gTool->activeLattice = nullptr;
    selUpdateControls();
    viewsRedrawCurrent();
}

// One drag of the tool: a control-point move through the record, or a
// change of floors.
struct DeformDrag {
    NavContext nav;
    Lattice* lat;
    // Null means that the drag changes the number of floors instead of moving points.
    DeformRecord* rec;
    void* object;
    // Set by deformToolBeginDrag; the step and end functions then leave points, floors and undo
    // alone.
    bool refused;
};

// Prepares either kind of drag. With a record it readies the point move; without one it notes the
// starting floors and switches the lattice to its resizing state.
void deformToolBeginDrag(DeformDrag* d, View* view) {
    d->refused = false;
    Lattice* lat = d->lat;
    if (deformHasOutsideLinksTree(d->object, d->object)) deformSuspendTree(d->object);
    if (d->rec) {
        if ((lat->latticeFlags & kLatticeResizing) || (svGet(kStateDeformOptions) & (kOptCopy | kOptNewSurface))) {
            d->refused = true;
            return;
        }
        navSetupToolContext(&d->nav, view, d->rec);
        // The total starts empty and gathers every step for a single undo entry. The inverse is
        // renewed next, because deformRecApplyXform uses it to bring moved points back into
        // lattice space.
        xformInit(&d->nav.total);
        (void)mxInvertMx3f(&lat->head.xform, &lat->inverse);
        (void)subdivUndivideTree(d->object, 16, 0);
        deformForEachLinkedObject(computeLocal, lat);
        if (svGet(kStateDeformDraw) == 2) (void)deformBuildDrawEdgesTree(d->object, lat);
    } else {
        // A lattice with deformation keys keeps its floors, so the drag is refused before any drag
        // state is set.
        if (deformLatticeHasKeys(lat)) {
            d->refused = true;
            return;
        }
        // dragFloors keeps the floors from before the drag, which deformToolEndDrag compares and
        // passes to undo. The residuals start at zero so that nothing is carried over from an
        // earlier drag.
        for (int a = 0; a < 3; ++a) {
            gTool->stepSizes[a] = 1;
            gTool->residuals[a] = 0;
            gTool->dragFloors[a] = lat->floors[a];
        }
        navSetupToolContext(&d->nav, view, lat);
        xformInit(&d->nav.total);
        lat->latticeFlags |= kLatticeResizing;
        // The drawing mode is saved before the section bits are added, so that deformToolEndDrag
        // can put back exactly what the user had.
        gTool->savedValue = svGet(kStateDeformDraw);
        (void)svSet(kStateDeformDraw, uint16_t(gTool->savedValue | kDrawSections));
    }
    if (svGet(kStateCoords) & 0x01) d->nav.total.kind |= 0x10;
}

// Called by mouseTrackDrag with the mouse movement since the last call. One step moves the points,
// applies the lattice to every linked object and redraws.
int32_t deformToolDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<DeformDrag*>(context);
    if (d->refused) return 0;
    if (!d->rec) return deformToolResizeStep(d->lat, dx, dy, keys);
    // The step is cleared for each call; otherwise earlier movement would be added to the total
    // again.
    xformInit(&d->nav.step);
    (void)navApplyDrag(&d->nav, dx, dy, uint16_t(keys));
    if (!(d->nav.step.kind & kXformMoves)) return 0;
    xformCompose(&d->nav.total, &d->nav.step);
    Lattice* lat = d->lat;
    // With no handle picked, the record itself moves along with its points. With a handle picked,
    // only the points move.
    const bool centre = lat->pickedHandle == kLatticeNoHandle;
    if (centre) (void)nodeApplyXform(d->rec, &d->nav.step);
    (void)deformRecApplyXform(d->rec, &d->nav.step);
    // The linear flag is meant for this one application only. The whole flag word is put back
    // afterwards, so any flag changed during the calls in between is lost as well.
    const uint16_t saved = lat->latticeFlags;
    if (centre && !(lat->latticeFlags & (kLatticeMeshBuilt | kLatticeSurfacePatch)) &&
        !(svGet(kStateDeformOptions) & kOptRealTime))
        lat->latticeFlags |= kLatticeLinear;
    deformForEachLinkedObject(markPendingAndApply, lat);
    lat->latticeFlags = saved;
    viewsRedrawObjectEdit(d->object);
    infoRefreshTransformIfShown();
    return 0;
}

// Closes the drag and stores one undo entry, but only if something really changed.
void deformToolEndDrag(DeformDrag* d) {
    Lattice* lat = d->lat;
    if (d->rec) {
        if (d->refused) return;
        if (d->object) {
            cursorBeginWait();
            statusShowMessage(kMsgDeforming);
            deformSuspendTree(d->object);
            deformResumeTree(d->object);
        }
        // A click without movement leaves the total empty and adds no undo entry.
        if (d->nav.total.kind & kXformMoves) {
            // The automatic key comes before the undo entry, because its result is noted in the
            // total that the undo entry receives.
            if (animAutoKey(lat, kFtDeform) > 0) d->nav.total.kind |= 0x40;
            (void)deformPushLatticeXformUndo(lat, &d->nav.total, nullptr);
            if (d->object) nodeSetFlagsTree(d->object, 3, kNodeGeometryChanged, kNodeGeometryChanged);
        }
        deformRecEndDrag(lat);
        viewsRedrawCurrent();
    } else {
        if (d->refused) return;
        (void)svSet(kStateDeformDraw, gTool->savedValue);
        lat->latticeFlags &= uint16_t(~kLatticeResizing);
        viewsRedrawCurrent();
        if (deformHasOutsideLinksTree(d->object, d->object)) {
            cursorBeginWait();
            statusShowMessage(kMsgDeforming);
            deformSuspendTree(d->object);
            deformResumeTree(d->object);
        }
        // Undo receives the floors from before the drag: going from 2, 2, 2 to 3, 2, 2 stores 2,
        // 2, 2. A drag that ends on its starting floors stores nothing.
        bool same = true;
        uint16_t before[3];
        for (int a = 0; a < 3; ++a) {
            before[a] = uint16_t(gTool->dragFloors[a]);
            same = same && gTool->dragFloors[a] == lat->floors[a];
        }
        if (!same) (void)deformPushFloorsUndo(lat, before);
    }
    statusShowMessage(0);
    cursorEndWait();
}

}  // namespace

// Replaces the selection with the lattice point under the mouse, or with its plane. Returns 1 only
// when a new selection was made; a miss returns before anything is changed.
int32_t deformToolPickPoint(View* view, int32_t x, int32_t y, uint32_t flags) {
    Lattice* lat = active();
    if (!selGetCurrobj() || !lat) return 0;
    int16_t i = 0, j = 0, k = 0;
    if (!deformPickLatticePoint(lat, view, x, y, flags, &i, &j, &k)) return 0;
    // A former record is removed together with its marks. Without one, the linked objects' local
    // coordinates are computed first.
    if (DeformRecord* r = recordOf(lat)) {
        (void)nodeDeleteTree(r);
        deformForEachLinkedObject(clearMarks, lat);
    } else {
        deformForEachLinkedObject(computeLocal, lat);
    }
    const int32_t* list = (svGet(kStateDeformPick) & kPickLocal) ? deformRecSelectPoint(lat, i, j, k)
                                                                  : deformRecSelectPlane(lat, i, j, k);
    lat->pickedHandle = kLatticeNoHandle;
    // The former record is already deleted here, so a failed selection does not bring it back.
    if (!list) return 0;
    selUpdateControls();
    return 1;
}

int32_t deformToolPickHandle(View* view, int32_t x, int32_t y, uint32_t flags) {
    Lattice* lat = active();
    DeformRecord* r = recordOf(lat);
    // A null lattice ends here too, because recordOf then returns null.
    if (!(svGet(kStateDeformOptions) & kOptHandles) || !(flags & 3) || !r) return 0;
    uint32_t point = 0;
    // The pick returns 0 for a miss, but the lattice stores kLatticeNoHandle for that case, hence
    // the assignment at the end.
    lat->pickedHandle = deformPickRecordHandle(r, view, x, y, flags, &point);
    if (lat->pickedHandle) {
        (void)deformRecSelectHandle(lat, point);
        return 1;
    }
    lat->pickedHandle = kLatticeNoHandle;
    return 0;
}

namespace {
// The eye of the mode's view moved: unless it stayed where it was, the view
// is drawn again and the eye's tree told the navigation ended.
void deformToolEndEyeDrag(void* object, NavContext* nav) {
    navEnd(object, nav);
}

void setFloorsAndRebuild(Lattice* lat, const int16_t* floors) {
    int16_t old[3];
    for (int a = 0; a < 3; ++a) {
        old[a] = lat->floors[a];
        lat->floors[a] = floors[a];
    }
    // If the new grid cannot be built, the old floors are restored and built again, so that the
    // floor counts and the points keep matching.
    if (deformLatticeBuildGrid(lat) < 0) {
        for (int a = 0; a < 3; ++a) lat->floors[a] = old[a];
        (void)deformLatticeBuildGrid(lat);
    }
}
// With option 0x400 changed: the current object's dynamic subdivision, or
// that of every object the lattice deforms when it has a mesh of its own.
void applyQuadOption(Lattice* lat) {
    if (!(lat->latticeFlags & kLatticeMeshBuilt)) {
        (void)deformSetQuadOption(selGetCurrobj(), 1);
        viewsRedrawCurrent();
        return;
    }
    int32_t objects = 0;
    deformForEachLinkedObject([](void* object, Lattice*) { (void)deformSetQuadOption(object, 1); }, lat);
    // Links without an object are not counted. With two or more objects the whole scene is
    // redrawn, otherwise the current view is enough.
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c; c = nodeNextOfClass(c, kClassLatticeObjectLink))
        if (static_cast<LatticeObjectLink*>(c)->object) ++objects;
    if (objects > 1)
        viewsRedrawScene();
    else
        viewsRedrawCurrent();
}

// The lattice leaves its object for the scene, where it becomes a
// standalone deformation object; the object stays deformed by it.
void detachLattice(Lattice* lat) {
    void* owner = lat->head.parent;
    if (!owner || nodeGetClassId(owner) == kClassStandaloneDeformer) return;
    // The tool lets go of it without deleting it.
    lat->editFlags &= uint8_t(~kLatticeEditing);
    if (DeformRecord* r = recordOf(lat)) (void)nodeDeleteTree(r);
    deformForEachLinkedObject(freeMarks, lat);
    // Cleared before the tool and the current object change below: deformToolRelease then finds
    // nothing to do and cannot delete an unkeyed 2, 2, 2 lattice.
    gTool->activeLattice = nullptr;
    deformSuspendTree(owner);
    animBakeTransform(lat);
    sceneAttachObject(lat);
    // The parent is read again because attaching to the scene gives the lattice a new one. If that
    // is not a standalone deformer, the links stay as they are and only the suspension is ended.
    void* deformer = nodeGetParentRaw(lat);
    if (nodeGetClassId(deformer) != kClassStandaloneDeformer) {
        deformResumeTree(owner);
        return;
    }
    // The object's links now reach a lattice outside its tree.
    std::vector<void*> meshes;
    // The meshes are collected first and relinked afterwards, so the tree is not changed while it
    // is being walked.
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.argument = &meshes;
    req.callback = [](void* node, void* arg) -> int32_t {
        if (polyhIsMesh(node)) static_cast<std::vector<void*>*>(arg)->push_back(node);
        return 0;
    };
    (void)treeWalk(owner, &req);
    // Only links that are not yet of the shared class are replaced; meshes without a link to this
    // lattice are passed over.
    for (void* p : meshes)
        if (DeformLink* l = deformFindLink(p, lat); l && nodeGetClassId(l) != kClassDeformLinkShared) {
            deformLinkFree(l);
            (void)deformLinkTree(p, lat);
        }
    // The new links need local coordinates before the owner's deformation is resumed.
    deformForEachLinkedObject(computeLocal, lat);
    deformResumeTree(owner);
    selSetCurrobj(deformer, 3, 0);
    stateSet(kStateTool, kObjectTool);
}
}  // namespace

const ModelingToolDesc deformToolDesc = {kToolDeform, deformToolMouse, deformToolEvent, 68};

// With apply at 0 this only answers whether the current object could be deformed.
int32_t deformSelectTool(int32_t apply) {
    if (!deformable(selGetCurrobj())) return 0;
    if (apply) (void)mtoolActivate(&deformToolDesc);
    return 1;
}

// The object is only tested for null, not compared with the lattice's owner; deformGetDrawEdges
// therefore also looks for a link between the two.
void* deformGetActive(void* object) {
    Lattice* lat = active();
    if (!object || !lat || !(lat->editFlags & kLatticeEditing)) return nullptr;
    return lat;
}

int32_t deformIsActiveOn(void* node) {
    if (!node || !(nodeHeader(node)->flags & kNodeSelected)) return 0;
    return deformGetActive(node) ? 1 : 0;
}

const int32_t* deformGetDrawEdges(void* obj) {
    auto* lat = static_cast<Lattice*>(deformGetActive(obj));
    const DeformLink* l = lat ? deformFindLink(obj, lat) : nullptr;
    return l ? l->drawEdges : nullptr;
}

// Only a segment starting at a frame other than 0 counts: a track with a single segment at frame 0
// gives 0, one with a further segment at frame 10 gives 1.
int32_t deformLatticeHasKeys(Lattice* lat) {
    AnimTrack* t = lat ? animFindTrack(lat, kFtDeform) : nullptr;
    for (AnimSegment* s = t ? segFirst(t) : nullptr; s; s = segNext(s))
        if (animSegFirstFrame(s)) return 1;
    return 0;
}

void deformSetToolModes(uint16_t mode, uint16_t coordinateSystem, uint16_t axisLocks) {
    if (!gTool) return;
    // If the mode is still the one set by the last call, the user's axes and coordinates return
    // first. Otherwise a second call would save the tool's own values, such as 1 and 7, as the
    // user's.
    if (svGet(kStateObjectModes) == gTool->savedModes[0]) {
        stateSet(kStateAxes, gTool->savedModes[2]);
        stateSet(kStateCoords, gTool->savedModes[1]);
    }
    if (mode) {
        stateSet(kStateObjectModes, mode);
        // Read back from the state, so the comparison in the next call uses the value the state
        // really holds.
        gTool->savedModes[0] = svGet(kStateObjectModes);
    }
    if (coordinateSystem) {
        gTool->savedModes[1] = svGet(kStateCoords);
        stateSet(kStateCoords, coordinateSystem);
    }
    if (axisLocks) {
        gTool->savedModes[2] = svGet(kStateAxes);
        stateSet(kStateAxes, axisLocks);
    }
}

int32_t deformToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            // Must come first: deformToolAttach stores the active lattice in this data.
            gTool = static_cast<DeformToolData*>(mtoolData(tool));
            (void)svSet(kStateInfogroups1, uint16_t(svGet(kStateInfogroups1) | kShowsDeformOptions));
            cursorSetNamed(kCursorFfd);
            (void)svSet(kStateDeformTool, kDeformToolOn);
            (void)svSet(kStateDeformOptions,
                        uint16_t((svGet(kStateDeformOptions) | kOptSharpness) & ~kOptScope));
            if (!(svGet(kStateObjectModes) & kDragModes)) stateSet(kStateObjectModes, kPullPush);
            deformHelpLine();
            deformToolAttach();
            return 1;
        case kToolCurrentChanged:
            deformToolAttach();
            return 1;
        case kToolDeactivate:
            (void)svSet(kStateDeformTool, uint16_t(svGet(kStateDeformTool) & ~kDeformToolOn));
            stateSet(kStateGroups, uint16_t(svGet(kStateGroups) & ~kGroupsDeform));
            stateSet(kStateInfogroups1, uint16_t(svGet(kStateInfogroups1) & ~kShowsDeformOptions));
            cursorSetNamed(0);
            statusSetHelp(0);
            // Release has to run before gTool becomes null, because it reaches the lattice through
            // it.
            deformToolRelease();
            if (svGet(kStateObjectModes) & kDragModes) stateSet(kStateObjectModes, kObjectMove);
            gTool = nullptr;
            return 1;
        case kToolNoCurrent:
            deformToolRelease();
            return 1;
        // Erasing removes the lattice rather than the object it deforms. The result 0 says that
        // the erase was dealt with here; with no active lattice 1 is returned.
        case kToolMayErase: {
            Lattice* lat = active();
            if (!lat) return 1;
            void* owner = lat->head.parent;
            // A standalone deformer goes as a whole, after it stops being the current object.
            // Otherwise only the lattice is deleted and the owner's meshes are rebuilt without it.
            if (nodeGetClassId(owner) == kClassStandaloneDeformer) {
                (void)selSetCurrobj(nullptr, 3, 0);
                (void)nodeDeleteTree(owner);
            } else {
                (void)svDisable(kStateKeyBits, kKeyFilterDeform);
                (void)nodeDeleteTree(lat);
                if (owner) {
                    (void)meshRebuildFacesTree(owner);
                    meshFreeTree(owner);
                }
            }
            // Cleared before the tool changes, so that the release on deactivation does not touch
            // the deleted lattice.
            gTool->activeLattice = nullptr;
            viewsRedrawScene();
            stateSet(kStateTool, kObjectTool);
            selUpdateControls();
            return 0;
        }
        case kToolModeChanged:
            if (svGet(kStateDeformTool) & kDeformToolOn) deformHelpLine();
            return 1;
        default:
            return 1;
    }
}

// One press of the mouse: first handles or points are picked, then the drag goes to the lattice,
// to a view's eye or to the object itself, depending on the mode.
int32_t deformToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    View* view = viewActive();
    Lattice* lat = active();
    if (!view || !lat) return 0;
    // Taken before any picking, because a pick may delete the record or create one.
    const bool hadRecord = (svGet(kStateDeformOptions) & kOptHandles) && recordOf(lat);
    if (hadRecord) {
        if (deformToolPickHandle(view, x, y, flags) && !(svGet(kStateObjectModes) & kDragModes))
            stateSet(kStateObjectModes, kPullPush);
    } else if ((flags & 3) && deformToolPickPoint(view, x, y, flags)) {
        infoRefreshObjectIfShown();
    }
    // With this setting a point is picked on the press even when handles are shown; without it the
    // pick waits until the end of the drag, at the bottom of this function.
    if (hadRecord && (svGet(kStateSettings) & 0x01) && (flags & 3) && deformToolPickPoint(view, x, y, flags))
        infoRefreshObjectIfShown();
    DeformDrag d{};
    d.lat = lat;
    // Fetched again, since the picks above may have replaced the record.
    d.rec = recordOf(lat);
    d.object = selGetCurrobj();
    const uint16_t mode = svGet(kStateObjectModes);
    const uint16_t eyeModes = svGet(kStateEyeModes);
    if (mode & kDragModes) {
        deformToolBeginDrag(&d, view);
        (void)mouseTrackDrag(x, y, flags, deformToolDragStep, &d, 0);
        deformToolEndDrag(&d);
        infoRefreshTransformIfShown();
    } else if (mode < kObjectMove && svGet(kStateBlobModes) < 1 && eyeModes) {
        d.nav.view = viewFindById(navModeIndex(int16_t(eyeModes)));
        if (d.nav.view && navBegin(d.object, &d.nav) == 0) {
            (void)mouseTrackDrag(x, y, flags, navEyeDragStep, &d.nav, 0);
            deformToolEndEyeDrag(d.object, &d.nav);
        }
    } else if (d.object) {
        d.nav.view = view;
        navBeginDirect(d.object, &d.nav);
        (void)mouseTrackDrag(x, y, flags, navDragStep, &d.nav, 1);
        navFinishRedraw(d.object, &d.nav);
    }
    // Nothing moved, so the press was a plain click: with handles shown, it now selects the point
    // under the mouse. The drag data starts zeroed, so this also holds when no drag was run.
    if (!(d.nav.total.kind & 7) && !(svGet(kStateSettings) & 0x01) && hadRecord &&
        deformToolPickPoint(view, x, y, flags)) {
        infoRefreshObjectIfShown();
        viewsRedrawCurrent();
    }
    return 0;
}

int32_t deformToolResizeStep(Lattice* lat, int32_t dx, int32_t dy, uint32_t keys) {
    if (!lat || !gTool) return 0;
    const uint16_t pick = svGet(kStateDeformPick);
    bool on[3] = {false, false, false};
    bool combined = false;
    // A fixed pick axis wins over the keys. Otherwise key bit 2 selects the first two axes, the
    // third-axis pick or key bit 1 selects the third, and with neither all three change.
    if (pick & 0x10) {
        on[0] = true;
    } else if (pick & 0x20) {
        on[1] = true;
    } else if (!(pick & kPickZ) && (keys & 2)) {
        on[0] = on[1] = true;
        combined = (keys & 1) != 0;
    } else if ((pick & kPickZ) || (keys & 1)) {
        on[2] = true;
    } else {
        on[0] = on[1] = on[2] = true;
    }
    // A pipe changes only along its third axis and a plane never does, whatever was chosen above.
    if (lat->latticeFlags & kLatticePipe) on[0] = on[1] = false;
    if (lat->latticeFlags & kLatticePlane) on[2] = false;
    const double k = kResizeScale;
    // For dx = 100 and dy = -100 the amounts are about 0.5, 0.5 and 1. In the combined case the
    // first two axes also use dx - dy and so grow equally.
    const float amount[3] = {float(combined ? (dx - dy) * k : dx * k), float(combined ? (dx - dy) * k : -dy * k),
                             float((dx - dy) * k)};
    int16_t floors[3] = {lat->floors[0], lat->floors[1], lat->floors[2]};
    bool changed = false;
    for (int a = 0; a < 3; ++a) {
        if (!on[a]) continue;
        const float step = gTool->stepSizes[a] > 0 ? gTool->stepSizes[a] : 1.0f;
        // Movement too small for a whole floor is carried over: 0.6 gives nothing, another 0.6
        // makes 1.2, which adds one floor and leaves 0.2. Truncation treats both directions alike.
        gTool->residuals[a] += amount[a];
        const float whole = std::trunc(gTool->residuals[a] / step);
        if (whole == 0) continue;
        gTool->residuals[a] -= whole * step;
        const int32_t f = floors[a] + int32_t(whole);
        // Floors stay between 1 and the 16-bit maximum. Movement beyond a limit is already taken
        // from the residual, so dragging back takes effect without first making up for it.
        floors[a] = int16_t(f < 1 ? 1 : f > 0x7FFF ? 0x7FFF : f);
        changed = changed || floors[a] != lat->floors[a];
    }
    if (!changed) return 0;
    setFloorsAndRebuild(lat, floors);
    if (void* owner = lat->head.parent) {
        if (nodeGetClassId(owner) == kClassStandaloneDeformer && (lat->latticeFlags & kLatticeMeshBuilt))
            (void)deformRebuildDeformerMesh(lat);
        // The grid has been rebuilt, so the links are marked stale and the local coordinates
        // computed anew before the redraw.
        deformMarkLinksStaleTree(owner, lat);
        deformForEachLinkedObject(computeLocal, lat);
    }
    viewsRedrawCurrent();
    return 0;
}

// Handles the option, draw and pick states. The changed argument holds the bits the user chose, v
// the state before them.
void deformOptionCommand(uint16_t state, uint16_t changed, uint16_t) {
    const uint16_t v = svGet(int16_t(state));
    auto set = [state](uint16_t value) { (void)svSet(int16_t(state), value); };
    Lattice* lat = active();
    if (state == kStateDeformOptions) {
        if (changed & (kOptSharpness | kOptScope)) {
            // Sharpness and scope exclude each other and one of them stays on: choosing either
            // clears the other, and choosing it again keeps it.
            const uint16_t bit = (changed & kOptSharpness) ? kOptSharpness : kOptScope;
            set(uint16_t((v & ~(kOptSharpness | kOptScope)) | bit));
            deformSetToolModes(bit == kOptSharpness ? kPullPush : 0x40, 1, 7);
            if (lat) {
                lat->pickedHandle = bit == kOptSharpness ? kLatticeNoHandle : 2;
                viewsRedrawCurrent();
            }
        } else if (changed & (kOptCopy | kOptNewSurface)) {
            // At most one of these two is on, and choosing the active one turns it off. While
            // either is on, deformToolBeginDrag refuses to move points.
            const uint16_t bit = changed & (kOptCopy | kOptNewSurface);
            set((v & bit) ? uint16_t(v & ~bit) : uint16_t((v & ~(kOptCopy | kOptNewSurface)) | bit));
        } else if (changed & kOptQuadSubdiv) {
            set(uint16_t(v ^ kOptQuadSubdiv));
            // The state is read again because v still holds the bits from before the switch.
            if ((svGet(kStateDeformOptions) & kOptQuadSubdiv) && (svGet(kStatePEdit) & kPeditAnimatedBit))
                stateSet(kStatePEdit, kPeditAnimatedBit);
            if (lat) applyQuadOption(lat);
        } else if (changed & (kOptRealTime | kOptHandles)) {
            set(uint16_t(v ^ changed));
            if ((changed & kOptHandles) && lat) {
                viewsRedrawCurrent();
                if (!(svGet(kStateObjectModes) & kDragModes)) stateSet(kStateObjectModes, kPullPush);
            }
        } else if ((changed & kOptErase) && lat) {
            // The owner is read before its lattice is deleted, as it is still needed to resume the
            // deformation.
            void* owner = lat->head.parent;
            deformSuspendTree(owner);
            (void)nodeDeleteTree(lat);
            gTool->activeLattice = nullptr;
            deformResumeTree(owner);
            viewsRedrawCurrent();
        } else if (changed & kOptDetach) {
            set(v);
            // The options were written back unchanged: detaching is a single action, not a setting
            // that stays on.
            if (lat) detachLattice(lat);
        }
    } else if (state == kStateDeformDraw) {
        // The low two bits hold one choice that is replaced, while section bits switch one by one:
        // from 0x11, choosing 0x02 gives 0x12 and choosing 0x20 gives 0x31.
        if (changed & 0x03)
            set(uint16_t((v & ~0x03) | (changed & 0x03)));
        else {
            set(uint16_t(v ^ (changed & kDrawSections)));
            viewsRedrawCurrent();
        }
    } else if (state == kStateDeformPick) {
        set(uint16_t((v & ~0x78) | (changed & 0x78)));
        // The current record was selected under the former pick mode, so it is dropped and the
        // user picks again.
        if (DeformRecord* r = recordOf(lat)) {
            viewsRedrawObject(r);
            (void)nodeDeleteTree(r);
            viewsRedrawCurrent();
            deformHelpLine();
        }
    }
}

// Runs the commands of the tool state. Attach and detach come first, then the standalone lattices,
// then the sculpt and deform tools.
int32_t deformCommand(uint16_t bits) {
    const uint16_t now = svGet(kStateDeformTool);
    void* obj = selGetCurrobj();
    (void)polyhDropFaceSelTree(obj);
    // Metaballs and PlastiForm become plain polyhedra before they can be
    // deformed; the standalone objects need no current object.
    if (obj && !(bits & (0x0100 | 0x0200 | 0x0400))) {
        // After the conversion the current object is fetched again, since the pointer read earlier
        // may no longer be the right one. A failed conversion ends the command.
        if (mbFindGroup(obj)) {
            if (!mbCommand(8)) return 0;
            obj = selGetCurrobj();
        }
        if (obj && plastiFindObject(obj) && !plastiRemove(obj)) return 0;
    }
    if (bits & 0x0040) return deformSelectAttachTool(1);
    if (bits & 0x0080) return deformSelectDetachTool(1);
    if (bits & (0x0100 | 0x0200 | 0x0400)) {
        // One row of floors per standalone lattice, in the order of the bits 0x0100, 0x0200 and
        // 0x0400. The current object, if there is one, gets local coordinates in the new lattice.
        const int16_t f[3][3] = {{2, 2, 2}, {1, 1, 2}, {2, 2, 1}};
        const int which = (bits & 0x0100) ? 0 : (bits & 0x0200) ? 1 : 2;
        Lattice* lat = nullptr;
        if (deformAddLattice(nullptr, &lat, f[which][0], f[which][1], f[which][2]) < 0 || !lat) return -1;
        if (void* cur = selGetCurrobj()) (void)deformComputeLocalCoordsTree(cur, lat);
        return 0;
    }
    if ((bits & kSculptToolOn) && !(now & kSculptToolOn)) return int32_t(sculptSelectTool(1));
    if ((bits & kDeformToolOn) && !(now & (0x0100 | 0x0200 | 0x0400 | kDeformToolOn))) {
        (void)deformSelectTool(1);
        // There is an active lattice only if the tool could attach to the object; otherwise no
        // undo entry is added.
        if (Lattice* lat = active()) (void)deformPushFloorsUndo(lat, nullptr);
    }
    return 0;
}

// Options, draw and pick share one handler, which tells them apart by the state number. The result
// of deformCommand is dropped, so a failure is not reported through this path.
void deformRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateDeformOptions, kStateDeformOptions, deformOptionCommand);
    (void)stateRegisterHandler(kStateDeformDraw, kStateDeformPick, deformOptionCommand);
    (void)stateRegisterHandler(kStateDeformTool, kStateDeformTool,
                               [](uint16_t, uint16_t v, uint16_t) { (void)deformCommand(v); });
}

DeformToolData* deformToolData() {
    return gTool;
}

// Only swaps the pointer: nothing is attached, released or copied, so the data must outlive its
// use here.
void deformSetToolData(DeformToolData* data) {
    gTool = data;
}

// Runs a drag on the present selection without picking first. Returns the kinds of movement made,
// or 0 if refused; a change of floors adds no movement to the total.
uint16_t deformToolRecordDrag(View* view, int32_t x, int32_t y, uint32_t flags) {
    DeformDrag d{};
    d.lat = active();
    if (!view || !d.lat) return 0;
    d.rec = recordOf(d.lat);
    d.object = selGetCurrobj();
    deformToolBeginDrag(&d, view);
    (void)mouseTrackDrag(x, y, flags, deformToolDragStep, &d, 0);
    deformToolEndDrag(&d);
    infoRefreshTransformIfShown();
    return d.refused ? 0 : uint16_t(d.nav.total.kind & kXformMoves);
}
