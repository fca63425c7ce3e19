// The "ThreeDR" driver record: creation, opening on the view window's
// device context, resizing, closing, and the step that runs a command and
// then keeps the texture cache from growing without end. States: created
// -> opened (context, palette, settings, first list queued) -> commands ->
// closed; a failed open leaves the record for the view layer to close.
#include "core/base/stateids.h"
#include "core/view/drivers/threedr/threedr.h"

#include <cstdio>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/renderfront/render.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/dispres.h"
#include "core/ui/viewframe.h"
#include "core/view/display.h"
#include "core/view/drivers/hardware/record.h"
#include "platform/r3d/r3d.h"

int32_t threeDROpenCount = 0;

namespace {
constexpr int32_t kErrOpen = -51;
// The palette entries the program keeps for its own colours.
constexpr uint32_t kFirstOwnEntry = 10, kEndOwnEntries = 246;

// Fills palette entries 10 to 245. The index moves on just for a pair that exists, so empty slots
// leave no gaps in the palette. The word holds the entry number, blue, green and red from the top
// byte down: a first pair of red 0x20, green 0x40, blue 0x80 goes out as 0x0A804020.
void sendPalette(ThreeDRDriver* t) {
    uint32_t index = kFirstOwnEntry;
    for (int32_t slot = 0; slot < kAppColourPairs && index < kEndOwnEntries; ++slot) {
        GdiBrushPair* p = appGetColourPair(slot);
        if (!p) continue;
        R3dSetPaletteEntry(t->renderContext,
                           index << 24 | uint32_t(p->blue) << 16 | uint32_t(p->green) << 8 | p->red,
                           0);
        ++index;
    }
    R3dApplyNewPalette(t->renderContext);
}

uint32_t clearWord(const uint8_t c[3]) {
    return 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
}

// Unlinks each entry before freeing it, so the list head ends null and the cache can be filled
// again at once. Without a context just the memory is freed.
void freeCacheEntries(ThreeDRDriver* t) {
    while (ThreeDRTextureEntry* e = t->textureCache) {
        t->textureCache = e->next;
        memFree(e->fileName);
        if (t->renderContext) R3dFreeTexture(t->renderContext, e->texture);
        memFree(e);
    }
}
}  // namespace

void threeDRPenColour(ThreeDRDriver* t, uint16_t rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = 0;
    // A pen number without a pair leaves black; a byte of 255 becomes 65280.
    if (GdiBrushPair* pen = appGetColourPair(t->penColour)) {
        rgba[0] = uint16_t(pen->red * 256);
        rgba[1] = uint16_t(pen->green * 256);
        rgba[2] = uint16_t(pen->blue * 256);
    }
    rgba[3] = 0xFFFF;
}

// The record begins with its DriverInstance, so one allocation serves both types and threeDR() can
// cast back. Slots not set here stay as drvCreateRecord left them; threeDRClose calls one of
// those, releaseCache.
DriverInstance* threeDRCreate(const char* name, View* view) {
    auto* t = reinterpret_cast<ThreeDRDriver*>(drvCreateRecord(name, view, sizeof(ThreeDRDriver)));
    if (!t) return nullptr;
    t->cursor = t->commandList + kListFirstEntry;
    t->base.solidGrid = t->base.smoothShading = t->base.textured = 0;
    t->base.textureResolution = 2;
    DriverSlots& s = t->base.slots;
    s.open = threeDROpen;
    s.resize = threeDRResize;
    s.close = threeDRClose;
    s.selectCommand = threeDRSelectCommand;
    s.runCommand = threeDRRunCommand;
    s.drawPolyhedronUnclipped = threeDRDrawPolyhedron;
    s.drawPolyhedron = threeDRDrawPolyhedron;
    s.drawIndexedLines = threeDRDrawIndexedLines;
    s.drawTexturedFaces = threeDRDrawTexturedFaces;
    s.drawLine3D = threeDRDrawLine3D;
    s.drawPolyline3D = threeDRDrawPolyline3D;
    s.drawMarkerMesh = threeDRDrawMarkerMesh;
    s.setColor = threeDRSetColor;
    s.drawGrid = threeDRDrawGrid;
    s.applySettings = threeDRApplySettings;
    s.putPixelRow = threeDRPutPixelRow;
    s.newTexture = threeDRNewTexture;
    s.materialTexture = threeDRMaterialTexture;
    s.loadTexture = threeDRLoadTexture;
    s.textureMode = threeDRTextureMode;
    s.freeBackground = threeDRFreeBackground;
    s.loadBackground = threeDRLoadBackground;
    s.flushTextures = threeDRFlushTextures;
    s.hasBackground = threeDRHasBackground;
    return &t->base;
}

