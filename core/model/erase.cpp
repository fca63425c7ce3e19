// Erase, unglue and the erase undo; see erase.h. Holds: at most one erase
// undo record exists, and while it does its parent watch hangs under the
// remembered parent, so that the record forgets a parent that dies (a
// different node born at the same address is never taken for it).
#include "core/model/erase.h"

#include "core/anim/anim.h"
#include "core/anim/path.h"
#include "core/anim/pathtool.h"
#include "core/base/err.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/privtemp.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/object.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform/lattice.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scenelink.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"
#include "core/sim/skelhier.h"
#include "core/sim/skeltools.h"
#include "core/view/infopanel.h"
#include "core/view/marker.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kClassPhysicalAttr = 47;
constexpr uint16_t kSettingsUndoByDisk = 64;
constexpr uint16_t kPathToolBit = 0x1000;
constexpr uint32_t kStrSavingObject = 4010, kStrLoadingObject = 4011;
constexpr uint16_t kPaint3dActive = 2;
const char kEraseFile[] = "vxdeltmp.qob";

// The record's payload: the raw parent of the erased object (the scene for
// a top-level one), cleared by the watch when that parent dies.
struct ErasePayload {
    void* parent;
};

// An attribute under the remembered parent; deleting the parent deletes
// the watch, and the watch's destroy clears the record's parent.
struct ParentWatch {
    AttrHeader head;
    ErasePayload* payload;
};

ObjClassRecord gWatchClass = {};
ParentWatch* gWatch = nullptr;
// The paint-tile counters taken off the erased object before it was saved.
void* gSavedTiles = nullptr;
int32_t gSavedTileCount = 0;

int32_t watchDestroy(void* obj) {
    auto* w = static_cast<ParentWatch*>(obj);
    if (w->payload) w->payload->parent = nullptr;
    if (gWatch == w) gWatch = nullptr;
    return nodeDestroyDefault(obj);
}

void watchParent(ErasePayload* payload) {
    if (!payload->parent || nodeGetClassId(payload->parent) == kClassScene) return;
    if (gWatchClass.destroy != watchDestroy) {
        objClassInit(&gWatchClass, kClassEraseWatch);
        gWatchClass.destroy = watchDestroy;
    }
    void* obj = nullptr;
    if (objNew(&obj, &gWatchClass, sizeof(ParentWatch)) < 0) {
        // Unwatched, the parent cannot be trusted at undo.
        payload->parent = nullptr;
        return;
    }
    auto* w = static_cast<ParentWatch*>(obj);
    w->payload = payload;
    if (nodeAttachChild(payload->parent, w) < 0) {
        w->payload = nullptr;
        (void)objDelete(w);
        payload->parent = nullptr;
        return;
    }
    gWatch = w;
}

void dropWatch() {
    if (!gWatch) return;
    ParentWatch* w = gWatch;
    w->payload = nullptr;
    (void)objDelete(w);
}

bool isMarker(void* n) {
    return nodeGetClassId(n) == kClassSelectionMarker;
}

bool isMember(void* n) {
    return (nodeHeader(n)->flags & kNodeMember) != 0;
}

// A sub-object that counts as a member of its group.
bool counts(void* n) {
    return !isMember(n) && !isMarker(n);
}

void* metaballGroupOther(void* node) {
    void* group = mbFindGroup(node);
    return group != node ? group : nullptr;
}

// Deletes the current object's tree and clears the variable.
void deleteCurrobj() {
    (void)nodeDeleteAndClear(selCurrobjVariable());
}

void objectTool() {
    stateSet(kStateTool, kToolObject);
}

uint32_t finish(uint32_t result) {
    cursorEndWait();
    return result;
}

