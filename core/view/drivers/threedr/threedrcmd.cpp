// The ThreeDR command list and the command handlers. Every routine writes
// its entries in place into the list after a room test; the list goes to
// the library (R3dMessage) when an entry would not fit and at the end of
// every handler except those of codes 10, 16, 19 and 27.
#include "core/base/stateids.h"
#include "core/view/drivers/threedr/threedr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/nodes/scene.h"
#include "core/view/drivers/hardware/cmdarea.h"
#include "core/view/drivers/hardware/record.h"
#include "core/view/drivers/hardware/texload.h"
#include "core/view/timing.h"
#include "platform/r3d/r3d.h"

namespace {

using namespace hwcmd;

// Least significant byte first, written byte by byte, so the alignment of p does not matter:
// 0x1234 is stored as 34 12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

ThreeDRDriver* of(View* v) {
    return threeDR(v->driver);
}

void showAndSend(ThreeDRDriver* t) {
    threeDRQueueShow(t);
    threeDRSendList(t);
}

// Queues the clip without sending it; entries written after it are bounded by r until unclip.
// Callers test clipSupported first.
void clipTo(ThreeDRDriver* t, const IRect& r) {
    ScreenArea a;
    screenAreaFromRect(&r, &a);
    threeDRState(t, 1, 0x100);
    threeDRState(t, 0x38, uint32_t(a.x0));
    threeDRState(t, 0x39, uint32_t(a.y0));
    threeDRState(t, 0x3A, uint32_t(a.x1));
    threeDRState(t, 0x3B, uint32_t(a.y1));
}

void unclip(ThreeDRDriver* t) {
    threeDRState(t, 2, 0x100);
    threeDRSendList(t);
}

// Handlers.
int32_t doNothing(View*, ViewRedrawRequest*) {
    return 0;
}

// Queues no clear itself, as threeDRSelectCommand did so when the command was chosen. Without a
// draw callback the foreground area stays empty.
int32_t redrawActive(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRRestoreBackground(view, nullptr);
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) {
        restOfScene(view, req, nullptr, req->flags);
        drawTimed(view, req, &view->foregroundArea);
    } else {
        restOfScene(view, nullptr, nullptr, defaultFlags());
    }
    showAndSend(t);
    return 0;
}

// Redraws inside the union of the changed areas when clipping can be used, else the whole view.
// Either way the box reported by the draw callback becomes the foreground area, which the next run
// must cover to wipe out the old picture.
int32_t partialRedraw(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    const uint16_t flags = req ? req->flags : 0;
    bool allowed = !((flags & 2) && view->driver->solidGrid);
    if (auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
        s && std::memcmp(s->bgColor, t->clearColour, 3) != 0) {
        std::memcpy(t->clearColour, s->bgColor, 3);
        allowed = false;
    }
    bool clipped = false;
    if (!t->clipSupported || (flags & 1) || !allowed) {
        threeDRQueueClear(t);
        threeDRRestoreBackground(view, nullptr);
        restOfScene(view, req, nullptr, flags);
    } else {
        // The clip must hold the old picture as well as the new one: with boxes spanning x 150 to
        // 260 and the last foreground 100 to 200, r spans 100 to 260. It is queued before the
        // clear, so the picture outside r survives.
        IRect r = kEmptyDrawRect;
        if (viewRecordsChangedArea(view, 0, &r) == 0) drawBoxes(view, req, &r);
        const IRect fg = rectOf(view->foregroundArea);
        rectUnion(&fg, &r);
        clipTo(t, r);
        clipped = true;
        threeDRQueueClear(t);
        threeDRSendList(t);
        ScreenArea a;
        screenAreaFromRect(&r, &a);
        if (!empty(a)) {
            threeDRRestoreBackground(view, &a);
            restOfScene(view, req, &r, flags);
        } else {
            threeDRRestoreBackground(view, nullptr);
            restOfScene(view, req, nullptr, flags);
        }
    }
    IRect work = kEmptyDrawRect;
    const DWORD start = GetTickCount();
    if (req && req->draw) (void)req->draw(view, req->drawArg, &work, 1);
    timedByMode(view, start);
    screenAreaFromRect(&work, &view->foregroundArea);
    // The show goes out while the clip still stands; unclip follows in a list of its own.
    showAndSend(t);
    if (clipped) unclip(t);
    return 0;
}

int32_t activeOnScene(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRQueueClear(t);
    eyeUpdateProjection(view->driver, view->eye);
    threeDRRestoreBackground(view, nullptr);
    activeLayers(view, req);
    showAndSend(t);
    return 0;
}

