// Metaballs: no group is polygonized or rebuilt.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/metaballs.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/files/keptchunk.h"
#include "core/standins/standin.h"

VLX_WEAK int32_t mbPolygonize(void*, void**, int32_t) {
    return 0;
}
VLX_WEAK int32_t mbGroupCreate(void** out) {
    return keptNodeCreate(out, 44);
}
VLX_WEAK void mbRebuildAfterLoad(void*) {}
VLX_WEAK int32_t mbCommand(int32_t) {
    return 1;
}
