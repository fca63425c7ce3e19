// The RSD set: what the writer makes reads back into the same geometry and
// materials, the files hold the frame and corner order they must, and
// damaged sets fail with their codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/model/sceneadd.h"
#include "core/formats/rsd.h"
#include "core/formats/writecommon.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "tests/core/formats/formatstest.h"

namespace {
// A box of six quadrangles; faces 0-3 red and opaque, 4-5 green with
// opacity 100. Vertex v sits at (v & 1, 2 (v >> 1 & 1), 3 (v >> 2 & 1)).
Polyhedron* box() {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertices = fmtAllocFloats(24);
    // Bit 0 of v gives x, bit 1 y and bit 2 z, so vertex 7 is the far corner (1, 2, 3). Three
    // different edge lengths make swapped axes visible.
    for (int v = 0; v < 8; ++v) {
        p->vertices[3 * v] = float(v & 1);
        p->vertices[3 * v + 1] = 2.0f * float((v >> 1) & 1);
        p->vertices[3 * v + 2] = 3.0f * float((v >> 2) & 1);
    }
    p->vertexCount = 8;
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Room for six faces; faceCount is raised one by one as the slots are filled.
    p->faces = fmtAllocFaces(6);
    for (int f = 0; f < 6; ++f) {
        PolyFace* face = faceNewEmpty(4);
        for (int k = 0; k < 4; ++k) face->corners[k].vertex = quads[f][k];
        face->normalCorners[0] = 2;
        face->normalCorners[1] = 0;
        face->normalCorners[2] = 1;
        face->material = uint16_t(f < 4 ? 0 : 1);
        p->faces[p->faceCount++] = face;
    }
    // The two materials differ in colour, opacity and shader, so that both the file text and the
    // tree read back can tell them apart.
    const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 200, 0, 100}};
    for (uint16_t i = 0; i < 2; ++i) {
        MaterialNode* m = matNewPlain();
        (void)matSetProp(m, kMatPropColor, colours[i], kMatPropFacet, int32_t(kFacetFaceted),
                         kMatPropShader, int32_t(i == 0 ? kShaderFlat : kShaderPhong), kMatPropEnd);
        polyhAttachMaterial(p, m, i);
    }
    (void)nodeSetName(p, "my box", 0);
    // The caller owns the result. Its name holds a blank, which the writer has to replace.
    return p;
}

// Owns the exported tree and the one read back. TearDown also runs when a fatal assertion leaves a
// test early, so neither needs deleting in the test body.
class RsdTest : public FormatsTest {
  protected:
    void TearDown() override {
        if (tree_) (void)nodeDeleteTree(tree_);
        if (back_) (void)nodeDeleteTree(back_);
    }
    void* tree_ = nullptr;
    void* back_ = nullptr;
};

// Looks the colour up through the face's material index. A fatal assertion needs a function that
// returns void, so the four bytes go out through rgba.
void faceColour(const Polyhedron* p, const PolyFace* f, uint8_t* rgba) {
    auto* m = static_cast<MaterialNode*>(p->materials.entries[f->material].material);
    ASSERT_NE(m, nullptr);
    (void)matGetProp(m, kMatPropColor, rgba, kMatPropEnd);
}

