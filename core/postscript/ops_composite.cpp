// Array, string and dictionary operators. An array, packed array or string
// object is an interval of storage: sub-intervals made by getinterval,
// search, anchorsearch, token and copy share their source's storage. Every
// store into existing storage is recorded for restore first.
#include <cstring>

#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

namespace {
// Carries out the operators on composite objects and on the dictionary stack, working in place on
// the operand stack. An operator checks its operands, writes its result over the lowest operand
// slot and then adjusts gPs.osCount, so the checks must come before the first store. The code
// after a psError call counts on the check having passed. Objects hold a storage reference in val
// and an element count in len. Operators that change the dictionary stack also call
// psLookupInvalidate, because name lookup depends on that stack.
inline bool readable(const PsObject* o) {
    return !(o->attr & psAttrNoRead);
}
inline bool writable(const PsObject* o) {
    return !(o->attr & psAttrNoWrite);
}

// Fits psTypeArray only. The elements of a packed array are not laid out as PsObject and must go
// through psPackedOffset and the unpack routines.
PsObject* elements(const PsObject* a) {
    return reinterpret_cast<PsObject*>(psVmPtr(a->val));
}

// Replaces the integer on top with a new object of that length. The limit of 65535 is what the
// 16-bit len can hold, and zero is allowed. elementSize is in bytes: 100 array elements of 8 bytes
// take 800.
void makeComposite(uint8_t type, uint32_t elementSize) {
    psNeed(1);
    PsObject* n = psTop(0);
    if (n->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t v = psIntValue(n);
    if (v < 0 || v > 65535) psError(psErrRangeCheck);
    const VmRef r = psVmAlloc(static_cast<uint32_t>(v) * elementSize);
    *n = PsObject{type, 0, static_cast<uint16_t>(v), r};
}

// Checks the type only. The range is left to the caller because the limits differ: opGet refuses
// an index equal to the length, opGetinterval accepts it.
int32_t indexArg(const PsObject* i) {
    if (i->type != psTypeInteger) psError(psErrTypeCheck);
    return psIntValue(i);
}

// The element of an array, packed array or string at i (checked in range).
PsObject elementAt(const PsObject* c, int32_t i) {
    if (c->type == psTypeString) return psMakeInt(psVmPtr(c->val)[i]);
    if (c->type == psTypeArray) return elements(c)[i];
    PsObject el;
    psUnpackObject(&el, psVmPtr(c->val) + psPackedOffset(c->val, i));
    return el;
}

// A dictionary's access bits are in its head in storage, not in the object, so all references to
// one dictionary share them.
void dictReadable(const PsObject* d) {
    if (psDictHead(d->val)->access & psAttrNoRead) psError(psErrInvalidAccess);
}

// Returns the offset of the match, or -1. The length test comes first so that memcmp stays inside
// s. An empty seek matches at 0, even in an empty string. Both searches go by length, so zero
// bytes in a string are ordinary data.
int32_t find(const PsObject* s, const PsObject* seek, bool anchored) {
    if (seek->len > s->len) return -1;
    const uint8_t* a = psVmPtr(s->val);
    const uint8_t* b = psVmPtr(seek->val);
    if (seek->len == 0) return 0;
    if (anchored) return std::memcmp(a, b, seek->len) == 0 ? 0 : -1;
    const void* hit = memmem(a, s->len, b, seek->len);  // the first match
    return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - a) : -1;
}

void searchArgs() {
    const PsObject* s = psTop(1);
    const PsObject* seek = psTop(0);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (!readable(s)) psError(psErrInvalidAccess);
    if (seek->type != psTypeString) psError(psErrTypeCheck);
    if (!readable(seek)) psError(psErrInvalidAccess);
}

// from is a byte offset while len counts elements, so an array interval that starts at element 2
// needs from = 16. The attributes come along with the copy: a part of a read-only object is
// read-only too.
PsObject interval(const PsObject* s, uint32_t from, uint32_t len) {
    PsObject r = *s;
    r.val += from;
    r.len = static_cast<uint16_t>(len);
    return r;
}
}  // namespace

void opArray() {
    makeComposite(psTypeArray, 8);
}
void opString() {
    makeComposite(psTypeString, 1);
}

