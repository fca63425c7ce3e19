// Polyhedron node: creation, class slots, face records and derived data.
// Holds: every count matches its array (an absent array has count 0);
// faces and holes are owned by the polyhedron; derived data are valid only
// while their node flag is set and are rebuilt by whoever needs them next.
#include "core/scene/poly/polyh.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyfile.h"

namespace {
// One record per class, shared by every node of that class. They start zeroed and are filled by
// createOf when the first node of the class is made.
NodeClassRecord gPolyhClass;
NodeClassRecord gDeformerClass;

// Answers null for four aspects that polyhAspect grants and passes every other code on to it, so
// an aspect added there reaches the deformer too unless it is listed here.
void* deformerAspect(void* obj, int16_t code) {
    switch (code) {
        case kAspectCopyable:
        case kAspectLodSwitch:
        case kAspectPhysical:
        case kAspectPlaces:
            return nullptr;
        default:
            return polyhAspect(obj, code);
    }
}

// Both classes use the Polyhedron struct, so they share destroy and the box slot. They differ in
// aspects, file routine and drawing, and only the polyhedron gets polyhDuplicate.
void initClass(NodeClassRecord* c, uint16_t id) {
    nodeClassInit(c, id);
    c->base.destroy = polyhDestroy;
    c->base.aspect = id == kClassPolyhedron ? polyhAspect : deformerAspect;
    c->base.serialize = id == kClassPolyhedron ? polyhSerialize : standaloneDeformerSerialize;
    c->draw = id == kClassPolyhedron ? polyhDraw : standaloneDeformerDraw;
    if (id == kClassPolyhedron) c->base.duplicate = polyhDuplicate;
    c->applyXform = nodeApplyXformDefault;
    c->getBBox = polyhBBoxSlot;
    c->updateDerived = nodeUpdateBounds;
}

int32_t createOf(NodeClassRecord* cls, uint16_t id, Polyhedron** out) {
    // The destroy slot doubles as the "already initialised" mark: it is null until initClass has
    // run, so the record is filled once, before nodeCreate needs it.
    if (!cls->base.destroy) initClass(cls, id);
    Polyhedron* p = nullptr;
    int32_t rc = nodeCreate(&p, cls, sizeof(Polyhedron));
    *out = p;
    if (rc < 0) return rc;
    listInit(&p->mesh.editRecords);
    p->second = 2.0f;
    p->d3dCache = nullptr;
    return 0;
}

void freeFaces(Polyhedron* p) {
    // The blocks of a large mesh are cold by now: the faces a few steps on,
    // and the heap's record in front of their corner blocks, are fetched
    // while this face is freed.
    constexpr int32_t kAhead = 8;
    PolyFace** faces = p->faces;
    for (int32_t i = p->faceCount - 1; i >= 0; --i) {
        if (i >= 2 * kAhead) __builtin_prefetch(faces[i - 2 * kAhead]);
        if (i >= kAhead) {
            // Reading a->corners touches the face record itself, which was prefetched eight steps
            // earlier. With i = 20, the record of face 4 and the corner block of face 12 are
            // requested; the record of face 12 was requested at i = 28.
            if (const PolyFace* a = faces[i - kAhead]; a && a->corners)
                __builtin_prefetch(reinterpret_cast<const char*>(a->corners) - 16, 1);
        }
        faceFree(&faces[i]);
    }
    memFreeAndClear(&p->faces);
    // Clearing the count together with the array keeps the two in step, so a second call finds
    // nothing to free.
    p->faceCount = 0;
}

// Every corner of the face (outline and holes) on vertex v gets next face n.
void setCornerNeighbours(PolyFace* f, uint32_t v, uint32_t n) {
    for (int16_t c = 0; c < f->count; ++c) {
        if (f->corners[c].vertex == v) f->corners[c].nextFace = n;
    }
    for (uint8_t h = 0; h < f->holeCount; ++h) {
        PolyHole* hole = f->holes[h];
        for (int16_t c = 0; hole && c < hole->count; ++c) {
            if (hole->corners[c].vertex == v) hole->corners[c].nextFace = n;
        }
    }
}

// Returns obj itself when it has no parent. The mark functions below start from here, so a change
// is flagged over the whole tree and not just on the mesh.
void* topAncestor(void* obj) {
    void* top = obj;
    while (void* up = nodeGetParent(top)) top = up;
    return top;
}
}  // namespace

