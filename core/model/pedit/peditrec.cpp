// The point-edit record and its vertex groups: classes, creation, the
// start and end of point editing, the record's transform and draw slots,
// and the group keys; see pedit.h.
#include "core/model/deform/deformtool.h"
#include "core/model/pedit/pedit.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/object.h"
#include "core/base/scratch.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/deform/lattice.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/selection.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kStepInOwnAxes = 0x10;  // the step is given in the node's own axes

// The class records start zeroed; a classId of 0 marks one not yet set up, and recordClass,
// groupClass and vgroupKeyNew fill theirs in on first use.
NodeClassRecord gRecordClass = {};
AnimFrameClass gFloorKeyClass = {};
NodeClassRecord gGroupClass = {};

// Each entry is unlinked before it is freed, and pointers and counts end at null and zero, so the
// log can be freed again, as recordDestroy does after peditFreeTopoLog.
void freeTopoLog(PeditRecord* rec) {
    while (PeditTopoOp* op = rec->topoLog) {
        rec->topoLog = op->next;
        memFree(op);
    }
    memFreeAndClear(&rec->loggedStrips);
    memFreeAndClear(&rec->loggedCorners);
    rec->loggedStripLength = rec->loggedCornerCount = 0;
}

// Ending a record hands its edits back to the polyhedron. The order matters: vertices are
// compacted first, then the faces are rebuilt, and the mesh tables go only after that. A record
// whose polyh is still null skips all this and frees just its own arrays.
int32_t recordDestroy(void* obj) {
    PeditRecord* rec = static_cast<PeditRecord*>(obj);
    if (Polyhedron* p = rec->polyh) {
        const int32_t compacted = meshCompactVertices(p);
        (void)meshRebuildFacesTree(p);
        meshFreeTree(p);
        // The edges are built anew only when compaction returned 0 or an edit set
        // kPeditRebuildStrips.
        if (compacted == 0 || (rec->flags & kPeditRebuildStrips)) polyhBuildEdges(p);
    }
    freeTopoLog(rec);
    memFreeAndClear(&rec->drawEdges);
    memFreeAndClear(&rec->marks);
    memFreeAndClear(&rec->owners);
    return nodeDestroyDefault(obj);
}

// Takes keys in a segment as well as keys never inserted, which is what newKey passes when a copy
// fails. vgroupKeyDestroy unlinks too, so both rely on the "if linked" test.
void freeKey(FrameFloor* k) {
    listRemoveIfLinked(&k->link);
    animFrameDelete(reinterpret_cast<AnimFrame*>(k));
}

// Releases everything the group owns before the default destroy frees the node itself. The
// tailpred test leaves out a list head that listInit has not set up.
int32_t groupDestroy(void* obj) {
    VertexGroup* g = static_cast<VertexGroup*>(obj);
    vgroupClearLists(g);
    if (g->editRecords.tailpred) listFreeAll(&g->editRecords);
    memFreeAndClear(&g->savedPositions);
    memFreeAndClear(&g->faces);
    memFreeAndClear(&g->ownPoints);
    g->faceCount = g->ownPointCount = 0;
    if (g->keys) {
        animSegFree(g->keys);
        g->keys = nullptr;
    }
    return nodeDestroyDefault(obj);
}

// The cast is unchecked: vgroupCreate hangs groups under a record, but a caller that may get
// another parent has to test the class, as groupGetBBox does.
PeditRecord* recordOf(const VertexGroup* g) {
    return static_cast<PeditRecord*>(g->head.parent);
}

// Moves the axes and transform of a head by a step matrix: rotation and
// scale turn the axes and compose, a translation shifts both.
void moveAxes(NodeHeader* h, const Mx34* s, bool turn) {
    if (turn) {
        // The floats from axes[3] on are directions and are only turned; axes[0..2] is a position
        // and takes the whole matrix, translation included.
        mxRotateAxes3f(s, h->axes + 3, h->axes + 3);
        mxComposeInPlace3f(&h->xform, s);
        mxTransformPoint3f(h->axes, h->axes, s);
    } else {
        // Elements 3, 7 and 11 are the translation column of the 3x4 matrix; whatever else the
        // step matrix holds is ignored in this branch.
        const float t[3] = {s->m[3], s->m[7], s->m[11]};
        for (int i = 0; i < 3; ++i) h->axes[i] += t[i];
        mxAddMxTranslation3f(&h->xform, t);
    }
}

