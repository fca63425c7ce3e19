// The file commands' scene flags word: bit 0x1 is set by every command that
// changes the scene and cleared by New, Load and a successful Save; the
// save-changes step asks only while it is set.
#pragma once

#include <cstdint>

#include "core/base/atom.h"
#include "core/base/shell.h"

struct MaterialNode;
struct SceneNode;

inline constexpr uint16_t kSceneChanged = 0x1;

[[nodiscard]] uint16_t fileGetSceneFlags();

// The handler of state 1: runs the command of exactly that value (8 new, 16
// load, 1024 save, 32 save as, 1 / 2 / 4 load, save, save as object, 512
// exit); other values do nothing.
void fileMenuCommand(uint16_t value);
// Installs fileMenuCommand as the handler of state 1.
int32_t fileCommandsRegister();
// An empty scene in place of the live one: -8 when the save-changes step
// cancels, -1 when no scene can be made, else the default lights' result.
int32_t fileNewScene();
// The load commands (run 0: nothing, 1): 0 when cancelled or no scene was
// left, else 1 (also after a failed load that kept the old scene).
int32_t fileLoadScene(int32_t run);
// 1 when an object was added to the scene, else 0.
int32_t fileLoadObject(int32_t run);
// The save commands: 0 or a negative code, already reported; -8 when a
// dialog was cancelled. fileWriteScene writes without renaming the scene,
// fileSaveSceneTo makes path the scene's file.
int32_t fileSaveScene();
int32_t fileSaveSceneAs();
int32_t fileSaveObject();
int32_t fileSaveObjectAs();
int32_t fileWriteScene(const char* path);
int32_t fileSaveSceneTo(const char* path);

// One tidying step over a freshly loaded tree: an empty polyhedron goes, a
// group holding fewer than two objects that may be grouped gives way to
// the one it holds. 1 when something changed (the caller repeats the
// step), 0 when the tree is tidy; *root is cleared when the tree vanished.
[[nodiscard]] int32_t fileTidyLoaded(void** root);

// The archive command: the scene and a copy of every image file it uses go
// into "archive/<scene name>/" in the program's folder; the scene keeps its
// own name. 0 or a negative code.
int32_t fileArchiveScene();
int32_t fileArchiveMaterialTextures(MaterialNode* material, const char* directory);
int32_t fileArchiveMaterialsTree(void* node, const char* directory);
int32_t fileArchiveSceneTextures(SceneNode* scene, const char* directory);
