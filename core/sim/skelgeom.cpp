// The geometry of one joint: its frame from its objects, the values of its
// degrees of freedom from that frame, its limit shapes, and how its own
// points follow a transform or a mirror.
#include "core/sim/skeleton.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/anim/anim.h"

namespace {
const float* axesOf(void* obj) {
    return static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const float* a, const float* b, float* out) {
    mxXProdVec3f(a, b, out);
}

void copy3(const float* in, float* out) {
    std::memcpy(out, in, 3 * sizeof(float));
}

float acosClamped(float c) {
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    return std::acos(c);
}

// The connector axis of one side: from the centre toward the object's
// origin, or the object's z axis when the two meet.
void connectorAxis(void* obj, const float* centre, float* out) {
    const float* a = axesOf(obj);
    if (!a) return;
    float v[3];
    mxSubVecInto3f(a, centre, v);
    if (mxNormalize3f(v) == 0)
        copy3(a + 9, out);
    else
        copy3(v, out);
}

// The centre of the object's own box, in world coordinates; its origin
// when it has no box.
void boxCentreWorld(void* obj, float* out) {
    const float* a = axesOf(obj);
    BBox6 box = {{8e18f, 8e18f, 8e18f}, {-8e18f, -8e18f, -8e18f}};
    (void)nodeGetBBox(obj, nullptr, &box);
    if (box.min[0] > box.max[0]) {
        copy3(a, out);
        return;
    }
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = 0.5f * (box.min[i] + box.max[i]);
    const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(obj, kAspectXform));
    if (m)
        mxTransformPoint3f(c, out, m);
    else
        copy3(c, out);
}

void freeShape(IkDof* d) {
    memFreeAndClear(&d->limitShape);
    d->shapeMoved = false;
}

float* newShape(int32_t points) {
    return static_cast<float*>(memAlloc(size_t(points) * 3 * sizeof(float)));
}

int32_t buildBar(Joint* j, int32_t i) {
    const IkDof& d = j->dofs[i];
    const float* b = i == kIkDofTransZ ? j->centre : j->center1;
    const float* dir = i == kIkDofTransX   ? j->head.axes + 3
                       : i == kIkDofTransY ? j->head.axes + 6
                                           : j->z2;
    const float* n = i == kIkDofTransZ ? j->up : j->head.axes + 9;
    const bool on = d.flags & kIkLimitsOn;
    const float lo = on ? d.low : 0.0f, hi = on ? d.high : 1.0f;
    float* p = newShape(kIkBarPoints);
    if (!p) return errNoMemory;
    const float off = (0.5f - 1.0f / (d.stiffness + 3.0f)) * j->size;
    for (int k = 0; k < 3; ++k) {
        p[k] = b[k] + dir[k] * lo * j->size;
        p[3 + k] = p[k] + n[k] * off;
        p[9 + k] = b[k] + dir[k] * hi * j->size;
        p[6 + k] = p[9 + k] + n[k] * off;
    }
    j->dofs[i].limitShape = p;
    j->dofs[i].shapeMoved = false;
    return 0;
}

// The arc of a turning degree of freedom, into the given points or new
// ones.
int32_t buildArc(Joint* j, int32_t i, float* into = nullptr) {
    const IkDof& d = j->dofs[i];
    float r[3], e[3];
    const float* c = j->centre;
    if (i == kIkDofRotX) {
        cross(j->y, j->x, r);
        copy3(j->x, e);
    } else if (i == kIkDofRotY) {
        cross(j->x, j->y, r);
        c = j->center1;
        for (int k = 0; k < 3; ++k) e[k] = -j->y[k];
    } else {
        cross(j->x, j->z2, r);
        copy3(j->z2, e);
    }
    mxMulScalar3f((1.0f - 2.0f / (d.stiffness + 3.0f)) * j->size, r);
    const bool on = d.flags & kIkLimitsOn;
    const float start = on ? d.low : -3.1415927f;
    const float sweep = on ? d.high - d.low : 6.2831855f;
    float* p = into ? into : newShape(kIkArcPoints);
    if (!p) return errNoMemory;
    copy3(c, p);
    Mx34 m;
    mxMakeRotMx3f(c, e, start, &m, nullptr);
    float tip[3];
    mxAddVecInto3f(c, r, tip);
    mxTransformPoint3f(tip, p + 3, &m);
    mxMakeRotMx3f(c, e, sweep / 16, &m, nullptr);
    for (int k = 2; k < kIkArcPoints; ++k) mxTransformPoint3f(p + 3 * (k - 1), p + 3 * k, &m);
    j->dofs[i].limitShape = p;
    j->dofs[i].shapeMoved = false;
    return 0;
}

