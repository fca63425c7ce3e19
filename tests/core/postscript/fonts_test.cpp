// Fonts and show: Type 3 fonts through BuildChar, the font dictionary
// checks, makefont's cache and the show variants, checked against what the
// PostScript language defines and against Ghostscript's answers.
#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/postscript/ps_graphics.h"
#include "tests/core/postscript/gs_peer.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
// A Type 3 font whose glyphs are squares: code 65 is 500 wide, every other
// code 250; BuildChar records each code it draws in /seen.
const char kType3[] =
    "/seen [] def "
    "10 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def "
    "/FontBBox [0 0 500 500] def /Encoding 256 array def "
    "0 1 255 {Encoding exch /.notdef put} for "
    "/BuildChar { /seen [seen aload pop counttomark 2 add index] def exch pop "
    "dup 65 eq {500} {250} ifelse 0 0 0 4 index 500 setcachedevice "
    "0 0 moveto dup 0 lineto dup 500 lineto 0 500 lineto closepath fill pop } def "
    "currentdict end /Sq exch definefont pop "
    "/Sq findfont 10 scalefont setfont ";
}  // namespace

class PsFontTest : public PsTest {
  protected:
    void SetUp() override {
        // A page whose default matrix is the identity.
        PsDevice d{};
        d.width = d.bandHeight = d.pageHeight = 1000;
        d.xRes = d.yRes = 72;
        d.yDir = 1;
        std::memcpy(params_.device, &d, sizeof d);
        PsTest::SetUp();
    }
};

TEST_F(PsFontTest, Type3ShowAndWidths) {
    const std::string f = kType3;
    struct C {
        std::string text;
        const char* stack;
        int32_t rc = 0;
    };
    const C table[] = {
        {f + "(AB) stringwidth", "7.5 0."},
        {f + "0 0 moveto (AB) show currentpoint seen", "7.5 0. [ 65 66 ]"},
        {f + "0 0 moveto 1 0 32 (A A) widthshow currentpoint", "13.5 0."},
        {f + "0 0 moveto 1 2 (AA) ashow currentpoint", "12. 4."},
        {f + "0 0 moveto {pop pop (k)} (AB) kshow currentpoint", "(k) 7.5 0."},
        {f + "() stringwidth", "0. 0."},
        {f + "(A) show", "", psErrNoCurrentPoint},
        {f + "0 0 moveto 1 0 256 (A) widthshow", "", psErrRangeCheck},
    };
    for (const C& c : table) {
        SCOPED_TRACE(c.text);
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(r.stack, c.stack);
        }
    }
}

namespace {
constexpr char kUrwFolder[] = "/usr/share/fonts/type1/urw-base35";

struct OutlinePoint {
    float x;
    float y;
    bool on;
};
using Contour = std::vector<OutlinePoint>;

// A contour as FreeType keeps it: a closing point that repeats the start
// is dropped, and contours of one point (a lone moveto) are left out.
void finish(std::vector<Contour>* out, Contour* c, float slack = 1e-3f) {
    if (c->size() > 1 && c->back().on && std::fabs(c->back().x - (*c)[0].x) < slack &&
        std::fabs(c->back().y - (*c)[0].y) < slack)
        c->pop_back();
    if (c->size() > 1) out->push_back(*c);
    c->clear();
}

// The current path of our interpreter as contours.
std::vector<Contour> ourContours(float slack) {
    std::vector<Contour> out;
    Contour c;
    const PsGState& g = gPsG.gs;
    for (int32_t i = g.pathStart; i < g.pathEnd; ++i) {
        const PsPathElement& e = gPsG.path[i];
        if (e.kind == psElMove) finish(&out, &c, slack);
        if (e.kind == psElMove || e.kind == psElLine) c.push_back({e.x, e.y, true});
        if (e.kind == psElCurve) {
            c.push_back({e.x, e.y, false});
            c.push_back({gPsG.path[i + 1].x, gPsG.path[i + 1].y, false});
            c.push_back({gPsG.path[i + 2].x, gPsG.path[i + 2].y, true});
            i += 2;
        }
        if (e.kind == psElClose || e.kind == psElOpenEnd) finish(&out, &c, slack);
    }
    finish(&out, &c, slack);
    return out;
}

std::vector<Contour> freetypeContours(FT_Face face) {
    std::vector<Contour> out;
    const FT_Outline& o = face->glyph->outline;
    int32_t first = 0;
    for (int32_t k = 0; k < o.n_contours; ++k) {
        Contour c;
        for (int32_t i = first; i <= o.contours[k]; ++i)
            c.push_back({static_cast<float>(o.points[i].x), static_cast<float>(o.points[i].y),
                         FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON});
        first = o.contours[k] + 1;
        finish(&out, &c);
    }
    return out;
}

// Empty when the outlines agree within `tolerance` font units. A closing
// point that grid fitting moved apart from its start (within the
// tolerance) is the start point.
std::string compare(std::vector<Contour> ours, const std::vector<Contour>& theirs,
                    float tolerance) {
    if (ours.size() != theirs.size())
        return "contours " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    for (size_t k = 0; k < ours.size(); ++k) {
        Contour& c = ours[k];
        if (c.size() == theirs[k].size() + 1 && c.back().on &&
            std::fabs(c.back().x - c[0].x) <= tolerance &&
            std::fabs(c.back().y - c[0].y) <= tolerance)
            c.pop_back();
        if (ours[k].size() != theirs[k].size())
            return "contour " + std::to_string(k) + " points " + std::to_string(ours[k].size()) +
                   " vs " + std::to_string(theirs[k].size());
        for (size_t i = 0; i < ours[k].size(); ++i) {
            const OutlinePoint &a = ours[k][i], &b = theirs[k][i];
            if (a.on != b.on || std::fabs(a.x - b.x) > tolerance ||
                std::fabs(a.y - b.y) > tolerance)
                return "contour " + std::to_string(k) + " point " + std::to_string(i) + ": (" +
                       std::to_string(a.x) + ", " + std::to_string(a.y) + ") vs (" +
                       std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
        }
    }
    return {};
}

std::vector<std::string> urwFonts() {
    std::vector<std::string> out;
    if (DIR* d = opendir(kUrwFolder)) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".t1") == 0)
                out.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    return out;
}
}  // namespace

