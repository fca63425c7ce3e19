// Building the half-edge tables from a polyhedron's faces. Each half-edge
// is placed by open addressing in the half-edge array itself, at a home
// slot derived from its two vertex numbers, and its twin is found by
// probing from the twin's home slot; no other table is allocated, so the
// build stays linear in the corners for ordinary meshes. A closed mesh
// needs exactly H / 2 edges: a half-edge that would need one more, two
// consecutive corners on one vertex, or a probe that wraps round refuses
// the build (errBadInput) and frees the tables again.
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/scene/halfedge/halfedge.h"

namespace {
struct Progress {
    uint32_t id;
    float onePercent;
    int32_t lastShown;
    int32_t calls;
};

// The display is throttled to one update per 201 half-edges.
void buildProgress(Progress* pr, uint32_t done) {
    if (++pr->calls < 201) return;
    int32_t pct = static_cast<int32_t>(static_cast<float>(done) / pr->onePercent);
    if (pct == pr->lastShown) return;
    statusShowMessageFloats(pr->id, static_cast<float>(pct), 0.0f);
    pr->lastShown = pct;
    pr->calls = 0;
}

void endProgress(const Progress* pr) {
    if (!pr->id) return;
    statusShowMessage(0);
    cursorEndWait();
}

struct Builder {
    Polyhedron* p;
    HalfEdge* he;
    MeshEdge* edges;
    uint32_t* links;
    uint32_t h;          // half-edge count
    uint32_t edgeLimit;  // h / 2
    uint32_t edgesUsed;
    float a, b;  // home slot = trunc(a u + b w)
};

uint32_t homeSlot(const Builder* bd, uint32_t u, uint32_t w) {
    auto s = static_cast<uint32_t>(bd->a * static_cast<float>(u) + bd->b * static_cast<float>(w));
    return s < bd->h ? s : bd->h - 1;  // f32 rounding may reach h at the top vertex
}

// Places the half-edge of corner (u, w) and pairs it with its twin. The
// previous half-edge of the loop (kMeshNone for the first) gets it as next.
int32_t placeHalfEdge(Builder* bd, uint32_t loop, const FaceCorner* c, uint32_t w, uint32_t prev,
                      uint32_t* out) {
    uint32_t u = c->vertex;
    if (u == w) return errBadInput;
    uint32_t start = homeSlot(bd, u, w), s = start;
    while (bd->he[s].loop != 0) {
        s = s + 1 == bd->h ? 0 : s + 1;
        if (s == start) return errBadInput;
    }
    HalfEdge* e = &bd->he[s];
    e->origin = u;
    e->uv = c->uv;
    e->red = c->red;
    e->green = c->green;
    e->blue = c->blue;
    e->alpha = c->alpha;
    e->loop = loop;
    e->prev = prev;
    if (prev != kMeshNone) bd->he[prev].next = s;
    bd->links[u] = s;

    uint32_t tstart = homeSlot(bd, w, u), t = tstart;
    for (;;) {
        const HalfEdge* cand = &bd->he[t];
        if (cand->loop == 0) break;
        if (t != s && cand->origin == w && bd->he[cand->next].origin == u &&
            bd->edges[cand->edge].half[0] == kMeshNone) {
            e->edge = cand->edge;
            bd->edges[cand->edge].half[0] = s;
            *out = s;
            return 0;
        }
        t = t + 1 == bd->h ? 0 : t + 1;
        if (t == tstart) return errBadInput;
    }
    if (bd->edgesUsed >= bd->edgeLimit) return errBadInput;
    e->edge = bd->edgesUsed;
    bd->edges[bd->edgesUsed++] = {{kMeshNone, s}};
    *out = s;
    return 0;
}

// One loop of corners; the loop's record must already be set up.
int32_t buildLoop(Builder* bd, uint32_t loop, const FaceCorner* corners, int16_t count,
                  Progress* pr, uint32_t* done) {
    if (count <= 0) return errBadInput;
    uint32_t first = kMeshNone, prev = kMeshNone;
    for (int16_t i = 0; i < count; ++i) {
        if (corners[i].vertex >= bd->p->vertexCount) return errBadInput;
        uint32_t w = corners[i + 1 < count ? i + 1 : 0].vertex;
        uint32_t s = 0;
        if (int32_t rc = placeHalfEdge(bd, loop, &corners[i], w, prev, &s); rc < 0) return rc;
        if (first == kMeshNone) first = s;
        prev = s;
        ++*done;
        if (pr->id) buildProgress(pr, *done);
    }
    bd->he[prev].next = first;
    bd->he[first].prev = prev;
    meshLoops(bd->p)[loop].first = first;
    return 0;
}

int32_t allocTables(Polyhedron* p, uint32_t h, uint32_t loops) {
    MeshTables* m = &p->mesh;
    m->vertexLinks = memAlloc(static_cast<size_t>(p->vertexCount) * sizeof(uint32_t) + 1);
    m->edges = memCalloc(static_cast<size_t>(h / 2) * sizeof(MeshEdge) + 1);
    m->halfEdges = memCalloc(static_cast<size_t>(h) * sizeof(HalfEdge));
    m->loops = memCalloc(static_cast<size_t>(loops + 1) * sizeof(MeshLoop));
    if (!m->vertexLinks || !m->edges || !m->halfEdges || !m->loops) return errNoMemory;
    std::memset(m->vertexLinks, 0xFF, static_cast<size_t>(p->vertexCount) * sizeof(uint32_t));
    m->halfEdgeCount = h;
    m->vertexLinkCount = p->vertexCount;
    m->edgeCount = h / 2;
    m->loopCount = loops;
    m->freeLoop = 0;
    return 0;
}

int32_t buildAll(Polyhedron* p, Progress* pr) {
    uint32_t h = 0, loops = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        h += static_cast<uint32_t>(f->count > 0 ? f->count : 0);
        ++loops;
        for (uint8_t k = 0; k < f->holeCount; ++k) {
            if (f->holes[k])
                h += static_cast<uint32_t>(f->holes[k]->count > 0 ? f->holes[k]->count : 0);
            ++loops;
        }
    }
    if (h == 0) return 0;  // nothing to build: no tables
    if (p->vertexCount == 0) return errBadInput;
    if (int32_t rc = allocTables(p, h, loops); rc < 0) return rc;
    if (pr->id) {
        cursorBeginWait();
        pr->lastShown = -1;
        pr->onePercent = static_cast<float>(h) * 0.01f;
    }
    Builder bd{p, meshHalfEdges(p), meshEdges(p), meshVertexLinks(p), h, h / 2, 0, 0, 0};
    bd.a = static_cast<float>(h) / static_cast<float>(p->vertexCount);
    bd.b = bd.a / static_cast<float>(p->vertexCount);
    MeshLoop* lp = meshLoops(p);
    uint32_t loop = 1, done = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        uint32_t outline = loop;
        lp[outline] = {0, 0, 0, f->material, f->flags};
        if (int32_t rc = buildLoop(&bd, loop++, f->corners, f->count, pr, &done); rc < 0) return rc;
        uint32_t prevLoop = outline;
        for (uint8_t k = 0; k < f->holeCount; ++k) {
            const PolyHole* hole = f->holes[k];
            if (!hole) return errBadInput;
            lp[prevLoop].next = loop;
            lp[loop] = {0, 0, outline, f->material, 0};
            prevLoop = loop;
            if (int32_t rc = buildLoop(&bd, loop++, hole->corners, hole->count, pr, &done); rc < 0)
                return rc;
        }
    }
    return 0;
}

