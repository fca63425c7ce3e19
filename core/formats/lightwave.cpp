// Placeholder until the reader lands: the format is not read yet.
#include "core/base/err.h"
#include "core/formats/formats.h"

int32_t fmtReadLightWave(FileStream*, void** o, uint32_t) {
    *o = nullptr;
    return errNotImplemented;
}
