// Lattices: the control grid, chunk "DefP" in both forms (and the older
// "Latt"), damaged chunks, and the deformation checked against the Part's
// own formulas: at rest the mesh comes back, and a moved control point
// moves exactly the vertices of the floors that hold it, each by its
// Bernstein weight times the move.
#include "core/model/deform/lattice.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/io/chunkfile.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/files/objfile.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "tests/core/base/io/iotest.h"
#include "tests/common/testtemp.h"

namespace {
std::string tempPath(const std::string& name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlxlatticeXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

class LatticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
    }
};

// A polyhedron of scattered vertices in the box [-1, 1]^3 (no faces), and
// its rest copy.
struct Cloud {
    Polyhedron* p = nullptr;
    std::vector<float> rest;
    explicit Cloud(uint32_t n, uint32_t seed = 7) {
        EXPECT_EQ(polyhCreate(&p), 0);
        std::mt19937 g(seed);
        std::uniform_real_distribution<float> d(-1, 1);
        p->vertexCount = n;
        p->vertices = static_cast<float*>(memAlloc(n * 3 * sizeof(float)));
        for (uint32_t i = 0; i < 3 * n; ++i) p->vertices[i] = d(g);
        p->vertices[0] = -1;  // the box reaches its corners
        p->vertices[1] = -1;
        p->vertices[2] = -1;
        p->vertices[3] = 1;
        p->vertices[4] = 1;
        p->vertices[5] = 1;
        rest.assign(p->vertices, p->vertices + 3 * n);
    }
    ~Cloud() { (void)nodeDeleteTree(p); }
};

TEST_F(LatticeTest, GridCountsAndRestPositions) {
    const struct {
        int16_t f[3], d[3];
        uint32_t count;
    } kCases[] = {{{1, 1, 1}, {3, 3, 3}, 64},
                  {{2, 2, 2}, {3, 3, 3}, 343},
                  {{2, 3, 1}, {3, 3, 1}, 7 * 10 * 2},
                  {{4, 1, 2}, {2, 1, 3}, 9 * 2 * 7}};
    for (const auto& c : kCases) {
        Lattice* lat = nullptr;
        ASSERT_EQ(deformLatticeCreate(&lat), 0);
        std::memcpy(lat->floors, c.f, sizeof c.f);
        std::memcpy(lat->subdiv, c.d, sizeof c.d);
        const float x0[3] = {1, 2, 3}, s[3] = {2, 0, 0}, t[3] = {0, 4, 1}, u[3] = {0, 0, 6};
        std::memcpy(lat->x0, x0, sizeof x0);
        std::memcpy(lat->s, s, sizeof s);
        std::memcpy(lat->t, t, sizeof t);
        std::memcpy(lat->u, u, sizeof u);
        ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        EXPECT_EQ(deformLatticePointCount(lat), c.count);
        for (uint32_t i = 0; i < c.count; ++i) {
            float p[3];
            deformLatticePoint(lat, int32_t(i), p);
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], lat->points[3 * i + a], 1e-5);
        }
        // The first point is the corner, the last the opposite corner.
        EXPECT_FLOAT_EQ(lat->points[0], 0);
        EXPECT_FLOAT_EQ(lat->points[3 * c.count - 1], 3 + 0.5f + 3);
        (void)nodeDeleteTree(lat);
    }
    Lattice* lat = nullptr;
    ASSERT_EQ(deformLatticeCreate(&lat), 0);
    lat->floors[0] = 32767;
    lat->floors[1] = lat->floors[2] = 32767;
    EXPECT_EQ(deformLatticeBuildGrid(lat), -1);  // far too large: refused, no grid
    EXPECT_EQ(lat->points, nullptr);
    (void)nodeDeleteTree(lat);
}

// The lattice fitted to the cloud (a box of 2 along each axis), with the
// degrees asked for, its local coordinates made and applied once.
Lattice* fit(Cloud& c, int16_t fS, int16_t fT, int16_t fU, int16_t d = 3) {
    Lattice* lat = nullptr;
    EXPECT_EQ(deformAddLattice(c.p, &lat, fS, fT, fU), 0);
    if (!lat) return nullptr;
    for (int16_t& s : lat->subdiv) s = d;
    EXPECT_EQ(deformLatticeBuildGrid(lat), 0);
    deformMarkLinksStaleTree(c.p, lat);
    EXPECT_EQ(deformComputeLocalCoordsTree(c.p, lat), 0);
    deformMarkLinksPendingTree(c.p, lat);
    deformApplyTree(c.p, lat);
    return lat;
}

TEST_F(LatticeTest, AtRestTheMeshComesBack) {
    for (int16_t d = 1; d <= 3; ++d)
        for (int16_t f : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << "degree " << d << " floors " << f);
            Cloud c(500);
            Lattice* lat = fit(c, f, int16_t(f + 1), 3, d);
            ASSERT_NE(lat, nullptr);
            DeformLink* l = deformFindLink(c.p, lat);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(nodeGetClassId(l), kClassDeformLinkOwn);
            EXPECT_EQ(l->linkFlags & (kLinkPending | kLinkStale), 0);
            double worst = 0;
            for (uint32_t i = 0; i < 3 * 500; ++i)
                worst = std::max(worst, double(std::abs(c.p->vertices[i] - c.rest[i])));
            EXPECT_LT(worst, 1e-5 * 2);  // the object is 2 across
        }
}

// The weight of control point (i, j, k) at local coordinates c, and
// whether the point lies in the vertex's floors at all.
bool weightOf(const Lattice* lat, const float* c, const int32_t idx[3], double* w) {
    *w = 1;
    for (int a = 0; a < 3; ++a) {
        const int32_t F = lat->floors[a], d = lat->subdiv[a];
        int32_t f = int32_t(std::trunc(F * c[a]));
        if (f >= F) f = F - 1;
        const double r = F * double(c[a]) - f;
        const int32_t i = idx[a] - f * d;
        if (i < 0 || i > d) return false;
        const double binom[4][4] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};
        *w *= binom[d][i] * std::pow(r, i) * std::pow(1 - r, d - i);
    }
    return true;
}

