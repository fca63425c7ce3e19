// The convexity test of a polyhedron's face.
#include <gtest/gtest.h>

#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
TEST(QuadConvexTest, OnAPolyhedronFace) {
    FaceCorner c[4] = {};
    for (uint32_t k = 0; k < 4; ++k) c[k].vertex = 3 - k;  // corners in reverse vertex order
    PolyFace face = {};
    face.count = 4;
    face.corners = c;
    face.normalCorners[0] = 0;
    face.normalCorners[1] = 1;
    face.normalCorners[2] = 2;
    const float square[12] = {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(geoPointInTriangle(&face, square), 1);
    const float dart[12] = {1, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 0};
    EXPECT_EQ(geoPointInTriangle(&face, dart), 0);
    // Three corners in a line: a zero turn fails.
    const float flat[12] = {2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(geoPointInTriangle(&face, flat), 0);
}

// Five or more corners: every consecutive triple must turn the same way.
TEST(QuadConvexTest, PentagonsByEveryTriple) {
    FaceCorner c[5] = {};
    for (uint32_t k = 0; k < 5; ++k) c[k].vertex = k;
    PolyFace face = {};
    face.count = 5;
    face.corners = c;
    face.normalCorners[0] = 0;
    face.normalCorners[1] = 1;
    face.normalCorners[2] = 2;
    const float convex[15] = {0, 0, 0, 2, 0, 0, 3, 2, 0, 1, 3, 0, -1, 2, 0};
    EXPECT_EQ(geoPointInTriangle(&face, convex), 1);
    // The fourth corner pushed inwards past the line of its neighbours.
    const float dented[15] = {0, 0, 0, 2, 0, 0, 3, 2, 0, 1, 1, 0, -1, 2, 0};
    EXPECT_EQ(geoPointInTriangle(&face, dented), 0);
}
}  // namespace
