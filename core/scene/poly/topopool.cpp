// Record pools of the adjacency mesh. A pool takes blocks of N records from
// the C heap (never the tracked heap), threads them on a free list and
// never returns them. A free record holds the list link in its first word
// and 0xdeadbeef in the 32-bit word after it; taking a record writes 0
// there and leaves its other words as they were.
#include <cstdlib>
#include <cstring>

#include "core/scene/poly/topo.h"

namespace {
// Hands out and takes back the mesh's records, with one pool per kind of block. take pops the free
// list and adds a block when it is empty; release pushes a record back, so the one released last
// is reused first. The topoNew functions take a record along with its vector or plane blocks, and
// the topoRelease functions return these together. The pools are shared by all adjacency records
// and have no lock, so calls must not overlap between threads.
constexpr uint32_t kFreeMark = 0xdeadbeefu;

struct BlockEntry {
    void* block;
    BlockEntry* next;
};

struct Pool {
    size_t size;
    int32_t perBlock;
    void* free;
    BlockEntry* blocks;
    int32_t blockCount;
};

// Indexed by the enum below, so the entries and the enumerators must keep the same order.
Pool gPools[6] = {
    {sizeof(AdjVertex), 2000, nullptr, nullptr, 0}, {sizeof(AdjEdge), 5000, nullptr, nullptr, 0},
    {sizeof(AdjFace), 4000, nullptr, nullptr, 0},   {3 * sizeof(float), 20000, nullptr, nullptr, 0},
    {4 * sizeof(float), 400, nullptr, nullptr, 0},  {sizeof(AdjRef), 50000, nullptr, nullptr, 0},
};

// Records are at least 16 bytes so that the link and the mark fit.
size_t stride(const Pool& p) {
    // Multiples of 8 keep the pointers in each record aligned. A vector of 12 bytes takes 16.
    return p.size < 16 ? 16 : (p.size + 7) & ~size_t(7);
}

void setMark(void* rec, uint32_t mark) {
    std::memcpy(static_cast<char*>(rec) + sizeof(void*), &mark, 4);
}

void release(Pool& p, void* rec) {
    if (!rec) return;
    setMark(rec, kFreeMark);
    // A record must be released only once: a second release straight after would link it to
    // itself.
    std::memcpy(rec, &p.free, sizeof(void*));
    p.free = rec;
}

void* take(Pool& p) {
    if (!p.free) {
        size_t s = stride(p);
        char* block = static_cast<char*>(std::malloc(s * size_t(p.perBlock)));
        BlockEntry* entry = static_cast<BlockEntry*>(std::malloc(sizeof(BlockEntry)));
        // The pool is unchanged until both allocations succeed.
        if (!block || !entry) {
            std::free(block);
            std::free(entry);
            return nullptr;
        }
        entry->block = block;
        entry->next = p.blocks;
        p.blocks = entry;
        ++p.blockCount;
        // Threading backwards makes a new block's records come out in rising address order.
        for (int32_t i = p.perBlock - 1; i >= 0; --i) release(p, block + s * size_t(i));
    }
    void* rec = p.free;
    std::memcpy(&p.free, rec, sizeof(void*));
    // With 64-bit pointers a taken vector has z = 0 while x and y still hold link bytes, so all
    // three must be written before use.
    setMark(rec, 0);
    return rec;
}

enum { kVertex, kEdge, kFace, kVector, kPlane, kRef };
}  // namespace

AdjVertex* topoNewVertex() {
    AdjVertex* v = static_cast<AdjVertex*>(take(gPools[kVertex]));
    if (!v) return nullptr;
    // Cleared first because the failure path calls topoReleaseVertex, which would otherwise follow
    // pointers left from the record's earlier use.
    v->pos = v->spare = nullptr;
    v->edges = nullptr;
    v->pos = static_cast<float*>(take(gPools[kVector]));
    v->spare = static_cast<float*>(take(gPools[kVector]));
    if (!v->pos || !v->spare) {
        topoReleaseVertex(v);
        return nullptr;
    }
    v->kind = 1;
    v->name[0] = 0;
    v->edges = nullptr;
    v->extra = nullptr;
    return v;
}

AdjEdge* topoNewEdge() {
    AdjEdge* e = static_cast<AdjEdge*>(take(gPools[kEdge]));
    if (!e) return nullptr;
    e->dir = e->spare = nullptr;
    e->dir = static_cast<float*>(take(gPools[kVector]));
    e->spare = static_cast<float*>(take(gPools[kVector]));
    if (!e->dir || !e->spare) {
        topoReleaseEdge(e);
        return nullptr;
    }
    e->kind = 2;
    e->v1 = e->v2 = nullptr;
    e->f1 = e->f2 = nullptr;
    e->length = 0;
    e->extra = nullptr;
    return e;
}

AdjFace* topoNewFace() {
    AdjFace* f = static_cast<AdjFace*>(take(gPools[kFace]));
    if (!f) return nullptr;
    f->verts = f->edges = nullptr;
    f->plane = static_cast<float*>(take(gPools[kPlane]));
    if (!f->plane) {
        topoReleaseFace(f);
        return nullptr;
    }
    f->kind = 3;
    f->name[0] = 0;
    f->verts = f->edges = f->extra = nullptr;
    f->poly = nullptr;
    f->source = nullptr;
    f->sourceIndex = 0;
    return f;
}

int32_t topoRefPush(void* item, AdjRef** head) {
    AdjRef* r = static_cast<AdjRef*>(take(gPools[kRef]));
    if (!r) return -1;
    r->item = item;
    r->next = *head;
    *head = r;
    return 0;
}

void topoReleaseRef(AdjRef* r) {
    release(gPools[kRef], r);
}
void topoReleaseLink(float* v) {
    release(gPools[kVector], v);
}
void topoReleaseCorner(float* plane) {
    release(gPools[kPlane], plane);
}

namespace {
// Returns the references only; the records they name stay with the lists of the AdjacencyRecord.
void releaseList(AdjRef* r) {
    while (r) {
        AdjRef* next = r->next;
        topoReleaseRef(r);
        r = next;
    }
}
}  // namespace

void topoReleaseVertex(AdjVertex* v) {
    if (!v) return;
    topoReleaseLink(v->pos);
    topoReleaseLink(v->spare);
    releaseList(v->edges);
    release(gPools[kVertex], v);
}

void topoReleaseEdge(AdjEdge* e) {
    if (!e) return;
    topoReleaseLink(e->dir);
    topoReleaseLink(e->spare);
    release(gPools[kEdge], e);
}

void topoReleaseFace(AdjFace* f) {
    if (!f) return;
    topoReleaseCorner(f->plane);
    releaseList(f->verts);
    releaseList(f->edges);
    release(gPools[kFace], f);
}

void topoPoolBlockCounts(int32_t out[6]) {
    // Blocks are never returned, so counts only rise; equal counts before and after a rebuild mean
    // it needed no new block.
    for (int i = 0; i < 6; ++i) out[i] = gPools[i].blockCount;
}
