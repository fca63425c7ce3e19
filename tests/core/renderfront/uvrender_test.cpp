// Texture projections as the renderer shows them: a checker image on a
// cube, a cylinder and a sphere under the planar, cylindrical, spherical
// and cubic projections, rendered through the render driver, against the
// picture that uvchecker.py draws from the projection's formulas on its
// own, compared by ImageMagick. The script takes the image's texels from
// ffmpeg's reading of the Targa, so the image's top row is the one the
// file's header names, and puts that row at v = 1: the picture appears
// upright. (ImageMagick stores the rows of -fx from j = 0 on under a
// bottom-up header, so j = 0 is the picture's bottom row.)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/matrix.h"
#include "core/model/uvproj.h"
#include "core/scene/poly/prim.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

constexpr int32_t kW = 400, kH = 300;
// Eight checks of 9 texels a side, in red and blue, over a green ramp from
// one edge to the other: a flip of u or of v inverts the checks, a turn by
// half a circle reverses the ramp. 72 is no power of two, so the image gets
// no smaller levels and the renderer samples it bilinearly, as the script.
constexpr int32_t kCheckerSize = 72, kCheckerCell = 9;

void writePpm(const Recorder& r, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", r.base.width, r.base.height);
    for (int32_t y = 0; y < r.base.height; ++y)
        for (int32_t x = 0; x < r.base.width; ++x) std::fwrite(r.at(x, y), 1, 3, f);
    std::fclose(f);
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
}

// The mean absolute error in levels of 255 that `compare` reports between
// the two pictures, or a negative value when it reports none.
double meanError(const std::string& a, const std::string& b) {
    const std::string out = run("compare -metric MAE " + a + " " + b + " null:");
    const size_t open = out.find('(');
    if (open == std::string::npos) return -1;
    return std::atof(out.c_str() + open + 1) * 255.0;
}

// The frame the projection is fitted in: the world axes turned about x
// and then z, so that no projection lies along the object's own axes.
void frameAxes(float* axes) {
    Mx34 a, b;
    const float x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    mxMakeRotMx3f(nullptr, x, 0.35f, &a, nullptr);
    mxMakeRotMx3f(nullptr, z, 0.25f, &b, nullptr);
    mxComposeInPlace3f(&a, &b);
    axes[0] = axes[1] = axes[2] = 0;
    const float unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) mxRotateVec3f(unit + 3 * k, axes + 3 + 3 * k, &a);
}

// The polyhedron with every face cut into triangles, so that the (u, v)
// of the corners fix the texture over each face whatever way a renderer
// fills a polygon.
Polyhedron* triangulated(Polyhedron* p) {
    Shape s;
    s.v.assign(p->vertices, p->vertices + 3 * size_t(p->vertexCount));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<int32_t> tris(3 * size_t(f->count));
        const int16_t n = faceTriangulate(f, p->vertices, tris.data(), int32_t(tris.size()));
        for (int16_t t = 0; t < n; ++t)
            s.faces.push_back({f->corners[tris[3 * t]].vertex, f->corners[tris[3 * t + 1]].vertex,
                               f->corners[tris[3 * t + 2]].vertex});
    }
    (void)nodeDeleteTree(p);
    Polyhedron* out = makePolyhedron(s);
    polyhBuildEdges(out);
    return out;
}

class UvRender : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        checker = tempDir() + "/checker.tga";
        texels = tempDir() + "/checker-texels.ppm";
        const std::string cell = std::to_string(kCheckerCell), size = std::to_string(kCheckerSize);
        ASSERT_EQ(std::system(("convert -size " + size + "x" + size +
                               " xc: -channel RB -fx '(floor(i/" + cell + ")+floor(j/" + cell +
                               "))%2' -channel G -fx 'j/" + std::to_string(kCheckerSize - 1) +
                               "' +channel -type TrueColor " + checker + " 2>/dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(
            run("ffmpeg -loglevel error -y -i " + checker + " -f image2 -vcodec ppm " + texels),
            "");
        drv.reset(kW, kH);
        lookFrom(5, -8, 4);
        SceneNode* s = scene();
        s->bgColor[0] = 40, s->bgColor[1] = 90, s->bgColor[2] = 160;
    }
    // The scene file of uvchecker.py for the polyhedron under the mode.
    void writeScene(const Polyhedron* p, int16_t mode, const float* axes, const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        const uint8_t* bg = drv.at(0, 0);
        std::fprintf(f, "size %d %d\nbg %d %d %d\neye", kW, kH, bg[0], bg[1], bg[2]);
        for (int k = 0; k < 12; ++k) std::fprintf(f, " %.9g", double(eye->head.axes[k]));
        const double zoom = std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
        std::fprintf(f, " %.9g\nmode %d\nframe", 2.0 * std::atan(1.0 / zoom) * 180.0 / M_PI, mode);
        for (int k = 0; k < 12; ++k) std::fprintf(f, " %.9g", double(axes[k]));
        std::fprintf(f, "\ntexture %s\nvertices %u\n", texels.c_str(), p->vertexCount);
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            float w[3];
            mxTransformPoint3f(p->vertices + 3 * v, w, &p->head.xform);
            std::fprintf(f, "%.9g %.9g %.9g\n", double(w[0]), double(w[1]), double(w[2]));
        }
        std::fprintf(f, "faces %d\n", p->faceCount);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* face = p->faces[i];
            std::fprintf(f, "%d", face->count);
            for (int16_t c = 0; c < face->count; ++c) std::fprintf(f, " %u", face->corners[c].vertex);
            std::fprintf(f, "\n");
        }
        std::fclose(f);
    }
    std::string checker, texels;
};

