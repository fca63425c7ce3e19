// The D3D driver's background image and rendered pixel rows: the image is
// stretched once to the view's size and kept in a surface of the view
// context, which every frame copies into the back buffer; a rendered row
// goes through the context's row surface into the back buffer and at once
// to the window.
#include <algorithm>

#include "core/base/mem.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/lines.h"
#include "core/view/drivers/hardware/texload.h"

namespace {
constexpr int32_t kRowPixels = 1600;
}  // namespace

void d3dSetBackgroundImage(int32_t viewIndex, int32_t width, int32_t height, const uint8_t* pixels) {
    D3DViewContext* c = d3dContextOf(viewIndex);
    d3dDropBackgroundImage(viewIndex);
    c->bgWidth = width;
    c->bgHeight = height;
    d3dCreateOffscreenSurface(uint16_t(width), uint16_t(height), &c->bgSurface, (c->memFlags & 4) ? 1 : 0);
    d3dCopyPixelsToSurface(1, uint16_t(width), uint16_t(height), c->bgSurface, pixels);
}

void d3dDropBackgroundImage(int32_t viewIndex) {
    D3DViewContext* c = d3dContextOf(viewIndex);
    d3dReleaseInterface(c->bgSurface);
    c->bgSurface = nullptr;
}

int32_t d3dLoadBackground(DriverInstance* d, uint16_t atom) {
    if (!atom) return -1;
    D3DDriver* t = d3dOf(d);
    (void)d3dFreeBackground(d);
    uint8_t* pixels = nullptr;
    const int32_t rc = drvLoadBackgroundPixels(d, atom, &pixels);
    t->backgroundChanged = 1;
    if (rc != 0) return rc;
    t->backgroundImage = pixels;
    d3dSetBackgroundImage(t->viewIndex, d->width, d->height, pixels);
    return 0;
}

int32_t d3dFreeBackground(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    if (t->backgroundImage) {
        memFree(t->backgroundImage);
        t->backgroundImage = nullptr;
        d3dDropBackgroundImage(t->viewIndex);
    }
    t->backgroundChanged = 1;
    return 0;
}

int32_t d3dHasBackground(DriverInstance* d) {
    return d3dOf(d)->backgroundImage ? 1 : 0;
}

void d3dRowToSurface(int32_t viewIndex, int32_t n, int32_t packed, const uint8_t* pixels) {
    D3DViewContext* c = d3dContextOf(viewIndex);
    d3dCopyPixelsToSurface(packed, uint16_t(std::clamp(n, 0, kRowPixels)), 1, c->rowSurface, pixels);
}

void d3dPutRow(int32_t viewIndex, int32_t x, int32_t y, int32_t n) {
    D3DViewContext* c = d3dContextOf(viewIndex);
    if (!c->rowSurface || !c->backBuffer) return;
    // Cut to the back buffer, so that no row reaches past it.
    n = std::min({n, kRowPixels, c->width - x});
    if (n <= 0 || x < 0 || y < 0 || y >= c->height) return;
    RECT src = {0, 0, n, 1};
    RECT dst = {x, y, x + n, y + 1};
    IDirectDrawSurface* b = c->backBuffer;
    if (b->lpVtbl->Blt(b, &dst, c->rowSurface, &src, DDBLT_WAIT, nullptr) != DD_OK) return;
    IDirectDrawSurface* primary = d3dGlobals.primary;
    if (!primary || primary->lpVtbl->SetClipper(primary, c->clipper) != DD_OK) return;
    RECT screen = {x + c->originX, y + c->originY, x + n + c->originX, y + 1 + c->originY};
    (void)primary->lpVtbl->Blt(primary, &screen, b, &dst, DDBLT_WAIT, nullptr);
}

int32_t d3dPutPixelRow(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y, const uint8_t* pixels) {
    if (!pixels || x1 <= x0) return 0;
    drvDirtyAddSegment(d, int16_t(x0), int16_t(y), int16_t(x1), int16_t(y));
    int32_t count = x1 - x0;
    const int32_t width = d->viewport.x1 - d->viewport.x0 + 1;
    if (x0 >= width) return 0;
    if (x0 + count > width) count = width - x0;
    const int32_t viewIndex = d3dOf(d)->viewIndex;
    d3dRowToSurface(viewIndex, count, 1, pixels);
    d3dPutRow(viewIndex, x0, y, count);
    return 0;
}
