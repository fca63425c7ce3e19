// Table cache: maps a name, optionally qualified by a key, to a table, so
// every shader naming the same file shares one loaded table. An entry holds
// one reference to its table and a use count; the last remove releases the
// reference. Matching walks newest first; a null key matches only a null key.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct Table;
struct TableCache;

[[nodiscard]] RenderStatus createTableCache(TableCache** out);
// Releases every entry's table reference, whatever its use count; returns the
// first failing release (the others are still made).
RenderStatus destroyTableCache(TableCache* cache);
int tableCacheCompare(const char* a, const char* b);
Table* tableCacheFind(TableCache* cache, const char* name, const char* key);
[[nodiscard]] RenderStatus tableCacheMarkUse(TableCache* cache, const char* name, const char* key);
[[nodiscard]] RenderStatus tableCacheAdd(TableCache* cache, const char* name, const char* key,
                                         Table* table);
[[nodiscard]] RenderStatus tableCacheRemove(TableCache* cache, const char* name, const char* key);
[[nodiscard]] RenderStatus tableCacheCopy(TableCache* src, TableCache* dst);
int32_t tableCacheCount(const TableCache* cache);
void tableCacheRewind(TableCache* cache);
const char* tableCacheNext(TableCache* cache);
// The use count of the matching entry, 0 when there is none (for checks).
uint32_t tableCacheUseCount(TableCache* cache, const char* name, const char* key);

}  // namespace vlr
