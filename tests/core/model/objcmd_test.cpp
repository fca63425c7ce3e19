// Object commands over primitive meshes: the orientation repair judged by
// CGAL, face flips, the mirror with its undo, and the tree listing.
#include "core/model/objcmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/node.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/meshcgal.h"
#include "tests/core/model/meshfixture.h"

namespace {

// Every edge that two faces share is run once each way.
bool edgesRunBothWays(const Polyhedron* p) {
    // The key is a directed edge, from a corner's vertex to the next one's, with the last corner
    // wrapping round to the first. A face 0-1-2 adds (0,1), (1,2) and (2,0). Hole corners are not
    // counted.
    std::map<std::pair<uint32_t, uint32_t>, int> runs;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t c = 0; c < f->count; ++c)
            ++runs[{f->corners[c].vertex, f->corners[(c + 1) % f->count].vertex}];
    }
    for (const auto& [edge, n] : runs) {
        // A directed edge seen twice means that two neighbours are wound the same way. A missing
        // reverse means an open border, so this returns true for a closed, consistently wound mesh
        // and false for an open one.
        if (n != 1) return false;
        if (!runs.count({edge.second, edge.first})) return false;
    }
    return true;
}

// Copies the outer loops in face order, without holes. The starting corner is kept, so comparing
// two results also fails when a loop has merely been rotated.
std::vector<std::vector<uint32_t>> faceLoops(const Polyhedron* p) {
    std::vector<std::vector<uint32_t>> out;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        std::vector<uint32_t> loop;
        for (int16_t c = 0; c < p->faces[i]->count; ++c) loop.push_back(p->faces[i]->corners[c].vertex);
        out.push_back(loop);
    }
    return out;
}

// Flips about half the faces, picked by the low bit of a generator with a fixed seed. std::mt19937
// gives the same sequence on each platform, so a failing case can be repeated.
void scramble(Polyhedron* p, unsigned seed) {
    std::mt19937 rng(seed);
    for (int32_t i = 0; i < p->faceCount; ++i)
        if (rng() & 1) polyhFlipFace(p->faces[i]);
}

TEST(ObjcmdOrient, PrimitivesAreOutwardToCgalAsBuilt) {
    // The primitives' own winding is the one the repair keeps: CGAL reads
    // them (loops reversed) as outward oriented.
    PolyPtr cube(primCreateCube(2, 2, 2, 2)), torus(primCreateTorus(12, 8, 0.4f));
    for (Polyhedron* p : {cube.get(), torus.get()}) {
        MeshVerdict v = cgalJudgeFaces(p);
        ASSERT_TRUE(v.built && v.valid && v.closed);
        EXPECT_TRUE(v.outward);
    }
}

TEST(ObjcmdOrient, RandomlyFlippedShellsComeOutOutward) {
    struct Case {
        const char* name;
        bool cube, torus;
        unsigned seed;
    };
    for (const Case& c : {Case{"cube", true, false, 1}, Case{"torus", false, true, 2},
                          Case{"cube and torus", true, true, 3},
                          Case{"cube and torus again", true, true, 4}}) {
        SCOPED_TRACE(c.name);
        // With both flags set the cube is built here and the torus is appended below as a second
        // shell, moved by 5 so that the two stay apart.
        PolyPtr p(c.cube ? primCreateCube(3, 2, 2, 2) : primCreateTorus(16, 10, 0.35f));
        if (c.cube && c.torus) {
            PolyPtr torus(primCreateTorus(16, 10, 0.35f));
            appendShell(p.get(), torus.get(), 5.0f);
        }
        scramble(p.get(), c.seed);
        // Guards against a seed that mixes nothing. If each shell had been flipped whole or left
        // alone, its neighbours would still agree and the repair would have little to do.
        ASSERT_FALSE(edgesRunBothWays(p.get()));
        ASSERT_EQ(polyhOrientFaces(p.get(), 1), 0);
        EXPECT_TRUE(edgesRunBothWays(p.get()));
        MeshVerdict v = cgalJudgeFaces(p.get());
        ASSERT_TRUE(v.built && v.valid && v.closed);
        EXPECT_TRUE(v.outward);
        // The component count confirms that the appended torus stayed a shell of its own, so the
        // repair had to settle the direction of two shells separately.
        std::vector<int> comp;
        EXPECT_EQ(cgalFaceComponents(p.get(), &comp), c.cube && c.torus ? 2 : 1);
    }
}

