// The records that tie lattices to the objects they deform; see lattice.h.
// A lattice holds one LatticeObjectLink per linked object (the parent
// first); each polyhedron of a linked object's tree holds a DeformLink to
// the lattice and one DeformVertexStore with its undeformed vertices, made
// when the first link comes. The link class says where the lattice lies:
// 26 it is the polyhedron's own child, 27 it sits higher in the same tree,
// 28 outside. None of these records is written to files: the lattice's
// chunk carries the paths of its objects, and the links are made again
// after a load.
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/object.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/pedit/quaddiv.h"
#include "core/model/pick.h"
#include "core/model/deform/lattice.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/scene/halfedge/halfedge.h"

namespace {
// Class records stay zero until classOf first fills them. The three link classes are indexed by
// their distance from kClassDeformLinkOwn.
NodeClassRecord gStoreClass = {};
NodeClassRecord gObjectLinkClass = {};
NodeClassRecord gLinkClass[3] = {};
NodeClassRecord gFlagsClass = {};

constexpr uint16_t kStoreHoldsRest = 0x100;
// Contains kStoreHoldsRest (0x100), so marking a store restored also tells the link handler that
// the polyhedron shows its rest shape.
constexpr uint16_t kStoreRestored = 0x8100;
constexpr uint16_t kStoreDeformed = kStoreMovedParent | kStoreMovedShared;
constexpr uint16_t kOptQuadSubdiv = 0x0400;     // state 71
constexpr uint32_t kMsgPreparingDivision = 4001;  // "Preparing object for division %g%%"
constexpr uint32_t kEditDynamicSubdiv = 16;       // edit-record bit of the dynamic subdivision

// Frees a record without its destroy work: the caller has already taken
// its arrays or made the destroy a no-op.
void freeRaw(void* node) {
    (void)nodeAttachChild(nullptr, node);
    (void)nodeDeleteTree(node);
}

// The store owns its vertex copy, which default node destruction knows nothing about.
int32_t deformVertexStoreDestroy(void* obj) {
    memFree(static_cast<DeformVertexStore*>(obj)->vertices);
    return nodeDestroyDefault(obj);
}

// Deleting an object link undoes the deformation too: the object's polyhedra lose their links to
// this lattice. Code that wants just the record gone sets object to null first.
int32_t deformObjectLinkDestroy(void* obj) {
    LatticeObjectLink* l = static_cast<LatticeObjectLink*>(obj);
    memFree(l->path);
    l->path = nullptr;
    auto* lat = static_cast<Lattice*>(nodeGetParentRaw(l));
    if (l->object && nodeGetClassId(lat) == kClassLattice) {
        void* object = l->object;
        // Cleared before unlinking so that lookups made meanwhile through deformFindObjectLink no
        // longer find this dying record.
        l->object = nullptr;
        (void)deformUnlinkTree(object, lat);
    }
    return nodeDestroyDefault(obj);
}

// Strict ancestry: a node is not its own ancestor, so callers that accept the node itself compare
// for equality separately.
bool isAncestor(void* a, void* node) {
    for (void* x = nodeGetParentRaw(node); x; x = nodeGetParentRaw(x))
        if (x == a) return true;
    return false;
}

// Runs when a polyhedron's side of the tie goes first. A null lattice means the other side is
// already dealt with, which is how deformLinkFree gets rid of a link quietly.
int32_t deformLinkDestroy(void* obj) {
    DeformLink* l = static_cast<DeformLink*>(obj);
    if (l->lattice) {
        // The lattice forgets the object too (its own destroy would come
        // back here).
        if (LatticeObjectLink* ol = deformFindObjectLink(nodeGetParentRaw(l), l->lattice)) {
            // Without an object, the record's destroy handler skips its unlinking and does not
            // return to the link now being destroyed.
            ol->object = nullptr;
            freeRaw(ol);
        }
        l->lattice = nullptr;
    }
    memFree(l->local);
    memFree(l->marks);
    memFree(l->drawEdges);
    l->local = nullptr;
    l->marks = nullptr;
    l->drawEdges = nullptr;
    return nodeDestroyDefault(obj);
}

// The transform messages that keep a deformed polyhedron consistent, sent
// down an object's tree: the store puts the rest shape back, the links
// deform it again, the flags redo the dynamic subdivision after.
constexpr uint16_t kMsgMoves = 0x7;          // move, rotate, scale
constexpr uint16_t kMsgSuspend = 0x80;       // put the rest shape back
constexpr uint16_t kMsgAnimLattice = 0x200;  // animation: a lattice moved
constexpr uint16_t kMsgAnimUndivide = 0x400;
constexpr uint16_t kMsgResume = 0x800;       // deform again
// Includes the kMsgResume bit, so handlers testing that bit react to both messages. The link
// handler tells them apart by comparing the whole value.
constexpr uint16_t kMsgResumeSelected = 0x810;
// Shares its value with kMsgAnimUndivide on purpose of use: one message makes a store take back
// its subdivision and a link note that its lattice moved.
constexpr uint16_t kMsgLatticeRestored = 0x400;
constexpr uint16_t kStoreDisabled = 0x800;
constexpr uint16_t kLinkLatticeMovedInRestore = 0x2000, kLinkObjectMovedInRestore = 0x4000;
// The first mask covers two bits and the second is one of them: 0x4000 alone means restoring
// without the objects, 0x8000 means restoring with them.
constexpr uint16_t kAnimBaseRestore = 0xC000, kAnimRestoreObjects = 0x8000;  // state 48
constexpr uint32_t kEditDynamicSubdivBit = 16;

bool animRestoring() {
    return (svGet(kStateAnimOptions) & kAnimBaseRestore) != 0;
}

// The record serves as a signal: the handlers in this file look at nothing but its kind, so the
// rest stays as xformInit leaves it.
void sendThrough(void* root, uint16_t kind, uint32_t mode) {
    TransformRecord r;
    xformInit(&r);
    r.kind = kind;
    (void)nodeApplyXformTree(root, &r, mode);
}

// The rest shape back in the store's polyhedron, its dynamic subdivision
// taken back first.
void storeRestore(DeformVertexStore* s, Polyhedron* owner) {
    s->flags &= uint16_t(~(kStoreMovedParent | kStoreMovedOwn | kStoreMovedShared));
    (void)subdivUndivideTree(owner, kEditDynamicSubdivBit, 0);
    if (s->vertices) {
        // The counts can differ, so the smaller one bounds the copy. With 8 stored and 10 present
        // vertices, 8 * 3 * 4 = 96 bytes are copied and the last two stay put.
        const uint32_t n = s->vertexCount < owner->vertexCount ? s->vertexCount : owner->vertexCount;
        std::memcpy(owner->vertices, s->vertices, size_t(n) * 3 * sizeof(float));
        polyhMarkGeomChange(owner);
    }
    // Also sets the holds-rest bit again, which lets links of lattices in a selected tree deform
    // in the same pass.
    s->flags |= kStoreRestored;
}

bool selectedNode(const void* n) {
    return n && (nodeHeader(const_cast<void*>(n))->flags & kNodeSelected);
}

// Decides whether the rest shape must return before the links deform the polyhedron again. It does
// no deforming itself and reports 0 in every case, so a pass is not stopped here.
int32_t deformVertexStoreApplyXform(void* obj, TransformRecord* r) {
    auto* s = static_cast<DeformVertexStore*>(obj);
    auto* owner = static_cast<Polyhedron*>(nodeGetParentRaw(s));
    if ((s->flags & kStoreDisabled) || !polyhIsMesh(owner)) return 0;
    // Any movement mark means the vertices shown are no longer the rest shape. The link handler
    // reads this bit to see whether it has work to do.
    if (s->flags & (kStoreMovedParent | kStoreMovedOwn | kStoreMovedShared)) s->flags &= uint16_t(~kStoreHoldsRest);
    const uint16_t k = r->kind;
    // Suspending is unconditional: it ignores movement marks, selection and a running animation
    // restore.
    if (k & kMsgSuspend) {
        storeRestore(s, owner);
        return 0;
    }
    const bool restoring = animRestoring();
    if (restoring) {
        if (k & kMsgAnimUndivide) (void)subdivUndivideTree(owner, kEditDynamicSubdivBit, 0);
        // During an animation restore, single moves are not acted on. Vertices are put back once,
        // when the closing resume message comes.
        if (!(k & kMsgResume)) return 0;
    }
    bool put = false;
    // A moved outside lattice forces a restore by itself, while a moved inherited one needs the
    // tests below. A store marked only for its own lattice leaves at the return 0.
    if (s->flags & kStoreMovedShared) {
        put = true;
    } else if (!(s->flags & kStoreMovedParent)) {
        return 0;
    } else if (restoring) {
        put = true;
    } else {
        // One of the object and a lattice above it moves and the other not.
        const bool mine = selectedNode(owner);
        // Example: with the polyhedron selected and the lattice's parent not, they move apart and
        // the rest shape is needed. With both selected they move together and the deformed shape
        // stays valid.
        for (void* n = nodeFindChild(owner, kClassDeformLinkParent); n && !put;
             n = nodeNextOfClass(n, kClassDeformLinkParent)) {
            const Lattice* lat = static_cast<DeformLink*>(n)->lattice;
            if (lat && lat->head.parent && selectedNode(lat->head.parent) != mine) put = true;
        }
    }
    if (put) storeRestore(s, owner);
    return 0;
}

// Deforms the polyhedron by one lattice again, in two steps: local coordinates first, then the
// lattice. It counts on the store handler having run before it, as it reads the store's flags.
int32_t deformLinkApplyXform(void* obj, TransformRecord* r) {
    auto* l = static_cast<DeformLink*>(obj);
    void* object = nodeGetParentRaw(l);
    Lattice* lat = l->lattice;
    if ((l->linkFlags & kDeformLinkDisabled) || !lat || !polyhIsMesh(object)) return 0;
    DeformVertexStore* store = deformFindVertexStore(object);
    if (!store) return 0;
    const uint16_t c = nodeGetClassId(l);
    const uint16_t k = r->kind;
    bool linear = false;
    // While animation restores, messages are merely noted in the link's flags. However many moves
    // arrive, the deformation is computed once, on resume.
    if (animRestoring()) {
        if (k & kMsgLatticeRestored) {
            l->linkFlags |= kLinkLatticeMovedInRestore;
            return 0;
        }
        if (k & kMsgMoves) {
            l->linkFlags |= kLinkObjectMovedInRestore;
            return 0;
        }
        if (!(k & kMsgResume)) return 0;
        // A lattice that is the polyhedron's own child travels with it, so only a move of the
        // lattice matters. For the other classes a move of either side counts, and without the
        // object-restore bit they are recomputed regardless.
        const bool go = c == kClassDeformLinkOwn
                            ? (l->linkFlags & kLinkLatticeMovedInRestore) != 0
                            : (l->linkFlags & (kLinkLatticeMovedInRestore | kLinkObjectMovedInRestore)) ||
                                  !(svGet(kStateAnimOptions) & kAnimRestoreObjects);
        if (!go) return 0;
        // The notes are used up here, so the next restore starts with none.
        l->linkFlags &= uint16_t(~(kLinkLatticeMovedInRestore | kLinkObjectMovedInRestore));
    } else {
        if (k & kMsgSuspend) return 0;
        // The lattice hangs in the polyhedron's own tree under a selected parent. If the store did
        // not put the rest shape back in this pass, the shape is still deformed and applying the
        // lattice again would deform it twice.
        if ((c == kClassDeformLinkOwn || c == kClassDeformLinkParent) && selectedNode(lat->head.parent)) {
            if (!(store->flags & kStoreHoldsRest)) return 0;
        } else if (k == kMsgResumeSelected) {
            return 0;
        }
        // Plain moves use the linear setting and resumes do not: kind 0x1 gives true, 0x800 gives
        // false.
        linear = !(k & kMsgResume);
    }
    // A lattice outside the polyhedron's own children moved relative to it.
    if (c != kClassDeformLinkOwn) l->linkFlags |= kLinkStale;
    // The linear bit is lent to the lattice for this one computation. Its own flags are put back
    // below, whether or not the computation succeeds.
    const uint16_t saved = lat->latticeFlags;
    if (linear) lat->latticeFlags |= kLatticeLinear;
    if (deformComputeLocalCoords(object, lat) >= 0) {
        l->linkFlags |= kLinkPending;
        (void)deformApplyLattice(object, lat);
    }
    lat->latticeFlags = saved;
    return 0;
}

// Passes a lattice's movement on to the object it deforms, during an animation restore only. The
// object's links just note it; the work waits for resume.
int32_t deformObjectLinkApplyXform(void* obj, TransformRecord* r) {
    auto* ol = static_cast<LatticeObjectLink*>(obj);
    auto* lat = static_cast<Lattice*>(nodeGetParentRaw(ol));
    if ((ol->flags & kDeformLinkDisabled) || !ol->object || !animRestoring() || !lat) return 0;
    // A lattice directly under its object is carried along by the object's moves, so those do not
    // count. For a lattice elsewhere they do, provided that objects are being restored.
    if (lat->head.parent == ol->object) {
        if (!(r->kind & kMsgAnimLattice)) return 0;
    } else if (!(r->kind & (kMsgMoves | kMsgAnimLattice)) || !(svGet(kStateAnimOptions) & kAnimRestoreObjects)) {
        return 0;
    }
    // Only the kind is changed, and on a copy, because the caller's record goes on to other nodes.
    TransformRecord copy = *r;
    copy.kind = kMsgLatticeRestored;
    (void)nodeApplyXformTree(ol->object, &copy, kWalkAll);
    return 0;
}

// Last stage of a resume: the dynamic subdivision is rebuilt on the vertices the links have just
// deformed.
int32_t deformFlagsApplyXform(void* obj, TransformRecord* r) {
    auto* f = static_cast<DeformFlags*>(obj);
    auto* owner = static_cast<Polyhedron*>(nodeGetParentRaw(f));
    if ((f->flags & kDeformFlagsDisabled) || !(r->kind & kMsgResume) || !owner) return 0;
    nodeHeader(owner)->flags |= kNodeGeometryChanged;
    if (f->flags & kDeformFlagsSubdivStale) {
        (void)subdivUndivideTree(owner, kEditDynamicSubdivBit, 0);
        // With the quad option off, the old subdivision is removed and nothing replaces it.
        if (f->flags & kDeformFlagsQuadSubdiv) (void)subdivDynamicQuadTree(owner, nullptr, 0);
        f->flags &= uint16_t(~kDeformFlagsSubdivStale);
        nodeNotifyChangedTree(owner, 1);
    }
    return 0;
}

// These records are not copied with their owner: a copy is linked anew.
int32_t noDuplicate(void*, void** out) {
    *out = nullptr;
    // The error code goes with a null *out, so a caller that copies a tree gets no record to
    // attach.
    return errNotImplemented;
}

// Fills a class record on first use, recognised by its class id of 0. Later calls return it
// unchanged, so the destroy argument counts only the first time.
NodeClassRecord* classOf(NodeClassRecord* c, uint16_t id, int32_t (*destroy)(void*)) {
    if (c->base.classId == 0) {
        nodeClassInit(c, id);
        c->base.destroy = destroy;
        c->base.duplicate = noDuplicate;
        if (id == kClassVertexStore || id == kClassDeformFlags) c->base.aspect = deformStoreAspect;
        if (id == kClassDeformFlags) c->base.serialize = deformFlagsSerialize;
        // Links to outside lattices get no draw handler, unlike the other two link classes.
        if (id == kClassDeformLinkOwn || id == kClassDeformLinkParent) c->draw = deformLinkDraw;
        if (id == kClassVertexStore) c->applyXform = deformVertexStoreApplyXform;
        if (id == kClassLatticeObjectLink) c->applyXform = deformObjectLinkApplyXform;
        // Relies on the three link class ids being consecutive, as do linkCreate and the loops
        // from Own to Shared.
        if (id >= kClassDeformLinkOwn && id <= kClassDeformLinkShared) c->applyXform = deformLinkApplyXform;
        if (id == kClassDeformFlags) c->applyXform = deformFlagsApplyXform;
    }
    return c;
}

// T must begin with a node head. *out stays null unless everything succeeds, and a record that
// cannot be attached is deleted here. A null owner gives a free-standing record that the caller
// must attach or delete.
template <class T>
int32_t createUnder(void* owner, NodeClassRecord* c, T** out) {
    *out = nullptr;
    T* rec = nullptr;
    int32_t rc = nodeCreate(&rec, c, sizeof(T));
    if (rc < 0) return rc;
    rec->head.flags |= kNodeSelected | kNodeMember;
    if (owner && (rc = nodeAttachChild(owner, rec)) < 0) {
        (void)nodeDeleteTree(rec);
        return rc;
    }
    *out = rec;
    return 0;
}

// which is 0 to 2 and picks both the class record and the id: 1 takes gLinkClass[1] with 26 + 1 =
// 27, a lattice higher in the same tree.
int32_t linkCreate(void* object, int which, DeformLink** out) {
    return createUnder(object,
                       classOf(&gLinkClass[which], uint16_t(kClassDeformLinkOwn + which),
                               deformLinkDestroy),
                       out);
}

DeformFlags* findFlags(void* p) {
    return static_cast<DeformFlags*>(nodeFindChild(p, kClassDeformFlags));
}

DeformLink* firstLink(void* p, uint16_t c) {
    return static_cast<DeformLink*>(nodeFindChild(p, c));
}

uint32_t linkCount(void* p) {
    uint32_t n = 0;
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(p, c); l; l = nodeNextOfClass(l, c)) ++n;
    return n;
}

