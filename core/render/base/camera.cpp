// The camera record and its defaults.
#include <cstring>

#include "core/render/camera.h"
#include "core/render/matrix.h"

namespace vlr {

// Creates cameras, sets their defaults and turns a camera into a view matrix. newCamera gives a
// zeroed record, which newDefaultCamera passes on to resetCamera; a failed allocation comes
// through as null. cameraViewMatrix then reads cameraFlags to choose between the stored matrix and
// one built from eye, target and up.
RenderCamera* newCamera() {
    auto* cam = reinterpret_cast<RenderCamera*>(newLibObject(sizeof(RenderCamera)));
    if (cam == nullptr) return nullptr;
    std::memset(reinterpret_cast<uint8_t*>(cam) + sizeof(LibObject), 0,
                sizeof(RenderCamera) - sizeof(LibObject));
    return cam;
}

RenderCamera* newDefaultCamera() {
    RenderCamera* cam = newCamera();
    resetCamera(cam);
    return cam;
}

void resetCamera(RenderCamera* cam) {
    if (cam == nullptr) return;
    cam->projection = kCameraPerspective;
    // Assigned, not added, so the flags that bring in the stored matrix go off and its old
    // contents can stay.
    cam->cameraFlags = kCameraTargetIsDirection;
    const float eye[3] = {0, 0, -16384}, dir[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    std::memcpy(cam->eye, eye, sizeof eye);
    std::memcpy(cam->target, dir, sizeof dir);
    std::memcpy(cam->forward, dir, sizeof dir);
    std::memcpy(cam->up, up, sizeof up);
    cam->fieldOfView = 53.13f;
    cam->nearDist = 384.0f;
    cam->farDist = 48384.0f;
    cam->spare = 0;
}

RenderStatus cameraViewMatrix(const RenderCamera* cam, float out[16]) {
    if (cam->cameraFlags & kCameraUseMatrix) {
        std::memcpy(out, cam->matrix, 16 * sizeof(float));
        return 0;
    }
    // Built in a local array, so out is untouched when getVMatrix fails.
    float v[16];
    if (RenderStatus rc = getVMatrix(v, cam->eye, cam->target, cam->up,
                                     (cam->cameraFlags & kCameraTargetIsDirection) ? 0 : 1);
        rc != 0)
        return rc;
    if (cam->cameraFlags & kCameraPremultiply)
        matrixMultiply(cam->matrix, v, out);
    else
        std::memcpy(out, v, sizeof v);
    return 0;
}

}  // namespace vlr
