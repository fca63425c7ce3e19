// The glyph outlines against FreeType's own outlines of the same font
// files, and the text tool typing into a headless Wire view.
#include "core/model/texttool.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <string>

#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/model/glyphpeer.h"
#include "tests/core/model/viewfixture.h"

namespace {

// Compares glyph geometry made by the program with the same glyphs read through FreeType, then
// types text through the tool. fontFile asks fontconfig for the file behind a font name, so
// FreeType can open it directly. FT_Outline_Decompose feeds the sf callbacks, which keep the pen
// position in a SameFlattening record and collect loops of points in world units. A hand-built
// outline buffer covers the closing point of a loop, and the TextToolTest fixture sends keys to
// the active tool and reads the result from the current object.
std::string fontFile(const char* pattern) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    // Both substitutions have to run before FcFontMatch, which expects a pattern with the
    // configured rules and defaults filled in.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcChar8* file = nullptr;
    // The file name belongs to the matched pattern, so it is copied here before that pattern is
    // destroyed. Without a match the result is an empty string.
    std::string out;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        out = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return out;
}

// FreeType's outline flattened the way the glyph conversion flattens:
// each quadratic piece halved until its control point lies within 0.005
// of the chord, in world units.
struct SameFlattening {
    std::vector<GlyphLoop> loops;
    // The pen position is kept here because FreeType passes only control and end points to its
    // callbacks, never the start of a segment.
    double x = 0, y = 0, k = 0;  // k: world units per 26.6 unit
};
void flattenQuad(SameFlattening* f, double ax, double ay, double cx, double cy, double ex, double ey,
                 int depth) {
    const double chord = std::hypot(ex - ax, ey - ay);
    // This is half the control point's distance from the chord, which equals the distance of the
    // curve's midpoint from it. For (0,0), (0.5,0.02), (1,0) it gives 0.01, so the curve is split;
    // each half then gives about 0.0025 and ends as one line. A chord of length 0 counts as flat.
    const double d = chord > 0 ? std::fabs((ay - cy) * ex + (cy - ey) * ax + cx * (ey - ay)) / (2 * chord) : 0;
    // The depth limit ends the recursion for curves that never get flat enough, at no more than
    // 2^16 pieces.
    if (d > 0.005 && depth < 16) {
        const double lx = (ax + cx) / 2, ly = (ay + cy) / 2, rx = (cx + ex) / 2, ry = (cy + ey) / 2;
        // The point on the curve at its middle parameter, shared by both halves so that they join
        // without a gap.
        const double mx = (ax + 2 * cx + ex) / 4, my = (ay + 2 * cy + ey) / 4;
        flattenQuad(f, ax, ay, lx, ly, mx, my, depth + 1);
        flattenQuad(f, mx, my, rx, ry, ex, ey, depth + 1);
        return;
    }
    // Only the end is added, since the start is already in the loop from the move or the previous
    // segment.
    f->loops.back().push_back({ex, ey});
}
int sfMove(const FT_Vector* to, void* u) {
    auto* f = static_cast<SameFlattening*>(u);
    f->x = to->x * f->k, f->y = to->y * f->k;
    // Each contour opens a loop of its own. FreeType calls this first for a contour, which the
    // other callbacks rely on when they append to loops.back().
    f->loops.push_back({{f->x, f->y}});
    return 0;
}
int sfLine(const FT_Vector* to, void* u) {
    auto* f = static_cast<SameFlattening*>(u);
    f->x = to->x * f->k, f->y = to->y * f->k;
    f->loops.back().push_back({f->x, f->y});
    return 0;
}
int sfConic(const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* f = static_cast<SameFlattening*>(u);
    // The curve starts at the stored pen position, so that is updated only after the flattening.
    flattenQuad(f, f->x, f->y, c->x * f->k, c->y * f->k, to->x * f->k, to->y * f->k, 0);
    f->x = to->x * f->k, f->y = to->y * f->k;
    return 0;
}
int sfCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
    // The control points are ignored and the curve becomes a straight line. TrueType outlines hold
    // only lines and quadratic curves, so this mainly fills the slot in the function table.
    return sfLine(to, u);
}

