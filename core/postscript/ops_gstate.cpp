// The graphics-state and matrix operators (the graphics unit's second
// registrar): the state stack, the coordinate matrices, the line
// parameters, the dash pattern, the flatness, and the colour, transfer and
// screen operators (pscolor.cpp). Checks run in the order count, room,
// types, access, ranges; a failing operator changes nothing.
#include <cmath>

#include "core/postscript/ps_graphics.h"

namespace {
// Turns degrees into radians: 90 becomes about 1.5708.
constexpr float kRadians = 3.14159265358979f / 180.0f;

// The pointer is only good while the slot is unchanged. Operators that pop or overwrite operands
// copy the object first.
PsObject* matrixAt(int32_t fromTop, bool write) {
    PsObject* m = psTop(fromTop);
    psCheckMatrix(m, write);
    return m;
}

void readMatrix(int32_t fromTop, float out[6]) {
    psMatrixFromArray(matrixAt(fromTop, false), out);
}

// transform, dtransform, itransform, idtransform.
void transformOp(void (*fn)(PsPathElement*, const float*), bool inverse) {
    psNeed(2);
    float m[6];
    // Number of matrix operands on top, 0 or 1. It shifts the indexes of x and y and is also the
    // number of slots popped at the end.
    int32_t n = 0;
    const float* use = gPsG.gs.ctm;
    if (psTop(0)->type == psTypeArray) {
        // The matrix is checked before the third operand is required, so with only two operands a
        // bad matrix reports its own error first.
        psCheckMatrix(psTop(0), false);
        psNeed(3);
        psMatrixFromArray(psTop(0), m);
        use = m;
        n = 1;
    }
    PsPathElement p{0, psNumArg(n + 1), psNumArg(n)};
    // The last check before anything changes, so a singular matrix leaves all operands in place.
    if (inverse) psCheckInvertible(use);
    fn(&p, use);
    gPs.osCount -= n;
    *psTop(1) = psMakeReal(p.x);
    *psTop(0) = psMakeReal(p.y);
}

// rotate, scale, translate: `numbers` operands under an optional matrix.
void buildOp(int32_t numbers, void (*make)(const float* v, float out[6])) {
    psNeed(1);
    const bool withMatrix = psTop(0)->type == psTypeArray;
    if (withMatrix) {
        // Write access is what counts, since the array receives the result and its old contents
        // are not read.
        psCheckMatrix(psTop(0), true);
        psNeed(numbers + 1);
    } else {
        psNeed(numbers);
    }
    const int32_t at = withMatrix ? 1 : 0;
    // Space for two numbers, which is the most that the callers ask for.
    float v[2];
    // Fills v from the deepest operand up: for "5 7 translate", v[0] is 5 from slot 1 and v[1] is
    // 7 from slot 0.
    for (int32_t i = 0; i < numbers; ++i) v[i] = psNumArg(at + numbers - 1 - i);
    float r[6];
    make(v, r);
    if (withMatrix) {
        // With a matrix operand the array is overwritten in place and returned, and the current
        // matrix is left alone. The copy is needed because the array object moves down into the
        // slot of the first number.
        const PsObject m = *psTop(0);
        psMatrixToArray(&m, r);
        gPs.osCount -= numbers;
        *psTop(0) = m;
        return;
    }
    // The product goes into a separate array because the current matrix is one of its inputs. The
    // new matrix r is the left factor, so it acts on coordinates before the old one.
    float out[6];
    psMatrixConcat(out, r, gPsG.gs.ctm);
    for (int32_t i = 0; i < 6; ++i) gPsG.gs.ctm[i] = out[i];
    gPs.osCount -= numbers;
}

// Overwrites the elements of the array on top of the stack. The operand doubles as the result, so
// nothing is popped or pushed.
void fillMatrix(const float m[6]) {
    psNeed(1);
    const PsObject a = *matrixAt(0, true);
    psMatrixToArray(&a, m);
}

void pushReal(float v) {
    psPush(psMakeReal(v));
}

void opConcat() {
    psNeed(1);
    float m[6], out[6];
    readMatrix(0, m);
    // The operand is the left factor here as well, as in buildOp.
    psMatrixConcat(out, m, gPsG.gs.ctm);
    for (int32_t i = 0; i < 6; ++i) gPsG.gs.ctm[i] = out[i];
    --gPs.osCount;
}

void opConcatmatrix() {
    psNeed(3);
    float a[6], b[6], out[6];
    // Both factors are read into local floats before the third array is written, so the result may
    // go into the same array as either factor.
    readMatrix(2, a);
    readMatrix(1, b);
    const PsObject m3 = *matrixAt(0, true);
    psMatrixConcat(out, a, b);
    psMatrixToArray(&m3, out);
    gPs.osCount -= 2;
    *psTop(0) = m3;
}

void opCurrentdash() {
    psRoom(2);
    // Pushes the array object that setdash stored, not a new array built from the float pattern.
    gPs.os[gPs.osCount++] = gPsG.gs.dashArray;
    gPs.os[gPs.osCount++] = psMakeReal(gPsG.gs.dashOffset);
}

void opCurrentflat() {
    pushReal(gPsG.gs.flatness);
}
void opCurrentlinecap() {
    psPush(psMakeInt(gPsG.gs.lineCap));
}
void opCurrentlinejoin() {
    psPush(psMakeInt(gPsG.gs.lineJoin));
}
void opCurrentlinewidth() {
    pushReal(gPsG.gs.lineWidth);
}
void opCurrentmiterlimit() {
    pushReal(gPsG.gs.miterLimit);
}

void opCurrentmatrix() {
    fillMatrix(gPsG.gs.ctm);
}

void opDefaultmatrix() {
    float m[6];
    psDefaultMatrix(m);
    fillMatrix(m);
}

void opDtransform() {
    transformOp(psDTransform, false);
}
void opIdtransform() {
    transformOp(psIDTransform, true);
}
void opItransform() {
    transformOp(psITransform, true);
}
void opTransform() {
    transformOp(psTransform, false);
}

void opGrestore() {
    psGrestore();
}
void opGrestoreall() {
    psGrestoreAll();
}
void opGsave() {
    psGsave();
}

void opIdentmatrix() {
    static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
    fillMatrix(kIdentity);
}

void opInitgraphics() {
    psInitGraphics();
}

void opInitmatrix() {
    psDefaultMatrix(gPsG.gs.ctm);
}

void opInvertmatrix() {
    psNeed(2);
    float m[6], out[6];
    readMatrix(1, m);
    const PsObject m2 = *matrixAt(0, true);
    // Checked before the second array is written, so a singular first matrix leaves it unchanged.
    // The inverse is built in a local buffer, so both operands may be the same array.
    psCheckInvertible(m);
    psMatrixInvert(out, m);
    psMatrixToArray(&m2, out);
    --gPs.osCount;
    *psTop(0) = m2;
}

void opMatrix() {
    // Checked before allocating, so a full operand stack does not use up VM for an array that
    // cannot be pushed.
    psRoom(1);
    static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
    const VmRef r = psVmAlloc(6 * sizeof(PsObject));
    const PsObject a{psTypeArray, 0, 6, r};
    psMatrixToArray(&a, kIdentity);
    gPs.os[gPs.osCount++] = a;
}

void opRotate() {
    // For 90 degrees the matrix is about 0 1 -1 0 0 0, which takes (1, 0) to (0, 1).
    buildOp(1, [](const float* v, float out[6]) {
        const float a = v[0] * kRadians;
        const float c = std::cos(a), s = std::sin(a);
        out[0] = c, out[1] = s, out[2] = -s, out[3] = c, out[4] = 0, out[5] = 0;
    });
}

void opScale() {
    buildOp(2, [](const float* v, float out[6]) {
        out[0] = v[0], out[1] = 0, out[2] = 0, out[3] = v[1], out[4] = 0, out[5] = 0;
    });
}

void opTranslate() {
    // The shift sits in the last two elements, the part that distance transforms ignore.
    buildOp(2, [](const float* v, float out[6]) {
        out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 1, out[4] = v[0], out[5] = v[1];
    });
}

void opSetdash() {
    psNeed(2);
    const PsObject a = *psTop(1);
    if (a.type != psTypeArray) psError(psErrTypeCheck);
    if (a.attr & psAttrNoRead) psError(psErrInvalidAccess);
    const float offset = psNumArg(0);
    if (offset < 0) psError(psErrRangeCheck);
    // Values are collected here first, so the pattern in the graphics state stays whole if a later
    // element is rejected.
    float pattern[11];
    if (a.len > 0) {
        const PsObject* el = reinterpret_cast<const PsObject*>(psVmPtr(a.val));
        float sum = 0;
        // Runs over the whole array even beyond 11 elements, so a bad element is reported before
        // the limitcheck for length. The i < 11 test keeps the buffer from overflowing meanwhile.
        for (uint32_t i = 0; i < a.len; ++i) {
            if (!psIsNumber(&el[i])) psError(psErrTypeCheck);
            const float v = static_cast<float>(psNumValue(&el[i]));
            if (v < 0) psError(psErrRangeCheck);
            sum += v;
            if (i < 11) pattern[i] = v;
        }
        // A pattern of zeros alone has no length to advance by, so [0 0] is refused while [0 3] is
        // accepted.
        if (sum == 0) psError(psErrRangeCheck);
        if (a.len > 11) psError(psErrLimitCheck);
        for (uint32_t i = 0; i < a.len; ++i) gPsG.gs.dash[i] = pattern[i];
    }
    // The object is kept for currentdash beside the converted floats in dash. An empty array skips
    // the conversion and leaves dash as it was; the stored length of 0 then stands for a solid
    // line.
    gPsG.gs.dashArray = a;
    gPsG.gs.dashOffset = offset;
    gPs.osCount -= 2;
}

void opSetflat() {
    psNeed(1);
    float f = psNumArg(0);
    // Out-of-range values are clamped instead of raising an error: 0 becomes 0.2 and 500 becomes
    // 100. Written as a negated comparison, the test also turns a NaN into 0.2.
    if (!(f >= 0.2f)) f = 0.2f;
    if (f > 100.0f) f = 100.0f;
    gPsG.gs.flatness = f;
    --gPs.osCount;
}

// Accepts 0 to top inclusive and leaves the operand in place; the caller pops it after storing the
// value.
int32_t smallInt(int32_t top) {
    psNeed(1);
    const PsObject* o = psTop(0);
    if (o->type != psTypeInteger) psError(psErrTypeCheck);
    const int32_t v = psIntValue(o);
    if (v < 0 || v > top) psError(psErrRangeCheck);
    return v;
}

void opSetlinecap() {
    gPsG.gs.lineCap = static_cast<int16_t>(smallInt(2));
    --gPs.osCount;
}

void opSetlinejoin() {
    gPsG.gs.lineJoin = static_cast<int16_t>(smallInt(2));
    --gPs.osCount;
}

void opSetlinewidth() {
    psNeed(1);
    const float w = psNumArg(0);
    // Zero is a valid width; only negative values are refused.
    if (w < 0) psError(psErrRangeCheck);
    gPsG.gs.lineWidth = w;
    --gPs.osCount;
}

void opSetmatrix() {
    psNeed(1);
    readMatrix(0, gPsG.gs.ctm);
    --gPs.osCount;
}

void opSetmiterlimit() {
    psNeed(1);
    const float m = psNumArg(0);
    // The negated form refuses a NaN too. With m at least 1, r is at most 1 and the square root
    // below never gets a negative argument.
    if (!(m >= 1)) psError(psErrRangeCheck);
    const float r = 1 / m;
    gPsG.gs.miterLimit = m;
    // The miter limit is 1 / sin(angle / 2), so r is the sine of the half angle and this is the
    // sine of the full cut-off angle. For a limit of 2, r is 0.5 and the result 0.866, the sine of
    // 60 degrees.
    gPsG.gs.miterSine = 2 * r * std::sqrt(1 - r * r);
    --gPs.osCount;
}

struct OpName {
    const char* name;
    PsOpFn fn;
};

constexpr OpName kGraphicsStateOps[] = {
    {"concat", opConcat},
    {"concatmatrix", opConcatmatrix},
    {"currentblackgeneration", opCurrentblackgeneration},
    {"currentcmykcolor", opCurrentcmykcolor},
    {"currentcolorscreen", opCurrentcolorscreen},
    {"currentcolortransfer", opCurrentcolortransfer},
    {"currentdash", opCurrentdash},
    {"currentflat", opCurrentflat},
    {"currentgray", opCurrentgray},
    {"currenthsbcolor", opCurrenthsbcolor},
    {"currentlinecap", opCurrentlinecap},
    {"currentlinejoin", opCurrentlinejoin},
    {"currentlinewidth", opCurrentlinewidth},
    {"currentmatrix", opCurrentmatrix},
    {"currentmiterlimit", opCurrentmiterlimit},
    {"currentrgbcolor", opCurrentrgbcolor},
    {"currentscreen", opCurrentscreen},
    {"currenttransfer", opCurrenttransfer},
    {"currentundercolorremoval", opCurrentundercolorremoval},
    {"defaultmatrix", opDefaultmatrix},
    {"dtransform", opDtransform},
    {"grestore", opGrestore},
    {"grestoreall", opGrestoreall},
    {"gsave", opGsave},
    {"identmatrix", opIdentmatrix},
    {"idtransform", opIdtransform},
    {"initgraphics", opInitgraphics},
    {"initmatrix", opInitmatrix},
    {"invertmatrix", opInvertmatrix},
    {"itransform", opItransform},
    {"matrix", opMatrix},
    {"rotate", opRotate},
    {"scale", opScale},
    {"setblackgeneration", opSetblackgeneration},
    {"setcmykcolor", opSetcmykcolor},
    {"setcolorscreen", opSetcolorscreen},
    {"setcolortransfer", opSetcolortransfer},
    {"setdash", opSetdash},
    {"setflat", opSetflat},
    {"setgray", opSetgray},
    {"sethsbcolor", opSethsbcolor},
    {"setlinecap", opSetlinecap},
    {"setlinejoin", opSetlinejoin},
    {"setlinewidth", opSetlinewidth},
    {"setmatrix", opSetmatrix},
    {"setmiterlimit", opSetmiterlimit},
    {"setrgbcolor", opSetrgbcolor},
    {"setscreen", opSetscreen},
    {"settransfer", opSettransfer},
    {"setundercolorremoval", opSetundercolorremoval},
    {"transform", opTransform},
    {"translate", opTranslate},
};
// Adding or removing an operator means changing this number too, which catches an entry lost by
// accident.
static_assert(sizeof(kGraphicsStateOps) / sizeof(kGraphicsStateOps[0]) == 52);
}  // namespace

// Takes integers and reals alike. Integers beyond 2 to the 24th may be rounded in the float.
// Callers check the operand count with psNeed beforehand.
float psNumArg(int32_t fromTop) {
    const PsObject* o = psTop(fromTop);
    if (!psIsNumber(o)) psError(psErrTypeCheck);
    return static_cast<float>(psNumValue(o));
}

// Looks at the array object only, in the order type, length, access; the six elements are not
// examined. With write set, only write access is required.
void psCheckMatrix(const PsObject* m, bool write) {
    if (m->type != psTypeArray) psError(psErrTypeCheck);
    if (m->len != 6) psError(psErrRangeCheck);
    if (m->attr & (write ? psAttrNoWrite : psAttrNoRead)) psError(psErrInvalidAccess);
}

void psRegisterGraphicsStateOps() {
    for (const OpName& op : kGraphicsStateOps) psRegisterOperator(op.fn, op.name);
}
