// Fonts and show: Type 3 fonts through BuildChar, the font dictionary
// checks, makefont's cache and the show variants, checked against what the
// PostScript language defines and against Ghostscript's answers.
#include <dirent.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/postscript/psimportdev.h"
#include "core/postscript/ps_graphics.h"
#include "core/postscript/psimport.h"
#include "core/base/node.h"
#include "tests/core/postscript/gs_peer.h"
#include "tests/core/postscript/path_words.h"
#include "tests/core/postscript/ps_fixture.h"

namespace {
// A Type 3 font with a UniqueID, for makefont's cache: the same font and
// matrix give the same dictionary; the 21st distinct matrix evicts the
// least recently made.
const char kUnique[] =
    "10 dict begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /FontBBox [0 0 1 1] def "
    "/Encoding [] def /BuildChar {pop pop} def /UniqueID 77 def currentdict end "
    "/U exch definefont pop /U findfont ";

// A Type 3 font whose glyphs are squares: code 65 is 500 wide, every other
// code 250; BuildChar records each code it draws in /seen.
const char kType3[] =
    "/seen [] def "
    "10 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def "
    "/FontBBox [0 0 500 500] def /Encoding 256 array def "
    "0 1 255 {Encoding exch /.notdef put} for "
    "/BuildChar { /seen [seen aload pop counttomark 2 add index] def exch pop "
    "dup 65 eq {500} {250} ifelse exch pop dup 0 0 0 4 index 500 setcachedevice "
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
    void TearDown() override {
        dropPages();
        PsTest::TearDown();
    }
    // What the pages painted so far built (no import owns it here).
    static void dropPages() {
        if (gPsImport.result != nullptr) (void)nodeDeleteTree(gPsImport.result);
        psImportDeviceFree();
    }
};

TEST_F(PsFontTest, MakefontCache) {
    const std::string u = kUnique;
    struct C {
        std::string text;
        const char* stack;
        int32_t rc = 0;
    };
    const C cases[] = {
        {u + "3 scalefont /U findfont 3 scalefont eq", "true"},
        {u + "/FID get type", "fonttype"},
        {u + "pop 1 1 21 {/U findfont exch scalefont pop} for /U findfont 1 scalefont pop "
             "cachestatus pop pop pop 4 2 roll pop pop",
         "20 20"},
        {"10 dict begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def /FontBBox [0 0 1 1] def "
         "/Encoding [] def /UniqueID 16777216 def currentdict end /V exch definefont",
         "", psErrInvalidFont},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(r.stack, c.stack);
        }
    }
    // Eviction: after 21 distinct sizes the first is made anew, the last is kept.
    fresh();
    const PsRun r = run(u +
                        "pop /a /U findfont 1 scalefont def 2 1 21 {/U findfont exch scalefont "
                        "pop} for /U findfont 1 scalefont a eq /U findfont 21 scalefont "
                        "/U findfont 21 scalefont eq");
    EXPECT_EQ(r.stack, "false true");
}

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
        {f + "0 0 moveto 1 0 65.0 (A) widthshow", "", psErrTypeCheck},
        {f + "0 0 moveto 100 0 lineto (A) show currentpoint", "5. 0."},
        {f + "newpath 0 0 moveto (AB) false charpath pathbbox", "0. 0. 7.5 5."},
        {f + "0 0 moveto (A) 1 charpath", "", psErrTypeCheck},
        {f + "0 0 moveto (A) noaccess show", "", psErrInvalidAccess},
        {f + "1 0 setcharwidth", "", psErrUndefined},
        {f + "/Sq findfont 3 scalefont /Sq findfont 3 scalefont eq", "false"},
        {f + "1000000 setcachelimit cachestatus 7 1 roll 6 {pop} repeat", "60000"},
        {f + "-5 setcachelimit cachestatus 7 1 roll 6 {pop} repeat", "-5"},
        {f + "2.9 setcachelimit cachestatus 7 1 roll 6 {pop} repeat", "2"},
        {f + "1e30 setcachelimit cachestatus 7 1 roll 6 {pop} repeat", "60000"},
        {f + "(A) stringwidth pop pop cachestatus 6 {pop} repeat", "0"},
        // A BuildChar that leaves an operand behind.
        {"/seen [] def 10 dict begin /FontType 3 def /FontMatrix [1 0 0 1 0 0] def "
         "/FontBBox [0 0 1 1] def /Encoding [/a] def /BuildChar {pop pop 7} def "
         "currentdict end /X exch definefont setfont (\\000) stringwidth",
         "", psErrStackOverflow},
        // Font dictionary checks.
        {"10 dict dup /FontType 2 put /X exch definefont", "", psErrInvalidFont},
        {"5 definefont", "", psErrStackUnderflow},
        {"/X 5 definefont", "", psErrTypeCheck},
        {"/Nope findfont", "", psErrInvalidFont},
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

