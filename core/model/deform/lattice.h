// The lattice (node class 3): the control volume of free-form deformation,
// a box of centre X0 and edge vectors S, T, U divided into floors along
// each edge, with a grid of control points whose displacement deforms the
// polyhedra linked to it. With nx = floors_S x subdivisions_S (ny, nz
// alike) the grid holds (nx + 1)(ny + 1)(nz + 1) points, S index fastest;
// point (i, j, k) rests at X0 + S (i / nx - 0.5) + T (j / ny - 0.5) +
// U (k / nz - 0.5), so the points at multiples of the subdivisions are the
// floor corners. The grid is not stored in files: it is rebuilt from the
// frame after loading.
//
// The records that tie lattices to objects live here too: a lattice keeps
// one LatticeObjectLink (class 25) per object it deforms; each deformed
// polyhedron keeps a DeformLink (classes 26-28) per lattice and one
// DeformVertexStore (class 24) with its undeformed vertices.
#pragma once

#include <cstdint>

#include "core/base/node.h"

struct ChunkFile;
struct DrawContext;

inline constexpr uint16_t kLatticeMeshBuilt = 0x01;
inline constexpr uint16_t kLatticeSurfacePatch = 0x02;
inline constexpr uint16_t kLatticeLinear = 0x04;
inline constexpr uint16_t kLatticeCube = 0x08;
inline constexpr uint16_t kLatticePipe = 0x10;
inline constexpr uint16_t kLatticeResizing = 0x20;
inline constexpr uint16_t kLatticePlane = 0x40;
inline constexpr uint16_t kLatticeKindBits = 0x58;
inline constexpr uint8_t kLatticeEditing = 0x04;
inline constexpr uint16_t kLatticeNoHandle = 512;
// No grid holds more points than this (a floor count from a file could
// ask for far more than memory).
inline constexpr uint32_t kLatticeMaxPoints = 1u << 24;

struct Lattice {
    NodeHeader head;  // axes (aspect 2), transform: lattice space to world (3), units (9)
    uint32_t pointCount;
    float* points;  // three floats per point, lattice space
    Mx34 inverse;   // refreshed when a deformation drag begins
    uint16_t latticeFlags;
    int16_t floors[3];
    float x0[3];
    float s[3], t[3], u[3];
    uint8_t patchFlags;
    uint8_t editFlags;
    int16_t subdiv[3];
    float handlePoint[3];
    uint16_t pickedHandle;
    float handleSize;
};

inline constexpr uint16_t kClassVertexStore = 24;
inline constexpr uint16_t kClassLatticeObjectLink = 25;
inline constexpr uint16_t kClassDeformLinkOwn = 26;     // the lattice is the object's child
inline constexpr uint16_t kClassDeformLinkParent = 27;  // the lattice sits higher in its tree
inline constexpr uint16_t kClassDeformLinkShared = 28;  // the lattice lies outside it
inline constexpr uint16_t kClassDeformFlags = 29;

inline constexpr uint16_t kLinkDeferred = 0x0E;  // 0x02, 0x04, 0x08
inline constexpr uint16_t kLinkPending = 0x10;
inline constexpr uint16_t kLinkStale = 0x20;
inline constexpr uint16_t kLinkAppended = 0x80;
inline constexpr uint16_t kDeformLinkDisabled = 0x800;

struct DeformLink {
    NodeHeader head;
    Lattice* lattice;
    uint16_t linkFlags;
    float* local;  // (s, t, u) per vertex
    uint32_t vertexCount;
    uint8_t* marks;      // per vertex: 0 affected, 255 not
    int32_t* drawEdges;  // strips of the edges touching affected vertices
    uint16_t floors[3];  // the lattice's floors when the coordinates were taken
};

inline constexpr uint16_t kStoreMovedOwn = 0x200;
inline constexpr uint16_t kStoreMovedParent = 0x80;
inline constexpr uint16_t kStoreMovedShared = 0x400;
inline constexpr uint16_t kStoreIgnoreMarks = 0x8000;

struct DeformVertexStore {
    NodeHeader head;
    uint16_t flags;
    uint32_t vertexCount;
    float* vertices;  // the undeformed vertices, three floats each
};

// The deformation options of a deformed polyhedron (chunk "DDiv").
inline constexpr uint16_t kDeformFlagsSubdivStale = 0x40;
inline constexpr uint16_t kDeformFlagsDisabled = 0x800;
inline constexpr uint16_t kDeformFlagsQuadSubdiv = 0x1000;

struct DeformFlags {
    NodeHeader head;
    uint16_t flags;
};

inline constexpr int32_t kLinkPathSize = 257;  // 256 characters and the end

struct LatticeObjectLink {
    NodeHeader head;
    void* object;
    uint16_t flags;
    char* path;  // pending path of a loaded lattice, kLinkPathSize bytes
};

