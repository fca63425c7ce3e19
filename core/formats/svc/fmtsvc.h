// What the foreign-format readers ask of the shell, the world reader and
// the PostScript import (core/postscript/psimportfile.cpp). Until the shell
// and the world reader exist every option dialog is confirmed with the
// values it holds, and worlds are not loaded (errNotImplemented).
#pragma once
#include <cstdint>

// Non-zero when the option dialog of the command was confirmed.
[[nodiscard]] uint16_t optDlgRun(uint16_t commandId);
[[nodiscard]] int32_t VRMLLoadWorld(const char* path, int32_t a, int32_t b, int32_t c);
[[nodiscard]] int32_t VRMLLoadWorldAndRecord(const char* path);
[[nodiscard]] int32_t psImportFile(const char* path, void** outTree, int32_t mode);
