// The Boolean tool and driver.
#include "core/model/erase.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/booltool.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/io/privtemp.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/boolean/meshsimplify.h"
#include "core/scene/files/objfile.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/model/deform/lattice.h"
#include "core/standins/objecttools.h"
#include "core/special/paint3d.h"
#include "core/standins/pointedit.h"
#include "core/view/sceneview.h"

namespace {

// These are the bit values of kStateBooleanOp. The engine numbers the same operations 0, 1 and 2,
// so subtraction is 4 here and 2 there; boolToolMouse translates, and the two numberings must not
// be mixed.
constexpr uint16_t kOpUnion = 1, kOpIntersection = 2, kOpSubtraction = 4;
constexpr uint16_t kSettingsUndoByDisk = 64;
constexpr uint16_t kOptionKeepDrill = 2;
constexpr int16_t kStatePrecision = 124;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint32_t kStrPickTemplate = 2028, kStrUnionedWith = 3020;
constexpr uint32_t kStrProgressUnion = 4028, kStrPreparing = 4036;
constexpr uint32_t kStrSaving = 4010, kStrLoading = 4011;
constexpr uint32_t kStrError = 5001, kStrAlert = 5002;
constexpr uint32_t kStrDeformed = 5076, kStrNotSolid = 5083, kStrCannot = 5086;
// Given by boolPrepareOperand when the user answers no. It is negative like the errors, so a
// caller must test for it before testing for a failure.
constexpr int32_t kDeclined = -4;

// What stays between a Boolean and its undo.
struct Driver {
    // A node that stands in the scene; the driver only points to it. While it is set,
    // boolRestoreOperands does not load the second operand from its file, because this copy takes
    // its place.
    void* keptDrill;
    // The paint counters taken off the second operand. The driver owns the list until it is put
    // back, freed, or its tiles are deleted with the undo record.
    void* secondTiles;
    int32_t secondTileCount;
    void* firstSnapshot;
    int32_t firstSnapshotCount;
    // boolPrepareOperand hands out a pointer to this matrix, so it must outlive the call that
    // fills it: the second operand is mapped through it later.
    Mx34 firstInverse;
};
Driver gDriver;

const ModelingToolDesc kTool = {kToolBoolean, boolToolMouse, boolToolEvent, 0};

bool undoByDisk() {
    return (svGet(kStateSettings) & kSettingsUndoByDisk) != 0;
}

void objectTool() {
    stateSet(kStateTool, kObjectTool);
}

// 1 names the file of the first operand, any other value that of the second.
int32_t tempPath(int which, char* out, size_t size) {
    return privtempPath(which == 1 ? "vxbotmp1.qob" : "vxbotmp2.qob", out, size);
}

void composeHelp(uint32_t word) {
    char t[256] = {}, w[64] = {}, out[320] = {};
    (void)resLoadString(kStrPickTemplate, t, sizeof t);
    (void)resLoadString(word, w, sizeof w);
    // The loaded template is itself the format string, so it must take exactly one string
    // argument. A longer result is cut to fit out.
    std::snprintf(out, sizeof out, t, w);
    statusSetHelpText(out);
}

// The object's animatable deformation and vertex tracks; false when the
// user keeps the deformation.
bool clearAnimation(void* obj) {
    if (deformHasVertexStoreTree(obj)) {
        if (!msgBoxYesNo(kStrAlert, kStrDeformed)) return false;
        deformRemoveTree(obj);
    }
    // Vertex tracks go without a question. When the user keeps the deformation, the return above
    // leaves them in place too.
    if (peditTreeHasVertexTrack(obj)) peditTreeDropVertexTracks(obj);
    return true;
}

// Climbs from node through its parents, so a node counts as lying in its own tree, and a null node
// lies in none.
bool inTree(void* root, void* node) {
    for (void* n = node; n; n = nodeGetParent(n))
        if (n == root) return true;
    return false;
}

// Turns the engine's mesh back into ordinary faces. The edges are built after the faces are back,
// and the flags then tell the rest of the program that the shape changed and the stored box no
// longer holds.
void finishResult(Polyhedron* p) {
    (void)meshRebuildFacesTree(p);
    polyhBuildEdges(p);
    p->head.flags |= kNodeGeometryChanged;
    p->head.flags &= ~kNodeBoxValid;
}

void clearKeptDrill() {
    gDriver.keptDrill = nullptr;
}

// The common end of every path in boolToolMouse after the wait cursor is set. It asks for the
// object tool, so one pick makes one Boolean.
void ending() {
    viewsRedrawScene();
    (void)animRuxEditorRefreshAll();
    cursorEndWait();
    statusShowMessage(0);
    objectTool();
}

// With undo by disk: both operands as they are now leave the scene and
// come back from the files.
void restoreFromDisk(void* first, void* second) {
    // The kept copy must go and its pointer be cleared before the restore, or boolRestoreOperands
    // would take it for the second operand and not load the file.
    if (gDriver.keptDrill) {
        void* kept = gDriver.keptDrill;
        clearKeptDrill();
        (void)nodeDeleteTree(kept);
    }
    // The current object may be a child of the first operand, so the whole tree is searched before
    // it is deleted; otherwise the selection would point to a deleted node.
    if (selGetCurrobj() && inTree(first, selGetCurrobj())) selSetCurrobj(nullptr, 3, 0);
    if (first) (void)nodeDeleteTree(first);
    if (second) (void)nodeDeleteTree(second);
    if (int32_t rc = boolRestoreOperands(); rc < 0) (void)errReport(rc);
    // boolRestoreOperands adds the first operand last and selects it, so the current object is now
    // the one this snapshot belongs to.
    if (void* cur = selGetCurrobj()) paint3dRestoreCounters(cur, gDriver.firstSnapshot, 0);
    paint3dFreeSavedNames(gDriver.firstSnapshot);
    gDriver.firstSnapshot = nullptr;
}

// A second operand that stays in the scene without coming back from its
// file names its tiles again: its counters were taken off for saving, and
// without them the tiles would leak, or be overwritten by its next paint.
// The counters go back only to the attributes they were taken from (the
// same base names in the same walk order).
void keepSecondTiles(void* second) {
    auto* saved = static_cast<PaintSavedList*>(gDriver.secondTiles);
    if (!second || !saved) return;
    void* now = nullptr;
    int32_t count = 0;
    paint3dSnapshotCounters(second, &now, &count);
    auto* have = static_cast<PaintSavedList*>(now);
    bool same = have && have->count == saved->count;
    for (int32_t i = 0; same && i < saved->count; ++i) {
        const char* x = have->entries[i].baseName;
        const char* y = saved->entries[i].baseName;
        same = x && y && std::strcmp(x, y) == 0;
    }
    paint3dFreeSavedNames(now);
    // On a mismatch the counters stay off and the list stays with the driver.
    if (!same) return;
    paint3dRestoreCounters(second, saved, 0);
    paint3dFreeSavedNames(saved);
    gDriver.secondTiles = nullptr;
}

// The flat shortcut: both operands as contour lists. 1 when it ran (the
// result or its failure, -1, in *rc), 0 when the operands are not flat.
int32_t flatBoolean(void* first, void* second, void* parent, int16_t mode, int32_t* rc) {
    // A null list means not flat. Returning 0 leaves both operands untouched, so boolToolMouse can
    // go on with the solid way.
    Contour* a = contoursFromTree(first);
    if (!a) return 0;
    Contour* b = contoursFromTree(second);
    if (!b) {
        contourListFree(a);
        return 0;
    }
    *rc = 1;
    Polyhedron* out = nullptr;
    // Both calls take over the lists they get, on failure as well, so nothing is freed here. After
    // the first call a holds the result and b is null.
    if (contourBoolean(&a, mode, &b) < 0 || contourListToPolyh(&out, &a, nullptr, nullptr) < 0) {
        // The operands stay as they were.
        *rc = -1;
        return 1;
    }
    (void)nodeDeleteTree(second);
    // The first operand is the current object, so this erases it. The caller read its parent
    // beforehand.
    selEraseCurrobj(1, 0);
    // This is null when no outline is left, as for the intersection of two outlines that lie
    // apart; both operands are then gone without a replacement.
    if (out) {
        if (parent)
            (void)nodeAttachChild(parent, out);
        else
            (void)sceneAddObject(out, kAddSelect);
    }
    return 1;
}

// second: the operand whose tile counters the driver holds.
void failure(int32_t r, Polyhedron* a, void* b, bool prepared, void* second) {
    // With undo by disk, what is left of the operands is deleted and the files are loaded. Without
    // it, the operands in memory are all there is, so they are turned back into ordinary
    // polyhedra.
    if (undoByDisk()) {
        if (b) (void)nodeDeleteTree(b);
        if (selGetCurrobj() == a) selSetCurrobj(nullptr, 3, 0);
        if (a) {
            // The first operand comes back from its file with these tiles.
            if (PaintAttribute* pa = paint3dFindAttr(a)) pa->nextTile = pa->firstTile = 0;
            (void)nodeDeleteTree(a);
            a = nullptr;
        }
        if (int32_t rc = boolRestoreOperands(); rc < 0) (void)errReport(rc);
        if (void* cur = selGetCurrobj()) paint3dRestoreCounters(cur, gDriver.firstSnapshot, 0);
        paint3dFreeSavedNames(gDriver.firstSnapshot);
        gDriver.firstSnapshot = nullptr;
    } else {
        if (a) finishResult(a);
        // prepared tells that b has a mesh to build its faces from. When a drill copy was kept, b
        // is deleted instead, as the copy already stands in the scene for it.
        if (b && prepared && !gDriver.keptDrill && nodeGetClassId(b) == kClassPolyhedron)
            finishResult(static_cast<Polyhedron*>(b));
        else if (b && gDriver.keptDrill)
            (void)nodeDeleteTree(b);
        if (b && b == second && !gDriver.keptDrill) keepSecondTiles(b);
    }
    if (r == errNoMemory)
        (void)errReport(r);
    else
        (void)msgBoxInfo(kStrError, kStrCannot);
}

void stateHandler(uint16_t, uint16_t value, uint16_t) {
    boolSelectOperation(value);
}

}  // namespace

