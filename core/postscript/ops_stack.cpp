// Stack and arithmetic operators. The numeric model: 32-bit integers that
// turn into reals instead of wrapping; single-precision reals; in a real
// add, sub, mul or div the deeper integer operand is first rounded to
// single precision while the top operand enters exactly, the computation
// runs in double and the result is rounded to single; angles in degrees.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/postscript/ps_internal.h"
#include "core/postscript/ps_ops.h"

namespace {
// Operates in place on the top of gPs.os: operands are checked, the result goes into the deepest
// operand's slot and the count drops last. Add, sub and mul first try a short integer path through
// intOperands and storeIfFits, which changes nothing when it declines, and then fall back to the
// checked path that handles reals, overflow and errors. The mark operators share findMark, and the
// random operators share gPs.randSeed.
void checkNumbers2() {
    psNeed(2);
    if (!psIsNumber(psTop(1)) || !psIsNumber(psTop(0))) psError(psErrTypeCheck);
}

PsObject* checkNumber1() {
    psNeed(1);
    PsObject* a = psTop(0);
    if (!psIsNumber(a)) psError(psErrTypeCheck);
    return a;
}

// Rounding only the deeper integer makes operand order visible: 16777217 -16777216.0 add gives 0,
// because the integer first becomes 16777216, while -16777216.0 16777217 add gives 1.
double deeperValue(const PsObject* a) {
    return a->type == psTypeInteger ? static_cast<double>(static_cast<float>(psIntValue(a)))
                                    : static_cast<double>(psRealValue(*a));
}

double topValue(const PsObject* b) {
    return psNumValue(b);
}

void setReal(PsObject* slot, double v) {
    *slot = psMakeReal(static_cast<float>(v));
}

// Writes an exact integer result, or a real when it does not fit.
void setIntOrReal(PsObject* slot, int64_t exact, double real) {
    // The real result is passed in separately because callers compute it under the rounding rule
    // for operands, not from the exact integer.
    if (exact >= INT32_MIN && exact <= INT32_MAX)
        *slot = psMakeInt(static_cast<int32_t>(exact));
    else
        setReal(slot, real);
}

float realOf(const PsObject* a) {
    return a->type == psTypeInteger ? static_cast<float>(psIntValue(a)) : psRealValue(*a);
}

// The operand is rounded to single precision even when it is an integer; f runs in double, and the
// result is rounded again when stored.
void unaryReal(double (*f)(double)) {
    PsObject* a = checkNumber1();
    setReal(a, f(static_cast<double>(realOf(a))));
}

// The common case of the integer operators, both operands integers: the
// top two slots, or null when the plain path must run (it also raises).
inline PsObject* intOperands() {
    // Too few operands give null instead of an error, leaving the checked path to report it.
    if (gPs.osCount < 2) return nullptr;
    PsObject* a = &gPs.os[gPs.osCount - 2];
    return (a->type == psTypeInteger && a[1].type == psTypeInteger) ? a : nullptr;
}

inline bool storeIfFits(PsObject* a, int64_t v) {
    // Returning false leaves both operands and the count as they were, so the caller can start
    // over on the checked path.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *a = psMakeInt(static_cast<int32_t>(v));
    --gPs.osCount;
    return true;
}

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
}  // namespace

void opPop() {
    psNeed(1);
    --gPs.osCount;
}

void opExch() {
    psNeed(2);
    std::swap(*psTop(0), *psTop(1));
}

void opDup() {
    psNeed(1);
    psRoom(1);
    gPs.os[gPs.osCount] = gPs.os[gPs.osCount - 1];
    ++gPs.osCount;
}

void psCopyComposite();

