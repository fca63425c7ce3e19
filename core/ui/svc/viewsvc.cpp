// Weak stand-ins of the views and display drivers the shell calls (see
// neighbours.h): no views exist, Direct3D is not usable, and a colour pair
// is a pen and a brush of its colour with the nearest palette index.
#include "core/base/mem.h"
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK DisplaySettings displaySettings = {0, 0, 0, 1, 0, 0, nullptr};
VLX_WEAK uint16_t redrawBoxThreshold = 1000;

VLX_WEAK void dispConfigDialog() {}
VLX_WEAK void viewDestroyFromWindow(HWND) {}
VLX_WEAK int32_t d3dStartup() {
    return -1;
}
VLX_WEAK void d3dShutdown() {}
VLX_WEAK void d3dReleaseAllViews() {}
VLX_WEAK void drvApplySettings(View*) {}

VLX_WEAK GdiBrushPair* gdiBrushPairCreate(COLORREF colour, int32_t) {
    auto* p = static_cast<GdiBrushPair*>(memCalloc(sizeof(GdiBrushPair)));
    if (!p) return nullptr;
    p->pen = CreatePen(PS_SOLID, 1, colour);
    p->brush = CreateSolidBrush(colour);
    p->red = GetRValue(colour);
    p->green = GetGValue(colour);
    p->blue = GetBValue(colour);
    if (displaySettings.palette)
        p->paletteIndex =
            static_cast<uint16_t>(GetNearestPaletteIndex(displaySettings.palette, colour));
    if (!p->pen || !p->brush) {
        gdiBrushPairFree(p);
        return nullptr;
    }
    return p;
}
VLX_WEAK void gdiBrushPairFree(GdiBrushPair* pair) {
    if (!pair) return;
    if (pair->pen) DeleteObject(pair->pen);
    if (pair->brush) DeleteObject(pair->brush);
    memFree(pair);
}
