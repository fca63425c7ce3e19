// Material and path libraries (least form); see library.h.
#include "core/ui/library.h"

int32_t matLibOpen() {
    return 0;
}
void matLibReleaseAll() {}
int32_t pathLibOpen() {
    return 0;
}
void pathLibClose() {}
