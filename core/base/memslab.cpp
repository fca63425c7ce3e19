// Slab pool for the tracked heap's small blocks. A load of a million faces
// asks for two small blocks per face; from the C heap that was a third of
// the load and of the delete. Here an allocation is a pop from a free list
// or a bump of a pointer, and a free is a push.
//
// Holds: every slab is kSlabBytes long and aligned to kSlabBytes, so a
// block's slab is its address rounded down, and the slab set (an open-
// addressed table of slab addresses) tells slab blocks from C heap blocks;
// a slab is on its class's open list exactly when it has room; blocks of a
// size that is not a multiple of 16 may be 8-aligned (no object of such a
// size needs more). Under AddressSanitizer the free and unused parts of a
// slab are poisoned.
#include "core/base/memslab_internal.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VLX_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLX_SLAB_ASAN 1
#endif
#endif
#ifdef VLX_SLAB_ASAN
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
constexpr size_t kSlabBytes = size_t(1) << 18;  // 256 KB
constexpr size_t kRunBytes = size_t(1) << 21;   // 2 MB, a huge page
constexpr size_t kHeaderBytes = 64;
constexpr int32_t kClassCount = int32_t(kSlabLargestBlock / 8);
constexpr int32_t kKeptLimit = 16;  // empty slabs kept for reuse (4 MB)
// Empty slabs a compaction keeps (one run, 2 MB): the scene that follows
// a compaction at once needs them again, and each fresh run is 2 MB of
// pages the system must clear first.
constexpr int32_t kKeptReserve = 8;

struct Slab {
    Slab* next;  // open list of its class, or the kept list
    Slab* prev;
    void* freeList;  // freed blocks, linked through their first word
    uint8_t* bump;   // first block never handed out
    uint8_t* end;
    uint32_t blockSize;
    uint32_t live;
    bool open;
};
static_assert(sizeof(Slab) <= kHeaderBytes);

Slab* gOpen[kClassCount];  // per class, the slabs with room
Slab* gKept;               // empty slabs, not in any class
int32_t gKeptCount;

// The slab set: keys are slab addresses, 0 is empty, 1 a removed entry.
uintptr_t* gSet;
size_t gSetCap;   // a power of two
size_t gSetUsed;  // live and removed entries

size_t setSlot(uintptr_t key) {
    return (key / kSlabBytes * 0x9E3779B97F4A7C15ull) >> 20 & (gSetCap - 1);
}

bool setHas(uintptr_t key) {
    if (!gSet) return false;
    for (size_t i = setSlot(key);; i = (i + 1) & (gSetCap - 1)) {
        if (gSet[i] == key) return true;
        if (gSet[i] == 0) return false;
    }
}

void setPut(uintptr_t* table, size_t cap, uintptr_t key) {
    size_t i = (key / kSlabBytes * 0x9E3779B97F4A7C15ull) >> 20 & (cap - 1);
    while (table[i] > 1) i = (i + 1) & (cap - 1);
    table[i] = key;
}

bool setAdd(uintptr_t key) {
    if ((gSetUsed + 1) * 2 > gSetCap) {
        size_t live = 0;
        for (size_t i = 0; i < gSetCap; ++i) live += gSet[i] > 1;
        size_t cap = 64;
        while ((live + 1) * 4 > cap) cap *= 2;
        auto* table = static_cast<uintptr_t*>(std::calloc(cap, sizeof(uintptr_t)));
        if (!table) return false;
        for (size_t i = 0; i < gSetCap; ++i) {
            if (gSet[i] > 1) setPut(table, cap, gSet[i]);
        }
        std::free(gSet);
        gSet = table;
        gSetCap = cap;
        gSetUsed = live;
    }
    setPut(gSet, gSetCap, key);
    gSetUsed += 1;
    return true;
}

void setRemove(uintptr_t key) {
    for (size_t i = setSlot(key);; i = (i + 1) & (gSetCap - 1)) {
        if (gSet[i] == key) {
            gSet[i] = 1;
            return;
        }
    }
}

void unlink(Slab** list, Slab* s) {
    if (s->prev) {
        s->prev->next = s->next;
    } else {
        *list = s->next;
    }
    if (s->next) s->next->prev = s->prev;
    s->next = s->prev = nullptr;
}

