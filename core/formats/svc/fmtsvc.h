// What the foreign-format readers ask of the shell, the world reader and
// the PostScript import (core/postscript/psimportfile.cpp). Until the shell
// exists every option dialog is confirmed with the values it holds.
#pragma once
#include <cstdint>

// Non-zero when the option dialog of the command was confirmed.
[[nodiscard]] uint16_t optDlgRun(uint16_t commandId);
struct VRMLParseState;
// The world reader's (core/VRML/VRMLLOAD.h).
[[nodiscard]] int32_t VRMLLoadWorld(const char* url, const char* localFile, VRMLParseState* owner,
                                    int32_t install);
[[nodiscard]] int32_t VRMLLoadWorldAndRecord(const char* path);
[[nodiscard]] int32_t psImportFile(const char* path, void** outTree, int32_t mode);
