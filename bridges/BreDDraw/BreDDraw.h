// The DirectDraw bridge "BreDDraw": the core creates its DirectDraw object
// through this library, so that only the bridge needs DirectDraw.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

extern "C" {

// The bridge's version, 1.
uint32_t BrenmDDrawVersion();
// DirectDrawCreate with the same arguments; its result unchanged.
HRESULT BrenmDirectDrawCreate(GUID* device, IDirectDraw** out, void* outer);

}
