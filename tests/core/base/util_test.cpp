// Small utilities, rectangles, segment geometry and the scratch buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/fsdir.h"
#include "core/base/geoseg.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/rectutil.h"
#include "core/base/scratch.h"

namespace {
TEST(FsDirTest, MakeAndRemove) {
    // The process id keeps test runs that share one build directory from colliding over the same
    // path.
    std::string base = std::string(VLX_BINARY_DIR) + "/fsdir_test_" + std::to_string(getpid());
    // Only the last path component is created. The parent does not exist yet, so the call fails
    // with the not-found code and does not build the chain.
    EXPECT_EQ(fsMakeDir((base + "/missing/child").c_str()), errDirNotFound);
    EXPECT_EQ(fsMakeDir(base.c_str()), 0);
    EXPECT_EQ(fsMakeDir(base.c_str()), errFileExists);
    EXPECT_EQ(errMessageId(errFileExists), 7000);  // shown as "Unknown Error."
    EXPECT_EQ(fsRemoveDir(base.c_str()), 0);
    EXPECT_EQ(fsRemoveDir(base.c_str()), errDirNotFound);
}

TEST(RectUtilTest, SubtractAndSized) {
    std::vector<std::vector<int32_t>> got;
    // The callback receives position and size, whereas IRect holds two corners. Subtracting {10,
    // 20, 30, 40} from the 100 square gives a full-width strip 20 high, another from y = 40 that
    // is 60 high, then the pieces left and right of the hole, 10 and 70 wide.
    auto cb = [](int32_t x, int32_t y, int32_t w, int32_t h, void* arg) {
        static_cast<std::vector<std::vector<int32_t>>*>(arg)->push_back({x, y, w, h});
    };
    IRect a = {0, 0, 100, 100};
    // Equal rectangles still produce two pieces of zero width or height, so a callback must cope
    // with empty pieces. A covering rectangle produces none, and one that lies apart returns the
    // first rectangle whole.
    const struct {
        const char* what;
        IRect b;
        std::vector<std::vector<int32_t>> want;
    } kCases[] = {
        {"inside",
         {10, 20, 30, 40},
         {{0, 0, 100, 20}, {0, 40, 100, 60}, {0, 20, 10, 20}, {30, 20, 70, 20}}},
        {"covering", {-5, -5, 200, 200}, {}},
        {"same", {0, 0, 100, 100}, {{0, 100, 100, 0}, {100, 0, 0, 100}}},
        {"apart", {200, 0, 300, 10}, {{0, 0, 100, 100}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        got.clear();
        rectSubtract(&a, &c.b, cb, &got);
        EXPECT_EQ(got, c.want);
    }
    SizedRect s;
    rectToSized(&a, &s);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 100);
}

TEST(QuadConvexTest, SquareDartAndBowTie) {
    const struct {
        const char* what;
        // Four corners of three floats each, in order around the outline. The dart turns inward at
        // (1, 1, 0), and the bow tie's edges cross; both must be refused.
        float v[12];
        int32_t want;
    } kCases[] = {
        {"square", {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 1},
        {"square other winding", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 1},
        {"dart", {0, 0, 0, 1, 3, 0, 2, 0, 0, 1, 1, 0}, 0},
        {"bow tie", {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0}, 0},
        {"square in xz", {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0}, 1},
    };
    // The corners are indices into the coordinate array, counted in points, not floats.
    const uint32_t corners[4] = {0, 1, 2, 3};
    const uint8_t normal[3] = {0, 1, 2};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(geoQuadIsConvexCorners(corners, normal, c.v), c.want);
    }
}

TEST(GeoSegTest, OrientationBetweennessAndIntersections) {
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, on[3] = {1, 0, 0}, up[3] = {1, 1, 0};
    EXPECT_EQ(geoOrient2D(on, a, b), 0);
    EXPECT_NE(geoOrient2D(up, a, b), 0);
    // The value is 2 * 0.0000045, the segment length times the offset. It counts as 0, so points
    // this close to the line are taken as collinear.
    const float nearly[3] = {1, 0.0000045f, 0};  // orientation value 9e-6
    EXPECT_EQ(geoOrient2D(nearly, a, b), 0);
    // The end points belong to the segment.
    EXPECT_EQ(geoBetween2D(a, b, a), 1);
    // mid is at x = 5, well off the line, and still counts as between: the function compares one
    // coordinate and does not test collinearity, which the caller must settle first.
    const float v0[3] = {0, 0, 0}, v1[3] = {0, 2, 0}, mid[3] = {5, 1, 0}, out[3] = {0, 3, 0};
    EXPECT_EQ(geoBetween2D(v0, v1, mid), 1);  // vertical: y decides
    EXPECT_EQ(geoBetween2D(v0, v1, out), 0);

    float p[3], q[3];
    const float a0[3] = {0, 0, 0}, a1[3] = {2, 2, 2}, b0[3] = {0, 2, 0}, b1[3] = {2, 0, 0};
    // The last two arguments choose the axes, here x and y, in which the crossing is sought. The
    // segments differ in z where they cross, and the point returned lies on the first one, hence z
    // = 1.
    EXPECT_EQ(geoSegIntersectAxes(a0, a1, b0, b1, p, q, 0, 1), 1);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 1);
    EXPECT_FLOAT_EQ(p[2], 1);
    const float c0[3] = {0, 0, 0}, c1[3] = {2, 0, 0}, d0[3] = {1, 0, 0}, d1[3] = {3, 0, 0};
    // A result of 2 means a collinear overlap, with p and q as its ends: 0..2 and 1..3 share 1..2.
    EXPECT_EQ(geoSegIntersectAxes(c0, c1, d0, d1, p, q, 0, 1), 2);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(q[0], 2);
    const float e0[3] = {0, 1, 0}, e1[3] = {2, 1, 0};
    EXPECT_EQ(geoSegIntersectAxes(c0, c1, e0, e1, p, q, 0, 1), 0);

    BBox6 x = {{0, 0, 0}, {1, 1, 1}}, y = {{1, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(bboxIntersection(&x, &y), 1);  // touching faces count
    // A gap of 0.0003 already separates the boxes, so any tolerance for touching faces must be
    // smaller than that.
    BBox6 f = {{0, 0, 0}, {1, 1, 1}}, g = {{1.0003f, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(bboxIntersection(&f, &g), 0);
    const float plane[4] = {0, 0, 1, -2}, pt[3] = {5, 5, 3};
    // The plane equation gives 0 * 5 + 0 * 5 + 1 * 3 - 2 = 1, a signed value.
    EXPECT_EQ(geoPlaneEval(plane, pt), 1);

    Mx34 m = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, r1, r2;
    mxXProdMx3f(&kMxIdentity, &m, &r1);
    mxXProdMx3f(&m, &kMxIdentity, &r2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r1.m[i], m.m[i]);
        EXPECT_EQ(r2.m[i], m.m[i]);
    }
    const float xa[3] = {1, 0, 0}, za[3] = {0, 0, 1}, o[3] = {1, 2, 3};
    Mx34 frame, inv;
    EXPECT_EQ(mxMakeMxFromXZO3f(xa, za, o, &frame, &inv), 0);
    EXPECT_EQ(frame.m[1], 0);
    EXPECT_EQ(frame.m[5], 1);  // y = z x x
    // The frame's axes equal the world axes, so its inverse is just the translation by -o, whose y
    // part is -2.
    EXPECT_EQ(inv.m[7], -2);
}

TEST(ScratchTest, OneLenderAtATime) {
    // The first request takes the shared buffer, so the second, though of the same size, must get
    // memory of its own.
    void* a = scratchAlloc(12000);
    void* b = scratchAlloc(12000);
    void* c = scratchAlloc(12001);
    EXPECT_NE(a, b);
    EXPECT_GE(memBlockSize(b), 12000u);
    // Blocks that are not the shared buffer go back through the same call, and returning them must
    // leave a's loan alone.
    scratchFree(b);
    scratchFree(c);
    scratchFree(a);
    void* d = scratchAlloc(100);
    EXPECT_EQ(d, a);  // the shared buffer is free again
    void* e = scratchAlloc(12001);
    EXPECT_NE(e, a);
    scratchFree(e);
    scratchFree(d);
}
}  // namespace

