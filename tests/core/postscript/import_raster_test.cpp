// The PostScript import beside Ghostscript: each file of ours is imported
// and its polyhedron's faces are painted at 75 dpi, farthest first, each in
// its own material's colour; Ghostscript renders the same file in colour at
// 75 dpi, and the two pictures must agree on every pixel outside a 1-pixel
// band round the edges. Wrong colours and faces stacked in the wrong order
// show as well as wrong outlines.
//
// The import device takes every painted path before clipping, and its
// strokes have butt ends and mitre joins without a limit; Ghostscript runs
// each file with clip and eoclip made to do nothing and a mitre limit high
// enough, and fills pixels by their centres as we do here (no fill
// adjustment), so the two draw the same thing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/formats/formats.h"
#include "core/formats/normalise.h"
#include "core/postscript/psimportdev.h"
#include "core/postscript/psatm.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "tests/core/postscript/gs_peer.h"
#include "tests/common/testtemp.h"

namespace {
// The import device's page: 619 x 876 pixels at 75 dpi.
constexpr int kWidth = 619, kHeight = 876;
constexpr uint16_t kSvUnits = 136;
const std::string kBridge = std::string(VLX_PROGRAM_DIR) + "/breatm32.so";

constexpr uint32_t kWhite = 0xFFFFFF;

// A picture as 0xRRGGBB per pixel, white where nothing is painted.
struct Picture {
    std::vector<uint32_t> rgb = std::vector<uint32_t>(size_t(kWidth) * kHeight, kWhite);
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
    uint32_t at(int x, int y) const { return rgb[size_t(y) * kWidth + x]; }
    int32_t painted() const {
        int32_t n = 0;
        for (uint32_t v : rgb) n += v != kWhite;
        return n;
    }
};

std::string tempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlxpsrXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir;
}

// Ghostscript's picture, in colour. Its colour management would turn
// device CMYK into something else than PostScript's own formulas, which the
// interpreter uses: fast colour keeps to the formulas.
bool ghostscriptPicture(const std::string& eps, Picture* out) {
    const std::string ppm = eps + ".ppm";
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dUseFastColor -sDEVICE=ppmraw -r75 -g" +
        std::to_string(kWidth) + "x" + std::to_string(kHeight) +
        " -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sOutputFile=" + ppm +
        " -c '0 0 .setfilladjust2 /clip {} def /eoclip {} def' -f " + eps +
        " -c showpage > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream f(ppm, std::ios::binary);
    // The header's fields, skipping the comment lines Ghostscript writes.
    auto field = [&f]() {
        std::string word;
        while (f >> word && word[0] == '#') f.ignore(1 << 16, '\n');
        return word;
    };
    const std::string magic = field();
    const int w = std::atoi(field().c_str()), h = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    f.get();
    if (magic != "P6" || w != kWidth || h != kHeight || maxval != 255) return false;
    std::vector<unsigned char> bytes(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) return false;
    for (size_t i = 0; i < out->rgb.size(); ++i)
        out->rgb[i] =
            uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    unlink(ppm.c_str());
    return true;
}

struct Loop {
    std::vector<float> x, y;  // in device pixels
};

// A face with its holes, filled by the even-odd rule at pixel centres.
void fillFace(const std::vector<Loop>& loops, uint32_t colour, Picture* m) {
    float top = 1e30f, bottom = -1e30f;
    for (const Loop& l : loops) {
        for (float y : l.y) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(kHeight - 1, int(bottom));
    std::vector<float> xs;
    for (int py = y0; py <= y1; ++py) {
        const float sy = float(py) + 0.5f;
        xs.clear();
        for (const Loop& l : loops) {
            const size_t n = l.x.size();
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                const float ya = l.y[i], yb = l.y[j];
                if ((ya <= sy) == (yb <= sy)) continue;
                xs.push_back(l.x[i] + (sy - ya) / (yb - ya) * (l.x[j] - l.x[i]));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const int xa = std::max(0, int(std::ceil(xs[k] - 0.5f)));
            const int xb = std::min(kWidth - 1, int(std::ceil(xs[k + 1] - 0.5f)) - 1);
            for (int px = xa; px <= xb; ++px) m->rgb[size_t(py) * kWidth + px] = colour;
        }
    }
}

// The polyhedron's faces in device pixels: the device keeps x negated and
// y as the device has it (top down at 75 dpi), and each painted path lies
// one object step nearer the viewer than the one before, so the faces are
// painted by rising depth, each in its material's colour.
void polyhedronPicture(const Polyhedron* p, Picture* m) {
    auto loopOf = [&](const FaceCorner* corners, int32_t count) {
        Loop l;
        for (int32_t i = 0; i < count; ++i) {
            const float* v = p->vertices + 3 * corners[i].vertex;
            l.x.push_back(-v[0]);
            l.y.push_back(v[1]);
        }
        return l;
    };
    std::vector<const PolyFace*> faces(p->faces, p->faces + p->faceCount);
    const auto depth = [&](const PolyFace* f) { return p->vertices[3 * f->corners[0].vertex + 2]; };
    std::stable_sort(faces.begin(), faces.end(),
                     [&](const PolyFace* a, const PolyFace* b) { return depth(a) < depth(b); });
    for (const PolyFace* face : faces) {
        uint8_t rgba[4] = {0, 0, 0, 0};
        ASSERT_LT(face->material, p->materials.count);
        auto* material = static_cast<MaterialNode*>(p->materials.entries[face->material].material);
        ASSERT_GE(matGetProp(material, kMatPropColor, rgba, kMatPropEnd), 0);
        std::vector<Loop> loops{loopOf(face->corners, face->count)};
        for (int32_t h = 0; h < face->holeCount; ++h)
            loops.push_back(loopOf(face->holes[h]->corners, face->holes[h]->count));
        fillFace(loops, uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2], m);
    }
}

