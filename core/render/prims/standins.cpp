// Services the primitives call that the scan engine and the spatial
// subdivision object supply. Until they exist: the subdivision class has
// only the default slots. (Polygon scan conversion lives with the scan engine.)
#include "core/render/prims/prim_data.h"

namespace vlr {

void ssFillClass(PrimClass*) {}

}  // namespace vlr
