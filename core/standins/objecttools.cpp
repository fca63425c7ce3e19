// The object tools and mesh operations: selecting a tool does nothing,
// operations change nothing and give no result; materials and glyph
// outlines get their least working forms.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/objecttools.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/material/texfind.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/standin.h"
#include "core/ui/pathlib.h"

// No object tool, paint or mesh operation exists yet: selecting one does
// nothing, operations change nothing and give no result.
VLX_WEAK void dimsSelectTool(int32_t) {}
// No dimension is made yet: the press is not taken.
VLX_WEAK int32_t dimsMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keyFlags) {
    return standinHooks.dimsMouse ? standinHooks.dimsMouse(tool, x, y, keyFlags) : 0;
}
VLX_WEAK int32_t dimsToolEvent(ModelingTool*, int32_t, int32_t, int32_t, intptr_t) {
    return 1;
}
VLX_WEAK int32_t faceSelDestroy(void*) {
    return 0;
}
// Applying a path sweeps faces along it or gives its motion to the current
// object; until point editing and motion paths exist nothing is applied.
// Reversed in place; the face's normal triangle is turned with it.
