// The engine's results against CGAL's exact Booleans (corefinement with
// exact constructions) on the same operands: volume, area, closedness and
// self-intersection of every result.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/poly/polyalg.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/scene/boolean/boolcgal.h"
#include "tests/core/scene/boolean/boolfixture.h"

namespace {
using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

template <class M = Mesh>
M toCgal(Polyhedron* p) {
    M m;
    EXPECT_TRUE(boolToCgal(p, &m));
    return m;
}

struct Case {
    const char* name;
    std::function<Polyhedron*()> a, b;
};

Polyhedron* sphere(float r, float x, float y, float z, int n = 24) {
    return boolOperand(primCreateSphere(n, n * 2 / 3, r), x, y, z);
}

double volumeOf(const Mesh& m) {
    return m.number_of_faces() ? CGAL::to_double(PMP::volume(m)) : 0.0;
}

double areaOf(const Mesh& m) {
    return m.number_of_faces() ? CGAL::to_double(PMP::area(m)) : 0.0;
}

struct SpherePair {
    int n;
    float d[3];
    float eps;
    int op;
};

// The pair's result against CGAL's: no message, sound tables, closed for
// CGAL with no face crossing another, the volume within 1e-6 and the area
// within 1e-5.
void expectCgalsResult(const SpherePair& c) {
    using KI = CGAL::Exact_predicates_inexact_constructions_kernel;
    using MeshI = CGAL::Surface_mesh<KI::Point_3>;
    BoolPrecision = c.eps;
    Polyhedron* a = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), 0, 0, 0);
    Polyhedron* b = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), c.d[0], c.d[1], c.d[2]);
    ASSERT_TRUE(a && b);
    MeshI ma = toCgal<MeshI>(a), mb = toCgal<MeshI>(b), out;
    bool ok = boolCgalBoolean(ma, mb, c.op, out);
    ASSERT_TRUE(ok);
    double want = CGAL::to_double(PMP::volume(out)), wantA = CGAL::to_double(PMP::area(out));
    headlessClearMessageBoxes();
    ASSERT_EQ(boolEngineRun(a, &b, c.op), 0);
    EXPECT_EQ(headlessMessageBoxAt(0), nullptr);
    EXPECT_EQ(boolResultFault(a, 1e-7f), "");
    EXPECT_NEAR(boolMeshVolume(a), want, 1e-6 * want);
    MeshI got = toCgal<MeshI>(a);
    EXPECT_TRUE(CGAL::is_closed(got));
    (void)PMP::remove_isolated_vertices(got);
    EXPECT_FALSE(PMP::does_self_intersect(got));
    EXPECT_NEAR(CGAL::to_double(PMP::area(got)), wantA, 1e-5 * wantA);
    if (b) (void)nodeDeleteTree(b);
    (void)nodeDeleteTree(a);
}