// The polyhedra and standalone deformers of a tree, gathered before a
// pass that adds or deletes their children.
std::vector<Polyhedron*> meshesOf(void* root);

// Both records exist only to serve links, so they go when the polyhedron has none left.
void deleteStoreAndFlags(void* p) {
    if (void* s = deformFindVertexStore(p)) (void)nodeDeleteTree(s);
    if (void* f = findFlags(p)) (void)nodeDeleteTree(f);
}

// The vertex store back into its polyhedron.
void restoreVertices(Polyhedron* p) {
    // Unlike storeRestore, this puts vertices back without touching the dynamic subdivision. No
    // store, or one without vertices, leaves the polyhedron as it is.
    DeformVertexStore* s = deformFindVertexStore(p);
    if (!s || !s->vertices) return;
    const uint32_t n = s->vertexCount < p->vertexCount ? s->vertexCount : p->vertexCount;
    std::memcpy(p->vertices, s->vertices, size_t(n) * 3 * sizeof(float));
    s->flags = uint16_t((s->flags & ~(kStoreDeformed | kStoreMovedOwn)) | kStoreRestored);
    polyhMarkGeomChange(p);
}

int32_t suspendOne(void* node, void*) {
    if (polyhIsMesh(node)) restoreVertices(static_cast<Polyhedron*>(node));
    return 0;
}

