#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/mem.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
struct Shape {
    const char* what;
    std::vector<std::vector<float>> loops;  // outline then holes, (x, y) pairs
    int plane;                              // 0 xy, 1 yz, 2 zx
};

// Builds a face on vertices 0.. of the loops; returns the vertex array.
std::vector<float> build(const Shape& s, PolyFace** out) {
    std::vector<float> v;
    PolyFace* f = nullptr;
    uint32_t next = 0;
    for (size_t l = 0; l < s.loops.size(); ++l) {
        int16_t n = int16_t(s.loops[l].size() / 2);
        FaceCorner* corners;
        if (l == 0) {
            f = faceNewEmpty(n);
            corners = f->corners;
        } else {
            PolyHole* h = holeNewEmpty(n);
            EXPECT_EQ(faceAddHole(f, h), 0);
            corners = h->corners;
        }
        for (int16_t c = 0; c < n; ++c) {
            float a = s.loops[l][2 * c], b = s.loops[l][2 * c + 1];
            float p[3] = {0, 0, 0};
            int ax[3][2] = {{0, 1}, {1, 2}, {2, 0}};
            p[ax[s.plane][0]] = a;
            p[ax[s.plane][1]] = b;
            v.insert(v.end(), p, p + 3);
            corners[c].vertex = next++;
        }
    }
    faceChooseNormalCorners(v.data(), f);
    *out = f;
    return v;
}

double loopArea(const std::vector<float>& l) {
    double s = 0;
    size_t n = l.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        s += double(l[2 * i]) * l[2 * j + 1] - double(l[2 * j]) * l[2 * i + 1];
    }
    return std::fabs(s) / 2;
}

const FaceCorner& cornerAt(const PolyFace* f, int32_t k) {
    if (k < f->count) return f->corners[k];
    k -= f->count;
    for (uint8_t h = 0;; ++h) {
        if (k < f->holes[h]->count) return f->holes[h]->corners[k];
        k -= f->holes[h]->count;
    }
}
}  // namespace

TEST(Triangulate, AreaCountAndWindingAreKept) {
    // Outlines clockwise seen from the front (+z, +x, +y); holes inside.
    const Shape kShapes[] = {
        {"triangle", {{0, 0, 0, 1, 1, 0}}, 0},
        {"convex quad", {{0, 0, 0, 1, 1, 1, 1, 0}}, 0},
        {"square with hole", {{0, 0, 0, 4, 4, 4, 4, 0}, {1, 1, 3, 1, 3, 3, 1, 3}}, 0},
        {"two holes",
         {{0, 0, 0, 4, 8, 4, 8, 0}, {1, 1, 3, 1, 3, 3, 1, 3}, {5, 1, 7, 1, 7, 3, 5, 3}},
         0},
        {"U shape", {{0, 0, 0, 3, 1, 3, 1, 1, 2, 1, 2, 3, 3, 3, 3, 0}}, 0},
        {"comb", {{0, 0, 0, 2, 1, 2, 1, 1, 2, 1, 2, 2, 3, 2, 3, 1, 4, 1, 4, 2, 5, 2, 5, 0}}, 0},
        {"star",
         {{0, 3, 1, 1, 3, 1, 1.5f, -0.5f, 2, -3, 0, -1.5f, -2, -3, -1.5f, -0.5f, -3, 1, -1, 1}},
         0},
        {"hole in a U",
         {{0, 0, 0, 5, 2, 5, 2, 2, 3, 2, 3, 5, 5, 5, 5, 0},
          {0.5f, 0.5f, 4.5f, 0.5f, 4.5f, 1.5f, 0.5f, 1.5f}},
         0},
        {"level runs", {{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 3, 1, 3, 0}}, 0},
        {"level notch",
         {{0, 0, 0, 2, 1, 2, 1, 1, 2, 1, 2, 2, 3, 2, 3, 0},
          {0.5f, 0.5f, 2.5f, 0.5f, 2.5f, 0.7f, 0.5f, 0.7f}},
         0},
        {"in y-z", {{0, 0, 0, 4, 4, 4, 4, 0}, {1, 1, 3, 1, 3, 3, 1, 3}}, 1},
        {"in z-x", {{0, 0, 0, 1, 1, 1, 1, 0}}, 2},
    };
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        PolyFace* f = nullptr;
        std::vector<float> v = build(s, &f);
        float fn[3];
        faceNormal(v.data(), f, fn);
        int32_t expect = faceTriangleCount(f);
        std::vector<int32_t> tris(3 * expect + 3);
        int16_t got = faceTriangulate(f, v.data(), tris.data(), int32_t(tris.size()));
        EXPECT_EQ(got, expect);
        double area = loopArea(s.loops[0]);
        for (size_t h = 1; h < s.loops.size(); ++h) area -= loopArea(s.loops[h]);
        double sum = 0;
        for (int16_t t = 0; t < got; ++t) {
            const float* a = &v[3 * cornerAt(f, tris[3 * t]).vertex];
            const float* b = &v[3 * cornerAt(f, tris[3 * t + 1]).vertex];
            const float* c = &v[3 * cornerAt(f, tris[3 * t + 2]).vertex];
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
            double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            sum += len / 2;
            // (b - a) x (c - a) of a clockwise triangle points like faceNormal
            // (a triangle over collinear corners has none).
            EXPECT_GE(n[0] * fn[0] + n[1] * fn[1] + n[2] * fn[2], 0) << "triangle " << t;
        }
        EXPECT_NEAR(sum, area, 1e-5);
        faceFree(&f);
    }
}

