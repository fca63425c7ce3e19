// 3D paint: no session, no tiles, no folders to clean.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/paint3d.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/files/keptchunk.h"
#include "core/standins/standin.h"

VLX_WEAK int32_t paint3dAttrCreate(void** out) {
    return keptNodeCreate(out, 49);
}
VLX_WEAK void paint3dRefreshView() {}
VLX_WEAK void paint3dEndSession() {}
VLX_WEAK void paint3dReleaseObject() {}
VLX_WEAK int32_t paint3dNoDraft() {
    return 0;
}
VLX_WEAK int32_t paint3dBuildTiles(void*, void*) {
    return 0;
}
VLX_WEAK int32_t paint3dBuildTilesOnRender(void*, void*) {
    return 0;
}
VLX_WEAK void paint3dAbortSession() {}
VLX_WEAK void paint3dRelinkAfterLoad(void*) {}
VLX_WEAK void paint3dCleanFolders() {}
// Without 3D paint no object carries paint tiles.
VLX_WEAK int32_t paint3dCopyTextures(void*, void*) {
    return 0;
}
VLX_WEAK void paint3dShowTextureName(void*) {}
VLX_WEAK void paint3dDisableMrecTool(void*) {}
VLX_WEAK void paint3dLockSelectControls() {}
VLX_WEAK void paint3dSaveCounters(void*, void** list, int32_t* count) {
    *list = nullptr;
    *count = 0;
}
VLX_WEAK void paint3dRestoreCounters(void*, void*, int32_t) {}
VLX_WEAK void paint3dSnapshotCounters(void*, void** list, int32_t* count) {
    *list = nullptr;
    *count = 0;
}
VLX_WEAK void paint3dDeleteSavedTiles(void*) {}
VLX_WEAK void paint3dFreeSavedNames(void*) {}
