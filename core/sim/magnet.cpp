// The magnetic tool: switching it on and off, its panel, the face picks
// and the placement of the moving object against the anchor.
#include "core/sim/magnet.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/topo.h"
#include "core/scene/xformtree.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/ui/stateset.h"
#include "core/ui/tutorial.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

MagnetState magnetState = {};

namespace {

constexpr const char* kTitle = "MAGNETIC TOOL";
constexpr uint16_t kToolOn = 0x40;

// One step of the tool's undo stack. The matrices and edge vectors are copies, but the face and
// edge pointers lead into the adjacency records, so a snapshot is of use only while those records
// live. The work matrices carry no scale or shear; the world matrices are the polyhedra's full
// ones.
struct MagnetSnapshot {
    uint8_t contactKind;
    AdjFace* face[2];
    AdjEdge* edge;
    float edgeAxis[3], edgePivot[3], edgeNormal1[3], edgeNormal2[3], edgeY[3], edgeZ[3], edgeMid[3];
    int32_t edgeOther;
    float rollSign;
    Mx34 work[2];
    Mx34 world[2];
    uint16_t motion;  // state 587
};

std::vector<MagnetSnapshot> snapshots;
bool toolOn = false;
NavModeSettings savedNav{};
// The tool a motion chosen after an eye navigation button returns to.
const ModelingToolDesc* returnTool = nullptr;
// The polyhedron that holds the face highlight, until the tool ends.
void* highlighted = nullptr;

// Index 0 is the moving object and 1 the anchor, throughout the tool. The answer is null until
// that face has been picked.
Polyhedron* recordPoly(int i) {
    AdjFace* f = magnetState.face[i];
    return f ? f->poly : nullptr;
}

// The polyhedron's matrix with scale and shear split off. The adjacency positions already contain
// those two, as magnetRefreshShape shows, so using the full matrix with them would apply the scale
// twice.
void workingMatrix(Polyhedron* p, Mx34* out) {
    float scale[6];
    mxUnMatrix3f(&p->head.xform, out, scale);
}

// Climbs to the highest ancestor below the scene node. Two nodes with the same root move as one
// object, which is how the picks tell the moving object from the anchor.
void* rootOf(void* node) {
    void* r = node;
    while (r && static_cast<NodeHeader*>(r)->parent) {
        void* up = static_cast<NodeHeader*>(r)->parent;
        if (nodeGetClassId(up) == kClassScene) break;
        r = up;
    }
    return r;
}

// Ends the tool, which clears the faces, records and snapshots, so a caller must return without
// using them.
void fail(const char* text) {
    (void)msgBoxInfoFmt(kTitle, "%s", text);
    magnetEnd();
}

// The unit normal of a polyhedron face from its three normal corners,
// (P0 - P1) x (P2 - P1), through the polyhedron's matrix.
bool polyFaceNormal(const Polyhedron* p, const PolyFace* f, float* out) {
    if (f->count < 3) return false;
    float q[3][3];
    for (int k = 0; k < 3; ++k)
        mxTransformPoint3f(p->vertices + 3 * f->corners[f->normalCorners[k]].vertex, q[k],
                           &p->head.xform);
    float a[3], b[3];
    mxSubVecInto3f(q[0], q[1], a);
    mxSubVecInto3f(q[2], q[1], b);
    mxXProdVec3f(a, b, out);
    const double len = std::sqrt(double(out[0]) * out[0] + double(out[1]) * out[1] +
                                 double(out[2]) * out[2]);
    // Corners on one line span no area and give no direction, so the face is reported as having no
    // normal.
    if (len == 0) return false;
    for (int k = 0; k < 3; ++k) out[k] = float(out[k] / len);
    return true;
}

// Matches on the index in the polyhedron's own face array, not on the place in the list. Null
// means that the record has no face for that index.
AdjFace* findFace(AdjacencyRecord* r, int32_t index) {
    for (AdjRef* ref = r->faces; ref; ref = ref->next) {
        auto* f = static_cast<AdjFace*>(ref->item);
        if (f->sourceIndex == index) return f;
    }
    return nullptr;
}

struct AutoPick {
    float wanted[3];
    // Starting at zero leaves out faces at 90 degrees or more from the wanted direction. With the
    // strict comparison in autoPickWalk, the first of several equal faces wins.
    float best = 0;
    Polyhedron* poly = nullptr;
    int32_t face = -1;
};

void autoPickWalk(void* node, AutoPick* a) {
    if (polyhIsMesh(node)) {
        auto* p = static_cast<Polyhedron*>(node);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            float n[3];
            if (!polyFaceNormal(p, p->faces[i], n)) continue;
            const float d = mxDProdVec3f(n, a->wanted);
            if (d > a->best) {
                a->best = d;
                a->poly = p;
                a->face = i;
            }
        }
    }
    auto* h = static_cast<NodeHeader*>(node);
    // The node whose succ is null ends the list and is not a child, so the loop stops before it.
    for (ListNode* c = h->children.head; c && c->succ; c = c->succ) {
        if (nodeIsAttribute(c)) continue;
        autoPickWalk(c, a);
    }
}