int32_t shapePoints(int32_t i) {
    return i < 3 ? kIkArcPoints : kIkBarPoints;
}

// Moves a shape's points by a matrix. The shapes are only drawn and
// picked: float arithmetic is enough. With SSE the three rows of a point
// are summed side by side, each in the scalar order (x, then y, then z,
// then the translation), so the values are the same either way.
void movePoints(float* p, int32_t points, const Mx34* m) {
    const float* a = m->m;
#ifdef __SSE2__
    const __m128 c0 = _mm_setr_ps(a[0], a[4], a[8], 0), c1 = _mm_setr_ps(a[1], a[5], a[9], 0);
    const __m128 c2 = _mm_setr_ps(a[2], a[6], a[10], 0), c3 = _mm_setr_ps(a[3], a[7], a[11], 0);
    for (int32_t k = points; k > 0; --k, p += 3) {
        const __m128 x = _mm_set1_ps(p[0]), y = _mm_set1_ps(p[1]), z = _mm_set1_ps(p[2]);
        const __m128 o = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
        _mm_storel_pi(reinterpret_cast<__m64*>(p), o);
        _mm_store_ss(p + 2, _mm_movehl_ps(o, o));
    }
#else
    const Mx34 c = *m;  // a copy: the stores below cannot change it
    a = c.m;
    for (int32_t k = points; k > 0; --k, p += 3) {
        const float x = p[0], y = p[1], z = p[2];
        p[0] = a[0] * x + a[1] * y + a[2] * z + a[3];
        p[1] = a[4] * x + a[5] * y + a[6] * z + a[7];
        p[2] = a[8] * x + a[9] * y + a[10] * z + a[11];
    }
#endif
}

// A shape follows a move, or a translation, when its points are next read:
// the moves are composed meanwhile (one product a step in place of every
// point).
void moveShape(IkDof* d, int32_t, const Mx34* m) {
    if (!d->limitShape) return;
    if (d->shapeMoved) {
        // Only drawn and picked: summed in float.
        mxComposeInPlaceFloat3f(&d->shapeMove, m);
    } else {
        d->shapeMove = *m;
        d->shapeMoved = true;
    }
}
void shiftShape(IkDof* d, int32_t i, const float* t) {
    if (!d->limitShape) return;
    if (d->shapeMoved) {
        mxAddMxTranslation3f(&d->shapeMove, t);
        return;
    }
    for (int32_t k = 0; k < shapePoints(i); ++k) mxAddVec3f(t, d->limitShape + 3 * k);
}

// The direction (o0, o1, o2) made unit into v (a zero one stays zero). A
// direction turned by a rotation is unit but for rounding: one Newton step
// toward 1 / length brings it back without a square root.
// storeUnit's way for a direction far from unit length (zero among them):
// out of line, as a step seldom takes it.
[[gnu::noinline]] void storeUnitFar(float o0, float o1, float o2, float* v) {
    if (o0 == 0 && o1 == 0 && o2 == 0) {
        // Zero stays zero (its signs too), as the product below leaves it.
        v[0] = o0, v[1] = o1, v[2] = o2;
        return;
    }
    const double l = std::sqrt(double(o0) * o0 + double(o1) * o1 + double(o2) * o2);
    const double f = l > 0 ? 1 / l : 0;
    v[0] = static_cast<float>(o0 * f);
    v[1] = static_cast<float>(o1 * f);
    v[2] = static_cast<float>(o2 * f);
}

