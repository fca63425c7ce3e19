#include "core/scene/poly/polyh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/base/mem.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"

namespace {
// A polyhedron of the given vertices and faces (vertex lists).
Polyhedron* makePoly(const std::vector<float>& v, const std::vector<std::vector<uint32_t>>& faces) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = uint32_t(v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(v.size() * sizeof(float)));
    std::copy(v.begin(), v.end(), p->vertices);
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    for (const auto& fv : faces) {
        PolyFace* f = faceNewEmpty(int16_t(fv.size()));
        for (size_t c = 0; c < fv.size(); ++c) f->corners[c].vertex = fv[c];
        f->normalCorners[0] = 0;
        f->normalCorners[1] = 1;
        f->normalCorners[2] = 2;
        p->faces[p->faceCount++] = f;
    }
    return p;
}

std::vector<int32_t> strips(const Polyhedron* p) {
    return {p->edgeStrips, p->edgeStrips + p->edgeStripLength};
}
}  // namespace

TEST(Polyh, AdjacencyRingsRunInFaceOrder) {
    // Vertex 0 is used by faces 2, 5 and 9; vertex 1 only by face 4.
    std::vector<std::vector<uint32_t>> faces(10, {2, 3, 4});
    faces[2] = {0, 2, 3};
    faces[5] = {0, 3, 4};
    faces[9] = {0, 4, 2};
    faces[4] = {1, 2, 3};
    Polyhedron* p = makePoly(std::vector<float>(15, 0.0f), faces);
    ASSERT_EQ(polyhComputeAdjacency(p), 0);
    EXPECT_EQ(p->faces[2]->corners[0].nextFace, 5u);
    EXPECT_EQ(p->faces[5]->corners[0].nextFace, 9u);
    EXPECT_EQ(p->faces[9]->corners[0].nextFace, 2u);
    EXPECT_EQ(p->faces[4]->corners[0].nextFace, 4u);
    EXPECT_TRUE(p->head.flags & kNodeAdjacencyValid);
    nodeDeleteTree(p);
}

TEST(Polyh, EdgeStrips) {
    Polyhedron* quad = makePoly(std::vector<float>(12, 0.0f), {{0, 1, 2, 3}});
    polyhBuildEdges(quad);
    EXPECT_EQ(strips(quad), (std::vector<int32_t>{1, 0, 3, 2, 1, -1}));
    nodeDeleteTree(quad);

    Polyhedron* two = makePoly(std::vector<float>(18, 0.0f), {{0, 1, 2}, {3, 4, 5}});
    polyhBuildEdges(two);
    std::vector<int32_t> s = strips(two);
    EXPECT_EQ(std::count(s.begin(), s.end(), -2), 1);
    EXPECT_EQ(s.back(), -1);
    nodeDeleteTree(two);

    Polyhedron* cube = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(cube, nullptr);
    std::set<std::pair<int32_t, int32_t>> seen;
    s = strips(cube);
    size_t edges = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] < 0 || s[i - 1] < 0) continue;
        auto e = std::minmax(s[i], s[i - 1]);
        EXPECT_TRUE(seen.insert(e).second) << e.first << "-" << e.second;
        ++edges;
    }
    EXPECT_EQ(edges, 12u);
    nodeDeleteTree(cube);

    // Loose triangles (an edge for every corner: the table grows) and a
    // closed torus (an edge for every two): every edge once.
    for (bool loose : {true, false}) {
        Polyhedron* m = nullptr;
        size_t want = 0;
        if (loose) {
            const uint32_t n = 3000;
            std::vector<std::vector<uint32_t>> faces;
            for (uint32_t i = 0; i < n; ++i) faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
            m = makePoly(std::vector<float>(9 * n, 0.0f), faces);
            want = size_t{3} * n;
        } else {
            m = primCreateTorus(60, 30, 0.5f);
            ASSERT_NE(m, nullptr);
            ASSERT_GE(polyhTessellate(m), 0);
            want = size_t{3} * static_cast<size_t>(m->faceCount) / 2;
        }
        polyhBuildEdges(m);
        std::set<std::pair<int32_t, int32_t>> all;
        s = strips(m);
        size_t count = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] < 0 || s[i - 1] < 0) continue;
            all.insert(std::minmax(s[i], s[i - 1]));
            ++count;
        }
        EXPECT_EQ(count, all.size()) << loose;
        EXPECT_EQ(count, want) << loose;
        nodeDeleteTree(m);
    }
}

