// The resource module and string loading; see resource.h. The module is
// kept by appRegisterWindowClasses.
#include "core/ui/resource.h"

#include "core/ui/mainwin.h"

int32_t uiResLoadString(uint32_t id, char* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = 0;
    (void)LoadString(resGetModule(), id, buffer, size);
    return 0;
}