// A step in own axes gives a different matrix for each head, so it has to be worked out per group,
// and before moveAxes changes the axes it is derived from.
void stepMatrix(const TransformRecord* step, const NodeHeader* h, Mx34* out) {
    if (step->kind & kStepInOwnAxes)
        xformConjugateByAxes(step, h->axes, h->axes + 3, out);
    else
        *out = step->s;
}

// Has two meanings. Without kXformRefPedit only the transforms of the groups and the record follow
// and no vertex is touched; with it the grouped vertices themselves are moved, and the axes of
// groups and record go along.
int32_t recordApplyXform(void* obj, TransformRecord* step) {
    PeditRecord* rec = static_cast<PeditRecord*>(obj);
    if (!(step->kind & kXformMoves)) return 0;
    if (!(step->kind & kXformRefPedit)) {
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            (void)nodeApplyXformDefault(g, step);
        return nodeApplyXformDefault(rec, step);
    }
    const bool turn = step->kind & (kXformRotate | kXformScale);
    Polyhedron* p = rec->polyh;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        Mx34 s, m;
        stepMatrix(step, &g->head, &s);
        if (turn) {
            // Vertices are stored in object space while the step acts after the object matrix, so
            // m goes out, applies the step and comes back. With an object matrix that shifts x by
            // 10 and a step that scales by 2, a vertex at x = 1 goes to 11, then 22, and is stored
            // as 12.
            mxCompose3f(&rec->objectMatrix, &s, &m);  // S after the object matrix
            mxComposeInPlace3f(&m, &rec->inverseMatrix);
        } else {
            // The same round trip for a plain shift. With an object scaled by 2 and a step of 4
            // along x, a vertex at x = 1 goes to 2, then 6, and is stored as 3.
            m = rec->objectMatrix;
            const float t[3] = {s.m[3], s.m[7], s.m[11]};
            mxAddMxTranslation3f(&m, t);
            mxComposeInPlace3f(&m, &rec->inverseMatrix);
        }
        if (p) {
            // The cached box and normals describe the old positions, so their valid bits must be
            // dropped whenever vertices move.
            p->head.flags &= ~(kNodeBoxValid | kNodeNormalsValid | 0x1000u);
            // The vertices are changed in place, so a vertex listed twice, in one group or in two,
            // would get the step twice. The lists must not overlap.
            for (uint32_t i = 0; i < g->vertexCount; ++i) {
                float* v = p->vertices + 3 * size_t{g->vertices[i]};
                mxTransformPoint3f(v, v, &m);
            }
        }
        moveAxes(&g->head, &s, turn);
    }
    // The record's own axes move last, by a matrix made from the record's axes and not from those
    // of a group.
    Mx34 s;
    stepMatrix(step, &rec->head, &s);
    moveAxes(&rec->head, &s, turn);
    return 0;
}

void drawStrips(DrawContext* req, const float* pts, uint32_t count, const int32_t* strips,
                const Mx34* m) {
    if (strips && pts && count) (void)drvDrawOutlines(req->driver, req, pts, count, strips, m);
}

// Draws, for each group, the outlines of its recorded steps and then its present outline on top.
// The keys' draw lists index the polyhedron's present vertex array, so their numbers have to stay
// valid while the keys exist.
int32_t peditRecordDraw(void* obj, DrawContext* req) {
    PeditRecord* rec = static_cast<PeditRecord*>(obj);
    Polyhedron* p = rec->polyh;
    if (!p || (p->head.flags & kNodeClassFlag40)) return 0;
    drvBeginObject(req->driver, obj);
    if (req->highlight == 5) nodeDrawSetPen(req);
    const bool colours = req->highlight == 1 || req->highlight == 2;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (g->keys) {
            if (colours) drvSetColour(req, 8);
            // The frames are walked as plain list nodes; the node without a successor is the
            // list's tail marker, not a key.
            for (ListNode* n = reinterpret_cast<ListNode*>(animSegFirstFrame(g->keys)); n && n->succ;
                 n = n->succ) {
                FrameFloor* k = reinterpret_cast<FrameFloor*>(n);
                // The key at the record's stepTime is left out here, as are keys without the
                // recorded-step flag, such as the copies vgroupKeysCopy makes.
                if ((k->flags & kFloorRecordedStep) && k->time != rec->stepTime && k->drawList)
                    drawStrips(req, p->vertices, p->vertexCount, k->drawList, &p->head.xform);
            }
        }
        if (colours) drvSetColour(req, 9);
        // A group with its own points has a draw list that counts into ownPoints; drawn against
        // the polyhedron's vertices it would pick unrelated points.
        if ((g->kind & kVgroupOwnPoints) && g->ownPoints && g->ownPointCount)
            drawStrips(req, g->ownPoints, g->ownPointCount, g->drawList, &p->head.xform);
        else
            drawStrips(req, p->vertices, p->vertexCount, g->drawList, &p->head.xform);
    }
    if (IRect* dirty = drvChangedRect(req->driver)) rectUnion(dirty, &req->screenRect);
    return 0;
}

