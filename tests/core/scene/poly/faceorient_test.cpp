// The convexity test of a polyhedron's four-cornered face.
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
    EXPECT_EQ(geoQuadIsConvex(&face, square), 1);
    const float dart[12] = {1, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 0};
    EXPECT_EQ(geoQuadIsConvex(&face, dart), 0);
}
}  // namespace