TEST(ObjcmdOrient, OneShellTurnedInsideOutIsTurnedBack) {
    PolyPtr p(primCreateCube(1, 2, 2, 2));
    PolyPtr torus(primCreateTorus(16, 10, 0.35f));
    appendShell(p.get(), torus.get(), 5.0f);
    const auto want = faceLoops(p.get());
    // A cube with one segment has six faces, numbered 0 to 5, so from 6 on the faces are the
    // torus.
    for (int32_t i = 6; i < p->faceCount; ++i) polyhFlipFace(p->faces[i]);
    // Turning a whole shell keeps its neighbours in agreement. This check therefore still passes,
    // and the error shows only in the outward test.
    ASSERT_TRUE(edgesRunBothWays(p.get()));
    ASSERT_EQ(polyhOrientFacesTree(p.get(), 1), 0);
    EXPECT_TRUE(cgalJudgeFaces(p.get()).outward);
    // The cube's faces were right and are left as they were.
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(faceLoops(p.get())[i], want[i]) << i;
}

TEST(ObjcmdOrient, WithoutFlagOneOnlyNeighboursAgree) {
    PolyPtr p(primCreateCube(2, 2, 2, 2));
    for (int32_t i = 0; i < p->faceCount; ++i) polyhFlipFace(p->faces[i]);
    // Face 3 is flipped a second time and so faces out again among inward faces. With flag 0 the
    // test asks just for agreement and does not say which way the shell ends up facing.
    polyhFlipFace(p->faces[3]);
    ASSERT_EQ(polyhOrientFaces(p.get(), 0), 0);
    EXPECT_TRUE(edgesRunBothWays(p.get()));
}

TEST(ObjcmdFlip, LoopsHolesAndNormalCornersReverse) {
    PolyFace* f = faceNewEmpty(5);
    ASSERT_NE(f, nullptr);
    for (int16_t i = 0; i < 5; ++i) f->corners[i].vertex = static_cast<uint32_t>(i);
    // These are indices into the corner array, not vertex numbers. With n = 5 an index i becomes 4
    // - i, and the order of the three is reversed too: (0, 1, 3) gives (4-3, 4-1, 4-0) = (1, 3,
    // 4).
    f->normalCorners[0] = 0, f->normalCorners[1] = 1, f->normalCorners[2] = 3;
    PolyHole* h = holeNewEmpty(3);
    for (int16_t i = 0; i < 3; ++i) h->corners[i].vertex = static_cast<uint32_t>(10 + i);
    ASSERT_EQ(faceAddHole(f, h), 0);
    polyhFlipFace(f);
    std::vector<uint32_t> outer, hole;
    for (int16_t i = 0; i < 5; ++i) outer.push_back(f->corners[i].vertex);
    for (int16_t i = 0; i < 3; ++i) hole.push_back(f->holes[0]->corners[i].vertex);
    EXPECT_EQ(outer, (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(hole, (std::vector<uint32_t>{12, 11, 10}));
    // (a, b, c) -> (n-1-c, n-1-b, n-1-a): the same three vertices 3, 1, 0.
    EXPECT_EQ(f->normalCorners[0], 1);
    EXPECT_EQ(f->normalCorners[1], 3);
    EXPECT_EQ(f->normalCorners[2], 4);
    faceFree(&f);
}

struct ObjcmdScene : ::testing::Test {
    void SetUp() override { ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0); }
    // The selection and the undo list are emptied before the scene goes, so that neither is left
    // referring to nodes that have been deleted.
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        (void)nodeDeleteAndClear(sceneLiveHolder());
    }
    // The cube is handed to the live scene, which TearDown deletes with its children. Tests use
    // the pointer but do not free it.
    static Polyhedron* addCube() {
        Polyhedron* p = primCreateCube(1, 2, 2, 2);
        EXPECT_EQ(nodeAttachChild(sceneGetCurrent(), p), 0);
        return p;
    }
    // Returns a copy, so a value taken before a command still holds the old coordinates after the
    // vertices are changed in place.
    static std::vector<float> verts(const Polyhedron* p) {
        return std::vector<float>(p->vertices, p->vertices + 3 * p->vertexCount);
    }
};