// Every link of the polyhedron marked pending, then each lattice applied.
int32_t resumeOne(void* node, void*) {
    if (!polyhIsMesh(node)) return 0;
    // Lattices act in class order: the polyhedron's own, then those above it, then those outside.
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(node, c); l; l = nodeNextOfClass(l, c)) {
            DeformLink* link = static_cast<DeformLink*>(l);
            if (link->linkFlags & kDeformLinkDisabled) continue;
            // A link whose coordinates cannot be computed is passed over, and the remaining
            // lattices still apply.
            if (deformComputeLocalCoords(node, link->lattice) < 0) continue;
            link->linkFlags |= kLinkPending;
            (void)deformApplyLattice(node, link->lattice);
        }
    return 0;
}

int32_t walk(void* tree, int32_t (*fn)(void*, void*), void* arg) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = fn;
    req.argument = arg;
    req.mode = kWalkAll;
    return treeWalk(tree, &req);
}

int32_t gatherMesh(void* node, void* arg) {
    if (polyhIsMesh(node)) static_cast<std::vector<Polyhedron*>*>(arg)->push_back(static_cast<Polyhedron*>(node));
    return 0;
}

std::vector<Polyhedron*> meshesOf(void* root) {
    std::vector<Polyhedron*> out;
    if (root) (void)walk(root, gatherMesh, &out);
    return out;
}

