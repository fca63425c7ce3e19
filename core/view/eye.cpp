// The eye node: placement, banking, zoom limits, the projection matrices
// and the way back from a window point to a world ray.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/view/view.h"

namespace {
// One class record serves the eyes made here; eyeCreate fills it on its first call, and the flag
// below keeps later calls from filling it again.
NodeClassRecord eyeClass;
bool eyeClassReady = false;
// Shared by all eyes and raised at each projection update, so two updates carry different stamps
// until the counter wraps.
uint32_t projectionCounter = 0;

constexpr float kPi = 3.14159265358979f;

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The temporaries let out be the same array as a or b.
void cross3(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
void normalise3(float* v) {
    const float len = std::sqrt(dot3(v, v));
    // A zero vector is left as it is, which avoids a division by zero; callers then still hold
    // zero, not a unit vector.
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
// The axes array holds four vectors in a row: position at 0, x at 3, up at 6 and the view
// direction z at 9. The three helpers after this one return pointers into it, so writing through
// them changes the eye itself.
float* posOf(EyeNode* e) {
    return e->head.axes;
}
float* xAxis(EyeNode* e) {
    return e->head.axes + 3;
}
float* upAxis(EyeNode* e) {
    return e->head.axes + 6;
}
float* zAxis(EyeNode* e) {
    return e->head.axes + 9;
}

// Code 0 answers with a plain non-null value; the others return pointers into the node. Writing
// through those pointers raises no stale flag, so the cached matrices would not follow by
// themselves.
void* eyeAspect(void* obj, int16_t code) {
    auto* e = static_cast<EyeNode*>(obj);
    switch (code) {
        case 0:
            return reinterpret_cast<void*>(uintptr_t{1});
        case 1:
            return &e->head.name;
        case 2:
            return e->head.axes;
        case 9:
            return &e->units;
        default:
            return nullptr;
    }
}

// Look-at step 4 for a view that is not vertical.
void rebuildLevelAxes(EyeNode* e) {
    float* z = zAxis(e);
    float v[2] = {z[0], z[1]};
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
    }
    if (e->eyeFlags & kEyeUpsideDown) {
        v[0] = -v[0];
        v[1] = -v[1];
    }
    e->horizontal[0] = v[1];
    e->horizontal[1] = -v[0];
    e->horizontal[2] = 0;
    std::memcpy(xAxis(e), e->horizontal, sizeof e->horizontal);
    cross3(xAxis(e), z, upAxis(e));
    if (upAxis(e)[2] < 0)
        e->eyeFlags |= kEyeUpsideDown;
    else
        e->eyeFlags &= ~kEyeUpsideDown;
}

// Takes x from the stored horizontal, because a vertical direction has no heading to derive one
// from. z is snapped to exactly 1 or -1 by its sign, and up is x cross z written out: horizontal
// (-1, 0, 0) looking down gives up (0, -1, 0).
void rebuildVerticalAxes(EyeNode* e) {
    const float* h = e->horizontal;
    std::memcpy(xAxis(e), h, sizeof e->horizontal);
    float* z = zAxis(e);
    const bool up = !std::signbit(z[2]);
    z[0] = 0;
    z[1] = 0;
    z[2] = up ? 1.0f : -1.0f;
    float* u = upAxis(e);
    if (up) {
        u[0] = h[1];
        u[1] = -h[0];
    } else {
        u[0] = -h[1];
        u[1] = h[0];
    }
    u[2] = 0;
}

// The axes become the columns and the position the last column, so the eye-space point (0, 0, 1)
// lands one unit ahead of the eye.
void buildEyeToWorld(EyeNode* e) {
    const float* p = posOf(e);
    const float* x = xAxis(e);
    const float* y = upAxis(e);
    const float* z = zAxis(e);
    for (int r = 0; r < 3; ++r) {
        e->eyeToWorld.m[4 * r + 0] = x[r];
        e->eyeToWorld.m[4 * r + 1] = y[r];
        e->eyeToWorld.m[4 * r + 2] = z[r];
        e->eyeToWorld.m[4 * r + 3] = p[r];
    }
    e->eyeFlags &= ~kEyeToWorldStale;
}

void setRow(Mx34* m, int r, const float* row, const float* pos) {
    m->m[4 * r + 0] = row[0];
    m->m[4 * r + 1] = row[1];
    m->m[4 * r + 2] = row[2];
    // With this last term the eye's own position comes out as 0 in the row.
    m->m[4 * r + 3] = -dot3(row, pos);
}

// Builds the world-to-eye rows for an unbanked eye first and then rolls them. bankSin and bankCos
// must be fresh by then, so eyeUpdateProjection runs refreshBank before calling this.
void buildViewBasis(EyeNode* e) {
    const float* d = zAxis(e);
    float right[3], up[3], fwd[3];
    // Up to this slope the heading part of d is long enough to divide by, and it alone gives right
    // and up. Steeper views take their heading from an up vector instead, since h shrinks to 0 as
    // d nears the vertical.
    if (std::fabs(d[2]) <= 0.8f) {
        const float h = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        const float m = std::sqrt(dot3(d, d));
        right[0] = d[1] / h;
        right[1] = -d[0] / h;
        right[2] = 0;
        up[0] = -d[0] * d[2] / (h * m);
        up[1] = -d[1] * d[2] / (h * m);
        up[2] = h * h / (h * m);
        fwd[0] = d[0] / m;
        fwd[1] = d[1] / m;
        fwd[2] = d[2] / m;
        if (e->eyeFlags & kEyeUpsideDown) {
            for (int i = 0; i < 3; ++i) {
                right[i] = -right[i];
                up[i] = -up[i];
            }
        }
    } else {
        float v[3];
        // The up axis of a banked eye already contains the roll, which is applied further down.
        // Crossing horizontal with d gives the level up vector, so the roll is not counted twice.
        if (e->eyeFlags & kEyeBanked)
            cross3(e->horizontal, d, v);
        else
            std::memcpy(v, upAxis(e), sizeof v);
        const float h = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        const float m = std::sqrt(dot3(v, v));
        const float a = h > 0 ? v[1] / h : 0;
        const float b = h > 0 ? v[0] / h : 0;
        const float s = m > 0 ? v[2] / m : 0;
        const float c = m > 0 ? h / m : 0;
        // Looking straight down with v = (0, -1, 0) gives a = -1, b = 0, s = 0, c = 1: right (-1,
        // 0, 0), up (0, -1, 0), forward (0, 0, -1), the same axes rebuildVerticalAxes writes. The
        // other branch swaps the signs of right and forward for a view that looks up.
        if (d[2] <= 0) {
            right[0] = a, right[1] = -b, right[2] = 0;
            up[0] = b * c, up[1] = a * c, up[2] = s;
            fwd[0] = b * s, fwd[1] = a * s, fwd[2] = -c;
        } else {
            right[0] = -a, right[1] = b, right[2] = 0;
            up[0] = b * c, up[1] = a * c, up[2] = s;
            fwd[0] = -b * s, fwd[1] = -a * s, fwd[2] = c;
        }
    }
    const float* pos = posOf(e);
    setRow(&e->viewBasis, 0, right, pos);
    setRow(&e->viewBasis, 1, up, pos);
    setRow(&e->viewBasis, 2, fwd, pos);
    if (e->eyeFlags & kEyeBanked) {
        const float sn = e->bankSin, cs = e->bankCos;
        // The roll mixes the right and up rows over four columns, the translation included, so the
        // eye position still maps to 0.
        for (int i = 0; i < 4; ++i) {
            const float r0 = e->viewBasis.m[i], r1 = e->viewBasis.m[4 + i];
            e->viewBasis.m[i] = cs * r0 + sn * r1;
            e->viewBasis.m[4 + i] = cs * r1 - sn * r0;
        }
    }
}

// Recomputes the bank sine and cosine; false when the eye is level.
void refreshBank(EyeNode* e) {
    // The roll is measured against horizontal, the x axis a level eye would have. Below 0.003,
    // about 0.17 degrees, the eye counts as level and kEyeBanked is dropped. The function does not
    // set that flag, so code that may have rolled the eye sets both flags and leaves the decision
    // to this test.
    e->bankSin = -dot3(upAxis(e), e->horizontal);
    if (std::fabs(e->bankSin) < 0.003f) {
        e->eyeFlags &= ~(kEyeBankStale | kEyeBanked);
        return;
    }
    // Rounding can push a dot product of unit vectors just past 1, where asin in eyeGetBank has no
    // result.
    e->bankSin = std::fmax(-1.0f, std::fmin(1.0f, e->bankSin));
    e->bankCos = std::fmax(-1.0f, std::fmin(1.0f, dot3(xAxis(e), e->horizontal)));
    e->eyeFlags &= ~kEyeBankStale;
}

// True when at least one component differs by more than the tolerance, so rounding from a rotation
// does not count as a turn.
bool movedBy(const float* a, const float* b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > 5e-6f) return true;
    return false;
}

// up := x cross z and z := up cross x written out for a level x axis.
void levelUp(EyeNode* e) {
    const float* x = xAxis(e);
    const float* z = zAxis(e);
    float* u = upAxis(e);
    u[0] = x[1] * z[2];
    u[1] = -x[0] * z[2];
    u[2] = x[0] * z[1] - x[1] * z[0];
    if (u[2] < 0)
        e->eyeFlags |= kEyeUpsideDown;
    else
        e->eyeFlags &= ~kEyeUpsideDown;
}
void levelZ(EyeNode* e) {
    const float* x = xAxis(e);
    const float* u = upAxis(e);
    float* z = zAxis(e);
    z[0] = -u[2] * x[1];
    z[1] = u[2] * x[0];
    z[2] = u[0] * x[1] - u[1] * x[0];
}

void horizontalFromView(EyeNode* e) {
    const float* z = zAxis(e);
    float v[2] = {z[0], z[1]};
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A direction straight up or down has no heading, so the previous horizontal is kept.
    if (len <= 0) return;
    v[0] /= len;
    v[1] /= len;
    if (e->eyeFlags & kEyeUpsideDown) {
        v[0] = -v[0];
        v[1] = -v[1];
    }
    e->horizontal[0] = v[1];
    e->horizontal[1] = -v[0];
    e->horizontal[2] = 0;
}

// Settles an eye that looks up or down after its axes were turned. x is first pressed into the
// horizontal plane, because levelUp needs x[2] = 0.
void verticalCase(EyeNode* e, bool zChanged, bool hChanged, bool upChanged, bool xChanged) {
    float* x = xAxis(e);
    x[2] = 0;
    normalise3(x);
    levelUp(e);
    if (zChanged) {
        // For a level eye horizontal simply follows x. A banked eye keeps its horizontal and its
        // roll, unless horizontal, up and x turned along with z; then x becomes the new reference.
        if (e->eyeFlags & kEyeBanked) {
            if (hChanged && upChanged && xChanged) {
                e->eyeFlags &= ~kEyeBanked;
                e->eyeFlags |= kEyeBankStale;
                e->horizontal[0] = x[0], e->horizontal[1] = x[1], e->horizontal[2] = 0;
            }
        } else {
            e->horizontal[0] = x[0], e->horizontal[1] = x[1], e->horizontal[2] = 0;
        }
    } else {
        // With z unchanged the turn was about the view direction and may be a roll. If horizontal
        // turned equally, refreshBank finds no angle between them and clears the flag again.
        e->eyeFlags |= kEyeBankStale | kEyeBanked;
    }
}

// Restores right angles between the turned axes. When x moved, z is the trusted direction and up
// and x are rebuilt from it; when x stayed, as in a tilt about it, x is kept and z is rebuilt.
void generalCase(EyeNode* e, bool xChanged, bool hChanged, bool worldUpChanged) {
    float* x = xAxis(e);
    float* u = upAxis(e);
    float* z = zAxis(e);
    if (xChanged) {
        cross3(x, z, u);
        normalise3(u);
        cross3(z, u, x);
        if (hChanged) horizontalFromView(e);
        // A turn about the world's vertical cannot roll the eye, so a new bank is considered only
        // if the step tilts the world's up direction.
        if (worldUpChanged) e->eyeFlags |= kEyeBankStale | kEyeBanked;
        if (u[2] < 0)
            e->eyeFlags |= kEyeUpsideDown;
        else
            e->eyeFlags &= ~kEyeUpsideDown;
        return;
    }
    if (e->eyeFlags & kEyeBanked) {
        cross3(x, z, u);
        normalise3(u);
        cross3(u, x, z);
        horizontalFromView(e);
        e->eyeFlags |= kEyeBankStale | kEyeBanked;
        return;
    }
    // An unbanked eye has a level x, so the short forms apply.
    levelUp(e);
    levelZ(e);
}

// The rotate control of the eye (bit 1 of the navigation tool modes, state
// 314) only means something for a perspective eye.
int32_t eyeUpdateControls(void* obj) {
    const auto* e = static_cast<const EyeNode*>(obj);
    if (e->eyeFlags & kEyeParallel)
        (void)svDisable(kStateObjectModes, 0x2);
    else
        svEnable(kStateObjectModes, 0x2);
    return 0;
}

// The eye moved or turned as an object by a transform step.
int32_t eyeApplyXform(void* obj, TransformRecord* r) {
    auto* e = static_cast<EyeNode*>(obj);
    // A pure translation adds the matrix's last column to the position and leaves axes, horizontal
    // and zoom alone. A step with none of the three kinds changes nothing and raises no flag.
    if (!(r->kind & (kXformRotate | kXformScale))) {
        if (!(r->kind & kXformTranslate)) return 0;
        for (int i = 0; i < 3; ++i) posOf(e)[i] += r->s.m[4 * i + 3];
        e->eyeChanges |= 0x1;
        e->eyeFlags |= kEyeBasisStale | kEyeToWorldStale;
        return 0;
    }
    e->eyeFlags |= kEyeBasisStale | kEyeToWorldStale;
    e->eyeChanges |= 0x1;
    mxTransformPoint3f(posOf(e), posOf(e), &r->s);
    const float worldUp[3] = {0, 0, 1};
    float up[3], h[3], ax[3][3];
    mxRotateVec3f(worldUp, up, &r->s);
    mxRotateVec3f(e->horizontal, h, &r->s);
    for (int i = 0; i < 3; ++i) mxRotateVec3f(e->head.axes + 3 + 3 * i, ax[i], &r->s);
    // The length is taken before the axes are normalised, as it is the scale along the view
    // direction. A uniform scale by 2 leaves the directions unchanged after normalising and gives
    // s = 2, which becomes a change of zoom.
    const float s = std::sqrt(dot3(ax[2], ax[2]));
    normalise3(up);
    normalise3(h);
    for (auto& a : ax) normalise3(a);
    // These comparisons need the old axes and horizontal, so they must come before the copies
    // below.
    const bool worldUpChanged = movedBy(up, worldUp);
    const bool hChanged = movedBy(h, e->horizontal);
    const bool xChanged = movedBy(ax[0], xAxis(e));
    const bool upChanged = movedBy(ax[1], upAxis(e));
    const bool zChanged = movedBy(ax[2], zAxis(e));
    if (!xChanged && !upChanged && !zChanged) {
        (void)eyeScaleZoom(e, s);
        return 0;
    }
    if (std::fabs(s - 1) > 5e-6f) (void)eyeScaleZoom(e, s);
    std::memcpy(xAxis(e), ax[0], sizeof ax[0]);
    std::memcpy(upAxis(e), ax[1], sizeof ax[1]);
    std::memcpy(e->horizontal, h, sizeof h);
    bool vertical = (e->eyeFlags & kEyeVertical) != 0;
    if (zChanged) {
        std::memcpy(zAxis(e), ax[2], sizeof ax[2]);
        const float* z = zAxis(e);
        // When world up moved, the step may have tipped the eye into or out of the vertical, so
        // kEyeVertical is decided anew from z. Components below 0.001 mean within about 0.06
        // degrees of vertical.
        if (worldUpChanged) {
            if (std::fabs(z[0]) >= 0.001f || std::fabs(z[1]) >= 0.001f) {
                e->eyeFlags &= ~kEyeVertical;
                generalCase(e, xChanged, hChanged, worldUpChanged);
            } else {
                e->eyeFlags |= kEyeVertical;
                verticalCase(e, zChanged, hChanged, upChanged, xChanged);
            }
            return 0;
        }
        // World up stayed and the eye was neither banked nor vertical, so no roll can have come in
        // and the axes are rebuilt from z alone. Banked or vertical eyes fall through to the two
        // cases at the end.
        if (!(e->eyeFlags & (kEyeBanked | kEyeVertical))) {
            if (std::fabs(z[0]) < 0.001f && std::fabs(z[1]) < 0.001f) {
                e->eyeFlags |= kEyeVertical;
                e->horizontal[0] = -1, e->horizontal[1] = 0, e->horizontal[2] = 0;
                rebuildVerticalAxes(e);
                return 0;
            }
            rebuildLevelAxes(e);
            return 0;
        }
    }
    if (vertical)
        verticalCase(e, zChanged, hChanged, upChanged, xChanged);
    else
        generalCase(e, xChanged, hChanged, worldUpChanged);
    return 0;
}
}  // namespace

