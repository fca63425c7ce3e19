// The material panel's tools: inspect (121), paint face (119), paint
// vertices (135) and paint over (133). Each opens the colour picker, the
// material editor, the material map and the shading attributes while it
// is active, closing again only the panels it opened. Picks are made in
// the main view. A drag follows the pointer by the motion the drag loop
// reports, added up from the press point.
#include <cstring>

#include "core/base/mem.h"

#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/stateids.h"
#include "core/model/paint.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"

namespace {
// The kTool numbers identify the tools in the descriptors at the end; the kBit values are the bits
// that toolBit sets in kStateTool while the matching tool is active.
constexpr uint16_t kToolInspect = 121;
constexpr uint16_t kToolPaintFace = 119;
constexpr uint16_t kToolPaintVertex = 135;
constexpr uint16_t kToolPaintOver = 133;
constexpr uint16_t kBitInspect = 0x400;
constexpr uint16_t kBitPaintFace = 0x200;
constexpr uint16_t kBitPaintVertex = 0x10;
constexpr uint16_t kBitPaintOver = 0x1;
constexpr uint16_t kClassPlastiForm = 46;
// The same two key bits are tested in the press flags, in the keys of each drag step and in the
// argument of a hover event.
constexpr uint32_t kKeyShift = 4;
constexpr uint32_t kKeyCtrl = 8;
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorPaint = 1;
constexpr int32_t kCursorInspect = 2;
constexpr int32_t kCursorReplace = 7;
constexpr int32_t kCursorVertex = 9;
constexpr int32_t kCursorUnpaint = 10;
constexpr uint32_t kHelpPaintVertex = 2027;

// The panels a tool opens: {state, bit}.
constexpr struct {
    int16_t state;
    uint16_t bit;
} kPanels[] = {{kStateGroups, 16}, {kStateGroups, 32}, {kStateGroups, 0x400}, {kStateGroups2, 2}};

// Which of kPanels the active tool opened (one tool is active at a time).
uint16_t gOpened = 0;

// Sets the bits that are still clear and records their table indexes in gOpened. If just entries 1
// and 2 were clear, gOpened ends as 2 | 4 = 6, and closePanels leaves entries 0 and 3 as the user
// had them.
void openPanels() {
    gOpened = 0;
    for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i) {
        // Read afresh on each pass because three entries share kStateGroups; a value fetched
        // before the loop would drop the bits set by earlier passes.
        const uint16_t v = svGet(kPanels[i].state);
        if (v & kPanels[i].bit) continue;
        stateSet(kPanels[i].state, static_cast<uint16_t>(v | kPanels[i].bit));
        gOpened |= static_cast<uint16_t>(1u << i);
    }
}
void closePanels() {
    for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i) {
        if (!(gOpened & (1u << i))) continue;
        const uint16_t v = svGet(kPanels[i].state);
        stateSet(kPanels[i].state, static_cast<uint16_t>(v & ~kPanels[i].bit));
    }
    // With the mask empty, a second close without an open in between changes nothing.
    gOpened = 0;
}

// Reads, changes one bit and writes back, so the other bits of kStateTool keep their values.
void toolBit(uint16_t bit, bool on) {
    const uint16_t v = svGet(kStateTool);
    (void)svSet(kStateTool, static_cast<uint16_t>(on ? v | bit : v & ~bit));
}

// A face pick on the object that hits a polyhedron.
bool paintPickFace(void* object, int32_t x, int32_t y, uint32_t flags, Polyhedron** poly,
                   int32_t* face) {
    View* v = viewMain();
    void* hit = nullptr;
    // The pick writes straight into the caller's face, so that value means something only when
    // true is returned. poly is left untouched on failure.
    if (!object || !v || pickFace(object, v, x, y, flags, face, &hit) < 0 || *face < 0) return false;
    if (!polyhIsMesh(hit)) return false;
    *poly = static_cast<Polyhedron*>(hit);
    return true;
}

