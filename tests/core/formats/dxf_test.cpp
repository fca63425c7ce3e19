// The DXF reader, builder and import: fixtures written by ezdxf (one per
// entity kind), read by assimp and measured by ezdxf as well, and small
// hand-made files for the reader's tolerance and its bad-input guards; the
// outlines that "Resolve holes" merges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "core/base/nodename.h"
#include "core/formats/dxf.h"
#include "core/scene/poly/polyalg.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/core/formats/peertest.h"

namespace {
struct Fixture {
    std::string path;
    float min[3], max[3];  // ezdxf's extents of the entities
};

// Runs the fixture script once; the files and ezdxf's extents by name.
const std::map<std::string, Fixture>& fixtures() {
    static std::map<std::string, Fixture> all = [] {
        std::map<std::string, Fixture> m;
        std::string dir = fmtTempPath("dxf");
        std::string cmd =
            std::string(VLX_DEBIAN_PYTHON) + " " + VLX_DXF_FIXTURES + " '" + dir + "'";
        (void)std::system(("mkdir -p '" + dir + "'").c_str());
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return m;
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::istringstream in(line);
            std::string name;
            Fixture f;
            in >> name >> f.min[0] >> f.min[1] >> f.min[2] >> f.max[0] >> f.max[1] >> f.max[2];
            f.path = dir + "/" + name;
            m[name] = f;
        }
        pclose(p);
        return m;
    }();
    return all;
}

class DxfTest : public FormatsTest {
  protected:
    void SetUp() override {
        FormatsTest::SetUp();
        (void)svSet(130, 10);  // DXF import units: unscaled
    }
    void TearDown() override {
        if (tree_) (void)nodeDeleteTree(tree_);
    }
    int32_t importPath(const std::string& path) {
        if (tree_) (void)nodeDeleteTree(tree_);
        tree_ = nullptr;
        return fmtImportFile(&tree_, path.c_str());
    }
    int32_t importText(const std::string& text) {
        std::string path = fmtTempPath("hand.dxf");
        fmtWriteFile(path, text);
        return importPath(path);
    }
    void* tree_ = nullptr;
};

// A 3DFACE in the entities section, with or without a fourth corner.
std::string face3d(const char* layer, const float (*p)[3], int n, int colour = 256) {
    std::ostringstream o;
    o << "0\n3DFACE\n8\n" << layer << "\n";
    if (colour != 256) o << "62\n" << colour << "\n";
    for (int k = 0; k < n; ++k)
        o << 10 + k << "\n"
          << p[k][0] << "\n"
          << 20 + k << "\n"
          << p[k][1] << "\n"
          << 30 + k << "\n"
          << p[k][2] << "\n";
    return o.str();
}
std::string entities(const std::string& body) {
    return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

DxfDrawing readText(const std::string& text) {
    DxfDrawing d;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    dxfReadDrawing(f, &d);
    std::fclose(f);
    return d;
}

// Faces and distinct positions agree with assimp's reading of the file.
TEST_F(DxfTest, FacesAndMeshesAgreeWithAssimp) {
    struct Case {
        const char* name;
        int64_t faces;
    } cases[] = {{"faces.dxf", 3}, {"polyface.dxf", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures().count(c.name));
        const std::string& path = fixtures().at(c.name).path;
        ASSERT_EQ(importPath(path), 0);
        MeshStats ours = treeStats(tree_), peer;
        ASSERT_TRUE(peerStats(path, &peer));
        EXPECT_EQ(ours.faces, c.faces);
        EXPECT_EQ(ours.faces, peer.faces);
        EXPECT_EQ(ours.positions, peer.positions);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ours.max[i] - ours.min[i], peer.max[i] - peer.min[i], 1e-5f);
    }
}