// Called for the undo store operation, before the object moves. It has to copy the same fields
// that restoreSnapshot puts back, so a field added to one belongs in the other too.
void takeSnapshot() {
    MagnetSnapshot s{};
    const MagnetState& m = magnetState;
    s.contactKind = m.contactKind;
    s.face[0] = m.face[0];
    s.face[1] = m.face[1];
    s.edge = m.edge;
    std::memcpy(s.edgeAxis, m.edgeAxis, sizeof s.edgeAxis);
    std::memcpy(s.edgePivot, m.edgePivot, sizeof s.edgePivot);
    std::memcpy(s.edgeNormal1, m.edgeNormal1, sizeof s.edgeNormal1);
    std::memcpy(s.edgeNormal2, m.edgeNormal2, sizeof s.edgeNormal2);
    std::memcpy(s.edgeMid, m.edgeMid, sizeof s.edgeMid);
    std::memcpy(s.edgeY, m.edgeY, sizeof s.edgeY);
    std::memcpy(s.edgeZ, m.edgeZ, sizeof s.edgeZ);
    s.edgeOther = m.edgeOther;
    s.rollSign = m.rollSign;
    for (int i = 0; i < 2; ++i) {
        s.work[i] = m.work[i];
        Polyhedron* p = recordPoly(i);
        s.world[i] = p ? p->head.xform : kMxIdentity;
    }
    // Kept so that the undo handler can tell which motion the step belonged to; the state itself
    // is not set back.
    s.motion = svGet(587);
    snapshots.push_back(s);
}

// Puts back the tool's own data only. The polyhedron's matrix is left to magnetUndoHandler, which
// has to move the object's whole tree.
void restoreSnapshot(const MagnetSnapshot& s) {
    MagnetState& m = magnetState;
    m.contactKind = s.contactKind;
    m.face[0] = s.face[0];
    m.face[1] = s.face[1];
    m.edge = s.edge;
    std::memcpy(m.edgeAxis, s.edgeAxis, sizeof s.edgeAxis);
    std::memcpy(m.edgePivot, s.edgePivot, sizeof s.edgePivot);
    std::memcpy(m.edgeNormal1, s.edgeNormal1, sizeof s.edgeNormal1);
    std::memcpy(m.edgeNormal2, s.edgeNormal2, sizeof s.edgeNormal2);
    std::memcpy(m.edgeMid, s.edgeMid, sizeof s.edgeMid);
    std::memcpy(m.edgeY, s.edgeY, sizeof m.edgeY);
    std::memcpy(m.edgeZ, s.edgeZ, sizeof m.edgeZ);
    m.edgeOther = s.edgeOther;
    m.rollSign = s.rollSign;
    m.work[0] = s.work[0];
    m.work[1] = s.work[1];
}

void dropHighlight(void* object) {
    if (object) (void)polyhDropFaceSelTree(object);
    // Forgets the pointer once its highlight is gone, so that magnetEnd does not drop it a second
    // time.
    if (object == highlighted) highlighted = nullptr;
}

// The face highlight (a face selection of the polyhedron) on one face.
void moveHighlight(Polyhedron* p, int32_t face) {
    // An existing face selection is emptied and used again, so the polyhedron keeps a single one
    // with one face in it.
    auto* sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
    if (!sel && faceSelCreate(p, &sel) < 0) return;
    (void)faceSelSetAll(sel, 0);
    (void)faceSelAdd(sel, face);
    highlighted = p;
}