// The face pick with select-and-retry: when nothing of the current object
// is hit, the object under the cursor is selected and picked.
bool pickWithSelect(int32_t x, int32_t y, uint32_t flags, Polyhedron** poly, int32_t* face) {
    // Trying the current object first keeps the selection as it is while the pointer is over that
    // object.
    if (paintPickFace(selGetCurrobj(), x, y, flags, poly, face)) return true;
    const int32_t point[2] = {x, y};
    View* v = viewMain();
    if (v && viewPickAndSelect(v, point) > 0) infoRefreshObject(1);
    // The current object is fetched again because the step before may have selected another one.
    // If nothing was selected, this pick simply runs on the old object.
    return paintPickFace(selGetCurrobj(), x, y, flags, poly, face);
}

// Goes from the face to its slot number and from there to the polyhedron's material table. A slot
// past the end gives null: with 3 entries, slot 3 is already out. The face index itself is not
// checked, so it must come from a successful pick. The result is the table's own node, not a copy,
// and callers must not delete it.
MaterialNode* faceMaterial(Polyhedron* p, int32_t face) {
    const uint16_t slot = p->faces[face]->material;
    if (slot >= p->materials.count) return nullptr;
    return static_cast<MaterialNode*>(p->materials.entries[slot].material);
}

// Fills the editor from the material and marks that same node as the edited one. Null is ignored,
// so a result of faceMaterial can be passed in unchecked.
void toEditor(MaterialNode* m) {
    if (!m) return;
    matToEditor(m);
    matEditedSet(m);
}

bool isSpecialGroup(void* obj) {
    const uint16_t id = nodeGetClassId(obj);
    return id == kClassMetaballGroup || id == kClassPlastiForm;
}

// Looks at direct children, in order, and returns the first mesh; it does not descend into
// grandchildren.
void* polyhedronChild(void* obj) {
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c))
        if (polyhIsMesh(c)) return c;
    return nullptr;
}

// Loads the material under the cursor into the editor.
void inspectAt(int32_t x, int32_t y, uint32_t flags) {
    Polyhedron* p = nullptr;
    int32_t face = -1;
    if (pickWithSelect(x, y, flags, &p, &face)) {
        toEditor(faceMaterial(p, face));
        return;
    }
    // No face was hit. A metaball group or PlastiForm object can still show a material: slot 0 of
    // its first mesh child. The selection is read here, after the pick, because the pick may have
    // changed it.
    void* cur = selGetCurrobj();
    if (!cur || !isSpecialGroup(cur)) return;
    if (auto* child = static_cast<Polyhedron*>(polyhedronChild(cur)); child && child->materials.count > 0)
        toEditor(static_cast<MaterialNode*>(child->materials.entries[0].material));
}

// --- inspect ------------------------------------------------------------

int32_t inspectMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    inspectAt(x, y, flags);
    return 0;
}

int32_t inspectEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate:
            toolBit(kBitInspect, true);
            cursorSetNamed(kCursorInspect);
            openPanels();
            break;
        case kToolDeactivate:
            toolBit(kBitInspect, false);
            cursorSetNamed(kCursorArrow);
            closePanels();
            break;
        case kToolNoCurrent:
            matEditedClear();
            break;
        default:
            break;
    }
    return 1;
}

// --- paint face ---------------------------------------------------------

struct FaceToolData {
    // Set from the press until the drag ends and null in between; paintPickFace refuses a null
    // object.
    void* object;
    Polyhedron* poly;
    int32_t face;
    // Together with poly this names the face handled last in the current drag; -1 means none yet.
    int32_t lastFace;
    uint16_t inspectMode;
    int32_t x, y;  // the pointer, added up over the drag
    // Keys of the latest step, so pressing or releasing Shift during a drag affects the faces
    // painted after it.
    uint32_t keys;
};

// Paints the face under the stored pointer with a temporary material built from the editor. Each
// new face is its own undo step.
void paintFaceAt(FaceToolData* d) {
    Polyhedron* p = nullptr;
    int32_t face = -1;
    if (!paintPickFace(d->object, d->x, d->y, d->keys, &p, &face)) return;
    // Motion within one face stops here, otherwise every small move would paint it again. Just the
    // last face is remembered: dragging over A, B and back to A makes three paint calls.
    if (p == d->poly && face == d->lastFace) return;
    d->poly = p;
    d->lastFace = face;
    MaterialNode* m = matNewFromEditor();
    if (!m) return;
    PaintFaceRecord rec = {};
    // Shift also takes the corner colours off the face.
    const int32_t flags = (d->keys & kKeyShift) ? kPaintPushUndo | kPaintClearColours : kPaintPushUndo;
    (void)polyhPaintFace(p, face, m, flags, &rec);
    // The pushed undo step has its own copy of the colours, so the array in the local record is
    // released here.
    memFree(rec.colours);
    if (View* v = viewMain()) viewsRenderObjectInRect(v, p, static_cast<uint32_t>(face));
    matDelete(m);
}

