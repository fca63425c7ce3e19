// The material rectangle tool; see matrecttool.h. The tool's bounds are
// the working copy of the current rectangle's: every change is written back
// with a display link under the rectangle, which draws it on the object.
// The link goes again when the selection leaves the rectangle.
#include "core/model/matrecttool.h"

#include "core/anim/anim.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Mouse drags, tool events and command bits all work on one MatRectToolData, which names the
// edited polyhedron, its current rectangle and that rectangle's bounds. Activation resets it and
// then follows the selection, so the polyhedron is set before a command or drag can change
// anything. Bounds are read when a rectangle becomes current and again when a drag starts, changed
// in the copy, and written back by mrecToolApplyRect. Code here that changes the selection updates
// the data first, so the selection event that may follow finds the data already in step.
constexpr uint16_t kToolMatRect = 128;
constexpr uint16_t kBitMatRect = 4;
constexpr int16_t kStateMatRectCommands = 429;
constexpr int16_t kStateMatRectAxes = 453;
constexpr uint16_t kModeMove = 0x800;
constexpr uint16_t kModeScale = 0x1000;
// Modes switched off while the tool is on; deactivate enables them again and leaves 8 set.
constexpr uint16_t kObjectModes = 8 | 16 | 32;
constexpr uint16_t kPanelMatRect = 0x200;
constexpr uint16_t kToolObjectValue = 0x8000;
constexpr uint32_t kDragButton = 2;
// A drag of 100 units shifts a bound by 0.05, so a full 0 to 1 range takes 2000 units.
constexpr float kDragScale = 0.0005f;
constexpr float kMinSize = 0.001f;
constexpr float kNewMin = 0.33f, kNewMax = 0.66f;
constexpr uint32_t kTitleError = 5001;
constexpr uint32_t kTextNoUvSpace = 5065;

// Each command is a single bit, so the values serve both as the argument of mrecCommand and,
// combined, as masks for svDisable.
enum : uint16_t {
    kCmdCreate = 1,
    kCmdDelete = 2,
    kCmdNext = 4,
    kCmdPrev = 8,
    kCmdPaint = 16,
    kCmdGetMaterial = 32,
    kCmdToTop = 64,
};

int32_t mrecToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t mrecToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t arg);
const ModelingToolDesc kTool = {kToolMatRect, mrecToolMouse, mrecToolEvent,
                                sizeof(MatRectToolData)};

bool isRect(void* node) {
    return nodeGetClassId(node) == kClassMaterialRect;
}

int32_t rectCount(void* object) {
    int32_t n = 0;
    for (void* r = nodeFindChild(object, kClassMaterialRect); r;
         r = nodeNextOfClass(r, kClassMaterialRect))
        ++n;
    return n;
}

void mrecToolApplyRect(MatRectToolData* d) {
    if (!d->object || !d->rect) return;
    MatRectLink* link = nullptr;
    // The link comes first: if it cannot be had, the rectangle keeps its old bounds and only the
    // working copy differs.
    if (mrecLinkEnsure(d->rect, &link) < 0) return;
    mrecSetRect(d->rect, d->uMin, d->uMax, d->vMin, d->vMax);
}

void takeRect(MatRectToolData* d, void* r) {
    d->rect = r;
    // The bounds must be read before mrecToolApplyRect, which would otherwise write the previous
    // rectangle's bounds into this one.
    mrecGetRect(r, &d->uMin, &d->uMax, &d->vMin, &d->vMax);
    mrecToolApplyRect(d);
    selSetCurrobj(r, 3, 0);
}

void mrecSelectNext(MatRectToolData* d) {
    void* r = d->rect ? nodeNextOfClass(d->rect, kClassMaterialRect) : nullptr;
    // Stepping past the last rectangle wraps to the first, which is also the choice when none is
    // current.
    if (!r) r = nodeFindChild(d->object, kClassMaterialRect);
    // The test is against the selection, so a lone rectangle that is already selected is left as
    // it is.
    if (r && r != selGetCurrobj()) takeRect(d, r);
}

void mrecSelectPrev(MatRectToolData* d) {
    void* r = d->rect ? nodePrevOfClass(d->rect, kClassMaterialRect) : nullptr;
    if (!r) r = nodeFindLastOfClass(d->object, kClassMaterialRect);
    if (r && r != selGetCurrobj()) takeRect(d, r);
}

// The editor's material into the rectangle's; keys of the change recorded
// when it had one. matFromEditor's result.
int32_t mrecPaint(void* rect) {
    MaterialNode* m = mrecMaterial(rect);
    MaterialNode* before = nullptr;
    if (!m) {
        if (matCreate(rect, &m) < 0) return 0;
        (void)animCreateScript(m);
    } else {
        // The copy has to be made before matFromEditor overwrites the material, as it is the old
        // state the change is measured against. It belongs to this function and is deleted below.
        before = matClone(m);
    }
    const int32_t rc = matFromEditor(m);
    if (before) {
        (void)animMaterialChanged(m, before, 0);
        matDelete(before);
    }
    fileMarkSceneChanged(1);
    return rc;
}

