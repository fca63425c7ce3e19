// Drags of the path editing tool: a key point or a tangent handle in point
// mode (positions and handles, or key times), and the whole path in the
// object move, rotate and scale modes. The navigation code turns the mouse
// into a transform step; a grabbed handle is solved for the key's tension,
// continuity and bias from the Kochanek-Bartels tangent equations.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/anim/pathtool.h"
#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kSubTimes = 2;
constexpr uint16_t kSubPositions = 4;
constexpr uint16_t kSubNone = 8;
constexpr uint16_t kStepOwnAxes = 0x10;
// The cap used by clampSpline. Times 100 it is 32766, so the hundredths written to the state
// variables still fit a signed 16-bit number.
constexpr float kSplineLimit = 327.66f;

// The selected key as it was before the drag: pathPointDragBegin fills it, the steps leave it
// alone and pathPointDragEnd hands it to the undo list.
PathEditUndo gPayload = {};
// The navigation context of a whole-path drag is set up without an object, so pathWholeDragStep
// takes it from here.
void* gWholeObject = nullptr;
// A position in the first three floats, then three axes. The navigation context holds a pointer to
// it, so it must outlive pathWholeDragBegin.
float gWholeAxes[12] = {};

AnimSegment* currentMove(void* obj) {
    AnimTrack* t = animFindTrack(obj, kFtMove);
    return t ? animTrackCurrentSegment(t, obj) : nullptr;
}
// Rounds the key time to the nearest frame and counts from f0: time 12.6 with f0 = 10 gives 13 -
// 10 = 3.
int32_t offsetOf(const AnimFrame* k, int32_t f0) {
    return static_cast<int32_t>(k->time + 0.5f) - f0;
}
bool objectCoords() {
    return svGet(kStateCoords) & 1;
}
void cross(const float* a, const float* b, float* out) {
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}
float length(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
// Of the two components other than j, the one where |v| is larger.
int other(const float* v, int j) {
    const int a = (j + 1) % 3, b = (j + 2) % 3;
    return std::fabs(v[a]) >= std::fabs(v[b]) ? a : b;
}
// std::fmin and std::fmax pass over a NaN, so one that comes out of the solver's divisions ends as
// 327.66, and an infinity ends at the limit of its sign.
float clampSpline(float v) {
    return std::fmax(-kSplineLimit, std::fmin(kSplineLimit, v));
}
bool moved(const TransformRecord& r) {
    return r.kind & kXformMoves;
}
}  // namespace

// Inverts T = (1-t)/2 * ((1+b)(1+c)A + (1-b)(1-c)B) for the incoming side; for the outgoing side
// the signs of c swap. T lies in the plane of A and B and so fixes two values: t and c when bit 0
// of keys is set, otherwise t and b. In the general case bit 2 holds c or b and bit 3 holds t. tcb
// enters with the key's present values and is changed in place.
void pathSolveTangent(const float* p, const float* k, const float* n, const float* T, bool incoming,
                      uint32_t keys, float* tcb) {
    float& t = tcb[0];
    float& c = tcb[1];
    float& b = tcb[2];
    float A[3], B[3], N[3];
    for (int i = 0; i < 3; ++i) A[i] = k[i] - p[i], B[i] = n[i] - k[i];
    cross(B, A, N);
    // With A and B in line, or one of them zero, the cross products below carry nothing, so just
    // the tension is solved, from lengths. With |A| = |B| = 1, b = c = 0 and |T| = 0.5, den is 2
    // and t becomes 0.5. A zero den leaves t as it was.
    if (length(N) < 1e-6f) {
        const float den = incoming ? length(A) * (1 + b) * (1 + c) + length(B) * (1 - b) * (1 - c)
                                   : length(A) * (1 + b) * (1 - c) + length(B) * (1 - b) * (1 + c);
        if (den != 0) t = 1 - 2 * length(T) / den;
        return;
    }
    // The formulas divide by N[j], so j is the largest component of N.
    int j = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(N[i]) > std::fabs(N[j])) j = i;
    // Writing T as x*A + y*B, Q = B x T is x*N and P = A x T is -y*N, so one component of each
    // gives the two weights.
    float Q[3], P[3];
    cross(B, T, Q);
    cross(A, T, P);
    const bool shift = keys & 4, ctrl = keys & 8;
    if (keys & 1) {
        // At b = 1 the weight of B is zero and the general formula would divide by 1 - b. T then
        // runs along A, so c comes from their ratio with t kept; b = -1 does the same with B. The
        // larger component of the vector serves as the divisor.
        if (b == 1) {
            const int i = other(A, j);
            const float r = (T[i] / A[i]) / (1 - t);
            c = incoming ? r - 1 : 1 - r;
        } else if (b == -1) {
            const int i = other(B, j);
            const float r = (T[i] / B[i]) / (1 - t);
            c = incoming ? 1 - r : r - 1;
        } else {
            const float q = (1 - b) * Q[j], pp = (1 + b) * P[j];
            if (!shift) c = incoming ? (q + pp) / (q - pp) : (q + pp) / (pp - q);
            if (!ctrl) t = 1 - (q - pp) / ((1 + b) * (1 - b) * N[j]);
        }
        return;
    }
    // At c = 1 or c = -1 one of the two weights is zero again, and which vector is left depends on
    // the side; b comes from the ratio, with t kept.
    if (c == 1) {
        if (incoming) {
            const int i = other(A, j);
            b = (T[i] / A[i]) / (1 - t) - 1;
        } else {
            const int i = other(B, j);
            b = 1 - (T[i] / B[i]) / (1 - t);
        }
    } else if (c == -1) {
        if (incoming) {
            const int i = other(B, j);
            b = 1 - (T[i] / B[i]) / (1 - t);
        } else {
            const int i = other(A, j);
            b = (T[i] / A[i]) / (1 - t) - 1;
        }
    } else {
        if (incoming) {
            // Example with c = 0, A = (1,0,0), B = (0,1,0), T = (0.75,0.25,0): N[2] = -1, q =
            // -0.75 and pp = 0.25, so b = -0.5 / -1 = 0.5 and t = 1 - (-1 / -1) = 0.
            const float q = (1 - c) * Q[j], pp = (1 + c) * P[j];
            if (!shift) b = (q + pp) / (q - pp);
            if (!ctrl) t = 1 - (q - pp) / ((1 + c) * (1 - c) * N[j]);
        } else {
            const float q = (1 + c) * Q[j], pp = (1 - c) * P[j];
            if (!shift) b = (q + pp) / (q - pp);
            if (!ctrl) t = 1 - (q - pp) / ((1 + c) * (1 - c) * N[j]);
        }
    }
}