TEST_F(UvRender, CheckerUnderEachProjectionMatchesTheFormulas) {
    const struct {
        const char* name;
        Polyhedron* (*make)();
    } kShapes[] = {
        {"cube", [] { return primCreateCube(1, 2.4f, 2.4f, 2.4f); }},
        {"cylinder", [] { return primCreateCylinder(32, 2, 1.2f, 1.2f, 2.6f, 7, 0); }},
        {"sphere", [] { return primCreateSphere(32, 16, 1.5f); }},
    };
    const struct {
        const char* name;
        int16_t mode;
    } kModes[] = {{"planar", kUvPlanar}, {"cylindrical", kUvCylindrical},
                  {"spherical", kUvSpherical}, {"cubic", kUvCubic}};
    float axes[12];
    frameAxes(axes);
    for (const auto& shape : kShapes) {
        for (const auto& mode : kModes) {
            const std::string name = std::string(shape.name) + "-" + mode.name;
            SCOPED_TRACE(name);
            Polyhedron* made = shape.make();
            ASSERT_NE(made, nullptr);
            ASSERT_GT(made->vertexCount, 0u);
            made->head.xform = kMxIdentity;
            Polyhedron* p = triangulated(made);
            MaterialNode* m = material(kShaderFlat, 255, 255, 255);
            m->ka = 100;
            m->texFile = atomIntern(checker.c_str());
            m->texFlags |= kMapInUse;
            m->texRepeatU = m->texRepeatV = 100;
            m->texOffsetU = m->texOffsetV = 0;
            (void)addMaterial(p, m);
            // The object's box in the frame.
            Mx34 toFrame = kMxIdentity;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) toFrame.m[4 * r + c] = axes[3 + 3 * r + c];
                toFrame.m[4 * r + 3] = 0;
            }
            BBox6 box = {{8e18f, 8e18f, 8e18f}, {-8e18f, -8e18f, -8e18f}};
            for (uint32_t v = 0; v < p->vertexCount; ++v) {
                float q[3];
                mxTransformPoint3f(p->vertices + 3 * v, q, &toFrame);
                for (int k = 0; k < 3; ++k) {
                    box.min[k] = std::fmin(box.min[k], q[k]);
                    box.max[k] = std::fmax(box.max[k], q[k]);
                }
            }
            UvProjectionRecord rec = {};
            rec.mode = mode.mode;
            uvprojComputeFrame(&rec, axes, &box);
            uvprojApply(&rec, p);
            addToScene(p);
            drv.reset(kW, kH);
            ASSERT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
            const std::string ours = tempDir() + "/" + name + ".ppm";
            const std::string theirs = tempDir() + "/" + name + "-formulas.ppm";
            const std::string setup = tempDir() + "/" + name + ".txt";
            writePpm(drv, ours);
            writeScene(p, mode.mode, axes, setup);
            const std::string script = std::string(VLX_TESTS_DIR) + "/uvchecker.py";
            ASSERT_EQ(run("/usr/bin/python3 " + script + " " + setup + " " + theirs), "");
            const double err = meanError(ours, theirs);
            EXPECT_GE(err, 0);
            EXPECT_LT(err, 2.0) << ours << " against " << theirs;
            (void)nodeAttachChild(nullptr, p);
            (void)nodeDeleteTree(p);
        }
    }
}
}  // namespace
}  // namespace rftest
