// Transform key interpolation: the Kochanek-Bartels (tension, continuity,
// bias) spline of Move and Scale keys, the Bezier of rotations built by
// repeated spherical interpolation, their linear forms, the direction and
// tangent handles of a Move path, and key creation with the spline panel's
// values. Pure functions of a segment's keys except the key creation,
// which reads state variables 113-115. Values are computed in double from
// f32 keys and stored as f32.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/quat.h"
#include "core/base/err.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"

namespace {
// The x, y and z scale factors in a 3x4 matrix stored by rows: 0, 4 + 1 and 8 + 2.
constexpr int kDiag[3] = {0, 5, 10};

// A key's interpolated components: Move its 3 floats, Scale its diagonal.
struct Comp {
    // Callers hold the components in arrays of three doubles, so n must not exceed 3.
    int n;
    const int* index;
};
constexpr int kMoveIdx[3] = {0, 1, 2};
constexpr Comp kMove = {3, kMoveIdx};
constexpr Comp kScale = {3, kDiag};

void get(AnimFrame* k, const Comp& c, double* out) {
    const float* d = frameFloats(k);
    for (int i = 0; i < c.n; ++i) out[i] = d[c.index[i]];
}

// The result of the key search: between a and b the blend factor s applies, otherwise a alone
// gives the value.
struct Pair {
    AnimFrame* a;
    AnimFrame* b;  // null: the value is a's
    double s;
};

// The common structure: -1 without keys; b null when a's data is the value.
int32_t pick(AnimSegment* s, float t, Pair* p, AnimFrame** hit) {
    AnimFrame* a = animSegFrameAtOrBefore(s, t);
    p->b = nullptr;
    p->s = 0;
    // A time before the first key takes the first key's value. hit is not set then, as the time is
    // not on a key.
    if (!a) {
        p->a = animSegFirstFrame(s);
        return p->a ? 0 : -1;
    }
    p->a = a;
    // hit is written on an exact match alone and is never cleared here, so callers set it to null
    // beforehand.
    if (t == a->time) {
        if (hit) *hit = a;
        return 0;
    }
    AnimFrame* b = keyNext(a);
    // The last key holds its value for later times. The test also rules out two keys with the same
    // time, between which there is nothing to blend.
    if (!b || !(b->time > a->time)) return 0;
    p->b = b;
    p->s = animFrameBlend(a, b, t);
    return 0;
}

// On a closed segment the last key stands at the same place as the first, so the neighbour before
// the first key is the one before the last. Where there is no neighbour the key itself is
// returned, and its difference in the tangent formula becomes zero.
AnimFrame* prevOf(AnimSegment* s, AnimFrame* a, bool closed) {
    if (AnimFrame* p = keyPrev(a)) return p;
    if (closed) {
        AnimFrame* last = animSegLastFrame(s);
        if (AnimFrame* p = last ? keyPrev(last) : nullptr) return p;
    }
    return a;
}
// The mirror of prevOf: past the last key of a closed segment comes the second key, not the first,
// which would be the same point again.
AnimFrame* nextOf(AnimSegment* s, AnimFrame* b, bool closed) {
    if (AnimFrame* n = keyNext(b)) return n;
    if (closed) {
        AnimFrame* first = animSegFirstFrame(s);
        if (AnimFrame* n = first ? keyNext(first) : nullptr) return n;
    }
    return b;
}

// A key's position and its neighbours' (wrapped round on a closed segment),
// the three points a key's handles are built from.
void handlePositions(AnimSegment* s, AnimFrame* k, double pk[3], double pn[3], double pp[3]) {
    const bool closed = s->flags & kSegClosed;
    get(k, kMove, pk);
    get(nextOf(s, k, closed), kMove, pn);
    get(prevOf(s, k, closed), kMove, pp);
}

// tout is the tangent leaving a and tin the one arriving at b, each a weighted sum of the
// differences on both sides of its key. With the three parameters at 0 the weights are 1/2: for pp
// = 0, pa = 2, pb = 6 tout is 1 + 2 = 3. A tension of 1 makes the tangent zero.
void tangents(AnimFrame* a, AnimFrame* b, const double* pp, const double* pa, const double* pb,
              const double* pn, int n, double* tout, double* tin) {
    const double ta = a->tension, ca = a->continuity, ba = a->bias;
    const double tb = b->tension, cb = b->continuity, bb = b->bias;
    const double o1 = (1 - ta) * (1 + ca) * (1 + ba) / 2, o2 = (1 - ta) * (1 - ca) * (1 - ba) / 2;
    const double i1 = (1 - tb) * (1 - cb) * (1 + bb) / 2, i2 = (1 - tb) * (1 + cb) * (1 - bb) / 2;
    for (int i = 0; i < n; ++i) {
        tout[i] = o1 * (pa[i] - pp[i]) + o2 * (pb[i] - pa[i]);
        tin[i] = i1 * (pb[i] - pa[i]) + i2 * (pn[i] - pb[i]);
    }
}

// The value as doubles; -1 without keys.
int32_t vectorAt(AnimSegment* s, float t, const Comp& c, bool spline, bool closedRule, double* v,
                 AnimFrame** hit) {
    Pair p;
    if (pick(s, t, &p, hit) < 0) return -1;
    double pa[3];
    get(p.a, c, pa);
    // A single key rules, so its components are the value in the spline form as well.
    if (!p.b) {
        std::memcpy(v, pa, sizeof pa);
        return 0;
    }
    double pb[3];
    get(p.b, c, pb);
    const double u = p.s;
    if (!spline) {
        for (int i = 0; i < c.n; ++i) v[i] = pa[i] + (pb[i] - pa[i]) * u;
        return 0;
    }
    // Wrapping needs both the closed flag and the caller's consent: positions ask for it, scales
    // do not.
    const bool closed = closedRule && (s->flags & kSegClosed);
    double pp[3] = {}, pn[3] = {}, tout[3], tin[3];
    get(prevOf(s, p.a, closed), c, pp);
    get(nextOf(s, p.b, closed), c, pn);
    tangents(p.a, p.b, pp, pa, pb, pn, c.n, tout, tin);
    const double s2 = u * u, s3 = s2 * u;
    // The cubic Hermite weights. At u = 0 they are 1, 0, 0, 0 and at u = 1 they are 0, 1, 0, 0, so
    // the curve meets both keys exactly. At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
    const double h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + u,
                 h4 = s3 - s2;
    for (int i = 0; i < c.n; ++i) v[i] = h1 * pa[i] + h2 * pb[i] + h3 * tout[i] + h4 * tin[i];
    return 0;
}

// Out is left untouched when the segment has no keys.
int32_t position(AnimSegment* s, float t, float* out, AnimFrame** hit, bool spline) {
    double v[3];
    if (vectorAt(s, t, kMove, spline, true, v, hit) < 0) return -1;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
    return 0;
}

int32_t scale(AnimSegment* s, float t, Mx34* out, AnimFrame** hit, bool spline) {
    Pair p;
    // Searched once more just to learn which key is a; hit is filled by vectorAt below.
    if (pick(s, t, &p, nullptr) < 0) return -1;
    double v[3];
    if (vectorAt(s, t, kScale, spline, false, v, hit) < 0) return -1;
    // The nine other matrix elements come from key a and hold until the next key; the diagonal
    // alone is interpolated.
    std::memcpy(out->m, frameFloats(p.a), 48);
    for (int i = 0; i < 3; ++i) out->m[kDiag[i]] = static_cast<float>(v[i]);
    return 0;
}

void quatOf(AnimFrame* k, float* q) {
    std::memcpy(q, frameFloats(k), 16);
}
void slerp(double f, const float* a, const float* b, float* out) {
    quatScaleTowards(static_cast<float>(f), a, b, out);
}
// Element 0 is the scalar part and keeps its sign. For a unit quaternion the conjugate is the
// reverse rotation.
void conj(const float* q, float* out) {
    out[0] = q[0], out[1] = -q[1], out[2] = -q[2], out[3] = -q[3];
}

int32_t rotation(AnimSegment* s, float t, float* q, AnimFrame** hit, bool spline) {
    Pair p;
    if (pick(s, t, &p, hit) < 0) return -1;
    float qa[4];
    quatOf(p.a, qa);
    if (!p.b) {
        std::memcpy(q, qa, 16);
        return 0;
    }
    float qb[4];
    quatOf(p.b, qb);
    if (!spline) {
        slerp(p.s, qa, qb, q);
        return 0;
    }
    float qp[4], qn[4];
    // Rotations do not wrap on a closed segment: at either end the key stands in for its missing
    // neighbour, and its step becomes no rotation.
    quatOf(prevOf(s, p.a, false), qp);
    quatOf(nextOf(s, p.b, false), qn);
    const double ta = p.a->tension, ca = p.a->continuity, ba = p.a->bias;
    const double tb = p.b->tension, cb = p.b->continuity, bb = p.b->bias;
    float x[4], r1[4], r2[4], r12[4], ctrlA[4], r4[4], r5[4], r45[4], r45c[4], ctrlB[4];
    // The two inner control points follow the tangent weights of the vector spline, here over 6
    // instead of 2, since a Bezier handle is a third of the tangent. With the parameters at 0, a
    // sixth of the turn from qa to qb and a sixth of that from qp to qa are joined and applied to
    // qa.
    slerp((1 - ba) * (1 - ca) * (1 - ta) / 6, qa, qb, x);
    quatConjMultiply(qa, x, r1);
    slerp((1 - ta) * (1 + ba) * (1 + ca) / 6, qp, qa, x);
    quatConjMultiply(qp, x, r2);
    quatMultiply(r2, r1, r12);
    quatMultiply(qa, r12, ctrlA);
    slerp((1 - bb) * (1 - tb) * (1 + cb) / 6, qb, qn, x);
    quatConjMultiply(qb, x, r4);
    slerp((1 - tb) * (1 - cb) * (1 + bb) / 6, qa, qb, x);
    quatConjMultiply(qa, x, r5);
    quatMultiply(r4, r5, r45);
    // The second control point lies before qb, so the combined step is reversed before it is
    // applied.
    conj(r45, r45c);
    quatMultiply(qb, r45c, ctrlB);
    float p1[4], p2[4], p3[4], p12[4], p23[4];
    // Repeated interpolation with the same factor: four rotations give three, then two, then the
    // result. At a factor of 0 this ends at qa, at 1 it ends at qb.
    slerp(p.s, qa, ctrlA, p1);
    slerp(p.s, ctrlA, ctrlB, p2);
    slerp(p.s, ctrlB, qb, p3);
    slerp(p.s, p1, p2, p12);
    slerp(p.s, p2, p3, p23);
    slerp(p.s, p12, p23, q);
    return 0;
}

AnimFrame* keyAt(AnimSegment* s, float time, uint16_t natural) {
    // A key already at this time comes back with its own type and spline values; the panel's
    // values go to new keys.
    if (AnimFrame* k = animSegFrameAtTime(s, time)) return k;
    AnimFrame* first = animSegFirstFrame(s);
    AnimFrame* k = nullptr;
    // A new key takes the type of the segment's first key, so a segment keeps to one type. natural
    // counts for an empty segment.
    if (animFrameCreate(first ? animFrameGetType(first) : natural, &k) < 0 || !k) return nullptr;
    // The panel stores signed hundredths in 16 bits. The cast to int16_t restores the sign: 50
    // becomes 0.5 and 0xFFCE becomes -50 and then -0.5.
    k->tension = static_cast<float>(static_cast<int16_t>(svGet(kStateKeyTension)) * 0.01);
    k->continuity = static_cast<float>(static_cast<int16_t>(svGet(kStateKeyContinuity)) * 0.01);
    k->bias = static_cast<float>(static_cast<int16_t>(svGet(kStateKeyBias)) * 0.01);
    animSegInsertFrame(s, k, time);
    return k;
}

// Slots of the three classes.
int32_t moveLength(AnimTrack*, void*) {
    return 12;
}
int32_t rotLength(AnimTrack*, void*) {
    return 16;
}
int32_t scaleLength(AnimTrack*, void*) {
    return 48;
}
// Returns the number of bytes written. 0 means that there was no segment, too small a buffer or no
// key, and the buffer then holds no new value.
int32_t moveInterp(AnimTrack* t, void* obj, uint32_t, float time, void* buffer, int32_t size) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s || size < 12) return 0;
    AnimFrame* hit = nullptr;
    return animSegPositionAndKeyAt(s, time, static_cast<float*>(buffer), &hit) < 0 ? 0 : 12;
}
int32_t rotInterp(AnimTrack* t, void* obj, uint32_t, float time, void* buffer, int32_t size) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s || size < 16) return 0;
    AnimFrame* hit = nullptr;
    float* q = static_cast<float*>(buffer);
    // The linear form serves for segments without the spline flag and as the fallback when the
    // spline gives nothing.
    if ((s->flags & kSegSpline) && animSegRotationSpline(s, time, q, &hit) >= 0) return 16;
    return animSegRotationLinear(s, time, q, &hit) < 0 ? 0 : 16;
}
int32_t scaleInterp(AnimTrack* t, void* obj, uint32_t, float time, void* buffer, int32_t size) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s || size < 48) return 0;
    AnimFrame* hit = nullptr;
    // The matrix is built locally and copied at the end, so the caller's buffer changes on success
    // alone.
    Mx34 m;
    if (!((s->flags & kSegSpline) && animSegScaleSpline(s, time, &m, &hit) >= 0) &&
        animSegScaleLinear(s, time, &m, &hit) < 0)
        return 0;
    std::memcpy(buffer, m.m, 48);
    return 48;
}

