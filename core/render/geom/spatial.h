// Spatial subdivision: a uniform grid of cells, each listing the objects
// whose boxes overlap it, walked cell by cell along a ray from where the
// ray enters, so a ray tests only the objects of the cells it passes,
// nearest cells first. The cells are built by the first ray after objects
// were added.
#pragma once

#include <cstdint>

#include "core/render/memory.h"

namespace vlr {

inline constexpr int32_t kGridUniform = 1;
inline constexpr uint32_t kGridOwnsMemory = 0x1;
inline constexpr uint32_t kGridExtentSet = 0x100;

struct GridNode {
    GridNode* next;
    void* object;
    void* data;        // the word the object was added with
    const float* box;  // the box it was added with
    uint32_t tag;      // the last ray that tested it and missed
};

struct GridCell {
    GridNode* objects;
    void* nested;  // a nested subdivision standing for the cell's objects
    float bound[6];
    int32_t count;
};

struct GridPending {
    GridPending* next;
    void* object;
    void* data;
    float box[6];
};

struct SpatialGrid {
    uint32_t flags;
    float extentMin[3], extentMax[3], size[3];
    int32_t objectCount;
    int32_t dirty;
    int32_t maxDepth, threshold, level;
    int32_t n[3], nxy;
    float cellSize[3], invCellSize[3], epsilon[3];
    GridCell* cells;
    GridPending* pending;
    BlockPool* nodes;
    BlockPool* records;
    // An object added with data 0 enters a cell only when this answers
    // non-zero (none: always).
    int (*insertTest)(void* object);
    // A cell of more than `threshold` objects at a level below `maxDepth`
    // is handed to this (none: cells are never nested); a non-null answer
    // is the one object the cell then lists, added with data `nestedData`
    // and the cell's content bound as its box.
    void* (*makeNested)(SpatialGrid* g, GridCell* cell, void* owner);
    void* owner;
    void* nestedData;
    float nestedBox[6];
    // The ray being walked.
    float origin[3], dir[3], maxDist;
    int32_t step[3];
    float invDir[3];
    int32_t cell[3];
    float next[3];      // distance at which the ray crosses the next boundary per axis
    float delta[3];     // distance between boundaries per axis
    GridCell* current;  // null before the first cell
    float reached;
};

// FAILURE for a kind other than 1, NO_MEMORY.
[[nodiscard]] RenderStatus ssCreate(SpatialGrid** out, int32_t kind, int32_t owner);
void ssDestroy(SpatialGrid* g);
[[nodiscard]] RenderStatus ssAddObject(SpatialGrid* g, void* object, void* data,
                                       const float box[6]);
// 0, or SPATIAL_SUBDIVIDE_RAY_ERROR for an empty grid or a ray that misses.
[[nodiscard]] RenderStatus ssBeginRay(SpatialGrid* g, const float origin[3], const float dir[3],
                                      float maxDist);
// 0 with the next cell's list; TERMINATE_RAY when the ray leaves the grid
// or passes its maximum distance; INTERSECT_FOUND when hit and the hit
// point lies in the current cell.
[[nodiscard]] RenderStatus ssNextCell(SpatialGrid* g, GridNode** list, int32_t hit,
                                      const float* point);
void ssMoveToFront(SpatialGrid* g, GridNode* node, GridNode* previous);

}  // namespace vlr
