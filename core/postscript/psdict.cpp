// Names and dictionaries. Names are interned in a table of 512 chains in VM,
// so name objects compare by reference; chains grow at their end only, so
// along a chain entries are in allocation order and restore cuts each chain
// at its first entry newer than the save. Dictionaries are open-addressed
// tables with a prime slot count and double hashing; a slot whose key is
// null is empty, and count never reaches the slot count, so every probe
// ends at the key or at an empty slot.
#include <cstring>

#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/postscript/ps_internal.h"

namespace {
// VM reference to the 512 chain heads. A reference of 0 ends a chain, so 0 can never name an
// entry.
VmRef gNameTable = 0;

// The header is packed to 4 + 4 + 2 bytes and the text follows at once, without a terminator.
// sizeof(PsNameEntry) is larger because of padding and must not be used as the offset.
constexpr uint32_t kNameHead = 10;  // next, hash, length

// Runs from the last character to the first, taking each as a signed byte, so codes from 128 up
// are added as negative numbers. "ab" gives 98 * 12345 + 97 = 1209907, whose low nine bits select
// chain 51. An empty text hashes to 0.
uint32_t nameHash(const char* text, uint32_t len) {
    uint32_t h = 0;
    for (uint32_t i = len; i-- > 0;)
        h = h * 12345u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
    return h;
}

VmRef* bucketOf(uint32_t hash) {
    return reinterpret_cast<VmRef*>(psVmPtr(gNameTable)) + (hash & 511u);
}

struct PsNameEntry {
    VmRef next;
    uint32_t hash;
    uint16_t len;
};

// Copies field by field, which matches the packed layout and assumes no alignment of the entry.
PsNameEntry readHead(VmRef e) {
    PsNameEntry h;
    const uint8_t* p = psVmPtr(e);
    std::memcpy(&h.next, p, 4);
    std::memcpy(&h.hash, p + 4, 4);
    std::memcpy(&h.len, p + 8, 2);
    return h;
}

// The entry for a text, or 0 when the name was never made.
VmRef findName(const char* text, uint32_t len, uint32_t hash, VmRef* lastOut) {
    VmRef last = 0;
    for (VmRef e = *bucketOf(hash); e != 0;) {
        const PsNameEntry h = readHead(e);
        if (h.hash == hash && h.len == len && std::memcmp(psVmPtr(e) + kNameHead, text, len) == 0)
            return e;
        last = e;
        e = h.next;
    }
    // Set on a miss only: the last entry of the chain, or 0 for an empty chain. psMakeName links
    // its new entry there.
    if (lastOut) *lastOut = last;
    return 0;
}

// Starts at 3 because the candidates are odd, and 257 is enough because 257 * 257 = 66049 lies
// beyond the 65535 slots that psDictCreate allows.
constexpr uint16_t kOddPrimes[] = {
    3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,
    71,  73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157,
    163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257};

// Adds about a quarter of spare room, makes the number odd and steps by 2 to a number without a
// listed divisor: 10 gives 13, while 20 gives 27 and then 29. The result exceeds n, so a
// dictionary filled to maxlength still has an empty slot. For n = 0 it is 1.
uint32_t slotCount(int32_t n) {
    uint32_t c = (static_cast<uint32_t>(n) + static_cast<uint32_t>(n) / 4 + 1) | 1u;
    for (bool again = true; again;) {
        again = false;
        for (uint16_t p : kOddPrimes) {
            if (static_cast<uint32_t>(p) * p > c) break;
            if (c % p == 0) {
                c += 2;
                again = true;
                break;
            }
        }
    }
    return c;
}

// A string key stands for the literal name of its text. Returns false when
// that name was never made (so no dictionary can hold it) and make is false.
bool normaliseKey(const PsObject* key, PsObject* out, bool make) {
    // Null marks an empty slot, so it cannot serve as a key.
    if (key->type == psTypeNull) psError(psErrTypeCheck);
    if (key->type != psTypeString) {
        *out = *key;
        return true;
    }
    const char* text = reinterpret_cast<const char*>(psVmPtr(key->val));
    if (make) {
        psMakeName(out, text, key->len, 0);
        return true;
    }
    const uint32_t hash = nameHash(text, key->len);
    const VmRef e = findName(text, key->len, hash, nullptr);
    if (e == 0) return false;
    *out = PsObject{psTypeName, 0, 0, e};
    return true;
}

// The slot holding key, or the empty slot where it would go; null only for
// a block whose slots are all taken, which a sound dictionary never is.
PsObject* probe(VmRef dict, const PsObject* key) {
    PsDict* hd = psDictHead(dict);
    PsObject* slots = psDictSlots(dict);
    const uint32_t n = hd->slots;
    // The attributes are left out of both the hash and the comparison, so the literal and the
    // executable form of a name find the same slot.
    const uint32_t w = static_cast<uint32_t>(key->type) | (static_cast<uint32_t>(key->len) << 16);
    const uint32_t h = (2u * w + key->val) % n;
    // With a prime n, a non-zero step below n visits each slot once in n tries. With n = 13 and h
    // = 5 the order begins 5, 10, 2, 7. A start at 0 takes step 1, as a step of 0 would stay put.
    const uint32_t step = h ? h : 1;
    for (uint32_t i = h, tries = 0; tries < n; ++tries) {
        // Key and value sit side by side, so a slot is two objects and its value is s[1].
        PsObject* s = &slots[2 * i];
        if (s->type == psTypeNull) return s;
        if (s->type == key->type && s->len == key->len && s->val == key->val) return s;
        i += step;
        if (i >= n) i -= n;
    }
    return nullptr;
}
}  // namespace

