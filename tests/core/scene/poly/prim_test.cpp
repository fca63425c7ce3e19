/*
 * Builds the primitive shapes and checks their counts, winding, placement and starting material.
 * One table of shapes drives two tests: the first inspects each mesh in memory, the second writes
 * the solids as STL and reads the verdict of the external admesh program out of its text report.
 * Faces wind so that their normals point into the solid, so signed volumes are negative in memory
 * and positive after the export has turned the corners round. The remaining tests look at single
 * shapes and at the state variables a new primitive takes its material from.
 */
#include "core/scene/poly/prim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/scene/poly/meshcheck.h"
#include "tests/common/testtemp.h"

namespace {
// One row of the shape table. The make field is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct Prim {
    const char* what;
    Polyhedron* (*make)();
    uint32_t vertices, uvs;
    int32_t faces;
    bool solid;  // a closed solid (the plane is a two-sided sheet)
};

// The counts follow from the divisions. Sphere 16x8: 7 rings of 16 plus 2 poles are 114 vertices,
// and 17 x 9 = 153 texture points, since the seam needs its own column. A cube of n divisions has
// 6n² + 2 vertices and 6n² faces, so n = 3 gives 56 and 54. Cylinder 16x2 has 2 rings of 16
// vertices, and 16 sides plus 2 caps make 18 faces.
const Prim kPrims[] = {
    {"sphere 16x8", [] { return primCreateSphere(16, 8, 1); }, 114, 153, 128, true},
    {"cylinder 16x2", [] { return primCreateCylinder(16, 2, 1, 1, 2, 7, 0); }, 32, 34, 18, true},
    {"cut cone 12x4", [] { return primCreateCylinder(12, 4, 0.5f, 1, 2, 7, 0); }, 48, 52, 38, true},
    {"cone 16x2", [] { return primCreateCone(16, 2, 1, 2, 7); }, 32, 34, 18, true},
    {"cube 1", [] { return primCreateCube(1, 2, 2, 2); }, 8, 14, 6, true},
    {"cube 2", [] { return primCreateCube(2, 2, 2, 2); }, 26, 39, 24, true},
    {"cube 3", [] { return primCreateCube(3, 1, 2, 3); }, 56, 76, 54, true},
    {"torus 16x16", [] { return primCreateTorus(16, 16, 0.5f); }, 256, 289, 256, true},
    {"plane 1x1", [] { return primCreatePlane(1, 1); }, 4, 8, 2, false},
    {"plane 2x2", [] { return primCreatePlane(2, 2); }, 10, 18, 8, false},
};

// Binary STL of the triangulated mesh. Our face normals point into the
// solid, STL's out of it: the corner order is reversed on the way out.
std::string writeStl(const Polyhedron* p, const char* name) {
    // Initialised on the first call only, so all the STL files share one directory.
    static std::string dir = [] {
        char t[] = "/tmp/vlx_primXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    std::string path = dir + "/" + name + ".stl";
    // Turns "cut cone 12x4" into cut_cone_12x4.stl.
    for (char& c : path) c = c == ' ' ? '_' : c;
    FILE* f = std::fopen(path.c_str(), "wb");
    char header[80] = {};
    std::fwrite(header, 1, 80, f);
    uint32_t count = 0;
    // The count stands ahead of the triangles in the format, so it is summed in a pass of its own;
    // it must equal the number of records the next loop writes.
    for (int32_t i = 0; i < p->faceCount; ++i) count += uint32_t(faceTriangleCount(p->faces[i]));
    std::fwrite(&count, 4, 1, f);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* face = p->faces[i];
        // Three entries per triangle, so a quad takes 6. Each entry is a corner number within the
        // face and has to go through face->corners to reach a vertex.
        std::vector<int32_t> tris(3 * faceTriangleCount(face));
        int16_t n = faceTriangulate(face, p->vertices, tris.data(), int32_t(tris.size()));
        for (int16_t t = 0; t < n; ++t) {
            float normal[3];
            faceNormal(p->vertices, face, normal);
            // The normal is flipped together with the corner order, so that the two still agree in
            // the file.
            for (float& x : normal) x = -x;
            std::fwrite(normal, 4, 3, f);
            for (int c = 2; c >= 0; --c)
                std::fwrite(p->vertices + 3 * face->corners[tris[3 * t + c]].vertex, 4, 3, f);
            // Two attribute bytes close each record: 12 floats and these make the 50 bytes a
            // binary STL reader steps by.
            uint16_t attr = 0;
            std::fwrite(&attr, 2, 1, f);
        }
    }
    std::fclose(f);
    return path;
}

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The number after a label in admesh's report (the "Original" column).
long admeshField(const std::string& report, const std::string& label) {
    // Finds the label, then the first colon after it; strtol skips the blanks and stops at the
    // first non-digit, so later columns are ignored. A missing label gives -999, which none of the
    // expected values equals, so the check fails instead of passing as 0.
    size_t at = report.find(label);
    if (at == std::string::npos) return -999;
    at = report.find(':', at);
    return std::strtol(report.c_str() + at + 1, nullptr, 10);
}
}  // namespace

