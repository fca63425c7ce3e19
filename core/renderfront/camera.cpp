// The camera of a render: from the view's eye (with the lens offset of one
// depth-of-field sample) or for one face of a cube environment map. The
// scale it returns is applied to the whole scene, so the eye point is
// scaled with it.
#include <cmath>
#include <cstring>

#include "core/anim/path.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/render/camera.h"
#include "core/renderfront/renderout.h"
#include "core/renderfront/render.h"
#include "core/view/view.h"

namespace {
// The object the eye keeps in focus: the look-at target of the object the
// eye looks through, or null.
void* eyeFocusObject(EyeNode* eye) {
    EyeLink* link = eye ? static_cast<EyeLink*>(nodeFindChild(eye, kClassEyeLink)) : nullptr;
    PathMotionLink* look = link && link->target ? pathMotionFirstFree(link->target) : nullptr;
    if (!look || look->mode != kLookAt || (look->linkFlags & kLinkInactive)) return nullptr;
    return look->other;
}
constexpr double kPi = 3.14159265358979323846;

void initCamera(vlr::RenderCamera* cam, uint16_t kind) {
    vlr::LibObject keep = cam->obj;
    std::memset(static_cast<void*>(cam), 0, sizeof *cam);
    cam->obj = keep;
    cam->projection = kind;
    cam->cameraFlags = vlr::kCameraTargetIsDirection;
}

void setView(vlr::RenderCamera* cam, const float* position, const float* z, const float* y,
             float s) {
    vecToRenderScaled(position, cam->eye, s);
    vecToRender(z, cam->target);
    vecToRender(z, cam->forward);
    vecToRender(y, cam->up);
}

float distance(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
}  // namespace

float renderCameraFromEye(EyeNode* eye, vlr::RenderCamera* cam, float focalDistance, float aperture,
                          int32_t sample, int32_t sampleCount) {
    const float* axes = eye->head.axes;  // position, x, y, z
    if (eye->eyeFlags & kEyeParallel) {
        initCamera(cam, vlr::kCameraOrthographic);
        const float s = 8192.0f * std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
        cam->viewSize = 16384.0f;
        cam->nearDist = -200.0f * s;
        cam->farDist = 200.0f * s;
        setView(cam, axes, axes + 9, axes + 6, s);
        return s;
    }
    initCamera(cam, vlr::kCameraPerspective);
    const float s = 200.0f;
    // The opening over the picture's shorter side, whose zoom factor is the
    // larger: the angle the view driver projects the same eye with.
    const float zoom = std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
    cam->fieldOfView = static_cast<float>(2.0 * std::atan(1.0 / zoom) * 180.0 / kPi);
    cam->nearDist = 20.0f;
    cam->farDist = 100000.0f;
    if (aperture < 1 || sampleCount <= 1 || sample <= 1) {
        setView(cam, axes, axes + 9, axes + 6, s);
        return s;
    }
    // One sample of the lens: the eye turned about the focal point, the
    // samples spread evenly round the circle from 0 degrees.
    float d = focalDistance;
    if (void* target = eyeFocusObject(eye)) {
        const float* origin = static_cast<float*>(nodeGetAspect(target, kAspectAxes));
        if (origin) d = distance(axes, origin);
    }
    const float* z = axes + 9;
    const float focus[3] = {axes[0] + d * z[0], axes[1] + d * z[1], axes[2] + d * z[2]};
    const double a = 360.0 / (sampleCount - 1) * (sample - 2) * kPi / 180.0;
    const double k = aperture / 350.0;
    Mx34 turn, second;
    mxMakeRotMx3f(nullptr, axes + 3, static_cast<float>(k * std::sin(a)), &turn, nullptr);
    mxMakeRotMx3f(nullptr, axes + 6, static_cast<float>(k * std::cos(a)), &second, nullptr);
    mxComposeInPlace3f(&turn, &second);
    float turned[9];
    mxRotateAxes3f(&turn, axes + 3, turned);
    const float* nz = turned + 6;
    const float point[3] = {focus[0] - d * nz[0], focus[1] - d * nz[1], focus[2] - d * nz[2]};
    setView(cam, point, nz, turned + 3, s);
    return s;
}

float renderCameraCubeFace(void* object, vlr::RenderCamera* cam, int32_t face) {
    initCamera(cam, vlr::kCameraPerspective);
    cam->fieldOfView = 90.0f;
    cam->nearDist = 2.0f;
    cam->farDist = 200000.0f;
    const float s = 200.0f;
    const float* axes = static_cast<float*>(nodeGetAspect(object, kAspectAxes));
    const float none[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!axes) axes = none;
    vecToRenderScaled(axes, cam->eye, s);
    // Directions and up vectors in the renderer's axes.
    static constexpr float kFaces[6][6] = {
        {1, 0, 0, 0, 1, 0},  {-1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, -1},
        {0, -1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 0},  {0, 0, -1, 0, 1, 0},
    };
    if (face >= 1 && face <= 6) {
        const float* f = kFaces[face - 1];
        std::memcpy(cam->target, f, 3 * sizeof(float));
        std::memcpy(cam->forward, f, 3 * sizeof(float));
        std::memcpy(cam->up, f + 3, 3 * sizeof(float));
    } else {
        vecToRender(axes + 9, cam->target);
        vecToRender(axes + 9, cam->forward);
        vecToRender(axes + 6, cam->up);
    }
    return s;
}
