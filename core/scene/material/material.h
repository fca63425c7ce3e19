// The material node (class 35): shading model, colour, surface values,
// faceting, three image maps with their placement and at most one
// procedural texture. It hangs under the object whose faces use it, at the
// index of the owner's face-material table that its faces name. Values are
// fixed point: colour bytes, percent bytes, the index of refraction times
// 50, offsets in thousandths, repeats and bump amplitude in hundredths,
// procedural parameters as f32 holding the value times 100. Files and the
// property codes carry real values. Holds: a material owns one reference
// on each non-zero file atom; a procedural texture excludes a texture file.
#pragma once
#include <cstdint>

#include "core/base/atom.h"
#include "core/base/node.h"

struct ChunkFile;

inline constexpr uint8_t kShaderFlat = 1;
inline constexpr uint8_t kShaderPhong = 2;
inline constexpr uint8_t kShaderMetal = 4;
inline constexpr uint8_t kFacetFaceted = 1;
inline constexpr uint8_t kFacetAuto = 2;
inline constexpr uint8_t kFacetSmooth = 4;
inline constexpr uint8_t kMapInUse = 0x02;
inline constexpr uint8_t kMapMovie = 0x04;
inline constexpr uint8_t kEnvE2d = 0x01;
inline constexpr uint8_t kTexOverlay = 0x01;

struct GraniteParams {
    uint8_t color[4][4];
    float amount[4];
    float sharpness;
    float scale[3];
    uint16_t seed;
};
struct MarbleParams {
    uint8_t stoneColor[4];
    uint8_t veinColor[4];
    uint16_t turbulence;
    float sharpness;
    uint16_t grain;
    float scale[3];
    uint16_t seed;
};
struct WoodParams {
    uint8_t lightColor[4];
    uint8_t darkColor[4];
    float lightDarkRatio, ringDensity, ringWidthVariation, ringShapeVariation;
    float center[3];
    uint16_t grain;
    float scale[3];
    uint16_t seed;
};
static_assert(sizeof(GraniteParams) == 52);
static_assert(sizeof(MarbleParams) == 36);
static_assert(sizeof(WoodParams) == 56);

union ProcParams {
    GraniteParams granite;
    MarbleParams marble;
    WoodParams wood;
};

struct MaterialNode {
    NodeHeader head;  // name, axes and transform unused
    uint8_t shader;
    uint8_t red, green, blue;
    uint8_t alpha;  // percent, 100 = opaque
    uint8_t ka, ks, exp;
    uint8_t facet;
    uint8_t ior;  // index times 50
    uint8_t envFlags, texFlags, bumpFlags;
    AtomHandle envFile;
    float envFrame;
    AtomHandle texFile;
    float texFrame;
    int16_t texOffsetU, texOffsetV;
    int16_t texRepeatU, texRepeatV;
    int16_t texExtra;
    AtomHandle bumpFile;
    float bumpFrame;
    int16_t bumpOffsetU, bumpOffsetV;
    int16_t bumpRepeatU, bumpRepeatV;
    int16_t bumpAmp;
    float facetCos;
    int16_t procKind;  // 0 none, 1 granite, 2 marble, 3 wood
    ProcParams proc;
    uint16_t id;
    float texAux[4];
    // The texture handle that the hardware display driver of view 1-4 made
    // for the material (0 none); only those drivers write them.
    uint32_t viewTextures[4];
    // 3D paint: the face's tile texels (null when none; copies share them)
    // and the tile size last taken from its file (0 or -1: not known).
    uint32_t* tilePixels;
    int32_t tileWidth, tileHeight;
    uint32_t reserved[7];
};

[[nodiscard]] int32_t matCreate(void* parent, MaterialNode** out);
[[nodiscard]] MaterialNode* matNewPlain();
void matDelete(MaterialNode* m);
[[nodiscard]] MaterialNode* matClone(MaterialNode* m);
int32_t matSerialize(void* obj, ChunkFile* f);
[[nodiscard]] int32_t matChunkWrite(MaterialNode* m, ChunkFile* f);
[[nodiscard]] int32_t matChunkRead(MaterialNode* m, ChunkFile* f);
[[nodiscard]] int32_t matEqual(const MaterialNode* a, const MaterialNode* b);
// The codes end with 0; -4 for a code above 16.
[[nodiscard]] int32_t matFieldsEqual(const MaterialNode* a, const MaterialNode* b, ...);
void matCopyFields(MaterialNode* dst, uint32_t mask, const MaterialNode* src);
// The index of the material in its owner's face-material table, 0 when none.
[[nodiscard]] uint16_t matIndexInOwner(const MaterialNode* m);
