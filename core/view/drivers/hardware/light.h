// Vertex lighting of the hardware display drivers: the lit colour of one
// vertex from the current scene's lights, the material's surface values
// (ka, ks, exponent value, each 0-1), the vertex's world position and
// normal, and the eye's view direction. Normals point away from the eye on
// drawn faces, and light vectors are directions of travel, so a lit
// surface has a positive dot product of light vector and normal.
#pragma once

#include <cstdint>
#include <vector>

struct EyeNode;
struct LightNode;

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

// The current scene's lights as one draw sees them, the eye unchanged and
// no light edited while it lasts: an infinite light's direction and half
// vector are worked out once. drvLightVertexFrom lights a vertex as
// drvLightVertex does, to the same value.
struct DrvLight {
    const LightNode* light;
    bool positioned;  // local or spot: worked out at each vertex
    float direction[3], half[3];
};
struct DrvLightTable {
    const EyeNode* eye = nullptr;
    std::vector<DrvLight> lights;
};
void drvLightTableBuild(DrvLightTable* t, const EyeNode* eye);
void drvLightVertexFrom(const DrvLightTable* t, uint16_t colour[3], const float normal[3],
                        const float position[3], const float surface[3]);