void opCopy() {
    psNeed(1);
    const PsObject* top = psTop(0);
    // The same operator name covers two forms: an integer on top copies stack entries, and
    // anything else is passed on as a composite copy.
    if (top->type != psTypeInteger) {
        psCopyComposite();
        return;
    }
    const int32_t n = psIntValue(top);
    if (n < 0 || n > gPs.osCount - 1) psError(psErrRangeCheck);
    // The count operand itself is consumed, so the final depth is osCount - 1 + n: with a, b and 2
    // on the stack it is 4.
    if (gPs.osCount - 1 + n > kPsOpStackMax) psError(psErrStackOverflow);
    --gPs.osCount;
    // The first copied entry lands in the slot that held the count, which has already been read
    // into n.
    std::memmove(&gPs.os[gPs.osCount], &gPs.os[gPs.osCount - n],
                 static_cast<size_t>(n) * sizeof(PsObject));
    gPs.osCount += n;
}

void opIndex() {
    psNeed(1);
    PsObject* top = psTop(0);
    if (top->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t n = psIntValue(top);
    // The index operand is not counted, so 0 names the entry just below it and osCount - 2 the
    // bottom one.
    if (n < 0 || n > gPs.osCount - 2) psError(psErrRangeCheck);
    *top = gPs.os[gPs.osCount - 2 - n];
}

void opRoll() {
    psNeed(2);
    const PsObject* pn = psTop(1);
    const PsObject* pj = psTop(0);
    if (pn->type != psTypeInteger || pj->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t n = psIntValue(pn);
    const int32_t j = psIntValue(pj);
    if (n < 0 || n > gPs.osCount - 2) psError(psErrRangeCheck);
    // Handled on its own because the remainder below would divide by zero.
    if (n == 0) {
        gPs.osCount -= 2;
        return;
    }
    // Brings j into 0 to n - 1, since the C++ remainder keeps the sign of j. For n 3 and j -1, r
    // is 2, and a b c becomes b c a.
    int32_t r = j % n;
    if (r < 0) r += n;
    // The limit test counts n - r slots above the remaining operands: two for n 3 and j 1.
    if ((gPs.osCount - 2) + (n - r) > kPsOpStackMax) psError(psErrStackOverflow);
    gPs.osCount -= 2;
    PsObject* group = &gPs.os[gPs.osCount - n];
    std::rotate(group, group + (n - r), group + n);
}

void opClear() {
    gPs.osCount = 0;
}

void opCount() {
    psRoom(1);
    const int32_t n = gPs.osCount;
    gPs.os[gPs.osCount++] = psMakeInt(n);
}

void opMark() {
    psRoom(1);
    gPs.os[gPs.osCount++] = PsObject{psTypeMark, 0, 0, 0};
}

namespace {
// Searches from the top down, so with nested marks the innermost one is found.
int32_t findMark() {
    for (int32_t i = gPs.osCount - 1; i >= 0; --i)
        if (gPs.os[i].type == psTypeMark) return i;
    psError(psErrUnmatchedMark);
}
}  // namespace

void opArrayEnd() {
    const int32_t m = findMark();
    const int32_t n = gPs.osCount - m - 1;
    // The allocation comes before any change to the stack, so a failure there leaves the mark and
    // the elements in place. Each element takes 8 bytes: three of them need 24.
    const VmRef r = psVmAlloc(static_cast<uint32_t>(n) * 8u);
    if (n > 0) std::memcpy(psVmPtr(r), &gPs.os[m + 1], static_cast<size_t>(n) * 8u);
    // The array object replaces the mark, and the count then drops to just above it.
    gPs.os[m] = PsObject{psTypeArray, 0, static_cast<uint16_t>(n), r};
    gPs.osCount = m + 1;
}

void opCleartomark() {
    // The index of the mark becomes the new count, which removes the mark along with everything
    // above it.
    gPs.osCount = findMark();
}

void opCounttomark() {
    psRoom(1);
    const int32_t m = findMark();
    // Computed before the count grows, so neither the mark nor the result is included.
    gPs.os[gPs.osCount] = psMakeInt(gPs.osCount - m - 1);
    ++gPs.osCount;
}

void opAdd() {
    // The sum is formed in 64 bits, so overflow is seen and not wrapped. 2147483647 1 add does not
    // fit, falls through to the checked path and becomes the real 2147483648.0.
    if (PsObject* a = intOperands();
        a && storeIfFits(a, static_cast<int64_t>(psIntValue(a)) + psIntValue(a + 1)))
        return;
    checkNumbers2();
    PsObject* a = psTop(1);
    const PsObject* b = psTop(0);
    if (a->type == psTypeInteger && b->type == psTypeInteger) {
        const int64_t s = static_cast<int64_t>(psIntValue(a)) + psIntValue(b);
        setIntOrReal(a, s, deeperValue(a) + topValue(b));
    } else {
        setReal(a, deeperValue(a) + topValue(b));
    }
    --gPs.osCount;
}

void opSub() {
    if (PsObject* a = intOperands();
        a && storeIfFits(a, static_cast<int64_t>(psIntValue(a)) - psIntValue(a + 1)))
        return;
    checkNumbers2();
    PsObject* a = psTop(1);
    const PsObject* b = psTop(0);
    if (a->type == psTypeInteger && b->type == psTypeInteger) {
        const int64_t s = static_cast<int64_t>(psIntValue(a)) - psIntValue(b);
        setIntOrReal(a, s, deeperValue(a) - topValue(b));
    } else {
        setReal(a, deeperValue(a) - topValue(b));
    }
    --gPs.osCount;
}

void opMul() {
    if (PsObject* a = intOperands();
        a && storeIfFits(a, static_cast<int64_t>(psIntValue(a)) * psIntValue(a + 1)))
        return;
    checkNumbers2();
    PsObject* a = psTop(1);
    const PsObject* b = psTop(0);
    if (a->type == psTypeInteger && b->type == psTypeInteger) {
        // Two 32-bit factors give at most 2^62 in magnitude, so the 64-bit product is exact.
        const int64_t s = static_cast<int64_t>(psIntValue(a)) * psIntValue(b);
        setIntOrReal(a, s, deeperValue(a) * topValue(b));
    } else {
        setReal(a, deeperValue(a) * topValue(b));
    }
    --gPs.osCount;
}

// There is no integer path here: 6 3 div gives the real 2.0.
void opDiv() {
    checkNumbers2();
    PsObject* a = psTop(1);
    setReal(a, deeperValue(a) / topValue(psTop(0)));
    --gPs.osCount;
}

namespace {
// Types are checked before the zero divisor, and nothing is popped, so callers can divide by y
// straight away.
void intPair(int32_t* x, int32_t* y) {
    psNeed(2);
    if (psTop(1)->type != psTypeInteger || psTop(0)->type != psTypeInteger) psError(psErrTypeCheck);
    *x = psIntValue(psTop(1));
    *y = psIntValue(psTop(0));
    if (*y == 0) psError(psErrUndefinedResult);
}
}  // namespace

void opIdiv() {
    int32_t x, y;
    intPair(&x, &y);
    // INT_MIN / -1 does not fit; it wraps to INT_MIN rather than trapping.
    *psTop(1) = psMakeInt(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(x) / y)));
    --gPs.osCount;
}

