// Hand-made fixtures of the Videoscape and the older native object files,
// built from the formats' descriptions.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/nodename.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Imports hand-made Videoscape and older native files and checks the polyhedra, materials and
// groups that come out, or the error code. The Videoscape files are plain strings. The native ones
// start as OldRecord values, which textRecord and binaryRecord write in the two forms and oldFile
// puts behind a common header, so that one expectation can be tested against both. A native tree
// is a flat run of records, parent first, in which each record's descendant count tells how many
// of the following ones lie below it.
class OldFormatsTest : public FormatsTest {};

// --- Videoscape -----------------------------------------------------------

const std::string kSquare = "3DG1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 2\n";

TEST_F(OldFormatsTest, VideoscapeQuadAndItsPalette) {
    void* tree = nullptr;
    // A polygon line holds the corner count, the vertex indices and a colour key, here four
    // corners and key 15. The last vertex, (0, 1, 2) in the file, is the one checked below.
    ASSERT_EQ(importBytes("quad.geo", kSquare + "4 0 1 2 3 15\n", &tree), 0);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    ASSERT_EQ(p->faceCount, 1);
    EXPECT_EQ(p->faces[0]->count, 4);
    EXPECT_EQ(p->faces[0]->flags, kFaceTwoSided);
    EXPECT_EQ(p->faces[0]->normalCorners[0], 3);
    // (a, b, c) in the file is (-a, -c, b) here.
    EXPECT_EQ(p->vertices[9], -0.0f);
    EXPECT_EQ(p->vertices[10], -2.0f);
    EXPECT_EQ(p->vertices[11], 1.0f);
    ASSERT_NE(materialAt(p, 0), nullptr);
    EXPECT_EQ(colourOf(materialAt(p, 0)), (std::array<uint8_t, 4>{192, 192, 192, 100}));
    EXPECT_EQ(materialAt(p, 0)->shader, kShaderPhong);
    EXPECT_EQ(materialAt(p, 0)->facet, kFacetFaceted);
    (void)nodeDeleteTree(tree);
}

TEST_F(OldFormatsTest, VideoscapeColourKeys) {
    // Keys in order of first use: 47 flat, 143 auto-faceted, 79 see-through;
    // -12 announces two detail polygons that leave no face.
    const std::string geo =
        "3DG1 -4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
        "3 0 1 2 47\n3 0 2 3 143\n3 1 2 3 79\n"
        "3 0 1 3 -12\n2\n3 0 1 2 1\n3 0 1 2 1\n"
        "2 0 1 15\n3 0 1 2 47\n";
    void* tree = nullptr;
    ASSERT_EQ(importBytes("keys.geo", geo, &tree), 0);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    // The count in the file is -4, and its four vertices still have to arrive.
    ASSERT_EQ(p->vertexCount, 4u);
    ASSERT_EQ(p->faceCount, 5);
    // A material is made at the first use of a key, so the last polygon shares index 0 with the
    // first. The two-corner polygon leaves neither a face nor a material for its key 15.
    const uint16_t kIndex[5] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->faces[i]->material, kIndex[i]);
    ASSERT_EQ(p->materials.count, 4);
    EXPECT_EQ(materialAt(p, 0)->shader, kShaderFlat);
    EXPECT_EQ(materialAt(p, 1)->facet, kFacetAuto);
    EXPECT_EQ(materialAt(p, 2)->alpha, 30);  // 77 of 255
    EXPECT_EQ(colourOf(materialAt(p, 3)), (std::array<uint8_t, 4>{208, 32, 32, 100}));
    EXPECT_EQ(materialAt(p, 3)->ka, 25);  // key 12: phong, 0.25, 0.3, 0.02
    (void)nodeDeleteTree(tree);
}

