// Object commands: the mirror and its undo, face flips, the orientation
// repair and the tree listing.
#include "core/model/objcmd.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/list.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/anim/anim.h"
#include "core/model/deform/lattice.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/axes.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/xformtree.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/sim/skeleton.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {

constexpr uint16_t kMbConvert = 8;

// ---- mirror ----------------------------------------------------------------

int32_t mirrorVisit(void* node, void* arg) {
    const Mx34* m = &static_cast<const TransformRecord*>(arg)->s;
    const uint16_t cls = nodeGetClassId(node);
    // A joint is handled wholly by the skeleton code; the axes and base pose steps below are not
    // run for it.
    if (cls == kClassJoint) return ikJointTransform(node, m), 0;
    // The first three floats are the axes position and take the full transform. The orientation
    // from axes + 3 on is a set of directions, so it is rotated without the translation.
    if (auto* axes = static_cast<float*>(nodeGetAspect(node, kAspectAxes))) {
        mxRotateAxes3f(m, axes + 3, axes + 3);
        mxTransformPoint3f(axes, axes, m);
    }
    // The animation's base pose is mirrored with the node.
    if (float* o = animGetOrientationBase(node)) mxRotateAxes3f(m, o, o);
    if (float* p = animGetPositionBase(node)) mxTransformPoint3f(p, p, m);
    if (cls == kClassLattice) return deformLatticeTransform(static_cast<Lattice*>(node), m), 0;
    if (cls != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    Mx34* t = &p->head.xform;
    // A polyhedron in a metaball group takes the mirror in its matrix and keeps its vertices; the
    // other polyhedra below do the opposite.
    if (mbFindGroup(node)) {
        mxComposeInPlace3f(t, m);
        return 0;
    }
    // The mirror in object coordinates: T^-1 M T.
    Mx34 inv, step;
    (void)mxInvertMx3f(t, &inv);
    // The matrix T stays as it is and the vertices take the mirror. Say T adds 5 to y and M takes
    // y to 4 - y: a vertex at y = 1 is at 6 in the world, is mirrored to -2, and is stored as -7,
    // which T brings back to -2.
    mxCompose3f(t, m, &step);
    mxComposeInPlace3f(&step, &inv);
    for (uint32_t i = 0; i < p->vertexCount; ++i)
        mxTransformPoint3f(p->vertices + 3 * i, p->vertices + 3 * i, &step);
    // The vertices have moved, so the cached bounding box no longer holds.
    p->head.flags &= ~kNodeBoxValid;
    // The vertex store holds a second set of positions in the same object coordinates. It takes
    // the same step, or the two sets would disagree after the mirror.
    if (auto* store = static_cast<DeformVertexStore*>(nodeFindChild(node, kClassVertexStore)))
        for (uint32_t i = 0; i < store->vertexCount; ++i)
            mxTransformPoint3f(store->vertices + 3 * i, store->vertices + 3 * i, &step);
    return 0;
}

// ---- orientation -------------------------------------------------------------

struct EdgeEntry {
    // The edge as its first face runs it, from a to b.
    uint32_t a, b;
    // Face numbers start at 1, so first == 0 marks a free slot and second == 0 an edge with one
    // face so far. A positive second is a neighbour that runs the edge the opposite way, as it
    // should.
    int32_t first, second;  // second < 0: the neighbour runs the edge the same way
};

// A face's place in its component: next links the component's faces and ends at 0, component 0
// means not joined yet, and flip tells whether the face must be reversed to agree with the rest of
// its component.
struct FaceRec {
    int32_t next;
    int32_t component;
    uint8_t flip;
};

template <class Fn>
void forEachLoop(const PolyFace* f, Fn fn) {
    fn(f->corners, f->count);
    for (int32_t h = 0; h < f->holeCount; ++h) fn(f->holes[h]->corners, f->holes[h]->count);
}

struct OrientWork {
    Polyhedron* poly;
    EdgeEntry* edges;
    uint32_t size;
    FaceRec* faces;     // 1-based
    int32_t* heads;     // 1-based component heads
    int32_t components;
    double fa, fg;      // the hash factors
};

// With V vertices, fa is size / V and fg is fa / V, so y picks a stretch of the table and x a
// place within it. For 24 corners and 8 vertices fa is 3 and fg 0.375; x = 4, y = 2 gives 1.5 + 6
// = 7.5, slot 7.
uint32_t hashAt(const OrientWork& w, uint32_t x, uint32_t y) {
    return static_cast<uint32_t>(static_cast<uint64_t>(x * w.fg + y * w.fa) % w.size);
}

// Enters the edge that face f runs from b to a. An entry is hashed with its start vertex as y and
// its end as x, so the two directions of an edge have separate probe chains and both must be
// searched, the opposite one first.
void enterEdge(OrientWork& w, uint32_t b, uint32_t a, int32_t f) {
    // A neighbour running a -> b agrees with us.
    for (uint32_t i = hashAt(w, b, a), n = 0; n < w.size; i = (i + 1) % w.size, ++n) {
        EdgeEntry& e = w.edges[i];
        if (e.first == 0) break;
        // An entry that already has two faces is passed over, so a third face on the same edge
        // opens an entry of its own.
        if (e.a == a && e.b == b && e.second == 0) return void(e.second = f);
    }
    for (uint32_t i = hashAt(w, a, b), n = 0; n < w.size; i = (i + 1) % w.size, ++n) {
        EdgeEntry& e = w.edges[i];
        // A free slot can be found, because the table has one slot per corner and a corner enters
        // at most one edge.
        if (e.first == 0) return void(e = EdgeEntry{b, a, f, 0});
        if (e.a == b && e.b == a && e.second == 0) return void(e.second = -f);
    }
}

// Puts faces a and b in one component. Parity is 1 when both run the shared edge the same way, so
// that exactly one of them has to be flipped; flip values have a meaning only relative to the
// other faces of the component.
void joinFaces(OrientWork& w, int32_t a, int32_t b, uint8_t parity) {
    FaceRec& ra = w.faces[a];
    FaceRec& rb = w.faces[b];
    if (ra.component && !rb.component) {
        rb.component = ra.component;
        // The new face's flip follows from its neighbour's: equal for parity 0, opposite for
        // parity 1.
        rb.flip = ra.flip ^ parity;
        rb.next = w.heads[ra.component];
        w.heads[ra.component] = b;
    } else if (!ra.component && rb.component) {
        ra.component = rb.component;
        ra.flip = rb.flip ^ parity;
        ra.next = w.heads[rb.component];
        w.heads[rb.component] = a;
    } else if (!ra.component) {
        // Neither face is placed yet: a becomes the head of a new component and keeps its
        // direction, and b follows it in the list.
        const int32_t c = ++w.components;
        ra = FaceRec{b, c, 0};
        rb = FaceRec{0, c, parity};
        w.heads[c] = a;
    } else if (ra.component != rb.component) {
        // Two faces already in one component are left alone even if this edge disagrees, as can
        // happen on a one-sided surface such as a Möbius band.
        const int32_t ca = ra.component, cb = rb.component;
        // x is what the faces of cb must be changed by to fit ca. With both flips 1 and parity 1,
        // x is 1: b's flip becomes 0 and a's stays 1, so just one of the two is reversed.
        const uint8_t x = ra.flip ^ rb.flip ^ parity;
        int32_t last = 0;
        for (int32_t f = w.heads[cb]; f; f = w.faces[f].next) {
            w.faces[f].component = ca;
            w.faces[f].flip ^= x;
            last = f;
        }
        // The list of cb is put in front of that of ca. Its old head is then zeroed, and component
        // numbers are not used again, so later loops have to skip empty heads.
        w.faces[last].next = w.heads[ca];
        w.heads[ca] = w.heads[cb];
        w.heads[cb] = 0;
    }
}

const float* cornerAt(const Polyhedron* p, const PolyFace* f, int32_t i) {
    return p->vertices + 3 * size_t{f->corners[i].vertex};
}

void faceNormalOf(const Polyhedron* p, const PolyFace* f, float* n) {
    mxTriangleNormal3f(cornerAt(p, f, f->normalCorners[1]), cornerAt(p, f, f->normalCorners[2]),
                       cornerAt(p, f, f->normalCorners[0]), n);
}

// (p - c) x (p - x) for the edge from p to c.
void edgeCross(const float* p, const float* c, const float* x, float* out) {
    const float u[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const float v[3] = {p[0] - x[0], p[1] - x[1], p[2] - x[2]};
    mxXProdVec3f(u, v, out);
}

// x counts as inside when no edge's cross product points against that of the closing edge, from
// the last corner to the first. This suits convex outlines; a zero product, with x on the line of
// an edge, passes.
bool insideFace(const Polyhedron* p, const PolyFace* q, const float* x) {
    const int32_t n = q->count;
    float ref[3], c[3];
    edgeCross(cornerAt(p, q, n - 1), cornerAt(p, q, 0), x, ref);
    for (int32_t i = 1; i < n; ++i) {
        edgeCross(cornerAt(p, q, i - 1), cornerAt(p, q, i), x, c);
        if (mxDProdVec3f(c, ref) < 0) return false;
    }
    return true;
}

// Whether component c faces the wrong way (its normals should point in).
bool componentInsideOut(const OrientWork& w, int32_t c) {
    const Polyhedron* p = w.poly;
    const int32_t head = w.heads[c];
    const PolyFace* h = p->faces[head - 1];
    float nh[3], centre[3] = {0, 0, 0};
    faceNormalOf(p, h, nh);
    for (int32_t i = 0; i < h->count; ++i)
        for (int k = 0; k < 3; ++k) centre[k] += cornerAt(p, h, i)[k] / h->count;
    int32_t front = 0, back = 0;
    for (int32_t f = w.faces[head].next; f; f = w.faces[f].next) {
        const PolyFace* q = p->faces[f - 1];
        float nq[3];
        faceNormalOf(p, q, nq);
        const float d = mxDProdVec3f(nh, nq);
        // The line runs parallel to this face's plane and has no single crossing point; going on
        // would divide by zero.
        if (d == 0) continue;
        const float* p0 = cornerAt(p, q, 0);
        const float rel[3] = {centre[0] - p0[0], centre[1] - p0[1], centre[2] - p0[2]};
        // The distance along nh at which the line meets the plane of q. Its sign tells ahead from
        // behind.
        const float s = -mxDProdVec3f(rel, nq) / d;
        const float x[3] = {centre[0] + s * nh[0], centre[1] + s * nh[1], centre[2] + s * nh[2]};
        if (!insideFace(p, q, x)) continue;
        (s >= 0 ? front : back)++;
    }
    if (front % 2 == 1 && back % 2 == 0) return false;
    if (front % 2 == 0 && back % 2 == 1) return true;
    float wc[3], wn[3];
    mxTransformPoint3f(centre, wc, &p->head.xform);
    for (int k = 0; k < 3; ++k) wc[k] -= p->head.axes[k];
    mxRotateVec3f(nh, wn, &p->head.xform);
    return mxDProdVec3f(wc, wn) < 0;
}

int32_t orientVisit(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    return polyhOrientFaces(static_cast<Polyhedron*>(node), *static_cast<int32_t*>(arg)) < 0 ? -2
                                                                                           : 0;
}

int32_t flipVisit(void* node, void*) {
    if (nodeGetClassId(node) != kClassPolyhedron) return 0;
    auto* p = static_cast<Polyhedron*>(node);
    for (int32_t i = 0; i < p->faceCount; ++i) polyhFlipFace(p->faces[i]);
    p->head.flags &= ~kNodeNormalsValid;
    return 0;
}

int32_t walkTree(void* node, int32_t (*fn)(void*, void*), void* arg, uint32_t mode) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = fn;
    req.argument = arg;
    req.mode = mode;
    return treeWalk(node, &req);
}

// ---- tree listing ------------------------------------------------------------

struct ClassName {
    int32_t id;
    const char* name;
};

// Searched from the front until the id -1, so the entries need no order, but that last entry must
// stay.
constexpr ClassName kClassNames[] = {
    {0, "Undefined"}, {1, "Script"}, {2, "Eye"}, {3, "Lattice"}, {4, "Polyhedron"},
    {5, "Filetree"}, {6, "BCube"}, {7, "Axes"}, {8, "Group"}, {9, "Polygon"}, {10, "Scene"},
    {11, "List"}, {12, "Light"}, {13, "PEdit"}, {14, "Points"}, {15, "Edgeset"},
    {16, "UVSquare"}, {17, "UVObj"}, {18, "Track"}, {19, "Camera"}, {21, "LookConstrain"},
    {22, "BendConstrain"}, {20, "EyeConstrain"}, {23, "Lathe"}, {24, "DeformReset"},
    {25, "DeformConstrain"}, {26, "DeformLocal"}, {27, "DeformParent"}, {28, "DeformGlobal"},
    {29, "DeformDyndiv"}, {30, "Dimension"}, {31, "SimpleSelect"},
    {32, "StandAloneDeformation"}, {33, "MatRect"}, {34, "Path"}, {35, "Material"},
    {36, "Selection"}, {37, "PaintState"}, {38, "PluginFilter"}, {39, "URL"}, {40, "Inline"},
    {4096, "PickRect (DBT)"}, {4097, "PolyH (DBT)"}, {4098, "UnRedo (DBT)"},
    {4099, "Qobname (DBT)"}, {4100, "Filepath (DBT)"}, {4195, "Rendertemp (DBT)"},
    {47, "PhysicalAttr"}, {55, "PhysicalWind"}, {-1, nullptr}};

// The greatest depth the tree listing indents and descends to; it sizes the continuation bytes and
// the line buffer.
constexpr int32_t kContinuationBytes = 200;

void (*traceSink)(const char*, void*) = nullptr;
void* traceArgument = nullptr;

constexpr uint16_t kObjectAxesCommand = 0x200;
constexpr uint16_t kGridModeBit = 0x4;
constexpr uint16_t kAxesGridBit = 0x40;
constexpr uint16_t kKeysReported = 0x40;
constexpr int32_t kFrameRotate = 2, kFrameMove = 3, kFrameScale = 4;
constexpr float kUnitTolerance = 0.0001f;

void axesHandler(uint16_t, uint16_t value, uint16_t) {
    objcmdAxesCommand(value);
}

void traceLine(const char* line) {
    if (traceSink) traceSink(line, traceArgument);
}

}  // namespace

