// The graphics state: one live record and a stack of at most 31 saved
// copies in one VM block, and the 2-D matrix routines. Holds: the saved
// states own the lower parts of the path element store, the live state the
// top part ([base, start) its clip path, [start, end) its current path);
// grestore never pops below the depth where the current context began or
// the depth the innermost save recorded. Matrices are [a b c d tx ty],
// mapping (x, y) to (a x + c y + tx, b x + d y + ty), computed in f32.
#include <cmath>
#include <cstring>

#include "core/postscript/ps_graphics.h"

namespace {
void colorCheck() {
    if (gPs.gDepth <= gPsG.colorMark) {
        gPsG.colorMark = 32;
        psColorStateRefresh();
    }
}

// Pops one state, whatever the limits.
void popState() {
    gPsG.gs = gPsG.stack[--gPs.gDepth];
    colorCheck();
}
}  // namespace

void psGsave() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPs.gDepth >= kPsGStateMax) psError(psErrLimitCheck);
    PsGState& g = gPsG.gs;
    const int32_t n = g.pathEnd - g.pathBase;
    psPathReserve(g.pathEnd + n);
    gPsG.stack[gPs.gDepth++] = g;
    if (n > 0) {
        std::memcpy(&gPsG.path[g.pathEnd], &gPsG.path[g.pathBase],
                    static_cast<size_t>(n) * sizeof(PsPathElement));
        g.pathBase = static_cast<int16_t>(g.pathBase + n);
        g.pathStart = static_cast<int16_t>(g.pathStart + n);
        g.pathEnd = static_cast<int16_t>(g.pathEnd + n);
    }
}

void psGrestore() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    if (gPs.gDepth > gPs.ctx.gDepth && gPs.gDepth > gPsVm.rec[gPsVm.level].gDepth) popState();
    gPsG.halftoneDone = 0;
}

// The context's way back to the state it began with (psPopContext).
void psGstatePopTo(int32_t depth) {
    while (gPs.gDepth > depth) popState();
    gPsG.halftoneDone = 0;
}

void psGrestoreAll() {
    if (gPs.ctx.flags & 1) psError(psErrUndefined);
    const int32_t recorded = gPsVm.rec[gPsVm.level].gDepth;
    if (recorded > gPs.ctx.gDepth) {
        gPsG.gs = gPsG.stack[recorded - 1];
        gPs.gDepth = recorded - 1;
        psGsave();
    }
    colorCheck();
    gPsG.halftoneDone = 0;
}

void psInitGraphics() {
    PsGState& g = gPsG.gs;
    psDefaultMatrix(g.ctm);
    g.pathStart = g.pathEnd = g.pathBase;
    g.clipFlag = 0;
    g.lineWidth = 1.0f;
    g.lineCap = 0;
    g.lineJoin = 0;
    g.miterLimit = 10.0f;
    g.miterSine = 0.198997f;
    g.dashOffset = 0.0f;
    g.dashArray = PsObject{psTypeArray, 0, 0, 0};
    g.gray = 0.0f;
    for (float& v : g.rgb) v = 0.0f;
    for (float& v : g.cmyk) v = 0.0f;
    g.deviceColorCurrent = 0;
}

void psMatrixFromArray(const PsObject* array, float out[6]) {
    const PsObject* el = reinterpret_cast<const PsObject*>(psVmPtr(array->val));
    float m[6];
    for (int32_t i = 0; i < 6; ++i) {
        if (!psIsNumber(&el[i])) psError(psErrTypeCheck);
        m[i] = static_cast<float>(psNumValue(&el[i]));
    }
    std::memcpy(out, m, sizeof m);
}

void psMatrixToArray(const PsObject* array, const float m[6]) {
    psSaveBeforeWrite(array->val, 6 * sizeof(PsObject));
    PsObject* el = reinterpret_cast<PsObject*>(psVmPtr(array->val));
    for (int32_t i = 0; i < 6; ++i) el[i] = psMakeReal(m[i]);
}

void psMatrixConcat(float out[6], const float a[6], const float b[6]) {
    out[0] = a[0] * b[0] + a[1] * b[2];
    out[1] = a[0] * b[1] + a[1] * b[3];
    out[2] = a[2] * b[0] + a[3] * b[2];
    out[3] = a[2] * b[1] + a[3] * b[3];
    out[4] = a[4] * b[0] + a[5] * b[2] + b[4];
    out[5] = a[4] * b[1] + a[5] * b[3] + b[5];
}

void psMatrixInvert(float out[6], const float m[6]) {
    const float det = m[0] * m[3] - m[1] * m[2];
    out[0] = m[3] / det;
    out[1] = -m[1] / det;
    out[2] = -m[2] / det;
    out[3] = m[0] / det;
    out[4] = (m[2] * m[5] - m[3] * m[4]) / det;
    out[5] = (m[1] * m[4] - m[0] * m[5]) / det;
}

void psCheckInvertible(const float m[6]) {
    const float det = m[0] * m[3] - m[1] * m[2];
    if (det == 0.0f || !std::isfinite(det)) psError(psErrUndefinedResult);
}

void psTransform(PsPathElement* p, const float m[6]) {
    const float x = p->x, y = p->y;
    p->x = m[0] * x + m[2] * y + m[4];
    p->y = m[1] * x + m[3] * y + m[5];
}

void psDTransform(PsPathElement* p, const float m[6]) {
    const float x = p->x, y = p->y;
    p->x = m[0] * x + m[2] * y;
    p->y = m[1] * x + m[3] * y;
}

void psITransform(PsPathElement* p, const float m[6]) {
    const float det = m[0] * m[3] - m[1] * m[2];
    const float x = p->x - m[4], y = p->y - m[5];
    p->x = (m[3] * x - m[2] * y) / det;
    p->y = (m[0] * y - m[1] * x) / det;
}

void psIDTransform(PsPathElement* p, const float m[6]) {
    const float det = m[0] * m[3] - m[1] * m[2];
    const float x = p->x, y = p->y;
    p->x = (m[3] * x - m[2] * y) / det;
    p->y = (m[0] * y - m[1] * x) / det;
}