// Steps bring relative motion: a press at (100, 50) followed by (3, -1) and (2, 0) paints at (105,
// 49).
int32_t paintFaceDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<FaceToolData*>(context);
    d->x += dx;
    d->y += dy;
    d->keys = keys;
    paintFaceAt(d);
    return 0;
}

int32_t paintFaceToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<FaceToolData*>(mtoolData(tool));
    Polyhedron* p = nullptr;
    int32_t face = -1;
    if (!pickWithSelect(x, y, flags, &p, &face)) return 0;
    // Either the key at the press or the mode set by the last hover turns the click into an
    // inspection, and no drag starts.
    if ((flags & kKeyCtrl) || d->inspectMode) {
        toEditor(faceMaterial(p, face));
        return 0;
    }
    // Taken after the pick, which may have changed the selection. The drag then stays on this
    // object: passing over another one neither selects nor paints it.
    d->object = selGetCurrobj();
    d->poly = nullptr;
    // Forgets the previous drag, so a new press paints even the face on which that drag ended.
    d->lastFace = -1;
    d->x = x, d->y = y, d->keys = flags;
    // The pressed face is painted here because the drag steps start with the first motion.
    paintFaceAt(d);
    (void)mouseTrackDrag(x, y, flags, paintFaceDragStep, d, 0);
    d->object = nullptr;
    d->poly = nullptr;
    return 0;
}

// A metaball group becomes a polyhedron and a PlastiForm structure goes
// before faces are painted.
void leaveSpecial() {
    void* cur = selGetCurrobj();
    if (!cur) return;
    if (nodeGetClassId(cur) == kClassMetaballGroup) (void)mbCommand(8);
    // Fetched again because the command above may have put another object in place of the group.
    cur = selGetCurrobj();
    if (cur && plastiFindObject(cur)) (void)plastiRemove(cur);
}

int32_t paintFaceToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    auto* d = static_cast<FaceToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            toolBit(kBitPaintFace, true);
            cursorSetNamed(kCursorPaint);
            // Matches the paint cursor just set; the hover code changes the cursor when the mode
            // changes, so the two must start in step.
            d->inspectMode = 0;
            openPanels();
            break;
        case kToolDeactivate:
            toolBit(kBitPaintFace, false);
            cursorSetNamed(kCursorArrow);
            closePanels();
            leaveSpecial();
            break;
        case kToolCurrentChanged:
            leaveSpecial();
            break;
        case kToolNoCurrent:
            matEditedClear();
            break;
        default:
            break;
    }
    return 1;
}

// Ctrl held switches the face tool to inspecting (hover carries the keys).
int32_t paintFaceHover(ModelingTool* tool, uint32_t keys) {
    auto* d = static_cast<FaceToolData*>(mtoolData(tool));
    const uint16_t want = (keys & kKeyCtrl) ? 1 : 0;
    if (want != d->inspectMode) {
        d->inspectMode = want;
        cursorSetNamed(want ? kCursorInspect : kCursorPaint);
    }
    return 1;
}

// --- paint vertices -----------------------------------------------------

struct VertexToolData {
    void* object;
    Polyhedron* poly;
    int32_t vertex;
    int32_t lastVertex;
    // Four bytes in the order red, green, blue, alpha, fixed at the press for the whole drag.
    uint32_t colour;
    uint16_t unpaint;
    int32_t x, y;
    uint32_t keys;
};

// Packs the editor's colour by copying bytes, so their order in memory is the same on any machine.
// Red 255, green 128, blue 0 gives FF 80 00 FF, read as 0xFF0080FF on a little-endian one. Alpha
// 0xFF keeps even black different from the 0 used for unpainting; 0 is also the result when no
// material can be made.
uint32_t editorColour() {
    MaterialNode* m = matNewFromEditor();
    if (!m) return 0;
    const uint8_t rgba[4] = {m->red, m->green, m->blue, 0xFF};
    matDelete(m);
    uint32_t v;
    std::memcpy(&v, rgba, 4);
    return v;
}

