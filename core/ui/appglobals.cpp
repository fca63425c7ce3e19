// Start-up globals; see appglobals.h.
#include "core/ui/appglobals.h"

namespace {
AppGlobals gGlobals = {nullptr, nullptr, 1024, 768, 1024,    768,     342, 256,
                       {},      0,       0,    10,  nullptr, nullptr, 0,   nullptr};
}  // namespace

AppGlobals* appGlobals() {
    return &gGlobals;
}

void uiAppGetScreenSize(int32_t* width, int32_t* height) {
    *width = gGlobals.workWidth;
    *height = gGlobals.workHeight;
}

void appSetScreenSize(int32_t width, int32_t height) {
    auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
    gGlobals.workWidth = gGlobals.viewWidth = w;
    gGlobals.workHeight = gGlobals.viewHeight = h;
    // A third of the screen, the width made even; small screens get 40
    // pixels more and a height that follows the screen's shape.
    uint16_t dw = static_cast<uint16_t>(w / 3);
    if (dw & 1) dw = static_cast<uint16_t>(dw + 1);
    uint16_t dh = static_cast<uint16_t>(h / 3);
    if (w <= 640) {
        dw = static_cast<uint16_t>(dw + 40);
        double extra = static_cast<double>(h) / static_cast<double>(w) * 40.0;
        dh = static_cast<uint16_t>(static_cast<double>(h / 3) + extra);
    }
    gGlobals.defaultViewWidth = dw;
    gGlobals.defaultViewHeight = dh;
}
