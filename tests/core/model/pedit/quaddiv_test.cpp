// Quad divide over whole polyhedra and over point-edit selections, and
// dynamic quadrangle subdivision: counts, shape and validity checked in
// CGAL (smooth divide counts against its Catmull-Clark subdivision and
// against Blender's Subdivision Surface modifier), the rollback and undo
// back to the input, and allocation failures.
#include "core/model/pedit/quaddiv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform/lattice.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/undo.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/poly/prim.h"
#include "tests/common/testtemp.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {

// A polyhedron with tables and no point-edit record.
struct Mesh {
    Polyhedron* p;
    // Takes over the polyhedron, which the destructor deletes with its tree. The check is an
    // EXPECT because a fatal assertion cannot return from a constructor.
    explicit Mesh(Polyhedron* poly) : p(poly) {
        EXPECT_EQ(meshBuild(p, 0), 0);
        if (!p->edgeStrips) polyhBuildEdges(p);
    }
    ~Mesh() { (void)nodeDeleteTree(p); }
    // edgeCount is the length of the table, not the number of edges: a slot whose first half-edge
    // is kMeshNone is empty and is skipped.
    uint32_t liveEdges() const {
        uint32_t n = 0;
        for (uint32_t e = 0; e < p->mesh.edgeCount; ++e)
            if (meshEdges(p)[e].half[0] != kMeshNone) ++n;
        return n;
    }
    std::vector<uint32_t> loopSizes() const {
        std::vector<uint32_t> out;
        // Loops are numbered from 1 up to and including loopCount, and an empty slot has kMeshNone
        // as its first half-edge.
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
            if (meshLoops(p)[l].first != kMeshNone) out.push_back(meshLoopLength(p, l));
        return out;
    }
    // Counts the vertices that some half-edge starts from, so a vertex left in the table without
    // any face does not count.
    uint32_t usedVertices() const {
        std::vector<bool> used(p->mesh.vertexLinkCount, false);
        for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h)
            if (meshHalfEdges(p)[h].origin != kMeshNone) used[meshHalfEdges(p)[h].origin] = true;
        uint32_t n = 0;
        for (bool u : used) n += u;
        return n;
    }
    // The enclosed volume from the loops' fans.
    double volume() const {
        // Each loop is cut into triangles from its first corner, and each triangle adds the signed
        // volume of its tetrahedron with the origin. A cube of side 2 round the origin gets 4/3
        // from each face, 8 in all. The sum is the enclosed volume only for a closed mesh.
        double v = 0;
        const HalfEdge* he = meshHalfEdges(p);
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            const uint32_t f = meshLoops(p)[l].first;
            if (f == kMeshNone) continue;
            const float* a = p->vertices + 3 * size_t{he[f].origin};
            // Stops when the corner after h is the first one again, so a loop of k corners gives k
            // - 2 triangles. The factors are widened to double before they are multiplied, which
            // keeps float rounding out of the sum.
            for (uint32_t h = he[f].next; he[h].next != f; h = he[h].next) {
                const float* b = p->vertices + 3 * size_t{he[h].origin};
                const float* c = p->vertices + 3 * size_t{he[he[h].next].origin};
                v += (double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
                      double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
                      double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0])) /
                     6.0;
            }
        }
        // The sign depends on whether the loops wind outwards or inwards; only the size matters
        // here.
        return std::fabs(v);
    }
};

// The state variables are shared by the whole process. 0 in kStateQDiv selects the plain divide
// and 1 the smooth one; the angle is set afresh before each test, so the teardown leaves it alone.
struct QuadDivideTest : ::testing::Test {
    void SetUp() override {
        (void)svSet(kStateQDiv, 0);
        (void)svSet(kStateSmoothAngle, 80);
    }
    void TearDown() override { (void)svSet(kStateQDiv, 0); }
};

