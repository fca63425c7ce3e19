// What the 3D Studio ASCII and DXF writers share: names made safe and
// unique within one file, and a polyhedron's faces as triangles.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Polyhedron;
struct PolyFace;

// Names already given in this file, each with its counter.
struct AscNameList {
    std::vector<std::pair<std::string, int32_t>> names;
};

// Removes every character that is not a digit or an ASCII letter; a name
// given before gets its counter in three digits appended ("%s%03d"). 0, or
// errNoMemory.
int32_t asc3dsUniqueName(std::string* name, AscNameList* list);

// Running corner numbers of the face's triangles, outline then holes, as
// vertex indices in out (three a triangle); false when the face cannot be
// split.
bool fmtFaceTriangles(const PolyFace* f, const float* vertices, std::vector<int32_t>* work,
                      std::vector<uint32_t>* out);
