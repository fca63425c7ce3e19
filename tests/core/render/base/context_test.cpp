/*
 * Checks the life of a render context: its starting values, its numbered and pooled blocks, its
 * cleanup after a failed allocation, and its dump stream. Tests create their own context and
 * destroy it at the end. The failure test makes creation stop at successive allocations and
 * compares the allocator's byte count with the count before.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/render/base/context_internal.h"
#include "core/render/base/memory_testing.h"
#include "core/render/stream.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

TEST(RenderContext, StartsWithItsDefaults) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    EXPECT_EQ(ctx->randomState, 2415);
    EXPECT_EQ(ctx->dataTypeCount, 12u);
    EXPECT_EQ(ctx->formatCount, 13u);
    EXPECT_EQ(ctx->errorCallback, nullptr);
    EXPECT_EQ(ctx->dumpFile, -1);
    EXPECT_EQ(ctx->dumpStream, nullptr);
    EXPECT_EQ(ctx->nextPrimitiveId, 1);
    EXPECT_EQ(ctx->searchPath, nullptr);

    uint32_t* a = contextAllocNumbered(ctx);
    uint32_t* b = contextAllocNumbered(ctx);
    EXPECT_EQ(a[kNumberedSerialWord], 1u);
    EXPECT_EQ(b[kNumberedSerialWord], 2u);
    contextFreeNumbered(ctx, a);
    contextFreeNumbered(ctx, b);

    // The first chunk holds 10 records and the next 50, so eleven allocations give 60. Freeing
    // keeps the chunks and puts the eleven on the free list.
    void* hits[11];
    for (auto& h : hits) ASSERT_EQ(contextAllocBlock(ctx, &h), 0u);
    EXPECT_EQ(ctx->hitPool->totalElements, 60) << "the eleventh record makes a 50-record chunk";
    for (auto& h : hits) contextFreeBlock(ctx, h);
    EXPECT_EQ(ctx->hitPool->freeCount, 11);

    // Closing with no dump open is allowed and succeeds.
    EXPECT_EQ(contextCloseDump(ctx), 0u);
    EXPECT_EQ(ctx->dumpFile, -1);
    destroyRenderContext(ctx);
}

TEST(RenderContext, FailedCreationLeavesNothing) {
    const int64_t base = getBytesCurrent();
    for (int n = 0; n < 4; ++n) {
        // A non-null start value proves that a failed creation writes null to the pointer.
        RenderContext* ctx = reinterpret_cast<RenderContext*>(1);
        memFailAfter(n);
        const RenderStatus rc = createRenderContext(&ctx);
        memFailAfter(-1);
        if (rc == 0) {
            destroyRenderContext(ctx);
            continue;
        }
        EXPECT_EQ(rc, 0x10004u) << n;
        EXPECT_EQ(ctx, nullptr);
        EXPECT_EQ(getBytesCurrent(), base) << "leak after failure at allocation " << n;
    }
}

TEST(RenderContext, DumpWritesEveryByteToItsFile) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    char path[] = "/tmp/vlx_dump_XXXXXX";
    const int tmp = testMkstemp(path);
    ASSERT_GE(tmp, 0);
    // Just the name is needed, as contextOpenDump opens the file by path.
    close(tmp);
    ASSERT_EQ(contextOpenDump(ctx, path), 0u);
    ASSERT_NE(ctx->dumpStream, nullptr);
    // Seven of the eight characters are stored, so the final 7 must be absent from the file.
    ASSERT_EQ(storeStream(ctx->dumpStream, "PACKET-7", 7), 0u);
    contextCloseDump(ctx);
    EXPECT_EQ(ctx->dumpFile, -1);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PACKET-");
    unlink(path);

    EXPECT_EQ(contextOpenDump(ctx, "/nonexistent-dir/x/dump"), rsCreateError);
    EXPECT_EQ(ctx->dumpFile, -1);
    // A path of "-" selects standard output.
    ASSERT_EQ(contextOpenDump(ctx, "-"), 0u);
    EXPECT_EQ(ctx->dumpFile, STDOUT_FILENO);
    contextCloseDump(ctx);
    destroyRenderContext(ctx);
}

}  // namespace
}  // namespace vlr
