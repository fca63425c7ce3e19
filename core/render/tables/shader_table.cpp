// Shader texture lookup through the table cache. A miss loads the file,
// converts it when a mip-mapped texture or a bump map is wanted, chooses
// the sampler and caches the result; derived tables live under their own
// names. Names come from scene descriptions: a name is opened as given
// first, and only a name joined onto a search-path folder must stay inside
// it (the file search refuses ".." and absolute names there).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/render/shader_table.h"
#include "core/render/table_cache.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// The prefix and a word go in front of the plain name, so "wood.tif" is cached as
// "$vst$-txr-wood.tif" once mip-mapped from a cached table and as "$vst$-bmp-wood.tif" as a
// converted bump map.
const char* const kDerivedPrefix = "$vst$-";
const char* const kTextureWord = "txr-";
const char* const kBumpWord = "bmp-";

// Returns a new string that the caller must hand to freeBytes, or null when memory runs out.
char* derivedName(const char* word, const char* name) {
    const size_t n = std::strlen(kDerivedPrefix) + std::strlen(word) + std::strlen(name) + 1;
    char* s = static_cast<char*>(getBytes(n));
    if (s != nullptr) std::snprintf(s, n, "%s%s%s", kDerivedPrefix, word, name);
    return s;
}

// Combines a step's status with a failed release of the lookup's table.
RenderStatus combine(RenderStatus s1, RenderStatus s2) {
    // Moves the upper half of s1 down, sign-extended, and keeps the upper half of s2. Bit 0 is set
    // in any case, so the result is never 0, the value for success. For s1 = 0 and s2 = 0x00050001
    // the result is 0x00050001.
    const int32_t hi = static_cast<int32_t>(s1 | 0x10000u) >> 16;
    return static_cast<RenderStatus>(hi) | (s2 & 0xFFFF0001u);
}

// On success the caller owns the one reference to the new table. On failure the half-built table
// is released here and *out stays null, so the caller has nothing to clean up.
RenderStatus loadFile(Table** out, RenderContext* ctx, int32_t dataType, const char* name,
                      const char* options) {
    *out = nullptr;
    Table* t = nullptr;
    if (RenderStatus rc = newTableObject(&t, ctx, kMemResident); rc != 0) return rc;
    const RenderStatus rc = createTableFromFile(t, dataType, name, ctx->searchPath, name, options);
    if (rc != 0) {
        releaseTable(t);
        return rc;
    }
    *out = t;
    return 0;
}

}  // namespace

// A miss is not an error: it returns 0 with *out null. On a type mismatch *out still points at the
// table that was found, which findCachedBump relies on to look at its type.
RenderStatus findCachedTable(const char* name, const char* key, TableCache* cache, int32_t dataType,
                             Table** out) {
    *out = tableCacheFind(cache, name, key);
    if (*out != nullptr && (*out)->dataType != dataType) return tableErr(rsCantConvertData);
    return 0;
}

// Tries the derived name first when mip-mapping is wanted, then the plain one. *outName receives
// the name that belongs to the result, also on a miss or a failed lookup, and the caller frees it.
// It stays null only when memory runs out.
RenderStatus findCachedTexture(const char* name, const char* key, TableCache* cache,
                               int32_t dataType, int mipWanted, Table** out, char** outName) {
    *out = nullptr;
    *outName = nullptr;
    if (mipWanted) {
        char* d = derivedName(kTextureWord, name);
        if (d == nullptr) return tableErr(rsNoMemory);
        const RenderStatus rc = findCachedTable(d, key, cache, dataType, out);
        // A derived entry of the wrong type ends the search here with its error; the plain name is
        // not tried.
        if (rc != 0 || *out != nullptr) {
            *outName = d;
            return rc;
        }
        freeBytes(d);
    }
    *outName = copyString(name);
    if (*outName == nullptr) return tableErr(rsNoMemory);
    return findCachedTable(name, key, cache, dataType, out);
}

