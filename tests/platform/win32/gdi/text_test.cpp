// Text: glyphs drawn in a known font against a stored reference image
// (made once and reviewed), metrics that agree with each other, DrawText's
// layout, and native glyph outlines compared with the font's own glyf
// points as python3-fonttools reads them.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Returns whatever the shell command prints to standard output, read in blocks until end of file.
// If popen fails the result is an empty string, and the exit status is dropped, so callers can
// judge only by the text. Standard error is included only when the command redirects it.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

const char* kReference = VLX_SOURCE_DIR "/tests/platform/win32/gdi/fixtures/text_arial13.pgm";

// The picture as a binary PGM, one byte a pixel: 0 ink, 255 paper.
std::string toPgm(const Canvas& c) {
    // A 220 by 20 canvas gives the header "P5\n220 20\n255\n" and then 4400 bytes, row by row from
    // the top. A pixel that is not exactly white counts as ink, however faint it is.
    std::string s = "P5\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) s.push_back(c.at(x, y) == RGB(255, 255, 255) ? '\xFF' : '\0');
    return s;
}

// One closed loop of a glyph. The edge from the last point back to the first is implied, so the
// start is not repeated, and whole contours can be compared with == on the points.
struct Contour {
    std::vector<std::tuple<long, long, int>> pts;  // x, y, on-curve
};

// Only for outlines expected to lie on whole units. A fraction is recorded as a test failure, but
// the whole part is still returned so that the walk goes on.
long fixedToLong(const FIXED& f) {
    EXPECT_EQ(f.fract, 0);
    return f.value;
}

// Areas in pixels of outlines flattened finely: of our records (lines and
// quadratic B-splines) and of FreeType's outline with its cubics.
struct Flat {
    // A loop must be pushed before to() is called, because to() appends to the last one.
    std::vector<std::vector<std::pair<double, double>>> loops;
    // The pen position, which is also the start point of the next curve.
    double x = 0, y = 0;
    void to(double nx, double ny) {
        loops.back().push_back({nx, ny});
        x = nx, y = ny;
    }
    // Replaces the curve with 64 chords. The start is copied first because each to() moves x and
    // y. At i = 64, t is 1 and s is 0, so the last chord ends exactly on the end point.
    void quad(double cx, double cy, double ex, double ey) {
        const double x0 = x, y0 = y;
        for (int i = 1; i <= 64; ++i) {
            const double t = i / 64.0, s = 1 - t;
            to(s * s * x0 + 2 * s * t * cx + t * t * ex, s * s * y0 + 2 * s * t * cy + t * t * ey);
        }
    }
    // The shoelace sum over every loop, each closed by the modulo. The unit square (0,0), (1,0),
    // (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2 and yields 1. The result is signed: a hole wound the
    // other way subtracts itself, and reversing all loops flips the sign, so callers compare
    // absolute values.
    double area() const {
        double a = 0;
        for (const auto& l : loops)
            for (size_t i = 0; i < l.size(); ++i) {
                const auto& p = l[i];
                const auto& q = l[(i + 1) % l.size()];
                a += p.first * q.second - q.first * p.second;
            }
        return a / 2;
    }
};

double fx(const FIXED& f) {
    // The whole part is signed and the fraction always counts upwards from it. Value -2 with fract
    // 0x8000 gives -131072 | 32768 = -98304, which is -1.5. The cast to 64 bits comes before the
    // shift, and the shift leaves the low 16 bits free for the fraction.
    return ((static_cast<int64_t>(f.value) << 16) | f.fract) / 65536.0;
}