inline void storeUnit(float o0, float o1, float o2, float* v) {
    const float l2 = o0 * o0 + o1 * o1 + o2 * o2;
    if (std::fabs(l2 - 1) < 1e-4f) {
        const float f = 1.5f - 0.5f * l2;
        v[0] = o0 * f;
        v[1] = o1 * f;
        v[2] = o2 * f;
        return;
    }
    storeUnitFar(o0, o1, o2, v);
}

void unit(float* v) {
    storeUnit(v[0], v[1], v[2], v);
}

// A direction turned by the matrix's 3x3 part and made unit again.
void turn(float* v, const Mx34* m) {
    const float* a = m->m;
    const float x = v[0], y = v[1], z = v[2];
    storeUnit(a[0] * x + a[1] * y + a[2] * z, a[4] * x + a[5] * y + a[6] * z,
              a[8] * x + a[9] * y + a[10] * z, v);
}

// The same for the several directions of one joint: the matrix's columns
// taken once, the three rows summed side by side in the scalar order, and
// the Newton step too, so the values are those of turn(). The points of
// the joint are moved by the same matrix as mxApplyPoint3f moves them: its
// first two rows side by side in double (q0..q3), the third alone (q8).
#ifdef __SSE2__
struct Turner {
    __m128 c0, c1, c2;
    __m128d q0, q1, q2, q3;
    double q8[4];
};

Turner turnerOf(const Mx34* m) {
    const float* a = m->m;
    return {_mm_setr_ps(a[0], a[4], a[8], 0),
            _mm_setr_ps(a[1], a[5], a[9], 0),
            _mm_setr_ps(a[2], a[6], a[10], 0),
            _mm_setr_pd(a[0], a[4]),
            _mm_setr_pd(a[1], a[5]),
            _mm_setr_pd(a[2], a[6]),
            _mm_setr_pd(a[3], a[7]),
            {a[8], a[9], a[10], a[11]}};
}

// mxApplyPoint3f's sums, each in its order.
[[gnu::always_inline]] inline void movePoint(float* p, const Turner& t) {
    const double x = p[0], y = p[1], z = p[2];
    const __m128d o = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(t.q0, _mm_set1_pd(x)), _mm_mul_pd(t.q1, _mm_set1_pd(y))),
                   _mm_mul_pd(t.q2, _mm_set1_pd(z))),
        t.q3);
    const double o2 = t.q8[0] * x + t.q8[1] * y + t.q8[2] * z + t.q8[3];
    _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(o));
    p[2] = static_cast<float>(o2);
}

[[gnu::always_inline]] inline void turn(float* v, const Turner& t) {
    const __m128 o = _mm_add_ps(_mm_add_ps(_mm_mul_ps(t.c0, _mm_set1_ps(v[0])), _mm_mul_ps(t.c1, _mm_set1_ps(v[1]))),
                                _mm_mul_ps(t.c2, _mm_set1_ps(v[2])));
    const __m128 sq = _mm_mul_ps(o, o);
    const float l2 = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq)));
    if (std::fabs(l2 - 1) < 1e-4f) {
        const __m128 u = _mm_mul_ps(o, _mm_set1_ps(1.5f - 0.5f * l2));
        _mm_storel_pi(reinterpret_cast<__m64*>(v), u);
        _mm_store_ss(v + 2, _mm_movehl_ps(u, u));
        return;
    }
    alignas(16) float f[4];
    _mm_store_ps(f, o);
    storeUnit(f[0], f[1], f[2], v);
}
#else
struct Turner {
    const Mx34* m;
};