void suspendResume(Polyhedron* p) {
    suspendOne(p, nullptr);
    (void)resumeOne(p, nullptr);
}

// A lattice's owner lies inside root (root itself included).
bool ownerInside(const Lattice* lat, void* root) {
    // A null lattice, or one with no parent, counts as outside.
    void* owner = lat ? lat->head.parent : nullptr;
    return owner && (owner == root || isAncestor(root, owner));
}

struct Relink {
    const char* path;
    void* found;
};

// Nodes whose path name cannot be built are skipped as not matching. path must have room for
// kLinkPathSize characters.
int32_t matchPath(void* node, void* arg) {
    Relink* r = static_cast<Relink*>(arg);
    char path[kLinkPathSize];
    if (nodeGetPathName(nullptr, node, path, sizeof path) < 0) return 0;
    if (std::strcmp(path, r->path) != 0) return 0;
    r->found = node;
    return 1;
}

// The lattice's object links resolved from their paths and linked; an
// object link left without object is dropped.
void relinkLattice(Lattice* lat, void* root) {
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;) {
        LatticeObjectLink* l = static_cast<LatticeObjectLink*>(c);
        // The successor is fetched first because the link may be deleted further down.
        c = nodeNextOfClass(c, kClassLatticeObjectLink);
        // A link without a path is relinked only if its object is a group, whose polyhedra may
        // still need links. One that names a polyhedron directly is kept as it stands.
        bool relink = !l->path && nodeGetClassId(l->object) == kClassGroup;
        if (l->path) {
            Relink r = {l->path, nullptr};
            // An empty path is not searched for and ends up as not found.
            if (l->path[0]) (void)walk(root, matchPath, &r);
            memFree(l->path);
            l->path = nullptr;
            // The loss is recorded in a state bit instead of failing the whole pass, so one
            // missing object does not keep others from being linked.
            if (!r.found)
                (void)svSet(kStateMissing, uint16_t(svGet(kStateMissing) | kMissingDeformed));
            else
                l->object = r.found;
            relink = r.found != nullptr;
        }
        if (!l->object) {
            (void)nodeDeleteTree(l);
            continue;
        }
        if (!relink) continue;
        // The object is left set when linking fails part-way, so deleting the record also takes
        // off the links already made.
        if (deformLinkTree(l->object, lat) < 0) {
            (void)nodeDeleteTree(l);
            continue;
        }
        (void)deformRefreshLattice(lat);
    }
}

