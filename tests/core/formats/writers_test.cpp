// The 3D Studio ASCII and DXF writers: what they write reads back into the
// same geometry through our readers, and the DXF through ezdxf, whose audit
// has nothing to report.
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/model/sceneadd.h"
#include "core/model/pick.h"
#include "core/standins/objecttools.h"
#include "core/formats/writecommon.h"
#include "tests/core/formats/formatstest.h"

namespace {
// A unit cube of six quadrangles, material index 0..2 by axis.
Polyhedron* cube(const char* name) {
    Polyhedron* p = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a pointer.
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertices = fmtAllocFloats(24);
    for (int v = 0; v < 8; ++v) {
        // The bits of the vertex number are its coordinates: vertex 5, binary 101, lies at x = 1,
        // y = 0, z = 1.
        p->vertices[3 * v] = float(v & 1);
        p->vertices[3 * v + 1] = float((v >> 1) & 1);
        p->vertices[3 * v + 2] = float((v >> 2) & 1);
    }
    p->vertexCount = 8;
    // The faces come in pairs on opposite sides: the first two at z = 0 and z = 1, then y, then x.
    // The material index f / 2 below depends on this order.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    p->faces = fmtAllocFaces(6);
    for (int f = 0; f < 6; ++f) {
        PolyFace* face = faceNewEmpty(4);
        for (int k = 0; k < 4; ++k) face->corners[k].vertex = quads[f][k];
        face->normalCorners[0] = 2;
        face->normalCorners[1] = 0;
        face->normalCorners[2] = 1;
        face->material = uint16_t(f / 2);
        p->faces[p->faceCount++] = face;
    }
    for (uint16_t i = 0; i < 3; ++i) {
        MaterialNode* m = matNewPlain();
        // Green tells the materials apart in the written names: 0, 100 and 200. Only material 0 is
        // faceted, so the ASCII writer has both a flat and a smoothed case to handle.
        const uint8_t rgba[4] = {255, uint8_t(100 * i), 0, 255};
        (void)matSetProp(m, kMatPropColor, rgba, kMatPropFacet, int32_t(i == 0 ? 1 : kFacetAuto),
                         kMatPropEnd);
        polyhAttachMaterial(p, m, i);
    }
    (void)nodeSetName(p, name, 0);
    return p;
}

class WritersTest : public FormatsTest {
  protected:
    void SetUp() override {
        // The base class goes first, so the setting and the trees below are made on the state it
        // prepares.
        FormatsTest::SetUp();
        (void)svSet(130, 10);
        tree_ = cube("my cube");
        // "my cube" and "my-cube" differ only in a character that the writers remove, so both
        // shorten to mycube and the second needs a suffix.
        Polyhedron* second = cube("my-cube");
        // Steps by three to move x alone. The cubes then span 0 to 1 and 3 to 4 and share no
        // position.
        for (uint32_t i = 0; i < 24; i += 3) second->vertices[i] += 3;
        // Replaces tree_ with a group that holds both cubes, so from here on the fixture deletes
        // the second cube through tree_.
        ASSERT_EQ(nodeWrapInGroup(&tree_, second), 0);
    }
    void TearDown() override {
        // A test that deletes tree_ itself has to set it to null, or the tree would be deleted
        // twice.
        if (tree_) (void)nodeDeleteTree(tree_);
        if (back_) (void)nodeDeleteTree(back_);
    }
    void* tree_ = nullptr;
    void* back_ = nullptr;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Empty lines are kept, which the page arithmetic in the tests relies on.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(WritersTest, StudioAsciiReadsBackAndKeepsItsPages) {
    std::string path = fmtTempPath("out.asc");
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    std::string text = fmtReadFile(path);
    EXPECT_NE(text.find("Named object: \"mycube\"\n"), std::string::npos);
    EXPECT_NE(text.find("Named object: \"mycube001\"\n"), std::string::npos);
    // The ASCII format holds triangles only, so six quadrangles become 12 faces, numbered 0 to 11.
    EXPECT_NE(text.find("Tri-mesh, Vertices: 8     Faces: 12\n"), std::string::npos);
    EXPECT_NE(text.find("Face 11:"), std::string::npos);
    // A faceted material is followed directly by the next face, a smoothed one by a smoothing
    // line.
    EXPECT_NE(text.find("Material:\"r255g0b0a0\"\nFace"), std::string::npos);  // faceted
    EXPECT_NE(text.find("Material:\"r255g100b0a0\"\nSmoothing:  1\n"), std::string::npos);
    // Footers after line 61 and every 61 lines after; the file ends with one.
    std::vector<std::string> l = lines(text);
    const std::string footer = std::string(37, ' ') + "Page 1";
    ASSERT_GT(l.size(), 66u);
    EXPECT_EQ(l[61], "");
    EXPECT_EQ(l[62], footer);
    // A footer is a blank line, the page number and three blank lines, five in all. Page 1 stands
    // at index 62, so the next page starts at 62 + 4 = 66; after its 61 lines and one blank, page
    // 2 stands at 128.
    EXPECT_EQ(l[62 + 4 + 61 + 1], std::string(37, ' ') + "Page 2");
    EXPECT_EQ(text.substr(text.size() - 4), "\n\n\n\n");

    ASSERT_EQ(fmtImportFile(&back_, path.c_str()), 0);
    MeshStats a = treeStats(tree_), b = treeStats(back_);
    EXPECT_EQ(b.faces, 24);
    EXPECT_EQ(b.positions, a.positions);
    for (int i = 0; i < 3; ++i) {
        // The bounds must match in place, so this import may not move the model; the DXF test
        // below compares sizes only.
        EXPECT_FLOAT_EQ(b.min[i], a.min[i]);
        EXPECT_FLOAT_EQ(b.max[i], a.max[i]);
    }
}

// One-triangle objects take ten lines each, so the footer after line 183
// falls between the 19th object's name and its mesh line.
TEST_F(WritersTest, StudioAsciiKeepsAnObjectWhosePageEndsAfterItsName) {
    (void)nodeDeleteTree(tree_);
    // Keeps TearDown from deleting the tree again, and lets the loop below take its first triangle
    // as the new root.
    tree_ = nullptr;
    const int kObjects = 21;
    for (int i = 0; i < kObjects; ++i) {
        Polyhedron* p = nullptr;
        ASSERT_EQ(polyhCreate(&p), 0);
        p->vertices = fmtAllocFloats(9);
        const float v[9] = {float(i), 0, 0, float(i) + 1, 0, 0, float(i), 1, 0};
        std::memcpy(p->vertices, v, sizeof v);
        p->vertexCount = 3;
        p->faces = fmtAllocFaces(1);
        PolyFace* f = faceNewEmpty(3);
        for (int k = 0; k < 3; ++k) f->corners[k].vertex = uint32_t(k);
        f->normalCorners[0] = 2;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = 1;
        p->faces[p->faceCount++] = f;
        (void)nodeSetName(p, ("tri" + std::to_string(i)).c_str(), 0);
        // The first triangle is the root itself; the later ones are wrapped into a group with what
        // is there.
        if (!tree_) {
            tree_ = p;
        } else {
            ASSERT_EQ(nodeWrapInGroup(&tree_, p), 0);
        }
    }
    std::string path = fmtTempPath("many.asc");
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    const std::string text = fmtReadFile(path);
    // First proves that the footer really falls between the name and the mesh line. If the
    // writer's layout changed, the counts below could pass without testing the case.
    ASSERT_NE(text.find("\"\n\n" + std::string(37, ' ') + "Page 3\n\n\n\nTri-mesh,"),
              std::string::npos);
    ASSERT_EQ(fmtImportFile(&back_, path.c_str()), 0);
    int objects = 0;
    // Counts objects as well as faces, so a triangle lost at the page break, or merged into its
    // neighbour, would show.
    for (void* c = nodeFirstSubobject(back_); c; c = nodeNextSubobject(c))
        objects += nodeGetClassId(c) == kClassPolyhedron;
    EXPECT_EQ(objects, kObjects);
    EXPECT_EQ(treeStats(back_).faces, kObjects);
}

TEST_F(WritersTest, StudioAsciiOfNothingIsOnePage) {
    Polyhedron* empty = nullptr;
    ASSERT_EQ(polyhCreate(&empty), 0);
    std::string path = fmtTempPath("empty.asc");
    (void)nodeDeleteTree(tree_);
    tree_ = nullptr;
    // A null tree still gives a complete page.
    ASSERT_EQ(fmtWrite3dsAscii(nullptr, path.c_str(), 0), 0);
    std::vector<std::string> l = lines(fmtReadFile(path));
    // 61 lines of text, padded if need be, and the five of the footer.
    ASSERT_EQ(l.size(), 66u);
    EXPECT_EQ(l[0], "Ambient light color: Red=0.3 Green=0.3 Blue=0.3");
    EXPECT_EQ(l[62], std::string(37, ' ') + "Page 1");
    (void)nodeDeleteTree(empty);
}

TEST_F(WritersTest, UniqueNames) {
    // One list serves all the calls, since a name is unique only against those given out before
    // it. Three inputs shorten to Box1, and the second and third get 001 and 002. In the last,
    // both bytes of the UTF-8 letter are dropped.
    AscNameList names;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Box 1", "Box1"}, {"Box-1", "Box1001"}, {"Box.1", "Box1002"}, {"B\xC3\xA4r", "Br"}};
    for (const Case& c : cases) {
        std::string name = c.in;
        ASSERT_EQ(asc3dsUniqueName(&name, &names), 0);
        EXPECT_EQ(name, c.out);
    }
}

// ezdxf's reading of our DXF: its faces, layers and box; and its audit.
struct EzdxfView {
    // Stays at -1 if the script prints no face count, which no expected number matches.
    int64_t faces = -1;
    std::vector<std::string> layers, audit;
    float min[3] = {}, max[3] = {};
};
EzdxfView ezdxfRead(const std::string& path) {
    EzdxfView v;
    // Sends the error output into the same pipe, so a Python failure reaches the reading loop as
    // text.
    std::string cmd = std::string(VLX_DEBIAN_PYTHON) + " " + VLX_DXF_AUDIT + " '" + path + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[1024];
    while (p && std::fgets(buf, sizeof buf, p)) {
        std::istringstream in(buf);
        std::string word;
        in >> word;
        if (word == "faces") {
            in >> v.faces;
        } else if (word == "layer") {
            in >> word;
            v.layers.push_back(word);
        } else if (word == "box") {
            in >> v.min[0] >> v.min[1] >> v.min[2] >> v.max[0] >> v.max[1] >> v.max[2];
        } else {
            // Any line with an unknown first word is kept whole. Audit messages and Python errors
            // both land here and fail the test that expects none.
            v.audit.push_back(buf);
        }
    }
    if (p) pclose(p);
    return v;
}

TEST_F(WritersTest, DxfReadsBackThroughEzdxfAndOurReader) {
    std::string path = fmtTempPath("out.dxf");
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    EzdxfView v = ezdxfRead(path);
    // DXF faces can have four corners, so the quadrangles stay whole: 2 * 6 = 12, where the ASCII
    // file has 24.
    EXPECT_EQ(v.faces, 12);
    EXPECT_EQ(v.layers, (std::vector<std::string>{"mycube", "mycube001"}));
    MeshStats a = treeStats(tree_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v.min[i], a.min[i]);
        EXPECT_FLOAT_EQ(v.max[i], a.max[i]);
    }
    // Reports each audit line as a failure of its own, so one run shows them all.
    for (const std::string& line : v.audit) ADD_FAILURE() << "ezdxf audit: " << line;