Turner turnerOf(const Mx34* m) {
    return {m};
}

void turn(float* v, const Turner& t) {
    turn(v, t.m);
}

void movePoint(float* p, const Turner& t) {
    mxApplyPoint3f(p, p, t.m);
}
#endif

// Axes (either may be null) finished from their Y and Z turned by the
// matrix as nodeApplyXformDefault finishes an object's, in float: X = Y x Z
// made unit, Y = Z x X, the origin moved; the transform composed in float.
void finishFrame(float* axes, Mx34* xf, const float* y, const float* z, const Mx34* m,
                 const Turner& t) {
    if (axes) {
        float x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
        unit(x);
        axes[3] = x[0], axes[4] = x[1], axes[5] = x[2];
        axes[6] = z[1] * x[2] - z[2] * x[1];
        axes[7] = z[2] * x[0] - z[0] * x[2];
        axes[8] = z[0] * x[1] - z[1] * x[0];
        axes[9] = z[0], axes[10] = z[1], axes[11] = z[2];
        movePoint(axes, t);
    }
    if (xf) mxComposeInPlaceFloat3f(xf, m);
}

// Axes and a transform (either may be null) moved as nodeApplyXformDefault
// moves an object's, in float: Y and Z turned and made unit (Z given
// already turned when turnedZ is set), then finishFrame.
void moveFrame(float* axes, Mx34* xf, const TransformRecord* r, const Mx34* m, const Turner& t,
               const float* turnedZ = nullptr) {
    if (r->kind & (kXformRotate | kXformScale)) {
        float y[3], z[3];
        if (axes) {
            copy3(axes + 6, y);
            turn(y, t);
            if (turnedZ) {
                copy3(turnedZ, z);
            } else {
                copy3(axes + 9, z);
                turn(z, t);
            }
        }
        finishFrame(axes, xf, y, z, m, t);
    } else if (r->kind & kXformTranslate) {
        const float v[3] = {m->m[3], m->m[7], m->m[11]};
        if (axes)
            for (int i = 0; i < 3; ++i) axes[i] += v[i];
        if (xf) mxAddMxTranslation3f(xf, v);
    }
}

// The joint's own axes and transform.
void moveHead(Joint* j, const TransformRecord* r, const Mx34* m, const Turner& t) {
    moveFrame(j->head.axes, &j->head.xform, r, m, t);
}

void reflectLimits(IkDof* d) {
    const float lo = d->low, hi = d->high;
    d->low = 2 * d->value - hi;
    d->high = 2 * d->value - lo;
}
}  // namespace

void ikJointUpdateFromObjects(Joint* j) {
    if (j->object1) connectorAxis(j->object1, j->center1, j->z1);
    if (j->object2) connectorAxis(j->object2, j->center2, j->z2);
}

void ikJointFrameFromObjects(Joint* j) {
    if (!j->object1 || !j->object2) return;
    ikJointUpdateFromObjects(j);
    const float* a2 = axesOf(j->object2);
    float x[3];
    if (std::fabs(dot(j->z2, j->z1)) <= 0.99f) {
        cross(j->z2, j->z1, x);
    } else if (std::fabs(dot(j->z2, a2 + 9)) > 0.99f) {
        copy3(a2 + 3, x);
    } else {
        cross(j->z2, a2 + 9, x);
    }
    (void)mxNormalize3f(x);
    float y[3];
    cross(j->z1, x, y);
    (void)mxNormalize3f(y);
    copy3(x, j->x);
    copy3(y, j->y);
    copy3(y, j->up);
    copy3(x, j->head.axes + 3);
    copy3(y, j->head.axes + 6);
    copy3(j->z1, j->head.axes + 9);
    ikJointUpdateRotValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 0);
}