// A metaball or PlastiForm object under the cursor: offered for conversion.
// 1 when it was handled here (converted or refused), 0 when it is neither.
int32_t offerConversion(void* object) {
    MagnetState& m = magnetState;
    // Asked before the conversion, which may put another node in the object's place and leave the
    // old pointer useless for this test.
    const bool wasRoot = m.root && rootOf(object) == m.root;
    const char* refusal = nullptr;
    void* made = nullptr;
    if (void* group = mbFindGroup(object)) {
        if (object != group) (void)mbCommand(16);
        made = mbConvertToPolyhedron(object);
        refusal = "Cannot deal with Unconverted Metaball objects, leaving the tool";
    } else if (nodeGetClassId(object) == kClassPlastiForm) {
        made = plastiRemove(object);
        // Getting the same object back means that nothing was converted, so it takes the refusal
        // path.
        if (made == object) made = nullptr;
        refusal = "Cannot deal with Unconverted Plastiform objects, leaving the tool";
    } else {
        return 0;
    }
    if (made) {
        if (wasRoot) m.root = rootOf(made);
        return 1;
    }
    // Remembered so that pickHover does not ask again on each mouse move over this object. Passing
    // over another object forgets it. A refusal ends the tool only when the object belongs to the
    // moving root.
    m.refused = object;
    if (wasRoot) {
        (void)msgBoxInfoFmt("", "%s", refusal);
        magnetEnd();
    }
    return 1;
}

void pickHover(int32_t x, int32_t y, uint32_t keys) {
    MagnetState& m = magnetState;
    void* cur = selGetCurrobj();
    View* view = viewMain();
    if (!cur || !view) return;
    const int32_t point[2] = {x, y};
    void* object = viewPickTopObject(view, point, nullptr, nullptr);
    // Over empty space the current object is tried, so a face of it can still be found.
    if (!object) object = cur;
    if (object == m.refused) return;
    m.refused = nullptr;
    if (offerConversion(object)) return;
    if (!polyhIsMesh(object) && nodeGetClassId(object) != kClassGroup) return;
    // After the first pick the moving object's own tree no longer answers, since it cannot be its
    // own anchor.
    if (m.pickCount == 1 && rootOf(object) == m.root) return;
    int32_t face = -1;
    void* hit = nullptr;
    if (pickFace(object, view, x, y, keys, &face, &hit) < 0 || !polyhIsMesh(hit)) return;
    if (hit != m.lastObject) {
        dropHighlight(m.lastObject);
        viewsRedrawScene();
        m.lastObject = hit;
        // With no face remembered, the next comparison fails and the new object gets its highlight
        // even if the face index is the same.
        m.lastFace = -1;
    }
    // Moving within one face does no work: nothing is recorded, selected or redrawn.
    if (face == m.lastFace) return;
    (void)tutorialRecordMagnetPick(uint16_t(kToolHover), x, y, uint16_t(keys));
    // The hovered object becomes the current one, and that is where magnetPickClick looks for its
    // face.
    if (selGetCurrobj() != object) selSetCurrobj(object, 1, 0);
    moveHighlight(static_cast<Polyhedron*>(hit), face);
    m.lastFace = face;
    viewsRedrawCurrent();
}

// Leaves out the old value, because magnetPanelCommand reads the stored state itself before it
// writes the new one.
void panelStateSet(uint16_t index, uint16_t value, uint16_t) {
    magnetPanelCommand(index, value);
}

}  // namespace

const ModelingToolDesc magnetPickToolDesc = {148, magnetPickClick, magnetPickEvent, 0};
const ModelingToolDesc magnetMoveToolDesc = {154, magnetMoveDrag, magnetMoveEvent, 0};

void magnetRegisterStateHandlers() {
    (void)stateRegisterHandler(587, 587, panelStateSet);
    (void)stateRegisterHandler(618, 619, panelStateSet);
}

