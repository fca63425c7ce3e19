// The two marker meshes the display drivers draw as the per-view selection
// markers: an eight-sided pointer (white and grey) and three coloured axis
// bars. They belong to no scene and live from start-up to shut-down.
#pragma once

#include <cstdint>

struct Polyhedron;

struct MarkerFace {
    uint32_t material;
    uint16_t count;  // 3 or 4
    uint32_t vertices[4];
};

// 0, also when a mesh cannot be built (its global then stays null).
int32_t appCreateMarkerMeshes();
int32_t appDeleteMarkerMeshes();
// A new polyhedron of the tables, or null.
[[nodiscard]] Polyhedron* appBuildMarkerMesh(const float* vertices, const MarkerFace* faces,
                                             int32_t vertexCount, int32_t faceCount);
// Marker 0 (pointer) or 1 (axes), or null.
[[nodiscard]] Polyhedron* appGetMarkerMesh(int32_t which);