TEST_F(QuadDivideTest, PlainDivideMakesQuadranglesAndRollsBack) {
    // For the cube, 8 + 12 + 6 = 26 vertices, 2 * 12 + 24 = 48 edges and 24 faces. The zeros of
    // the cylinder mean that it has no fixed counts and is held to the formulas alone.
    const struct {
        const char* name;
        Polyhedron* (*make)();
        uint32_t vertices, edges, faces;
    } kCases[] = {
        // V + E + F new vertices, 2E + sum of corners new edges, corners new faces.
        {"cube", [] { return testCube(1); }, 26, 48, 24},
        {"split cube", [] { return testCube(2); }, 98, 192, 96},
        {"cylinder", [] { return primCreateCylinder(6, 1, 1, 1, 2, 1, 0); }, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Mesh m(c.make());
        const std::string before = meshState(m.p);
        const uint32_t v0 = m.usedVertices(), e0 = m.liveEdges();
        const size_t f0 = m.loopSizes().size();
        // Each corner of an old face becomes one new quadrangle and each side one new edge to the
        // centre, so the sum of the corners gives both the new faces and the inner edges.
        uint32_t corners = 0;
        for (uint32_t k : m.loopSizes()) corners += k;
        const double vol0 = m.volume();
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_TRUE(input.closed);
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(m.usedVertices(), v0 + e0 + f0);
        EXPECT_EQ(m.liveEdges(), 2 * e0 + corners);
        EXPECT_EQ(m.loopSizes().size(), corners);
        if (c.vertices) {
            EXPECT_EQ(m.usedVertices(), c.vertices);
            EXPECT_EQ(m.liveEdges(), c.edges);
            EXPECT_EQ(m.loopSizes().size(), c.faces);
        }
        for (uint32_t k : m.loopSizes()) EXPECT_EQ(k, 4u);
        // The plain divide puts its midpoints and centres on flat faces, so the shape and its
        // volume must not change beyond rounding.
        EXPECT_NEAR(m.volume(), vol0, 1e-6 * vol0);
        const CgalVerdict v = cgalCheckMesh(m.p);
        EXPECT_TRUE(v.built && v.valid && v.closed);
        EXPECT_EQ(v.outward, input.outward);  // the loops keep their winding
        EXPECT_FALSE(v.selfIntersects);
        // The divide's snapshot takes it back.
        ASSERT_NE(meshEditRecFirst(m.p), nullptr);
        meshRollback(m.p);
        EXPECT_EQ(meshState(m.p), before);
    }
}

// The sharpest corner of a triangle is counted twice in the centre, which moves the centre towards
// it.
TEST_F(QuadDivideTest, TriangleCentreLeansToTheSharpestCorner) {
    // A flat triangle with a sharp corner at (10, 0, 0), closed by its back.
    Polyhedron* p = meshFromLoops({0, 0, 0, 10, 0, 0, 0, 1, 0}, {{{0, 1, 2}, {}}, {{0, 2, 1}, {}}});
    ASSERT_NE(p, nullptr);
    Mesh m(p);
    float centre[3], uv[2];
    uint8_t colour[4];
    uint32_t loop = 1;
    ASSERT_EQ(quadFaceCentre(m.p, nullptr, loop, centre, uv, colour, nullptr, nullptr, nullptr), 0u);
    // Corners 0 and 2 are right and near-right angles; corner 1 is sharpest.
    EXPECT_NEAR(centre[0], (0 + 10 + 0 + 10) / 4.0f, 1e-5f);
    // In y the corners give (0 + 0 + 1 + 0) / 4 = 0.25, where an even mean would give 1/3; in x
    // the result is 5 in place of 10/3.
    EXPECT_NEAR(centre[1], 0.25f, 1e-5f);
    ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
    for (uint32_t k : m.loopSizes()) EXPECT_EQ(k, 4u);
    // Two triangles with three corners each make six quadrangles.
    EXPECT_EQ(m.loopSizes().size(), 6u);
}

TEST_F(QuadDivideTest, SmoothDivideFollowsTheAngleTest) {
    (void)svSet(kStateQDiv, 1);
    {
        Mesh m(testCube(1));
        const std::string before = meshState(m.p);
        // Refusing to divide is not an error: the call returns 0 and the tables stay as they were.
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(meshState(m.p), before);  // 90-degree neighbours fail at 80
    }
    // The limit itself is included: neighbours at 90 degrees are divided when the angle is 90 but
    // not when it is 80.
    for (uint16_t angle : {90, 120}) {
        SCOPED_TRACE(angle);
        (void)svSet(kStateSmoothAngle, angle);
        Mesh m(testCube(1));
        const std::string before = meshState(m.p);
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(m.usedVertices(), 26u);
        EXPECT_EQ(m.liveEdges(), 48u);
        EXPECT_EQ(m.loopSizes().size(), 24u);
        // The face centres left the faces' planes.
        uint32_t off = 0;
        // The cube's own corners are vertices 0 to 7, so the new ones start at 8.
        for (uint32_t v = 8; v < m.p->vertexCount; ++v) {
            const float* q = m.p->vertices + 3 * size_t{v};
            // On the surface of the input cube the largest absolute coordinate is 1. A new vertex
            // with another value has left that surface, which a plain divide would not do.
            const float big = std::max({std::fabs(q[0]), std::fabs(q[1]), std::fabs(q[2])});
            if (std::fabs(big - 1.0f) > 1e-3f) ++off;
        }
        EXPECT_GT(off, 0u);
        const CgalVerdict v = cgalCheckMesh(m.p);
        EXPECT_TRUE(v.built && v.valid && v.closed);
        EXPECT_EQ(v.outward, input.outward);
        EXPECT_FALSE(v.selfIntersects);
        meshRollback(m.p);
        EXPECT_EQ(meshState(m.p), before);
    }
}

TEST_F(QuadDivideTest, AllocationFailureLeavesTheTables) {
    for (uint16_t smooth : {0, 1}) {
        (void)svSet(kStateQDiv, smooth);
        (void)svSet(kStateSmoothAngle, 90);
        bool done = false;
        // Each round makes the failure come later, until the divide gets through without meeting
        // it. The limit of 60 keeps the loop finite, and done shows that the successful round was
        // reached.
        for (int32_t n = 1; n < 60 && !done; ++n) {
            SCOPED_TRACE(n);
            // The mesh and its text are made before the failure is armed, so it can only strike
            // inside the divide.
            Mesh m(testCube(1));
            const std::string before = meshState(m.p);
            memFailAfter(n);
            const int32_t rc = quadDivideObject(m.p, nullptr);
            // Switched off before the checks, which need memory of their own.
            memFailAfter(0);
            // A return of 0 is not enough, since the smooth divide also returns 0 when it leaves
            // the cube alone; 48 edges show that it was divided.
            if (rc == 0 && m.liveEdges() == 48) {
                done = true;
                continue;
            }
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(meshState(m.p), before);
        }
        EXPECT_TRUE(done);
    }
}

TEST_F(QuadDivideTest, TheSculptingLatticeLimitsTheFaces) {
    // Only the faces with a corner in the lattice's map (byte 0) divide:
    // the three round one corner of the cube.
    Polyhedron* cube = testCube(1);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(cube, &lat, 1, 1, 1), 0);
    // Wraps the cube only after the lattice is attached, so the destructor's nodeDeleteTree
    // removes both.
    Mesh m(cube);
    DeformLink* link = deformFindLink(m.p, lat);
    ASSERT_NE(link, nullptr);
    memFree(link->marks);
    link->marks = static_cast<uint8_t*>(memAlloc(m.p->vertexCount));
    // 0xFF in every byte puts all vertices outside the lattice's map; the one corner set to 0
    // below is then the only one inside.
    std::memset(link->marks, 0xFF, m.p->vertexCount);
    uint32_t corner = 0;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) {
        const float* q = m.p->vertices + 3 * size_t{v};
        if (q[0] > 0 && q[1] > 0 && q[2] > 0) corner = v;
    }
    link->marks[corner] = 0;
    // The link's own count must reach the new array's length, or vertices beyond it might not be
    // looked up in the map.
    link->vertexCount = std::max(link->vertexCount, m.p->vertexCount);
    ASSERT_EQ(quadDivideObject(m.p, lat), 0);
    // 9 edges split, 3 centres; the three faces become 12.
    EXPECT_EQ(m.usedVertices(), 8u + 9 + 3);
    EXPECT_EQ(m.loopSizes().size(), 3u + 12);
    const CgalVerdict v = cgalCheckMesh(m.p);
    EXPECT_TRUE(v.built && v.valid && v.closed);
}

