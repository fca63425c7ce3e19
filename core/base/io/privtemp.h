// The run's private temporary folder: the home of every temporary file the
// program names itself ("vxfrend.tmp", "brentemp.tga", "vxbotmp1.qob",
// "vxdeltmp.qob", shadow maps, hand-over files), so that no other user of
// the temporary directory can guess, pre-create or link such a name.
// Holds: the folder is made once, with exclusive creation and mode 0700,
// under the temporary directory of state 28 (else $TMPDIR, else /tmp); it
// is made again only when state 28 names another directory or the folder
// is no longer ours. Removed with what it holds at shut-down, and at exit
// of the process that made it.
#pragma once
#include <cstddef>
#include <cstdint>

// The folder with a trailing '/', or null when it cannot be made.
[[nodiscard]] const char* privtempDir();
// 0 with out holding the folder joined to name; errGeneric when the folder
// cannot be made, errPathTooLong (-163) when the path does not fit.
[[nodiscard]] int32_t privtempPath(const char* name, char* out, size_t size);
// Removes the folder and everything in it; the next privtempDir makes a
// new one.
void privtempRemove();
