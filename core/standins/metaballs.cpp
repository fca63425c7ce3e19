// Metaball commands: nothing is converted.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/metaballs.h"

#include "core/standins/standin.h"

VLX_WEAK int32_t mbCommand(int32_t) {
    return 1;
}
