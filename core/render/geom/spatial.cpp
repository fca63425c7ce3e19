// The uniform grid and its cell walk (a 3D digital differential analyser).
// Holds: a built grid has between 1 and about 2 x objectCount cells with
// every object listed in each cell its widened box overlaps; the walk visits
// cells in the order the ray passes them and never leaves 0..n-1.
#include "core/render/geom/spatial.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

namespace vlr {

namespace {

// Objects and their boxes are collected first, and the grid over them is built only when a ray
// needs it. ssAddObject grows the extent and records each object; the next ssBeginRay turns the
// records into cells, finds where the ray enters and sets up the walk; ssNextCell then hands out
// one non-empty cell list per call. The state of the walk lives in the SpatialGrid itself, so a
// grid serves one ray at a time, and ssBeginRay must succeed before ssNextCell is called.
constexpr int32_t kBlock = 200;
constexpr int32_t kMaxCells = 1 << 22;  // a bound on the cell array however many objects

int32_t clampIndex(float v, int32_t n) {
    // Both limits are tested before the cast, since casting an out-of-range float is undefined. A
    // point on the far face counts as inside: v = 4.0 with n = 4 gives 3.
    if (!(v >= 0)) return 0;  // also NaN
    if (v >= static_cast<float>(n)) return n - 1;
    return static_cast<int32_t>(v);
}

RenderStatus build(SpatialGrid* g) {
    float largest = 0;
    for (int a = 0; a < 3; ++a) {
        // An axis on which the objects are flat, say all at z = 2, becomes 1.995 to 2.005, so the
        // divisions below are by about 0.01 and not by zero.
        if (g->extentMax[a] - g->extentMin[a] < 1e-5f) {
            g->extentMin[a] -= 0.005f;
            g->extentMax[a] += 0.005f;
        }
        g->size[a] = g->extentMax[a] - g->extentMin[a];
        if (g->size[a] > largest) largest = g->size[a];
    }
    double root = std::cbrt(static_cast<double>(g->objectCount));
    int64_t total = 1;
    for (int a = 0; a < 3; ++a) {
        // The longest axis gets about the cube root of the object count, the others their share.
        // With 30 objects (root 3.1) and sizes 10, 10, 5 the counts are 4, 4 and 2, which makes 32
        // cells.
        g->n[a] = static_cast<int32_t>(g->size[a] / largest * root + 1);
        if (g->n[a] < 1) g->n[a] = 1;
        total *= g->n[a];
    }
    // Ends because every count falls to 1 at the latest. 200 x 200 x 200 is 8,000,000 and over the
    // bound; one pass leaves 100 x 100 x 100.
    while (total > kMaxCells) {  // keep the proportions, shrink the counts
        total = 1;
        for (int a = 0; a < 3; ++a) {
            g->n[a] = g->n[a] > 1 ? g->n[a] / 2 : 1;
            total *= g->n[a];
        }
    }
    g->nxy = g->n[0] * g->n[1];
    for (int a = 0; a < 3; ++a) {
        g->cellSize[a] = g->size[a] / g->n[a];
        g->invCellSize[a] = 1.0f / g->cellSize[a];
        // Boxes are widened by 2% of a cell so that an object close to a boundary is listed on
        // both sides of it. With cells of 10 from 0, a box ending at 19.9 reaches 20.1 and so also
        // enters cell 2.
        g->epsilon[a] = 0.02f * g->cellSize[a];
    }
    size_t bytes = static_cast<size_t>(total) * sizeof(GridCell);
    g->cells = static_cast<GridCell*>(getBytes(bytes));
    if (g->cells == nullptr) return rsNoMemory;
    std::memset(g->cells, 0, bytes);
    // Records run from the newest to the oldest and nodes are put in front, so a cell's list
    // starts out in the order the objects were added.
    for (GridPending* p = g->pending; p != nullptr; p = p->next) {
        if (p->data == nullptr && g->insertTest != nullptr && !g->insertTest(p->object)) continue;
        int32_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = clampIndex((p->box[a] - g->epsilon[a] - g->extentMin[a]) * g->invCellSize[a],
                               g->n[a]);
            hi[a] = clampIndex(
                (p->box[a + 3] + g->epsilon[a] - g->extentMin[a]) * g->invCellSize[a], g->n[a]);
        }
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                for (int32_t x = lo[0]; x <= hi[0]; ++x) {
                    GridCell* c = &g->cells[x + y * g->n[0] + z * g->nxy];
                    auto* node = static_cast<GridNode*>(blockPoolAlloc(g->nodes));
                    if (node == nullptr) return rsNoMemory;
                    node->object = p->object;
                    node->data = p->data;
                    // The node points into the pending record and does not copy the box, so the
                    // records must live as long as the nodes.
                    node->box = p->box;
                    node->tag = 0;
                    node->next = c->objects;
                    c->objects = node;
                    // The first object sets the bound and later ones grow it. Starting from the
                    // zeroed bound would wrongly pull in the point 0, 0, 0.
                    if (c->count++ == 0) {
                        std::memcpy(c->bound, p->box, sizeof c->bound);
                    } else {
                        for (int a = 0; a < 3; ++a) {
                            c->bound[a] = std::fmin(c->bound[a], p->box[a]);
                            c->bound[a + 3] = std::fmax(c->bound[a + 3], p->box[a + 3]);
                        }
                    }
                }
    }
    // Clip each cell's content bound to the cell.
    for (int32_t z = 0; z < g->n[2]; ++z)
        for (int32_t y = 0; y < g->n[1]; ++y)
            for (int32_t x = 0; x < g->n[0]; ++x) {
                GridCell* c = &g->cells[x + y * g->n[0] + z * g->nxy];
                if (c->count == 0) continue;
                const int32_t idx[3] = {x, y, z};
                for (int a = 0; a < 3; ++a) {
                    float cmin = g->extentMin[a] + idx[a] * g->cellSize[a];
                    // A box from 3 to 27 leaves the bound 10 to 20 in a cell that spans 10 to 20.
                    c->bound[a] = std::fmax(c->bound[a], cmin);
                    c->bound[a + 3] = std::fmin(c->bound[a + 3], cmin + g->cellSize[a]);
                }
            }
    g->dirty = 0;
    // With the values from ssCreate (level 0, maxDepth 1, threshold 200) a cell of 201 objects is
    // offered for nesting and one of 200 is not.
    if (g->makeNested != nullptr && g->level < g->maxDepth) {
        const int64_t cells = static_cast<int64_t>(g->nxy) * g->n[2];
        for (int64_t i = 0; i < cells; ++i) {
            GridCell* c = &g->cells[i];
            if (c->count <= g->threshold) continue;
            void* nested = g->makeNested(g, c, g->owner);
            // A null answer is no error: the cell keeps its plain list.
            if (nested == nullptr) continue;
            // Taken before the old nodes are released, so that a failure here leaves the cell's
            // list whole.
            auto* node = static_cast<GridNode*>(blockPoolAlloc(g->nodes));
            if (node == nullptr) return rsNoMemory;
            while (GridNode* old = c->objects) {
                c->objects = old->next;
                blockPoolFree(g->nodes, old);
            }
            // Shared by the whole grid and overwritten for each nested cell. The node's own box
            // points at the cell's bound instead, which stays valid as long as the cell array.
            std::memcpy(g->nestedBox, c->bound, sizeof g->nestedBox);
            node->object = nested;
            node->data = g->nestedData;
            node->box = c->bound;
            node->tag = 0;
            node->next = nullptr;
            c->objects = node;
            c->nested = nested;
            c->count = 1;
        }
    }
    return 0;
}

GridCell* cellAt(SpatialGrid* g) {
    return &g->cells[g->cell[0] + g->cell[1] * g->n[0] + g->cell[2] * g->nxy];
}

// Both faces count as inside, so a point on a shared face belongs to either cell.
bool inCurrentCell(const SpatialGrid* g, const float* p) {
    for (int a = 0; a < 3; ++a) {
        float lo = g->extentMin[a] + g->cell[a] * g->cellSize[a];
        if (p[a] < lo || p[a] > lo + g->cellSize[a]) return false;
    }
    return true;
}

// One step to the neighbouring cell; false when the ray leaves the grid.
bool advance(SpatialGrid* g) {
    // The smallest of the three crossing distances is where the ray leaves the current cell. An
    // axis the ray does not move along holds FLT_MAX and so does not decide the step.
    float m = std::fmin(g->next[0], std::fmin(g->next[1], g->next[2]));
    if (m > g->maxDist) return false;
    g->reached = m;
    for (int a = 0; a < 3; ++a) {
        // With next = 5, 5, 9 both x and y step, and the ray goes straight to the diagonal
        // neighbour.
        if (g->next[a] != m) continue;  // equal distances step together
        g->cell[a] += g->step[a];
        // The index may already be outside when this returns false, so the cell must not be looked
        // up afterwards.
        if (g->cell[a] < 0 || g->cell[a] >= g->n[a]) return false;
        g->next[a] += g->delta[a];
    }
    return true;
}

}  // namespace

