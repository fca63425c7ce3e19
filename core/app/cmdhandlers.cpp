// Command handlers of the state setter that reach the scene: the
// primitives (102), the Edit commands (70) and the navigation modes (306,
// 314, 536); the views add new views (20) and view types (37-40). Registered with the shell's other
// commands at start-up.
#include <cstdint>

#include "core/anim/pathtool.h"
#include "core/app/appmain.h"
#include "core/base/err.h"
#include "core/ext/ext.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/model/dims.h"
#include "core/model/erase.h"
#include "core/model/reduce.h"
#include "core/model/sceneadd.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/drawtools.h"
#include "core/model/facerepair.h"
#include "core/model/texttool.h"
#include "core/ui/fontdlg.h"
#include "core/model/matrecttool.h"
#include "core/model/paint.h"
#include "core/model/undo.h"
#include "core/VRML/soundpanel.h"
#include "core/anim/anim.h"
#include "core/model/pick.h"
#include "core/model/objcmd.h"
#include "core/model/polyparts.h"
#include "core/standins/objecttools.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"
#include "core/renderfront/aviplayer.h"
#include "core/view/sceneview.h"
#include "core/model/selection.h"
#include "core/model/uvproj.h"
#include "core/model/pedit/quaddiv.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/special/metaball.h"
#include "core/view/view.h"
#include "core/renderfront/rendercmd.h"
#include "core/scene/poly/prim.h"
#include "core/ui/cmds.h"
#include "core/ui/cursor.h"
#include "core/ui/panels.h"
#include "core/ui/resource.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "core/view/nav.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"