// Ribbons, discs, sectors, inserted blocks and polygon meshes cover the extents ezdxf
// measures (ribbons widened by the line width); the import centres them.
TEST_F(DxfTest, FlatEntitiesAndBlocksCoverEzdxfExtents) {
    struct Case {
        const char* name;
        float grow[3];  // the ribbon's half width beyond the line, per axis
        int64_t faces;
    } cases[] = {{"lines.dxf", {0.0125f, 0.0125f, 0}, 4},
                 {"circle.dxf", {0, 0, 0}, 2},
                 {"arc.dxf", {0.0125f, 0.0125f, 0}, 2},
                 {"blocks.dxf", {0, 0, 0}, 3},
                 {"polymesh.dxf", {0, 0, 0}, 6}};  // assimp reads no polygon mesh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures().count(c.name));
        const Fixture& f = fixtures().at(c.name);
        ASSERT_EQ(importPath(f.path), 0);
        MeshStats ours = treeStats(tree_);
        EXPECT_EQ(ours.faces, c.faces);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ours.max[i] - ours.min[i], f.max[i] - f.min[i] + 2 * c.grow[i], 1e-3f);
            EXPECT_NEAR(ours.max[i] + ours.min[i], 0.0f, 1e-3f);  // centred
        }
    }
}

// One polyhedron per visible layer, named after it, one material per colour.
TEST_F(DxfTest, LayersGiveNamedPolyhedraWithColours) {
    ASSERT_TRUE(fixtures().count("layers.dxf"));
    ASSERT_EQ(importPath(fixtures().at("layers.dxf").path), 0);
    ASSERT_EQ(nodeGetClassId(tree_), kClassGroup);
    std::map<std::string, Polyhedron*> byName;
    for (void* c = nodeFirstSubobject(tree_); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) != kClassPolyhedron) continue;
        char name[64] = {};
        (void)nodeGetName(c, name, sizeof name);
        byName[name] = static_cast<Polyhedron*>(c);
    }
    ASSERT_EQ(byName.size(), 2u);
    Polyhedron* red = byName["RED"];
    ASSERT_TRUE(red && byName["GREEN"]);
    ASSERT_EQ(red->faceCount, 2);
    EXPECT_EQ(colourOf(materialAt(red, red->faces[0]->material)),
              (std::array<uint8_t, 4>{255, 0, 0, 100}));
    EXPECT_EQ(colourOf(materialAt(red, red->faces[1]->material)),
              (std::array<uint8_t, 4>{250, 250, 250, 100}));
    Polyhedron* green = byName["GREEN"];
    EXPECT_EQ(colourOf(materialAt(green, green->faces[0]->material)),
              (std::array<uint8_t, 4>{0, 255, 0, 100}));

    // "Extract one layer" ticked in the dialog, with the layer's name.
    headlessSetIdleHook(
        [](void*) {
            EnumWindows(
                [](HWND w, LPARAM) -> BOOL {
                    if (!GetDlgItem(w, 102)) return TRUE;
                    CheckDlgButton(w, 101, BST_CHECKED);
                    SetDlgItemText(w, 102, "GREEN");
                    PostMessage(w, WM_COMMAND, IDOK, 0);
                    return TRUE;
                },
                0);
        },
        nullptr);
    int32_t rc = importPath(fixtures().at("layers.dxf").path);
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(nodeGetClassId(tree_), kClassPolyhedron);
    char name[64] = {};
    (void)nodeGetName(tree_, name, sizeof name);
    EXPECT_STREQ(name, "GREEN");
}

TEST_F(DxfTest, ReaderToleratesLayoutAndLineEnds) {
    const float tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::string plain = entities(face3d("0", tri, 3));
    std::string justified, crOnly;
    std::istringstream in(plain);
    for (std::string l; std::getline(in, l);) {
        bool code = !l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) && l.size() <= 3 &&
                    l.find('.') == std::string::npos;
        justified += (code ? std::string(3 - l.size(), ' ') : "") + l + (code ? "" : "  ") + "\r\n";
        crOnly += l + "\r";
    }
    for (const std::string& text : {plain, justified, crOnly}) {
        DxfDrawing d = readText(text);
        ASSERT_EQ(d.entities.size(), 1u);
        EXPECT_EQ(d.entities[0].corners, 3);
        ASSERT_EQ(d.layers.size(), 1u);
        EXPECT_EQ(*d.layers[0].name, "0");
        EXPECT_EQ(d.layers[0].colour, 7);
    }
    // A 300-character line is a 255-character line and the rest.
    std::string longLine(300, 'x');
    longLine += "\n";
    FILE* f = fmemopen(longLine.data(), longLine.size(), "rb");
    char buf[256];
    ASSERT_NE(dxfReadLine(buf, 256, f), nullptr);
    EXPECT_EQ(std::strlen(buf), 255u);
    ASSERT_NE(dxfReadLine(buf, 256, f), nullptr);
    EXPECT_EQ(std::string(buf), std::string(45, 'x') + "\n");
    std::fclose(f);
}

