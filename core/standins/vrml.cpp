// OLE and the world browser's scene switch: no OLE.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/vrml.h"

#include "core/standins/standin.h"

VLX_WEAK int32_t appSceneSwitching = 0;
