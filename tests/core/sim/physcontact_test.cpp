// Which points lie in a body: inside, on its faces, edges and corners (a
// closed body holds its surface), and points whose ray along x grazes a
// corner; the sampled volume built on the same test.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/node.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/sim/physrun.h"
#include "tests/core/sim/physfixture.h"

namespace {
struct PointCase {
    const char* what;
    float p[3];
    int32_t inside;
};

TEST(PhysPointInBody, CubeInsideSurfaceAndOutside) {
    Polyhedron* c = physCube(0, 0, 0, 1.0f);  // own coordinates: -1 .. 1
    ASSERT_NE(c, nullptr);
    const PointCase cases[] = {
        {"centre", {0, 0, 0}, 1},
        {"off centre", {0.5f, -0.25f, 0.75f}, 1},
        {"on a face", {1, 0.3f, -0.2f}, 1},
        {"on an edge along x", {0.3f, 1, 1}, 1},
        {"on an edge along y", {-1, 0.4f, -1}, 1},
        {"on a corner", {1, 1, 1}, 1},
        {"on the -x face at a corner's y and z", {-1, -1, 1}, 1},
        {"beyond the edge's line, past the body", {1.5f, 1, 1}, 0},
        {"before the edge's line", {-1.5f, 1, 1}, 0},
        {"just outside a face", {0, 1.01f, 0}, 0},
        {"far out along x", {3, 0, 0}, 0},
        {"outside, beside a corner", {1.2f, 1.2f, 0}, 0},
    };
    for (const PointCase& k : cases) EXPECT_EQ(physPointInPolyhedron(k.p, c), k.inside) << k.what;
    (void)nodeDeleteTree(c);
}

// A sphere's centre sees an equator vertex straight along x: the ray
// grazes it, and the count falls back to the winding of the surface.
TEST(PhysPointInBody, GrazingRaysCountByWinding) {
    Polyhedron* s = nullptr;
    ASSERT_EQ(polyhCreate(&s), 0);
    ASSERT_GE(primBuildSphere(s, 12, 8, 1.0f), 0);
    for (uint32_t i = 0; i < 3 * s->vertexCount; ++i)  // the equator exactly at z = 0
        if (std::fabs(s->vertices[i]) < 1e-6f) s->vertices[i] = 0;
    bool grazes = false;
    for (uint32_t i = 0; i < s->vertexCount; ++i)
        grazes |= s->vertices[3 * i + 1] == 0 && s->vertices[3 * i + 2] == 0;
    ASSERT_TRUE(grazes) << "the fixture needs a vertex on the x axis";
    const PointCase cases[] = {
        {"centre", {0, 0, 0}, 1},
        {"on the axis, inside", {0.5f, 0, 0}, 1},
        {"on the axis, outside", {-1.5f, 0, 0}, 0},
        {"on the axis, past the vertex", {1.5f, 0, 0}, 0},
        {"off the axis, inside", {0.1f, 0.2f, 0.3f}, 1},
    };
    for (const PointCase& k : cases) EXPECT_EQ(physPointInPolyhedron(k.p, s), k.inside) << k.what;
    (void)nodeDeleteTree(s);
}

// The sampled volume of a cube of edge 2 scaled by (1, 2, 3): all 125
// samples count, and the scale factors multiply the box.
TEST(PhysPointInBody, SampledVolumeOfAScaledCube) {
    Polyhedron* c = physCube(0, 0, 0, 1.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(physPolyhedronVolume(c, 5), 8.0f, 1e-4);
    c->head.xform.m[5] = 2;
    c->head.xform.m[10] = 3;
    EXPECT_NEAR(physPolyhedronVolume(c, 5), 48.0f, 1e-3);
    (void)nodeDeleteTree(c);
}
}  // namespace
