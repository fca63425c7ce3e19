// Tracked heap over the C heap and, for blocks of up to 256 bytes, the
// slab pool (memslab.cpp); see mem.h. Holds: whichever place a block came
// from, it is counted in and out with that place's own block size, and
// every request, pooled or not, meets the failure hook once.
#include "core/base/mem.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "core/base/err.h"
#include "core/base/memslab_internal.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"

// AddressSanitizer and its leak checker see only C heap blocks: under them
// the pool is off unless a test turns it on.
#if defined(__SANITIZE_ADDRESS__)
#define VLX_MEM_POOL_DEFAULT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLX_MEM_POOL_DEFAULT 0
#endif
#endif
#ifndef VLX_MEM_POOL_DEFAULT
#define VLX_MEM_POOL_DEFAULT 1
#endif

namespace {
// The C heap's and the pool's blocks, counted in and out.
struct TrackedHeap {
    uint32_t blocks;
    uint32_t bytes;
};
TrackedHeap gHeap = {};
int32_t gFailCountdown = 0;
bool gPool = VLX_MEM_POOL_DEFAULT;
// What memKeepFreedPages last gave the C heap.
bool gNoMappings = false;
size_t gKeptFreed = 0;

// The test hook: true when this request is the one chosen to fail.
bool injectedFailure() {
    if (gFailCountdown <= 0) return false;
    return --gFailCountdown == 0;
}

size_t blockSize(void* block) {
    uint32_t n = slabBlockSize(block);
    return n ? n : malloc_usable_size(block);
}

// For C heap blocks only.
void countIn(void* block) {
    gHeap.blocks += 1;
    gHeap.bytes += static_cast<uint32_t>(malloc_usable_size(block));
}

void countOut(void* block) {
    gHeap.blocks -= 1;
    gHeap.bytes -= static_cast<uint32_t>(malloc_usable_size(block));
}

// Large blocks ask for huge pages over their 2 MB-aligned inside: the
// page faults of a 50 MB table cost more than the work done in it.
constexpr size_t kHugeFrom = size_t(4) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

void adviseLarge(void* block, size_t size) {
    if (size < kHugeFrom) return;
    uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

bool pooled(size_t size) {
    return gPool && size != 0 && size <= kSlabLargestBlock;
}

// A small block from the pool, counted; null when no slab could be had.
void* poolTake(size_t size) {
    uint32_t n = 0;
    void* p = slabAlloc(size, &n);
    if (p) {
        gHeap.blocks += 1;
        gHeap.bytes += n;
    }
    return p;
}

// A block of size bytes from the pool or the C heap, counted; null when
// neither could give it. No failure hook and no message here.
void* take(size_t size) {
    if (pooled(size)) return poolTake(size);
    void* p = std::malloc(size);
    if (p) {
        countIn(p);
        adviseLarge(p, size);
    }
    return p;
}

// Moves a block into a new one of size bytes; the old block is freed only
// when the move succeeded.
void* moveBlock(void* block, size_t size) {
    void* p = take(size);
    if (!p) return nullptr;
    size_t old = blockSize(block);
    std::memcpy(p, block, old < size ? old : size);
    memFree(block);
    return p;
}

void reportNoMemory() {
    (void)msgBoxInfo(kStrError, kStrOutOfMemory);  // "Error", "The system has run out of memory."
}
}  // namespace

void* memAlloc(size_t size) {
    if (injectedFailure()) {
        if (size != 0) reportNoMemory();
        return nullptr;
    }
    void* p = take(size);
    if (!p && size != 0) reportNoMemory();
    return p;
}

void* memCalloc(size_t size) {
    if (injectedFailure()) {
        if (size != 0) reportNoMemory();
        return nullptr;
    }
    if (pooled(size)) {
        uint32_t n = 0;
        void* p = slabAlloc(size, &n);
        if (p) {
            std::memset(p, 0, n);
            gHeap.blocks += 1;
            gHeap.bytes += n;
            return p;
        }
        reportNoMemory();
        return nullptr;
    }
    // calloc of a fresh mapping touches nothing, so the advice still
    // comes in time.
    void* p = std::calloc(1, size);
    if (p) {
        countIn(p);
        adviseLarge(p, size);
        return p;
    }
    if (size != 0) reportNoMemory();
    return nullptr;
}

void* memRealloc(void* block, size_t size) {
    if (size == 0) {
        memFree(block);
        return nullptr;
    }
    if (injectedFailure()) {
        reportNoMemory();
        return nullptr;
    }
    if (!block) {
        void* p = take(size);
        if (!p) reportNoMemory();
        return p;
    }
    // A slab block keeps its place while the size stays in its class;
    // otherwise it moves (a C heap block grows in the C heap).
    if (uint32_t n = slabBlockSize(block)) {
        if (size <= n && size + 8 > n) return block;
        void* p = moveBlock(block, size);
        if (!p) reportNoMemory();
        return p;
    }
    countOut(block);
    void* p = std::realloc(block, size);
    if (p) {
        countIn(p);
        adviseLarge(p, size);
        return p;
    }
    countIn(block);  // the old block is still valid
    reportNoMemory();
    return nullptr;
}

void memFree(void* block) {
    if (!block) return;
    if (uint32_t n = slabBlockSize(block)) {
        gHeap.blocks -= 1;
        gHeap.bytes -= n;
        slabFree(block);
        return;
    }
    countOut(block);
    std::free(block);
}

size_t memBlockSize(const void* block) {
    return block ? blockSize(const_cast<void*>(block)) : 0;
}

void memCompact() {
    slabReleaseKept();
    malloc_trim(0);
}

void memKeepFreedPages(size_t bytes, size_t kept) {
    // Once a figure is set, the C heap stops moving its own for good: both
    // start from where that adjustment ends (blocks up to its largest
    // threshold from the heap, twice that kept), so that small work never
    // leaves the heap worse off than it would have made itself.
    constexpr size_t kLargestThreshold = size_t(32) << 20;
    constexpr size_t kLeastKept = 2 * kLargestThreshold, kLargestKept = size_t(1) << 30;
    kept = kept < kLeastKept ? kLeastKept : kept > kLargestKept ? kLargestKept : kept;
    // Past the largest threshold the heap can only stop making mappings
    // altogether: a block in a mapping of its own gets fresh pages each
    // time, which for tables of hundreds of MB costs more than the work
    // done in them.
    bool noMappings = bytes > kLargestThreshold;
    if (kept <= gKeptFreed && (gNoMappings || !noMappings)) return;
    if (gKeptFreed == 0 && mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestThreshold)) == 0) return;
    if (noMappings && !gNoMappings && mallopt(M_MMAP_MAX, 0) == 0) return;
    gNoMappings = gNoMappings || noMappings;
    if (kept > gKeptFreed && mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept)) != 0) gKeptFreed = kept;
}

void memUseSmallBlockPool(int32_t on) {
    gPool = on != 0;
}

void memFill16(uint16_t value, uint16_t* dest, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dest[i] = value;
}

int32_t memDup(const void* src, void** out, size_t size) {
    *out = nullptr;
    if (!src) return 0;
    void* p = memAlloc(size);
    if (!p) return errNoMemory;
    std::memcpy(p, src, size);
    *out = p;
    return 0;
}

void memGetCounts(uint32_t* blocks, uint32_t* bytes) {
    if (blocks) *blocks = gHeap.blocks;
    if (bytes) *bytes = gHeap.bytes;
}

void memFailAfter(int32_t n) {
    gFailCountdown = n < 0 ? 0 : n;
}
