// Type, attribute and conversion operators. Access bits of files, strings
// and arrays live in the object (changing them affects only that object);
// those of dictionaries live in the dictionary header and are shared by
// every object that refers to it.
#include <cmath>
#include <cstring>

#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

namespace {
// Inspects and rewrites the object on top of the stack, mostly in its own slot. Conversions build
// the new object in a local and store it once the checks have passed. The access operators find
// the bits through checkedAccess or hasObjectAccess, and a change to a dictionary is preceded by
// psSaveBeforeWrite and accompanied by psLookupInvalidate. The string-writing conversions return a
// shortened object over the caller's own storage.
bool hasObjectAccess(const PsObject* o) {
    return o->type == psTypeFile || o->type == psTypeString || o->type == psTypeArray ||
           o->type == psTypePacked;
}

// Parses a readable string of at most 128 characters as one number.
PsObject numberFromString(const PsObject* s) {
    if (s->attr & psAttrNoRead) psError(psErrInvalidAccess);
    if (s->len > kPsNameMax) psError(psErrLimitCheck);
    char buf[kPsNameMax + 2];
    std::memcpy(buf, psVmPtr(s->val), s->len);
    // A space is refused because one is appended below as the terminator for the parser; "12 "
    // with its trailing space is therefore a syntax error.
    if (std::memchr(buf, ' ', s->len) != nullptr) psError(psErrSyntaxError);
    buf[s->len] = ' ';
    buf[s->len + 1] = 0;
    PsObject n;
    if (!psParseNumber(&n, buf)) psError(psErrSyntaxError);
    return n;
}

int32_t realToInt(float f) {
    // Written as a negated comparison so that NaN is refused as well. The lower bound itself is
    // accepted, as -2147483648 fits an integer.
    if (!(f < 2147483648.0f) || f < -2147483648.0f) psError(psErrRangeCheck);
    return static_cast<int32_t>(std::trunc(f));
}

// Returns the address of the live bits, so a write through it changes the object itself or, for a
// dictionary, the header.
uint8_t* checkedAccess(PsObject* o) {
    if (hasObjectAccess(o)) return &o->attr;
    if (o->type == psTypeDict) return &psDictHead(o->val)->access;
    psError(psErrTypeCheck);
}
}  // namespace

void opType() {
    psNeed(1);
    PsObject* o = psTop(0);
    PsObject n;
    // Type values outside the table fall back to entry 0; the resulting name is executable.
    psMakeName(&n, kPsTypeNames[o->type < 14 ? o->type : 0], -1, psAttrExec);
    *o = n;
}

void opCvi() {
    psNeed(1);
    PsObject* o = psTop(0);
    PsObject n = *o;
    // A string may parse to either number type, and the tests below treat it like a direct
    // operand: "12.7" becomes 12.
    if (n.type == psTypeString) n = numberFromString(o);
    if (n.type == psTypeReal)
        *o = psMakeInt(realToInt(psRealValue(n)));
    else if (n.type == psTypeInteger)
        *o = psMakeInt(psIntValue(&n));
    else
        psError(psErrTypeCheck);
}

void opCvr() {
    psNeed(1);
    PsObject* o = psTop(0);
    PsObject n = *o;
    if (n.type == psTypeString) n = numberFromString(o);
    if (n.type == psTypeInteger)
        *o = psMakeReal(static_cast<float>(psIntValue(&n)));
    else if (n.type == psTypeReal)
        *o = psMakeReal(psRealValue(n));
    else
        psError(psErrTypeCheck);
}

void opCvn() {
    psNeed(1);
    PsObject* s = psTop(0);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoRead) psError(psErrInvalidAccess);
    PsObject n;
    // The name inherits the executable bit of the string.
    psMakeName(&n, reinterpret_cast<const char*>(psVmPtr(s->val)), s->len, s->attr & psAttrExec);
    *s = n;
}

void opCvs() {
    psNeed(2);
    PsObject* s = psTop(0);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoWrite) psError(psErrInvalidAccess);
    const PsObject* o = psTop(1);
    // Must precede the write, so that the previous contents are recorded before psCvs fills the
    // string.
    psSaveBeforeWrite(s->val, s->len);
    const int32_t n = psCvs(o, reinterpret_cast<char*>(psVmPtr(s->val)), s->len);
    PsObject r = *s;
    r.len = static_cast<uint16_t>(n);
    *psTop(1) = r;
    --gPs.osCount;
}