int32_t eyeCreate(EyeNode** out) {
    if (!eyeClassReady) {
        nodeClassInit(&eyeClass, kClassEye);
        eyeClass.base.aspect = eyeAspect;
        eyeClass.applyXform = eyeApplyXform;
        eyeClass.updateControls = eyeUpdateControls;
        eyeClassReady = true;
    }
    return nodeCreate(out, &eyeClass, static_cast<int32_t>(sizeof(EyeNode)));
}

// eyeFlags is assigned before eyeLookAt, which reads and edits it. kEyeParallel is not among the
// flags, so a new eye is a perspective one. The zoom is stored without the limits of eyeSetZoom,
// and the projection stays identity until eyeUpdateProjection runs.
void eyeInit(EyeNode* eye, const float position[3], const float target[3], float zoom) {
    eye->zoom = zoom;
    eye->projection = kMxIdentity;
    eye->viewBasis = kMxIdentity;
    eye->eyeToWorld = kMxIdentity;
    eye->eyeFlags = kEyeBasisStale | kEyeToWorldStale;
    eye->units = 2;
    eyeLookAt(eye, position, target, 1);
}

// A null position or target keeps the present one. Both null with levelBank set levels the eye
// where it stands; both null without it changes neither position nor axes. levelBank 0 carries the
// current roll over to the new direction.
void eyeLookAt(EyeNode* e, const float* position, const float* target, int32_t levelBank) {
    e->eyeChanges |= 0x2;
    e->eyeFlags |= kEyeToWorldStale;
    if (position)
        std::memcpy(posOf(e), position, 3 * sizeof(float));
    else if (!target && !levelBank)
        return;
    // Read before z changes, because the angle is measured from the old up axis and horizontal.
    const float bank = levelBank ? 0.0f : eyeGetBank(e);
    float* z = zAxis(e);
    if (target) {
        for (int i = 0; i < 3; ++i) z[i] = target[i] - posOf(e)[i];
        normalise3(z);
    }
    if (target || !position) {
        if (std::fabs(z[0]) < 0.001f && std::fabs(z[1]) < 0.001f) {
            e->eyeFlags |= kEyeVertical;
            // A vertical view has no heading of its own, so it gets a fixed one.
            e->horizontal[0] = -1;
            e->horizontal[1] = 0;
            e->horizontal[2] = 0;
        } else {
            e->eyeFlags &= ~kEyeVertical;
        }
    }
    e->eyeFlags &= ~kEyeUpsideDown;
    if (e->eyeFlags & kEyeVertical)
        rebuildVerticalAxes(e);
    else
        rebuildLevelAxes(e);
    if (bank != 0) {
        float zx[3];
        cross3(z, xAxis(e), zx);
        float* x = xAxis(e);
        const float c = std::cos(bank), s = std::sin(bank);
        // Rolls x about z by the bank. horizontal stays level, so refreshBank can later measure
        // the same sine from the up axis that eyeUpdateOrientation rebuilds out of the new x.
        for (int i = 0; i < 3; ++i) x[i] = x[i] * c - zx[i] * s;
        normalise3(x);
        e->eyeFlags |= kEyeBanked;
        eyeUpdateOrientation(e);
    } else {
        e->eyeFlags &= ~kEyeBanked;
    }
    e->eyeFlags |= kEyeBasisStale | kEyeBankStale | kEyeToWorldStale;
}

