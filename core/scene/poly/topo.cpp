// Adjacency mesh build. Holds: every edge names its two ends ordered by
// name (as C strings, so V10 comes before V2) and at most two faces; the
// lists are pushed at the head and run in the reverse of insertion order.
// Edge lookup is a linear search of the edge list per corner, so the build
// is quadratic in the edge count; the pools keep rebuilds free of heap calls.
#include "core/scene/poly/topo.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/geoseg.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// Turns a polyhedron's flat vertex and face arrays into linked vertices, edges and faces that
// point at one another. topoAttach makes the empty record, topoBuild fills it and topoFree hands
// its contents back to the pools. A build runs in a fixed order: optional splitting of faces,
// vertices, face planes, a sort of the faces, edges found through a hash of vertex pairs, and last
// the normals of degenerate faces, which need their neighbours' planes. Split triangles live only
// during the build; afterwards the face records refer to the polyhedron's own faces.
NodeClassRecord gTopoClass;

void* topoAspect(void*, int16_t code) {
    return code == kAspectKind ? reinterpret_cast<void*>(kNodeKindHasChildren) : nullptr;
}

// The normal is (p0 - p1) x (p2 - p1), normalised, over the three normal corners; d puts p1 on the
// plane.
void planeOf(const PolyFace* f, const float* (*pos)(const void*, uint32_t), const void* ctx,
             float* plane) {
    const float* p0 = pos(ctx, f->corners[f->normalCorners[0]].vertex);
    const float* p1 = pos(ctx, f->corners[f->normalCorners[1]].vertex);
    const float* p2 = pos(ctx, f->corners[f->normalCorners[2]].vertex);
    float a[3], b[3];
    mxSubVecInto3f(p0, p1, a);
    mxSubVecInto3f(p2, p1, b);
    mxXProdVec3f(a, b, plane);
    mxNormalize3f(plane);
    plane[3] = -mxDProdVec3f(plane, p1);
}

const float* polyPos(const void* ctx, uint32_t v) {
    // Positions are packed x, y, z, so vertex 4 starts at float 12.
    return static_cast<const float*>(ctx) + 3 * v;
}

// qsort passes no context to its comparison, so the reference normal travels here. It points at a
// local array of topoBuild and is valid only during that sort.
thread_local const float* gSortRef;
// Ascending dot product with the reference: a face pointing the opposite way scores -1 and comes
// first, a parallel one scores 1 and comes last. Ties have no defined order, since qsort is not
// stable.
int compareFaces(const void* a, const void* b) {
    const AdjFace* fa = *static_cast<AdjFace* const*>(a);
    const AdjFace* fb = *static_cast<AdjFace* const*>(b);
    float da = mxDProdVec3f(fa->plane, gSortRef), db = mxDProdVec3f(fb->plane, gSortRef);
    return da < db ? -1 : da > db ? 1 : 0;
}

AdjFace* otherFace(const AdjEdge* e, const AdjFace* f) {
    // Null when the edge has no second face; f itself when f holds both sides, as in a face of two
    // corners.
    return e->f1 == f ? e->f2 : e->f1;
}
}  // namespace

int32_t topoAttach(void* owner, AdjacencyRecord** out) {
    // The destroy pointer doubles as the sign that the class record has been set up.
    if (!gTopoClass.base.destroy) {
        nodeClassInit(&gTopoClass, kClassAdjacency);
        gTopoClass.base.destroy = topoDestroy;
        gTopoClass.base.aspect = topoAspect;
    }
    AdjacencyRecord* r = nullptr;
    int32_t rc = nodeCreate(&r, &gTopoClass, sizeof(AdjacencyRecord));
    *out = r;
    if (rc < 0) return rc;
    r->head.flags |= kNodeMember;
    if (owner) {
        rc = nodeAttachChild(owner, r);
        if (rc < 0) {
            nodeDeleteAndClear(out);
            return rc;
        }
    }
    return 0;
}

