// The scene's four filter slots (filter nodes, class 38) and the commands of
// the plug-in panel (state variables 320 to 406), which keep each slot's
// node and its state variables in step.
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ext/plug_internal.h"
#include "core/model/selection.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/nodes/scenelink.h"

namespace {

constexpr int16_t kStatePlugToggle = kStatePlugToggle1;
constexpr int16_t kStateColours = 332;  // 14 a slot: fore HSV, RGB, -, back HSV, RGB, -
constexpr uint16_t kAllDisabled = 0xFFFF;
constexpr int32_t kFrameTypePluginFilter = 21;
// Lies outside the 16-bit range of plug-in results, so it cannot be mistaken for one.
constexpr int32_t kNoResult = INT32_MIN;  // a command that produced no result

// One class record shared by all filter nodes, filled in by ensureClass when the first node is
// made.
NodeClassRecord gFilterClass;

// Code 0 answers with the bare value 1, which must not be used as an address; code 1 gives the
// address of the node's name.
void* plugFilterNodeAspect(void* obj, int16_t code) {
    if (code == 0) return reinterpret_cast<void*>(uintptr_t(1));
    if (code == 1) return &static_cast<NodeHeader*>(obj)->name;
    return nullptr;
}

void ensureClass() {
    if (gFilterClass.base.classId) return;
    nodeClassInit(&gFilterClass, kClassFilterNode);
    gFilterClass.base.aspect = plugFilterNodeAspect;
    gFilterClass.base.duplicate = plugFilterNodeDuplicate;
}

// Gives an unattached node with default settings. On failure the code from nodeCreate is passed
// on.
int32_t newNode(FilterNode** out) {
    ensureClass();
    int32_t rc = nodeCreate(out, &gFilterClass, int32_t(sizeof(FilterNode)));
    if (rc < 0) return rc;
    FilterNode* f = *out;
    char name[32] = "";
    (void)resLoadString(kStrPlugNodeName, name, sizeof name);
    (void)nodeSetName(f, name, 0);
    f->head.flags |= kNodeMember;
    // Kind 1 needs no mask object, which is why the code falls back to it whenever a mask object
    // is missing.
    f->maskKind = 1;
    f->area = 1;
    f->fore[0] = f->fore[1] = f->fore[2] = 255;
    return 0;
}

void copyName(char* out, const char* text) {
    // Longer text is cut to kPlugNameMax characters and null becomes an empty string, so out needs
    // kPlugNameMax + 1 bytes.
    std::snprintf(out, kPlugNameMax + 1, "%s", text ? text : "");
}

// The slot's settings from its state variables into its node.
void settingsFromState(FilterNode* f, int32_t slot) {
    // The plug-in's name is not among these settings; plugSetSlotPlugin stores it.
    f->maskKind = int16_t(svGet(int16_t(kStatePlugMaskKind1 + slot)));
    f->area = int16_t(svGet(int16_t(kStatePlugArea1 + slot)));
    f->passes = int16_t(svGet(int16_t(kStatePlugPasses1 + slot)));
    int16_t fore, back;
    plugSlotStateVars(slot, &fore, &back);
    for (int i = 0; i < 3; ++i) {
        f->fore[i] = uint8_t(svGet(int16_t(fore + i)));
        f->back[i] = uint8_t(svGet(int16_t(back + i)));
    }
    copyName(f->maskObject, atomGetString(svGet(int16_t(kStatePlugMaskObject1 + slot))));
}

void setMaskAtom(int32_t slot, const char* text) {
    const int16_t i = int16_t(kStatePlugMaskObject1 + slot);
    // The variable holds an atom, so the old one is released before it is overwritten. text must
    // therefore not point into that old atom's string.
    atomRelease(svGet(i));
    (void)svSet(i, text && *text ? atomIntern(text) : 0);
}

// Calls the plug-in with a dialog selector (0 about, 1 parameters) for the
// slot; the plug-in's result.
int16_t runDialog(PluginRecord* r, int32_t slot, int16_t selector) {
    // Slots using the same plug-in share one record and one block. The slot's own parameters are
    // put in for the call and taken back afterwards, because the plug-in may have replaced them.
    r->block->parameters = r->slotParameters[slot];
    const int16_t rc = plugHostCallPlugin(r, nullptr, nullptr, nullptr, appGetMainWindow(), selector);
    r->slotParameters[slot] = r->block->parameters;
    r->lastUse = plugTickCount();
    (void)SetFocus(appGetMainWindow());
    return rc;
}

// The first lookup also fills name from the slot's node, and that name serves the second lookup
// when the plug-in is not among the loaded ones.
PluginRecord* slotPlugin(int32_t slot) {
    char name[kPlugNameMax + 1];
    PluginRecord* r = plugFindLoadedForSlot(slot, name);
    return r ? r : plugFindByName(name);
}

// Kinds 2 and 8 take their mask from the current object. Without a polyhedron or group selected,
// the kind becomes 1 instead of the requested one. The state is complete before plugSlotFromState
// copies it to the node.
int32_t maskKindCommand(int32_t slot, uint16_t kind) {
    const int16_t maskVar = int16_t(kStatePlugMaskObject1 + slot);
    const int16_t kindVar = int16_t(kStatePlugMaskKind1 + slot);
    if (kind == 2 || kind == 8) {
        void* cur = selGetCurrobj();
        const uint16_t cls = nodeGetClassId(cur);
        if (!cur || (cls != kClassPolyhedron && cls != kClassGroup)) {
            (void)svDisable(maskVar, kAllDisabled);
            (void)svSet(kindVar, 1);
            setMaskAtom(slot, nullptr);
        } else {
            (void)svSet(kindVar, kind);
            setMaskAtom(slot, nullptr);
            char name[256];
            // The root's name is stored because plugSyncFilterState looks for the mask only among
            // the scene's direct subobjects.
            if (nodeGetName(nodeGetRoot(cur), name, sizeof name) < 0) {
                (void)svDisable(maskVar, kAllDisabled);
            } else {
                svEnable(maskVar, kAllDisabled);
                setMaskAtom(slot, name);
            }
        }
    } else {
        (void)svSet(kindVar, kind);
        setMaskAtom(slot, nullptr);
        (void)svDisable(maskVar, kAllDisabled);
    }
    plugSlotFromState(slot);
    return 0;
}

// *value is a catalogue index, with 0 for no plug-in. The choice takes effect only if the
// parameter dialog returns 0.
int32_t chooseCommand(int32_t slot, uint16_t old, uint16_t* value) {
    if (*value == 0) {
        plugSetSlotPlugin(nullptr, slot);
        return 0;
    }
    char name[kPlugNameMax + 1];
    plugCatalogueNameAt(int16_t(*value), name);
    if (!*name) return 0;
    // Choosing the same entry again goes through the slot's own node; a new choice is looked up by
    // its catalogue name.
    PluginRecord* r = *value == old ? slotPlugin(slot) : plugFindByName(name);
    if (!r) return kNoResult;  // nothing happens beyond storing the selection
    // Set before the dialog opens, so that the plug-in already sees that there is a mask.
    if (svGet(int16_t(kStatePlugMaskKind1 + slot)) != 1) r->block->haveMask = r->block->autoMask = 1;
    const int16_t rc = runDialog(r, slot, kFilterSelectorParameters);
    // Any nonzero result empties the slot, but only a negative one is reported: 1 clears it
    // silently, -5 also shows an error.
    plugSetSlotPlugin(rc == 0 ? r : nullptr, slot);
    if (rc != 0) {
        if (rc < 0) plugReportError(r->name, rc);
        *value = 0;
    }
    return rc;
}

int32_t colourCommand(int32_t slot, uint16_t index, uint16_t value) {
    (void)svSet(int16_t(index), value);
    // Picks the fore or back half and the triple to recompute. For slot 0 and index 343 the offset
    // is 11, so the group is 339; 11 % 7 is 4, an RGB value, so HSV is derived from RGB.
    const int32_t offset = index - (kStateColours + 14 * slot);
    const int16_t group = int16_t(kStateColours + 14 * slot + (offset >= 7 ? 7 : 0));
    if ((offset % 7) < 3)
        matHsvToRgbStates(uint16_t(group + 3), uint16_t(group));
    else
        matRgbToHsvStates(uint16_t(group), uint16_t(group + 3));
    plugSlotFromState(slot);
    return 0;
}

// Loaded plug-ins and the catalogue go before the path is cleared and the folders are scanned
// again. The slots are then set to 0, since their old indexes referred to the former catalogue.
int32_t newFolderCommand() {
    plugFreeLoaded();
    plugFreeCatalogue();
    atomRelease(svGet(kStateFilterPluginPath));
    (void)svSet(kStateFilterPluginPath, 0);
    for (int32_t c = 1; c <= kPlugSlots; ++c) (void)plugScanFolder(c);
    for (int32_t s = 0; s < kPlugSlots; ++s) stateSet(uint16_t(kStatePlugSlot1 + s), 0);
    for (int32_t c = 1; c <= kPlugSlots; ++c) (void)panelSendControlMessage(c, 0);
    return 0;
}

// The command works on a copy of the value, and a change to it, such as 0 after a failed choice,
// is written back to the state variable here.
void stateHandler(uint16_t index, uint16_t value, uint16_t old) {
    uint16_t v = value;
    const int32_t rc = plugFilterCommand(index, old, &v);
    if (index >= kStatePlugSlot1 && index < kStatePlugAbout1 + kPlugSlots && v != value)
        (void)svSet(int16_t(index), v);
    (void)rc;
}

}  // namespace