// arg is the tree's root: the lattices found in the walk look for their objects in that same tree.
int32_t relinkOne(void* node, void* arg) {
    if (nodeGetClassId(node) == kClassLattice) relinkLattice(static_cast<Lattice*>(node), arg);
    return 0;
}

// nodeWalkSimple visits attributes too; they hold no store.
int32_t findStore(void* node, void*) {
    return nodeGetClassId(node) == kClassVertexStore ? 1 : 0;
}
}  // namespace

// The result is a small number carried in a pointer, not an address, and must not be dereferenced.
void* deformStoreAspect(void*, int16_t code) {
    return reinterpret_cast<void*>(uintptr_t(code == kAspectKind ? 1 : 0));
}

// Copies the object's present vertices as its rest shape, so it must be called while the object is
// undeformed. Without an object it gives an empty, unattached store.
int32_t deformVertexStoreCreate(void* object, DeformVertexStore** out) {
    int32_t rc = createUnder(nullptr, classOf(&gStoreClass, kClassVertexStore, deformVertexStoreDestroy), out);
    if (rc < 0) return rc;
    DeformVertexStore* s = *out;
    s->flags = kStoreHoldsRest;
    if (object) {
        const Polyhedron* p = static_cast<const Polyhedron*>(object);
        const size_t bytes = size_t(p->vertexCount) * 3 * sizeof(float);
        // A polyhedron with no vertices still gets a store, with count 0 and a null array. One
        // with 8 vertices gets a copy of 8 * 3 * 4 = 96 bytes.
        if (bytes) {
            void* copy = nullptr;
            if ((rc = memDup(p->vertices, &copy, bytes)) < 0) {
                (void)nodeDeleteAndClear(out);
                return rc;
            }
            s->vertices = static_cast<float*>(copy);
        }
        s->vertexCount = p->vertexCount;
        // From here the store owns the copy, so deleting it on failure frees both and clears *out.
        if ((rc = nodeAttachChild(object, s)) < 0) {
            (void)nodeDeleteAndClear(out);
            return rc;
        }
    }
    return 0;
}

int32_t deformFlagsCreate(void* owner, void** out) {
    DeformFlags* f = nullptr;
    int32_t rc = createUnder(owner, classOf(&gFlagsClass, kClassDeformFlags, nodeDestroyDefault), &f);
    *out = f;
    return rc;
}

int32_t deformLinkCreateOwn(void* object, DeformLink** out) {
    return linkCreate(object, 0, out);
}
int32_t deformLinkCreateInherited(void* object, DeformLink** out) {
    return linkCreate(object, 1, out);
}
int32_t deformLinkCreateShared(void* object, DeformLink** out) {
    return linkCreate(object, 2, out);
}

// Removes the link but leaves the lattice's object link alone, because the destroy handler sees no
// lattice. Callers look after that side themselves. Null is accepted.
void deformLinkFree(DeformLink* link) {
    if (!link) return;
    link->lattice = nullptr;
    freeRaw(link);
}

// Reads or writes the flags as one 16-bit value, in text or binary form, inside a chunk of its
// own.
int32_t deformFlagsSerialize(void* obj, ChunkFile* f) {
    DeformFlags* d = static_cast<DeformFlags*>(obj);
    const bool write = f->mode == kChunkModeWrite;
    int32_t rc = objfileBeginChunk(f, chunkTag("DDiv"), 0, 1, obj, nodeGetParentRaw(obj));
    if (rc < 0) return rc;
    if (f->form == kChunkFormText) {
        if (write) {
            rc = chunkPrintf(f, "\nFlags %x", unsigned(d->flags));
        } else {
            unsigned short v = 0;
            const int32_t n = strmScanf(f->stream, "\nFlags %hx", &v);
            // The chunk is closed on this early exit too, so begin and end stay paired.
            if (n < 1) {
                (void)objfileEndChunk(f);
                return n;
            }
            d->flags = v;
        }
    } else {
        rc = write ? strmWrite16(f->stream, &d->flags, 1) : strmRead16(f->stream, &d->flags, 1);
    }
    // A loaded quad flag is kept only if the owner's mesh structure can be built, since a later
    // resume acts on the flag without checking again.
    if (rc >= 0 && !write && (d->flags & kDeformFlagsQuadSubdiv)) {
        void* owner = nodeGetParentRaw(obj);
        if (!owner || meshBuildTree(owner, 0) < 0) d->flags &= ~kDeformFlagsQuadSubdiv;
    }
    const int32_t end = objfileEndChunk(f);
    // The first error wins; a failure to close the chunk shows only if reading or writing went
    // well.
    return rc < 0 ? rc : end;
}