namespace {

// Turns changes of state variables into actions on the current object, the scene and the main
// view. stateRegisterCommandHandlers ties state numbers to small adapters, most of which pass the
// new value on to cmdToolGroup, cmdObject, drawtoolCommand, cmdEdit or cmdPrimitive, where a
// switch picks the command. Handlers share no data of their own: they meet through the state
// variables and through selGetCurrobj, so the current object has to be read again after a step
// that may replace it. Commands that change the object generally leave special states first, then
// select a tool, do the work, and refresh the views and panel last.
int16_t sv(int16_t index) {
    return static_cast<int16_t>(svGet(index));
}

// Acts when cmdToolIsPassive returns 0, which means that the active tool's id is in that
// function's table. With an id outside the table the active tool is kept.
void objectToolWhenPassive() {
    if (!cmdToolIsPassive()) stateSet(kStateTool, kToolObject);
}

void objectTool() {
    stateSet(kStateTool, kToolObject);
}

// Accepts null and answers false for it, so callers can pass selGetCurrobj() directly.
bool inMetaballGroup(void* obj) {
    return obj && mbFindGroup(obj) != nullptr;
}

// Gets the current object out of a metaball group (bits mbBits) or out of
// PlastiForm (bits plastiBits) before a command; false ends the command.
// The tool buttons stop when a PlastiForm removal is declined.
bool leaveSpecialStates(uint16_t v, uint16_t mbBits, uint16_t plastiBits, bool stopOnPlasti) {
    // Without a current object there is nothing to leave, so the command goes on; each caller
    // deals with a null object itself.
    void* obj = selGetCurrobj();
    if (!obj) return true;
    // The masks say which command values need the step. cmdToolGroup passes 0x25C here, so value 4
    // takes the object out of its group, while value 1 (not in the mask) leaves it there and is
    // handled in its own case. A zero result of mbCommand(8) ends the command.
    if ((v & mbBits) && inMetaballGroup(obj) && !mbCommand(8)) return false;
    // Read again, because the pointer taken above may be out of date once mbCommand(8) has run.
    obj = selGetCurrobj();
    if ((v & plastiBits) && obj && plastiFindObject(obj)) {
        void* kept = plastiRemove(obj);
        // A null result ends the command only for cmdToolGroup, which passes stopOnPlasti as true.
        // cmdObject passes false and carries on with whatever object is current then.
        if (stopOnPlasti && !kept) return false;
    }
    return true;
}

void paintObject() {
    // The material made here belongs to this function: every path past the null check reaches
    // matDelete. Without a current object nothing is painted, but the edited material is still set
    // and the views are redrawn.
    MaterialNode* m = matNewFromEditor();
    if (!m) return;
    void* obj = selGetCurrobj();
    if (obj) {
        if (inMetaballGroup(obj)) {
            // Read before the object modes are set and written back after painting, so the command
            // leaves the blob modes as it found them.
            const uint16_t saved = svGet(kStateBlobModes);
            stateSet(kStateObjectModes, 8);
            (void)paintObjectTree(obj, m);
            stateSet(kStateBlobModes, saved);
        } else {
            (void)paintObjectTree(obj, m);
        }
    }
    if (svGet(kStatePaint3dSession) == 2) stateSet(kStateTool, kToolObject);
    // Has to come before matDelete, after which m must not be used.
    matEditedSet(m);
    matDelete(m);
    viewsRedrawScene();
    if (View* main = viewMain()) viewsRenderArea(main, nullptr);
}

void toolGroupCommand(uint16_t, uint16_t v, uint16_t) {
    // Runs first, because the test below has to see the tool that this command made active, not
    // the one before it.
    cmdToolGroup(v);
    // A passive tool has no coordinates to show.
    if (!cmdToolIsPassive())
        (void)svSet(kStateInfogroups1, static_cast<uint16_t>(svGet(kStateInfogroups1) & ~0x8000));
}

void objectCommand(uint16_t, uint16_t v, uint16_t) {
    cmdObject(v);
}

void drawToolCommand(uint16_t, uint16_t v, uint16_t) {
    drawtoolCommand(v);
}

// The redraw and panel refresh that follow a change of the object.
void redrawAndRefresh(bool refresh) {
    viewsRedrawCurrent();
    if (refresh) infoRefreshObject(1);
}

// Reset view (the origin from (10, 8, 8)) and Look at the current object,
// on the main view's eye. The three orthogonal views move their eye to the
// target instead of turning it. The eye's change is kept for undo.
void eyeCommand(bool reset) {
    View* main = viewMain();
    if (!main || !main->eye) return;
    EyeNode* eye = main->eye;
    float target[3] = {0, 0, 0};
    float position[3] = {10, 8, 8};
    // Tells whether the eye gets a new position. For a plain look-at it stays false and eyeLookAt
    // receives null instead of a position, so only the target is given.
    bool move = reset;
    if (!reset)
        if (void* obj = selGetCurrobj())
            for (int i = 0; i < 3; ++i) target[i] = static_cast<NodeHeader*>(obj)->axes[i];
    bool turn = true;
    static const float kOffsets[3][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    if (main->preset >= 1 && main->preset <= 3) {
        // The eye goes one unit from the target along the view's axis: preset 1 with a target of
        // (2, 3, 4) gives (2, 3, 5). On a reset the target is the origin, so preset 2 gives (0, 1,
        // 0) in place of (10, 8, 8).
        for (int i = 0; i < 3; ++i) position[i] = target[i] + kOffsets[main->preset - 1][i];
        move = true;
        turn = false;
    }
    cursorBeginWait();
    SavedEyeState saved;
    // Must precede the zoom and look-at calls: navPreviewTree is given this copy as the state
    // before the change.
    eyeSaveState(eye, &saved);
    if (reset) (void)eyeSetZoom(eye, (eye->eyeFlags & 0x1) ? 0.5f : 1.0f);
    if (turn)
        eyeLookAt(eye, move ? position : nullptr, target, 1);
    else
        eyeLookAt(eye, position, nullptr, 0);
    navPreviewTree(main, &saved, nullptr);
    viewRedrawScene(main);
    cursorEndWait();
}

// Erase. A PlastiForm object is erased as it is (giving back the object it
// was made from needs the PlastiForm record's source).
void eraseCurrent() {
    void* obj = selGetCurrobj();
    if (!obj) return;
    // Pushed while the object is still current and in the scene; after selEraseCurrobj it would be
    // too late.
    if (!plastiFindObject(obj)) selPushEraseUndo();
    selEraseCurrobj(1, 1);
}

// Serves two states, 306 and 314, and tells them apart by the index. The object tool is selected
// before navUpdateMode, which receives the index and value unchanged.
void navigationMode(uint16_t index, uint16_t v, uint16_t) {
    if (index == 306 && svGet(kStateNavTools) != kNavToolObject)
        stateSet(kStateNavTools, kNavToolObject);
    if (index == 314) {
        stateSet(kStatePaint3dFinish, 2);
        // True for a value with any of the bits 8, 16 or 32, and only when the current object
        // belongs to a metaball group.
        if ((v & 0x38) && inMetaballGroup(selGetCurrobj())) stateSet(kStateMetaballCommands, 16);
    }
    objectToolWhenPassive();
    navUpdateMode(index, v, 0);
    (void)svSet(kStateInfogroups1, static_cast<uint16_t>(svGet(kStateInfogroups1) & ~0x8000));
}

// Value 1 is the object side of this state and the other values are world tools. A world tool is
// remembered in kStateLastWorldTool and resets the eye modes to 0, then to 1 unless that bit is
// disabled. The drag timer state is 1 for values 8 and 0x40 and 0 for the rest.
void worldTool(uint16_t, uint16_t v, uint16_t old) {
    if (v != 1) {
        (void)svSet(kStateLastWorldTool, v);
        (void)svSet(kStateEyeModes, 0);
        if (!svIsDisabled(kStateEyeModes, 0x1)) stateSet(kStateEyeModes, 1);
    }
    (void)svSet(kStateNavTools, v);
    if (v == 1) navActivateTool(1);
    (void)svSet(kStateDragTimer, (v == 8 || v == 0x40) ? 1 : 0);
    if (v == 1) {
        // Only on the change from another tool; choosing value 1 again leaves the object modes
        // alone, unless the object is in a metaball group.
        if (old != 1) stateSet(kStateObjectModes, 8);
        if (inMetaballGroup(selGetCurrobj())) {
            stateSet(kStateMetaballCommands, 2);
            // Set once more after the metaball command, so that 8 is the last value written to the
            // object modes.
            stateSet(kStateObjectModes, 8);
        }
        (void)svSet(kStateInfogroups6, static_cast<uint16_t>(svGet(kStateInfogroups6) & ~0x900));
        statusSetHelp(0);
    }
}

void editCommand(uint16_t, uint16_t v, uint16_t) {
    cmdEdit(static_cast<int16_t>(v));
}

void primitiveCommand(uint16_t, uint16_t v, uint16_t) {
    (void)cmdPrimitive(static_cast<int16_t>(v));
}

}  // namespace

void cmdToolGroup(uint16_t v) {
    if (!leaveSpecialStates(v, 0x25C, 0x25D, true)) return;
    // Read only after leaveSpecialStates, which may have changed the current object. It can be
    // null here; inMetaballGroup allows for that.
    void* obj = selGetCurrobj();
    switch (v) {
        case 1:
            if (inMetaballGroup(obj)) stateSet(kStateObjectModes, 8);
            paintSelectReplaceTool(1);
            return;
        case 2:
            uvprojSelectTool(1);
            stateSet(kStateObjectModes, 16);
            return;
        case 4:
            mrecSelectTool(1);
            return;
        case 8:
            (void)polycombSelectTool(1);
            return;
        case 16:
            paintSelectVertexTool(1);
            return;
        case 512:
            paintSelectFaceTool(1);
            return;
        case 64:
            (void)faceSelToolActivate();
            return;
        case 256:
            paintObject();
            return;
        case 1024:
            if (inMetaballGroup(obj)) stateSet(kStateObjectModes, 8);
            paintSelectInspectTool(1);
            return;
        case 2048:
        case 4096:
            pathSetDrawMode(v);
            return;
        case 8192:
            (void)svSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) | 0x8));
            return;
        case 32768:
            // The build mode is set first, then a paint session is ended if both its phase and
            // session states are 2, and the navigation tool is activated last.
            if (svGet(kStateWorldMode) != kWorldBuild) stateSet(kStateWorldMode, kWorldBuild);
            if (svGet(kStatePaint3dPhase) == 2 && svGet(kStatePaint3dSession) == 2)
                paint3dEndSession();
            navActivateTool(1);
            return;
        default:
            return;
    }
}