void paintVertexOnFace(Polyhedron* p, int32_t face, uint32_t vertex, uint32_t colour) {
    uint32_t old = 0;
    // No corner of the face at this vertex means nothing was stored and nothing needs redrawing.
    if (!paintCornerColourAt(p, face, vertex, &colour, &old)) return;
    if (View* v = viewMain()) viewsRenderObjectInRect(v, p, static_cast<uint32_t>(face));
}

void paintVertexAt(VertexToolData* d) {
    View* v = viewMain();
    uint32_t vertex = 0;
    void* hit = nullptr;
    if (!v || pickVertex(d->object, v, d->x, d->y, d->keys, &vertex, &hit) < 0 || !polyhIsMesh(hit))
        return;
    // Resting on one vertex during a drag does not paint it repeatedly.
    if (hit == d->poly && int32_t(vertex) == d->lastVertex) return;
    d->poly = static_cast<Polyhedron*>(hit);
    d->lastVertex = int32_t(vertex);
    const uint32_t colour = d->unpaint ? 0 : d->colour;
    // With a face selection only the selected face under the cursor is
    // painted at the vertex.
    if (auto* sel = static_cast<FaceSelection*>(nodeFindChild(d->poly, kClassFaceSelection))) {
        Polyhedron* p = nullptr;
        int32_t face = -1;
        // The vertex pick names no face, so a face pick at the same point finds it. It must land
        // on the same polyhedron, since the selection flags and the vertex number belong to that
        // one.
        if (!paintPickFace(d->object, d->x, d->y, d->keys, &p, &face) || p != d->poly) return;
        // faceFlags has one entry per face up to faceCount; a face beyond it, or a selection
        // without flags, counts as unselected and stays unpainted.
        if (face >= sel->faceCount || !sel->faceFlags || !sel->faceFlags[face]) return;
        paintVertexOnFace(p, face, vertex, colour);
        return;
    }
    (void)polyhPaintVertex(d->poly, vertex, &colour, 1);
}

int32_t paintVertexDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<VertexToolData*>(context);
    d->x += dx;
    d->y += dy;
    d->keys = keys;
    paintVertexAt(d);
    return 0;
}

// Works on the current object alone: unlike the face tool, a press beside it does not select
// another object.
int32_t paintVertexToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<VertexToolData*>(mtoolData(tool));
    d->object = selGetCurrobj();
    if (!d->object) return 0;
    // Whether to paint or unpaint was decided by the last hover event; the keys of the press
    // itself are not consulted for it.
    d->colour = d->unpaint ? 0 : editorColour();
    d->lastVertex = -1;
    d->poly = nullptr;
    d->x = x, d->y = y, d->keys = flags;
    paintVertexAt(d);
    (void)mouseTrackDrag(x, y, flags, paintVertexDragStep, d, 0);
    d->object = nullptr;
    return 0;
}