int32_t deformObjectLinkCreate(Lattice* lat, LatticeObjectLink** out) {
    return createUnder(lat, classOf(&gObjectLinkClass, kClassLatticeObjectLink, deformObjectLinkDestroy),
                       out);
}

// Makes both halves of the tie: the record under the lattice and the links in the polyhedra. An
// existing record for the object or an ancestor is reused. The shape does not change until the
// tree is resumed.
int32_t deformAttach(void* object, Lattice* lat) {
    if (!object || !lat) return -1;
    LatticeObjectLink* ol = deformFindObjectLink(object, lat);
    if (!ol) {
        if (deformObjectLinkCreate(lat, &ol) < 0) return -1;
        ol->object = object;
    }
    if (deformLinkTree(object, lat) < 0) {
        ol->object = nullptr;
        (void)nodeDeleteTree(ol);
        return -1;
    }
    return 0;
}

// Adds what each polyhedron of the tree lacks and leaves existing stores, flags and links alone,
// so repeating the call is harmless. On failure, what was made so far remains and the caller
// decides about it.
int32_t deformLinkTree(void* object, Lattice* lat) {
    void* home = nodeGetParentRaw(lat);
    for (Polyhedron* p : meshesOf(object)) {
        // One store serves any number of lattices. It is made for the first and must not be taken
        // again from vertices that a lattice has already deformed.
        if (!deformFindVertexStore(p)) {
            DeformVertexStore* s = nullptr;
            if (deformVertexStoreCreate(p, &s) < 0) return -1;
        }
        if (!findFlags(p)) {
            void* f = nullptr;
            if (deformFlagsCreate(p, &f) < 0) return -1;
            // A new flags record takes over the quad setting of a standalone deformer that holds
            // the lattice, but only if the mesh structure for it could be built.
            const DeformFlags* own = findFlags(home);
            if (nodeGetClassId(home) == kClassStandaloneDeformer && own &&
                (own->flags & kDeformFlagsQuadSubdiv) && meshBuildTree(p, 4001) >= 0)
                static_cast<DeformFlags*>(f)->flags |= kDeformFlagsQuadSubdiv;
        }
        if (deformFindLink(p, lat)) continue;
        // Example: for a lattice under group G and a polyhedron P inside G, home is G, an ancestor
        // of P, so which is 1. A separate standalone deformer gives 2.
        const int which = home == p ? 0 : isAncestor(home, p) ? 1 : 2;
        DeformLink* l = nullptr;
        if (linkCreate(p, which, &l) < 0) return -1;
        l->lattice = lat;
        // Both marks make the first resume compute the local coordinates from nothing and then
        // apply the lattice.
        l->linkFlags = kLinkStale | kLinkPending;
    }
    return 0;
}

// Takes the lattice off the polyhedra only. The lattice's object link is not touched; its destroy
// handler is what normally calls this.
int32_t deformUnlinkTree(void* object, Lattice* lat) {
    for (Polyhedron* p : meshesOf(object)) {
        DeformLink* l = deformFindLink(p, lat);
        if (!l) continue;
        const uint16_t c = nodeGetClassId(l);
        if (linkCount(p) == 1) {
            // The last lattice goes: the polyhedron keeps the shape it has
            // now (a suspended tree has its rest shape back already).
            deleteStoreAndFlags(p);
            deformLinkFree(l);
        } else if (c == kClassDeformLinkShared ||
                   (c == kClassDeformLinkParent && firstLink(p, kClassDeformLinkOwn))) {
            // Freed before the shape is rebuilt, since resumeOne applies every enabled link it
            // still finds.
            deformLinkFree(l);
            suspendResume(p);
        } else {
            // The polyhedron's rest shape stays; the other lattices deform
            // it again without this one.
            restoreVertices(p);
            deformLinkFree(l);
            (void)resumeOne(p, nullptr);
        }
    }
    return 0;
}

// Prepares a tree for standing on its own: links that reach a lattice through something above root
// are cut, those that belong to root or lie within it stay.
void deformCutLinksOutside(void* root) {
    for (Polyhedron* p : meshesOf(root)) {
        for (void* n = nodeFindChild(p, kClassDeformLinkParent); n;) {
            DeformLink* l = static_cast<DeformLink*>(n);
            n = nodeNextOfClass(n, kClassDeformLinkParent);
            // An inherited lattice survives if its parent is root or below it, because it then
            // goes along with the tree.
            if (!ownerInside(l->lattice, root)) deformLinkFree(l);
        }
        for (void* n = nodeFindChild(p, kClassDeformLinkShared); n;) {
            DeformLink* l = static_cast<DeformLink*>(n);
            n = nodeNextOfClass(n, kClassDeformLinkShared);
            // The lookup also matches ancestors. A record that names root itself stays valid,
            // while one that names a group above root covered this tree only as part of that
            // group.
            const LatticeObjectLink* ol = l->lattice ? deformFindObjectLink(root, l->lattice) : nullptr;
            if (ol && ol->object != root) deformLinkFree(l);
        }
        // With no lattice left the rest shape comes back, unlike deformUnlinkTree, which keeps the
        // present shape when the last link goes.
        if (!linkCount(p)) {
            restoreVertices(p);
            deleteStoreAndFlags(p);
        } else {
            suspendResume(p);
        }
    }
}