void* boolKeptDrill() {
    return gDriver.keptDrill;
}

void boolSelectOperation(uint16_t op) {
    void* cur = selGetCurrobj();
    // A current metaball group is dealt with first, and a result of 0 ends the choice. The current
    // object is then read again after each step, since a step may have put another object in its
    // place.
    if (cur && mbFindGroup(cur) && mbCommand(8) == 0) return;
    cur = selGetCurrobj();
    if (cur && plastiRemove(cur) == nullptr) return;
    cur = selGetCurrobj();
    // Choosing the running operation again switches the tool off: with state 2 and op 2 the AND is
    // 2. Changing from 1 to 2 gives 0 and goes on. No current object, or a value without an
    // operation bit, ends the tool as well.
    if ((op & svGet(kStateBooleanOp)) || !cur || !(op & (kOpUnion | kOpIntersection | kOpSubtraction))) {
        objectTool();
        return;
    }
    const uint32_t word = op == kOpUnion ? kStrUnionedWith : op == kOpIntersection ? kStrUnionedWith + 1
                                                                                    : kStrUnionedWith + 2;
    // The state is written last, after the activation: a Boolean tool that is already running gets
    // kToolDeactivate, and that event sets kStateBooleanOp to 0.
    composeHelp(word);
    (void)mtoolActivate(&kTool);
    (void)svSet(kStateBooleanOp, op);
}