int32_t polyhCreate(Polyhedron** out) {
    return createOf(&gPolyhClass, kClassPolyhedron, out);
}

// The material tree is part of a usable deformer: if it cannot be built, the new node is deleted
// again and the error returned, so the caller has nothing to release.
int32_t standaloneDeformerCreate(Polyhedron** out) {
    int32_t rc = createOf(&gDeformerClass, kClassStandaloneDeformer, out);
    if (rc < 0) return rc;
    rc = polyhInitMaterialsTree(*out);
    if (rc < 0) nodeDeleteAndClear(out);
    return rc;
}

// True means the object may be cast to Polyhedron, since nodes of both classes are allocated with
// that struct.
bool polyhIsMesh(const void* obj) {
    uint16_t id = nodeGetClassId(obj);
    return id == kClassPolyhedron || id == kClassStandaloneDeformer;
}

// The node itself goes last, because the two calls before it still read its fields.
int32_t polyhDestroy(void* obj) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    polyhClear(p);
    polyhFreeMaterialTable(p);
    return nodeDestroyDefault(obj);
}

// Empties the geometry but keeps the node, its transform and its material table, so the mesh can
// be filled again. Each count is zeroed with its array. The node flags are not touched here.
void polyhClear(Polyhedron* p) {
    memFreeAndClear(&p->vertices);
    p->vertexCount = 0;
    memFreeAndClear(&p->normals);
    p->normalCount = 0;
    memFreeAndClear(&p->uvs);
    p->uvCount = 0;
    memFreeAndClear(&p->edgeStrips);
    p->edgeStripLength = 0;
    freeFaces(p);
    meshFree(p);
    p->d3dCache = nullptr;  // the display driver's cache goes with its driver
}

// The result is either a pointer into the node or a small integer cast to a pointer, depending on
// the code, so the caller must know which to expect. Pointers stay good only as long as the node.
// Null means the aspect is not supported.
void* polyhAspect(void* obj, int16_t code) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(kNodeKindGeometric | kNodeKindHasChildren);
        case kAspectName:
            return &p->head.name;
        case kAspectAxes:
            return p->head.axes;
        case kAspectXform:
            return &p->head.xform;
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
        case kAspectPhysical:
        case kAspectPlaces:
            return reinterpret_cast<void*>(1);
        case kAspectClassConst:
            return reinterpret_cast<void*>(56);
        case kAspectUnits:
            return &p->head.units;
        case kAspectMaterials:
            return &p->materials;
        case kAspectLodSwitch:
            return &p->lodSwitch;
        default:
            return nullptr;
    }
}

// Null means out of memory only. A count of zero or less gives a valid face without corners, its
// count left at 0. Corners start zeroed, so until they are filled they all name vertex 0.
PolyFace* faceNewEmpty(int16_t count) {
    PolyFace* f = static_cast<PolyFace*>(memCalloc(sizeof(PolyFace)));
    if (!f || count <= 0) return f;
    f->corners =
        static_cast<FaceCorner*>(memCalloc(static_cast<size_t>(count) * sizeof(FaceCorner)));
    if (!f->corners) {
        memFree(f);
        return nullptr;
    }
    f->count = count;
    return f;
}

PolyHole* holeNewEmpty(int16_t count) {
    PolyHole* h = static_cast<PolyHole*>(memCalloc(sizeof(PolyHole)));
    if (!h || count <= 0) return h;
    h->corners =
        static_cast<FaceCorner*>(memCalloc(static_cast<size_t>(count) * sizeof(FaceCorner)));
    if (!h->corners) {
        memFree(h);
        return nullptr;
    }
    h->count = count;
    return h;
}

