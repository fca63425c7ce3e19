// The import's output device: strokes become wide-line outlines, fills
// polygons whose loops nest into outlines (clockwise in the object's x,
// which is the negated device x) and holes (counter-clockwise), each
// painted path one object step deeper, each polygon closed by its marker
// and colour word.
#include <cstring>
#include <string>
#include <vector>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psimport.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
class PsImportDeviceTest : public PsTest {
  protected:
    void SetUp() override {
        PsDevice d{};  // a page whose default matrix is the identity
        d.width = d.bandHeight = d.pageHeight = 1000;
        d.xRes = d.yRes = 72;
        d.yDir = 1;
        std::memcpy(params_.device, &d, sizeof d);
        PsTest::SetUp();
        psImportDeviceReset();
    }
    void TearDown() override {
        psImportDeviceFree();
        gPsImportSettings.skipMask = 0;
        PsTest::TearDown();
    }
    // The index list as text: vertex numbers, "|" for -1, "h" for -3, the
    // colour word in hexadecimal after each marker.
    static std::string lines() {
        std::string s;
        for (uint32_t i = 0; i < gPsImport.indexCount; ++i) {
            const uint32_t v = gPsImport.indices[i];
            if (v == 0xFFFFFFFFu || v == 0xFFFFFFFDu) {
                char c[16];
                std::snprintf(c, sizeof c, "%s%X ", v == 0xFFFFFFFFu ? "| " : "h ",
                              gPsImport.indices[++i]);
                s += c;
            } else {
                s += std::to_string(v) + " ";
            }
        }
        return s;
    }
    static std::vector<float> vertex(uint32_t i) {
        return {gPsImport.vertices[3 * i], gPsImport.vertices[3 * i + 1],
                gPsImport.vertices[3 * i + 2]};
    }
};

const char kSquare[] =
    "newpath 100 100 moveto 200 100 lineto 200 200 lineto 100 200 lineto closepath ";
const char kInner[] = "120 120 moveto 180 120 lineto 180 180 lineto 120 180 lineto closepath ";
const char kIsland[] = "140 140 moveto 160 140 lineto 160 160 lineto 140 160 lineto closepath ";
const char kApart[] = "300 100 moveto 400 100 lineto 400 200 lineto 300 200 lineto closepath ";
}  // namespace

TEST_F(PsImportDeviceTest, StrokesBecomeOutlines) {
    ASSERT_EQ(run("10 setlinewidth newpath 0 0 moveto 100 0 lineto stroke").rc, 0);
    (void)psImportLineLoop(0);
    EXPECT_EQ(gPsImport.vertexCount, 4u);
    EXPECT_EQ(lines(), "0 2 3 1 | 0 ");
    // Start side 1 lies left of the direction of travel (x is negated).
    EXPECT_EQ(vertex(0), (std::vector<float>{0, 5, 0}));
    EXPECT_EQ(vertex(3), (std::vector<float>{-100, -5, 0}));

    fresh();
    psImportDeviceReset();
    ASSERT_EQ(run("newpath 0 0 moveto 50 0 lineto 100 0 lineto 100 100 lineto stroke").rc, 0);
    (void)psImportLineLoop(0);
    EXPECT_EQ(gPsImport.vertexCount, 6u);  // the collinear pair adds no corner
    EXPECT_EQ(lines(), "0 2 4 5 3 1 | 0 ");

    fresh();
    psImportDeviceReset();
    const PsRun r = run("0 setlinewidth newpath 0 0 moveto 10 0 lineto stroke currentlinewidth");
    EXPECT_EQ(r.stack, "0.1");
}

TEST_F(PsImportDeviceTest, FillsNestIntoOutlinesAndHoles) {
    struct C {
        std::string text;
        const char* lines;
    };
    const C cases[] = {
        {"newpath 0 0 moveto 10 0 lineto 0 10 lineto 0 0 lineto fill", "0 1 2 | 0 "},
        {"newpath 0 0 moveto 10 0 lineto 0 0 lineto fill", ""},
        {std::string(kSquare) + kInner + "fill", "0 1 2 3 | 0 7 6 5 4 h 0 "},
        {std::string(kSquare) + kInner + "eofill", "0 1 2 3 | 0 7 6 5 4 h 0 "},
        {std::string(kSquare) + kApart + "fill", "4 5 6 7 | 0 0 1 2 3 | 0 "},
        {std::string("1 0 0 setrgbcolor ") + kSquare + "fill", "0 1 2 3 | FF0000 "},
        // Drawn the other way round: turned clockwise, the last point first.
        {"newpath 0 0 moveto 0 10 lineto 10 0 lineto closepath fill", "2 1 0 | 0 "},
        // An island inside the hole is an outline of its own, before the
        // outer one (the fill's last loops come first).
        {std::string(kSquare) + kInner + kIsland + "fill",
         "8 9 10 11 | 0 0 1 2 3 | 0 7 6 5 4 h 0 "},
        // Squares touching at a corner: the shared corner is the first
        // vertex there.
        {"newpath 0 0 moveto 10 0 lineto 10 10 lineto 0 10 lineto closepath "
         "10 10 moveto 20 10 lineto 20 20 lineto 10 20 lineto closepath fill",
         "2 5 6 7 | 0 0 1 2 3 | 0 "},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        psImportDeviceReset();
        ASSERT_EQ(run(c.text).rc, 0);
        EXPECT_EQ(lines(), c.lines);
    }
}

