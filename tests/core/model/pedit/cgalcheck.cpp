// Compiled on its own: CGAL's headers are not clean under our warning set.
#include "tests/core/model/pedit/cgalcheck.h"

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <vector>

#include "core/scene/halfedge/halfedge.h"

namespace {
using K = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// Our tables as a Surface_mesh; false for a face with holes or one CGAL
// cannot take.
bool toMesh(const Polyhedron* p, Mesh& mesh) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    std::vector<Mesh::Vertex_index> index(p->mesh.vertexLinkCount);
    std::vector<bool> used(p->mesh.vertexLinkCount, false);
    // Finds the vertices that some half-edge starts from. The others are left out, since they
    // would become isolated points in CGAL's mesh, and their entries in index are not used.
    for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h)
        if (he[h].origin != kMeshNone) used[he[h].origin] = true;
    for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v)
        if (used[v]) {
            const float* q = p->vertices + 3 * size_t{v};
            index[v] = mesh.add_vertex(K::Point_3(q[0], q[1], q[2]));
        }
    // Loops are numbered from 1, because 0 in outer or next stands for no loop. A loop without a
    // first half-edge is skipped as empty.
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        if (lp[l].outer != 0 || lp[l].next != 0) return false;  // a face with holes
        std::vector<Mesh::Vertex_index> face;
        uint32_t h = lp[l].first;
        do {
            face.push_back(index[he[h].origin]);
            h = he[h].next;
        } while (h != lp[l].first);
        // CGAL returns the null face when adding the loop would make the surface non-manifold, for
        // example when an edge is already used in that direction.
        if (mesh.add_face(face) == Mesh::null_face()) return false;
    }
    return true;
}
}  // namespace

CgalVerdict cgalCheckMesh(const Polyhedron* p) {
    CgalVerdict out;
    Mesh mesh;
    // The defaults then stand, with selfIntersects still true, so an unreadable mesh does not pass
    // as a good one.
    if (!toMesh(p, mesh)) return out;
    out.built = true;
    out.valid = CGAL::is_valid_polygon_mesh(mesh);
    out.closed = CGAL::is_closed(mesh);
    if (out.valid) {
        namespace PMP = CGAL::Polygon_mesh_processing;
        // The tests below need triangles. A copy is split up so that the original polygons stay as
        // they were read.
        Mesh tri = mesh;
        if (PMP::triangulate_faces(tri)) {
            out.selfIntersects = PMP::does_self_intersect(tri);
            if (out.closed) {
                out.outward = PMP::is_outward_oriented(tri);
                out.volume = PMP::volume(tri);
            }
        }
    }
    return out;
}

bool cgalCatmullClarkCounts(const Polyhedron* p, size_t* vertices, size_t* edges, size_t* faces) {
    Mesh mesh;
    if (!toMesh(p, mesh)) return false;
    // Each old vertex, edge and face gives one new vertex, and each face corner one quad. A cube
    // with 8 vertices, 12 edges and 6 faces becomes 26 vertices, 48 edges and 24 faces.
    CGAL::Subdivision_method_3::CatmullClark_subdivision(mesh, CGAL::parameters::number_of_iterations(1));
    *vertices = mesh.number_of_vertices();
    *edges = mesh.number_of_edges();
    *faces = mesh.number_of_faces();
    return true;
}
