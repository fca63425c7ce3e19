// Objects: real conversions, the packed-array element encoding and the two
// comparisons that eq/ne and lt/le/gt/ge build on. A packed element's first
// byte holds the type in its low nibble and the four high attribute bits in
// its high nibble; multi-byte values are little-endian; element i is found
// only by decoding the i elements before it.
#include <cmath>
#include <cstring>

#include "core/postscript/ps_internal.h"

// Converts PsObject values to and from the compact element form used inside packed arrays, and
// answers the equality and ordering questions asked about them. psPackArray encodes elements one
// after another into free VM space and claims that space once the last one is written;
// psUnpackArray and psPackedOffset then walk the result from its start. Encoder and decoder must
// stay mirror images: a size or type code changed in one of them breaks these walks. The
// comparisons read string bytes straight from VM and change nothing.
PsObject psMakeReal(float v) {
    PsObject o{psTypeReal, 0, 0, 0};
    std::memcpy(&o.val, &v, 4);
    return o;
}

float psRealValue(const PsObject& o) {
    float v;
    std::memcpy(&v, &o.val, 4);
    return v;
}

namespace {
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}
uint32_t get32(const uint8_t* p) {
    return get16(p) | (get16(p + 2) << 16);
}
}  // namespace

int32_t psPackObject(const PsObject* obj, uint8_t* dst) {
    // The low four attribute bits are dropped because the type code takes their place in the byte.
    const uint8_t hi = obj->attr & 0xF0;
    switch (obj->type) {
        case psTypeNull:
        case psTypeMark:
            dst[0] = hi | obj->type;
            return 1;
        case psTypeSave:
        case psTypeFile:
            dst[0] = hi | obj->type;
            dst[1] = static_cast<uint8_t>(obj->len);
            put32(dst + 2, obj->val);
            return 6;
        case psTypeOperator:
            // Operator numbers from 256 up do not fit the two-byte form and switch to the
            // psTypeLongOp code, which psUnpackObject turns back into psTypeOperator.
            if (obj->val < 256) {
                dst[0] = hi | obj->type;
                dst[1] = static_cast<uint8_t>(obj->val);
                return 2;
            }
            dst[0] = hi | psTypeLongOp;
            put32(dst + 1, obj->val);
            return 5;
        case psTypeBoolean:
            dst[0] = hi | obj->type;
            dst[1] = static_cast<uint8_t>(obj->val);
            return 2;
        case psTypeInteger: {
            const int32_t v = static_cast<int32_t>(obj->val);
            // Small integers are stored with a bias of 32 to fit one unsigned byte: -32 becomes 0,
            // 5 becomes 37 and 223 becomes 255, while 224 needs the five-byte form.
            if (v >= -32 && v <= 223) {
                dst[0] = hi | psTypeShortInt;
                dst[1] = static_cast<uint8_t>(v + 32);
                return 2;
            }
            dst[0] = hi | obj->type;
            put32(dst + 1, obj->val);
            return 5;
        }
        case psTypeArray:
        case psTypePacked:
        case psTypeString:
            dst[0] = hi | obj->type;
            put16(dst + 1, obj->len);
            put32(dst + 3, obj->val);
            return 7;
        case psTypeLongOp:
            dst[0] = hi | psTypeLongOp;
            put32(dst + 1, obj->val);
            return 5;
        default:  // real, name, dict, font
            dst[0] = hi | obj->type;
            put32(dst + 1, obj->val);
            return 5;
    }
}

int32_t psUnpackObject(PsObject* dst, const uint8_t* src) {
    const uint8_t code = src[0] & 0x0F;
    dst->attr = src[0] & 0xF0;
    dst->len = 0;
    dst->val = 0;
    switch (code) {
        case psTypeNull:
        case psTypeMark:
            dst->type = code;
            return 1;
        case psTypeSave:
        case psTypeFile:
            dst->type = code;
            dst->len = src[1];
            dst->val = get32(src + 2);
            return 6;
        case psTypeOperator:
        case psTypeBoolean:
            dst->type = code;
            dst->val = src[1];
            return 2;
        case psTypeArray:
        case psTypePacked:
        case psTypeString:
            dst->type = code;
            dst->len = static_cast<uint16_t>(get16(src + 1));
            dst->val = get32(src + 3);
            return 7;
        case psTypeShortInt:
            dst->type = psTypeInteger;
            // The subtraction is signed so that negative values come back: a stored 31 gives -1.
            dst->val = static_cast<uint32_t>(static_cast<int32_t>(src[1]) - 32);
            return 2;
        case psTypeLongOp:
            dst->type = psTypeOperator;
            dst->val = get32(src + 1);
            return 5;
        default:
            dst->type = code;
            dst->val = get32(src + 1);
            return 5;
    }
}