int32_t pathPointDragBegin(void* obj, NavContext* ctx) {
    AnimPathData* pd = pathDataOf(obj);
    AnimSegment* s = pd ? currentMove(obj) : nullptr;
    if (!s) return -1;
    const float at = static_cast<float>(pd->firstFrame + pd->selectedOffset);
    AnimFrame* k = animSegFrameAtTime(s, at);
    // A key may lie between frames: one at 12.4 is still found for frame 12 by looking at or
    // before 13, unless another key follows by then.
    if (!k) k = animSegFrameAtOrBefore(s, at + 1);
    std::memset(&gPayload, 0, sizeof gPayload);
    gPayload.kind = 4;
    if (k) {
        std::memcpy(gPayload.position, frameFloats(k), 12);
        gPayload.tension = k->tension;
        gPayload.continuity = k->continuity;
        gPayload.bias = k->bias;
    }
    gPayload.selected = static_cast<uint16_t>(pd->selectedOffset);
    gPayload.spanStart = static_cast<uint16_t>(pd->spanStart);
    gPayload.spanEnd = static_cast<uint16_t>(pd->spanEnd);
    navSetupContext(ctx, viewMain(), obj);
    ctx->object = obj;
    xformInitFromNode(&ctx->total, obj);
    if (objectCoords()) ctx->total.kind |= kStepOwnAxes;
    return 0;
}