void psNamesInit() {
    // The heads are not written here, so the block must come back zeroed for the chains to start
    // empty.
    gNameTable = psVmAlloc(512 * 4);
}

void psMakeName(PsObject* out, const char* text, int32_t length, uint8_t attr) {
    // A negative length means the text ends in a zero byte.
    const uint32_t len =
        length < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(length);
    const uint32_t hash = nameHash(text, len);
    VmRef last = 0;
    VmRef e = findName(text, len, hash, &last);
    if (e == 0) {
        // The text may itself live in the scratch space; copy it first.
        char local[kPsNameMax + 1];
        const char* src = text;
        if (len <= kPsNameMax) {
            std::memcpy(local, text, len);
            src = local;
        }
        e = psVmAlloc(kNameHead + len);
        uint8_t* p = psVmPtr(e);
        const uint32_t zero = 0;
        const uint16_t l16 = static_cast<uint16_t>(len);
        std::memcpy(p, &zero, 4);
        std::memcpy(p + 4, &hash, 4);
        std::memcpy(p + 8, &l16, 2);
        std::memmove(p + kNameHead, src, len);
        // Linked last, once the entry is filled in. Adding at the end keeps each chain in
        // allocation order, which psTrimNames depends on.
        if (last == 0)
            *bucketOf(hash) = e;
        else
            std::memcpy(psVmPtr(last), &e, 4);
    }
    *out = PsObject{psTypeName, attr, 0, e};
}

const char* psNameText(const PsObject* name, uint32_t* length) {
    const uint8_t* p = psVmPtr(name->val);
    uint16_t l16;
    std::memcpy(&l16, p + 8, 2);
    *length = l16;
    // The text has no terminating zero, so callers must go by the length.
    return reinterpret_cast<const char*>(p + kNameHead);
}

void psTrimNames(uint32_t position) {
    VmRef* table = reinterpret_cast<VmRef*>(psVmPtr(gNameTable));
    for (int32_t b = 0; b < 512; ++b) {
        // If the head is too new, so is everything after it, and the whole chain goes.
        if (table[b] >= position) {
            table[b] = 0;
            continue;
        }
        for (VmRef e = table[b]; e != 0;) {
            PsNameEntry h = readHead(e);
            // With a chain at 100, 240, 900 and position 500, the link in 240 is cleared and 900
            // drops out. The rest needs no visit because later entries lie higher still.
            if (h.next >= position) {
                const VmRef zero = 0;
                std::memcpy(psVmPtr(e), &zero, 4);
                break;
            }
            e = h.next;
        }
    }
}

void psDictCreate(PsObject* out, int32_t maxlength) {
    if (maxlength < 0) psError(psErrRangeCheck);
    const uint32_t slots = slotCount(maxlength);
    // The slot count is kept in 16 bits.
    if (slots > 65535) psError(psErrLimitCheck);
    // A 20-byte head, then two 8-byte objects for each slot.
    const uint32_t size = 20 + 16 * slots;
    const VmRef r = psVmAlloc(size);
    PsDict* h = psDictHead(r);
    h->tag = 12;
    h->access = 0;
    h->slots = static_cast<uint16_t>(slots);
    h->maxlength = static_cast<uint16_t>(maxlength);
    h->count = 0;
    h->saveLevel = static_cast<uint16_t>(gPsVm.level);
    h->blockSize = size;
    *out = psMakeDictObj(r);
}

void psDictPut(VmRef dict, const PsObject* key, const PsObject* value) {
    if (key->type == psTypeName && value->type == psTypeName) {
        uint32_t kl;
        const char* kt = psNameText(key, &kl);
        if (kl == 8 && std::memcmp(kt, "FontName", 8) == 0) {
            uint32_t vl;
            const char* vt = psNameText(value, &vl);
            char text[80];
            const uint32_t n = vl < 79 ? vl : 79;
            std::memcpy(text, vt, n);
            text[n] = 0;
            statusShowMessageString(kStrParsingPostScriptFont, text);
        }
    }
    PsDict* h = psDictHead(dict);
    if (h->access & psAttrNoWrite) psError(psErrInvalidAccess);
    PsObject k;
    normaliseKey(key, &k, true);
    h = psDictHead(dict);  // making a name may have grown VM (pointers stay valid)
    // The first write after a save copies the block so that restore can bring it back. Raising
    // saveLevel to the current level spares later writes at that level the copy.
    if (h->saveLevel < gPsVm.level) {
        psSaveDictBlock(dict, h->blockSize);
        h = psDictHead(dict);
        h->saveLevel = static_cast<uint16_t>(gPsVm.level);
    }
    PsObject* s = probe(dict, &k);
    if (s == nullptr) psError(psErrDictFull);
    if (s->type == psTypeNull) {
        // The limit is maxlength, not the slot count: a dictionary made for 10 has 13 slots but
        // refuses an eleventh key. Replacing the value of a present key still works when it is
        // full.
        if (h->count >= h->maxlength) psError(psErrDictFull);
        ++h->count;
        // A new key may hide one in a lower dictionary, so cached lookups are dropped. A changed
        // value needs no such step, since the cache keeps the slot and reads the value from it.
        psLookupInvalidate();
    }
    s[0] = k;
    s[1] = *value;
}

