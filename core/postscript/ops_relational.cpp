// Relational, boolean and bitwise operators. Equality and ordering are the
// object comparisons (psObjEqual, psObjCompare); and/or/xor/not work on two
// booleans as truth values or on two integers as 32-bit patterns, never on
// a mix; bitshift is logical in both directions.
#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

namespace {
// Replaces two operands by one result, written into the deeper slot before the top is popped. The
// four ordering operators pass a sign test to compare, which answers false whenever psObjCompare
// reports kPsUnordered, so gt and le can both be false for one pair. The bitwise operators share
// logical in the same way, while not and bitshift work on their operands directly.
void compare(bool (*test)(int32_t)) {
    psNeed(2);
    const int32_t c = psObjCompare(psTop(1), psTop(0));
    *psTop(1) = psMakeBool(c != kPsUnordered && test(c));
    --gPs.osCount;
}

void logical(uint32_t (*f)(uint32_t, uint32_t)) {
    psNeed(2);
    PsObject* a = psTop(1);
    const PsObject* b = psTop(0);
    if (a->type != b->type || (a->type != psTypeBoolean && a->type != psTypeInteger))
        psError(psErrTypeCheck);
    // Works on the raw value for both types; the result keeps the operand type, and its attributes
    // are cleared.
    a->val = f(a->val, b->val);
    a->attr = 0;
    --gPs.osCount;
}
}  // namespace

void opEq() {
    psNeed(2);
    const int32_t e = psObjEqual(psTop(1), psTop(0));
    *psTop(1) = psMakeBool(e != 0);
    --gPs.osCount;
}

void opNe() {
    psNeed(2);
    const int32_t e = psObjEqual(psTop(1), psTop(0));
    *psTop(1) = psMakeBool(e == 0);
    --gPs.osCount;
}

void opGt() {
    compare([](int32_t c) { return c > 0; });
}
void opGe() {
    compare([](int32_t c) { return c >= 0; });
}
void opLt() {
    compare([](int32_t c) { return c < 0; });
}
void opLe() {
    compare([](int32_t c) { return c <= 0; });
}

void opAnd() {
    logical([](uint32_t x, uint32_t y) { return x & y; });
}
void opOr() {
    logical([](uint32_t x, uint32_t y) { return x | y; });
}
void opXor() {
    logical([](uint32_t x, uint32_t y) { return x ^ y; });
}

void opNot() {
    psNeed(1);
    PsObject* a = psTop(0);
    // Booleans need their own branch: complementing the bits of 1 would give 0xFFFFFFFE, not 0.
    if (a->type == psTypeBoolean)
        a->val = a->val ? 0 : 1;
    else if (a->type == psTypeInteger)
        a->val = ~a->val;
    else
        psError(psErrTypeCheck);
    a->attr = 0;
}

void opBitshift() {
    psNeed(2);
    PsObject* a = psTop(1);
    const PsObject* s = psTop(0);
    if (a->type != psTypeInteger || s->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t n = psIntValue(s);
    uint32_t v = a->val;
    // C++ leaves shifts of 32 or more undefined, so they are answered with 0 here. Smaller right
    // shifts bring in zeros: -8 shifted by -1 gives 2147483644.
    if (n >= 32 || n <= -32)
        v = 0;
    else if (n >= 0)
        v <<= n;
    else
        v >>= -n;
    *a = PsObject{psTypeInteger, 0, 0, v};
    --gPs.osCount;
}
