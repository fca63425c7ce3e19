// The face list from the half-edge tables, and the tables' lifetime: free,
// copy, edit records. Rebuilt faces keep each loop's winding; the first
// corner of each face is the loop's first half-edge's successor, so the
// loop's first half-edge becomes the last corner and a build followed by a
// rebuild rotates every face by one corner.
#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// Corners of a loop of n half-edges: walking prev from the loop's first
// half-edge, filled from the last index down. false on a broken link.
bool fillCorners(const Polyhedron* p, uint32_t loop, FaceCorner* corners, uint32_t n) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t h = meshLoops(p)[loop].first;
    for (uint32_t i = n; i-- > 0;) {
        if (h >= p->mesh.halfEdgeCount) return false;
        FaceCorner* c = &corners[i];
        c->vertex = he[h].origin;
        c->uv = he[h].uv;
        c->nextFace = 0;
        c->red = he[h].red;
        c->green = he[h].green;
        c->blue = he[h].blue;
        c->alpha = he[h].alpha;
        h = he[h].prev;
    }
    return true;
}

// The first triangle (0, j, j + 1) whose normal is long enough and lies
// within the 0.9 cosine of the loop normal n; its winding against n picks
// the order. Long enough is 1e-5, or a tenth of the loop's own normal on a
// smaller face. Without one, the triangle that covers most of the loop
// seen along n decides, so that the three corners turn as the loop does
// (a small face cut beside a section curve often has a nearly straight
// reflex corner first). Only a loop without a normal takes the default.
void chooseNormalCorners(const float* v, PolyFace* f, const float* n, float nLength) {
    if (!(nLength > 0) || f->count < 3) {
        f->normalCorners[0] = 2;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        return;
    }
    const float longEnough = nLength < 1e-4f ? 0.1f * nLength : 1e-5f;
    // The corner numbers fit a byte: larger faces look among their first
    // 256 corners.
    const int32_t last = f->count - 2 < 254 ? f->count - 2 : 254;
    const float* p0 = &v[3 * f->corners[0].vertex];
    int32_t j = 1, best = 1;
    float dot = 0, bestDot = 0, bestCover = -1;
    for (j = 1; j <= last; ++j) {
        const float* pj = &v[3 * f->corners[j].vertex];
        const float* pk = &v[3 * f->corners[j + 1].vertex];
        float a[3] = {pj[0] - p0[0], pj[1] - p0[1], pj[2] - p0[2]};
        float b[3] = {pk[0] - p0[0], pk[1] - p0[1], pk[2] - p0[2]};
        float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
        float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        float along = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
        dot = len > 0 ? along / len : 0.0f;
        if (len >= longEnough && std::fabs(dot) >= 0.9f) break;
        if (std::fabs(along) > bestCover) best = j, bestDot = dot, bestCover = std::fabs(along);
    }
    if (j > last) j = best, dot = bestDot;
    auto jj = static_cast<uint8_t>(j);
    if (dot >= 0) {
        f->normalCorners[0] = jj;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = static_cast<uint8_t>(jj + 1);
    } else {
        f->normalCorners[0] = static_cast<uint8_t>(jj + 1);
        f->normalCorners[1] = 0;
        f->normalCorners[2] = jj;
    }
}

