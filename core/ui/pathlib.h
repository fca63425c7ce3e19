// The path library: a path node whose sub-objects are named motion paths,
// kept in ".plb" object files whose root is that node.
#pragma once

#include <cstdint>

#include "core/base/atom.h"

[[nodiscard]] int32_t pathLibOpen();
void pathLibClose();
int32_t pathLibLoadDefault();
[[nodiscard]] int32_t pathLibCount();
[[nodiscard]] void* pathLibGetSelected();
[[nodiscard]] void* pathLibRoot();
// The name of path index into buffer (33 bytes); its length, -1 when there
// is no such path.
int32_t pathLibGetName(int32_t index, char* buffer);
// Handlers: 86 file commands (1 load, 2 and 4 save, 16384 new); 84, 87
// and 88; 85 rename.
void pathLibCommand(uint16_t value);
void pathLibStateSet(uint16_t state, uint16_t value, uint16_t old);
void pathLibRename(AtomHandle atom);
// Adds the path of the active tool (state 84 value 1): the current object's
// motion with the Path tool ("Anim"), an animated sweep of point editing
// ("Macro"), or the current spline polygon's ("Path"); the new path is
// selected and scrolled into the list.
void pathLibAddCurrent();
[[nodiscard]] int32_t pathLibReadFile(const char* path);
[[nodiscard]] int32_t pathLibWriteFile(const char* path, uint16_t form);
int32_t pathLibReset();
int32_t pathLibLoad();
// Saves through the save dialog (binary form); 0, -8 or an error code.
int32_t pathLibSave();
// Asks before paths changed since the last load, save or new are dropped:
// 0 to go on, -8 when the user cancelled or the save did not happen.
int32_t pathLibConfirmDrop();
// Applies the selected path (the path list's double click, tutorials).
void pathLibApply();
