// Unit quaternions of the animation engine: four f32 in the order w, x, y,
// z; a rotation by angle a about the unit axis n is (cos a/2, sin a/2 n).
// Rotation matrices are 3x3 row-major and turn the way the program's
// matrices do. Half angles come out of the axis-angle queries; callers
// double them. Outputs may alias inputs.
#pragma once

#include <cstdint>

void quatFromMatrix(const float* r9, float* q);
void quatToMatrix(const float* q, float* r9);
// out = a x b (Hamilton product), normalised.
void quatMultiply(const float* a, const float* b, float* out);
// out = conj(a) x b, normalised: the rotation leading from a to b.
void quatConjMultiply(const float* a, const float* b, float* out);
// The former length; a quaternion shorter than sqrt(1e-11) is left as it
// is and 0 returned.
float quatNormalize(float* q);
int16_t quatFromAxisAngle(float angle, const float* axis, float* out);
// 1 with the half angle (negative when the short way round turns back)
// and the unit axis; 0 when there is no rotation worth applying.
int16_t quatToAxisAngle(const float* q, float* halfAngle, float* axis);
int16_t quatRelativeAxisAngle(const float* a, const float* b, float* halfAngle, float* axis);
// From a toward b by the fraction f (0 gives a, 1 gives b), the short way.
void quatScaleTowards(float f, const float* a, const float* b, float* out);