int32_t boolToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            cursorSetNamed(8);
            // The object that is current on activation passes the same check as one made current
            // later. If the user keeps its deformation, the tool ends.
            [[fallthrough]];
        case kToolCurrentChanged:
            if (void* cur = selGetCurrobj(); cur && !clearAnimation(cur)) objectTool();
            break;
        case kToolDeactivate:
            statusSetHelp(0);
            cursorSetNamed(0);
            (void)svSet(kStateBooleanOp, 0);
            break;
        default:
            break;
    }
    return 1;
}

// Refuses unfit operands, saves both for the undo, and tries the flat way. Failing that, it
// prepares the first operand and then the second, in this order because the first sets the common
// frame, and runs the engine. Returns 0 when the pick is refused, -1 when the flat way fails, else
// 1, also after a reported failure.
int32_t boolToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    void* first = selGetCurrobj();
    if (!first) {
        objectTool();
        return 0;
    }
    const int32_t point[2] = {x, y};
    void* second = viewPickTopObject(viewMain(), point, nullptr, nullptr);
    if (!second) return 0;
    // The operands are two different objects: a pick within the current
    // object's hierarchy (or holding it) is refused.
    if (inTree(first, second) || inTree(second, first)) return 0;
    if (!clearAnimation(second)) return 0;
    if (mbFindGroup(second)) {
        Polyhedron* p = mbConvertToPolyhedron(second);
        if (!p) return 0;
        second = p;
    }
    if (void* p = plastiRemove(second)) second = p;

    // The state counts in steps of 0.00001 and is read as a signed number: 10 gives 0.0001.
    BoolPrecision = static_cast<float>(static_cast<int16_t>(svGet(kStatePrecision))) * 0.00001f;
    cursorBeginWait();
    void* tiles = nullptr;
    int32_t tileCount = 0;
    void* secondTiles = nullptr;
    int32_t secondTileCount = 0;
    // Both operands are saved with their counters taken off. The first gets its own back right
    // after saving; the second's list goes to the driver, so that deleting the second operand
    // leaves its tiles for the undo.
    paint3dSaveCounters(first, &tiles, &tileCount);
    paint3dSaveCounters(second, &secondTiles, &secondTileCount);
    if (int32_t rc = boolSaveOperands(first, second); rc < 0) {
        // Without the files the Boolean could not be undone: nothing changes.
        paint3dRestoreCounters(first, tiles, 0);
        paint3dRestoreCounters(second, secondTiles, 0);
        paint3dFreeSavedNames(tiles);
        paint3dFreeSavedNames(secondTiles);
        (void)errReport(rc);
        ending();
        return 1;
    }
    paint3dRestoreCounters(first, tiles, 0);
    paint3dFreeSavedNames(tiles);
    // The second operand's list becomes this Boolean's only now: saving
    // dropped the last Boolean's undo record, which deletes the tiles its
    // list names (a list taken before would have named this operand's too).
    // A list left from a Boolean without such a record is stale.
    paint3dFreeSavedNames(gDriver.secondTiles);
    gDriver.secondTiles = secondTiles;
    gDriver.secondTileCount = secondTileCount;
    // Taken after the counters are back on the first operand; earlier it would record them as
    // taken off.
    paint3dSnapshotCounters(first, &gDriver.firstSnapshot, &gDriver.firstSnapshotCount);

    const uint16_t op = svGet(kStateBooleanOp);
    const int32_t code = op == kOpIntersection ? 1 : op == kOpSubtraction ? 2 : 0;
    const int16_t mode = op == kOpIntersection ? kContourIntersection
                         : op == kOpSubtraction ? kContourDifference
                                                : kContourUnion;
    // The progress texts follow each other in the order of the engine's codes, so subtraction,
    // code 2, shows text 4030.
    boolEngineState().progressText = kStrProgressUnion + static_cast<uint32_t>(code);
    // The copy must be made before boolPrepareOperand changes or deletes the second operand. An
    // intersection keeps none and forgets the last one.
    if (op != kOpIntersection) (void)boolKeepDrillCopy(second);
    else clearKeptDrill();
    // Read now because preparing a group deletes it. A scene as parent counts as none, since top
    // objects go in through sceneAddObject instead of nodeAttachChild.
    void* parent = nodeGetParent(first);
    if (parent && nodeGetClassId(parent) == kClassScene) parent = nullptr;

    int32_t flatRc = 0;
    if (flatBoolean(first, second, parent, mode, &flatRc)) {
        if (flatRc < 0) keepSecondTiles(second);
        ending();
        return flatRc < 0 ? -1 : 1;
    }

    const Mx34* matrix = nullptr;
    Polyhedron* a = nullptr;
    int32_t r = boolPrepareOperand(first, &a, &matrix);
    if (r == kDeclined) {
        if (undoByDisk())
            restoreFromDisk(a ? a : first, second);
        else
            keepSecondTiles(second);
        ending();
        return 1;
    }
    if (r < 0 || !a) {
        if (!a) selSetCurrobj(nullptr, 3, 0);
        failure(r < 0 ? r : errGeneric, nullptr, second, false, second);
        ending();
        return 1;
    }
    // A group gives back a polyhedron collected from its members, detached from any parent, while
    // the group itself is deleted. The result therefore takes the group's place in the hierarchy
    // and becomes the current object.
    if (a != first) {
        selSetCurrobj(nullptr, 3, 0);
        if (parent) {
            (void)nodeAttachChild(parent, a);
            selSetCurrobj(a, 3, 0);
        } else {
            (void)sceneAddObject(a, kAddSelect | kAddNoAnimation);
            animBakeTransform(a);
        }
    }
    Polyhedron* b = nullptr;
    r = boolPrepareOperand(second, &b, &matrix);
    if (r == kDeclined) {
        if (undoByDisk())
            restoreFromDisk(a, b ? b : second);
        else
            keepSecondTiles(second);
        ending();
        return 1;
    }
    if (r < 0 || !b) {
        // When the call succeeded without a polyhedron, the second operand may already be deleted,
        // so its pointer is not passed on.
        failure(r < 0 ? r : errGeneric, a, r < 0 ? second : nullptr, false, second);
        ending();
        return 1;
    }
    if (b != second) (void)sceneAddObject(b, kAddNoAnimation);
    r = boolEngineRun(a, &b, code);
    if (r == 0) {
        finishResult(a);
        if (undoByDisk())
            (void)undoPush(a, boolUndoHandler, nullptr, 0);
        else
            undoClearAll();
    } else if (r == 1) {
        selEraseCurrobj(1, 0);
        // No result object is left to carry the undo record, so the scene carries it.
        // boolUndoHandler knows this case by the class of the record's parent.
        if (undoByDisk())
            (void)undoPush(sceneGetCurrent(), boolUndoHandler, nullptr, 0);
        else
            undoClearAll();
    } else {
        failure(r, a, b, true, second);
    }
    ending();
    return 1;
}

