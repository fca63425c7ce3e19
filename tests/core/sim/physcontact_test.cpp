// Which points lie in a body: inside, on its faces, edges and corners (a
// closed body holds its surface), and points whose ray along x grazes a
// corner; the sampled volume built on the same test. The run's test
// through the face data gives the full test's answer at every point near a
// surface, with faces whose corners lie off their plane too, and so does
// the nearest face of a point; a ray through an edge two faces share
// crosses the surface there once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <random>
#include <vector>

#include "core/base/node.h"
#include "core/base/matrix.h"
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
    for (const PointCase& k : cases) {
        EXPECT_EQ(physPointInPolyhedron(k.p, c), k.inside) << k.what;
        EXPECT_EQ(physPointInBody(k.p, c), k.inside) << k.what;
    }
    physContactsForget();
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
    for (const PointCase& k : cases) {
        EXPECT_EQ(physPointInPolyhedron(k.p, s), k.inside) << k.what;
        EXPECT_EQ(physPointInBody(k.p, s), k.inside) << k.what;
    }
    physContactsForget();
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

// Points at and about every corner, edge middle and face centre, off the
// face by fractions and multiples of the surface tolerance (1e-5 here) and
// along it, and points strewn over the grown box: the run's test answers as
// the full test does at each. The bodies: a sphere; a cube with one corner
// pulled out (its three faces bent off their planes); a sphere whose
// vertices are shaken by up to 2 % of its radius.
TEST(PhysPointInBody, TheFaceDataGiveTheFullTestsAnswer) {
    struct Body {
        const char* what;
        Polyhedron* p;
        bool corners = true;  // points about the corners and edge midpoints too, not only the face centres
    };
    std::vector<Body> bodies;
    Polyhedron* sphere = nullptr;
    ASSERT_EQ(polyhCreate(&sphere), 0);
    ASSERT_GE(primBuildSphere(sphere, 14, 8, 0.5f), 0);
    bodies.push_back({"sphere", sphere});
    Polyhedron* bent = physCube(0, 0, 0, 1.0f);
    for (uint32_t i = 0; i < bent->vertexCount; ++i) {
        float* v = bent->vertices + 3 * i;
        if (v[0] > 0 && v[1] > 0 && v[2] > 0) v[0] = v[1] = v[2] = 1.3f;
    }
    bodies.push_back({"bent cube", bent});
    Polyhedron* shaken = nullptr;
    ASSERT_EQ(polyhCreate(&shaken), 0);
    ASSERT_GE(primBuildSphere(shaken, 21, 11, 2.0f), 0);
    std::mt19937 rng(66);
    std::uniform_real_distribution<float> jitter(-0.04f, 0.04f);
    for (uint32_t i = 0; i < 3 * shaken->vertexCount; ++i) shaken->vertices[i] += jitter(rng);
    bodies.push_back({"shaken sphere", shaken});
    Polyhedron* fine = nullptr;
    ASSERT_EQ(polyhCreate(&fine), 0);
    ASSERT_GE(primBuildSphere(fine, 31, 17, 0.5f), 0);
    bodies.push_back({"fine sphere", fine, false});
    // Many faces in one plane: a grid cell near a side holds more faces of
    // low bounds than its list keeps, and the tree goes on from the list.
    Polyhedron* tiled = nullptr;
    ASSERT_EQ(polyhCreate(&tiled), 0);
    ASSERT_GE(primBuildCube(tiled, 10, 10, 10, 2.0f, 2.0f, 2.0f), 0);
    bodies.push_back({"tiled cube", tiled, false});

    for (const Body& b : bodies) {
        Polyhedron* q = b.p;
        q->head.flags &= ~kNodeBoxValid;
        std::vector<std::array<float, 3>> points;
        const float offsets[] = {-3e-5f, -1e-5f, -4e-6f, 0.0f, 4e-6f, 1e-5f, 3e-5f};
        auto around = [&](const float* at, const float* n) {
            for (float o : offsets)
                for (int k = 0; k < 4; ++k) {
                    std::array<float, 3> p;
                    for (int i = 0; i < 3; ++i) p[i] = at[i] + o * n[i] + (k == 0 ? 0.0f : (i == k - 1 ? 1.5e-5f : 0.0f));
                    points.push_back(p);
                }
        };
        for (int32_t f = 0; f < q->faceCount; ++f) {
            const PolyFace* face = q->faces[f];
            const float* v0 = q->vertices + 3 * face->corners[face->normalCorners[0]].vertex;
            const float* v1 = q->vertices + 3 * face->corners[face->normalCorners[1]].vertex;
            const float* v2 = q->vertices + 3 * face->corners[face->normalCorners[2]].vertex;
            float e1[3], e2[3], n[3];
            for (int i = 0; i < 3; ++i) {
                e1[i] = v2[i] - v1[i];
                e2[i] = v0[i] - v1[i];
            }
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n) c /= len;
            float centre[3] = {0, 0, 0};
            for (int16_t k = 0; k < face->count; ++k) {
                const float* a = q->vertices + 3 * face->corners[k].vertex;
                const float* z = q->vertices + 3 * face->corners[(k + 1) % face->count].vertex;
                float mid[3];
                for (int i = 0; i < 3; ++i) {
                    mid[i] = 0.5f * (a[i] + z[i]);
                    centre[i] += a[i] / face->count;
                }
                if (!b.corners) continue;
                around(a, n);
                around(mid, n);
            }
            around(centre, n);
        }
        const BBox6* box = polyhGetBBox(q);
        ASSERT_NE(box, nullptr);
        for (int k = 0; k < 3000; ++k) {
            std::array<float, 3> p;
            for (int i = 0; i < 3; ++i) {
                const float pad = 0.2f * (box->max[i] - box->min[i]);
                p[i] = std::uniform_real_distribution<float>(box->min[i] - pad, box->max[i] + pad)(rng);
            }
            points.push_back(p);
        }
        int32_t inside = 0, differ = 0, nearDiffer = 0;
        const float mid[3] = {0.5f * (box->min[0] + box->max[0]), 0.5f * (box->min[1] + box->max[1]),
                              0.5f * (box->min[2] + box->max[2])};
        std::normal_distribution<float> gauss;
        for (size_t at = 0; at < points.size(); ++at) {
            const auto& p = points[at];
            const int32_t full = physPointInPolyhedron(p.data(), q);
            inside += full;
            if (physPointInBody(p.data(), q) != full && ++differ <= 5)
                ADD_FAILURE() << b.what << ": " << p[0] << " " << p[1] << " " << p[2] << " full " << full;
            // The face a point came through, from the middle, towards it,
            // along a random direction and along none (every third point).
            if (at % 3) continue;
            float out[3] = {p[0] - mid[0], p[1] - mid[1], p[2] - mid[2]};
            const float in[3] = {-out[0], -out[1], -out[2]};
            const float any[3] = {gauss(rng), gauss(rng), gauss(rng)}, none[3] = {0, 0, 0};
            for (const float* d : {static_cast<const float*>(out), in, any, none}) {
                float n1[3], a1[3], n2[3], a2[3];
                const float d1 = physNearestFace(p.data(), d, q, false, n1, a1);
                const float d2 = physNearestFace(p.data(), d, q, true, n2, a2);
                if ((std::memcmp(&d1, &d2, sizeof d1) || std::memcmp(n1, n2, sizeof n1) ||
                     std::memcmp(a1, a2, sizeof a1)) &&
                    ++nearDiffer <= 5)
                    ADD_FAILURE() << b.what << ": nearest face at " << p[0] << " " << p[1] << " " << p[2]
                                  << " depth " << d1 << " / " << d2;
            }
        }
        EXPECT_EQ(differ, 0) << b.what << " of " << points.size();
        EXPECT_EQ(nearDiffer, 0) << b.what << " of " << points.size();
        EXPECT_GT(inside, int32_t(points.size() / 10)) << b.what;
        EXPECT_LT(inside, int32_t(points.size() * 9 / 10)) << b.what;
        physContactsForget();
        (void)nodeDeleteTree(q);
    }
}
// A ray along x that meets an edge two faces share crosses the surface
// there once: points on the edges' y-z lines (each edge's points worked out
// from either end, as each of its faces goes along it), far before and far
// beyond the body, lie outside it. The 14 x 8 sphere's vertices on its
// seam sit a hair off y = 0; one of the piles' vertices met such an edge.
TEST(PhysPointInBody, ARayThroughASharedEdgeCrossesOnce) {
    for (int32_t around : {14, 31}) {
        Polyhedron* q = nullptr;
        ASSERT_EQ(polyhCreate(&q), 0);
        ASSERT_GE(primBuildSphere(q, around, around / 2 + 1, 0.5f), 0);
        int32_t wrong = 0, tried = 0;
        for (int32_t f = 0; f < q->faceCount; ++f) {
            const PolyFace* face = q->faces[f];
            for (int16_t k = 0; k < face->count; ++k) {
                const float* a = q->vertices + 3 * face->corners[k].vertex;
                const float* b = q->vertices + 3 * face->corners[(k + 1) % face->count].vertex;
                if (a[2] == b[2]) continue;
                for (float t : {1e-7f, 3e-7f, 1e-3f, 0.25f, 0.5f, 0.999f, 1.0f - 3e-7f}) {
                    for (int from = 0; from < 2; ++from) {
                        const float* u = from ? b : a;
                        const float* v = from ? a : b;
                        const float z = u[2] + t * (v[2] - u[2]);
                        const float y = u[1] + ((z - u[2]) / (v[2] - u[2])) * (v[1] - u[1]);
                        for (float x : {-5.0f, 5.0f}) {
                            const float p[3] = {x, y, z};
                            ++tried;
                            if (physPointInPolyhedron(p, q) && ++wrong <= 5)
                                ADD_FAILURE() << around << ": " << x << " " << y << " " << z << " inside";
                        }
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << around << " of " << tried;
        // The piles' case: a vertex of the next sphere but two along x,
        // brought into this one's coordinates.
        Mx34 mp = kMxIdentity, mq = kMxIdentity, inv;
        mp.m[3] = 1.05f;
        mq.m[3] = 4.2f;
        mp.m[11] = mq.m[11] = 0.65f;
        ASSERT_GE(mxInvertMx3f(&mq, &inv), 0);
        int32_t inside = 0;
        for (uint32_t i = 0; i < q->vertexCount; ++i) {
            float w[3], l[3];
            mxTransformPoint3f(q->vertices + 3 * i, w, &mp);
            mxTransformPoint3f(w, l, &inv);
            inside += physPointInPolyhedron(l, q);
        }
        EXPECT_EQ(inside, 0) << around;
        (void)nodeDeleteTree(q);
    }
}
}  // namespace