TEST_F(LatticeTest, OneControlPointMovesExactlyItsFloors) {
    const struct {
        int16_t f[3];
        int32_t idx[3];
    } kCases[] = {
        {{2, 2, 2}, {3, 3, 3}},  // a floor corner: shared by eight floors
        {{2, 2, 2}, {1, 4, 5}},  // inside one floor
        {{3, 1, 2}, {9, 0, 2}},  // on the boundary of the box
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.idx[0] << "," << k.idx[1] << "," << k.idx[2]);
        Cloud c(4000, 11);
        Lattice* lat = fit(c, k.f[0], k.f[1], k.f[2]);
        ASSERT_NE(lat, nullptr);
        const int32_t nx = lat->floors[0] * 3, ny = lat->floors[1] * 3;
        const int32_t at = k.idx[2] * (ny + 1) * (nx + 1) + k.idx[1] * (nx + 1) + k.idx[0];
        const float move[3] = {0.25f, -0.5f, 0.125f};
        for (int a = 0; a < 3; ++a) lat->points[3 * at + a] += move[a];
        deformMarkLinksPendingTree(c.p, lat);
        deformApplyTree(c.p, lat);
        const DeformLink* l = deformFindLink(c.p, lat);
        uint32_t expectedMoved = 0;
        for (uint32_t v = 0; v < 4000; ++v) {
            double w = 0;
            const bool holds = weightOf(lat, l->local + 3 * v, k.idx, &w) && w > 0;
            const float* now = c.p->vertices + 3 * v;
            const bool didMove = now[0] != c.rest[3 * v] || now[1] != c.rest[3 * v + 1] ||
                                 now[2] != c.rest[3 * v + 2];
            if (holds && w > 1e-3) {
                ++expectedMoved;
                EXPECT_TRUE(didMove) << v;
            }
            if (!holds) {
                EXPECT_LT(std::abs(now[0] - c.rest[3 * v]), 1e-5) << v;
            }
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(now[a], c.rest[3 * v + a] + (holds ? w : 0) * move[a], 2e-5) << v;
        }
        EXPECT_GT(expectedMoved, 0u);
    }
}

// The frame becomes the box [-1, 1]^3, coordinates made again.
void setCube(Polyhedron* p, Lattice* lat) {
    const float x0[3] = {0, 0, 0}, s[3] = {2, 0, 0}, t[3] = {0, 2, 0}, u[3] = {0, 0, 2};
    std::memcpy(lat->x0, x0, sizeof x0);
    std::memcpy(lat->s, s, sizeof s);
    std::memcpy(lat->t, t, sizeof t);
    std::memcpy(lat->u, u, sizeof u);
    ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
    deformMarkLinksStaleTree(p, lat);
    ASSERT_EQ(deformComputeLocalCoordsTree(p, lat), 0);
}

TEST_F(LatticeTest, EdgesOfTheBoxAndDegenerateFrames) {
    Cloud c(4);
    // u = 1 exactly (the top), u = 1.005 (just outside), u = 1.02 (beyond).
    const float z[4] = {1.0f, 1.01f, 1.04f, 0};
    for (int i = 0; i < 4; ++i) {
        c.p->vertices[3 * i] = 0.3f;
        c.p->vertices[3 * i + 1] = -0.2f;
        c.p->vertices[3 * i + 2] = z[i];
    }
    c.p->vertices[11] = -1;  // keeps the box from -1 to 1 in z
    c.p->vertices[2] = 1;
    c.rest.assign(c.p->vertices, c.p->vertices + 12);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(c.p, &lat, 1, 1, 1), 0);
    setCube(c.p, lat);
    // Raise the whole top layer by 1: the top vertex goes up by 1, the one
    // just outside still follows (extrapolated), the far one stays.
    const uint32_t layer = 16;
    for (uint32_t i = 0; i < layer; ++i) lat->points[3 * (lat->pointCount - layer + i) + 2] += 1;
    deformMarkLinksPendingTree(c.p, lat);
    deformApplyTree(c.p, lat);
    EXPECT_NEAR(c.p->vertices[2], 2.0f, 1e-5);
    EXPECT_GT(c.p->vertices[5], 1.5f);
    EXPECT_FLOAT_EQ(c.p->vertices[8], 1.04f);
    EXPECT_NEAR(c.p->vertices[11], -1.0f, 1e-5);

    // A frame whose S, T, U are coplanar cannot give coordinates.
    Lattice* flat = nullptr;
    ASSERT_EQ(deformAddLattice(c.p, &flat, 1, 1, 1), 0);
    setCube(c.p, flat);
    for (int a = 0; a < 3; ++a) flat->u[a] = flat->s[a] + flat->t[a];
    deformMarkLinksStaleTree(c.p, flat);
    EXPECT_EQ(deformComputeLocalCoords(c.p, flat), -1);
    // A deferred link only gets the pending flag.
    DeformLink* l = deformFindLink(c.p, flat);
    l->linkFlags = 0x04;
    EXPECT_EQ(deformComputeLocalCoords(c.p, flat), 0);
    EXPECT_EQ(l->linkFlags, 0x04 | kLinkPending);
}

TEST_F(LatticeTest, FloorIndexStaysInTheGridForManyFloors) {
    // With 200 floors F x 1.01 is 201 (and F x -0.0099 truncates to -1):
    // the floor must still be inside the grid.
    Cloud c(2);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(c.p, &lat, 1, 1, 200), 0);
    DeformLink* l = deformFindLink(c.p, lat);
    ASSERT_NE(l, nullptr);
    const float coords[2][3] = {{0.5f, 0.5f, 1.01f}, {-0.0099f, 1.0099f, -0.0099f}};
    std::memcpy(l->local, coords, sizeof coords);
    l->linkFlags |= kLinkPending;
    EXPECT_EQ(deformApplyLattice(c.p, lat), 0);  // no read beyond the grid (ASan)
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(c.p->vertices[i]));
    EXPECT_NEAR(c.p->vertices[2], 1.02f, 1e-3);  // at rest: linear, even extrapolated
}

