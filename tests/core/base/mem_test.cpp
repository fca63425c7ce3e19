// Tracked heap, byte order and the small array helpers.
#include "core/base/mem.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/byteorder.h"
#include "core/base/err.h"
#include "tests/core/base/shown.h"

namespace {
// A snapshot of the tracked heap's two totals. The tests compare against one taken at their start
// and not against zero, so blocks that are already live do not matter.
struct Counts {
    uint32_t blocks, bytes;
};
Counts counts() {
    Counts c;
    memGetCounts(&c.blocks, &c.bytes);
    return c;
}

TEST(MemTest, CountersFollowTheHeapBlockSizes) {
    Counts c0 = counts();
    void* a = memAlloc(10);
    void* b = memCalloc(100);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<const uint8_t*>(b)[99], 0);
    Counts c1 = counts();
    EXPECT_EQ(c1.blocks, c0.blocks + 2);
    // The byte total adds up what memBlockSize reports, which may be more than was asked for, so
    // it cannot be worked out from 10 and 100.
    EXPECT_EQ(c1.bytes, c0.bytes + memBlockSize(a) + memBlockSize(b));
    EXPECT_GE(memBlockSize(a), 10u);
    // The block may move, so the returned pointer replaces the old one. In the totals the new size
    // takes the place of the old, and the number of blocks stays the same.
    a = memRealloc(a, 5000);
    ASSERT_TRUE(a);
    EXPECT_EQ(counts().bytes, c0.bytes + memBlockSize(a) + memBlockSize(b));
    memFree(a);
    // Takes the address of the pointer so that it can clear it. A second call then finds null and
    // does nothing.
    memFreeAndClear(&b);
    EXPECT_EQ(b, nullptr);
    memFreeAndClear(&b);  // null: nothing
    memFree(nullptr);
    EXPECT_EQ(counts().blocks, c0.blocks);
    EXPECT_EQ(counts().bytes, c0.bytes);
}

TEST(MemTest, FailedAllocationShowsTheBoxAndKeepsCounts) {
    int32_t shown = boxesShown();
    Counts c0 = counts();
    // memFailAfter(1) makes the very next allocation fail. It works once: the memAlloc(32) further
    // down succeeds with no reset in between.
    memFailAfter(1);
    EXPECT_EQ(memAlloc(16), nullptr);
    EXPECT_EQ(boxesShown(), shown + 1);
    EXPECT_EQ(lastBox()->caption, "Error");
    EXPECT_EQ(lastBox()->text, "The system has run out of memory.");
    EXPECT_EQ(counts().blocks, c0.blocks);

    void* a = memAlloc(32);
    std::memset(a, 7, 32);
    Counts c1 = counts();
    memFailAfter(1);
    // As with the C realloc, a failure leaves the old block allocated and owned by the caller.
    // Both totals stay, and the block still has to be freed.
    EXPECT_EQ(memRealloc(a, 1 << 20), nullptr);
    EXPECT_EQ(counts().blocks, c1.blocks);
    EXPECT_EQ(counts().bytes, c1.bytes);
    EXPECT_EQ(static_cast<uint8_t*>(a)[31], 7);  // the old block is still valid
    memFree(a);

    memFailAfter(2);  // the second allocation from now fails
    void* ok = memAlloc(8);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(memCalloc(8), nullptr);
    memFree(ok);
    // Turns the failure hook off, so that no later allocation is hit by it.
    memFailAfter(0);
}

// The slab pool and the plain C heap path run the same mixed workload
// (sizes on both sides of the pool's limit, resizes across it, blocks made
// in one state freed in the other): contents survive, calloc zeroes, the
// counts always equal the live blocks' sizes and come back to the start,
// and the failure hook and its message work the same.
TEST(MemTest, PoolAndPlainHeapAgree) {
    // What the test knows about one block: the size it asked for and the byte that fills all of
    // it. Any overlap or lost content shows up as a wrong byte.
    struct Live {
        uint8_t* p;
        size_t size;
        uint8_t fill;
    };
    Counts c0 = counts();
    std::vector<Live> live;
    // The constant seed gives the same sequence of operations on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    // Compares every live block with its record and the totals with the sum over all of them. An
    // ASSERT in here leaves only the lambda; the test itself goes on.
    auto check = [&] {
        uint64_t bytes = 0;
        for (const Live& l : live) {
            bytes += memBlockSize(l.p);
            ASSERT_GE(memBlockSize(l.p), l.size);
            for (size_t i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.fill) << l.size;
        }
        EXPECT_EQ(counts().blocks, c0.blocks + live.size());
        EXPECT_EQ(counts().bytes, c0.bytes + bytes);
    };
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0 and 2 use the pool, 1 and 3 the plain heap. The live blocks are carried over,
        // so a block made in one state can be resized or freed in the other.
        memUseSmallBlockPool(round % 2 == 0);
        for (int32_t step = 0; step < 3000; ++step) {
            uint32_t op = rng() % 4;
            // About one size in eight goes up to 2000 and the rest up to 300, so resizes also
            // cross between small and large blocks.
            size_t size = rng() % 8 == 0 ? 1 + rng() % 2000 : 1 + rng() % 300;
            if (op == 0 || live.empty()) {
                bool zeroed = rng() % 2;
                auto* p = static_cast<uint8_t*>(zeroed ? memCalloc(size) : memAlloc(size));
                ASSERT_NE(p, nullptr);
                if (zeroed) {
                    // The zeroes are checked over the whole block, beyond the size asked for, up
                    // to what memBlockSize reports.
                    for (size_t i = 0; i < memBlockSize(p); ++i) ASSERT_EQ(p[i], 0);
                }
                uint8_t fill = uint8_t(rng());
                std::memset(p, fill, size);
                live.push_back({p, size, fill});
            } else if (op == 1) {
                Live& l = live[rng() % live.size()];
                auto* p = static_cast<uint8_t*>(memRealloc(l.p, size));
                ASSERT_NE(p, nullptr);
                // Only the shorter of the two lengths survives a resize: from 200 to 50 bytes, 50
                // are compared. The memset afterwards brings a grown part to the same fill byte,
                // so the record stays true.
                for (size_t i = 0; i < std::min(size, l.size); ++i) ASSERT_EQ(p[i], l.fill);
                std::memset(p, l.fill, size);
                l = {p, size, l.fill};
            } else {
                size_t k = rng() % live.size();
                memFree(live[k].p);
                // The last record fills the gap, which avoids shifting the others. Their order has
                // no meaning, as blocks are picked at random.
                live[k] = live.back();
                live.pop_back();
            }
            if (step % 500 == 0) check();
        }
        check();
        int32_t shown = boxesShown();
        memFailAfter(1);
        EXPECT_EQ(memAlloc(24), nullptr);
        memFailAfter(1);
        EXPECT_EQ(memRealloc(live[0].p, 40), nullptr);
        EXPECT_EQ(boxesShown(), shown + 2);
        // The refused resize must have left its block and the totals as they were, which is what
        // this second check confirms.
        check();
    }
    for (const Live& l : live) memFree(l.p);
    // The pool setting outlives the test, and the last round turned it off, so it is switched on
    // again here.
    memUseSmallBlockPool(1);
    EXPECT_EQ(counts().blocks, c0.blocks);
    EXPECT_EQ(counts().bytes, c0.bytes);
    memCompact();
}

