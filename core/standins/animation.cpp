// Animation services not built yet: the path editing tool, and recorded
// time edits replayed after a load.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/animation.h"

#include "core/anim/anim.h"
#include "core/standins/standin.h"

VLX_WEAK void animResolveTimeTracks(void*) {}
VLX_WEAK void pathSetDrawMode(uint16_t value) {
    if (standinHooks.pathSetDrawMode) standinHooks.pathSetDrawMode(value);
}
