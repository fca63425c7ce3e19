// The counting allocator and library objects. Each block carries a hidden
// header with the caller's size in front of the caller's bytes; the header
// is 16 bytes so the caller's bytes keep the C library's alignment. Small
// blocks (header included at most 512 bytes) come from per-size free lists
// carved from 64 KB slabs, so that a render that makes and drops a few
// small records per polygon does not call the C heap for each; the
// header's second word names the block's size class (0: a C heap block).
// Slabs stay for reuse until the process ends.
// Holds: current is the sum of the sizes of live blocks; high never falls.
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VLR_SMALL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLR_SMALL_POOL 0
#endif
#endif
#ifndef VLR_SMALL_POOL
#define VLR_SMALL_POOL 1
#endif

#include "core/render/base/memory_testing.h"
#include "core/render/memory.h"

namespace vlr {
namespace {

constexpr size_t kHeader = 16;

int64_t gCurrent = 0;
int64_t gHigh = 0;
int64_t gFailCountdown = -1;  // tests: allocations left before one fails

bool injectFailure() {
    if (gFailCountdown < 0) return false;
    if (gFailCountdown == 0) return true;
    --gFailCountdown;
    return false;
}

void count(int64_t delta) {
    gCurrent += delta;
    if (gCurrent > gHigh) gHigh = gCurrent;
}

size_t& hiddenSize(void* raw) {
    return *static_cast<size_t*>(raw);
}

size_t& hiddenClass(void* raw) {
    return static_cast<size_t*>(raw)[1];
}

// Size classes of 16 bytes, header included: class c holds 16 * c bytes.
constexpr size_t kClassStep = 16;
constexpr size_t kClassCount = 32;
constexpr size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SmallPool {
    FreeBlock* free[kClassCount + 1];
    uint8_t* slab;    // untouched rest of the newest slab
    size_t slabLeft;  // bytes in it
    void** slabs;     // every slab, for the leak checker's sake
    size_t slabCount, slabCapacity;
};

SmallPool gSmall;

size_t classOf(size_t n) {
    return (n + kHeader + kClassStep - 1) / kClassStep;
}

// A raw block of class c (c * 16 bytes), or null.
void* smallTake(size_t c) {
    if (FreeBlock* b = gSmall.free[c]) {
        gSmall.free[c] = b->next;
        return b;
    }
    const size_t bytes = c * kClassStep;
    if (gSmall.slabLeft < bytes) {
        if (gSmall.slabCount == gSmall.slabCapacity) {
            const size_t cap = gSmall.slabCapacity ? 2 * gSmall.slabCapacity : 64;
            void* grown = std::realloc(gSmall.slabs, cap * sizeof(void*));
            if (grown == nullptr) return nullptr;
            gSmall.slabs = static_cast<void**>(grown);
            gSmall.slabCapacity = cap;
        }
        void* slab = std::malloc(kSlabBytes);
        if (slab == nullptr) return nullptr;
        // The rest of the old slab goes to the free lists of the classes it fits.
        while (gSmall.slabLeft >= kClassStep) {
            size_t k = gSmall.slabLeft / kClassStep;
            if (k > kClassCount) k = kClassCount;
            auto* piece = reinterpret_cast<FreeBlock*>(gSmall.slab);
            piece->next = gSmall.free[k];
            gSmall.free[k] = piece;
            gSmall.slab += k * kClassStep;
            gSmall.slabLeft -= k * kClassStep;
        }
        gSmall.slabs[gSmall.slabCount++] = slab;
        gSmall.slab = static_cast<uint8_t*>(slab);
        gSmall.slabLeft = kSlabBytes;
    }
    void* raw = gSmall.slab;
    gSmall.slab += bytes;
    gSmall.slabLeft -= bytes;
    return raw;
}

void smallGive(void* raw, size_t c) {
    auto* b = static_cast<FreeBlock*>(raw);
    b->next = gSmall.free[c];
    gSmall.free[c] = b;
}

// A raw block with room for n bytes after the header, its class recorded.
void* rawTake(size_t n) {
    if (VLR_SMALL_POOL && n <= kClassCount * kClassStep - kHeader) {
        const size_t c = classOf(n);
        void* raw = smallTake(c);
        if (raw != nullptr) hiddenClass(raw) = c;
        return raw;
    }
    void* raw = std::malloc(n + kHeader);
    if (raw != nullptr) hiddenClass(raw) = 0;
    return raw;
}

void rawGive(void* raw) {
    const size_t c = hiddenClass(raw);
    if (c == 0) {
        std::free(raw);
    } else {
        smallGive(raw, c);
    }
}

}  // namespace

void* getBytes(size_t n) {
    if (n > SIZE_MAX - kHeader || injectFailure()) return nullptr;
    void* raw = rawTake(n);
    if (raw == nullptr) return nullptr;
    hiddenSize(raw) = n;
    count(static_cast<int64_t>(n));
    return static_cast<uint8_t*>(raw) + kHeader;
}

void* allocBytes(size_t n) {
    return getBytes(n);
}

void* resizeBytes(void* block, size_t n) {
    if (block == nullptr || n > SIZE_MAX - kHeader || injectFailure()) return nullptr;
    void* raw = static_cast<uint8_t*>(block) - kHeader;
    const size_t old = hiddenSize(raw);
    void* grown = nullptr;
    if (hiddenClass(raw) == 0 && n > kClassCount * kClassStep - kHeader) {
        grown = std::realloc(raw, n + kHeader);
        if (grown == nullptr) return nullptr;
    } else if (hiddenClass(raw) != 0 && classOf(n) == hiddenClass(raw)) {
        grown = raw;
    } else {
        grown = rawTake(n);
        if (grown == nullptr) return nullptr;
        std::memcpy(static_cast<uint8_t*>(grown) + kHeader, block, old < n ? old : n);
        rawGive(raw);
    }
    hiddenSize(grown) = n;
    count(static_cast<int64_t>(n) - static_cast<int64_t>(old));
    return static_cast<uint8_t*>(grown) + kHeader;
}

RenderStatus freeBytes(void* block) {
    if (block == nullptr) return 0;
    void* raw = static_cast<uint8_t*>(block) - kHeader;
    gCurrent -= static_cast<int64_t>(hiddenSize(raw));
    rawGive(raw);
    return 0;
}

char* copyString(const char* s) {
    if (s == nullptr) return nullptr;
    const size_t n = std::strlen(s) + 1;
    char* out = static_cast<char*>(getBytes(n));
    if (out != nullptr) std::memcpy(out, s, n);
    return out;
}

int64_t getBytesCurrent() {
    return gCurrent;
}
int64_t getBytesHigh() {
    return gHigh;
}

void memFailAfter(int64_t n) {
    gFailCountdown = n;
}

LibObject* newLibObject(size_t n) {
    if (n < sizeof(LibObject)) n = sizeof(LibObject);
    auto* obj = static_cast<LibObject*>(getBytes(n));
    if (obj == nullptr) return nullptr;
    obj->refCount = 0;
    obj->destroy = destroyObjectBase;
    return obj;
}

LibObject* newLibObjectArray(size_t base, size_t element, size_t count) {
    if (count == 0) return newLibObject(base);
    if (element != 0 && count - 1 > (SIZE_MAX - base) / element) return nullptr;
    return newLibObject(base + (count - 1) * element);
}

RenderStatus destroyObjectBase(LibObject* obj) {
    return freeBytes(obj);
}

}  // namespace vlr
