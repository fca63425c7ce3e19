// The built-in polygon list: the library object an application hands to a
// renderer's addObject. The list only points at the application's arrays;
// releasing it frees the record, not the arrays. The polygon-list callbacks
// (prims/prim_data.h) read it the way callback-interface primitives read an
// application's polygon source.
#pragma once

#include <cstdint>

#include "core/render/memory.h"

namespace vlr {

// List flags.
inline constexpr uint32_t kPlIndexed = 0x1;  // vertices are reached through indexMap
inline constexpr uint32_t kPlAddSix = 0x4;   // every polygon's flags + 6
inline constexpr uint32_t kPlAddFour = 0x8;  // every polygon's flags + 4
inline constexpr uint32_t kPlSetTwo = 0x10;  // every polygon's flags | 0x2
inline constexpr uint32_t kPlNoRays = 0x20;  // every polygon's flags | 0x10 (never hit by rays)

// One polygon of the list.
struct PlPolygon {
    uint32_t firstVertex;  // into the vertices, or into indexMap with kPlIndexed
    uint32_t vertexCount;
    uint32_t flags;
};
static_assert(sizeof(PlPolygon) == 12);

struct PolygonList {
    LibObject obj;  // destroy = destroyObjectBase
    uint32_t flags;
    int16_t floatsPerVertex;
    int32_t polygonCount;
    const PlPolygon* polygons;
    const float* vertices;     // floatsPerVertex floats per vertex
    const uint32_t* indexMap;  // used with kPlIndexed
    int32_t polygonCursor;     // the next polygon to hand out
    int32_t vertexCursor;      // the next vertex of the current polygon
};

}  // namespace vlr