void magnetFaceCentroid(const AdjFace* face, const Mx34* m, float* out) {
    double s[3] = {0, 0, 0};
    int32_t n = 0;
    for (AdjRef* r = face->verts; r; r = r->next) {
        float w[3];
        mxTransformPoint3f(static_cast<AdjVertex*>(r->item)->pos, w, m);
        for (int k = 0; k < 3; ++k) s[k] += w[k];
        ++n;
    }
    // The mean of the corners, summed in double precision; a face without corners gives the origin
    // instead of dividing by zero.
    for (int k = 0; k < 3; ++k) out[k] = n ? float(s[k] / n) : 0.0f;
}

// The plane was computed from positions that already include scale and shear, so the matrix should
// be one from workingMatrix and not the polyhedron's own.
void magnetFaceNormal(const AdjFace* face, const Mx34* m, float* out) {
    mxRotateVec3f(face->plane, out, m);
    mxNormalize3f(out);
}

void magnetRefreshShape(AdjacencyRecord* record) {
    // The polyhedron is reached through the first face, so a record without faces cannot be
    // refreshed.
    if (!record->faces) return;
    Polyhedron* p = static_cast<AdjFace*>(record->faces->item)->poly;
    Mx34 rot;
    mxUnMatrix3f(&p->head.xform, &rot, record->shape);
    Mx34 scale = kMxIdentity, shear = kMxIdentity, M;
    scale.m[0] = record->shape[0];
    scale.m[5] = record->shape[1];
    scale.m[10] = record->shape[2];
    shear.m[1] = record->shape[3];
    shear.m[2] = record->shape[4];
    shear.m[6] = record->shape[5];
    // Only shear and scale go in. Rotation and position stay out, so turning or moving the object
    // does not make the record stale. The vertices come first because the planes and edges below
    // are computed from them.
    mxXProdMx3f(&shear, &scale, &M);
    // The vertex list holds the vertices in reverse index order.
    int32_t index = 0;
    for (AdjRef* r = record->vertices; r; r = r->next) ++index;
    for (AdjRef* r = record->vertices; r; r = r->next) {
        // The first pass counted the vertices, so this one can number them downwards: with eight,
        // the head of the list is index 7 and the last is 0.
        --index;
        if (uint32_t(index) < p->vertexCount)
            mxTransformPoint3f(p->vertices + 3 * index, static_cast<AdjVertex*>(r->item)->pos,
                               &M);
    }
    for (AdjRef* r = record->faces; r; r = r->next) {
        auto* f = static_cast<AdjFace*>(r->item);
        topoFaceCentroid(f, f->centroid);
        // The corners are listed in reverse, so the first three are the
        // last three of the list.
        std::vector<const float*> v;
        for (AdjRef* c = f->verts; c; c = c->next) v.push_back(static_cast<AdjVertex*>(c->item)->pos);
        if (v.size() < 3) continue;
        const float* p0 = v[v.size() - 1];
        const float* p1 = v[v.size() - 2];
        const float* p2 = v[v.size() - 3];
        float a[3], b[3];
        mxSubVecInto3f(p0, p1, a);
        mxSubVecInto3f(p2, p1, b);
        mxXProdVec3f(a, b, f->plane);
        mxNormalize3f(f->plane);
        // Completes the plane so that normal · point + d is zero on the face. For normal (0, 0, 1)
        // and a corner at height 2, d is -2.
        f->plane[3] = -mxDProdVec3f(f->plane, p0);
    }
    for (AdjRef* r = record->edges; r; r = r->next) {
        auto* e = static_cast<AdjEdge*>(r->item);
        mxSubVecInto3f(e->v2->pos, e->v1->pos, e->dir);
        e->length = float(std::sqrt(double(mxDProdVec3f(e->dir, e->dir))));
        // An edge of zero length keeps its zero direction, since dividing would fill it with NaN.
        if (e->length > 0) mxDivScalar3f(e->length, e->dir);
    }
}

