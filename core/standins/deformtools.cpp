// The deformation tools: no lattice is active in a tool, nothing is cut or
// selected.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/deformtools.h"

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/files/keptchunk.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/standin.h"

VLX_WEAK void deformMarkLinksDirty(void*, void*) {}
