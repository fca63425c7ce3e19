// Least forms of the services of the shell, the world reader, the
// PostScript import and the formats still to come (RSD, DXF, the 3DS ASCII
// writer); see fmtsvc.h and formats.h. Weak, so the subsystems' own
// definitions take their place.
#include "core/formats/svc/fmtsvc.h"

#include "core/base/err.h"
#include "core/formats/formats.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK uint16_t optDlgRun(uint16_t) {
    return 1;
}
VLX_WEAK int32_t VRMLLoadWorld(const char*, int32_t, int32_t, int32_t) {
    return errNotImplemented;
}
VLX_WEAK int32_t VRMLLoadWorldAndRecord(const char*) {
    return errNotImplemented;
}
VLX_WEAK int32_t psImportFile(const char*, void** outTree, int32_t) {
    *outTree = nullptr;
    return errNotImplemented;
}
VLX_WEAK int32_t fmtReadRsd(const char*, void** outTree, int32_t) {
    *outTree = nullptr;
    return errNotImplemented;
}
// Until a writer exists its extension is refused like an unknown one.
VLX_WEAK int32_t fmtWriteRsd(void*, const char*, int32_t) {
    return errBadFormat;
}