int32_t redrawAll(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRQueueClear(t);
    threeDRRestoreBackground(view, nullptr);
    eyeUpdateProjection(view->driver, view->eye);
    const uint16_t flags = req ? req->flags : 0;
    // A background callback takes the place of restOfScene here, whereas pickLists runs both. A
    // null request still draws the scene, with flags 1.
    if (req && req->background)
        (void)req->background(view, req->backgroundArg, nullptr, uint16_t(flags | 1));
    else
        restOfScene(view, req, nullptr, uint16_t(flags | 1));
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) drawTimed(view, req, &view->foregroundArea);
    view->stateFlags &= uint16_t(~0x1);
    showAndSend(t);
    return 0;
}

int32_t selectionRedraw(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRRestoreBackground(view, nullptr);
    selectionLayers(view, req);
    showAndSend(t);
    return 0;
}

// Works like partialRedraw with overlayArea as the remembered box. Without clipping r stays the
// empty rectangle, so the background is restored in full. The box r2 of the draw callback is kept
// for the next run to wipe.
int32_t overlay(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    IRect r = kEmptyDrawRect;
    if (t->clipSupported) {
        drawBoxes(view, req, &r);
        const IRect o = rectOf(view->overlayArea);
        rectUnion(&o, &r);
        clipTo(t, r);
        threeDRSendList(t);
    }
    threeDRQueueClear(t);
    ScreenArea a;
    screenAreaFromRect(&r, &a);
    threeDRRestoreBackground(view, empty(a) ? nullptr : &a);
    restOfScene(view, nullptr, nullptr, req ? req->flags : 0);
    IRect r2 = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &r2, 1);
    screenAreaFromRect(&r2, &view->overlayArea);
    showAndSend(t);
    if (t->clipSupported) unclip(t);
    return 0;
}

int32_t editedRedraw(View* view, ViewRedrawRequest* req) {
    editedLayers(view, req);
    showAndSend(of(view));
    return 0;
}

int32_t code12(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRQueueClear(t);
    restOfScene(view, req, nullptr, 1);
    drawOver(view, req);
    showAndSend(t);
    return 0;
}

int32_t pickLists(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRRestoreBackground(view, nullptr);
    const uint16_t flags = req ? req->flags : 0;
    IRect b = kEmptyDrawRect;
    if (req && req->background)
        (void)req->background(view, req->backgroundArg, &b, uint16_t(flags | 1));
    restOfScene(view, req, nullptr, flags);
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) drawTimed(view, req, &view->foregroundArea);
    showAndSend(t);
    return 0;
}

int32_t paint(View* view, ViewRedrawRequest*) {
    showAndSend(of(view));
    return 0;
}

// backgroundArg has two meanings: the mask bytes when masked, else the face number itself stored
// in the pointer. State 4 is 3 while faces are drawn and returns to 1, the value threeDROpen set.
int32_t faces(View* view, ViewRedrawRequest* req, bool masked) {
    ThreeDRDriver* t = of(view);
    if (!forThisView(view, req)) return 0;
    threeDRState(t, 4, 3);
    auto* p = static_cast<Polyhedron*>(req->drawArg);
    if (p) {
        if (masked)
            (void)threeDRDrawMaskedFaces(p, static_cast<const uint8_t*>(req->backgroundArg),
                                         view->driver);
        else
            (void)threeDRDrawOneFace(p, int32_t(reinterpret_cast<intptr_t>(req->backgroundArg)),
                                     view->driver);
    }
    threeDRState(t, 4, 1);
    // The clip is queued after the faces, so it bounds the show and not their drawing.
    if (t->clipSupported) {
        clipTo(t, rectOf(view->foregroundArea));
        showAndSend(t);
        unclip(t);
    } else {
        showAndSend(t);
    }
    return 0;
}

int32_t oneFace(View* view, ViewRedrawRequest* req) {
    return faces(view, req, false);
}

int32_t maskedFaces(View* view, ViewRedrawRequest* req) {
    return faces(view, req, true);
}

int32_t paint3dUpdate(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    return threeDRPaint3dUpdate(static_cast<Polyhedron*>(req->drawArg), req->backgroundArg, view->driver);
}

// The box of the draw callback is dropped, so foregroundArea keeps its earlier value.
int32_t lightChange(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    threeDRQueueClear(t);
    threeDRRestoreBackground(view, nullptr);
    const uint16_t flags = req ? req->flags : 0;
    if (req && req->draw) {
        restOfScene(view, req, nullptr, flags);
        IRect r = kEmptyDrawRect;
        (void)req->draw(view, req->drawArg, &r, flags);
    } else {
        restOfScene(view, nullptr, nullptr, flags);
    }
    showAndSend(t);
    return 0;
}