void cmdObject(uint16_t v) {
    // The values in 0x6225 (1, 4, 0x20, 0x200, 0x2000 and 0x4000) run without leaving a metaball
    // group or PlastiForm. For the others, such as 8 or 0x400, the masks of 0xFFFF match any bit,
    // so both checks apply.
    if (!(v & 0x6225) && !leaveSpecialStates(v, 0xFFFF, 0xFFFF, false)) return;
    void* obj = selGetCurrobj();
    // This value and the next two need no current object, which is why they stand before the null
    // check. Cases added to the switch below can rely on obj being set.
    if (v == 0x2000) {
        stateSet(kStatePluginGroup, 1);
        return;
    }
    if (v == 0x4000) {
        (void)svSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) | 0x100));
        return;
    }
    if (v == 0x20) {
        (void)cameraCreateInScene();
        return;
    }
    if (!obj) return;
    switch (v) {
        case 1:
            cursorBeginWait();
            objcmdMirror();
            objcmdPushMirrorUndo(obj);
            cursorEndWait();
            return;
        case 4:
            if (Contour* list = contoursFromTree(obj)) {
                contourListOrient(list);
                Polyhedron* p = nullptr;
                // The polyhedron joins the scene as an additional object, and only when the
                // conversion returned 0 and produced one; obj itself is not replaced.
                if (contourListToPolyh(&p, &list, nullptr, nullptr) == 0 && p)
                    (void)sceneAddObject(p, 3);
            }
            return;
        case 8: {
            if (nodeGetClassId(obj) != kClassPolyhedron) return;
            cursorBeginWait();
            objectTool();
            if (void* parts = polyopSplitParts(obj)) {
                // The old tree is deleted only after the parts have taken its place. If the
                // replacement fails, obj is still the scene's object and must stay alive.
                if (selReplaceCurrobj(parts, 3) >= 0) (void)nodeDeleteTree(obj);
                infoRefreshObject(1);
            }
            cursorEndWait();
            return;
        }
        case 0x10:
            cursorBeginWait();
            objectTool();
            (void)polyhTessellateTree(obj);
            // Empties the undo list, so neither this step nor earlier ones can be undone. The
            // cases 0x100, 0x400 and 0x1000 do the same after they rework the geometry.
            undoClearAll();
            redrawAndRefresh(true);
            cursorEndWait();
            return;
        // Differs from 0x80 only in bit 0x1 of kStateQDiv, which is set before the shared code
        // runs. The bit is cleared again after the division for both values, so it does not carry
        // over to the next command.
        case 0x40:
            (void)svSet(kStateQDiv, static_cast<uint16_t>(svGet(kStateQDiv) | 0x1));
            [[fallthrough]];
        case 0x80:
            cursorBeginWait();
            if (svGet(kStatePaint3dSession) == 2) objectTool();
            (void)errReport(subdivDivideObject(obj));
            (void)svSet(kStateQDiv, static_cast<uint16_t>(svGet(kStateQDiv) & ~0x1));
            infoRefreshObject(1);
            cursorEndWait();
            return;
        case 0x100: {
            cursorBeginWait();
            objectTool();
            (void)errReport(cmdMergeHolesTree(obj));
            undoClearAll();
            redrawAndRefresh(true);
            cursorEndWait();
            return;
        }
        case 0x200:
            if (nodeGetClassId(obj) == kClassAxes) objectTool();
            (void)axesEditCurrent(1);
            return;
        case 0x400:
            cursorBeginWait();
            objectTool();
            (void)polyhFlipNormalsTree(obj);
            undoClearAll();
            // Passes false: the views are redrawn, but the object panel is not refreshed, unlike
            // in the other cases that use this helper.
            redrawAndRefresh(false);
            cursorEndWait();
            return;
        case 0x800:
            dimsSelectTool(1);
            return;
        case 0x1000:
            cursorBeginWait();
            navActivateTool(1);
            (void)polyopReduce(obj);
            undoClearAll();
            redrawAndRefresh(true);
            cursorEndWait();
            return;
        default:
            return;
    }
}