// Extends the caller's box, which must already hold a valid or empty start value. -1 means there
// is no record or polyhedron; an empty group and a failed scratch allocation both give 0 with the
// box unchanged.
int32_t groupGetBBox(void* obj, const Mx34* m, BBox6* box) {
    VertexGroup* g = static_cast<VertexGroup*>(obj);
    PeditRecord* rec = recordOf(g);
    if (!rec || nodeGetClassId(rec) != kClassPeditRecord || !rec->polyh) return -1;
    Polyhedron* p = rec->polyh;
    // The points go through the polyhedron's transform first and then through m, if one is given.
    Mx34 t = p->head.xform;
    if (m) mxComposeInPlace3f(&t, m);
    if (g->vertexCount == 0) return 0;
    float* pts = static_cast<float*>(scratchAlloc(size_t{g->vertexCount} * 3 * sizeof(float)));
    if (!pts) return 0;
    for (uint32_t i = 0; i < g->vertexCount; ++i)
        mxTransformPoint3f(p->vertices + 3 * size_t{g->vertices[i]}, pts + 3 * i, &t);
    bboxExtendPoints(pts, box->min, box->max, static_cast<int32_t>(g->vertexCount));
    scratchFree(pts);
    return 0;
}

// nodeClassInit comes first so that the handlers assigned after it are the ones that stay.
NodeClassRecord* recordClass() {
    if (gRecordClass.base.classId == 0) {
        nodeClassInit(&gRecordClass, kClassPeditRecord);
        gRecordClass.base.destroy = recordDestroy;
        gRecordClass.base.aspect = nodeAspectStandard;
        gRecordClass.draw = peditRecordDraw;
        gRecordClass.applyXform = recordApplyXform;
    }
    return &gRecordClass;
}

NodeClassRecord* groupClass() {
    if (gGroupClass.base.classId == 0) {
        nodeClassInit(&gGroupClass, kClassVertexGroup);
        gGroupClass.base.destroy = groupDestroy;
        gGroupClass.base.aspect = nodeAspectStandard;
        gGroupClass.getBBox = groupGetBBox;
    }
    return &gGroupClass;
}

// Any failure becomes -1, which ends the walk. Nodes that are not meshes count as success, because
// peditRecordEnsure returns 0 for them.
int32_t ensureOne(void* node, void*) {
    PeditRecord* rec = nullptr;
    return peditRecordEnsure(node, &rec) < 0 ? -1 : 0;
}

int32_t endOne(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    PeditRecord* rec = peditFindRecord(node);
    if (!rec) return 0;
    // The redraw needs the record, so it has to come before the deletion.
    if (*static_cast<int32_t*>(arg)) viewsRedrawObjectPointEdit(rec);
    (void)nodeDeleteTree(rec);
    return 0;
}

// The -1 is a signal to stop at the first record with a group, not an error.
int32_t hasGroups(void* node, void*) {
    if (!polyhIsMesh(node)) return 0;
    PeditRecord* rec = peditFindRecord(node);
    return rec && peditFirstGroup(rec) ? -1 : 0;
}

// Does not check for a current object; the callers do so before they walk.
int32_t walkCurrobj(int32_t (*fn)(void*, void*), void* arg) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = fn;
    req.argument = arg;
    req.mode = kWalkAll;
    return treeWalk(selGetCurrobj(), &req);
}

// A group's key at t as a floor key, or null.
FrameFloor* keyAt(VertexGroup* g, float t) {
    return reinterpret_cast<FrameFloor*>(animSegFrameAtTime(g->keys, t));
}

// Null has two meanings, told apart by ok: an empty source leaves it alone, a failed allocation
// sets it to false.
template <class T>
T* copyArray(const T* src, uint32_t n, bool* ok) {
    if (!src || n == 0) return nullptr;
    T* d = static_cast<T*>(memAlloc(size_t{n} * sizeof(T)));
    if (!d) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(d, src, size_t{n} * sizeof(T));
    return d;
}

