// The private temporary folder of downloads and inflated worlds.
#pragma once

// The folder, ending in "/": made on first use under the system temporary
// directory with a unique name and mode 0700, so no other user can see,
// plant or replace files in it. Null when it cannot be made.
[[nodiscard]] const char* netPrivateDir();

// Deletes the plain files left in the folder and removes it; the next
// netPrivateDir makes a new one.
void netPrivateDirRemove();

// Creates path exclusively (never following or replacing an existing
// entry), mode 0600. Returns the open descriptor, or -1.
[[nodiscard]] int netCreateExclusive(const char* path);