TEST_F(QuadDivideTest, SmoothDivideCountsMatchCatmullClark) {
    (void)svSet(kStateQDiv, 1);
    (void)svSet(kStateSmoothAngle, 90);
    // A cube, and a cube of 6 x 13 x 13 = 1014 quadrangles.
    for (int32_t n : {1, 13}) {
        SCOPED_TRACE(n);
        Mesh m(testCube(n));
        size_t v = 0, e = 0, f = 0;
        // The expected counts are taken from the undivided tables, so this has to come before the
        // divide. For n = 13 they go from 1016, 2028 and 1014 to 4058 vertices, 8112 edges and
        // 4056 faces.
        ASSERT_TRUE(cgalCatmullClarkCounts(m.p, &v, &e, &f));
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(m.usedVertices(), v);
        EXPECT_EQ(m.liveEdges(), e);
        EXPECT_EQ(m.loopSizes().size(), f);
        const CgalVerdict after = cgalCheckMesh(m.p);
        EXPECT_TRUE(after.built && after.valid && after.closed);
        EXPECT_FALSE(after.selfIntersects);
    }
}

// The blender program on the PATH, or empty.
std::string findBlender() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH means the current directory, as in the shell.
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/blender";
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return {};
}

// The live loops of the tables as an OBJ file.
bool writeObj(const Polyhedron* p, const std::string& file) {
    std::ofstream out(file);
    // Vertices no loop uses are written too, so a vertex's place in the file follows directly from
    // its index in the table.
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        const float* q = p->vertices + 3 * size_t{v};
        out << "v " << q[0] << ' ' << q[1] << ' ' << q[2] << '\n';
    }
    const HalfEdge* he = meshHalfEdges(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        const uint32_t first = meshLoops(p)[l].first;
        if (first == kMeshNone) continue;
        // Loops linked by outer or next bound a face with holes, so the function gives up and the
        // caller's assertion reports it.
        if (meshLoops(p)[l].outer || meshLoops(p)[l].next) return false;  // no holes in OBJ
        out << 'f';
        uint32_t h = first;
        do {
            // OBJ numbers its vertices from 1, the table from 0.
            out << ' ' << he[h].origin + 1;
            h = he[h].next;
        } while (h != first);
        out << '\n';
    }
    return static_cast<bool>(out);
}

