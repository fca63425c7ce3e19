// The render driver (see render.h): the program-wide table cache, the abort
// flag and renderScene.
#include "core/renderfront/render.h"

#include "core/render/table_cache.h"
#include "core/ui/msgloop.h"

namespace {
vlr::TableCache* gCache = nullptr;
uint16_t gAbort = 0;
}  // namespace

int32_t renderLibraryInit() {
    if (gCache) return 0;
    return vlr::createTableCache(&gCache) == 0 ? 0 : -1;
}

void renderLibraryTerm() {
    if (gCache) (void)vlr::destroyTableCache(gCache);
    gCache = nullptr;
}

vlr::TableCache* renderTableCache() {
    return gCache;
}

void renderTableCacheReset() {
    renderLibraryTerm();
    (void)renderLibraryInit();
}

int renderAbortPoll() {
    gAbort = appCheckAbort(0) ? 1 : 0;
    return gAbort;
}

uint16_t renderAbortFlag() {
    return gAbort;
}

int32_t renderScene(View*, IRect*, void*, const uint8_t*, RenderOutputOptions*, uint16_t,
                    ImageSession*) {
    return -11;
}
