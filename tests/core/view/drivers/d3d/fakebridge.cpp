// A DirectDraw bridge that is not right: its version answer and whether it
// has a create entry are set when it is built.
#include "platform/ddraw/ddraw.h"

extern "C" {

uint32_t BrenmDDrawVersion() {
    return BRIDGE_VERSION;
}

#if BRIDGE_CREATE
HRESULT BrenmDirectDrawCreate(GUID* device, IDirectDraw** out, void* outer) {
    return DirectDrawCreate(device, out, outer);
}
#endif
}