void opPackedarray() {
    psNeed(1);
    const PsObject* n = psTop(0);
    if (n->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t v = psIntValue(n);
    // Must come before the underflow test, which a negative count would pass.
    if (v < 0) psError(psErrRangeCheck);
    if (gPs.osCount - 1 < v) psError(psErrStackUnderflow);
    // The slot of the lowest element. With three elements and the count on the stack, osCount is 4
    // and base is 0; the result lands in slot 0 and osCount becomes 1. For a count of 0, base is
    // the slot of the count itself.
    const int32_t base = gPs.osCount - 1 - v;
    const VmRef r = psPackArray(&gPs.os[base], v);
    gPs.os[base] = PsObject{psTypePacked, psAttrNoWrite, static_cast<uint16_t>(v), r};
    gPs.osCount = base + 1;
}

void opSetpacking() {
    psNeed(1);
    if (psTop(0)->type != psTypeBoolean) psError(psErrTypeCheck);
    gPsVm.packing = psTop(0)->val != 0;
    --gPs.osCount;
}

void opCurrentpacking() {
    psPush(psMakeBool(gPsVm.packing != 0));
}

void opAload() {
    psNeed(1);
    // Held by value because the first element overwrites the array's own slot.
    const PsObject a = *psTop(0);
    if (!psIsProc(&a)) psError(psErrTypeCheck);
    if (!readable(&a)) psError(psErrInvalidAccess);
    if (gPs.osCount + a.len > kPsOpStackMax) psError(psErrStackOverflow);
    // The elements start in the array's slot and the array goes back on top. With osCount 1 and
    // three elements, slots 0 to 2 are filled, osCount becomes 4 and slot 3 holds the array.
    PsObject* dst = &gPs.os[gPs.osCount - 1];
    if (a.type == psTypeArray)
        std::memcpy(dst, elements(&a), a.len * 8u);
    else
        psUnpackArray(dst, psVmPtr(a.val), a.len);
    gPs.osCount += a.len;
    gPs.os[gPs.osCount - 1] = a;
}

void opAstore() {
    psNeed(1);
    const PsObject a = *psTop(0);
    if (a.type != psTypeArray) psError(psErrTypeCheck);
    if (!writable(&a)) psError(psErrInvalidAccess);
    // The array's own slot is not counted: len elements must lie below it.
    if (gPs.osCount - 1 < a.len) psError(psErrStackUnderflow);
    psSaveBeforeWrite(a.val, a.len * 8u);
    const int32_t base = gPs.osCount - 1 - a.len;
    std::memcpy(elements(&a), &gPs.os[base], a.len * 8u);
    // The array takes the slot of its lowest element. With two elements, osCount goes from 3 to 1.
    gPs.os[base] = a;
    gPs.osCount = base + 1;
}

// Copies the object below the top into the one on top and leaves the filled part as the result in
// the lower slot. Strings and arrays need a destination at least as long as the source; a
// dictionary needs an empty one with enough capacity.
void psCopyComposite() {
    psNeed(2);
    PsObject* src = psTop(1);
    const PsObject dst = *psTop(0);
    switch (src->type) {
        case psTypeString:
        case psTypeArray:
        case psTypePacked: {
            // A packed array is copied into a plain array, since a packed one cannot be the
            // destination.
            const uint8_t want = src->type == psTypeString ? psTypeString : psTypeArray;
            if (dst.type != want) psError(psErrTypeCheck);
            if (!readable(src) || !writable(&dst)) psError(psErrInvalidAccess);
            if (dst.len < src->len) psError(psErrRangeCheck);
            if (src->type == psTypeString) {
                // The whole destination is recorded, though only src->len bytes change.
                psSaveBeforeWrite(dst.val, dst.len);
                // memmove, because both strings can be intervals of the same storage and overlap.
                std::memmove(psVmPtr(dst.val), psVmPtr(src->val), src->len);
            } else if (src->type == psTypeArray) {
                psSaveBeforeWrite(dst.val, dst.len * 8u);
                std::memmove(elements(&dst), elements(src), src->len * 8u);
            } else {
                psSaveBeforeWrite(dst.val, dst.len * 8u);
                psUnpackArray(elements(&dst), psVmPtr(src->val), src->len);
            }
            *src = interval(&dst, 0, src->len);
            break;
        }
        case psTypeDict: {
            if (dst.type != psTypeDict) psError(psErrTypeCheck);
            dictReadable(src);
            const PsDict* sh = psDictHead(src->val);
            const PsDict* dh = psDictHead(dst.val);
            // count is what the source holds, so a large but sparsely filled source fits a smaller
            // destination: 5 entries go into a maxlength of 5.
            if (dh->maxlength < sh->count || dh->count != 0) psError(psErrRangeCheck);
            const PsObject* slots = psDictSlots(src->val);
            // Slots are pairs of key and value, at 2 * i and 2 * i + 1; a null key marks an empty
            // slot.
            for (int32_t i = sh->slots - 1; i >= 0; --i)
                if (slots[2 * i].type != psTypeNull)
                    psDictPut(dst.val, &slots[2 * i], &slots[2 * i + 1]);
            // The copy takes over the source's access bits as well. src still names the source
            // here, so its slot must not be overwritten before this line.
            psDictHead(dst.val)->access = psDictHead(src->val)->access;
            psLookupInvalidate();
            *src = dst;
            break;
        }
        default:
            psError(psErrTypeCheck);
    }
    --gPs.osCount;
}

void opGet() {
    psNeed(2);
    PsObject* c = psTop(1);
    const PsObject* k = psTop(0);
    if (c->type == psTypeDict) {
        // A separate object receives the value, because c is the slot that names the dictionary
        // and also the slot the result goes to.
        PsObject v;
        if (!psDictGet(c->val, k, &v, psAttrNoRead)) psError(psErrUndefined);
        *c = v;
        --gPs.osCount;
        return;
    }
    const int32_t i = indexArg(k);
    if (c->type != psTypeString && c->type != psTypeArray && c->type != psTypePacked)
        psError(psErrTypeCheck);
    if (!readable(c)) psError(psErrInvalidAccess);
    // An empty object fails for any index, as i >= 0 already reaches its length.
    if (i < 0 || i >= c->len) psError(psErrRangeCheck);
    *c = elementAt(c, i);
    --gPs.osCount;
}

void opPut() {
    psNeed(3);
    const PsObject* c = psTop(2);
    const PsObject* k = psTop(1);
    const PsObject* v = psTop(0);
    if (c->type == psTypeDict) {
        psDictPut(c->val, k, v);
        gPs.osCount -= 3;
        return;
    }
    const int32_t i = indexArg(k);
    if (c->type == psTypeString) {
        if (v->type != psTypeInteger) psError(psErrTypeCheck);
        if (!writable(c)) psError(psErrInvalidAccess);
        if (i < 0 || i >= c->len) psError(psErrRangeCheck);
        psSaveBeforeWrite(c->val, c->len);
        psVmPtr(c->val)[i] = static_cast<uint8_t>(v->val);
    } else if (c->type == psTypeArray) {
        if (!writable(c)) psError(psErrInvalidAccess);
        if (i < 0 || i >= c->len) psError(psErrRangeCheck);
        // The record must be made before the store, or restore would bring back the new element
        // instead of the old one.
        psSaveBeforeWrite(c->val, c->len * 8u);
        // The object itself is stored. If it is a composite, the array and other holders of it
        // share the same storage.
        elements(c)[i] = *v;
    } else {
        psError(psErrTypeCheck);
    }
    gPs.osCount -= 3;
}

void opGetinterval() {
    psNeed(3);
    PsObject* c = psTop(2);
    const int32_t i = indexArg(psTop(1));
    const int32_t n = indexArg(psTop(0));
    if (c->type != psTypeString && c->type != psTypeArray && c->type != psTypePacked)
        psError(psErrTypeCheck);
    if (!readable(c)) psError(psErrInvalidAccess);
    // An index equal to the length is allowed and gives an empty interval at the end, provided n
    // is 0.
    if (i < 0 || i > c->len) psError(psErrRangeCheck);
    if (n < 0 || n > c->len - i) psError(psErrRangeCheck);  // i + n could wrap
    // Turns the element index into the byte offset that interval expects: i for a string, 8 * i
    // for an array, and a computed position for a packed array. For an array with i = 2 and n = 3,
    // from is 16 and the length 3.
    uint32_t from = static_cast<uint32_t>(i);
    if (c->type == psTypeArray) from *= 8u;
    if (c->type == psTypePacked) from = psPackedOffset(c->val, i);
    *c = interval(c, from, static_cast<uint32_t>(n));
    gPs.osCount -= 2;
}

void opPutinterval() {
    psNeed(3);
    const PsObject* d = psTop(2);
    const int32_t i = indexArg(psTop(1));
    const PsObject* s = psTop(0);
    // Equal types, together with the next test, also keep out a packed source.
    if (s->type != d->type) psError(psErrTypeCheck);
    if (d->type != psTypeString && d->type != psTypeArray) psError(psErrTypeCheck);
    if (!writable(d) || !readable(s)) psError(psErrInvalidAccess);
    // i is tested first so that the difference cannot be negative. A source of 3 into a
    // destination of 10 at index 8 fails, as 3 > 2.
    if (i < 0 || i > d->len || s->len > d->len - i) psError(psErrRangeCheck);
    if (d->type == psTypeString) {
        psSaveBeforeWrite(d->val, d->len);
        std::memmove(psVmPtr(d->val) + i, psVmPtr(s->val), s->len);
    } else {
        psSaveBeforeWrite(d->val, d->len * 8u);
        std::memmove(elements(d) + i, elements(s), s->len * 8u);
    }
    gPs.osCount -= 3;
}

void opLength() {
    psNeed(1);
    PsObject* c = psTop(0);
    int32_t n = 0;
    switch (c->type) {
        case psTypeArray:
        case psTypePacked:
        case psTypeString:
            if (!readable(c)) psError(psErrInvalidAccess);
            n = c->len;
            break;
        case psTypeDict:
            dictReadable(c);
            n = psDictHead(c->val)->count;
            break;
        case psTypeName: {
            uint32_t l;
            psNameText(c, &l);
            n = static_cast<int32_t>(l);
            break;
        }
        default:
            psError(psErrTypeCheck);
    }
    *c = psMakeInt(n);
}

void opSearch() {
    psNeed(2);
    // Tested before the search, so two free slots are needed even when nothing is found.
    if (gPs.osCount + 2 > kPsOpStackMax) psError(psErrStackOverflow);
    searchArgs();
    // Both operands are copied because their slots are overwritten while the results are built.
    const PsObject s = *psTop(1);
    const PsObject seek = *psTop(0);
    const int32_t k = find(&s, &seek, false);
    if (k < 0) {
        *psTop(0) = psMakeBool(false);
        return;
    }
    // From the bottom up the results are the rest, the match, the part before it, and true. "cd"
    // in "abcde" gives k = 2 and end = 4, hence "e", "cd", "ab", true. All three are intervals of
    // s, even the match.
    const uint32_t end = static_cast<uint32_t>(k) + seek.len;
    *psTop(1) = interval(&s, end, s.len - end);
    *psTop(0) = interval(&s, static_cast<uint32_t>(k), seek.len);
    gPs.os[gPs.osCount++] = interval(&s, 0, static_cast<uint32_t>(k));
    gPs.os[gPs.osCount++] = psMakeBool(true);
}

// As opSearch, but a match can only be at the start, so no part before it is pushed and one extra
// slot is enough.
void opAnchorsearch() {
    psNeed(2);
    if (gPs.osCount + 1 > kPsOpStackMax) psError(psErrStackOverflow);
    searchArgs();
    const PsObject s = *psTop(1);
    const PsObject seek = *psTop(0);
    if (find(&s, &seek, true) < 0) {
        *psTop(0) = psMakeBool(false);
        return;
    }
    *psTop(1) = interval(&s, seek.len, s.len - seek.len);
    *psTop(0) = interval(&s, 0, seek.len);
    gPs.os[gPs.osCount++] = psMakeBool(true);
}

void opToken() {
    psNeed(1);
    const PsObject* top = psTop(0);
    if (top->type != psTypeFile && top->type != psTypeString) psError(psErrTypeCheck);
    const bool file = top->type == psTypeFile;
    // A file is replaced by the token and true, one entry more. A string leaves its rest as well,
    // two entries more.
    if (gPs.osCount + (file ? 1 : 2) > kPsOpStackMax) psError(psErrStackOverflow);
    // The scanner gets a copy. For a string that copy then stands for the unread rest, which is
    // put back below the token.
    PsObject src = *top;
    PsObject tok;
    const int32_t slot = gPs.osCount - 1;
    if (!psScanToken(&tok, &src, -1)) {
        if (file) psFileClose(&src);
        gPs.os[slot] = psMakeBool(false);
        return;
    }
    if (file) {
        gPs.os[slot] = tok;
    } else {
        gPs.os[slot] = src;
        gPs.os[gPs.osCount++] = tok;
    }
    gPs.os[gPs.osCount++] = psMakeBool(true);
}

void opDict() {
    psNeed(1);
    PsObject* n = psTop(0);
    if (n->type != psTypeInteger) psError(psErrTypeCheck);
    PsObject d;
    psDictCreate(&d, psIntValue(n));
    *n = d;
}

void opMaxlength() {
    psNeed(1);
    PsObject* d = psTop(0);
    if (d->type != psTypeDict) psError(psErrTypeCheck);
    dictReadable(d);
    *d = psMakeInt(psDictHead(d->val)->maxlength);
}

void opBegin() {
    psNeed(1);
    const PsObject* d = psTop(0);
    if (d->type != psTypeDict) psError(psErrTypeCheck);
    dictReadable(d);
    if (gPs.dsCount >= kPsDictStackMax) psError(psErrDictStackOverflow);
    // A new dictionary object is pushed instead of the operand, so only the reference to the
    // storage is carried over.
    gPs.ds[gPs.dsCount++] = psMakeDictObj(d->val);
    psLookupInvalidate();
    --gPs.osCount;
}

void opEnd() {
    // The two lowest dictionaries cannot be removed; opCleardictstack keeps the same two.
    if (gPs.dsCount < 3) psError(psErrDictStackUnderflow);
    --gPs.dsCount;
    psLookupInvalidate();
}

void opDef() {
    psNeed(2);
    psDictPut(gPs.ds[gPs.dsCount - 1].val, psTop(1), psTop(0));
    gPs.osCount -= 2;
}

void opLoad() {
    psNeed(1);
    PsObject v;
    if (psLookup(psTop(0), &v) < 0) psError(psErrUndefined);
    *psTop(0) = v;
}

void opStore() {
    psNeed(2);
    PsObject v;
    const int32_t i = psLookup(psTop(1), &v);
    // The dictionary in which the name was found, at whatever depth, or the current one if it was
    // found nowhere. This is the difference from opDef, which stores in the current one in either
    // case.
    const VmRef d = gPs.ds[i >= 0 ? i : gPs.dsCount - 1].val;
    psDictPut(d, psTop(1), psTop(0));
    gPs.osCount -= 2;
}

void opKnown() {
    psNeed(2);
    PsObject* d = psTop(1);
    if (d->type != psTypeDict) psError(psErrTypeCheck);
    PsObject v;
    const int32_t found = psDictGet(d->val, psTop(0), &v, psAttrNoRead);
    *d = psMakeBool(found != 0);
    --gPs.osCount;
}

void opWhere() {
    psNeed(1);
    if (gPs.osCount + 2 > kPsOpStackMax) psError(psErrStackOverflow);
    PsObject v;
    const int32_t i = psLookup(psTop(0), &v);
    if (i < 0) {
        *psTop(0) = psMakeBool(false);
        return;
    }
    *psTop(0) = gPs.ds[i];
    gPs.os[gPs.osCount++] = psMakeBool(true);
}

void opCurrentdict() {
    psPush(gPs.ds[gPs.dsCount - 1]);
}

void opCountdictstack() {
    psPush(psMakeInt(gPs.dsCount));
}

void opDictstack() {
    psNeed(1);
    PsObject* a = psTop(0);
    if (a->type != psTypeArray) psError(psErrTypeCheck);
    if (!writable(a)) psError(psErrInvalidAccess);
    // The array may be longer than needed, but not shorter.
    if (a->len < gPs.dsCount) psError(psErrRangeCheck);
    psSaveBeforeWrite(a->val, a->len * 8u);
    std::memcpy(elements(a), gPs.ds, static_cast<size_t>(gPs.dsCount) * 8u);
    // Shortens only the object on the stack to the filled part: a 10-element array with 3
    // dictionaries on the stack comes back with length 3.
    a->len = static_cast<uint16_t>(gPs.dsCount);
}

void opCleardictstack() {
    gPs.dsCount = 2;
    psLookupInvalidate();
}

void opBind() {
    psNeed(1);
    PsObject* p = psTop(0);
    if (!psIsProc(p)) psError(psErrTypeCheck);
    const PsObject proc = *p;
    // psBind works through a copy of the object, and the operand stays on the stack as the result.
    PsObject work = proc;
    psBind(&work, 0);
}