// Gives the first RGB variable of each colour. For slot 1 that is 332 + 3 + 14 = 349 for fore and
// 356 for back.
void plugSlotStateVars(int32_t slot, int16_t* fore, int16_t* back) {
    *fore = int16_t(kStateColours + 3 + 14 * slot);
    *back = int16_t(kStateColours + 10 + 14 * slot);
}

// A null parent leaves the node unattached. If attaching fails the new node is deleted and *out
// stays null.
int32_t plugCreateFilterNode(void* parent, void** out) {
    FilterNode* f = nullptr;
    *out = nullptr;
    int32_t rc = newNode(&f);
    if (rc < 0) return rc;
    if (parent && (rc = nodeAttachChild(parent, f)) < 0) {
        (void)nodeDeleteTree(f);
        return rc;
    }
    (void)animCreateScript(f);
    *out = f;
    return 0;
}

// Unlike plugCreateFilterNode, this neither attaches the new node nor creates an animation script
// for it.
int32_t plugFilterNodeDuplicate(void* source, void** copy) {
    FilterNode* f = nullptr;
    *copy = nullptr;
    int32_t rc = newNode(&f);
    if (rc < 0) return rc;
    const FilterNode* s = static_cast<const FilterNode*>(source);
    (void)nodeCopyName(const_cast<FilterNode*>(s), f);
    f->maskKind = s->maskKind;
    f->area = s->area;
    f->passes = s->passes;
    std::memcpy(f->fore, s->fore, 3);
    std::memcpy(f->back, s->back, 3);
    std::memcpy(f->maskObject, s->maskObject, sizeof f->maskObject);
    *copy = f;
    return 0;
}

