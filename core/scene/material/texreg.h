// The texture registry: during one load (or one archive run) every texture
// file name met is recorded once with a use count and, once found, the
// path where the file was found, so that the user is asked about a missing
// file once per load and every material receives the same answer. A chain
// of blocks of 64 entries, newest first; handles are dense from 0 (the
// empty name). Entries live until the whole registry is freed.
#pragma once
#include <cstdint>

#include "core/base/atom.h"

struct TexRegBlock;

[[nodiscard]] int32_t texRegInit();
void texRegFree();
[[nodiscard]] TexRegBlock* texRegHead();
// 0 for the empty name; +handle when seen before, -handle when new (0
// when it could not be added).
[[nodiscard]] int16_t texRegLookup(const char* name);
void texRegSetResolved(uint16_t handle, AtomHandle atom);
[[nodiscard]] AtomHandle texRegGetResolved(uint16_t handle);
[[nodiscard]] uint16_t texRegAdd(const char* name, uint16_t length, uint16_t hash);
[[nodiscard]] uint16_t texRegAddNew(const char* name);
[[nodiscard]] uint16_t texRegHash(const char* name, uint16_t* length);
// The use count of a handle (tests).
[[nodiscard]] uint16_t texRegCount(uint16_t handle);
// Copies every counted file into targetDir (ending with "/") under the
// name set with texRegSetResolved, else its own file name.
[[nodiscard]] int32_t texRegCopyFiles(const char* targetDir);
// True when a counted entry other than the file `except` would be copied
// under `name` (compared without regard to case).
[[nodiscard]] bool texRegCopyNameTaken(const char* name, const char* except);