// The repeat slot: the appended copy starts where the last key was.
int32_t repeatSlot(AnimTrack* t, void*, float start, float end) {
    const uint16_t type = trackType(t);
    for (AnimSegment* s = segFirst(t); s; s = segNext(s)) {
        if (!animSegIsCurrent(s, nullptr) || !animSegFirstFrame(s)) continue;
        // Remembered before the repeat: it marks where the copy begins and is the value the copy
        // has to continue from.
        AnimFrame* last = animSegLastFrame(s);
        if (int32_t rc = animSegRepeat(s, start, end); rc < 0) return rc;
        AnimFrame* firstNew = keyNext(last);
        // Nothing was appended, or the segment is closed and its copies stay where they are.
        if (!firstNew || (s->flags & kSegClosed)) continue;
        const bool spline = s->flags & kSegSpline;
        AnimFrame* hit = nullptr;
        if (type == kFtMove || type == kFtDeform || type == kFtVertex) {
            float v0[3], v1[3];
            if ((spline ? animSegPositionSpline(s, start, v0, &hit)
                        : animSegPositionLinear(s, start, v0, &hit)) < 0 ||
                (spline ? animSegPositionSpline(s, end, v1, &hit)
                        : animSegPositionLinear(s, end, v1, &hit)) < 0)
                continue;
            float d[3];
            // The step from the span's start to the old last key. If the span starts at x = 2 and
            // the last key is at 10, the copies move by 8, and a copied key at 2 lands on 10.
            for (int i = 0; i < 3; ++i) d[i] = frameFloats(last)[i] - v0[i];
            // Compares the squared length, so a shift shorter than 0.001 is dropped.
            if (double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2] < 1e-6) continue;
            for (AnimFrame* k = firstNew; k; k = keyNext(k))
                for (int i = 0; i < 3; ++i) frameFloats(k)[i] += d[i];
        } else if (type == kFtRotate) {
            float v0[4], v1[4];
            if ((spline ? animSegRotationSpline(s, start, v0, &hit)
                        : animSegRotationLinear(s, start, v0, &hit)) < 0 ||
                (spline ? animSegRotationSpline(s, end, v1, &hit)
                        : animSegRotationLinear(s, end, v1, &hit)) < 0)
                continue;
            float delta[4];
            quatConjMultiply(v0, frameFloats(last), delta);
            // The scalar part is the cosine of half the angle, so a turn under about 5 degrees is
            // taken as none and the copies stay as they are.
            if (1 - delta[0] < 0.001f) continue;
            for (AnimFrame* k = firstNew; k; k = keyNext(k))
                quatMultiply(delta, frameFloats(k), frameFloats(k));
        } else if (type == kFtScale) {
            Mx34 m0, m1;
            if ((spline ? animSegScaleSpline(s, start, &m0, &hit)
                        : animSegScaleLinear(s, start, &m0, &hit)) < 0 ||
                (spline ? animSegScaleSpline(s, end, &m1, &hit)
                        : animSegScaleLinear(s, end, &m1, &hit)) < 0)
                continue;
            float r[3];
            bool all = true;
            for (int i = 0; i < 3; ++i) {
                const float den = m0.m[kDiag[i]];
                // Scales continue by ratio: for a span that starts at 1 and a last key at 2 the
                // copies double, so 1 to 2 goes on as 2 to 4. A zero start would divide by zero
                // and gives the ratio 1.
                r[i] = den != 0 ? frameFloats(last)[kDiag[i]] / den : 1.0f;
                all &= r[i] == 1.0f;
            }
            if (all) continue;
            // Multiplies whole rows, so the elements beside the diagonal grow by their row's ratio
            // too.
            for (AnimFrame* k = firstNew; k; k = keyNext(k))
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 4; ++col) frameFloats(k)[4 * row + col] *= r[row];
        }
    }
    return 0;
}
}  // namespace

