// String atoms: interning, sharing, reference counts, block growth, and the
// index against the plain block walk.
#include "core/base/atom.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/atom_internal.h"
#include "core/base/mem.h"

namespace {
class AtomTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(atomTableInit(), 0); }
    void TearDown() override { atomTableFree(); }
};

TEST_F(AtomTest, EmptyStringIsHandleZero) {
    EXPECT_STREQ(atomGetString(0), "");
    EXPECT_EQ(atomIntern(""), 0);
    EXPECT_EQ(atomAddRef(0), 0);
    atomRelease(0);  // ignored
    EXPECT_STREQ(atomGetString(0), "");
}

TEST_F(AtomTest, InternSharesAndCountsReferences) {
    AtomHandle a = atomIntern("texture.txr");
    EXPECT_NE(a, 0);
    EXPECT_EQ(atomIntern("texture.txr"), a);
    EXPECT_EQ(atomRefCount(a), 2);
    EXPECT_EQ(atomAddRef(a), a);
    EXPECT_EQ(atomRefCount(a), 3);
    atomRelease(a);
    atomRelease(a);
    EXPECT_STREQ(atomGetString(a), "texture.txr");  // still referenced
    atomRelease(a);
    EXPECT_EQ(atomGetString(a), nullptr);  // free entry
    AtomHandle b = atomIntern("other");
    EXPECT_EQ(b, a);  // the entry is reused
}

TEST_F(AtomTest, EqualHashesStayApart) {
    uint16_t h1 = 0, h2 = 0;
    (void)atomHash("ab", &h1);
    (void)atomHash("_c", &h2);  // 95 + (99 << 1) == 97 + (98 << 1)
    ASSERT_EQ(h1, h2);
    const std::string other = "_c";
    AtomHandle a = atomIntern("ab");
    AtomHandle b = atomIntern(other.c_str());
    EXPECT_NE(a, b);
    EXPECT_STREQ(atomGetString(b), other.c_str());
}

TEST_F(AtomTest, HashSignExtendsHighCharacters) {
    uint16_t h = 0;
    EXPECT_EQ(atomHash("\xE9", &h), 1);
    EXPECT_EQ(h, 0xFFE9);
    EXPECT_EQ(atomHash("abcde", &h), 5);
    EXPECT_EQ(h, static_cast<uint16_t>('a' + ('b' << 1) + ('c' << 2) + ('d' << 3) + 'e'));
}

TEST_F(AtomTest, SixtyFifthTextMakesASecondBlock) {
    std::vector<AtomHandle> hs;
    for (int i = 1; i < 64; ++i) hs.push_back(atomIntern(("t" + std::to_string(i)).c_str()));
    EXPECT_EQ(hs.back(), 63);
    AtomHandle h = atomIntern("sixty-fourth");
    EXPECT_EQ(h, 64);
    EXPECT_STREQ(atomGetString(64), "sixty-fourth");
    EXPECT_EQ(atomAddRef(200), 0);  // beyond every block
    EXPECT_EQ(atomGetString(200), nullptr);
    // A freed entry of the old block is not reused while the newest block
    // has room: additions take the newest block with a free entry.
    atomRelease(hs[0]);
    EXPECT_EQ(atomIntern("next"), 65);
}

TEST_F(AtomTest, IndexGivesTheHandlesOfTheBlockWalk) {
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("name" + std::to_string(rng() % 1500));
    std::vector<AtomHandle> held;
    for (const auto& t : texts) {
        uint16_t hash = 0;
        (void)atomHash(t.c_str(), &hash);
        EXPECT_EQ(atomFindIndexed(t.c_str()), atomFindPlain(t.c_str(), hash)) << t;
        held.push_back(atomIntern(t.c_str()));
        if (rng() % 3 == 0 && !held.empty()) {
            size_t k = rng() % held.size();
            atomRelease(held[k]);
            held.erase(held.begin() + static_cast<long>(k));
        }
    }
    // After the releases every name, live or not, is found as the walk
    // finds it (a slot lost or left behind by a release shows here).
    for (int i = 0; i < 1500; ++i) {
        const std::string t = "name" + std::to_string(i);
        uint16_t hash = 0;
        (void)atomHash(t.c_str(), &hash);
        EXPECT_EQ(atomFindIndexed(t.c_str()), atomFindPlain(t.c_str(), hash)) << t;
    }
    // Duplicates made by atomAdd: the walk meets the newest block first.
    AtomHandle d1 = atomAddNew("twin");
    for (int i = 0; i < 70; ++i) (void)atomIntern(("fill" + std::to_string(i)).c_str());
    AtomHandle d2 = atomAddNew("twin");
    uint16_t hash = 0;
    (void)atomHash("twin", &hash);
    EXPECT_NE(d1, d2);
    EXPECT_EQ(atomFindPlain("twin", hash), d2);
    EXPECT_EQ(atomFindIndexed("twin"), d2);
    EXPECT_EQ(atomIntern("twin"), d2);
    // With the newer one gone, the older one is found again.
    atomRelease(d2);
    atomRelease(d2);
    EXPECT_EQ(atomFindIndexed("twin"), d1);
    EXPECT_EQ(atomIntern("twin"), d1);
}

