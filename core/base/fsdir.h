// Directory creation and removal with the program's error codes.
#pragma once

#include <cstdint>

// 0; errDirNotFound when the parent is missing; else the errno code.
int32_t fsMakeDir(const char* path);
int32_t fsRemoveDir(const char* path);  // an empty directory