// A polyhedron is prepared in place, and a group's members are united into the first usable one.
// Any other class gives 0 with a null out, so a caller must test both the result and the pointer.
int32_t boolPrepareOperand(void* object, Polyhedron** out, const Mx34** matrix) {
    *out = nullptr;
    const uint16_t cls = nodeGetClassId(object);
    if (cls == kClassPolyhedron) {
        auto* p = static_cast<Polyhedron*>(object);
        int32_t rc = meshBuild(p, kStrPreparing);
        if (rc == errBadInput) {
            // A yes deletes the polyhedron and returns 0 with a null out; a no leaves it where it
            // is.
            if (!msgBoxYesNo(kStrAlert, kStrNotSolid)) return kDeclined;
            if (selGetCurrobj() == p) selSetCurrobj(nullptr, 3, 0);
            // With the undo through the disk the object comes back from
            // its file with these tiles: deleting it leaves them.
            if (PaintAttribute* pa = undoByDisk() ? paint3dFindAttr(p) : nullptr)
                pa->nextTile = pa->firstTile = 0;
            (void)nodeDeleteTree(p);
            return 0;
        }
        if (rc != 0) return rc;
        if (*matrix) {
            Mx34 m;
            // Takes a vertex from its own frame to the world and on into the first operand's
            // frame. With pure shifts of 10 for the first and 12 for this one, x = 1 becomes 13
            // and then 3.
            mxCompose3f(&p->head.xform, *matrix, &m);
            for (uint32_t i = 0; i < p->vertexCount; ++i)
                mxTransformPoint3f(p->vertices + 3 * i, p->vertices + 3 * i, &m);
            // The mesh was built from the old vertex positions, so it is built again from the
            // mapped ones.
            meshFree(p);
            rc = meshBuild(p, 0);
            if (rc != 0) return rc;
        } else {
            (void)mxInvertMx3f(&p->head.xform, &gDriver.firstInverse);
            *matrix = &gDriver.firstInverse;
        }
        cursorBeginWait();
        statusShowMessageFloats(kStrPreparing, 100, 0);
        meshMergeCoplanarFaces(p);
        while (void* sel = nodeFindChild(p, kClassFaceSelection)) (void)nodeDeleteTree(sel);
        *out = p;
        return 0;
    }
    if (cls == kClassGroup) {
        Polyhedron* collector = nullptr;
        void* member = nodeFirstSubobject(object);
        while (member) {
            // Read before the member is prepared, since that can delete it, as it does with a
            // nested group.
            void* next = nodeNextSubobject(member);
            Polyhedron* got = nullptr;
            const int32_t rc = boolPrepareOperand(member, &got, matrix);
            // A refusal or a failure ends the walk at once, with out still null and the group not
            // deleted.
            if (rc < 0) return rc;
            if (got) {
                if (!collector) {
                    collector = got;
                } else {
                    Polyhedron* m = got;
                    (void)boolEngineRun(collector, &m, 0);
                    if (m) {
                        (void)nodeAttachChild(nullptr, m);
                        (void)nodeDeleteTree(m);
                    }
                }
            }
            member = next;
        }
        // Detached first, because deleting the group would take the collected polyhedron with it.
        if (collector) (void)nodeAttachChild(nullptr, collector);
        if (selGetCurrobj() && inTree(object, selGetCurrobj())) selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteTree(object);
        *out = collector;
        return 0;
    }
    return 0;
}