TEST_F(OldFormatsTest, VideoscapeFailures) {
    const struct {
        const char* what;
        std::string geo;
        int32_t rc;
    } kCases[] = {
        {"only two-corner polygons", kSquare + "2 0 1 15\n2 1 2 15\n", errBadInput},
        {"a cut polygon", kSquare + "4 0 1 2", errRead},
        {"a cut vertex list", "3DG1\n4\n0 0 0\n1 0", errRead},
        {"a hostile vertex count", "3DG1\n2000000000\n0 0 0\n", errRead},
        {"only missing vertices", kSquare + "3 4 5 6 15\n", errBadInput},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value so that the check below proves that a failed import resets
        // the pointer.
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.geo", c.geo, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
}

// --- Older native objects -------------------------------------------------

struct OldRecord {
    std::string name;
    // Counts all records below this one, not just its direct children: A with B, C, D and E
    // beneath it has 4.
    uint16_t descendants;
    // Bit 0x4 marks a pure group, whose record ends after the colours in both forms.
    uint32_t flags;
    std::vector<std::array<uint8_t, 4>> colours;
    // One colour index for each face.
    std::vector<uint8_t> matls;
    std::vector<float> verts;  // x, y, z, u, v
    std::vector<std::vector<uint16_t>> faces;
};

// The fourth byte of a colour holds attribute bits: 0x10 for red, 0xC0 (0x80 and 0x40 together)
// for blue. The single face uses colour 1, the blue one. Each uv repeats the x and y of its
// vertex, so a mixed-up order would show.
OldRecord triangle(const std::string& name, uint16_t descendants = 0) {
    return {name,       descendants,
            0,          {{255, 0, 0, 0x10}, {0, 0, 255, 0xC0}},
            {1},        {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
            {{0, 1, 2}}};
}
OldRecord group(const std::string& name, uint16_t descendants) {
    return {name, descendants, 0x4, {}, {}, {}, {}};
}

// Fields follow each other in the order binaryRecord uses, but here the uv pair stands on the line
// of its vertex. A vertex takes five numbers in verts, hence the division by 5.
std::string textRecord(const OldRecord& r) {
    std::string t = "name " + r.name + " chldcnt " + std::to_string(r.descendants) + "\n";
    t += "pos\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n";
    for (const char* w : {"cpos", "opos"})
        t += std::string(w) + "\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    char line[128];
    std::snprintf(line, sizeof line, "flag %x\nqcols %zu\n", r.flags, r.colours.size());
    t += line;
    for (auto& c : r.colours)
        t += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
             std::to_string(c[3]) + "\n";
    if (r.flags & 4) return t;
    t += "matls " + std::to_string(r.matls.size()) + "\n";
    for (uint8_t m : r.matls) t += std::to_string(m) + "\n";
    t += "verts " + std::to_string(r.verts.size() / 5) + "\n";
    for (size_t i = 0; i < r.verts.size(); i += 5) {
        std::snprintf(line, sizeof line, " %g %g %g %g %g\n", r.verts[i], r.verts[i + 1],
                      r.verts[i + 2], r.verts[i + 3], r.verts[i + 4]);
        t += line;
    }
    t += "ll_len 0\nfaces " + std::to_string(r.faces.size()) + "\n";
    for (auto& f : r.faces) {
        t += "flag 0 snrms 2 0 1 vicnt " + std::to_string(f.size()) + " holes 0\n";
        for (uint16_t v : f) t += std::to_string(v) + " ";
        t += "\n";
    }
    return t;
}

void be16(std::string& b, uint16_t v) {
    b += char(v >> 8);
    b += char(v & 0xFF);
}
void beFloat(std::string& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xFF);
}

// A nonzero nameLength replaces only the length that is written, while the name keeps its real
// bytes, so a record can claim more than it holds. With 0 the true length is used.
std::string binaryRecord(const OldRecord& r, uint16_t nameLength = 0) {
    std::string b;
    be16(b, nameLength ? nameLength : uint16_t(r.name.size()));
    b += r.name;
    be16(b, r.descendants);
    const float axes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float a : axes) beFloat(b, a);
    const float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (float a : m) beFloat(b, a);
    b += std::string(16 + 64, '\0');
    be16(b, uint16_t(r.flags));
    be16(b, uint16_t(r.colours.size()));
    for (auto& c : r.colours) b.append(reinterpret_cast<const char*>(c.data()), 4);
    if (r.flags & 4) return b;
    be16(b, uint16_t(r.matls.size()));
    for (uint8_t m : r.matls) b += char(m);
    const size_t n = r.verts.size() / 5;
    be16(b, uint16_t(n));
    // All positions come first and all uv pairs after them, unlike the text form, where they share
    // a line.
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) beFloat(b, r.verts[5 * i + k]);
    for (size_t i = 0; i < n; ++i)
        for (int k = 3; k < 5; ++k) beFloat(b, r.verts[5 * i + k]);
    // The counterpart of the text form's "ll_len 0".
    be16(b, 0);
    be16(b, uint16_t(r.faces.size()));
    for (auto& f : r.faces) {
        b += char(0);
        // The explicit length 3 keeps the zero byte in the middle; without it the string would end
        // after the first byte.
        b += std::string("\x02\x00\x01", 3);
        be16(b, uint16_t(f.size()));
        b += char(0);
        for (uint16_t v : f) be16(b, v);
    }
    return b;
}

std::string oldFile(char form, const std::vector<OldRecord>& records) {
    // The prefix has to be a std::string: adding a char to a bare literal would move a pointer
    // instead of appending. The header comes to 16 bytes.
    std::string f = std::string("BRE") + form + "SOBJVERS0001";
    for (const OldRecord& r : records) f += form == 'A' ? textRecord(r) : binaryRecord(r);
    return f;
}