// Mirrors the current object's tree. The mirror matrix comes from the axes position, the
// point-edit calls bracket the change, and the faces are reversed last, since a mirror turns their
// winding round. No undo step is pushed here.
void objcmdMirror() {
    void* cur = selGetCurrobj();
    auto* axes = static_cast<float*>(nodeGetAspect(cur, kAspectAxes));
    if (!axes) return;
    TransformRecord record;
    xformInit(&record);
    xformScale(&record, axes, nullptr, 2, -1.0f);
    if (!(record.kind & kXformScale)) return;
    // Only the kind changes: mirrorVisit reads the matrix and not the kind, so the -1 scale still
    // reaches the nodes while the point-edit calls see a translation.
    record.kind = kXformTranslate;
    if (nodeGetClassId(cur) == kClassMetaballGroup) {
        if (!mbCommand(kMbConvert)) return;
        // The conversion may leave another object current, so it is read again and the rest works
        // on that one.
        cur = selGetCurrobj();
        if (!cur) return;
    }
    peditTreeBeforeTransform(cur, &record);
    objcmdMirrorApply(cur, &record);
    peditTreeAfterTransform(cur, &record);
    (void)polyhFlipNormalsTree(cur);
    if (!mbRefreshGroupOf(cur)) viewsRedrawCurrent();
}

