// The graphics engine: matrices and graphics-state queries beside
// Ghostscript, path construction beside Ghostscript's pathforall, and the
// rules of our own where the two differ on purpose (arcs, flattening,
// strokes, clipping), images consuming exactly their data, the page bands
// and scan edges, and the limits of hostile programs.
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "tests/core/postscript/gs_peer.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
// The braces zero the fields not assigned below, bandFirst among them, so one band starts at row 0
// and covers the page. With yDir -1 rows count down from the top: at 75 dpi and height 876, user y
// 72 lands on 876 - 75 = 801. With 72 dpi and yDir 1, user and device units coincide.
PsDevice device(int16_t width, int16_t height, int16_t res, int16_t yDir) {
    PsDevice d{};
    d.width = width;
    d.bandHeight = height;
    d.pageHeight = height;
    d.xRes = d.yRes = res;
    d.yDir = yDir;
    return d;
}

// The page Ghostscript's null device describes: A4 at 72 dpi, rows down.
const PsDevice kGsPage = device(595, 842, 72, -1);
// The import's page: A4 at 75 dpi in one band.
const PsDevice kImportPage = device(620, 876, 75, -1);
// A page whose default matrix is the identity.
const PsDevice kUnitPage = device(1000, 1000, 72, 1);

// Adds a choice of page to the base fixture. The device is part of the start-up parameters, so a
// test sets it first and then restarts the interpreter; runOn does both in that order.
class PsGraphicsTest : public PsTest {
  protected:
    void SetUp() override {
        // The page goes in before the base SetUp, so tests that call run or expectCases without
        // choosing a device work on the import's page.
        use(kImportPage);
        PsTest::SetUp();
    }
    void TearDown() override {
        // Tests overwrite these two globals. Restoring them here, and not at the end of a test
        // body, also covers a test that a failed ASSERT has left early, so the next test starts
        // with the import's handler and resolution 8.
        gPsSegmentOut = psImportSegment;
        gPsImportSettings.curveResolution = 8;
        PsTest::TearDown();
    }
    // Copies the raw bytes of the structure into the start-up parameters. A test that calls this
    // directly still needs fresh(), or a helper that restarts, before its programs run on the new
    // page.
    void use(const PsDevice& d) { std::memcpy(params_.device, &d, sizeof d); }
    PsRun runOn(const PsDevice& d, const std::string& text) {
        use(d);
        fresh();
        return run(text);
    }
};

// Reduces output to words so that layout doesn't matter: `[1 2]` and `[ 1 2 ]` both give `[`, `1`,
// `2`, `]`. Square brackets stay as words of their own, which keeps array boundaries in the
// comparison, while braces just separate.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (const char c : text) {
        if (std::strchr(" \n\t[]{}", c) != nullptr) {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (c == '[' || c == ']') out.push_back(std::string(1, c));
        } else {
            w += c;
        }
    }
    // Text that doesn't end in a separator still holds its last word here.
    if (!w.empty()) out.push_back(w);
    return out;
}

// Two outputs agree when their words agree, numbers within `tolerance`.
void expectSameWords(const std::string& ours, const std::string& theirs, double tolerance) {
    const std::vector<std::string> a = words(ours), b = words(theirs);
    // A differing count leaves this helper at once, which keeps b[i] in range below. It returns
    // from the helper alone; the calling test goes on with its next program.
    ASSERT_EQ(a.size(), b.size()) << "ours:\n" << ours << "Ghostscript:\n" << theirs;
    for (size_t i = 0; i < a.size(); ++i) {
        char* endA;
        char* endB;
        const double x = std::strtod(a[i].c_str(), &endA);
        const double y = std::strtod(b[i].c_str(), &endB);
        // Both words must parse to their end to count as numbers, so `1.` and `1.0` agree although
        // spelled differently. For `true`, strtod stops at the first letter and the words are
        // compared as text.
        if (*endA == 0 && *endB == 0 && endA != a[i].c_str()) {
            EXPECT_NEAR(x, y, tolerance) << "word " << i << "\nours:\n"
                                         << ours << "Ghostscript:\n"
                                         << theirs;
        } else {
            EXPECT_EQ(a[i], b[i]) << "word " << i;
        }
    }
}

struct Segment {
    float x0, y0, x1, y1;
};
// Filled by listen and shared by the runs of a test. It keeps growing until cleared, so it has to
// be emptied before a run whose segments are counted.
std::vector<Segment> gSegments;
// Has the signature gPsSegmentOut expects. The coordinates are copied out, so the record doesn't
// depend on the path elements after the call returns.
void listen(const PsPathElement* p0, const PsPathElement* p1) {
    gSegments.push_back({p0->x, p0->y, p1->x, p1->y});
}

// Prints the current path: one word per kind, then its points in device
// space.
const char* const kDevicePath =
    " {transform exch (m) = = =} {transform exch (l) = = =}"
    " {transform exch 6 2 roll transform exch 6 2 roll transform exch (c) = 6 {=} repeat}"
    " {(h) =} pathforall";

// Compares whole words, so a count of `m` finds the markers that kDevicePath prints and not
// letters inside other words. The comparison adds 1 or 0.
int32_t countWord(const std::string& out, const std::string& w) {
    int32_t n = 0;
    for (const std::string& x : words(out)) n += x == w;
    return n;
}
}  // namespace