int32_t rebuildFace(Polyhedron* p, uint32_t loop, uint32_t n, PolyFace** out) {
    const MeshLoop* lp = meshLoops(p);
    uint16_t err = 0;
    auto holes = static_cast<uint8_t>(meshHoleCount(p, loop));
    PolyFace* f = faceAlloc(static_cast<int16_t>(n), holes, &err);
    if (!f) return errGeneric;
    f->flags = lp[loop].flags;
    f->material = lp[loop].material;
    if (f->material >= p->materials.count || f->material >= 0x8000)
        f->material = 0;
    else
        ++p->materials.entries[f->material].useCount;
    if (!fillCorners(p, loop, f->corners, n)) {
        faceFree(&f);
        *out = nullptr;
        return 0;  // a broken loop is dropped
    }
    float normal[3];
    float len = meshLoopNormal(p, loop, normal, nullptr);
    chooseNormalCorners(p->vertices, f, normal, len);
    uint32_t k = 0;
    for (uint32_t hl = lp[loop].next; hl != 0 && k < holes; hl = lp[hl].next, ++k) {
        uint32_t hn = meshLoopLength(p, hl);
        f->holes[k] = holeAlloc(static_cast<int16_t>(hn), &err);
        if (!f->holes[k] || (hn && !fillCorners(p, hl, f->holes[k]->corners, hn))) {
            faceFree(&f);
            return errGeneric;
        }
    }
    *out = f;
    return 0;
}

int32_t rebuildNode(void* node, void*) {
    return meshRebuildFacesOne(node);
}
}  // namespace

int32_t meshRebuildFaces(Polyhedron* p) {
    if (!meshHasTables(p) || !(p->head.flags & kNodeTopologyChanged)) return 0;
    if (p->d3dCache) ++static_cast<uint32_t*>(p->d3dCache)[1];  // the driver reloads on a new count
    meshDropFaceList(p);
    for (int16_t i = 0; i < p->materials.count; ++i) p->materials.entries[i].useCount = 0;
    uint32_t outlines = meshOuterLoopCount(p);
    p->faces =
        static_cast<PolyFace**>(memCalloc(static_cast<size_t>(outlines) * sizeof(PolyFace*) + 1));
    if (!p->faces) return errGeneric;
    const MeshLoop* lp = meshLoops(p);
    int32_t made = 0;
    int32_t rc = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount && rc >= 0; ++l) {
        if (lp[l].outer != 0 || lp[l].first == kMeshNone) continue;
        uint32_t n = meshLoopLength(p, l);
        if (n < 3 || n > 0x7FFF || static_cast<uint32_t>(made) >= outlines) continue;
        PolyFace* f = nullptr;
        rc = rebuildFace(p, l, n, &f);
        if (f) p->faces[made++] = f;
    }
    p->faceCount = made;
    if (rc < 0) return rc;
    p->head.flags &= ~(kNodeTopologyChanged | kNodeAdjacencyValid);
    return 0;
}

int32_t meshRebuildFacesOne(void* obj) {
    if (!polyhIsMesh(obj)) return 0;
    return meshRebuildFaces(static_cast<Polyhedron*>(obj));
}

int32_t meshRebuildFacesTree(void* obj) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = rebuildNode;
    req.mode = kWalkAll;
    return treeWalk(obj, &req);
}

void meshDropFaceList(Polyhedron* p) {
    if (p->faces) {
        auto room = static_cast<int32_t>(memBlockSize(p->faces) / sizeof(PolyFace*));
        for (int32_t i = (p->faceCount < room ? p->faceCount : room) - 1; i >= 0; --i)
            faceFree(&p->faces[i]);
    }
    memFreeAndClear(&p->faces);
    p->faceCount = 0;
}

uint32_t meshLoopLength(const Polyhedron* p, uint32_t loop) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t first = meshLoops(p)[loop].first;
    if (first >= p->mesh.halfEdgeCount) return 0;
    uint32_t n = 0, h = first;
    do {
        ++n;
        h = he[h].next;
        if (h >= p->mesh.halfEdgeCount || n > p->mesh.halfEdgeCount) return 0;
    } while (h != first);
    return n;
}

uint32_t meshHoleCount(const Polyhedron* p, uint32_t loop) {
    const MeshLoop* lp = meshLoops(p);
    uint32_t n = 0;
    for (uint32_t l = lp[loop].next; l != 0 && l <= p->mesh.loopCount && n <= p->mesh.loopCount;
         l = lp[l].next)
        ++n;
    return n;
}

