// The file commands' scene flags word: bit 0x1 is set by every command that
// changes the scene and cleared by New, Load and a successful Save; the
// save-changes step asks only while it is set.
#pragma once

#include <cstdint>

inline constexpr uint16_t kSceneChanged = 0x1;

void fileMarkSceneChanged(int32_t changed);
[[nodiscard]] uint16_t fileGetSceneFlags();

// Shows the file name part of path (no folder, no extension) in the
// program's title bar; 0.
int32_t fileSetSceneTitle(const char* path);
// The save-changes step before a command discards the live scene: 0 when
// the scene is unchanged or the user lets it go, negative to cancel the
// command (Cancel, or a save that failed).
[[nodiscard]] int32_t fileConfirmSceneChange();
// Saves the live scene under its name (state 34); 0 or a negative code,
// already reported.
[[nodiscard]] int32_t fileSaveScene();