void renderScene() {
    if (View* v = viewMain()) viewsRenderAreaScene(v, 0);
}

void createRect(MatRectToolData* d) {
    auto* p = static_cast<Polyhedron*>(d->object);
    if (!polyhIsMesh(p) || p->uvCount < 2 || !p->uvs) {
        (void)msgBoxInfo(kTitleError, kTextNoUvSpace);
        return;
    }
    void* r = nullptr;
    // Until it is attached the new rectangle belongs to this function, so a failed attach deletes
    // it and leaves the tool's data untouched.
    if (mrecCreate(&r) < 0) return;
    (void)mrecPaint(r);
    if (nodeAttachChild(p, r) < 0) {
        (void)nodeDeleteTree(r);
        return;
    }
    // mrecToolApplyRect returns early without a current rectangle, so the pointer and the starting
    // bounds are set before it is called.
    d->rect = r;
    d->uMin = d->vMin = kNewMin;
    d->uMax = d->vMax = kNewMax;
    mrecToolApplyRect(d);
    (void)animCreateScript(r);
    selSetCurrobj(r, 3, 0);
}

void deleteRect(MatRectToolData* d) {
    void* gone = d->rect;
    if (!gone) return;
    // The step is made while the old rectangle is still among the object's children, since its
    // neighbours are found from it. With A and B and B current, it wraps to A; with A alone it
    // stays on A, and the branch below handles that.
    mrecSelectNext(d);
    if (d->rect == gone) {
        // Cleared before the object is selected, because selectionChanged ends the tool when the
        // object is selected while a rectangle is current.
        d->rect = nullptr;
        selSetCurrobj(d->object, 3, 0);
    }
    (void)nodeAttachChild(nullptr, gone);
    (void)nodeDeleteTree(gone);
    // Needed after the removal, as the count still included the old rectangle until then; going
    // from two to one is what greys next and previous.
    mrecUpdateCommands(d);
}

// --- the tool -----------------------------------------------------------

int32_t mrecToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<MatRectToolData*>(mtoolData(tool));
    // This is a numeric comparison: the object modes 8, 16 and 32 lie below 0x800 and give no
    // drag.
    if (!selGetCurrobj() || !d->rect || svGet(kStateObjectModes) < kModeMove) return 0;
    mrecGetRect(d->rect, &d->uMin, &d->uMax, &d->vMin, &d->vMax);
    (void)mouseTrackDrag(x, y, flags, mrecDragStep, d, 0);
    (void)animAutoKey(d->rect, 8);
    return 0;
}

// A selection change while the tool is on: another polyhedron becomes the
// edited object (its first rectangle current); the edited object itself,
// or anything that is neither, ends the tool.
void selectionChanged(MatRectToolData* d) {
    void* cur = selGetCurrobj();
    if (polyhIsMesh(cur) && cur != d->object) {
        d->object = cur;
        d->rect = nullptr;
        // With no current rectangle this takes the first one; if the polyhedron has none, the tool
        // stays on with a null rectangle.
        mrecSelectNext(d);
    } else if (cur == d->object && d->rect) {
        d->rect = nullptr;
        stateSet(kStateTool, kToolObjectValue);
        return;
    } else if (isRect(cur)) {
        // A rectangle under another polyhedron is not taken up, and the current one needs no
        // second pass.
        if (nodeGetParentRaw(cur) == d->object && cur != d->rect) takeRect(d, cur);
    } else if (!polyhIsMesh(cur)) {
        stateSet(kStateTool, kToolObjectValue);
        return;
    }
    mrecUpdateCommands(d);
}

int32_t activate(MatRectToolData* d) {
    *d = MatRectToolData{};
    d->active = 1;
    if (!polyhIsMesh(selGetCurrobj())) return 0;
    (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) | kBitMatRect));
    const uint16_t panels = svGet(kStateInfogroups1);
    if (!(panels & kPanelMatRect)) {
        stateSet(kStateInfogroups1, static_cast<uint16_t>(panels | kPanelMatRect));
        // Remembered so that deactivate hides the panel only if it was hidden before the tool came
        // on.
        d->shownPanel = 1;
    }
    if (!(svGet(kStateObjectModes) & (kModeMove | kModeScale)))
        (void)svSet(kStateObjectModes, kModeMove);
    (void)svDisable(kStateObjectModes, kObjectModes);
    // The reset above left the object null, so the selected mesh counts as a new one and its first
    // rectangle is taken.
    selectionChanged(d);
    return 1;
}

void deactivate(MatRectToolData* d) {
    if (!d->active) return;
    // Cleared before the selection is moved, so that a selection event arriving meanwhile is
    // turned away by the active test in mrecToolEvent.
    d->active = 0;
    if (d->object && selGetCurrobj() != d->object) selSetCurrobj(d->object, 3, 0);
    (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) & ~kBitMatRect));
    if (d->shownPanel) {
        stateSet(kStateInfogroups1,
                 static_cast<uint16_t>(svGet(kStateInfogroups1) & ~kPanelMatRect));
        d->shownPanel = 0;
    }
    // Mode 8 is among those activate disabled, so they are enabled before it is set.
    svEnable(kStateObjectModes, kObjectModes);
    if (svGet(kStateObjectModes) & (kModeMove | kModeScale)) (void)svSet(kStateObjectModes, 8);
    d->object = nullptr;
    d->rect = nullptr;
}

