// The PostScript import end to end: an EPS file of our own through the
// foreign-format dispatch, and the prologue scan for procsets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/formats/formats.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/psatm.h"
#include "core/postscript/psinterp.h"
#include "core/postscript/psimportfile.h"
#include "core/scene/poly/polyh.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {
// The folder is made on the first call and kept in a static, so later calls in the same process
// get the same path.
std::string tempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlxpsXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir;
}
// A file that cannot be opened is recorded as a failure, but the path is still returned, so the
// caller carries on to its own checks. Writing a name again replaces the earlier contents.
std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = tempDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// A red square with a square hole and a blue stroked line, no showpage.
const char kEps[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%BoundingBox: 100 100 300 200\n"
    "%%EndComments\n"
    "1 0 0 setrgbcolor\n"
    "newpath 100 100 moveto 200 100 lineto 200 200 lineto 100 200 lineto closepath\n"
    "120 120 moveto 180 120 lineto 180 180 lineto 120 180 lineto closepath fill\n"
    "0 0 1 setrgbcolor 4 setlinewidth\n"
    "newpath 220 150 moveto 300 150 lineto stroke\n";

// Gives each test a new atom table, cleared state variables and known import settings. tree_ owns
// the imported objects: a test that deletes the tree itself must set tree_ to null before it ends,
// or TearDown deletes it a second time.
class PsImportFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};
    }
    void TearDown() override {
        if (tree_) (void)nodeDeleteTree(tree_);
        // The settings are global and the tests change centre, skipMask and stepLimit, so they are
        // put back for whatever runs next.
        gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};
    }
    // Counts direct subobjects only; the walk goes from sibling to sibling and does not descend.
    static int32_t subobjects(void* node, uint16_t classId) {
        int32_t n = 0;
        for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
            n += nodeGetClassId(c) == classId;
        return n;
    }
    void* tree_ = nullptr;
};
}  // namespace

TEST_F(PsImportFileTest, EpsBecomesOneCentredFlatPolyhedron) {
    // The red fill and the blue stroke each bring one material. A skipMask of 4 leaves strokes
    // out, so the blue one goes and a single material remains, while the fill keeps its hole in
    // all three cases.
    const struct {
        const char* what;
        int16_t centre;
        uint16_t skipMask;
        int32_t materials;
    } kCases[] = {
        {"centred, both colours", 1, 0, 2},
        {"not centred", 0, 0, 2},
        {"strokes skipped: the red fill only", 1, 4, 1},
    };
    const std::string path = writeFile("square.eps", kEps);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gPsImportSettings.centre = c.centre;
        gPsImportSettings.skipMask = c.skipMask;
        ASSERT_EQ(fmtImportFile(&tree_, path.c_str()), 0);
        ASSERT_EQ(nodeGetClassId(tree_), kClassPolyhedron);
        auto* p = static_cast<Polyhedron*>(tree_);
        char name[64] = "";
        (void)nodeGetName(tree_, name, sizeof name);
        // The object is named after the file, without folder or extension: square.eps gives
        // square.
        EXPECT_STREQ(name, "square");
        EXPECT_EQ(subobjects(tree_, kClassMaterial), c.materials);
        int32_t holes = 0;
        for (int32_t i = 0; i < p->faceCount; ++i) holes += p->faces[i]->holeCount;
        EXPECT_EQ(holes, 2);  // the hole on the front face and on the back
        // The bounds start inside out, so the first vertex sets both ends on each axis.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p->vertices[3 * v + i]);
                hi[i] = std::max(hi[i], p->vertices[3 * v + i]);
            }
        }
        // The wider of the x and y extents serves as the yardstick, so the tolerances below do not
        // depend on the scale of the import.
        const float span = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        EXPECT_GT(span, 0.0f);
        for (int i = 0; i < 2; ++i) {
            const float mid = (lo[i] + hi[i]) / 2;
            if (c.centre) {
                EXPECT_NEAR(mid, 0.0f, 1e-4f * span) << "axis " << i;
            } else {
                // In the document's coordinates the drawing runs from 100 to 300 in x and from 100
                // to 200 in y. Its middle, (200, 150), is thus 1.0 and 0.75 spans from the origin,
                // well beyond 0.1. The absolute value is needed because the import negates x.
                EXPECT_GT(std::abs(mid), 0.1f * span) << "axis " << i;
            }
        }
        // The settings chosen stay for the next import.
        EXPECT_EQ(gPsImportSettings.centre, c.centre);
        EXPECT_EQ(gPsImportSettings.skipMask, c.skipMask);
        (void)nodeDeleteTree(tree_);
        // TearDown would otherwise delete the same tree again if the next import failed to set the
        // pointer.
        tree_ = nullptr;
    }
}

