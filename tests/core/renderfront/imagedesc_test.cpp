// The pieces of a render that cross into the renderer's terms: axis and
// matrix conversions, the image description's size, crop window and filter
// types, the depth fit of the axis views, and a draft render.
#include <cmath>

#include "core/base/matrix.h"
#include "core/renderfront/outopts.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

class Crossing : public RenderTest {};

// A modeller point moved by an Mx34 and then converted lands where the
// converted point lands under the converted matrix (row vector times 4x4).
TEST_F(Crossing, MatricesCrossWithTheirPoints) {
    Mx34 m;
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    mxMakeRotMx3f(nullptr, axis, 0.7f, &m, nullptr);
    m.m[3] = 5, m.m[7] = -2, m.m[11] = 9;
    m.m[0] *= 2;  // not a pure rotation
    float r[16];
    mxToRender44(&m, r);
    const float p[3] = {1.5f, -3, 0.25f};
    float moved[3], expected[3], rp[3];
    mxTransformPoint3f(p, moved, &m);
    vecToRender(moved, expected);
    vecToRender(p, rp);
    for (int c = 0; c < 3; ++c) {
        const float got = rp[0] * r[c] + rp[1] * r[4 + c] + rp[2] * r[8 + c] + r[12 + c];
        EXPECT_NEAR(got, expected[c], 1e-5) << c;
    }
    EXPECT_FLOAT_EQ(r[15], 1);
    float scaled[3];
    vecToRenderScaled(p, scaled, 2);
    EXPECT_FLOAT_EQ(scaled[0], 3);
    EXPECT_FLOAT_EQ(scaled[1], 0.5f);
    EXPECT_FLOAT_EQ(scaled[2], -6);
    Polyhedron* cube = addToScene(makePolyhedron(cubeShape(1, 2, 3, 1)));
    float box[6];
    ASSERT_TRUE(renderObjectBound(cube, box));
    const float want[6] = {0, 2, 1, 2, 4, 3};  // x, z, y of min and max
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(box[k], want[k]) << k;
}

TEST_F(Crossing, FilterTypesFollowTheAntiAliasingLevel) {
    const struct {
        bool options, rayTrace;
        int32_t level;
        int16_t filter, rayFilter;
    } kCases[] = {
        {true, false, 8, 5, 3}, {true, false, 4, 4, 2},  {true, false, 2, 3, 2},
        {true, true, 8, 8, 3},  {true, true, 4, 7, 2},   {true, true, 2, 6, 2},
        {true, false, 1, 1, 1}, {false, false, 1, 2, 1}, {false, false, 4, 4, 2},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.options << k.rayTrace << k.level);
        (void)svSet(446, static_cast<uint16_t>((k.rayTrace ? 0x100 : 0) | (k.options ? 0 : 16)));
        (void)svSet(441, static_cast<uint16_t>(k.level));
        RenderOutputOptions o{};
        o.width = 100;
        o.height = 50;
        o.pixelAspect = 2;
        o.antiAlias = static_cast<uint16_t>(k.level);
        RenderImageDesc d{};
        renderImageDescInit(view, &d, nullptr, k.options ? &o : nullptr, 1, 0);
        EXPECT_EQ(d.desc.filterType, k.filter);
        EXPECT_EQ(d.desc.rayTraceFilterType, k.rayFilter);
        EXPECT_EQ(d.desc.xRes, k.options ? 100 : 64);
        EXPECT_FLOAT_EQ(d.desc.pixelAspectX, k.options ? 200 : 64);
        EXPECT_EQ(d.desc.imageFlags, 0);
        EXPECT_EQ(d.desc.cropWidth, d.desc.xRes);
    }
    const IRect r = {4, 6, 20, 30};
    RenderImageDesc d{};
    renderImageDescInit(view, &d, &r, nullptr, 0, 0);
    EXPECT_EQ(d.desc.imageFlags, vlr::kImageCrop);
    EXPECT_EQ(d.desc.cropX, 4);
    EXPECT_EQ(d.desc.cropY, 6);
    EXPECT_EQ(d.desc.cropWidth, 16);
    EXPECT_EQ(d.desc.cropHeight, 24);
    EXPECT_EQ(d.desc.filterType, 1);
}

TEST_F(Crossing, AxisViewsMoveTheirEyeOutsideTheScene) {
    (void)addToScene(makePolyhedron(cubeShape(1, 2, 3, 1)));
    const struct {
        uint16_t id;
        int axis;
        float at;
    } kViews[] = {{1, 2, 5}, {2, 1, 4}, {3, 0, 3}};
    for (const auto& k : kViews) {
        SCOPED_TRACE(k.id);
        lookFrom(0, -10, 0);
        eye->eyeFlags |= kEyeParallel;
        view->id = k.id;
        renderFitViewDepth(view);
        EXPECT_FLOAT_EQ(eye->head.axes[k.axis], k.at);
    }
    lookFrom(0, -10, 0);  // a perspective eye stays
    view->id = 1;
    renderFitViewDepth(view);
    EXPECT_FLOAT_EQ(eye->head.axes[1], -10);
}

// A draft render (settings bit 128) renders at half resolution and still
// fills the view.
TEST_F(Crossing, ADraftRenderFillsTheView) {
    Polyhedron* p = addToScene(makePolyhedron(cubeShape(0, 0, 0, 1)));
    (void)addMaterial(p, material(kShaderFlat, 0, 200, 0));
    (void)svSet(0, 128);
    lookFrom(0, -5, 0);
    ASSERT_EQ(renderScene(view, nullptr, scene(), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_NEAR(drv.at(32, 24)[1], 200, 2);
    EXPECT_NEAR(drv.at(33, 25)[1], 200, 2);
}

}  // namespace
}  // namespace rftest
