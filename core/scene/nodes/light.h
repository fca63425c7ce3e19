// The light node (class 12, chunk "Lght"): infinite, local or spot, with
// colour and signed intensity, falloff, spot cone and inner cone, and the
// shadow settings. Every light is on exactly one scene's light chain,
// which the render front end walks to describe the lights to the renderer
// (lightFormatRenderAttrs). A light shines along its local +z.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;
struct SceneNode;

inline constexpr uint16_t kLightInfinite = 1;
inline constexpr uint16_t kLightLocal = 2;
inline constexpr uint16_t kLightSpot = 4;
inline constexpr uint16_t kShadowRaytraced = 1;
inline constexpr uint16_t kShadowFileMap = 2;
inline constexpr uint16_t kShadowMemoryMap = 4;

struct LightNode {
    NodeHeader head;
    LightNode* next;  // the owning scene's chain
    uint16_t kind;
    uint16_t shadowBits;  // bit 0: casts shadows
    float cone;           // full opening, radians
    float innerFraction;
    float intensity;
    int16_t falloff;  // 0 none, 1 linear, 2 quadratic
    uint16_t shadowMode;
    int16_t resolution;  // odd: follows the image size
    int16_t sharpness;
    uint8_t color[3];
    uint16_t coneHandleActive;
    uint16_t mapNumber;     // the shadow-map file number, unique among live lights
    SceneNode* chainScene;  // the scene whose chain holds the light, or null
};

// On scene's chain when a scene is given.
[[nodiscard]] int32_t lightCreate(void** out, void* scene);
[[nodiscard]] int32_t lightCreateInScene(uint16_t kind);
[[nodiscard]] int32_t sceneCreateDefaultLights(void* scene);
// State 474's handler: with the user's leave ("Erase all lights and replace
// with default light setup?") the current scene's lights give way to the
// set the value chooses (4: none); the value is stored in any case.
void lightResetSceneLights(uint16_t index, uint16_t value, uint16_t old);
void lightSetShadowMode(void* light, uint16_t mode, int32_t on);
void lightShadowMapName(void* light, char* out, size_t capacity, int32_t face);
// Writes the light's description and its NUL; the position after the NUL.
char* lightFormatRenderAttrs(void* light, char* out, int32_t shadows, int32_t width, int32_t height,
                             float scale);
int32_t lightSerialize(void* obj, ChunkFile* f);
int32_t lightApplyXform(void* obj, struct TransformRecord* rec);
int32_t lightBBox(void* obj, const Mx34* m, BBox6* box);
int32_t lightDraw(void* obj, struct DrawContext* req);
// Takes every light off the scene's chain (the scene is going away).
void lightChainRelease(SceneNode* scene);
int32_t lightHitSpotCone(void* light, struct View* view, int32_t x, int32_t y);
int32_t lightConeDragStep(void* drag, int32_t dx, int32_t dy, uint32_t keys);
void lightDragSpotFalloff(void* tool, int32_t x, int32_t y, uint32_t keys);
