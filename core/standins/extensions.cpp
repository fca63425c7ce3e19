// Extensions and the PostScript host calls: no extension listens.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/extensions.h"

#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/standins/standin.h"

VLX_WEAK int32_t extAttrOnTrackCreate(int32_t, void*) {
    return 0;
}
VLX_WEAK int32_t extAttrOnRefresh(int32_t kind, void* obj) {
    if (standinHooks.extAttrOnRefresh) return standinHooks.extAttrOnRefresh(kind, obj);
    return 0;
}
VLX_WEAK int32_t extAttrOnSetKey(int32_t, void*, float) {
    return 0;
}
VLX_WEAK int32_t extAttrOnUnsetKey(int32_t, void*, float) {
    return 0;
}
VLX_WEAK int32_t extAttrOnApply(int32_t kind, void* obj, float time) {
    if (standinHooks.extAttrOnApply) return standinHooks.extAttrOnApply(kind, obj, time);
    return 0;
}
VLX_WEAK uint32_t psHostCallFunction(uint32_t, const uintptr_t*, int32_t) {
    return 0;
}
VLX_WEAK void psHostFlush(int32_t, int32_t) {}
VLX_WEAK void apiExitHook() {}
VLX_WEAK void extOnStateChange(int32_t, uint16_t, uint16_t) {}
VLX_WEAK void extReloadButtons() {}
VLX_WEAK void extOnButtonRightClick(uint16_t, uint16_t) {}
VLX_WEAK int32_t extFireActiveTimeChanged() {
    return 0;
}
VLX_WEAK void extFireSelectionChanged() {
    if (standinHooks.extFireSelectionChanged) standinHooks.extFireSelectionChanged();
}