int32_t pathPointDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    NavContext* ctx = static_cast<NavContext*>(context);
    void* obj = ctx->object;
    AnimPathData* pd = pathDataOf(obj);
    if (!pd) return -1;
    xformInitFromNode(&ctx->step, obj);
    uint32_t navKeys = keys;
    // Bit 0 chooses continuity or bias in the solver, so while a handle is held the navigation
    // code gets the keys with bit 0 cleared and bit 1 set. The solver below is given the unchanged
    // keys.
    if (pd->inHandle || pd->outHandle) navKeys = (keys & ~1u) | 2u;
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(navKeys));
    if (!moved(ctx->step)) return 0;
    // Runs on the first step that really moves something: the old span is erased before any key
    // changes, and the flag tells pathPointDragEnd that there is drawing to finish.
    if (!(pathToolFlags & kPathToolDragging)) {
        pathRedrawEditSpanErase(pd);
        pathToolFlags |= kPathToolDragging;
    }
    xformCompose(&ctx->total, &ctx->step);
    if (objectCoords()) ctx->step.kind |= kStepOwnAxes;
    AnimSegment* s = currentMove(obj);
    const int32_t f0 = pd->firstFrame;
    // The half frame matches the rounding in offsetOf: a key at 12.4 counts as frame 12 and is
    // found at or before 12.5.
    AnimFrame* k = s ? animSegFrameAtOrBefore(s, static_cast<float>(f0 + pd->selectedOffset) + 0.5f)
                     : nullptr;
    if (!k) return 0;
    const bool closed = s->flags & kSegClosed;
    AnimFrame* first = animSegFirstFrame(s);
    AnimFrame* last = animSegLastFrame(s);
    const uint16_t sub = svGet(kStatePath) & 0xE;
    if (sub == kSubTimes) {
        AnimFrame* p = keyPrev(k);
        if (pd->selectedOffset == 0 || !p) return 0;
        // The time is kept as a fraction so that small mouse steps add up, and it cannot fall
        // below the previous key. From 12.0, dx = 60 gives 12.3 and changes nothing yet; a further
        // dx = 150 gives 13.05 and moves the key to 13.
        pd->selectedKeyTime = std::fmax(p->time, pd->selectedKeyTime + (dx - dy) * 0.005f);
        const int32_t n = static_cast<int32_t>(pd->selectedKeyTime);
        const int32_t o = f0 + pd->selectedOffset;
        if (n == o) return 0;
        if (keys & 2) {
            animSegShiftFrame(s, static_cast<float>(o), static_cast<float>(n), 0);
            pd->spanStart = offsetOf(p, f0);
        } else {
            animSegStretch(s, 0, static_cast<float>(o), static_cast<float>(n), 0);
            pd->spanStart = 0;
        }
        (void)pathDataUpdate(obj);
        pd->selectedOffset = pd->spanEnd = offsetOf(k, pd->firstFrame);
    } else if (sub == kSubPositions) {
        Mx34 m, t;
        // A pure move just adds to the translation column; a rotation or scale needs the full
        // matrix product.
        if (ctx->step.kind & (kXformRotate | kXformScale)) {
            mxCompose3f(&pd->placement, &ctx->step.s, &t);
        } else {
            t = pd->placement;
            t.m[3] += ctx->step.s.m[3];
            t.m[7] += ctx->step.s.m[7];
            t.m[11] += ctx->step.s.m[11];
        }
        // Keys and handles are stored in the path's own coordinates, so m takes a point out
        // through the placement, applies the step and brings it back.
        mxCompose3f(&t, &pd->inversePlacement, &m);
        float* kp = frameFloats(k);
        float tcb[3] = {k->tension, k->continuity, k->bias};
        bool solved = false;
        // Index 0 stands for no handle. When both indices are set, the incoming handle wins.
        if (pd->inHandle && pd->inHandle < pd->pointCount) {
            float* h = pd->points + 3 * pd->inHandle;
            mxTransformPoint3f(h, h, &m);
            // The handle lies half a tangent away from the key, hence the factor 2: a key at 10
            // and a handle at 13 give 6.
            const float T[3] = {2 * (h[0] - kp[0]), 2 * (h[1] - kp[1]), 2 * (h[2] - kp[2])};
            AnimFrame* n = keyNext(k);
            if (!n) return -1;
            AnimFrame* p = keyPrev(k);
            // On a closed path the last key repeats the first, so the neighbour before the first
            // key is the one before the last. On an open path the key stands in for its neighbour;
            // A is then zero and the solver changes just the tension.
            if (!p) p = closed && last != k ? keyPrev(last) : k;
            if (!p) p = k;
            pathSolveTangent(frameFloats(p), kp, frameFloats(n), T, true, keys, tcb);
            solved = true;
        } else if (pd->outHandle && pd->outHandle < pd->pointCount) {
            float* h = pd->points + 3 * pd->outHandle;
            mxTransformPoint3f(h, h, &m);
            const float T[3] = {2 * (kp[0] - h[0]), 2 * (kp[1] - h[1]), 2 * (kp[2] - h[2])};
            AnimFrame* p = keyPrev(k);
            if (!p) p = k;
            AnimFrame* n = keyNext(k);
            if (!n) n = closed && first != k ? keyNext(first) : k;
            if (!n) n = k;
            pathSolveTangent(frameFloats(p), kp, frameFloats(n), T, false, keys, tcb);
            solved = true;
        } else {
            mxTransformPoint3f(kp, kp, &m);
        }
        if (solved) {
            // Clamping comes before the state variables are written, since they take the values as
            // truncated hundredths: 0.256 is shown as 25.
            k->tension = clampSpline(tcb[0]);
            k->continuity = clampSpline(tcb[1]);
            k->bias = clampSpline(tcb[2]);
            (void)svSet(kStateKeyTension, static_cast<uint16_t>(static_cast<int32_t>(k->tension * 100)));
            (void)svSet(kStateKeyTension + 1,
                        static_cast<uint16_t>(static_cast<int32_t>(k->continuity * 100)));
            (void)svSet(kStateKeyTension + 2, static_cast<uint16_t>(static_cast<int32_t>(k->bias * 100)));
        }
        // The two end keys of a closed path are one point, so a change to either is copied to the
        // other; otherwise the loop would open.
        if (closed && first != last) {
            AnimFrame* mirror = k == first ? last : k == last ? first : nullptr;
            if (mirror) {
                std::memcpy(frameFloats(mirror), kp, 12);
                mirror->tension = k->tension;
                mirror->continuity = k->continuity;
                mirror->bias = k->bias;
            }
        }
        (void)pathDataUpdate(obj);
    } else {
        return 0;
    }
    pathRedrawEditSpan(pd);
    return 0;
}