// Refreshes the stored sine first if needed, which may also clear kEyeBanked. An eye that is not
// banked gives 0, or kPi when its up axis points below the horizon.
float eyeGetBank(EyeNode* e) {
    if (e->eyeFlags & kEyeBankStale) refreshBank(e);
    const bool under = upAxis(e)[2] < 0;
    if (!(e->eyeFlags & kEyeBanked)) return under ? kPi : 0.0f;
    const float a = std::asin(e->bankSin);
    if (under) return a >= 0 ? a - kPi : a + kPi;
    return a;
}

float eyeSetZoom(EyeNode* e, float zoom) {
    float z = zoom;
    if (e->eyeFlags & kEyeParallel) {
        // Written as a negated test so that a zoom that is not a number also ends at the lower
        // limit.
        if (!(z >= 1e-5f)) z = 1e-5f;
        if (z > 1e5f) z = 1e5f;
    } else {
        if (!(z >= 0.25f)) z = 0.25f;
        if (z > 4.0f) z = 4.0f;
    }
    // An unchanged value raises no flags. Since the comparison follows the limits, asking a
    // perspective eye at 4 for 10 changes nothing and returns 4.
    if (z != e->zoom) {
        e->zoom = z;
        e->eyeFlags |= kEyeZoomChanged | kEyeToWorldStale;
        e->eyeChanges |= 0x8;
    }
    return e->zoom;
}