// A new floor key holding copies of the lists; null without memory.
FrameFloor* newKey(const uint32_t* v, uint32_t nv, const int32_t* d, uint32_t nd,
                   uint16_t flags) {
    AnimFrame* k = nullptr;
    if (vgroupKeyNew(&k) < 0 || !k) return nullptr;
    FrameFloor* f = reinterpret_cast<FrameFloor*>(k);
    bool ok = true;
    f->vertices = copyArray(v, nv, &ok);
    f->drawList = copyArray(d, nd, &ok);
    // The counts follow the arrays really held, so a null source with a count of 5 gives a key
    // with count 0. vgroupApplyKey reads a null list as "leave the group's list alone".
    f->vertexCount = f->vertices ? nv : 0;
    f->drawLength = f->drawList ? nd : 0;
    f->flags = flags;
    if (!ok) {
        freeKey(f);
        return nullptr;
    }
    return f;
}

void insertKey(VertexGroup* g, FrameFloor* k, float t) {
    animSegInsertFrame(g->keys, reinterpret_cast<AnimFrame*>(k), t);
}

// Sizes an array to hold n entries; false (array unchanged) without memory.
template <class T>
bool fit(T** a, uint32_t n) {
    // At least one element is asked for, since a resize to zero bytes may return null and would
    // look like a lack of memory.
    void* b = memRealloc(*a, size_t{n ? n : 1} * sizeof(T));
    if (!b) return false;
    *a = static_cast<T*>(b);
    return true;
}
}  // namespace

// Installed as the key class's destroy handler, so deleting a key also frees its two lists. It is
// called directly only for a key whose creation failed halfway.
int32_t vgroupKeyDestroy(void* key) {
    auto* k = static_cast<FrameFloor*>(key);
    memFreeAndClear(&k->vertices);
    memFreeAndClear(&k->drawList);
    k->vertexCount = k->drawLength = 0;
    listRemoveIfLinked(&k->link);
    return objFreeDefault(key);
}

int32_t vgroupKeyNew(AnimFrame** out) {
    *out = nullptr;
    if (gFloorKeyClass.base.classId == 0) {
        animFrameClassInit(&gFloorKeyClass, kFtFloor);
        gFloorKeyClass.base.destroy = vgroupKeyDestroy;
    }
    AnimFrame* k = nullptr;
    const int32_t rc = animFrameNew(&k, &gFloorKeyClass, sizeof(FrameFloor));
    if (rc < 0) {
        if (k) vgroupKeyDestroy(k);
        return rc;
    }
    *out = k;
    return 0;
}

PeditRecord* peditFindRecord(void* polyh) {
    if (!polyh) return nullptr;
    return static_cast<PeditRecord*>(nodeFindChild(polyh, kClassPeditRecord));
}

VertexGroup* peditFirstGroup(PeditRecord* rec) {
    if (!rec) return nullptr;
    return static_cast<VertexGroup*>(nodeFindChild(rec, kClassVertexGroup));
}

VertexGroup* peditNextGroup(VertexGroup* g) {
    return static_cast<VertexGroup*>(nodeNextOfClass(g, kClassVertexGroup));
}

VertexGroup* peditLastGroup(PeditRecord* rec) {
    if (!rec) return nullptr;
    return static_cast<VertexGroup*>(nodeFindLastOfClass(rec, kClassVertexGroup));
}

// Makes a bare record: polyh, marks and owners are left for peditRecordEnsure to fill. Without a
// parent the caller owns the result; when attaching fails the record is deleted and *out stays
// null.
int32_t peditRecordCreate(void* parent, PeditRecord** out) {
    *out = nullptr;
    PeditRecord* rec = nullptr;
    int32_t rc = nodeCreate(&rec, recordClass(), sizeof(PeditRecord));
    if (rc < 0) return rc;
    if (parent) {
        rec->head.flags |= kNodeMember;
        rc = nodeAttachChild(parent, rec);
        if (rc < 0) {
            (void)objDelete(rec);
            return rc;
        }
    }
    *out = rec;
    return 0;
}

