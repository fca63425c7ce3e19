// The Wavefront reader and the colours guessed from material names.
#include "core/formats/objcolors.h"
#include "core/formats/wavefront.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Tests the Wavefront import at three levels: the helpers that read lines and vertex references,
// the guess of a colour from a material name, and whole files imported into a polyhedron. The
// whole-file tests write a short text, import it and compare vertices, faces and materials with
// values worked out by hand. Broken files must fail with a given code, while a single bad face
// costs only that face.
class WavefrontTest : public FormatsTest {};

TEST_F(WavefrontTest, ColoursFromMaterialNames) {
    // A result of 1 means no colour was recognised, and the output is then opaque white. The
    // fourth value is an opacity up to 255, unlike the percentage that colourOf gives for
    // materials below.
    const struct {
        const char* name;
        int32_t result;
        std::array<uint8_t, 4> rgba;
    } kCases[] = {
        {"darkgreen", 0, {0, 100, 0, 255}},        // "green" inside, "dark" of its set
        {"Steel_Blue", 0, {70, 130, 180, 255}},    // normalised to an exact name
        {"steelblue_metal", 0, {0, 0, 255, 255}},  // "blue" comes before "steelblue"
        {"ltgrey", 0, {211, 211, 211, 255}},       // abbreviation and modifier spelling
        {"glass", 0, {255, 255, 255, 30}},
        {"dkred", 0, {255, 0, 0, 255}},          // no "dark" in the red set
        {"lightwater", 0, {173, 216, 230, 20}},  // a modifier keeps the opacity
        {"widget", 1, {255, 255, 255, 255}},
        {"-_.", 1, {255, 255, 255, 255}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at zero, so the white expected for unknown names has to be written by the call
        // itself.
        std::array<uint8_t, 4> rgba{};
        EXPECT_EQ(fmtColorFromName(c.name, rgba.data()), c.result);
        EXPECT_EQ(rgba, c.rgba);
    }
}

TEST_F(WavefrontTest, VerticesFacesAndReferences) {
    // References count from 1, and negative ones back from the latest vertex: with four vertices,
    // -4 -3 -1 means indices 0, 1 and 3. The last line checks that "fo" is read as a face and that
    // a trailing backslash joins it to the next line.
    const std::string obj =
        "# made by hand\n"
        "v 1 2 3\nv 4 5 6 1.0\nv 7 8 9\nv 0 0 1\n"
        "vt 0 0\nvn 0 0 1\ng part\n"
        "f 1/1/1 2/2/2 3/3/3\n"
        "f -4 -3 -1\n"
        "f 1 2\n"      // too few: dropped
        "f 1 0 3 4\n"  // 0 resolves below the first vertex: abandoned
        "fo 1 2 \\\n 3 4\n";
    void* tree = nullptr;
    ASSERT_EQ(importBytes("hand.obj", obj, &tree), 0);
    ASSERT_EQ(nodeGetClassId(tree), kClassPolyhedron);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    ASSERT_EQ(p->vertexCount, 4u);
    EXPECT_EQ(p->vertices[1], 3.0f);  // (x, y, z) becomes (x, z, y)
    EXPECT_EQ(p->vertices[2], 2.0f);
    // Three of the five face lines survive; the short one and the one with a 0 are left out
    // without failing the import.
    ASSERT_EQ(p->faceCount, 3);
    const std::vector<std::vector<uint32_t>> kFaces = {{0, 1, 2}, {0, 1, 3}, {0, 1, 2, 3}};
    for (int32_t i = 0; i < 3; ++i) {
        const PolyFace* f = p->faces[i];
        ASSERT_EQ(f->count, int16_t(kFaces[i].size()));
        for (int16_t c = 0; c < f->count; ++c) EXPECT_EQ(f->corners[c].vertex, kFaces[i][c]);
        // The normal is taken from the last corner, the first and the second: 2, 0, 1 for a
        // triangle and 3, 0, 1 for the quadrangle.
        EXPECT_EQ(f->normalCorners[0], f->count - 1);
        EXPECT_EQ(f->normalCorners[1], 0);
        EXPECT_EQ(f->normalCorners[2], 1);
    }
    EXPECT_NE(p->edgeStrips, nullptr);
    (void)nodeDeleteTree(tree);
}

TEST_F(WavefrontTest, MaterialsByNameAndTheGreySpread) {
    // The first face comes before any usemtl and gets a material of its own. The default, foo and
    // bar have no known colour and share a grey ramp in steps of 255 / 3 = 85: 255, 170 and 85.
    // darkgreen sits between them at index 2 but takes no step of the ramp.
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "f 1 2 3\n"
        "usemtl foo\nf 1 2 3\n"
        "usemtl darkgreen\nf 1 2 3\n"
        "usemtl bar\nf 1 2 3\n"
        "usemtl foo\nf 3 2 1\n";
    void* tree = nullptr;
    ASSERT_EQ(importBytes("mats.obj", obj, &tree), 0);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    ASSERT_EQ(p->materials.count, 4);
    const std::array<uint8_t, 4> kColours[4] = {
        {255, 255, 255, 100}, {170, 170, 170, 100}, {0, 100, 0, 100}, {85, 85, 85, 100}};
    for (uint16_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(materialAt(p, i), nullptr);
        EXPECT_EQ(colourOf(materialAt(p, i)), kColours[i]);
        EXPECT_EQ(materialAt(p, i)->shader, kShaderPhong);
        EXPECT_EQ(materialAt(p, i)->facet, kFacetAuto);
    }
    // The second "usemtl foo" goes back to index 1 and adds no new material.
    const uint16_t kFaceMaterials[5] = {0, 1, 2, 3, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->faces[i]->material, kFaceMaterials[i]);
    (void)nodeDeleteTree(tree);
}

TEST_F(WavefrontTest, FailuresAndMissingVertices) {
    // An unreadable vertex gives errRead, whereas an unreadable face reference gives errBadInput.
    // The last case has one vertex and a face that needs three; once that face is dropped nothing
    // is left, which counts as bad input too.
    const struct {
        const char* what;
        std::string obj;
        int32_t rc;
    } kCases[] = {
        {"a reference that is no number", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", errBadInput},
        {"no face", "v 0 0 0\nv 1 0 0\n", errBadInput},
        {"no vertex", "g x\nf 1 2 3\n", errBadInput},
        {"a vertex that is no number", "v 0 zero 0\n", errRead},
        {"a cut vertex", "v 0 0", errRead},
        {"only missing vertices", "v 0 0 0\nf 1 2 3\n", errBadInput},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.obj", c.obj, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
    // A face naming a vertex the file lacks is left out and counted.
    void* tree = nullptr;
    // Vertex 9 of three: unlike the last case above, one good face remains, so the import
    // succeeds.
    ASSERT_EQ(importBytes("missing.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n", &tree),
              0);
    EXPECT_EQ(static_cast<Polyhedron*>(tree)->faceCount, 1);
    EXPECT_EQ(fmtDroppedFaces(), 1);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    // The user learns of the loss from the box, whose text carries the number of dropped faces.
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("1 faces"), std::string::npos);
    (void)nodeDeleteTree(tree);
}

TEST_F(WavefrontTest, TheLineReader) {
    const std::string path = fmtTempPath("lines.txt");
    // Covers a tab, a CR LF ending, a backslash continuation and a last line without a newline.
    fmtWriteFile(path, "a\tb\r\njoined \\\nline\nlast");
    FileStream* s = nullptr;
    ASSERT_EQ(strmOpen(&s, path.c_str(), "rb"), 0);
    char buf[64];
    // The tab becomes a single space and the CR LF is stripped, which leaves three characters.
    EXPECT_EQ(fmtReadLine(s, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "a b");
    // Six bytes hold five characters and the terminator. The rest of the joined line is thrown
    // away, so the next read starts at "last" and not in the middle of a line.
    EXPECT_EQ(fmtReadLine(s, buf, 6), 5);  // cut to the buffer, the line consumed
    EXPECT_STREQ(buf, "joine");
    EXPECT_EQ(fmtReadLine(s, buf, sizeof buf), 4);
    // The end is reported even with no buffer to fill.
    EXPECT_EQ(fmtReadLine(s, nullptr, 0), errEndOfFile);
    strmClose(s);
    int32_t n = 0;
    // Only the number before the first slash is taken. A reference that starts with the slash has
    // no vertex and is refused.
    EXPECT_EQ(fmtObjParseVertexRef("12/5/7", &n), 0);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(fmtObjParseVertexRef("/5", &n), errBadInput);
    EXPECT_EQ(fmtObjParseVertexRef("#", &n), errBadInput);
}
}  // namespace
