// String atoms; see atom.h.
//
// The index: a chained hash table over the live entries, keyed by a 32-bit
// hash of the whole text, with the chain links in an array parallel to the
// handles. When several live entries hold the same text (only atomAdd can
// make that happen) the candidate that the block walk would meet first
// wins: the highest block, then the lowest entry. Should the index ever fail
// to grow, interning falls back to the block walk, which gives the same
// handles.
#include "core/base/atom.h"

#include <cstring>

#include "core/base/atom_internal.h"
#include "core/base/mem.h"

namespace {
constexpr int32_t kEntriesPerBlock = 64;
constexpr int32_t kMaxBlocks = 1024;  // 65,536 handles

struct AtomEntry {
    char* text;
    uint16_t refs;
    uint16_t hash;
};

struct AtomBlock {
    AtomBlock* next;  // older block
    AtomEntry entries[kEntriesPerBlock];
    uint16_t base;
    uint16_t freeCount;
};

AtomBlock* gHead = nullptr;

// Index beside the blocks.
AtomBlock** gBlocks = nullptr;  // by base / 64
int32_t gBlockCount = 0;
int32_t gBlockCapacity = 0;
// Per handle, what a look-up reads together: the next handle + 1 in its
// bucket (0 = end), the 32-bit key of its text and the text.
struct IndexLink {
    int32_t chain;
    uint32_t key;
    const char* text;
};
IndexLink* gLinks = nullptr;
int32_t* gBuckets = nullptr;  // handle + 1, 0 = empty
uint32_t gBucketMask = 0;
int32_t gLive = 0;
bool gIndexOk = false;

// The index key of a text of n bytes, eight bytes at a time.
uint32_t textKey(const char* s, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; s += 8, n -= 8) {
        uint64_t w = 0;
        std::memcpy(&w, s, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, s, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

AtomBlock* blockOf(AtomHandle handle) {
    if (gIndexOk) {
        int32_t b = handle / kEntriesPerBlock;
        return b < gBlockCount ? gBlocks[b] : nullptr;
    }
    // Handles and bases compare as signed 16-bit values.
    int32_t h = static_cast<int16_t>(handle);
    for (AtomBlock* b = gHead; b; b = b->next) {
        int32_t d = h - static_cast<int16_t>(b->base);
        if (d >= 0 && d < kEntriesPerBlock) return b;
    }
    return nullptr;
}

AtomEntry* entryOf(AtomHandle handle) {
    AtomBlock* b = blockOf(handle);
    return b ? &b->entries[static_cast<uint16_t>(handle - b->base)] : nullptr;
}

void indexDrop() {
    memFreeAndClear(&gBlocks);
    memFreeAndClear(&gLinks);
    memFreeAndClear(&gBuckets);
    gBlockCount = gBlockCapacity = 0;
    gBucketMask = 0;
    gLive = 0;
    gIndexOk = false;
}

void indexLink(AtomHandle handle, uint32_t key, const char* text) {
    gLinks[handle].key = key;
    gLinks[handle].text = text;
    uint32_t slot = key & gBucketMask;
    gLinks[handle].chain = gBuckets[slot];
    gBuckets[slot] = handle + 1;
}

void indexUnlink(AtomHandle handle) {
    uint32_t slot = gLinks[handle].key & gBucketMask;
    int32_t* cell = &gBuckets[slot];
    while (*cell && *cell != handle + 1) cell = &gLinks[*cell - 1].chain;
    if (*cell) *cell = gLinks[handle].chain;
}

// Rebuilds the buckets (kept at least twice the live entries, so chains
// stay short) at twice the size from the indexed entries (every
// live one but the empty text's and `adding`, whose key is not stored
// yet); false when memory runs out.
bool indexRehash(uint32_t buckets, AtomHandle adding) {
    int32_t* fresh = static_cast<int32_t*>(memCalloc(buckets * sizeof(int32_t)));
    if (!fresh) return false;
    memFree(gBuckets);
    gBuckets = fresh;
    gBucketMask = buckets - 1;
    for (int32_t b = 0; b < gBlockCount; ++b) {
        for (int32_t e = 0; e < kEntriesPerBlock; ++e) {
            AtomEntry& en = gBlocks[b]->entries[e];
            const auto h = static_cast<AtomHandle>(b * kEntriesPerBlock + e);
            if (en.refs && en.text && h != 0 && h != adding) indexLink(h, gLinks[h].key, en.text);
        }
    }
    return true;
}

// Makes room in the per-handle arrays for a new block; false without memory.
bool indexAddBlock(AtomBlock* block) {
    if (gBlockCount == gBlockCapacity) {
        int32_t cap = gBlockCapacity ? gBlockCapacity * 2 : 16;
        if (cap > kMaxBlocks) cap = kMaxBlocks;
        size_t handles = static_cast<size_t>(cap) * kEntriesPerBlock;
        void* blocks = memRealloc(gBlocks, cap * sizeof(AtomBlock*));
        if (!blocks) return false;
        gBlocks = static_cast<AtomBlock**>(blocks);
        void* links = memRealloc(gLinks, handles * sizeof(IndexLink));
        if (!links) return false;
        gLinks = static_cast<IndexLink*>(links);
        gBlockCapacity = cap;
    }
    gBlocks[gBlockCount++] = block;
    return true;
}

void indexInsert(AtomHandle handle, const char* text) {
    if (!gIndexOk) return;
    if (2 * static_cast<uint32_t>(gLive + 1) > gBucketMask + 1) {
        if (!indexRehash((gBucketMask + 1) * 2, handle)) {
            indexDrop();
            return;
        }
    }
    indexLink(handle, textKey(text, std::strlen(text)), text);
    gLive += 1;
}

// Block walk order: a higher block first, then a lower entry.
bool walkedBefore(AtomHandle a, AtomHandle b) {
    int32_t ba = a / kEntriesPerBlock, bb = b / kEntriesPerBlock;
    if (ba != bb) return ba > bb;
    return a < b;
}

AtomHandle findIndexed(const char* text, uint32_t key) {
    int32_t best = -1;
    for (int32_t i = gBuckets[key & gBucketMask]; i; i = gLinks[i - 1].chain) {
        AtomHandle h = static_cast<AtomHandle>(i - 1);
        if (gLinks[h].key != key || std::strcmp(gLinks[h].text, text) != 0) continue;
        if (best < 0 || walkedBefore(h, static_cast<AtomHandle>(best))) best = h;
    }
    return best < 0 ? 0 : static_cast<AtomHandle>(best);
}

AtomBlock* newBlock() {
    if (gHead && gHead->base / kEntriesPerBlock + 1 >= kMaxBlocks) return nullptr;
    AtomBlock* b = static_cast<AtomBlock*>(memCalloc(sizeof(AtomBlock)));
    if (!b) return nullptr;
    b->base = gHead ? static_cast<uint16_t>(gHead->base + kEntriesPerBlock) : 0;
    b->freeCount = kEntriesPerBlock;
    b->next = gHead;
    if (gIndexOk && !indexAddBlock(b)) indexDrop();
    gHead = b;
    return b;
}
}  // namespace

int32_t atomTableInit() {
    if (gHead) atomTableFree();
    gIndexOk = true;
    gBuckets = static_cast<int32_t*>(memCalloc(1024 * sizeof(int32_t)));
    if (gBuckets) {
        gBucketMask = 1023;
    } else {
        gIndexOk = false;
    }
    if (!newBlock()) {
        indexDrop();
        return -2;
    }
    (void)atomAddNew("");
    return 0;
}

void atomTableFree() {
    while (gHead) {
        AtomBlock* next = gHead->next;
        for (AtomEntry& e : gHead->entries) memFree(e.text);
        memFree(gHead);
        gHead = next;
    }
    indexDrop();
}

uint16_t atomHash(const char* text, uint16_t* hash) {
    uint16_t h = 0;
    uint16_t i = 0;
    for (; text[i]; ++i) {
        int16_t c = static_cast<int8_t>(text[i]);
        h = static_cast<uint16_t>(h + static_cast<uint16_t>(c << (i & 3)));
    }
    *hash = h;
    return i;
}

AtomHandle atomFindPlain(const char* text, uint16_t hash) {
    for (AtomBlock* b = gHead; b; b = b->next) {
        for (int32_t i = 0; i < kEntriesPerBlock; ++i) {
            const AtomEntry& e = b->entries[i];
            if (e.hash == hash && e.refs && e.text && std::strcmp(e.text, text) == 0)
                return static_cast<AtomHandle>(b->base + i);
        }
    }
    return 0;
}

AtomHandle atomFindIndexed(const char* text) {
    if (!gIndexOk || !*text) return 0;
    return findIndexed(text, textKey(text, std::strlen(text)));
}

AtomHandle atomIntern(const char* text) {
    if (!gHead || !text) return 0;
    if (gIndexOk) {
        // The stored hash is only needed for a new entry; a found one is
        // reached through the index's own key.
        const size_t n = std::strlen(text);
        if (n == 0 || n > 0xFFFF) return 0;
        if (AtomHandle found = findIndexed(text, textKey(text, n))) {
            gBlocks[found / kEntriesPerBlock]->entries[found % kEntriesPerBlock].refs += 1;
            return found;
        }
    }
    uint16_t hash = 0;
    uint16_t length = atomHash(text, &hash);
    if (length == 0) return 0;
    if (!gIndexOk) {
        if (AtomHandle found = atomFindPlain(text, hash)) {
            entryOf(found)->refs += 1;
            return found;
        }
    }
    return atomAdd(text, length, hash);
}

AtomHandle atomAdd(const char* text, uint16_t length, uint16_t hash) {
    if (!gHead) return 0;
    AtomBlock* b = gHead;
    while (b && b->freeCount == 0) b = b->next;
    if (!b && !(b = newBlock())) return 0;
    int32_t i = 0;
    while (b->entries[i].refs != 0) ++i;
    char* copy = static_cast<char*>(memAlloc(static_cast<size_t>(length) + 1));
    if (!copy) return 0;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    AtomEntry& e = b->entries[i];
    e.text = copy;
    e.refs = 1;
    e.hash = hash;
    b->freeCount -= 1;
    AtomHandle h = static_cast<AtomHandle>(b->base + i);
    if (h != 0) indexInsert(h, copy);
    return h;
}

AtomHandle atomAddNew(const char* text) {
    uint16_t hash = 0;
    uint16_t length = atomHash(text, &hash);
    return atomAdd(text, length, hash);
}

AtomHandle atomAddRef(AtomHandle h) {
    if (h == 0) return 0;
    AtomEntry* e = entryOf(h);
    if (!e) return 0;
    e->refs += 1;
    return h;
}

void atomRelease(AtomHandle h) {
    if (h == 0) return;
    AtomEntry* e = entryOf(h);
    if (!e || e->refs == 0) return;
    e->refs -= 1;
    if (e->refs != 0) return;
    if (gIndexOk) {
        indexUnlink(h);
        gLive -= 1;
    }
    memFreeAndClear(&e->text);
    blockOf(h)->freeCount += 1;
}

const char* atomGetString(AtomHandle h) {
    if (h == 0) return "";
    AtomEntry* e = entryOf(h);
    if (!e || e->refs == 0) return nullptr;
    return e->text;
}

uint16_t atomRefCount(AtomHandle h) {
    AtomEntry* e = entryOf(h);
    return e && e->text ? e->refs : 0;
}