// Returns the existing record or makes a complete one. For an object that is not a mesh it returns
// 0 without writing *out, so callers should preset *out to null, as ensureOne does.
int32_t peditRecordEnsure(void* obj, PeditRecord** out) {
    if (!obj) return errBadInput;
    if (!polyhIsMesh(obj)) return 0;
    if (PeditRecord* found = peditFindRecord(obj)) {
        *out = found;
        return 0;
    }
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    PeditRecord* rec = nullptr;
    int32_t rc = peditRecordCreate(p, &rec);
    if (rc < 0) return rc;
    std::memcpy(rec->head.axes, p->head.axes, sizeof rec->head.axes);
    // A copy of the transform as it is now; recordApplyXform works with this copy and its inverse
    // and not with the polyhedron's own xform.
    rec->objectMatrix = p->head.xform;
    if (mxInvertMx3f(&rec->objectMatrix, &rec->inverseMatrix) < 0)
        rec->inverseMatrix = rec->objectMatrix;
    const uint32_t n = p->vertexCount;
    // An empty polyhedron still gets one element, so that a null pointer can only mean a lack of
    // memory. The zeroed owners say that no group has a vertex yet.
    rec->marks = static_cast<uint8_t*>(memAlloc(n ? n : 1));
    rec->owners = static_cast<VertexGroup**>(memCalloc(size_t{n ? n : 1} * sizeof(VertexGroup*)));
    if (!rec->marks || !rec->owners) {
        (void)nodeDeleteTree(rec);
        return errNoMemory;
    }
    std::memset(rec->marks, kMarkFree, n);
    rec->vertexArrayLength = n;
    // Set only after the allocations have succeeded: until then polyh is null, and deleting the
    // half-made record leaves the mesh alone.
    rec->polyh = p;
    rec->head.flags |= kNodeSelected;
    *out = rec;
    return 0;
}

// A new group starts with the record's axes and no vertices. The edit list is set up before
// attaching, so a failed attach can go through groupDestroy.
int32_t vgroupCreate(PeditRecord* rec, VertexGroup** out) {
    *out = nullptr;
    VertexGroup* g = nullptr;
    int32_t rc = nodeCreate(&g, groupClass(), sizeof(VertexGroup));
    if (rc < 0) return rc;
    listInit(&g->editRecords);
    std::memcpy(g->head.axes, rec->head.axes, sizeof g->head.axes);
    g->head.flags |= kNodeMember;
    rc = nodeAttachChild(rec, g);
    if (rc < 0) {
        (void)objDelete(g);
        return rc;
    }
    *out = g;
    return 0;
}

// Every mesh of the tree gets its record before the mesh tables are built. If a record fails, -1
// is returned and the tables are not built, but the records made so far stay attached.
int32_t peditBeginCurrobj() {
    void* cur = selGetCurrobj();
    if (!cur) return -1;
    if (walkCurrobj(ensureOne, nullptr) != 0) return -1;
    (void)meshBuildTree(cur, kMeshMsgPrepareEdit);
    return 0;
}

// The derived data is updated last, because deleting the records rebuilds the faces it depends on.
int32_t peditEndCurrobj(int32_t redraw) {
    void* cur = selGetCurrobj();
    if (!cur) return -1;
    (void)walkCurrobj(endOne, &redraw);
    peditDropXformUndo();
    (void)nodeUpdateDerived(cur, 3);
    return 0;
}

int32_t peditCurrobjHasGroups() {
    if (!selGetCurrobj()) return 0;
    return walkCurrobj(hasGroups, nullptr) ? -1 : 0;
}

void peditFreeTopoLog(PeditRecord* rec) {
    freeTopoLog(rec);
}

// A group without a key at t1 is passed over, but one without a key segment ends the call with -1,
// and the groups before it keep their new keys.
int32_t vgroupKeysCopy(PeditRecord* rec, float t1, float t2) {
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!g->keys) return -1;
        FrameFloor* k = keyAt(g, t1);
        if (!k) continue;
        FrameFloor* c = newKey(k->vertices, k->vertexCount, k->drawList, k->drawLength, 0);
        if (!c) return -1;
        insertKey(g, c, t2);
    }
    return 0;
}

int32_t vgroupKeysShiftLast(PeditRecord* rec, float dt, int32_t clear) {
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!g->keys) return -1;
        FrameFloor* k = reinterpret_cast<FrameFloor*>(animSegLastFrame(g->keys));
        if (!k) continue;
        // The time is changed in place without sorting the list again, so a negative dt must not
        // carry the last key past the one before it.
        k->time += dt;
        animKeyTimesChanged();
        if (clear)
            k->flags &= ~kFloorRecordedStep;
        else
            k->flags |= kFloorRecordedStep;
    }
    return 0;
}