void ikJointFrameFromAxes(Joint* j) {
    if (!j->object1 || !j->object2) return;
    float a[3], b[3];
    mxSubVecInto3f(axesOf(j->object1), j->centre, a);
    mxSubVecInto3f(axesOf(j->object2), j->centre, b);
    const float* ref;
    float c[3];
    if (mxMagnitude3f(b) < mxMagnitude3f(a)) {
        boxCentreWorld(j->object2, c);
        mxSubVecInto3f(c, j->centre, b);
        ref = axesOf(j->object2);
    } else {
        boxCentreWorld(j->object1, c);
        mxSubVecInto3f(c, j->centre, a);
        ref = axesOf(j->object1);
    }
    (void)mxNormalize3f(a);
    (void)mxNormalize3f(b);
    const float* X = ref + 3;
    const float* Y = ref + 6;
    const float* Z = ref + 9;
    const float bx = std::fabs(dot(b, X)), by = std::fabs(dot(b, Y)), bz = std::fabs(dot(b, Z));
    const float *z2, *first, *second;
    if (bx < bz && by < bz) {
        z2 = Z, first = X, second = Y;
    } else if (by <= bx) {
        z2 = X, first = Y, second = Z;
    } else {
        z2 = Y, first = Z, second = X;
    }
    copy3(z2, j->z2);
    if (std::fabs(dot(a, first)) >= std::fabs(dot(a, second))) {
        copy3(second, j->x);
        copy3(first, j->up);
    } else {
        copy3(first, j->x);
        copy3(second, j->up);
    }
    copy3(a, j->z1);
    cross(j->z1, j->x, j->y);
    (void)mxNormalize3f(j->y);
    copy3(j->y, j->head.axes + 6);
    copy3(j->z1, j->head.axes + 9);
    cross(j->y, j->z1, j->head.axes + 3);
    (void)mxNormalize3f(j->head.axes + 3);
    ikJointUpdateRotValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 0);
}

void ikJointUpdateUp(Joint* j) {
    cross(j->x, j->z2, j->up);
    (void)mxNormalize3f(j->up);
    const float v = j->dofs[kIkDofRotZ].value;
    if (v != 0) {
        Mx34 m;
        mxMakeRotMx3f(nullptr, j->z2, v, &m, nullptr);
        mxRotateVec3f(j->up, j->up, &m);
    }
}

void ikDofSetValue(IkDof* d, float v, int32_t shiftLimits) {
    if (shiftLimits) {
        const float by = v - d->value;
        d->low += by;
        d->high += by;
    }
    d->value = v;
    if (d->high < v) d->high = v;
    if (d->low > v) d->low = v;
}

void ikJointUpdateRotValues(Joint* j, int32_t shiftLimits) {
    float w[3];
    cross(j->y, j->x, w);
    (void)mxNormalize3f(w);
    float v = acosClamped(dot(w, j->z2));
    if (dot(j->z2, j->y) > 0) v = -v;
    ikDofSetValue(&j->dofs[kIkDofRotX], v, shiftLimits);
    v = acosClamped(dot(w, j->z1));
    if (dot(j->z1, j->x) < 0) v = -v;
    ikDofSetValue(&j->dofs[kIkDofRotY], v, shiftLimits);
    cross(j->x, j->z2, w);
    (void)mxNormalize3f(w);
    v = acosClamped(dot(j->up, w));
    if (dot(j->up, j->x) > 0) v = -v;
    ikDofSetValue(&j->dofs[kIkDofRotZ], v, shiftLimits);
}

void ikJointUpdateTransValues(Joint* j, int32_t shiftLimits) {
    float d[3];
    mxSubVecInto3f(j->centre, j->center1, d);
    ikDofSetValue(&j->dofs[kIkDofTransX], dot(d, j->head.axes + 3), shiftLimits);
    ikDofSetValue(&j->dofs[kIkDofTransY], dot(d, j->head.axes + 6), shiftLimits);
    mxSubVecInto3f(j->center2, j->centre, d);
    ikDofSetValue(&j->dofs[kIkDofTransZ], dot(d, j->z2), shiftLimits);
}