namespace {
// Fronts of a grid of side x side vertices with some quads left out (they
// share edges), then loops of scattered vertex numbers; with `disjoint`
// every vertex is used once (simple cycles, each starting anywhere),
// else numbers repeat and loops join.
std::vector<std::vector<uint32_t>> pairedFronts(bool disjoint, uint32_t* vertices) {
    std::vector<std::vector<uint32_t>> fronts;
    const uint32_t side = 9;
    if (!disjoint)
        for (uint32_t y = 0; y + 1 < side; ++y)
            for (uint32_t x = 0; x + 1 < side; ++x)
                if ((x * 7 + y * 3) % 5 != 0)
                    fronts.push_back({y * side + x, y * side + x + 1, (y + 1) * side + x + 1,
                                      (y + 1) * side + x});
    const uint32_t base = side * side, spread = 300;
    std::vector<uint32_t> order(spread);
    for (uint32_t i = 0; i < spread; ++i) order[i] = base + i;
    uint32_t scatter = 12345;
    for (uint32_t i = spread - 1; i > 0; --i) {
        scatter = scatter * 1103515245u + 12345u;
        std::swap(order[i], order[(scatter >> 8) % (i + 1)]);
    }
    size_t used = 0;
    for (int32_t loop = 0; loop < 40; ++loop) {
        std::vector<uint32_t> f;
        const uint32_t n = 3 + static_cast<uint32_t>(loop % 6);
        for (uint32_t k = 0; k < n; ++k) {
            scatter = scatter * 1103515245u + 12345u;
            f.push_back(disjoint ? order[used++] : base + (scatter >> 8) % spread);
        }
        fronts.push_back(f);
    }
    *vertices = base + spread;
    return fronts;
}
}  // namespace

// Two-sided flat meshes (each odd face the one before it reversed, holes
// too): the strips of the even faces alone are those of all faces, for
// fronts that share edges or vertices, hold holes, or are loops no two of
// which share a vertex.
TEST(Polyh, PairedEdgeStripsAreThePlainOnes) {
    for (bool disjoint : {false, true}) {
        SCOPED_TRACE(disjoint);
        uint32_t next = 0;
        const std::vector<std::vector<uint32_t>> fronts = pairedFronts(disjoint, &next);
        std::vector<std::vector<uint32_t>> faces;
        for (const auto& f : fronts) {
            faces.push_back(f);
            faces.emplace_back(f.rbegin(), f.rend());
        }
        Polyhedron* built[2] = {};
        for (int32_t paired = 0; paired < 2; ++paired) {
            Polyhedron* p = makePoly(std::vector<float>(3 * (next + 4), 0.0f), faces);
            // A hole in the first pair, reversed on the back, its smallest
            // vertex last.
            for (int32_t back = 0; back < 2; ++back) {
                PolyHole* h = holeNewEmpty(4);
                for (int16_t k = 0; k < 4; ++k)
                    h->corners[k].vertex = next + 3 - static_cast<uint32_t>(back ? 3 - k : k);
                ASSERT_EQ(faceAddHole(p->faces[back], h), 0);
            }
            if (paired)
                polyhBuildEdgesPaired(p);
            else
                polyhBuildEdges(p);
            built[paired] = p;
        }
        EXPECT_GT(built[0]->edgeStripLength, 200u);
        EXPECT_EQ(strips(built[0]), strips(built[1]));
        for (Polyhedron* p : built) nodeDeleteTree(p);
    }
}