TEST_F(LatticeTest, FlatObjectGetsAThinBoxAndStillDeforms) {
    Polyhedron* plane = primCreatePlane(2, 2);
    ASSERT_NE(plane, nullptr);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(plane, &lat, 1, 1, 1), 0);
    EXPECT_NEAR(std::sqrt(lat->u[0] * lat->u[0] + lat->u[1] * lat->u[1] + lat->u[2] * lat->u[2]),
                0.1f, 1e-6);
    for (uint32_t i = 0; i < lat->pointCount; ++i) lat->points[3 * i + 2] += 0.5f;
    deformMarkLinksPendingTree(plane, lat);
    deformApplyTree(plane, lat);
    EXPECT_NEAR(plane->vertices[2], 0.5f, 1e-5);
    (void)nodeDeleteTree(plane);
}

// A group G holding cubes A and B; a lattice of floors 2, 3, 1 (a Plane) on
// A also deforms B.
struct LinkedGroup {
    void* g = nullptr;
    Polyhedron* a = nullptr;
    Polyhedron* b = nullptr;
    Lattice* lat = nullptr;
    LinkedGroup() {
        EXPECT_EQ(groupCreate(&g), 0);
        (void)nodeSetName(g, "G", 0);
        a = primCreateCube(1, 2, 2, 2);
        b = primCreateCube(1, 1, 1, 1);
        (void)nodeSetName(a, "A", 0);
        (void)nodeSetName(b, "B", 0);
        EXPECT_EQ(nodeAttachChild(g, a), 0);
        EXPECT_EQ(nodeAttachChild(g, b), 0);
        EXPECT_EQ(deformAddLattice(a, &lat, 2, 3, 1), 0);
        lat->latticeFlags |= kLatticePlane;
        lat->subdiv[2] = 1;
        EXPECT_EQ(deformLatticeBuildGrid(lat), 0);
        EXPECT_EQ(deformAttach(b, lat), 0);
    }
    ~LinkedGroup() { (void)nodeDeleteTree(g); }
};

TEST_F(LatticeTest, DefPRoundTripsInBothForms) {
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form == kChunkFormText ? "text" : "binary");
        LinkedGroup lg;
        const std::string path = tempPath(form ? "lat.qob" : "latb.qob");
        ASSERT_EQ(objfileSaveObject(lg.g, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            const std::string text = ioReadFile(path);
            EXPECT_NE(text.find("DefP V0.04"), std::string::npos);
            EXPECT_NE(text.find("\ntype Plane\nFloors 2 3 1\nX0 "), std::string::npos);
            EXPECT_NE(text.find("\nObjects 1\nG>B\n"), std::string::npos);
        }
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
        void* a = nullptr;
        ASSERT_EQ(nodeFindByPath(back, &a, "A"), 0);
        auto* lat = static_cast<Lattice*>(nodeFindChild(a, kClassLattice));
        ASSERT_NE(lat, nullptr);
        EXPECT_EQ(lat->latticeFlags & kLatticeKindBits, kLatticePlane);
        EXPECT_EQ(lat->floors[0], 2);
        EXPECT_EQ(lat->floors[1], 3);
        EXPECT_EQ(lat->floors[2], 1);
        EXPECT_EQ(lat->subdiv[2], 1);  // two layers of points along U
        EXPECT_EQ(lat->pointCount, uint32_t(7 * 10 * 2));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lat->x0[i], lg.lat->x0[i], 1e-5);
            EXPECT_NEAR(lat->s[i], lg.lat->s[i], 1e-5);
            EXPECT_NEAR(lat->u[i], lg.lat->u[i], 1e-5);
        }
        char name[32];
        ASSERT_GT(nodeGetName(lat, name, sizeof name), 0);
        EXPECT_STREQ(name, "ObjPatch");
        // B is linked again from its path; the parent needs no path.
        void* b = nullptr;
        ASSERT_EQ(nodeFindByPath(back, &b, "B"), 0);
        EXPECT_NE(deformFindLink(b, lat), nullptr);
        EXPECT_EQ(nodeGetClassId(deformFindLink(b, lat)), kClassDeformLinkShared);  // beside A
        EXPECT_NE(deformFindLink(a, lat), nullptr);
        (void)nodeDeleteTree(back);
    }
}

// The text file of a group G holding a lattice chunk with this body.
std::string latticeFile(const char* tag, const char* version, const std::string& body) {
    const std::string group =
        "\nName G\ncenter 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz axis 0 0 1\nTransform\n1 0 0 0\n0 "
        "1 0 0\n0 0 1 0\n0 0 0 1";
    auto chunk = [](const char* t, const char* v, int id, int parent, const std::string& b) {
        char head[80];
        std::snprintf(head, sizeof head, "%s V%s Id %d Parent %d Size %8.8d", t, v, id, parent,
                      int(b.size() + 1));
        return head + b + "\n";
    };
    return "Brenmoor V00.01ALH             \n" + chunk("Grou", "0.01", 16, 0, group) +
           chunk(tag, version, 32, 16, body) + "END  V1.00 Id 0 Parent 0 Size        0";
}

const char kHead[] =
    "\nName L\ncenter 0 0 0\nx axis 1 0 0\ny axis 0 1 0\nz axis 0 0 1\nTransform\n1 0 0 0\n0 1 0 "
    "0\n0 0 1 0\n0 0 0 1";

