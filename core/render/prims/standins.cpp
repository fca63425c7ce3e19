// Services the primitives call that the scan engine, the spatial
// subdivision object and the polygon-list module supply. Until they exist:
// polygons are not scan-converted here (NOT_SUPPORTED), the subdivision
// class has only the default slots, and a polygon list holds no polygons.
#include "core/render/prims/prim_data.h"

namespace vlr {

RenderStatus polySLRender(Renderer*, Primitive*) { return rsNotSupported; }

void ssFillClass(PrimClass*) {}

int plBegin(AppWord, AppWord) { return 1; }
int plNextPolygon(AppWord, AppWord, AppWord, AppWord*, uint32_t*, uint16_t*) { return 1; }
int plPolygonFormat(AppWord, AppWord, AppWord, uint16_t*, int16_t*) { return 1; }
int plNextVertex(AppWord, AppWord, AppWord, float*) { return 1; }

}  // namespace vlr
