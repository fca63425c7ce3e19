// The table cache: a chain of entries, newest first, from a block pool. An
// entry holds one reference to its table and a use count; the last remove
// releases the reference. Destroying the cache releases every entry's
// reference, so no table is left held by a cache that no longer exists.
#include <cstring>

#include "core/render/table_cache.h"
#include "core/render/tables/table_internal.h"

namespace vlr {

struct TableCacheEntry {
    char* name;
    char* key;
    Table* table;
    uint32_t useCount;
    TableCacheEntry* next;
};

struct TableCache {
    int (*compare)(const char*, const char*);
    TableCacheEntry* entries;
    BlockPool* entryPool;
    TableCacheEntry* cursor;
};

namespace {

bool matches(const TableCache* c, const TableCacheEntry* e, const char* name, const char* key) {
    if (c->compare(e->name, name) != 0) return false;
    if (e->key == nullptr || key == nullptr) return e->key == nullptr && key == nullptr;
    return c->compare(e->key, key) == 0;
}

TableCacheEntry** findLink(TableCache* c, const char* name, const char* key) {
    for (TableCacheEntry** link = &c->entries; *link != nullptr; link = &(*link)->next)
        if (matches(c, *link, name, key)) return link;
    return nullptr;
}

}  // namespace

int tableCacheCompare(const char* a, const char* b) {
    const int r = std::strcmp(a, b);  // byte-wise, as unsigned values
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

RenderStatus createTableCache(TableCache** out) {
    *out = nullptr;
    auto* c = static_cast<TableCache*>(getBytes(sizeof(TableCache)));
    if (c == nullptr) return tableErr(rsNoMemory);
    c->entryPool = blockPoolCreate(sizeof(TableCacheEntry), 20, 20);
    if (c->entryPool == nullptr) {
        freeBytes(c);
        return tableErr(rsNoMemory);
    }
    c->compare = tableCacheCompare;
    c->entries = nullptr;
    c->cursor = nullptr;
    *out = c;
    return 0;
}

RenderStatus destroyTableCache(TableCache* cache) {
    if (cache == nullptr) return 0;
    // Every entry gives its table reference back, whatever its use count: a
    // table that holders outside the cache still reference stays alive
    // through their references, and nothing is left without an owner. A
    // failing release does not stop the others; the first failure is
    // returned.
    RenderStatus rc = 0;
    for (TableCacheEntry* e = cache->entries; e != nullptr;) {
        TableCacheEntry* next = e->next;
        const RenderStatus rel = releaseTable(e->table);
        if (rc == 0) rc = rel;
        freeBytes(e->name);
        freeBytes(e->key);
        e = next;
    }
    blockPoolDestroy(cache->entryPool);
    freeBytes(cache);
    return rc;
}

Table* tableCacheFind(TableCache* cache, const char* name, const char* key) {
    if (cache == nullptr || name == nullptr) return nullptr;
    TableCacheEntry** link = findLink(cache, name, key);
    return link ? (*link)->table : nullptr;
}

uint32_t tableCacheUseCount(TableCache* cache, const char* name, const char* key) {
    if (cache == nullptr || name == nullptr) return 0;
    TableCacheEntry** link = findLink(cache, name, key);
    return link ? (*link)->useCount : 0;
}

RenderStatus tableCacheMarkUse(TableCache* cache, const char* name, const char* key) {
    if (cache == nullptr || name == nullptr) return tableErr(rsFailure);
    TableCacheEntry** link = findLink(cache, name, key);
    if (link == nullptr) return tableErr(rsFailure);
    ++(*link)->useCount;
    return 0;
}

RenderStatus tableCacheAdd(TableCache* cache, const char* name, const char* key, Table* table) {
    if (cache == nullptr || name == nullptr || table == nullptr) return tableErr(rsFailure);
    if (findLink(cache, name, key) != nullptr)
        if (RenderStatus rc = tableCacheRemove(cache, name, key); rc != 0) return rc;
    auto* e = static_cast<TableCacheEntry*>(blockPoolAlloc(cache->entryPool));
    if (e == nullptr) return tableErr(rsNoMemory);
    e->name = copyString(name);
    e->key = key ? copyString(key) : nullptr;
    if (e->name == nullptr || (key != nullptr && e->key == nullptr)) {
        freeBytes(e->name);
        freeBytes(e->key);
        blockPoolFree(cache->entryPool, e);
        return tableErr(rsNoMemory);
    }
    e->table = table;
    e->useCount = 1;
    e->next = cache->entries;
    cache->entries = e;
    ++table->obj.refCount;
    return 0;
}

RenderStatus tableCacheRemove(TableCache* cache, const char* name, const char* key) {
    if (cache == nullptr || name == nullptr) return tableErr(rsFailure);
    TableCacheEntry** link = findLink(cache, name, key);
    if (link == nullptr) return tableErr(rsFailure);
    TableCacheEntry* e = *link;
    if (--e->useCount > 0) return 0;
    *link = e->next;
    if (cache->cursor == e) cache->cursor = e->next;
    const RenderStatus rc = releaseTable(e->table);
    freeBytes(e->name);
    freeBytes(e->key);
    blockPoolFree(cache->entryPool, e);
    return rc;
}

RenderStatus tableCacheCopy(TableCache* src, TableCache* dst) {
    if (src == nullptr || dst == nullptr) return tableErr(rsFailure);
    for (TableCacheEntry* e = src->entries; e != nullptr; e = e->next)
        if (RenderStatus rc = tableCacheAdd(dst, e->name, e->key, e->table); rc != 0) return rc;
    return 0;
}

int32_t tableCacheCount(const TableCache* cache) {
    int32_t n = 0;
    if (cache == nullptr) return 0;
    for (const TableCacheEntry* e = cache->entries; e != nullptr; e = e->next) ++n;
    return n;
}

void tableCacheRewind(TableCache* cache) {
    if (cache) cache->cursor = cache->entries;
}

const char* tableCacheNext(TableCache* cache) {
    if (cache == nullptr || cache->cursor == nullptr) return nullptr;
    const char* name = cache->cursor->name;
    cache->cursor = cache->cursor->next;
    return name;
}

}  // namespace vlr
