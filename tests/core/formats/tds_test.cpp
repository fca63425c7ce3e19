// The 3D Studio binary reader: hand-made chunk files and files assimp wrote.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/nodename.h"
#include "core/scene/files/objfile.h"
#include "tests/core/formats/peertest.h"

namespace {
// Builds 3D Studio files in memory from nested chunk helpers, imports them and inspects the node
// tree that comes back. The small helpers encode numbers and names, the middle ones wrap them as
// point, face, material and object chunks, and file() adds the outermost layers. The tests cover
// geometry and material numbering, the search for texture files, and input that is cut or
// contradicts itself. Some settings are changed through svSet before an import, because they steer
// the texture search.
class TdsTest : public FormatsTest {};

std::string le16(uint16_t v) {
    // Low byte first: 0x4110 becomes 10 41.
    return std::string{char(v & 0xFF), char(v >> 8)};
}
std::string le32(uint32_t v) {
    return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16));
}
std::string leFloat(float f) {
    uint32_t v;
    // Copies the bit pattern; a cast to uint32_t would convert the value, turning 0.5 into 0.
    std::memcpy(&v, &f, 4);
    return le32(v);
}
std::string chunk(uint16_t id, const std::string& body) {
    // The length counts the chunk's own six header bytes, so a two-byte body gives 8. Nested
    // chunks need no further care, since a child is a finished string before its parent measures
    // it.
    return le16(id) + le32(uint32_t(body.size() + 6)) + body;
}
std::string name(const std::string& n) {
    return n + std::string(1, '\0');
}

std::string points(const std::vector<float>& v) {
    // The count is in points, not floats: the 12 floats of kTri give 4.
    std::string b = le16(uint16_t(v.size() / 3));
    for (float f : v) b += leFloat(f);
    return chunk(0x4110, b);
}
std::string faces(const std::vector<std::array<uint16_t, 3>>& f, const std::string& subs = "") {
    std::string b = le16(uint16_t(f.size()));
    // The fourth word of a face is its flag word, zero here. Leaving it out would shift the faces
    // that follow.
    for (auto& t : f) b += le16(t[0]) + le16(t[1]) + le16(t[2]) + le16(0);
    // The material groups go inside the face chunk, after the face records, so its length covers
    // them too.
    return chunk(0x4120, b + subs);
}
std::string group(const std::string& material, const std::vector<uint16_t>& list) {
    // The face numbers in a group start from 0 and refer to the face list of the enclosing chunk.
    std::string b = name(material) + le16(uint16_t(list.size()));
    for (uint16_t f : list) b += le16(f);
    return chunk(0x4130, b);
}
std::string object(const std::string& n, const std::string& mesh) {
    return chunk(0x4000, name(n) + chunk(0x4100, mesh));
}
std::string percent(uint16_t id, uint8_t v) {
    // The value sits in a chunk of its own inside the property chunk, so 40 takes 2 + 6 + 6 = 14
    // bytes.
    return chunk(id, chunk(0x0030, le16(v)));
}
std::string material(const std::string& n, const std::string& props) {
    return chunk(0xAFFF, chunk(0xA000, name(n)) + props);
}
std::string file(const std::string& meshData) {
    return chunk(0x4D4D, chunk(0x0002, le32(3)) + chunk(0x3D3D, meshData));
}

// Four points, not three: the origin and one on each axis at 1, 2 and 3. Valid face references are
// therefore 0 to 3.
const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};