// Once pages are kept, a block of some MB comes from the heap rather than
// a mapping of its own, however small the work that asked, and once freed
// its pages stay with the heap until memCompact. Past 32 MB no block gets
// a mapping.
TEST(MemTest, KeptPagesStayWithTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap takes no such settings";
#endif
    constexpr size_t kBlock = size_t(6) << 20;
    // hblks counts the blocks that have a mapping of their own. If it does not change after an
    // allocation, the block came from the heap.
    size_t mapped = mallinfo2().hblks;
    // One amount is far below the 6 MB block and one is twice its size, so both small and large
    // work are tried.
    for (size_t bytes : {size_t(1024), 2 * kBlock}) {
        memKeepFreedPages(bytes, bytes);
        void* b = memAlloc(kBlock);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(mallinfo2().hblks, mapped) << bytes;
        std::memset(b, 1, kBlock);
        memFree(b);
        // fordblks is the free space inside the heap, so the freed block has to be part of it.
        // After memCompact, keepcost, the free space that could be given back at the top, must be
        // smaller than one block.
        EXPECT_GE(mallinfo2().fordblks, kBlock) << bytes;
        memCompact();
        EXPECT_LT(mallinfo2().keepcost, kBlock);
    }
    constexpr size_t kHuge = size_t(40) << 20;
    memKeepFreedPages(kHuge, 4 * kHuge);
    void* h = memAlloc(kHuge);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped);
    memFree(h);
    memCompact();
}

TEST(MemTest, DupAndFill) {
    const char src[] = "abcdef";
    // Starts as a value that is not null, to show that a null source sets the result to null and
    // still counts as success.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(memDup(nullptr, &out, 4), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(memDup(src, &out, sizeof src), 0);
    EXPECT_STREQ(static_cast<char*>(out), "abcdef");
    memFree(out);
    memFailAfter(1);
    EXPECT_EQ(memDup(src, &out, sizeof src), errNoMemory);
    // A failed copy clears the result as well, so the pointer to the copy freed above is not left
    // in it.
    EXPECT_EQ(out, nullptr);
    uint16_t w[4] = {};
    // The count is in 16-bit elements, not bytes: three are filled and the fourth keeps its zero.
    memFill16(0xBEEF, w, 3);
    EXPECT_EQ(w[2], 0xBEEF);
    EXPECT_EQ(w[3], 0);
}

TEST(ByteOrderTest, Swaps) {
    EXPECT_EQ(bswapU16(0x1234), 0x3412);
    uint16_t a[2] = {0x0102, 0xA0B0};
    bswapArray16(a, 2);
    EXPECT_EQ(a[0], 0x0201);
    EXPECT_EQ(a[1], 0xB0A0);
    uint32_t b[2] = {0x01020304, 0xAABBCCDD};
    bswapArray32(b, 2);
    EXPECT_EQ(b[0], 0x04030201u);
    EXPECT_EQ(b[1], 0xDDCCBBAAu);
    bswapArray32(b, 0);
    EXPECT_EQ(b[0], 0x04030201u);
}

TEST(ArrayUtilTest, CompareAndBoundedCopy) {
    const float a[] = {1, 2}, b[] = {1, 3}, c[] = {1, 2};
    // The first differing element decides, here 2 against 3, and the result is just -1, 0 or 1.
    EXPECT_EQ(floatArrayCompare(a, c, 2), 0);
    EXPECT_EQ(floatArrayCompare(a, b, 2), -1);
    EXPECT_EQ(floatArrayCompare(b, a, 2), 1);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The size includes the terminator, and the result is the number of letters copied. Size 1
    // leaves room for the terminator alone, and size 6 takes the five letters of "hello".
    EXPECT_EQ(strCopyBounded("hello world", buf, 1), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'x');
    EXPECT_EQ(strCopyBounded("hello world", buf, 6), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(strCopyBounded("hi", buf, 8), 2);
    EXPECT_STREQ(buf, "hi");
    EXPECT_EQ(timeDosDate(), 0);
    EXPECT_EQ(timeDosTime(), 0);
}
}  // namespace