// Empty when the outlines agree within `tolerance` font units in x and
// `toleranceY` in y. A closing point that grid fitting moved apart from
// its start (within the tolerance) is the start point.
std::string compare(std::vector<Contour> ours, const std::vector<Contour>& theirs, float tolerance,
                    float toleranceY) {
    if (ours.size() != theirs.size())
        return "contours " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    for (size_t k = 0; k < ours.size(); ++k) {
        Contour& c = ours[k];
        if (c.size() == theirs[k].size() + 1 && c.back().on &&
            std::fabs(c.back().x - c[0].x) <= tolerance &&
            std::fabs(c.back().y - c[0].y) <= toleranceY)
            c.pop_back();
        if (ours[k].size() != theirs[k].size())
            return "contour " + std::to_string(k) + " points " + std::to_string(ours[k].size()) +
                   " vs " + std::to_string(theirs[k].size());
        for (size_t i = 0; i < ours[k].size(); ++i) {
            const OutlinePoint &a = ours[k][i], &b = theirs[k][i];
            if (a.on != b.on || std::fabs(a.x - b.x) > tolerance ||
                std::fabs(a.y - b.y) > toleranceY)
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
    // replacement and seac are compared alone. Fitted: the identity. Stems
    // and points move by less than a unit, but a horizontal stem edge
    // within BlueFuzz (1 in these fonts) of a zone's flat edge goes onto
    // the flat position, which lies 1/16 inside the zone: an edge one unit
    // into the zone moves by 1 1/16, and the stem's other edge, at the
    // fitted width from it, by up to 1 3/16 (P052-BoldItalic "element":
    // the stem from 1 to 81 over the zone -17..0 is fitted from 1/16 to
    // 79 13/16). Those are the only moves beyond a unit, all in y.
    const bool fitted = GetParam();
    const char* scale = fitted ? "1000 scalefont" : "[1000 0.2 0.2 1000 0 0] makefont";
    const float tolerance = 1.0f, toleranceY = fitted ? 1.1875f : 1.0f;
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
                    compare(ourContours(1e-3f), freetypeContours(face), tolerance, toleranceY);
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

namespace {
// Charstring bytes of the numbers and commands written, before encryption.
struct Charstring {
    std::vector<uint8_t> bytes = {0, 0, 0, 0};  // the lenIV bytes
    Charstring& n(int32_t v) {
        if (v >= -107 && v <= 107) {
            bytes.push_back(static_cast<uint8_t>(v + 139));
        } else if (v >= 108 && v <= 1131) {
            bytes.push_back(static_cast<uint8_t>(247 + ((v - 108) >> 8)));
            bytes.push_back(static_cast<uint8_t>((v - 108) & 255));
        } else if (v <= -108 && v >= -1131) {
            bytes.push_back(static_cast<uint8_t>(251 + ((-v - 108) >> 8)));
            bytes.push_back(static_cast<uint8_t>((-v - 108) & 255));
        } else {
            bytes.push_back(255);
            for (int32_t s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(v >> s));
        }
        return *this;
    }
    Charstring& op(int32_t code) {
        bytes.push_back(static_cast<uint8_t>(code));
        return *this;
    }
    Charstring& esc(int32_t code) { return op(12).op(code); }
    Charstring& raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    // The encrypted string as a hexadecimal PostScript string.
    std::string hex() const {
        uint16_t r = 4330;
        std::string out = "<";
        char h[3];
        for (const uint8_t p : bytes) {
            const uint8_t c = static_cast<uint8_t>(p ^ (r >> 8));
            r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
            std::snprintf(h, sizeof h, "%02X", c);
            out += h;
        }
        return out + ">";
    }
};

// The square base glyph (StandardEncoding "A") and the accent ("acute").
Charstring baseGlyph() {
    return Charstring()
        .n(50)
        .n(600)
        .op(13)
        .n(0)
        .n(0)
        .op(21)
        .n(500)
        .op(6)
        .n(500)
        .op(7)
        .n(-500)
        .op(6)
        .op(9)
        .op(14);
}
Charstring accentGlyph() {
    return Charstring().n(0).n(300).op(13).n(100).n(600).op(21).n(100).op(6).n(100).op(7).op(9).op(
        14);
}

// A Type 1 font "T" with the given charstring as "B", the base and accent
// glyphs, and the subroutines: 0-3 the flex and hint-replacement helpers
// fonts carry, 4 a hint set, then `extra`.
std::string type1Font(const Charstring& b, const std::vector<Charstring>& extra = {}) {
    std::vector<Charstring> subrs = {
        Charstring().n(3).n(0).esc(16).esc(17).esc(17).esc(33).op(11),
        Charstring().n(0).n(1).esc(16).op(11),
        Charstring().n(0).n(2).esc(16).op(11),
        Charstring().op(11),
        Charstring().n(0).n(40).op(1).op(11),
    };
    subrs.insert(subrs.end(), extra.begin(), extra.end());
    std::string s =
        "12 dict begin /FontType 1 def /FontMatrix [0.001 0 0 0.001 0 0] def "
        "/FontBBox [0 0 1000 1000] def /PaintType 0 def "
        "/Encoding StandardEncoding def /Private 4 dict dup begin /Subrs [";
    for (const Charstring& c : subrs) s += " " + c.hex();
    s += "] def end def /CharStrings 5 dict dup begin /.notdef " +
         Charstring().n(0).n(0).op(13).op(14).hex() + " def /A " + baseGlyph().hex() +
         " def /acute " + accentGlyph().hex() + " def /B " + b.hex() +
         " def end def currentdict end /T exch definefont pop "
         "[1 0 0 1 0 0] setmatrix /T findfont 1000 scalefont setfont ";
    return s;
}

const char kPrintPath[] =
    " {(m) print exch = =} {(l) print exch = =} {(c) print 6 {=} repeat} {(z) =} pathforall";

}  // namespace

// seac, flex and hint replacement in a font of our own, beside Ghostscript
// reading the same font program.
TEST_F(PsFontTest, CharstringFeaturesAgreeWithGhostscript) {
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    // A flex of seven points: reference, then the two curves' points.
    auto flex = [](int32_t depth) {
        Charstring c;
        c.n(0).n(500).op(13).n(0).n(0).op(21).n(100).n(0).op(5);
        c.n(1).op(10);                     // flex start
        c.n(200).n(0).op(21).n(2).op(10);  // reference point
        const int32_t pts[6][2] = {{-100, depth}, {100, 0}, {100, 0},
                                   {100, 0},      {100, 0}, {100, -depth}};
        for (const auto& p : pts) c.n(p[0]).n(p[1]).op(21).n(2).op(10);
        c.n(50).n(700).n(0).n(0).op(10);  // flex end at (700, 0), threshold 0.5 pixel
        return c.n(0).n(-300).op(5).op(9).op(14);
    };
    struct Case {
        const char* what;
        Charstring glyph;
    };
    const Case cases[] = {
        {"seac", Charstring().n(50).n(700).op(13).n(0).n(200).n(0).n(65).n(194).esc(6)},
        {"deep flex", flex(50)},
        {"shallow flex", flex(0)},
        {"hint replacement", Charstring()
                                 .n(10)
                                 .n(500)
                                 .op(13)
                                 .n(0)
                                 .n(20)
                                 .op(1)
                                 .n(0)
                                 .n(0)
                                 .op(21)
                                 .n(4)
                                 .n(1)
                                 .n(3)
                                 .esc(16)
                                 .esc(17)
                                 .op(10)
                                 .n(300)
                                 .op(6)
                                 .n(300)
                                 .op(7)
                                 .op(9)
                                 .op(14)},
        {"no endchar", Charstring().n(0).n(500).op(13).n(10).n(10).op(21).n(300).n(0).op(5).op(9)},
        {"absolute moves and div",
         Charstring().n(0).n(500).op(13).n(10).n(10).op(21).n(600).n(3).esc(12).n(0).op(5).op(9).op(
             14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = type1Font(c.glyph) + "0 0 moveto (B) false charpath" +
                                    kPrintPath + " (B) stringwidth exch = =";
        fresh();
        const PsRun ours = run(program);
        ASSERT_EQ(ours.rc, 0) << ours.out;
        std::vector<double> a, b;
        std::string wa, wb;
        splitPath(ours.out, &a, &wa);
        splitPath(gsOutput(program), &b, &wb);
        EXPECT_EQ(wa, wb);
        ASSERT_EQ(a.size(), b.size()) << ours.out;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1.0) << i;
    }
}

// Faults of a font program are invalidfont, whatever the charstring does
// to the interpreter's stacks, subroutines and counts.
TEST_F(PsFontTest, BadCharstringsAreInvalidfont) {
    Charstring deep;
    deep.n(5).op(10).op(11);  // subroutine 5 calls itself
    Charstring many;
    for (int32_t i = 0; i < 25; ++i) many.n(i);
    struct Case {
        const char* what;
        Charstring glyph;
        int32_t rc;
    };
    const Case cases[] = {
        {"operand stack", many, psErrInvalidFont},
        {"subroutine index = count", Charstring().n(6).op(10), psErrInvalidFont},
        {"negative subroutine", Charstring().n(-1).op(10), psErrInvalidFont},
        {"call depth", Charstring().n(5).op(10), psErrInvalidFont},
        {"return at depth 0", Charstring().op(11), psErrInvalidFont},
        {"unknown command", Charstring().op(0), psErrInvalidFont},
        {"unknown escape", Charstring().esc(99), psErrInvalidFont},
        {"line before a move", Charstring().n(0).n(500).op(13).n(5).n(5).op(5), psErrInvalidFont},
        {"operand underflow", Charstring().n(1).op(5), psErrInvalidFont},
        {"truncated number", Charstring().raw({255, 0, 1}), psErrInvalidFont},
        {"pop of nothing", Charstring().esc(17), psErrInvalidFont},
        {"flex end without points", Charstring().n(1).n(2).n(3).n(3).n(0).esc(16),
         psErrInvalidFont},
        {"othersubr count beyond the stack", Charstring().n(5).n(3).esc(16), psErrInvalidFont},
        {"nested seac", Charstring().n(0).n(0).n(0).n(66).n(194).esc(6), psErrInvalidFont},
        {"seac code beyond 255", Charstring().n(0).n(0).n(0).n(300).n(194).esc(6),
         psErrInvalidFont},
        {"seac code beyond the integers", Charstring().n(0).n(0).n(0).n(2147483647).n(194).esc(6),
         psErrInvalidFont},
        {"othersubr beyond the integers", Charstring().n(0).n(2147483647).esc(16), 0},
        {"a stem wider than any page",
         Charstring().n(0).n(500).op(13).n(-2147483647).n(2147483647).op(1).op(14), 0},
        {"an empty glyph", Charstring(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const int32_t depth = gPs.gDepth;
        const PsRun r = run(type1Font(c.glyph, {deep}) + "0 0 moveto (B) show (B) stringwidth");
        EXPECT_EQ(r.rc, c.rc) << r.out;
        // The interpreter goes on: the show's graphics state is gone.
        EXPECT_EQ(gPs.gDepth, depth);
        EXPECT_EQ(run("clear 1 2 add").stack, "3");
    }
    // A charstring shorter than lenIV.
    fresh();
    Charstring shortOne;
    shortOne.bytes = {1, 2};
    EXPECT_EQ(run(type1Font(shortOne) + "(B) stringwidth").rc, psErrInvalidFont);
}

namespace {
struct Painted {
    int32_t paintMode;
    int32_t dataType;
};
std::vector<Painted> gPainted;
void listenPaint(const PsPathElement*, const PsPathElement*) {
    gPainted.push_back({gPsImportPaint.paintMode, gPsImportPaint.dataType});
}
}  // namespace

// What the paint operators and the show engine hand to the import device:
// fills under their rule, glyphs as text, measured glyphs as nothing, and
// the path of a charpath kept out of it.
TEST_F(PsFontTest, PaintingReachesTheImportDevice) {
    const std::string square = "newpath 0 0 moveto 10 0 lineto 10 10 lineto 0 10 lineto closepath ";
    const std::string type1 = type1Font(baseGlyph());
    struct C {
        std::string text;
        std::vector<Painted> painted;
        int32_t rc = 0;
    };
    const std::vector<Painted> fill4(4, Painted{1, 1}), eofill4(4, Painted{2, 1});
    const std::vector<Painted> glyph4(4, Painted{1, 2}), stroke4(4, Painted{0, 1});
    const C cases[] = {
        {square + "fill", fill4},
        {square + "eofill", eofill4},
        {square + "stroke", stroke4},
        {type1 + "0 0 moveto (B) show", glyph4},
        {type1 + "0 0 moveto (B) false charpath", {}},
        // Too big for the cache: measured only.
        {type1 + "(B) stringwidth", {}},
        // The first small glyph gets the cache device and is filled as
        // nothing imported; that uses up the budget of Type 1 glyphs.
        {type1 + "/T findfont 20 scalefont setfont (B) stringwidth (B) stringwidth",
         std::vector<Painted>(4, Painted{1, 3})},
        {std::string(kType3) + "0 0 moveto (A) show", glyph4},
        {std::string(kType3) + "0 0 moveto (A) false charpath fill", fill4},
        {"/#copies -1 def copypage", {}, psErrRangeCheck},
        {"/#copies (a) def showpage", {}, psErrTypeCheck},
        {"/#copies 2 def copypage showpage erasepage", {}},
    };
    gPsSegmentOut = listenPaint;
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        fresh();
        dropPages();
        gPainted.clear();
        const PsRun r = run(c.text);
        EXPECT_EQ(r.rc, c.rc) << r.out;
        ASSERT_EQ(gPainted.size(), c.painted.size());
        for (size_t i = 0; i < gPainted.size(); ++i) {
            EXPECT_EQ(gPainted[i].paintMode, c.painted[i].paintMode) << i;
            EXPECT_EQ(gPainted[i].dataType, c.painted[i].dataType) << i;
        }
        EXPECT_EQ(gPsImportPaint.paintMode, 0);
        EXPECT_EQ(gPsImportPaint.dataType, 1);
    }
    gPsSegmentOut = psImportSegment;
}

namespace {
void forwardSegment(const PsPathElement* p0, const PsPathElement* p1) {
    psImportSegment(p0, p1);
}

struct LineList {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

LineList lineList() {
    return {std::vector<float>(gPsImport.vertices, gPsImport.vertices + 3 * gPsImport.vertexCount),
            std::vector<uint32_t>(gPsImport.indices, gPsImport.indices + gPsImport.indexCount)};
}
}  // namespace

// Characters drawn again (same font, size and matrix) are filled from what
// their first fill put into the line list; what they add must be what
// walking their outline there adds: every vertex, loop, hole, colour and
// depth the same to the bit, wherever the character lands. A hook on the
// segments sees every segment, so the second run walks each outline.
TEST_F(PsFontTest, RepeatedGlyphsFillAsWalked) {
    const std::string file = std::string(kUrwFolder) + "/NimbusRoman-Regular.t1";
    if (FILE* f = std::fopen(file.c_str(), "rb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const std::string page =
        "(" + file + ") run /NimbusRoman-Regular findfont /F exch def " +
        "F 24 scalefont setfont 10 10 moveto (Bog&Bog) show "
        "0 1 0 setrgbcolor 217.3 331.8 moveto (gBo%) show "
        "F [7 2 -1 7 0 0] makefont setfont 500.5 20.25 moveto (Bo Bo) show "
        "F 24 scalefont setfont 1 0 0 setrgbcolor 0.7 900.1 moveto (oBg) show ";
    LineList made[2];
    for (int32_t walked = 0; walked < 2; ++walked) {
        fresh();
        dropPages();
        psAllowFolder(kUrwFolder);
        gPsSegmentOut = walked ? forwardSegment : psImportSegment;
        const PsRun r = run(page);
        gPsSegmentOut = psImportSegment;
        ASSERT_EQ(r.rc, 0) << r.out;
        made[walked] = lineList();
    }
    EXPECT_GT(made[0].indices.size(), 200u);
    EXPECT_TRUE(made[0].vertices == made[1].vertices);
    EXPECT_TRUE(made[0].indices == made[1].indices);

    // A glyph drawn again after the curve resolution changed is flattened
    // anew; with text unticked it adds nothing.
    fresh();
    dropPages();
    psAllowFolder(kUrwFolder);
    const int16_t resolution = gPsImportSettings.curveResolution;
    const uint16_t skip = gPsImportSettings.skipMask;
    uint32_t added[3];
    const int16_t resolutions[3] = {4, 16, 16};
    for (int32_t i = 0; i < 3; ++i) {
        gPsImportSettings.curveResolution = resolutions[i];
        if (i == 2) gPsImportSettings.skipMask = skip | 1;
        const uint32_t before = gPsImport.vertexCount;
        const std::string text = i == 0 ? "(" + file + ") run /NimbusRoman-Regular findfont " +
                                              "60 scalefont setfont 10 10 moveto (o) show"
                                        : "(o) show";
        ASSERT_EQ(run(text).rc, 0);
        added[i] = gPsImport.vertexCount - before;
    }
    gPsImportSettings.curveResolution = resolution;
    gPsImportSettings.skipMask = skip;
    EXPECT_GT(added[1], added[0]);
    EXPECT_EQ(added[2], 0u);
}

// Fonts that share their CharStrings but not their metrics: a character
// drawn in one is not served to the other.
TEST_F(PsFontTest, SharedCharStringsKeepTheirOwnMetrics) {
    const std::string file = std::string(kUrwFolder) + "/NimbusRoman-Regular.t1";
    if (FILE* f = std::fopen(file.c_str(), "rb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    psAllowFolder(kUrwFolder);
    const PsRun r =
        run("(" + file + ") run /NimbusRoman-Regular findfont /F exch def " +
            "F length 1 add dict begin F {1 index /FID ne {def} {pop pop} ifelse} forall "
            "/Metrics 1 dict dup /o [0 900] put def currentdict end "
            "/G exch definefont pop "
            "F 10 scalefont setfont (o) stringwidth pop 10 mul round cvi = "
            "/G findfont 10 scalefont setfont (o) stringwidth pop 10 mul round cvi = "
            "F 10 scalefont setfont (o) stringwidth pop 10 mul round cvi =");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "50\n90\n50\n");
}
