// String atoms; see atom.h.
//
// The index: an open-addressed hash table over the live entries, probed
// linearly and kept at most half full. A slot holds a handle and 16 more
// bits of the text's 64-bit key, so a look-up reads one slot and then only
// the entry whose key bits agree; the entry keeps the rest of the key and
// the text's length side by side, so one 8-byte compare checks both before
// the text itself. A slot freed by a release is filled by shifting the rest
// of its run back, so no probe passes over dead slots. When several live
// entries hold the same text (only atomAdd can make that happen) the
// candidate that the block walk would meet first wins: the highest block,
// then the lowest entry; until the first such duplicate is added, a look-up
// stops at its first match. Should the index ever fail to grow, interning
// falls back to the block walk, which gives the same handles.
//
// Interning a known text is the hot path: one call that hashes, probes and
// compares without further calls but strlen, and a release that finds its
// entry through the block array.
#include "core/base/atom.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/base/atom_internal.h"
#include "core/base/mem.h"

namespace {
constexpr int32_t kEntriesPerBlock = 64;
constexpr int32_t kMaxBlocks = 1024;  // 65,536 handles
constexpr uint32_t kFirstSlots = 1024;

// One cache line: what a look-up compares comes first, and a text of up
// to kRoom - 1 bytes is kept in the entry itself, so a found text costs one
// line beside its slot. A longer text is a heap copy.
constexpr size_t kRoom = 40;
struct alignas(64) AtomEntry {
    uint32_t key;     // low half of the index key: the home slot
    uint16_t tag;     // top 16 bits of the index key, as in the slot
    uint16_t length;  // key, tag and length are read as one word: entryCheck
    uint16_t refs;
    uint16_t hash;
    char* text;  // room, a heap copy, or null for a free entry
    char room[kRoom];
};
static_assert(sizeof(AtomEntry) == 64);
static_assert(offsetof(AtomEntry, tag) == 4 && offsetof(AtomEntry, length) == 6);

struct AtomBlock {
    AtomEntry entries[kEntriesPerBlock];
    AtomBlock* next;  // older block
    void* memory;     // what the heap gave, before aligning
    uint16_t base;
    uint16_t freeCount;
};

void dropText(AtomEntry* e) {
    if (e->text != e->room) memFree(e->text);
    e->text = nullptr;
}

// The table: its blocks, newest first.
struct AtomTable {
    AtomBlock* head;
};
AtomTable gTable = {};

// Index beside the blocks.
AtomBlock** gBlocks = nullptr;  // by base / 64
int32_t gBlockCount = 0;
int32_t gBlockCapacity = 0;
struct IndexSlot {
    uint16_t handle;  // 0 = empty (the empty text is never indexed)
    uint16_t tag;
};
IndexSlot* gSlots = nullptr;
uint32_t gSlotMask = 0;
int32_t gLive = 0;
int32_t gDuplicates = 0;  // entries added beside a live equal text
bool gIndexOk = false;

uint16_t keyTag(uint64_t key) {
    return static_cast<uint16_t>(key >> 48);
}

// The entry's first word as it must read for a text of n bytes with that
// key: the key's low half, its tag and the length.
uint64_t entryCheck(uint64_t key, size_t n) {
    return (key & 0xFFFFFFFFull) | (key >> 48) << 32 | uint64_t{n} << 48;
}

uint64_t entryWord(const AtomEntry& e) {
    uint64_t w;
    std::memcpy(&w, &e, 8);
    return w;
}

// The block of a handle by the walk, while the index is down.
[[gnu::noinline]] AtomBlock* walkedBlockOf(AtomHandle handle) {
    // Handles and bases compare as signed 16-bit values.
    int32_t h = static_cast<int16_t>(handle);
    for (AtomBlock* b = gTable.head; b; b = b->next) {
        int32_t d = h - static_cast<int16_t>(b->base);
        if (d >= 0 && d < kEntriesPerBlock) return b;
    }
    return nullptr;
}

[[gnu::always_inline]] inline AtomBlock* blockOf(AtomHandle handle) {
    if (!gIndexOk) return walkedBlockOf(handle);
    int32_t b = handle / kEntriesPerBlock;
    return b < gBlockCount ? gBlocks[b] : nullptr;
}

[[gnu::always_inline]] inline AtomEntry* entryOf(AtomHandle handle) {
    AtomBlock* b = blockOf(handle);
    return b ? &b->entries[static_cast<uint16_t>(handle - b->base)] : nullptr;
}

// The entry of an indexed handle (the index is up).
[[gnu::always_inline]] inline AtomEntry& indexedEntry(AtomHandle handle) {
    return gBlocks[handle / kEntriesPerBlock]->entries[handle % kEntriesPerBlock];
}

void indexDrop() {
    memFreeAndClear(&gBlocks);
    memFreeAndClear(&gSlots);
    gBlockCount = gBlockCapacity = 0;
    gSlotMask = 0;
    gLive = 0;
    gDuplicates = 0;
    gIndexOk = false;
}

void indexLink(AtomHandle handle, const AtomEntry& e) {
    uint32_t i = e.key & gSlotMask;
    while (gSlots[i].handle) i = (i + 1) & gSlotMask;
    gSlots[i] = {handle, e.tag};
}

void indexUnlink(AtomHandle handle) {
    uint32_t i = indexedEntry(handle).key & gSlotMask;
    while (gSlots[i].handle != handle) {
        if (!gSlots[i].handle) return;  // not indexed
        i = (i + 1) & gSlotMask;
    }
    // Shifts back each later slot of the run that may stand at i: one whose
    // home is not cyclically within (i, j].
    for (uint32_t j = (i + 1) & gSlotMask; gSlots[j].handle; j = (j + 1) & gSlotMask) {
        const uint32_t home = indexedEntry(gSlots[j].handle).key & gSlotMask;
        if (((j - home) & gSlotMask) >= ((j - i) & gSlotMask)) {
            gSlots[i] = gSlots[j];
            i = j;
        }
    }
    gSlots[i] = {0, 0};
}

// Rebuilds the slots at the given count (a power of two) from the live
// entries but `adding`, whose slot is made next; false when memory runs
// out.
bool indexRehash(uint32_t slots, AtomHandle adding) {
    IndexSlot* fresh = static_cast<IndexSlot*>(memCalloc(slots * sizeof(IndexSlot)));
    if (!fresh) return false;
    memFree(gSlots);
    gSlots = fresh;
    gSlotMask = slots - 1;
    for (int32_t b = 0; b < gBlockCount; ++b) {
        for (int32_t e = 0; e < kEntriesPerBlock; ++e) {
            const AtomEntry& en = gBlocks[b]->entries[e];
            const auto h = static_cast<AtomHandle>(b * kEntriesPerBlock + e);
            if (en.refs && en.text && h != 0 && h != adding) indexLink(h, en);
        }
    }
    return true;
}

// Makes room in the block array for a new block; false without memory.
bool indexAddBlock(AtomBlock* block) {
    if (gBlockCount == gBlockCapacity) {
        int32_t cap = gBlockCapacity ? gBlockCapacity * 2 : 16;
        if (cap > kMaxBlocks) cap = kMaxBlocks;
        void* blocks = memRealloc(gBlocks, cap * sizeof(AtomBlock*));
        if (!blocks) return false;
        gBlocks = static_cast<AtomBlock**>(blocks);
        gBlockCapacity = cap;
    }
    gBlocks[gBlockCount++] = block;
    return true;
}

// Block walk order: a higher block first, then a lower entry.
bool walkedBefore(AtomHandle a, AtomHandle b) {
    int32_t ba = a / kEntriesPerBlock, bb = b / kEntriesPerBlock;
    if (ba != bb) return ba > bb;
    return a < b;
}

AtomHandle findIndexed(const char* text, size_t n, uint64_t key) {
    const uint16_t tag = keyTag(key);
    const auto low = static_cast<uint32_t>(key);
    const uint64_t check = entryCheck(key, n);
    AtomHandle best = 0;
    for (uint32_t i = low & gSlotMask; gSlots[i].handle; i = (i + 1) & gSlotMask) {
        if (gSlots[i].tag != tag) continue;
        const AtomHandle h = gSlots[i].handle;
        const AtomEntry& e = indexedEntry(h);
        // Equal lengths: an empty text (atomAdd may store one) is equal.
        if (entryWord(e) != check || (n != 0 && !atomSameText(e.text, text, n))) continue;
        if (!gDuplicates) return h;
        if (!best || walkedBefore(h, best)) best = h;
    }
    return best;
}

// The first live entry holding the text and its handle, for a look-up
// while no duplicate is indexed: the home slot, then its run, until an
// empty slot; null when none holds it.
[[gnu::always_inline]] inline AtomEntry* findFirst(const char* text, size_t n, uint64_t key,
                                                   AtomHandle* handle) {
    const uint16_t tag = keyTag(key);
    const uint64_t check = entryCheck(key, n);
    for (uint32_t i = static_cast<uint32_t>(key) & gSlotMask;; i = (i + 1) & gSlotMask) {
        const IndexSlot slot = gSlots[i];
        if (!slot.handle) return nullptr;
        if (slot.tag != tag) continue;
        AtomEntry& e = indexedEntry(slot.handle);
        if (entryWord(e) == check && atomSameText(e.text, text, n)) {
            *handle = slot.handle;
            return &e;
        }
    }
}

// Indexes a new entry whose fields are set. A text added by atomAdd may
// already be live (mayRepeat); look-ups then weigh every match.
void indexInsert(AtomHandle handle, bool mayRepeat) {
    if (!gIndexOk) return;
    AtomEntry& e = indexedEntry(handle);
    if (mayRepeat && findIndexed(e.text, e.length, uint64_t{e.tag} << 48 | e.key) != 0)
        gDuplicates += 1;
    if (2 * static_cast<uint32_t>(gLive + 1) > gSlotMask + 1) {
        if (!indexRehash((gSlotMask + 1) * 2, handle)) {
            indexDrop();
            return;
        }
    }
    indexLink(handle, e);
    gLive += 1;
}

// Unlinks and frees the entry of a handle whose last reference went.
[[gnu::noinline]] void freeEntry(AtomHandle h, AtomEntry* e) {
    if (gIndexOk) {
        indexUnlink(h);
        gLive -= 1;
    }
    dropText(e);
    blockOf(h)->freeCount += 1;
}

AtomBlock* newBlock() {
    if (gTable.head && gTable.head->base / kEntriesPerBlock + 1 >= kMaxBlocks) return nullptr;
    void* memory = memCalloc(sizeof(AtomBlock) + alignof(AtomBlock) - 1);
    if (!memory) return nullptr;
    const auto at = (reinterpret_cast<uintptr_t>(memory) + alignof(AtomBlock) - 1) &
                    ~uintptr_t{alignof(AtomBlock) - 1};
    AtomBlock* b = new (reinterpret_cast<void*>(at)) AtomBlock();
    b->memory = memory;
    b->base = gTable.head ? static_cast<uint16_t>(gTable.head->base + kEntriesPerBlock) : 0;
    b->freeCount = kEntriesPerBlock;
    b->next = gTable.head;
    if (gIndexOk && !indexAddBlock(b)) indexDrop();
    gTable.head = b;
    return b;
}
// Stores a copy of the first length bytes of text in the lowest free entry
// of the newest block that has one and indexes it; 0 without memory.
AtomHandle addEntry(const char* text, uint16_t length, uint16_t hash, uint64_t key,
                    bool mayRepeat) {
    if (!gTable.head) return 0;
    AtomBlock* b = gTable.head;
    while (b && b->freeCount == 0) b = b->next;
    if (!b && !(b = newBlock())) return 0;
    int32_t i = 0;
    while (b->entries[i].refs != 0) ++i;
    AtomEntry& e = b->entries[i];
    char* copy = length < kRoom ? e.room : static_cast<char*>(memAlloc(size_t{length} + 1));
    if (!copy) return 0;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    e.text = copy;
    e.key = static_cast<uint32_t>(key);
    e.tag = keyTag(key);
    e.refs = 1;
    e.hash = hash;
    e.length = length;
    b->freeCount -= 1;
    AtomHandle h = static_cast<AtomHandle>(b->base + i);
    if (h != 0) indexInsert(h, mayRepeat);
    return h;
}
}  // namespace

