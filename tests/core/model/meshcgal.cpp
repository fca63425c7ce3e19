// Compiled on its own: CGAL's headers are not clean under our warning set.
#include "tests/core/model/meshcgal.h"

#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include "core/scene/poly/polyh.h"

namespace {
using K = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// Vertices are added in table order and untransformed, so a CGAL vertex index matches ours. On a
// refused face it returns false at once and leaves the mesh partly filled; callers must drop it.
bool toMesh(const Polyhedron* p, Mesh& mesh) {
    std::vector<Mesh::Vertex_index> index(p->vertexCount);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        const float* q = p->vertices + 3 * size_t{v};
        index[v] = mesh.add_vertex(K::Point_3(q[0], q[1], q[2]));
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<Mesh::Vertex_index> face;
        // Corners 0, 1, 2, 3 are passed as 3, 2, 1, 0. The counter has to be signed, since the
        // loop ends when it reaches -1.
        for (int16_t c = f->count - 1; c >= 0; --c) face.push_back(index[f->corners[c].vertex]);
        // Surface_mesh refuses a face that would make an edge or vertex non-manifold, for example
        // a third face on one edge.
        if (mesh.add_face(face) == Mesh::null_face()) return false;
    }
    return true;
}
}  // namespace

// The flags are filled in order and stay false from the first step that fails, so a false outward
// means "inward" only when built, valid and closed are all true.
MeshVerdict cgalJudgeFaces(const Polyhedron* p) {
    MeshVerdict out;
    Mesh mesh;
    if (!toMesh(p, mesh)) return out;
    out.built = true;
    out.valid = CGAL::is_valid_polygon_mesh(mesh);
    out.closed = CGAL::is_closed(mesh);
    namespace PMP = CGAL::Polygon_mesh_processing;
    // The orientation test needs a closed triangle mesh, hence the two conditions and the
    // triangulation. Triangulating changes the local mesh, so the other verdicts are taken before
    // it.
    if (out.valid && out.closed && PMP::triangulate_faces(mesh))
        out.outward = PMP::is_outward_oriented(mesh);
    return out;
}

int cgalFaceComponents(const Polyhedron* p, std::vector<int>* componentOfFace) {
    Mesh mesh;
    if (!toMesh(p, mesh)) return -1;
    auto fcc = mesh.add_property_map<Mesh::Face_index, std::size_t>("f:cc").first;
    const std::size_t n = CGAL::Polygon_mesh_processing::connected_components(mesh, fcc);
    componentOfFace->clear();
    // Faces were added in our order and none was removed, so entry i belongs to p->faces[i].
    for (Mesh::Face_index f : mesh.faces()) componentOfFace->push_back(static_cast<int>(fcc[f]));
    return static_cast<int>(n);
}

namespace {
CGAL::Polygon_2<K> toPolygon(const std::vector<float>& xy) {
    CGAL::Polygon_2<K> poly;
    // Testing i + 1 keeps an empty list from being read and drops an odd last value: five floats
    // give two points.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) poly.push_back(K::Point_2(xy[i], xy[i + 1]));
    return poly;
}
}  // namespace

bool cgalLoopIsSimple(const std::vector<float>& xy) {
    return toPolygon(xy).is_simple();
}

// CGAL's side test requires a simple polygon, so a loop that may cross itself has to pass
// cgalLoopIsSimple first.
int cgalLoopSide(const std::vector<float>& xy, float x, float y) {
    switch (toPolygon(xy).bounded_side(K::Point_2(x, y))) {
        case CGAL::ON_BOUNDED_SIDE:
            return 1;
        case CGAL::ON_BOUNDARY:
            return 0;
        default:
            return -1;
    }
}

#include <CGAL/Polygon_mesh_processing/distance.h>
#include "core/base/matrix.h"
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

namespace {
// Unlike toMesh, this does not fail on faces with awkward neighbours, and it works in transformed
// coordinates, so two meshes with different transforms can be compared.
bool soupMesh(const Polyhedron* p, Mesh& mesh) {
    std::vector<K::Point_3> points;
    std::vector<std::vector<std::size_t>> faces;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float q[3];
        mxTransformPoint3f(p->vertices + 3 * size_t{v}, q, &p->head.xform);
        points.emplace_back(q[0], q[1], q[2]);
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        if (f->holeCount) return false;
        std::vector<std::size_t> face;
        for (int16_t c = f->count - 1; c >= 0; --c) face.push_back(f->corners[c].vertex);
        faces.push_back(face);
    }
    namespace PMP = CGAL::Polygon_mesh_processing;
    (void)PMP::orient_polygon_soup(points, faces);
    // The conversion needs consistently oriented faces, so the orienting step has to come first.
    // That step may duplicate points where the surface is not manifold, and its result is ignored
    // because such a mesh is still wanted.
    PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
    // With no faces there is nothing for the triangulation to fail on, so the empty case is turned
    // down separately.
    return PMP::triangulate_faces(mesh) && !faces.empty();
}
}  // namespace

// When built is false, selfIntersecting is false as well and says nothing about the mesh.
SoupVerdict cgalJudgeSoup(const Polyhedron* p) {
    SoupVerdict out;
    Mesh mesh;
    if (!soupMesh(p, mesh)) return out;
    out.built = true;
    out.selfIntersecting = CGAL::Polygon_mesh_processing::does_self_intersect(mesh);
    return out;
}

double cgalHausdorff(const Polyhedron* a, const Polyhedron* b) {
    Mesh ma, mb;
    if (!soupMesh(a, ma) || !soupMesh(b, mb)) return -1;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // The symmetric distance is the larger of the two one-way distances, so a part missing from
    // either mesh counts. It is estimated from sample points, so compare it with a tolerance.
    return PMP::approximate_symmetric_Hausdorff_distance<CGAL::Sequential_tag>(
        ma, mb, PMP::parameters::number_of_points_per_area_unit(4000),
        PMP::parameters::number_of_points_per_area_unit(4000));
}

// A target of 100 stops at 150 edges and 101 at 151, by integer division. An open mesh has more
// than 3F/2 edges, so there the same stop leaves fewer faces than the target.
int cgalEdgeCollapseFaces(const Polyhedron* p, int target) {
    Mesh mesh;
    if (!toMesh(p, mesh)) return -1;
    if (!CGAL::Polygon_mesh_processing::triangulate_faces(mesh)) return -1;
    namespace SMS = CGAL::Surface_mesh_simplification;
    // The predicate counts edges: a closed triangle mesh has 3F/2.
    SMS::Count_stop_predicate<Mesh> stop(static_cast<std::size_t>(target) * 3 / 2);
    (void)SMS::edge_collapse(mesh, stop);
    // The result can stay above the target when no further edge may be collapsed. number_of_faces
    // leaves out removed faces, so no garbage collection is needed first.
    return static_cast<int>(mesh.number_of_faces());
}