void push(Slab** list, Slab* s) {
    s->prev = nullptr;
    s->next = *list;
    if (*list) (*list)->prev = s;
    *list = s;
}

// Slabs come from the system eight at a time, as one 2 MB run aligned for
// a huge page (a page fault per 4 KB was a fifth of a large load); twice
// the size is mapped and the unaligned ends are given back. The run's
// slabs join the kept list.
bool mapRun() {
    void* m =
        mmap(nullptr, 2 * kRunBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    auto base = reinterpret_cast<uintptr_t>(m);
    uintptr_t at = (base + kRunBytes - 1) & ~(kRunBytes - 1);
    if (at > base) munmap(m, at - base);
    if (base + 2 * kRunBytes > at + kRunBytes)
        munmap(reinterpret_cast<void*>(at + kRunBytes), base + 2 * kRunBytes - at - kRunBytes);
    (void)madvise(reinterpret_cast<void*>(at), kRunBytes, MADV_HUGEPAGE);
    for (size_t k = 0; k < kRunBytes / kSlabBytes; ++k) {
        uintptr_t slab = at + k * kSlabBytes;
        if (!setAdd(slab)) {
            munmap(reinterpret_cast<void*>(slab), at + kRunBytes - slab);
            return gKept != nullptr;
        }
        auto* s = reinterpret_cast<Slab*>(slab);
        s->open = false;
        push(&gKept, s);
        gKeptCount += 1;
    }
    return true;
}

// An empty slab set up for blocks of blockSize, on its class's open list.
Slab* newSlab(int32_t cls, uint32_t blockSize) {
    if (!gKept && !mapRun()) return nullptr;
    Slab* s = gKept;
    unlink(&gKept, s);
    gKeptCount -= 1;
    s->freeList = nullptr;
    s->bump = reinterpret_cast<uint8_t*>(s) + kHeaderBytes;
    s->end = reinterpret_cast<uint8_t*>(s) + kSlabBytes;
    SLAB_POISON(s->bump, size_t(s->end - s->bump));
    s->blockSize = blockSize;
    s->live = 0;
    s->open = true;
    push(&gOpen[cls], s);
    return s;
}

void retire(Slab* s) {
    unlink(&gOpen[s->blockSize / 8 - 1], s);
    s->open = false;
    if (gKeptCount < kKeptLimit) {
        push(&gKept, s);
        gKeptCount += 1;
        return;
    }
    setRemove(reinterpret_cast<uintptr_t>(s));
    munmap(s, kSlabBytes);
}
}  // namespace

void* slabAlloc(size_t size, uint32_t* blockSize) {
    int32_t cls = int32_t((size + 7) / 8) - 1;
    uint32_t bs = uint32_t(cls + 1) * 8;
    Slab* s = gOpen[cls];
    if (!s && !(s = newSlab(cls, bs))) return nullptr;
    void* p;
    if (s->freeList) {
        p = s->freeList;
        SLAB_UNPOISON(p, bs);
        s->freeList = *static_cast<void**>(p);
    } else {
        p = s->bump;
        SLAB_UNPOISON(p, bs);
        s->bump += bs;
    }
    s->live += 1;
    if (!s->freeList && s->bump + bs > s->end) {
        unlink(&gOpen[cls], s);
        s->open = false;
    }
    *blockSize = bs;
    return p;
}

uint32_t slabBlockSize(const void* block) {
    uintptr_t at = reinterpret_cast<uintptr_t>(block) & ~(kSlabBytes - 1);
    return setHas(at) ? reinterpret_cast<const Slab*>(at)->blockSize : 0;
}

void slabFree(void* block) {
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabBytes - 1));
    *static_cast<void**>(block) = s->freeList;
    SLAB_POISON(block, s->blockSize);
    s->freeList = block;
    s->live -= 1;
    if (!s->open) {
        push(&gOpen[s->blockSize / 8 - 1], s);
        s->open = true;
    }
    if (s->live == 0) retire(s);
}

void slabReleaseKept() {
    while (gKeptCount > kKeptReserve) {
        Slab* s = gKept;
        unlink(&gKept, s);
        setRemove(reinterpret_cast<uintptr_t>(s));
        munmap(s, kSlabBytes);
        gKeptCount -= 1;
    }
}