int32_t atomTableInit() {
    if (gTable.head) atomTableFree();
    gIndexOk = true;
    gSlots = static_cast<IndexSlot*>(memCalloc(kFirstSlots * sizeof(IndexSlot)));
    if (gSlots) {
        gSlotMask = kFirstSlots - 1;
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
    while (gTable.head) {
        AtomBlock* next = gTable.head->next;
        for (AtomEntry& e : gTable.head->entries) dropText(&e);
        memFree(gTable.head->memory);
        gTable.head = next;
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
    for (AtomBlock* b = gTable.head; b; b = b->next) {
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
    const size_t n = std::strlen(text);
    return findIndexed(text, n, atomTextKey(text, n));
}

namespace {
// Interning without the index: the block walk.
[[gnu::noinline]] AtomHandle internWalked(const char* text) {
    if (!gTable.head || !text) return 0;
    uint16_t hash = 0;
    uint16_t length = atomHash(text, &hash);
    if (length == 0) return 0;
    if (AtomHandle found = atomFindPlain(text, hash)) {
        entryOf(found)->refs += 1;
        return found;
    }
    return addEntry(text, length, hash, atomTextKey(text, length), false);
}

// Interning through the index once duplicates are indexed, and a text the
// index does not hold: its new entry.
[[gnu::noinline]] AtomHandle internIndexed(const char* text, size_t n, uint64_t key) {
    if (gDuplicates) {
        if (AtomHandle found = findIndexed(text, n, key)) {
            indexedEntry(found).refs += 1;
            return found;
        }
    }
    // The stored hash is only needed for a new entry; a found one is
    // reached through the index's own key.
    uint16_t hash = 0;
    (void)atomHash(text, &hash);
    return addEntry(text, static_cast<uint16_t>(n), hash, key, false);
}

// One reference less for a handle of any kind; the last one frees it.
[[gnu::noinline]] void releaseSlowly(AtomHandle h) {
    if (h == 0) return;
    AtomEntry* e = entryOf(h);
    if (!e || e->refs == 0) return;
    e->refs -= 1;
    if (e->refs == 0) freeEntry(h, e);
}
}  // namespace

AtomHandle atomIntern(const char* text) {
    // The index is only up while the table has blocks.
    if (!gIndexOk || !text) return internWalked(text);
    const size_t n = std::strlen(text);
    if (n - 1 >= 0xFFFF) return 0;  // empty, or too long for an entry
    const uint64_t key = atomTextKey(text, n);
    if (gDuplicates) return internIndexed(text, n, key);
    AtomHandle found = 0;
    AtomEntry* e = findFirst(text, n, key, &found);
    if (!e) return internIndexed(text, n, key);
    e->refs += 1;
    return found;
}

AtomHandle atomAdd(const char* text, uint16_t length, uint16_t hash) {
    return addEntry(text, length, hash, atomTextKey(text, length), true);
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
    // A reference that is not the last, the common case, is dropped here.
    if (gIndexOk && h / kEntriesPerBlock < gBlockCount) {
        AtomEntry& e = indexedEntry(h);
        if (h != 0 && e.refs > 1) {
            e.refs -= 1;
            return;
        }
    }
    releaseSlowly(h);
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