// Takes the address of the owner's variable so that it can be cleared; a null address or an
// already cleared variable is accepted, which lets error paths call it unconditionally.
void holeFree(PolyHole** var) {
    if (!var || !*var) return;
    memFree((*var)->corners);
    memFreeAndClear(var);
}

void faceFree(PolyFace** var) {
    if (!var || !*var) return;
    PolyFace* f = *var;
    // The holes must go before the array that points to them. The index is a signed 32-bit value
    // so that the countdown can pass below zero and stop.
    for (int32_t h = f->holeCount - 1; h >= 0; --h) holeFree(&f->holes[h]);
    memFree(f->holes);
    memFree(f->corners);
    memFreeAndClear(var);
}

// On failure *out is null, which faceCopy relies on when it cleans up.
int32_t holeCopy(const PolyHole* src, PolyHole** out) {
    *out = holeNewEmpty(src->count);
    if (!*out) return errNoMemory;
    if (src->count > 0)
        std::memcpy((*out)->corners, src->corners,
                    static_cast<size_t>(src->count) * sizeof(FaceCorner));
    (*out)->spare = src->spare;
    return 0;
}

int32_t faceCopy(const PolyFace* src, PolyFace** out) {
    PolyFace* f = faceNewEmpty(src->count);
    *out = f;
    if (!f) return errNoMemory;
    if (src->count > 0)
        std::memcpy(f->corners, src->corners, static_cast<size_t>(src->count) * sizeof(FaceCorner));
    f->flags = src->flags;
    std::memcpy(f->normalCorners, src->normalCorners, 3);
    f->material = src->material;
    for (uint8_t h = 0; h < src->holeCount; ++h) {
        PolyHole* copy = nullptr;
        // If holeCopy fails, copy is null and freeing it does nothing. If faceAddHole fails, the
        // face has not taken the hole, so it is freed here; faceFree then releases the holes added
        // so far and clears *out.
        if (holeCopy(src->holes[h], &copy) < 0 || faceAddHole(f, copy) < 0) {
            holeFree(&copy);
            faceFree(out);
            return errNoMemory;
        }
    }
    return 0;
}

// The face owns h only after a return of 0. On an error the caller still owns it, and the face
// keeps its old hole array and count.
int32_t faceAddHole(PolyFace* f, PolyHole* h) {
    // Loops over holes use an 8-bit index, so a count above 255 would never let them end.
    if (f->holeCount == 255) return errOverflow;
    PolyHole** holes =
        static_cast<PolyHole**>(memRealloc(f->holes, (f->holeCount + 1u) * sizeof(PolyHole*)));
    if (!holes) return errNoMemory;
    f->holes = holes;
    f->holes[f->holeCount++] = h;
    return 0;
}

// A corner counts as coloured when its alpha is not zero. Only the outline is looked at, so
// colours on hole corners alone give 0.
int32_t faceHasCornerColors(const PolyFace* f) {
    for (int16_t c = 0; c < f->count; ++c) {
        if (f->corners[c].alpha) return 1;
    }
    return 0;
}

// Unit normal of the plane through the three corners picked by normalCorners, as (p2 - p1) x (p0 -
// p1). For p0 = (1,0,0), p1 = (0,0,0), p2 = (0,1,0) this gives (0,0,-1). The caller must make sure
// that those corners and their vertices exist.
void faceNormal(const float* v, const PolyFace* f, float* out) {
    const float* p0 = v + 3 * f->corners[f->normalCorners[0]].vertex;
    const float* p1 = v + 3 * f->corners[f->normalCorners[1]].vertex;
    const float* p2 = v + 3 * f->corners[f->normalCorners[2]].vertex;
    float a[3], b[3];
    mxSubVecInto3f(p2, p1, a);
    mxSubVecInto3f(p0, p1, b);
    mxXProdVec3f(a, b, out);
    mxNormalize3f(out);
}