void topoFree(AdjacencyRecord* r) {
    auto drain = [](AdjRef** list, void (*fn)(void*)) {
        AdjRef* x = *list;
        while (x) {
            // The link is read first because topoReleaseRef overwrites the reference with the
            // pool's own link and mark.
            AdjRef* next = x->next;
            fn(x->item);
            topoReleaseRef(x);
            x = next;
        }
        *list = nullptr;
    };
    // The order of the three lists does not matter: releasing a record returns its own blocks and
    // references but never follows a reference to another record.
    drain(&r->vertices, [](void* v) { topoReleaseVertex(static_cast<AdjVertex*>(v)); });
    drain(&r->edges, [](void* e) { topoReleaseEdge(static_cast<AdjEdge*>(e)); });
    drain(&r->faces, [](void* f) { topoReleaseFace(static_cast<AdjFace*>(f)); });
}

int32_t topoDestroy(void* obj) {
    topoFree(static_cast<AdjacencyRecord*>(obj));
    return nodeDestroyDefault(obj);
}

// Links the edge into the edge lists of both ends; the record's list and the faces are left to the
// caller. For V2 and V10, v1 is V10 whichever is passed first, so dir does not depend on how a
// face walks the edge.
AdjEdge* topoNewEdgeBetween(AdjVertex* a, AdjVertex* b) {
    AdjEdge* e = topoNewEdge();
    if (!e) return nullptr;
    if (std::strcmp(a->name, b->name) > 0) {
        AdjVertex* t = a;
        a = b;
        b = t;
    }
    e->v1 = a;
    e->v2 = b;
    if (topoRefPush(e, &a->edges) < 0 || topoRefPush(e, &b->edges) < 0) {
        topoReleaseEdge(e);
        return nullptr;
    }
    mxSubVecInto3f(b->pos, a->pos, e->dir);
    e->length = mxMagnitude3f(e->dir);
    // Two ends at the same position leave dir a zero vector, so length must be tested before dir
    // is used.
    if (e->length != 0) mxDivScalar3f(e->length, e->dir);
    return e;
}

// The mean of the corners, not the centre of area: (0,0,0), (3,0,0), (0,3,0) give (1,1,0), and a
// vertex used by two corners counts twice. An empty list gives zeros.
void topoFaceCentroid(const AdjFace* f, float* out) {
    double s[3] = {0, 0, 0};
    int32_t n = 0;
    for (AdjRef* r = f->verts; r; r = r->next, ++n) {
        const float* p = static_cast<AdjVertex*>(r->item)->pos;
        for (int k = 0; k < 3; ++k) s[k] += p[k];
    }
    for (int k = 0; k < 3; ++k) out[k] = n ? float(s[k] / n) : 0.0f;
}

int32_t topoFaceIsPlanar(const PolyFace* f, const float* v) {
    float plane[4];
    planeOf(f, polyPos, v, plane);
    // d is taken again from corner 0, so the distances below are measured from that corner. The
    // limit is absolute, in the units of the vertex array, and does not grow with the face.
    plane[3] = -mxDProdVec3f(plane, v + 3 * f->corners[0].vertex);
    for (int16_t c = 0; c < f->count; ++c) {
        if (std::fabs(mxDProdVec3f(plane, v + 3 * f->corners[c].vertex) + plane[3]) > 1e-5f)
            return 0;
    }
    return 1;
}

int32_t topoFaceIsConvex(const PolyFace* f, const float* v) {
    float plane[4];
    planeOf(f, polyPos, v, plane);
    float ax = plane[0] * plane[0], ay = plane[1] * plane[1], az = plane[2] * plane[2];
    int i, j;
    float largest;
    // Dropping the axis with the largest normal part keeps the projection from collapsing to a
    // line. The remaining pairs run cyclically (yz, zx, xy), which ties the sign of a projected
    // turn to the sign of the dropped part.
    if (ax >= ay && ax >= az) {
        i = 1, j = 2, largest = plane[0];
    } else if (ay >= az) {
        i = 2, j = 0, largest = plane[1];
    } else {
        i = 0, j = 1, largest = plane[2];
    }
    int8_t expected = largest > 0 ? 1 : -1;
    int16_t n = f->count;
    for (int16_t c = 0; c < n; ++c) {
        const float* a = v + 3 * f->corners[c].vertex;
        const float* b = v + 3 * f->corners[(c + 1) % n].vertex;
        const float* p = v + 3 * f->corners[(c + 2) % n].vertex;
        // planeOf crosses the two vectors leaving p1, so a convex corner turns against the sign of
        // the normal, and a single turn that agrees with it is reflex. The square (0,0), (1,0),
        // (1,1), (0,1) with normal corners 0, 1, 2 turns counter-clockwise while its normal has z
        // = -1.
        if (geoOrientAxes(p, a, b, i, j) == expected) return 0;
    }
    return 1;
}