int32_t pathPointDragEnd(void* obj, NavContext* ctx) {
    AnimPathData* pd = pathDataOf(obj);
    if (!pd) return -1;
    bool evaluated = false;
    if (moved(ctx->total)) {
        const uint16_t sub = svGet(kStatePath) & 0xE;
        AnimSegment* s = currentMove(obj);
        if (sub == kSubTimes && s) animSegRoundTimes(s);
        if (sub == kSubTimes || sub == kSubNone) {
            pathDataSetEditSpan(obj);
            (void)pathDataUpdate(obj);
        }
        (void)pathEditUndoPush(pd, &gPayload);
        if (svGet(kStateTool) & 0x800) {
            const int32_t a = static_cast<int32_t>(animGetActiveTime()) - pd->firstFrame;
            const int32_t st = pd->spanStart, en = pd->spanEnd;
            // A span may run through the seam of a closed path, with its start after its end: for
            // 80 to 10, offsets 90 and 5 are inside and 40 is not. The ends themselves are left
            // out, so the selected key is tested on its own.
            const bool inside = st <= en ? (a > st && a < en) : (a > st || a < en);
            if (a == pd->selectedOffset || inside) {
                (void)animRestoreBaseTree(obj);
                (void)animEvaluate(obj, animGetActiveTime());
                evaluated = true;
            }
        }
    }
    if (pathToolFlags & kPathToolDragging) {
        if (evaluated)
            viewsRedrawCurrent();
        else
            pathRedrawEditSpanMarkers(pd);
        pathToolFlags &= static_cast<uint8_t>(~kPathToolDragging);
    }
    return 0;
}

int32_t pathWholeDragBegin(void* obj, NavContext* ctx) {
    xformInit(&ctx->total);
    navSetupContext(ctx, viewMain(), nullptr);
    gWholeObject = obj;
    AnimSegment* s = currentMove(obj);
    AnimFrame* first = s ? animSegFirstFrame(s) : nullptr;
    if (!first) return 0;
    const float axes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Unit axes go in first, then the first key's position replaces the leading three zeros.
    std::memcpy(gWholeAxes, axes, sizeof axes);
    std::memcpy(gWholeAxes, frameFloats(first), 12);
    ctx->objectFrame = gWholeAxes;
    return 0;
}

int32_t pathWholeDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    NavContext* ctx = static_cast<NavContext*>(context);
    void* obj = gWholeObject;
    xformInit(&ctx->step);
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(keys));
    if (!moved(ctx->step)) return 0;
    xformCompose(&ctx->total, &ctx->step);
    if (!pathDataOf(obj)) return -1;
    // Moving the positions is enough: tension, continuity and bias are relative to the
    // neighbouring keys and stay as they are.
    if (AnimSegment* s = currentMove(obj))
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
            mxTransformPoint3f(frameFloats(k), frameFloats(k), &ctx->step.sref);
    (void)pathDataUpdate(obj);
    (void)animRestoreBaseTree(obj);
    (void)animEvaluate(obj, animGetActiveTime());
    viewsRedrawObject(obj);
    return 0;
}

int32_t pathWholeDragEnd(void* obj, NavContext* ctx) {
    if (!moved(ctx->total)) return 0;
    viewsRedrawCurrentQuality(1);
    if (AnimPathData* pd = pathDataOf(obj)) {
        // Unlike a point drag, which saves the old key, this entry saves the transform accumulated
        // over the whole drag.
        PathEditUndo u = {};
        u.kind = 16;
        u.whole = ctx->total;
        u.selected = static_cast<uint16_t>(pd->selectedOffset);
        u.spanStart = static_cast<uint16_t>(pd->spanStart);
        u.spanEnd = static_cast<uint16_t>(pd->spanEnd);
        (void)pathEditUndoPush(pd, &u);
    }
    return 0;
}