// Removes the lattices' records that name root exactly; a record for a group above it stays.
void deformDropRootLinks(void* root) {
    for (Polyhedron* p : meshesOf(root))
        for (uint16_t c = kClassDeformLinkParent; c <= kClassDeformLinkShared; ++c)
            for (void* n = nodeFindChild(p, c); n; n = nodeNextOfClass(n, c)) {
                Lattice* lat = static_cast<DeformLink*>(n)->lattice;
                LatticeObjectLink* ol = lat ? deformFindObjectLink(root, lat) : nullptr;
                if (ol && ol->object == root) {
                    // With object cleared, the deletion does not unlink the tree, so the polyhedra
                    // keep their own links.
                    ol->object = nullptr;
                    (void)nodeDeleteTree(ol);
                }
            }
}

// Strips deformation from a tree: lattices hanging on the node go first, then subobjects are
// handled one by one, and a polyhedron finally loses the lattices that reach it from elsewhere.
void deformRemoveTree(void* node) {
    if (!node) return;
    while (void* lat = nodeFindChild(node, kClassLattice)) (void)nodeDeleteTree(lat);
    if (!polyhIsMesh(node)) {
        for (void* c = nodeFirstSubobject(node); c;) {
            // Taken before the recursion, which may change what hangs below the node.
            void* next = nodeNextSubobject(c);
            deformRemoveTree(c);
            c = next;
        }
        return;
    }
    // The first link is looked up afresh each turn, because deleting its lattice changes the list
    // being read. The lattice goes even though it sits higher in the tree and may deform other
    // polyhedra.
    for (DeformLink* l = firstLink(node, kClassDeformLinkParent); l && l->lattice;
         l = firstLink(node, kClassDeformLinkParent))
        (void)nodeDeleteTree(l->lattice);
    for (bool again = true; again;) {
        again = false;
        for (void* n = nodeFindChild(node, kClassDeformLinkShared); n && !again;
             n = nodeNextOfClass(n, kClassDeformLinkShared)) {
            Lattice* lat = static_cast<DeformLink*>(n)->lattice;
            if (LatticeObjectLink* ol = lat ? deformFindObjectLink(node, lat) : nullptr) {
                (void)nodeDeleteTree(ol);
                again = true;
            }
        }
    }
    listFreeAll(&static_cast<Polyhedron*>(node)->mesh.editRecords);
}

// A store exists as long as a polyhedron has links, so finding one anywhere in the tree answers
// whether it is deformed. A null node gives 0.
int32_t deformHasVertexStoreTree(void* node) {
    return node && nodeWalkSimple(node, findStore, nullptr) > 0 ? 1 : 0;
}

// node is what gets searched and root is what counts as inside. For a polyhedron P under group G
// with G's lattice, root G gives 0 and root P gives 1. A shared link counts without further test.
int32_t deformHasOutsideLinksTree(void* node, void* root) {
    for (Polyhedron* p : meshesOf(node)) {
        if (firstLink(p, kClassDeformLinkShared)) return 1;
        for (void* n = nodeFindChild(p, kClassDeformLinkParent); n;
             n = nodeNextOfClass(n, kClassDeformLinkParent))
            if (!ownerInside(static_cast<DeformLink*>(n)->lattice, root)) return 1;
    }
    return 0;
}

// Fits the store to a changed vertex count. Old entries keep their rest positions, and new ones
// take the polyhedron's present positions, so those must be undeformed.
void deformResizeVertexStore(void* polyh) {
    Polyhedron* p = static_cast<Polyhedron*>(polyh);
    DeformVertexStore* s = deformFindVertexStore(p);
    if (!s) return;
    if (s->vertexCount != p->vertexCount) {
        float* v = static_cast<float*>(memRealloc(s->vertices, size_t(p->vertexCount) * 3 * sizeof(float)));
        // Null is a failure only if vertices were asked for. The store's fields and the links are
        // then left as they were.
        if (!v && p->vertexCount) return;
        // Growing from 8 to 10 vertices copies 2 * 3 * 4 = 24 bytes, starting at float 24.
        // Shrinking just drops the tail.
        if (p->vertexCount > s->vertexCount)
            std::memcpy(v + 3 * size_t(s->vertexCount), p->vertices + 3 * size_t(s->vertexCount),
                        size_t(p->vertexCount - s->vertexCount) * 3 * sizeof(float));
        s->vertices = v;
        s->vertexCount = p->vertexCount;
    }
    // The flags are replaced as a whole, even when the count has not changed, so earlier movement
    // marks are gone.
    s->flags = kStoreRestored;
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* n = nodeFindChild(p, c); n; n = nodeNextOfClass(n, c)) {
            DeformLink* l = static_cast<DeformLink*>(n);
            l->linkFlags = kLinkAppended | 0x2000;
            if (l->lattice) (void)deformComputeLocalCoords(p, l->lattice);
        }
}