RenderStatus ssCreate(SpatialGrid** out, int32_t kind, int32_t) {
    *out = nullptr;
    if (kind != kGridUniform) return rsFailure;
    auto* g = static_cast<SpatialGrid*>(getBytes(sizeof(SpatialGrid)));
    if (g == nullptr) return rsNoMemory;
    std::memset(g, 0, sizeof *g);
    g->nodes = blockPoolCreate(sizeof(GridNode), kBlock, kBlock);
    g->records = blockPoolCreate(sizeof(GridPending), kBlock, kBlock);
    // Either pool failing undoes the whole creation, and *out stays null.
    if (g->nodes == nullptr || g->records == nullptr) {
        blockPoolDestroy(g->nodes);
        blockPoolDestroy(g->records);
        freeBytes(g);
        return rsNoMemory;
    }
    g->flags = kGridOwnsMemory;
    // Set from the start, so objects are recorded and the first ray builds.
    g->dirty = 1;
    g->maxDepth = 1;
    g->threshold = 200;
    g->maxDist = -1.0f;
    *out = g;
    return 0;
}

// Nodes and records go with their pools, not one by one. The objects themselves, and nested ones,
// are not freed here.
void ssDestroy(SpatialGrid* g) {
    if (g == nullptr || !(g->flags & kGridOwnsMemory)) return;
    blockPoolDestroy(g->nodes);
    blockPoolDestroy(g->records);
    freeBytes(g->cells);
    freeBytes(g);
}

