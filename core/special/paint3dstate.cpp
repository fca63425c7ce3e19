// Painting as a state of the program: one polyhedron held for the paint
// tool or the bump tool, started with the checks that refuse unsuitable
// objects, suspended round navigation and ended; see paint3d.h. Holds:
// an object is held exactly while painting is active or suspended.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/material/mateditor.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/special/plasti.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kPaintToolId = 0x92, kBumpToolId = 0x93;
// Bits of kStatePaint3d; they tell which of the two tools is meant, since both tools share their
// callbacks.
constexpr uint16_t kSelectorPaint = 2, kSelectorBump = 4;
constexpr char kTitle[] = "3D Paint";

// active stays 1 while a session is suspended, so a new activation resumes it. toolAtActivation is
// the selector a deactivation must still match to count. rearm is set by such a deactivation,
// cleared by paint3dSetMode, and required by paint3dEndSession.
struct PaintSession {
    Polyhedron* object = nullptr;
    uint32_t active = 0;
    uint16_t toolAtActivation = 0;
    uint16_t rearm = 0;
    uint32_t rendering = 0;
} gSession;

int32_t toolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    return paint3dToolEvent(tool, message);
}
const ModelingToolDesc kPaintTool = {kPaintToolId, paint3dMouse, toolEvent, 0};
const ModelingToolDesc kBumpTool = {kBumpToolId, paint3dMouse, toolEvent, 0};

struct PanelBit {
    int16_t state;
    uint16_t bit;
};
constexpr PanelBit kColourPicker{kStateGroups, 0x10}, kMatEditor{kStateGroups, 0x20},
    kMatMap{kStateGroups, 0x400}, kShaderAttrs{kStateGroups2, 2}, kPaintPanel{kStateGroups2, 0x20},
    kPaintType{kStateGroups2, 0x40}, kBumpType{kStateGroups2, 0x80}, kPaintType2{kStateGroups2, 0x400};

// Writes the state only if the bit really changes, and keeps the other panels of the same word:
// closing 0x10 in 0x30 writes 0x20.
void panel(PanelBit p, bool open) {
    const uint16_t v = svGet(p.state);
    if (((v & p.bit) != 0) == open) return;
    stateSet(uint16_t(p.state), open ? uint16_t(v | p.bit) : uint16_t(v & ~p.bit));
}

void closePanels() {
    for (PanelBit p : {kColourPicker, kMatEditor, kPaintPanel, kPaintType, kMatMap, kShaderAttrs, kBumpType,
                       kPaintType2})
        panel(p, false);
}

void clearToolBit() {
    (void)svSet(kStatePaint3d, uint16_t(svGet(kStatePaint3d) & ~(kSelectorPaint | kSelectorBump)));
}

// A missing or empty name is no tile, so a map in use without a file name makes paint3dRefusal
// turn the object down.
bool isTileFile(AtomHandle h) {
    const char* s = atomGetString(h);
    return s && *s && paint3dIsTile(s);
}

void selectUp(void* object) {
    selSetCurrobj(object, 0, 0);
    (void)selUp(1);
}

// Undoes what paint3dBeginSession set up. The tool bit is enabled again only for an object that
// has no paint yet; a painted one keeps it off, in line with paint3dDisableMrecTool.
void freeAdjacency(Polyhedron* p) {
    PaintAttribute* a = paint3dFindAttr(p);
    if (!a) return;
    if (a->paintInit == 0) svEnable(kStateTool, 4);
    if (auto* adj = static_cast<AdjacencyRecord*>(nodeFindChild(a, kClassAdjacency))) {
        cursorBeginWait();
        topoFree(adj);
        cursorEndWait();
    }
}

void redrawAll() {
    viewsRedrawScene();
}

// Drops the held object after the undo work and the adjacency data.
void letGo() {
    // Both calls need the object, so they come before the pointer is cleared. Without an object
    // the rest only clears again, which is why paint3dEndSession can call this twice.
    if (gSession.object) {
        paint3dCloseWork(gSession.object);
        freeAdjacency(gSession.object);
    }
    paint3dSetStrokeTarget(nullptr, nullptr);
    gSession.object = nullptr;
    gSession.active = 0;
}
}  // namespace

