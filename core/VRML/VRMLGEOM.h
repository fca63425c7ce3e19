// The builders of the build table: property and transform nodes change the
// traversal state (VRMLPROP.cpp); lights and cameras become scene objects
// (VRMLPROP.cpp); shapes become polyhedra (VRMLGEOM.cpp, VRMLPRIM.cpp) and
// text becomes glyph polyhedra (VRMLTEXT.cpp). Each takes the parse state
// and the record, sets the record's object when it makes one, and returns
// 0 or a negative code (-4 bad geometry, -1 a texture index out of range,
// -2 no memory); a failed builder leaves no object behind.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct PolyFace;
struct Polyhedron;
struct VRMLNode;
struct VRMLParseState;

inline constexpr float kVRMLPi = 3.14159265358979f;
inline constexpr float kVRMLHalfPi = 1.57079632679490f;

// Property and transform nodes.
[[nodiscard]] int32_t VRMLBuildCoordinate3(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildTextureCoordinate2(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildMaterial(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildMaterialBinding(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildShapeHints(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildFontStyle(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildTexture2Transform(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildRotation(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildTransform(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildMatrixTransform(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildScale(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildTranslation(VRMLParseState* s, VRMLNode* n);
// PointLight, SpotLight and DirectionalLight (nothing when off).
[[nodiscard]] int32_t VRMLBuildLight(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildCamera(VRMLParseState* s, VRMLNode* n);
// Puts a light at the head of the pending chain (VRMLPendingLights).
void VRMLPendingLightAdd(void* light);

// Shapes.
[[nodiscard]] int32_t VRMLBuildIndexedFaceSet(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildSphere(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildCylinder(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildCone(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildCube(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildAsciiText(VRMLParseState* s, VRMLNode* n);
[[nodiscard]] int32_t VRMLBuildText(VRMLParseState* s, VRMLNode* n);  // builds nothing

// Materials from the state for a shape of partCount parts (node code for
// the binding's rule): *table gets n polyhedron material indices (memFree
// it), *count n. The polyhedron's old materials are cleared.
[[nodiscard]] int32_t VRMLBuildMaterials(VRMLParseState* s, Polyhedron* p, int32_t partCount,
                                         int32_t code, uint32_t** table, int32_t* count);
[[nodiscard]] int32_t VRMLBuildTexCoords(VRMLParseState* s, VRMLNode* n, Polyhedron* p);
void VRMLReverseCorners(PolyFace* f);
// Maps every run of exactly equal vertices to its first; the array keeps
// its size.
[[nodiscard]] int32_t VRMLMergeVertices(VRMLParseState* s, Polyhedron* p);
// Texture vertices (u, v) through the current texture matrix.
void VRMLTransformUvs(VRMLParseState* s, Polyhedron* p);
// Planar texture coordinates of one face.
[[nodiscard]] int32_t VRMLCapUv(PolyFace* f, Polyhedron* p, const float* direction,
                                const float* centre, float extentU, float extentV);