TEST_F(RsdTest, BoxReadsBackWithItsGeometryAndMaterials) {
    tree_ = box();
    const std::string path = fmtTempPath("box.rsd");
    // Exporting to box.rsd also writes box.ply, box.mat and box.grp beside it, which are read as
    // text below.
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    const std::string ply = fmtReadFile(fmtTempPath("box.ply"));
    // Eight vertices, six normals and six polygons.
    EXPECT_NE(ply.find("8 6 6\n"), std::string::npos) << ply;
    // Vertex 7 is (1, 2, 3): the file frame is (x, -z, y).
    EXPECT_NE(ply.find("1.000000 -3.000000 2.000000\n"), std::string::npos);
    // Face 0 runs 0, 2, 3, 1 and is written in "Z" order 0, 2, 1, 3.
    EXPECT_EQ(ply.find("1 0 2 1 3 "), ply.find("# polygons\n") + 11) << ply;
    const std::string mat = fmtReadFile(fmtTempPath("box.mat"));
    // Neighbouring polygons with the same material share one line, so faces 0 to 3 become the
    // range 0-3.
    EXPECT_NE(mat.find("\n0-3 01 F C 255 0 0\n"), std::string::npos) << mat;
    EXPECT_NE(mat.find("\n4-5 04 F C 0 200 0\n"), std::string::npos) << mat;
    // The blank in "my box" has become an underscore, and the name read back below keeps it.
    EXPECT_NE(fmtReadFile(fmtTempPath("box.grp")).find("my_box 1 6\n0-5\n"), std::string::npos);

    (void)svSet(kStateRsdFlags, kRsdGroups);
    ASSERT_EQ(fmtReadRsd(path.c_str(), &back_, 0), 0);
    ASSERT_EQ(nodeGetClassId(back_), kClassPolyhedron);
    char name[64] = {};
    (void)nodeGetName(back_, name, sizeof name);
    EXPECT_STREQ(name, "my_box");
    const auto* a = static_cast<Polyhedron*>(tree_);
    const auto* b = static_cast<Polyhedron*>(back_);
    ASSERT_EQ(b->faceCount, a->faceCount);
    EXPECT_EQ(b->materials.count, 2);
    for (int32_t f = 0; f < a->faceCount; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        ASSERT_EQ(b->faces[f]->count, 4);
        for (int k = 0; k < 4; ++k) {
            // Compares positions and not indices, so the reader may number its vertices
            // differently. The corners must still come back in their first order, which means that
            // the "Z" order of the file has been undone.
            const float* va = a->vertices + 3 * a->faces[f]->corners[k].vertex;
            const float* vb = b->vertices + 3 * b->faces[f]->corners[k].vertex;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(va[i], vb[i], 1e-5f) << "corner " << k;
        }
        uint8_t ca[4], cb[4];
        faceColour(a, a->faces[f], ca);
        faceColour(b, b->faces[f], cb);
        EXPECT_EQ(cb[0], ca[0]);
        EXPECT_EQ(cb[1], ca[1]);
        EXPECT_EQ(cb[2], ca[2]);
        // Opacity 85-115 comes back as rate 0 (115); the store keeps it to a step.
        EXPECT_NEAR(cb[3], f < 4 ? 255 : 115, 2);
        int32_t shader = 0, facet = 0;
        auto* m = static_cast<MaterialNode*>(b->materials.entries[b->faces[f]->material].material);
        (void)matGetProp(m, kMatPropShader, &shader, kMatPropFacet, &facet, kMatPropEnd);
        EXPECT_EQ(facet, kFacetFaceted);
        EXPECT_EQ(shader, f < 4 ? kShaderFlat : kShaderPhong);
    }
}

TEST_F(RsdTest, TwoObjectsBecomeTwoGroups) {
    tree_ = box();
    Polyhedron* second = box();
    (void)nodeSetName(second, "my.box", 0);
    // From here tree_ is the group holding both boxes, so TearDown deletes the two through it.
    ASSERT_EQ(nodeWrapInGroup(&tree_, second), 0);
    const std::string path = fmtTempPath("two.rsd");
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    const std::string grp = fmtReadFile(fmtTempPath("two.grp"));
    // Both names turn into "my_box", and the second gets 001 to stay distinct. Polygon numbers run
    // on through the file: the second box has 6-11.
    EXPECT_NE(grp.find("my_box 1 6\n0-5\nmy_box001 1 6\n6-11\n"), std::string::npos) << grp;
    (void)svSet(kStateRsdFlags, kRsdGroups);
    ASSERT_EQ(fmtReadRsd(path.c_str(), &back_, 0), 0);
    EXPECT_EQ(treeStats(back_).faces, 12);
    EXPECT_NE(nodeGetClassId(back_), kClassPolyhedron);
    // A second result beside back_, which still holds the first tree, so this one is deleted by
    // hand.
    void* flat = nullptr;
    (void)svSet(kStateRsdFlags, 0);
    ASSERT_EQ(fmtReadRsd(path.c_str(), &flat, 0), 0);
    char name[64] = {};
    (void)nodeGetName(flat, name, sizeof name);
    // Without kRsdGroups the groups' names are not used: the root has this fixed name and still
    // carries all 12 faces.
    EXPECT_STREQ(name, "NullGroup");
    EXPECT_EQ(treeStats(flat).faces, 12);
    (void)nodeDeleteTree(flat);
}

