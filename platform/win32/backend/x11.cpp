// placeholder
#include "platform/win32/backend/backend.h"
const DisplayBackend* backendX11() { return nullptr; }
