// Weak stand-ins (see pshost.h): the host function answers 0 and the
// band flush does nothing.
#include "core/standins/pshost.h"

__attribute__((weak)) uint32_t psHostCallFunction(uint32_t, const uintptr_t*, int32_t) {
    return 0;
}

__attribute__((weak)) void psHostFlush(int32_t, int32_t) {}
