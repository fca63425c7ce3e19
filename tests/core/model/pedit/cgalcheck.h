// The point-edited mesh read from our half-edge tables into CGAL's
// Surface_mesh, checked there: a valid polygon mesh, and closed or not.
#pragma once
#include <cstddef>
#include <string>

struct Polyhedron;

struct CgalVerdict {
    bool built = false;  // false: a face CGAL could not take (or one with holes)
    bool valid = false;
    bool closed = false;
    bool outward = false;        // filled when closed
    bool selfIntersects = true;  // filled when built
    double volume = 0;           // CGAL's signed volume, filled when closed
};

CgalVerdict cgalCheckMesh(const Polyhedron* p);
// The counts of CGAL's Catmull-Clark subdivision, one level, of the mesh;
// false when it cannot be read.
bool cgalCatmullClarkCounts(const Polyhedron* p, size_t* vertices, size_t* edges, size_t* faces);