// Gives every group a one-vertex key, numbered on from the present link count: with 8 links and
// three groups they name vertices 8, 9 and 10, with draw lists 8 -1, 9 -1 and 10 -1. No vertex is
// added here, and polyh must be set.
int32_t vgroupKeysAddVertex(PeditRecord* rec, float t) {
    const int32_t n = static_cast<int32_t>(rec->polyh->mesh.vertexLinkCount);
    int32_t i = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g), ++i) {
        if (!g->keys) return -1;
        const uint32_t v = static_cast<uint32_t>(n + i);
        const int32_t draw[2] = {n + i, -1};
        FrameFloor* k = newKey(&v, 1, draw, 2, kFloorRecordedStep);
        if (!k) return -1;
        insertKey(g, k, t);
    }
    return 0;
}

// Hands one run of loops to each group in turn and frees loops on every path, so the caller must
// not use it afterwards. A failure counts as -1 only at the first group; later it just ends the
// work and 0 is returned.
int32_t vgroupKeysFromLoops(PeditRecord* rec, float t, float stepTime, int32_t* loops,
                            uint32_t itemCount) {
    // Items are two words; the second is a vertex number or a negative end.
    int32_t result = 0;
    uint32_t at = 0;
    bool first = true;
    VertexGroup* g = peditFirstGroup(rec);
    if (!g) result = -1;
    uint32_t* verts = nullptr;
    int32_t* draw = nullptr;
    for (; g && at < itemCount; g = peditNextGroup(g), first = false) {
        const uint32_t room = itemCount - at;
        verts = static_cast<uint32_t*>(memAlloc(size_t{room} * sizeof(uint32_t)));
        // The draw list needs more room than the items, because each loop repeats its first vertex
        // to close; loopCount provides the space for that.
        draw = static_cast<int32_t*>(memAlloc(size_t{room + g->loopCount + 1} * sizeof(int32_t)));
        if (!verts || !draw || !g->keys) {
            if (first) result = -1;
            break;
        }
        uint32_t nv = 0, nd = 0;
        int32_t loopStart = -1;
        while (at < itemCount) {
            // Second words 4 5 6 -2 7 8 -1 give the vertices 4 5 6 7 8 and the draw list 4 5 6 4
            // -2 7 8 7 -1. A -1 ends the group's run; other negative words only end a loop.
            const int32_t w = loops[2 * at + 1];
            ++at;
            if (w >= 0) {
                if (loopStart < 0) loopStart = w;
                verts[nv++] = static_cast<uint32_t>(w);
                draw[nd++] = w;
                continue;
            }
            if (loopStart >= 0) draw[nd++] = loopStart;
            draw[nd++] = w;
            loopStart = -1;
            if (w == -1) break;
        }
        // The times are compared exactly, so the caller has to pass the very same value for the
        // key to count as a recorded step.
        FrameFloor* k = newKey(verts, nv, draw, nd, t == stepTime ? kFloorRecordedStep : 0);
        memFreeAndClear(&verts);
        memFreeAndClear(&draw);
        if (!k) {
            if (first) result = -1;
            break;
        }
        insertKey(g, k, t);
    }
    // After a full round both are already null; only the early break on a failed allocation or a
    // missing key segment leaves something to free.
    memFree(verts);
    memFree(draw);
    memFree(loops);
    return result;
}

// Unlike the functions that add keys, this one skips groups without a segment and cannot fail.
int32_t vgroupKeysDelete(PeditRecord* rec, float t) {
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!g->keys) continue;
        if (FrameFloor* k = keyAt(g, t)) freeKey(k);
    }
    return 0;
}

// Makes each group's lists those of its key at t. A missing segment, key or memory returns -1 at
// once, with earlier groups already changed and appliedKeyTime already set. The key's vertex
// numbers must lie within the marks array.
int32_t vgroupApplyKey(PeditRecord* rec, float t) {
    rec->appliedKeyTime = t;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        if (!g->keys) return -1;
        FrameFloor* k = keyAt(g, t);
        if (!k) return -1;
        if (k->vertices) {
            // The old list is released before it is resized.
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
            // A list that holds the key's already needs no memory.
            if ((k->vertexCount > g->vertexCount || !g->vertices) && !fit(&g->vertices, k->vertexCount)) {
                // The group keeps its old list in this case, so the marks cleared just above have
                // to be put back.
                for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
                return -1;
            }
            std::memcpy(g->vertices, k->vertices, size_t{k->vertexCount} * sizeof(uint32_t));
            g->vertexCount = k->vertexCount;
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
        }
        if (k->drawList) {
            // The present length serves as the known capacity. After going from 8 entries to 3, a
            // key with 6 resizes again although the block may still hold 8.
            if ((k->drawLength > g->drawLength || !g->drawList) && !fit(&g->drawList, k->drawLength))
                return -1;
            std::memcpy(g->drawList, k->drawList, size_t{k->drawLength} * sizeof(int32_t));
            g->drawLength = k->drawLength;
        }
    }
    return 0;
}

