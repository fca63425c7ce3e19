// Weak stand-ins of point editing and the object tools the shell calls (see
// neighbours.h): no numeric entry to reset, no group or glue tool, no UV
// projection; palette records are tracked blocks.
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void peditResetNumericEntry() {}
VLX_WEAK void selGroupRemoveCurrobj(int32_t) {}
VLX_WEAK void glueSelectTool(int32_t) {}
VLX_WEAK void uvprojApplyCurrobj() {}
VLX_WEAK void drawtoolCommand(uint16_t) {}

VLX_WEAK int32_t palAlloc(int32_t count, LOGPALETTE** out) {
    *out = nullptr;
    if (count < 1) count = 1;
    size_t size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count - 1);
    *out = static_cast<LOGPALETTE*>(memCalloc(size));
    return *out ? 0 : errNoMemory;
}
VLX_WEAK void palFree(LOGPALETTE* record) {
    memFree(record);
}
