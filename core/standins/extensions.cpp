// The PostScript host calls: no extension listens.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/extensions.h"

#include "core/standins/standin.h"

VLX_WEAK uint32_t psHostCallFunction(uint32_t, const uintptr_t*, int32_t) {
    return 0;
}
VLX_WEAK void psHostFlush(int32_t, int32_t) {}