TEST_F(ObjcmdScene, MirrorTwiceAndMirrorUndoGiveTheMeshBack) {
    Polyhedron* p = addCube();
    // Off-centre axes, so the mirror really moves vertices.
    p->head.axes[1] = 3.0f;
    // Shifts x by a different amount for each vertex, which makes the mesh lopsided. A mirror that
    // touched the wrong coordinate or mixed up vertices would then show.
    for (uint32_t i = 0; i < p->vertexCount; ++i) p->vertices[3 * i] += 0.25f * i;
    const auto v0 = verts(p);
    const auto f0 = faceLoops(p);
    selSetCurrobj(p, 3, 0);
    objcmdMirror();
    const auto v1 = verts(p);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        EXPECT_FLOAT_EQ(v1[3 * i], v0[3 * i]);
        // The mirror plane passes through the axes at y = 3, so y becomes 2 * 3 - y. A vertex at 1
        // goes to 5, while x and z stay.
        EXPECT_NEAR(v1[3 * i + 1], 6.0f - v0[3 * i + 1], 1e-5f);
        EXPECT_FLOAT_EQ(v1[3 * i + 2], v0[3 * i + 2]);
    }
    // Mirrored faces are turned back so that the solid still faces out.
    EXPECT_TRUE(cgalJudgeFaces(p).outward);
    EXPECT_FALSE(p->head.flags & kNodeNormalsValid);
    // The undo record is pushed by hand after the mirror, and one step back must restore the mesh.
    // Vertices are compared with a tolerance for rounding, the face loops exactly, including their
    // first corner.
    ASSERT_EQ(objcmdPushMirrorUndo(p), 0);
    ASSERT_EQ(undoStep(1), 1);
    for (uint32_t i = 0; i < 3 * p->vertexCount; ++i) EXPECT_NEAR(verts(p)[i], v0[i], 1e-5f) << i;
    EXPECT_EQ(faceLoops(p), f0);
    EXPECT_EQ(redoStep(0), 0);  // a mirror has no redo
}