int32_t buildNode(void* node, void* arg) {
    return meshBuild(node, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg)));
}

int32_t freeNode(void* node, void*) {
    if (polyhIsMesh(node)) meshFree(static_cast<Polyhedron*>(node));
    return 0;
}

int32_t syncNode(void* node, void*) {
    if (polyhIsMesh(node)) meshSyncFaceAttrs(static_cast<Polyhedron*>(node));
    return 0;
}

int32_t walkTree(void* tree, int32_t (*fn)(void*, void*), void* arg) {
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = fn;
    req.argument = arg;
    req.mode = kWalkAll;
    return treeWalk(tree, &req);
}
}  // namespace

int32_t meshBuild(void* obj, uint32_t progressId) {
    if (!polyhIsMesh(obj)) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    if (meshHasTables(p)) {
        meshSyncFaceAttrs(p);
        return 0;
    }
    Progress pr{progressId, 1.0f, -1, 0};
    int32_t rc = buildAll(p, &pr);
    if (rc < 0)
        meshFree(p);
    else
        p->head.flags &= ~kNodeMaterialsChanged;
    endProgress(&pr);
    return rc;
}

int32_t meshBuildTree(void* tree, uint32_t progressId) {
    int32_t rc =
        walkTree(tree, buildNode, reinterpret_cast<void*>(static_cast<uintptr_t>(progressId)));
    if (rc < 0) meshFreeTree(tree);
    return rc;
}

void meshFreeTree(void* tree) {
    (void)walkTree(tree, freeNode, nullptr);
}

void meshSyncFaceAttrsTree(void* tree) {
    (void)walkTree(tree, syncNode, nullptr);
}

// Assumes the face-by-face layout of a fresh build.
void meshSyncFaceAttrs(Polyhedron* p) {
    if (!(p->head.flags & kNodeMaterialsChanged) || p->mesh.loopCount == 0 || !p->mesh.loops)
        return;
    MeshLoop* lp = meshLoops(p);
    uint32_t r = 1;
    for (int32_t i = 0; i < p->faceCount && r <= p->mesh.loopCount; ++i) {
        lp[r].material = p->faces[i]->material;
        r += 1u + p->faces[i]->holeCount;
    }
    p->head.flags &= ~kNodeMaterialsChanged;
}