// The faces array mixes borrowed faces of p with new triangles; made lists the new ones alone. The
// caller frees those and then the three arrays, after -1 as well. sourceIndex leads back to p: a
// triangle followed by a concave quad gives 0, 1, 1.
int32_t topoSplitFaces(Polyhedron* p, PolyFace*** faces, int32_t* count, PolyFace*** made,
                       int32_t* madeCount, int32_t** sourceIndex) {
    *faces = nullptr;
    *made = nullptr;
    *count = *madeCount = 0;
    *sourceIndex = nullptr;
    int64_t total = 0;
    int32_t tmax = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        int32_t t = faceTriangleCount(p->faces[i]);
        total += t;
        if (t > tmax) tmax = t;
    }
    int64_t room = total > p->faceCount ? total : p->faceCount;
    *faces = static_cast<PolyFace**>(memAlloc(size_t(room ? room : 1) * sizeof(PolyFace*)));
    *sourceIndex = static_cast<int32_t*>(memAlloc(size_t(room ? room : 1) * sizeof(int32_t)));
    if (!*faces || !*sourceIndex) return -1;
    // As many triangles as faces counts as nothing to split: the faces are passed through and made
    // stays null.
    if (total == p->faceCount) {
        for (int32_t i = 0; i < p->faceCount; ++i) {
            (*faces)[i] = p->faces[i];
            (*sourceIndex)[i] = i;
        }
        *count = p->faceCount;
        return 0;
    }
    *made = static_cast<PolyFace**>(memAlloc(size_t(total ? total : 1) * sizeof(PolyFace*)));
    int32_t* tris = static_cast<int32_t*>(memAlloc(size_t(3 * tmax + 3) * sizeof(int32_t)));
    // A polygon of n corners without holes gives n - 2 triangles, hence tmax + 2. The further 2 *
    // 255 leave two corners for each hole the uint8_t loop can count.
    FaceCorner* buf =
        static_cast<FaceCorner*>(memAlloc(size_t(tmax + 2 + 2 * 255) * sizeof(FaceCorner)));
    int32_t rc = (*made && tris && buf) ? 0 : -1;
    for (int32_t i = 0; rc >= 0 && i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        int32_t t = faceTriangleCount(f);
        // Splitting is for faces with holes, bent faces and concave ones; a flat convex polygon
        // stays whole whatever its corner count.
        if (t == 1 || (f->holeCount == 0 && topoFaceIsPlanar(f, p->vertices) &&
                       topoFaceIsConvex(f, p->vertices))) {
            (*faces)[*count] = f;
            (*sourceIndex)[(*count)++] = i;
            continue;
        }
        // Triangle indices count the outer corners first and then each hole's in turn, so buf is
        // laid out the same way: with four outer corners, index 5 is the second corner of the
        // first hole.
        int32_t k = 0;
        for (int16_t c = 0; c < f->count; ++c) buf[k++] = f->corners[c];
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            for (int16_t c = 0; c < f->holes[h]->count; ++c) buf[k++] = f->holes[h]->corners[c];
        }
        int32_t got = faceTriangulate(f, p->vertices, tris, 3 * t);
        for (int32_t j = 0; j < got; ++j) {
            PolyFace* tri = faceNewEmpty(3);
            if (!tri) {
                rc = -1;
                break;
            }
            for (int c = 0; c < 3; ++c) tri->corners[c] = buf[tris[3 * j + c]];
            // topoBuild computes planes from the normal corners, so a new triangle needs them set.
            tri->normalCorners[0] = 0;
            tri->normalCorners[1] = 1;
            tri->normalCorners[2] = 2;
            (*made)[(*madeCount)++] = tri;
            (*faces)[*count] = tri;
            (*sourceIndex)[(*count)++] = i;
        }
    }
    memFree(tris);
    memFree(buf);
    return rc;
}