// A one-triangle set, each file as text.
struct Set {
    // The list names t.GRP, but readSet writes no such file, and the untouched set must still read
    // with 0.
    std::string rsd = "@RSD940102 PLY=t.PLY MAT=t.MAT GRP=t.GRP NTEX=0\n";
    // The polygon line holds a type, four vertex indices and four normal indices. A triangle of
    // type 0 leaves the fourth of each at 0.
    std::string ply =
        "@PLY940102\n# block counts (v n p)\n3 1 1\n# vertices\n0.0 0.0 0.0\n1.0 0.0 0.0\n"
        "0.0 0.0 1.0\n# normals\n0.0 1.0 0.0\n# polygons\n0 0 1 2 0 0 0 0 0\n";
    // The material line reads: polygon 0, flag 00, shading letter F, kind letter C, then the
    // colour.
    std::string mat = "@MAT940801\n# number of materials\n1\n# materials\n0 00 F C 1 2 3\n";
};

// Writes all three files anew on each call, so damage done by one case cannot reach the next. On
// success the caller owns *out.
int32_t readSet(const Set& s, void** out) {
    fmtWriteFile(fmtTempPath("t.RSD"), s.rsd);
    fmtWriteFile(fmtTempPath("t.PLY"), s.ply);
    fmtWriteFile(fmtTempPath("t.MAT"), s.mat);
    return fmtReadRsd(fmtTempPath("t.RSD").c_str(), out, 0);
}

