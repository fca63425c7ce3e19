// The sound node (class 41): a kind-1 emitter hangs under an object and
// plays a sound file from the object's position along its z axis; the one
// kind-2 listener under every scene follows the main view's eye. Sounds
// come from an in-process 3D-sound server reached through OLE; without one
// every node is silent and still saved and loaded. Emitters are saved in
// the "Audi" chunk; listeners are not saved.
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;

inline constexpr uint32_t kSoundEmitter = 1;
inline constexpr uint32_t kSoundListener = 2;
inline constexpr uint32_t kSoundOff = 8;    // playing switched off
inline constexpr uint32_t kSoundOnce = 16;  // play once instead of looping
inline constexpr int32_t kSoundFileSize = 268;

struct SoundNode {
    NodeHeader head;
    uint32_t soundFlags;
    char soundFile[kSoundFileSize];  // emitter: the file; listener: its description
    void* soundObject;               // the server's emitter or listener
    float minBack, minFront, maxBack, maxFront, intensity;
};

[[nodiscard]] int32_t soundNodeCreate(void** out, uint32_t kind);
[[nodiscard]] int32_t soundStart();
int32_t soundShutdown();
void soundNodeStop(void* node, int32_t clearName);
[[nodiscard]] int32_t soundNodePlay(void* node, int32_t restart);
int32_t soundNodeDraw(void* node, struct DrawContext* req);
int32_t soundNodeSerialize(void* node, ChunkFile* f);
// The sound system's server object, or null (tests).
[[nodiscard]] void* soundSystem();
