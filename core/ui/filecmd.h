// The file commands' scene flags word: bit 0x1 is set by every command that
// changes the scene and cleared by New, Load and a successful Save; the
// save-changes step asks only while it is set.
#pragma once

#include <cstdint>

inline constexpr uint16_t kSceneChanged = 0x1;

void fileMarkSceneChanged(int32_t changed);
[[nodiscard]] uint16_t fileGetSceneFlags();