TEST_F(AtomTest, TextsOneByteApartStayApartAtEveryLength) {
    // Texts are hashed and compared a word at a time, the last words
    // overlapping; a byte that either step skips shows as a shared handle.
    // The lengths run past the room kept in an entry, into heap copies.
    for (size_t n = 1; n <= 72; ++n) {
        std::string text;
        for (size_t k = 0; k < n; ++k) text += static_cast<char>('a' + k % 26);
        const AtomHandle base = atomIntern(text.c_str());
        ASSERT_NE(base, 0) << n;
        for (size_t at = 0; at < n; ++at) {
            std::string other = text;
            other[at] = '#';
            const AtomHandle h = atomIntern(other.c_str());
            EXPECT_NE(h, base) << n << " " << at;
            EXPECT_EQ(atomIntern(other.c_str()), h) << n << " " << at;
            EXPECT_STREQ(atomGetString(h), other.c_str());
            atomRelease(h);
            atomRelease(h);
        }
        EXPECT_EQ(atomIntern(text.c_str()), base) << n;
        EXPECT_EQ(atomRefCount(base), 2) << n;
    }
}

TEST(AtomKeyTest, EveryByteCountsAndNoByteBeyond) {
    // The key and the compare read words that overlap and, for short texts,
    // a few bytes; each byte of the text must reach both, and the bytes after
    // the terminator neither.
    for (size_t n = 1; n <= 72; ++n) {
        SCOPED_TRACE(n);
        std::string a;
        for (size_t k = 0; k < n; ++k) a += static_cast<char>('a' + k % 26);
        std::string b = a;
        a += std::string(8, 'x');
        b += std::string(8, 'y');
        a[n] = b[n] = '\0';
        EXPECT_TRUE(atomSameText(a.data(), b.data(), n));
        const uint64_t key = atomTextKey(a.data(), n);
        EXPECT_EQ(atomTextKey(b.data(), n), key);
        for (size_t at = 0; at < n; ++at) {
            std::string c = b;
            c[at] = '#';
            EXPECT_FALSE(atomSameText(a.data(), c.data(), n)) << at;
            EXPECT_NE(atomTextKey(c.data(), n), key) << at;
        }
    }
}

TEST_F(AtomTest, OutOfMemoryGivesTheEmptyString) {
    // A short text is kept in its entry; a long one needs a copy of its own,
    // and a 65th text a new block.
    const std::string longText(100, 'x');
    memFailAfter(1);
    EXPECT_EQ(atomIntern(longText.c_str()), 0);
    memFailAfter(0);
    EXPECT_EQ(atomFindIndexed(longText.c_str()), 0);
    for (int i = 1; i < 64; ++i) ASSERT_NE(atomIntern(("t" + std::to_string(i)).c_str()), 0);
    memFailAfter(1);
    EXPECT_EQ(atomIntern("no room"), 0);
    memFailAfter(0);
    AtomHandle h = atomIntern(longText.c_str());
    EXPECT_EQ(h, 64);
    EXPECT_STREQ(atomGetString(h), longText.c_str());
    EXPECT_EQ(atomIntern("room"), 65);
}

TEST(AtomTableTest, TablesMadeAgainIndexEveryTextOnce) {
    // Each table grows its index several times; the text added when the
    // index grows must be linked once, whatever the per-handle memory held
    // from the table before.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) texts.push_back("texture_" + std::to_string(i * 7919) + ".txr");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(atomTableInit(), 0);
        std::vector<AtomHandle> held;
        for (const auto& t : texts) held.push_back(atomIntern(t.c_str()));
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(atomIntern(texts[i].c_str()), held[i]) << texts[i];
            EXPECT_EQ(atomRefCount(held[i]), 2);
            atomRelease(held[i]);
            atomRelease(held[i]);
            EXPECT_EQ(atomFindIndexed(texts[i].c_str()), 0) << texts[i];
        }
        atomTableFree();
    }
}

TEST(AtomTableTest, FreeReleasesEveryBlock) {
    uint32_t blocks0 = 0;
    memGetCounts(&blocks0, nullptr);
    ASSERT_EQ(atomTableInit(), 0);
    for (int i = 0; i < 500; ++i) (void)atomIntern(("x" + std::to_string(i)).c_str());
    atomTableFree();
    uint32_t blocks = 0;
    memGetCounts(&blocks, nullptr);
    EXPECT_EQ(blocks, blocks0);
}
}  // namespace