AdjacencyRecord* magnetGetShapeData(Polyhedron* p) {
    AdjacencyRecord* r = nullptr;
    for (ListNode* c = p->head.children.head; c && c->succ; c = c->succ) {
        if (nodeGetClassId(c) == kClassAdjacency) {
            r = reinterpret_cast<AdjacencyRecord*>(c);
            break;
        }
    }
    if (r) {
        Mx34 rot;
        float now[6];
        mxUnMatrix3f(&p->head.xform, &rot, now);
        // The record is reused while the face count matches and scale and shear agree within 1e-5.
        // Otherwise it is rebuilt in place, and only a polyhedron without a record gets a new one
        // attached.
        bool same = r->faceCount == p->faceCount;
        for (int k = 0; same && k < 6; ++k) same = std::fabs(now[k] - r->shape[k]) <= 1e-5f;
        if (same) return r;
    } else if (topoAttach(p, &r) < 0 || !r) {
        (void)msgBoxInfoFmt(kTitle, "%s", "Couldn't create data structures for this object");
        return nullptr;
    }
    cursorBeginWait();
    const int32_t rc = topoBuild(r, p, 1, 1);
    cursorEndWait();
    if (rc < 0) {
        (void)msgBoxInfoFmt(kTitle, "%s", "Couldn't create data structures for this object");
        return nullptr;
    }
    // Stored only after a successful build, as the value that the next call compares with.
    r->faceCount = p->faceCount;
    return r;
}

Polyhedron* magnetCheckObject(void* object) {
    if (!object) {
        (void)msgBoxInfoFmt(kTitle, "%s", "An object needs to be selected");
        return nullptr;
    }
    if (polyhIsMesh(object)) return static_cast<Polyhedron*>(object);
    // A group stands for its first direct child that is a mesh; groups inside it are not searched.
    // The refusals show their own message, so a caller need not add one.
    if (nodeGetClassId(object) == kClassGroup) {
        auto* h = static_cast<NodeHeader*>(object);
        for (ListNode* c = h->children.head; c && c->succ; c = c->succ)
            if (polyhIsMesh(c)) return reinterpret_cast<Polyhedron*>(c);
    }
    (void)msgBoxInfoFmt(kTitle, "%s", "This type of object cannot be manipulated");
    return nullptr;
}

int32_t magnetAutoPickFace() {
    MagnetState& m = magnetState;
    AdjFace* anchor = m.face[1];
    if (!anchor || !anchor->source || !m.root) return 0;
    AutoPick a;
    if (!polyFaceNormal(anchor->poly, anchor->source, a.wanted)) return 0;
    // Touching faces look in opposite directions. An anchor normal of (0, 0, 1) makes the wanted
    // one (0, 0, -1), and a face pointing exactly that way scores 1.
    for (float& c : a.wanted) c = -c;
    autoPickWalk(m.root, &a);
    if (!a.poly) return 0;
    AdjacencyRecord* r = magnetGetShapeData(a.poly);
    if (!r) return 0;
    AdjFace* f = findFace(r, a.face);
    if (!f) {
        (void)msgBoxInfoFmt(kTitle, "%s", "Couldn't find a face for this object!!\n");
        return 0;
    }
    m.record[0] = r;
    m.face[0] = f;
    return 1;
}

int32_t magnetPickPolyFace(Polyhedron* p, int32_t faceIndex) {
    MagnetState& m = magnetState;
    if (m.pickCount >= 2) return 0;
    // Without a root yet, the first object picked becomes the moving one.
    if (!m.root) m.root = rootOf(p);
    if (m.pickCount == 1 && rootOf(p) == m.root) return 0;
    // A first pick on another object is taken as the anchor: the count jumps to 1, the face lands
    // in slot 1, and slot 0 stays empty for magnetAttach to fill through magnetAutoPickFace.
    if (rootOf(p) != m.root) m.pickCount = 1;
    AdjacencyRecord* r = magnetGetShapeData(p);
    if (!r) {
        magnetEnd();
        return -1;
    }
    AdjFace* f = findFace(r, faceIndex);
    if (!f) {
        fail("Couldn't find a face for this object!!\n");
        return -1;
    }
    m.record[m.pickCount] = r;
    m.face[m.pickCount] = f;
    if (++m.pickCount == 2) magnetAttach();
    // Attaching can fail and end the tool, so the answer depends on whether it is still on.
    return toolOn ? 0 : -1;
}