// A failure returns at once and frees nothing: what was obtained stays in the record for
// threeDRClose. The settings are read before the texture buffer is allocated, because the
// resolution decides its size.
int32_t threeDROpen(DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    HWND window = d->view ? d->view->window : nullptr;
    t->deviceContext = window ? GetDC(window) : nullptr;
    if (!t->deviceContext) return kErrOpen;
    const int32_t bits = GetDeviceCaps(t->deviceContext, BITSPIXEL);
    if (bits < 8) return kErrOpen;
    t->renderContext = R3dCreateRC(t->deviceContext, 1);
    if (!t->renderContext) return kErrOpen;
    t->cursor = t->commandList + kListFirstEntry;
    if (bits == 8) sendPalette(t);
    t->gridVertices = drvGridWorkArray(d);
    if (!t->gridVertices) return kErrOpen;
    // A view without an id reads the states before those of view 1.
    drvReadSettings(d, d->view ? d->view->id : 1);
    t->resolutionInUse = d->textureResolution;
    t->textureBuffer = static_cast<uint8_t*>(memAlloc(drvTextureBufferBytes(t->resolutionInUse)));
    if (!t->textureBuffer) return kErrOpen;
    t->textureCount = t->textureCountBefore = 0;
    if (threeDRLoadSceneTextures(d) < 0) return kErrOpen;
    t->textureCountBefore = t->textureCount;
    t->rectTexture = 0;
    t->pixelCache = nullptr;
    t->pixelCacheName = nullptr;
    drvSceneBackground(t->clearColour);
    threeDRState(t, 0x33, clearWord(t->clearColour));
    threeDRState(t, 1, 8);
    threeDRState(t, 1, 0x200);
    threeDRState(t, 4, 1);
    if (d->smoothShading) threeDRState(t, 1, 1);
    // Tries out clipping: state 1 switches a bit on, state 2 off. The entry just waits in the
    // list, so the list must be sent before R3dGetState can tell whether the library kept the bit.
    // Then it goes off again, as handlers switch it on when they need it.
    threeDRState(t, 1, 0x100);
    threeDRSendList(t);
    t->clipSupported = (R3dGetState(t->renderContext, 1) & 0x100) ? 1 : 0;
    threeDRState(t, 2, 0x100);
    ++threeDROpenCount;
    return 0;
}

int32_t threeDRResize(DriverInstance* d, int32_t fullSize) {
    // The new size must be set first, since the background image is stretched to it on loading.
    drvSetScreenSize(d, fullSize);
    if (threeDR(d)->backgroundPixels) {
        (void)d->slots.freeBackground(d);
        (void)d->slots.loadBackground(d, svGet(kStateBackgroundFilename));
    }
    return 0;
}

// Order matters: textures are freed while the render context still exists, the context is deleted
// before its device context is released, and the record that holds them goes last.
void threeDRClose(DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    if (t->renderContext) --threeDROpenCount;
    (void)d->slots.releaseCache(d);
    memFree(t->gridVertices);
    memFree(t->textureBuffer);
    if (t->backgroundPixels) {
        drvClearShowBack(d);
        memFree(t->backgroundPixels);
    }
    freeCacheEntries(t);
    threeDRClearSceneTextureSlots(d);
    if (t->rectTexture && t->renderContext) R3dFreeTexture(t->renderContext, t->rectTexture);
    memFree(t->pixelCache);
    memFree(t->pixelCacheName);
    if (t->renderContext) R3dDeleteRC(t->renderContext);
    // The device context goes back even when the window went first.
    if (t->deviceContext) (void)ReleaseDC(d->view ? d->view->window : nullptr, t->deviceContext);
    memFree(t);
}

int32_t threeDRRunCommand(DriverInstance* d) {
    ThreeDRDriver* t = threeDR(d);
    View* view = d->view;
    if (!view || !t->handler || !t->renderContext) return 0;
    if (t->deviceContext && view->window)
        (void)SetViewportOrgEx(t->deviceContext, 0, viewWinTitleHeight(view->window), nullptr);
    renderFitViewDepth(view);
    const int32_t rc = t->handler(view, t->request);
    // Trims once on crossing the limit. With 120 textures before and 130 now, the material slots
    // are cleared first, so that none keeps a freed handle, then the cache is emptied and the
    // scene's textures are loaded again. If the scene alone needs 130, the count before becomes
    // 130 too, and later commands do not reload it each time.
    if (t->textureCount > 126) {
        if (t->textureCountBefore <= 126) {
            t->textureCount = 0;
            threeDRClearSceneTextureSlots(d);
            threeDRFreeTextures(d);
        }
        t->textureCountBefore = t->textureCount;
    }
    return rc;
}

int32_t threeDRLoadObjectTextures(Polyhedron* p, DriverInstance* d) {
    return drvLoadObjectTextures(p, d, threeDRLookupTexture);
}

void threeDRFreeTextures(DriverInstance* d) {
    freeCacheEntries(threeDR(d));
    (void)threeDRLoadSceneTextures(d);
}