int32_t boolSaveOperands(void* first, void* second) {
    if (!undoByDisk()) return 0;
    statusShowMessage(kStrSaving);
    // Must come before the files are written: freeing the last Boolean's record removes both files
    // by these same paths and would delete the new ones.
    undoDropHandler(boolUndoHandler);
    char path[1024];
    int32_t rc = tempPath(1, path, sizeof path);
    if (rc >= 0) rc = objfileSaveObject(first, path, 0);
    if (rc >= 0) rc = tempPath(2, path, sizeof path);
    if (rc >= 0) rc = objfileSaveObject(second, path, 0);
    statusShowMessage(0);
    return rc < 0 ? rc : 0;
}

// Loads the second operand first and the first one last, so that the first ends up as the current
// object; the callers rely on this when they put its paint counters back.
int32_t boolRestoreOperands() {
    if (!undoByDisk()) return 0;
    statusShowMessage(kStrLoading);
    char path[1024];
    void* obj = nullptr;
    int32_t rc = 0;
    if (!gDriver.keptDrill) {
        rc = tempPath(2, path, sizeof path);
        if (rc >= 0) rc = objfileLoadObject(&obj, path);
        // On this way out the tile list stays with the driver and both files stay on disk.
        if (rc < 0) {
            if (obj) (void)nodeDeleteTree(obj);
            statusShowMessage(0);
            return rc;
        }
        (void)sceneAddObject(obj, 0);
    }
    // The reloaded second operand names its tiles again.
    if (gDriver.secondTiles && obj) paint3dRestoreCounters(obj, gDriver.secondTiles, 0);
    // The second operand now belongs to the scene. Without this, a failed load of the first one
    // would delete it below.
    obj = nullptr;
    paint3dFreeSavedNames(gDriver.secondTiles);
    gDriver.secondTiles = nullptr;
    if (tempPath(2, path, sizeof path) >= 0) (void)unlink(path);
    rc = tempPath(1, path, sizeof path);
    if (rc >= 0) rc = objfileLoadObject(&obj, path);
    // The file is removed only after it was loaded, so a failed load leaves it in place.
    if (rc >= 0) (void)unlink(path);
    if (rc < 0) {
        if (obj) (void)nodeDeleteTree(obj);
        statusShowMessage(0);
        return rc;
    }
    (void)sceneAddObject(obj, kAddSelect);
    statusShowMessage(0);
    return 0;
}