struct BlenderCounts {
    size_t vertices = 0, edges = 0, faces = 0;
};

// Blender's Subdivision Surface modifier (Catmull-Clark, level 1) applied
// to each file, in one background run with a home folder of its own; the
// counts by file, empty when the run failed.
std::map<std::string, BlenderCounts> blenderCatmullClark(const std::string& blender,
                                                         const std::string& home,
                                                         const std::vector<std::string>& files) {
    // The exit code option turns a Python exception into a failing status, which is tested below.
    // Everything after the lone -- is left for the script, here the list of files.
    std::string cmd = "HOME='" + home + "' '" + blender +
                      "' -b --factory-startup --python-exit-code 1 --python '" VLX_BLENDER_SUBDIV
                      "' --";
    for (const std::string& f : files) cmd += " '" + f + "'";
    // The error output joins the pipe, so the log shown on failure holds both streams.
    cmd += " 2>&1";
    std::map<std::string, BlenderCounts> counts;
    FILE* in = popen(cmd.c_str(), "r");
    if (!in) return counts;
    std::string log;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        log += line;
        std::istringstream words(line);
        std::string tag, file;
        BlenderCounts c;
        // A result line has the form COUNTS, file, vertices, edges, faces; for the cube it ends in
        // 26 48 24. Other output fails to parse or has another first word and is passed over.
        // Words end at white space, so the file path must contain none.
        if (words >> tag >> file >> c.vertices >> c.edges >> c.faces && tag == "COUNTS")
            counts[file] = c;
    }
    const int status = pclose(in);
    // WEXITSTATUS means something only after a normal exit, hence the order of the two tests.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "blender exited with " << status << ":\n" << log;
        // Counts read before the failure are dropped too, so the caller never compares against
        // half a run.
        counts.clear();
    }
    return counts;
}