TEST_F(DxfTest, PolylinesInsertsAndFacesAsRecords) {
    std::string body =
        "0\nPOLYLINE\n66\n1\n70\n8\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n0\n"
        "0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n"
        "0\nPOLYLINE\n66\n0\n"
        "0\nINSERT\n2\nB\n66\n1\n0\nATTRIB\n1\nx\n0\nATTRIB\n1\ny\n0\nSEQEND\n";
    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    body += face3d("0", quad, 4);
    DxfDrawing d = readText(entities(body));
    ASSERT_EQ(d.entities.size(), 4u);
    EXPECT_EQ(d.entities[0].vertices.size(), 3u);
    EXPECT_EQ(d.entities[1].vertices.size(), 0u);
    EXPECT_EQ(d.entities[2].kind, DxfKind::Insert);
    EXPECT_EQ(d.entities[3].corners, 3);  // the fourth corner repeats the first

    // A file that ends inside the entities keeps what was complete.
    DxfDrawing cut =
        readText("0\nSECTION\n2\nENTITIES\n" + face3d("0", quad, 3) + "0\n3DFACE\n10\n");
    EXPECT_EQ(cut.entities.size(), 1u);
}

TEST_F(DxfTest, LayerTableVisibility) {
    std::string text =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n"
        "0\nLAYER\n2\nA\n70\n0\n62\n-5\n6\nCONTINUOUS\n"
        "0\nLAYER\n2\nB\n70\n1\n62\n3\n"
        "0\nLAYER\n2\nC\n70\n0\n62\n4\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    DxfDrawing d = readText(text);
    ASSERT_EQ(d.layers.size(), 4u);
    EXPECT_FALSE(d.layers[0].visible);
    EXPECT_FALSE(d.layers[1].visible);
    EXPECT_TRUE(d.layers[2].visible);
    EXPECT_EQ(*d.layers[3].name, "0");
}

// Mesh indices of the builder: the SOLID's two faces, the thick SOLID's
// prism, a LINE's ribbon pair, a degenerate LINE.
TEST_F(DxfTest, BuilderFacesOfSolidsAndLines) {
    auto build = [](const std::string& body) {
        DxfDrawing d = readText(entities(body));
        DxfBuildSettings s;
        s.width = 1;
        EXPECT_EQ(dxfBuildDrawing(&d, s), 0);
        return d;
    };
    const std::string solid = "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n";
    DxfDrawing d = build(solid);
    EXPECT_EQ(d.layers[0].mesh.indices, (std::vector<int32_t>{3, 2, 1, 0, -1, 0, 1, 2, 3, -1}));
    DxfDrawing thick = build(solid + "39\n2\n");
    EXPECT_EQ(thick.layers[0].mesh.colours.size(), 6u);
    EXPECT_EQ(thick.layers[0].mesh.xyz.size(), 24u);
    DxfDrawing line = build("0\nLINE\n10\n0\n20\n0\n11\n4\n21\n0\n");
    const DxfMesh& m = line.layers[0].mesh;
    ASSERT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2, 3, -2, 3, 2, 1, 0, -2}));
    const float want[4][2] = {{0, 0.5f}, {4, 0.5f}, {4, -0.5f}, {0, -0.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(m.xyz[3 * k], want[k][0]);
        EXPECT_FLOAT_EQ(m.xyz[3 * k + 1], want[k][1]);
    }
    EXPECT_TRUE(
        build("0\nLINE\n10\n0\n20\n0\n11\n0\n21\n0\n31\n5\n").layers[0].mesh.indices.empty());
    // Coordinates below 0.00001 merge with 0.
    DxfMesh pool;
    EXPECT_EQ(dxfMeshAddVertex(&pool, 0.000001f, 1, 2), dxfMeshAddVertex(&pool, -0.000002f, 1, 2));
}