// The lattice that loading the file left under G, or null.
Lattice* loadLattice(const std::string& file, void** back) {
    const std::string path = tempPath("fixture.qob");
    EXPECT_TRUE(ioWriteFile(path, file));
    *back = nullptr;
    if (objfileLoadObject(back, path.c_str()) < 0 || !*back) return nullptr;
    return static_cast<Lattice*>(nodeFindChild(*back, kClassLattice));
}

TEST_F(LatticeTest, OlderLattChunkMovesItsCornerToTheCentre) {
    void* back = nullptr;
    Lattice* lat =
        loadLattice(latticeFile("Latt", "0.02",
                                std::string(kHead) + "\nFloors 1 1 1\nX0 0 0 0\nS 2 0 0\nT 0 2 0"
                                                     "\nU 0 0 2\nObjects 0"),
                    &back);
    ASSERT_NE(lat, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(lat->x0[i], 1);
    EXPECT_EQ(lat->latticeFlags & kLatticeKindBits, 0);  // no type line before 0.04
    EXPECT_EQ(lat->pointCount, 64u);
    EXPECT_FLOAT_EQ(lat->points[0], 0);  // the grid starts at the old corner
    (void)nodeDeleteTree(back);
}

TEST_F(LatticeTest, DamagedDefPChunksAreRefused) {
    const std::string frame = "\nX0 0 0 0\nS 2 0 0\nT 0 2 0\nU 0 0 2";
    const struct {
        const char* what;
        std::string body;
    } kCases[] = {
        {"zero floors", "\ntype Cube\nFloors 0 1 1" + frame + "\nObjects 0"},
        {"negative floors", "\ntype Cube\nFloors 1 -3 1" + frame + "\nObjects 0"},
        {"overflowing grid", "\ntype Cube\nFloors 32767 32767 2" + frame + "\nObjects 0"},
        {"negative object count", "\ntype Cube\nFloors 1 1 1" + frame + "\nObjects -2"},
        {"more objects than bytes", "\ntype Cube\nFloors 1 1 1" + frame + "\nObjects 30000\nA"},
        {"short floors line", "\ntype Cube\nFloors 1 1" + frame + "\nObjects 0"},
        {"path too long",
         "\ntype Cube\nFloors 1 1 1" + frame + "\nObjects 1\n" + std::string(300, 'x')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        void* back = nullptr;
        Lattice* lat = loadLattice(latticeFile("DefP", "0.04", kHead + c.body), &back);
        EXPECT_EQ(lat, nullptr);
        if (back) (void)nodeDeleteTree(back);
    }
    // The same body with sound values loads.
    void* back = nullptr;
    Lattice* lat =
        loadLattice(latticeFile("DefP", "0.04",
                                kHead + ("\ntype Cube\nFloors 1 1 1" + frame + "\nObjects 1\nG>Q")),
                    &back);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(lat->latticeFlags & kLatticeKindBits, kLatticeCube);
    (void)nodeDeleteTree(back);
}

TEST_F(LatticeTest, BinaryPathsAreTerminatedAndBounded) {
    // A binary DefP whose object path is 256 bytes: kept whole and ended.
    LinkedGroup lg;
    const std::string path = tempPath("long.qob");
    ASSERT_EQ(objfileSaveObject(lg.g, path.c_str(), kChunkFormBinary), 0);
    std::string bytes = ioReadFile(path);
    const size_t at = bytes.find("G>B");
    ASSERT_NE(at, std::string::npos);
    // Grow the path to 256 and then 300 characters, fixing the chunk size.
    for (size_t len : {size_t(256), size_t(300)}) {
        std::string b = bytes;
        const size_t grow = len - 3;
        b.replace(at, 3, std::string(len, 'Q'));
        b[at - 2] = char(len & 0xFF);
        b[at - 1] = char(len >> 8);
        const size_t defp = b.rfind("DefP", at);
        ASSERT_NE(defp, std::string::npos);
        uint32_t size = 0;
        std::memcpy(&size, b.data() + defp + 16, 4);
        size += uint32_t(grow);
        std::memcpy(b.data() + defp + 16, &size, 4);
        const std::string p2 = tempPath("long2.qob");
        ASSERT_TRUE(ioWriteFile(p2, b));
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, p2.c_str()), 0);
        void* a = nullptr;
        ASSERT_EQ(nodeFindByPath(back, &a, "A"), 0);
        auto* lat = static_cast<Lattice*>(nodeFindChild(a, kClassLattice));
        if (len == 256) {
            ASSERT_NE(lat, nullptr);  // the path names nothing: noted as missing
            EXPECT_NE(svGet(148) & kMissingDeformed, 0);
        } else {
            EXPECT_EQ(lat, nullptr);  // refused, nothing past the buffer
        }
        (void)nodeDeleteTree(back);
    }
}

uint32_t objectLinkCount(Lattice* lat) {
    uint32_t n = 0;
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        ++n;
    return n;
}

void moveCorner(Lattice* lat, float by) {
    lat->points[0] += by;
    lat->points[1] += by;
    (void)deformRefreshLattice(lat);
}

std::vector<float> verticesOf(const Polyhedron* p) {
    return std::vector<float>(p->vertices, p->vertices + 3 * p->vertexCount);
}