// Whether every corner lies within 1e-5 of the plane through corner 0
// whose normal the face's three normal corners give.
bool paint3dFacePlanar(const Polyhedron* p, const PolyFace* f) {
    if (f->count < 3) return true;
    // Vertices are taken untransformed, so the tolerance is in object units and does not follow
    // the object's scale.
    const float* v = p->vertices;
    const float* a = v + 3 * f->corners[f->normalCorners[0]].vertex;
    const float* b = v + 3 * f->corners[f->normalCorners[1]].vertex;
    const float* c = v + 3 * f->corners[f->normalCorners[2]].vertex;
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // With a zero normal the division is skipped, every height is 0 and the face counts as planar.
    if (len > 0)
        for (float& x : n) x /= len;
    auto height = [&](uint32_t vertex) {
        const float* q = v + 3 * vertex;
        return n[0] * q[0] + n[1] * q[1] + n[2] * q[2];
    };
    const float base = height(f->corners[0].vertex);
    for (int16_t k = 1; k < f->count; ++k)
        if (std::fabs(height(f->corners[k].vertex) - base) > 1e-5f) return false;
    return true;
}

namespace {
// Kept as it is while painting: a planar triangle or quad without holes.
bool keepWhole(const Polyhedron* p, const PolyFace* f) {
    // One triangle means a triangle and two mean a quad; from three on the face is split.
    return f->holeCount == 0 && faceTriangleCount(f) < 3 && paint3dFacePlanar(p, f);
}

bool everyFacePlanar(const Polyhedron* p) {
    for (int32_t i = 0; i < p->faceCount; ++i)
        if (!paint3dFacePlanar(p, p->faces[i])) return false;
    return true;
}
}  // namespace

// Splits each face that keepWhole rejects into triangles, which inherit its flags, material and
// corner data. Face indices change, so this has to run before adjacency is built from the object.
void paint3dNormaliseFaces(Polyhedron* p) {
    (void)polyhDropFaceSelTree(p);
    if (meshRebuildFacesTree(p) < 0) return;
    int64_t total = 0;
    int32_t most = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const int32_t t = faceTriangleCount(p->faces[i]);
        total += t;
        most = std::max(most, t);
    }
    // As many triangles as faces: there is nothing to split.
    if (total == p->faceCount) return;
    // Upper limit for the new list. A planar quad and a pentagon give a total of 5 triangles, but
    // room is 1 + 3 = 4 because the quad stays whole.
    int64_t room = 0;
    for (int32_t i = 0; i < p->faceCount; ++i)
        room += keepWhole(p, p->faces[i]) ? 1 : faceTriangleCount(p->faces[i]);
    if (room > INT32_MAX / 2) return;
    auto** faces = static_cast<PolyFace**>(memCalloc(size_t(room ? room : 1) * sizeof(PolyFace*)));
    auto* tris = static_cast<int32_t*>(memAlloc(size_t(3 * most + 3) * sizeof(int32_t)));
    std::vector<FaceCorner> corners;
    int32_t made = 0;
    bool failed = !faces || !tris;
    // The new list is built whole before an old face goes: without memory
    // the object keeps its faces.
    for (int32_t i = 0; !failed && i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (keepWhole(p, f)) {
            faces[made++] = f;
            continue;
        }
        // The triangle indices count through the outer corners first and then through each hole in
        // turn, so the copy has to be laid out in the same order.
        corners.assign(f->corners, f->corners + f->count);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            corners.insert(corners.end(), f->holes[h]->corners, f->holes[h]->corners + f->holes[h]->count);
        const int32_t got = faceTriangulate(f, p->vertices, tris, 3 * faceTriangleCount(f));
        for (int32_t j = 0; j < got && made < room; ++j) {
            PolyFace* tri = faceNewEmpty(3);
            if (!tri) {
                failed = true;
                break;
            }
            for (int c = 0; c < 3; ++c) tri->corners[c] = corners[size_t(tris[3 * j + c])];
            tri->flags = f->flags;
            tri->material = f->material;
            tri->normalCorners[0] = 0, tri->normalCorners[1] = 1, tri->normalCorners[2] = 2;
            faces[made++] = tri;
        }
    }
    memFree(tris);
    if (failed) {
        // The unfinished list mixes new triangles with faces the object still owns; only those not
        // found in p->faces may be freed.
        for (int32_t j = 0; faces && j < made; ++j)
            if (std::find(p->faces, p->faces + p->faceCount, faces[j]) == p->faces + p->faceCount)
                faceFree(&faces[j]);
        memFree(faces);
        return;
    }
    // The reverse case: old faces carried over into the new list must survive, the others are
    // released. The search is linear for each face, so the cost grows with the square of the face
    // count.
    for (int32_t i = 0; i < p->faceCount; ++i)
        if (std::find(faces, faces + made, p->faces[i]) == faces + made) faceFree(&p->faces[i]);
    memFree(p->faces);
    p->faces = faces;
    p->faceCount = made;
    // The stored adjacency describes the old faces, so it is marked stale before edges and
    // materials are rebuilt from the new list.
    p->head.flags &= ~kNodeAdjacencyValid;
    polyhBuildEdges(p);
    (void)polyhInitMaterialsTree(p);
}