TEST_F(QuadDivideTest, SmoothDivideCountsMatchBlender) {
    const std::string blender = findBlender();
    if (blender.empty()) GTEST_SKIP() << "blender is not installed";
    char pattern[] = "/tmp/vlxblenderXXXXXX";
    const char* dir = testMkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const std::string home = std::string(dir) + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    (void)svSet(kStateQDiv, 1);
    (void)svSet(kStateSmoothAngle, 90);
    // A cube, a cube of 6 x 13 x 13 = 1014 quadrangles and a torus of
    // 32 x 32 = 1024: every face within 90 degrees of its neighbours.
    const struct {
        const char* name;
        Polyhedron* (*make)();
    } kCases[] = {
        {"cube", [] { return testCube(1); }},
        {"cube13", [] { return testCube(13); }},
        {"torus32", [] { return primCreateTorus(32, 32, 0.5f); }},
    };
    std::vector<std::string> files;
    for (const auto& c : kCases) {
        // The undivided mesh is written and then deleted. The same maker builds it again below, so
        // both programs start from equal input.
        Mesh m(c.make());
        files.push_back(std::string(dir) + "/" + c.name + ".obj");
        ASSERT_TRUE(writeObj(m.p, files.back())) << c.name;
    }
    const std::map<std::string, BlenderCounts> counts = blenderCatmullClark(blender, home, files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const auto it = counts.find(files[i]);
        // A file without counts stops the test here, before the missing entry is read.
        ASSERT_NE(it, counts.end());
        const BlenderCounts& b = it->second;
        Mesh m(kCases[i].make());
        // The input must be closed for the counts to be comparable. The torus, for one, goes from
        // 1024 vertices, 2048 edges and 1024 faces to 4096, 8192 and 4096.
        ASSERT_TRUE(cgalCheckMesh(m.p).closed);
        const size_t faces0 = m.loopSizes().size();
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(b.faces, 4 * faces0);  // the level really was applied
        EXPECT_EQ(m.usedVertices(), b.vertices);
        EXPECT_EQ(m.liveEdges(), b.edges);
        EXPECT_EQ(m.loopSizes().size(), b.faces);
    }
}

// Point-edit selections: the faces of the vertex groups.
struct SelectionDivideTest : QuadDivideTest {
    // Makes a face group by naming only the loop; vgroupTraceFace then fills in the group's
    // vertices and edges from the tables. A pickEdge of -1 means that no edge was picked.
    static VertexGroup* faceGroup(EditedMesh& m, uint32_t loop) {
        VertexGroup* g = m.group(kVgroupFace);
        g->face = loop;
        PeditOpContext c{};
        c.record = m.rec;
        c.pickEdge = -1;
        EXPECT_EQ(vgroupTraceFace(&c), 0);
        return g;
    }
    // A face set of the loop and a neighbour sharing an edge with it.
    static VertexGroup* twoFaces(EditedMesh& m, uint32_t loop) {
        (void)faceGroup(m, loop);
        const uint32_t h = meshLoops(m.p)[loop].first;
        const MeshEdge& e = meshEdges(m.p)[meshHalfEdges(m.p)[h].edge];
        // An edge holds its two half-edges in no fixed order, so the one that is not h is the one
        // across the edge, and its loop is the neighbouring face.
        const uint32_t twin = e.half[0] == h ? e.half[1] : e.half[0];
        PeditOpContext c{};
        c.record = m.rec;
        c.pickEdge = -1;
        (void)m.group(0);
        EXPECT_EQ(vgroupAddFace(&c, meshHalfEdges(m.p)[twin].loop), 0);
        // The group is looked up again after the face is added, rather than kept from faceGroup.
        return peditLastGroup(m.rec);
    }
};

