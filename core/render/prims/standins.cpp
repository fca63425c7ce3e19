// Services the primitives call that the scan engine, the spatial
// subdivision object and the polygon-list module supply. Until they exist:
// the subdivision class has only the default slots, and a polygon list
// holds no polygons. (Polygon scan conversion lives with the scan engine.)
#include "core/render/prims/prim_data.h"

namespace vlr {

void ssFillClass(PrimClass*) {}

int plBegin(AppWord, AppWord) { return 1; }
int plNextPolygon(AppWord, AppWord, AppWord, AppWord*, uint32_t*, uint16_t*) { return 1; }
int plPolygonFormat(AppWord, AppWord, AppWord, uint16_t*, int16_t*) { return 1; }
int plNextVertex(AppWord, AppWord, AppWord, float*) { return 1; }

}  // namespace vlr
