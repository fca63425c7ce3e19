// Table file formats: the registry of a render context (13 built in, more
// registered by the application), identification of a file's format, the
// search of table files along the context's search path, the seek helpers
// the readers share and the table-file query.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct RenderContext;
struct Table;
struct BlockStream;
struct VersionRecord;

using TableIdentifyFn = int (*)(const char* searchPath, const char* fileName);
using TableSetupFn = RenderStatus (*)(Table* table);

struct TableFileInfo {
    int32_t format;
    uint32_t flags;
    int32_t dimensions;
    int32_t resolution[3];
    int32_t aspect[3];
};

[[nodiscard]] RenderStatus registerTableFormat(RenderContext* ctx, TableIdentifyFn identify,
                                               TableSetupFn setup, int32_t dimensions,
                                               int32_t* outIndex);
RenderStatus resetTableFormats(RenderContext* ctx);
// 0 and the format in *out; FORMAT_NOT_SUPPORTED for a bad "format" option,
// CANT_DETERMINE_FORMAT for an existing file of no known format, OPEN_ERROR.
[[nodiscard]] RenderStatus identifyTableFormat(const char* searchPath, const char* fileName,
                                               RenderContext* ctx, int32_t* out,
                                               const char* options);
[[nodiscard]] RenderStatus setTableSearchPath(RenderContext* ctx, const char* path);
RenderStatus clearTableSearchPath(RenderContext* ctx);
const char* getTableSearchPath(const RenderContext* ctx);
// Opens a table file: the name as given, then (without create) directory
// "/" name for each blank-separated directory of the search path. Names that
// are absolute or climb with ".." are never joined onto a directory.
[[nodiscard]] RenderStatus openTableFile(const char* fileName, uint32_t access,
                                         const char* searchPath, int* fd);
int tableOpenFlags(uint32_t access);
[[nodiscard]] RenderStatus seekTableFileForRead(int fd, BlockStream* s, int64_t position);
[[nodiscard]] RenderStatus seekTableFileForWrite(int fd, BlockStream* s, int64_t position);
[[nodiscard]] RenderStatus statTableFile(const char* searchPath, const char* fileName,
                                         RenderContext* ctx, TableFileInfo* info, char* nameBuf,
                                         size_t nameSize, const char* options);
void PxlTableVer(VersionRecord* v);
// True when a name from a scene stays inside its folder: relative, and no
// ".." component (either separator).
bool tableNameConfined(const char* name);

// The setup and identify functions of the built-in formats.
RenderStatus nativeTableSetup(Table* t);
int nativeStorageEntry(const char* searchPath, const char* fileName);  // -1 when none
RenderStatus targaTableSetup(Table* t);
int targaIdentify(const char* searchPath, const char* fileName);
RenderStatus bitmapTableSetup(Table* t);
int bitmapIdentify(const char* searchPath, const char* fileName);
RenderStatus pixTableSetup(Table* t);
int pixIdentify(const char* searchPath, const char* fileName);

}  // namespace vlr