TEST(Triangulate, RandomStarShapes) {
    // Star-shaped outlines (corners at sorted angles, random radii) are
    // always simple; some with a small square hole round the centre.
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        int n = 3 + int(rnd() * 40);
        Shape s{"star", {{}}, trial % 3};
        for (int i = 0; i < n; ++i) {
            double a = -2 * 3.14159265358979 * i / n;  // clockwise
            double r = 1 + 4 * rnd();
            s.loops[0].push_back(float(r * std::cos(a)));
            s.loops[0].push_back(float(r * std::sin(a)));
        }
        if (trial % 2) s.loops.push_back({-0.3f, -0.3f, 0.3f, -0.3f, 0.3f, 0.3f, -0.3f, 0.3f});
        PolyFace* f = nullptr;
        std::vector<float> v = build(s, &f);
        int32_t expect = faceTriangleCount(f);
        std::vector<int32_t> tris(3 * expect + 3);
        int16_t got = faceTriangulate(f, v.data(), tris.data(), int32_t(tris.size()));
        EXPECT_EQ(got, expect);
        double area = loopArea(s.loops[0]) - (s.loops.size() > 1 ? loopArea(s.loops[1]) : 0);
        double sum = 0;
        for (int16_t t = 0; t < got; ++t) {
            const float* a = &v[3 * cornerAt(f, tris[3 * t]).vertex];
            const float* b = &v[3 * cornerAt(f, tris[3 * t + 1]).vertex];
            const float* c = &v[3 * cornerAt(f, tris[3 * t + 2]).vertex];
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            double nx = u[1] * w[2] - u[2] * w[1], ny = u[2] * w[0] - u[0] * w[2],
                   nz = u[0] * w[1] - u[1] * w[0];
            sum += std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
        }
        EXPECT_NEAR(sum, area, 1e-3 * area);
        faceFree(&f);
    }
}