const Case kCases[] = {
    {"offset cubes", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 0.3f, 2.7f, 2.45f, 2.3f); }},
    {"cube and sphere", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return sphere(1.1f, 1.83f, 1.71f, 1.62f); }},
    {"sphere through two faces", [] { return boolBox(0, 0, 0, 2, 2, 1); },
     [] { return sphere(0.8f, 1.03f, 0.97f, 0.51f); }},
    {"crossing bars", [] { return boolBox(0, 0.4f, 0.45f, 3, 1.4f, 1.45f); },
     [] { return boolBox(1.1f, 0, 0, 2.1f, 3, 2); }},
    {"edge through a vertex", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolOperand(primCreateCube(1, 2, 2, 2), 2, 2, 1.3f); }},
    {"B inside A", [] { return boolBox(0, 0, 0, 4, 4, 4); },
     [] { return boolBox(1.1f, 1.2f, 1.3f, 2.1f, 2.2f, 2.3f); }},
    {"coplanar faces, agreeing normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 0, 2.7f, 2.45f, 2); }},
    {"coplanar bottoms, lower B", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 0, 2.7f, 2.45f, 1.3f); }},
    {"coplanar bottoms, turned B", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolTurnedBox(1.1f, 1.2f, 0, 2.9f, 2.6f, 1.4f, 27, 2, 1.9f); }},
    {"coplanar tops and sides", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.6f, 0, 0.8f, 2.6f, 1.3f, 2); }},
    {"box in a corner, three faces shared", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0, 0, 0, 1, 1, 1); }},
    {"bar sharing two faces, inside", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.5f, 0, 0, 1.5f, 1, 1); }},
    {"bar sharing two faces, through", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.5f, 0, 0, 2.5f, 1, 1); }},
    {"one box twice", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0, 0, 0, 2, 2, 2); }},
    {"turned bar sharing floor and top", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolTurnedBox(-0.5f, 0.5f, 0, 2.5f, 1.5f, 2, 20, 1, 1); }},
    {"sphere resting on the floor", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return sphere(0.8f, 1.03f, 0.97f, 0.8f); }},
    {"coplanar faces, opposite normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.7f, 0.45f, 2, 2.7f, 2.45f, 3); }},
    {"turned box on the top, opposite normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolTurnedBox(1.1f, 1.2f, 2, 2.9f, 2.6f, 2.8f, 27, 2, 1.9f); }},
    {"box against a side, opposite normals", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(2, 1.2f, 0.5f, 3, 2.6f, 2.4f); }},
    {"boxes sharing a face", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(2, 0, 0, 3, 2, 2); }},
    {"box on a face", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(0.5f, 0.6f, 2, 1.5f, 1.4f, 2.7f); }},
    {"boxes touching along an edge", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(2, 2, 0, 3, 3, 2); }},
    {"cube on a cube corner", [] { return boolBox(0, 0, 0, 2, 2, 2); },
     [] { return boolBox(2, 2, 2, 3, 3, 3); }},
    {"disjoint boxes", [] { return boolBox(0, 0, 0, 1, 1, 1); },
     [] { return boolBox(2, 0.2f, 0.1f, 3, 1.2f, 1.1f); }},
};

TEST(BoolEngineAgainstCgal, VolumesAreasAndClosedResults) {
    BoolPrecision = 0.0005f;
    const char* opName[3] = {"union", "intersection", "subtraction"};
    for (const Case& c : kCases) {
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(std::string(c.name) + " " + opName[op]);
            Polyhedron* a = c.a();
            Polyhedron* b = c.b();
            ASSERT_TRUE(a && b);
            Mesh ma = toCgal(a), mb = toCgal(b), out;
            bool ok = boolCgalBoolean(ma, mb, op, out);
            if (!ok) {
                // No manifold result to compare with: our own checks only.
                int32_t rc = boolEngineRun(a, &b, op);
                EXPECT_GE(rc, 0);
                if (rc == 0) {
                    EXPECT_EQ(boolResultFault(a, 1e-6f), "");
                }
                if (b) (void)nodeDeleteTree(b);
                (void)nodeDeleteTree(a);
                continue;
            }
            double wantV = volumeOf(out), wantA = areaOf(out);
            headlessClearMessageBoxes();
            int32_t rc = boolEngineRun(a, &b, op);
            const HeadlessMessageBox* box = headlessMessageBoxAt(0);
            std::string shown = box ? box->text : "";
            if (rc == 1) {
                EXPECT_NEAR(wantV, 0, 1e-9);
            } else if (rc != 0) {
                ADD_FAILURE() << "result " << rc;
            } else {
                EXPECT_EQ(b, nullptr);
                EXPECT_EQ(boolResultFault(a, 1e-6f), "");
                Mesh got = toCgal(a);
                ASSERT_TRUE(CGAL::is_closed(got));
                // The copy takes every vertex of the tables, also those the
                // dropped faces left; orientation asks for a valid mesh.
                (void)PMP::remove_isolated_vertices(got);
                ASSERT_TRUE(CGAL::is_valid_polygon_mesh(got));
                EXPECT_TRUE(PMP::is_outward_oriented(got));
                EXPECT_NEAR(boolMeshVolume(a), wantV, 1e-6 * std::fabs(wantV));
                EXPECT_EQ(shown, "");
                // Solids touching at a point self-intersect in CGAL's result too.
                EXPECT_EQ(PMP::does_self_intersect(got), PMP::does_self_intersect(out));
                EXPECT_NEAR(areaOf(got), wantA, 1e-5 * wantA);
            }
            if (b) (void)nodeDeleteTree(b);
            (void)nodeDeleteTree(a);
        }
    }
}
}  // namespace

