// The 3D Studio ASCII reader against hand-made mesh exports.
#include <string>

#include "core/base/nodename.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Feeds text in the style of 3D Studio's ASCII mesh export to the importer and checks the
// polyhedra it builds. mesh() writes one complete object, with or without mapping coordinates, and
// the tests join such objects with lights and cameras or cut them short. A successful import is
// checked down to single coordinates; a failed one must give its exact code and no tree.
class TdsAsciiTest : public FormatsTest {};

const std::string kLight = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\n";

std::string mesh(const std::string& name, bool mapped) {
    std::string t = "Named object: \"" + name + "\"\nTri-mesh, Vertices: 4     Faces: 2\n";
    if (mapped) t += "Mapped\n";
    t += "Vertex list:\n";
    const char* kVerts[4] = {"X:0.0 Y:0.0 Z:0.0", "X:1.0 Y:0.0 Z:0.0", "X:0.0 Y:1.0 Z:0.0",
                             "X:1.0 Y:2.0 Z:3.0"};
    const char* kUv[4] = {" U:0 V:0", " U:1 V:0", " U:0 V:1", " U:0.5 V:0.25"};
    for (int i = 0; i < 4; ++i) {
        // Puts a page footer in the middle of the vertex list, where a reader that counts lines
        // would take it for vertex 2.
        if (i == 2) t += "Page 2\n";
        t += "Vertex " + std::to_string(i) + ":  " + kVerts[i] + (mapped ? kUv[i] : "") + "\n";
    }
    // Only face 0 names a material; face 1 has none of its own, and the test expects both to end
    // up on index 0.
    t += "Face list:\n"
         "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\nMaterial:\"Red Paint\"\nSmoothing:  1\n"
         "Face 1:    A:1 B:3 C:2 AB:1 BC:1 CA:1\nSmoothing:  1\n\n";
    return t;
}

TEST_F(TdsAsciiTest, MeshesLightsAndMapping) {
    // The lamp opens with the same "Named object" line as a mesh, so the reader has to look
    // further to tell them apart.
    const std::string text = kLight +
                             "Named object: \"Lamp\"\nDirect light\nPosition:  X:0 Y:0 Z:0\n\n" +
                             mesh("Box01", true) + mesh("Box02", false);
    void* tree = nullptr;
    ASSERT_EQ(importBytes("two.asc", text, &tree), 0);
    ASSERT_EQ(nodeGetClassId(tree), kClassGroup);
    Polyhedron* a = static_cast<Polyhedron*>(nodeFindChild(tree, kClassPolyhedron));
    Polyhedron* b = static_cast<Polyhedron*>(nodeNextOfClass(a, kClassPolyhedron));
    ASSERT_NE(b, nullptr);
    char text2[64];
    (void)nodeGetName(a, text2, sizeof text2);
    EXPECT_STREQ(text2, "Box01");
    ASSERT_EQ(a->vertexCount, 4u);  // the "Page" line is no vertex
    // Three floats a vertex, so 9 and 11 are the X and Z of vertex 3, the one after the page line.
    EXPECT_EQ(a->vertices[9], 1.0f);
    EXPECT_EQ(a->vertices[11], 3.0f);
    ASSERT_EQ(a->uvCount, 4u);
    // Two floats a vertex here: 6 and 7 are the U and V of vertex 3.
    EXPECT_EQ(a->uvs[6], 0.5f);
    EXPECT_EQ(a->uvs[7], 0.25f);
    ASSERT_EQ(a->faceCount, 2);
    EXPECT_EQ(a->faces[0]->corners[0].vertex, 2u);  // A, B, C become C, B, A
    EXPECT_EQ(a->faces[0]->corners[2].vertex, 0u);
    // The mapping index follows its corner through the reversal; otherwise the texture would be
    // mirrored on the face.
    EXPECT_EQ(a->faces[0]->corners[0].uv, 2u);
    EXPECT_EQ(b->uvCount, 0u);
    EXPECT_EQ(b->uvs, nullptr);
    for (Polyhedron* p : {a, b}) {
        ASSERT_EQ(p->materials.count, 1);
        // The name "Red Paint" has no influence on the colour: both objects get opaque white.
        EXPECT_EQ(colourOf(materialAt(p, 0)), (std::array<uint8_t, 4>{255, 255, 255, 100}));
        EXPECT_EQ(p->faces[1]->material, 0);
    }
    (void)nodeDeleteTree(tree);
}

TEST_F(TdsAsciiTest, Failures) {
    const std::string good = mesh("Box", true);
    // The hostile count would need 2000000000 * 12 = 24000000000 bytes, more than a 32-bit size
    // can hold, and has to be refused with errRead.
    const struct {
        const char* what;
        std::string text;
        int32_t rc;
    } kCases[] = {
        {"only a light and a camera",
         kLight + "Named object: \"Lamp\"\nDirect light\nNamed object: \"Cam\"\nCamera\n",
         errBadInput},
        {"a value missing after its colon", kLight + good.substr(0, good.find("Y:1.0") + 1), -102},
        {"a name without its closing quote", "Named object: \"Box", -102},
        {"counts that are not numbers", "Named object: \"Box\"\nTri-mesh, Vertices: x\n", errRead},
        {"a hostile vertex count",
         "Named object: \"Box\"\nTri-mesh, Vertices: 2000000000 Faces: 1\n", errRead},
        {"a list cut short", good.substr(0, good.find("Face list")), errRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A non-null start makes the null check below meaningful.
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.asc", c.text, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
}
}  // namespace