// Returns the text for the first obstacle found, or null if the object can be painted. It changes
// nothing, so it can run before the undo push.
const char* paint3dRefusal(Polyhedron* p) {
    PaintAttribute* a = paint3dFindAttr(p);
    // A count below 1 means none was recorded. With 12 recorded and 14 faces now, the object is
    // refused.
    if (a && a->faceCount >= 1 && a->faceCount != p->faceCount)
        return "Object geometry changed , cannot be painted again";
    const bool painted = a && a->paintInit != 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        // On a painted object such faces are expected and their material is not looked at further;
        // on an unpainted one they are foreign textures.
        if (f->flags & kFaceTile) {
            if (!painted) return "Please remove textures from the object to use 3dpaint";
            continue;
        }
        const MaterialNode* m = paint3dFaceMaterial(p, f->material);
        if (!m) continue;
        if (m->procKind != 0) return "Please remove procedural textures from the object to use 3dpaint";
        if ((m->texFlags & kMapInUse) && !isTileFile(m->texFile))
            return "Please remove textures from the object to use 3dpaint";
        if ((m->bumpFlags & kMapInUse) && !isTileFile(m->bumpFile))
            return "Please remove bumps from the object to use 3dpaint";
    }
    if (nodeFindChild(p, kClassMaterialRect))
        return "Please remove material rectangles from the object to use 3dpaint";
    return nullptr;
}

// Accepts exactly 2 or 4; 0 or both bits together are ignored. The selector is stored before the
// tool is activated because paint3dToolEvent reads it there. A deactivation of the former tool
// that arrives after this point no longer matches toolAtActivation, so the session survives a
// change between painting and bumping.
void paint3dSetMode(uint16_t tool) {
    if (tool != kSelectorPaint && tool != kSelectorBump) return;
    (void)svSet(kStatePaint3d, tool);
    gSession.rearm = 0;
    (void)mtoolActivate(tool == kSelectorPaint ? &kPaintTool : &kBumpTool);
}

namespace {
void modeCommand(uint16_t, uint16_t value, uint16_t) {
    paint3dSetMode(value);
}
void brushSizeCommand(uint16_t, uint16_t value, uint16_t) {
    (void)paint3dSetBrushSize(value);
}
}  // namespace

void paint3dRegisterStateHandlers() {
    (void)stateRegisterHandler(kStatePaint3d, kStatePaint3d, modeCommand);
    (void)stateRegisterHandler(kStatePaintBrushSize, kStatePaintBrushSize, brushSizeCommand);
}