TEST_F(PsImportDeviceTest, DepthStepsAndSkippedKinds) {
    ASSERT_EQ(run(std::string(kSquare) + "fill " + kApart + "fill").rc, 0);
    EXPECT_FLOAT_EQ(vertex(0)[2], 0.0f);
    EXPECT_FLOAT_EQ(vertex(4)[2], 0.005f);
    // Strokes unticked: fills still come.
    fresh();
    psImportDeviceReset();
    gPsImportSettings.skipMask = 4;
    ASSERT_EQ(run(std::string(kSquare) + "stroke " + kApart + "fill").rc, 0);
    (void)psImportLineLoop(0);
    EXPECT_EQ(lines(), "0 1 2 3 | 0 ");
    // A page erased is forgotten.
    ASSERT_EQ(run("erasepage").rc, 0);
    EXPECT_EQ(gPsImport.indexCount, 0u);
}

// A recorded fill added again, moved, nests as the fill of the moved
// points does: the same vertices and index list to the bit, whether the
// nesting is taken from an earlier exact move or worked out anew. A move
// that rounds points falls back to the nesting: in the last shape it
// brings two corners a hair apart onto one place.
TEST_F(PsImportDeviceTest, ReplayedFillsNestAsFilled) {
    const std::string shapes[] = {
        std::string(kSquare) + kInner + kIsland,
        "newpath 0 0 moveto 10 0 lineto 10 10 lineto 0 10 lineto closepath "
        "10 10 moveto 20 10 lineto 20 20 lineto 10 20 lineto closepath",
        "newpath 0.1 0.1 moveto 0.2 0.1 lineto 0.2 0.2 lineto 0.1 0.2 lineto closepath "
        "0.2000001 0.2 moveto 0.3 0.2 lineto 0.3 0.3 lineto 0.2 0.3 lineto closepath",
    };
    const float moves[][2] = {{0, 0},       {300, 40}, {-7.5f, 1024}, {0.1f, 0.3f},
                              {1000, 1000}, {1e7f, 0}, {300, 40}};
    for (const std::string& shapeText : shapes) {
        SCOPED_TRACE(shapeText);
        fresh();
        psImportDeviceReset();
        ASSERT_EQ(run(shapeText).rc, 0);
        PsImportFillShape shape{};
        gPsImportPaint.paintMode = 1;
        psImportFillRecord(&shape);
        ASSERT_EQ(shape.loops, 2 + (shapeText == shapes[0]));
        // Per move: the vertices added, and the index run with vertex numbers
        // from the first added.
        std::vector<uint8_t> vertices[2][std::size(moves)];
        std::vector<uint32_t> runs[2][std::size(moves)];
        for (int32_t nested = 0; nested < 2; ++nested) {
            psImportDeviceReset();
            for (size_t m = 0; m < std::size(moves); ++m) {
                gPsImportPaint.paintMode = 1;
                gPsImportPaint.fillStart = gPsImport.indexCount;
                gPsImportPaint.fillLoops = 0;
                const uint32_t v0 = gPsImport.vertexCount, i0 = gPsImport.indexCount;
                if (nested) {
                    psImportFillReplayNested(&shape, moves[m][0], moves[m][1]);
                } else {
                    psImportFillReplay(shape, moves[m][0], moves[m][1]);
                    psImportFinishFill();
                }
                const auto* b = reinterpret_cast<const uint8_t*>(gPsImport.vertices + 3 * v0);
                vertices[nested][m].assign(b, b + 12 * size_t(gPsImport.vertexCount - v0));
                runs[nested][m].assign(gPsImport.indices + i0,
                                       gPsImport.indices + gPsImport.indexCount);
                for (uint32_t& x : runs[nested][m])
                    if (x < 0xFFFFFFF0u && x >= v0) x -= v0;
            }
            gPsImportPaint.paintMode = 0;
        }
        for (size_t m = 0; m < std::size(moves); ++m) {
            EXPECT_TRUE(vertices[0][m] == vertices[1][m]) << "move " << m;
            EXPECT_EQ(runs[0][m], runs[1][m]) << "move " << m;
        }
        EXPECT_EQ(shape.nesting, kPsNestKnown);
        if (shapeText == shapes[2]) {
            EXPECT_NE(runs[0][0], runs[0][4]);
        }
    }
}

namespace {
class PsImportBuildTest : public PsImportDeviceTest {
  protected:
    void SetUp() override {
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        PsImportDeviceTest::SetUp();
    }
    void TearDown() override {
        if (gPsImport.result != nullptr) (void)nodeDeleteTree(gPsImport.result);
        gPsImport.result = nullptr;
        PsImportDeviceTest::TearDown();
    }
    static int32_t subobjects(void* node, uint16_t classId) {
        int32_t n = 0;
        for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
            n += nodeGetClassId(c) == classId;
        return n;
    }
};
}  // namespace

