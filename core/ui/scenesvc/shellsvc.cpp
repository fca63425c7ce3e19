// Least forms of the shell services the scene calls; see shellsvc.h. Weak,
// so the shell's own definitions take their place.
#include "core/ui/scenesvc/shellsvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t mouseTrackDrag(int32_t, int32_t, uint32_t,
                                int32_t (*)(void*, int32_t, int32_t, uint32_t), void*) {
    return 0;
}