// Reduces the selection to a plain polyhedron, checks it, prepares its faces and paint data, and
// holds it. Returns 0 when refused or cancelled. gSession.object is set near the end, so an early
// return holds nothing, though the selection, the faces and some states may have changed by then.
int32_t paint3dBeginSession() {
    void* cur = selGetCurrobj();
    // The selection is a member of a group, not the group itself. It is read again after the
    // command because the command may have moved it.
    if (void* g = cur ? mbFindGroup(cur) : nullptr; g && g != cur) {
        (void)mbCommand(16);
        cur = selGetCurrobj();
    }
    if (PlastiFormObject* pf = cur ? plastiFindObject(cur) : nullptr) {
        cur = pf;
        selSetCurrobj(cur, 0, 0);
    }
    // A group or a form has to become an ordinary mesh first; anything but success ends the start
    // without a message from here.
    if (cur && mbFindGroup(cur) == cur) {
        if (mbCommand(8) != 1) return 0;
        cur = selGetCurrobj();
    } else if (cur && plastiFindObject(cur) == cur) {
        cur = plastiRemove(cur);
        if (!cur) return 0;
    }
    if (nodeGetClassId(cur) != kClassPolyhedron) {
        (void)msgBoxInfoFmt(kTitle, "%s", "Please choose a simple object");
        return 0;
    }
    auto* p = static_cast<Polyhedron*>(cur);
    if (const char* why = paint3dRefusal(p)) {
        (void)msgBoxInfoFmt(kTitle, "%s", why);
        return 0;
    }
    (void)paint3dObjectUndoPush(p);
    PaintAttribute* a = paint3dFindAttr(p);
    // An object without paint can be split freely, since paint3dAppendUvBlock records the face
    // count only when it sets paintInit.
    if (!a || a->paintInit == 0 || p->faceCount == 0 || everyFacePlanar(p)) paint3dNormaliseFaces(p);
    (void)svSet(kStatePaintStarted, 2);
    stateSet(kStatePaintBrushKind, 1);
    (void)svSet(kStatePaintBrushShape, 16);
    (void)svSet(kStatePaintStrokeMode, 1);
    (void)svSet(kStatePaintConnect, 1);
    if (MaterialNode* m = matNewFromEditor()) {
        matEditedSet(m);
        matEditedClear();
        matDelete(m);
    }
    (void)viewsFlushTextures();
    if (!a) {
        if (paint3dAttrAttach(p) < 0) return 0;
        a = paint3dFindAttr(p);
        paint3dMakeBaseName(p, long(std::time(nullptr)), a->baseName);
    }
    auto* adj = static_cast<AdjacencyRecord*>(nodeFindChild(a, kClassAdjacency));
    // Adjacency that is still present with faces is reused. paint3dCollectFaceGroups walks it, and
    // its sourceIndex values must fit the face list as it now stands.
    if (!adj || !adj->faces) {
        cursorBeginWait();
        if (adj || topoAttach(a, &adj) >= 0) (void)topoBuild(adj, p, 0, 0);
        cursorEndWait();
    }
    paint3dUndoBegin(p);
    redrawAll();
    // The state is read as a signed 16-bit value; a size of 20 gives a radius of 0.05.
    a->brushRadius = float(int16_t(svGet(kStatePaintBrushSize))) * 0.0025f;
    gSession.object = p;
    paint3dSetStrokeTarget(p, viewMain());
    selectUp(p);
    (void)svDisable(kStateHierarchyNav, 0xFFFF);
    (void)svDisable(kStateTool, 4);
    if (View* v = viewMain()) {
        viewsRenderAreaScene(v, 0);
        const char* d = v->driver ? drvName(v->driver) : nullptr;
        if (d && std::strcmp(d, "D3D") == 0) (void)svSet(kStateD3dPaintFrame, uint16_t(svGet(kStateD3dPaintFrame) | 2));
    }
    return 1;
}