int32_t paintVertexToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t arg) {
    auto* d = static_cast<VertexToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            toolBit(kBitPaintVertex, true);
            cursorSetNamed(kCursorVertex);
            openPanels();
            statusSetHelp(kHelpPaintVertex);
            break;
        case kToolDeactivate:
            toolBit(kBitPaintVertex, false);
            cursorSetNamed(kCursorArrow);
            closePanels();
            statusSetHelpText("");
            matEditedClear();
            break;
        case kToolNoCurrent:
            matEditedClear();
            break;
        case kToolHover: {
            // A hover carries the key state in its argument. Shift or Ctrl, or both, switches to
            // unpainting until a hover arrives without them.
            const uint16_t want = (uint32_t(arg) & (kKeyShift | kKeyCtrl)) ? 1 : 0;
            if (want != d->unpaint) {
                d->unpaint = want;
                cursorSetNamed(want ? kCursorUnpaint : kCursorVertex);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

// --- paint over ---------------------------------------------------------

struct OverToolData {
    void* object;
    Polyhedron* poly;
    int32_t face;
    uint16_t inspectMode;
};

// Acts once per press, with no drag: the picked material is the pattern to search for, and the
// editor's material supplies the new fields.
int32_t paintReplaceToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<OverToolData*>(mtoolData(tool));
    Polyhedron* p = nullptr;
    int32_t face = -1;
    if (!pickWithSelect(x, y, flags, &p, &face)) return 0;
    void* object = selGetCurrobj();
    // The pick above succeeded, so there is a current object. For a metaball group the replacement
    // runs on its first mesh child instead of the group.
    if (nodeGetClassId(object) == kClassMetaballGroup) object = polyhedronChild(object);
    MaterialNode* picked = faceMaterial(p, face);
    if (!object || !picked) return 0;
    if ((flags & (kKeyShift | kKeyCtrl)) || d->inspectMode) {
        toEditor(picked);
        return 0;
    }
    // Marks the picked node as edited without loading it, unlike toEditor; the editor must keep
    // its own values because the replacement is built from them below.
    matEditedSet(picked);
    // The replacement overwrites the fields of every material equal to old, the picked one
    // included. Comparing against the picked node itself would lose the pattern once that node was
    // changed, so a clone holds it.
    MaterialNode* old = matClone(picked);
    MaterialNode* fresh = matNewFromEditor();
    if (old && fresh) (void)paintReplaceTree(object, fresh, old);
    matDelete(old);
    matDelete(fresh);
    // Materials on many faces may have changed, so the whole view is drawn rather than one face.
    if (View* v = viewMain()) viewsRenderArea(v, nullptr);
    return 0;
}

int32_t paintReplaceToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t arg) {
    auto* d = static_cast<OverToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            toolBit(kBitPaintOver, true);
            cursorSetNamed(kCursorReplace);
            d->inspectMode = 0;
            openPanels();
            break;
        case kToolDeactivate:
            toolBit(kBitPaintOver, false);
            cursorSetNamed(kCursorArrow);
            closePanels();
            matEditedClear();
            break;
        case kToolNoCurrent:
            matEditedClear();
            break;
        case kToolCurrentChanged:
            // A metaball group is left alone here, unlike in the face tool, because the press
            // handler works on its mesh child.
            if (void* cur = selGetCurrobj(); cur && plastiFindObject(cur)) (void)plastiRemove(cur);
            break;
        case kToolHover: {
            const uint16_t want = (uint32_t(arg) & (kKeyShift | kKeyCtrl)) ? 1 : 0;
            if (want != d->inspectMode) {
                d->inspectMode = want;
                cursorSetNamed(want ? kCursorInspect : kCursorReplace);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

// Hover events carry keys in their argument and go to paintFaceHover; all other messages go on to
// paintFaceToolEvent.
int32_t paintFaceToolEventAll(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                              intptr_t arg) {
    if (message == kToolHover) return paintFaceHover(tool, uint32_t(arg));
    return paintFaceToolEvent(tool, message, x, y, arg);
}

// No data block is requested, and neither inspect handler uses its tool pointer.
const ModelingToolDesc kInspectTool = {kToolInspect, inspectMouse, inspectEvent, 0};
// The size must belong to the struct to which this tool's handlers cast mtoolData; the same holds
// for the two descriptors below.
const ModelingToolDesc kFaceTool = {kToolPaintFace, paintFaceToolMouse, paintFaceToolEventAll,
                                    sizeof(FaceToolData)};
const ModelingToolDesc kVertexTool = {kToolPaintVertex, paintVertexToolMouse, paintVertexToolEvent,
                                      sizeof(VertexToolData)};
const ModelingToolDesc kOverTool = {kToolPaintOver, paintReplaceToolMouse, paintReplaceToolEvent,
                                    sizeof(OverToolData)};
}  // namespace

// The argument is ignored, so passing 0 activates the tool as well, and 1 is returned whatever the
// activation reports. The three functions below do the same.
int32_t paintSelectInspectTool(int32_t) {
    (void)mtoolActivate(&kInspectTool);
    return 1;
}
int32_t paintSelectFaceTool(int32_t) {
    (void)mtoolActivate(&kFaceTool);
    return 1;
}
int32_t paintSelectVertexTool(int32_t) {
    (void)mtoolActivate(&kVertexTool);
    return 1;
}
int32_t paintSelectReplaceTool(int32_t) {
    (void)mtoolActivate(&kOverTool);
    return 1;
}