TEST_F(SelectionDivideTest, GroupFacesDivideAndUndo) {
    // One face: 12 edges gain 4 halves and 4 spokes, giving 20, and 6 loops lose one and gain
    // four, giving 9. Two faces: 12 + 7 + 8 = 27 edges and 6 - 2 + 8 = 12 loops.
    const struct {
        const char* name;
        bool twoFaces;
        uint32_t vertices, edges, loops, listed;
    } kCases[] = {
        // One face: 4 midpoints and a centre; its 4 neighbours gain a corner.
        {"one face", false, 13, 20, 9, 4},
        // Two faces sharing an edge: 7 midpoints, 2 centres.
        {"two faces", true, 17, 27, 12, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EditedMesh m(testCube(1));
        VertexGroup* g = c.twoFaces ? twoFaces(m, 1) : faceGroup(m, 1);
        // The group's own counts are kept because the same group object is changed in place by the
        // divide and again by its undo.
        const uint32_t groupVertices = g->vertexCount, groupEdges = g->edgeCount;
        const std::string before = meshState(m.p);
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_EQ(quadDivideSelection(m.p), 0);
        EXPECT_EQ(m.liveEdges(), c.edges);
        EXPECT_EQ(m.liveLoops(), c.loops);
        EXPECT_EQ(m.p->vertexCount, c.vertices);
        // The group is a face set of the new quadrangles; its outline
        // gained the midpoints, its vertices the midpoints and centres.
        EXPECT_TRUE(g->kind & kVgroupFaceSet);
        ASSERT_EQ(g->faceCount, c.listed);
        for (uint32_t i = 0; i < g->faceCount; ++i) EXPECT_EQ(meshLoopLength(m.p, g->faces[i]), 4u);
        // Each outline edge is split in two, so one face goes from 4 edges to 8. The new edges
        // inside the selection are not part of the outline.
        EXPECT_EQ(g->edgeCount, 2 * groupEdges);
        // The cube had 8 vertices, so c.vertices - 8 is the number of new ones, and all of them
        // join the group: 5 for one face, 9 for two.
        EXPECT_EQ(g->vertexCount, groupVertices + (c.vertices - 8));
        for (uint32_t i = 0; i < g->vertexCount; ++i) EXPECT_EQ(m.rec->owners[g->vertices[i]], g);
        const CgalVerdict after = cgalCheckMesh(m.p);
        EXPECT_TRUE(after.built && after.valid && after.closed);
        EXPECT_EQ(after.outward, input.outward);
        EXPECT_FALSE(after.selfIntersects);
        // The undo of the step takes the tables and the group back.
        ASSERT_EQ(subdivUndivideTree(m.p, 4, 0), 0);
        EXPECT_EQ(meshState(m.p), before);
        // The divide turned the single face into a set, so the undo has to bring back the list of
        // one face as well as the tables.
        EXPECT_EQ(g->faceCount, c.twoFaces ? 2u : 1u);
        EXPECT_EQ(g->vertexCount, groupVertices);
        EXPECT_EQ(g->edgeCount, groupEdges);
        EXPECT_EQ(meshEditRecFirst(m.p), nullptr);
    }
}

TEST_F(SelectionDivideTest, NothingToDivide) {
    {
        // A group of one vertex holds no face.
        EditedMesh m(testCube(1));
        VertexGroup* g = m.group(kVgroupVertex);
        g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->vertices[0] = 0;
        g->vertexCount = 1;
        m.rec->marks[0] = kMarkHeld;
        m.rec->owners[0] = g;
        const std::string before = meshState(m.p);
        // An empty selection counts as success: 0 is returned, nothing changes and no snapshot is
        // left that a later undo could find.
        EXPECT_EQ(quadDivideSelection(m.p), 0);
        EXPECT_EQ(meshState(m.p), before);
        EXPECT_EQ(meshEditRecFirst(m.p), nullptr);
    }
    {
        Mesh m(testCube(1));  // no point-edit record
        // Without a point-edit record there is no selection to read, and that is an error, unlike
        // a selection without faces.
        EXPECT_EQ(quadDivideSelection(m.p), -1);
    }
}

TEST_F(SelectionDivideTest, AllocationFailureLeavesTablesAndGroups) {
    bool done = false;
    for (int32_t n = 1; n < 80 && !done; ++n) {
        SCOPED_TRACE(n);
        EditedMesh m(testCube(1));
        (void)twoFaces(m, 1);
        // The face set the divide starts from is made before anything can fail.
        const std::string before = meshState(m.p);
        // The groups are compared as well as the tables, since the divide rewrites both and a
        // failure halfway must not leave one ahead of the other.
        const std::string groups = groupState(m.rec);
        memFailAfter(n);
        const int32_t rc = quadDivideSelection(m.p);
        memFailAfter(0);
        if (rc == 0) {
            // Success must mean the whole divide: 27 edges is the count for two faces worked out
            // in the test above.
            done = m.liveEdges() == 27;
            EXPECT_TRUE(done);
            continue;
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(meshState(m.p), before);
        EXPECT_EQ(groupState(m.rec), groups);
    }
    EXPECT_TRUE(done);
}

// Dynamic quadrangle subdivision round a moved corner of a cube.
struct DynamicQuadTest : QuadDivideTest {
    // Marks one vertex as held by a group, so that the subdivision has a moved point to work
    // round. List, mark and owner are set together.
    static void holdVertex(EditedMesh& m, uint32_t v) {
        VertexGroup* g = m.group(kVgroupVertex);
        g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->vertices[0] = v;
        g->vertexCount = 1;
        m.rec->marks[v] = kMarkHeld;
        m.rec->owners[v] = g;
    }
    void TearDown() override {
        (void)svSet(kStateDynamicDivideEpsilon, 100);
        // The base class resets the divide mode, so it has to be called from this override.
        QuadDivideTest::TearDown();
    }
};

TEST_F(DynamicQuadTest, BentFacesDivideUntilFlat) {
    // An epsilon of 0 turns the subdivision off whatever the bend. At 100, a corner moved by 0.001
    // is still taken as flat, and one moved by 0.3 is not.
    const struct {
        const char* name;
        uint16_t epsilon;
        float move;  // the corner along its diagonal
        bool divides;
    } kCases[] = {
        {"switched off", 0, 0.3f, false},
        {"within the tolerance", 100, 0.001f, false},
        {"bent", 100, 0.3f, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)svSet(kStateDynamicDivideEpsilon, c.epsilon);
        EditedMesh m(testCube(1));
        const uint32_t v = m.vertexAt(1, 1, 1);
        holdVertex(m, v);
        // All three coordinates change, so each of the three faces meeting at this corner has one
        // corner lifted out of its plane by the same amount.
        for (int k = 0; k < 3; ++k) m.p->vertices[3 * v + k] += c.move;
        // Taken after the move, so taking the subdivision back returns to the bent cube, not to
        // the flat one.
        const std::string before = meshState(m.p);
        const std::string groups = groupState(m.rec);
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_EQ(subdivDynamicQuad(m.p, m.rec), 0);
        if (!c.divides) {
            EXPECT_EQ(meshState(m.p), before);
            // No snapshot may be left behind when nothing was divided, or an undo would find a
            // step that never happened.
            EXPECT_EQ(meshEditRecFirst(m.p), nullptr);
            continue;
        }
        MeshEditRecord* r = meshEditRecFirst(m.p);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->opBits & 16);
        EXPECT_GT(r->passCount, 1u);  // the quadrangles of the first pass are still bent
        // The bend shrinks with each pass, so the passes must come to an end well before this
        // limit.
        EXPECT_LT(r->passCount, 8u);
        // The three faces away from the corner stay one loop each.
        uint32_t whole = 0;
        for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l) {
            if (meshLoops(m.p)[l].first == kMeshNone) continue;
            bool far = true;
            uint32_t h = meshLoops(m.p)[l].first;
            do {
                const float* q = m.at(meshHalfEdges(m.p)[h].origin);
                // A corner counts as far when at least one coordinate is -1, within the margin.
                // The face centre at about (0, 0, 1) is not, so a quadrangle cut from a moved face
                // is ruled out, while a face in the plane x = -1 passes with every corner.
                if (q[0] > -0.999f && q[1] > -0.999f && q[2] > -0.999f) far = false;
                h = meshHalfEdges(m.p)[h].next;
            } while (h != meshLoops(m.p)[l].first);
            whole += far;
        }
        // These faces may gain corners where a neighbour split a shared edge, but they are not cut
        // themselves.
        EXPECT_EQ(whole, 3u);
        const CgalVerdict after = cgalCheckMesh(m.p);
        EXPECT_TRUE(after.built && after.valid && after.closed);
        EXPECT_EQ(after.outward, input.outward);
        EXPECT_FALSE(after.selfIntersects);
        // The new vertices are free; taking the subdivision back restores all.
        for (uint32_t w = 8; w < m.p->vertexCount; ++w) EXPECT_EQ(m.rec->marks[w], kMarkFree);
        // One call takes back all the passes together, though passCount is above 1.
        ASSERT_EQ(subdivUndivideTree(m.p, 16, 0), 0);
        EXPECT_EQ(meshState(m.p), before);
        EXPECT_EQ(groupState(m.rec), groups);
    }
}