TEST(Polyh, NormalCornersReversalAndPairing) {
    // A square in the xy plane, clockwise seen from +z: normal -z.
    std::vector<float> v = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    Polyhedron* p = makePoly(v, {{0, 1, 2, 3}, {0, 1, 2, 3}});
    PolyFace* f = p->faces[0];
    faceChooseNormalCorners(p->vertices, f);
    EXPECT_EQ(f->normalCorners[0], 2);
    EXPECT_EQ(f->normalCorners[1], 0);
    EXPECT_EQ(f->normalCorners[2], 1);
    float n[3], newell[3];
    faceNormal(p->vertices, f, n);
    faceNewellNormal(newell, p->vertices, f);
    EXPECT_LT(n[2], 0);
    EXPECT_LT(newell[2], 0);
    faceReverse(f);
    EXPECT_EQ(f->normalCorners[0], 2);
    EXPECT_EQ(f->normalCorners[1], 3);
    EXPECT_EQ(f->normalCorners[2], 1);
    EXPECT_EQ(f->corners[0].vertex, 3u);
    faceNormal(p->vertices, f, n);
    EXPECT_GT(n[2], 0);  // the normal turned with the winding
    faceReverse(f);

    // Faces over the same vertices in the same order: both flagged, the
    // later one reversed; in opposite order: flagged only.
    ASSERT_EQ(polyhPairCoincidentFaces(p), 0);
    EXPECT_TRUE(p->faces[0]->flags & kFacePaired);
    EXPECT_TRUE(p->faces[1]->flags & kFacePaired);
    EXPECT_EQ(p->faces[0]->corners[0].vertex, 0u);
    EXPECT_EQ(p->faces[1]->corners[0].vertex, 3u);
    Polyhedron* q = makePoly(v, {{0, 1, 2, 3}, {3, 2, 1, 0}});
    ASSERT_EQ(polyhPairCoincidentFaces(q), 0);
    EXPECT_TRUE(q->faces[0]->flags & kFacePaired);
    EXPECT_TRUE(q->faces[1]->flags & kFacePaired);
    EXPECT_EQ(q->faces[1]->corners[0].vertex, 3u);
    nodeDeleteTree(q);
    nodeDeleteTree(p);
}

TEST(Polyh, DerivedDataAndDuplicate) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(p, nullptr);
    const BBox6* box = polyhGetBBox(p);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->min[0], -1);
    EXPECT_FLOAT_EQ(box->max[2], 1);
    float old = p->vertices[0];
    p->vertices[0] = -5;
    polyhMarkGeomChange(p);
    EXPECT_FALSE(p->head.flags & kNodeBoxValid);
    EXPECT_TRUE(p->head.flags & kNodeGeometryChanged);
    EXPECT_FLOAT_EQ(polyhGetBBox(p)->min[0], -5);
    p->vertices[0] = old;

    ASSERT_EQ(polyhUpdateVertexNormals(p), 0);
    // Every vertex normal of the cube points inwards, along the diagonal.
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        const float* v = p->vertices + 3 * i;
        const float* n = p->normals + 3 * i;
        EXPECT_LT(v[0] * n[0] + v[1] * n[1] + v[2] * n[2], -0.99f * std::sqrt(3.0f));
    }

    void* copy = nullptr;
    ASSERT_EQ(polyhDuplicate(p, &copy), 0);
    Polyhedron* c = static_cast<Polyhedron*>(copy);
    EXPECT_EQ(c->faceCount, p->faceCount);
    EXPECT_NE(c->faces[0], p->faces[0]);
    EXPECT_FALSE(c->head.flags & kNodeNormalsValid);
    nodeDeleteTree(c);

    for (int n = 1; n < 40; ++n) {  // every allocation of a duplicate may fail
        memFailAfter(n);
        copy = reinterpret_cast<void*>(1);
        int32_t rc = polyhDuplicate(p, &copy);
        memFailAfter(0);
        if (rc == 0) {
            nodeDeleteTree(copy);
            break;
        }
        EXPECT_EQ(copy, nullptr);
    }
    nodeDeleteTree(p);
}