// Two lattices on one cube share its store and flags; deleting the first
// keeps them and the second's deformation, deleting the last takes them
// away and puts the cube back at rest.
TEST_F(LatticeTest, TwoLatticesKeepOneStoreUntilTheLastGoes) {
    Polyhedron* c = primCreateCube(1, 2, 2, 2);
    const std::vector<float> rest = verticesOf(c);
    Lattice* one = nullptr;
    Lattice* two = nullptr;
    ASSERT_EQ(deformAddLattice(c, &one, 1, 1, 1), 0);
    ASSERT_EQ(deformAddLattice(c, &two, 1, 1, 1), 0);
    auto count = [&](uint16_t cls) {
        uint32_t n = 0;
        for (void* x = nodeFindChild(c, cls); x; x = nodeNextOfClass(x, cls)) ++n;
        return n;
    };
    EXPECT_EQ(count(kClassVertexStore), 1u);
    EXPECT_EQ(count(kClassDeformFlags), 1u);
    EXPECT_EQ(count(kClassDeformLinkOwn), 2u);
    moveCorner(one, 0.25f);
    moveCorner(two, 0.5f);
    EXPECT_NE(verticesOf(c), rest);
    (void)nodeDeleteTree(one);
    EXPECT_EQ(count(kClassVertexStore), 1u);
    EXPECT_EQ(count(kClassDeformFlags), 1u);
    ASSERT_NE(deformFindLink(c, two), nullptr);
    EXPECT_NE(verticesOf(c), rest);  // the second lattice still deforms
    const std::vector<float> left = verticesOf(c);
    (void)nodeDeleteTree(two);
    EXPECT_EQ(count(kClassVertexStore), 0u);
    EXPECT_EQ(count(kClassDeformFlags), 0u);
    EXPECT_EQ(verticesOf(c), left);  // the last lattice leaves its shape in the mesh
    EXPECT_EQ(deformHasVertexStoreTree(c), 0);
    (void)nodeDeleteTree(c);
}

// A lattice on the group gives both cubes a class-27 link; cutting A out
// of the group frees A's link with its store and flags and leaves B alone.
TEST_F(LatticeTest, GroupLatticeLinksInheritAndCutOutsideFreesThem) {
    LinkedGroup lg;
    Lattice* up = nullptr;
    ASSERT_EQ(deformAddLattice(lg.g, &up, 1, 1, 1), 0);
    for (Polyhedron* p : {lg.a, lg.b}) {
        ASSERT_NE(deformFindLink(p, up), nullptr);
        EXPECT_EQ(nodeGetClassId(deformFindLink(p, up)), kClassDeformLinkParent);
    }
    EXPECT_EQ(nodeGetClassId(deformFindLink(lg.a, lg.lat)), kClassDeformLinkOwn);
    EXPECT_EQ(nodeGetClassId(deformFindLink(lg.b, lg.lat)), kClassDeformLinkShared);
    EXPECT_EQ(deformHasOutsideLinksTree(lg.a, lg.a), 1);  // the group's lattice
    EXPECT_EQ(deformHasOutsideLinksTree(lg.a, lg.g), 0);
    EXPECT_EQ(deformHasOutsideLinksTree(lg.b, lg.g), 1);  // class 28

    // A keeps its own lattice; B keeps the link whose object link names B
    // itself, and loses the group's.
    deformCutLinksOutside(lg.a);
    EXPECT_EQ(deformFindLink(lg.a, up), nullptr);
    EXPECT_NE(deformFindLink(lg.a, lg.lat), nullptr);
    deformCutLinksOutside(lg.b);
    EXPECT_EQ(deformFindLink(lg.b, up), nullptr);
    EXPECT_NE(deformFindLink(lg.b, lg.lat), nullptr);
    EXPECT_NE(deformFindVertexStore(lg.b), nullptr);
    // Only the group's lattice on a fresh cube: nothing is left after the cut.
    Polyhedron* c = primCreateCube(1, 1, 1, 1);
    ASSERT_EQ(nodeAttachChild(lg.g, c), 0);
    ASSERT_EQ(deformAttach(lg.g, up), 0);
    ASSERT_EQ(nodeGetClassId(deformFindLink(c, up)), kClassDeformLinkParent);
    deformCutLinksOutside(c);
    EXPECT_EQ(deformFindLink(c, up), nullptr);
    EXPECT_EQ(deformFindVertexStore(c), nullptr);
    EXPECT_EQ(nodeFindChild(c, kClassDeformFlags), nullptr);
}

// With no lattice change in between, suspending and resuming leaves every
// deformed mesh bit for bit as it was; suspending alone gives the rest.
TEST_F(LatticeTest, SuspendAndResumeLeaveTheMeshesBitIdentical) {
    LinkedGroup lg;
    const DeformVertexStore* store = deformFindVertexStore(lg.b);
    ASSERT_NE(store, nullptr);
    const std::vector<float> restB(store->vertices, store->vertices + 3 * store->vertexCount);
    moveCorner(lg.lat, 0.3f);
    const std::vector<float> a = verticesOf(lg.a), b = verticesOf(lg.b);
    EXPECT_NE(b, restB);
    deformSuspendTree(lg.g);
    EXPECT_EQ(verticesOf(lg.b), restB);
    deformResumeTree(lg.g);
    EXPECT_EQ(verticesOf(lg.a), a);
    EXPECT_EQ(verticesOf(lg.b), b);
}