// Walks the GGO_NATIVE buffer: a polygon header for each contour, then curve records made of a
// type, a count and that many points. Fractions are kept here, unlike in decode(), since split
// cubics need not land on whole units.
double recordsArea(const std::vector<uint8_t>& buf) {
    Flat fl;
    size_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
        TTPOLYGONHEADER h;
        // Copied out rather than cast, so the byte buffer needs no particular alignment.
        memcpy(&h, buf.data() + at, sizeof h);
        fl.loops.push_back({});
        fl.to(fx(h.pfxStart.x), fx(h.pfxStart.y));
        // cb counts the header as well as the curves after it, so the end is measured from the
        // header's first byte.
        size_t p = at + sizeof h, end = at + h.cb;
        // Four bytes are the two WORDs, type and count, that open each curve record.
        while (p + 4 <= end) {
            WORD type, n;
            memcpy(&type, buf.data() + p, 2);
            memcpy(&n, buf.data() + p + 2, 2);
            p += 4;
            std::vector<std::pair<double, double>> pts;
            for (WORD i = 0; i < n; ++i, p += sizeof(POINTFX)) {
                POINTFX q;
                memcpy(&q, buf.data() + p, sizeof q);
                pts.push_back({fx(q.x), fx(q.y)});
            }
            // Checked here because the loop below treats whatever is not a line as a spline.
            EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE);
            for (size_t i = 0; i < pts.size(); ++i) {
                if (type == TT_PRIM_LINE) {
                    fl.to(pts[i].first, pts[i].second);
                } else if (i > 0) {
                    // In a spline record each point but the last is a control point, and between
                    // two neighbouring controls an on-curve point is implied halfway. Points C1,
                    // C2, E therefore make two curves: C1 as control ending at (C1 + C2) / 2, then
                    // C2 as control ending at E. Index 0 draws nothing by itself, as it only
                    // serves as the control for index 1.
                    const auto& c = pts[i - 1];
                    const bool last = i + 1 == pts.size();
                    fl.quad(c.first, c.second, last ? pts[i].first : (c.first + pts[i].first) / 2,
                            last ? pts[i].second : (c.second + pts[i].second) / 2);
                }
            }
        }
        at = end;
    }
    return fl.area();
}

// FreeType walks the outline and calls back for each segment. The lambdas capture nothing, so that
// they convert to plain function pointers, and they reach the Flat through the user pointer.
// Coordinates are in 1/64 pixel, so 96 becomes 1.5. Returning 0 lets the walk continue.
double freetypeArea(FT_Outline* ol) {
    Flat fl;
    // Zeroing matters beyond the callbacks: shift and delta stay 0, so the coordinates arrive
    // unscaled and unmoved.
    FT_Outline_Funcs fns = {};
    fns.move_to = [](const FT_Vector* to, void* u) {
        auto* f = static_cast<Flat*>(u);
        f->loops.push_back({});
        f->to(to->x / 64.0, to->y / 64.0);
        return 0;
    };
    fns.line_to = [](const FT_Vector* to, void* u) {
        static_cast<Flat*>(u)->to(to->x / 64.0, to->y / 64.0);
        return 0;
    };
    fns.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        static_cast<Flat*>(u)->quad(c->x / 64.0, c->y / 64.0, to->x / 64.0, to->y / 64.0);
        return 0;
    };
    fns.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* f = static_cast<Flat*>(u);
        // The start is saved for the same reason as in quad(): to() overwrites it on the first
        // step.
        const double x0 = f->x, y0 = f->y;
        for (int i = 1; i <= 256; ++i) {
            const double t = i / 256.0, s = 1 - t;
            f->to(s * s * s * x0 + 3 * s * s * t * c1->x / 64.0 + 3 * s * t * t * c2->x / 64.0 + t * t * t * to->x / 64.0,
                  s * s * s * y0 + 3 * s * s * t * c1->y / 64.0 + 3 * s * t * t * c2->y / 64.0 + t * t * t * to->y / 64.0);
        }
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(ol, &fns, &fl), 0);
    return fl.area();
}

