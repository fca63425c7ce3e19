// A polyhedron's face list read into CGAL's Surface_mesh and judged there.
// Our faces run clockwise seen from outside and CGAL's counter-clockwise,
// so every outer loop is read backwards: "outward" is CGAL's verdict on
// the mesh as this program means it.
#pragma once
#include <cstddef>
#include <vector>

struct Polyhedron;

struct MeshVerdict {
    bool built = false;  // false: a face CGAL could not take
    bool valid = false;
    bool closed = false;
    bool outward = false;  // filled when closed
};

MeshVerdict cgalJudgeFaces(const Polyhedron* p);
// CGAL's connected components over the faces (sharing an edge); the
// component of each face in face order. -1 when the mesh cannot be read.
int cgalFaceComponents(const Polyhedron* p, std::vector<int>* componentOfFace);
// CGAL's 2-D polygon tests on a loop of (x, y) pairs: whether it is
// simple, and where a point lies (1 inside, 0 on the boundary, -1 outside).
bool cgalLoopIsSimple(const std::vector<float>& xy);
int cgalLoopSide(const std::vector<float>& xy, float x, float y);
