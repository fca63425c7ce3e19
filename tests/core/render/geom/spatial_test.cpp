/*
 * Exercises the uniform grid: objects go in with their boxes, ssBeginRay starts a ray, and
 * repeated ssNextCell calls hand back object lists cell by cell until a nonzero status ends the
 * walk. Boxes and rays are simple enough to work out the results by hand. Objects are told apart
 * by address, so the tests pass pointers into an int array and leave the ints unset.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/render/geom/spatial.h"

namespace vlr {
namespace {

struct Grid {
    SpatialGrid* g = nullptr;
    Grid() { EXPECT_EQ(ssCreate(&g, kGridUniform, 0), 0u); }
    ~Grid() { ssDestroy(g); }
};

TEST(SpatialGrid, CreationAndEmptyGrids) {
    SpatialGrid* g = nullptr;
    EXPECT_EQ(ssCreate(&g, 2, 0), rsFailure);
    EXPECT_EQ(g, nullptr);
    Grid e;
    EXPECT_EQ(e.g->maxDist, -1.0f);
    const float o[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    // With no object added there is nothing to walk through, and the ray is refused at once.
    EXPECT_EQ(ssBeginRay(e.g, o, d, 0), rsSpatialSubdivideRayError);
}

TEST(SpatialGrid, CellCounts) {
    Grid cube;
    int ids[8];
    for (int i = 0; i < 8; ++i) {
        float x = (i & 1) * 9.0f, y = ((i >> 1) & 1) * 9.0f, z = ((i >> 2) & 1) * 9.0f;
        const float box[6] = {x, y, z, x + 1, y + 1, z + 1};
        ASSERT_EQ(ssAddObject(cube.g, &ids[i], &ids[i], box), 0u);
    }
    const float o[3] = {-5, 0.5f, 0.5f}, d[3] = {1, 0, 0};
    ASSERT_EQ(ssBeginRay(cube.g, o, d, 0), 0u);
    EXPECT_EQ(cube.g->n[0], 3);
    EXPECT_EQ(cube.g->n[1], 3);
    EXPECT_EQ(cube.g->n[2], 3);

    Grid flat;
    for (int i = 0; i < 4; ++i) {
        const float box[6] = {static_cast<float>(i), 0, 2, static_cast<float>(i) + 1, 1, 2};
        ASSERT_EQ(ssAddObject(flat.g, &ids[i], &ids[i], box), 0u);
    }
    ASSERT_EQ(ssBeginRay(flat.g, o, d, 0), rsSpatialSubdivideRayError);  // passes beside the plane
    // The boxes run from 2 to 2 in z, yet the size on that axis is 0.01 rather than 0. It is set
    // even though the ray, at z = 0.5, misses.
    EXPECT_NEAR(flat.g->size[2], 0.01f, 1e-6);
}

TEST(SpatialGrid, WalkVisitsCellsNearestFirst) {
    Grid g;
    int ids[10];
    for (int i = 0; i < 10; ++i) {
        const float box[6] = {static_cast<float>(i),        0,    0,
                              static_cast<float>(i) + 0.5f, 0.5f, 0.5f};
        ASSERT_EQ(ssAddObject(g.g, &ids[i], &ids[i], box), 0u);
    }
    const float o[3] = {-1, 0.25f, 0.25f}, d[3] = {1, 0, 0};
    ASSERT_EQ(ssBeginRay(g.g, o, d, 0), 0u);
    std::vector<int> order;
    GridNode* list = nullptr;
    RenderStatus rc;
    while ((rc = ssNextCell(g.g, &list, 0, nullptr)) == 0)
        for (GridNode* n = list; n; n = n->next) {
            int id = static_cast<int>(static_cast<int*>(n->object) - ids);
            // An id is pushed only if it exceeds the last, so an object listed again in a later
            // cell is not repeated. A walk from the far end would push 9 first and fail the
            // front() check.
            if (order.empty() || order.back() < id) order.push_back(id);
        }
    EXPECT_EQ(rc, rsSpatialSubdivideTerminateRay);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), 0);
    EXPECT_EQ(order.back(), 9);
    // A hit inside the current cell ends the walk early.
    ASSERT_EQ(ssBeginRay(g.g, o, d, 0), 0u);
    ASSERT_EQ(ssNextCell(g.g, &list, 0, nullptr), 0u);
    const float p[3] = {0.1f, 0.25f, 0.25f};
    EXPECT_EQ(ssNextCell(g.g, &list, 1, p), rsSpatialSubdivideIntersectFound);
    // A short ray stops at its maximum distance.
    ASSERT_EQ(ssBeginRay(g.g, o, d, 2), 0u);
    // The ray starts at x = -1, so a limit of 2 ends it at x = 1, far short of box 9; the 0 passed
    // earlier set no limit.
    int cells = 0;
    while (ssNextCell(g.g, &list, 0, nullptr) == 0) ++cells;
    EXPECT_LE(cells, 3);
    EXPECT_GE(cells, 1);
}

}  // namespace
}  // namespace vlr