// Our outline records, back to points with on-curve flags.
std::vector<Contour> decode(const std::vector<uint8_t>& buf) {
    std::vector<Contour> out;
    size_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
        TTPOLYGONHEADER h;
        memcpy(&h, buf.data() + at, sizeof h);
        EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        Contour c;
        long sx = fixedToLong(h.pfxStart.x), sy = fixedToLong(h.pfxStart.y);
        // The header's start point is always on the curve, so it gets flag 1 without a record of
        // its own.
        c.pts.push_back({sx, sy, 1});
        size_t p = at + sizeof h, end = at + h.cb;
        while (p + 4 <= end) {
            WORD type, n;
            memcpy(&type, buf.data() + p, 2);
            memcpy(&n, buf.data() + p + 2, 2);
            p += 4;
            for (WORD i = 0; i < n; ++i, p += sizeof(POINTFX)) {
                POINTFX q;
                memcpy(&q, buf.data() + p, sizeof q);
                // Line points all lie on the curve, but in a spline only the last does: a spline
                // of three points gets the flags 0, 0, 1. Implied midpoints are not added, since
                // the glyf table leaves them out too and the lists must match point for point.
                bool on = type == TT_PRIM_LINE || i + 1 == n;
                c.pts.push_back({fixedToLong(q.x), fixedToLong(q.y), on ? 1 : 0});
            }
        }
        // The contour is closed explicitly: drop the repeated start.
        if (c.pts.size() > 1 && c.pts.back() == c.pts.front()) c.pts.pop_back();
        out.push_back(c);
        at = end;
    }
    return out;
}

}  // namespace

