// Decomposition of a polyhedron into the parts that share no vertex.
#pragma once
#include <cstdint>

struct Polyhedron;

// Union-find over vertex indices: every root is the smallest index of its
// set.
struct UnionFind {
    int32_t* parent;
    int32_t count;
};

[[nodiscard]] UnionFind* ufCreate(int32_t count);
void ufFree(UnionFind* uf);
int32_t ufFind(UnionFind* uf, int32_t i);
void ufUnion(UnionFind* uf, int32_t a, int32_t b);
// The first root above after (-1: the first), or -1.
int32_t ufNextRoot(UnionFind* uf, int32_t after);
[[nodiscard]] int32_t ufCountRoots(UnionFind* uf);
// Unites every vertex of each face (outer loop and holes) with its first.
void polyopUniteFaceVertices(const Polyhedron* poly, UnionFind* uf);
// A new polyhedron of the faces whose first vertex has root r, with only
// the vertices, texture vertices and materials they use; null when no face
// belongs to r or memory runs out.
[[nodiscard]] Polyhedron* polyopExtractPart(Polyhedron* poly, UnionFind* uf, int32_t root);
// Null for anything but a polyhedron of several parts; else the one part
// or a group of them, axes at the source's position. The source keeps its
// faces (its face selections are dropped).
[[nodiscard]] void* polyopSplitParts(void* object);