void objcmdMirrorApply(void* object, const TransformRecord* record) {
    (void)walkTree(object, mirrorVisit, const_cast<TransformRecord*>(record), kWalkAll);
}

int32_t objcmdPushMirrorUndo(void* node) {
    return undoPush(node, objcmdMirrorUndoHandler, nullptr, 0);
}

int32_t objcmdMirrorUndoHandler(UndoRecord* record, int32_t op, void*) {
    // The query answer offers no redo for this step.
    if (op == kUndoQuery) return kUndoNoRedo;
    if (op != kUndoUndo) return 0;
    void* owner = nodeGetParentRaw(record);
    // objcmdMirror works on the current object, so the step's owner has to be current first. The
    // axes position stays put under the mirror, so a second mirror cancels the first: about y = 2,
    // a point at 7 goes to -3 and back to 7.
    if (owner && selGetCurrobj() != owner) selSetCurrobj(owner, 3, 0);
    objcmdMirror();
    return 0;
}

void polyhFlipFace(PolyFace* face) {
    faceReverse(face);
    for (int32_t h = 0; h < face->holeCount; ++h) {
        PolyHole* hole = face->holes[h];
        // Whole corners are swapped from both ends inwards, so a corner's other data travels with
        // its vertex. With 4 corners, 0 swaps with 3 and 1 with 2; with an odd count the middle
        // one stays.
        for (int32_t i = 0, k = hole->count - 1; i < k; ++i, --k) {
            const FaceCorner t = hole->corners[i];
            hole->corners[i] = hole->corners[k];
            hole->corners[k] = t;
        }
    }
}