// Without a drawArg the region is rendered with smooth shading and state bit 8 off; with one, the
// current object and the scene are redrawn, inside the foreground area if clipping is supported.
// Without a current object neither is drawn.
int32_t renderAreaHandler(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    view->displayMode = 0;
    const DWORD start = GetTickCount();
    // Read once, so that switching off and on again match even if rendering changes the setting.
    const bool smooth = view->driver->smoothShading != 0;
    if (!req || !req->drawArg) {
        threeDRState(t, 2, 8);
        if (smooth) threeDRState(t, 2, 1);
        if (forThisView(view, req)) (void)renderRegion(view, 0);
        if (smooth) threeDRState(t, 1, 1);
        threeDRState(t, 1, 8);
        showAndSend(t);
    } else {
        if (t->clipSupported) {
            clipTo(t, rectOf(view->foregroundArea));
            threeDRSendList(t);
        }
        threeDRQueueClear(t);
        if (!empty(view->foregroundArea)) threeDRRestoreBackground(view, &view->foregroundArea);
        if (void* cur = selGetCurrobj()) {
            IRect work = kEmptyDrawRect;
            if (req->draw) (void)req->draw(view, cur, &work, 1);
            req->objectA = req->objectB = nullptr;
            restOfScene(view, req, nullptr, req->flags);
        }
        showAndSend(t);
        if (t->clipSupported) unclip(t);
    }
    timedByMode(view, start);
    return 0;
}

int32_t renderAreaScene(View* view, ViewRedrawRequest* req) {
    if (forThisView(view, req)) (void)renderRegion(view, req->drawArg ? 1 : 0);
    showAndSend(of(view));
    return 0;
}

int32_t pointEdit(View* view, ViewRedrawRequest* req) {
    drawOver(view, req);
    showAndSend(of(view));
    return 0;
}

int32_t displayModeChange(View* view, ViewRedrawRequest* req) {
    ThreeDRDriver* t = of(view);
    DriverInstance* d = view->driver;
    if (d->smoothShading)
        threeDRState(t, 1, 1);
    else
        threeDRState(t, 2, 1);
    if (d->textureResolution != t->resolutionInUse) {
        t->resolutionInUse = d->textureResolution;
        threeDRFreeTextures(d);
        const int32_t side = drvTextureSide(t->resolutionInUse);
        if (auto* b = static_cast<uint8_t*>(
                memRealloc(t->textureBuffer, drvTextureBufferBytes(t->resolutionInUse))))
            t->textureBuffer = b;
        // drvLoadMaterialPixels replaces the stored name, so it must not get that same string as
        // its file argument; a copy lives through the call.
        if (t->pixelCache && t->pixelCacheName) {
            const size_t n = std::strlen(t->pixelCacheName) + 1;
            if (auto* copy = static_cast<char*>(memAlloc(n))) {
                std::memcpy(copy, t->pixelCacheName, n);
                (void)drvLoadMaterialPixels(&t->pixelCache, &t->pixelCacheName, copy, side);
                memFree(copy);
            } else {
                // Without memory for the copy the cache is emptied, since its pixels still have
                // the old side length.
                memFree(t->pixelCache);
                memFree(t->pixelCacheName);
                t->pixelCache = nullptr;
                t->pixelCacheName = nullptr;
            }
        }
    }
    threeDRQueueClear(t);
    threeDRRestoreBackground(view, nullptr);
    restOfScene(view, req, nullptr, req ? req->flags : 0);
    drawOver(view, req);
    showAndSend(t);
    return 0;
}

using Handler = int32_t (*)(View*, ViewRedrawRequest*);

// The handlers of codes 0-27; null for the codes that keep the handler.
constexpr Handler kHandlers[28] = {
    redrawActive,      partialRedraw, activeOnScene,  redrawAll,        nullptr,
    nullptr,           nullptr,       nullptr,        selectionRedraw,  overlay,
    doNothing,         editedRedraw,  code12,         pickLists,        partialRedraw,
    paint,             doNothing,     oneFace,        maskedFaces,      paint3dUpdate,
    lightChange,       renderAreaHandler, renderAreaScene, pointEdit,   lightChange,
    displayModeChange, nullptr,       doNothing,
};

}  // namespace

// After a send the cursor stands at 12, so callers must keep one entry within 32,500 bytes; a
// larger one is not split. With the cursor at 32,500, an entry of 8 bytes ends at 32,508 and fits,
// while one of 20 would end at 32,520 and sends the list first.
void threeDRRoom(ThreeDRDriver* t, uint32_t size) {
    if (uint32_t(t->cursor - t->commandList) + size > kListLimit) threeDRSendList(t);
}

