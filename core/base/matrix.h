// 3x4 affine matrices (Mx34, row-major, p' = M p + t) and their
// constructors. "a then b" is written b x a. Rotations turn clockwise when
// seen from the tip of their axis: about +Z, (1, 0, 0) goes to
// (cos a, -sin a, 0). Outputs may alias inputs where noted. Arithmetic runs
// in double and is stored as float.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

void mxTransformPoint3f(const float* in, float* out, const Mx34* m);  // in may be out
// The arithmetic of mxTransformPoint3f, for loops that want it inline (the
// matrix then stays in registers). Reads all of in before writing out.
inline void mxApplyPoint3f(const float* in, float* out, const Mx34* m) {
    const double x = in[0], y = in[1], z = in[2];
    const float* a = m->m;
    const double o0 = a[0] * x + a[1] * y + a[2] * z + a[3];
    const double o1 = a[4] * x + a[5] * y + a[6] * z + a[7];
    const double o2 = a[8] * x + a[9] * y + a[10] * z + a[11];
    out[0] = static_cast<float>(o0);
    out[1] = static_cast<float>(o1);
    out[2] = static_cast<float>(o2);
}
void mxTransformVecs3f(const float* in, float* out, const Mx34* m, int32_t n);
void mxTransformPointXY3f(const float* in, float* out, const Mx34* m);  // (x, y, 0)
// The 3x3 part only.
inline void mxRotateVec3f(const float* in, float* out, const Mx34* m) {
    const double x = in[0], y = in[1], z = in[2];
    const float* a = m->m;
    const double o0 = a[0] * x + a[1] * y + a[2] * z;
    const double o1 = a[4] * x + a[5] * y + a[6] * z;
    const double o2 = a[8] * x + a[9] * y + a[10] * z;
    out[0] = static_cast<float>(o0);
    out[1] = static_cast<float>(o1);
    out[2] = static_cast<float>(o2);
}
void mxCompose3f(const Mx34* a, const Mx34* b, Mx34* out);              // out = b x a
void mxComposeInPlace3f(Mx34* a, const Mx34* b);                        // a = b x a
void mxPreComposeInPlace3f(Mx34* a, const Mx34* b);                     // a = a x b
// a = b x a summed in float (a unit or two in the last place off the double
// product): for moves that are only drawn or composed again.
void mxComposeInPlaceFloat3f(Mx34* a, const Mx34* b);
void mxGetMxTranslation3f(const Mx34* m, float* v);
void mxSetMxTranslation3f(Mx34* m, const float* v);
void mxAddMxTranslation3f(Mx34* m, const float* v);
void mxSubMxTranslation3f(Mx34* m, const float* v);
// The inverse of an affine matrix: 0, or -1 when the matrix is singular
// (out then holds a finite least-squares stand-in).
int32_t mxInvertMx3f(const Mx34* m, Mx34* out);
// Gram-Schmidt decomposition: rot gets the orthonormal columns (right
// handed) and m's translation; scale = {sx, sy, sz, shear xy, xz, yz}.
void mxUnMatrix3f(const Mx34* m, Mx34* rot, float* scale);
// Y and Z turned by m's 3x3 part and normalised, X = Y x Z, Y = Z x X.
void mxRotateAxes3f(const Mx34* m, const float* in, float* out);
// Rotation by angle about the unit axis through centre (null: the origin).
void mxMakeRotMx3f(const float* centre, const float* axis, float angle, Mx34* out, Mx34* inv);
// The same from the angle's cosine and sine.
void mxMakeRotMxCosSin3f(const float* centre, const float* axis, double cosA, double sinA,
                         Mx34* out, Mx34* inv);
// R (9 floats, rows) about centre; with toOrigin the centre also moves to
// the origin. 2 for a real rotation, 1 for a pure move, 0 for nothing.
int32_t mxMakeRotAboutCenter3f(const float* centre, const float* rot, Mx34* out, Mx34* inv,
                               int32_t toOrigin);
// Scale by f keeping centre fixed: along chosen axes (bits 1, 2, 4 of axes
// or of the world axes), across the third of two, or uniformly (7).
void mxMakeScaleMx3f(const float* centre, const float* axes, int32_t bits, float f, Mx34* out,
                     Mx34* inv);
// The rigid move of origin to 0 that turns the unit direction d onto +Z;
// 2, or 1 / 0 when d is +Z already (with / without an origin).
int32_t mxMakeDirToZMx3f(const float* origin, const float* d, Mx34* out);
// Where the line {origin, direction} meets z = 0: 1 ahead, -1 behind, 0 never.
int32_t mxLineHitZ0(const float* line, float* out);
// out = a x b as affine maps (b first); out may not be a or b.
void mxXProdMx3f(const Mx34* a, const Mx34* b, Mx34* out);
// Columns x, z x x, z and translation origin; the inverse by mxInvertMx3f,
// whose result is returned.
int32_t mxMakeMxFromXZO3f(const float* x, const float* z, const float* origin, Mx34* out,
                          Mx34* inv);