int32_t psDictGet(VmRef dict, const PsObject* key, PsObject* out, uint8_t forbidden) {
    // The caller chooses which access bits refuse the read; 0 lets it through, as psError does for
    // errordict.
    if (psDictHead(dict)->access & forbidden) psError(psErrInvalidAccess);
    PsObject k;
    if (!normaliseKey(key, &k, false)) return 0;
    const PsObject* s = probe(dict, &k);
    if (s == nullptr || s->type == psTypeNull) return 0;
    *out = s[1];
    return 1;
}

PsLookupEntry gPsLookup[kPsLookupEntries];
uint32_t gPsLookupGeneration = 1;

void psLookupInvalidate() {
    // When the counter wraps, the table is wiped, as an old entry could otherwise match a reused
    // generation number.
    if (++gPsLookupGeneration == 0) {
        for (PsLookupEntry& e : gPsLookup) e = PsLookupEntry{};
        gPsLookupGeneration = 1;
    }
}

int32_t psLookup(const PsObject* key, PsObject* out) {
    PsLookupEntry* cached = nullptr;
    if (key->type == psTypeName) {
        // The mask works as an index only if kPsLookupEntries is a power of two.
        cached = &gPsLookup[(key->val >> 2) & (kPsLookupEntries - 1)];
        if (cached->name == key->val && cached->generation == gPsLookupGeneration) {
            *out = cached->slot[1];
            return cached->index;
        }
    }
    PsObject k;
    if (!normaliseKey(key, &k, false)) return -1;
    // Searches from the top of the dictionary stack down and returns the stack index of the hit.
    // Misses are not cached.
    for (int32_t i = gPs.dsCount - 1; i >= 0; --i) {
        const VmRef d = gPs.ds[i].val;
        if (psDictHead(d)->access & psAttrNoRead) psError(psErrInvalidAccess);
        const PsObject* s = probe(d, &k);
        if (s != nullptr && s->type != psTypeNull) {
            *out = s[1];
            if (cached != nullptr) *cached = PsLookupEntry{key->val, gPsLookupGeneration, s, i};
            return i;
        }
    }
    return -1;
}

namespace {
bool bindName(PsObject* el) {
    if (el->type != psTypeName || !(el->attr & psAttrExec)) return false;
    PsObject v;
    // Names that stand for procedures or data stay names, so later redefinitions still take effect
    // for them.
    if (psLookup(el, &v) >= 0 && v.type == psTypeOperator) {
        *el = v;
        return true;
    }
    return false;
}
}  // namespace

void psBind(PsObject* proc, int32_t depth) {
    // Also ends the recursion for a procedure that contains itself.
    if (depth >= kPsDepthMax) psError(psErrLimitCheck);
    if (proc->type == psTypeArray) {
        if (proc->attr & psAttrNoWrite) return;
        psSaveBeforeWrite(proc->val, proc->len * 8u);
        for (uint32_t i = 0; i < proc->len; ++i) {
            PsObject* el = reinterpret_cast<PsObject*>(psVmPtr(proc->val)) + i;
            if (!(el->attr & psAttrExec)) continue;
            if (bindName(el)) continue;
            if (psIsProc(el)) {
                PsObject sub = *el;
                psBind(&sub, depth + 1);
                // The pointer is fetched anew after the recursive call before the element is
                // marked read-only.
                el = reinterpret_cast<PsObject*>(psVmPtr(proc->val)) + i;
                el->attr |= psAttrNoWrite;
            }
        }
    } else if (proc->type == psTypePacked) {
        const uint32_t size = psPackedOffset(proc->val, proc->len);
        psSaveBeforeWrite(proc->val, size);
        uint32_t off = 0;
        for (uint32_t i = 0; i < proc->len; ++i) {
            PsObject el;
            const int32_t n = psUnpackObject(&el, psVmPtr(proc->val) + off);
            if (el.attr & psAttrExec) {
                if (el.type == psTypeName && bindName(&el)) {
                    el.type = psTypeLongOp;
                    psPackObject(&el, psVmPtr(proc->val) + off);
                } else if (psIsProc(&el)) {
                    psBind(&el, depth + 1);
                    el.attr |= psAttrNoWrite;
                    psPackObject(&el, psVmPtr(proc->val) + off);
                }
            }
            // Moves on by the length read before any rewrite, so a re-packed element has to take
            // as many bytes as the one it replaces.
            off += static_cast<uint32_t>(n);
        }
    }
}