TEST(Triangulate, SmallCases) {
    PolyFace* f = nullptr;
    std::vector<float> v = build({"quad", {{0, 0, 0, 1, 1, 1, 1, 0}}, 0}, &f);
    int32_t out[6];
    EXPECT_EQ(faceTriangulate(f, v.data(), out, 3), 0);  // its piece needs 6 numbers
    EXPECT_EQ(faceTriangulate(f, v.data(), out, 6), 2);
    f->count = 2;
    EXPECT_EQ(faceTriangulate(f, v.data(), out, 6), 0);
    f->count = 4;
    faceFree(&f);
    // Memory for the hole's piece runs out (the fourth block: work area,
    // outline piece and its corners come first): the outline is cut alone;
    // with no piece at all there is no triangle.
    v = build({"square with hole", {{0, 0, 0, 4, 4, 4, 4, 0}, {1, 1, 3, 1, 3, 3, 1, 3}}, 0}, &f);
    int32_t tris[24];
    memFailAfter(4);
    EXPECT_EQ(faceTriangulate(f, v.data(), tris, 24), 2);
    memFailAfter(2);
    EXPECT_EQ(faceTriangulate(f, v.data(), tris, 24), 0);
    memFailAfter(0);
    EXPECT_EQ(faceTriangulate(f, v.data(), tris, 24), 8);
    faceFree(&f);
}

TEST(Triangulate, TessellateKeepsAreaAndFaceData) {
    Polyhedron* p = nullptr;
    ASSERT_EQ(polyhCreate(&p), 0);
    PolyFace* f = nullptr;
    std::vector<float> v =
        build({"square with hole", {{0, 0, 0, 4, 4, 4, 4, 0}, {1, 1, 3, 1, 3, 3, 1, 3}}, 0}, &f);
    // The face's material comes through with every piece, whatever slot
    // the table gives it.
    MaterialNode* mats[2] = {matNewPlain(), matNewPlain()};
    mats[1]->red = 7;
    for (uint16_t i = 0; i < 2; ++i) ASSERT_EQ(polyhAttachMaterial(p, mats[i], i), 0);
    f->material = 1;
    f->flags = kFaceTwoSided;
    f->corners[0].alpha = 200;
    p->vertexCount = uint32_t(v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(v.size() * sizeof(float)));
    std::copy(v.begin(), v.end(), p->vertices);
    p->faces = static_cast<PolyFace**>(memAlloc(sizeof(PolyFace*)));
    p->faces[0] = f;
    p->faceCount = 1;
    // A face selection of the old list does not outlive it.
    FaceSelection* sel = nullptr;
    ASSERT_EQ(faceSelCreate(p, &sel), 0);
    EXPECT_EQ(faceSelAdd(sel, 0), 1);
    ASSERT_EQ(polyhTessellate(p), 0);
    EXPECT_EQ(nodeFindChild(p, kClassFaceSelection), nullptr);
    ASSERT_EQ(p->faceCount, 8);
    int colored = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        EXPECT_EQ(p->faces[i]->count, 3);
        ASSERT_LT(p->faces[i]->material, p->materials.count);
        EXPECT_EQ(p->materials.entries[p->faces[i]->material].material, mats[1]);
        EXPECT_EQ(p->faces[i]->flags, kFaceTwoSided);
        for (int c = 0; c < 3; ++c) colored += p->faces[i]->corners[c].alpha == 200;
    }
    EXPECT_GE(colored, 1);
    EXPECT_GT(p->edgeStripLength, 0u);
    nodeDeleteTree(p);
}

