// The counting allocator and library objects. Each block carries a hidden
// header with the caller's size in front of the caller's bytes; the header
// is 16 bytes so the caller's bytes keep the C library's alignment.
// Holds: current is the sum of the sizes of live blocks; high never falls.
//
// Large blocks given back through freeLargeBytes wait, pages still mapped,
// for a later getLargeBytes of the same whole size: a render after another
// then finds its pool slabs in memory already touched instead of having the
// kernel clear fresh pages for them. At most kKeptBytesMax wait; a block
// still waiting when a second trim comes after its return goes back.
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "core/render/base/memory_testing.h"
#include "core/render/memory.h"

namespace vlr {
namespace {

constexpr size_t kHeader = kBlockHeaderBytes;
constexpr size_t kLargePage = kLargePageBytes;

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

// The whole bytes of a large block of n bytes: header and pages.
size_t largeWhole(size_t n) {
    return (n + kHeader + kLargePage - 1) & ~(kLargePage - 1);
}

struct KeptBlock {
    void* raw;
    size_t whole;
    uint32_t round;  // the trim round it came back in
};
constexpr int32_t kKeptBlocks = 128;
constexpr size_t kKeptBytesMax = size_t{256} << 20;
KeptBlock gKept[kKeptBlocks];
int32_t gKeptCount = 0;
size_t gKeptBytes = 0;
uint32_t gTrimRound = 0;

// The newest kept block of this whole size, out of the kept ones; or null.
void* takeKept(size_t whole) {
    for (int32_t i = gKeptCount - 1; i >= 0; --i) {
        if (gKept[i].whole != whole) continue;
        void* raw = gKept[i].raw;
        gKeptBytes -= whole;
        --gKeptCount;
        for (int32_t j = i; j < gKeptCount; ++j) gKept[j] = gKept[j + 1];
        return raw;
    }
    return nullptr;
}

}  // namespace

void* getBytes(size_t n) {
    if (n > SIZE_MAX - kHeader || injectFailure()) return nullptr;
    void* raw = std::malloc(n + kHeader);
    if (raw == nullptr) return nullptr;
    hiddenSize(raw) = n;
    count(static_cast<int64_t>(n));
    return static_cast<uint8_t*>(raw) + kHeader;
}

void* getLargeBytes(size_t n) {
    if (n + kHeader < kLargePage) return getBytes(n);
    if (n > SIZE_MAX - kHeader - kLargePage || injectFailure()) return nullptr;
    const size_t whole = largeWhole(n);
    void* raw = takeKept(whole);
    if (raw == nullptr) {
        raw = std::aligned_alloc(kLargePage, whole);
        if (raw == nullptr) return nullptr;
        // Only advice: where the kernel has no large page to give, small ones do.
        madvise(raw, whole, MADV_HUGEPAGE);
    }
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
    void* grown = std::realloc(raw, n + kHeader);
    if (grown == nullptr) return nullptr;
    hiddenSize(grown) = n;
    count(static_cast<int64_t>(n) - static_cast<int64_t>(old));
    return static_cast<uint8_t*>(grown) + kHeader;
}

RenderStatus freeBytes(void* block) {
    if (block == nullptr) return 0;
    void* raw = static_cast<uint8_t*>(block) - kHeader;
    gCurrent -= static_cast<int64_t>(hiddenSize(raw));
    std::free(raw);
    return 0;
}

RenderStatus freeLargeBytes(void* block) {
    if (block == nullptr) return 0;
    void* raw = static_cast<uint8_t*>(block) - kHeader;
    const size_t n = hiddenSize(raw);
    if (n + kHeader < kLargePage) return freeBytes(block);
    const size_t whole = largeWhole(n);
    if (gKeptCount == kKeptBlocks || whole > kKeptBytesMax - gKeptBytes) return freeBytes(block);
    gCurrent -= static_cast<int64_t>(n);
    gKept[gKeptCount++] = KeptBlock{raw, whole, gTrimRound};
    gKeptBytes += whole;
    return 0;
}

void trimLargeBytes() {
    int32_t w = 0;
    for (int32_t i = 0; i < gKeptCount; ++i) {
        if (gKept[i].round == gTrimRound) {
            gKept[w++] = gKept[i];
            continue;
        }
        gKeptBytes -= gKept[i].whole;
        std::free(gKept[i].raw);
    }
    gKeptCount = w;
    ++gTrimRound;
}

size_t keptLargeBytes() {
    return gKeptBytes;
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