int32_t polyhFlipNormalsTree(void* node) {
    return walkTree(node, flipVisit, nullptr, kWalkAll);
}

// Enters the edges of the loops in a hash table, joins faces that share an edge into components
// with a relative flip, then reverses the faces marked. The inside-out test comes after those
// flips, because it reads normals from the faces as they then are.
int32_t polyhOrientFaces(Polyhedron* poly, int32_t flags) {
    uint32_t total = 0;
    for (int32_t i = 0; i < poly->faceCount; ++i)
        forEachLoop(poly->faces[i], [&](const FaceCorner*, int16_t n) { total += n; });
    // Without corners or vertices there is nothing to turn, and the hash would divide by zero.
    if (total == 0 || poly->vertexCount == 0) return 0;
    OrientWork w{poly, nullptr, total, nullptr, nullptr, 0, 0, 0};
    const size_t faces = static_cast<size_t>(poly->faceCount) + 1;
    w.edges = static_cast<EdgeEntry*>(memCalloc(total * sizeof(EdgeEntry)));
    w.faces = static_cast<FaceRec*>(memCalloc(faces * sizeof(FaceRec)));
    w.heads = static_cast<int32_t*>(memCalloc(faces * sizeof(int32_t)));
    if (!w.edges || !w.faces || !w.heads) {
        memFree(w.edges), memFree(w.faces), memFree(w.heads);
        return errNoMemory;
    }
    w.fa = double(total) / poly->vertexCount;
    w.fg = w.fa / poly->vertexCount;
    for (int32_t f = 1; f <= poly->faceCount; ++f)
        forEachLoop(poly->faces[f - 1], [&](const FaceCorner* c, int16_t n) {
            for (int32_t i = 0; i < n; ++i) {
                // The edge runs from the previous corner to this one; adding n - 1 pairs corner 0
                // with the last corner.
                const uint32_t b = c[(i + n - 1) % n].vertex, a = c[i].vertex;
                // A vertex repeated in a row makes an edge without length, which has no direction
                // to compare.
                if (a != b) enterEdge(w, b, a, f);
            }
        });
    for (uint32_t i = 0; i < total; ++i) {
        const EdgeEntry& e = w.edges[i];
        // Border edges have one face and join nothing. A face that shares no edge stays in
        // component 0, so it is neither flipped here nor tested below.
        if (e.first && e.second) joinFaces(w, e.first, std::abs(e.second), e.second < 0);
    }
    memFree(w.edges);
    for (int32_t f = 1; f <= poly->faceCount; ++f)
        if (w.faces[f].flip) polyhFlipFace(poly->faces[f - 1]);
    if (flags & 1)
        for (int32_t c = 1; c <= w.components; ++c) {
            // Components emptied by a merge have head 0.
            if (!w.heads[c] || !componentInsideOut(w, c)) continue;
            for (int32_t f = w.heads[c]; f; f = w.faces[f].next) polyhFlipFace(poly->faces[f - 1]);
        }
    memFree(w.faces);
    memFree(w.heads);
    poly->head.flags &= ~kNodeNormalsValid;
    return 0;
}

