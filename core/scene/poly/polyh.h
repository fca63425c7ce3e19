// The polyhedron (node class 4, chunk "PolH"): the one mesh object. A node
// head, then a face-vertex mesh: vertices, texture vertices and faces,
// each face a loop of corners with optional holes. Derived data (edge
// strips, vertex normals, face rings around vertices, the box) are cached
// here and marked stale through node flags. Face, corner and hole records
// are public: extensions receive them directly.
//
// Winding: every face runs clockwise as seen from the side it is meant to
// be seen from, so faceNormal and the Newell normal of a closed solid point
// into it.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/node.h"

struct MaterialNode;

struct FaceCorner {
    uint32_t vertex;
    uint32_t uv;
    uint32_t nextFace;                // the next face round this corner's vertex
    uint8_t red, green, blue, alpha;  // alpha non-zero: the corner has a colour
};
static_assert(sizeof(FaceCorner) == 16);

struct PolyHole {
    int16_t count;
    FaceCorner* corners;
    uint32_t spare;  // the flag byte of a binary hole record; nothing reads it
};

inline constexpr uint8_t kFaceFlag04 = 0x04;
inline constexpr uint8_t kFaceHoleRecord = 0x08;  // binary files: a hole record
inline constexpr uint8_t kFacePaired = 0x10;
inline constexpr uint8_t kFaceTwoSided = 0x20;
inline constexpr uint8_t kFaceBinaryFlags = 0x34;

struct PolyFace {
    int16_t count;
    FaceCorner* corners;
    uint8_t flags;
    uint8_t holeCount;
    PolyHole** holes;
    uint8_t normalCorners[3];
    uint16_t material;
};

struct FaceMaterialEntry {
    void* material;
    uint32_t useCount;
};

// Count and capacity are int16_t, so a table holds at most
// kFaceMaterialLimit entries and every material index is below it.
struct FaceMaterialTable {
    FaceMaterialEntry* entries;
    int16_t count;
    int16_t capacity;
};
inline constexpr int32_t kFaceMaterialLimit = 0x7FFF;

// The half-edge tables, built beside the face list for topology editing.
struct MeshTables {
    uint32_t halfEdgeCount;
    uint32_t vertexLinkCount;
    uint32_t edgeCount;
    uint32_t loopCount;
    void* halfEdges;
    void* vertexLinks;
    void* edges;
    void* loops;
    uint32_t freeLoop;
    ListHeader editRecords;
};

struct Polyhedron {
    NodeHeader head;
    uint32_t vertexCount;
    int32_t faceCount;
    uint32_t uvCount;
    float* vertices;  // 3 per vertex
    float* uvs;       // 2 per texture vertex
    PolyFace** faces;
    uint32_t edgeStripLength;
    int32_t* edgeStrips;  // polylines ended by -2, the last by -1
    uint32_t normalCount;
    float* normals;
    FaceMaterialTable materials;
    MeshTables mesh;
    BBox6 box;  // valid while kNodeBoxValid
    float lodSwitch;
    float second;
    void* d3dCache;
};

inline constexpr uint16_t kClassStandaloneDeformer = 32;

[[nodiscard]] int32_t polyhCreate(Polyhedron** out);
[[nodiscard]] int32_t standaloneDeformerCreate(Polyhedron** out);
[[nodiscard]] bool polyhIsMesh(const void* obj);  // class 4 or 32
int32_t polyhDestroy(void* obj);
void polyhClear(Polyhedron* p);
void* polyhAspect(void* obj, int16_t code);
// The draw slots; the outcome goes to the request's status word.
int32_t polyhDraw(void* obj, DrawContext* req);
int32_t standaloneDeformerDraw(void* obj, DrawContext* req);