void magnetAttach() {
    MagnetState& m = magnetState;
    if (!m.face[0] && !magnetAutoPickFace()) {
        magnetEnd();
        return;
    }
    Polyhedron* moving = recordPoly(0);
    Polyhedron* anchor = recordPoly(1);
    void* root = rootOf(moving);
    // The undo entry is pushed before the first change, so the snapshot holds the position to go
    // back to.
    selSetCurrobj(root, 3, 0);
    (void)undoPush(moving, magnetUndoHandler, nullptr, 0);

    workingMatrix(moving, &m.work[0]);
    workingMatrix(anchor, &m.work[1]);
    float cm[3], ca[3], nm[3], na[3];
    magnetFaceCentroid(m.face[0], &m.work[0], cm);
    magnetFaceCentroid(m.face[1], &m.work[1], ca);
    magnetFaceNormal(m.face[0], &m.work[0], nm);
    magnetFaceNormal(m.face[1], &m.work[1], na);

    float axis[3];
    const float a = mxAngleBtwVecs3f(nm, na, axis);
    // Parallel normals have no usable cross product, so a perpendicular axis is made by hand from
    // a component that is not near zero. For (0, 0, 1) the last branch gives (1, 0, 0), whose dot
    // product with the normal is 0.
    if (std::fabs(a) < 1e-5f) {
        if (std::fabs(nm[0]) > 1e-5f) {
            axis[0] = -nm[1] / nm[0], axis[1] = 1, axis[2] = 0;
        } else if (std::fabs(nm[1]) > 1e-5f) {
            axis[0] = 1, axis[1] = -nm[0] / nm[1], axis[2] = 0;
        } else {
            axis[0] = 1, axis[1] = 0, axis[2] = -nm[0] / nm[2];
        }
    }
    mxNormalize3f(axis);
    TransformRecord step;
    xformInit(&step);
    // Turning by the angle less half a turn leaves the normals opposed: at 90 degrees apart it
    // turns -90, at 180 nothing. The pivot is the moving face's centroid, which therefore stays
    // put, so the translation after it can use the centroid measured before. A centroid at (1, 0,
    // 0) and an anchor at (4, 2, 0) give a move of (3, 2, 0).
    xformRotate(&step, cm, axis, a - float(M_PI));
    float move[3];
    mxSubVecInto3f(ca, cm, move);
    xformTranslate(&step, move, nullptr);
    // The root was made current above.
    (void)nodeApplyXformTree(root, &step, 3);
    magnetRecordKeys(root);

    viewsRedrawCurrent();

    m.contactKind = 0;
    // Only the moving object's matrix is read again, as the anchor has not moved.
    workingMatrix(moving, &m.work[0]);
    m.placed[0] = m.work[0];
    m.placed[1] = m.work[1];
    (void)mtoolActivate(&magnetMoveToolDesc);
    returnTool = &magnetMoveToolDesc;
    statusSetHelp(2034);
}

void magnetRecordKeys(void* object) {
    (void)animAutoKey(object, 3);
    (void)animAutoKey(object, 2);
    (void)animAutoKey(object, 4);
}

int32_t magnetUndoHandler(UndoRecord* record, int32_t op, void*) {
    if (op == kUndoQuery) return 2;
    if (op == kUndoStore) {
        takeSnapshot();
        return 0;
    }
    if (op != kUndoUndo || snapshots.empty()) return 0;
    // Copied out before the pop, because a reference into the vector would dangle afterwards.
    const MagnetSnapshot s = snapshots.back();
    snapshots.pop_back();
    restoreSnapshot(s);
    magnetClearCaches();
    if (auto* p = recordPoly(0)) {
        Mx34 inv, back;
        if (mxInvertMx3f(&p->head.xform, &inv) == 0) {
            // Combines the inverse of the present matrix with the stored one, giving the step from
            // here back to there. Applying it to the tree carries the rest of the object along. A
            // matrix that cannot be inverted skips the move.
            mxCompose3f(&inv, &s.world[0], &back);
            TransformRecord step;
            xformInit(&step);
            xformSetMatrix(&step, &back);
            void* cur = selGetCurrobj();
            (void)nodeApplyXformTree(cur ? cur : rootOf(p), &step, 3);
            viewsRedrawCurrent();
        }
    }
    (void)record;
    // An empty stack means that the attachment itself was undone, so there is no contact left to
    // work on and the tool ends.
    if (snapshots.empty()) {
        magnetEnd();
        return 0;
    }
    // Has to follow the move above, since magnetRefreshShape reads scale and shear from the
    // polyhedron's restored matrix.
    if (s.motion == 4 && magnetState.record[0]) magnetRefreshShape(magnetState.record[0]);
    return 0;
}

