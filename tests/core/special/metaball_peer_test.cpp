// The polygoniser against two peers: VTK's marching cubes on the same
// field sampled on the same grid (area, volume and the number of pieces),
// and CGAL's judgement of our meshes (closed, outward once our inward
// winding is turned).
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/special/metaball.h"
#include "tests/core/special/mbfixture.h"

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Each face is cut into a fan from its first corner, so a face of n corners adds n - 2 triangles,
// each half the length of a cross product. The length has no sign, so the inward winding does not
// matter here.
double area(const Polyhedron* p) {
    double a = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        const float* v0 = p->vertices + 3 * f->corners[0].vertex;
        for (int16_t c = 1; c + 1 < f->count; ++c) {
            const float* v1 = p->vertices + 3 * f->corners[c].vertex;
            const float* v2 = p->vertices + 3 * f->corners[c + 1].vertex;
            const double u[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
            const double w[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            a += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
    }
    return a;
}

// The field on the points of the group's last grid, out past the surface.
std::string writeGrid(void* group, const Polyhedron* out, const char* name) {
    // The grid origin and cell size are those the last polygonize run left in the group, so that
    // run has to come first.
    auto* g = static_cast<MetaballGroup*>(group);
    // Only the upper bound is searched for, since the grid origin already gives the lower one.
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    for (uint32_t v = 0; v < out->vertexCount; ++v)
        for (int k = 0; k < 3; ++k) hi[k] = std::max(hi[k], out->vertices[3 * v + k]);
    int32_t n[3];
    // The cast drops the fraction and 3 is added, so the last point lies more than one cell past
    // the highest vertex. With origin -2, cell 0.5 and highest vertex 1.0 this gives 6 + 3 = 9
    // points, the last at 2.0.
    for (int k = 0; k < 3; ++k) n[k] = int32_t((hi[k] - g->gridOrigin[k]) / g->cellSize[k]) + 3;
    const std::string path = mbTemp(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    // The header is three 32-bit counts, three origin floats and three cell sizes, in the
    // machine's own byte order.
    std::fwrite(n, 4, 3, f);
    std::fwrite(g->gridOrigin, 4, 3, f);
    std::fwrite(g->cellSize, 4, 3, f);
    // x runs fastest and z slowest, so the value of point (i, j, k) is number i + n[0] * (j + n[1]
    // * k) after the header.
    for (int32_t k = 0; k < n[2]; ++k)
        for (int32_t j = 0; j < n[1]; ++j)
            for (int32_t i = 0; i < n[0]; ++i) {
                // The grid point as the polygoniser places it.
                const float p[3] = {float(double(g->gridOrigin[0]) + i * double(g->cellSize[0])),
                                    float(double(g->gridOrigin[1]) + j * double(g->cellSize[1])),
                                    float(double(g->gridOrigin[2]) + k * double(g->cellSize[2]))};
                const float v = mbFieldAt(p, group);
                std::fwrite(&v, 4, 1, f);
            }
    // Closing flushes the values to disk before another process opens the path.
    std::fclose(f);
    return path;
}

// An area left at 0 marks a failed run, and the test stops on it before comparing anything.
struct Peer {
    double area = 0, volume = 0;
    int pieces = 0;
};

// Runs the script on the grid file and reads area, volume and piece count, in that order, from its
// standard output. If the pipe cannot be opened, the zeros of Peer are returned.
Peer vtkContour(const std::string& grid) {
    const std::string cmd =
        std::string("/usr/bin/python3 ") + VLX_SOURCE_DIR + "/tests/core/special/mbpeer.py " + grid;
    Peer p;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return p;
    // With fewer than three numbers read, pieces becomes -1, which equals none of the expected
    // counts, even if the area was read.
    if (std::fscanf(f, "%lf %lf %d", &p.area, &p.volume, &p.pieces) != 3) p.pieces = -1;
    pclose(f);
    return p;
}

// Vertex i of the polyhedron becomes v[i], so face corners carry over by index. A failure is
// reported as an empty mesh, which the caller has to check for.
Mesh cgalMesh(const Polyhedron* p) {
    Mesh m;
    std::vector<Mesh::Vertex_index> v;
    for (uint32_t i = 0; i < p->vertexCount; ++i)
        v.push_back(m.add_vertex(Kernel::Point_3(p->vertices[3 * i], p->vertices[3 * i + 1],
                                                 p->vertices[3 * i + 2])));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<Mesh::Vertex_index> loop;
        // Corners go in backwards, 0, 1, 2 as 2, 1, 0, because our normals point into the solid
        // and the outward test expects the opposite.
        for (int16_t c = f->count - 1; c >= 0; --c) loop.push_back(v[f->corners[c].vertex]);
        if (m.add_face(loop) == Mesh::null_face()) return Mesh();  // not a 2-manifold
    }
    // Vertices no face uses (an edge end of value exactly 1.0) are dropped.
    std::vector<Mesh::Vertex_index> lone;
    // The lone vertices are gathered first and removed afterwards, so the vertex range does not
    // change while it is walked.
    for (auto vi : m.vertices())
        if (m.is_isolated(vi)) lone.push_back(vi);
    for (auto vi : lone) m.remove_vertex(vi);
    // Removal only marks the vertices; this compacts the storage and may renumber the rest, so v
    // must not be used after it.
    m.collect_garbage();
    return m;
}

// Both surfaces come from the same samples, so the error of the coarse grid largely falls on both
// sides and a bound of 1 percent can hold.
TEST(MetaballPeers, AreaVolumeAndPiecesAgreeWithVtkAndMeshesAreClosed) {
    const struct {
        MbLayout layout;
        // The resolution goes into the render state, which the rebuild mode reads; pieces is
        // expected of our mesh and of the peer's.
        int res;
        int pieces;
    } cases[] = {
        {{"one sphere", {{kMbSphere, 0, 0, 0, 2}}}, 20, 1},
        {{"one sphere fine", {{kMbSphere, 0, 0, 0, 2}}}, 50, 1},
        {{"blob", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 1.0f, 0, 0, 2}}}, 40, 1},
        {{"neck", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 2.05f, 0, 0, 2}}}, 40, 1},
        {{"apart", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 4.5f, 0, 0, 2}}}, 40, 2},
        {{"dent", {{kMbSphere, 0, 0, 0, 2}, {kMbSphere, 1.2f, 0, 0, -2}}}, 40, 1},
        {{"kinds", {{kMbCube, 0, 0, 0, 2}, {kMbRoundedCylinder, 2.5f, 0.3f, 0, 2},
                    {kMbRoundedCube, 0, 2.8f, 0, 2.5f}}},
         50, 1},
        {{"cylinder", {{kMbCylinder, 0.0137f, 0.0291f, 0.0071f, 2}}}, 50, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout.what);
        (void)svSet(kStateMetaballsRenderRes, uint16_t(c.res));
        MbScene s;
        s.build(c.layout);
        void* out = nullptr;
        ASSERT_EQ(mbPolygonize(s.group, &out, kMbModeRebuild), 1);
        auto* p = static_cast<Polyhedron*>(out);
        // The signed volume is negative under the inward winding, so it is negated to compare with
        // the peer's.
        const double ourArea = area(p), ourVolume = -meshSignedVolume(p);
        // The grid is written from the run just made; the one file name is reused, each case
        // overwriting the last.
        const Peer peer = vtkContour(writeGrid(s.group, p, "grid.bin"));
        ASSERT_GT(peer.area, 0) << "VTK gave no surface";
        EXPECT_NEAR(ourArea, peer.area, 0.01 * peer.area);
        EXPECT_NEAR(ourVolume, peer.volume, 0.01 * peer.volume);
        EXPECT_EQ(peer.pieces, c.pieces);
        EXPECT_EQ(meshComponents(p), c.pieces);
        Mesh m = cgalMesh(p);
        ASSERT_FALSE(m.is_empty()) << "not a 2-manifold";
        EXPECT_TRUE(CGAL::is_closed(m));
        EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(m));
    }
    (void)svSet(kStateMetaballsRenderRes, 25);
}
}  // namespace