// A slot is simply the position among the filter nodes directly under the scene, so removing one
// renumbers those after it. Null past the last node is what ends the loops over the slots.
FilterNode* plugFilterNodeAt(int32_t slot) {
    void* scene = sceneGetCurrent();
    if (!scene || slot < 0) return nullptr;
    int32_t i = 0;
    for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c))
        if (nodeGetClassId(c) == kClassFilterNode && i++ == slot) return static_cast<FilterNode*>(c);
    return nullptr;
}

// Gives -1 for a node that is not directly under the current scene.
int32_t plugFilterNodeIndex(const void* node) {
    for (int32_t i = 0; FilterNode* f = plugFilterNodeAt(i); ++i)
        if (f == node) return i;
    return -1;
}

// nameBuffer may be null. It receives the node's plug-in name even when that plug-in is not
// loaded, which slotPlugin relies on.
PluginRecord* plugFindLoadedForSlot(int32_t slot, char* nameBuffer) {
    FilterNode* f = plugFilterNodeAt(slot);
    if (nameBuffer) *nameBuffer = 0;
    if (!f) return nullptr;
    if (nameBuffer) copyName(nameBuffer, f->plugin);
    return plugFindLoaded(f->plugin);
}

// The general setting must be on, and some slot must name a plug-in and have an area other than 4.
int32_t plugAnyFilterActive() {
    if (!(svGet(kStateSettings) & kStatePlugUse)) return 0;
    for (int32_t i = 0; FilterNode* f = plugFilterNodeAt(i); ++i)
        if (f->area != 4 && f->plugin[0]) return 1;
    return 0;
}

