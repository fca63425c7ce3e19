// The download cache: which URL each temporary file of the private folder
// holds, so a document named again (an inline, a texture, a world visited
// again) is read from disk. The cache owns the files' names and deletes
// the files when it is destroyed.
#pragma once

#include <cstdint>

inline constexpr int32_t kVRMLCacheSlots = 70;

// Makes the table (n < 1: 70 slots) in the private folder. 0, -2 when
// memory runs out, or errCreateFile when the folder cannot be made.
[[nodiscard]] int32_t VRMLCacheCreate(int32_t n);
// Deletes every file the cache names, then the private folder.
void VRMLCacheDestroy();
// Claims an unreferenced slot for a new download of url (null: an image
// the program converts itself) of a kind (0 document, 1 image), names its
// file, creates it empty and exclusively, and gives a copy of the name
// (the caller frees it with memFree) and the slot. 0; -1 when every slot is
// in use; the deletion error of the slot's old file; errFileExists when the
// name is taken by a file that is not the cache's; -2.
[[nodiscard]] int32_t VRMLTempFileName(const char* url, int32_t kind, char** localFile,
                                       int32_t* slot);
// The local file of the first slot holding url, or null.
[[nodiscard]] const char* VRMLCacheFind(const char* url, int32_t* slot);
[[nodiscard]] int32_t VRMLCacheUse(const char* localFile);           // 0, or -1 unknown
[[nodiscard]] int32_t VRMLCacheMarkComplete(const char* localFile);  // 0, or -1 unknown
void VRMLCacheDrop(const char* url, const char* localFile);
void VRMLCacheRelease(int32_t slot);
void VRMLCacheClearRefs();
void VRMLCacheReset();
// The references of a slot (tests and diagnosis); -1 for no such slot.
[[nodiscard]] int32_t VRMLCacheRefs(int32_t slot);