// Box in the mesh's own coordinates, computed on demand and kept until kNodeBoxValid is cleared.
// Code that moves vertices must therefore call polyhMarkGeomChange, or the old box is returned.
// Null means there are no vertices.
const BBox6* polyhGetBBox(Polyhedron* p) {
    if (p->vertexCount == 0 || !p->vertices) return nullptr;
    if (p->head.flags & kNodeBoxValid) return &p->box;
    // Starting from the first vertex rather than from zero keeps the origin out of the box of a
    // mesh that lies away from it.
    for (int k = 0; k < 3; ++k) p->box.min[k] = p->box.max[k] = p->vertices[k];
    for (uint32_t i = 1; i < p->vertexCount; ++i) {
        const float* v = p->vertices + 3 * i;
        for (int k = 0; k < 3; ++k) {
            if (v[k] < p->box.min[k]) p->box.min[k] = v[k];
            if (v[k] > p->box.max[k]) p->box.max[k] = v[k];
        }
    }
    p->head.flags |= kNodeBoxValid;
    return &p->box;
}

// Widens the caller's box instead of setting it, so one box can gather several objects; the caller
// must initialise it first. A mesh without vertices leaves it as it was. Each vertex is
// transformed, which gives a tighter box under rotation than transforming the corners of p->box
// would.
int32_t polyhBBoxSlot(void* obj, const Mx34* m, BBox6* box) {
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    Mx34 total = p->head.xform;
    // Without m the node's own transform is used alone.
    if (m) mxCompose3f(&p->head.xform, m, &total);
    // The point transform inline, so that the loop keeps the matrix in
    // registers (a selection marker takes the box of its object on every eye
    // step of a drag).
    float lo[3] = {box->min[0], box->min[1], box->min[2]};
    float hi[3] = {box->max[0], box->max[1], box->max[2]};
    const float* v = p->vertices;
    for (uint32_t i = 0; i < p->vertexCount; ++i, v += 3) {
        float w[3];
        mxApplyPoint3f(v, w, &total);
        for (int k = 0; k < 3; ++k) {
            if (w[k] < lo[k]) lo[k] = w[k];
            if (w[k] > hi[k]) hi[k] = w[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        box->min[k] = lo[k];
        box->max[k] = hi[k];
    }
    return 0;
}

// Guarantees at least one entry, a single (0,0), so that index 0 can be looked up. An existing
// array is left alone.
int32_t polyhEnsureUv(Polyhedron* p) {
    if (p->uvs) return 0;
    p->uvs = static_cast<float*>(memCalloc(2 * sizeof(float)));
    if (!p->uvs) return errNoMemory;
    p->uvCount = 1;
    return 0;
}

// Links the faces around each vertex into a ring through nextFace, in order of face index. If
// faces 2, 5 and 9 share a vertex, its corners in 2 get 5, those in 5 get 9 and those in 9 get 2.
// A vertex used by a single face points back to that face.
int32_t polyhComputeAdjacency(Polyhedron* p) {
    if (p->head.flags & kNodeAdjacencyValid) return 0;
    // At least one element is requested, so that a null result means lack of memory even for a
    // mesh without vertices.
    size_t n = p->vertexCount ? p->vertexCount : 1;
    int32_t* last = static_cast<int32_t*>(memAlloc(n * sizeof(int32_t)));
    int32_t* first = static_cast<int32_t*>(memAlloc(n * sizeof(int32_t)));
    if (!last || !first) {
        memFree(last);
        memFree(first);
        return errNoMemory;
    }
    // Filling with 0xFF bytes makes every entry -1, meaning that no face has been seen at this
    // vertex yet.
    std::memset(last, 0xFF, n * sizeof(int32_t));
    std::memset(first, 0xFF, n * sizeof(int32_t));
    auto visit = [&](int32_t f, const FaceCorner* c) {
        uint32_t v = c->vertex;
        if (v >= p->vertexCount) return;
        // A face can meet the same vertex twice, for example in its outline and in a hole. The
        // test against f keeps it from being linked to itself halfway round; setCornerNeighbours
        // later sets all its corners on that vertex at once.
        if (last[v] >= 0 && last[v] != f) {
            setCornerNeighbours(p->faces[last[v]], v, static_cast<uint32_t>(f));
        } else if (last[v] < 0) {
            first[v] = f;
        }
        last[v] = f;
    };
    for (int32_t f = 0; f < p->faceCount; ++f) {
        PolyFace* face = p->faces[f];
        for (int16_t c = 0; c < face->count; ++c) visit(f, &face->corners[c]);
        for (uint8_t h = 0; h < face->holeCount; ++h) {
            for (int16_t c = 0; c < face->holes[h]->count; ++c)
                visit(f, &face->holes[h]->corners[c]);
        }
    }
    // Closes each ring by pointing the last face at the first. Vertices that no face uses still
    // hold -1 and are passed over.
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        if (last[v] >= 0)
            setCornerNeighbours(p->faces[last[v]], v, static_cast<uint32_t>(first[v]));
    }
    memFree(last);
    memFree(first);
    p->head.flags |= kNodeAdjacencyValid;
    return 0;
}

// Recomputes only what is needed. K is the number of leading normals that may be kept: with valid
// normals and a mesh grown from 8 to 10 vertices, K is 8 and only normals 8 and 9 are built. Each
// face adds its unit normal whatever its area, and the sums are normalised at the end.
int32_t polyhUpdateVertexNormals(Polyhedron* p) {
    uint32_t V = p->vertexCount, K = p->normalCount;
    bool valid = p->head.flags & kNodeNormalsValid;
    if (K == V && valid) return 0;
    if (K != V) {
        float* n = static_cast<float*>(memRealloc(p->normals, (V ? V : 1) * 3 * sizeof(float)));
        if (!n) return errNoMemory;
        p->normals = n;
        p->normalCount = V;
    }
    // The array has just shrunk. Valid normals that remain need no work; otherwise K must come
    // down to V, or later steps would count entries that are gone.
    if (K > V) {
        if (valid) return 0;
        K = V;
    }
    const uint8_t* marks = nullptr;
    uint32_t M = 0;
    if (!valid) {
        marks = peditGetVertexMarks(p, &M);
        // A nonzero mark keeps the stored normal; unmarked ones are zeroed to be summed afresh.
        // Marks that do not cover all K old normals are ignored, and K = 0 then rebuilds
        // everything.
        if (marks && M >= K) {
            for (uint32_t i = 0; i < M && i < V; ++i) {
                if (!marks[i]) std::memset(p->normals + 3 * i, 0, 3 * sizeof(float));
            }
        } else {
            marks = nullptr;
            K = 0;
        }
    }
    if (V > K) std::memset(p->normals + 3 * K, 0, (V - K) * 3 * sizeof(float));
    // Must pick out exactly the normals that were not zeroed above: adding to a kept normal would
    // count its faces twice.
    auto skip = [&](uint32_t v) { return v < K && (valid || (marks && v < M && marks[v])); };
    for (int32_t f = 0; f < p->faceCount; ++f) {
        PolyFace* face = p->faces[f];
        // Fewer than three corners define no plane, so such a face contributes nothing.
        if (face->count < 3) continue;
        float n[3];
        faceNormal(p->vertices, face, n);
        auto add = [&](const FaceCorner& c) {
            if (c.vertex < V && !skip(c.vertex)) mxAddVec3f(n, p->normals + 3 * c.vertex);
        };
        for (int16_t c = 0; c < face->count; ++c) add(face->corners[c]);
        for (uint8_t h = 0; h < face->holeCount; ++h) {
            for (int16_t c = 0; c < face->holes[h]->count; ++c) add(face->holes[h]->corners[c]);
        }
    }
    // The same choice as in skip, reversed: only the sums built in this call are normalised.
    for (uint32_t v = 0; v < V; ++v) {
        if (v >= K || (!valid && !(marks && v < M && marks[v]))) mxNormalize3f(p->normals + 3 * v);
    }
    p->head.flags |= kNodeNormalsValid;
    return 0;
}

// Deep copy of the geometry, mesh tables and materials. Normals, node flags and the display cache
// are not copied, so polyhUpdateVertexNormals builds the copy's normals when they are first
// needed. On failure *out stays null.
int32_t polyhDuplicate(void* obj, void** out) {
    Polyhedron* src = static_cast<Polyhedron*>(obj);
    Polyhedron* p = nullptr;
    *out = nullptr;
    int32_t rc = polyhCreate(&p);
    if (rc < 0) return rc;
    rc = nodeCopyName(src, p);
    std::memcpy(p->head.axes, src->head.axes, sizeof p->head.axes);
    p->head.xform = src->head.xform;
    p->head.units = src->head.units;
    // Once rc is negative, all further copying is skipped and the first error is kept for the
    // check at the end. Each count is set only after its array has been copied, so a half-built
    // copy can still be destroyed.
    auto dup = [&](const void* from, void** to, size_t bytes) {
        if (rc >= 0 && from && bytes) rc = memDup(from, to, bytes);
    };
    dup(src->vertices, reinterpret_cast<void**>(&p->vertices),
        src->vertexCount * 3 * sizeof(float));
    if (rc >= 0) p->vertexCount = src->vertexCount;
    dup(src->uvs, reinterpret_cast<void**>(&p->uvs), src->uvCount * 2 * sizeof(float));
    if (rc >= 0) p->uvCount = src->uvCount;
    dup(src->edgeStrips, reinterpret_cast<void**>(&p->edgeStrips),
        src->edgeStripLength * sizeof(int32_t));
    if (rc >= 0) p->edgeStripLength = src->edgeStripLength;
    if (rc >= 0 && src->faceCount > 0) {
        p->faces = static_cast<PolyFace**>(
            memCalloc(static_cast<size_t>(src->faceCount) * sizeof(PolyFace*)));
        if (!p->faces) rc = errNoMemory;
        for (int32_t i = 0; rc >= 0 && i < src->faceCount; ++i) {
            rc = faceCopy(src->faces[i], &p->faces[i]);
            // The count grows face by face, so after a failure nodeDeleteTree frees just the faces
            // that were completed.
            if (rc >= 0) p->faceCount = i + 1;
        }
    }
    if (rc >= 0) rc = meshCopyTables(src, p);
    if (rc >= 0) rc = polyhCopyMaterialTable(src, p);
    p->lodSwitch = src->lodSwitch;
    p->second = src->second;
    if (rc < 0) {
        nodeDeleteTree(p);
        return rc;
    }
    *out = p;
    return 0;
}

// For moved vertices. The box and normal flags are in the mask but not in the value, so both get
// rebuilt on next use. Adjacency is left out, because moving vertices does not change which faces
// share them.
void polyhMarkGeomChange(Polyhedron* p) {
    nodeSetFlagsTree(topAncestor(p), 3, kNodeGeometryChanged,
                     kNodeGeometryChanged | kNodeBoxValid | kNodeNormalsValid);
    fileMarkSceneChanged(1);
}

// For changed faces or corners: the edges are rebuilt at once, while adjacency waits for the next
// polyhComputeAdjacency. Box and normal flags are not in this mask, so a change that also moves
// vertices needs polyhMarkGeomChange as well.
void polyhMarkTopologyChange(Polyhedron* p) {
    polyhBuildEdges(p);
    nodeSetFlagsTree(topAncestor(p), 3, kNodeTopologyChanged,
                     kNodeTopologyChanged | kNodeAdjacencyValid);
    fileMarkSceneChanged(1);
}

// Materials affect none of the derived geometry, so no validity flag is in the mask.
void polyhMarkMaterialChange(Polyhedron* p) {
    nodeSetFlagsTree(topAncestor(p), 3, kNodeMaterialsChanged, kNodeMaterialsChanged);
    fileMarkSceneChanged(1);
}
