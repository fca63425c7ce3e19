// The point-edit record (class 13) and its vertex group (class 15): the
// working nodes a polyhedron carries while it is point-edited. Neither is
// ever written to a file. The point-edit module (core/model/pedit) owns
// both; table growth and the group normal read and write their per-vertex
// arrays and vertex lists from here.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/node.h"

struct AnimSegment;
struct Polyhedron;
struct VertexGroup;

inline constexpr uint16_t kClassVertexGroup = 15;

// Marks of the record's per-vertex byte map.
inline constexpr uint8_t kMarkHeld = 0;      // on a group's boundary or path
inline constexpr uint8_t kMarkInterior = 1;  // taken in by a region or a face set
inline constexpr uint8_t kMarkFree = 0xFF;

// Record flags.
inline constexpr uint16_t kPeditStepsTaken = 0x30;
inline constexpr uint16_t kPeditRebuildStrips = 0x40;
inline constexpr uint16_t kPeditFaceFlagsPending = 0x80;
inline constexpr uint16_t kPeditFaceFlagsPending2 = 0x100;
inline constexpr uint16_t kPeditStepsAtZero = 0x200;

// One logged topology operation of the weld and erase commands, newest first.
struct PeditTopoOp {
    PeditTopoOp* next;
    uint32_t op;
    Polyhedron* polyh;
    uint32_t edge;
    uint32_t half[2];  // the edge's half-edges before the operation
    uint32_t operand[3];
};

struct PeditRecord {
    NodeHeader head;
    Polyhedron* polyh;  // the edited polyhedron, whose child the record is
    Mx34 objectMatrix;  // the polyhedron's transform when the record was made
    Mx34 inverseMatrix;
    uint32_t vertexArrayLength;  // entries of marks and owners
    uint8_t* marks;              // per vertex: kMarkHeld, kMarkInterior or kMarkFree
    VertexGroup** owners;        // per vertex: its group, null for none
    int32_t* drawEdges;          // strips of the affected part, or null
    uint32_t drawEdgeLength;
    float appliedKeyTime;
    float stepTime;
    uint16_t flags;
    PeditTopoOp* topoLog;
    // The tables the topology log does not rebuild, as they were before it:
    // the strips and, per corner, (origin, next origin, texture entry).
    int32_t* loggedStrips;
    uint32_t loggedStripLength;
    uint32_t* loggedCorners;
    uint32_t loggedCornerCount;
};

// Group kinds: the low 11 bits name the selection, the rest are flags.
inline constexpr uint32_t kVgroupKindMask = 0x7FF;
inline constexpr uint32_t kVgroupVertex = 1;
inline constexpr uint32_t kVgroupEdge = 2;
inline constexpr uint32_t kVgroupFaceCut = 4;
inline constexpr uint32_t kVgroupPlane = 8;
inline constexpr uint32_t kVgroupPath = 16;
inline constexpr uint32_t kVgroupClosedPath = 32;
inline constexpr uint32_t kVgroupFace = 64;
inline constexpr uint32_t kVgroupHole = 128;
inline constexpr uint32_t kVgroupCutRegion = 256;
inline constexpr uint32_t kVgroupRegionGrown = 0x200;
inline constexpr uint32_t kVgroupFaceSet = 0x400;
inline constexpr uint32_t kVgroupSideFlipped = 0x800;
inline constexpr uint32_t kVgroupOwnPoints = 0x1000;
inline constexpr uint32_t kVgroupFaceOp1 = 0x2000;
inline constexpr uint32_t kVgroupPointOnEdge = 0x4000;  // a one-vertex group made on an edge
inline constexpr uint32_t kVgroupTouchesItself = 0x8000;

struct VertexGroup {
    NodeHeader head;
    uint32_t drawLength;  // entries of drawList, the closing -1 included
    int32_t* drawList;    // vertex strips: -2 ends one, -1 the list
    uint32_t ownPointCount;
    float* ownPoints;  // 3 per point, with kVgroupOwnPoints
    int16_t stepCounter;
    uint32_t picked[4];
    uint32_t kind;  // kVgroup... bits
    uint32_t vertexCount;
    uint32_t* vertices;
    uint32_t edgeCount;
    uint32_t* edges;
    uint32_t loopCount;
    uint32_t face;
    uint32_t secondLoop;
    float side;
    float cutDirection[3];
    float planeNormal[3];
    float planeOffset;
    ListHeader editRecords;  // the group's own snapshots, newest first
    float* savedPositions;   // 3 per entry of the vertex list
    float savedAxes[12];
    Mx34 savedXform;
    AnimSegment* keys;  // FrameFloor keys
    uint32_t latheEdge;  // lathe-axis edge + 1, 0 for none
    uint32_t faceCount;  // the face set: loop numbers
    uint32_t* faces;
};
