// The adjacency mesh (node class 48): a throw-away description of one
// polyhedron's surface as linked vertices, edges and faces, for tools that
// walk across a surface. Its records come from fixed-size pools that take
// memory in large blocks from the C heap and keep released records on free
// lists, so rebuilding a large mesh costs no heap traffic per record.
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct PolyFace;
struct Polyhedron;
struct AdjFace;

inline constexpr uint16_t kClassAdjacency = 48;

struct AdjRef {
    void* item;
    AdjRef* next;  // null ends the list
};

struct AdjVertex {
    uint16_t kind;  // 1
    char name[22];  // "V<index>"
    float* pos;
    float* spare;   // the user's own, uninitialised
    AdjRef* edges;  // the edges ending here
    AdjRef* extra;  // always empty
};

struct AdjEdge {
    uint16_t kind;  // 2
    AdjVertex* v1;  // the end whose name compares lower
    AdjVertex* v2;
    AdjFace* f1;
    AdjFace* f2;  // null on a border
    float* dir;   // unit vector from v1 to v2
    float* spare;
    float length;
    AdjRef* extra;
};

struct AdjFace {
    uint16_t kind;  // 3
    char name[22];  // "F<position in the build's face array>"
    AdjRef* verts;  // one per corner, in reverse corner order
    AdjRef* edges;
    float* plane;  // nx, ny, nz, d with n . p + d = 0
    float centroid[3];
    AdjRef* extra;
    Polyhedron* poly;
    PolyFace* source;
    int32_t sourceIndex;
};

struct AdjacencyRecord {
    NodeHeader head;
    AdjRef* vertices;
    AdjRef* edges;
    AdjRef* faces;
    float shape[6];  // sx, sy, sz, shear xy, xz, yz of the last build with the transform
    int32_t faceCount;
};

[[nodiscard]] int32_t topoAttach(void* owner, AdjacencyRecord** out);
// 0, or -1 when a pool or an allocation fails or the faces are inconsistent.
[[nodiscard]] int32_t topoBuild(AdjacencyRecord* r, Polyhedron* p, int32_t useTransform,
                                int32_t splitFaces);
void topoFree(AdjacencyRecord* r);
int32_t topoDestroy(void* obj);

[[nodiscard]] AdjVertex* topoNewVertex();
[[nodiscard]] AdjEdge* topoNewEdge();
[[nodiscard]] AdjFace* topoNewFace();
[[nodiscard]] AdjEdge* topoNewEdgeBetween(AdjVertex* a, AdjVertex* b);
[[nodiscard]] int32_t topoRefPush(void* item, AdjRef** head);
void topoFaceCentroid(const AdjFace* f, float* out);
void topoReleaseVertex(AdjVertex* v);
void topoReleaseEdge(AdjEdge* e);
void topoReleaseFace(AdjFace* f);
void topoReleaseLink(float* vector);   // a 3-vector block
void topoReleaseCorner(float* plane);  // a face plane block
void topoReleaseRef(AdjRef* r);

[[nodiscard]] int32_t topoSplitFaces(Polyhedron* p, PolyFace*** faces, int32_t* count,
                                     PolyFace*** made, int32_t* madeCount, int32_t** sourceIndex);
[[nodiscard]] int32_t topoFaceIsConvex(const PolyFace* f, const float* vertices);
[[nodiscard]] int32_t topoFaceIsPlanar(const PolyFace* f, const float* vertices);

// Pool sizes in blocks taken so far, for tests: vertex, edge, face, vector,
// plane, reference.
void topoPoolBlockCounts(int32_t out[6]);