void opCvrs() {
    psNeed(3);
    const PsObject* num = psTop(2);
    const PsObject* radix = psTop(1);
    const PsObject* s = psTop(0);
    if (radix->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t base = psIntValue(radix);
    if (base < 2 || base > 36) psError(psErrRangeCheck);
    if (s->type != psTypeString) psError(psErrTypeCheck);
    if (s->attr & psAttrNoWrite) psError(psErrInvalidAccess);
    char text[48];
    int32_t n;
    // Base 10 keeps reals as they are; other bases truncate a real to an integer and print its
    // unsigned 32-bit pattern, so -1 in base 16 gives FFFFFFFF.
    if (base == 10) {
        if (!psIsNumber(num)) psError(psErrTypeCheck);
        n = psCvs(num, text, static_cast<int32_t>(sizeof text));
    } else {
        uint32_t v;
        if (num->type == psTypeInteger)
            v = num->val;
        else if (num->type == psTypeReal)
            v = static_cast<uint32_t>(realToInt(psRealValue(*num)));
        else
            psError(psErrTypeCheck);
        char rev[40];
        int32_t k = 0;
        // Digits come out lowest first and are reversed below. Testing at the end makes 0 yield
        // one digit, and base 2 needs at most 32 of the 40 places.
        do {
            const uint32_t d = v % static_cast<uint32_t>(base);
            rev[k++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
            v /= static_cast<uint32_t>(base);
        } while (v != 0);
        for (n = 0; n < k; ++n) text[n] = rev[k - 1 - n];
    }
    // The text is built aside and measured first, so a string that is too short is left
    // unmodified.
    if (n > s->len) psError(psErrRangeCheck);
    psSaveBeforeWrite(s->val, s->len);
    std::memcpy(psVmPtr(s->val), text, static_cast<size_t>(n));
    PsObject r = *s;
    r.len = static_cast<uint16_t>(n);
    *psTop(2) = r;
    gPs.osCount -= 2;
}

void opCvx() {
    psNeed(1);
    PsObject* o = psTop(0);
    switch (o->type) {
        case psTypeNull:
        case psTypeOperator:
        case psTypeFile:
        case psTypeArray:
        case psTypePacked:
        case psTypeString:
        case psTypeName:
            o->attr |= psAttrExec;
            break;
        // Other types are left as they are, without an error.
        default:
            break;
    }
}

void opCvlit() {
    psNeed(1);
    psTop(0)->attr &= static_cast<uint8_t>(~psAttrExec);
}

void opXcheck() {
    psNeed(1);
    *psTop(0) = psMakeBool((psTop(0)->attr & psAttrExec) != 0);
}

void opRcheck() {
    psNeed(1);
    // The bits are copied because the next statement overwrites the slot they may live in.
    const uint8_t a = *checkedAccess(psTop(0));
    *psTop(0) = psMakeBool(!(a & psAttrNoRead));
}

void opWcheck() {
    psNeed(1);
    const uint8_t a = *checkedAccess(psTop(0));
    *psTop(0) = psMakeBool(!(a & psAttrNoWrite));
}

void opReadonly() {
    psNeed(1);
    uint8_t* a = checkedAccess(psTop(0));
    if (*a & psAttrNoRead) psError(psErrInvalidAccess);
    if (psTop(0)->type == psTypeDict) {
        // The header is recorded before its access bits change, and cached lookups are dropped
        // because the dictionary's access is about to differ.
        psSaveBeforeWrite(psTop(0)->val, 4);
        psLookupInvalidate();
    }
    *a |= psAttrNoWrite;
}

void opExecuteonly() {
    psNeed(1);
    PsObject* o = psTop(0);
    // Dictionaries are refused here, although readonly and noaccess accept them.
    if (!hasObjectAccess(o)) psError(psErrTypeCheck);
    if (o->attr & psAttrNoExec) psError(psErrInvalidAccess);
    o->attr |= psAttrNoRead | psAttrNoWrite;
}

void opNoaccess() {
    psNeed(1);
    PsObject* o = psTop(0);
    if (hasObjectAccess(o)) {
        o->attr |= psAttrNoRead | psAttrNoWrite | psAttrNoExec;
    } else if (o->type == psTypeDict) {
        psSaveBeforeWrite(o->val, 4);
        // A dictionary gets only the read and write bits; the execute bit is set just for objects
        // that carry their own access.
        psDictHead(o->val)->access |= psAttrNoRead | psAttrNoWrite;
        psLookupInvalidate();
    } else {
        psError(psErrTypeCheck);
    }
}

void opNull() {
    psPush(PsObject{});
}