void plugSetSlotPlugin(PluginRecord* record, int32_t slot) {
    FilterNode* f = plugFilterNodeAt(slot);
    if (!f) return;
    if (!record) {
        f->plugin[0] = 0;
    } else {
        copyName(f->plugin, record->name);
        settingsFromState(f, slot);
        // plugAnyFilterActive reads the name and the area from the node, so both must be stored
        // before this test.
        if (plugAnyFilterActive()) f->flags |= kFilterKeyDue;
    }
    (void)animAutoKey(f, kFrameTypePluginFilter);
}

// Reads the settings back from the state variables, so callers must store a new value there first.
void plugSlotFromState(int32_t slot) {
    FilterNode* f = plugFilterNodeAt(slot);
    if (!f) return;
    settingsFromState(f, slot);
    (void)animAutoKey(f, kFrameTypePluginFilter);
}

// The opposite direction to plugSlotFromState: the node's settings go to the state variables and
// the panel. A node outside the current scene is ignored.
void plugFilterNodeToState(void* node) {
    FilterNode* f = static_cast<FilterNode*>(node);
    const int32_t slot = plugFilterNodeIndex(f);
    if (slot < 0) return;
    (void)svSet(int16_t(kStatePlugMaskKind1 + slot), uint16_t(f->maskKind));
    (void)svSet(int16_t(kStatePlugArea1 + slot), uint16_t(f->area));
    (void)svSet(int16_t(kStatePlugPasses1 + slot), uint16_t(f->passes));
    int16_t fore, back;
    plugSlotStateVars(slot, &fore, &back);
    for (int i = 0; i < 3; ++i) {
        (void)svSet(int16_t(fore + i), f->fore[i]);
        (void)svSet(int16_t(back + i), f->back[i]);
    }
    setMaskAtom(slot, f->maskObject);
    const int32_t at = plugCatalogueIndex(f->plugin);
    (void)svSet(int16_t(kStatePlugSlot1 + slot), uint16_t(at));
    (void)panelSendControlMessage(slot + 1, at);
    if (plugAnyFilterActive()) (void)svSet(kStatePlugPending, 1);
}

// Brings nodes, state and panel into line with the objects now in the scene and with the current
// catalogue. Masks are matched by name, so one whose object was renamed or removed is dropped.
void plugSyncFilterState() {
    void* scene = sceneGetCurrent();
    bool changed = false;
    for (int32_t slot = 0; FilterNode* f = plugFilterNodeAt(slot); ++slot) {
        bool found = false;
        if (f->maskObject[0]) {
            for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) {
                char name[100];
                if (nodeGetName(c, name, sizeof name) < 0) continue;
                name[kPlugNameMax] = 0;  // mask names are kept to 29 characters
                if (std::strcmp(name, f->maskObject) == 0) {
                    found = true;
                    break;
                }
            }
        }
        // An empty mask name also ends up here, so kind 2 or 8 without an object is turned back to
        // 1.
        if (!found) {
            f->maskObject[0] = 0;
            if (f->maskKind == 2 || f->maskKind == 8) f->maskKind = 1;
            setMaskAtom(slot, f->maskObject);
            (void)svSet(int16_t(kStatePlugMaskKind1 + slot), uint16_t(f->maskKind));
        }
        const uint16_t at = uint16_t(plugCatalogueIndex(f->plugin));
        // Compared before the next line overwrites the old index, or no change would ever be seen.
        if (svGet(int16_t(kStatePlugSlot1 + slot)) != at) changed = true;
        (void)svSet(int16_t(kStatePlugSlot1 + slot), at);
        (void)panelSendControlMessage(slot + 1, int16_t(at));
    }
    if (changed) stateSet(uint16_t(kStatePlugPending), 1);
}