TEST_F(PsImportFileTest, FailuresKeepNoObjects) {
    // The three failures keep separate codes: a document that runs but paints nothing is bad
    // input, an error raised by the program is the generic code, and a procset that cannot be
    // found has a code of its own.
    const struct {
        const char* what;
        const char* bytes;
        int32_t rc;
    } kCases[] = {
        {"nothing painted", "%!PS\nnewpath\n", errBadInput},
        {"a PostScript error", "%!PS\n1 0 0 setrgbcolor nosuchoperator\n", errGeneric},
        {"a procset that is nowhere",
         "%!PS\n%%IncludeResource: procset NoSuchSet 1.0 0\n%%EndProlog\n", -151},
    };
    // The first import leaves the settings' texts in the state store.
    ASSERT_EQ(fmtImportFile(&tree_, writeFile("square.eps", kEps).c_str()), 0);
    (void)nodeDeleteTree(tree_);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A non-null value that points to nothing. If it reads null afterwards, the import cleared
        // it itself on failure; the value must never be followed as a pointer.
        tree_ = reinterpret_cast<void*>(1);
        const std::string path = writeFile("bad.ps", c.bytes);
        uint32_t blocks0 = 0, bytes0 = 0, blocks1 = 0, bytes1 = 0;
        // Taken after the file is written, so the difference covers the import alone. Only the
        // block counts are compared.
        memGetCounts(&blocks0, &bytes0);
        EXPECT_EQ(fmtImportFile(&tree_, path.c_str()), c.rc);
        memGetCounts(&blocks1, &bytes1);
        EXPECT_EQ(tree_, nullptr);
        EXPECT_EQ(blocks1, blocks0) << "blocks left behind";
    }
}

// Documents that never end stop at the import's step limit, or at Escape
// when there is no limit, with the import's error box and no objects.
TEST_F(PsImportFileTest, EndlessDocumentsStop) {
    // The recursion row calls r as the last thing in r, so the execution stack does not grow and
    // no overflow ends it; only the step limit can. The first two rows use the default limit from
    // a newly made PsImportSettings, the third sets 0 for none.
    const struct {
        const char* what;
        const char* body;
        uint32_t stepLimit;
        bool escape;
    } kCases[] = {
        {"an empty loop", "{ } loop\n", PsImportSettings{}.stepLimit, false},
        {"endless tail recursion", "/r { r } def r\n", PsImportSettings{}.stepLimit, false},
        {"Escape, no limit", "{ } loop\n", 0, true},
    };
    headlessClearMessageBoxes();
    ASSERT_EQ(fmtImportFile(&tree_, writeFile("square.eps", kEps).c_str()), 0);
    (void)nodeDeleteTree(tree_);
    tree_ = nullptr;
    // An import that ends well may show boxes too, so their number is measured here and the
    // failing runs are held to exactly one more.
    const size_t goodBoxes = headlessMessageBoxCount();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            writeFile("endless.eps",
                      std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n") + c.body);
        gPsImportSettings.stepLimit = c.stepLimit;
        headlessClearMessageBoxes();
        // Posted before the import starts, so the key press is already waiting when the running
        // document is first polled. Without a step limit nothing else would end that loop.
        if (c.escape) PostMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(fmtImportFile(&tree_, path.c_str()), errGeneric);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A generous ceiling that only catches a stop coming far too late; it does not measure
        // speed.
        EXPECT_LT(seconds, 30.0);
        EXPECT_EQ(tree_, nullptr);
        // One box more than a document that ends well shows.
        EXPECT_EQ(headlessMessageBoxCount(), goodBoxes + 1);
        // errGeneric also stands for ordinary PostScript errors such as an unknown operator, so
        // the error name is needed to tell that the document was killed.
        EXPECT_STREQ(psReportErrorName(), "kill");
        const size_t n = headlessMessageBoxCount();
        // Guards the index below: with n at 0, n - 1 would wrap to the largest size_t.
        ASSERT_GT(n, 0u);
        EXPECT_NE(headlessMessageBoxAt(n - 1)->text.find("Kill."), std::string::npos)
            << headlessMessageBoxAt(n - 1)->text;
    }
}