// Positions are saved only for groups that already have an array from vgroupResetKeys, and that
// array must have room for the present vertexCount.
void vgroupSaveState(PeditRecord* rec) {
    const float* pos = rec->polyh ? rec->polyh->vertices : nullptr;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        std::memcpy(g->savedAxes, g->head.axes, sizeof g->savedAxes);
        g->savedXform = g->head.xform;
        if (g->savedPositions && pos)
            for (uint32_t i = 0; i < g->vertexCount; ++i)
                std::memcpy(g->savedPositions + 3 * i, pos + 3 * size_t{g->vertices[i]},
                            3 * sizeof(float));
    }
}

// Saves the present state as the new starting point and restarts each group's keys with a single
// one at time 0.
void vgroupResetKeys(PeditRecord* rec) {
    const bool animated = animGetScript(rec) != nullptr;
    const float* pos = rec->polyh ? rec->polyh->vertices : nullptr;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        std::memcpy(g->savedAxes, g->head.axes, sizeof g->savedAxes);
        g->savedXform = g->head.xform;
        // With a script and positions already saved, the existing keys and positions belong to the
        // animation and stay; only the axes and the transform are saved again.
        if (g->savedPositions && animated) continue;
        float* saved = static_cast<float*>(
            memRealloc(g->savedPositions, size_t{g->vertexCount ? g->vertexCount : 1} * 12));
        if (!saved) continue;
        g->savedPositions = saved;
        if (pos)
            for (uint32_t i = 0; i < g->vertexCount; ++i)
                std::memcpy(saved + 3 * i, pos + 3 * size_t{g->vertices[i]}, 3 * sizeof(float));
        if (g->keys) animSegFree(g->keys);
        g->keys = nullptr;
        void* seg = nullptr;
        // Without a segment keys stays null, and the functions that add or apply keys then answer
        // -1.
        if (animSegCreate(&seg) < 0) continue;
        g->keys = static_cast<AnimSegment*>(seg);
        FrameFloor* k =
            newKey(g->vertices, g->vertexCount, g->drawList, g->drawLength, kFloorRecordedStep);
        if (k) insertKey(g, k, 0);
    }
}

// The i-th saved position goes back to the i-th vertex of the list, so the list must be the same,
// in the same order, as when it was saved.
void vgroupRestoreState(PeditRecord* rec) {
    float* pos = rec->polyh ? rec->polyh->vertices : nullptr;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        std::memcpy(g->head.axes, g->savedAxes, sizeof g->savedAxes);
        g->head.xform = g->savedXform;
        if (g->savedPositions && pos)
            for (uint32_t i = 0; i < g->vertexCount; ++i)
                std::memcpy(pos + 3 * size_t{g->vertices[i]}, g->savedPositions + 3 * i,
                            3 * sizeof(float));
    }
}

// Returns the number of the edge that joins a and b, or -1. Only a is checked against the link
// count, since b is merely compared and never used as an index.
int32_t meshFindEdge(const Polyhedron* p, int32_t a, int32_t b) {
    if (!meshHasTables(p) || a < 0 || b < 0 || static_cast<uint32_t>(a) >= p->mesh.vertexLinkCount)
        return -1;
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge* ed = meshEdges(p);
    const uint32_t start = meshVertexLinks(p)[a];
    if (start == kMeshNone || start >= p->mesh.halfEdgeCount) return -1;
    // Round the ring of a: the twin's successor leaves a again. A ring that
    // does not come back within the half-edge count is broken.
    uint32_t h = start;
    for (uint32_t guard = 0; guard <= p->mesh.halfEdgeCount; ++guard) {
        const MeshEdge& e = ed[he[h].edge];
        // The twin is the edge's other half; its origin is the far end of the edge, which is what
        // gets compared with b.
        const uint32_t t = e.half[0] == h ? e.half[1] : e.half[0];
        // An edge with no second half is a border: the ring cannot be followed past it, and the
        // search ends with -1.
        if (t == kMeshNone || t >= p->mesh.halfEdgeCount) return -1;
        if (he[t].origin == static_cast<uint32_t>(b)) return static_cast<int32_t>(he[h].edge);
        h = he[t].next;
        if (h == start) return -1;
        if (he[h].origin != static_cast<uint32_t>(a)) return -1;
    }
    return -1;
}