int32_t mrecToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    auto* d = static_cast<MatRectToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            return activate(d);
        case kToolCurrentChanged:
            if (!d->active || !selGetCurrobj()) return 0;
            selectionChanged(d);
            return 1;
        case kToolDeactivate:
            deactivate(d);
            return 1;
        case kToolNoCurrent: {
            matEditedClear();
            void* cur = selGetCurrobj();
            if (isRect(cur)) {
                // Only the display link goes; the rectangle stays, and mrecToolApplyRect ensures a
                // link again when it is next taken.
                if (void* link = nodeFindChild(cur, kClassMatRectLink)) {
                    (void)nodeAttachChild(nullptr, link);
                    (void)nodeDeleteTree(link);
                }
            }
            return 1;
        }
        case kToolMayErase:
            return 0;
        default:
            return 1;
    }
}
}  // namespace

MatRectToolData* mrecToolData() {
    ModelingTool* t = mtoolFind(kToolMatRect);
    return t ? static_cast<MatRectToolData*>(mtoolData(t)) : nullptr;
}

int32_t mrecSelectTool(int32_t flag) {
    if (flag) (void)mtoolActivate(&kTool);
    return 1;
}

void mrecUpdateCommands(const MatRectToolData* d) {
    if (!d->object) {
        (void)svDisable(kStateMatRectCommands, 0xFFFF);
        return;
    }
    // Everything is enabled first and then narrowed, so no state is left from the previous call.
    // With no rectangles, the tests below leave create as the one command of this tool still on.
    svEnable(kStateMatRectCommands, 0xFFFF);
    if (!d->rect) (void)svDisable(kStateMatRectCommands, kCmdDelete | kCmdGetMaterial | kCmdPaint | kCmdToTop);
    const int32_t n = rectCount(d->object);
    if (n >= kMatRectLimit) (void)svDisable(kStateMatRectCommands, kCmdCreate);
    if (n <= 1) (void)svDisable(kStateMatRectCommands, kCmdNext | kCmdPrev);
}

void mrecCommand(uint16_t value) {
    ModelingTool* tool = mtoolGetActiveIf(kToolMatRect);
    // While another tool is active the command itself is dropped: the call just switches this tool
    // on if a mesh is selected.
    if (!tool) {
        if (polyhIsMesh(selGetCurrobj())) (void)mrecSelectTool(1);
        return;
    }
    auto* d = static_cast<MatRectToolData*>(mtoolData(tool));
    if (!d->object) return;
    matEditedClear();
    switch (value) {
        case kCmdCreate:
            // The limit is tested here as well, so the command does not depend on having been
            // greyed.
            if (rectCount(d->object) < kMatRectLimit) createRect(d);
            break;
        case kCmdDelete:
            deleteRect(d);
            break;
        case kCmdNext:
            mrecSelectNext(d);
            break;
        case kCmdPrev:
            mrecSelectPrev(d);
            break;
        case kCmdPaint:
            if (d->rect) {
                (void)mrecPaint(d->rect);
                renderScene();
            }
            break;
        case kCmdGetMaterial:
            if (MaterialNode* m = d->rect ? mrecMaterial(d->rect) : nullptr) {
                matToEditor(m);
                matEditedSet(m);
            }
            break;
        case kCmdToTop:
            if (d->rect) {
                (void)nodeAttachChild(nullptr, d->rect);
                (void)nodeAttachChild(d->object, d->rect);
                fileMarkSceneChanged(1);
                renderScene();
            }
            break;
        default:
            break;
    }
}

int32_t mrecDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<MatRectToolData*>(context);
    if (!(keys & kDragButton) || !d->rect) return 0;
    const uint16_t axes = svGet(kStateMatRectAxes);
    const float du = (axes & 1) ? float(dx) * kDragScale : 0.0f;
    // The sign is turned for v: a dy of -40 raises it by 0.02.
    const float dv = (axes & 2) ? -float(dy) * kDragScale : 0.0f;
    const uint16_t mode = svGet(kStateObjectModes);
    if (mode & kModeMove) {
        // Both bounds of an axis get the same step, which keeps the size; nothing holds them
        // within 0 to 1.
        d->uMin += du, d->uMax += du;
        d->vMin += dv, d->vMax += dv;
    } else if (mode & kModeScale) {
        d->uMax += du;
        d->vMax += dv;
        // Scaling moves only the upper bounds, so they could cross the lower ones. With uMin 0.33
        // and uMax 0.34, a dx of -100 gives 0.29, which is raised to 0.331.
        if (d->uMax < d->uMin + kMinSize) d->uMax = d->uMin + kMinSize;
        if (d->vMax < d->vMin + kMinSize) d->vMax = d->vMin + kMinSize;
    }
    mrecToolApplyRect(d);
    viewsRedrawCurrentQuality(0);
    return 0;
}