TEST_F(DynamicQuadTest, AllocationFailureLeavesTheTables) {
    bool done = false;
    for (int32_t n = 1; n < 200 && !done; ++n) {
        SCOPED_TRACE(n);
        EditedMesh m(testCube(1));
        const uint32_t v = m.vertexAt(1, 1, 1);
        holdVertex(m, v);
        for (int k = 0; k < 3; ++k) m.p->vertices[3 * v + k] += 0.3f;
        const std::string before = meshState(m.p);
        const std::string groups = groupState(m.rec);
        memFailAfter(n);
        const int32_t rc = subdivDynamicQuad(m.p, m.rec);
        memFailAfter(0);
        if (rc == 0) {
            // The bent cube has to be divided, so a success without a snapshot would mean that the
            // work was silently skipped.
            done = meshEditRecFirst(m.p) != nullptr;
            EXPECT_TRUE(done);
            continue;
        }
        EXPECT_LT(rc, 0);
        EXPECT_EQ(meshState(m.p), before);
        EXPECT_EQ(groupState(m.rec), groups);
        // A failed subdivision must also drop its own snapshot, in whatever pass the memory ran
        // out.
        EXPECT_EQ(meshEditRecFirst(m.p), nullptr);
    }
    EXPECT_TRUE(done);
}