// Follows the resize but replaces the appended mark by the stale one, so the next pass recomputes
// the coordinates of the whole polyhedron instead of relying on those from the resize.
void deformResizeAfterDivide(void* polyh) {
    deformResizeVertexStore(polyh);
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* n = nodeFindChild(polyh, c); n; n = nodeNextOfClass(n, c)) {
            DeformLink* l = static_cast<DeformLink*>(n);
            l->linkFlags = kLinkStale;
            // Lattices outside the tree are left out of the record scope marking.
            if (c != kClassDeformLinkShared && l->lattice) (void)deformMarkRecordScope(polyh, l->lattice);
        }
}

void deformRestoreVertices(void* polyh) {
    if (polyhIsMesh(polyh)) restoreVertices(static_cast<Polyhedron*>(polyh));
}

// The message goes to the links alone, not through the polyhedron. Neither the store nor the flags
// record sees it, so the dynamic subdivision is not redone.
void deformResumeLinks(void* polyh) {
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(polyh, c); l; l = nodeNextOfClass(l, c)) sendThrough(l, kMsgResume, kWalkAll);
}

// Looks at the polyhedron's own children only; for a group, go through the lattice with
// deformFindObjectLink.
DeformLink* deformFindLink(void* object, const Lattice* lat) {
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(object, c); l; l = nodeNextOfClass(l, c))
            if (static_cast<DeformLink*>(l)->lattice == lat) return static_cast<DeformLink*>(l);
    return nullptr;
}

// A record for a group covers everything below it: asked about polyhedron P inside linked group G,
// this returns G's record. Callers that need an exact match compare its object with theirs.
LatticeObjectLink* deformFindObjectLink(void* object, Lattice* lat) {
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink)) {
        LatticeObjectLink* l = static_cast<LatticeObjectLink*>(c);
        if (l->object && (l->object == object || isAncestor(l->object, object))) return l;
    }
    return nullptr;
}

DeformVertexStore* deformFindVertexStore(void* object) {
    return static_cast<DeformVertexStore*>(nodeFindChild(object, kClassVertexStore));
}

// The next record is read after fn returns, so fn must not delete the object link it was called
// for.
void deformForEachLinkedObject(void (*fn)(void* object, Lattice* lat), Lattice* lat) {
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        if (void* obj = static_cast<LatticeObjectLink*>(c)->object) fn(obj, lat);
}

// Links are not stored in files, so this must run once the whole tree is loaded, as paths are
// looked up from root.
int32_t deformRelinkAfterLoad(void* root) {
    if (!root) return 0;
    return walk(root, relinkOne, root);
}

// Works by message, so unlike deformRestoreVertices it also takes back the dynamic subdivision.
// Pair it with deformResumeTree, or the tree stays in its rest shape.
void deformSuspendTree(void* tree) {
    if (tree) sendThrough(tree, kMsgSuspend, kWalkAll);
}

void deformResumeTree(void* tree) {
    if (tree) sendThrough(tree, kMsgResume, kWalkAll);
}

// Outside an animation restore, only links to lattices in the polyhedron's own tree whose parent
// is selected respond.
void deformResumeSelectedTree(void* tree) {
    if (tree) sendThrough(tree, kMsgResumeSelected, kWalkAll);
}

// Carries the option from the state word to the polyhedra; deformSyncQuadOption goes the other
// way. With apply 0 just the flags change and the geometry waits.
int32_t deformSetQuadOption(void* root, int32_t apply) {
    if (!root) return 0;
    const bool on = (svGet(kStateDeformOptions) & kOptQuadSubdiv) != 0;
    // Built before any flag is touched, so a failure leaves the polyhedra with their old setting.
    if (on && meshBuildTree(root, kMsgPreparingDivision) < 0) return -1;
    for (Polyhedron* p : meshesOf(root)) {
        DeformFlags* f = findFlags(p);
        // No flags record means the polyhedron takes no part in deformation, so the option does
        // not concern it.
        if (!f) continue;
        if (on) {
            f->flags |= kDeformFlagsQuadSubdiv;
            if (apply) (void)subdivDynamicQuadTree(p, nullptr, 1);
        } else {
            f->flags &= uint16_t(~kDeformFlagsQuadSubdiv);
            if (apply) (void)subdivUndivideTree(p, kEditDynamicSubdiv, 1);
        }
    }
    return 0;
}

// Sets the option from what the tree holds. The last polyhedron with a flags record decides: set
// on the first and clear on the second turns the option off.
void deformSyncQuadOption(void* root) {
    if (!root) return;
    int state = -1;
    for (Polyhedron* p : meshesOf(root))
        if (const DeformFlags* f = findFlags(p)) state = (f->flags & kDeformFlagsQuadSubdiv) ? 1 : 0;
    // Still -1 if no polyhedron has a flags record; the user's option then stays as it is.
    if (state < 0) return;
    const uint16_t v = svGet(kStateDeformOptions);
    if (state) {
        (void)svSet(kStateDeformOptions, uint16_t(v | kOptQuadSubdiv));
        meshSyncFaceAttrsTree(root);
    } else {
        (void)svSet(kStateDeformOptions, uint16_t(v & ~kOptQuadSubdiv));
    }
}

int32_t deformRefreshSubdivTree(void* root, int32_t apply) {
    return deformSetQuadOption(root, apply);
}
