// File-system helpers: existence, joining and splitting paths, deletion,
// renaming, directories, and fsLocate, which finds a file a setting names
// after it moved, through eight recently successful directories and a
// search below the program directory. Both '\' and '/' separate names;
// paths hold at most 259 characters (buffers of 260).
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/base/atom.h"

inline constexpr int32_t kFsPathMax = 260;

[[nodiscard]] int32_t fsExists(const char* path);  // 0 or errFileNotFound
// 0 with the atom naming the full path, or errFileNotFound.
[[nodiscard]] int32_t fsLocate(AtomHandle* nameAtom);
// 0 with dir rewritten to where name was found; errDirNotFound when the
// directory cannot be listed; errFileNotFound.
[[nodiscard]] int32_t fsSearchTree(char* dir, int32_t size, const char* name);
[[nodiscard]] int32_t fsGetCurrentDir(char* buffer);
// 0, or errPathTooLong (-163) when the result passes 259 characters; out
// may be the directory buffer itself.
[[nodiscard]] int32_t fsJoinPath(const char* dir, const char* name, char* out);
[[nodiscard]] int32_t fsDelete(const char* path);
[[nodiscard]] int32_t fsDeleteByExtension(const char* dir, const char* ext);
[[nodiscard]] int32_t fsRename(const char* from, const char* to);  // 0 or -1
[[nodiscard]] const char* fsFindExtension(const char* path);
[[nodiscard]] const char* fsFileNamePart(const char* path);
void fsSplitPath(const char* path, char* drive, char* dir, char* name, char* ext);
[[nodiscard]] int32_t fsChangeDir(const char* path);
// Opens a regular file for reading without waiting in the open (a FIFO
// would block it until a writer came). Null when the file cannot be opened;
// `irregular` (may be null) tells that it exists but is no regular file, and
// `size` (may be null) gets the file's size when opened.
[[nodiscard]] FILE* fsOpenRegular(const char* path, bool* irregular, int64_t* size);
// The recent-directory list entry (tests).
[[nodiscard]] AtomHandle fsRecentDir(int32_t i);
void fsSetRecentDir(int32_t i, AtomHandle h);