int32_t polyhOrientFacesTree(void* node, int32_t flags) {
    return walkTree(node, orientVisit, &flags, kWalkAll);
}

void objcmdAxesApply(TransformRecord* record) {
    void* cur = selGetCurrobj();
    // A record without a moving part ends here, with no key, redraw or view change.
    if (!cur || !(record->kind & kXformMoves)) return;
    peditTreeBeforeTransform(cur, record);
    (void)nodeApplyXformTree(cur, record, kWalkSelected);
    peditTreeAfterTransform(cur, record);
    // Move is keyed for every record that gets this far, rotate and scale as well when the record
    // holds them. keys keeps the result of the last call made.
    int32_t keys = animAutoKey(cur, kFrameMove);
    if (record->kind & kXformRotate) keys = animAutoKey(cur, kFrameRotate);
    if (record->kind & kXformScale) keys = animAutoKey(cur, kFrameScale);
    viewsRedrawCurrent();
    // The mark must be set before the record goes to navApplyToTree, which gets the kind with it.
    if (keys > 0) record->kind |= kKeysReported;
    (void)navApplyToTree(cur, record, 0);
    infoShowTransform();
}

void objcmdAxesCommand(uint16_t bit) {
    void* cur = selGetCurrobj();
    auto* axes = static_cast<float*>(nodeGetAspect(cur, kAspectAxes));
    TransformRecord record;
    xformInit(&record);
    switch (bit) {
        case 2:
            if (!axes) return;
            xformFromAxes(&record, axes, axes + 3, 0);
            objcmdAxesApply(&record);
            return;
        case 4: {
            if (!axes) return;
            // Moving by the negated position brings the axes to the world origin: axes at (3, 0,
            // -2) give a move of (-3, 0, 2).
            const float back[3] = {-axes[0], -axes[1], -axes[2]};
            xformTranslate(&record, back, nullptr);
            objcmdAxesApply(&record);
            return;
        }
        case 8: {
            auto* t = static_cast<Mx34*>(nodeGetAspect(cur, kAspectXform));
            if (!axes || !t) return;
            Mx34 rot, inv, r;
            float scale[6];
            mxUnMatrix3f(t, &rot, scale);
            // An object whose three factors are 1 and whose other three terms are 0, within the
            // tolerance, has no scale to remove and is left untouched.
            bool unit = true;
            for (int k = 0; k < 3; ++k)
                unit = unit && std::fabs(scale[k] - 1) <= kUnitTolerance &&
                       std::fabs(scale[3 + k]) <= kUnitTolerance;
            if (unit) return;
            (void)mxInvertMx3f(t, &inv);
            (void)mxMakeRotAboutCenter3f(axes, axes + 3, &r, nullptr, 1);
            Mx34 m;
            // The inverse takes the object out of its present matrix, then r puts it back with the
            // rotation of its axes alone, so the old scale drops out.
            mxCompose3f(&inv, &r, &m);
            xformSetMatrix(&record, &m);
            objcmdAxesApply(&record);
            return;
        }
        case 0x10:
            (void)axesCenterOnObject();
            return;
        case 0x20:
            stateSet(kStateObjectCommands, kObjectAxesCommand);
            return;
        case 0x40: {
            // The toggle is made in state 0, and the row's bit is then set from that state as read
            // back, so the two agree. If bit 4 was clear it becomes set, and the row gains 0x40.
            stateSet(0, static_cast<uint16_t>(svGet(0) ^ kGridModeBit));
            const uint16_t row = svGet(kStateNormalize);
            (void)svSet(kStateNormalize, static_cast<uint16_t>(svGet(0) & kGridModeBit ? row | kAxesGridBit
                                                                                       : row & ~kAxesGridBit));
            return;
        }
        default:
            return;
    }
}

void objcmdRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateNormalize, kStateNormalize, axesHandler);
}

void objcmdSetTraceSink(void (*sink)(const char*, void*), void* argument) {
    traceSink = sink;
    traceArgument = argument;
}

// Prints a node, then its children by recursion. The outermost call passes null for continuation
// and so allocates and frees the bytes; the inner calls share them.
void objcmdPrintTree(void* node, int32_t depth, uint8_t* continuation) {
    uint8_t* bytes = continuation;
    if (!bytes) {
        bytes = static_cast<uint8_t*>(memCalloc(kContinuationBytes));
        if (!bytes) return;
    }
    // Eight characters for each of at most 200 levels, and 160 more for the text; snprintf cuts
    // off what does not fit.
    char line[kContinuationBytes * 8 + 160];
    size_t at = 0;
    for (int32_t level = 0; level < depth && level < kContinuationBytes; ++level) {
        const bool last = level == depth - 1;
        // bytes[level] tells whether the ancestor at that level has siblings still to come. At
        // depth 3 with bytes 1, 0 the line starts with a bar, then blanks, then the branch.
        const char* run = last ? "+-------" : bytes[level] ? "|       " : "        ";
        memcpy(line + at, run, 8);
        at += 8;
    }
    const int32_t cls = nodeGetClassId(node);
    const char* name = nullptr;
    for (const ClassName* c = kClassNames; c->id != -1; ++c)
        if (c->id == cls) {
            name = c->name;
            break;
        }
    // An attribute is printed as unnamed with flags 0, and its children are not visited.
    const bool attribute = nodeIsAttribute(node);
    char text[51] = "";
    if (!attribute) (void)nodeGetName(node, text, sizeof text);
    if (!text[0]) strcpy(text, "(noname)");
    const uint32_t flags = attribute ? 0 : nodeHeader(node)->flags;
    if (name)
        snprintf(line + at, sizeof line - at, "%s %s flags %08X", name, text, flags);
    else
        snprintf(line + at, sizeof line - at, "Unknown (type %d) %s flags %08X", cls, text, flags);
    traceLine(line);
    if (!attribute && depth < kContinuationBytes)
        for (auto* c = static_cast<ListNode*>(nodeFirstChild(node)); c && c->succ;) {
            ListNode* next = c->succ;
            // Set before the recursion, because the lines of the whole subtree read it; it is 0
            // for the last child.
            bytes[depth] = next->succ != nullptr;
            objcmdPrintTree(c, depth + 1, bytes);
            c = next;
        }
    if (!continuation) memFree(bytes);
}