// The transform messages sent down a tree: a move of an object deformed
// from outside previews its new deformation at degree one and the drag's
// end makes the full one; an object that moves with its own lattice keeps
// its shape; a resume of the selected only passes links whose lattice's
// owner is selected.
TEST_F(LatticeTest, MovesAndResumesReachTheDeformationThroughTheTree) {
    LinkedGroup lg;
    ASSERT_EQ(nodeGetClassId(deformFindLink(lg.b, lg.lat)), kClassDeformLinkShared);
    ASSERT_EQ(nodeGetClassId(deformFindLink(lg.a, lg.lat)), kClassDeformLinkOwn);
    lg.a->head.flags |= kNodeSelected;
    lg.b->head.flags |= kNodeSelected;
    moveCorner(lg.lat, 0.3f);
    const std::vector<float> a0 = verticesOf(lg.a), b0 = verticesOf(lg.b);
    auto send = [](void* root, uint16_t kind, float dx) {
        TransformRecord r;
        xformInit(&r);
        r.kind = kind;
        r.s.m[3] = dx;
        (void)nodeApplyXformTree(root, &r, kWalkAll);
    };
    // b moves along x inside the lattice.
    send(lg.b, kXformTranslate, 0.1f);
    const std::vector<float> preview = verticesOf(lg.b);
    EXPECT_NE(preview, b0);
    send(lg.b, 0x800, 0);  // the drag's end
    const std::vector<float> full = verticesOf(lg.b);
    EXPECT_NE(full, preview);
    deformSuspendTree(lg.b);
    deformResumeTree(lg.b);
    EXPECT_EQ(verticesOf(lg.b), full);
    // Resuming the selected: a's own lattice deforms it, b's is not its own.
    deformSuspendTree(lg.g);
    const std::vector<float> restB = verticesOf(lg.b);
    deformResumeSelectedTree(lg.g);
    EXPECT_EQ(verticesOf(lg.a), a0);
    EXPECT_EQ(verticesOf(lg.b), restB);
    deformResumeTree(lg.g);
    EXPECT_EQ(verticesOf(lg.b), full);
    // a and its lattice move together: its shape stays.
    send(lg.a, kXformTranslate, 0.5f);
    EXPECT_EQ(verticesOf(lg.a), a0);
    EXPECT_FLOAT_EQ(lg.lat->head.xform.m[3], lg.a->head.xform.m[3]);
}

// During an animation's base restore a resume deforms through a cube's own
// lattice only after that lattice's move arrived in the same restore.
TEST_F(LatticeTest, ARestoreResumesOnlyAfterTheLatticeMoved) {
    Polyhedron* c = primCreateCube(1, 2, 2, 2);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(c, &lat, 1, 1, 1), 0);
    moveCorner(lat, 0.4f);
    const std::vector<float> deformed = verticesOf(c);
    deformSuspendTree(c);
    const std::vector<float> rest = verticesOf(c);
    ASSERT_NE(rest, deformed);
    (void)svSet(kStateAnimOptions, 0x4000);
    TransformRecord r;
    xformInit(&r);
    r.kind = 0x800;
    (void)nodeApplyXformTree(c, &r, kWalkAll);
    EXPECT_EQ(verticesOf(c), rest);
    r.kind = 0x400;  // the lattice moved
    (void)nodeApplyXformTree(c, &r, kWalkAll);
    r.kind = 0x800;
    (void)nodeApplyXformTree(c, &r, kWalkAll);
    EXPECT_EQ(verticesOf(c), deformed);
    (void)svSet(kStateAnimOptions, 0);
    (void)nodeDeleteTree(c);
}

// A resume clears the flags' stale subdivision mark and tells the object
// its geometry changed.
TEST_F(LatticeTest, AResumeRefreshesTheFlagsOwner) {
    Polyhedron* c = primCreateCube(1, 2, 2, 2);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(c, &lat, 1, 1, 1), 0);
    moveCorner(lat, 0.4f);
    auto* f = static_cast<DeformFlags*>(nodeFindChild(c, kClassDeformFlags));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flags & kDeformFlagsSubdivStale);  // the deformation moved vertices
    c->head.flags &= ~kNodeGeometryChanged;
    deformResumeTree(c);
    EXPECT_FALSE(f->flags & kDeformFlagsSubdivStale);
    EXPECT_TRUE(c->head.flags & kNodeGeometryChanged);
    f->flags |= kDeformFlagsDisabled | kDeformFlagsSubdivStale;
    deformResumeTree(c);
    EXPECT_TRUE(f->flags & kDeformFlagsSubdivStale);
    (void)nodeDeleteTree(c);
}

// "DDiv" carries the flags in both forms; the text form writes them as hex.
TEST_F(LatticeTest, DeformFlagsRoundTripInBothForms) {
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form == kChunkFormText ? "text" : "binary");
        LinkedGroup lg;
        auto* f = static_cast<DeformFlags*>(nodeFindChild(lg.b, kClassDeformFlags));
        ASSERT_NE(f, nullptr);
        // (A stale subdivision mark would be used up by the resume that
        // follows writing the mesh, before the flags are written.)
        f->flags = kDeformFlagsQuadSubdiv | 0x3;
        const std::string path = tempPath(form ? "ddiv.qob" : "ddivb.qob");
        ASSERT_EQ(objfileSaveObject(lg.g, path.c_str(), form), 0);
        if (form == kChunkFormText) {
            const std::string text = ioReadFile(path);
            EXPECT_NE(text.find("DDiv V0.01"), std::string::npos);
            EXPECT_NE(text.find("\nFlags 1003\n"), std::string::npos);
        }
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
        void* b = nullptr;
        ASSERT_EQ(nodeFindByPath(back, &b, "B"), 0);
        auto* g = static_cast<DeformFlags*>(nodeFindChild(b, kClassDeformFlags));
        ASSERT_NE(g, nullptr);
        // The relink deforms B again, which marks its subdivision stale.
        EXPECT_EQ(g->flags & ~kDeformFlagsSubdivStale, kDeformFlagsQuadSubdiv | 0x3);
        EXPECT_EQ(nodeNextOfClass(g, kClassDeformFlags), nullptr);  // the relink made none
        (void)nodeDeleteTree(back);
    }
}

// After a load, an object path that names nothing sets bit 16 of state 148
// and its object link goes; the lattice keeps its parent's link.
TEST_F(LatticeTest, UnresolvedObjectPathIsReportedAndDropped) {
    const std::string frame = "\nX0 0 0 0\nS 2 0 0\nT 0 2 0\nU 0 0 2";
    void* back = nullptr;
    Lattice* lat = loadLattice(
        latticeFile("DefP", "0.04",
                    kHead + ("\ntype Cube\nFloors 1 1 1" + frame + "\nObjects 1\nG>Nowhere")),
        &back);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(svGet(kStateMissing) & kMissingDeformed, kMissingDeformed);
    EXPECT_EQ(objectLinkCount(lat), 1u);
    EXPECT_EQ(static_cast<LatticeObjectLink*>(nodeFindChild(lat, kClassLatticeObjectLink))->object,
              back);
    (void)nodeDeleteTree(back);
}

