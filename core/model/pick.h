// Picking: what lies under the cursor in a view. Every pick is a screen
// test with a tolerance of 4 pixels as a square (|dx| <= 4 and |dy| <= 4),
// made by one of two primitive tests on a PickRecord: the point test and
// the segment test. The pick functions fill a record for each candidate in
// a fixed order and take the first that passes, except face picks, which
// cast the view's mouse ray and keep the nearest face along it.
//
// Holds: a record is zeroed by whoever starts a pick; a point is projected
// by the record's matrix (the object's transform followed by the eye's
// projection, or the projection alone for world points) and the view's
// driver; segment tests of one polyline project each point once.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct View;
struct Polyhedron;
struct MeshEdge;
struct PeditRecord;

struct PickRecord {
    Polyhedron* object;  // the half-edge tables the mesh walkers read
    View* view;
    float firstEye[3];
    float secondEye[3];
    int32_t firstScreen[2];
    int32_t secondScreen[2];
    int32_t cursor[2];     // sign-extended 16-bit window x, y
    Mx34 matrix;           // point to eye
    uint16_t newPolyline;  // 1: the segment test projects its first point afresh
    const float* firstPoint;
    const float* secondPoint;
    float hitPoint[3];  // on the segment, in the coordinates of its two points
    uint32_t startVertex;
    uint32_t hitVertex;
    uint32_t hitEdge;
    uint32_t hitLoop;
    uint32_t startLoop;
};

// Face hits farther along the ray than this are never taken.
inline constexpr float kPickFarDistance = 100000.0f;

// 1 when the projected first point lies in the 9 x 9 square round the
// cursor, else 0; the first end gets the point's eye and screen positions.
[[nodiscard]] uint16_t pickPoint(PickRecord* rec);
// 1 when the cursor lies within 4 pixels of the projected segment from the
// first point to the second (the hit point is filled), else 0.
[[nodiscard]] uint16_t pickSegment(PickRecord* rec);

// The matrix of a record for points of the object (null: world points).
void pickSetObjectMatrix(PickRecord* rec, View* view, void* object);

// 0 with the first vertex (index order) inside the square, -1 none.
[[nodiscard]] int32_t pickObjectVertex(Polyhedron* p, View* view, int32_t x, int32_t y,
                                       uint32_t flags, uint32_t* vertex);
// The face under the cursor first, then its corners (outline, then holes):
// 0 with the vertex and its object, -1 none.
[[nodiscard]] int32_t pickVertex(void* tree, View* view, int32_t x, int32_t y, uint32_t flags,
                                 uint32_t* vertex, void** object);
// 0 when a face was hit (face index >= 0), else -1 with the face index -1.
[[nodiscard]] int32_t pickFace(void* tree, View* view, int32_t x, int32_t y, uint32_t flags,
                               int32_t* face, void** object);
// Children before their parent; updates the three outputs when a nearer
// face is hit. 0.
int32_t pickFaceTree(void* node, View* view, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                     float* best, void** object);
// The ray test of one object's faces with the ray matrix (ray origin at 0,
// ray along +Z). 0; errNoMemory when no scratch room could be had.
int32_t pickFaceInObject(void* object, const Mx34* ray, int32_t* face, float* best,
                         void** bestObject);

// Motion paths (the object's path data): the number, from 1, of the
// sampled segment under the cursor, or -1.
[[nodiscard]] int32_t pickPathSegment(void* object, View* view, int32_t x, int32_t y,
                                      uint32_t flags);
// 0 when a key point or a shown tangent handle is hit (the path data then
// selects the key and the handle), else -1.
[[nodiscard]] int32_t pickPathKey(void* object, View* view, int32_t x, int32_t y, uint32_t flags);

// The half-edge tables' picks: 0 with the hit, -1 none.
[[nodiscard]] int32_t pickMeshVertexIndex(Polyhedron* p, View* view, int32_t x, int32_t y,
                                          uint32_t flags, uint32_t* vertex, uint32_t* loop);
[[nodiscard]] int32_t pickMeshEdgeIndex(Polyhedron* p, View* view, int32_t x, int32_t y,
                                        uint32_t flags, uint32_t* edge, uint32_t* first,
                                        uint32_t* second);
[[nodiscard]] int32_t pickMeshFace(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t flags,
                                   uint32_t* loop);

// Mesh walkers of the cut paths: the record's object, view, cursor and
// matrix are set, and its start vertex (or hit edge) says where to start.
// The vertex walkers return the hit vertex's position, the edge walkers the
// hit edge; null when nothing is hit.
[[nodiscard]] const float* pickMeshVertex(PickRecord* rec);
[[nodiscard]] MeshEdge* pickMeshEdge(PickRecord* rec);
[[nodiscard]] const float* pickLoopVertex(PickRecord* rec, uint32_t half);
[[nodiscard]] const float* pickOtherLoopVertex(PickRecord* rec, uint32_t half);
[[nodiscard]] const float* pickVertexAroundVertex(PickRecord* rec);
[[nodiscard]] const float* pickOtherLoopVertexAround(PickRecord* rec);
[[nodiscard]] const float* pickVertexAroundEdge(PickRecord* rec);
[[nodiscard]] MeshEdge* pickEdgeAtVertex(PickRecord* rec);
[[nodiscard]] MeshEdge* pickEdgeAtVertexNext(PickRecord* rec);
[[nodiscard]] MeshEdge* pickOppositeEdgeAround(PickRecord* rec);
[[nodiscard]] MeshEdge* pickOtherLoopEdgeAround(PickRecord* rec);

// The lathe record's handle under the cursor (axis point 1, an axis end
// 16, a path segment 8, the last one 4, the arm 2, the axis line 32), also
// kept in the record; 0 for none or no lathe record.
uint16_t pickLatheHandle(void* object, View* view, int32_t x, int32_t y, uint32_t flags);
// The drawn key lists of the record's groups (recorded keys away from the
// record's step time): 0 with the time of the first key hit, -1 none.
[[nodiscard]] int32_t pickVertexTrack(PeditRecord* rec, View* view, int32_t x, int32_t y,
                                      uint32_t flags, float* time);
// The skeleton handles (world points). The joint-edit mode 1-25 of the
// joint handle under the cursor, 0 none.
[[nodiscard]] uint16_t pickJointHandle(void* joint, View* view, int32_t x, int32_t y,
                                       uint32_t flags);
// 1 when the nail's triangle marker is under the cursor (the nail's edit
// mode becomes 1), else 0.
[[nodiscard]] int32_t pickNail(void* nail, View* view, int32_t x, int32_t y, uint32_t flags);
// 1 with the hit point when one of the lines from the object to its joints
// is under the cursor, else 0.
[[nodiscard]] int32_t pickJointLink(void* object, View* view, int32_t x, int32_t y,
                                    uint32_t flags, float* hit);