// Compares the whole file byte for byte, header included, so a change in the canvas size fails as
// surely as a moved pixel. The last two characters are above 0x7F, to cover the mapping of the
// ANSI character set as well as plain ASCII.
TEST(GdiText, TextInAKnownFontMatchesTheReviewedImage) {
    Canvas cv(220, 20);
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(cv.dc, f);
    SetBkMode(cv.dc, TRANSPARENT);
    const char text[] = "Voxlane 3D: fast & exact \x80\xe9";
    TextOut(cv.dc, 2, 2, text, static_cast<int>(strlen(text)));
    std::string got = toPgm(cv);
    // Setting this variable, to whatever value, rewrites the reference and reports a skip, so such
    // a run is not taken for a passed comparison. The temporary stream closes at the end of its
    // statement.
    if (getenv("VLX_WRITE_REFERENCE")) {
        std::ofstream(kReference, std::ios::binary) << got;
        GTEST_SKIP() << "reference written";
    }
    std::ifstream in(kReference, std::ios::binary);
    ASSERT_TRUE(in.good()) << kReference;
    std::stringstream ref;
    ref << in.rdbuf();
    EXPECT_EQ(got, ref.str());
    // A font must not be deleted while it is selected into a device context, so a stock font takes
    // its place first. The other tests end the same way.
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, MetricsAndExtentsAgree) {
    Canvas cv(10, 10);
    HFONT f =
        CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(cv.dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(cv.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // A negative height asks for the em height, which is the cell height less the internal
    // leading. Hence 11 for -11.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc, "Hello", 5, &sz));
    // One entry for each byte value. GetCharWidth32 takes an inclusive range, so 0 to 255 fills
    // all 256.
    int widths[256];
    GetCharWidth32(cv.dc, 0, 255, widths);
    // The extent must be the plain sum of the advances, with no kerning or rounding of its own.
    EXPECT_EQ(sz.cx, widths[int{'H'}] + widths[int{'e'}] + 2 * widths[int{'l'}] + widths[int{'o'}]);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    // A positive height is the cell height.
    HFONT cell = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    SelectObject(cv.dc, cell);
    GetTextMetrics(cv.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // These names need not be installed as such. Each must still lead to a font that can be
    // selected and gives text some width.
    for (const char* face : {"Small Fonts", "System", "Arial bold", "Times New Roman"}) {
        HFONT g = CreateFont(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, face);
        SelectObject(cv.dc, g);
        EXPECT_TRUE(GetTextExtentPoint32(cv.dc, "Ab", 2, &sz)) << face;
        EXPECT_GT(sz.cx, 0) << face;
        SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(g);
    }
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteObject(cell);
}

TEST(GdiText, DrawTextCentresWrapsAndShortens) {
    Canvas cv(120, 60);
    HFONT f = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(cv.dc, f);
    SetBkMode(cv.dc, TRANSPARENT);
    // Finds the smallest box around all pixels that are not white. Right and bottom are exclusive
    // as in a RECT: a lone pixel at x = 5 gives left 5 and right 6. On an empty canvas the
    // starting values stay, with left greater than right.
    auto inkBox = [&](RECT* box) {
        *box = {999, 999, -1, -1};
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < cv.w; ++x)
                if (cv.at(x, y) != RGB(255, 255, 255)) {
                    box->left = std::min<LONG>(box->left, x);
                    box->top = std::min<LONG>(box->top, y);
                    box->right = std::max<LONG>(box->right, x + 1);
                    box->bottom = std::max<LONG>(box->bottom, y + 1);
                }
    };
    SIZE sz;
    GetTextExtentPoint32(cv.dc, "Mid", 3, &sz);
    RECT r = {0, 0, 120, 60}, ink;
    int h = DrawText(cv.dc, "Mid", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(h, sz.cy);
    inkBox(&ink);
    // The ink sits in the middle of the cell, which is centred.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 3);
    // Word wrap: three words too wide for one line make several lines.
    RECT calc = {0, 0, 50, 0};
    // DT_CALCRECT only measures and draws nothing. It adjusts the rectangle and returns the
    // height, so the starting bottom of 0 does not matter.
    int wrapped = DrawText(cv.dc, "alpha beta gamma", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(wrapped, 2 * sz.cy);
    EXPECT_LE(calc.right, 50);
    // End ellipsis keeps the text inside the rectangle.
    cv.clear(RGB(255, 255, 255));
    RECT narrow = {0, 0, 40, 20};
    DrawText(cv.dc, "A rather long title", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    inkBox(&ink);
    EXPECT_LE(ink.right, 40);
    // Serves only to measure the dots in the same font.
    Canvas ref(120, 60);
    SelectObject(ref.dc, f);
    SetBkMode(ref.dc, TRANSPARENT);
    SIZE dots;
    GetTextExtentPoint32(ref.dc, "...", 3, &dots);
    // The lower bound guards against cutting too much: the shortened text must still reach close
    // to the right edge. If the dots were 9 wide, the ink would have to pass x = 23.
    EXPECT_GT(ink.right, 40 - dots.cx - 8);
    // & marks an underlined letter unless DT_NOPREFIX.
    RECT pr = {0, 0, 120, 20};
    // Two copies, because DT_CALCRECT changes the rectangle it is given. With the prefix handled
    // only "File" is measured, while DT_NOPREFIX counts the ampersand too, so b is wider.
    RECT a = pr, b = pr;
    DrawText(cv.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(cv.dc, "&File", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_LT(a.right, b.right);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    // The font was selected into both canvases, so both must let go of it before it is deleted.
    SelectObject(ref.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiGlyphs, NativeOutlinesEqualTheFontsOwnPoints) {
    // Standard error is merged into the output, so a failed import shows up as a traceback naming
    // an Error.
    if (access("/usr/bin/python3", X_OK) != 0 ||
        run("/usr/bin/python3 -c 'import fontTools' 2>&1").find("Error") != std::string::npos)
        GTEST_SKIP() << "python3-fonttools is not installed";
    std::string path = run("fc-match -f '%{file}' 'Liberation Sans'");
    // fc-match names the nearest font when the family is missing, so the suffix is checked: only a
    // TrueType file is sure to suit a comparison with glyf points.
    ASSERT_NE(path.find(".ttf"), std::string::npos) << path;
    // At an em of 2048 pixels the outline is in font units.
    Canvas cv(4, 4);
    HFONT f =
        CreateFont(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    SelectObject(cv.dc, f);
    // The identity matrix. FIXED holds the fraction first and the whole part second, so {0, 1} is
    // 1.0.
    MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (char ch : std::string("aO8S&")) {
        SCOPED_TRACE(ch);
        GLYPHMETRICS gm;
        // The first call has no buffer and returns the size needed. The second must fill exactly
        // that many bytes.
        DWORD n = GetGlyphOutline(cv.dc, static_cast<UINT>(static_cast<unsigned char>(ch)),
                                  GGO_NATIVE | GGO_UNHINTED, &gm, 0, nullptr, &id);
        // Must come before the allocation, as GDI_ERROR taken as a size would ask for about 4 GB.
        ASSERT_NE(n, GDI_ERROR);
        std::vector<uint8_t> buf(n);
        ASSERT_EQ(GetGlyphOutline(cv.dc, static_cast<UINT>(static_cast<unsigned char>(ch)),
                                  GGO_NATIVE | GGO_UNHINTED, &gm, n, buf.data(), &id),
                  n);
        std::vector<Contour> ours = decode(buf);
        // The independent reader: contours of the glyf table, each started
        // at its first on-curve point as the outline records are.
        std::string script =
            "import sys\n"
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont(sys.argv[1])\n"
            "g = f['glyf'][f.getBestCmap()[ord(sys.argv[2])]]\n"
            "coords, ends, flags = g.getCoordinates(f['glyf'])\n"
            "start = 0\n"
            "for e in ends:\n"
            "    pts = [(coords[i][0], coords[i][1], flags[i] & 1) for i in range(start, e + 1)]\n"
            "    k = next(i for i, p in enumerate(pts) if p[2])\n"
            "    pts = pts[k:] + pts[:k]\n"
            "    print(' '.join('%d,%d,%d' % p for p in pts))\n"
            "    start = e + 1\n";
        const std::string dir = gdiScratchDir();
        ASSERT_FALSE(dir.empty());
        const std::string scriptPath = dir + "/glyf_points.py";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before Python starts.
        std::ofstream(scriptPath) << script;
        // The character is quoted because a bare & would be an operator to the shell.
        std::string out =
            run("/usr/bin/python3 " + scriptPath + " '" + path + "' '" + std::string(1, ch) + "'");
        // Removed before the checks below, so a failed assertion does not leave it behind.
        remove(scriptPath.c_str());
        std::vector<Contour> theirs;
        // The script prints one line per contour, with points as x,y,flag separated by spaces.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            Contour c;
            std::istringstream ps(line);
            for (std::string tok; ps >> tok;) {
                long x, y;
                int on;
                ASSERT_EQ(sscanf(tok.c_str(), "%ld,%ld,%d", &x, &y, &on), 3);
                c.pts.push_back({x, y, on});
            }
            theirs.push_back(c);
        }
        // Fatal, because the loop indexes both lists by the same i. The points must then agree in
        // order, direction and start, not merely as a set.
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i].pts, theirs[i].pts) << "contour " << i;
        EXPECT_GT(gm.gmCellIncX, 0);
    }
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// A CFF font's cubic curves come as quadratic ones close to them: the
// outline covers the area FreeType's own cubic outline covers.
TEST(GdiGlyphs, CffOutlinesAreSplitIntoQuadratics) {
    std::string cff = run("fc-match -f '%{file}' 'Nimbus Roman'");
    if (cff.find(".otf") == std::string::npos) GTEST_SKIP() << "no CFF font: " << cff;
    Canvas cv(4, 4);
    HFONT c = CreateFont(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Nimbus Roman");
    SelectObject(cv.dc, c);
    MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, cff.c_str(), 0, &face), 0);
    // A width of 0 means the same as the height, giving the 2048 pixel em that CreateFont is asked
    // for with -2048.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 2048), 0);
    for (char ch : std::string("aOS&")) {
        SCOPED_TRACE(ch);
        GLYPHMETRICS gm;
        const UINT code = static_cast<UINT>(static_cast<unsigned char>(ch));
        DWORD n = GetGlyphOutline(cv.dc, code, GGO_NATIVE | GGO_UNHINTED, &gm, 0, nullptr, &id);
        ASSERT_NE(n, GDI_ERROR);
        std::vector<uint8_t> buf(n);
        ASSERT_EQ(GetGlyphOutline(cv.dc, code, GGO_NATIVE | GGO_UNHINTED, &gm, n, buf.data(), &id), n);
        const double ours = recordsArea(buf);
        ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
        const double theirs = freetypeArea(&face->glyph->outline);
        // Without this, two empty outlines would agree at 0 and the test would prove nothing.
        EXPECT_GT(std::fabs(theirs), 1000);
        // The tolerance is relative: an area of 1,000,000 may differ by 100. Absolute values are
        // used because the two outlines may wind in opposite directions.
        EXPECT_NEAR(std::fabs(ours), std::fabs(theirs), 1e-4 * std::fabs(theirs));
    }
    // The face goes first, since closing the library also destroys the faces it still holds.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(c);
}
