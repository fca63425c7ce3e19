// Polygon-list callbacks: the polygon source of items added with addObject.
// They answer as an application's callbacks do: 0 here it is, 1 no more.
// Holds: a polygon handle is the address of its PlPolygon entry; the
// polygon cursor moves only in plNextPolygon and the vertex cursor only in
// plNextVertex, each reset by plBegin and plPolygonFormat.
#include <cassert>
#include <cstring>

#include "core/render/base/polylist.h"
#include "core/render/prims/prim_data.h"

namespace vlr {

namespace {

PolygonList* listOf(AppWord list) {
    return reinterpret_cast<PolygonList*>(list);
}

}  // namespace

// 0 (there are polygons), or 1 for a missing list.
int plBegin(AppWord, AppWord list) {
    PolygonList* l = listOf(list);
    if (l == nullptr) return 1;
    l->polygonCursor = 0;
    return 0;
}

// 0 and the next polygon, 1 after the last. The list has no per-polygon
// surface index, so every polygon takes attribute 0.
int plNextPolygon(AppWord, AppWord list, AppWord, AppWord* polygon, uint32_t* flags,
                  uint16_t* attribute) {
    PolygonList* l = listOf(list);
    if (l->polygonCursor >= l->polygonCount) return 1;
    const PlPolygon* e = &l->polygons[l->polygonCursor++];
    uint32_t f = e->flags;
    if (l->flags & kPlAddFour) f += 4;
    if (l->flags & kPlAddSix) f += 6;
    if (l->flags & kPlSetTwo) f |= 0x2;
    if (l->flags & kPlNoRays) f |= 0x10;
    *polygon = reinterpret_cast<AppWord>(e);
    *flags = f;
    *attribute = 0;
    return 0;
}

// 0; the vertices carry no named groups (layout 0).
int plPolygonFormat(AppWord, AppWord list, AppWord, uint16_t* layout, int16_t* floats) {
    PolygonList* l = listOf(list);
    l->vertexCursor = 0;
    *layout = 0;
    *floats = l->floatsPerVertex;
    return 0;
}

// 0 and the next vertex copied out, 1 after the polygon's last.
int plNextVertex(AppWord, AppWord list, AppWord polygon, float* vertex) {
    PolygonList* l = listOf(list);
    const auto* e = reinterpret_cast<const PlPolygon*>(polygon);
    assert(e != nullptr && l->floatsPerVertex > 0);
    if (l->vertexCursor < 0 || static_cast<uint32_t>(l->vertexCursor) >= e->vertexCount) return 1;
    size_t i = static_cast<size_t>(e->firstVertex) + static_cast<uint32_t>(l->vertexCursor++);
    if (l->flags & kPlIndexed) i = l->indexMap[i];
    const size_t fpv = static_cast<size_t>(l->floatsPerVertex);
    std::memcpy(vertex, l->vertices + i * fpv, fpv * sizeof(float));
    return 0;
}

}  // namespace vlr