RenderStatus ssAddObject(SpatialGrid* g, void* object, void* data, const float box[6]) {
    // The first box sets the extent outright; merging it with the zeroed fields would stretch the
    // grid to the origin.
    if (!(g->flags & kGridExtentSet)) {
        std::memcpy(g->extentMin, box, 3 * sizeof(float));
        std::memcpy(g->extentMax, box + 3, 3 * sizeof(float));
        g->flags |= kGridExtentSet;
    } else {
        for (int a = 0; a < 3; ++a) {
            g->extentMin[a] = std::fmin(g->extentMin[a], box[a]);
            g->extentMax[a] = std::fmax(g->extentMax[a], box[a + 3]);
        }
    }
    if (g->dirty) {
        auto* p = static_cast<GridPending*>(blockPoolAlloc(g->records));
        if (p == nullptr) return rsSpatialSubdivideAddError;
        p->object = object;
        p->data = data;
        std::memcpy(p->box, box, sizeof p->box);
        p->next = g->pending;
        g->pending = p;
    }
    ++g->objectCount;
    return 0;
}

RenderStatus ssBeginRay(SpatialGrid* g, const float origin[3], const float dir[3], float maxDist) {
    // Tested before building, because without objects there is no extent to divide into cells.
    if (g->objectCount == 0) return rsSpatialSubdivideRayError;
    if (g->dirty)
        if (RenderStatus rc = build(g); rc != 0) return rc;
    std::memcpy(g->origin, origin, sizeof g->origin);
    std::memcpy(g->dir, dir, sizeof g->dir);
    // A maximum of 0 means no limit. Distances count in lengths of dir, so they are true distances
    // only for a unit direction.
    g->maxDist = maxDist == 0 ? FLT_MAX : maxDist;
    // The ray's stretch inside the extent is narrowed axis by axis. Starting at 0 keeps an origin
    // inside the grid as the entry and rejects a grid behind the ray: extent 0 to 10, origin 12,
    // direction +1 gives tFar = -2.
    double tNear = 0, tFar = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        g->invDir[a] = dir[a] != 0 ? 1.0f / dir[a] : FLT_MAX;
        g->step[a] = dir[a] > 0 ? 1 : (dir[a] < 0 ? -1 : 0);
        if (dir[a] == 0) {
            if (origin[a] < g->extentMin[a] || origin[a] > g->extentMax[a])
                return rsSpatialSubdivideRayError;
            continue;
        }
        double t1 = (g->extentMin[a] - origin[a]) * static_cast<double>(g->invDir[a]);
        double t2 = (g->extentMax[a] - origin[a]) * static_cast<double>(g->invDir[a]);
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) tNear = t1;
        if (t2 < tFar) tFar = t2;
    }
    if (tNear > tFar || tNear > g->maxDist) return rsSpatialSubdivideRayError;
    for (int a = 0; a < 3; ++a) {
        float p = static_cast<float>(origin[a] + dir[a] * tNear);
        g->cell[a] = clampIndex((p - g->extentMin[a]) * g->invCellSize[a], g->n[a]);
        if (g->step[a] == 0) {
            g->next[a] = g->delta[a] = FLT_MAX;
            continue;
        }
        // The face ahead is the upper one for a positive step and the lower one for a negative
        // step. In cell 1 of size 10 from 0, with origin 14, direction +1 meets 20 at distance 6
        // and -1 meets 10 at distance 4. Distances run from the origin, not the entry point, so
        // they compare directly with maxDist.
        float boundary = g->extentMin[a] + (g->cell[a] + (g->step[a] > 0 ? 1 : 0)) * g->cellSize[a];
        g->next[a] = (boundary - origin[a]) * g->invDir[a];
        g->delta[a] = g->cellSize[a] * std::fabs(g->invDir[a]);
    }
    // Null tells ssNextCell to offer the entry cell before it takes a step.
    g->current = nullptr;
    g->reached = static_cast<float>(tNear);
    return 0;
}

RenderStatus ssNextCell(SpatialGrid* g, GridNode** list, int32_t hit, const float* point) {
    *list = nullptr;
    if (g->current != nullptr) {
        // An object can span several cells, so a hit may lie beyond this one, where an object of a
        // later cell could still be nearer. Only a hit inside the current cell ends the walk.
        if (hit && point != nullptr && inCurrentCell(g, point))
            return rsSpatialSubdivideIntersectFound;
        if (!advance(g)) return rsSpatialSubdivideTerminateRay;
    }
    for (;;) {
        g->current = cellAt(g);
        if (g->current->objects != nullptr) {
            *list = g->current->objects;
            return 0;
        }
        if (!advance(g)) return rsSpatialSubdivideTerminateRay;
    }
}

// Makes the next walk through the cell test this node first. The previous node must be its direct
// predecessor in the current cell's list; null means the node is already in front.
void ssMoveToFront(SpatialGrid* g, GridNode* node, GridNode* previous) {
    if (g->current == nullptr || previous == nullptr) return;
    previous->next = node->next;
    node->next = g->current->objects;
    g->current->objects = node;
}

}  // namespace vlr
