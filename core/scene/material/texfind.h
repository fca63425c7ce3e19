// Finding image files again. Materials, scenes and views name image files
// by full path, often a path of another machine: a stored name may use
// backslashes and a drive letter. A file is looked for under its own name
// (separators turned into slashes, letter case matched loosely when the
// exact name is missing), in the texture path list (state 567, entries
// separated by ';') with the standard subdirectories, in the program
// directory, in the recent directories, optionally in whole subdirectory
// trees, and at last by asking the user once per name and load. Also the
// missing-files message and the frame files of image sequences.
#pragma once
#include <cstdint>

struct MaterialNode;

// 1 found (out holds the path, except for a name already asked about in
// this load, registryHandle > 0, where the caller takes the registry's
// path), 0 not found.
[[nodiscard]] int32_t texFindFile(const char* path, char* out, int16_t registryHandle);
// dir is a writable buffer of 260 bytes; a separator is appended to it.
[[nodiscard]] int32_t texFindInDir(char* dir, const char* name, char* out);
// Takes the first entry off the list buffer; its length, or -1 when empty.
int32_t texPathListNext(char* list, char* entry);
void texDirSelect();
void matResolveTextureFiles(MaterialNode* m, char** missing);
void texWarnMissing(const char* kindText, const char* missing);
void msgAppendLine(const char* line, char** text);
[[nodiscard]] int32_t strCountLines(const char* text);
// 0 with out a frame file of the sequence, -1 with out the name unchanged.
int32_t seqFrameFileName(int32_t frame, const char* name, char* out);
// The name as a path of this system: separators turned into slashes; when
// the exact path is missing, each component matched without regard to
// case. 0 with out an existing file, errFileNotFound otherwise (out then
// holds the converted name).
[[nodiscard]] int32_t texLocalPath(const char* name, char* out);
