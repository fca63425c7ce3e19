// The camera record a renderer takes. A library object; destroy frees it.
#pragma once

#include <cstdint>

#include "core/render/memory.h"

namespace vlr {

inline constexpr uint16_t kCameraOrthographic = 1;
inline constexpr uint16_t kCameraPerspective = 2;
inline constexpr uint16_t kCameraTargetIsDirection = 0x1;
inline constexpr uint16_t kCameraUseMatrix = 0x800;     // matrix is the viewing matrix
inline constexpr uint16_t kCameraPremultiply = 0x1000;  // matrix x computed matrix

struct RenderCamera {
    LibObject obj;
    uint16_t projection;  // 1 orthographic, 2 perspective
    uint16_t cameraFlags;
    float eye[3];
    float target[3];   // a point, or a direction with flag 1
    float forward[3];  // kept with the camera, not used for viewing
    float up[3];
    float fieldOfView;  // full opening angle in degrees (perspective)
    float viewSize;     // width of the view (orthographic)
    float nearDist;
    float farDist;
    float matrix[16];
    uint32_t spare;
};

// A zeroed camera (count 0), or null.
[[nodiscard]] RenderCamera* newCamera();
// A camera with the defaults: perspective, flag 1, eye (0, 0, -16384),
// target and forward (0, 0, 1), up (0, 1, 0), 53.13 degrees, near 384,
// far 48384; or null.
[[nodiscard]] RenderCamera* newDefaultCamera();
// Sets every default field again (matrix and viewSize untouched); null is
// ignored.
void resetCamera(RenderCamera* cam);
// The viewing matrix of a camera as a renderer takes it: the camera's own
// matrix (flag 0x800), else getVMatrix, premultiplied by the own matrix with
// flag 0x1000. A getVMatrix failure is returned as is.
[[nodiscard]] RenderStatus cameraViewMatrix(const RenderCamera* cam, float out[16]);

}  // namespace vlr
