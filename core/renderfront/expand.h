// Primitive expansion: the faces of one polyhedron as polygon primitives of
// the rendering library, made when the renderer asks for an application
// object. Positions are world positions and normals the smoothed outward
// normals, both in the renderer's axes; each face is bound to one of the
// surface slots of its object's list.
#pragma once

#include <cstdint>

struct Polyhedron;
struct PolyFace;
struct FaceCorner;
struct RenderWalkContext;
namespace vlr {
struct Renderer;
struct Primitive;
}  // namespace vlr

// Expands one polyhedron into the container (null: straight to the
// renderer), its surface slots counted from firstSlot. 0 or -2.
[[nodiscard]] int32_t primExpandPolyhedron(vlr::Renderer* r, RenderWalkContext* ctx, Polyhedron* p,
                                           vlr::Primitive* container, uint32_t firstSlot);
// True when the face turns away from the eye point (modeller axes).
[[nodiscard]] bool primFaceIsBackfacing(const float* world, const PolyFace* face,
                                        const float eye[3]);
// World positions of the vertices (three floats each, memFree them), or null.
[[nodiscard]] float* primWorldVertices(const Polyhedron* p);
// Unit face normals of every face from world positions (memFree them), or null.
[[nodiscard]] float* primFaceNormals(const Polyhedron* p, const float* world);
// The corner of the face's outer loop or holes that uses the vertex, or null.
[[nodiscard]] const FaceCorner* primFindCorner(const PolyFace* face, uint32_t vertex);
