// The point-edit record (class 13) and its vertex group (class 15) as the
// half-edge code sees them. The point-edit module owns both records; these
// are the fields that table growth and the group normal read and write.
#pragma once
#include <cstdint>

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

struct VertexGroup {
    NodeHeader head;
    uint32_t vertexCount;
    uint32_t* vertices;
};
