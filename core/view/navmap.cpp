// The drag mapping: how a drag's context is filled from the navigation
// states and how one mouse delta becomes a transform step. Holds: the axis
// matrix's row i is frame axis i in eye coordinates (x right, y up, z the
// view direction); amounts are taken along the rows, so a drag across the
// screen moves along (or, for rotations, turns about) the frame axis whose
// projection it follows; navApplyDrag only builds ctx->step, the caller
// applies it.
#include <cmath>
#include <cstring>

#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/formats/normalise.h"
#include "core/model/selection.h"
#include "core/scene/nodes/group.h"
#include "core/sim/skeleton.h"
#include "core/view/nav.h"

const float kNavWorldFrame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

namespace {
constexpr float kWorldOrigin[3] = {0, 0, 0};
constexpr float kWorldUp[3] = {0, 0, 1};

constexpr uint16_t kAxisX = 1, kAxisY = 2, kAxisZ = 4;
constexpr uint16_t kLeft = 2, kRight = 1;
constexpr uint16_t kSettingsSnap = 0x2, kSettingsDistanceSpeed = 0x10, kSettingsTablet = 0x20,
                   kSettingsOrthoScreen = 0x1000, kSettingsReversePitch = 0x4000;

// These three tests sort the mode bits by kind. Mode 2, turning the eye, is in none of them
// because objectTool gives it its own axes and speed; mode 4, the eye's zoom, counts as a scale
// but is applied through zoomEye.
bool isMove(uint16_t m) {
    return m == 1 || m == 8 || m == 64 || m == 512 || m == 8192;
}
bool isRotate(uint16_t m) {
    return m == 16 || m == 128 || m == 16384;
}
bool isScale(uint16_t m) {
    return m == 4 || m == 32 || m == 256;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The eye's axes block holds four triples: position, x, up and view direction. Code below relies
// on the last three being adjacent when it passes eyeX(c) as a complete 9-float frame.
const float* eyePos(const NavContext* c) {
    return c->eye->head.axes;
}
const float* eyeX(const NavContext* c) {
    return c->eye->head.axes + 3;
}
const float* eyeUp(const NavContext* c) {
    return c->eye->head.axes + 6;
}
const float* eyeZ(const NavContext* c) {
    return c->eye->head.axes + 9;
}
bool parallel(const NavContext* c) {
    return (c->eye->eyeFlags & kEyeParallel) != 0;
}

// The mode value of the navigation states.
uint16_t modeFromStates() {
    // Eye modes win over object modes, and those over blob modes. The eye state has one group of
    // four bits per view, so each mask picks the same mode out of any group: 0x20 & 0x2222 is set
    // and gives 2. A non-zero eye state that matches no mask gives 0 and does not fall through to
    // the other states.
    if (uint16_t v = svGet(kStateEyeModes)) {
        if (v & 0x1111) return 1;
        if (v & 0x2222) return 2;
        if (v & 0x4444) return 4;
        return 0;
    }
    if (uint16_t v = svGet(kStateObjectModes)) return v == 0x8000 ? 32 : v;
    const uint16_t v = svGet(kStateBlobModes);
    // The blob bits are folded into the object mode values 8 (move), 16 (rotate) and 32 (scale),
    // so the later code needs no separate blob cases.
    if (v & (1 | 8 | 64 | 128)) return 8;
    if (v & (2 | 16 | 256 | 512 | 1024)) return 16;
    if (v & (4 | 32)) return 32;
    return 0;
}

// Clearing the remainders keeps a new drag from inheriting the unfinished step of the last one.
// Without a current record the step values become 0, which navSnapStep treats as no snapping.
void takeModeSteps(NavContext* c) {
    std::memset(c->stepRemainders, 0, sizeof c->stepRemainders);
    if (const float* steps = navCurrentRecord())
        std::memcpy(c->stepValues, steps, sizeof c->stepValues);
    else
        std::memset(c->stepValues, 0, sizeof c->stepValues);
    const uint16_t* lock = navCurrentLockWord();
    c->snapAxes = lock ? *lock : 0;
}

// Sets what the setup functions have in common; mode, axes, coordinate system and steps are left
// to them. A null view leaves driver and eye null, and navApplyDrag then builds no step.
void baseFill(NavContext* c, View* view) {
    c->view = view;
    c->driver = view ? view->driver : nullptr;
    c->eye = view ? view->eye : nullptr;
    c->worldTool = svGet(kStateNavTools);
    c->reserved = 0;
    c->objectFrame = nullptr;
    c->pivot = nullptr;
    c->frameAxes = kNavWorldFrame;
}

// The distance-scaled speed of state 0 bit 0x10.
float speedOf(const NavContext* c) {
    // The speed state is a percentage, 100 giving 1.0. With distance speed on, a perspective eye
    // 30 units from the object gets twice that (30 / 15), and a parallel eye divides by its zoom
    // instead.
    float s = static_cast<float>(svGet(kStateNavSpeed)) * 0.01f;
    if (!(svGet(kStateSettings) & kSettingsDistanceSpeed)) return s;
    if (parallel(c)) return s / c->eye->zoom;
    if (c->objectFrame) s *= mxDistanceToPoint3f(c->objectFrame, eyePos(c)) / 15.0f;
    return s;
}

// Returns v unchanged under distance speed, where speedOf makes its own adjustment. Otherwise a
// zoom of 4 halves the value with root and quarters it without.
float byZoom(float v, const NavContext* c, bool root) {
    if (svGet(kStateSettings) & kSettingsDistanceSpeed) return v;
    return root ? v / std::sqrt(c->eye->zoom) : v / c->eye->zoom;
}

// f = 1 / (1 - a) for a <= 0, else 1 + a.
float scaleFactor(float a) {
    // Equal drags in opposite directions cancel: 1 gives 2 and -1 gives 0.5. The factor stays
    // positive for any amount.
    return a <= 0 ? 1.0f / (1.0f - a) : 1.0f + a;
}

// d_z for a perspective eye from the third row, negated when that row
// points away from the viewer.
float rowDepth(const NavContext* c, float v) {
    const float z = c->axisMatrix[2][0] * v;
    return c->axisMatrix[2][2] > 0 ? -z : z;
}

// Multiplies a translation by the reference distance when it is long.
void distanceFactor(float* a, float r) {
    // The factor is 1 at r = 2, so the speed does not jump where it sets in. An amount of length
    // 0.1 at distance 10 becomes 0.5; shorter than 0.05 it is left alone for fine positioning.
    if (mxMagnitude3f(a) >= 0.05f && r > 2.0f)
        for (int i = 0; i < 3; ++i) a[i] *= r * 0.5f;
}

// The (horizontal, world up, view direction) rotation axes.
void lookAxes(const NavContext* c, float out[9]) {
    std::memcpy(out, c->eye->horizontal, 3 * sizeof(float));
    std::memcpy(out + 3, kWorldUp, 3 * sizeof(float));
    std::memcpy(out + 6, eyeZ(c), 3 * sizeof(float));
}

// Both turns are about the eye's own position, so the eye looks around without moving. Zero angles
// add nothing to the step.
void rotateEye(NavContext* c, const float* axes, float ax, float ay) {
    if (ax != 0) xformRotate(&c->step, eyePos(c), axes, ax);
    if (ay != 0) xformRotate(&c->step, eyePos(c), axes + 3, ay);
}

// Zooming is expressed as a scale about the eye along one axis of its frame, bit 4, the view
// direction.
void zoomEye(NavContext* c, float f) {
    xformScale(&c->step, eyePos(c), eyeX(c), 4, f);
}

// Centre of the current object's box in world coordinates and the walk
// radius.
float referenceDistance(const NavContext* c) {
    // Distance from the eye to the middle of the current object's box, found from two opposite
    // corners. Without an object or a box the distance to the world origin is used.
    void* cur = selGetCurrobj();
    float corners[24];
    if (cur && nodeGetWorldBoxCorners(cur, corners) >= 0) {
        float mid[3];
        mxMidpoint3f(corners, corners + 18, mid);
        return mxDistanceToPoint3f(mid, eyePos(c));
    }
    return mxMagnitude3f(eyePos(c));
}

// The centre falls back in order: the middle of the box, the object's own origin, the world
// origin. The last two keep the radius of 5; with a box it is 1.25 times the diagonal, so a
// diagonal of 4 also gives 5.
void targetOf(float centre[3], float* radius) {
    void* cur = selGetCurrobj();
    std::memcpy(centre, kWorldOrigin, sizeof kWorldOrigin);
    *radius = 5.0f;
    if (!cur) return;
    float corners[24];
    if (nodeGetWorldBoxCorners(cur, corners) >= 0) {
        mxMidpoint3f(corners, corners + 18, centre);
        *radius = 2.5f * mxDistanceToPoint3f(corners, corners + 18) * 0.5f;
        return;
    }
    if (const float* axes = static_cast<const float*>(nodeGetAspect(cur, kAspectAxes)))
        std::memcpy(centre, axes, 3 * sizeof(float));
}

// Scales the drag for the mode, projects it on the rows of the axis matrix to get one amount per
// axis, snaps the amounts and then adds them to the step. X, Y and Z are the axes left after the
// buttons were taken into account, which can be fewer than c->axes.
void objectTool(NavContext* c, float d[3], uint16_t X, uint16_t Y, uint16_t Z, bool both, float s) {
    const uint16_t mode = c->mode;
    float a[3] = {0, 0, 0};
    float rotAxes[9];
    bool angular = false, uniform = false;
    if (isRotate(mode)) {
        d[0] *= 1.75f * s;
        d[1] *= 1.75f * s;
        // With X and Y both free the object turns about the eye's axes, so it follows the drag on
        // the screen; otherwise about the axes of the chosen frame. The copy is kept because the
        // rotation calls below need the axes themselves, while navRotationAxes stores only drag
        // directions.
        if (X && Y) {
            std::memcpy(rotAxes, eyeX(c), 9 * sizeof(float));
        } else {
            std::memcpy(rotAxes, c->frameAxes, 9 * sizeof(float));
        }
        navRotationAxes(c, rotAxes);
        angular = true;
    } else if (isMove(mode)) {
        // speedOf already accounts for distance or zoom when distance speed is on, so the zoom is
        // divided out here just in the other case.
        const float f =
            1.5f * ((svGet(kStateSettings) & kSettingsDistanceSpeed) ? s : s / c->eye->zoom);
        d[0] *= f;
        d[1] *= f;
    } else if (mode == 2) {
        float f = 0.5f * s;
        // In screen coordinates the eye turns about itself instead of circling a pivot, and the
        // drag works in the opposite sense.
        if (c->coordSystem == 4) f = -0.5f * byZoom(s, c, true);
        d[0] *= f;
        d[1] *= f;
        lookAxes(c, rotAxes);
        navRotationAxes(c, rotAxes);
        angular = true;
    } else if (isScale(mode)) {
        d[0] *= 0.75f * s;
        d[1] *= 0.75f * s;
        // Both buttons scale evenly: each free axis gets the sum of the two drag parts, so (0.1,
        // 0.05) gives 0.15 on each, whatever direction the axis has on the screen.
        if (both) {
            uniform = true;
            if (X) a[0] = d[0] + d[1];
            if (Y) a[1] = d[0] + d[1];
            if (Z) a[2] = d[0] + d[1];
        }
    } else {
        return;
    }
    if (!uniform) {
        const float(*m)[3] = c->axisMatrix;
        if (X || Y) {
            // X and Y share one depth and Z has another, so d[2] is set again before Z is taken.
            // For a parallel eye it stays 0 and the screen part alone counts.
            if (!parallel(c)) {
                d[2] = m[2][0] * d[0] + m[2][1] * d[1];
                if (m[2][2] > 0) d[2] = -d[2];
            }
            if (X) a[0] = dot3(m[0], d);
            if (Y) a[1] = dot3(m[1], d);
        }
        if (Z) {
            if (!parallel(c)) d[2] = c->depthX * d[0] + c->depthY * d[1];
            a[2] = dot3(m[2], d);
        }
    }
    // When snapping holds back all three amounts the step stays empty; navSnapStep has kept them
    // in the remainders for a later call.
    if (navSnapStep(c, a, angular ? 1 : 0) == 0) return;
    if (isMove(mode)) {
        xformTranslate(&c->step, a, c->frameAxes);
    } else if (angular) {
        for (int i = 0; i < 3; ++i)
            if (a[i] != 0) xformRotate(&c->step, c->pivot, rotAxes + 3 * i, a[i]);
        // Turning about a point other than the eye also moves the eye, so the step is marked as a
        // translation too. The pointer comparison works because navSetupContext stores eyePos(c)
        // itself as the pivot.
        if (mode == 2 && c->pivot != eyePos(c) && (c->step.kind & kXformRotate))
            c->step.kind |= kXformTranslate;
    } else if (mode == 4) {
        // Zoom takes a single amount: that of Y, or of Z when Y is not free.
        float ay = a[1];
        if (!Y && Z) ay = a[2];
        zoomEye(c, scaleFactor(ay));
    } else {
        const float* centre = c->objectFrame ? c->objectFrame : c->pivot;
        for (int i = 0; i < 3; ++i) {
            const uint16_t bit = static_cast<uint16_t>(1 << i);
            if (!(c->axes & bit) && a[i] == 0) continue;
            float ai = a[i];
            // For an axis that points left or down on the screen the projection is negative for a
            // drag to the right or up. Flipping it makes such a drag enlarge: a row of (-1, 0, 0)
            // and a drag of 0.1 give -0.1, flipped to 0.1 and a factor of 1.1.
            if (!both && c->axisMatrix[i][0] + c->axisMatrix[i][1] < 0) ai = -ai;
            if (ai == 0) continue;
            xformScale(&c->step, centre, c->frameAxes, static_cast<int16_t>(bit), scaleFactor(ai));
        }
    }
}

// The free axes choose the motion. With all three a vertical drag tilts the view; without Z a
// horizontal drag turns the eye and a vertical one walks over the ground; otherwise a vertical
// drag rises or sinks and a horizontal one steps sideways.
void walkOrFly(NavContext* c, float d[3], uint16_t X, uint16_t Y, uint16_t Z, float s) {
    const float r = referenceDistance(c);
    float look[9];
    const float(*m)[3] = c->axisMatrix;
    if (X && Y && Z) {
        d[0] = 0;
        if (!(svGet(kStateSettings) & kSettingsReversePitch)) d[1] = -d[1];
        d[1] = byZoom(d[1], c, true) * s * -0.35f;
        lookAxes(c, look);
        navRotationAxes(c, look);
        if (parallel(c)) return;
        d[2] = rowDepth(c, d[1]);
        const float ax = dot3(m[0], d), ay = dot3(m[1], d);
        rotateEye(c, look, ax, ay);
        return;
    }
    // Halving the weaker direction lets a slightly slanted drag act mostly as a straight one:
    // (0.2, 0.04) becomes (0.2, 0.02).
    if (std::fabs(d[0]) < std::fabs(d[1]))
        d[0] *= 0.5f;
    else
        d[1] *= 0.5f;
    float h = d[0], v = d[1];
    if (!Z) {
        h = byZoom(h, c, true) * s * -0.35f;
        lookAxes(c, look);
        navRotationAxes(c, look);
        if (!parallel(c)) {
            float dd[3] = {h, 0, rowDepth(c, h)};
            rotateEye(c, look, dot3(m[0], dd), dot3(m[1], dd));
        }
        const float* up = eyeUp(c);
        const float* z = eyeZ(c);
        // When an upright eye looks above the horizon, the ground axes project on the screen's
        // vertical with the opposite sign. Reversing the speed keeps an upward drag going the same
        // way; a perspective eye that is upside down gets the matching test.
        if ((up[2] > 0 && z[2] > 0) || (!parallel(c) && up[2] <= 0 && z[2] <= 0)) s = -s;
        v = parallel(c) ? v * s * 0.75f : byZoom(v, c, false) * s * 1.5f;
        // The matrix still holds the turning directions from above and must be rebuilt for the
        // world axes before the walk is projected; m points into the context and sees the new
        // rows.
        navSetAxes(c, kNavWorldFrame);
        float dd[3] = {0, v, 0};
        if (!parallel(c)) {
            dd[2] = c->axisMatrix[2][1] * v;
            if (m[2][2] > 0) dd[2] = -dd[2];
        }
        // The third amount is 0, so walking keeps the eye's height.
        float a[3] = {dot3(m[0], dd), dot3(m[1], dd), 0};
        distanceFactor(a, r);
        if (!parallel(c)) {
            xformTranslate(&c->step, a, kNavWorldFrame);
        } else {
            // Moving a parallel eye along its view would not change the picture's size, so the
            // larger amount becomes a zoom: 0.25 gives 0.75 and -0.25 gives 1.333, which cancel.
            const float q = std::fabs(a[1]) > std::fabs(a[0]) ? a[1] : a[0];
            zoomEye(c, q <= 0 ? 1.0f / (1.0f + q) : 1.0f - q);
        }
        return;
    }
    v = byZoom(v, c, false) * s * 1.5f;
    navSetAxes(c, kNavWorldFrame);
    if (!parallel(c)) {
        float dd[3] = {0, v, c->depthY * v};
        float a[3] = {0, 0, dot3(m[2], dd)};
        distanceFactor(a, r);
        xformTranslate(&c->step, a, kNavWorldFrame);
    }
    h = byZoom(h, c, false) * s * 1.5f;
    navSetAxes(c, eyeX(c));
    float a[3] = {h, 0, 0};
    distanceFactor(a, r);
    xformTranslate(&c->step, a, eyeX(c));
}

void moveTo(NavContext* c, float d[3], float s) {
    float centre[3], R;
    targetOf(centre, &R);
    const float u = byZoom(d[1], c, false) * s * 1.5f;
    float v[3];
    mxSubVecInto3f(centre, eyePos(c), v);
    const float D = mxMagnitude3f(v);
    // Half the distance as radius means the stop test below cannot hold for a parallel eye away
    // from the centre.
    if (parallel(c)) R = D / 2;
    float a[3] = {v[0], v[1], v[2]}, b[3] = {eyeZ(c)[0], eyeZ(c)[1], eyeZ(c)[2]}, axis[3];
    const float angle = D > 0 ? mxAngleBtwVecs3f(a, b, axis) : 0.0f;
    // Inside the radius the approach stops, but a downward drag can still back away.
    if (D <= R && d[1] >= 0) return;
    // At the centre itself there is no direction to go, and the turn below divides by D.
    if (D <= 0) return;
    float move[3] = {a[0] * D * u, a[1] * D * u, a[2] * D * u};
    if (!parallel(c)) {
        // While approaching, the eye also turns towards the target by a share of the remaining
        // angle. Below 0.05 it is left alone, and a zero axis cannot be normalised.
        if (angle >= 0.05f && d[1] >= 0 && mxMagnitude3f(axis) > 0) {
            mxNormalize3f(axis);
            xformRotate(&c->step, eyePos(c), axis, -(u / D) * angle);
        }
        xformTranslate(&c->step, move, nullptr);
        return;
    }
    if (d[1] <= 0) return;
    xformTranslate(&c->step, move, nullptr);
    navSetAxes(c, kNavWorldFrame);
    const float(*m)[3] = c->axisMatrix;
    float dd[3] = {0, d[1], m[2][1] * d[1]};
    if (m[2][2] > 0) dd[2] = -dd[2];
    const float qx = dot3(m[0], dd), qy = dot3(m[1], dd);
    const float q = std::fabs(qy) > std::fabs(qx) ? qy : qx;
    const float f = q <= 0 ? 1.0f / (1.0f + q) : 1.0f - q;
    const float z = c->eye->zoom * f;
    // The zoom step is dropped when it would take the zoom outside 0.01 to 1.5; the translation
    // already in the step remains.
    if (z > 0.01f && z < 1.5f) zoomEye(c, f);
}

// Turns the eye about the target's centre, which keeps their distance. Vertical drags turn about
// the horizontal, horizontal ones about world up.
void encircle(NavContext* c, float d[3], uint16_t X, uint16_t Y, uint16_t Z, float s) {
    if (parallel(c)) return;
    float centre[3], R;
    targetOf(centre, &R);
    d[0] = byZoom(d[0], c, true) * 0.35f * s;
    d[1] = byZoom(d[1], c, true) * 0.35f * s;
    float look[9];
    lookAxes(c, look);
    navRotationAxes(c, look);
    const float(*m)[3] = c->axisMatrix;
    // Each step leaves its vector for the next: Z takes the one that X and
    // Y left, with its own depth.
    float v[3] = {d[0], d[1], 0};
    if (X) {
        v[0] = 0, v[1] = d[1], v[2] = rowDepth(c, d[1]);
        const float ang = dot3(m[0], v);
        if (ang != 0) xformRotate(&c->step, centre, look, ang);
    }
    if (Y) {
        v[0] = d[0], v[1] = 0, v[2] = rowDepth(c, d[0]);
        const float ang = dot3(m[1], v);
        if (ang != 0) xformRotate(&c->step, centre, look + 3, ang);
    }
    if (Z) {
        v[2] = c->depthX * d[0];
        const float ang = dot3(m[2], v);
        if (ang != 0) xformRotate(&c->step, centre, look + 6, ang);
    }
}
}  // namespace

void navSetAxes(NavContext* c, const float frame[9]) {
    const float* ex = eyeX(c);
    const float* ey = eyeUp(c);
    const float* ez = eyeZ(c);
    for (int i = 0; i < 3; ++i) {
        const float* f = frame + 3 * i;
        // The test is on the address: the eye's own axes give an exact identity, free of rounding,
        // while a copy of them goes through the dot products.
        if (frame == ex) {
            for (int j = 0; j < 3; ++j) c->axisMatrix[i][j] = i == j ? 1.0f : 0.0f;
        } else {
            c->axisMatrix[i][0] = dot3(ex, f);
            c->axisMatrix[i][1] = dot3(ey, f);
            c->axisMatrix[i][2] = dot3(ez, f);
        }
    }
    const float cz = c->axisMatrix[2][2];
    if (std::fabs(cz) < 0.999f) {
        // k is the cotangent of the angle between the third axis and the view: cz = 0.6 gives 0.6
        // / 0.8 = 0.75. It grows without bound as the axis nears the view direction, so a fixed
        // depth replaces it from 0.999 on.
        const float k = cz / std::sqrt(1.0f - cz * cz);
        c->depthX = c->axisMatrix[2][0] * k;
        c->depthY = c->axisMatrix[2][1] * k;
    } else {
        c->depthX = c->depthY = 0.707f;
    }
}

void navRotationAxes(NavContext* c, const float* axes) {
    float n[9];
    const float* ez = eyeZ(c);
    for (int i = 0; i < 3; ++i) {
        float* ni = n + 3 * i;
        // The cross product with the view direction lies across the axis on the screen, so a
        // sideways drag turns about an upright axis. An axis along the view has no such direction
        // and gets the diagonal of the eye's x and up, which answers to both drag directions.
        mxXProdVec3f(axes + 3 * i, ez, ni);
        if (mxMagnitude3f(ni) < 0.001f) mxAddVecInto3f(eyeX(c), eyeUp(c), ni);
        mxNormalize3f(ni);
    }
    navSetAxes(c, n);
}

void navSetupContext(NavContext* c, View* view, void* node) {
    baseFill(c, view);
    c->mode = modeFromStates();
    c->coordSystem = svGet(kStateCoords);
    if (c->eye && parallel(c) && (svGet(kStateSettings) & kSettingsOrthoScreen)) c->coordSystem = 4;
    c->axes = svGet(kStateAxes);
    c->objectFrame = node ? static_cast<float*>(nodeGetAspect(node, kAspectAxes)) : nullptr;
    takeModeSteps(c);
    // Without an eye there is nothing to project on; the context keeps the world frame and
    // navApplyDrag will refuse it.
    if (!c->eye) return;
    const float* frame = kNavWorldFrame;
    // Object coordinates need an object frame. Without one, or with an unknown value, the system
    // is rewritten to 2, so the pivot choice below can rely on objectFrame when it sees 1.
    if (c->coordSystem == 1 && c->objectFrame)
        frame = c->objectFrame + 3;
    else if (c->coordSystem == 4)
        frame = eyeX(c);
    else
        c->coordSystem = 2;
    c->frameAxes = frame;
    c->pivot = c->objectFrame ? c->objectFrame : kWorldOrigin;
    if (c->mode == 2) {
        if (c->coordSystem == 1)
            c->pivot = c->objectFrame;
        else if (c->coordSystem == 2)
            c->pivot = nullptr;
        else
            c->pivot = eyePos(c);
    } else if (c->mode == 4) {
        c->frameAxes = eyeX(c);
    }
    // Rotations are left out because objectTool builds their matrix itself on each drag step.
    if (!isRotate(c->mode)) navSetAxes(c, c->frameAxes);
}

void navSetupToolContext(NavContext* c, View* view, void* node) {
    baseFill(c, view);
    const uint16_t m314 = svGet(kStateObjectModes);
    // The blob value is taken as it stands, not folded as in modeFromStates, and eye modes are
    // ignored.
    c->mode = m314 ? m314 : svGet(kStateBlobModes);
    c->coordSystem = 1;
    c->axes = svGet(kStateAxes);
    takeModeSteps(c);
    c->objectFrame = node ? static_cast<float*>(nodeGetAspect(node, kAspectAxes)) : nullptr;
    c->pivot = c->objectFrame ? c->objectFrame : kWorldOrigin;
    c->frameAxes = c->objectFrame ? c->objectFrame + 3 : kNavWorldFrame;
    if (c->eye) navSetAxes(c, c->frameAxes);
}

void navSetupVertexContext(NavContext* c, View* view, void* node) {
    navSetupToolContext(c, view, node);
    // These overrides must come after the tool setup, which fills the same fields from the states.
    // Mode 64 is a move, and axes 3 means X and Y.
    c->mode = 64;
    c->coordSystem = 1;
    c->axes = 3;
}

void navSetupJointContext(NavContext* c, View* view, void* joint, uint8_t flags) {
    baseFill(c, view);
    Joint* j = ikAsJoint(joint);
    if (!j) return;
    const int32_t kind = j->editMode;
    c->mode = (kind == 3 || kind == 4) && (flags & 2) ? 8 : 16;
    c->coordSystem = 1;
    if (c->eye && parallel(c) && (svGet(kStateSettings) & kSettingsOrthoScreen)) c->coordSystem = 4;
    c->axes = svGet(kStateAxes);
    takeModeSteps(c);
    c->objectFrame = j->head.axes;
    // One frame for every joint drag: the x and z2 axes of the joint when
    // the second connector or the x axis turns, else the joint's own axes.
    static float frame[9];
    const bool secondSide = kind == 4 || kind == 6;
    if (secondSide) {
        std::memcpy(frame, j->x, sizeof j->x);
        std::memcpy(frame + 6, j->z2, sizeof j->z2);
        mxXProdVec3f(frame + 6, frame, frame + 3);
        mxNormalize3f(frame + 3);
    } else {
        std::memcpy(frame, j->head.axes + 3, sizeof frame);
    }
    if (c->coordSystem == 4 && c->eye) {
        std::memcpy(frame, eyeX(c), 12);
        std::memcpy(frame + 3, eyeUp(c), 12);
    }
    // The context keeps a pointer, so the frame is static to outlive this call. Setting up another
    // joint drag overwrites it, and one such context can be in use at a time.
    c->frameAxes = frame;
    c->pivot = secondSide ? j->centre : j->center1;
    if (c->eye) navSetAxes(c, frame);
}

void navSetupWorldContext(NavContext* c, View* view) {
    baseFill(c, view);
    // A turn about the world's vertical through the origin: mode 128 rotates and axes 4 is Z. The
    // left button alone removes Z and so leaves nothing to turn about.
    c->mode = 128;
    c->coordSystem = 2;
    c->axes = 4;
    takeModeSteps(c);
    c->pivot = kWorldOrigin;
    c->frameAxes = kNavWorldFrame;
    if (c->eye) navSetAxes(c, kNavWorldFrame);
}

uint32_t navApplyDrag(NavContext* c, int32_t dx, int32_t dy, uint16_t buttons) {
    // Cleared before the early return, so a refused drag does not leave the previous step to be
    // applied again.
    c->step.kind &= static_cast<uint16_t>(~kXformMoves);
    if (!c->axes || !c->eye || !c->driver) return 0;
    uint16_t X = c->axes & kAxisX, Y = c->axes & kAxisY, Z = c->axes & kAxisZ;
    bool both = false;
    const uint16_t b = buttons & (kLeft | kRight);
    // Left alone drags X and Y, right alone drags Z; both, or neither, keep the chosen axes.
    if (b == (kLeft | kRight)) {
        both = true;
    } else if (b == kLeft) {
        Z = 0;
    } else if (b == kRight) {
        X = Y = 0;
    }
    // With the tablet setting these scale modes act as if both buttons were down, and Z is read
    // again because the left button has just removed it.
    if ((c->mode == 32 || c->mode == 256) && (svGet(kStateSettings) & kSettingsTablet)) {
        both = true;
        Z = svGet(kStateAxes) & kAxisZ;
    }
    float d[3] = {0, 0, 0};
    if (isMove(c->mode)) {
        drvScreenDeltaToPlane(c->driver, dx, dy, d);
        d[2] = 0;
    } else {
        // Both directions are divided by the width, so equal pixel distances count the same: 50
        // pixels of 1000 give 0.05. dy is negated because screen rows run downwards, and a width
        // of 0 is replaced by 1.
        const float w = static_cast<float>(ScreenSize.width > 0 ? ScreenSize.width : 1);
        d[0] = static_cast<float>(dx) / w;
        d[1] = static_cast<float>(-dy) / w;
    }
    const float s = speedOf(c);
    switch (c->worldTool) {
        case 1:
            objectTool(c, d, X, Y, Z, both, s);
            break;
        case 2:
        case 8:
            walkOrFly(c, d, X, Y, Z, s);
            break;
        case 0x20:
            encircle(c, d, X, Y, Z, s);
            break;
        case 0x40:
            moveTo(c, d, s);
            break;
        default:
            break;
    }
    return 0;
}

int32_t navSnapStep(NavContext* c, float a[3], uint16_t angular) {
    // With snapping off the amounts are untouched and 1 just means "go on", even if all of them
    // are 0.
    if (!(svGet(kStateSettings) & kSettingsSnap)) return 1;
    const int16_t unitState = (svGet(kStateUnitFlags) & 1) ? 45 : 44;
    const float perMetre = unitsPerMeter(svGet(unitState));
    int32_t usedUp = 0;
    for (int i = 0; i < 3; ++i) {
        if (a[i] == 0) {
            ++usedUp;
            continue;
        }
        const uint16_t bit = static_cast<uint16_t>(1 << i);
        if (!(c->snapAxes & bit) || !(c->stepValues[i] > 1e-7f)) continue;
        float t = c->stepValues[i];
        // Lengths are stepped in display units: a step of 25 at 100 units per metre is 0.25.
        // Angles are used as they are.
        if (!angular && perMetre > 0) t /= perMetre;
        // Small drags add up until they fill a step: with t = 0.25, three amounts of 0.1 give 0, 0
        // and 0.25, and 0.05 is carried on. Truncation towards zero treats negative drags alike.
        c->stepRemainders[i] += a[i];
        const float n = std::trunc(c->stepRemainders[i] / t);
        if (n != 0) {
            a[i] = n * t;
            c->stepRemainders[i] -= n * t;
        } else {
            a[i] = 0;
            ++usedUp;
        }
    }
    return 3 - usedUp;
}