// Attaching needs both ends and uses one object link per object.
TEST_F(LatticeTest, AttachRefusesNullAndReusesTheObjectLink) {
    LinkedGroup lg;
    EXPECT_EQ(deformAttach(nullptr, lg.lat), -1);
    EXPECT_EQ(deformAttach(lg.b, nullptr), -1);
    const uint32_t n = objectLinkCount(lg.lat);
    EXPECT_EQ(deformAttach(lg.b, lg.lat), 0);
    EXPECT_EQ(objectLinkCount(lg.lat), n);
    // Deleting B takes its object link off the lattice.
    (void)nodeDeleteTree(lg.b);
    EXPECT_EQ(objectLinkCount(lg.lat), n - 1);
    lg.b = nullptr;
}
}  // namespace

namespace {
// A deformation record (the Deform Object tool's) on the lattice, with the
// selected control point and plane mode given.
DeformRecord* addRecord(Lattice* lat, int16_t i, int16_t j, int16_t k, uint8_t plane) {
    DeformRecord* rec = nullptr;
    EXPECT_EQ(deformRecCreate(lat, &rec), 0);
    rec->gridIndex[0] = i;
    rec->gridIndex[1] = j;
    rec->gridIndex[2] = k;
    rec->planeMode = plane;
    return rec;
}

TEST_F(LatticeTest, RecordScopeMarksTheFloorsOfItsPoint) {
    const struct {
        uint8_t plane;
        int16_t idx[3];
        float lo[3], hi[3];  // the scope in local coordinates
    } kCases[] = {
        {0, {1, 1, 1}, {-1, -1, -1}, {0.505f, 0.505f, 0.505f}},     // floor 0 on every axis
        {0, {3, 4, 6}, {-1, 0.495f, 0.495f}, {1.005f, 1.005f, 2}},  // a corner: both floors of S
        {4, {2, 2, 1}, {-1, -1, -1}, {2, 2, 0.505f}},               // a slab across U
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.plane));
        Cloud cloud(3000, 5);
        Lattice* lat = fit(cloud, 2, 2, 2);
        ASSERT_NE(lat, nullptr);
        addRecord(lat, c.idx[0], c.idx[1], c.idx[2], c.plane);
        deformMarkRecordScopeTree(cloud.p, lat);
        const DeformLink* l = deformFindLink(cloud.p, lat);
        ASSERT_NE(l->marks, nullptr);
        uint32_t marked = 0;
        for (uint32_t v = 0; v < 3000; ++v) {
            const float* x = l->local + 3 * v;
            bool in = true;
            for (int a = 0; a < 3; ++a) in = in && x[a] >= c.lo[a] && x[a] <= c.hi[a];
            EXPECT_EQ(l->marks[v] == 0, in) << v;
            marked += in;
        }
        EXPECT_GT(marked, 0u);
        // With marks, a pass moves marked vertices only, even for a point
        // whose floors reach further.
        for (uint32_t i = 0; i < lat->pointCount; ++i) lat->points[3 * i] += 0.5f;
        deformMarkLinksPendingTree(cloud.p, lat);
        deformApplyTree(cloud.p, lat);
        for (uint32_t v = 0; v < 3000; ++v) {
            const bool moved = std::abs(cloud.p->vertices[3 * v] - cloud.rest[3 * v]) > 0.25f;
            EXPECT_EQ(moved, l->marks[v] == 0) << v;
        }
    }
}
}  // namespace

namespace {
// The Deform track keys the selected control points' offsets and plays
// them back on the grid; a segment whose id lies outside the grid (as a
// file may hold) is skipped by every pass that uses the id as a point.
TEST_F(LatticeTest, DeformTrackKeysOffsetsAndSkipsIdsOutsideTheGrid) {
    Polyhedron* c = primCreateCube(1, 2, 2, 2);
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(c, &lat, 1, 1, 1), 0);
    AnimTrack* t = nullptr;
    ASSERT_EQ(animAddTrack(lat, 5, &t), 0);
    ASSERT_NE(t, nullptr);
    // No deformation record: nothing recorded.
    EXPECT_EQ(animTrackSetKey(t, lat, 10), 0);
    EXPECT_EQ(t->segments.head->succ, nullptr);

    DeformRecord* rec = addRecord(lat, 0, 0, 0, 0);
    uint32_t picked[1] = {5};
    rec->sel = picked;
    rec->selCount = 1;
    float rest[3];
    deformLatticePoint(lat, 5, rest);
    lat->points[15] += 0.5f;
    EXPECT_EQ(animTrackSetKey(t, lat, 10), 1);  // one new key
    EXPECT_EQ(animTrackSetKey(t, lat, 10), 0);  // overwritten
    EXPECT_FLOAT_EQ(animTrackGetSegment(t, lat, 5)->localTime, 10);
    rec->sel = nullptr;
    rec->selCount = 0;
    AnimSegment* s = animTrackGetSegment(t, lat, 5);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(animSegFrameAtTime(s, 0), nullptr);  // the rest key in front
    ASSERT_NE(animSegFrameAtTime(s, 10), nullptr);
    EXPECT_FLOAT_EQ(reinterpret_cast<float*>(animSegFrameAtTime(s, 10) + 1)[0], 0.5f);

