// The D3D driver's per-polyhedron cache of face triangulations. The cache
// hangs on the polyhedron (its d3dCache pointer) and is made by the first
// D3D draw of the object; its generation rises with every topology change.
#pragma once

#include <cstdint>

struct PolyFace;

struct FaceTriangles {
    PolyFace* face;
    int32_t index;
    int32_t triangleCount;
    int32_t cornerTotal;  // outer corners plus the corners of every hole
    int32_t* triangles;   // three vertex indices each
};

inline constexpr int32_t kFaceNeverTriangulated = -256;

struct D3DFaceCache {
    int32_t faceCount;
    int32_t generation;
    FaceTriangles* faces;
    int32_t* stamps;  // per face: the generation its triangles were made in
};

// Frees the polyhedron's cache (any other node is left alone). 0.
int32_t d3dDropObjectTextures(void* node);
// d3dDropObjectTextures on every node of the live scene.
void d3dFreeSceneFaceCaches();