void drawtoolCommand(uint16_t value) {
    switch (value) {
        case 1: {
            // The text tool's font dialog on the font at the start of its data.
            ModelingTool* t = mtoolFind(113);
            // The tool's data exists only once the tool does, so a missing tool is selected first
            // and looked up again. If it still cannot be found, no dialog opens.
            if (!t) {
                (void)texttoolSelect(1);
                t = mtoolFind(113);
            }
            // The cast relies on the LOGFONT staying at the very start of the tool's data; moving
            // it there would make the dialog work on other fields.
            if (t) dlgChooseFont(static_cast<LOGFONT*>(mtoolData(t)));
            return;
        }
        case 2:
        case 4:
            (void)svSet(121, value);
            (void)texttoolSelect(1);
            return;
        case 8:
        case 16:
        case 32:
            // Value 32 goes through cmdToolGroup(0x1000) and ends in pathSetDrawMode. That direct
            // call bypasses toolGroupCommand, so the coordinate bit is cleared below for all three
            // values.
            if (value == 8)
                (void)rpolytoolSelect(1);
            else if (value == 16)
                (void)polytoolSelect(1);
            else
                cmdToolGroup(0x1000);
            if (cmdToolIsPassive() == 0) (void)svSet(kStateInfogroups1, static_cast<uint16_t>(svGet(kStateInfogroups1) & ~0x8000));
            return;
        default:
            return;
    }
}

