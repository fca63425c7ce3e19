// The LightWave and Imagine readers against fixtures built by hand from
// the formats' public descriptions. (assimp 5.2 reads none of these
// LightWave files: its first-generation reader builds no mesh from them.)
#include <string>
#include <vector>

#include "core/base/nodename.h"
#include "tests/core/formats/iffbytes.h"
#include "tests/core/formats/formatstest.h"

namespace {
// Builds LightWave and Imagine files in memory, imports them through the common entry point and
// compares the resulting tree with values worked out by hand. The small lw and im helpers nest
// from the inside out: fields go into chunks, chunks into a form, and a test hands the finished
// string to importBytes. Each format has one test of a file with deliberately awkward content and
// one of failures, which ends by cutting a good file at successive lengths. The fixture adds
// nothing to its base, which gives each test a fresh atom table and state variables.
class IffTest : public FormatsTest {};

// --- LightWave -----------------------------------------------------------

std::string lwPoints(const std::vector<float>& v) {
    // Three floats make a point, so the list length has to be a multiple of three.
    std::string d;
    for (float f : v) d += beFloats(f);
    return iffChunk("PNTS", d);
}
// The terminating zero counts towards the even length: "Red" takes 4 bytes as it is, while "Glow"
// comes to 5 and gets a second zero.
std::string lwName(const std::string& n) {
    std::string d = n + '\0';
    if (d.size() & 1) d += '\0';
    return d;
}
// Sub-chunks carry a 16-bit size, unlike the 32-bit one of a chunk. No padding is added here, so
// data should have an even length, as it does in every call below.
std::string lwSub(const char* id, const std::string& data) {
    return std::string(id, 4) + be16s(uint16_t(data.size())) + data;
}
// The record is a corner count, the point indices and then the surface. Surfaces count from 1 in
// the order of SRFS; a negative number is that surface with detail polygons following.
std::string lwPolygon(const std::vector<uint16_t>& idx, int16_t surface) {
    std::string d = be16s(uint16_t(idx.size()));
    for (uint16_t i : idx) d += be16s(i);
    return d + be16s(uint16_t(surface));
}

const std::vector<float> kPoints = {0, 0, 0, 1, 2, 3, 2, 0, 0, 0, 2, 0};

// The polygon with surface -2 is followed by a count of 1 and then its detail polygon, so the
// reader must step over both to stay in step with the records after them. The three-byte CRAP
// chunk makes it pass an unknown chunk of odd length. The explicit length 4 on the colour is
// needed because the literal contains zero bytes.
std::string lwFile() {
    return iffForm(
        "LWOB",
        lwPoints(kPoints) + iffChunk("SRFS", lwName("Red") + lwName("Shiny") + lwName("Glow")) +
            iffChunk("SURF", lwName("Red") + lwSub("COLR", std::string("\xFF\x00\x00\x00", 4)) +
                                 lwSub("FLAG", be16s(4))) +
            iffChunk("SURF", lwName("Shiny") + lwSub("GLOS", be16s(64)) + lwSub("SMAN", be32s(0))) +
            iffChunk("SURF", lwName("Glow") + lwSub("FLAG", be16s(3)) + lwSub("REFL", be16s(1))) +
            iffChunk("CRAP", "odd") +
            iffChunk("POLS", lwPolygon({0, 1, 2}, 1) + lwPolygon({0, 1, 2, 3}, -2) + be16s(1) +
                                 lwPolygon({1, 2, 3}, 3) + lwPolygon({0, 1}, 1) +
                                 lwPolygon({1, 2, 3}, 3)));
}

TEST_F(IffTest, LightWaveSurfacesAndPolygons) {
    void* tree = nullptr;
    ASSERT_EQ(importBytes("hand.lwo", lwFile(), &tree), 0);
    ASSERT_EQ(nodeGetClassId(tree), kClassPolyhedron);
    Polyhedron* p = static_cast<Polyhedron*>(tree);
    // The counts are asserted rather than expected because the indexing after them relies on them.
    ASSERT_EQ(p->vertexCount, 4u);
    EXPECT_EQ(p->vertices[4], 3.0f);  // (1, 2, 3) is (1, 3, 2) here
    EXPECT_EQ(p->vertices[5], 2.0f);
    ASSERT_EQ(p->faceCount, 3);  // no face for the detail or the 2-point polygon
    EXPECT_EQ(p->faces[0]->material, 1);
    EXPECT_EQ(p->faces[1]->material, 2);
    EXPECT_EQ(p->faces[1]->count, 4);
    EXPECT_EQ(p->faces[2]->material, 3);
    // Three surfaces give four entries: index 0 is a black default, so the 1-based surface numbers
    // serve directly as material indices.
    ASSERT_EQ(p->materials.count, 4);
    EXPECT_EQ(colourOf(materialAt(p, 0)), (std::array<uint8_t, 4>{0, 0, 0, 100}));
    MaterialNode* red = materialAt(p, 1);
    EXPECT_EQ(colourOf(red), (std::array<uint8_t, 4>{255, 0, 0, 100}));
    EXPECT_EQ(red->facet, kFacetAuto);  // FLAG bit 4: smoothing
    EXPECT_EQ(red->ka, 25);
    MaterialNode* shiny = materialAt(p, 2);
    EXPECT_EQ(colourOf(shiny), (std::array<uint8_t, 4>{254, 254, 254, 100}));  // no COLR
    EXPECT_EQ(shiny->exp, 32);                                                 // glossy
    EXPECT_EQ(materialAt(p, 3)->shader, kShaderMetal);  // luminous, reflective
    (void)nodeDeleteTree(tree);
}

TEST_F(IffTest, LightWaveFailures) {
    const std::string tri = iffChunk("POLS", lwPolygon({0, 1, 2}, 1));
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"no polygons", iffForm("LWOB", lwPoints(kPoints)), errBadInput},
        {"no points", iffForm("LWOB", tri), errBadInput},
        {"an empty point chunk", iffForm("LWOB", iffChunk("PNTS", "") + tri), errBadInput},
        {"only 2-point polygons",
         iffForm("LWOB", lwPoints(kPoints) + iffChunk("POLS", lwPolygon({0, 1}, 1))), errBadInput},
        {"a second-generation file", iffForm("LWO2", lwPoints(kPoints) + tri), errRead},
        {"another form", iffForm("ILBM", ""), errRead},
        {"a hostile polygon size",
         iffForm("LWOB", lwPoints(kPoints) + iffChunk("POLS", be16s(30000) + be16s(0))), errRead},
        {"a chunk beyond the file", iffForm("LWOB", "PNTS" + be32s(0x7FFFFFF0)), errRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value so that the check below proves the importer clears it on
        // failure.
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.lwo", c.bytes, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
    const std::string good = lwFile();
    // The first 12 bytes are the form's id, size and type; from there on, every shorter length
    // must be reported as a read error, never accepted as a smaller model.
    for (size_t n = 12; n < good.size(); ++n) {
        void* tree = nullptr;
        EXPECT_EQ(importBytes("cut.lwo", good.substr(0, n), &tree), errRead) << "cut at " << n;
    }
}

// --- Imagine -------------------------------------------------------------

std::string imPoints(const std::vector<int32_t>& fixed) {
    // Coordinates are 16.16 fixed point, so 65536 stands for 1.0; the count is of points, a third
    // of the values.
    std::string d = be16s(uint16_t(fixed.size() / 3));
    for (int32_t v : fixed) d += be32s(uint32_t(v));
    return iffChunk("PNTS", d);
}
std::string imEdges(const std::vector<std::array<uint16_t, 2>>& e) {
    std::string d = be16s(uint16_t(e.size()));
    for (auto& p : e) d += be16s(p[0]) + be16s(p[1]);
    return iffChunk("EDGE", d);
}
// The three numbers of a face index the edge list, not the points, so the reader has to derive the
// corners from the edges.
std::string imFaces(const std::vector<std::array<int16_t, 3>>& f) {
    std::string d = be16s(uint16_t(f.size()));
    for (auto& t : f) d += be16s(uint16_t(t[0])) + be16s(uint16_t(t[1])) + be16s(uint16_t(t[2]));
    return iffChunk("FACE", d);
}
// Colours belong to faces by position, which is why the list needs one entry even for a face that
// will be rejected.
std::string imColours(const std::vector<std::array<uint8_t, 3>>& c) {
    std::string d = be16s(uint16_t(c.size()));
    for (auto& t : c) d.append(reinterpret_cast<const char*>(t.data()), 3);
    return iffChunk("CLST", d);
}
// The name field is fixed at 18 bytes: shorter names are filled with zeros and longer ones cut.
std::string imName(const std::string& n) {
    std::string d = n;
    d.resize(18, '\0');
    return iffChunk("NAME", d);
}
std::string imDesc(const std::string& body) {
    return "DESC" + be32s(uint32_t(body.size())) + body;
}
// The nesting is form, then OBJ, then one DESC for each object, each with its own size.
std::string imFile(const std::string& descs) {
    return iffForm("TDDD", "OBJ " + be32s(uint32_t(descs.size())) + descs);
}

// A square of four points: edges 0-3 round it, 4 the diagonal 0-2; edges
// 5 and 6 reach a point 7 that the file lacks.
const std::vector<int32_t> kSquare = {0, 0, 0, 65535, 0, 65535, 65536, 65536, 0, 0, 65536, 0};
const std::vector<std::array<uint16_t, 2>> kSquareEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0},
                                                           {0, 2}, {2, 7}, {7, 0}};

