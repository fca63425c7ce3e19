// Geometry and attenuation of the light procedures: the corners of the view
// volume a light sees, a unit vector perpendicular to a light direction, the
// distance falloff of a batch of light colours and the per-sample direction
// towards a local light.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct RenderCamera;
struct ImageDesc;
struct ShadingContext;

// Near corners into out[0..3], far corners into out[4..7], pixel corners in
// the order (0,0), (0,H), (W,0), (W,H). A negative width writes nothing.
RenderStatus lightCameraCorners(const RenderCamera* cam, const ImageDesc* img, float out[8][3]);
RenderStatus perpendicularUnit(const float d[3], float out[3]);
// Multiplies each sample's four colour words by 1 / divisor, capped at 1.
void falloff(const float light[3], const ShadingContext* sc, int32_t n, float* colours,
             const float c[3]);
// out[i] = unit vector from sample i's position to the light; zero stays zero.
RenderStatus getLocLitDir(const ShadingContext* sc, const float light[3], float* out, int32_t n);

}  // namespace vlr
