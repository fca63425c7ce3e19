// Shader texture lookup: procedures ask the renderer's table cache for a
// table by name; a miss loads the file, converts it when a mip-mapped
// texture or a bump map is wanted, chooses the sampler and caches the result
// so every instance naming the same file shares one table. Derived tables
// are cached as "$vst$-" + "txr-" + name and "$vst$-" + "bmp-" + name.
// Names come from scenes: a name is opened as given first (a full path
// loads); only when it is joined onto a search-path folder is a name that
// is absolute or climbs with ".." refused (OPEN_ERROR).
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct Table;
struct TableCache;
struct RenderContext;

inline constexpr size_t kShaderTableNameSize = 64;  // the callers' name buffers

// nameBuf (kShaderTableNameSize bytes) receives the name the table is cached
// under, cut to fit.
[[nodiscard]] RenderStatus getShaderTable(Table** out, char* nameBuf, const char* name,
                                          const char* key, TableCache* cache, RenderContext* ctx,
                                          int32_t dataType, int32_t memOrg, int32_t sampleType,
                                          uint32_t flags, const char* options);
[[nodiscard]] RenderStatus releaseShaderTable(const char* name, const char* key, TableCache* cache);
[[nodiscard]] RenderStatus findCachedTable(const char* name, const char* key, TableCache* cache,
                                           int32_t dataType, Table** out);
[[nodiscard]] RenderStatus findCachedTexture(const char* name, const char* key, TableCache* cache,
                                             int32_t dataType, int mipWanted, Table** out,
                                             char** outName);
[[nodiscard]] RenderStatus findCachedBump(const char* name, const char* key, TableCache* cache,
                                          int32_t dataType, Table** out, char** outName);

}  // namespace vlr