    ASSERT_EQ(fmtImportFile(&back_, path.c_str()), 0);
    MeshStats b = treeStats(back_);
    EXPECT_EQ(b.faces, 12);
    EXPECT_EQ(b.positions, a.positions);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(b.max[i] - b.min[i], a.max[i] - a.min[i]);  // the import centres
}

// Colour numbers run modulo 256, from 0 in every object or, with "Make all
// object materials unique", on from the last object's largest index.
TEST_F(WritersTest, DxfColours) {
    // Changes face 0 only. Face 1 still uses material 0, so each cube now has the indices 0, 1, 2
    // and 300.
    for (void* c = nodeFirstSubobject(tree_); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassPolyhedron)
            static_cast<Polyhedron*>(c)->faces[0]->material = 300;
    }
    std::string path = fmtTempPath("colours.dxf");
    auto colours = [&] {
        std::set<std::string> seen;
        std::vector<std::string> l = lines(fmtReadFile(path));
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            // In DXF a line with the group code is followed by a line with its value, and 62 is
            // the colour number. Values of 15 are left out of the set, so a face colour of 15
            // would go unseen here.
            if (l[i] == " 62" && l[i + 1] != "15") seen.insert(l[i + 1]);
        }
        return seen;
    };
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    // 300 - 256 = 44. Both cubes start from 0, so they give the same four numbers.
    EXPECT_EQ(colours(), (std::set<std::string>{"0", "1", "2", "44"}));
    (void)svSet(127, 64);
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    // 301 + 300, 301, 301 + 1 and 301 + 2 for the object written second.
    EXPECT_EQ(colours(), (std::set<std::string>{"0", "1", "2", "44", "89", "45", "46", "47"}));
}