// "Voxlane" in DejaVu Sans: every glyph object covers the area of
// FreeType's outline of the glyph flattened the same way.
TEST(GlyphOutline, VoxlaneInDejaVuSansHasFreeTypesAreas) {
    const std::string path = fontFile("DejaVu Sans:style=Book");
    ASSERT_NE(path.find("DejaVuSans.ttf"), std::string::npos) << path;
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // A negative height sets the em and not the cell height. With 2048 pixels for an em of 2048
    // units, one pixel is one font unit, which matches the size given to FreeType below.
    HFONT font = CreateFont(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    OUTLINETEXTMETRIC otm = {};
    ASSERT_EQ(GetOutlineTextMetrics(dc, sizeof otm, &otm), sizeof otm);
    EXPECT_EQ(otm.otmEMSquare, 2048u);
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 2048), 0);
    const float scale = 1.0f / 2048;
    for (const char* c = "Voxlane"; *c; ++c) {
        SCOPED_TRACE(*c);
        Polyhedron* p = nullptr;
        float ax = 0;
        ASSERT_EQ(drawtoolGlyphOutline(&p, dc, static_cast<uint8_t>(*c), scale, &ax, nullptr), 0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), 0);
        SameFlattening sf;
        // FreeType's coordinates are in 1/64 pixel, so an em is 2048 * 64 = 131072 of them and
        // maps to 1 world unit.
        sf.k = scale / 64.0;
        const FT_Outline_Funcs fns = {sfMove, sfLine, sfConic, sfCubic, 0, 0};
        ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &fns, &sf), 0);
        double theirs = 0;
        // The areas are added with their signs and made positive only at the end, so that a hole,
        // as in "o", subtracts from its outer loop.
        for (const auto& l : sf.loops) theirs += loopArea(l);
        theirs = std::fabs(theirs);
        EXPECT_NEAR(glyphArea(p), theirs, 1e-4 * theirs);
        // Adding 32 before the shift rounds the 26.6 advance to whole pixels: 1000 is 15.625
        // pixels, and (1000 + 32) >> 6 gives 16.
        EXPECT_FLOAT_EQ(ax, static_cast<float>((face->glyph->advance.x + 32) >> 6) * scale);
        (void)nodeDeleteTree(p);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // The font must be out of the device context before it is deleted, so the old object is
    // selected again first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