uint32_t meshOuterLoopCount(const Polyhedron* p) {
    const MeshLoop* lp = meshLoops(p);
    uint32_t n = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) n += lp[l].outer == 0;
    return n;
}

PolyFace* faceAlloc(int16_t corners, uint8_t holes, uint16_t* err) {
    auto* f = static_cast<PolyFace*>(memCalloc(sizeof(PolyFace)));
    if (f && corners > 0)
        f->corners =
            static_cast<FaceCorner*>(memCalloc(static_cast<size_t>(corners) * sizeof(FaceCorner)));
    if (f && holes > 0)
        f->holes =
            static_cast<PolyHole**>(memCalloc(static_cast<size_t>(holes) * sizeof(PolyHole*)));
    if (!f || (corners > 0 && !f->corners) || (holes > 0 && !f->holes)) {
        if (f) {
            memFree(f->corners);
            memFree(f->holes);
            memFree(f);
        }
        *err = 65534;
        return nullptr;
    }
    f->count = corners;
    f->holeCount = holes;
    return f;
}

PolyHole* holeAlloc(int16_t corners, uint16_t* err) {
    auto* h = static_cast<PolyHole*>(memCalloc(sizeof(PolyHole)));
    if (h && corners > 0)
        h->corners =
            static_cast<FaceCorner*>(memCalloc(static_cast<size_t>(corners) * sizeof(FaceCorner)));
    if (!h || (corners > 0 && !h->corners)) {
        memFree(h);
        *err = 65534;
        return nullptr;
    }
    h->count = corners;
    return h;
}

void meshFree(Polyhedron* p) {
    MeshTables* m = &p->mesh;
    memFreeAndClear(&m->halfEdges);
    memFreeAndClear(&m->vertexLinks);
    memFreeAndClear(&m->edges);
    memFreeAndClear(&m->loops);
    m->halfEdgeCount = m->vertexLinkCount = m->edgeCount = m->loopCount = 0;
    m->freeLoop = 0;
    if (m->editRecords.tailpred) listFreeAll(&m->editRecords);
}

int32_t meshCopyTables(const Polyhedron* src, Polyhedron* dst) {
    if (!meshHasTables(src)) return 0;
    const MeshTables* s = &src->mesh;
    MeshTables* d = &dst->mesh;
    int32_t rc = memDup(s->halfEdges, &d->halfEdges, s->halfEdgeCount * sizeof(HalfEdge));
    if (rc >= 0)
        rc = memDup(s->vertexLinks, &d->vertexLinks, s->vertexLinkCount * sizeof(uint32_t));
    if (rc >= 0) rc = memDup(s->edges, &d->edges, s->edgeCount * sizeof(MeshEdge));
    if (rc >= 0) rc = memDup(s->loops, &d->loops, (s->loopCount + 1) * sizeof(MeshLoop));
    if (rc < 0) {
        meshFree(dst);
        return errNoMemory;
    }
    d->halfEdgeCount = s->halfEdgeCount;
    d->vertexLinkCount = s->vertexLinkCount;
    d->edgeCount = s->edgeCount;
    d->loopCount = s->loopCount;
    d->freeLoop = s->freeLoop;
    dst->head.flags |=
        src->head.flags & (kNodeMaterialsChanged | kNodeTopologyChanged | kNodeAdjacencyValid);
    return 0;
}

int32_t meshEditRecAdd(Polyhedron* p, MeshEditRecord** out) {
    auto* r = static_cast<MeshEditRecord*>(memCalloc(sizeof(MeshEditRecord)));
    *out = r;
    if (!r) return errGeneric;
    listAddHead(&p->mesh.editRecords, &r->link);
    return 0;
}

MeshEditRecord* meshEditRecFirst(Polyhedron* p) {
    return reinterpret_cast<MeshEditRecord*>(listGetHead(&p->mesh.editRecords));
}

void listNodeFree(MeshEditRecord* rec) {
    if (!rec) return;
    listRemoveIfLinked(&rec->link);
    memFree(rec);
}