std::string squareDesc(const std::string& name, bool withColours = true) {
    // Of the five faces, {0, 1, 4} joins points 0, 1, 2 and {2, 3, 4} joins 2, 3, 0. {0, 0, 1}
    // repeats an edge, {0, 1, 2} touches four points, and {4, 5, 6} is a proper triangle but runs
    // through the absent point 7.
    const std::string body = imName(name) + imPoints(kSquare) + imEdges(kSquareEdges) +
                             iffChunk("MTTR", std::string(2, '\0')) +
                             imFaces({{0, 1, 4}, {0, 0, 1}, {0, 1, 2}, {2, 3, 4}, {4, 5, 6}});
    // Red and blue sit at the places of the two usable faces; the greys mark the others, so a
    // colour list that slipped out of step would show up in the materials.
    const std::string colours =
        imColours({{255, 0, 0}, {9, 9, 9}, {8, 8, 8}, {0, 0, 255}, {7, 7, 7}});
    return imDesc(body + (withColours ? colours : "") + iffChunk("TLST", "xyz"));
}

TEST_F(IffTest, ImagineFacesColoursAndObjects) {
    void* tree = nullptr;
    // The object without colours stands between two good ones, to show that it is skipped without
    // ending the import.
    ASSERT_EQ(
        importBytes("two.iob",
                    imFile(squareDesc("Left") + squareDesc("Dropped", false) + squareDesc("Right")),
                    &tree),
        0);
    ASSERT_EQ(nodeGetClassId(tree), kClassGroup);
    Polyhedron* p = static_cast<Polyhedron*>(nodeFindChild(tree, kClassPolyhedron));
    Polyhedron* q = static_cast<Polyhedron*>(nodeNextOfClass(p, kClassPolyhedron));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(nodeNextOfClass(q, kClassPolyhedron),
              nullptr);  // the description without colours gave nothing
    char text[64];
    (void)nodeGetName(q, text, sizeof text);
    EXPECT_STREQ(text, "Right");
    // The x axis changes sign. 65535 / 65536 is about 0.99998, too far from 1 for a float
    // comparison to pass, so this also pins that 65535 comes out as a whole unit.
    EXPECT_FLOAT_EQ(p->vertices[3], -1.0f);  // (65535, 0, 65535) is (-1, 0, 1)
    EXPECT_FLOAT_EQ(p->vertices[5], 1.0f);
    // Edges 0, 1, 4 are the triangle 1, 2, 0 (in last appearance); the
    // repeated edge and the four-point record are rejected with their colours.
    ASSERT_EQ(p->faceCount, 2);
    // A set, because only the choice of corners matters here, not which one comes first.
    std::set<uint32_t> corners;
    for (int c = 0; c < 3; ++c) corners.insert(p->faces[0]->corners[c].vertex);
    EXPECT_EQ(corners, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(p->faces[0]->material, 0);
    EXPECT_EQ(p->faces[1]->material, 1);
    // Two materials for five listed colours: those of rejected faces leave no entry behind.
    ASSERT_EQ(p->materials.count, 2);
    EXPECT_EQ(colourOf(materialAt(p, 0)), (std::array<uint8_t, 4>{255, 0, 0, 100}));
    EXPECT_EQ(colourOf(materialAt(p, 1)), (std::array<uint8_t, 4>{0, 0, 255, 100}));
    // The face reaching point 7, in each of the three descriptions.
    EXPECT_EQ(fmtDroppedFaces(), 3);
    (void)nodeDeleteTree(tree);
}

// A description that is merely skipped beside good ones fails the import when it is the only one,
// since nothing is left to return. Well-formed files without usable geometry give errBadInput;
// sizes that reach past the data give errRead.
TEST_F(IffTest, ImagineFailures) {
    const struct {
        const char* what;
        std::string bytes;
        int32_t rc;
    } kCases[] = {
        {"faces before edges", imFile(imDesc(imPoints(kSquare) + imFaces({{0, 1, 4}}))),
         errBadInput},
        {"no valid face",
         imFile(imDesc(imPoints(kSquare) + imEdges(kSquareEdges) + imFaces({{0, 0, 1}}))),
         errBadInput},
        {"a wrongly sized fixed chunk", imFile(imDesc(iffChunk("PRP0", "abc"))), errBadInput},
        {"no object", imFile(""), errBadInput},
        {"a description without colours", imFile(squareDesc("A", false)), errBadInput},
        {"a hostile point chunk", imFile(imDesc("PNTS" + be32s(0x10000000))), errRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        void* tree = reinterpret_cast<void*>(1);
        EXPECT_EQ(importBytes("bad.iob", c.bytes, &tree), c.rc);
        EXPECT_EQ(tree, nullptr);
    }
    const std::string good = imFile(squareDesc("A"));
    // At 12 bytes only the form header is left, yet this differs from the "no object" case above:
    // the header still states the full size, so the result is a read error.
    for (size_t n = 12; n < good.size(); ++n) {
        void* tree = nullptr;
        EXPECT_EQ(importBytes("cut.iob", good.substr(0, n), &tree), errRead) << "cut at " << n;
    }
}
}  // namespace
