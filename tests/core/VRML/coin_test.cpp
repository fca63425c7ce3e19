// Worlds made at test time from Debian's Open Inventor models by our
// iv2vrml tool on Coin3D: our parser reads each into node records, and
// Coin3D reading the same file agrees on the node counts and coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include "core/base/matrix.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/VRML/coinref.h"
#include "tests/core/VRML/vrmldrive.h"
#include "tests/common/testtemp.h"

// Under LeakSanitizer: Coin3D keeps its type system, and the window
// layer its standard cursors, until exit; neither is ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libCoin\nleak:userInit\n";
}

namespace {
using coinref::coinGeometry;
using coinref::Geometry;
using coinref::ourGeometry;

const char* kModels = "/usr/share/inventor/data/models";

struct CoinCount {
    std::map<std::string, int> occurrences;
    long points = 0;
    double sum[3] = {0, 0, 0};
};

void walk(SoNode* n, std::set<SoNode*>* seen, CoinCount* c) {
    c->occurrences[n->getTypeId().getName().getString()]++;
    if (!seen->insert(n).second) return;  // a USE: counted, not entered again
    if (n->isOfType(SoCoordinate3::getClassTypeId())) {
        const SoMFVec3f& p = static_cast<SoCoordinate3*>(n)->point;
        for (int i = 0; i < p.getNum(); ++i, ++c->points)
            for (int k = 0; k < 3; ++k) c->sum[k] += p[i][k];
    }
    if (n->isOfType(SoGroup::getClassTypeId())) {
        SoGroup* g = static_cast<SoGroup*>(n);
        for (int i = 0; i < g->getNumChildren(); ++i) walk(g->getChild(i), seen, c);
    }
}

// The file's top-level nodes one at a time, as they stand in the file:
// readAll wraps them in a Separator of its own in some Coin versions and
// not in others.
bool coinRead(const std::string& path, CoinCount* c) {
    SoInput in;
    if (!in.openFile(path.c_str(), TRUE)) return false;
    std::set<SoNode*> seen;
    std::vector<SoNode*> held;
    bool ok = true;
    for (;;) {
        SoNode* n = nullptr;
        if (!SoDB::read(&in, n)) {
            ok = false;
            break;
        }
        if (!n) break;  // end of input
        n->ref();
        held.push_back(n);
        walk(n, &seen, c);
    }
    for (SoNode* n : held) n->unref();
    return ok && !held.empty();
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class CoinWorlds : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SoDB::init(); }
    void SetUp() override {
        char tmpl[] = "/tmp/vlxcoinXXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)system(("rm -rf " + dir).c_str()); }
    // Converts models into a world; false when Coin cannot read a model.
    bool convert(const std::string& models, const std::string& out, int repeat = 1) {
        std::string cmd = std::string(IV2VRML_PATH) + " -r " + std::to_string(repeat) + " " + out +
                          " " + models + " 2>/dev/null";
        return system(cmd.c_str()) == 0;
    }
    void compare(const std::string& world) {
        SCOPED_TRACE(world);
        VrmlRun ours;
        vrmlParseText(readFile(world), &ours);
        ASSERT_EQ(ours.rc, 0);
        CoinCount coin;
        ASSERT_TRUE(coinRead(world, &coin));
        EXPECT_EQ(ours.occurrences, coin.occurrences);
        EXPECT_EQ(ours.points, coin.points);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ours.sum[k], coin.sum[k], 1e-6 * (1 + std::fabs(coin.sum[k])));
        EXPECT_GT(ours.points, 0);
        compareGeometry(world, true);
    }
    // Our built objects against Coin's triangles and box; exact counts
    // only where the tessellation is the file's (face sets, cubes).
    void compareGeometry(const std::string& world, bool exactCounts) {
        SCOPED_TRACE(world);
        VrmlRun built;
        vrmlBuildText(readFile(world), &built);
        ASSERT_EQ(built.rc, 0);
        Mx34 back;
        (void)mxInvertMx3f(VRMLAxisConversion(), &back);
        Geometry ours, coin;
        ourGeometry(built.root, &back, &ours);
        ASSERT_TRUE(coinGeometry(world, &coin));
        if (exactCounts) {
            EXPECT_EQ(ours.triangles, coin.triangles);
            EXPECT_EQ(ours.vertices, coin.vertices);
        }
        EXPECT_GT(ours.triangles, 0);
        for (int k = 0; k < 3; ++k) {
            float size = std::max(1.0f, coin.max[k] - coin.min[k]);
            EXPECT_NEAR(ours.min[k], coin.min[k], 1e-4 * size) << k;
            EXPECT_NEAR(ours.max[k], coin.max[k], 1e-4 * size) << k;
        }
    }
    std::string dir;
};

TEST_F(CoinWorlds, EveryModelAgreesWithCoin) {
    int converted = 0, n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kModels)) {
        if (e.path().extension() != ".iv") continue;
        std::string out = dir + "/m" + std::to_string(n++) + ".wrl";
        if (!convert(e.path().string(), out)) continue;  // a model Coin itself cannot read
        compare(out);
        ++converted;
    }
    EXPECT_GE(converted, 40);
}