TEST(Prim, CountsClosedAndWoundInwards) {
    for (const Prim& c : kPrims) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = c.make();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->vertexCount, c.vertices);
        EXPECT_EQ(p->uvCount, c.uvs);
        EXPECT_EQ(p->faceCount, c.faces);
        EXPECT_GT(p->edgeStripLength, 0u);
        ASSERT_NE(p->materials.entries, nullptr);
        std::string why;
        EXPECT_TRUE(meshClosedAndConsistent(p, &why)) << why;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            for (int16_t k = 0; k < f->count; ++k) {
                ASSERT_LT(f->corners[k].vertex, p->vertexCount);
                ASSERT_LT(f->corners[k].uv, p->uvCount);
            }
            // A two-sided sheet has no inside, so the direction checks apply to solids only.
            if (!c.solid) continue;
            // faceNormal agrees with the winding (Newell) and points inwards.
            float n[3], newell[3];
            faceNormal(p->vertices, f, n);
            faceNewellNormal(newell, p->vertices, f);
            // Only the sign of the dot product matters, so neither normal needs unit length.
            EXPECT_GT(n[0] * newell[0] + n[1] * newell[1] + n[2] * newell[2], 0) << "face " << i;
        }
        if (c.solid) {
            // Inward winding makes the signed volume negative; a mesh turned inside out would give
            // a positive one.
            EXPECT_LT(meshSignedVolume(p), 0);
        } else {
            // Compares the whole flag word, so a sheet's faces must carry the pairing flag and no
            // other.
            for (int32_t i = 0; i < p->faceCount; ++i) EXPECT_EQ(p->faces[i]->flags, kFacePaired);
        }
        nodeDeleteTree(p);
    }
}