TEST_F(PsImportBuildTest, PagesBecomeFlatPolyhedra) {
    // One page: the polyhedron itself, front and back faces, the hole on both.
    ASSERT_EQ(run(std::string(kSquare) + kInner + "fill showpage").rc, 0);
    ASSERT_EQ(nodeGetClassId(gPsImport.result), kClassPolyhedron);
    auto* p = static_cast<Polyhedron*>(gPsImport.result);
    ASSERT_EQ(p->faceCount, 2);
    EXPECT_EQ(p->vertexCount, 8u);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(p->faces[i]->count, 4);
        EXPECT_EQ(p->faces[i]->flags, kFacePaired);
        EXPECT_EQ(p->faces[i]->holeCount, 1);
    }
    float front[3], back[3];
    faceNewellNormal(front, p->vertices, p->faces[0]);
    faceNewellNormal(back, p->vertices, p->faces[1]);
    EXPECT_GT(front[2], 0);
    EXPECT_LT(back[2], 0);
    EXPECT_EQ(gPsImport.indexCount, 0u);  // the page is gone from the line list
    EXPECT_FLOAT_EQ(gPsImport.depth, 0.005f + 2.0f);

    // Red and blue on one page: two materials. Three pages: a group of three.
    fresh();
    (void)nodeDeleteTree(gPsImport.result);
    psImportDeviceReset();
    ASSERT_EQ(run(std::string("1 0 0 setrgbcolor ") + kSquare + "fill 0 0 1 setrgbcolor " + kApart +
                  "fill 1 0 0 setrgbcolor " + kInner + "fill showpage " + kSquare +
                  "fill showpage " + kSquare + "fill showpage")
                  .rc,
              0);
    ASSERT_EQ(nodeGetClassId(gPsImport.result), kClassGroup);
    EXPECT_EQ(subobjects(gPsImport.result, kClassPolyhedron), 3);
    void* first = nodeFirstSubobject(gPsImport.result);
    while (first != nullptr && nodeGetClassId(first) != kClassPolyhedron)
        first = nodeNextSubobject(first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(subobjects(first, kClassMaterial), 2);
    EXPECT_EQ(static_cast<Polyhedron*>(first)->faceCount, 6);

    // A page with nothing painted builds nothing.
    fresh();
    (void)nodeDeleteTree(gPsImport.result);
    psImportDeviceReset();
    ASSERT_EQ(run("newpath showpage").rc, 0);
    EXPECT_EQ(gPsImport.result, nullptr);
}

// Each face of a page takes the normal corners faceChooseNormalCorners
// picks from its own Newell normal, fronts face +z and backs -z, and
// holes run against their face, for outlines drawn either way round at
// odd coordinates (the page works the sums of a face and its back in one
// pass).
TEST_F(PsImportBuildTest, PageFacesKeepTheirNewellFigures) {
    const std::string page =
        "newpath 10.3 7.1 moveto 97.77 3.2 lineto 120.5 88.8 lineto 60.25 131.9 lineto "
        "3.3 70.7 lineto closepath 40.1 40.2 moveto 40.3 90.9 lineto 80.8 60.6 lineto closepath "
        "fill newpath 300.7 300.1 moveto 250.2 410.9 lineto 380.4 395.5 lineto 402.3 290.6 lineto "
        "closepath 320 330 moveto 370 335.5 lineto 360.25 380 lineto 330.5 370 lineto closepath "
        "fill newpath 500 500 moveto 560.5 503 560 561.5 501.1 560 curveto closepath eofill "
        "showpage";
    ASSERT_EQ(run(page).rc, 0);
    ASSERT_EQ(nodeGetClassId(gPsImport.result), kClassPolyhedron);
    auto* p = static_cast<Polyhedron*>(gPsImport.result);
    ASSERT_EQ(p->faceCount, 6);
    int32_t holes = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        SCOPED_TRACE(i);
        PolyFace* f = p->faces[i];
        float n[3];
        faceNewellNormal(n, p->vertices, f);
        EXPECT_TRUE(i % 2 == 0 ? n[2] > 0 : n[2] < 0);
        const uint8_t kept[3] = {f->normalCorners[0], f->normalCorners[1], f->normalCorners[2]};
        faceChooseNormalCorners(p->vertices, f);
        EXPECT_EQ(std::vector<uint8_t>(kept, kept + 3),
                  std::vector<uint8_t>(f->normalCorners, f->normalCorners + 3));
        for (uint8_t h = 0; h < f->holeCount; ++h, ++holes) {
            PolyFace ring{};
            ring.count = f->holes[h]->count;
            ring.corners = f->holes[h]->corners;
            float hn[3];
            faceNewellNormal(hn, p->vertices, &ring);
            EXPECT_LT(hn[2] * n[2], 0);
        }
    }
    EXPECT_EQ(holes, 4);
}