float eyeScaleZoom(EyeNode* e, float factor) {
    return eyeSetZoom(e, e->zoom * factor);
}

// Expects x and z to be set already; up and the upside-down flag follow from them.
void eyeUpdateOrientation(EyeNode* e) {
    cross3(xAxis(e), zAxis(e), upAxis(e));
    normalise3(upAxis(e));
    if (upAxis(e)[2] < 0)
        e->eyeFlags |= kEyeUpsideDown;
    else
        e->eyeFlags &= ~kEyeUpsideDown;
}

void eyeSaveState(const EyeNode* e, SavedEyeState* out) {
    // The stale and banked flags are left out, because eyeRestoreState sets them itself.
    out->eyeFlags = e->eyeFlags & (kEyeParallel | kEyeVertical | kEyeUpsideDown);
    out->units = static_cast<int16_t>(e->units);
    out->zoom = e->zoom;
    out->orthoDepth = e->orthoDepth;
    std::memcpy(out->axes, e->head.axes, sizeof out->axes);
    std::memcpy(out->horizontal, e->horizontal, sizeof out->horizontal);
}

void eyeRestoreState(EyeNode* e, const SavedEyeState* in) {
    // kEyeBanked is set whether or not the saved eye was rolled; the next refreshBank measures the
    // restored axes and drops it if they are level. The matrices below are placeholders until the
    // stale flags get them rebuilt.
    e->eyeFlags = in->eyeFlags | kEyeBasisStale | kEyeBankStale | kEyeBanked | kEyeToWorldStale;
    e->units = static_cast<uint16_t>(in->units);
    e->zoom = in->zoom;
    e->orthoDepth = in->orthoDepth;
    std::memcpy(e->head.axes, in->axes, sizeof in->axes);
    std::memcpy(e->horizontal, in->horizontal, sizeof in->horizontal);
    e->projection = kMxIdentity;
    e->viewBasis = kMxIdentity;
    e->eyeToWorld = kMxIdentity;
}

