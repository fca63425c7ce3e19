// The bridge forwards its one call to DirectDrawCreate as it stands.
#include "bridges/BreDDraw/BreDDraw.h"

extern "C" {

__attribute__((visibility("default"))) uint32_t BrenmDDrawVersion() {
    return 1;
}

__attribute__((visibility("default"))) HRESULT BrenmDirectDrawCreate(GUID* device,
                                                                     IDirectDraw** out,
                                                                     void* outer) {
    return DirectDrawCreate(device, out, outer);
}

}