    // A segment far outside the grid, with a key that would move its point.
    AnimSegment* bad = animTrackGetSegment(t, lat, 1u << 30);
    ASSERT_NE(bad, nullptr);
    AnimFrame* k = animSegAddFrame(bad, 10, 5);
    ASSERT_NE(k, nullptr);
    reinterpret_cast<float*>(k + 1)[0] = 1;
    EXPECT_EQ(animTrackRestoreBase(t, lat), 0);
    EXPECT_FLOAT_EQ(lat->points[15], rest[0]);
    EXPECT_EQ(animTrackApply(t, lat, 10), 0);
    EXPECT_NEAR(lat->points[15], rest[0] + 0.5f, 1e-6);
    // A key hit on the current object's lattice lights "Deformation key
    // frame" (state 64 bit 0x10); between keys, or another object, not.
    const struct {
        bool current;
        float time;
        bool lit;
    } kLit[] = {{true, 10, true}, {true, 5, false}, {false, 10, false}};
    for (const auto& w : kLit) {
        SCOPED_TRACE(w.time);
        (void)selSetCurrobj(w.current ? c : nullptr, 3, 0);
        (void)svSet(kStateKeyBits, 0);
        EXPECT_EQ(animTrackRestoreBase(t, lat), 0);
        EXPECT_EQ(animTrackApply(t, lat, w.time), 0);
        EXPECT_EQ((svGet(kStateKeyBits) & 0x10) != 0, w.lit);
    }
    (void)selSetCurrobj(nullptr, 3, 0);
    EXPECT_EQ(animTrackRestoreBase(t, lat), 0);
    EXPECT_EQ(animTrackApply(t, lat, 10), 0);
    // A saved key for a point outside the grid is dropped, not restored.
    void* sv = nullptr;
    ASSERT_EQ(animSegCreate(&sv), 0);
    auto* saved = static_cast<AnimSegment*>(sv);
    saved->id = 1u << 29;
    AnimFrame* key = nullptr;
    ASSERT_EQ(animFrameCreate(5, &key), 0);
    key->time = 20;
    EXPECT_EQ(animTrackRestoreFrame(t, lat, 20, saved, key), 0);
    for (AnimSegment* x = reinterpret_cast<AnimSegment*>(t->segments.head); x->link.succ;
         x = reinterpret_cast<AnimSegment*>(x->link.succ))
        EXPECT_NE(x->id, 1u << 29);
    animSegFree(saved);
    (void)nodeDeleteTree(c);
}
}  // namespace

namespace {
// A cube deformed by its lattice, with a control point keyed to move at
// frame 50 and the cube keyed to move too, evaluates the same at every
// frame from 0 to 50 after a save and load, in both forms.
TEST_F(LatticeTest, AKeyedDeformedObjectPlaysTheSameAfterSaveAndLoad) {
    (void)svSet(kStatePlayMode, 2);  // animate the whole scene
    for (uint16_t form : {kChunkFormText, kChunkFormBinary}) {
        SCOPED_TRACE(form == kChunkFormText ? "text" : "binary");
        Polyhedron* c = primCreateCube(2, 2, 2, 2);
        ASSERT_NE(c, nullptr);
        (void)nodeSetName(c, "C", 0);
        Lattice* lat = nullptr;
        ASSERT_EQ(deformAddLattice(c, &lat, 2, 2, 2), 0);
        ASSERT_EQ(deformComputeLocalCoordsTree(c, lat), 0);
        ASSERT_EQ(animCreateScriptTree(c), 0);
        ASSERT_NE(deformRecSelectPoint(lat, 6, 6, 6), nullptr);
        AnimTrack* dt = nullptr;
        ASSERT_EQ(animAddTrack(lat, kFtDeform, &dt), 0);
        const uint32_t corner = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord))->sel[0];
        lat->points[3 * corner] += 0.7f;
        lat->points[3 * corner + 2] -= 0.4f;
        ASSERT_GT(animTrackSetKey(dt, lat, 50), 0);
        (void)nodeDeleteTree(nodeFindChild(lat, kClassDeformRecord));
        AnimSegment* mv = animTrackCurrentSegment(animFindTrack(c, kFtMove), c);
        ASSERT_NE(mv, nullptr);
        frameFloats(animSegMoveKeyAt(mv, 0))[0] = 0;
        frameFloats(animSegMoveKeyAt(mv, 50))[0] = 3;

        auto play = [](void* root) {
            std::vector<std::vector<float>> frames;
            auto* p = static_cast<Polyhedron*>(root);
            for (int t = 0; t <= 50; t += 5) {
                (void)animRestoreBaseTree(root);
                (void)animEvaluate(root, float(t));
                std::vector<float> v(p->vertices, p->vertices + 3 * p->vertexCount);
                v.insert(v.end(), p->head.axes, p->head.axes + 3);
                frames.push_back(v);
            }
            (void)animRestoreBaseTree(root);
            (void)animEvaluate(root, 0);
            return frames;
        };
        const auto before = play(c);
        // The keys move it, the lattice's among them.
        ASSERT_NE(std::vector<float>(before.front().begin(), before.front().end() - 3),
                  std::vector<float>(before.back().begin(), before.back().end() - 3));
        ASSERT_NE(before.front()[before.front().size() - 3], before.back()[before.back().size() - 3]);
        const std::string path = tempPath(form == kChunkFormText ? "keyed.qob" : "keyedb.qob");
        ASSERT_EQ(objfileSaveObject(c, path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadObject(&back, path.c_str()), 0);
        void* loaded = back;
        if (!polyhIsMesh(loaded)) {
            ASSERT_EQ(nodeFindByPath(back, &loaded, "C"), 0);
        }
        ASSERT_TRUE(polyhIsMesh(loaded));
        ASSERT_NE(deformFindLink(loaded, static_cast<Lattice*>(nodeFindChild(loaded, kClassLattice))), nullptr);
        const auto after = play(loaded);
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < before.size(); ++f) {
            ASSERT_EQ(after[f].size(), before[f].size()) << f;
            for (size_t i = 0; i < before[f].size(); ++i)
                ASSERT_NEAR(after[f][i], before[f][i], 1e-4f) << "frame " << 5 * f << " value " << i;
        }
        (void)nodeDeleteTree(back);
        (void)nodeDeleteTree(c);
    }
}
}  // namespace
