// The render context. Creation either fully succeeds or leaves nothing
// allocated; the dump is either closed (dumpFile -1, no stream) or open
// (descriptor and stream set).
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/procs/user_procs.h"
#include "core/render/stream.h"

namespace vlr {
namespace {

// Owns what a render shares: the primitive classes, the pools for small records and the optional
// dump file. Hit blocks and numbered records live in pools that end with the context. Polygon
// blocks come from pools sorted by size, and each block holds a reference to its pool, so it may
// outlive the context. createRenderContext must come first, and destroyRenderContext also closes a
// dump left open.
constexpr uint16_t kRandomStart = 2415;
constexpr uint32_t kDumpBuffer = 4096;
// In front of each polygon block: its pool, in 16 bytes so that the block
// keeps the heap's alignment.
constexpr size_t kPolyBlockHead = 16;

}  // namespace

RenderStatus createRenderContext(RenderContext** out) {
    *out = nullptr;
    auto* ctx = static_cast<RenderContext*>(getBytes(sizeof(RenderContext)));
    if (ctx == nullptr) return rsRenderError | rsNoMemory;
    std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
    ctx->randomState = kRandomStart;
    tableRegistryInit(ctx);
    // The zero fill would leave descriptor 0, which contextCloseDump would take for an open file
    // and close.
    ctx->dumpFile = -1;

    if (RenderStatus rc = primContextCopyClasses(ctx); rc != 0) {
        freeBytes(ctx);
        return statusAddCategory(rc, rsRenderError);
    }
    ctx->userClasses = nullptr;
    ctx->userClassCount = 0;
    ctx->nextPrimitiveId = 1;

    ctx->numberedPool = blockPoolCreate(kNumberedWords * sizeof(uint32_t), 10, 50);
    ctx->nextSerial = 1;
    if (ctx->numberedPool == nullptr) {
        // Each later failure undoes the earlier steps in reverse, so the caller gets null and
        // nothing to free.
        primContextFreeClasses(ctx);
        freeBytes(ctx);
        return rsRenderError | rsNoMemory;
    }
    ctx->hitPool = blockPoolCreate(kContextHitBytes, 10, 50);
    if (ctx->hitPool == nullptr) {
        blockPoolDestroy(ctx->numberedPool);
        primContextFreeClasses(ctx);
        freeBytes(ctx);
        return rsRenderError | rsNoMemory;
    }
    *out = ctx;
    return 0;
}

void destroyRenderContext(RenderContext* ctx) {
    if (ctx == nullptr) return;
    contextCloseDump(ctx);
    freeUserProcList(ctx);
    tableRegistryFree(ctx);  // the search path and owned format arrays
    primContextFreeClasses(ctx);
    ctx->userClassCount = 0;
    blockPoolDestroy(ctx->numberedPool);
    blockPoolDestroy(ctx->hitPool);
    // Gives up only the context's own reference; a pool with blocks still out stays until
    // contextFreePolyBlock returns the last one.
    for (BlockPool* pool : ctx->polyBlockPools)
        if (pool != nullptr) libRelease(&pool->obj);
    freeBytes(ctx);
}

void* contextAllocPolyBlock(RenderContext* ctx, size_t bytes) {
    // Rounds up to whole steps, so requests within one step share a pool. Zero bytes, or more than
    // the largest pool serves, give null.
    const size_t k = (bytes + kPolyBlockPoolStep - 1) / kPolyBlockPoolStep;
    if (k == 0 || k > kPolyBlockPoolCount) return nullptr;
    BlockPool*& pool = ctx->polyBlockPools[k - 1];
    if (pool == nullptr) {
        // A block a little short of whole cache lines is made up to them, so
        // that each starts on a line.
        size_t size = kPolyBlockHead + k * kPolyBlockPoolStep;
        const size_t lines = (size + 63) & ~size_t{63};
        // The padding may be at most a sixteenth: 496 grows by 16 to 512, as 16 is within 31, but
        // 240 stays, as 16 is over 15.
        if (lines - size <= size / 16) size = lines;
        pool = blockPoolCreate(static_cast<uint32_t>(size), 64, 256);
        if (pool == nullptr) return nullptr;
        libHold(&pool->obj);
    }
    auto* e = static_cast<uint8_t*>(blockPoolAlloc(pool));
    if (e == nullptr) return nullptr;
    libHold(&pool->obj);
    *reinterpret_cast<BlockPool**>(e) = pool;
    return e + kPolyBlockHead;
}

void contextFreePolyBlock(void* block) {
    uint8_t* e = static_cast<uint8_t*>(block) - kPolyBlockHead;
    BlockPool* pool = *reinterpret_cast<BlockPool**>(e);
    // The element goes back before the reference is dropped, since that release may destroy the
    // pool and the memory the element lies in.
    blockPoolFree(pool, e);
    libRelease(&pool->obj);
}

RenderStatus contextAllocBlock(RenderContext* ctx, void** out) {
    *out = blockPoolAlloc(ctx->hitPool);
    return *out == nullptr ? rsNoMemory : 0;
}

RenderStatus contextFreeBlock(RenderContext* ctx, void* block) {
    blockPoolFree(ctx->hitPool, block);
    return 0;
}

uint32_t* contextAllocNumbered(RenderContext* ctx) {
    auto* rec = static_cast<uint32_t*>(blockPoolAlloc(ctx->numberedPool));
    if (rec == nullptr) return nullptr;
    // Serials start at 1 and a freed record's serial is not handed out again by the free; only
    // this word is set here.
    rec[kNumberedSerialWord] = static_cast<uint32_t>(ctx->nextSerial++);
    return rec;
}

RenderStatus contextFreeNumbered(RenderContext* ctx, uint32_t* rec) {
    blockPoolFree(ctx->numberedPool, rec);
    return 0;
}

// Expects the dump to be closed, as both fields are overwritten. Any failure puts dumpFile back to
// -1, the one value contextCloseDump takes as closed.
RenderStatus contextOpenDump(RenderContext* ctx, const char* path) {
    ctx->dumpFile = openOutputFile(path, kOpenBinary | 0600);
    if (ctx->dumpFile < 0) {
        ctx->dumpFile = -1;
        return rsCreateError;
    }
    ctx->dumpStream = newFileStream(ctx->dumpFile, kDumpBuffer, kStreamWrite);
    if (ctx->dumpStream == nullptr) {
        if (ctx->dumpFile != STDOUT_FILENO) close(ctx->dumpFile);
        ctx->dumpFile = -1;
        return rsStreamOpenFailed;
    }
    return 0;
}

RenderStatus contextCloseDump(RenderContext* ctx) {
    if (ctx->dumpStream != nullptr) {
        // The stream goes first, while its descriptor is still open. Both fields are reset, so a
        // second call does nothing.
        destroyStream(ctx->dumpStream);
        ctx->dumpStream = nullptr;
    }
    if (ctx->dumpFile != -1) {
        // Standard output stays open for the rest of the program.
        if (ctx->dumpFile != STDOUT_FILENO) close(ctx->dumpFile);
        ctx->dumpFile = -1;
    }
    return 0;
}

}  // namespace vlr
