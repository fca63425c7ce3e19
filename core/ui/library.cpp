// The path library (least form); see library.h.
#include "core/ui/library.h"

int32_t pathLibOpen() {
    return 0;
}
void pathLibClose() {}