namespace {
// Two fine spheres whose edges cross within the tolerance in a few places:
// each such crossing is a coincident pair of split vertices, and the one
// section curve closes only when every one of them is slit the right way.
TEST(BoolEngineAgainstCgal, FineSpheresWhoseEdgesCrossAtPoints) {
    using KI = CGAL::Exact_predicates_inexact_constructions_kernel;
    using MeshI = CGAL::Surface_mesh<KI::Point_3>;
    BoolPrecision = 0.00001f;
    auto make = [](float d) {
        Polyhedron* p = primCreateSphere(388, 258, 1.0f);
        return boolOperand(p, d, d * 0.37f, d * 0.21f);
    };
    Polyhedron* a = make(0);
    Polyhedron* b = make(0.6f);
    ASSERT_TRUE(a && b);
    MeshI ma = toCgal<MeshI>(a), mb = toCgal<MeshI>(b), out;
    ASSERT_TRUE(PMP::corefine_and_compute_difference(ma, mb, out));
    double want = CGAL::to_double(PMP::volume(out));
    ASSERT_EQ(boolEngineRun(a, &b, 2), 0);
    EXPECT_EQ(boolResultFault(a, 1e-7f), "");
    EXPECT_NEAR(boolMeshVolume(a), want, 1e-6 * want);
    (void)nodeDeleteTree(a);
}
}  // namespace

namespace {
// Sphere pairs where an edge of one operand lies in the other surface
// between two contacts, within the tolerance: the contact at each end
// decides on its own which face beside that edge the section curve runs
// through, and the curve closes only when both ends choose alike.
TEST(BoolEngineAgainstCgal, EdgesLyingInTheOtherSurfaceBetweenContacts) {
    const SpherePair pairs[] = {
        {54, {-0.0504075587f, 0.335649759f, -0.284999222f}, 0.0005f, 1},
        {60, {0.197923094f, 0.112548158f, 0.210968092f}, 0.0005f, 2},
        {60, {-0.36212638f, -0.365932643f, 0.0451675728f}, 0.0001f, 1},
        {80, {-0.179807946f, -0.140969366f, 0.205349937f}, 0.00003f, 1},
        {86, {-1.19446468f, -0.256553531f, 0.469459325f}, 0.0005f, 0},
        // The far end is the vertex a slit at the other contact made.
        {156, {-0.207590073f, 0.0528721288f, -0.0931657702f}, 0.0001f, 0},
        {196, {0.050383918f, 0.0590327121f, -0.235543206f}, 0.00003f, 0},
        // An edge in the other surface between two coincident pairs: the
        // second pair follows the label the first gave it.
        {94, {0.0748479366f, 0.497152716f, -0.104985148f}, 0.0005f, 0},
        {106, {0.805338442f, 1.3257004f, 0.8145262f}, 0.00003f, 2},
        // A seam ring with edges shorter than the tolerance: its points
        // match several corners of the other copy.
        {144, {0.81288439f, -0.0800742283f, 1.57341254f}, 0.0001f, 0},
        // Different edges of A and B at a crossing, each lying in the
        // other's face, are no common edge line.
        {52, {0.109982491f, -0.0283204317f, -0.0861049891f}, 0.0005f, 1},
        // Crossings whose curves run close along a corner's edge: a spur
        // between the halves of one split corner takes its way from the
        // halves, and a way along the corner's first edge reads angle 0.
        {166, {0.279087543f, -0.682392836f, 0.934528351f}, 0.0005f, 2},
        {56, {0.624839067f, -0.792102396f, 1.2093761f}, 0.0001f, 0},
        {130, {-0.0218253136f, -0.0323818922f, -0.321639657f}, 0.0001f, 2},
        {144, {0.169671297f, -0.937620997f, -0.525774896f}, 0.0001f, 0},
        {190, {0.181877494f, 0.262816072f, -0.712381005f}, 0.00003f, 1},
        // A vertex touching the other face from within the tolerance,
        // its edge's far end no contact and within the tolerance of the
        // plane through the vertex, but not of the face: the edge met
        // nothing, so that end lies off the face.
        {86, {0.469489098f, -1.18015087f, -0.465469182f}, 0.0005f, 0},
        {174, {0.69170928f, -0.0620312691f, -0.795074761f}, 0.0005f, 0},
        {196, {-0.780807555f, -0.635732532f, 0.440425515f}, 0.0005f, 1},
        // An edge split where it crossed a face, one part running to a
        // contact in the plane.
        {148, {-0.828784823f, -1.11591649f, -1.02400494f}, 0.0001f, 1},
        // A vertex inside a face whose edge runs in the plane to such a
        // split: the edge takes the side the split's contact gives it.
        {94, {-1.10970497f, -0.791397989f, 0.524109602f}, 0.0005f, 0},
        {184, {0.796898365f, -1.06272984f, 0.114711404f}, 0.0001f, 1},
        // The far end lies inside another face of the other operand, off
        // this face's own plane by more than the tolerance.
        {192, {0.00478744507f, 0.833610535f, 0.00183033943f}, 0.0005f, 1},
        // An edge between two vertices inside neighbouring faces of the
        // other operand, which only one end can place: the other end
        // follows it.
        {154, {0.877984524f, -0.81264925f, 0.0694202185f}, 0.0005f, 1},
        // An edge running along the face to a far end that is no contact,
        // within the tolerance of the face's plane but beyond the face.
        {173, {0.756202459f, 0.655150175f, -0.0303471088f}, 0.0005f, 0},
    };
    for (const SpherePair& c : pairs) {
        SCOPED_TRACE(c.n);
        expectCgalsResult(c);
    }
}
}  // namespace