// Fills three slots and leaves the rest of the class alone. Another type keeps its slots
// unchanged.
void animXfInstallInterpolation(AnimTrackClass* c, uint16_t type) {
    switch (type) {
        case kFtMove:
            c->attrDataLength = moveLength;
            c->getInterpolatedData = moveInterp;
            c->repeat = repeatSlot;
            break;
        case kFtRotate:
            c->attrDataLength = rotLength;
            c->getInterpolatedData = rotInterp;
            c->repeat = repeatSlot;
            break;
        case kFtScale:
            c->attrDataLength = scaleLength;
            c->getInterpolatedData = scaleInterp;
            c->repeat = repeatSlot;
            break;
        default:
            break;
    }
}

// Clears hit first, as the search writes it on an exact match alone.
int32_t animSegPositionAndKeyAt(AnimSegment* s, float time, float* out, AnimFrame** hit) {
    if (hit) *hit = nullptr;
    if ((s->flags & kSegSpline) && animSegPositionSpline(s, time, out, hit) >= 0) return 0;
    return animSegPositionLinear(s, time, out, hit);
}
int32_t animSegPositionSpline(AnimSegment* s, float time, float* out, AnimFrame** hit) {
    return position(s, time, out, hit, true);
}
int32_t animSegPositionLinear(AnimSegment* s, float time, float* out, AnimFrame** hit) {
    return position(s, time, out, hit, false);
}
int32_t animSegScaleSpline(AnimSegment* s, float time, Mx34* out, AnimFrame** hit) {
    return scale(s, time, out, hit, true);
}
int32_t animSegScaleLinear(AnimSegment* s, float time, Mx34* out, AnimFrame** hit) {
    return scale(s, time, out, hit, false);
}
int32_t animSegRotationSpline(AnimSegment* s, float time, float* q, AnimFrame** hit) {
    return rotation(s, time, q, hit, true);
}
int32_t animSegRotationLinear(AnimSegment* s, float time, float* q, AnimFrame** hit) {
    return rotation(s, time, q, hit, false);
}