void ikJointSizeFromRoot(Joint* j, void* root) {
    j->size = 1.0f;
    const Mx34* m = root ? static_cast<const Mx34*>(nodeGetAspect(root, kAspectXform)) : nullptr;
    if (!m) return;
    Mx34 rot;
    float f[6];
    mxUnMatrix3f(m, &rot, f);
    bool plain = true;
    for (int k = 0; k < 3; ++k) plain = plain && std::fabs(f[k] - 1) <= 0.0001f;
    for (int k = 3; k < 6; ++k) plain = plain && std::fabs(f[k]) <= 0.0001f;
    if (!plain) j->size = (f[0] + f[1] + f[2]) / 3;
}

int32_t ikJointBuildLimitShapes(Joint* j, int32_t rebuild) {
    int32_t rc = 0;
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        IkDof* d = &j->dofs[i];
        if (!(j->dof & ikDofBit(i)) || rebuild) freeShape(d);
        if (!(j->dof & ikDofBit(i)) || d->limitShape) continue;
        const int32_t r = i < 3 ? buildArc(j, i) : buildBar(j, i);
        if (r < 0) rc = r;
    }
    return rc;
}

const float* ikJointLimitShape(Joint* j, int32_t i) {
    IkDof* d = &j->dofs[i];
    if (d->limitShape && d->shapeMoved) {
        movePoints(d->limitShape, shapePoints(i), &d->shapeMove);
        d->shapeMoved = false;
    }
    return d->limitShape;
}

void ikJointFreeLimitShapes(Joint* j) {
    for (IkDof& d : j->dofs) freeShape(&d);
}