void dissolve(void* node, void* parent, void* next) {
    (void)nodeAttachChild(nullptr, node);
    deformDropRootLinks(parent);
    if (void* grand = nodeGetParentRaw(parent)) {
        (void)nodeAttachChild(grand, next);
        (void)nodeDeleteTree(parent);
        return;
    }
    animBakeTransform(next);
    (void)sceneAddObject(next, 0);
    (void)nodeDeleteTree(parent);
}

}  // namespace

void* selDetachForErase(void* node) {
    void* parent = nodeGetParent(node);
    if (!parent) return nullptr;
    if (PlastiFormObject* p = plastiFindObject(node)) return p;
    void* next = nullptr;
    for (void* s = nodeNextSubobject(node); s && !next; s = nodeNextSubobject(s))
        if (counts(s)) next = s;
    int32_t others = 0;
    for (void* s = nodeFirstSubobject(parent); s; s = nodeNextSubobject(s)) {
        if (s == node || !counts(s)) continue;
        if (!next) next = s;
        if (++others > 1) return next;
    }
    if (others == 1) {
        // The primitive list of a metaball group is never dissolved.
        if (metaballGroupOther(node) && selFindMetaballMember(node) == node) return next;
        dissolve(node, parent, next);
        return next;
    }
    if (!metaballGroupOther(node)) return parent;
    selSetCurrobj(nodeGetParentRaw(parent), 3, 1);
    return nullptr;
}

uint32_t selEraseCurrobj(int32_t doIt, uint32_t toObjectTool) {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    if (!doIt) return selIsPartial(cur) ? 0 : 1;
    cursorBeginWait();
    PlastiFormObject* plasti = plastiFindObject(cur);
    if (plasti && (cur == plasti || cur == plasti->body))
        plastiFreeParticles(plasti);
    else
        plasti = nullptr;
    if (svGet(kStatePaint3dSession) == kPaint3dActive) paint3dReleaseObject();
    (void)nodeNotifySelect(cur, 0);
    mtoolNotifySelection(0);
    if (!selIsSubpart(cur)) {
        deleteCurrobj();
        selSetCurrobj(nullptr, 0, 1);
        if (toObjectTool) objectTool();
        fileMarkSceneChanged(1);
        infoRefreshObject(1);
        return finish(1);
    }
    if (selIsPartial(cur)) {
        (void)errReport(errNotImplemented);
        return finish(0);
    }
    void* next;
    const uint16_t cls = nodeGetClassId(cur);
    if (cls == kClassAxes || cls == kClassPhysicalAttr) {
        next = nodeGetParent(cur);
    } else {
        deformCutLinksOutside(cur);
        if (ikUnlinkObject(cur, 0) != 0) return finish(0);
        next = selDetachForErase(cur);
    }
    if (selGetCurrobj() == cur)
        deleteCurrobj();
    else
        (void)nodeDeleteTree(cur);
    if (toObjectTool) objectTool();
    // Inside a metaball group the detach may already have chosen.
    if (next || !selGetCurrobj()) selSetCurrobj(next, 3, 1);
    (void)mbRefreshGroupOf(selGetCurrobj());
    if (plasti) {
        plasti->body = nullptr;
        plastiPanelReset();
    }
    fileMarkSceneChanged(1);
    infoRefreshObject(1);
    return finish(1);
}

uint32_t selGroupRemoveCurrobj(int32_t doIt) {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    if (isMember(cur)) {
        if (doIt) (void)errReport(errGeneric);
        return 0;
    }
    if (selIsPartial(cur)) {
        if (doIt) (void)errReport(errNotImplemented);
        return 0;
    }
    if (!nodeGetParent(cur)) return 0;
    if (!doIt) return 1;
    deformCutLinksOutside(cur);
    if (ikUnlinkObject(cur, 1) != 0) return 0;
    void* next = selDetachForErase(cur);
    animBakeTransform(cur);
    void* group = metaballGroupOther(cur);
    if (group && nodeGetClassId(cur) != kClassJoint)
        (void)nodeAttachChild(nodeFindChild(group, kClassGroup), cur);
    else
        sceneAttachObject(cur);
    selSetCurrobj(next, 3, 3);
    return 1;
}

