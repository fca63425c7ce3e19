// Files another program wrote: assimp turns STL files (made here from our
// primitives, and one that Debian's admesh package ships) into Wavefront
// and 3D Studio files; our reading of those must agree with assimp's in
// faces, distinct positions and box.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "core/scene/poly/prim.h"
#include "tests/core/formats/peertest.h"

namespace {
class PeerTest : public FormatsTest {};

struct Model {
    std::string name;
    std::string stl;
};

std::vector<Model> models() {
    std::vector<Model> out;
    const struct {
        const char* name;
        Polyhedron* p;
    } kPrims[] = {
        {"cube", primCreateCube(2, 1.0f, 2.0f, 3.0f)},
        {"sphere", primCreateSphere(12, 8, 1.5f)},
        {"torus", primCreateTorus(16, 10, 0.4f)},
    };
    for (const auto& k : kPrims) {
        std::string path = fmtTempPath(std::string(k.name) + ".stl");
        writeStl(k.p, path);
        (void)nodeDeleteTree(k.p);
        out.push_back({k.name, path});
    }
    // assimp does not read that file's upper-case text form; admesh writes
    // it again as binary STL.
    struct stat st;
    const char* shipped = "/usr/share/doc/admesh/examples/block.stl";
    std::string block = fmtTempPath("block.stl");
    std::string cmd = "admesh -b '" + block + "' " + shipped + " >/dev/null 2>&1";
    if (stat(shipped, &st) == 0 && std::system(cmd.c_str()) == 0) out.push_back({"block", block});
    return out;
}

void expectSameBox(const MeshStats& ours, const MeshStats& peer, bool swapYZ) {
    const int axis[3] = {0, swapYZ ? 2 : 1, swapYZ ? 1 : 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ours.min[axis[i]], peer.min[i], 1e-5f) << "axis " << i;
        EXPECT_NEAR(ours.max[axis[i]], peer.max[i], 1e-5f) << "axis " << i;
    }
}

TEST_F(PeerTest, WavefrontFilesAssimpWrote) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        std::string obj = fmtTempPath(m.name + "_peer.obj");
        ASSERT_TRUE(peerExport(m.stl, obj));
        MeshStats peer;
        ASSERT_TRUE(peerStats(obj, &peer));
        void* tree = nullptr;
        ASSERT_EQ(fmtImportFile(&tree, obj.c_str()), 0);
        MeshStats ours = treeStats(tree);
        EXPECT_EQ(ours.faces, peer.faces);
        EXPECT_EQ(ours.positions, peer.positions);
        expectSameBox(ours, peer, true);  // the file's y is our z
        (void)nodeDeleteTree(tree);
    }
}

TEST_F(PeerTest, StudioFilesAssimpWrote) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        std::string tds = fmtTempPath(m.name + "_peer.3ds");
        ASSERT_TRUE(peerExport(m.stl, tds));
        MeshStats peer;
        ASSERT_TRUE(peerStats(tds, &peer));
        void* tree = nullptr;
        ASSERT_EQ(fmtImportFile(&tree, tds.c_str()), 0);
        MeshStats ours = treeStats(tree);
        EXPECT_EQ(ours.faces, peer.faces);
        EXPECT_EQ(ours.positions, peer.positions);
        expectSameBox(ours, peer, false);
        (void)nodeDeleteTree(tree);
    }
}
}  // namespace
