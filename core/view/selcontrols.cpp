// Control availability for the current object: after every change of the
// current object, selUpdateControls decides which buttons, menu entries
// and fields are usable. A control is a (state, bit) pair; svEnable clears
// its disable bits, svDisable sets them. The panels that follow the
// selection are refreshed, and the extension, the key-frame editor and the
// filter slots are told.
#include "core/model/deform/deformtool.h"
#include "core/anim/path.h"
#include "core/base/stateids.h"
#include "core/view/selcontrols.h"

#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/pedit/peditops.h"
#include "core/model/selection.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"
#include "core/model/deform/attachtool.h"
#include "core/ext/plug.h"
#include "core/ext/ext.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/sim/physpanel.h"
#include "core/special/plasti.h"
#include "core/standins/pointedit.h"
#include "core/sim/ikpanel.h"
#include "core/sim/skeltools.h"
#include "core/view/infopanel.h"
#include "core/view/lightpanel.h"
#include "core/view/nav.h"

namespace {

constexpr uint16_t kAll = 0xFFFF;
constexpr uint16_t kClassMetaballGroup = 44;
constexpr uint16_t kClassMatRect = 33;
constexpr uint16_t kLightPanelBit = 0x8000;  // state 9
constexpr uint16_t kShadowPanelBit = 0x4;    // state 9
constexpr uint16_t kMetaballsPanelBit = 0x100;  // state 13
constexpr uintptr_t kKindHasAxesCommand = 0x1000;

void enable(int16_t state, uint16_t bits) {
    svEnable(state, bits);
}
void disable(int16_t state, uint16_t bits) {
    (void)svDisable(state, bits);
}
// Writes the bits in both cases, so a control greyed for the previous object comes back as soon as
// the test passes for the new one.
void enableIf(bool on, int16_t state, uint16_t bits) {
    if (on)
        enable(state, bits);
    else
        disable(state, bits);
}

// Runs before both branches of selUpdateControls, with or without an object. withoutObject can
// still grey some of the kStateBlobModes bits that this step enabled.
void alwaysFirst(void* cur) {
    enable(kStateHierarchyNav, 0xF);
    // An object that plastiFindObject knows loses both low navigation bits at once; otherwise
    // selUp and selDown decide one bit apiece.
    if (cur && plastiFindObject(cur)) {
        disable(kStateHierarchyNav, 0x3);
    } else {
        if (!selUp(0)) disable(kStateHierarchyNav, 0x1);
        if (!selDown(0)) disable(kStateHierarchyNav, 0x2);
    }
    const bool building = svGet(kStateWorldMode) == 1;
    for (int16_t s : {kStateObjectModes, kStateBlobModes, kStateCoords, kStateAxes})
        enableIf(building, s, kAll);
}

// Step 19: the panels and key types that depend on the object's class.
void keyTypes(void* cur, uint16_t cls) {
    if (cls == kClassLight) {
        (void)svSet(kStateInfogroups2, svGet(kStateInfogroups2) | kLightPanelBit);
        lightPanelFromCurrobj();
        // Clears eleven key bits except 0x20, then gives back 0x4F, so a light ends with 0x1, 0x2,
        // 0x4, 0x8 and 0x40 usable and 0x790 greyed. Bit 0x20 keeps the state it had.
        disable(kStateKeyBits, 0x7DF);
        enable(kStateKeyBits, 0x4F);
        return;
    }
    (void)svSet(kStateInfogroups2,
                svGet(kStateInfogroups2) & static_cast<uint16_t>(~(kLightPanelBit | kShadowPanelBit)));
    if (cls == kClassMatRect) {
        disable(kStateKeyBits, 0x1F);
        enable(kStateKeyBits, 0x20);
        return;
    }
    // Applies when the five bits of 0x7C0 are greyed together, as withoutObject leaves them. The
    // next line gives 0x1F back, so the lasting effect of 0x6F is that 0x20 and 0x40 stay grey.
    if (svIsDisabled(kStateKeyBits, 0x7C0) == 0x7C0) disable(kStateKeyBits, 0x6F);
    enable(kStateKeyBits, 0x1F);
    if (!nodeFindChild(cur, kClassLattice)) disable(kStateKeyBits, 0x10);
}

// Works by opening whole states first and then taking bits away for what this object cannot do. A
// new restriction has to come after the line that enables its state, or that line undoes it.
void withObject(void* cur) {
    const uint16_t cls = nodeGetClassId(cur);
    const bool poly = cls == kClassPolyhedron;
    const bool blobs = cls == kClassMetaballGroup;
    // Steps through the ids by counting, so the four view type states must keep consecutive
    // numbers; withoutObject uses the same loop.
    for (int16_t s = kStateViewType1; s <= kStateViewType4; ++s) enable(s, 0x10);
    for (int16_t s : {kStateTool, kStateObjectCommands, kStatePEdit, kStatePEditMode, kStatePathLookAhead,
                      kStateQDiv, kStateBooleanOp, kStateNormalize, kStateMagnet})
        enable(s, kAll);
    enable(kStateEditCommands, 0x8);
    enable(kStatePath, 0x700);
    enableIf(nodeGetAspect(cur, kAspectCopyable) != nullptr, kStateEditCommands, 0x4);
    enableIf(nodeGetAspect(cur, kAspectGluable) != nullptr, kStateGroupCommands, kAll);
    if (!selIsSubpart(cur)) disable(kStateGroupCommands, 0x8);
    // The class test must stay in front of the cast: groupFlags may be read from a group node and
    // from nothing else.
    const bool lod = cls == kClassGroup && (static_cast<GroupNode*>(cur)->groupFlags & kGroupLod);
    enableIf(lod, kStateGroupCommands, 0x10);
    if (!poly && cls != kClassGroup && !blobs) disable(kStatePEditMode, kAll);
    enableIf(deformSelectTool(0) != 0, kStateDeformTool, 0x5000);
    enableIf(deformSelectAttachTool(0) != 0, kStateDeformTool, 0xC0);
    if (!poly && cls != kClassMatRect && !blobs) disable(kStateTool, 0x4);
    if (poly) paint3dDisableMrecTool(cur);
    if (!poly && !blobs) disable(kStateObjectCommands, 0x8);
    if (cls != kClassAxes && !(nodeGetAspectValue(cur, 0) & kKindHasAxesCommand)) {
        disable(kStateNormalize, 0x20);
        disable(kStateObjectCommands, 0x200);
    }
    if (!peditTreeAllowsDynamicDivide(cur)) disable(kStateQDiv, kAll);
    const bool pointEditing = svGet(kStatePEditMode) != 0;
    // Slicing needs point editing to be on as well as peditSliceAllowed. When refused, bit 0x1 is
    // also removed from the value, so the greyed control is not left switched on.
    if (!(pointEditing && peditSliceAllowed())) {
        (void)svSet(kStatePEdit, svGet(kStatePEdit) & 0xFFFE);
        disable(kStatePEdit, 0x1);
    }
    if (!(pointEditing && peditSelectionSeparable(cur))) disable(kStatePEdit, 0x2);
    if (!(pointEditing && peditHasVertexGroups())) disable(kStatePEdit, 0xC);
    if (!(pointEditing && peditHasFaceGroupNoTables())) disable(kStatePEdit, 0x20);
    keyTypes(cur, cls);
    // A mode that is still switched on is applied again for the new object; a value of 0 means no
    // mode and is passed over.
    for (int16_t s : {kStateObjectModes, kStateBlobModes})
        if (uint16_t v = svGet(s)) navUpdateMode(static_cast<uint16_t>(s), v, 0);
    pathPanelLoad(cur);
    enable(kStateFileCommand, 0x6);
    plastiPanelRefresh();
    physPanelOnSelect(cur);
    mbPanelSetup();
    // Opens the joint tools as a whole, then the three queries below take back their own groups of
    // bits: 0x7F, 0x600 and 0x3000.
    enable(kStateJointTools, kAll);
    if (!ikJointApplyPreset(0)) disable(kStateJointTools, 0x7F);
    if (!ikSelectJointTool(0)) disable(kStateJointTools, 0x600);
    if (!ikSelectBoneTool(0)) disable(kStateJointTools, 0x3000);
    enable(kStatePaint3d, 0x6);
    paint3dLockSelectControls();
    physWindPanelFromObject(cur);
}

void withoutObject() {
    for (int16_t s : {kStateQDiv, kStatePEditMode, kStateTool, kStateObjectCommands, kStatePathLookAhead,
                      kStateGroupCommands, kStateBooleanOp})
        disable(s, kAll);
    disable(kStateEditCommands, 0xC);
    // 0x2F joins the bits that withObject tests one by one: 0x1, 0x2, 0xC and 0x20.
    disable(kStatePEdit, 0x2F);
    for (int16_t s = kStateViewType1; s <= kStateViewType4; ++s) disable(s, 0x10);
    disable(kStatePath, 0x700);
    disable(kStateAnimOptions, 0x2);
    disable(kStateKeyBits, 0x7FF);
    disable(kStateDeformTool, 0x50C0);
    // The inverted mask spares bit 0x40, which keeps whatever state it had before.
    disable(kStateNormalize, static_cast<uint16_t>(~0x40));
    // These commands stay usable without an object. The line must follow the loop above, which
    // greys the whole of both states.
    enable(kStateObjectCommands, 0x6020);
    enable(kStateTool, 0x40 | 0x8000 | 0x2000);
    disable(kStateFileCommand, 0x6);
    disable(kStateMagnet, kAll);
    enable(kStateMagnet, 0x30);
    (void)svSet(kStateInfogroups6, svGet(kStateInfogroups6) & static_cast<uint16_t>(~kMetaballsPanelBit));
    plastiPanelReset();
    disable(kStateBlobModes, 0x7);
    physPanelOnSelect(nullptr);
    disable(kStateJointTools, 0x37F);
    disable(kStatePaint3d, 0x6);
}

}  // namespace

bool peditTreeAllowsDynamicDivide(void* node) {
    if (!node) return false;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.mode = kWalkAll;
    req.callback = [](void* n, void*) -> int32_t {
        // A node without a point-edit record is no obstacle, so the callback answers 0 for it and
        // 1 for a node that forbids dividing. The result is true when the whole walk returns 0.
        void* rec = nodeFindChild(n, kClassPeditRecord);
        if (!rec) return 0;
        // The mesh test comes first because the cast to Polyhedron is valid for mesh nodes alone.
        if (!polyhIsMesh(n) || !static_cast<Polyhedron*>(n)->mesh.halfEdges) return 1;
        return animGetScript(rec) ? 1 : 0;
    };
    return treeWalk(node, &req) == 0;
}

// The controls are settled before the extension, the type field and the editors hear of the
// change, so they find the new availability. A null current object is passed on to objTypeField as
// well.
void selUpdateControls() {
    void* cur = selGetCurrobj();
    alwaysFirst(cur);
    if (cur)
        withObject(cur);
    else
        withoutObject();
    extFireSelectionChanged();
    objTypeField(cur);
    (void)animRuxEditorRefreshAll();
    plugSyncFilterState();
}