int32_t animSegDirectionAt(AnimSegment* s, float t, float* out) {
    const bool closed = s->flags & kSegClosed;
    AnimFrame* a = animSegFrameAtOrBefore(s, t);
    if (!a) return -1;
    AnimFrame* b = keyNext(a);
    if (!b) {
        if (closed) {
            AnimFrame* first = animSegFirstFrame(s);
            b = first ? keyNext(first) : nullptr;
        } else if (a->time <= t - kKeyTolerance) {
            return -1;
        } else {
            b = a;
            a = keyPrev(a);
        }
    }
    // Also catches a segment with a single key, where the step back leaves a null.
    if (!a || !b || !(b->time > a->time)) return -1;
    double pa[3] = {}, pb[3] = {}, pp[3] = {}, pn[3] = {};
    get(a, kMove, pa);
    get(b, kMove, pb);
    get(prevOf(s, a, closed), kMove, pp);
    get(nextOf(s, b, closed), kMove, pn);
    double v[3];
    if (s->flags & kSegSpline) {
        double tout[3], tin[3];
        tangents(a, b, pp, pa, pb, pn, 3, tout, tin);
        // On a key the result is the sum of its arriving and leaving tangents, so both sides count
        // where the two differ. The result is not normalized.
        if (std::fabs(a->time - t) <= kKeyTolerance) {
            const double ta = a->tension, ca = a->continuity, ba = a->bias;
            const double i1 = (1 - ta) * (1 - ca) * (1 + ba) / 2,
                         i2 = (1 - ta) * (1 + ca) * (1 - ba) / 2;
            for (int i = 0; i < 3; ++i)
                v[i] = tout[i] + i1 * (pa[i] - pp[i]) + i2 * (pb[i] - pa[i]);
        } else {
            // The derivative of the Hermite form by the blend factor. At u = 0.5 it gives 1.5 *
            // (pb - pa) - 0.25 * (tout + tin).
            const double u = animFrameBlend(a, b, t);
            for (int i = 0; i < 3; ++i)
                v[i] = 6 * (u * u - u) * pa[i] + 6 * (u - u * u) * pb[i] +
                       (3 * u * u - 4 * u + 1) * tout[i] + (3 * u * u - 2 * u) * tin[i];
        }
    } else if (t == a->time) {
        for (int i = 0; i < 3; ++i) v[i] = pb[i] - pp[i];
    } else if (t == b->time) {
        for (int i = 0; i < 3; ++i) v[i] = pn[i] - pa[i];
    } else {
        for (int i = 0; i < 3; ++i) v[i] = pb[i] - pa[i];
    }
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i]);
    return 0;
}

