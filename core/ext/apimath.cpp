// The core's small geometry library as the extension interface hands it
// out: vectors of three and two floats, 3x4 matrices and boxes. The
// interface's angles turn the other way round from the core's.
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/geomtypes.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"
#include "core/ext/api.h"

namespace {

// Views a flat array as a matrix without copying, so the array must hold all twelve floats.
Mx34* mx(float* m) {
    return reinterpret_cast<Mx34*>(m);
}
const Mx34* mx(const float* m) {
    return reinterpret_cast<const Mx34*>(m);
}
// A null target is skipped, which lets callers ask for a matrix without its inverse or the other
// way round.
void copyOut(float* out, const Mx34& m) {
    if (out) std::memcpy(out, m.m, sizeof m.m);
}

}  // namespace

extern "C" {

float vlxMagnitude3f(const float* v) {
    return mxMagnitude3f(v);
}
float vlxMagnitude2f(const float* v) {
    return mxMagnitude2f(v);
}
float vlxNormalize3f(float* v) {
    return mxNormalize3f(v);
}
float vlxNormalize2f(float* v) {
    return mxNormalize2f(v);
}
// The interface puts the output first and the core puts it last, so the arguments swap places here
// and in the other wrappers that have an output.
float vlxGetNormalized3f(float* out, const float* v) {
    return mxGetNormalized3f(v, out);
}
float vlxGetNormalized2f(float* out, const float* v) {
    return mxGetNormalized2f(v, out);
}
float* vlxAddScalar3f(float* v, float s) {
    mxAddScalar3f(s, v);
    return v;
}
float* vlxMulScalar3f(float* v, float s) {
    return mxMulScalar3f(s, v);
}
float* vlxAddVec3f(float* a, const float* b) {
    mxAddVec3f(b, a);
    return a;
}
float* vlxSubVec3f(float* a, const float* b) {
    mxSubVec3f(b, a);
    return a;
}
float vlxDProdVec3f(const float* a, const float* b) {
    return mxDProdVec3f(a, b);
}
float* vlxXProdVec3f(float* out, const float* a, const float* b) {
    mxXProdVec3f(a, b, out);
    return out;
}
float vlxAngleBtwVecs3f(float* a, float* b, float* axis) {
    // Negated for the interface's direction of turn: 90 from the core comes back as -90.
    return -mxAngleBtwVecs3f(a, b, axis);
}
float vlxDistanceToPoint3f(const float* a, const float* b) {
    return mxDistanceToPoint3f(a, b);
}
// The direction must have unit length, as the part along the line is taken out by a plain dot
// product. For the point (3, 4, 0) and a line through the origin along (1, 0, 0), along is 3, the
// rest is (0, 4, 0) and the distance is 4.
float vlxDistanceToLine3f(const float* point, const float* linePoint, const float* direction) {
    float d[3];
    mxSubVecInto3f(point, linePoint, d);
    const float along = mxDProdVec3f(direction, d);
    for (int i = 0; i < 3; ++i) d[i] -= direction[i] * along;
    return mxMagnitude3f(d);
}
// The result is signed, positive on the side the normal points to, and a true distance only for a
// unit normal. With the normal (0, 0, 1), a point at height 5 and a plane at height 2 give 3.
float vlxDistanceToPlane3f(const float* point, const float* normal, const float* planePoint) {
    return mxDProdVec3f(normal, point) - mxDProdVec3f(normal, planePoint);
}
float* vlxXProdMx3f(float* out, const float* a, const float* b) {
    // The product is built in a local matrix, so out may be the same array as a or b.
    Mx34 r;
    mxXProdMx3f(mx(a), mx(b), &r);
    copyOut(out, r);
    return out;
}
int vlxInvertMx3f(float* out, const float* m) {
    Mx34 r;
    const int32_t rc = mxInvertMx3f(mx(m), &r);
    copyOut(out, r);
    // Turns the core's 0 for success into 1, so callers can test the result as a truth value.
    return rc == 0;
}
float* vlxMakeMxFromXZO3f(const float* x, const float* z, const float* origin, float* out,
                          float* inverse) {
    Mx34 r, inv;
    (void)mxMakeMxFromXZO3f(x, z, origin, &r, &inv);
    copyOut(out, r);
    copyOut(inverse, inv);
    return out;
}
float* vlxMakeRotMx3f(const float* centre, const float* axis, float angle, float* out,
                      float* inverse) {
    Mx34 r, inv;
    // The angle changes sign for the core, and the matrix and its inverse both come from that one
    // call, so they stay a pair.
    mxMakeRotMx3f(centre, axis, -angle, &r, &inv);
    copyOut(out, r);
    copyOut(inverse, inv);
    return out;
}
float* vlxMakePureRotMx3f(const float* axis, float angle, float* out, float* inverse) {
    // Goes through vlxMakeRotMx3f so that the sign change happens once; negating the angle here as
    // well would undo it.
    return vlxMakeRotMx3f(nullptr, axis, angle, out, inverse);
}
float* vlxGetMxTranslation3f(float* out, const float* m) {
    mxGetMxTranslation3f(mx(m), out);
    return out;
}
float* vlxSetMxTranslation3f(float* m, const float* v) {
    mxSetMxTranslation3f(mx(m), v);
    return m;
}
float* vlxAddMxTranslation3f(float* m, const float* v) {
    mxAddMxTranslation3f(mx(m), v);
    return m;
}
float* vlxSubMxTranslation3f(float* m, const float* v) {
    mxSubMxTranslation3f(mx(m), v);
    return m;
}
// Either output may be null. The second receives six floats.
int vlxUnMatrix3f(const float* m, float* out, float* factors6) {
    Mx34 rot;
    float scale[6];
    mxUnMatrix3f(mx(m), &rot, scale);
    copyOut(out, rot);
    if (factors6) std::memcpy(factors6, scale, sizeof scale);
    return 0;
}
int vlxTransformVecs3f(int count, float* out, const float* in, const float* m) {
    if (count < 1) return 0;
    mxTransformVecs3f(in, out, mx(m), count);
    return 0;
}
void vlxRotateVecs3f(int count, float* out, const float* in, const float* m) {
    for (int i = 0; i < count; ++i) {
        // Each vector is turned in a local copy before it is written, so out may be the same array
        // as in.
        float v[3];
        mxRotateVec3f(in + 3 * i, v, mx(m));
        std::memcpy(out + 3 * i, v, sizeof v);
    }
}
void vlxRotateAxes3f(float* out9, const float* in9, const float* m) {
    mxRotateAxes3f(mx(m), in9, out9);
}
void vlxBBoxInit(float* box6) {
    bboxInit(reinterpret_cast<BBox6*>(box6));
}
int vlxBBoxIntersection(float* out6, const float* a6, const float* b6) {
    if (!a6 || !b6) return 0;
    // The core leaves the overlap in its first argument, so it works on copies and the caller's
    // boxes stay as they are. out6 is written only when the boxes meet, and may be null for a mere
    // test.
    BBox6 a, b;
    std::memcpy(&a, a6, sizeof a);
    std::memcpy(&b, b6, sizeof b);
    if (!bboxIntersection(&a, &b)) return 0;
    if (out6) std::memcpy(out6, &a, sizeof a);
    return 1;
}

}  // extern "C"
