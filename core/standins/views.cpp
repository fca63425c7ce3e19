// Views and display drivers not built yet: the display settings.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/views.h"

#include "core/standins/standin.h"
#include "core/view/redraw.h"

VLX_WEAK DisplaySettings displaySettings = {0, 0, 0, 1, 0, 0, nullptr};
VLX_WEAK uint16_t redrawBoxThreshold = 1000;