TEST_F(RsdTest, DamagedSetsFailWithTheirCodes) {
    struct Case {
        const char* what;
        int part;  // 0 list, 1 polygons, 2 materials
        // The first place where from occurs in the chosen part is replaced by to; an empty from
        // leaves the set whole. For example, "0 0 1 2 0" to "0 0 1 3 0" makes the polygon ask for
        // vertex 3 when only 0 to 2 exist.
        std::string from, to;
        int32_t rc;
    } cases[] = {
        {"good", 0, "", "", 0},
        {"list header", 0, "@RSD940102", "@RSD940101", errWrongVersion},
        {"blanks round NTEX's =", 0, "NTEX=0", "NTEX = 0", errRead},
        {"PLY= after NTEX", 0, "PLY=t.PLY MAT=t.MAT GRP=t.GRP NTEX=0", "MAT=t.MAT NTEX=0 PLY=t.PLY",
         errFileNotFound},
        {"hostile texture count", 0, "NTEX=0", "NTEX=2000000000", errRead},
        {"TEX index beyond NTEX", 0, "NTEX=0", "NTEX=1 TEX[1]=a.bmp", errBadInput},
        {"comment to the end", 0, "NTEX=0\n", "\n#", errEndOfFile},
        {"missing polygon file", 0, "PLY=t.PLY", "PLY=none.PLY", errFileNotFound},
        {"polygon header", 1, "@PLY940102", "@PLY940801", errWrongVersion},
        {"hostile vertex count", 1, "3 1 1", "2000000000 1 1", errRead},
        {"negative polygon count", 1, "3 1 1", "3 1 -1", errRead},
        {"polygon type 5", 1, "0 0 1 2 0", "5 0 1 2 0", errBadInput},
        {"polygon type 2 builds nothing", 1, "0 0 1 2 0", "2 0 1 2 0", errBadInput},
        {"vertex index beyond", 1, "0 0 1 2 0", "0 0 1 3 0", errBadInput},
        {"normal index beyond", 1, "0 0 0 0 0\n", "0 0 1 0 0\n", errBadInput},
        {"a vertex number", 1, "1.0 0.0 0.0", "1.0 zero 0.0", errRead},
        {"material header", 2, "@MAT940801", "@MAT940102", 0},
        {"material header other", 2, "@MAT940801", "@MAT941111", errWrongVersion},
        {"hostile material count", 2, "\n1\n", "\n99999999\n", errRead},
        {"shading letter", 2, " F C", " X C", errBadInput},
        {"kind letter", 2, " F C", " F Z", errBadInput},
        {"flag bit 5", 2, " 00 ", " 20 ", errBadInput},
        {"polygon beyond in list", 2, "0 00", "0-1 00", errBadInput},
        {"list not a number", 2, "0 00", "x 00", errRead},
        {"colour cut", 2, " C 1 2 3", " C 1 2", errRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set s;
        std::string* part[3] = {&s.rsd, &s.ply, &s.mat};
        if (!c.from.empty()) {
            const size_t at = part[c.part]->find(c.from);
            // Without this check a pattern that no longer matches the set would leave the case
            // testing undamaged files.
            ASSERT_NE(at, std::string::npos);
            part[c.part]->replace(at, c.from.size(), c.to);
        }
        void* out = nullptr;
        EXPECT_EQ(readSet(s, &out), c.rc);
        // A tree comes out exactly when the code is 0; a failure must not hand over a half-built
        // one.
        EXPECT_EQ(out != nullptr, c.rc == 0);
        if (out) (void)nodeDeleteTree(out);
    }
}

TEST_F(RsdTest, EveryCutOfThePolygonFileFails) {
    const Set good;
    // Stops one short of the cut that would drop only the final newline, since that text still
    // holds every number. The longest cut tried loses the last normal index as well.
    for (size_t n = 0; n + 1 < good.ply.size(); ++n) {
        Set s;
        s.ply = good.ply.substr(0, n);
        void* out = nullptr;
        EXPECT_LT(readSet(s, &out), 0) << "cut at " << n;
        if (out) (void)nodeDeleteTree(out);
    }
}
// The set is written under the name the user gave, its part files beside
// it in the case of that name's extension, and reads back through the
// import the user takes.
TEST_F(RsdTest, TheSetKeepsTheNameTheUserGave) {
    namespace fs = std::filesystem;
    const struct {
        const char* given;
        std::vector<std::string> files;
    } kCases[] = {
        {"x.rsd", {"x.rsd", "x.ply", "x.mat", "x.grp"}},
        {"Y.RSD", {"Y.RSD", "Y.PLY", "Y.MAT", "Y.GRP"}},
        {"z.Rsd", {"z.Rsd", "z.ply", "z.mat", "z.grp"}},
    };
    tree_ = box();
    (void)svSet(kStateRsdFlags, kRsdGroups);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.given);
        // Each case gets a folder of its own, so the listing below shows just the files of this
        // one export.
        const fs::path dir = fs::path(fmtTempPath("names")) / c.given;
        fs::create_directories(dir);
        const std::string path = (dir / c.given).string();
        ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(dir)) made.push_back(e.path().filename());
        // A directory is listed in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(made.begin(), made.end());
        std::vector<std::string> want = c.files;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(made, want);
        const std::string list = fmtReadFile((dir / c.files[0]).string());
        // The list names the polygon file without its folder, in the same case as the file on
        // disk.
        EXPECT_NE(list.find("PLY=" + c.files[1] + "\n"), std::string::npos) << list;
        void* back = nullptr;
        ASSERT_EQ(fmtImportFile(&back, (dir / c.files[0]).c_str()), 0);
        EXPECT_EQ(treeStats(back).faces, 6);
        (void)nodeDeleteTree(back);
    }
    fs::remove_all(fmtTempPath("names"));
}