TEST_F(PsGraphicsTest, MatricesAndStateAgreeWithGhostscript) {
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    // The programs leave their answers in the output. In `3 4 [2 0 0 2 10 20] transform = =` the
    // point becomes 2*3+10 = 16 and 2*4+20 = 28, and 28 is printed first because it is on top. The
    // gsave and save entries check how the two kinds of saved state nest, using the line width as
    // the probe.
    const char* const programs[] = {
        "matrix currentmatrix == matrix defaultmatrix == matrix identmatrix ==",
        "72 100 translate 2 3 scale 30 rotate matrix currentmatrix ==",
        "10 20 translate 45 rotate 3 4 transform = = 3 4 dtransform = = 100 200 itransform = = "
        "5 6 idtransform = =",
        "3 4 [2 0 0 2 10 20] transform = = 3 4 [0 1 -1 0 5 5] itransform = =",
        "[2 0 0 2 10 20] [1 0 0 1 5 5] matrix concatmatrix == [2 1 1 3 4 5] matrix invertmatrix ==",
        "[1 2 3 4 5 6] concat matrix currentmatrix == 90 matrix rotate == 2 3 matrix scale ==",
        "0.25 setgray currentgray = currentrgbcolor = = = 0.2 0.4 0.6 setrgbcolor currentgray = "
        "currenthsbcolor = = =",
        "0.5 0.7 0.9 sethsbcolor currentrgbcolor = = = currenthsbcolor = = = currentgray =",
        "0.1 0.2 0.3 0.4 setcmykcolor currentcmykcolor = = = = currentgray = currentrgbcolor = = =",
        "1 1 0 setrgbcolor currenthsbcolor = = = 0 0 0 setrgbcolor currenthsbcolor = = =",
        "gsave 2 setlinewidth gsave 3 setlinewidth currentlinewidth = grestore currentlinewidth = "
        "grestore currentlinewidth =",
        "save gsave 5 setlinewidth grestore grestore currentlinewidth = restore "
        "gsave 7 setlinewidth save 9 setlinewidth restore currentlinewidth = grestore",
        "gsave gsave 7 setlinewidth 0.5 setgray grestoreall currentlinewidth = currentgray =",
        "1 setlinecap 2 setlinejoin 3 setmiterlimit currentlinecap = currentlinejoin = "
        "currentmiterlimit = [3 5] 2 setdash currentdash = == 0.5 setflat currentflat = "
        "currentlinewidth =",
        "gsave 10 20 translate 3 setlinewidth initgraphics matrix currentmatrix == "
        "currentlinewidth "
        "= grestore 5 5 translate initmatrix matrix currentmatrix ==",
        "newpath 10 10 moveto 90 rotate 20 0 rlineto currentpoint = = 2 2 scale currentpoint = =",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // Matrices and transformed points depend on the page, so our side must run on the page
        // that gs describes, or currentmatrix would already differ.
        const PsRun ours = runOn(kGsPage, program);
        EXPECT_EQ(ours.rc, 0);
        expectSameWords(ours.out, gsOutput(program), 1e-4);
    }
}

TEST_F(PsGraphicsTest, PathConstructionAgreesWithGhostscript) {
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    // These mix path operators with changes of the matrix between them. A point is fixed in device
    // space when it is added, so a later translate or scale must not move it, while relative
    // operators use the matrix in force at that moment.
    const char* const programs[] = {
        "newpath 10 10 moveto 100 10 lineto 100 80 lineto closepath",
        "newpath 0 0 moveto 5 5 moveto 10 20 30 40 50 60 curveto 70 10 lineto",
        "newpath 72 72 translate 30 rotate 10 0 moveto 50 0 lineto 0 50 rlineto closepath "
        "100 100 moveto 20 0 rmoveto 5 5 10 0 15 -5 rcurveto",
        "newpath 2 0.5 scale 100 100 translate 0 0 moveto 10 10 lineto 20 0 10 -10 0 0 curveto "
        "closepath 40 40 moveto -10 0 rlineto 0 -10 rlineto closepath",
        "newpath [0.8 0.3 -0.2 1.1 17 -3] concat 1 1 moveto 101 1 lineto 101 51 lineto 1 51 "
        "lineto closepath 30 30 moveto 40 60 60 60 70 30 curveto",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // The suffix sends the points that pathforall reports in user space through transform
        // again, so device coordinates are compared. For a moveto it prints `m`, then x, then y.
        const std::string text = std::string(program) + kDevicePath;
        const PsRun ours = runOn(kGsPage, text);
        EXPECT_EQ(ours.rc, 0);
        // The tolerance is a hundredth of a pixel, wider than for the matrices, since the points
        // have gone through the matrix, its inverse and the matrix again.
        expectSameWords(ours.out, gsOutput(text), 0.01);
    }
}