TEST_F(DxfTest, InsertArraysAndByBlockColour) {
    std::string text =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nL\n70\n0\n62\n5\n0\nENDTAB\n"
        "0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n8\nL\n10\n0\n20\n0\n30\n0\n"
        "0\n3DFACE\n8\n0\n62\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n"
        "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n8\nL\n2\nB\n70\n2\n71\n3\n44\n10\n45\n20\n0\nENDSEC\n0\nEOF\n";
    DxfDrawing d = readText(text);
    EXPECT_EQ(dxfBuildDrawing(&d, DxfBuildSettings{}), 0);
    ASSERT_EQ(d.layers.size(), 2u);
    const DxfMesh& m = d.layers[1].mesh;  // the block's face is on layer "0"
    ASSERT_EQ(m.colours.size(), 6u);
    EXPECT_EQ(m.colours[0], 5);  // by block: the block's layer colour
    std::set<std::pair<float, float>> origins;
    for (size_t i = 0; i < m.indices.size(); i += 4) {
        int32_t v = m.indices[i];
        origins.insert({m.xyz[3 * size_t(v)], m.xyz[3 * size_t(v) + 1]});
    }
    EXPECT_EQ(origins, (std::set<std::pair<float, float>>{
                           {0, 0}, {10, 0}, {0, 20}, {10, 20}, {0, 40}, {10, 40}}));
}

// Blocks that insert themselves, directly or through another, build
// what they hold once per level instead of recursing without end.
TEST_F(DxfTest, SelfInsertingBlocksAreRefused) {
    std::string text =
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n2\nA\n0\n3DFACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n"
        "0\nINSERT\n2\nB\n10\n2\n0\nINSERT\n2\nA\n10\n5\n0\nENDBLK\n"
        "0\nBLOCK\n2\nB\n0\nINSERT\n2\nA\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(importText(text), 0);
    EXPECT_EQ(treeStats(tree_).faces, 1);
}

