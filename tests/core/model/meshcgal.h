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

// The mesh read as a polygon soup (every face kept, whatever its
// neighbours; vertices mapped by its transform), oriented and made a mesh
// by CGAL: its own judgement of the
// copy a reduction made. Faces with holes are not read.
struct SoupVerdict {
    bool built = false;
    bool selfIntersecting = false;
};
SoupVerdict cgalJudgeSoup(const Polyhedron* p);
// CGAL's approximate symmetric Hausdorff distance between two meshes read
// as soups (vertices mapped by each one's transform); -1 when one cannot
// be read.
double cgalHausdorff(const Polyhedron* a, const Polyhedron* b);
// The face count CGAL's edge-collapse simplification reaches from the
// mesh (triangulated) when asked to stop at target faces; -1 when the mesh
// cannot be read as a triangle mesh.
int cgalEdgeCollapseFaces(const Polyhedron* p, int target);
