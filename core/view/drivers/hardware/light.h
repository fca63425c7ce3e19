// Vertex lighting of the hardware display drivers: the lit colour of one
// vertex from the current scene's lights, the material's surface values
// (ka, ks, exponent value, each 0-1), the vertex's world position and
// normal, and the eye's view direction. Normals point away from the eye on
// drawn faces, and light vectors are directions of travel, so a lit
// surface has a positive dot product of light vector and normal.
#pragma once

#include <cstdint>

struct EyeNode;

// colour: in the base colour 0-255 per channel, out the lit colour
// 0-65535 (base colour times light level).
void drvLightVertex(uint16_t colour[3], const EyeNode* eye, const float normal[3],
                    const float position[3], const float surface[3]);
// out = (the eye's z axis + light) x 0.5, not normalised.
void drvHalfVector(float out[3], const EyeNode* eye, const float light[3]);
// Whether a light of the current scene makes drvLightVertex depend on the
// position (local and spot lights); without one, equal normals, colours and
// surfaces light alike wherever the vertex is.
[[nodiscard]] bool drvLightsUsePosition();
