// The PostScript import (psimportfile.cpp).
#pragma once

#include <cstdint>

[[nodiscard]] int32_t psImportFile(const char* path, void** outTree, int32_t mode);

// Procset look-up failures.
inline constexpr int32_t kPsNotFound = -150;    // no match, or a file would not open
inline constexpr int32_t kPsNoProcsets = -151;  // no procsets folder

// 0 with the found file's path in outPath; level 0 matches type, name,
// version and revision, 1 type, name and version, 2 type and name.
[[nodiscard]] int32_t psFindProcset(const char* type, const char* name, const char* version,
                                    const char* revision, const char* programDirectory,
                                    char* outPath, int32_t level);
// Scans the document's prologue for resource comments and fills the procset
// table; 0 with the highest level used in outLevel, or a look-up failure.
[[nodiscard]] int32_t psScanDscResources(const char* programDirectory, const char* path,
                                         int32_t* outLevel);
// The message of an interpreter error code (one static buffer).
[[nodiscard]] const char* psErrorText(int32_t code);
// Runs a file, reporting a failure in a box; the interpreter's result.
[[nodiscard]] int32_t psRunWithReport(void* interpreter, const char* text, char* title,
                                      int32_t flags);
void psImportBeginHook();
void psImportEndHook();
