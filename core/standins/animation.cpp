// Animation services not built yet: the Joint track's update.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/animation.h"

#include "core/standins/standin.h"

VLX_WEAK int32_t animJointTrackUpdate(void*) {
    return 0;
}
