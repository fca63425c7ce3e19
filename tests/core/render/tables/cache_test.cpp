/*
 * Tests the table cache, which maps a name and an optional key to a table. Two counts are checked
 * side by side: the table's own refCount, where the cache holds one reference per entry, and the
 * entry's use count, which tableCacheMarkUse raises and tableCacheRemove lowers. An entry
 * disappears, and its reference with it, only when the use count runs out, when it is replaced or
 * when the cache is destroyed.
 */
#include "core/render/memory.h"
#include "core/render/table_cache.h"
#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

struct Cache : TableTest {
    TableCache* cache = nullptr;
    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(createTableCache(&cache), 0u);
    }
    void TearDown() override {
        // The cache goes first, because it may still hold tables created in ctx, which the base
        // TearDown destroys.
        EXPECT_EQ(destroyTableCache(cache), 0u);
        TableTest::TearDown();
    }
    // A table held only by the cache once added (the maker's hold is dropped).
    Table* fresh() {
        // Comes back with a count of 1 and is not added to the fixture's list, so each test must
        // release it itself.
        Table* t = nullptr;
        EXPECT_EQ(newTableObject(&t, ctx, kMemResident), 0u);
        const int32_t res[2] = {1, 1};
        EXPECT_EQ(CreateTable(t, kDataRGBA8, res, kLayout2D, nullptr, 0, nullptr), 0u);
        return t;
    }
};

TEST_F(Cache, KeysUseCountsAndReplacement) {
    Table* a = fresh();
    ASSERT_EQ(tableCacheAdd(cache, "wood", nullptr, a), 0u);
    EXPECT_EQ(a->obj.refCount, 2);
    EXPECT_EQ(tableCacheFind(cache, "wood", "k"), nullptr) << "a null key matches only a null key";
    EXPECT_EQ(tableCacheFind(cache, "wood", nullptr), a);
    Table* b = fresh();
    ++b->obj.refCount;  // the test keeps a look at b
    // The count of b is now 3: the maker's, the extra one above and the cache's.
    ASSERT_EQ(tableCacheAdd(cache, "wood", "k", b), 0u);
    EXPECT_EQ(tableCacheFind(cache, "wood", nullptr), a);
    EXPECT_EQ(tableCacheCount(cache), 2);

    Table* c = fresh();
    ASSERT_EQ(tableCacheAdd(cache, "wood", nullptr, c), 0u);  // replaces a's entry
    EXPECT_EQ(a->obj.refCount, 1) << "a lost the cache's reference";
    EXPECT_EQ(releaseTable(a), 0u);
    EXPECT_EQ(tableCacheCount(cache), 2);
    EXPECT_EQ(tableCacheUseCount(cache, "wood", nullptr), 1u);

    // Adding gave a use count of 1, so two marks make 3. The first two removals only count down,
    // the third deletes the entry, and a fourth finds nothing.
    ASSERT_EQ(tableCacheMarkUse(cache, "wood", "k"), 0u);
    ASSERT_EQ(tableCacheMarkUse(cache, "wood", "k"), 0u);
    EXPECT_EQ(tableCacheRemove(cache, "wood", "k"), 0u);
    EXPECT_NE(tableCacheFind(cache, "wood", "k"), nullptr);
    EXPECT_EQ(tableCacheRemove(cache, "wood", "k"), 0u);
    EXPECT_EQ(tableCacheRemove(cache, "wood", "k"), 0u);
    EXPECT_EQ(tableCacheFind(cache, "wood", "k"), nullptr);
    EXPECT_EQ(b->obj.refCount, 2) << "our hold and the maker's";
    EXPECT_EQ(tableCacheRemove(cache, "wood", "k"), rsTableError | rsFailure);
    EXPECT_EQ(tableCacheMarkUse(cache, "none", nullptr), rsTableError | rsFailure);
    EXPECT_EQ(tableCacheAdd(cache, nullptr, nullptr, b), rsTableError | rsFailure);
    releaseTable(b);
    releaseTable(b);
    releaseTable(c);  // the maker's hold; the cache keeps c
    EXPECT_EQ(tableCacheCount(nullptr), 0);
}

TEST_F(Cache, CopyReversesAndIterates) {
    for (const char* n : {"A", "B", "C"}) {
        Table* t = fresh();
        ASSERT_EQ(tableCacheAdd(cache, n, nullptr, t), 0u);
        releaseTable(t);
    }
    TableCache* copy = nullptr;
    ASSERT_EQ(createTableCache(&copy), 0u);
    ASSERT_EQ(tableCacheCopy(cache, copy), 0u);
    // The copy is walked from A to C, the order in which the names were added to the source.
    tableCacheRewind(copy);
    EXPECT_STREQ(tableCacheNext(copy), "A");
    EXPECT_STREQ(tableCacheNext(copy), "B");
    EXPECT_STREQ(tableCacheNext(copy), "C");
    EXPECT_EQ(tableCacheNext(copy), nullptr);
    EXPECT_EQ(tableCacheFind(copy, "B", nullptr)->obj.refCount, 2) << "both caches hold the table";
    EXPECT_EQ(destroyTableCache(copy), 0u);
    EXPECT_EQ(tableCacheFind(cache, "B", nullptr)->obj.refCount, 1);
}

TEST_F(Cache, DestroyReleasesEveryEntry) {
    // One entry used twice, one once: both tables lose the cache's reference,
    // so a table nobody else holds is freed (no leak) and a table held
    // elsewhere survives through its own holder.
    TableCache* c2 = nullptr;
    ASSERT_EQ(createTableCache(&c2), 0u);
    Table* used = fresh();
    Table* once = fresh();
    ASSERT_EQ(tableCacheAdd(c2, "used", nullptr, used), 0u);
    ASSERT_EQ(tableCacheMarkUse(c2, "used", nullptr), 0u);
    ASSERT_EQ(tableCacheAdd(c2, "once", nullptr, once), 0u);
    releaseTable(once);
    // Measured after the maker's hold on the second table is gone, so a drop can only come from
    // destroying the cache.
    const int64_t before = getBytesCurrent();
    ASSERT_EQ(destroyTableCache(c2), 0u);
    EXPECT_LT(getBytesCurrent(), before) << "the table held only by the cache is freed";
    EXPECT_EQ(used->obj.refCount, 1) << "our own hold keeps the used table";
    EXPECT_EQ(releaseTable(used), 0u);
}

}  // namespace
}  // namespace vlr::test