// Brings the view basis up to date if needed and scales it for the driver. The stamp rises on each
// call, even when nothing in the eye changed.
void eyeUpdateProjection(DriverInstance* drv, EyeNode* e) {
    if (e->eyeFlags & (kEyeBasisStale | kEyeBankStale)) {
        if (e->eyeFlags & kEyeBankStale) refreshBank(e);
        buildViewBasis(e);
    }
    e->projectionStamp = ++projectionCounter;
    // A perspective eye at zoom 1 on a driver with aspect 1.5 gets scaleX = 2.5 and scaleY = 3.75;
    // a parallel one gets 0.5 and 0.75. The mirror bits then turn the signs.
    const float k = (e->eyeFlags & kEyeParallel) ? 0.5f * e->zoom : 2.5f * e->zoom;
    e->scaleX = k;
    e->scaleY = k * drv->aspect;
    if (drv->mirror & 2) e->scaleX = -e->scaleX;
    if (drv->mirror & 1) e->scaleY = -e->scaleY;
    e->projection = e->viewBasis;
    // The third row is left unscaled, so depth stays in the eye's own units.
    for (int i = 0; i < 4; ++i) {
        e->projection.m[i] *= e->scaleX;
        e->projection.m[4 + i] *= e->scaleY;
    }
    // kEyeToWorldStale stays set on purpose of order: eyeScreenToEye rebuilds that matrix itself
    // when it needs it.
    e->eyeFlags &= ~(kEyeBasisStale | kEyeZoomChanged);
}