// Arcs are split by segment angles that depend on the radius in device
// pixels; the start point joins the path only when it is 0.2 pixel away.
TEST_F(PsGraphicsTest, ArcsFollowTheSegmentAngles) {
    // A full circle takes 2 curves at radius 20, 4 at radius 100 and 8 at radius 25000. From 350
    // to 10, arc sweeps 20 degrees in one curve, while arcn goes the other way through 340 degrees
    // in four. A current point at 100.1 is 0.1 pixel from the start, so no line is added; at 101
    // the gap is 1 pixel and a line appears.
    const struct {
        const char* text;
        int32_t moves, lines, curves;
    } cases[] = {
        {"newpath 0 0 100 0 360 arc", 1, 0, 4},
        {"newpath 0 0 20 0 360 arc", 1, 0, 2},
        {"newpath 0 0 25000 0 360 arc", 1, 0, 8},
        {"newpath 0 0 100 350 10 arc", 1, 0, 1},
        {"newpath 0 0 100 350 10 arcn", 1, 0, 4},
        {"newpath 100.1 0 moveto 0 0 100 0 90 arc", 1, 0, 1},
        {"newpath 101 0 moveto 0 0 100 0 90 arc", 1, 1, 1},
        {"newpath 0 0 moveto 0 0 0 0 90 arc", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runOn(kUnitPage, std::string(c.text) + kDevicePath);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(countWord(r.out, "m"), c.moves);
        EXPECT_EQ(countWord(r.out, "l"), c.lines);
        EXPECT_EQ(countWord(r.out, "c"), c.curves);
    }
    // A sweep of 20 degrees ends at 10 degrees; the control points follow
    // k = tan(step / 4) * r * 4 / 3.
    const PsRun r = runOn(kUnitPage, "newpath 0 0 100 350 10 arc {} {} {} {} pathforall");
    // For 20 degrees and radius 100, tan(5 degrees) is about 0.0875, so k is about 11.67: the
    // distance from an end point to its control point along the tangent.
    const double step = 20 * M_PI / 180, k = std::tan(step / 4) * 100 * 4 / 3;
    const double a = -10 * M_PI / 180;
    // The empty procedures leave pathforall's operands on the stack: two numbers for the moveto,
    // then six for the curve. So v[0] and v[1] are the start, v[2] to v[5] the control points, and
    // v[6] and v[7] the end.
    std::istringstream in(r.stack);
    double v[8];
    for (double& x : v) in >> x;
    EXPECT_NEAR(v[0], 100 * std::cos(a), 1e-3);
    // The tangent at angle a points along (-sin a, cos a). With a at -10 degrees the first control
    // point is about (100.51, -5.88).
    EXPECT_NEAR(v[2], 100 * std::cos(a) - k * std::sin(a), 1e-3);
    EXPECT_NEAR(v[3], 100 * std::sin(a) + k * std::cos(a), 1e-3);
    EXPECT_NEAR(v[6], 100 * std::cos(-a), 1e-3);
    EXPECT_NEAR(v[7], 100 * std::sin(-a), 1e-3);
    // arcto returns its tangent points.
    const PsRun t = runOn(kUnitPage, "newpath 0 0 moveto 10 0 10 10 2 arcto");
    // The corner at (10, 0) is a right angle, so both tangent points lie one radius, 2, away from
    // it: (8, 0) on the first leg and (10, 2) on the second.
    expectSameWords(t.stack, "8 0 10 2", 1e-4);
}

// Flattening keeps control points within flatness / sqrt(curve resolution)
// of the chord, the resolution being the import's setting.
TEST_F(PsGraphicsTest, FlatteningFollowsTheCurveResolution) {
    // A cubic quarter circle of radius 300: the control points sit 0.5523 * 300 = 165.69 along the
    // tangents. Flattening must replace the curve with lines, which the loop checks by finding no
    // `c` in the printed path.
    const std::string quarter =
        "newpath 300 0 moveto 300 165.69 165.69 300 0 300 curveto flattenpath";
    int32_t lines[3];
    const int32_t res[3] = {4, 8, 16};
    for (int32_t i = 0; i < 3; ++i) {
        gPsImportSettings.curveResolution = static_cast<int16_t>(res[i]);
        const PsRun r = runOn(kUnitPage, quarter + kDevicePath);
        EXPECT_EQ(countWord(r.out, "c"), 0);
        lines[i] = countWord(r.out, "l");
    }
    // The allowed distance shrinks with the square root of the setting, so going from 4 to 16
    // halves it. The first step must add lines; the second may leave the number unchanged, because
    // a subdivision can already satisfy the tighter bound.
    EXPECT_LT(lines[0], lines[1]);
    EXPECT_LE(lines[1], lines[2]);
    // Every point of the flattened curve lies near the curve's own points.
    gPsImportSettings.curveResolution = 16;
    const PsRun straight =
        runOn(kUnitPage, "newpath 0 0 moveto 10 10 20 20 30 30 curveto flattenpath 100 setflat" +
                             std::string(kDevicePath));
    // The control points (10, 10) and (20, 20) lie on the chord from (0, 0) to (30, 30), so their
    // distance is zero and one line is enough even at resolution 16. The setflat comes after
    // flattenpath and can't influence it.
    EXPECT_EQ(countWord(straight.out, "l"), 1);
    // setflat 0.2 (the least) gives more segments than 100.
    const PsRun fine = runOn(kUnitPage, "0.01 setflat " + quarter + kDevicePath);
    // Both requests are outside the accepted range and are clamped, 0.01 to 0.2 and 500 to 100, so
    // this compares the two extremes of flatness.
    const PsRun coarse = runOn(kUnitPage, "500 setflat " + quarter + kDevicePath);
    EXPECT_GT(countWord(fine.out, "l"), countWord(coarse.out, "l"));
}

// Strokes reach the import as the path's own segments: no joins, caps or
// dashes, and a closed square is one run of four sides whatever the join.
TEST_F(PsGraphicsTest, StrokesHandOverTheSegmentsOnly) {
    // Replaces the import's handler for the whole test; the fixture's TearDown puts it back. The
    // handler is a global that stays in place across the restarts done by runOn.
    gPsSegmentOut = listen;
    const std::string square =
        "newpath 10 10 moveto 110 10 lineto 110 110 lineto 10 110 lineto closepath ";
    // Width, caps, joins and dashes must not change the count of four. A lineto to the point
    // already reached adds no segment, so the triple 50 50 gives one. The strokepath case also
    // hands over four segments and then leaves an empty path, hence a count of 0 from pathforall.
    const struct {
        std::string text;
        size_t segments;
        const char* stack;
    } cases[] = {
        {square + "stroke", 4, ""},
        {"2 setlinejoin 2 setlinecap 20 setlinewidth " + square + "stroke", 4, ""},
        {"1 setlinejoin [5 3] 2 setdash " + square + "stroke", 4, ""},
        {square + "strokepath {(m)} {(l)} {} {} pathforall count", 4, "0"},
        {"newpath 10 10 moveto 50 50 lineto 50 50 lineto 50 50 lineto stroke", 1, ""},
        {"newpath 10 10 moveto 20 20 lineto 30 30 moveto 30 30 lineto stroke", 1, ""},
        {"newpath 0 0 moveto 0 0 100 0 90 arc 0 0 lineto stroke", 0, ""},
        {"newpath 10 10 moveto stroke newpath stroke", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gSegments.clear();
        const PsRun r = runOn(kUnitPage, c.text);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.stack, c.stack);
        // A zero in the table means that the number of segments is not compared; such a case
        // checks the return code and the stack.
        if (c.segments > 0) {
            EXPECT_EQ(gSegments.size(), c.segments);
        }
    }
    gSegments.clear();
    runOn(kUnitPage, square + "stroke");
    ASSERT_EQ(gSegments.size(), 4u);
    // The fourth side comes from closepath, not from a lineto: it must run from the last point
    // (10, 110) back to the start (10, 10).
    EXPECT_EQ(gSegments[3].x0, 10);
    EXPECT_EQ(gSegments[3].y0, 110);
    EXPECT_EQ(gSegments[3].x1, 10);
    EXPECT_EQ(gSegments[3].y1, 10);
    // An arc is flattened before it is walked: many short segments.
    gSegments.clear();
    runOn(kUnitPage, "newpath 0 0 100 0 90 arc stroke");
    EXPECT_GT(gSegments.size(), 4u);
}

TEST_F(PsGraphicsTest, ClipIntersectsPolygons) {
    const std::string rect =
        "newpath 100 100 moveto 300 100 lineto 300 200 lineto 100 200 lineto closepath ";
    // Both squares turn the same way, so the inner area has winding number 2. The nonzero rule of
    // clip counts it as inside and yields one outline; the even-odd rule of eoclip leaves it out
    // and yields two.
    const std::string ring =
        "newpath 100 100 moveto 500 100 lineto 500 500 lineto 100 500 lineto closepath "
        "200 200 moveto 400 200 lineto 400 400 lineto 200 400 lineto closepath ";
    // A rectangular contour prints one `m`, three `l` and one `h`. The clip is also cut by the
    // page: a square from -100 to 200 keeps 0 to 200, and one wholly outside leaves no contour.
    // Two clips combine, so x 100 to 300 with 200 to 400 leaves 200 to 300. Both initclip and
    // grestore bring back the full page.
    const struct {
        std::string text;
        int32_t moves;
        int32_t lines;
        const char* bbox;
    } cases[] = {
        {rect + "clip newpath clippath", 1, 3, "100 100 300 200"},
        {ring + "eoclip newpath clippath", 2, 6, "100 100 500 500"},
        {ring + "clip newpath clippath", 1, 3, "100 100 500 500"},
        {"newpath -500 -500 moveto -400 -500 lineto -400 -400 lineto closepath clip newpath "
         "clippath",
         0, 0, nullptr},
        {"newpath -100 -100 moveto 200 -100 lineto 200 200 lineto -100 200 lineto closepath clip "
         "newpath clippath",
         1, 3, "0 0 200 200"},
        {rect +
             "clip newpath 200 150 moveto 400 150 lineto 400 300 lineto 200 300 lineto closepath "
             "clip newpath clippath",
         1, 3, "200 150 300 200"},
        {rect + "clip initclip newpath clippath", 1, 3, "0 0 1000 1000"},
        {rect + "gsave clip grestore newpath clippath", 1, 3, "0 0 1000 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runOn(kUnitPage, c.text + kDevicePath);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(countWord(r.out, "m"), c.moves);
        EXPECT_EQ(countWord(r.out, "l"), c.lines);
        // Contours of the clip path are closed, so there must be as many closepaths as movetos.
        EXPECT_EQ(countWord(r.out, "h"), c.moves);
        if (c.bbox != nullptr) {
            // The box needs a second run, because pathbbox has to leave its numbers on the stack
            // while the first run prints the path. A null box marks the empty clip, which has no
            // extent to compare.
            const PsRun b = runOn(kUnitPage, c.text + " pathbbox");
            expectSameWords(b.stack, c.bbox, 1e-3);
        }
    }
    // The current path survives the clip.
    const PsRun kept = runOn(kUnitPage, rect + "clip pathbbox");
    expectSameWords(kept.stack, "100 100 300 200", 1e-3);
}

// image, imagemask and colorimage read exactly the bytes their size asks
// for; what is left of the input belongs to the next operator.
TEST_F(PsGraphicsTest, ImagesConsumeExactlyTheirData) {
    // The call counts follow from the data size. A 16 by 2 image at 8 bits needs 32 bytes, so a
    // 10-byte string is asked for 4 times. A mask 10 wide pads its rows to 2 bytes, so 3 rows take
    // 6 bytes and 3 calls. Three components of 4 by 2 need 24 bytes: 5 calls of 5 bytes from one
    // source, or 2 calls of 4 bytes from each of three sources. An empty string ends the image.
    const struct {
        std::string text;
        const char* stack;
        int32_t rc = 0;
        const char* out = nullptr;
    } cases[] = {
        {"/n 0 def 8 8 1 [8 0 0 8 0 0] {/n n 1 add def currentfile 3 string readstring pop} "
         "image\nABCDEFGHI(rest) print n",
         "3", 0, "rest"},
        {"8 8 1 [8 0 0 8 0 0] {currentfile 8 string readstring pop} image\n"
         "\x01\x02\x03\x04\x05\x06\x07\x08(after) print",
         "", 0, "after"},
        {"/n 0 def 16 2 8 [1 0 0 1 0 0] {/n n 1 add def (0123456789)} image n", "4"},
        {"/n 0 def 10 3 true [10 0 0 3 0 0] {/n n 1 add def (ab)} imagemask n", "3"},
        {"/n 0 def 4 2 8 [4 0 0 2 0 0] {/n n 1 add def (abcde)} false 3 colorimage n", "5"},
        {"/n 0 def 4 2 8 [4 0 0 2 0 0] {/n n 1 add def (abcd)} dup dup true 3 colorimage n", "6"},
        {"/n 0 def 8 8 8 [1 0 0 1 0 0] {/n n 1 add def ()} image n", "1"},
        {"4 2 8 [4 0 0 2 0 0] {(ab)} {(abc)} {(ab)} true 3 colorimage", "", psErrRangeCheck},
        {"4 2 8 [4 0 0 2 0 0] {(ab)} false 2 colorimage", "4 2 8 [ 4 0 0 2 0 0 ] { (ab) } false 2",
         psErrRangeCheck},
        {"4 2 8 [4 0 0 2 0 0] {1} image", "", psErrTypeCheck},
        {"4 2 3 [4 0 0 2 0 0] {(ab)} image", "4 2 3 [ 4 0 0 2 0 0 ] { (ab) }", psErrRangeCheck},
        {"0 2 8 [4 0 0 2 0 0] {(ab)} image", "0 2 8 [ 4 0 0 2 0 0 ] { (ab) }", psErrRangeCheck},
        {"4 2 1 [4 0 0 2 0 0] {(ab)} imagemask", "4 2 1 [ 4 0 0 2 0 0 ] { (ab) }", psErrTypeCheck},
        {"4 2 8 [0 0 0 0 0 0] {(ab)} image", "", psErrUndefinedResult},
        {"4 2 8 [4 0 0 2 0 0] {gsave (abcdefgh)} image", "", psErrUndefined},
        {"_E count", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runOn(kImportPage, c.text);
        EXPECT_EQ(r.rc, c.rc);
        // For a failing case an empty expected stack means that the stack is not compared. Where
        // operands are listed, the operator must have refused them before taking them off.
        if (c.rc == 0 || std::strlen(c.stack) > 0) {
            EXPECT_EQ(r.stack, c.stack);
        }
        if (c.out != nullptr) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

// The import's page: its default matrix, the band limits and the null
// device.
TEST_F(PsGraphicsTest, PageDeviceAndBands) {
    // The scale is 75/72 = 1.04167, and y runs down from 876. nulldevice installs the identity
    // matrix but keeps the current point in device space: 10 10 stays at 10.4167 and 876 - 10.4167
    // = 865.583. grestore undoes nulldevice, yet the band set inside gsave survives it. Row 876 is
    // refused because the rows end at 875.
    const Case cases[] = {
        {"0 0 transform 72 72 transform", "0. 876. 75. 801."},
        {"matrix defaultmatrix", "[ 1.04167 0. 0. -1.04167 0. 876. ]"},
        {"currentband 100 setband currentband", "0 876 876 100 876 876"},
        {"876 setband", "876", psErrRangeCheck},
        {"0 setband -1 setband", "-1", psErrRangeCheck},
        {"1.0 setband", "1.", psErrTypeCheck},
        {"10 10 moveto 0.5 setgray nulldevice matrix defaultmatrix currentpoint currentgray",
         "[ 1. 0. 0. 1. 0. 0. ] 10.4167 865.583 0.5"},
        {"gsave nulldevice grestore 0 0 transform", "0. 876."},
        {"gsave 100 setband grestore currentband", "100 876 876"},
    };
    expectCases(cases);
}

// A page beyond 30000 pixels stops the start-up with limitcheck.
TEST_F(PsGraphicsTest, OversizedPageFailsToStart) {
    // The fixture has already started an interpreter, so it is shut down before this test starts
    // one with parameters of its own.
    psTerminate();
    PsInitParams p{};
    // One pixel more than the limit; a dimension of exactly 30000 is accepted, as the scan-edge
    // store test uses it for its height.
    const PsDevice big = device(30001, 100, 72, 1);
    std::memcpy(p.device, &big, sizeof big);
    EXPECT_EQ(psInit(&p), psErrLimitCheck);
    psTerminate();
    // Starts again with the fixture's own page. The check after it shows that a refused start
    // leaves nothing behind that spoils the next one, and TearDown finds a running interpreter.
    fresh();
    EXPECT_EQ(run("currentband").stack, "0 876 876");
}

// Scan edges of filled shapes: rows of the band, x in 1/65536 pixel, the
// advances of the first and last row; edges outside the band are cut.
TEST_F(PsGraphicsTest, ScanEdgesOfShapes) {
    // Marks a step that is not compared. It is used for the slanted remainder of an edge that was
    // cut at the left limit.
    constexpr int32_t kAnyStep = INT32_MIN;
    // Horizontal sides give no edge, so the rectangle has two: winding 1 at x 20 and -1 at x 10. A
    // side that moves 10 pixels over 20 rows steps by half a pixel, 32768. In the last case x
    // gains 210 a row and passes -1000 at y = 0.5 + 1000/210, about 5.26, so the edge is split at
    // row 5 and its first part is held at -1000.
    const struct {
        const char* path;
        int16_t bandFirst, bandHeight;
        std::vector<PsScanEdge> edges;
    } cases[] = {
        {"10 30 moveto 20 30 lineto 20 50 lineto 10 50 lineto closepath",
         0,
         100,
         {{nullptr, 1, 0, 30, 50, 20 << 16, 0, 0, 0}, {nullptr, -1, 0, 30, 50, 10 << 16, 0, 0, 0}}},
        {"0 0 moveto 10 20 lineto 0 20 lineto closepath",
         0,
         100,
         {{nullptr, 1, 0, 0, 20, 0, 32768, 32768, 0}, {nullptr, -1, 0, 0, 20, 0, 0, 0, 0}}},
        {"10 30 moveto 20 30 lineto 20 50 lineto 10 50 lineto closepath",
         40,
         5,
         {{nullptr, 1, 0, 40, 45, 20 << 16, 0, 0, 0}, {nullptr, -1, 0, 40, 45, 10 << 16, 0, 0, 0}}},
        {"10 30 moveto 20 30 lineto 20 50 lineto 10 50 lineto closepath", 60, 10, {}},
        {"-2000 0.5 moveto 100 10.5 lineto 100 0.5 lineto closepath",
         0,
         100,
         {{nullptr, 1, 0, 0, 5, -1000 << 16, 0, 0, 0},
          {nullptr, 1, 0, 5, 10, -1000 << 16, kAnyStep, 0, 0},
          {nullptr, -1, 0, 0, 10, 100 << 16, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PsDevice d = kUnitPage;
        d.bandFirst = c.bandFirst;
        d.bandHeight = c.bandHeight;
        runOn(d, std::string("newpath ") + c.path);
        const PsGState& g = gPsG.gs;
        // The program has finished, but its current path is still in the shared store between
        // pathStart and pathEnd, and the scan converter is called on that range directly. This
        // needs the state left by runOn, so nothing may restart the interpreter in between.
        psScanEdges(&gPsG.path[g.pathStart], g.pathEnd - g.pathStart, 1, 0);
        // Must stop the test on a mismatch, since the loop indexes the edge table by the expected
        // count. The order of the edges is part of what is checked.
        ASSERT_EQ(gPsG.scanCount, static_cast<int32_t>(c.edges.size()));
        for (size_t i = 0; i < c.edges.size(); ++i) {
            const PsScanEdge& e = psScanEdgeTable()[i];
            const PsScanEdge& want = c.edges[i];
            EXPECT_EQ(e.winding, want.winding) << i;
            EXPECT_EQ(e.firstRow, want.firstRow) << i;
            EXPECT_EQ(e.lastRow, want.lastRow) << i;
            EXPECT_EQ(e.x, want.x) << i;
            if (want.step != kAnyStep) {
                EXPECT_EQ(e.step, want.step) << i;
            }
        }
    }
}

// The scan-edge store is bounded like the others: 100 blocks of two
// thirds of the path step, then limitcheck.
TEST_F(PsGraphicsTest, ScanEdgeStoreIsBounded) {
    runOn(kUnitPage, "newpath 0 0 moveto 0 1 9000 { 2 mod 10 mul 1 rlineto } for");
    const PsGState& g = gPsG.gs;
    // The loop runs from 0 to 9000 inclusive, so 9001 lines follow the moveto and make 9002
    // elements. Their rises of one pixel give an edge per row inside the band.
    ASSERT_EQ(g.pathEnd - g.pathStart, 9002);
    EXPECT_NO_THROW(psScanEdges(&gPsG.path[g.pathStart], 9002, 1, 0));
    EXPECT_EQ(gPsG.scanCount, 1000);  // rows 0 to 1000 of the band only
    // A page 30000 rows high keeps the whole path inside the band, so nothing is cut away and the
    // 20001 lines ask for more edges than the store may hold.
    runOn(device(1000, 30000, 72, 1),
          "newpath 0 0 moveto 0 1 20000 { 2 mod 10 mul 1 rlineto } for");
    // The scan converter is called from C++ here, not through run, so the error arrives as the
    // PsUnwind exception itself and the code has to be read from gPs.
    EXPECT_THROW(psScanEdges(&gPsG.path[gPsG.gs.pathStart], 20002, 1, 0), PsUnwind);
    EXPECT_EQ(gPs.errCode, psErrLimitCheck);
}

// The graphics-state operators' own checks and departures.
TEST_F(PsGraphicsTest, StateOperatorChecks) {
    use(kUnitPage);
    // A refused operator leaves its operands, so the expected stack shows them again. For the
    // colour 0.2 0.4 0.6 the complements are 0.8 0.6 0.4; black is the smallest, 0.4, and taking
    // it off the others gives 0.4 0.2 0 0.4. Colour values a hair outside the range, such as
    // 1.00005, are pulled back to it, while 1.001 is an error. A scale of 0 is accepted, and the
    // error comes when an inverse is needed.
    const Case cases[] = {
        {"90 rotate 1 0 transform exch round exch round", "0. 1."},
        {"2 3 matrix scale matrix currentmatrix", "[ 2. 0. 0. 3. 0. 0. ] [ 1. 0. 0. 1. 0. 0. ]"},
        {"2 3 matrix readonly scale", "2 3 [ 1. 0. 0. 1. 0. 0. ]", psErrInvalidAccess},
        {"2 3 matrix readonly transform", "2. 3."},
        {"1 2 [1 0 0 1 0 0] cvx dtransform", "1. 2."},
        {"[0 0] 0 setdash", "[ 0 0 ] 0", psErrRangeCheck},
        {"[3 -1] 0 setdash", "[ 3 -1 ] 0", psErrRangeCheck},
        {"[1 2] -1 setdash", "[ 1 2 ] -1", psErrRangeCheck},
        {"[] 0 setdash currentdash", "[ ] 0."},
        {"[1 2 3 4 5 6 7 8 9 10 11 12] 0 setdash", "[ 1 2 3 4 5 6 7 8 9 10 11 12 ] 0",
         psErrLimitCheck},
        {"0.01 setflat currentflat 500 setflat currentflat", "0.2 100."},
        {"0.5 setmiterlimit", "0.5", psErrRangeCheck},
        {"1 setmiterlimit currentmiterlimit", "1."},
        {"-1 setlinewidth", "-1", psErrRangeCheck},
        {"3 setlinecap", "3", psErrRangeCheck},
        {"1.0 setlinejoin", "1.", psErrTypeCheck},
        {"0.5 setgray currentcmykcolor", "0. 0. 0. 0.5"},
        {"1 0 0 setrgbcolor currentcmykcolor", "0. 1. 1. 0."},
        {"0.2 0.4 0.6 setrgbcolor currentcmykcolor", "0.4 0.2 0. 0.4"},
        {"1.00005 setgray currentgray -0.00005 setgray currentgray", "1. 0."},
        {"1.001 setgray", "1.001", psErrRangeCheck},
        {"1 1 1 sethsbcolor currentrgbcolor", "1. 0. 0."},
        {"{} {} {} {} setcolortransfer currenttransfer currentcolortransfer count",
         "{ } { } { } { } { } 5"},
        {"60 45 {} setscreen currentscreen", "0. 0. -nulltype-"},
        {"{pop 1 2} setblackgeneration 0.5 0.5 0.5 setrgbcolor", "0.5 0.5 0.5 1 2",
         psErrStackOverflow},
        {"{pop 0.5} setundercolorremoval {pop 0} setblackgeneration 0 0 0 setrgbcolor "
         "currentcmykcolor",
         "0.5 0.5 0.5 0."},
        {"{0 0 moveto} settransfer 1 setgray", ""},
        {"(x) setblackgeneration", "(x)", psErrTypeCheck},
        {"save gsave grestore grestore restore 0", "0"},
        {"30 { gsave } repeat gsave", "", psErrLimitCheck},
        {"0 0 scale 1 1 itransform", "1 1", psErrUndefinedResult},
        {"[0 0 0 0 0 0] matrix invertmatrix", "[ 0 0 0 0 0 0 ] [ 1. 0. 0. 1. 0. 0. ]",
         psErrUndefinedResult},
        {"0 0 moveto 0 0 scale currentpoint", "", psErrUndefinedResult},
        {"[1 (a) 0 1 0 0] concat", "[ 1 (a) 0 1 0 0 ]", psErrTypeCheck},
        {"[1 0 0 1 0] concat", "[ 1 0 0 1 0 ]", psErrRangeCheck},
    };
    expectCases(cases);
}

// Hostile programs: the path store, the save levels and the edge storage
// end with limitcheck; huge flattening and images stop at the step limit.
TEST_F(PsGraphicsTest, LimitsOfHostilePrograms) {
    // The curves with coordinates of 1e30 can't be flattened within the storage, so limitcheck
    // must end them whether flattenpath, stroke or clip does the flattening. The cases with rc 0
    // show that extreme input need not be an error: a sweep of 1e38 and the results of dividing by
    // zero must pass through arc, clip and stroke without failing or hanging.
    const struct {
        const char* text;
        int32_t rc;
    } cases[] = {
        {"0 0 moveto 100000 { 1 1 rlineto } repeat", psErrLimitCheck},
        {"0 0 moveto 1e30 0 1e30 1e30 0 1e30 curveto flattenpath", psErrLimitCheck},
        {"0 0 moveto 1e30 0 1e30 1e30 0 1e30 curveto stroke", psErrLimitCheck},
        {"0 0 moveto 1e30 0 1e30 1e30 0 1e30 curveto clip", psErrLimitCheck},
        {"0 0 1e38 0 360 arc flattenpath", psErrLimitCheck},
        {"0 0 1 0 1e38 arc", 0},
        {"0 0 moveto 1 0 div 0 lineto 0 1 lineto clip", 0},
        {"0 0 moveto 0 0 div 0 0 div lineto 0 1 lineto stroke", 0},
        {"0 1 300 { dup 0 moveto 1000 exch lineto } for clip", psErrLimitCheck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runOn(kUnitPage, c.text);
        EXPECT_EQ(r.rc, c.rc);
    }
    // Storage limits don't stop the next two programs. The image would need 100000 * 100000
    // one-byte reads, and the loop's grestore drops the flattened path on each pass, so the store
    // doesn't fill. The step limit has to end both with psErrKill.
    psSetStepLimit(100000, nullptr, nullptr);
    for (const char* text : {
             "100000 100000 8 [1 0 0 1 0 0] {(x)} image",
             "0 0 moveto 1e4 0 1e4 1e4 0 1e4 curveto 0.2 setflat 1 1 1e6 { pop gsave flattenpath "
             "grestore } for",
         }) {
        SCOPED_TRACE(text);
        const PsRun r = runOn(kUnitPage, text);
        EXPECT_EQ(r.rc, psErrKill);
    }
}

// Path construction and queries by their own rules.
TEST_F(PsGraphicsTest, PathOperatorChecks) {
    use(kUnitPage);
    // Each procedure rolls its marker below its coordinates, so the stack reads in path order: x y
    // (m) becomes (m) x y. The roll covers 3 items for a point and 7 for a curve's six numbers.
    const std::string all = " {(m) 3 1 roll} {(l) 3 1 roll} {(c) 7 1 roll} {(h)} pathforall";
    // A moveto directly after another replaces it, and closing a lone moveto adds nothing.
    // pathbbox ignores a trailing moveto. Under a 45 degree rotation the box is taken in device
    // space, 0 to 7.07 both ways, and its corners are turned back, which gives 0 -5 10 5 for a
    // flat line. Replacing the path inside pathforall ends the walk, so k stays 1. rcurveto
    // reports a missing current point before it looks at operand types, whereas rlineto checks
    // types first.
    const struct {
        std::string text;
        const char* stack;
        int32_t rc = 0;
    } cases[] = {
        {("newpath 0 0 moveto 10 10 moveto" + all), "(m) 10. 10."},
        {("newpath 0 0 moveto closepath" + all), "(m) 0. 0."},
        {("newpath 0 0 moveto 5 0 lineto 1 1 moveto closepath" + all),
         "(m) 0. 0. (l) 5. 0. (m) 1. 1."},
        {("newpath 0 0 moveto 5 0 lineto closepath closepath 3 3 lineto" + all),
         "(m) 0. 0. (l) 5. 0. (h) (l) 3. 3."},
        {"newpath 0 0 0 0 90 arc 0 0 -1 0 90 arc", "0 0 -1 0 90", psErrRangeCheck},
        {"newpath 0 0 moveto 1 1 2 2 0 arcto", "1 1 2 2 0", psErrRangeCheck},
        {"newpath (a) (b) (c) (d) (e) (f) rcurveto", "(a) (b) (c) (d) (e) (f)",
         psErrNoCurrentPoint},
        {"newpath (a) 1 rlineto", "(a) 1", psErrTypeCheck},
        {"newpath 1 1 lineto", "1 1", psErrNoCurrentPoint},
        {"newpath currentpoint", "", psErrNoCurrentPoint},
        {"newpath 10 10 moveto 20 20 lineto 100 100 moveto pathbbox", "10. 10. 20. 20."},
        {"newpath 5 5 moveto pathbbox", "5. 5. 5. 5."},
        {"newpath 45 rotate 0 0 moveto 10 0 lineto pathbbox 4 {1000 mul round 1000 div 4 1 roll} "
         "repeat",
         "0. -5. 10. 5."},
        {("newpath 0 0 moveto 10 0 lineto 10 10 lineto closepath reversepath" + all),
         "(m) 10. 10. (l) 10. 0. (l) 0. 0. (h)"},
        {("newpath 0 0 moveto 1 2 3 4 5 6 curveto reversepath" + all),
         "(m) 5. 6. (c) 3. 4. 1. 2. 0. 0."},
        {"newpath 0 0 moveto 1 0 lineto 2 0 lineto /k 0 def {pop pop} {pop pop /k k 1 add def "
         "k 1 eq {newpath 0 0 moveto} if} {} {} pathforall k",
         "1"},
        {"newpath 0 0 moveto 1 0 lineto 2 0 lineto 3 0 lineto /k 0 def {pop pop} {pop pop "
         "/k k 1 add def exit} {} {} pathforall k",
         "1"},
        {"newpath 1 1 moveto gsave 5 5 lineto grestore currentpoint", "1. 1."},
        {"newpath gsave 1 1 moveto grestore {currentpoint} stopped", "true"},
        {"[2 0 0 2 0 0] [1 0 0 1 10 20] matrix concatmatrix [1 0 0 1 10 20] [2 0 0 2 0 0] matrix "
         "concatmatrix",
         "[ 2. 0. 0. 2. 10. 20. ] [ 2. 0. 0. 2. 20. 40. ]"},
        {"0.5 setflat initgraphics currentflat", "0.5"},
        {"newpath 0 0 moveto 1 1 lineto clip currentpoint", "0. 0."},
        {"newpath 1 2 moveto 3 4 lineto strokepath currentpoint", "", psErrNoCurrentPoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The device was set once above, so a restart is enough to give the case a clean stack,
        // path and matrix.
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.stack, c.stack);
    }
}

// An operator that fails part-way leaves the path and the clip as they were.
TEST_F(PsGraphicsTest, FailedPathOperatorsChangeNothing) {
    const std::string huge = "newpath 0 0 moveto 1e30 0 1e30 1e30 0 1e30 curveto ";
    // Turns the path into one number: 1 for a moveto or a line and 10 for a curve. The untouched
    // path of one moveto and one curve gives 11; a partly flattened one would give a different
    // sum.
    const std::string count =
        " 0 {pop pop 1 add} {pop pop 1 add} {6 {pop} repeat 10 add} {} pathforall";
    // The last case fills the store almost completely: 27765 lines and a moveto make 27766
    // elements, too many for the arc's pieces to fit as well. The arc must give back its five
    // operands and take out whatever it had added. The clip case also asks for the clip's box,
    // which must still be the full page.
    const struct {
        std::string text;
        const char* stack;
    } cases[] = {
        {huge + "{flattenpath} stopped" + count, "true 11"},
        {huge + "{clip} stopped" + count + " newpath clippath pathbbox",
         "true 11 0. 0. 1000. 1000."},
        {huge + "{stroke} stopped" + count, "true 11"},
        {"newpath 0 0 moveto 0 1 27764 {pop 1 0 rlineto} for {0 0 100 0 360 arc} stopped " + count,
         "0 0 100 0 360 true 27766"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PsRun r = runOn(kUnitPage, c.text);
        // `stopped` catches the limitcheck and pushes true, so the program itself ends normally.
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.stack, c.stack);
    }
    // A kill from the host inside flattening leaves the path for the next run.
    psSetStepLimit(3000, nullptr, nullptr);
    const PsRun killed =
        runOn(kUnitPage, "newpath 0 0 moveto 1e7 0 1e7 1e7 0 1e7 curveto flattenpath");
    EXPECT_EQ(killed.rc, psErrKill);
    // A limit of 0 lifts the restriction; otherwise the counting program below would run under the
    // limit that ended the previous one.
    psSetStepLimit(0, nullptr, nullptr);
    // Uses run and not runOn, because a restart would discard the very path that is being
    // examined. The sum of 11 shows that the moveto and the unflattened curve are both still
    // there.
    EXPECT_EQ(run(count).stack, "11");
}