// On success the pending flag is set; on failure *value becomes 0 for the caller to store. A
// choice without a result returns 0 early, leaving both alone, as does an index that belongs to no
// command.
int32_t plugFilterCommand(uint16_t index, uint16_t old, uint16_t* value) {
    int32_t rc = 0;
    bool result = true;
    if (index >= kStatePlugSlot1 && index < kStatePlugSlot1 + kPlugSlots) {
        rc = chooseCommand(index - kStatePlugSlot1, old, value);
        if (rc == kNoResult) return 0;
    } else if (index >= kStatePlugAbout1 && index < kStatePlugAbout1 + kPlugSlots) {
        const int32_t slot = index - kStatePlugAbout1;
        // An about box changes no setting, so neither the pending flag nor *value is touched.
        result = false;
        if (svGet(int16_t(kStatePlugSlot1 + slot)) != 0)
            if (PluginRecord* r = slotPlugin(slot)) (void)runDialog(r, slot, kFilterSelectorAbout);
    } else if (index >= kStatePlugToggle && index < kStatePlugToggle + kPlugSlots) {
        // Only the lowest bit may change: old 4 and value 7 store 5, while old 4 and value 6 store
        // nothing.
        if (((old ^ *value) & 1) != 0) (void)svSet(int16_t(index), uint16_t(old ^ 1));
        plugSlotFromState(index - kStatePlugToggle);
    } else if (index >= kStateColours && index < kStateColours + 14 * kPlugSlots &&
               (index - kStateColours) % 7 != 6) {
        // Index 355 gives 23 / 14 = 1, the second slot. The unused places, such as 338 and 345 in
        // the first slot, were excluded by the condition above.
        const int32_t slot = (index - kStateColours) / 14;
        rc = colourCommand(slot, index, *value);
    } else if ((index >= kStatePlugPasses1 && index < kStatePlugPasses1 + kPlugSlots) ||
               (index >= kStatePlugArea1 && index < kStatePlugArea1 + kPlugSlots)) {
        (void)svSet(int16_t(index), *value);
        // One remainder serves both ranges, which relies on the area variables starting a whole
        // multiple of kPlugSlots after the passes variables.
        plugSlotFromState((index - kStatePlugPasses1) % kPlugSlots);
    } else if (index >= kStatePlugMaskKind1 && index < kStatePlugMaskKind1 + kPlugSlots) {
        rc = maskKindCommand(index - kStatePlugMaskKind1, *value);
    } else if (index == kStatePlugNewFolder) {
        rc = newFolderCommand();
    } else {
        return 0;
    }
    if (result) {
        if (rc == 0) (void)svSet(kStatePlugPending, 1);
        else *value = 0;
    }
    return rc;
}

// The ranges may include indexes that are no command; plugFilterCommand returns 0 for those and
// changes nothing.
void plugRegisterStateHandlers() {
    (void)stateRegisterHandler(kStatePlugSlot1, kStatePlugAbout1 + kPlugSlots - 1, stateHandler);
    (void)stateRegisterHandler(kStatePlugToggle, kStateColours + 14 * kPlugSlots - 1, stateHandler);
    (void)stateRegisterHandler(kStatePlugPasses1, kStatePlugArea1 + kPlugSlots - 1, stateHandler);
    (void)stateRegisterHandler(kStatePlugNewFolder, kStatePlugNewFolder, stateHandler);
}