// Zeroed face with room for count corners (no holes); null without memory.
[[nodiscard]] PolyFace* faceNewEmpty(int16_t count);
[[nodiscard]] PolyHole* holeNewEmpty(int16_t count);
void faceFree(PolyFace** var);
void holeFree(PolyHole** var);
[[nodiscard]] int32_t faceCopy(const PolyFace* src, PolyFace** out);
[[nodiscard]] int32_t holeCopy(const PolyHole* src, PolyHole** out);
// Appends a hole to the face; errNoMemory, errOverflow at 255 holes.
[[nodiscard]] int32_t faceAddHole(PolyFace* f, PolyHole* h);
[[nodiscard]] int32_t faceHasCornerColors(const PolyFace* f);

// (P2 - P1) x (P0 - P1) of the normal corners, normalised.
void faceNormal(const float* vertices, const PolyFace* f, float* out);
[[nodiscard]] const BBox6* polyhGetBBox(Polyhedron* p);
int32_t polyhBBoxSlot(void* obj, const Mx34* m, BBox6* box);
[[nodiscard]] int32_t polyhEnsureUv(Polyhedron* p);
[[nodiscard]] int32_t polyhComputeAdjacency(Polyhedron* p);
[[nodiscard]] int32_t polyhUpdateVertexNormals(Polyhedron* p);
int32_t polyhDuplicate(void* obj, void** out);

// The edit protocol over the object's whole tree.
void polyhMarkGeomChange(Polyhedron* p);
void polyhMarkTopologyChange(Polyhedron* p);
void polyhMarkMaterialChange(Polyhedron* p);

// The face-material table (polymat.cpp). Results: 0, or errNoMemory.
// Frees the entries; count and capacity become 0.
void polyhFreeMaterialTable(Polyhedron* p);
// Deletes every material child, then frees the table.
void polyhClearMaterials(Polyhedron* p);
// Count, capacity and use counts, with empty material pointers.
[[nodiscard]] int32_t polyhCopyMaterialTable(const Polyhedron* src, Polyhedron* dst);
// The table, then a clone of every material child of src attached to dst.
[[nodiscard]] int32_t polyhCopyMaterials(const Polyhedron* src, Polyhedron* dst);
// The slot of a material equal to m, its use count raised by uses; else a
// clone (with an animation script) becomes the new last slot with uses.
// -1 when the node has no table or the clone cannot be made or entered.
[[nodiscard]] int16_t polyhMaterialIndex(Polyhedron* p, MaterialNode* m, int32_t uses);
// Use count -= n; true when it fell below 1.
bool polyhReleaseMaterialUse(FaceMaterialTable* t, int32_t slot, int32_t n);
// Deletes the slot's material; the last slot moves into it (its faces and
// its material's slot number renumbered). A slot >= count does nothing.
void polyhRemoveMaterial(Polyhedron* p, int32_t slot);
// Gives the material the slot and attaches it; a material that cannot be
// attached is deleted. 0 or the attach failure.
int32_t polyhAttachMaterial(Polyhedron* p, MaterialNode* m, uint16_t slot);
// Every face on one slot holding a copy of m; 0.
int32_t polyhSetSingleMaterial(Polyhedron* p, MaterialNode* m);
// Makes the table whole after loading or editing (see polymat.cpp); the
// texture files are looked for with the search list (null: none kept).
[[nodiscard]] int32_t polyhCompactMaterials(Polyhedron* p, char** search);
// polyhCompactMaterials, the material rectangles' texture files and a
// texture-vertex array on every polyhedron of the tree; the top node's
// failure, the sub-objects visited regardless.
[[nodiscard]] int32_t polyhInitMaterialsTree(void* tree);
int32_t polyhUpdateMaterialsTree(void* tree, char** search);
// The table and material children of any node with a table (aspect 10).
[[nodiscard]] int32_t faceMatTableCopy(const FaceMaterialTable* src, FaceMaterialTable* dst);
[[nodiscard]] int32_t faceMatChildrenCopy(void* dst, void* src);

// Half-edge tables: the face list is brought up to date from them before
// anything reads it.
[[nodiscard]] int32_t meshRebuildFacesTree(void* obj);
void meshFree(Polyhedron* p);
void meshFreeTree(void* obj);
[[nodiscard]] int32_t meshCopyTables(const Polyhedron* src, Polyhedron* dst);