// Closes the list with four zero bytes, which fit without a test because entries stop at 32,512 of
// 32,768 bytes. The 12-byte head is written anew on each send, so nothing relies on its content in
// between. One state entry gives used = 20 and a length of 24; an empty list still goes out, with
// 16.
void threeDRSendList(ThreeDRDriver* t) {
    const uint32_t used = uint32_t(t->cursor - t->commandList);
    put16(t->cursor, 0);
    put16(t->cursor + 2, 0);
    put16(t->commandList, 16);
    put16(t->commandList + 2, 1);
    put32(t->commandList + 4, used + 4);
    put32(t->commandList + 8, t->renderContext);
    (void)R3dMessage(t->renderContext, used + 4, t->commandList, 8, t->commandList);
    t->cursor = t->commandList + kListFirstEntry;
}

// States 1 and 2 take a bit and switch it on or off. The change works in list order, so it holds
// for the entries behind it.
void threeDRState(ThreeDRDriver* t, uint16_t state, uint32_t value) {
    threeDRRoom(t, 8);
    put16(t->cursor, 1);
    put16(t->cursor + 2, state);
    put32(t->cursor + 4, value);
    t->cursor += 8;
}

void threeDRQueueClear(ThreeDRDriver* t) {
    threeDRRoom(t, 4);
    put16(t->cursor, 2);
    put16(t->cursor + 2, 5);
    t->cursor += 4;
}

void threeDRQueueShow(ThreeDRDriver* t) {
    threeDRRoom(t, 4);
    put16(t->cursor, 3);
    put16(t->cursor + 2, 0);
    t->cursor += 4;
}

// The cursor moves past the whole entry before its vertices exist, so the caller must write all
// count of them before the list is sent. A vertex takes 20 bytes, or 32 with the 12 that
// threeDRPutVertex adds for format 6: a textured triangle needs 8 + 3 x 32 = 104.
uint8_t* threeDRBeginPrimitive(ThreeDRDriver* t, uint16_t code, uint16_t format, uint16_t count) {
    const uint16_t size = format == 6 ? 32 : 20;
    threeDRRoom(t, 8 + uint32_t(count) * size);
    put16(t->cursor, code);
    put16(t->cursor + 2, format);
    put16(t->cursor + 4, count);
    put16(t->cursor + 6, size);
    uint8_t* first = t->cursor + 8;
    t->cursor = first + size_t(count) * size;
    return first;
}

// Prepares what threeDRRunCommand carries out later; the request is kept as a pointer, so it must
// live until then. The codes tested first get their clear here because their handlers queue none.
// A code outside 0 to 27, or one with a null handler, replaces the request but leaves the earlier
// handler in place.
void threeDRSelectCommand(DriverInstance* d, int32_t code, void* request) {
    ThreeDRDriver* t = threeDR(d);
    if (code == RedrawActive || code == RedrawSelection || code == RedrawPickLists)
        threeDRQueueClear(t);
    if (code >= 0 && code <= 27 && kHandlers[code]) t->handler = kHandlers[code];
    t->request = static_cast<ViewRedrawRequest*>(request);
}

// R3dBitmap goes to the library directly and not through the list, so waiting entries, the clear
// above all, must be sent first or they would wipe out the image afterwards. State bit 8 and
// smooth shading are off during the copy; switching them on again is just queued, ahead of
// whatever is drawn next.
void threeDRRestoreBackground(View* view, const ScreenArea* area) {
    ThreeDRDriver* t = of(view);
    if (!t->backgroundPixels) return;
    DriverInstance* d = view->driver;
    const bool smooth = d->smoothShading != 0;
    threeDRState(t, 2, 8);
    if (smooth) threeDRState(t, 2, 1);
    threeDRSendList(t);
    const int32_t w = d->width, h = d->height;
    if (area) {
        (void)R3dBitmap(t->renderContext, 0, 32, w, area->height, w * 4, area->x0, area->y0,
                        area->x0, area->y0, 0, t->backgroundPixels);
    } else {
        int32_t row = 0;
        // The whole image goes in strips of two rows, and an odd last row goes alone: height 5
        // gives strips at rows 0 and 2, then row 4; height 4 gives 0 and 2.
        for (; row < h - 1; row += 2)
            (void)R3dBitmap(t->renderContext, 0, 32, w, 2, w * 4, 0, row, 0, row, 0,
                            t->backgroundPixels);
        if (h & 1)
            (void)R3dBitmap(t->renderContext, 0, 32, w, 1, w * 4, 0, h - 1, 0, h - 1, 0,
                            t->backgroundPixels);
    }
    if (smooth) threeDRState(t, 1, 1);
    threeDRState(t, 1, 8);
}
