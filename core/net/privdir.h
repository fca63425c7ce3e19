// The private temporary folder of downloads and inflated worlds.
#pragma once

// The folder, ending in "/": "net" in the run's private temporary folder,
// made on first use with mode 0700, so no other user can see, plant or
// replace files in it. Null when it cannot be made.
[[nodiscard]] const char* netPrivateDir();

// The inflater's folder inside it ("inflated/", mode 0700), made with the
// private folder, so a name stored in a gzip header never meets a name of the
// download cache. Null when it cannot be made.
[[nodiscard]] const char* netInflateDir();

// Deletes the plain files left in the folder and in the inflater's folder
// and removes both; the next netPrivateDir makes a new one.
void netPrivateDirRemove();

// Creates path exclusively (never following or replacing an existing
// entry), mode 0600. Returns the open descriptor, or -1.
[[nodiscard]] int netCreateExclusive(const char* path);
