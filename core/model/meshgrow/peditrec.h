// The point-edit record (class 13) and its vertex group (class 15) as the
// half-edge code sees them. The point-edit module owns both records; these
// are the fields that table growth and the group normal read and write.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/base/node.h"

struct Polyhedron;
struct VertexGroup;

inline constexpr uint16_t kClassVertexGroup = 15;

struct PeditRecord {
    NodeHeader head;
    Polyhedron* polyh;     // the edited polyhedron
    VertexGroup** owners;  // per vertex: its group, null for none
    uint8_t* marks;        // per vertex: 0 boundary, 1 interior, 0xFF free
    uint32_t vertexArrayLength;
};

inline constexpr uint32_t kVgroupFaceSet = 0x400;  // the group holds a face set

struct VertexGroup {
    NodeHeader head;
    uint32_t vertexCount;
    uint32_t* vertices;
    uint32_t kind;  // kVgroupFaceSet and the point-edit module's own bits
    uint32_t edgeCount;
    uint32_t* edges;
    uint32_t drawLength;  // entries of drawList, the closing -1 included
    int32_t* drawList;    // vertex strips: -2 ends one, -1 the list
    uint32_t faceCount;
    uint32_t* faces;
    ListHeader editRecords;  // MeshEditRecord snapshots of the divides, newest first
};