TEST_F(TdsTest, ObjectsMaterialsAndGroups) {
    std::string red =
        material("Red", chunk(0xA020, chunk(0x0011, std::string("\xFF\x00\x00", 3))) +
                            percent(0xA050, 40) + chunk(0xA100, le16(3)) + percent(0xA040, 50));
    std::string plain = material("Plain", chunk(0xA100, le16(3)));  // no colour
    // Red also lists face 9 of a mesh with three faces; the import must still succeed and give Red
    // to face 0 alone.
    std::string mesh =
        points(kTri) + faces({{0, 1, 2}, {0, 1, 3}, {0, 2, 3}},
                             group("Red", {0, 9}) + group("Plain", {1}) + group("None", {2}));
    void* tree = nullptr;
    ASSERT_EQ(importBytes("two.3ds",
                          file(red + plain + object("Alpha", mesh) +
                               object("Beta", points(kTri) + faces({{3, 2, 1}}))),
                          &tree),
              0);
    // Two objects come back under a group. With one object, as in the tests below, the root is the
    // polyhedron itself.
    ASSERT_EQ(nodeGetClassId(tree), kClassGroup);
    Polyhedron* a = static_cast<Polyhedron*>(nodeFindChild(tree, kClassPolyhedron));
    Polyhedron* b = static_cast<Polyhedron*>(nodeNextOfClass(a, kClassPolyhedron));
    ASSERT_EQ(nodeGetClassId(b), kClassPolyhedron);
    char text[64];
    (void)nodeGetName(a, text, sizeof text);
    EXPECT_STREQ(text, "Alpha");
    (void)nodeGetName(b, text, sizeof text);
    EXPECT_STREQ(text, "Beta");
    ASSERT_EQ(a->faceCount, 3);
    // The file lists this face as 0, 1, 2, and the reader reverses the corner order.
    EXPECT_EQ(a->faces[0]->corners[0].vertex, 2u);  // corners c, b, a
    EXPECT_EQ(a->faces[0]->corners[2].vertex, 0u);
    // Face 0 takes Red; the uncoloured Plain and the unknown None leave
    // theirs on the grey material after the file's two.
    EXPECT_EQ(a->faces[0]->material, 0);
    EXPECT_EQ(a->faces[1]->material, 2);
    EXPECT_EQ(a->faces[2]->material, 2);
    // The file's two materials keep indices 0 and 1, even though no face uses Plain, and the added
    // grey takes index 2.
    ASSERT_EQ(a->materials.count, 3);
    MaterialNode* m = materialAt(a, 0);
    // The 40 percent under 0xA050 is transparency, so 60 percent opacity remains as the fourth
    // value.
    EXPECT_EQ(colourOf(m), (std::array<uint8_t, 4>{255, 0, 0, 60}));  // 153 of 255
    EXPECT_EQ(m->exp, 50);  // phong with 50 % shininess: 0.3, 0.3, 0.5
    EXPECT_EQ(m->ks, 30);
    EXPECT_EQ(colourOf(materialAt(a, 2)), (std::array<uint8_t, 4>{192, 192, 192, 100}));
    // Beta has no group at all, so its face falls back to the same grey index as Alpha's unmatched
    // faces.
    EXPECT_EQ(b->faces[0]->material, 2);
    (void)nodeDeleteTree(tree);
}

TEST_F(TdsTest, TextureMaps) {
    // The file on disk is in capitals while the material asks for brick.tga, so the search has to
    // ignore case. The contents are no image, yet the import keeps the path.
    fmtWriteFile(fmtTempPath("BRICK.TGA"), "not really an image");
    (void)svSet(141, 2);  // do not look for the SET file
    // In both map chunks the file name starts 14 bytes into the body; the bytes before it are zero
    // here.
    std::string mats =
        material("Wall", chunk(0xA020, chunk(0x0011, "\x10\x20\x30")) +
                             chunk(0xA200, std::string(14, '\0') + name("brick.tga"))) +
        material("Sky", chunk(0xA200, std::string(14, '\0') + name("CLOUDS.GIF")));
    std::string mesh = points(kTri) + faces({{0, 1, 2}}, group("Wall", {0}));
    void* tree = nullptr;
    ASSERT_EQ(importBytes("maps.3ds", file(mats + object("Box", mesh)), &tree), 0);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    MaterialNode* wall = materialAt(p, 0);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->texFile, 0u);
    EXPECT_EQ(std::string(atomGetString(wall->texFile)), fmtTempPath("BRICK.TGA"));
    // The unresolved map leaves its material in place, with texFile at 0.
    EXPECT_EQ(materialAt(p, 1)->texFile, 0u);
    EXPECT_EQ(svGet(148) & kMissingTexture, kMissingTexture);  // the GIF map
    EXPECT_EQ(headlessMessageBoxCount(), 1u);                  // the missing-references report
    (void)nodeDeleteTree(tree);
}