namespace {
// Which of a joint's parts a move reaches: those the side mask names, or,
// split about one turn's side bit, the parts that turn moves (far) or the
// rest. A part's turn bits are the side bits of the turns that move it; its
// slide bits those of the slides.
struct PartPick {
    uint32_t bits;  // the side mask, or the turn's side bit
    bool split;
    bool rest;  // split: the parts the turn leaves
    bool turned(uint32_t turnBits) const { return ((turnBits & bits) != 0) != rest; }
    bool slid(uint32_t slideBits, uint32_t turnBits) const { return turned(split ? turnBits : slideBits); }
};

// The joint's parts the pick names moved by the record; so is the frame
// (axes and transform, any of them null), as ikMoveFrame moves it.
void xformParts(Joint* j, const TransformRecord* r, const PartPick& pick, float* axes, Mx34* xf) {
    const Mx34 s = r->s;  // a copy: the joint's stores cannot change it
    const Mx34* m = &s;
    const bool turns = r->kind & (kXformRotate | kXformScale);
    const Turner k = turnerOf(m);
    if (axes || xf) moveFrame(axes, xf, r, m, k);
    const bool head = pick.turned(0x4730);
    IkDof* d = j->dofs;
    if (!turns && head) moveHead(j, r, m, k);
    if (turns) {
        // The parts by the turns that move them: x (and the RotX and RotY
        // shapes), the object1 side, z2, the object2 side.
        const bool px = pick.turned(0x502), p1 = pick.turned(0x700);
        const bool pz2 = pick.turned(0x403), p2 = pick.turned(0x007);
        if (r->kind & kXformRotate) {
            // The head's Z is most often z1 to the bit, and is turned as z1
            // is: it is turned once.
            const bool shareZ = head && p1 && std::memcmp(j->head.axes + 9, j->z1, sizeof j->z1) == 0;
            if (px) turn(j->x, k);
            if (p1) {
                turn(j->y, k);
                turn(j->z1, k);
            }
            if (pz2) turn(j->z2, k);
            if (p2) turn(j->up, k);
            if (head) moveFrame(j->head.axes, &j->head.xform, r, m, k, shareZ ? j->z1 : nullptr);
        } else if (head) {
            moveHead(j, r, m, k);
        }
        if (!(r->kind & kXformRotate) && (!pick.split || pick.rest)) {
            float z[3];
            mxRotateVec3f(j->z1, z, m);
            j->size *= mxMagnitude3f(z);
        }
        if (p1) {
            movePoint(j->centre, k);
            movePoint(j->center1, k);
        }
        if (p2) movePoint(j->center2, k);
        if (p1) {
            moveShape(&d[kIkDofTransX], kIkDofTransX, m);
            moveShape(&d[kIkDofTransY], kIkDofTransY, m);
        }
        if (pz2) {
            moveShape(&d[kIkDofTransZ], kIkDofTransZ, m);
            moveShape(&d[kIkDofRotZ], kIkDofRotZ, m);
        }
        if (px) moveShape(&d[kIkDofRotX], kIkDofRotX, m);
        if (d[kIkDofTransX].value != 0 || d[kIkDofTransY].value != 0) {
            // The RotY arc hangs off the slid center1: built again from the
            // frame, into its own points when it has them (a step allocates
            // nothing). Split, the far part comes last and builds it.
            if (pick.rest) return;
            if (d[kIkDofRotY].limitShape && (j->dof & kIkRotY))
                (void)buildArc(j, kIkDofRotY, d[kIkDofRotY].limitShape);
            else
                freeShape(&d[kIkDofRotY]);
            (void)ikJointBuildLimitShapes(j, 0);
        } else if (px) {
            moveShape(&d[kIkDofRotY], kIkDofRotY, m);
        }
        return;
    }
    if (!(r->kind & kXformTranslate)) return;
    const float t[3] = {m->m[3], m->m[7], m->m[11]};
    if (pick.slid(0x4030, 0x700)) mxAddVec3f(t, j->centre);
    if (pick.slid(0x4030, 0x403)) {
        shiftShape(&d[kIkDofTransZ], kIkDofTransZ, t);
    }
    if (pick.slid(0x4030, 0x502)) shiftShape(&d[kIkDofRotX], kIkDofRotX, t);
    if (pick.slid(0x4030, 0x403)) shiftShape(&d[kIkDofRotZ], kIkDofRotZ, t);
    if (pick.slid(0x7000, 0x700)) {
        mxAddVec3f(t, j->center1);
        shiftShape(&d[kIkDofTransX], kIkDofTransX, t);
        shiftShape(&d[kIkDofTransY], kIkDofTransY, t);
    }
    if (pick.slid(0x7000, 0x502)) shiftShape(&d[kIkDofRotY], kIkDofRotY, t);
    if (pick.slid(0x0070, 0x007)) mxAddVec3f(t, j->center2);
}
}  // namespace

void ikJointXformPoints(Joint* j, TransformRecord* r, uint32_t mask) {
    xformParts(j, r, {mask, false, false}, nullptr, nullptr);
}

