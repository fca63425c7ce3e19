// The wire drawing of a node with a driver that draws: the driver's changed
// rectangle must grow the request's screen rectangle, never the reverse;
// without a driver every figure is refused.
#include <gtest/gtest.h>

#include "core/base/matrix.h"
#include "core/view/nodedraw.h"
#include "core/view/redraw.h"
#include "core/view/view.h"

namespace {
// A driver that draws whenever asked and reports one fixed changed
// rectangle.
IRect gChanged;
int32_t drawAll(LineContext*, const float*, uint32_t, const int32_t*, const Mx34*, const Mx34*) {
    return 1;
}
void fixedDirty(DriverInstance* d) {
    d->dirtyRect = gChanged;
}
DriverInstance gDriver;
DriverInstance* fakeDriver() {
    gDriver = DriverInstance{};
    gDriver.slots.drawIndexedLines = drawAll;
    gDriver.slots.resetDirtyRect = fixedDirty;
    return &gDriver;
}
}  // namespace

namespace {
TEST(NodeDrawTest, DrawnAreaGrowsTheRequestRectangle) {
    gChanged = {10, 20, 30, 40};
    DrawContext req = {};
    req.driver = fakeDriver();
    req.screenRect = {0, 0, 5, 5};
    const float v[6] = {0, 0, 0, 1, 1, 1};
    const int16_t idx[3] = {0, 1, -1};
    EXPECT_EQ(nodeDrawWire(&req, v, 2, idx, &kMxIdentity), 1);
    EXPECT_EQ(req.status, kRedrawDrawn);
    EXPECT_EQ(req.screenRect.x0, 0);
    EXPECT_EQ(req.screenRect.y0, 0);
    EXPECT_EQ(req.screenRect.x1, 30);
    EXPECT_EQ(req.screenRect.y1, 40);
    // The driver's own rectangle is left as the driver reported it.
    EXPECT_EQ(gChanged.x0, 10);
    EXPECT_EQ(gChanged.y1, 40);
}
}  // namespace

namespace {
// Without a display driver behind the request every figure is refused.
TEST(NodeDrawTest, WireWithoutADriverIsRefused) {
    DrawContext req = {};
    req.highlight = 2;
    req.selected = 1;
    nodeDrawSetPen(&req);
    nodeDrawSetLampPen(&req);
    const float v[6] = {0, 0, 0, 1, 1, 1};
    const int16_t idx[3] = {0, 1, -1};
    EXPECT_EQ(nodeDrawWire(&req, v, 2, idx, &kMxIdentity), 0);
    EXPECT_EQ(req.status, kRedrawRefused);
    float ray[6];
    Mx34 m;
    const int32_t point[2] = {10, 10};
    EXPECT_LT(viewPickRay(nullptr, nullptr, point, ray, &m), 0);
}
}  // namespace