int32_t boolUndoHandler(UndoRecord* rec, int32_t op, void*) {
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoUndo: {
            cursorBeginWait();
            void* owner = nodeGetParent(rec);
            if (selGetCurrobj() == owner) selSetCurrobj(nullptr, 3, 0);
            // The result leaves the scene while the operands come back, so
            // that the first operand finds its own name free again.
            void* ownerParent = owner && nodeGetClassId(owner) != kClassScene ? nodeGetParentRaw(owner) : nullptr;
            if (ownerParent) (void)nodeAttachChild(nullptr, owner);
            const int32_t rc = boolRestoreOperands();
            // Without the operands, the result goes back to the parent it was taken from.
            if (ownerParent && rc < 0) (void)nodeAttachChild(ownerParent, owner);
            if (void* cur = selGetCurrobj()) paint3dRestoreCounters(cur, gDriver.firstSnapshot, 0);
            paint3dFreeSavedNames(gDriver.firstSnapshot);
            gDriver.firstSnapshot = nullptr;
            void* cur = selGetCurrobj();
            // The record hangs on the result, so it moves to the restored operand before the
            // result is deleted; otherwise it would be deleted with it. A scene that carries the
            // record is left alone.
            if (rc >= 0 && cur && cur != owner) {
                (void)nodeAttachChild(cur, rec);
                if (owner && nodeGetClassId(owner) != kClassScene) (void)nodeDeleteTree(owner);
            }
            viewsRedrawScene();
            cursorEndWait();
            return 0;
        }
        case kUndoFree:
            if (rec->steps > 0) {
                char path[1024];
                if (tempPath(1, path, sizeof path) >= 0) (void)unlink(path);
                if (tempPath(2, path, sizeof path) >= 0) (void)unlink(path);
                // Once the record goes, the second operand can no longer come back, so its tiles
                // are deleted along with the list, whereas the restore only frees the list.
                paint3dDeleteSavedTiles(gDriver.secondTiles);
                gDriver.secondTiles = nullptr;
                paint3dFreeSavedNames(gDriver.firstSnapshot);
                gDriver.firstSnapshot = nullptr;
            }
            return 0;
        default:
            return 0;
    }
}

int32_t boolKeepDrillCopy(void* second) {
    // Only the pointer is cleared: a copy kept by the last Boolean stays in the scene as an
    // ordinary object.
    clearKeptDrill();
    if (!(svGet(kStateBooleanOptions) & kOptionKeepDrill)) return 0;
    void* copy = nullptr;
    int32_t rc = nodeCopyTree(second, &copy, nullptr, 3);
    if (rc < 0 || !copy) {
        if (copy) (void)nodeDeleteTree(copy);
        return rc < 0 ? rc : errGeneric;
    }
    (void)sceneAddObject(copy, kAddNoAnimation);
    gDriver.keptDrill = copy;
    return 0;
}

void boolRegisterStateHandlers() {
    (void)stateRegisterHandler(static_cast<uint16_t>(kStateBooleanOp),
                               static_cast<uint16_t>(kStateBooleanOp), stateHandler);
}
