// Rebuilding half-edge tables into new, compact arrays: the Boolean result
// assembly (the kept parts of two operands, the second's faces reversed
// when asked) and the compaction of one polyhedron after conversions.
#pragma once
#include <cstdint>

struct Polyhedron;

// Renumbering of one operand: for every old record its new number, or
// kMeshNone (loops: 0) when it is dropped.
struct MeshRenumber {
    uint32_t* vertex;
    uint32_t* halfEdge;
    uint32_t* edge;
    uint32_t* loop;
    int16_t* material;
};

struct MeshRebuildPart {
    Polyhedron* p;
    const uint8_t* keep;  // per vertex: 0 dropped; null keeps every vertex in use
    int32_t reversed;     // the loops run the other way (faces point inwards)
    MeshRenumber map;     // filled by meshRebuildTables (one block), freed by meshFreeRenumber
};

// Replaces dst's tables by the kept records of the parts, in order (dst is
// parts[0].p): vertices in use and kept, half-edges leaving them, texture
// vertices in first-use order, edges whose second half-edge is kept, loops
// whose first half-edge is kept, materials re-added by use count. The half-
// edge and edge arrays get extraHalf and extraEdges records of room.
// 0, 1 when no vertex is kept (nothing changed), -2 without memory (nothing
// changed apart from the material table, rebuilt up to the failing entry).
[[nodiscard]] int32_t meshRebuildTables(MeshRebuildPart* parts, int32_t count, uint32_t extraHalf,
                                        uint32_t extraEdges);
void meshFreeRenumber(MeshRenumber* map);

// 0 when the tables were compacted, 1 when no vertex is in use, -2.
[[nodiscard]] int32_t meshCompact(Polyhedron* p);
// Drops unused vertices only: 0 done, 1 nothing to drop, -2.
[[nodiscard]] int32_t meshCompactVertices(Polyhedron* p);
