// The wire drawing of a node with a driver that draws: the driver's changed
// rectangle must grow the request's screen rectangle, never the reverse.
#include <gtest/gtest.h>

#include "core/base/matrix.h"
#include "core/base/nodedraw.h"
#include "core/view/redraw.h"

namespace {
// A stand-in driver for this test program: it draws whenever there is a
// driver, and reports one fixed changed rectangle. Without a driver it
// refuses, as the library's own stand-in does.
IRect gChanged;
DriverInstance* const kFakeDriver = reinterpret_cast<DriverInstance*>(0x1000);
}  // namespace

int32_t drvDrawOutlines(DriverInstance* d, ViewRedrawRequest*, const float*, int32_t,
                        const int16_t*, const Mx34*) {
    return d ? 1 : 0;
}
IRect* drvChangedRect(DriverInstance* d) {
    return d ? &gChanged : nullptr;
}

namespace {
TEST(NodeDrawTest, DrawnAreaGrowsTheRequestRectangle) {
    gChanged = {10, 20, 30, 40};
    ViewRedrawRequest req = {};
    req.driver = kFakeDriver;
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
