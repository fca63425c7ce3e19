// Least forms of the services of the world reader and the PostScript
// import; see fmtsvc.h. Weak, so the subsystems' own
// definitions take their place.
#include "core/formats/svc/fmtsvc.h"

#include "core/base/err.h"
#include "core/formats/formats.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t VRMLLoadWorld(const char*, int32_t, int32_t, int32_t) {
    return errNotImplemented;
}
VLX_WEAK int32_t VRMLLoadWorldAndRecord(const char*) {
    return errNotImplemented;
}