// A document may name the standard fonts without embedding them: each loads
// the installed font that stands in for it, so the text imports as the same
// outlines as a document that loads those fonts by their own names.
TEST_F(PsImportFileTest, StandardFontsLoadTheirInstalledStandIns) {
    // Builds the same page for either set of fonts, three words at 24 units on the lines y = 700,
    // 650 and 600. Only the font lookups differ, so any difference in the imports comes from the
    // fonts.
    const auto document = [](const char* const fonts[3]) {
        std::string d = "%!PS\n";
        const char* words[3] = {"(Times)", "(Helvetica)", "(Courier)"};
        for (int i = 0; i < 3; ++i) {
            d += std::string(fonts[i]) + " 24 scalefont setfont 72 " +
                 std::to_string(700 - 50 * i) + " moveto " + words[i] + " show\n";
        }
        return d;
    };
    const char* const standard[3] = {"/Times-Roman findfont", "/Helvetica-Bold findfont",
                                     "/Courier findfont"};
    // Each entry runs the installed font file, which defines the font, and then looks it up by its
    // own name.
    const char* const installed[3] = {
        "(NimbusRoman-Regular) fontfile cvx exec /NimbusRoman-Regular findfont",
        "(NimbusSans-Bold) fontfile cvx exec /NimbusSans-Bold findfont",
        "(NimbusMonoPS-Regular) fontfile cvx exec /NimbusMonoPS-Regular findfont"};
    // Keeps the figures to compare, as each tree is deleted before the next import.
    struct Shape {
        uint32_t vertices = 0;
        int32_t faces = 0;
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    };
    // Imports one document and reduces it to a Shape. When no tree comes back it returns the empty
    // Shape, so the checks after it fail without following a null pointer.
    const auto import = [&](const std::string& doc) {
        Shape out;
        EXPECT_EQ(fmtImportFile(&tree_, writeFile("fonts.ps", doc).c_str()), 0);
        if (!tree_) return out;
        EXPECT_EQ(nodeGetClassId(tree_), kClassPolyhedron);
        const auto* p = static_cast<Polyhedron*>(tree_);
        out.vertices = p->vertexCount;
        out.faces = p->faceCount;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            for (int i = 0; i < 3; ++i) {
                out.lo[i] = std::min(out.lo[i], p->vertices[3 * v + i]);
                out.hi[i] = std::max(out.hi[i], p->vertices[3 * v + i]);
            }
        }
        (void)nodeDeleteTree(tree_);
        tree_ = nullptr;
        return out;
    };
    // The bridge the program finds beside itself.
    const std::string bridge = std::string(VLX_PROGRAM_DIR) + "/breatm32.so";
    gPsAtmLibrary = bridge.c_str();
    const Shape a = import(document(standard));
    const Shape b = import(document(installed));
    // Two imports that both came out empty would agree with each other; this lower bound rules
    // that out.
    EXPECT_GT(a.faces, 20);  // the glyphs of three words, front and back
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.faces, b.faces);
    for (int i = 0; i < 3; ++i) {
        // With the counts equal, matching bounds on each axis also show the same size, place and
        // depth.
        EXPECT_FLOAT_EQ(a.lo[i], b.lo[i]) << "axis " << i;
        EXPECT_FLOAT_EQ(a.hi[i], b.hi[i]) << "axis " << i;
    }
    // The copy answers to its standard name; an unknown name is still refused.
    EXPECT_EQ(fmtImportFile(&tree_, writeFile("name.ps",
                                              "%!PS\n/Courier findfont /FontName get /Courier ne "
                                              "{ nosuchoperator } if\n0 0 moveto 9 0 lineto "
                                              "0 9 lineto fill\n")
                                        .c_str()),
              0);
    // The document just imported checks its own font: it runs nosuchoperator unless FontName is
    // Courier, so a result of 0 proves the name. It paints a triangle because a page with nothing
    // painted is refused.
    if (tree_) (void)nodeDeleteTree(tree_);
    tree_ = nullptr;
    EXPECT_EQ(
        fmtImportFile(&tree_, writeFile("unknown-font.ps", "%!PS\n/NoSuchFont findfont\n").c_str()),
        errGeneric);
    // The generic code would fit other errors as well; the name ties the refusal to the font
    // lookup.
    EXPECT_STREQ(psReportErrorName(), "invalidfont");
    // Must come before the test ends, since the pointer set above leads into the local string
    // bridge.
    gPsAtmLibrary = "BREATM32.DLL";
}

