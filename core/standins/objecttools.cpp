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
VLX_WEAK int32_t faceSelDestroy(void*) {
    return 0;
}
// Applying a path sweeps faces along it or gives its motion to the current
// object; until point editing and motion paths exist nothing is applied.
// Reversed in place; the face's normal triangle is turned with it.