TEST_F(WritersTest, DxfSplitsLongFacesIntoTriangles) {
    Polyhedron* p = nullptr;
    // Stops at the first polyhedron; the other cube keeps its six quadrangles.
    for (void* c = nodeFirstSubobject(tree_); c && !p; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) == kClassPolyhedron) p = static_cast<Polyhedron*>(c);
    }
    ASSERT_NE(p, nullptr);
    float* grown = fmtAllocFloats(27);
    // Has to come before the old array is freed. The new one has room for nine vertices, and the
    // eight old ones keep their numbers, so the other faces stay valid.
    std::memcpy(grown, p->vertices, 24 * sizeof(float));
    grown[24] = 1.5f, grown[25] = 0.5f, grown[26] = 0;  // beside the bottom face
    memFree(p->vertices);
    p->vertices = grown;
    p->vertexCount = 9;
    PolyFace* pentagon = faceNewEmpty(5);
    // The bottom face 0, 2, 3, 1 with the new vertex 8 put between 3 and 1, where it pushes that
    // edge outwards.
    const uint32_t v[5] = {0, 2, 3, 8, 1};
    for (int k = 0; k < 5; ++k) pentagon->corners[k].vertex = v[k];
    // Frees the old quadrangle before its slot is reused, or nothing would point to it any more.
    faceFree(&p->faces[0]);
    p->faces[0] = pentagon;
    std::string path = fmtTempPath("pentagon.dxf");
    ASSERT_EQ(fmtExportFile(tree_, path.c_str(), 0), 0);
    EzdxfView view = ezdxfRead(path);
    // A face of n corners splits into n - 2 triangles. The 11 untouched quadrangles and 3
    // triangles make 14.
    EXPECT_EQ(view.faces, 12 + 2);  // the pentagon gives three
}
}  // namespace
