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

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/object.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/deform/deformlink.h"
#include "core/model/pick.h"
#include "core/model/deform/lattice.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"

namespace {
NodeClassRecord gStoreClass = {};
NodeClassRecord gObjectLinkClass = {};
NodeClassRecord gLinkClass[3] = {};

int32_t storeDestroy(void* obj) {
    memFree(static_cast<DeformVertexStore*>(obj)->vertices);
    return nodeDestroyDefault(obj);
}

int32_t objectLinkDestroy(void* obj) {
    memFree(static_cast<LatticeObjectLink*>(obj)->path);
    return nodeDestroyDefault(obj);
}

int32_t linkDestroy(void* obj) {
    DeformLink* l = static_cast<DeformLink*>(obj);
    memFree(l->local);
    memFree(l->marks);
    memFree(l->drawEdges);
    return nodeDestroyDefault(obj);
}

// These records are not copied with their owner: a copy is linked anew.
int32_t noDuplicate(void*, void** out) {
    *out = nullptr;
    return errNotImplemented;
}

NodeClassRecord* classOf(NodeClassRecord* c, uint16_t id, int32_t (*destroy)(void*)) {
    if (c->base.classId == 0) {
        nodeClassInit(c, id);
        c->base.destroy = destroy;
        c->base.duplicate = noDuplicate;
    }
    return c;
}

template <class T>
int32_t createUnder(void* owner, NodeClassRecord* c, T** out) {
    *out = nullptr;
    T* rec = nullptr;
    int32_t rc = nodeCreate(&rec, c, sizeof(T));
    if (rc < 0) return rc;
    if ((rc = nodeAttachChild(owner, rec)) < 0) {
        (void)nodeDeleteTree(rec);
        return rc;
    }
    *out = rec;
    return 0;
}

bool isAncestor(void* a, void* node) {
    for (void* x = nodeGetParentRaw(node); x; x = nodeGetParentRaw(x))
        if (x == a) return true;
    return false;
}

int32_t ensureStore(Polyhedron* p) {
    if (deformFindVertexStore(p)) return 0;
    DeformVertexStore* s = nullptr;
    int32_t rc = createUnder(p, classOf(&gStoreClass, kClassVertexStore, storeDestroy), &s);
    if (rc < 0) return rc;
    const size_t bytes = size_t(p->vertexCount) * 3 * sizeof(float);
    if (bytes) {
        s->vertices = static_cast<float*>(memAlloc(bytes));
        if (!s->vertices) {
            (void)nodeAttachChild(nullptr, s);
            (void)nodeDeleteTree(s);
            return errNoMemory;
        }
        std::memcpy(s->vertices, p->vertices, bytes);
    }
    s->vertexCount = p->vertexCount;
    return 0;
}

struct LinkWalk {
    Lattice* lat;
    int32_t rc;
};

int32_t linkOne(void* node, void* arg) {
    LinkWalk* w = static_cast<LinkWalk*>(arg);
    if (!polyhIsMesh(node) || deformFindLink(node, w->lat)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(node);
    void* home = nodeGetParentRaw(w->lat);
    const int which = home == node ? 0 : isAncestor(home, node) ? 1 : 2;
    DeformLink* l = nullptr;
    int32_t rc = ensureStore(p);
    if (rc >= 0)
        rc = createUnder(
            p, classOf(&gLinkClass[which], uint16_t(kClassDeformLinkOwn + which), linkDestroy), &l);
    if (rc < 0) {
        w->rc = rc;
        return -1;
    }
    l->lattice = w->lat;
    l->linkFlags = kLinkStale | kLinkPending;
    return 0;
}

// The vertex store back into its polyhedron (the same count only).
void restoreVertices(Polyhedron* p) {
    DeformVertexStore* s = deformFindVertexStore(p);
    if (!s || !s->vertices || s->vertexCount != p->vertexCount) return;
    std::memcpy(p->vertices, s->vertices, size_t(s->vertexCount) * 3 * sizeof(float));
    polyhMarkGeomChange(p);
}

int32_t suspendOne(void* node, void*) {
    if (polyhIsMesh(node)) restoreVertices(static_cast<Polyhedron*>(node));
    return 0;
}

// Every link of the polyhedron marked pending, then each lattice applied.
int32_t resumeOne(void* node, void*) {
    if (!polyhIsMesh(node)) return 0;
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(node, c); l; l = nodeNextOfClass(l, c)) {
            DeformLink* link = static_cast<DeformLink*>(l);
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

struct Relink {
    void* root;
    const char* path;
    void* found;
};

int32_t matchPath(void* node, void* arg) {
    Relink* r = static_cast<Relink*>(arg);
    char path[kLinkPathSize];
    if (nodeGetPathName(nullptr, node, path, sizeof path) < 0) return 0;
    if (std::strcmp(path, r->path) != 0) return 0;
    r->found = node;
    return 1;
}

int32_t relinkLattice(void* node, void* arg) {
    if (nodeGetClassId(node) != kClassLattice) return 0;
    Lattice* lat = static_cast<Lattice*>(node);
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink)) {
        LatticeObjectLink* l = static_cast<LatticeObjectLink*>(c);
        if (l->object || !l->path || !l->path[0]) continue;
        Relink r = {arg, l->path, nullptr};
        (void)walk(arg, matchPath, &r);
        memFree(l->path);
        l->path = nullptr;
        if (!r.found) {
            (void)svSet(kStateMissing, uint16_t(svGet(kStateMissing) | kMissingDeformed));
            continue;
        }
        l->object = r.found;
        if (deformLinkLattice(r.found, lat) >= 0) (void)deformRefreshLattice(lat);
    }
    return 0;
}
}  // namespace

int32_t deformObjectLinkCreate(Lattice* lat, LatticeObjectLink** out) {
    int32_t rc = createUnder(
        lat, classOf(&gObjectLinkClass, kClassLatticeObjectLink, objectLinkDestroy), out);
    if (rc >= 0) (*out)->flags = 1 | 2;
    return rc;
}

int32_t deformLinkLattice(void* parent, Lattice* lat) {
    LatticeObjectLink* ol = nullptr;
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c && !ol;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        if (static_cast<LatticeObjectLink*>(c)->object == parent)
            ol = static_cast<LatticeObjectLink*>(c);
    if (!ol) {
        if (deformObjectLinkCreate(lat, &ol) < 0) return -1;
        ol->object = parent;
    }
    LinkWalk w = {lat, 0};
    (void)walk(parent, linkOne, &w);
    return w.rc < 0 ? -1 : 0;
}

DeformLink* deformFindLink(void* object, const Lattice* lat) {
    for (uint16_t c = kClassDeformLinkOwn; c <= kClassDeformLinkShared; ++c)
        for (void* l = nodeFindChild(object, c); l; l = nodeNextOfClass(l, c))
            if (static_cast<DeformLink*>(l)->lattice == lat) return static_cast<DeformLink*>(l);
    return nullptr;
}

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

void deformForEachLinkedObject(void (*fn)(void* object, Lattice* lat), Lattice* lat) {
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        if (void* obj = static_cast<LatticeObjectLink*>(c)->object) fn(obj, lat);
}

int32_t deformRelinkAfterLoad(void* root) {
    if (!root) return 0;
    return walk(root, relinkLattice, root);
}

void deformSuspendTree(void* tree) {
    if (tree) (void)walk(tree, suspendOne, nullptr);
}

void deformResumeTree(void* tree) {
    if (tree) (void)walk(tree, resumeOne, nullptr);
}