// A set whose list names a device or a FIFO is refused at once: a device
// would be read until memory ran out, a FIFO would block the open. Should
// a reader block anyway, a watchdog opens the FIFO's other end after five
// seconds so that the test fails instead of hanging.
TEST_F(RsdTest, PartsThatAreNoRegularFilesAreRefused) {
    namespace fs = std::filesystem;
    // The texture cases use tim, a folder beside the one that holds the set.
    const fs::path dir = fmtTempPath("irregular"), set = dir / "set", tim = dir / "tim";
    fs::create_directories(set);
    fs::create_directories(tim);
    const Set good;
    enum Kind { kFifo, kZero, kFolder };
    const struct {
        const char* what;
        fs::path part;  // made irregular
        Kind kind;
        // Empty when the list file itself is the irregular one: t.RSD is then not written but
        // replaced.
        std::string list;
    } kCases[] = {
        {"polygon file a FIFO", set / "t.PLY", kFifo, good.rsd},
        {"polygon file /dev/zero", set / "t.PLY", kZero, good.rsd},
        {"material file a folder", set / "t.MAT", kFolder, good.rsd},
        {"texture a FIFO", tim / "f.tim", kFifo,
         "@RSD940102 PLY=t.PLY MAT=t.MAT GRP=t.GRP NTEX=1 TEX[0]=f.tim\n"},
        {"texture /dev/zero", tim / "f.tim", kZero,
         "@RSD940102 PLY=t.PLY MAT=t.MAT GRP=t.GRP NTEX=1 TEX[0]=f.tim\n"},
        {"list file a FIFO", set / "t.RSD", kFifo, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (!c.list.empty()) fmtWriteFile((set / "t.RSD").string(), c.list);
        fmtWriteFile((set / "t.PLY").string(), good.ply);
        fmtWriteFile((set / "t.MAT").string(), good.mat);
        // The good files are written first and the one under test is then taken away, because
        // mkfifo, the symlink and the folder all need a free name.
        fs::remove(c.part);
        switch (c.kind) {
            case kFifo:
                // A fatal assertion may leave the test here because the watchdog has not started
                // yet; leaving with an unjoined thread would end the whole program.
                ASSERT_EQ(mkfifo(c.part.c_str(), 0600), 0);
                break;
            case kZero:
                fs::create_symlink("/dev/zero", c.part);
                break;
            case kFolder:
                fs::create_directory(c.part);
                break;
        }
        std::mutex m;
        std::condition_variable cv;
        bool done = false, fired = false;
        // Sleeps until done is set or five seconds have passed. The predicate is tested before the
        // first wait as well, so an import that ends before this thread gets going is not missed.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
            fired = true;
            // Opening a FIFO for both reading and writing does not wait for a partner, and it
            // gives a blocked reader the writer it waits for. Closing it again lets that reader
            // see the end of the file.
            const int fd = open(c.part.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) close(fd);
        });
        void* out = nullptr;
        const int32_t rc = fmtReadRsd((set / "t.RSD").c_str(), &out, 0);
        {
            // done is shared with the watchdog and changes only under the lock; otherwise the
            // wake-up could fall between its test and its wait and be lost.
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_one();
        // The join must come before fired is read: the other thread writes it, and after the join
        // no write can follow.
        watchdog.join();
        EXPECT_FALSE(fired) << "the import waited on the FIFO";
        // An irregular part gives the same code as a missing one.
        EXPECT_EQ(rc, errFileNotFound);
        EXPECT_EQ(out, nullptr);
        if (out) (void)nodeDeleteTree(out);
        // Needed before the next round, which writes the good files again: a FIFO left under one
        // of those names would block that write, and a symlink would send it to the device.
        // Removing the symlink leaves its target alone.
        fs::remove(c.part);
    }
    fs::remove_all(dir);
}
}  // namespace