TEST(Prim, ShapesAndPlacement) {
    Polyhedron* t = primCreateTorus(16, 16, 0.5f);
    ASSERT_NE(t, nullptr);
    // The argument 0.5 is the inner radius against an outer one of 1, which puts the tube's centre
    // at 0.75 with a tube radius of 0.25; hence the highest z of 0.25.
    float rmin = 10, rmax = 0, zmax = 0;
    for (uint32_t i = 0; i < t->vertexCount; ++i) {
        const float* v = t->vertices + 3 * i;
        float r = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
        zmax = std::max(zmax, v[2]);
    }
    EXPECT_NEAR(rmax, 1.0f, 1e-5);
    EXPECT_NEAR(rmin, 0.5f, 1e-5);
    EXPECT_NEAR(zmax, 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(t->head.axes[2], 1.0f);
    EXPECT_FLOAT_EQ(t->head.xform.m[11], 1.0f);
    nodeDeleteTree(t);

    Polyhedron* cone = primCreateCone(16, 2, 1, 2, 7);
    ASSERT_NE(cone, nullptr);
    // Skips the first ring of 16 vertices to reach the second. The tip is a tiny ring and not a
    // single point, which is why its radius is above zero.
    const float* top = cone->vertices + 3 * 16;
    EXPECT_NEAR(std::sqrt(top[0] * top[0] + top[1] * top[1]), 0.0002f, 1e-7);
    // Faces 0 to 15 are the sides, so 16 is the first cap, with one corner for each division.
    EXPECT_EQ(cone->faces[16]->count, 16);
    EXPECT_FLOAT_EQ(cone->head.axes[2], 1.0f);
    nodeDeleteTree(cone);

    Polyhedron* s = primCreateSphere(2, 1, 1);  // below the useful minimum: empty, not broken
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->faceCount, 0);
    nodeDeleteTree(s);
}

// A new primitive wears the material the material editor shows (the
// program starts it as grey phong), not a black flat one that renders as a
// silhouette; before the editor's states exist the plain material stands in.
TEST(Prim, ANewPrimitiveTakesTheEditorsMaterial) {
    svResetAll();
    // Pairs of state number and value. Red, green and blue get three different values so that
    // swapped channels would show.
    const struct {
        int16_t state;
        uint16_t value;
    } kEditor[] = {{235, kShaderPhong}, {230, kFacetAuto}, {229, 32}, {231, 210}, {232, 200},
                   {233, 190}, {234, 100}, {236, 10}, {237, 10}, {242, 50}};
    for (const auto& e : kEditor) (void)svSet(e.state, e.value);
    Polyhedron* p = primCreateSphere(16, 8, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->materials.count, 1);
    auto* m = static_cast<MaterialNode*>(p->materials.entries[0].material);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, kShaderPhong);
    EXPECT_EQ(m->red, 210);
    EXPECT_EQ(m->green, 200);
    EXPECT_EQ(m->blue, 190);
    EXPECT_EQ(m->ka, 10);
    EXPECT_EQ(m->facet, kFacetAuto);
    nodeDeleteTree(p);

    // With the states cleared again the same path has to fall back to the plain flat material.
    svResetAll();
    p = primCreateCube(1, 2, 2, 2);
    ASSERT_NE(p, nullptr);
    m = static_cast<MaterialNode*>(p->materials.entries[0].material);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, kShaderFlat);
    EXPECT_EQ(m->alpha, 100);
    nodeDeleteTree(p);
}

#ifdef VLX_ADMESH
// Built only when VLX_ADMESH is defined, as it holds the command to run.
TEST(Prim, AdmeshFindsThemClosedAndConsistent) {
    for (const Prim& c : kPrims) {
        if (!c.solid) continue;
        SCOPED_TRACE(c.what);
        Polyhedron* p = c.make();
        ASSERT_NE(p, nullptr);
        std::string path = writeStl(p, c.what);
        // The error stream is folded into the output so that a failed run shows up in the report
        // printed with each check.
        std::string report = run(std::string(VLX_ADMESH) + " '" + path + "' 2>&1");
        EXPECT_EQ(admeshField(report, "Total disconnected facets"), 0) << report;
        EXPECT_EQ(admeshField(report, "Number of parts"), 1) << report;
        EXPECT_EQ(admeshField(report, "Facets reversed"), 0) << report;
        EXPECT_EQ(admeshField(report, "Backwards edges"), 0) << report;
        size_t at = report.find("Volume");
        ASSERT_NE(at, std::string::npos);
        // Positive here, unlike meshSignedVolume, because writeStl reversed the corners.
        EXPECT_GT(std::strtod(report.c_str() + report.find(':', at) + 1, nullptr), 0.0) << report;
        nodeDeleteTree(p);
        unlink(path.c_str());
    }
}
#endif
