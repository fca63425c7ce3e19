// The polyhedron's chunks in object and scene files: "PolH" (vertex and
// face blocks), "VCol" (corner colours, written after it) and "SADf" (the
// standalone deformer). One routine per chunk serves both directions and
// both forms. Every count read is checked against the bytes left in the
// chunk before anything is allocated.
#pragma once
#include <cstdint>

struct ChunkFile;
struct Polyhedron;

int32_t polyhSerialize(void* obj, ChunkFile* f);
int32_t standaloneDeformerSerialize(void* obj, ChunkFile* f);
[[nodiscard]] int32_t vertexColorsWrite(Polyhedron* p, ChunkFile* f);
[[nodiscard]] int32_t vertexColorsRead(Polyhedron* p, ChunkFile* f);
// Keeps only faces whose outline corners name existing vertices and that
// have three corners or more; holes naming missing vertices are dropped;
// texture indices out of range become 0.
void polyhValidateFaces(Polyhedron* p);
