// Whole native files: object files (.qob, one object tree), scene files
// (.scn, a scene with everything in it) and the object-animation file
// (.zan). The chunk dispatcher looks each tag up in the chunk registry
// (chunkreg.h): a creating tag becomes an object of its class, linked to its
// parent by chunk id; any other tag is read by its handler. After a load the
// registered steps repair references and report what stayed missing; the
// savers write the same chunks through the same per-class serializers. A scene load
// reads the whole file into a new scene first and replaces the live scene
// only when that succeeded, so a failed load leaves the user's scene as it
// was.
#pragma once
#include <cstdint>

struct ChunkFile;

// State 148 bits of missing references.
inline constexpr uint16_t kMissingBump = 1;
inline constexpr uint16_t kMissingTexture = 2;
inline constexpr uint16_t kMissingEnvironment = 4;
inline constexpr uint16_t kMissingLookAt = 8;
inline constexpr uint16_t kMissingDeformed = 16;
inline constexpr uint16_t kMissingBackground = 32;
inline constexpr uint16_t kMissingGlobalEnv = 64;

[[nodiscard]] int32_t objfileLoadObject(void** holder, const char* path);
[[nodiscard]] int32_t objfileSaveObject(void* object, const char* path, int32_t form);
// Writes a motion tree (the caller's copy) as a text object file.
[[nodiscard]] int32_t objfileSaveMotion(void* tree, const char* path);
// createMode 1: a scene made because nothing was read gets a camera and lights.
[[nodiscard]] int32_t objfileLoadScene(const char* path, void** holder, int32_t createMode);
[[nodiscard]] int32_t objfileSaveScene(void* scene, const char* path, int32_t form);
[[nodiscard]] int32_t objfileReadChunk(ChunkFile* f);
[[nodiscard]] int32_t objfileWriteChildren(void* node, ChunkFile* f);
// An animation track refused by its object's class, counted in the load's report.
void objfileNoteRefusedTrack();
// filesListed: the names of the missing map files follow in a list of
// their own, so the map kinds are left out here (a box only when other
// kinds are missing).
void objfileReportMissing(uint32_t kindStringId, bool filesListed = false);