// Works on the node first and then on its subobjects, depth first. The first negative code stops
// the walk and is returned, with the nodes already done left changed. Null and nodes of other
// classes count as success, though the subobjects of the latter are still visited.
int32_t cmdMergeHolesTree(void* node) {
    if (!node) return 0;
    if (nodeGetClassId(node) == kClassPolyhedron) {
        auto* p = static_cast<Polyhedron*>(node);
        (void)polyhDropFaceSelTree(p);  // -1 there only says it had none
        int32_t rc = polyhPairCoincidentFaces(p);
        // Merging depends on the pairing of coincident faces, so it is skipped when that step
        // failed.
        if (rc >= 0) rc = polyopMergeFaceHoles(p);
        if (rc < 0) return rc;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (int32_t rc = cmdMergeHolesTree(c); rc < 0) return rc;
    return 0;
}

// Mind the sense of the result: 0 means that the active tool's id is in the table, 1 that it is
// not. With the text tool (113) active the result is 0, so callers testing !cmdToolIsPassive()
// take their branch.
int32_t cmdToolIsPassive() {
    static const uint16_t kPassive[] = {0,   111, 112, 113, 114, 119, 121,
                                        133, 135, 139, 146, 147, 155};
    const uint16_t id = mtoolGetActiveId();
    for (uint16_t p : kPassive)
        if (p == id) return 0;
    return 1;
}

void cmdEdit(int16_t v) {
    switch (v) {
        case 1:
        case 2:
            cursorBeginWait();
            (void)(v == 1 ? undoStep(1) : redoStep(1));
            cursorEndWait();
            return;
        case 4:
            cursorBeginWait();
            // The object tool is selected before the copy, so that the copy is not made with the
            // session's tool still active.
            if (svGet(kStatePaint3dSession) == 2) stateSet(kStateTool, kToolObject);
            (void)sceneCopyCurrentObject();
            cursorEndWait();
            return;
        case 8:
            // The active tool can refuse the erase; then nothing changes, and kStateHideObject
            // keeps its value too.
            if (!mtoolAllowErase()) return;
            cursorBeginWait();
            eraseCurrent();
            cursorEndWait();
            (void)svSet(kStateHideObject, 0);
            return;
        case 16:
            (void)svSet(kStateDisplayOptions,
                        static_cast<uint16_t>(svGet(kStateDisplayOptions) & ~0x1));
            (void)animRuxEditorReset();
            aviViewClose();
            dockTidyPanels();
            return;
        case 32:
            dockTileViews();
            return;
        case 64:
        case 128:
            eyeCommand(v == 64);
            return;
        default:
            return;
    }
}

// Builds the primitive from the creation settings held in state variables, names it and adds it to
// the scene. Returns 0 for an unknown value or when nothing could be created, otherwise the result
// of sceneAddObject.
int32_t cmdPrimitive(int16_t v) {
    Polyhedron* p = nullptr;
    uint32_t nameId = 0;
    switch (v) {
        case 1:
            p = primCreateSphere(sv(104), sv(103), 1.0f);
            nameId = 8239;
            break;
        case 2:
            // State 94 holds hundredths, so 50 is passed as 0.5. Value 16 calls the same function
            // and shares state 94, but takes its first two arguments from states 93 and 92.
            p = primCreateCylinder(sv(96), sv(95), sv(94) * 0.01f, 1.0f, 2.0f, 7, 0);
            nameId = 8240;
            break;
        case 4:
            p = primCreateCone(sv(90), sv(89), 1.0f, 2.0f, 7);
            nameId = 8241;
            break;
        case 8:
            p = primCreateCube(sv(91), 2.0f, 2.0f, 2.0f);
            nameId = 8247;
            break;
        case 16:
            p = primCreateCylinder(sv(93), sv(92), sv(94) * 0.01f, 1.0f, 2.0f, 7, 0);
            nameId = 8242;
            break;
        case 32:
            // State 107 holds thousandths: 250 is passed as 0.25.
            p = primCreateTorus(sv(105), sv(106), sv(107) * 0.001f);
            nameId = 8243;
            break;
        case 64:
            // One setting serves both arguments, so the two are always equal.
            p = primCreatePlane(sv(122), sv(122));
            nameId = 8267;
            break;
        default:
            return 0;
    }
    // Starts as an empty string, so the name is defined even if the resource string cannot be
    // loaded.
    char name[41] = "";
    (void)resLoadString(nameId, name, static_cast<int32_t>(sizeof name));
    if (!p) return 0;
    // Selected only once the polyhedron exists; a failed creation leaves the user's tool as it
    // was.
    stateSet(kStateTool, kToolObject);
    (void)nodeSetName(p, name, 0);
    return sceneAddObject(p, 3);
}

// Binds the handlers above to their state numbers, then lets the other areas register their own.
// navigationMode is bound twice and therefore needs its index argument. A new handler must take
// the index, the new value and the old value, in that order.
void stateRegisterCommandHandlers() {
    (void)stateRegisterHandler(36, 36, toolGroupCommand);
    (void)stateRegisterHandler(67, 67, objectCommand);
    (void)stateRegisterHandler(121, 121, drawToolCommand);
    (void)stateRegisterHandler(70, 70, editCommand);
    (void)stateRegisterHandler(102, 102, primitiveCommand);
    (void)stateRegisterHandler(474, 474, lightResetSceneLights);
    (void)stateRegisterHandler(306, 306, navigationMode);
    (void)stateRegisterHandler(314, 314, navigationMode);
    (void)stateRegisterHandler(536, 536, worldTool);
    navRegisterStateHandlers();
    viewRegisterStateHandlers();
    renderRegisterStateHandlers();
    animRegisterStateHandlers();
    infoRegisterStateHandlers();
    soundPanelRegisterStateHandlers();
    extRegisterStateHandlers();
}
