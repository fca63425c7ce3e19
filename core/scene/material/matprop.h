// Two outside views of a material: the property interface, which reads and
// writes fields in outside units (floats 0-1, degrees, file names) by code,
// and the shader descriptions the renderer receives. A description is a
// procedure name and blank-separated key=value pairs; descriptions refer to
// each other by their index in a caller's table ("@%d"), so a material
// becomes a small chain: surface, colour source, environment, bump.
#pragma once
#include <cstdint>

struct MaterialNode;

enum MatPropCode : uint32_t {
    kMatPropEnd = 0,
    kMatPropShader = 1,
    kMatPropColor = 2,
    kMatPropSurface = 3,
    kMatPropFacet = 4,
    kMatPropIor = 5,
    kMatPropTexKind = 6,
    kMatPropTexFile = 7,
    kMatPropEnvFile = 8,
    kMatPropBumpFile = 9,
    kMatPropTexPlace = 10,
    kMatPropEnvFlags = 11,
    kMatPropBumpPlace = 12,
    kMatPropAutofacet = 13,
    kMatPropGranite = 14,
    kMatPropMarble = 15,
    kMatPropWood = 16,
    kMatPropTexFrame = 17,
    kMatPropEnvFrame = 18,
    kMatPropBumpFrame = 19,
};

// The placement record of codes 10 and 12.
struct MatPlacement {
    float offsetU, offsetV;
    float repeatU, repeatV;
    float extra;  // texture: the fifth value; bump: the amplitude
    uint16_t flags;
};

// Pairs of (code, pointer or value) ended by 0; -4 at a code of 20 or more.
[[nodiscard]] int32_t matGetProp(MaterialNode* m, ...);
[[nodiscard]] int32_t matSetProp(MaterialNode* m, ...);
[[nodiscard]] float matFacetCosine(const MaterialNode* m);
void matGetColor(const MaterialNode* m, uint8_t* out);

// Writes the chain of one material; the position after the last text, or
// null when the shader is not flat, phong or metal. count is the first
// index to use and is left as the next free one.
char* matToRenderDesc(MaterialNode* m, MaterialNode* bumpSource, char* buffer, char** table,
                      int32_t* count, float minU, float maxU, float minV, float maxV,
                      int32_t noTransmission, int32_t vertexColours, int16_t mode,
                      const float* offset);
char* matToRenderDescLayers(MaterialNode* rect, MaterialNode* base, char* buffer, char** table,
                            int32_t* count, float minU, float maxU, float minV, float maxV,
                            const float* offset);
