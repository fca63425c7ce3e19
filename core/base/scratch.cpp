// The scratch buffer; see scratch.h.
#include "core/base/scratch.h"

#include "core/base/mem.h"

namespace {
alignas(16) unsigned char gScratch[kScratchSize];
bool gScratchInUse = false;
}  // namespace

void* scratchAlloc(size_t size) {
    // There is no waiting: a second user, or a larger request, gets a heap block.
    if (size <= kScratchSize && !gScratchInUse) {
        gScratchInUse = true;
        return gScratch;
    }
    return memAlloc(size);
}

void scratchFree(void* p) {
    // The address tells the buffer from a heap block, so callers need not remember which they got.
    if (p == gScratch) {
        gScratchInUse = false;
        return;
    }
    memFree(p);
}