// The largest difference of one colour component.
int32_t colourDistance(uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(int32_t(a >> shift & 255) - int32_t(b >> shift & 255)));
    return d;
}

// Pixels of one picture whose colour the other has nowhere within 1 pixel
// (components a step or two apart are the same colour: the two round 8-bit
// values apart).
int32_t faultsOutsideBand(const Picture& a, const Picture& b) {
    constexpr int32_t kSlack = 2;
    int32_t faults = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = b.inside(x + dx, y + dy) &&
                           colourDistance(a.at(x, y), b.at(x + dx, y + dy)) <= kSlack;
            faults += !near;
        }
    }
    return faults;
}

const char kHeader[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 594 841\n%%EndComments\n"
    "100 setmiterlimit\n";

constexpr char kUrwFolder[] = "/usr/share/fonts/type1/urw-base35/";
const char* const kFonts[] = {"NimbusRoman-Regular", "NimbusSans-Bold", "NimbusMonoPS-Regular"};

struct Case {
    const char* name;
    const char* body;
    // Pixels outside the band either way that are let pass: the two hinters
    // place a serif tip here and there a pixel apart at 75 dpi.
    int32_t hinting = 0;
};
const Case kCases[] = {
    // The fonts are embedded ahead of the page (kFonts), as documents do.
    // Sizes keep every stem wider than two pixels: thinner ones compare
    // Ghostscript's dropout control, not the outlines.
    {"text",
     "/NimbusRoman-Regular findfont 40 scalefont setfont\n"
     "60 650 moveto (Voxlane, 3D & more!) show\n"
     "/NimbusSans-Bold findfont 28 scalefont setfont 0 0 1 setrgbcolor\n"
     "60 560 moveto (Quick brown fox) show\n"
     "/NimbusMonoPS-Regular findfont 48 scalefont setfont 60 460 moveto\n"
     "5 0 (spaced out) ashow\n",
     3},
    // The same words in the standard fonts, named and not embedded: each
    // comes from the installed font of its design, as in Ghostscript.
    {"standardfonts",
     "/Times-Roman findfont 40 scalefont setfont\n"
     "60 650 moveto (Voxlane, 3D & more!) show\n"
     "/Helvetica-Bold findfont 28 scalefont setfont 0 0 1 setrgbcolor\n"
     "60 560 moveto (Quick brown fox) show\n"
     "/Courier findfont 48 scalefont setfont 60 460 moveto\n"
     "5 0 (spaced out) ashow\n",
     3},
    {"curves",
     "0.2 setgray newpath 300 400 150 0 270 arc closepath fill\n"
     "0 0.5 0 setrgbcolor newpath 100 100 moveto 200 300 350 -50 500 150 curveto\n"
     "450 250 lineto closepath fill\n"},
    {"holes",
     "1 0 0 setrgbcolor newpath 100 500 moveto 400 500 lineto 400 700 lineto\n"
     "100 700 lineto closepath 150 550 moveto 350 550 lineto 350 650 lineto\n"
     "150 650 lineto closepath eofill\n"
     "0 0 1 setrgbcolor newpath 300 250 120 0 360 arc closepath\n"
     "360 250 moveto 300 250 60 360 0 arcn closepath fill\n"},
    {"strokes",
     "0 setgray 12 setlinewidth newpath 80 700 moveto 300 600 lineto 120 500 lineto\n"
     "400 420 lineto stroke\n"
     "1 0 1 setrgbcolor 6 setlinewidth newpath 100 100 moveto 500 100 lineto\n"
     "500 300 lineto 300 350 lineto stroke\n"
     "0.4 setgray 3 setlinewidth newpath 450 600 moveto 550 700 lineto stroke\n"},
    {"clips",
     "gsave newpath 100 100 moveto 500 100 lineto 500 500 lineto 100 500 lineto closepath clip\n"
     "gsave newpath 300 300 100 0 360 arc eoclip\n"
     "0 0 1 setrgbcolor newpath 150 150 moveto 450 150 lineto 450 450 lineto closepath fill\n"
     "grestore 1 0 0 setrgbcolor newpath 120 600 moveto 480 600 lineto 300 700 lineto\n"
     "closepath fill grestore\n"},
    {"colours",
     "/box { newpath moveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath fill } def\n"
     "0 0 0 1 setcmykcolor 50 50 box 1 1 0 setrgbcolor 200 50 box\n"
     "0.5 setgray 350 50 box\n"
     "0 1 1 setrgbcolor 50 200 moveto 450 200 lineto 450 260 lineto 50 260 lineto fill\n"
     "0.3 0.6 0.9 setrgbcolor 100 320 moveto 400 500 lineto 100 500 lineto closepath fill\n"},
    // Later paint covers earlier paint, a white fill included, whatever its
    // colour.
    {"layers",
     "0 setgray newpath 100 100 moveto 400 100 lineto 400 400 lineto 100 400 lineto fill\n"
     "1 setgray newpath 150 150 moveto 350 150 lineto 350 350 lineto 150 350 lineto fill\n"
     "1 0 0 setrgbcolor newpath 250 250 120 0 360 arc closepath fill\n"
     "0 0.6 0 setrgbcolor 20 setlinewidth newpath 80 250 moveto 420 250 lineto stroke\n"
     "0 0 1 setrgbcolor newpath 300 500 moveto 500 500 lineto 500 700 lineto fill\n"
     "1 1 0 setrgbcolor newpath 350 550 moveto 550 550 lineto 550 750 lineto fill\n"},
};

class PsImportRasterTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};
        gPsImportSettings.centre = 0;
        (void)svSet(kSvUnits, kFmtSizeNone);
        gPsAtmLibrary = kBridge.c_str();  // the real bridge, beside the program
    }
    void TearDown() override {
        gPsAtmLibrary = "BREATM32.DLL";
        if (tree_) (void)nodeDeleteTree(tree_);
        gPsImportSettings = {1, 1, 0, 8, 0.005f, 2.0f, 0};
    }
    void* tree_ = nullptr;
};
}  // namespace

