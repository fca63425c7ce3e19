// Block pools: fixed-size elements carved from chunks. Order of service:
// the untouched rest of the newest chunk, then the free list (most recently
// freed first), then a new chunk. Memory goes back only at destroy. The
// free list is a stack of addresses; only when the stack cannot grow do
// freed elements link through their first word, and while any do, every
// free goes there, so the order stays most recent first.
//
// A chunk holds the element count it always did, but chunks are cut one
// after another from slabs that double in size (the first is the first
// chunk's size) up to kMaxSlabBytes: a pool of millions of elements then
// sits in a few blocks of large pages rather than in thousands of small
// blocks scattered over the heap. A destroyed pool's slabs go back through
// freeLargeBytes, so the large ones can serve the next pools.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/render/memory.h"

namespace vlr {

struct BlockChunk {
    LibObject obj;  // count 1 from creation; released at pool destroy
    BlockChunk* next;
    // elements follow, aligned to 16
};

namespace {

constexpr size_t kChunkHeader = (sizeof(BlockChunk) + 15) & ~size_t{15};
// The largest chunk the pool asks for; counts above it are lowered.
constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull - 50;
constexpr size_t kLine = kBlockPoolLine;
constexpr size_t kMaxSlabBytes = size_t{16} << 20;

RenderStatus destroyPoolObject(LibObject* obj) {
    return blockPoolDestroy(reinterpret_cast<BlockPool*>(obj));
}

RenderStatus destroySlab(LibObject* obj) {
    return freeLargeBytes(obj);
}

// A slab with room for at least need bytes becomes the newest; the rest of
// the one before is left unused.
bool newSlab(BlockPool* pool, size_t need) {
    size_t bytes = kChunkHeader + need;
    if (pool->chunks != nullptr)
        bytes = std::max(bytes, std::min(2 * pool->slabBytes, kMaxSlabBytes));
    if (bytes + kBlockHeaderBytes >= kLargePageBytes)
        bytes = ((bytes + kBlockHeaderBytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1)) -
                kBlockHeaderBytes;
    auto* chunk = static_cast<BlockChunk*>(getLargeBytes(bytes));
    if (chunk == nullptr) return false;
    chunk->obj.refCount = 1;
    chunk->obj.destroy = destroySlab;
    chunk->next = pool->chunks;
    pool->chunks = chunk;
    pool->slabBytes = bytes;
    pool->slabNext = reinterpret_cast<uint8_t*>(chunk) + kChunkHeader;
    pool->slabLeft = bytes - kChunkHeader;
    return true;
}

}  // namespace

BlockPool* blockPoolCreate(uint32_t elementSize, int32_t firstCount, int32_t growCount) {
    auto* pool = reinterpret_cast<BlockPool*>(newLibObject(sizeof(BlockPool)));
    if (pool == nullptr) return nullptr;
    pool->obj.destroy = destroyPoolObject;
    // A freed element's first word links the free list; keep elements
    // pointer-aligned.
    uint32_t size = elementSize < sizeof(void*) ? uint32_t{sizeof(void*)} : elementSize;
    size = (size + 7u) & ~7u;
    pool->totalElements = 0;
    pool->freeCount = 0;
    pool->elementSize = size;
    pool->fetchTail = std::min(size, kBlockPoolFetchBytes) - 1;
    pool->firstCount = firstCount;
    pool->growCount = growCount;
    pool->remaining = 0;
    pool->nextFree = nullptr;
    pool->freeList = nullptr;
    pool->chunks = nullptr;
    pool->slabNext = nullptr;
    pool->slabLeft = pool->slabBytes = 0;
    pool->freeStack = nullptr;
    pool->stackCount = pool->stackCapacity = 0;
    return pool;
}

namespace {

// A new chunk's first element; the rest become the untouched ones. Kept out
// of the hand-out itself, which then saves no registers.
[[gnu::noinline]] void* firstOfNewChunk(BlockPool* pool) {
    int64_t n = pool->chunks == nullptr ? pool->firstCount : pool->growCount;
    if (n < 1) return nullptr;
    if (static_cast<uint64_t>(n) * pool->elementSize + kChunkHeader + kLine > kMaxChunkBytes)
        n = static_cast<int64_t>((kMaxChunkBytes - kChunkHeader - kLine) / pool->elementSize);
    // Elements whose size is a whole number of cache lines start on one.
    const size_t align = pool->elementSize % kLine == 0 ? kLine : 0;
    const size_t need = align + static_cast<size_t>(n) * pool->elementSize;
    if (pool->slabLeft < need && !newSlab(pool, need)) {
        pool->remaining = 0;
        return nullptr;
    }
    uint8_t* first = pool->slabNext;
    if (align) first += (align - reinterpret_cast<uintptr_t>(first) % align) % align;
    uint8_t* end = first + static_cast<size_t>(n) * pool->elementSize;
    pool->slabLeft -= static_cast<size_t>(end - pool->slabNext);
    pool->slabNext = end;
    pool->totalElements += static_cast<int32_t>(n);
    pool->remaining = static_cast<int32_t>(n - 1);
    pool->nextFree = first + pool->elementSize;
    return first;
}

}  // namespace

// The free list (elements linked through their first word, only while the
// stack could not grow: blockPoolAlloc takes the stack's top itself) or a
// new chunk.
void* blockPoolAllocSlow(BlockPool* pool) {
    if (pool->freeCount > 0) {
        void* e = pool->freeList;
        --pool->freeCount;
        pool->freeList = *static_cast<void**>(e);
        return e;
    }
    return firstOfNewChunk(pool);
}

namespace {

[[gnu::noinline]] bool growStack(BlockPool* pool) {
    const int32_t cap = pool->stackCapacity < 32 ? 64 : 2 * pool->stackCapacity;
    auto* a = static_cast<void**>(getBytes(sizeof(void*) * static_cast<size_t>(cap)));
    if (a == nullptr) return false;
    if (pool->stackCount > 0)
        std::memcpy(a, pool->freeStack, sizeof(void*) * static_cast<size_t>(pool->stackCount));
    freeBytes(pool->freeStack);
    pool->freeStack = a;
    pool->stackCapacity = cap;
    return true;
}

}  // namespace

void blockPoolFreeSlow(BlockPool* pool, void* element) {
    ++pool->freeCount;
    if (pool->freeList == nullptr && (pool->stackCount < pool->stackCapacity || growStack(pool))) {
        pool->freeStack[pool->stackCount++] = element;
        return;
    }
    *static_cast<void**>(element) = pool->freeList;
    pool->freeList = element;
}

RenderStatus blockPoolDestroy(BlockPool* pool) {
    if (pool == nullptr) return 0;
    for (BlockChunk* c = pool->chunks; c != nullptr;) {
        BlockChunk* next = c->next;
        libRelease(&c->obj);
        c = next;
    }
    freeBytes(pool->freeStack);
    return freeBytes(pool);
}

}  // namespace vlr
