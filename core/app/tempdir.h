// The system's temporary directory, as the shell hands it to the modules.
#pragma once

#include <cstddef>

inline constexpr size_t kAppTempDirSize = 260;

// Writes the system temporary directory, ending in "/", into buffer
// (kAppTempDirSize bytes): $TMPDIR when it is an absolute path that fits,
// else "/tmp/".
void appGetTempDir(char* buffer);