TEST_P(PsImportRasterTest, PicturesAgreeWithGhostscriptAt75Dpi) {
    if (!haveGhostscript()) GTEST_SKIP() << "gs is not installed (tools/setup.sh installs it)";
    const Case& c = GetParam();
    const std::string path = tempDir() + "/" + c.name + ".eps";
    {
        std::ofstream f(path);
        f << kHeader;
        if (std::string(c.name) == "text") {
            for (const char* font : kFonts) {
                std::ifstream in(std::string(kUrwFolder) + font + ".t1", std::ios::binary);
                if (!in) GTEST_SKIP() << "fonts-urw-base35 is not installed";
                f << "%%BeginResource: font " << font << "\n" << in.rdbuf() << "\n%%EndResource\n";
            }
        }
        f << c.body;
    }
    Picture theirs, ours;
    ASSERT_TRUE(ghostscriptPicture(path, &theirs));
    ASSERT_EQ(fmtImportFile(&tree_, path.c_str()), 0);
    ASSERT_EQ(nodeGetClassId(tree_), kClassPolyhedron);
    polyhedronPicture(static_cast<Polyhedron*>(tree_), &ours);
    EXPECT_GT(theirs.painted(), 1000);
    EXPECT_GT(ours.painted(), 1000);
    EXPECT_LE(faultsOutsideBand(ours, theirs), c.hinting)
        << "pixels we paint and Ghostscript does not";
    EXPECT_LE(faultsOutsideBand(theirs, ours), c.hinting)
        << "pixels Ghostscript paints and we do not";
}

INSTANTIATE_TEST_SUITE_P(Files, PsImportRasterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
