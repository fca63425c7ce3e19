// Where a per-user file lives. What the user changes (the settings file,
// the shortcut file, archives, the tool guide's files) is kept in the
// user's configuration folder ($XDG_CONFIG_HOME/voxlane, else
// ~/.config/voxlane); a file shipped with the program is read from the
// program directory (state 30) while the user's folder has none. Every
// caller asks this one helper.
#pragma once

#include <cstdint>

inline constexpr int32_t kUserFileRead = 0;
inline constexpr int32_t kUserFileWrite = 1;

// The path of name (a file name, or a sub-path with '/') into out
// (kFsPathMax bytes). For writing: in the user's folder, which is made
// when missing. For reading: the user's copy when it exists, else the
// program directory's when that exists, else the user's path (so that the
// open reports the file as missing). Without a user folder (no HOME) the
// program directory serves both. Returns 0, or -163 when the path is too
// long.
[[nodiscard]] int32_t fsUserFilePath(const char* name, int32_t mode, char* out);