TEST(Triangulate, CornersAtOneHeight) {
    // Level runs of three or more corners, on the outline and on holes: the
    // triangles must cover the face exactly once, each turned like the face
    // and none of them flat. A level run met from the other chain than the
    // stack's top used to be fanned past its middle corner, outside the face.
    const Shape kShapes[] = {
        {"shoulder", {{0, 3, 2, 1, 0, 1, 0, -1, -2, 1}}, 0},
        {"shoulder mirrored", {{0, 3, 2, 1, 0, -1, 0, 1, -2, 1}}, 0},
        {"long shoulder", {{0, 4, 3, 1, 1, 1, 0.5f, 1, 0, 1, 0, -1, -3, 1}}, 0},
        {"level bottom", {{0, 0, 0, 2, 2, 2, 2, 0, 1.5f, 0, 1, 0, 0.5f, 0}}, 0},
        {"level top", {{0, 0, 0, 4, 2, 4, 4, 4, 4, 0}}, 0},
        {"steps", {{0, 0, 0, 3, 1, 3, 1, 2, 2, 2, 2, 1, 3, 1, 3, 0, 2, 0, 1, 0}}, 0},
        // The hole leaves a reflex corner on the stack above the run.
        {"shoulder with hole", {{0, 6, 4, 2, 0, 2, 0, -2, -4, 2}, {-1, 3, 1, 3, 0, 4}}, 0},
        {"hole level with the shoulder",
         {{0, 6, 4, 2, 0, 2, 0, -2, -4, 2}, {-3, 2, -1, 2, -2, 3}},
         0},
        {"hole with a level run", {{0, 0, 0, 3, 3, 3, 3, 0}, {1, 1, 1.5f, 1, 2, 1, 2, 2, 1, 2}}, 0},
        {"holes level with each other",
         {{0, 0, 0, 2, 6, 2, 6, 0},
          {1, 0.5f, 2, 0.5f, 2, 1.5f, 1, 1.5f},
          {4, 0.5f, 5, 0.5f, 5, 1.5f, 4, 1.5f}},
         0},
        {"shoulder in y-z", {{0, 3, 2, 1, 0, 1, 0, -1, -2, 1}}, 1},
        {"shoulder in z-x", {{0, 3, 2, 1, 0, 1, 0, -1, -2, 1}}, 2},
    };
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.what);
        PolyFace* f = nullptr;
        std::vector<float> v = build(s, &f);
        float fn[3];
        faceNormal(v.data(), f, fn);
        int32_t expect = faceTriangleCount(f);
        std::vector<int32_t> tris(3 * expect + 3);
        int16_t got = faceTriangulate(f, v.data(), tris.data(), int32_t(tris.size()));
        EXPECT_EQ(got, expect);
        double area = loopArea(s.loops[0]);
        for (size_t h = 1; h < s.loops.size(); ++h) area -= loopArea(s.loops[h]);
        double sum = 0;
        for (int16_t t = 0; t < got; ++t) {
            const float* a = &v[3 * cornerAt(f, tris[3 * t]).vertex];
            const float* b = &v[3 * cornerAt(f, tris[3 * t + 1]).vertex];
            const float* c = &v[3 * cornerAt(f, tris[3 * t + 2]).vertex];
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
            sum += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
            EXPECT_GT(n[0] * fn[0] + n[1] * fn[1] + n[2] * fn[2], 1e-9) << "triangle " << t;
        }
        EXPECT_NEAR(sum, area, 1e-5);
        faceFree(&f);
    }
}