TEST_F(CoinWorlds, LargeWorldWithSharedMaterials) {
    std::string models =
        std::string(kModels) + "/chair.iv " + kModels + "/engine.iv " + kModels + "/wheel.iv";
    std::string out = dir + "/big.wrl";
    ASSERT_TRUE(convert(models, out, 4));
    compare(out);
    // Every cut of the world's text is refused with the error box or read
    // to the end: never a crash.
    std::string text = readFile(out).substr(0, 20000);
    for (size_t cut = 17; cut < text.size(); cut += 97) {
        VrmlRun run;
        vrmlParseText(text.substr(0, cut), &run);
        EXPECT_LE(run.rc, 0);
    }
}

TEST_F(CoinWorlds, TopLevelNodesAreCountedOneByOne) {
    const char* kWorlds[] = {
        // one top-level Separator holding one child
        "#VRML V1.0 ascii\nSeparator { Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } } }\n",
        // several top-level nodes
        "#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\nSeparator { Cube { } }\n",
    };
    int n = 0;
    for (const char* text : kWorlds) {
        std::string path = dir + "/t" + std::to_string(n++) + ".wrl";
        std::ofstream(path) << text;
        compare(path);
    }
}

TEST_F(CoinWorlds, BuiltShapesMatchCoinsTrianglesAndBox) {
    const struct {
        const char* what;
        const char* body;
        bool exact;
    } kCases[] = {
        {"moved cube",
         "Separator { Transform { translation 1 2 3 rotation 0 1 0 0.5 scaleFactor 1 2 1 "
         "center 0.5 0 0 } Cube { width 1 height 2 depth 3 } }\nCube { }\n",
         true},
        {"polygons",
         "ShapeHints { vertexOrdering COUNTERCLOCKWISE }\n"
         "Coordinate3 { point [ 0 0 0, 2 0 0, 3 1 0, 2 2 0, 0 2 0, 0 0 1 ] }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, 4, -1, 0, 1, 5, -1 ] }\n"
         "MatrixTransform { matrix 0 1 0 0  -1 0 0 0  0 0 1 0  4 5 6 1 }\n"
         "IndexedFaceSet { coordIndex [ 0, 1, 3, 4, -1 ] }\n",
         true},
        {"shared shapes",
         "DEF G Separator { Scale { scaleFactor 2 1 1 } Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 "
         "] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"
         "Translation { translation 0 0 5 } USE G\n",
         true},
        // Round shapes: the box agrees; the levels are our own tessellation.
        {"sphere", "Translation { translation 1 1 1 } Sphere { radius 2 }\n", false},
        {"cylinder", "Rotation { rotation 1 0 0 0.3 } Cylinder { radius 0.5 height 3 }\n", false},
        {"cone", "Cone { bottomRadius 1 height 2 }\n", false},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/s" + std::to_string(n++) + ".wrl";
        std::ofstream(path) << "#VRML V1.0 ascii\n" << c.body;
        compareGeometry(path, c.exact);
    }
}


// Coin3D skips the unknown BRENMOORCombine and draws the pieces as they
// are; our one joined polyhedron comes to the same triangles and box.
TEST_F(CoinWorlds, CombinedPiecesKeepCoinsTriangles) {
    const std::string path = dir + "/combine.wrl";
    std::ofstream(path)
        << "#VRML V1.0 ascii\nSeparator {\n"
           " Coordinate3 { point [ 0 0 0, 2 0 0, 2 1 0, 0 1 0, 0 0 3, 2 0 3, 2 1 3, 0 1 3 ] }\n"
           " Material { diffuseColor 1 0 0 }\n"
           " DEF P0 IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 4, 5, 6, 7, -1,"
           " 0, 1, 5, 4, -1, 2, 3, 7, 6, -1 ] }\n"
           " Material { diffuseColor 0 0 1 }\n"
           " DEF P1 IndexedFaceSet { coordIndex [ 1, 2, 6, 5, -1, 0, 3, 7, 4, -1 ] }\n"
           " DEF Box BRENMOORCombine { fields [ SFLong faceCount, SFLong pieceCount ]"
           " faceCount 6 pieceCount 2 }\n}\n";
    VrmlRun built;
    vrmlBuildText(readFile(path), &built);
    ASSERT_EQ(built.rc, 0);
    // One polyhedron of six faces is left.
    std::vector<Polyhedron*> polys;
    std::function<void(void*)> walk = [&](void* n) {
        if (nodeGetClassId(n) == kClassPolyhedron) polys.push_back(static_cast<Polyhedron*>(n));
        for (void* c = nodeFirstSubobject(n); c; c = nodeNextSubobject(c)) walk(c);
    };
    walk(built.root);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->faceCount, 6);
    Mx34 back;
    (void)mxInvertMx3f(VRMLAxisConversion(), &back);
    Geometry ours, coin;
    ourGeometry(built.root, &back, &ours);
    ASSERT_TRUE(coinGeometry(path, &coin));
    EXPECT_EQ(coin.triangles, 12);
    EXPECT_EQ(ours.triangles, coin.triangles);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ours.min[k], coin.min[k], 1e-4) << k;
        EXPECT_NEAR(ours.max[k], coin.max[k], 1e-4) << k;
    }
}

}  // namespace