namespace {

// A chained hash of the edges by their (lower, higher) vertex pair.
struct EdgeIndexEntry {
    const AdjVertex* lo;
    const AdjVertex* hi;
    AdjEdge* edge;
    int32_t next;  // -1 ends the chain
};
// heads holds the entry number of each bucket's newest edge, or -1. Entries are handed out in
// sequence and never removed, so their numbers stay valid for the whole build.
struct EdgeIndex {
    int32_t* heads = nullptr;
    EdgeIndexEntry* entries = nullptr;
    uint64_t mask = 0;
    int32_t used = 0;
    int32_t room = 0;
};

bool edgeIndexInit(EdgeIndex* x, int64_t edges) {
    if (edges < 1) edges = 1;
    if (edges > INT32_MAX / 2) return false;
    // At least two buckets per edge, rounded up to a power of two so that a mask picks the bucket:
    // 24 corners of a cube give 64 buckets and mask 63.
    uint64_t buckets = 1;
    while (buckets < uint64_t(edges) * 2) buckets <<= 1;
    x->heads = static_cast<int32_t*>(memAlloc(buckets * sizeof(int32_t)));
    x->entries = static_cast<EdgeIndexEntry*>(memAlloc(size_t(edges) * sizeof(EdgeIndexEntry)));
    if (!x->heads || !x->entries) return false;
    for (uint64_t i = 0; i < buckets; ++i) x->heads[i] = -1;
    x->mask = buckets - 1;
    x->room = int32_t(edges);
    return true;
}
void edgeIndexFree(EdgeIndex* x) {
    memFree(x->heads);
    memFree(x->entries);
    *x = EdgeIndex{};
}
// Hashes the addresses, not the names, and mixes the two differently, so lookup and insertion must
// both pass the lower-named vertex first.
uint64_t edgeIndexBucket(const EdgeIndex* x, const AdjVertex* lo, const AdjVertex* hi) {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(lo)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(reinterpret_cast<uintptr_t>(hi)) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    return (h ^ (h >> 29)) & x->mask;
}
// The newest edge between the two that still has a free side.
AdjEdge* edgeIndexFindOpen(const EdgeIndex* x, const AdjVertex* lo, const AdjVertex* hi) {
    for (int32_t i = x->heads[edgeIndexBucket(x, lo, hi)]; i >= 0; i = x->entries[i].next) {
        const EdgeIndexEntry& en = x->entries[i];
        // An edge with both sides taken is passed over, so a third face on the same two vertices
        // gets a second edge record and no edge exceeds two faces.
        if (en.lo == lo && en.hi == hi && (!en.edge->f1 || !en.edge->f2)) return en.edge;
    }
    return nullptr;
}
void edgeIndexAdd(EdgeIndex* x, const AdjVertex* lo, const AdjVertex* hi, AdjEdge* e) {
    if (x->used >= x->room) return;  // at most one edge per corner
    const uint64_t b = edgeIndexBucket(x, lo, hi);
    x->entries[x->used] = {lo, hi, e, x->heads[b]};
    x->heads[b] = x->used++;
}

}  // namespace

