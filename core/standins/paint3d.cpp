// 3D paint: no painting session yet.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/paint3d.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/standins/standin.h"

VLX_WEAK void paint3dRefreshView() {}
VLX_WEAK void paint3dEndSession() {}
VLX_WEAK void paint3dReleaseObject() {}
VLX_WEAK int32_t paint3dNoDraft() {
    return 0;
}
VLX_WEAK void paint3dAbortSession() {}
VLX_WEAK void paint3dDisableMrecTool(void*) {}
VLX_WEAK void paint3dLockSelectControls() {}
