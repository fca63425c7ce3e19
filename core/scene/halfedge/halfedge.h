// Half-edge tables of a polyhedron: the topology that editing works on,
// kept beside the face list in Polyhedron::mesh. While they exist they are
// the authority; whoever reads the face list first calls
// meshRebuildFacesTree, which rebuilds faces only when the topology-changed
// flag (kNodeTopologyChanged) says the tables were edited.
//
// Holds after a build: one half-edge per corner of every face and hole;
// next/prev form one cycle per loop; every half-edge has a twin (origin
// and next's origin exchanged) sharing its edge: the mesh is closed. Loop
// records are numbered from 1 (record 0 unused), laid out face by face:
// the outline, then its holes. Killed records stay in the arrays: a free
// half-edge has origin kMeshNone, a free edge both halves kMeshNone, a free
// loop kMeshNone in first, next and outer; the counts include them.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/scene/poly/polyh.h"

inline constexpr uint32_t kMeshNone = 0xFFFFFFFF;

struct HalfEdge {
    uint32_t edge;
    uint32_t origin;  // kMeshNone: a free record
    uint32_t uv;
    uint32_t next;
    uint32_t prev;
    uint32_t loop;                    // 0: slot never used
    uint8_t red, green, blue, alpha;  // alpha 0: no corner colour
};
static_assert(sizeof(HalfEdge) == 28);

// half[0] is the later-built half (kMeshNone while only one exists), half[1]
// the earlier one.
struct MeshEdge {
    uint32_t half[2];
};
static_assert(sizeof(MeshEdge) == 8);

struct MeshLoop {
    uint32_t first;
    uint32_t next;   // outline: its first hole; hole: the next hole; free: next free record
    uint32_t outer;  // 0 for an outline, else the outline of the hole's face
    uint16_t material;
    uint8_t flags;  // outlines only
};
static_assert(sizeof(MeshLoop) == 16);

// One snapshot of the point-edit undo. The tables only allocate, link and
// free it; its fields are written and read by the edit operations.
struct MeshEditRecord {
    ListNode link;
    uint32_t opBits;
    uint32_t vertexCount;
    uint32_t edgeCount;
    uint32_t loopCount;
    uint32_t stripCount;
    uint32_t uvCount;
    uint32_t passCount;
    uint32_t passEdgeCount[7];
    uint32_t face;       // lathe edge number + 1, 0 = none
    uint32_t picked[4];  // two vertices, then two half-edges
    uint32_t secondLoop;
    uint32_t mergedFaceCount;
    uint32_t drawListLength;
    void* saved[4];  // arrays kept by the operation
    // The last vertex group as the point-edit steps found it.
    int16_t count;  // the step time; on a selection step the picked slots in use
    uint32_t groupKind;
    float planeOffset;
    float planeNormal[3];
    float cutDirection[3];
};

inline HalfEdge* meshHalfEdges(Polyhedron* p) {
    return static_cast<HalfEdge*>(p->mesh.halfEdges);
}
inline MeshEdge* meshEdges(Polyhedron* p) {
    return static_cast<MeshEdge*>(p->mesh.edges);
}
inline MeshLoop* meshLoops(Polyhedron* p) {
    return static_cast<MeshLoop*>(p->mesh.loops);
}
inline uint32_t* meshVertexLinks(Polyhedron* p) {
    return static_cast<uint32_t*>(p->mesh.vertexLinks);
}
inline const HalfEdge* meshHalfEdges(const Polyhedron* p) {
    return static_cast<const HalfEdge*>(p->mesh.halfEdges);
}
inline const MeshEdge* meshEdges(const Polyhedron* p) {
    return static_cast<const MeshEdge*>(p->mesh.edges);
}
inline const MeshLoop* meshLoops(const Polyhedron* p) {
    return static_cast<const MeshLoop*>(p->mesh.loops);
}
inline const uint32_t* meshVertexLinks(const Polyhedron* p) {
    return static_cast<const uint32_t*>(p->mesh.vertexLinks);
}
inline bool meshHasTables(const Polyhedron* p) {
    return p->mesh.halfEdges != nullptr;
}

// The status formats the callers pass as progress messages.
inline constexpr uint32_t kMeshMsgPrepareEdit = 4009;
inline constexpr uint32_t kMeshMsgPrepareBoolean = 4036;
inline constexpr uint32_t kMeshMsgPrepareDivide = 4001;

// Builds the tables from the faces (progress message id or 0). Returns 0,
// errNoMemory or errBadInput (the faces do not form a closed mesh); on a
// failure the tables are freed and the face list stays. Nodes that are no
// polyhedron give 0. Existing tables only get their materials refreshed.
[[nodiscard]] int32_t meshBuild(void* obj, uint32_t progressId);
// meshBuild pre-order over the tree; on a failure every polyhedron of the
// tree loses its tables and the code is returned.
[[nodiscard]] int32_t meshBuildTree(void* tree, uint32_t progressId);
// Rebuild the faces when tables exist and kNodeTopologyChanged is set;
// 0, or errGeneric when memory runs out (the faces made so far stay).
[[nodiscard]] int32_t meshRebuildFaces(Polyhedron* p);
[[nodiscard]] int32_t meshRebuildFacesOne(void* obj);
void meshSyncFaceAttrs(Polyhedron* p);
void meshSyncFaceAttrsTree(void* tree);
void meshDropFaceList(Polyhedron* p);

[[nodiscard]] uint32_t meshLoopLength(const Polyhedron* p, uint32_t loop);  // 0 when broken
[[nodiscard]] uint32_t meshHoleCount(const Polyhedron* p, uint32_t loop);
[[nodiscard]] uint32_t meshOuterLoopCount(const Polyhedron* p);

// A zeroed face (hole) with zeroed corner and hole-pointer arrays; on
// failure nothing stays allocated, *err becomes 65534 and null comes back.
[[nodiscard]] PolyFace* faceAlloc(int16_t corners, uint8_t holes, uint16_t* err);
[[nodiscard]] PolyHole* holeAlloc(int16_t corners, uint16_t* err);

// Edit records, newest first. meshEditRecAdd: 0, or errGeneric without memory.
[[nodiscard]] int32_t meshEditRecAdd(Polyhedron* p, MeshEditRecord** out);
[[nodiscard]] MeshEditRecord* meshEditRecFirst(Polyhedron* p);
void listNodeFree(MeshEditRecord* rec);  // unlinks when linked, then frees