// The marks still belong to the link or the record and must not be freed. With an active lattice
// the record is not consulted, even when the object has no link; every null return leaves the
// count at 0.
const uint8_t* peditGetVertexMarks(void* obj, uint32_t* count) {
    *count = 0;
    if (!polyhIsMesh(obj)) return nullptr;
    // While the deformation tool edits a lattice, its link holds the marks.
    if (auto* lat = static_cast<Lattice*>(deformGetActive(selGetCurrobj()))) {
        DeformLink* link = deformFindLink(obj, lat);
        if (!link || !link->marks) return nullptr;
        *count = link->vertexCount;
        return link->marks;
    }
    PeditRecord* rec = peditFindRecord(obj);
    if (!rec || !rec->marks) return nullptr;
    *count = rec->vertexArrayLength;
    return rec->marks;
}

const int32_t* peditGetDrawEdges(void* obj) {
    PeditRecord* rec = polyhIsMesh(obj) ? peditFindRecord(obj) : nullptr;
    return rec ? rec->drawEdges : nullptr;
}

// Has to run before a rebuild, since peditBuildDrawEdges does nothing while a list exists.
void peditFreeDrawEdges(PeditRecord* rec) {
    memFreeAndClear(&rec->drawEdges);
    rec->drawEdgeLength = 0;
}

// Builds a shorter copy of the edge strips that keeps the edges with at least one grouped vertex.
// Returns 0 also when there is nothing to build, and -1 only without memory.
int32_t peditBuildDrawEdges(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    if (!p || rec->drawEdges || !p->edgeStrips || p->edgeStripLength == 0) return 0;
    const uint32_t n = p->edgeStripLength;
    int32_t* out = static_cast<int32_t*>(memAlloc(size_t{n} * sizeof(int32_t)));
    if (!out) return -1;
    const int32_t* s = p->edgeStrips;
    // A mark with its top bit set reads as negative and means not grouped; vertices beyond the
    // marks array count as not grouped too.
    auto grouped = [&](int32_t v) {
        return v >= 0 && static_cast<uint32_t>(v) < rec->vertexArrayLength &&
               static_cast<int8_t>(rec->marks[v]) >= 0;
    };
    // Counting stops at three: with fewer free vertices than that the strips are copied whole.
    uint32_t free = 0;
    for (uint32_t v = 0; v < rec->vertexArrayLength && free < 3; ++v)
        if (static_cast<int8_t>(rec->marks[v]) < 0) ++free;
    uint32_t w = 0;
    if (free < 3) {
        std::memcpy(out, s, size_t{n} * sizeof(int32_t));
        w = n;
    } else {
        bool kept = false;
        uint32_t skipped = 0;
        int32_t prev = -1;
        bool prevGrouped = false;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t v = s[i];
            if (v < 0) {
                // A strip's end is written only if the strip contributed something, so strips
                // without a grouped vertex vanish altogether.
                if (kept && w > 0 && out[w - 1] >= 0) out[w++] = v;
                if (v == -1) break;
                kept = false;
                skipped = 0;
                prev = -1;
                prevGrouped = false;
                continue;
            }
            const bool g = grouped(v);
            if (g) {
                if (prev >= 0 && !prevGrouped) {
                    // With 1 and 5 grouped, the strip 0 1 2 3 4 5 -1 becomes 0 1 2 -2 4 5 -1. A
                    // break is written only when at least two vertices were skipped: one of them
                    // is dropped, which makes room for the -2 and keeps the output within n words.
                    // After a single skipped vertex the strip simply runs on.
                    if (kept && skipped > 1 && out[w - 1] >= 0) out[w++] = -2;
                    // When the vertex before was already written as the far end of the last kept
                    // edge, as 2 is in 1 2 3 with 1 and 3 grouped, it is not repeated.
                    if (!(w > 0 && out[w - 1] == prev)) out[w++] = prev;
                }
                out[w++] = v;
                kept = true;
                skipped = 0;
            } else if (prevGrouped) {
                out[w++] = v;
                skipped = 0;
            } else {
                ++skipped;
            }
            prev = v;
            prevGrouped = g;
        }
    }
    if (w == 0) {
        memFree(out);
        return 0;
    }
    // The last word must be the final end. If the last strips were dropped, as in 1 2 -2 5 6 -1
    // with 5 and 6 free, the output stops at -2 and that becomes -1.
    out[w - 1] = -1;
    rec->drawEdges = out;
    rec->drawEdgeLength = w;
    return 0;
}
