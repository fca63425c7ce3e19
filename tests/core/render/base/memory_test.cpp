/*
 * Checks the counting allocator, reference-counted objects, the null function stubs and the block
 * pool built on the allocator. Most tests note the current byte count first and expect it back at
 * the end, which exposes leaks and double counting. memFailAfter makes allocations fail on demand
 * and must be set back to -1 afterwards. Large blocks given back through freeLargeBytes may be
 * kept for reuse, so tests that depend on them empty that store first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/render/base/memory_testing.h"
#include "core/render/memory.h"

namespace vlr {
namespace {

TEST(Allocator, CountsCurrentAndHigh) {
    const int64_t base = getBytesCurrent();
    // Requests for zero bytes give distinct pointers that must be freed, yet add nothing to the
    // count.
    void* z1 = getBytes(0);
    void* z2 = getBytes(0);
    ASSERT_NE(z1, nullptr);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(getBytesCurrent(), base);
    freeBytes(z1);
    freeBytes(z2);

    const int64_t highBefore = getBytesHigh();
    void* a = getBytes(100);
    void* b = getBytes(50);
    freeBytes(a);
    EXPECT_EQ(getBytesCurrent() - base, 50);
    // Both blocks were live together, so the peak is at least 100 + 50 above the base, although 50
    // remain now.
    EXPECT_GE(getBytesHigh(), base + 150);
    EXPECT_GE(getBytesHigh(), highBefore);
    void* c = resizeBytes(b, 70);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(getBytesCurrent() - base, 70);
    // Unlike realloc, resizing a null pointer does not allocate.
    EXPECT_EQ(resizeBytes(nullptr, 10), nullptr);
    EXPECT_EQ(freeBytes(nullptr), 0u);
    freeBytes(c);
    EXPECT_EQ(getBytesCurrent(), base);
}

TEST(Allocator, FailedResizeKeepsTheBlock) {
    const int64_t base = getBytesCurrent();
    auto* p = static_cast<uint8_t*>(getBytes(8));
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(i);
    // From here allocations fail until the value is set back to -1, so the resize and the plain
    // request below both return null.
    memFailAfter(0);
    EXPECT_EQ(resizeBytes(p, 4096), nullptr);
    EXPECT_EQ(getBytes(1), nullptr);
    memFailAfter(-1);
    EXPECT_EQ(getBytesCurrent() - base, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], i);
    freeBytes(p);
}

TEST(LibObject, HoldAndRelease) {
    static int destroyed = 0;
    // The static counter outlives the test body, so it is cleared in case the test is repeated in
    // one process.
    destroyed = 0;
    LibObject* o = newLibObject(sizeof(LibObject) + 8);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->refCount, 0);
    EXPECT_EQ(o->destroy, &destroyObjectBase);
    // The counter is static, so the lambda needs no capture and can convert to a plain function
    // pointer.
    const DestroyFn counting = [](LibObject* x) {
        ++destroyed;
        return destroyObjectBase(x);
    };
    o->destroy = counting;
    libHold(o);
    libHold(o);
    // Two holds make the count 2. This release brings it to 1, and the next one reaches 0 and
    // destroys the object.
    EXPECT_EQ(libRelease(o), 0u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(libRelease(o), 0u);
    EXPECT_EQ(destroyed, 1);
    // A creator that hands an object out unheld leaves the first release to
    // destroy it.
    LibObject* q = newLibObject(sizeof(LibObject));
    q->destroy = counting;
    libRelease(q);
    EXPECT_EQ(destroyed, 2);
}

TEST(NullFuncs, DeduceTheirSlotSignature) {
    // The type of the pointer being set selects the signature, so one name serves slots with
    // different parameters.
    RenderStatus (*a)(int, float) = nullFuncZero;
    int (*b)(void*) = nullFuncOne;
    RenderStatus (*c)(const char*) = nullFuncStubbed;
    void (*d)(int) = nullFuncVoid;
    EXPECT_EQ(a(1, 2.0f), 0u);
    EXPECT_EQ(b(nullptr), 1);
    EXPECT_EQ(c("x"), 6u);
    d(3);
}

TEST(BlockPool, GrowsByChunksAndReusesFreedLast) {
    // The arguments are the element size, the count in the first chunk and the count in later
    // ones.
    BlockPool* pool = blockPoolCreate(16, 10, 50);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->totalElements, 0);
    std::set<void*> seen;
    void* first[10];
    for (int i = 0; i < 10; ++i) {
        first[i] = blockPoolAlloc(pool);
        ASSERT_NE(first[i], nullptr);
        seen.insert(first[i]);
    }
    EXPECT_EQ(pool->totalElements, 10);
    blockPoolFree(pool, first[3]);
    blockPoolFree(pool, first[7]);
    // Freed elements wait while a chunk has untouched ones: the free list is
    // used only when the newest chunk is exhausted, most recent first.
    EXPECT_EQ(blockPoolAlloc(pool), first[7]);
    EXPECT_EQ(blockPoolAlloc(pool), first[3]);
    // Both freed elements are in use again and the first chunk is full, so the pool grows by 50 to
    // 60.
    void* eleventh = blockPoolAlloc(pool);
    EXPECT_EQ(pool->totalElements, 60);
    EXPECT_EQ(seen.count(eleventh), 0u);
    blockPoolFree(pool, first[0]);
    // The eleventh element took one of the 50 new ones, which leaves 49 to hand out before the
    // freed element comes back.
    for (int i = 0; i < 49; ++i) EXPECT_NE(blockPoolAlloc(pool), first[0]) << i;
    EXPECT_EQ(blockPoolAlloc(pool), first[0]);
    EXPECT_EQ(pool->totalElements, 60);
    EXPECT_EQ(blockPoolDestroy(pool), 0u);
    EXPECT_EQ(blockPoolDestroy(nullptr), 0u);
}

TEST(BlockPool, FirstCountZeroGivesNothing) {
    BlockPool* pool = blockPoolCreate(40, 0, 50);
    // A first count of zero makes the allocation fail; the pool does not fall back on the later
    // chunk size of 50.
    EXPECT_EQ(blockPoolAlloc(pool), nullptr);
    blockPoolDestroy(pool);
}

TEST(BlockPool, ChunkFailureLeavesThePoolUsable) {
    BlockPool* pool = blockPoolCreate(8, 2, 2);
    memFailAfter(0);
    EXPECT_EQ(blockPoolAlloc(pool), nullptr);
    memFailAfter(-1);
    // The failed chunk left the pool's state intact, so the same request succeeds once memory is
    // available.
    EXPECT_NE(blockPoolAlloc(pool), nullptr);
    blockPoolDestroy(pool);
}

TEST(BlockPool, ManyElementsStayApartAlignedAndGoBackAtDestroy) {
    // Far more elements than the first slabs hold: the pool crosses into
    // blocks of large pages; every chunk still counts growCount elements.
    const int64_t base = getBytesCurrent();
    BlockPool* pool = blockPoolCreate(64, 20, 20);
    constexpr int kCount = 100000;
    std::vector<uint32_t*> e(kCount);
    for (int i = 0; i < kCount; ++i) {
        e[i] = static_cast<uint32_t*>(blockPoolAlloc(pool));
        ASSERT_NE(e[i], nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(e[i]) % 64, 0u) << i;
        std::fill(e[i], e[i] + 16, static_cast<uint32_t>(i));
    }
    // The count comes out exact because 100000 is a multiple of 20: 5000 full chunks.
    EXPECT_EQ(pool->totalElements, kCount);
    EXPECT_GT(getBytesCurrent() - base, int64_t{64} * kCount);
    // The values are checked after the last write, so an element that overlaps an earlier one is
    // caught.
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(std::all_of(e[i], e[i] + 16, [&](uint32_t v) { return v == uint32_t(i); }))
            << "element " << i << " was overwritten";
    blockPoolDestroy(pool);
    EXPECT_EQ(getBytesCurrent(), base);
}

TEST(Allocator, LargeBlocksAreCountedAndCanFail) {
    const int64_t base = getBytesCurrent();
    // The sizes are a small one, one just under 2 MiB and one above it. Writing the first and last
    // byte shows that the whole range is usable.
    for (size_t n : {size_t{100}, (size_t{2} << 20) - 16, size_t{3} << 20}) {
        auto* p = static_cast<uint8_t*>(getLargeBytes(n));
        ASSERT_NE(p, nullptr) << n;
        p[0] = p[n - 1] = 1;
        EXPECT_EQ(getBytesCurrent() - base, static_cast<int64_t>(n)) << n;
        freeBytes(p);
        EXPECT_EQ(getBytesCurrent(), base) << n;
        memFailAfter(0);
        EXPECT_EQ(getLargeBytes(n), nullptr) << n;
        memFailAfter(-1);
        EXPECT_EQ(getBytesCurrent(), base) << n;
    }
}

// Frees every kept large block, so a test starts from none.
void dropKept() {
    // One trim spares blocks given back since the previous trim, so it takes two to empty the
    // store.
    trimLargeBytes();
    trimLargeBytes();
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(keptLargeBytes(), 0u);
}

TEST(Allocator, KeptLargeBlocksServeTheSameSizeAndStayUncounted) {
    dropKept();
    const int64_t base = getBytesCurrent();
    constexpr size_t kMiB = size_t{1} << 20;
    auto* a = static_cast<uint8_t*>(getLargeBytes(3 * kMiB));
    ASSERT_NE(a, nullptr);
    a[0] = 7;
    freeLargeBytes(a);
    // 3 MiB plus the header is rounded up to a whole 4 MiB. The kept figure uses that whole size,
    // while the current count uses the size asked for.
    EXPECT_EQ(keptLargeBytes(), 4 * kMiB);
    EXPECT_EQ(getBytesCurrent(), base);

    // Another whole size is not served from it; a small block is never kept.
    void* other = getLargeBytes(5 * kMiB);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    // Freed with freeBytes, this block is not kept, so the total stays at 4 MiB.
    freeBytes(other);
    freeLargeBytes(getLargeBytes(100));
    EXPECT_EQ(keptLargeBytes(), 4 * kMiB);

    // A failure stays a failure even with a block waiting.
    memFailAfter(0);
    EXPECT_EQ(getLargeBytes(3 * kMiB), nullptr);
    memFailAfter(-1);

    // Any count of the same whole size takes it, counted anew.
    auto* b = static_cast<uint8_t*>(getLargeBytes(3 * kMiB + 1000));
    EXPECT_EQ(b, a);
    EXPECT_EQ(keptLargeBytes(), 0u);
    EXPECT_EQ(getBytesCurrent() - base, static_cast<int64_t>(3 * kMiB + 1000));
    freeBytes(b);
    EXPECT_EQ(getBytesCurrent(), base);
}

TEST(Allocator, KeptLargeBlocksHaveACapAndTrimsHandThemBack) {
    dropKept();
    constexpr size_t kBlock = size_t{32} << 20;  // whole: 32 MiB
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) {
        // Leaving room for the header makes the whole size exactly 32 MiB instead of the next step
        // up.
        blocks.push_back(getLargeBytes(kBlock - kBlockHeaderBytes));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (void* p : blocks) freeLargeBytes(p);
    // Eight fill the 256 MiB; the ninth went back.
    EXPECT_EQ(keptLargeBytes(), 8 * kBlock);

    // A trim keeps what came back since the one before; a block taken and
    // given back again starts over, so only it outlives the second trim.
    trimLargeBytes();
    EXPECT_EQ(keptLargeBytes(), 8 * kBlock);
    // Taking one block and giving it back marks it as recent. The other seven have not moved since
    // the last trim, so the next one drops them.
    void* again = getLargeBytes(kBlock - kBlockHeaderBytes);
    ASSERT_NE(again, nullptr);
    freeLargeBytes(again);
    trimLargeBytes();
    EXPECT_EQ(keptLargeBytes(), kBlock);
    trimLargeBytes();
    EXPECT_EQ(keptLargeBytes(), 0u);
}

TEST(BlockPool, ADestroyedPoolsLargeSlabsServeTheNextPool) {
    dropKept();
    const int64_t base = getBytesCurrent();
    constexpr int kCount = 100000;  // into slabs of 2 MiB and more
    std::set<void*> first;
    BlockPool* pool = blockPoolCreate(64, 20, 20);
    for (int i = 0; i < kCount; ++i) first.insert(blockPoolAlloc(pool));
    blockPoolDestroy(pool);
    const size_t kept = keptLargeBytes();
    EXPECT_GE(kept, size_t{2} << 20);
    EXPECT_EQ(getBytesCurrent(), base);

    pool = blockPoolCreate(64, 20, 20);
    int reused = 0;
    for (int i = 0; i < kCount; ++i) reused += first.count(blockPoolAlloc(pool)) ? 1 : 0;
    // The second pool asks for the same slab sizes in turn and so uses up the whole store.
    EXPECT_EQ(keptLargeBytes(), 0u);
    // Elements in the small first slabs may lie elsewhere, so just over a third of the addresses
    // has to match.
    EXPECT_GT(reused, kCount / 3);
    blockPoolDestroy(pool);
    EXPECT_EQ(keptLargeBytes(), kept);
    dropKept();
    EXPECT_EQ(getBytesCurrent(), base);
}

}  // namespace
}  // namespace vlr