// A loop whose last point repeats its first keeps one of them; a line
// loop from the records comes back point for point.
TEST(GlyphOutline, RepeatedClosingPointIsDroppedOnce) {
    auto fixed = [](float v) {
        FIXED f;
        // The high word is signed and the low word is a positive fraction, so -0.5 becomes raw
        // -32768 and splits into value -1 and fract 0x8000.
        const int32_t raw = static_cast<int32_t>(std::lround(v * 65536));
        f.value = static_cast<short>(raw >> 16);
        f.fract = static_cast<WORD>(raw & 0xFFFF);
        return f;
    };
    const float pts[][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    for (bool repeat : {true, false}) {
        SCOPED_TRACE(repeat);
        std::vector<uint8_t> buf(sizeof(TTPOLYGONHEADER));
        TTPOLYGONHEADER h = {};
        h.dwType = TT_POLYGON_TYPE;
        h.pfxStart = {fixed(pts[0][0]), fixed(pts[0][1])};
        // The header supplies the first corner, so three records complete the square. With four, i
        // % 4 comes back to corner 0 and repeats it; both forms must give four contour points.
        const uint16_t n = repeat ? 4 : 3;
        const uint16_t rec[2] = {TT_PRIM_LINE, n};
        // These four bytes are the type and point count that precede the points of a curve record.
        buf.insert(buf.end(), reinterpret_cast<const uint8_t*>(rec), reinterpret_cast<const uint8_t*>(rec) + 4);
        for (uint16_t i = 1; i <= n; ++i) {
            POINTFX q = {fixed(pts[i % 4][0]), fixed(pts[i % 4][1])};
            buf.insert(buf.end(), reinterpret_cast<const uint8_t*>(&q), reinterpret_cast<const uint8_t*>(&q) + sizeof q);
        }
        // The size covers the header and its records, so it is known only now. The header is then
        // copied into the space reserved at the front of the buffer.
        h.cb = static_cast<DWORD>(buf.size());
        std::memcpy(buf.data(), &h, sizeof h);
        Contour* list = nullptr;
        ASSERT_EQ(glyphOutlineToContours(buf.data(), static_cast<uint32_t>(buf.size()), 0.5f, &list), 0);
        ASSERT_NE(list, nullptr);
        int count = 0;
        const ContourPoint* p = list->first;
        do {
            ++count;
            p = p->next;
        } while (p != list->first && count < 10);
        // The contour is a ring. The limit of 10 above keeps a ring that does not lead back to its
        // first point from hanging the test.
        EXPECT_EQ(count, 4);
        contourListFree(list);
    }
}

class TextToolTest : public WireViewTest {
  protected:
    void SetUp() override {
        WireViewTest::SetUp();
        viewsRedrawScene();
    }
    int32_t polyhedraUnder(void* node) {
        int32_t n = 0;
        // Only direct sub-objects are counted, not polyhedra deeper in the tree.
        for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += nodeGetClassId(c) == kClassPolyhedron;
        return n;
    }
};

// Two typed characters are a group of two glyph objects; the first
// backspace deletes the second glyph, the second erases the rest. At the
// installed 12-point font, an em of a 2048-unit font is 0.75 units.
TEST_F(TextToolTest, TwoGlyphsAndBackspaces) {
    ASSERT_EQ(texttoolSelect(1), 1);
    ASSERT_EQ(mtoolGetActiveId(), 113);
    EXPECT_EQ(svGet(121), 4);
    ASSERT_EQ(mtoolKeyEvent('H'), 0);
    auto* first = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(nodeGetClassId(first), kClassPolyhedron);
    // Its height along the depth direction: the glyph's, times 0.75 / 2048.
    const float* eye = static_cast<const float*>(nodeGetAspect(view->eye, kAspectAxes));
    // The text lies flat on z = 0, so only the x and y parts of the eye's axis matter. Scaled to
    // length 1, they let the projection below measure the letter's height whichever way the view
    // is turned.
    const double bl = std::hypot(eye[6], eye[7]);
    const double bx = eye[6] / bl, by = eye[7] / bl;
    double lo = 1e9, hi = -1e9;
    for (uint32_t v = 0; v < first->vertexCount; ++v) {
        float w[3];
        mxTransformPoint3f(first->vertices + 3 * v, w, &first->head.xform);
        lo = std::min(lo, w[0] * bx + w[1] * by);
        hi = std::max(hi, w[0] * bx + w[1] * by);
        EXPECT_NEAR(w[2], 0, 1e-5);
    }
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, fontFile("Liberation Sans").c_str(), 0, &face), 0);
    ASSERT_EQ(face->units_per_EM, 2048);
    // Without scaling the box comes in font units, so 1000 units would be 1000 * 0.75 / 2048,
    // about 0.366 world units.
    ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE), 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    EXPECT_NEAR(hi - lo, (box.yMax - box.yMin) * 0.75 / 2048, 0.005);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    ASSERT_EQ(mtoolKeyEvent('i'), 0);
    // The second glyph changes what is current: the polyhedron of the first key gives way to a
    // group, so the node is fetched again.
    void* group = selGetCurrobj();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(nodeGetClassId(group), kClassGroup);
    EXPECT_EQ(polyhedraUnder(group), 2);
    ASSERT_EQ(mtoolKeyEvent(8), 0);
    EXPECT_EQ(polyhedraUnder(selGetCurrobj()), 1);
    ASSERT_EQ(mtoolKeyEvent(8), 0);
    EXPECT_EQ(selGetCurrobj(), nullptr);
    EXPECT_EQ(polyhedraUnder(sceneGetCurrent()), 0);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(svGet(121), 0);
}

}  // namespace