TEST_F(SelectionDivideTest, TheDivideCommandIsOneUndoStep) {
    // The point-edit mode decides what the command works on: off, it divides the whole object; on,
    // only the faces of the groups.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        undoClearAll();
        (void)svSet(kStatePEditMode, editing ? 1 : 0);
        EditedMesh m(testCube(1));
        VertexGroup* g = twoFaces(m, 1);
        const uint32_t groupVertices = g->vertexCount;
        const std::string before = meshState(m.p);
        const std::string groups = groupState(m.rec);
        ASSERT_EQ(subdivDivideObject(m.p), 0);
        // The whole cube, or the two faces of the selection.
        EXPECT_EQ(m.liveLoops(), editing ? 12u : 24u);
        // With the whole cube divided, only a group that still has vertices is asked for; in the
        // editing case it must have grown.
        EXPECT_GT(g->vertexCount, editing ? groupVertices : 0u);
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(meshState(m.p), before);
        EXPECT_EQ(groupState(m.rec), groups);
        // Emptied while the mesh still exists, because m is deleted at the end of this round.
        undoClearAll();
    }
    (void)svSet(kStatePEditMode, 0);
}

// Memory running out at any allocation of the command, the push of its
// undo record included: either the divide is made and one undo takes it
// back, or the tables are as before and there is nothing to undo.
TEST_F(SelectionDivideTest, TheDivideCommandIsUndoableOrNotMade) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        (void)svSet(kStatePEditMode, editing ? 1 : 0);
        bool done = false;
        for (int32_t n = 1; n < 200 && !done; ++n) {
            SCOPED_TRACE(n);
            // Starts each round with an empty stack. The failing rounds expect undoStep to find
            // nothing, which a record from an earlier round would spoil.
            undoClearAll();
            EditedMesh m(testCube(1));
            (void)twoFaces(m, 1);
            const std::string before = meshState(m.p);
            const std::string groups = groupState(m.rec);
            const uint32_t loops = m.liveLoops();
            memFailAfter(n);
            const int32_t rc = subdivDivideObject(m.p);
            memFailAfter(0);
            // The loop count, not the return value, tells whether the divide was made, so a result
            // that disagrees with the tables is caught in either branch.
            if (m.liveLoops() != loops) {
                done = true;
                EXPECT_EQ(rc, 0);
                ASSERT_EQ(undoStep(1), 1);
            } else {
                // A divide that was not made must not leave a record on the stack either.
                EXPECT_EQ(undoStep(1), 0);
            }
            // Both branches end here in the same state: undone in the one, never changed in the
            // other.
            EXPECT_EQ(meshState(m.p), before);
            EXPECT_EQ(groupState(m.rec), groups);
        }
        EXPECT_TRUE(done);
        undoClearAll();
    }
    (void)svSet(kStatePEditMode, 0);
}

TEST_F(SelectionDivideTest, TheDivideCommandReturnsTheDivisionsError) {
    undoClearAll();
    (void)svSet(kStatePEditMode, 0);
    EditedMesh m(testCube(1));
    const std::string before = meshState(m.p);
    // The very first allocation fails, so the division cannot be made, and the command must hand
    // on its negative result instead of reporting success.
    memFailAfter(1);
    const int32_t rc = subdivDivideObject(m.p);
    memFailAfter(0);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(meshState(m.p), before);
    EXPECT_EQ(undoStep(1), 0);  // nothing to undo
}

}  // namespace
