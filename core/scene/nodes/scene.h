// The scene node (class 10): the root of a scene, carrying the scene-wide
// environment (background, global environment map, fog), the ray-tracing
// values and the path of the object to make current after a load. One
// scene is live at a time, held by the live-scene holder; others exist
// while a file is read into another holder. Beside it: the scene store
// (class 11), which keeps objects taken out of the scene, and the settings
// root (class 43), a program-wide container. The scene's settings are
// copied into state variables 408-446, 435, 441, 485 and 486 whenever its
// draw slot runs.
#pragma once
#include <cstdint>

#include "core/base/atom.h"
#include "core/base/node.h"

struct ChunkFile;
struct LightNode;

inline constexpr uint16_t kClassSettingsRoot = 43;
inline constexpr uint16_t kClassFilter = 38;

// Render options read from a file that is not yet the live scene: they
// reach the state variables only when the scene becomes live.
struct PendingRenderOptions;

struct SceneNode {
    NodeHeader head;
    void* sceneStore;
    LightNode* lightChain;
    char* selectedPath;  // heap text, consumed by the loader
    uint8_t fogEnable;
    uint8_t fogColor[3];
    uint16_t fogNear;  // tenths
    uint16_t fogFar;   // tenths
    uint16_t fogMax;   // hundredths
    uint8_t envMovie;
    uint8_t envColor[3];
    AtomHandle envName;
    uint8_t bgMovie;
    uint8_t bgColor[4];
    AtomHandle bgName;
    uint8_t raytraceEnable;
    int16_t rayThreshold;  // hundredths ("MinKS")
    int16_t renderAA;
    int16_t rayDepthLimit;
    int16_t maxRayDepth;
    PendingRenderOptions* pendingOptions;
};

// The live-scene holder.
[[nodiscard]] void** sceneLiveHolder();
// 0 or the first failing creation (the partial scene deleted, holder cleared).
[[nodiscard]] int32_t sceneCreate(void** holder);
[[nodiscard]] int32_t sceneCreateFrom(void** holder, int32_t withCameraAndLights);
[[nodiscard]] int32_t sceneStoreCreate(void** out);
[[nodiscard]] int32_t sceneLocateEnvFiles(void* scene, char** missing);
int32_t sceneDraw(void* scene, struct DrawContext* req);
int32_t sceneSerialize(void* scene, ChunkFile* f);
[[nodiscard]] int32_t envSettingsRead(SceneNode* s, ChunkFile* f);
[[nodiscard]] int32_t envSettingsWrite(SceneNode* s, ChunkFile* f);
// "ROpt": written from the state variables, read into them (or, for a
// scene that is not live yet, into the scene until sceneApplyPendingOptions).
[[nodiscard]] int32_t renderOptRead(void* scene, ChunkFile* f);
[[nodiscard]] int32_t renderOptWrite(void* scene, ChunkFile* f);
void sceneApplyPendingOptions(SceneNode* s);
// The scene a node belongs to (walking up through raw parents), or null.
[[nodiscard]] SceneNode* sceneOfNode(void* node);

[[nodiscard]] int32_t settingsCreate();
void settingsFree();
[[nodiscard]] void* settingsGet();