TEST_F(TdsTest, TheSetFileNamesMapDirectories) {
    const std::string dir = fmtTempPath("maps");
    (void)mkdir(dir.c_str(), 0700);
    fmtWriteFile(dir + "/Wood.tga", "not really an image");
    const std::string set = fmtTempPath("3ds.set");
    // The first path is relative and ends in a DOS backslash; it has to lead to the maps directory
    // beside the SET file. The second does not exist and must not spoil the search.
    fmtWriteFile(set, "; map directories\nMAP-PATH = \"maps\\\"\nMAP-PATH = \"C:\\none\"\n");
    (void)svSet(141, 1);
    (void)svSet(142, atomIntern(set.c_str()));
    std::string mats = material("Oak", chunk(0xA200, std::string(14, '\0') + name("WOOD.TGA")));
    std::string mesh = points(kTri) + faces({{0, 1, 2}});
    void* tree = nullptr;
    ASSERT_EQ(importBytes("set.3ds", file(mats + object("Box", mesh)), &tree), 0);
    MaterialNode* oak = materialAt(static_cast<Polyhedron*>(tree), 0);
    ASSERT_NE(oak->texFile, 0u);
    // The path carries the spelling found on disk, Wood.tga, not the WOOD.TGA of the material.
    EXPECT_EQ(std::string(atomGetString(oak->texFile)), dir + "/Wood.tga");
    EXPECT_EQ(svGet(148), 0);
    // The import must leave the setting as the test made it.
    EXPECT_EQ(svGet(141), 1);
    (void)nodeDeleteTree(tree);

    // Asked for the SET file, the user cancels: the map is reported missing.
    (void)svSet(141, 0);
    ASSERT_EQ(importBytes("ask.3ds", file(mats + object("Box", mesh)), &tree), 0);
    EXPECT_EQ(svGet(148) & kMissingTexture, kMissingTexture);
    (void)nodeDeleteTree(tree);
}

TEST_F(TdsTest, DamagedFiles) {
    std::string good =
        file(material("Red", chunk(0xA020, chunk(0x0011, std::string("\xFF\x00\x00", 3)))) +
             object("Alpha", points(kTri) + faces({{0, 1, 2}}, group("Red", {0}))));
    // Tries each proper prefix from the bare six-byte root header upwards. The root's length then
    // reaches past the end of the file, so each cut has to fail and hand back no tree. The exact
    // code may differ with the place of the cut, hence only its sign is checked.
    for (size_t n = 6; n < good.size(); ++n) {
        void* tree = nullptr;
        EXPECT_LT(importBytes("cut.3ds", good.substr(0, n), &tree), 0) << "cut at " << n;
        EXPECT_EQ(tree, nullptr);
    }
    // Claims 60000 points, 720000 bytes of coordinates, in a chunk that holds four.
    std::string hostilePoints = le16(60000) + leFloat(0);
    std::string hostileFaces = le16(60000) + le16(0);
    // The impossible counts and lengths give errRead, while well-formed files that yield no faces
    // give errBadInput. A chunk length of 2 is less than the six bytes already read for its
    // header, so stepping on by it would move backwards.
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"a point count beyond the chunk", file(object("A", chunk(0x4110, hostilePoints))),
         errRead},
        {"a face count beyond the chunk",
         file(object("A", points(kTri) + chunk(0x4120, hostileFaces))), errRead},
        {"a chunk longer than its parent",
         file(object("A", le16(0x4110) + le32(4000) + points(kTri))), errRead},
        {"a chunk shorter than its header", file(le16(0x4000) + le32(2)), errRead},
        {"no object", file(material("Red", "")), errBadInput},
        {"an object without faces", file(object("A", points(kTri))), errBadInput},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value, so the null check below shows that a failed import clears
        // the pointer.
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.3ds", c.bytes, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
    // A face naming a point the object lacks is left out and counted.
    void* tree = nullptr;
    // kTri has points 0 to 3, so the corner 7 condemns the second face only and the import still
    // returns 0.
    ASSERT_EQ(importBytes("gap.3ds",
                          file(object("A", points(kTri) + faces({{0, 1, 2}, {0, 1, 7}}))), &tree),
              0);
    EXPECT_EQ(static_cast<Polyhedron*>(tree)->faceCount, 1);
    EXPECT_EQ(fmtDroppedFaces(), 1);
    (void)nodeDeleteTree(tree);
}
}  // namespace