// Every glyph of the 35 standard fonts, drawn by our charstring
// interpreter at 1000 pixels to the em (so that fitting to 1/16 pixel and
// to the stems moves a point by less than a font unit), lies within one
// font unit of FreeType's unhinted reading of the same file.
class PsType1Outlines : public PsFontTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PsType1Outlines, AgreeWithFreeType) {
    // Unfitted: a matrix whose axes both lean (by 0.2 pixel over the em)
    // turns grid fitting off, so decoding, subroutines, flex, hint
    // replacement and seac are compared alone. Fitted: the identity, where
    // an edge caught by an alignment zone moves onto the zone's flat
    // position, up to BlueFuzz plus one pixel away.
    const bool fitted = GetParam();
    const char* scale = fitted ? "1000 scalefont" : "[1000 0.2 0.2 1000 0 0] makefont";
    const float tolerance = fitted ? 2.1f : 1.0f;
    const std::vector<std::string> fonts = urwFonts();
    if (fonts.size() < 35) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int32_t glyphs = 0, failures = 0;
    for (const std::string& name : fonts) {
        SCOPED_TRACE(name);
        const std::string file = std::string(kUrwFolder) + "/" + name + ".t1";
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
        fresh();
        psAllowFolder(kUrwFolder);
        ASSERT_EQ(run("(" + file + ") run /F0 /" + name + " findfont def").rc, 0);
        for (FT_Long base = 0; base < face->num_glyphs; base += 256) {
            std::string names;
            const FT_Long end = std::min<FT_Long>(base + 256, face->num_glyphs);
            for (FT_Long gi = base; gi < end; ++gi) {
                char n[64];
                FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gi), n, sizeof n);
                names += std::string(" /") + n;
            }
            const PsRun setup =
                run(std::string("F0 length 1 add dict begin ") +
                    "F0 {1 index /FID ne {def} {pop pop} ifelse} forall /Encoding [" + names +
                    "] def currentdict end /T exch definefont " + scale + " setfont");
            ASSERT_EQ(setup.rc, 0) << setup.out;
            for (FT_Long gi = base; gi < end; ++gi) {
                char text[64];
                std::snprintf(text, sizeof text, "newpath 0 0 moveto (\\%03o) false charpath",
                              static_cast<unsigned>(gi - base));
                const PsRun r = run(text);
                ASSERT_EQ(r.rc, 0) << r.out;
                ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(gi),
                                        FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING),
                          0);
                const std::string diff =
                    compare(ourContours(1e-3f), freetypeContours(face), tolerance);
                ++glyphs;
                if (!diff.empty() && ++failures <= 20) {
                    char n[64];
                    FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gi), n, sizeof n);
                    ADD_FAILURE() << "glyph " << n << ": " << diff;
                }
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    EXPECT_EQ(failures, 0) << "of " << glyphs << " glyphs";
    EXPECT_GT(glyphs, 35 * 200);
}

INSTANTIATE_TEST_SUITE_P(Fitting, PsType1Outlines, ::testing::Bool());
