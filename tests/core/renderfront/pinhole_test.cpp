// Open meshes through the render command: a bowl and a box without its lid,
// seen so that the inside (the faces' back sides) shows through the
// opening, where no face behind fills a pixel the scan conversion misses.
// A pinhole is a background pixel between two drawn ones.
#include <cmath>
#include <vector>

#include "core/base/stateids.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

constexpr float kPi = 3.14159265358979f;

// A sphere of radius r round the origin in `bands` latitude bands and
// 2 x bands meridians; with `open` the half at y < 0 (towards the eye) is
// left out, so the rest is a bowl opening towards -y. Faces are quads
// split into two triangles (more slanted edges).
Shape sphereShape(float r, int bands, bool open) {
    Shape s;
    const int rows = open ? bands / 2 : bands, cols = 2 * bands;
    for (int i = 0; i <= rows; ++i) {
        // i = 0 at +y (the bowl's bottom), rows at the rim or -y.
        const float lat = kPi * 0.5f - kPi * static_cast<float>(i) / static_cast<float>(bands);
        for (int j = 0; j < cols; ++j) {
            const float lon = 2 * kPi * static_cast<float>(j) / static_cast<float>(cols);
            s.v.push_back(r * std::cos(lat) * std::cos(lon));
            s.v.push_back(r * std::sin(lat));
            s.v.push_back(r * std::cos(lat) * std::sin(lon));
        }
    }
    auto at = [&](int i, int j) { return static_cast<uint32_t>(i * cols + (j % cols)); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return s;
}

// A cube of half size h, each side an n x n grid of triangle pairs; with
// `open` the side at y = -h (towards the eye) is left out.
Shape boxShape(float h, int n, bool open) {
    Shape s;
    auto side = [&](const float o[3], const float u[3], const float v[3]) {
        const auto base = static_cast<uint32_t>(s.v.size() / 3);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                for (int k = 0; k < 3; ++k)
                    s.v.push_back(o[k] +
                                  (u[k] * static_cast<float>(i) + v[k] * static_cast<float>(j)) *
                                      2 * h / static_cast<float>(n));
        auto at = [&](int i, int j) { return base + static_cast<uint32_t>(i * (n + 1) + j); };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    };
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    const float nx[3] = {-h, -h, -h}, px[3] = {h, -h, -h}, ny[3] = {-h, -h, -h},
                py[3] = {-h, h, -h}, nz[3] = {-h, -h, -h}, pz[3] = {-h, -h, h};
    side(nx, y, z);
    side(px, y, z);
    if (!open) side(ny, x, z);
    side(py, x, z);
    side(nz, x, y);
    side(pz, x, y);
    return s;
}

class Pinholes : public RenderTest {
  protected:
    // Renders the live scene w x h into px (RGB): into the view (filter 2,
    // or the anti-aliasing level's filter), or through an options record
    // into a memory image (filter 1).
    void renderInto(int32_t w, int32_t h, int32_t antiAlias, bool memory) {
        drv.reset(w, h);
        px.assign(size_t(w) * h * 3, 0);
        if (!memory) {
            (void)svSet(kStateRenderOptions, antiAlias > 1 ? 16 : 0);
            (void)svSet(kStateRenderAA, static_cast<uint16_t>(antiAlias));
            ASSERT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(&px[(size_t(y) * w + x) * 3], drv.at(x, y), 3);
            return;
        }
        ImageSession* session = nullptr;
        ASSERT_EQ(imgSessionOpen(&session), 0u);
        vlr::Table* image = nullptr;
        ASSERT_EQ(vlr::newTableObject(&image, session->context, vlr::kMemResident), 0u);
        const int32_t res[2] = {w, h};
        ASSERT_EQ(
            vlr::CreateTable(image, vlr::kDataRGBA8, res, vlr::kLayout2D, "picture", 0, nullptr),
            0u);
        RenderOutputOptions o{};
        o.view = view;
        o.width = w;
        o.height = h;
        o.pixelAspect = 1;
        o.outputType = 4;
        o.memoryTable = image;
        o.antiAlias = antiAlias;
        o.renderCount = o.framesDone = 1;
        EXPECT_EQ(renderScene(view, nullptr, scene(), nullptr, &o, 0, session), 0);
        std::vector<uint8_t> row(size_t(w) * 4);
        for (int32_t y = 0; y < h; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            ASSERT_EQ(image->getRun(image, pos, w, &n, row.data()), 0u);
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(&px[(size_t(y) * w + x) * 3], &row[4 * x], 3);
        }
        EXPECT_EQ(vlr::releaseTable(image), 0u);
        imgSessionClose(session);
    }
    const uint8_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * width + x) * 3]; }
    bool isBg(int32_t x, int32_t y) const { return std::memcmp(at(x, y), at(0, 0), 3) == 0; }
    int32_t drawn() const {
        int32_t n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) n += !isBg(x, y);
        return n;
    }
    // Background pixels with drawn pixels on both sides, across or along
    // the row.
    int32_t pinholes() const {
        int32_t n = 0;
        for (int32_t y = 1; y + 1 < height; ++y)
            for (int32_t x = 1; x + 1 < width; ++x)
                if (isBg(x, y) &&
                    ((!isBg(x - 1, y) && !isBg(x + 1, y)) || (!isBg(x, y - 1) && !isBg(x, y + 1))))
                    ++n;
        return n;
    }
    struct Case {
        const char* name;
        Shape shape;
        float eye[3];
    };
    // Each seen through its opening, the inside showing.
    static std::vector<Case> cases() {
        return {
            {"bowl", sphereShape(3, 48, true), {1.5f, -10, 2.5f}},
            {"bowl, coarse", sphereShape(3, 12, true), {-2, -10, 3}},
            {"bowl, fine", sphereShape(3, 256, true), {1.5f, -10, 2.5f}},
            {"box without lid", boxShape(2, 16, true), {2.5f, -10, 3.5f}},
            {"box without lid, fine", boxShape(2, 200, true), {2.5f, -10, 3.5f}},
        };
    }
    // A scene of the case's mesh alone, lit, grey, seen from its eye.
    void use(const Case& c) {
        (void)nodeDeleteAndClear(sceneLiveHolder());
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        addLight(kLightInfinite);
        Polyhedron* p = addToScene(makePolyhedron(c.shape));
        (void)addMaterial(p, material(kShaderPhong, 200, 200, 200));
        lookFrom(c.eye[0], c.eye[1], c.eye[2]);
    }
    std::vector<uint8_t> px;
    int32_t width = 320, height = 240;
};