// On failure the lists keep what was made so far, and the next build or topoFree returns it to the
// pools. Corner vertex indices must lie below p->vertexCount, since they index verts directly.
int32_t topoBuild(AdjacencyRecord* r, Polyhedron* p, int32_t useTransform, int32_t splitFaces) {
    if (r->faces || r->vertices || r->edges) topoFree(r);
    PolyFace** work = p->faces;
    int32_t count = p->faceCount;
    PolyFace** made = nullptr;
    int32_t madeCount = 0;
    int32_t* map = nullptr;
    int32_t rc = 0;
    if (splitFaces) {
        rc = topoSplitFaces(p, &work, &count, &made, &madeCount, &map);
    }
    Mx34 M = kMxIdentity;
    if (rc >= 0 && useTransform) {
        Mx34 rot;
        // Only scale and shear go into M; rot is dropped and the translation is not used, so the
        // mesh stays in the object's own axes. A scale of 2 in x without shear turns (1,1,0) into
        // (2,1,0).
        mxUnMatrix3f(&p->head.xform, &rot, r->shape);
        Mx34 scale = kMxIdentity, shear = kMxIdentity;
        scale.m[0] = r->shape[0];
        scale.m[5] = r->shape[1];
        scale.m[10] = r->shape[2];
        shear.m[1] = r->shape[3];
        shear.m[2] = r->shape[4];
        shear.m[6] = r->shape[5];
        mxXProdMx3f(&shear, &scale, &M);
    } else {
        // Without the transform the shape is six zeros, not a unit scale.
        std::memset(r->shape, 0, sizeof r->shape);
    }
    // Vertices, by index: the table lets corners find theirs directly.
    AdjVertex** verts = static_cast<AdjVertex**>(
        memCalloc((p->vertexCount ? p->vertexCount : 1) * sizeof(AdjVertex*)));
    if (!verts) rc = -1;
    for (uint32_t i = 0; rc >= 0 && i < p->vertexCount; ++i) {
        AdjVertex* v = topoNewVertex();
        if (!v || topoRefPush(v, &r->vertices) < 0) {
            topoReleaseVertex(v);
            rc = -1;
            break;
        }
        // Names must be set before edges are made, since edges order their ends by them. Vertices
        // at the same position are not merged: faces share an edge only through shared indices.
        std::snprintf(v->name, sizeof v->name, "V%ld", long(i));
        if (useTransform) {
            mxTransformPoint3f(p->vertices + 3 * i, v->pos, &M);
        } else {
            std::memcpy(v->pos, p->vertices + 3 * i, 3 * sizeof(float));
        }
        verts[i] = v;
    }
    AdjFace** order =
        static_cast<AdjFace**>(memAlloc(size_t(count ? count : 1) * sizeof(AdjFace*)));
    if (!order) rc = -1;
    for (int32_t k = 0; rc >= 0 && k < count; ++k) {
        AdjFace* f = topoNewFace();
        if (!f || topoRefPush(f, &r->faces) < 0) {
            topoReleaseFace(f);
            rc = -1;
            break;
        }
        std::snprintf(f->name, sizeof f->name, "F%d", int(k));
        f->sourceIndex = map ? map[k] : k;
        // This may be a temporary triangle for now; the edge pass reads its corners and then
        // switches source to the polyhedron's own face.
        f->source = work[k];
        f->poly = p;
        const PolyFace* pf = work[k];
        if (pf->count >= 3) {
            const float* p0 = verts[pf->corners[pf->normalCorners[0]].vertex]->pos;
            const float* p1 = verts[pf->corners[pf->normalCorners[1]].vertex]->pos;
            const float* p2 = verts[pf->corners[pf->normalCorners[2]].vertex]->pos;
            float a[3], b[3];
            mxSubVecInto3f(p0, p1, a);
            mxSubVecInto3f(p2, p1, b);
            mxXProdVec3f(a, b, f->plane);
            mxNormalize3f(f->plane);
            f->plane[3] = -mxDProdVec3f(f->plane, p1);
        } else {
            // A face with fewer than three corners gets a zero normal, which sends it to the
            // repair at the end.
            std::memset(f->plane, 0, 4 * sizeof(float));
        }
        order[k] = f;
    }
    if (rc >= 0 && count > 0) {
        // The reference is the normal of the face at position 0. Sorting changes the sequence in
        // which edges are made, while r->faces keeps its order.
        float ref[3] = {order[0]->plane[0], order[0]->plane[1], order[0]->plane[2]};
        gSortRef = ref;
        std::qsort(order, size_t(count), sizeof(AdjFace*), compareFaces);
    }
    // The edges made so far, found by their two vertices: each bucket's
    // chain runs newest first, as the edge list does.
    EdgeIndex index;
    if (rc >= 0) {
        int64_t corners = 0;
        // A corner makes at most one new edge, so the corner total bounds the index.
        for (int32_t k = 0; k < count; ++k) corners += order[k]->source->count;
        if (!edgeIndexInit(&index, corners)) rc = -1;
    }
    for (int32_t k = 0; rc >= 0 && k < count; ++k) {
        AdjFace* f = order[k];
        const PolyFace* pf = f->source;
        for (int16_t c = 0; rc >= 0 && c < pf->count; ++c) {
            AdjVertex* a = verts[pf->corners[c].vertex];
            AdjVertex* b = verts[pf->corners[(c + 1) % pf->count].vertex];
            bool swapped = std::strcmp(a->name, b->name) > 0;
            AdjVertex* lo = swapped ? b : a;
            AdjVertex* hi = swapped ? a : b;
            AdjEdge* e = edgeIndexFindOpen(&index, lo, hi);
            if (e) {
                // The second face takes whichever side is free; its walking direction is not
                // checked.
                if (!e->f1) {
                    e->f1 = f;
                } else {
                    e->f2 = f;
                }
            } else {
                e = topoNewEdgeBetween(a, b);
                if (!e || topoRefPush(e, &r->edges) < 0) {
                    topoReleaseEdge(e);
                    rc = -1;
                    break;
                }
                edgeIndexAdd(&index, e->v1, e->v2, e);
                // The first face's side tells how it walks the edge: f2 from v1 to v2, f1 the
                // other way. A lone triangle V0, V1, V2 is f2 of its first two edges and f1 of the
                // third, so on a border either side can be the null one.
                if (swapped) {
                    e->f1 = f;
                } else {
                    e->f2 = f;
                }
            }
            // One vertex and one edge go in per corner, so the two lists run in step: each vertex
            // starts the edge at the same place in the other list.
            if (topoRefPush(a, &f->verts) < 0 || topoRefPush(e, &f->edges) < 0) rc = -1;
        }
        topoFaceCentroid(f, f->centroid);
        // Must happen before the temporary triangles are freed below, or source would point at
        // freed memory.
        if (f->sourceIndex >= 0 && f->sourceIndex < p->faceCount)
            f->source = p->faces[f->sourceIndex];
    }
    edgeIndexFree(&index);
    for (int32_t i = 0; i < madeCount; ++i) faceFree(&made[i]);
    memFree(made);
    if (work != p->faces) memFree(work);
    memFree(map);
    memFree(order);
    memFree(verts);
    // This is the polyhedron's own count; after a split r->faces can be longer.
    r->faceCount = p->faceCount;
    if (rc < 0) return -1;
    // Needs a pass of its own, because both sides of the edges must be filled first. A degenerate
    // neighbour repaired earlier adds its new normal; one still to come adds zeros.
    for (AdjRef* x = r->faces; x; x = x->next) {
        AdjFace* f = static_cast<AdjFace*>(x->item);
        if (f->sourceIndex < 0 || f->sourceIndex >= p->faceCount || f->source->count < 0) return -1;
        if (f->plane[0] != 0 || f->plane[1] != 0 || f->plane[2] != 0) continue;
        // A degenerate face takes its normal from its neighbours.
        float s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
        int32_t n1 = 0, n2 = 0;
        for (AdjRef* y = f->edges; y; y = y->next) {
            AdjEdge* e = static_cast<AdjEdge*>(y->item);
            AdjFace* o = otherFace(e, f);
            if (!o) continue;
            mxAddVec3f(o->plane, s2);
            ++n2;
            if (e->length != 0) {
                float d[3] = {e->dir[0], e->dir[1], e->dir[2]};
                // dir runs as f2 walks the edge, so it is reversed for f2; d then runs against f's
                // own walk, whichever side f is on.
                if (e->f2 == f) mxMulScalar3f(-1, d);
                float c[3];
                // The product lies in the neighbour's plane at right angles to the shared edge.
                mxXProdVec3f(o->plane, d, c);
                mxAddVec3f(c, s1);
                ++n1;
            }
        }
        // Plain neighbour normals serve only when every shared edge has zero length. With no
        // neighbours at all the normal stays zero going into the normalisation.
        if (n1) {
            mxDivScalar3f(float(n1), s1);
            std::memcpy(f->plane, s1, sizeof s1);
        } else if (n2) {
            mxDivScalar3f(float(n2), s2);
            std::memcpy(f->plane, s2, sizeof s2);
        }
        mxNormalize3f(f->plane);
        const AdjVertex* first = f->verts ? static_cast<AdjVertex*>(f->verts->item) : nullptr;
        f->plane[3] = first ? -mxDProdVec3f(f->plane, first->pos) : 0.0f;
    }
    return 0;
}