// Looks for a finished bump map under the derived name, then for whatever is cached under the
// plain name. The result may be a colour table, so the caller must check dataType before using it
// as a bump map.
RenderStatus findCachedBump(const char* name, const char* key, TableCache* cache, int32_t dataType,
                            Table** out, char** outName) {
    *out = nullptr;
    *outName = nullptr;
    char* d = derivedName(kBumpWord, name);
    if (d == nullptr) return tableErr(rsNoMemory);
    RenderStatus rc = findCachedTable(d, key, cache, dataType, out);
    // Recognises a type mismatch where the cached table is RGB8 or RGBA8. Such a table can serve
    // as the source for img2bmp, so the error is cleared and the table handed back.
    auto colourFind = [&](RenderStatus r) {
        return statusCode(r) == rsCantConvertData && *out != nullptr &&
               ((*out)->dataType == kDataRGBA8 || (*out)->dataType == kDataRGB8);
    };
    if (colourFind(rc)) rc = 0;
    if (rc != 0 || *out != nullptr) {
        *outName = d;
        return rc;
    }
    freeBytes(d);
    *outName = copyString(name);
    if (*outName == nullptr) return tableErr(rsNoMemory);
    rc = findCachedTable(name, key, cache, dataType, out);
    if (colourFind(rc)) rc = 0;
    return rc;
}