// Undoes the projection for one window point and writes a ray, origin in out[0..2] and direction
// in out[3..5]. It divides by scaleX and scaleY, so eyeUpdateProjection must have run for this eye
// and driver first.
void eyeScreenToEye(EyeNode* e, DriverInstance* drv, const int32_t screen[2], float out[6]) {
    if (e->eyeFlags & kEyeToWorldStale) buildEyeToWorld(e);
    // With halfWidth = 320 and scaleX = 2.5, pixel 480 gives 480 / 320 - 1 = 0.5, then 0.2.
    const float ex = (static_cast<float>(screen[0]) / drv->halfWidth - 1.0f) / e->scaleX;
    const float ey = (static_cast<float>(screen[1]) / drv->halfHeight - 1.0f) / e->scaleY;
    const Mx34& m = e->eyeToWorld;
    if (!(e->eyeFlags & kEyeParallel)) {
        std::memcpy(out, posOf(e), 3 * sizeof(float));
        // Perspective rays start at the eye and differ in direction, which is not normalised: its
        // part along z is one unit.
        for (int r = 0; r < 3; ++r)
            out[3 + r] = m.m[4 * r] * ex + m.m[4 * r + 1] * ey + m.m[4 * r + 2];
    } else {
        // Parallel rays share the view direction, so here the origin moves across the plane
        // through the eye.
        for (int r = 0; r < 3; ++r) out[r] = m.m[4 * r] * ex + m.m[4 * r + 1] * ey + m.m[4 * r + 3];
        std::memcpy(out + 3, zAxis(e), 3 * sizeof(float));
    }
}