// The render command's picture in the view (filter 2, or the filter of an
// anti-aliasing level), coarse meshes and meshes of polygons a few pixels
// across.
TEST_F(Pinholes, OpenMeshesShowNoPinholesInTheView) {
    for (const Case& c : cases()) {
        use(c);
        for (int32_t antiAlias : {1, 2, 8}) {
            renderInto(width, height, antiAlias, false);
            EXPECT_GT(drawn(), width * height / 10) << c.name << ", anti-aliasing " << antiAlias;
            EXPECT_EQ(pinholes(), 0) << c.name << ", anti-aliasing " << antiAlias;
        }
    }
}

// The same meshes rendered into an image (filter 1, as a render to a file
// takes it), where a pixel takes the colour over its right edge: on the row
// of a vertex that lies on a column edge, the edge that ends there and the
// one that starts there came a few steps of rounding apart, and the fine
// bowl and box each left one or two pixels to the background. A closed box
// whose faces behind have a gap at the same place (its middle) left one.
TEST_F(Pinholes, OpenMeshesShowNoPinholesInAnImage) {
    std::vector<Case> all = cases();
    all.push_back({"box, fine", boxShape(2, 200, false), {2.5f, -10, 3.5f}});
    for (const Case& c : all) {
        use(c);
        renderInto(width, height, 1, true);
        EXPECT_GT(drawn(), width * height / 10) << c.name;
        EXPECT_EQ(pinholes(), 0) << c.name;
    }
}

}  // namespace
}  // namespace rftest