// Looks in the cache first. A direct hit is marked as used and returned; otherwise a cached source
// is converted or the file is loaded, and the new table is added to the cache. The returned
// pointer is kept alive by the cache's reference, not by one of the caller's. nameBuf, if given,
// must hold kShaderTableNameSize bytes and already contain a terminated string, because it is
// compared before it is written.
RenderStatus getShaderTable(Table** out, char* nameBuf, const char* name, const char* key,
                            TableCache* cache, RenderContext* ctx, int32_t dataType, int32_t memOrg,
                            int32_t sampleType, uint32_t flags, const char* options) {
    *out = nullptr;
    if (memOrg != kMemResident) return tableErr(rsNeedsMemResident);
    if (name == nullptr || cache == nullptr) return tableErr(rsFailure);
    Table* found = nullptr;
    Table* source = nullptr;
    char* found_name = nullptr;
    const bool bump = dataType == kDataBump;
    const bool colour = dataType == kDataRGBA8 || dataType == kDataRGB8;
    const bool mipWanted = sampleType == 3;
    RenderStatus rc = 0;
    if (bump) {
        rc = findCachedBump(name, key, cache, dataType, &found, &found_name);
        // A cached colour table is not the answer but the input for a bump map. Moving it to
        // source and clearing found skips the hit path below and leads to the conversion.
        if (rc == 0 && found != nullptr && found->dataType != kDataBump) {
            source = found;
            found = nullptr;
        }
    } else if (colour) {
        rc = findCachedTexture(name, key, cache, dataType, mipWanted, &found, &found_name);
        // The same move for a texture that is cached without mip levels although they are wanted.
        if (rc == 0 && found != nullptr && mipWanted && !(found->flags & kTableMipMapped)) {
            source = found;
            found = nullptr;
        }
    } else {
        rc = findCachedTable(name, key, cache, dataType, &found);
        found_name = copyString(name);
        if (rc == 0 && found_name == nullptr) rc = tableErr(rsNoMemory);
    }
    if (rc != 0) {
        freeBytes(found_name);
        return rc;
    }
    if (found != nullptr) {
        // The use is recorded under the name that matched, which may be the derived one. If that
        // fails the table is not handed out.
        rc = tableCacheMarkUse(cache, found_name, key);
        if (rc == 0) {
            *out = found;
            if (nameBuf != nullptr && std::strcmp(nameBuf, found_name) != 0)
                std::snprintf(nameBuf, kShaderTableNameSize, "%s", found_name);
        }
        freeBytes(found_name);
        return rc;
    }
    freeBytes(found_name);
    // Load or convert into a new memory table.
    char* working = nullptr;
    Table* result = nullptr;
    if (RenderStatus e = newTableObject(&result, ctx, kMemResident); e != 0) return e;
    if (bump && source != nullptr) {
        working = derivedName(kBumpWord, name);
        rc = working ? img2bmp(source, result, name, 0, options) : tableErr(rsNoMemory);
    } else if (bump && flags == 1) {
        // The picture is loaded as RGB8 into a temporary table and converted. With other flags a
        // bump request falls through to the last branch, which loads the file as kDataBump
        // directly.
        working = derivedName(kBumpWord, name);
        Table* tmp = nullptr;
        rc = working ? loadFile(&tmp, ctx, kDataRGB8, name, options) : tableErr(rsNoMemory);
        if (rc == 0) rc = img2bmp(tmp, result, name, 0, options);
        if (tmp != nullptr) {
            // The temporary is released whether or not the conversion worked, and a failed release
            // is merged into the status.
            const RenderStatus rel = releaseTable(tmp);
            if (rel != 0) rc = combine(rc, rel);
        }
    } else if (colour && source != nullptr) {
        working = derivedName(kTextureWord, name);
        rc = working ? img2txr(source, result, name, 0, options) : tableErr(rsNoMemory);
    } else {
        working = copyString(name);
        if (working == nullptr) rc = tableErr(rsNoMemory);
        Table* loaded = nullptr;
        if (rc == 0) {
            // loadFile creates its own table object, so the empty one made above is dropped first.
            // Clearing the pointer keeps the release at the end from touching it again.
            releaseTable(result);
            result = nullptr;
            rc = loadFile(&loaded, ctx, dataType, name, options);
        }
        // A freshly loaded picture without mip levels is converted and then dropped. The converted
        // table is cached under the plain name, since the loaded one never enters the cache.
        if (rc == 0 && colour && mipWanted && !(loaded->flags & kTableMipMapped)) {
            rc = newTableObject(&result, ctx, kMemResident);
            if (rc == 0) rc = img2txr(loaded, result, name, 0, options);
            const RenderStatus rel = releaseTable(loaded);
            if (rc == 0 && rel != 0) rc = combine(rc, rel);
        } else {
            result = loaded;
        }
    }
    // For bump maps -1 stands for no choice, and they get sample type 3, the value that requests
    // mip-mapping for colour textures.
    if (bump && sampleType == -1) sampleType = 3;
    // The sampler is chosen before the table enters the cache, so a table whose sample type is
    // refused is never cached.
    if (rc == 0) rc = setTableSampleType(result, sampleType, 0, nullptr);
    if (rc == 0) rc = tableCacheAdd(cache, working, key, result);
    if (result != nullptr) {
        // The cache holds the only reference once it has the table.
        const RenderStatus rel = releaseTable(result);
        if (rel != 0) rc = combine(rc, rel);
    }
    if (rc == 0) {
        *out = result;
        if (nameBuf != nullptr && std::strcmp(nameBuf, working) != 0)
            std::snprintf(nameBuf, kShaderTableNameSize, "%s", working);
    }
    freeBytes(working);
    return rc;
}

// Removes at most one entry per call: the plain name if present, else the bump map, else the
// mip-mapped texture. If both "wood" and its derived texture are cached, a first call with "wood"
// removes the plain table and a second one the derived table. A name stored in nameBuf by
// getShaderTable matches directly. Finding nothing is a failure.
RenderStatus releaseShaderTable(const char* name, const char* key, TableCache* cache) {
    if (name == nullptr || cache == nullptr) return tableErr(rsFailure);
    if (tableCacheFind(cache, name, key) != nullptr) return tableCacheRemove(cache, name, key);
    for (const char* word : {kBumpWord, kTextureWord}) {
        char* d = derivedName(word, name);
        if (d == nullptr) return tableErr(rsNoMemory);
        const bool present = tableCacheFind(cache, d, key) != nullptr;
        const RenderStatus rc = present ? tableCacheRemove(cache, d, key) : 0;
        freeBytes(d);
        if (present) return rc;
    }
    return tableErr(rsFailure);
}

}  // namespace vlr