void magnetStart() {
    toolOn = true;
    // Saved before the states below are changed; magnetEnd hands these settings back.
    navGetSettings(&savedNav);
    statusSetHelp(2032);
    (void)svSet(551, uint16_t(svGet(551) | kToolOn));
    (void)svSet(587, 1);
    (void)svSet(619, 2);
    (void)svSet(617, uint16_t(svGet(617) | 1));
    stateSet(313, 1);
    stateSet(312, 7);
    MagnetState& m = magnetState;
    m.pickCount = 0;
    // The reset comes before the pick tool is activated, because magnetPickEvent sets the root
    // from the current object on activation.
    m.root = nullptr;
    m.record[0] = m.record[1] = nullptr;
    m.face[0] = m.face[1] = nullptr;
    m.contactKind = 0;
    m.edge = nullptr;
    m.lastObject = nullptr;
    m.lastFace = -1;
    m.refused = nullptr;
    m.scaled = false;
    // A zero angle means none was chosen, so it gets 9 degrees with the matching cosine and sine.
    // An angle set earlier in the panel lasts from one start to the next.
    if (m.snapAngle == 0) {
        m.snapAngle = 0.15707964f;
        m.snapCos = 0.98768836f;
        m.snapSin = 0.15643446f;
    }
    magnetClearCaches();
    (void)mtoolActivate(&magnetPickToolDesc);
    returnTool = &magnetPickToolDesc;
    (void)svDisable(315, 0xFFFF);
    // First navigation settings for the two modes of state 619; magnetPanelCommand swaps these
    // pairs when the mode changes.
    m.roll313 = 2, m.roll312 = 7;
    m.slide313 = 1, m.slide312 = 7;
}

void magnetEnd() {
    const bool wasOn = toolOn;
    // Cleared at once, so a call that arrives while this one is at work finds the tool off and
    // skips the highlight and navigation steps. Calling it with the tool off is allowed.
    toolOn = false;
    snapshots.clear();
    // The undo entries go together with the snapshots, since an entry without its snapshot has
    // nothing to restore.
    undoDropHandler(magnetUndoHandler);
    MagnetState& m = magnetState;
    if (wasOn) {
        // The highlight goes from the current object and from the face it
        // was last moved to (the anchor's, once attached): a face selection
        // left behind would limit later face commands to that face.
        dropHighlight(selGetCurrobj());
        dropHighlight(highlighted);
        viewsRedrawScene();
    }
    highlighted = nullptr;
    (void)svSet(551, uint16_t(svGet(551) & ~kToolOn));
    cursorSetNamed(0);
    (void)svSet(617, uint16_t(svGet(617) & ~1));
    m.record[0] = m.record[1] = nullptr;
    m.face[0] = m.face[1] = nullptr;
    m.pickCount = 0;
    m.root = nullptr;
    magnetClearCaches();
    if (wasOn) {
        stateSet(36, 0x8000);
        navSetSettings(&savedNav);
    }
    (void)svSet(551, uint16_t(svGet(551) & ~kToolOn));
    svEnable(315, 0xFFFF);
}

// Lists the interface changes that the tool survives; the rest end it. For some states the new
// value decides as well.
void magnetOnUiChange(uint16_t index, uint16_t value) {
    bool stays = false;
    switch (index) {
    case 20: case 312: case 313: case 315: case 587: case 618: case 619:
        stays = true;
        break;
    case 10:
        stays = value & 1;
        break;
    case 70:
        stays = value == 1 || value == 2 || value == 4 || value == 16 || value == 32 ||
                value == 64 || value == 128;
        break;
    case 551:
        stays = value == 64;
        break;
    case 617:
        // One shared bit is enough to keep the tool running.
        stays = value & 0x26B;
        break;
    case 306:
        (void)svSet(587, uint16_t(svGet(587) & ~7));
        magnetState.suspended313 = svGet(313);
        // The tool group's switch (cmdToolGroup) runs as the command of 306.
        return;
    default:
        stays = (index >= 36 && index <= 40) || (index >= 437 && index <= 442) ||
                (index >= 449 && index <= 451) || (index >= 467 && index <= 470);
    }
    if (!stays) magnetEnd();
}