void opMod() {
    // A zero divisor skips the short path so that intPair raises the error. The result takes the
    // sign of the dividend: -5 3 mod gives -2.
    if (PsObject* a = intOperands(); a && psIntValue(a + 1) != 0) {
        *a = psMakeInt(
            static_cast<int32_t>(static_cast<int64_t>(psIntValue(a)) % psIntValue(a + 1)));
        --gPs.osCount;
        return;
    }
    int32_t x, y;
    intPair(&x, &y);
    *psTop(1) = psMakeInt(static_cast<int32_t>(static_cast<int64_t>(x) % y));
    --gPs.osCount;
}

void opAbs() {
    PsObject* a = checkNumber1();
    if (a->type == psTypeInteger) {
        const int32_t v = psIntValue(a);
        // The only integer whose magnitude does not fit is INT32_MIN, which is why the real
        // alternative can be a constant.
        setIntOrReal(a, v < 0 ? -static_cast<int64_t>(v) : v, 2147483648.0);
    } else {
        *a = psMakeReal(std::fabs(psRealValue(*a)));
    }
}

void opNeg() {
    PsObject* a = checkNumber1();
    if (a->type == psTypeInteger)
        setIntOrReal(a, -static_cast<int64_t>(psIntValue(a)), 2147483648.0);
    else
        *a = psMakeReal(-psRealValue(*a));
}