namespace {
// Sphere pairs where an edge of one operand crosses an edge (or passes a
// vertex) of the other within the tolerance of an end of that edge: the
// end itself takes the contact, moved onto it, since a split there would
// leave an edge shorter than the tolerance whose far end no contact sees.
// Next to a vertex with another contact close by the edge is split as
// before. The results are closed for CGAL too, and their rings stitched.
TEST(BoolEngineAgainstCgal, CrossingsWithinTheToleranceOfAnEdgeEnd) {
    const SpherePair pairs[] = {
        {133, {-0.832756281f, 0.50384748f, 0.554146528f}, 0.0005f, 0},
        {133, {-0.27218473f, -0.199400663f, 1.10032415f}, 0.0005f, 0},
        {179, {1.04427505f, -0.204134226f, 0.344917178f}, 0.0005f, 2},
        // At the moved end, the zero edge of a corner pair runs to a vertex
        // a split made where that edge crossed the other face: the pair
        // takes the side that contact will give the edge.
        {61, {-0.995468199f, 0.121713161f, 0.470136285f}, 0.0005f, 2},
        {198, {0.471229911f, -1.10775828f, 0.229478717f}, 0.0005f, 1},
        // Two crossings round one vertex, closer than two tolerances.
        {155, {1.13876987f, 0.967032433f, 0.895365477f}, 0.0005f, 2},
        // An edge crossing two edges of the other within the tolerance of
        // each other, beside the vertex those two share: one contact with
        // that vertex (an A edge, a B edge, and one of each side where the
        // vertex also lay in a face of the other).
        {107, {0.315277219f, -1.2597754f, 0.426542759f}, 0.0005f, 2},
        {171, {-0.349724174f, 0.88953805f, -0.0884385109f}, 0.0005f, 1},
        {150, {0.382456064f, 0.816069841f, -0.771595895f}, 0.0005f, 0},
        // The same with the crossings farther apart, the vertex lying in a
        // face of the other and within two tolerances of the edge.
        {153, {-0.173373222f, 0.459456682f, -0.489283681f}, 0.0005f, 1},
        {198, {0.569626927f, 0.835244417f, -0.0107944012f}, 0.0001f, 1},
        {152, {-0.511358798f, 0.504443884f, 0.261913776f}, 0.0005f, 0},
        // The vertex moves onto the edge: a split put on the vertex bent
        // the edge, and its corners there read a fold.
        {199, {0.573398948f, -0.220169425f, 0.914402246f}, 0.0005f, 1},
        {154, {0.421308517f, -1.1159668f, 1.28868294f}, 0.0005f, 1},
    };
    for (const SpherePair& c : pairs) {
        SCOPED_TRACE(c.n);
        expectCgalsResult(c);
    }
}
}  // namespace