// A number that does not parse ends the reading at its line; what came
// before is built and the line is named.
TEST_F(DxfTest, BadNumberStopsAtItsLine) {
    const float tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::string text = "0\nSECTION\n2\nENTITIES\n" + face3d("0", tri, 3) +
                       "0\n3DFACE\n10\nabc\n20\n0\n0\nENDSEC\n0\nEOF\n";
    DxfDrawing d = readText(text);
    EXPECT_EQ(d.badNumberLine, 30);
    EXPECT_EQ(d.entities.size(), 1u);
    ASSERT_EQ(importText(text), 0);
    EXPECT_EQ(treeStats(tree_).faces, 1);
    EXPECT_EQ(importText("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), errBadInput);
    EXPECT_EQ(tree_, nullptr);
}
// Block A holds `faces` triangles; block B inserts A `inner` times (columns
// by rows); the entities insert B `outer` times.
std::string nestedInserts(int faces, const char* inner, const char* outer) {
    std::string a;
    for (int i = 0; i < faces; ++i) {
        const float tri[3][3] = {{float(i), 0, 0}, {float(i) + 1, 0, 0}, {float(i), 1, 0}};
        a += face3d("0", tri, 3);
    }
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n" + a +
           "0\nENDBLK\n0\nBLOCK\n2\nB\n0\nINSERT\n2\nA\n" + inner +
           "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n" + outer +
           "0\nENDSEC\n0\nEOF\n";
}

// Nested arrays multiply their counts; a drawing that would make more
// faces than the limit is refused with one message, before it is built,
// whether the arrays or the faces of their blocks pass the limit.
TEST_F(DxfTest, FaceLimitRefusesMultiplyingInserts) {
    const struct {
        const char* what;
        int64_t limit;
        std::string text;
        int64_t faces;  // -1: refused
    } kCases[] = {
        {"256 x 256 of 256 x 256", kDxfDefaultFaceLimit,
         nestedInserts(1, "70\n256\n71\n256\n44\n1\n45\n1\n",
                       "70\n256\n71\n256\n44\n300\n45\n300\n"),
         -1},
        {"at the limit", 100, nestedInserts(1, "70\n10\n44\n1\n", "70\n10\n44\n20\n"), 100},
        {"copies beyond the limit", 100, nestedInserts(1, "70\n101\n44\n1\n", ""), -1},
        {"faces beyond the limit", 100, nestedInserts(3, "70\n6\n44\n5\n", "70\n6\n44\n40\n"), -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        dxfSetFaceLimit(c.limit);
        headlessClearMessageBoxes();
        const int32_t rc = importText(c.text);
        if (c.faces < 0) {
            EXPECT_EQ(rc, errReported);
            EXPECT_EQ(tree_, nullptr);
            ASSERT_EQ(headlessMessageBoxCount(), 1u);
            EXPECT_EQ(headlessMessageBoxAt(0)->caption, "DXF Importer");
            EXPECT_NE(headlessMessageBoxAt(0)->text.find(std::to_string(c.limit) + " faces"),
                      std::string::npos);
        } else {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(treeStats(tree_).faces, c.faces);
        }
    }
    dxfSetFaceLimit(kDxfDefaultFaceLimit);
}

// The lists of a mesh double as they fill: a fixed step of growth moves a
// big drawing's lists once per step and makes its build quadratic.
TEST_F(DxfTest, MeshListsGrowGeometrically) {
    DxfMesh m;
    int moves = 0;
    const int32_t* at = nullptr;
    for (int32_t f = 0; f < 300000; ++f) {
        for (int32_t k = 0; k < 3; ++k) (void)dxfMeshAddIndex(&m, k);
        ASSERT_EQ(dxfMeshEndFace(&m, 1), 0);
        if (m.indices.data() != at) {
            at = m.indices.data();
            ++moves;
        }
    }
    EXPECT_EQ(m.colours.size(), 300000u);
    EXPECT_LT(moves, 30);
}
}  // namespace

namespace {
// Ticks or clears "Resolve holes" in the next import's dialog.
void resolveHolesInDialog(bool on) {
    static bool tick;
    tick = on;
    headlessSetIdleHook(
        [](void*) {
            EnumWindows(
                [](HWND w, LPARAM) -> BOOL {
                    if (!GetDlgItem(w, 108)) return TRUE;
                    CheckDlgButton(w, 108, tick ? BST_CHECKED : BST_UNCHECKED);
                    PostMessage(w, WM_COMMAND, IDOK, 0);
                    return TRUE;
                },
                0);
        },
        nullptr);
}

// The area a face's outline encloses minus its holes' (shoelace in x, y).
float faceArea(const Polyhedron* p, const PolyFace* f) {
    auto loop = [p](const FaceCorner* c, int16_t n) {
        float a = 0;
        for (int16_t i = 0; i < n; ++i) {
            const float* u = p->vertices + 3 * c[i].vertex;
            const float* v = p->vertices + 3 * c[(i + 1) % n].vertex;
            a += u[0] * v[1] - v[0] * u[1];
        }
        return std::fabs(a / 2);
    };
    float a = loop(f->corners, f->count);
    for (uint8_t h = 0; h < f->holeCount; ++h) a -= loop(f->holes[h]->corners, f->holes[h]->count);
    return a;
}

// Every polyhedron of the tree, children of polyhedra included.
void allPolyhedra(void* node, std::vector<Polyhedron*>* out) {
    if (nodeGetClassId(node) == kClassPolyhedron) out->push_back(static_cast<Polyhedron*>(node));
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) allPolyhedra(c, out);
}
}  // namespace

// "Resolve holes": a ring of two circles becomes one face pair with a hole
// on both sides; circles apart stay two pairs of discs; a ring beside a
// lone 3DFACE becomes a child of the layer's polyhedron, which keeps the
// 3DFACE over its own three vertices; a square with a square hole holding
// an island gives two outlines. The whole tree is centred on ezdxf's box.
TEST_F(DxfTest, ResolveHolesMergesFlatOutlines) {
    ASSERT_TRUE(fixtures().count("holes.dxf"));
    const Fixture& fx = fixtures().at("holes.dxf");
    resolveHolesInDialog(true);
    int32_t rc = importPath(fx.path);
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_EQ(rc, 0);
    std::map<std::string, Polyhedron*> layer;
    for (void* c = nodeFirstSubobject(tree_); c; c = nodeNextSubobject(c)) {
        char name[64] = {};
        (void)nodeGetName(c, name, sizeof name);
        if (nodeGetClassId(c) == kClassPolyhedron) layer[name] = static_cast<Polyhedron*>(c);
    }
    ASSERT_EQ(layer.size(), 4u);
    const float pi20 = 10 * std::sin(2 * 3.14159265f / 20);  // a 20-gon of radius 1

    // The ring: front and back with the hole, the back the front reversed,
    // the front towards -z.
    Polyhedron* ring = layer["RING"];
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->faceCount, 2);
    EXPECT_EQ(ring->vertexCount, 40u);
    for (int32_t i = 0; i < 2; ++i) {
        const PolyFace* f = ring->faces[i];
        EXPECT_EQ(f->flags, kFacePaired);
        EXPECT_EQ(f->count, 20);
        ASSERT_EQ(f->holeCount, 1);
        EXPECT_EQ(f->holes[0]->count, 20);
        EXPECT_NEAR(faceArea(ring, f), pi20 * (4 - 1), 1e-3f);
    }
    for (int16_t k = 0; k < 20; ++k)
        EXPECT_EQ(ring->faces[1]->corners[k].vertex, ring->faces[0]->corners[19 - k].vertex);
    float n[3];
    faceNewellNormal(n, ring->vertices, ring->faces[0]);
    EXPECT_LT(n[2], 0);
    EXPECT_EQ(ring->materials.count, 1u);

    // Apart: nothing to merge, two pairs of discs.
    Polyhedron* apart = layer["APART"];
    ASSERT_TRUE(apart);
    ASSERT_EQ(apart->faceCount, 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(apart->faces[i]->holeCount, 0);
        EXPECT_NEAR(faceArea(apart, apart->faces[i]), pi20, 1e-3f);
    }

    // Mixed: the 3DFACE stays with the layer, the ring is its child.
    Polyhedron* mixed = layer["MIXED"];
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->faceCount, 1);
    EXPECT_EQ(mixed->faces[0]->count, 3);
    EXPECT_EQ(mixed->vertexCount, 3u);
    for (int16_t k = 0; k < 3; ++k) EXPECT_LT(mixed->faces[0]->corners[k].vertex, 3u);
    void* child = nodeFirstSubobject(mixed);
    ASSERT_EQ(nodeGetClassId(child), kClassPolyhedron);
    auto* mixedRing = static_cast<Polyhedron*>(child);
    ASSERT_EQ(mixedRing->faceCount, 2);
    EXPECT_EQ(mixedRing->faces[0]->holeCount, 1);
    EXPECT_NEAR(faceArea(mixedRing, mixedRing->faces[0]), pi20 * 3, 1e-3f);

    // Squares: the outer square with its hole, and the island.
    Polyhedron* squares = layer["SQUARES"];
    ASSERT_TRUE(squares);
    ASSERT_EQ(squares->faceCount, 4);
    std::vector<float> areas;
    for (int32_t i = 0; i < 4; ++i) areas.push_back(faceArea(squares, squares->faces[i]));
    std::sort(areas.begin(), areas.end());
    const float expected[4] = {4, 4, 36 - 16, 36 - 16};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(areas[size_t(i)], expected[i], 1e-4f);

    // Centred as a whole, the ring under the 3DFACE's polyhedron included.
    std::vector<Polyhedron*> all;
    allPolyhedra(tree_, &all);
    ASSERT_EQ(all.size(), 5u);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Polyhedron* p : all)
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p->vertices[3 * v + i] + p->head.xform.m[4 * i + 3]);
                hi[i] = std::max(hi[i], p->vertices[3 * v + i] + p->head.xform.m[4 * i + 3]);
            }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(hi[i] - lo[i], fx.max[i] - fx.min[i], 1e-3f);
        EXPECT_NEAR(hi[i] + lo[i], 0.0f, 1e-3f);
    }

    // Unticked again: the ring is two pairs of discs.
    resolveHolesInDialog(false);
    rc = importPath(fx.path);
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_EQ(rc, 0);
    Polyhedron* discs = nullptr;
    for (void* c = nodeFirstSubobject(tree_); c; c = nodeNextSubobject(c)) {
        char name[64] = {};
        (void)nodeGetName(c, name, sizeof name);
        if (nodeGetClassId(c) == kClassPolyhedron && std::strcmp(name, "RING") == 0)
            discs = static_cast<Polyhedron*>(c);
    }
    ASSERT_TRUE(discs);
    EXPECT_EQ(discs->faceCount, 4);
    EXPECT_EQ(discs->faces[0]->holeCount, 0);
}