// An animated member keeps the mirrored place when the animation goes back
// to its base pose.
TEST_F(ObjcmdScene, MirrorCarriesTheAnimationsBasePose) {
    void* g = nullptr;
    ASSERT_EQ(groupCreate(&g), 0);
    ASSERT_EQ(nodeAttachChild(sceneGetCurrent(), g), 0);
    Polyhedron* b = primCreateCube(1, 1, 1, 1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(nodeAttachChild(g, b), 0);
    // The axes and the vertices are both moved to y = 2, so the member sits off the group's mirror
    // plane and must land at -2.
    b->head.axes[1] = 2.0f;
    for (uint32_t i = 0; i < b->vertexCount; ++i) b->vertices[3 * i + 1] += 2.0f;
    // Gives the tree its base poses while the member is still at y = 2. It has to come before the
    // mirror, or there would be no stored pose for the mirror to carry along.
    ASSERT_EQ(animCreateScriptTree(g), 0);
    ASSERT_NE(animGetPositionBase(b), nullptr);
    ASSERT_NE(animGetOrientationBase(b), nullptr);
    selSetCurrobj(g, 3, 0);
    objcmdMirror();
    EXPECT_NEAR(b->head.axes[1], -2.0f, 1e-5f);
    EXPECT_NEAR(animGetPositionBase(b)[1], -2.0f, 1e-5f);
    (void)animRestoreBaseTree(g);
    EXPECT_NEAR(b->head.axes[1], -2.0f, 1e-5f) << "the base pose is mirrored too";
    // X = Y x Z after the mirror of Y: both turn round.
    const float* axes = b->head.axes + 3;
    // Indices 0, 4 and 8 are the diagonal of the three axis vectors. Y turns to (0, -1, 0), and
    // its cross product with Z (0, 0, 1) is (-1, 0, 0), so X turns as well and the frame stays
    // right-handed.
    EXPECT_NEAR(axes[0], -1.0f, 1e-5f);
    EXPECT_NEAR(axes[4], -1.0f, 1e-5f);
    EXPECT_NEAR(axes[8], 1.0f, 1e-5f);
}

TEST_F(ObjcmdScene, MirrorWithoutCurrentObjectDoesNothing) {
    Polyhedron* p = addCube();
    const auto v0 = verts(p);
    selSetCurrobj(nullptr, 3, 0);
    objcmdMirror();
    EXPECT_EQ(verts(p), v0);
}

// The three blocks share one cube and run in order. The first checks that its transform is
// unchanged, so the second moves the axes of a cube that is still turned.
TEST_F(ObjcmdScene, AxesRow) {
    Polyhedron* p = addCube();
    selSetCurrobj(p, 3, 0);
    {
        SCOPED_TRACE("Normalize Scale with only a turn and a move does nothing");
        Mx34 turn;
        const float axis[3] = {0, 0, 1}, centre[3] = {1, 2, 3};
        // A rotation of 0.7 about a z axis through (1, 2, 3) has no scale in it, so there is
        // nothing to normalise. The vertices and the matrix must stay exactly equal, without a
        // tolerance.
        mxMakeRotMx3f(centre, axis, 0.7f, &turn, nullptr);
        p->head.xform = turn;
        const auto v0 = verts(p);
        objcmdAxesCommand(8);
        EXPECT_EQ(verts(p), v0);
        EXPECT_EQ(memcmp(&p->head.xform, &turn, sizeof turn), 0);
    }
    {
        SCOPED_TRACE("Normalize Location brings the axes to the origin");
        p->head.axes[0] = 2, p->head.axes[1] = -1, p->head.axes[2] = 0.5f;
        objcmdAxesCommand(4);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p->head.axes[k], 0, 1e-6f) << k;
    }
    {
        SCOPED_TRACE("Toggle Grid mode twice");
        const uint16_t s0 = svGet(0), s316 = svGet(kStateNormalize);
        objcmdAxesCommand(0x40);
        EXPECT_NE(svGet(0), s0);
        // The grid mode is held in two places: bit 4 of state 0 and bit 0x40 of the normalise
        // state. They must agree after a toggle, and a second toggle restores both values whole.
        EXPECT_EQ((svGet(kStateNormalize) & 0x40) != 0, (svGet(0) & 4) != 0);
        objcmdAxesCommand(0x40);
        EXPECT_EQ(svGet(0), s0);
        EXPECT_EQ(svGet(kStateNormalize), s316);
    }
}

TEST_F(ObjcmdScene, TreeListingMarksLevelsAndSiblings) {
    Polyhedron* a = primCreateCube(1, 2, 2, 2);
    Polyhedron* b = primCreateCube(1, 2, 2, 2);
    ASSERT_EQ(nodeAttachChild(sceneGetCurrent(), a), 0);
    ASSERT_EQ(nodeAttachChild(a, b), 0);
    std::vector<std::string> lines;
    // The lambda captures nothing because the sink is a plain function pointer. The vector reaches
    // it through the argument, and each line is copied into a string.
    objcmdSetTraceSink([](const char* line, void* arg) { static_cast<std::vector<std::string>*>(arg)->push_back(line); },
                       &lines);
    objcmdPrintTree(a, 0, nullptr);
    // The sink is removed before the vector goes out of scope, otherwise later output would write
    // through a dangling pointer.
    objcmdSetTraceSink(nullptr, nullptr);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    // A level with siblings still to come keeps its bar; the last child's
    // subtree has blanks there.
    EXPECT_EQ(all,
              "Polyhedron NoName,1 flags 00800000\n"
              "+-------Polyhedron NoName,1 flags 00800000\n"
              "|       +-------Material NoName flags 00000002\n"
              "|               +-------Script NoName flags 00000002\n"
              "+-------Material NoName flags 00000002\n"
              "        +-------Script NoName flags 00000002\n");
}

}  // namespace