TEST_F(OldFormatsTest, OlderNativeRecordsInBothForms) {
    for (char form : {'A', 'B'}) {
        SCOPED_TRACE(form);
        void* tree = nullptr;
        ASSERT_EQ(importBytes("one.sob", oldFile(form, {triangle("Tri")}), &tree), 0);
        ASSERT_EQ(nodeGetClassId(tree), kClassPolyhedron);  // no group for chldcnt 0
        Polyhedron* p = static_cast<Polyhedron*>(tree);
        ASSERT_EQ(p->faceCount, 1);
        EXPECT_EQ(p->faces[0]->material, 1);
        EXPECT_EQ(p->faces[0]->corners[2].uv, 2u);  // texture vertex = vertex
        ASSERT_EQ(p->uvCount, 3u);
        // The v of vertex 2: two floats per uv, so index 2 * 2 + 1.
        EXPECT_EQ(p->uvs[5], 1.0f);
        ASSERT_EQ(p->materials.count, 2);
        MaterialNode* red = materialAt(p, 0);
        EXPECT_EQ(colourOf(red), (std::array<uint8_t, 4>{255, 0, 0, 100}));
        EXPECT_EQ(red->ks, 30);  // attribute 0x10: phong 0.3, 0.3, 0.6
        EXPECT_EQ(red->exp, 60);
        MaterialNode* blue = materialAt(p, 1);
        EXPECT_EQ(blue->alpha, 30);  // 0x40: 77 of 255
        EXPECT_EQ(blue->facet, kFacetSmooth);
        (void)nodeDeleteTree(tree);
    }
}

// Counts direct children only and leaves out materials and animation scripts, which hang in the
// same list of subobjects.
int32_t childCount(void* node) {
    int32_t n = 0;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        n += nodeGetClassId(c) != kClassMaterial && nodeGetClassId(c) != kClassAnimScript;
    return n;
}

TEST_F(OldFormatsTest, OlderNativeTrees) {
    for (char form : {'A', 'B'}) {
        SCOPED_TRACE(form);
        void* tree = nullptr;
        // A pure group of two plain records: its carrier polyhedron goes.
        ASSERT_EQ(importBytes("grp.sob",
                              oldFile(form, {group("G", 2), triangle("a"), triangle("b")}), &tree),
                  0);
        ASSERT_EQ(nodeGetClassId(tree), kClassGroup);
        EXPECT_EQ(childCount(tree), 2);
        (void)nodeDeleteTree(tree);
        // A holds B, B holds C; and a pure group nested inside a subtree
        // consumes exactly its own records.
        ASSERT_EQ(importBytes("deep.sob",
                              oldFile(form, {triangle("A", 4), triangle("B", 1), triangle("C"),
                                             group("D", 1), triangle("E")}),
                              &tree),
                  0);
        ASSERT_EQ(nodeGetClassId(tree), kClassGroup);
        EXPECT_EQ(childCount(tree), 3);  // A's polyhedron, group B, group D
        // Starts at the second subobject and stops at the first group from there, which is B
        // because the records keep their order.
        void* b = nodeNextSubobject(nodeFirstSubobject(tree));
        while (b && nodeGetClassId(b) != kClassGroup) b = nodeNextSubobject(b);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(childCount(b), 2);  // B's polyhedron and C
        (void)nodeDeleteTree(tree);
    }
}

TEST_F(OldFormatsTest, OlderNativeHeadersAndBadRecords) {
    // Version 0002 passes the header check. The record claims a name of 300 bytes although only
    // 273 follow the length field, and the code expected is errCorrupt, not a read error.
    std::string longName = "BREBSOBJVERS0002" + binaryRecord(triangle("x"), 300);
    std::string good = oldFile('B', {triangle("A", 1), triangle("B")});
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"a newer version", "BREASOBJVERS0003" + textRecord(triangle("x")), errWrongVersion},
        {"another form letter", "BREXSOBJVERS0001" + textRecord(triangle("x")), errRead},
        {"a name of 300 bytes", longName, errCorrupt},
        {"a text field that is no number", "BREASOBJVERS0000name x chldcnt zero\n", errRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.sob", c.bytes, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
    // Starts at 16, a header with no record behind it. Each record takes 275 bytes, so the cut at
    // 291 leaves A whole; that must fail too, because A announces a descendant that never comes.
    for (size_t n = 16; n < good.size(); ++n) {
        void* tree = nullptr;
        EXPECT_LT(importBytes("cut.sob", good.substr(0, n), &tree), 0) << "cut at " << n;
        EXPECT_EQ(tree, nullptr);
    }
}
}  // namespace
