// Command handlers of the state setter (least form); see cmds.h.
#include "core/ui/cmds.h"

int32_t cmdIsSingleBit(uint16_t v) {
    return v != 0 && v <= 16384 && (v & (v - 1)) == 0 ? 1 : 0;
}

void cmdWorldMode(uint16_t, uint16_t, int32_t) {}

int32_t cmdFindAnchorTree(void*, uint16_t* url, uint16_t* description) {
    *url = 0;
    *description = 0;
    return 0;
}