void magnetPanelCommand(uint16_t index, uint16_t value) {
    MagnetState& m = magnetState;
    if (index == 551) {
        if (value == 1)
            magnetStart();
        else
            magnetEnd();
        return;
    }
    // Until both faces are picked there is no contact to change, so the command is dropped and the
    // state keeps its value.
    if (m.pickCount < 2) return;
    if (m.scaled) {
        // The shape data is brought up to date only when a command needs it. The edge midpoint
        // comes after it, so that it works from fresh positions.
        if (m.record[0]) magnetRefreshShape(m.record[0]);
        if (m.contactKind == 2) magnetEdgeMidpoint();
        m.scaled = false;
        magnetClearCaches();
    }
    if ((index == 587 || index == 619) && m.contactKind != 0) magnetEdgeFrame();
    if (index == 619 && value == 8) {
        (void)msgBoxInfoFmt(kTitle, "%s", "Restricted slide not yet implemented - Sorry");
    }
    // Read before the write at the end, because the choices below depend on the state as it was.
    const uint16_t stored = svGet(index);
    if (index == 618) {
        // The panel gives whole degrees: 15 becomes about 0.262 radians. The cosine and sine have
        // to be renewed with the angle.
        m.snapAngle = float(value) * 0.017453292f;
        m.snapCos = std::cos(m.snapAngle);
        m.snapSin = std::sin(m.snapAngle);
    } else if (index == 619) {
        if (value & 6)
            value = uint16_t(stored ^ 6);
        else if (value & 1)
            value = uint16_t(stored ^ 1);
        if (stored == 2 && value == 4) {
            // The navigation settings in use are saved under the mode being left before the other
            // mode's are set, so each mode comes back as it was.
            m.slide313 = svGet(313), m.slide312 = svGet(312);
            stateSet(313, m.roll313);
            stateSet(312, m.roll312);
        } else if (stored == 4 && value == 2) {
            m.roll313 = svGet(313), m.roll312 = svGet(312);
            stateSet(313, m.slide313);
            stateSet(312, m.slide312);
        }
    } else if (index == 587 && !(stored & 7)) {
        stateSet(313, m.suspended313);
        (void)mtoolActivate(returnTool ? returnTool : &magnetMoveToolDesc);
    }
    (void)svSet(int16_t(index), value);
}

int32_t magnetPickEvent(ModelingTool*, int32_t message, int32_t x, int32_t y, intptr_t argument) {
    MagnetState& m = magnetState;
    if (message == kToolHover) {
        pickHover(x, y, uint32_t(argument));
    } else if (message == kToolActivate) {
        if (void* cur = selGetCurrobj()) {
            statusSetHelp(2032);
            cursorSetNamed(8);
            m.root = rootOf(cur);
        }
    } else if (message == kToolDeactivate) {
        m.lastObject = nullptr;
        m.lastFace = -1;
        cursorSetNamed(0);
        statusSetHelpText("");
        // The root belongs to the pick phase only; the next activation finds it again from the
        // current object.
        m.root = nullptr;
    }
    return 0;
}

int32_t magnetPickClick(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    MagnetState& m = magnetState;
    void* cur = selGetCurrobj();
    View* view = viewMain();
    if (m.pickCount >= 2 || !cur || !view) return 0;
    int32_t face = -1;
    // Starts at the far distance, so that a hit anywhere nearer counts.
    float best = kPickFarDistance;
    void* hit = nullptr;
    (void)pickFaceTree(cur, view, x, y, flags, &face, &best, &hit);
    if (face < 0) return 0;
    Polyhedron* p = magnetCheckObject(hit);
    if (!p) {
        // magnetCheckObject has already told the user why, so the tool just ends.
        magnetEnd();
        return 0;
    }
    (void)magnetPickPolyFace(p, face);
    return 0;
}

// Sends a recorded hover through the same handler as a live one. The null tool does no harm, since
// magnetPickEvent does not use that argument.
int32_t magnetReplayPick(uint16_t message, int32_t x, int32_t y, uint16_t argument) {
    (void)magnetPickEvent(nullptr, message, x, y, argument);
    return 1;
}