// The node.
[[nodiscard]] int32_t deformLatticeCreate(Lattice** out);
[[nodiscard]] uint32_t deformLatticePointCount(const Lattice* lat);
void deformLatticePoint(const Lattice* lat, int32_t index, float* out);
// -1 when memory runs out or the grid would be too large (the old grid stays).
[[nodiscard]] int32_t deformLatticeBuildGrid(Lattice* lat);
[[nodiscard]] int32_t deformAddLattice(void* object, Lattice** out, int16_t floorsS,
                                       int16_t floorsT, int16_t floorsU);
[[nodiscard]] int32_t deformAddSurfacePatch(void* object, Lattice** out, const float* axes);
int32_t deformLatticeSetParent(Lattice* lat, void* parent);
[[nodiscard]] int32_t deformLatticeSerialize(void* obj, ChunkFile* f);
int32_t deformLatticeDraw(void* obj, DrawContext* req);
// A standalone deformation object's mesh made again for its lattice's
// floors; its undeformed vertices are the new mesh's. 0, or the mesh
// builder's error.
int32_t deformRebuildDeformerMesh(Lattice* lat);

// The links.
[[nodiscard]] int32_t deformObjectLinkCreate(Lattice* lat, LatticeObjectLink** out);
[[nodiscard]] int32_t deformVertexStoreCreate(void* object, DeformVertexStore** out);
// With an owner the flags are attached under it (a file reader makes them
// without one).
[[nodiscard]] int32_t deformFlagsCreate(void* owner, void** out);
[[nodiscard]] int32_t deformLinkCreateOwn(void* object, DeformLink** out);
[[nodiscard]] int32_t deformLinkCreateInherited(void* object, DeformLink** out);
[[nodiscard]] int32_t deformLinkCreateShared(void* object, DeformLink** out);
// Frees the link and its arrays, leaving the lattice's object link alone.
void deformLinkFree(DeformLink* link);
// 1 for aspect 0, else 0 (the vertex store and the flags).
void* deformStoreAspect(void* obj, int16_t code);
[[nodiscard]] int32_t deformFlagsSerialize(void* obj, ChunkFile* f);
// The lattice starts deforming the object's tree; -1 on failure (or a null
// argument), and then the object link it used is gone.
[[nodiscard]] int32_t deformAttach(void* object, Lattice* lat);
[[nodiscard]] int32_t deformLinkTree(void* object, Lattice* lat);
// The lattice's deformation taken off every polyhedron of the tree; -1 when
// a new vertex store cannot be made.
int32_t deformUnlinkTree(void* object, Lattice* lat);
// For a subtree cut out of its group: links to lattices that stay outside
// are freed.
void deformCutLinksOutside(void* root);
void deformDropRootLinks(void* root);
// Deletes the lattices of the node and those that reach it from above.
void deformRemoveTree(void* node);
[[nodiscard]] int32_t deformHasVertexStoreTree(void* node);
[[nodiscard]] int32_t deformHasOutsideLinksTree(void* node, void* root);
// After the vertex count changed (a subdivision): the store follows it and
// the links are brought up to date.
void deformResizeVertexStore(void* polyh);
void deformResizeAfterDivide(void* polyh);
void deformRestoreVertices(void* polyh);
void deformResumeLinks(void* polyh);
[[nodiscard]] DeformLink* deformFindLink(void* object, const Lattice* lat);
[[nodiscard]] LatticeObjectLink* deformFindObjectLink(void* object, Lattice* lat);
[[nodiscard]] DeformVertexStore* deformFindVertexStore(void* object);
void deformForEachLinkedObject(void (*fn)(void* object, Lattice* lat), Lattice* lat);

// The deformation (see deformpass.cpp).
[[nodiscard]] int32_t deformComputeLocalCoords(void* object, Lattice* lat);
int32_t deformApplyLattice(void* object, Lattice* lat);
[[nodiscard]] int32_t deformBuildDrawEdges(void* object, Lattice* lat);
[[nodiscard]] int32_t deformComputeLocalCoordsTree(void* tree, Lattice* lat);
void deformMarkLinksStaleTree(void* tree, Lattice* lat);
void deformMarkLinksPendingTree(void* tree, Lattice* lat);
void deformApplyTree(void* tree, Lattice* lat);
int32_t deformBuildDrawEdgesTree(void* tree, Lattice* lat);
int32_t deformFreeLinkMarksTree(void* tree, Lattice* lat);
void deformClearLinkMarksTree(void* tree, Lattice* lat);
// The vertices of the floors the lattice's deformation record's control
// point influences get mark 0 (the axis form: the whole slab along the
// record's plane axis); -1 when the marks cannot be allocated.
[[nodiscard]] int32_t deformMarkRecordScope(void* object, Lattice* lat);
[[nodiscard]] int32_t deformMarkRecordScopeAxis(void* object, Lattice* lat);
void deformMarkRecordScopeTree(void* tree, Lattice* lat);
void deformPowers(float* out, float x, int16_t d);
[[nodiscard]] float deformBernstein(int16_t i, const float* powers, int16_t d);
// The local coordinates, computed again, marked pending and applied over
// every linked object's tree (the pass a control-point change asks for).
int32_t deformRefreshLattice(Lattice* lat);