namespace {
// Sphere pairs of random sizes, offsets, tolerances and operations on
// which the engine still cannot close every section curve: where the
// curve runs within the tolerance of an edge of either operand (crossing
// at a shallow angle, or past corners closer than a few tolerances) the
// contacts at the two ends of that edge can choose different faces. Each
// run must give CGAL's result or fail cleanly: the failure message, and
// both operands bit for bit as they were; a result with a local failure
// is still closed.
TEST(BoolEngineAgainstCgal, HardSpherePairsGiveCgalsResultOrLeaveBothOperands) {
    using KI = CGAL::Exact_predicates_inexact_constructions_kernel;
    using MeshI = CGAL::Surface_mesh<KI::Point_3>;
    struct Pair {
        int n;
        float d[3];
        float eps;
        int op;
    };
    const Pair pairs[] = {
        {142, {0.351989508f, -0.0222913027f, -0.00463175774f}, 0.0005f, 1},
        {196, {1.04161572f, 0.122803926f, -0.850992084f}, 0.0005f, 2},
        {122, {-0.0460219383f, -0.502180874f, 0.150935531f}, 0.0005f, 1},
        {174, {0.162456393f, 0.0879600048f, -0.901515305f}, 0.0001f, 0},
    };
    for (const Pair& c : pairs) {
        SCOPED_TRACE(c.n);
        BoolPrecision = c.eps;
        Polyhedron* a = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), 0, 0, 0);
        Polyhedron* b = boolOperand(primCreateSphere(c.n, c.n * 2 / 3, 1.0f), c.d[0], c.d[1], c.d[2]);
        ASSERT_TRUE(a && b);
        MeshI ma = toCgal<MeshI>(a), mb = toCgal<MeshI>(b), out;
        bool ok = boolCgalBoolean(ma, mb, c.op, out);
        ASSERT_TRUE(ok);
        double want = CGAL::to_double(PMP::volume(out));
        std::string ta = boolTablesOf(a), tb = boolTablesOf(b);
        headlessClearMessageBoxes();
        int32_t rc = boolEngineRun(a, &b, c.op);
        const HeadlessMessageBox* box = headlessMessageBoxAt(0);
        std::string shown = box ? box->text : "";
        if (rc < 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(shown, "Un-successfull cross section.");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(boolTablesOf(a), ta);
            EXPECT_EQ(boolTablesOf(b), tb);
        } else {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(boolResultFault(a, 1e-7f), "");
            if (shown.empty()) {
                EXPECT_NEAR(boolMeshVolume(a), want, 1e-6 * want);
            }
        }
        if (b) (void)nodeDeleteTree(b);
        (void)nodeDeleteTree(a);
    }
}
}  // namespace

namespace {
// Pairs whose results had faces crossing each other beside the section
// curve, each for a cause of its own.
TEST(BoolEngineAgainstCgal, NoFoldsBesideTheSectionCurve) {
    const SpherePair pairs[] = {
        // A piece of a face cut off thin beside a section edge, its first
        // corner a nearly straight reflex one: its normal corners turned
        // the wrong way and it triangulated inside out.
        {144, {0.169671297f, -0.937620997f, -0.525774896f}, 0.0001f, 0},
        // A vertex within the tolerance of the other operand's face, on
        // the side where its own surface is dropped: its kept faces ran
        // across that face beside the section until it moved onto the
        // face's plane (an A vertex, then a B vertex).
        {111, {-1.23589492f, 0.779230356f, 0.894728184f}, 0.0005f, 0},
        {160, {-0.658970773f, 0.829213619f, -0.560233712f}, 0.0005f, 2},
        // An edge crossing an edge within the tolerance: each copy of the
        // crossing point lay on its own edge, and the melted point took
        // A's, bending B's two faces there across A's.
        {166, {1.14429188f, -1.1483109f, 0.285683632f}, 0.0005f, 0},
        {194, {-0.959815919f, -0.0840954781f, -1.07883358f}, 0.0005f, 0},
    };
    for (const SpherePair& c : pairs) {
        SCOPED_TRACE(c.n);
        expectCgalsResult(c);
    }
}

// Thin lenses a unit and more away from the origin: the result's volume is
// a few thousandths, the cone terms of its faces about the origin near one,
// so the volume is summed in double (in float these read up to 3e-5 off).
TEST(BoolEngineAgainstCgal, SmallResultsFarFromTheOrigin) {
    const SpherePair pairs[] = {
        {108, {1.26324749f, 0.851208687f, 1.26987195f}, 0.00003f, 1},
        {118, {-1.21689248f, -0.748316586f, 1.19424272f}, 0.00003f, 1},
        {79, {1.12449527f, 1.27754736f, -0.900499701f}, 0.0005f, 1},
    };
    for (const SpherePair& c : pairs) {
        SCOPED_TRACE(c.n);
        expectCgalsResult(c);
    }
}
}  // namespace