namespace {
// The cosine, the sine and one minus the cosine of an angle, for a float
// matrix. Below 1/8 the series are summed in double by products up to the
// sixth power of 1 - cos and the seventh of sin: the terms left out are
// below 2e-10 of each, far below a float's last place. 1 - cos comes from
// its own series, where the difference would lose it for a small angle.
void turnTerms(double a, float* c, float* s, float* k) {
    if (std::fabs(a) >= 0.125) {
        const double cosA = std::cos(a);
        *c = float(cosA);
        *s = float(std::sin(a));
        *k = float(1 - cosA);
        return;
    }
    const double a2 = a * a;
    const double km = a2 * 0.5 * (1 - a2 * (1.0 / 12) * (1 - a2 * (1.0 / 30)));
    *k = float(km);
    *c = float(1 - km);
    *s = float(a * (1 - a2 * (1.0 / 6) * (1 - a2 * (1.0 / 20) * (1 - a2 * (1.0 / 42)))));
}

// The matrix of a turn as mxMakeRotMxCosSin3f makes it, its 3x3 part
// summed in float; the translation, which keeps the centre in place, in
// double.
void turnMatrix(const float* centre, const float* axis, double angle, Mx34* out) {
    float c, s, k;
    turnTerms(angle, &c, &s, &k);
    s = -s;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float xk = x * k, yk = y * k, zk = z * k;
    const float xs = x * s, ys = y * s, zs = z * s;
    const float r[9] = {c + x * xk,  y * xk - zs, z * xk + ys, x * yk + zs, c + y * yk,
                        z * yk - xs, x * zk - ys, y * zk + xs, c + z * zk};
    const double c0 = centre[0], c1 = centre[1], c2 = centre[2];
    const double t[3] = {c0 - (r[0] * c0 + r[1] * c1 + r[2] * c2), c1 - (r[3] * c0 + r[4] * c1 + r[5] * c2),
                         c2 - (r[6] * c0 + r[7] * c1 + r[8] * c2)};
    float* m = out->m;
    for (int i = 0; i < 3; ++i) {
        m[4 * i] = r[3 * i];
        m[4 * i + 1] = r[3 * i + 1];
        m[4 * i + 2] = r[3 * i + 2];
        m[4 * i + 3] = float(t[i]);
    }
}
}  // namespace

void ikJointTurnOnChain(Joint* j, int32_t i, float angle, uint32_t turnBit, TransformRecord* r, float* axes,
                        Mx34* xform) {
    // The parts holding the turn's axis (x, y, z2) and its centre.
    static const uint32_t kAxisParts[3] = {0x502, 0x700, 0x403};
    static const uint32_t kCentreParts = 0x700;
    const bool moves = r->kind & kXformMoves;
    if (moves) xformParts(j, r, {turnBit, true, true}, nullptr, nullptr);
    float axis[3], centre[3];
    copy3(i == kIkDofRotX ? j->x : i == kIkDofRotY ? j->y : j->z2, axis);
    copy3(j->centre, centre);
    if (moves && (r->kind & (kXformRotate | kXformScale))) {
        // Parts on the turning side: the record has not reached them yet.
        if ((kAxisParts[i] & turnBit) && (r->kind & kXformRotate)) turn(axis, &r->s);
        if (kCentreParts & turnBit) mxApplyPoint3f(centre, centre, &r->s);
    } else if (moves && (kCentreParts & turnBit)) {
        const float t[3] = {r->s.m[3], r->s.m[7], r->s.m[11]};
        mxAddVec3f(t, centre);
    }
    // The turn composed onto the record as xformComposeCarrying composes
    // S and the kind, in float.
    Mx34 step;
    turnMatrix(centre, axis, angle, &step);
    if (moves)
        mxComposeInPlaceFloat3f(&r->s, &step);
    else
        r->s = step;
    r->kind |= kXformRotate;
    xformParts(j, r, {turnBit, true, false}, axes, xform);
}

void ikMoveFrame(float* axes, Mx34* xform, const TransformRecord* r) {
    const Mx34 s = r->s;
    moveFrame(axes, xform, r, &s, turnerOf(&s));
}

int32_t ikJointTransform(void* joint, const Mx34* m) {
    Joint* j = ikAsJoint(joint);
    if (!j) return 0;
    mxRotateAxes3f(m, j->head.axes + 3, j->head.axes + 3);
    mxTransformPoint3f(j->head.axes, j->head.axes, m);
    for (float* p : {j->centre, j->center1, j->center2}) mxTransformPoint3f(p, p, m);
    for (float* v : {j->z1, j->z2, j->x, j->y, j->up}) turn(v, m);
    for (int32_t i : {kIkDofRotX, kIkDofRotZ, kIkDofTransX}) reflectLimits(&j->dofs[i]);
    ikJointUpdateRotValues(j, 1);
    ikJointUpdateTransValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 1);
    (void)animJointTrackUpdate(j);
    return 0;
}