TEST(Triangulate, SkylinesWithLevelRuns) {
    // Bar charts on a whole-number grid: level tops and shared heights give
    // runs of three and more corners at one height; every bottom grid point
    // is a corner too. Some are turned on their side, some get a hole.
    uint32_t seed = 777;
    auto rnd = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        int n = 2 + rnd(10);
        std::vector<int> h(static_cast<size_t>(n));
        for (int& x : h) x = 2 + rnd(4);
        std::vector<float> l = {0, 0};
        for (int i = 0; i < n; ++i) {
            l.insert(l.end(), {float(i), float(h[size_t(i)]), float(i + 1), float(h[size_t(i)])});
        }
        for (int x = n; x > 0; --x) l.insert(l.end(), {float(x), 0});
        // Drop repeated points where neighbouring bars share a height.
        std::vector<float> clean;
        for (size_t i = 0; i < l.size(); i += 2) {
            if (!clean.empty() && clean[clean.size() - 2] == l[i] && clean.back() == l[i + 1])
                continue;
            clean.insert(clean.end(), {l[i], l[i + 1]});
        }
        Shape s{"skyline", {clean}, 0};
        if (trial % 3 == 1) {
            for (size_t i = 0; i < clean.size(); i += 2)
                std::swap(s.loops[0][i], s.loops[0][i + 1]);
            std::vector<float> rev;
            for (size_t i = s.loops[0].size(); i >= 2; i -= 2)
                rev.insert(rev.end(), {s.loops[0][i - 2], s.loops[0][i - 1]});
            s.loops[0] = rev;  // the swap mirrored it; reverse to keep it clockwise
        }
        if (trial % 2) s.loops.push_back({0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 1.5f, 0.25f, 1.5f});
        PolyFace* f = nullptr;
        std::vector<float> v = build(s, &f);
        float fn[3];
        faceNormal(v.data(), f, fn);
        int32_t expect = faceTriangleCount(f);
        std::vector<int32_t> tris(3 * expect + 3);
        int16_t got = faceTriangulate(f, v.data(), tris.data(), int32_t(tris.size()));
        EXPECT_EQ(got, expect);
        double area = loopArea(s.loops[0]) - (s.loops.size() > 1 ? loopArea(s.loops[1]) : 0);
        double sum = 0;
        for (int16_t t = 0; t < got; ++t) {
            const float* a = &v[3 * cornerAt(f, tris[3 * t]).vertex];
            const float* b = &v[3 * cornerAt(f, tris[3 * t + 1]).vertex];
            const float* c = &v[3 * cornerAt(f, tris[3 * t + 2]).vertex];
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            double nn[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                            u[0] * w[1] - u[1] * w[0]};
            sum += std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]) / 2;
            double d = nn[0] * fn[0] + nn[1] * fn[1] + nn[2] * fn[2];
            EXPECT_GE(d, 0) << "triangle " << t;
        }
        EXPECT_NEAR(sum, area, 1e-5);
        faceFree(&f);
    }
}

namespace {
// Holes flattened onto vertical lines (a damaged or hostile file can hold
// any corners): the splits and joins repeat corners until a piece has more
// corners than the face, and the sweep's stack used to overrun its block
// (seen by the sanitizer build, where blocks come from the C heap).
TEST(Triangulate, FlattenedHolesStayInsideTheirBuffers) {
    const std::vector<std::vector<float>> loops = {
        {0, 0, 0, 100, 100, 100, 100, 0},
        {10, 5.54f, 10, 13.93f, 10, 13.61f, 10, 8.4f, 10, 13.8f},
        {28, 13.78f, 28, 8.41f, 28, 5.35f, 28, 13.38f, 28, 7.47f},
        {46, 7.95f, 46, 12.77f, 46, 13.03f, 46, 9.05f, 46, 12.35f},
        {64, 9.09f, 64, 7.45f, 64, 10.39f, 64, 8.45f, 64, 6.21f},
        {82, 12.18f, 82, 8.9f, 82, 9, 82, 14.07f, 82, 10.54f},
        {10, 24.22f, 10, 30.05f, 10, 27.52f, 10, 25.31f, 10, 30.47f},
        {28, 26.28f, 28, 29.16f, 28, 24.99f, 28, 31.21f, 28, 25.65f},
    };
    PolyFace* f = nullptr;
    std::vector<float> v = build({"flattened holes", loops, 0}, &f);
    // Room for every piece, so that the largest one is swept too.
    const int32_t room = 3000;
    std::vector<int32_t> tris(size_t(room) + 3, -1);
    int16_t got = faceTriangulate(f, v.data(), tris.data(), room);
    EXPECT_GT(got, 0);
    EXPECT_LE(3 * got, room);
    EXPECT_EQ(tris[size_t(room)], -1);  // nothing past the capacity
    for (int32_t k = 0; k < 3 * got; ++k) EXPECT_LT(tris[size_t(k)], 4 + 7 * 5);
    faceFree(&f);
}
}  // namespace
