// Least forms of the shell services the scene calls; see shellsvc.h. Weak,
// so the shell's own definitions take their place.
#include "core/ui/scenesvc/shellsvc.h"

#include "core/base/mem.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void appGetScreenSize(int32_t* width, int32_t* height) {
    *width = 1024;
    *height = 768;
}
VLX_WEAK void appCompactMemory() {
    memCompact();
}
VLX_WEAK int32_t mouseTrackDrag(int32_t, int32_t, uint32_t,
                                int32_t (*)(void*, int32_t, int32_t, uint32_t), void*) {
    return 0;
}