VmRef psPackArray(const PsObject* objs, int32_t count) {
    uint32_t size = 0;
    PsScratchGuard guard{&size};
    // Each round asks for 8 free bytes past the size so far, enough for the largest element, which
    // takes 7.
    for (int32_t i = 0; i < count; ++i) {
        // The objects may themselves live in VM below the top; the scratch
        // space never overlaps them.
        uint8_t* p = psVmScratch(size, 8);
        size += static_cast<uint32_t>(psPackObject(&objs[i], p));
    }
    // The written bytes are now to be kept. psVmAlloc claims them where they lie, so no other
    // allocation may come between the loop and this call.
    guard.done = true;
    return psVmAlloc(size);
}

void psUnpackArray(PsObject* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) src += psUnpackObject(&dst[i], src);
}

// The cost grows with index, since each earlier element is decoded just to learn its size. For the
// elements 1, 300 and true, which take 2, 5 and 2 bytes, index 2 gives offset 7. An index equal to
// the element count gives the packed size; a larger one would read past the body.
uint32_t psPackedOffset(VmRef body, int32_t index) {
    const uint8_t* p = psVmPtr(body);
    uint32_t off = 0;
    PsObject tmp;
    for (int32_t i = 0; i < index; ++i) off += static_cast<uint32_t>(psUnpackObject(&tmp, p + off));
    return off;
}

namespace {
// The bytes of a string or the text of a name; false for other types.
bool textOf(const PsObject* o, const uint8_t** bytes, uint32_t* len) {
    if (o->type == psTypeString) {
        *bytes = psVmPtr(o->val);
        *len = o->len;
        return true;
    }
    if (o->type == psTypeName) {
        *bytes = reinterpret_cast<const uint8_t*>(psNameText(o, len));
        return true;
    }
    return false;
}
}  // namespace

int32_t psObjEqual(const PsObject* a, const PsObject* b) {
    // Two integers are compared exactly. A mixed pair goes through float, where 16777217 and
    // 16777216.0 come out equal.
    if (a->type == psTypeInteger && b->type == psTypeInteger) return a->val == b->val;
    if (psIsNumber(a) && psIsNumber(b)) {
        const float x =
            a->type == psTypeInteger ? static_cast<float>(psIntValue(a)) : psRealValue(*a);
        const float y =
            b->type == psTypeInteger ? static_cast<float>(psIntValue(b)) : psRealValue(*b);
        return x == y;  // IEEE: a NaN equals nothing, not even itself
    }
    if ((a->attr | b->attr) & psAttrNoRead) psError(psErrInvalidAccess);
    const uint8_t *ta, *tb;
    uint32_t la, lb;
    if (textOf(a, &ta, &la) && textOf(b, &tb, &lb)) {
        // Two names are equal when their val is; a name and a string are compared by text, so
        // (abc) equals /abc.
        if (a->type == psTypeName && b->type == psTypeName) return a->val == b->val;
        return la == lb && (la == 0 || std::memcmp(ta, tb, la) == 0);
    }
    // Arrays, dictionaries and the other remaining types compare by identity: two arrays with the
    // same contents at different places in VM are unequal.
    return a->type == b->type && a->len == b->len && a->val == b->val;
}

int32_t psObjCompare(const PsObject* a, const PsObject* b) {
    if (a->type == psTypeInteger && b->type == psTypeInteger) {
        const int32_t x = psIntValue(a), y = psIntValue(b);
        // Compared rather than subtracted, since a difference such as 2147483647 - (-1) would
        // overflow.
        return x == y ? 0 : (x > y ? 1 : -1);
    }
    if (psIsNumber(a) && psIsNumber(b)) {
        const float x =
            a->type == psTypeInteger ? static_cast<float>(psIntValue(a)) : psRealValue(*a);
        const float y =
            b->type == psTypeInteger ? static_cast<float>(psIntValue(b)) : psRealValue(*b);
        // This must come before the ordering tests, which all fail for a NaN and would yield -1,
        // meaning less.
        if (std::isnan(x) || std::isnan(y)) return kPsUnordered;
        return x == y ? 0 : (x > y ? 1 : -1);
    }
    if (a->type != psTypeString || b->type != psTypeString) psError(psErrTypeCheck);
    if ((a->attr | b->attr) & psAttrNoRead) psError(psErrInvalidAccess);
    const uint8_t* pa = psVmPtr(a->val);
    const uint8_t* pb = psVmPtr(b->val);
    const uint32_t n = a->len < b->len ? a->len : b->len;
    for (uint32_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return static_cast<int32_t>(pa[i]) - static_cast<int32_t>(pb[i]);
    // When the common part matches, the shorter string sorts first: (ab) against (abc) gives -1.
    // Byte and length differences are far too small to be mistaken for kPsUnordered.
    return static_cast<int32_t>(a->len) - static_cast<int32_t>(b->len);
}