int32_t selEraseTempPath(char* out, size_t size) {
    return privtempPath(kEraseFile, out, size);
}

void selPushEraseUndo() {
    void* cur = selGetCurrobj();
    if (!cur) return;
    undoDropHandler(selEraseUndoHandler);
    if (!(svGet(kStateSettings) & kSettingsUndoByDisk)) return;
    ErasePayload p = {nodeGetParentRaw(cur)};
    (void)undoPush(sceneGetCurrent(), selEraseUndoHandler, &p, sizeof p);
}

int32_t selEraseUndoHandler(UndoRecord* record, int32_t op, void* payload) {
    auto* kept = static_cast<ErasePayload*>(undoPayload(record));
    char path[1024];
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore: {
            void* cur = selGetCurrobj();
            int32_t rc = selEraseTempPath(path, sizeof path);
            if (rc < 0 || !cur) return rc < 0 ? rc : errNullPointer;
            cursorBeginWait();
            statusShowMessage(kStrSavingObject);
            paint3dSaveCounters(cur, &gSavedTiles, &gSavedTileCount);
            // A leftover of an earlier run is not written into.
            (void)fsDelete(path);
            rc = objfileSaveObject(cur, path, 0);
            statusShowMessage(0);
            cursorEndWait();
            if (rc < 0) {
                // No record: the object keeps its tiles.
                paint3dRestoreCounters(cur, gSavedTiles, 0);
                paint3dFreeSavedNames(gSavedTiles);
                gSavedTiles = nullptr;
                gSavedTileCount = 0;
                return rc;
            }
            kept->parent = static_cast<const ErasePayload*>(payload)->parent;
            watchParent(kept);
            return rc;
        }
        case kUndoFree:
            dropWatch();
            if (selEraseTempPath(path, sizeof path) >= 0) (void)fsDelete(path);
            if (gSavedTiles) paint3dDeleteSavedTiles(gSavedTiles);
            gSavedTiles = nullptr;
            gSavedTileCount = 0;
            return 0;
        case kUndoUndo: {
            cursorBeginWait();
            statusShowMessage(kStrLoadingObject);
            void* obj = nullptr;
            int32_t rc = selEraseTempPath(path, sizeof path);
            if (rc >= 0) rc = objfileLoadObject(&obj, path);
            if (rc >= 0 && obj) {
                nodeHeader(obj)->flags &= ~kNodeHidden;
                (void)svSet(kStateHideObject, 0);
                (void)fsDelete(path);
                paint3dRestoreCounters(obj, gSavedTiles, 0);
                paint3dFreeSavedNames(gSavedTiles);
                gSavedTiles = nullptr;
                gSavedTileCount = 0;
                if (nodeGetClassId(obj) == kClassJoint) {
                    // A joint comes back through the joint tool, not here.
                    (void)nodeDeleteTree(obj);
                    (void)ikSelectJointTool(1);
                } else {
                    void* parent = kept->parent;
                    dropWatch();
                    kept->parent = nullptr;
                    if (parent && selIsInScene(parent) && nodeGetClassId(parent) != kClassScene) {
                        rc = nodeAttachChild(parent, obj);
                        if (rc >= 0) selSetCurrobj(obj, 3, 0x4000);
                    } else {
                        rc = sceneAddObject(obj, kAddSelect | kAddKeepMarks);
                    }
                    if (nodeGetClassId(obj) == kClassPathNode) {
                        (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) | kPathToolBit));
                        (void)pathToolActivate(1);
                    }
                    (void)mbRefreshGroupOf(obj);
                }
            } else if (obj) {
                (void)nodeDeleteTree(obj);
            }
            (void)viewsFlushTextures();
            viewsRedrawCurrent();
            statusShowMessage(0);
            cursorEndWait();
            return rc;
        }
        default:
            return 0;
    }
}