TEST(PsDscScan, FindsProcsetsByLevel) {
    const std::string prog = tempDir() + "/prog/";
    ASSERT_EQ(mkdir(prog.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((prog + "procsets").c_str(), 0700), 0);
    FILE* f = std::fopen((prog + "procsets/ai").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("%%BeginResource: procset Adobe_art 1.0 2\n/x 1 def\n", f);
    std::fclose(f);
    f = std::fopen((prog + "procsets/other").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("% procset Adobe_art 1.0 2\n", f);  // first token neither keyword nor type
    std::fclose(f);
    // The level tells how closely the procset found matches the one asked for. The file offers
    // Adobe_art 1.0 2: asking for 1.0 2 gives 0, 1.0 7 differs only in the revision and gives 1,
    // and 3.0 0 shares just the name and gives 2. A different name is not found at all. The last
    // row asks for an unknown set after %%EndProlog and still succeeds, because the scan ends
    // there.
    const struct {
        const char* what;
        const char* doc;
        int32_t rc;
        int32_t level;
    } kCases[] = {
        {"no resource comments", "%!PS\n1 2 add\n", 0, 0},
        {"type as its own token", "%%IncludeResource: procset Adobe_art 1.0 2\n", 0, 0},
        {"type joined to the keyword", "%%IncludeResource:procset Adobe_art 1.0 2\n", 0, 0},
        {"another revision", "%%IncludeResource: procset Adobe_art 1.0 7\n", 0, 1},
        {"name only", "%%IncludeResource: procset Adobe_art 3.0 0\n", 0, 2},
        {"another name", "%%IncludeResource: procset Other 1.0 2\n", kPsNotFound, 0},
        {"after the prologue", "%%EndProlog\n%%IncludeResource: procset Other 1.0 2\n", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("doc.ps", c.doc);
        // -1 is none of the expected levels, so a scan that succeeds without setting the level is
        // caught.
        int32_t level = -1;
        EXPECT_EQ(psScanDscResources(prog.c_str(), path.c_str(), &level), c.rc);
        // The level is checked only after success; a failed scan promises nothing about it.
        if (c.rc == 0) {
            EXPECT_EQ(level, c.level);
        }
    }
    int32_t level = 0;
    // A document that does not exist gives the same code as a procset that is not found.
    EXPECT_EQ(psScanDscResources(prog.c_str(), (tempDir() + "/none.ps").c_str(), &level),
              kPsNotFound);
    const std::string doc = writeFile("doc.ps", "%%IncludeResource: procset Adobe_art 1.0 2\n");
    // The folder passed here has no procsets folder directly inside it, only one further down
    // under prog. That gets its own code, even though the document asks for a set which the scan
    // above could find.
    EXPECT_EQ(psScanDscResources(tempDir().c_str(), doc.c_str(), &level), kPsNoProcsets);
}