void opCeiling() {
    PsObject* a = checkNumber1();
    // Integers are already whole and stay integers; a real operand gives a real result.
    if (a->type == psTypeReal) *a = psMakeReal(std::ceil(psRealValue(*a)));
}

void opFloor() {
    PsObject* a = checkNumber1();
    if (a->type == psTypeReal) *a = psMakeReal(std::floor(psRealValue(*a)));
}

void opRound() {
    PsObject* a = checkNumber1();
    // Halves go upward: 6.5 becomes 7.0 and -6.5 becomes -6.0. Adding in double keeps a value just
    // below one half from being rounded up to 1 by the addition itself.
    if (a->type == psTypeReal) setReal(a, std::floor(static_cast<double>(psRealValue(*a)) + 0.5));
}

void opTruncate() {
    PsObject* a = checkNumber1();
    if (a->type == psTypeReal) *a = psMakeReal(std::trunc(psRealValue(*a)));
}

void opSqrt() {
    PsObject* a = checkNumber1();
    const float v = realOf(a);
    // Tested before the slot is written, so a negative operand is still on the stack when the
    // error is raised.
    if (v < 0) psError(psErrRangeCheck);
    setReal(a, std::sqrt(static_cast<double>(v)));
}

void opExp() {
    checkNumbers2();
    PsObject* a = psTop(1);
    setReal(a, std::pow(static_cast<double>(realOf(a)), static_cast<double>(realOf(psTop(0)))));
    --gPs.osCount;
}

void opLn() {
    unaryReal([](double x) { return std::log(x); });
}
void opLog() {
    unaryReal([](double x) { return std::log10(x); });
}
void opSin() {
    unaryReal([](double x) { return std::sin(x * kDegToRad); });
}
void opCos() {
    unaryReal([](double x) { return std::cos(x * kDegToRad); });
}

void opAtan() {
    checkNumbers2();
    PsObject* a = psTop(1);
    const double num = realOf(a), den = realOf(psTop(0));
    // Two zero operands give an angle of 0 by choice. Negative angles are then moved up a full
    // turn: -1 0 atan comes out of atan2 as -90 and is stored as 270.
    double deg = (num == 0 && den == 0) ? 0.0 : std::atan2(num, den) * kRadToDeg;
    if (deg < 0) deg += 360.0;
    setReal(a, deg);
    --gPs.osCount;
}

void opRand() {
    psRoom(1);
    // The unsigned product wraps modulo 2^32. The result drops the lowest bit, so it fits a
    // non-negative integer: seed 1 becomes 1103527590 and the operator returns 551763795.
    gPs.randSeed = gPs.randSeed * 1103515245u + 12345u;
    gPs.os[gPs.osCount++] = psMakeInt(static_cast<int32_t>(gPs.randSeed >> 1));
}

void opSrand() {
    psNeed(1);
    if (psTop(0)->type != psTypeInteger) psError(psErrRangeCheck);
    gPs.randSeed = psTop(0)->val;
    --gPs.osCount;
}

void opRrand() {
    psRoom(1);
    // Pushes the whole seed, not the shifted value rand returns, so handing it to srand later
    // repeats the sequence from this point.
    gPs.os[gPs.osCount++] = PsObject{psTypeInteger, 0, 0, gPs.randSeed};
}