// The handle lies half the leaving tangent away from the key, hence 4 where tangents() divides by
// 2. With the parameters at 0 and keys at 0, 4 and 12, the middle key's handle is at 4 + 8/4 + 4/4
// = 7. The last key has none, even on a closed segment.
int32_t animSegOutHandle(AnimSegment* s, float time, float* out) {
    AnimFrame* k = animSegFrameAtTime(s, time);
    if (!k || !keyNext(k)) return -1;
    double pk[3] = {}, pn[3] = {}, pp[3] = {};
    handlePositions(s, k, pk, pn, pp);
    const double t = k->tension, c = k->continuity, b = k->bias;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(pk[i] + (1 - t) * (1 - c) * (1 - b) / 4 * (pn[i] - pk[i]) +
                                    (1 - t) * (1 + c) * (1 + b) / 4 * (pk[i] - pp[i]));
    return 0;
}

// The counterpart on the arriving side, so the sum is subtracted: in the same example 4 - (4/4 +
// 8/4) = 1. The first key has none.
int32_t animSegInHandle(AnimSegment* s, float time, float* out) {
    AnimFrame* k = animSegFrameAtTime(s, time);
    if (!k || !keyPrev(k)) return -1;
    double pk[3] = {}, pn[3] = {}, pp[3] = {};
    handlePositions(s, k, pk, pn, pp);
    const double t = k->tension, c = k->continuity, b = k->bias;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(pk[i] - ((1 - t) * (1 - c) * (1 + b) / 4 * (pk[i] - pp[i]) +
                                             (1 - t) * (1 + c) * (1 - b) / 4 * (pn[i] - pk[i])));
    return 0;
}

AnimFrame* animSegMoveKeyAt(AnimSegment* s, float time) {
    return keyAt(s, time, kFtMove);
}
AnimFrame* animSegRotateKeyAt(AnimSegment* s, float time) {
    return keyAt(s, time, kFtRotate);
}
AnimFrame* animSegScaleKeyAt(AnimSegment* s, float time) {
    return keyAt(s, time, kFtScale);
}

AnimFrame* animSegAppendMoveKey(AnimTrack* t, void* obj, const float* position, float step) {
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return nullptr;
    // Set before the key is made and for the whole segment, so a path built by appending is
    // evaluated as a spline.
    s->flags |= kSegSpline;
    AnimFrame* last = animSegLastFrame(s);
    // The first key goes to step itself, not to 0: with a step of 10 the keys come at 10, 20, 30.
    // Null is returned when no key could be made.
    AnimFrame* k = animSegMoveKeyAt(s, last ? last->time + step : step);
    if (k) std::memcpy(frameData(k), position, 12);
    return k;
}