// Activation starts or resumes a session, deactivation ends or suspends it, and other messages are
// accepted without effect. Returns 0 only when a new session could not start.
int32_t paint3dToolEvent(ModelingTool*, int32_t message) {
    const uint16_t selector = svGet(kStatePaint3d);
    const bool bump = selector & kSelectorBump;
    if (message == kToolActivate) {
        // A suspended session is still active, so its object is taken up again without the checks
        // and preparations of a start.
        if (!gSession.active) {
            if (!paint3dBeginSession()) {
                clearToolBit();
                stateSet(kStateNavTools, 1);
                stateSet(kStateObjectModes, 8);
                return 0;
            }
            gSession.active = 1;
            gSession.toolAtActivation = selector;
            stateSet(kStatePaint3dSession, 2);
        } else if (selector != gSession.toolAtActivation) {
            gSession.toolAtActivation = selector;
        }
        cursorSetNamed(1);
        panel(kColourPicker, true);
        panel(kMatEditor, true);
        // The other tool's type panel is closed before this tool's own is opened, so a change of
        // tool swaps the two.
        panel(bump ? kPaintType : kBumpType, false);
        panel(bump ? kBumpType : kPaintType, true);
        panel(kMatMap, true);
        panel(kShaderAttrs, true);
        (void)svSet(kStateTextureFlags, 0);
        (void)svSet(kStateBumpFlags, 0);
        paint3dDropStrokeUndo(gSession.object);
        stateSet(kStatePaint3dPhase, 1);
        // Makes ending the default: unless bit 1 is cleared in the meantime, the next deactivation
        // lets the object go.
        stateSet(kStatePaint3dFinish, 1);
        stateSet(kStatePaint3dSession, 2);
        gSession.toolAtActivation = selector;
        return 1;
    }
    if (message == kToolDeactivate) {
        // The selector has already moved to the other tool, so this is a change of tool: object,
        // panels and session stay as they are.
        if (selector != gSession.toolAtActivation) return 1;
        gSession.rearm = 1;
        cursorSetNamed(0);
        stateSet(kStateCoords, 2);
        if (svGet(kStatePaint3dFinish) & 1) {
            (void)svSet(kStatePaint3dSession, 1);
            letGo();
            paint3dUpdateSelectControls();
            closePanels();
            clearToolBit();
        } else {
            // Suspended: the object, its adjacency and the active mark all stay, and phase 2
            // stands until an activation or paint3dRefreshView sets it to 1.
            stateSet(kStatePaint3dPhase, 2);
        }
        return 1;
    }
    return 1;
}

void paint3dEndSession() {
    // Does nothing until a deactivation has been accepted since the last paint3dSetMode.
    if (gSession.rearm != 1) return;
    clearToolBit();
    (void)svSet(kStatePaint3dSession, 1);
    // The local copy is needed because letGo clears gSession.object before the selection is moved.
    if (Polyhedron* p = gSession.object) {
        letGo();
        selectUp(p);
    }
    letGo();
    paint3dUpdateSelectControls();
    redrawAll();
    stateSet(kStateCoords, 2);
    closePanels();
}

void paint3dReleaseObject() {
    Polyhedron* p = gSession.object;
    // Lets go only while the held object is also the current one; another selection leaves the
    // session alone.
    if (!p || selGetCurrobj() != p) return;
    selectUp(p);
    letGo();
    redrawAll();
}

void paint3dAbortSession() {
    // State 2 marks a started session. Panels and tool bits are left as they are, unlike in
    // paint3dEndSession.
    if (svGet(kStatePaint3dSession) != 2) return;
    if (Polyhedron* p = gSession.object) selectUp(p);
    letGo();
}

void paint3dRefreshView() {
    if (!gSession.object) return;
    redrawAll();
    viewsRedrawCurrent();
    if (View* v = viewMain()) viewsRenderAreaScene(v, 0);
    stateSet(kStatePaint3dPhase, 1);
    // Puts back the selector of the last activation, so the same tool is named again after
    // navigation.
    stateSet(kStatePaint3d, gSession.toolAtActivation);
}

void paint3dLockSelectControls() {
    if (svGet(kStatePaint3dSession) == 2) (void)svDisable(kStateHierarchyNav, 0xFFFF);
}

void paint3dDisableMrecTool(void* object) {
    PaintAttribute* a = paint3dFindAttr(object);
    if (a && a->paintInit == 1) (void)svDisable(kStateTool, 4);
}

void paint3dUpdateSelectControls() {
    // Enables everything first, which lifts the full lock set by paint3dBeginSession, then takes
    // away the directions that cannot be followed: bit 1 for up, bit 2 for down.
    svEnable(kStateHierarchyNav, 0xFFFF);
    void* cur = selGetCurrobj();
    if (cur && plastiFindObject(cur)) {
        (void)svDisable(kStateHierarchyNav, 1 | 2);
        return;
    }
    if (!selUp(0)) (void)svDisable(kStateHierarchyNav, 1);
    if (!selDown(0)) (void)svDisable(kStateHierarchyNav, 2);
}

void paint3dSetRendering() {
    // A plain mark and not a counter: one clear ends it however often it was set.
    gSession.rendering = 1;
}
void paint3dClearRendering() {
    gSession.rendering = 0;
}
uint32_t paint3dIsRendering() {
    return gSession.rendering;
}

// Null while nothing is held. The pointer is good only until the session lets go, so callers
// should ask again and not keep it.
Polyhedron* paint3dHeldObject() {
    return gSession.object;
}
