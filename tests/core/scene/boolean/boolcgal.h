// A polyhedron's faces as a CGAL surface mesh, for the checks against
// CGAL's Booleans (the CGAL tests and the sphere pair program).
#pragma once
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <cstdint>
#include <vector>

#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyalg.h"

// The faces of the polyhedron as triangles, outward (our faces run
// clockwise seen from outside, CGAL's counter-clockwise). False when the
// faces cannot be rebuilt from the tables.
template <class M>
bool boolToCgal(Polyhedron* p, M* m) {
    using Point = typename M::Point;
    if (meshRebuildFaces(p) != 0) return false;
    std::vector<typename M::Vertex_index> vs;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        vs.push_back(m->add_vertex(Point(p->vertices[3 * v], p->vertices[3 * v + 1], p->vertices[3 * v + 2])));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<uint32_t> corners;
        for (int16_t c = 0; c < f->count; ++c) corners.push_back(f->corners[c].vertex);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            for (int16_t c = 0; c < f->holes[h]->count; ++c) corners.push_back(f->holes[h]->corners[c].vertex);
        std::vector<int32_t> tri(3 * static_cast<size_t>(faceTriangleCount(f)) + 3);
        int16_t n = faceTriangulate(f, p->vertices, tri.data(), static_cast<int32_t>(tri.size()));
        for (int16_t t = 0; t < n; ++t)
            m->add_face(vs[corners[tri[3 * t + 2]]], vs[corners[tri[3 * t + 1]]], vs[corners[tri[3 * t]]]);
    }
    m->collect_garbage();
    return true;
}

// CGAL's Boolean of a and b: union (op 0), intersection (1) or difference
// (2, a minus b), as the engine's operation numbers them.
template <class M>
bool boolCgalBoolean(M& a, M& b, int op, M& out) {
    namespace PMP = CGAL::Polygon_mesh_processing;
    return op == 0   ? PMP::corefine_and_compute_union(a, b, out)
           : op == 1 ? PMP::corefine_and_compute_intersection(a, b, out)
                     : PMP::corefine_and_compute_difference(a, b, out);
}
