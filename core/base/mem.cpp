// Tracked heap over the C heap; see mem.h.
#include "core/base/mem.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "core/base/err.h"
#include "core/ui/msgbox.h"

namespace {
uint32_t gBlocks = 0;
uint32_t gBytes = 0;
int32_t gFailCountdown = 0;

// The test hook: true when this request is the one chosen to fail.
bool injectedFailure() {
    if (gFailCountdown <= 0) return false;
    return --gFailCountdown == 0;
}

void countIn(void* block) {
    gBlocks += 1;
    gBytes += static_cast<uint32_t>(malloc_usable_size(block));
}

void countOut(void* block) {
    gBlocks -= 1;
    gBytes -= static_cast<uint32_t>(malloc_usable_size(block));
}

void reportNoMemory() {
    (void)msgBoxInfo(5001, 5052);  // "Error", "The system has run out of memory."
}
}  // namespace

void* memAlloc(size_t size) {
    void* p = injectedFailure() ? nullptr : std::malloc(size);
    if (p) {
        countIn(p);
        return p;
    }
    if (size != 0) reportNoMemory();
    return nullptr;
}

void* memCalloc(size_t size) {
    void* p = injectedFailure() ? nullptr : std::calloc(1, size);
    if (p) {
        countIn(p);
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
    if (block) countOut(block);
    void* p = injectedFailure() ? nullptr : std::realloc(block, size);
    if (p) {
        countIn(p);
        return p;
    }
    if (block) countIn(block);  // the old block is still valid
    reportNoMemory();
    return nullptr;
}

void memFree(void* block) {
    if (!block) return;
    countOut(block);
    std::free(block);
}

size_t memBlockSize(const void* block) {
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

void memCompact() { malloc_trim(0); }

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
    if (blocks) *blocks = gBlocks;
    if (bytes) *bytes = gBytes;
}

void memFailAfter(int32_t n) { gFailCountdown = n < 0 ? 0 : n; }
