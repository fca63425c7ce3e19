// The convexity test of a polyhedron's face.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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
// The test worked out plainly, corner indices taken round the face by the
// remainder, against the routine on faces of small whole coordinates (which
// make zero turns, equal normal components and every sign of the normal
// often) and of random real ones, with normal corners past the last corner.
int32_t plainQuadTest(const PolyFace* f, const float* vx) {
    const int32_t n = f->count;
    if (n < 3) return 0;
    auto at = [&](int32_t k) { return vx + 3 * f->corners[k % n].vertex; };
    const float* p0 = at(f->normalCorners[0]);
    const float* p1 = at(f->normalCorners[1]);
    const float* p2 = at(f->normalCorners[2]);
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(p0[i]) - p1[i];
        w[i] = double(p2[i]) - p1[i];
    }
    const double nv[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                          u[0] * w[1] - u[1] * w[0]};
    const double ax = std::fabs(nv[0]), ay = std::fabs(nv[1]), az = std::fabs(nv[2]);
    const int drop = (ax > ay && ax > az) ? 0 : (ay >= ax && ay >= az) ? 1 : 2;
    if (nv[drop] == 0) return 0;
    const int i = (drop + 1) % 3, j = (drop + 2) % 3;
    for (int32_t k = 0; k < n; ++k) {
        const float* a = at(k);
        const float* b = at(k + 1);
        const float* c = at(k + 2);
        const double area = (double(a[i]) - b[i]) * (double(c[j]) - b[j]) -
                            (double(a[j]) - b[j]) * (double(c[i]) - b[i]);
        if (area == 0 || (area < 0) != (nv[drop] < 0)) return 0;
    }
    return 1;
}

TEST(QuadConvexTest, SameAnswersAsThePlainTest) {
    std::mt19937 rng(51);
    int32_t answers[2] = {0, 0};
    for (int round = 0; round < 200000; ++round) {
        const int16_t n = int16_t(3 + rng() % 4);
        // Corners past the face's last name a point of their own, so that a
        // wrong count round the face shows.
        std::vector<FaceCorner> c(static_cast<size_t>(n + 4));
        for (FaceCorner& k : c) k.vertex = uint32_t(n);
        for (int16_t k = 0; k < n; ++k) c[size_t(k)].vertex = uint32_t(rng() % n);
        if (round % 2) {  // distinct corners half the time
            for (int16_t k = 0; k < n; ++k) c[size_t(k)].vertex = uint32_t(k);
        }
        PolyFace face = {};
        face.count = n;
        face.corners = c.data();
        for (auto& nc : face.normalCorners) nc = uint8_t(round % 5 == 0 ? rng() % 256 : rng() % n);
        std::vector<float> vx(size_t(3 * n + 3));
        for (float& x : vx) {
            const int kind = round % 4;
            if (kind == 0)  // -2..2
                x = float(int(rng() % 5) - 2);
            else if (kind == 1)
                x = float(int(rng() % 3) - 1) * 0.5f;
            else if (kind == 2)
                x = std::ldexp(float(rng() % 2001) - 1000.0f, int(rng() % 20) - 10);
            else  // far apart in size: differences and products that round
                x = std::ldexp(float(int32_t(rng() % (1u << 24)) - (1 << 23)),
                               int(rng() % 120) - 60);
        }
        if (round % 7 == 0)  // a plane face, its normal along one axis either way
            for (int16_t k = 0; k < n; ++k) vx[size_t(3 * k + round % 3)] = float(round % 2);
        const int32_t want = plainQuadTest(&face, vx.data());
        ASSERT_EQ(geoPointInTriangle(&face, vx.data()), want) << "round " << round;
        ++answers[want];
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(answers[0], 10000);
    EXPECT_GT(answers[1], 2000);
}
}  // namespace
