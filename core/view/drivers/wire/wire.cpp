// The "Wire" driver: its record, surfaces, command routines and the
// driver-level drawing calls that feed the draw list.
#include "core/base/stateids.h"
#include "core/view/drivers/wire/wire.h"

#include <algorithm>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/rectutil.h"
#include "core/base/statevars.h"
#include "core/ui/bitmap.h"
#include "core/ui/dispres.h"
#include "core/view/display.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/renderarea.h"
#include "core/renderfront/rstatus.h"
#include "core/special/paint3d.h"
#include "core/ui/viewframe.h"

namespace {
// The GDI source-copy raster operation: copied pixels replace what lay beneath them.
constexpr uint32_t kCopy = 0x00CC0020;

// The cast holds only because the DriverInstance is the first part of a WireDriver: wireCreate
// enlarges the base record in place and hands out &w->base as the driver.
WireDriver* wire(DriverInstance* d) {
    return reinterpret_cast<WireDriver*>(d);
}
WireDriver* wireOf(View* v) {
    return reinterpret_cast<WireDriver*>(v->driver);
}

// dirtyRect takes in the pixel x, y itself, so callers with past-the-end corners subtract one
// first: a clear of a 640 by 480 view grows it to 0, 0, 639, 479. It only ever grows here.
void grow(DriverInstance* d, int32_t x, int32_t y) {
    IRect& r = d->dirtyRect;
    r.x0 = int16_t(std::min<int32_t>(r.x0, x));
    r.y0 = int16_t(std::min<int32_t>(r.y0, y));
    r.x1 = int16_t(std::max<int32_t>(r.x1, x));
    r.y1 = int16_t(std::max<int32_t>(r.y1, y));
}

// Goes by the recorded width and height, not the corners, and both must be zero. A ScreenArea{} is
// therefore the mark for "nothing drawn there".
bool areaEmpty(const ScreenArea& a) {
    return a.width == 0 && a.height == 0;
}

// Window binding of one command.
struct Binding {
    // The window is kept beside its device context because ReleaseDC needs both. dc stays null
    // when there is no window or no window surface, and unbind then releases nothing.
    HWND window = nullptr;
    HDC dc = nullptr;
};

// Lends the window's device context to the window surface for one command, shifted down by the
// title height so that row 0 of the view lies just below the title. The surface holds one binding
// at a time, so a command that ends by calling another command which binds must unbind first.
Binding bind(View* view) {
    Binding b;
    WireDriver* w = wireOf(view);
    b.window = view->window;
    if (!b.window || !w->windowSurface) return b;
    b.dc = GetDC(b.window);
    surfaceBindDC(w->windowSurface, b.dc, 0, viewWinTitleHeight(b.window));
    return b;
}

// The surface lets go of the device context before it is released, so it never holds one that has
// gone back to the system.
void unbind(View* view, Binding& b) {
    WireDriver* w = wireOf(view);
    if (w->windowSurface) surfaceUnbindDC(w->windowSurface);
    if (b.dc) (void)ReleaseDC(b.window, b.dc);
    b.dc = nullptr;
}

// 1 makes clearSceneLayer run the log again whenever there is a usable one; any other value lets
// it compare the costs.
int32_t gClearByReplay = 0;

bool boxEmpty(const PixelBox& b) {
    return b.x0 >= b.x1 || b.y0 >= b.y1;
}

// Empty boxes are left out because their corners would still pull: a plain minimum over {0, 0, 0,
// 0} and {10, 10, 20, 20} would give a box starting at 0, 0.
void unite(PixelBox& a, const PixelBox& b) {
    if (boxEmpty(b)) return;
    if (boxEmpty(a)) {
        a = b;
        return;
    }
    a.x0 = std::min(a.x0, b.x0);
    a.y0 = std::min(a.y0, b.y0);
    a.x1 = std::max(a.x1, b.x1);
    a.y1 = std::max(a.y1, b.y1);
}

PixelBox wholeBox(const DriverInstance* d) {
    return PixelBox{0, 0, int16_t(d->width), int16_t(d->height)};
}

// Takes in what the draw list and pixel rows wrote on the two layers
// since the last look (call it after a flush).
void collectInk(WireDriver* w) {
    if (!w->sceneLayer || !w->backBuffer) return;
    // Taking the ink resets it on the surface, so each write is counted once and lives on only in
    // the driver's own boxes.
    const PixelBox scene = surfaceTakeInk(w->sceneLayer);
    const PixelBox back = surfaceTakeInk(w->backBuffer);
    // What was drawn on the scene layer counts twice: a later clear must erase it, and the back
    // buffer now differs there. Drawing on the back buffer only makes the two differ.
    unite(w->sceneInk, scene);
    unite(w->backStale, scene);
    unite(w->backStale, back);
}

// Nothing is known of the layers' pixels.
void forgetLayers(WireDriver* w) {
    // Whole boxes make the next copy or box clear cover everything, and the null pens make the
    // next clearSceneLayer fill the whole layer, since no earlier clear can be matched.
    w->sceneInk = w->backStale = w->backInk = wholeBox(&w->base);
    w->clearPen = w->backClearPen = nullptr;
    w->sceneStale = false;
    if (w->drawList) w->drawList->beforeDraw = nullptr;
}

bool sameColour(const PenColour& a, const PenColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue &&
           a.paletteIndex == b.paletteIndex;
}

// Makes the scene layer a copy of the back buffer again where the two may
// differ. It then holds what the back buffer's clear and drawing left
// (their box and pen), which its log does not tell.
void syncLayers(WireDriver* w) {
    // Disarmed before the early return, so the hook costs nothing more once the layers are known
    // to be level.
    if (w->drawList) w->drawList->beforeDraw = nullptr;
    if (!w->sceneStale || !w->sceneLayer || !w->backBuffer) return;
    w->sceneStale = false;
    const PixelBox b = w->backStale;
    w->backStale = PixelBox{};
    if (!boxEmpty(b))
        dibBlit(w->sceneLayer, b.x0, b.y0, int16_t(b.x1 - b.x0), int16_t(b.y1 - b.y0),
                w->backBuffer, b.x0, b.y0, kCopy);
    w->sceneInk = w->backInk;
    w->clearPen = w->backClearPen;
    w->clearColour = w->backClearColour;
    // The log describes drawing that the copy has just overwritten. Marking it full keeps the next
    // clear from replaying it and makes it fill the copied box instead.
    w->sceneLayer->logFull = true;
}

// Lines and fills on either layer need the scene layer as it should be;
// drawing on the window does not.
void syncBeforeDraw(DrawList* list, void* arg) {
    auto* w = static_cast<WireDriver*>(arg);
    // Either surface of the list can be null or the window surface, and neither of those calls for
    // a copy.
    const auto layer = [w](const PixelSurface* s) {
        return s && (s == w->sceneLayer || s == w->backBuffer);
    };
    if (layer(list->target) || layer(list->mirror)) syncLayers(w);
}

// A full redraw whose scene pass is done, with no background image: the
// scene layer just drawn becomes the back buffer as it stands (no copy),
// and the back buffer becomes the scene layer, which the next full redraw
// clears, or which is copied from the back buffer before anything else
// draws on either. known: the back buffer was the scene layer of the full
// redraw before and nothing was drawn on it since, so its box, pen and
// log still tell what it holds.
void tradeLayers(WireDriver* w, bool known) {
    // From here on sceneLayer names the old back buffer and backBuffer the layer just drawn. The
    // boxes and pens still describe the layers under their old names and are exchanged below.
    std::swap(w->sceneLayer, w->backBuffer);
    const PixelBox ink = w->sceneInk;
    const HPEN pen = w->clearPen;
    const PenColour colour = w->clearColour;
    if (known) {
        w->sceneInk = w->backInk;
        w->clearPen = w->backClearPen;
        w->clearColour = w->backClearColour;
    } else {
        // Something else was drawn on this layer, so it counts as dirty everywhere, and without a
        // pen or a usable log the next clear fills it whole.
        w->sceneInk = wholeBox(&w->base);
        w->clearPen = nullptr;
        w->sceneLayer->logFull = true;
    }
    // These were saved before the scene values were overwritten; they tell what the layer just
    // drawn, now the back buffer, holds.
    w->backInk = ink;
    w->backClearPen = pen;
    w->backClearColour = colour;
    w->backStale = wholeBox(&w->base);
    // Two layers cleared to the same colour can differ only where either was drawn on. With boxes
    // {10, 10, 50, 50} and {40, 40, 90, 90} a later copy needs just {10, 10, 90, 90}, not the
    // whole view.
    if (w->clearPen && w->clearPen == pen && sameColour(w->clearColour, colour)) {
        w->backStale = w->sceneInk;
        unite(w->backStale, ink);
    }
    // The copy is put off. The hook makes it when a line or fill next reaches a layer; code that
    // touches the pixels without the draw list has to call syncLayers itself.
    w->sceneStale = true;
    w->drawList->beforeDraw = syncBeforeDraw;
    w->drawList->beforeDrawArg = w;
}

// Clears the scene layer with pen 0 (the draw list targets it, its pen
// set). When the last clear used the same pen: the moves, lines and fills
// run on it since run again with pen 0 (they touch the same pixels), or
// when they outgrew its log, the box they drew in; else whole.
void clearSceneLayer(WireDriver* w) {
    // Waiting operations must reach the layer first, so that its log and ink include them when the
    // way of clearing is chosen.
    drawListFlush(w->drawList);
    collectInk(w);
    PixelSurface* layer = w->sceneLayer;
    // The replay below feeds logged operations back through the list. Without the pause they would
    // be logged again while the log is being read.
    layer->logPaused = true;
    GdiBrushPair* pair = appGetColourPair(0);
    // The pen stays null when pen 0 has no colour pair or when the list drops colour changes. It
    // is then not known what the layer is filled with, so this clear and the next one fill
    // everything.
    const HPEN pen = pair && !(w->drawList->flags & kDrawListNoColour) ? pair->pen : nullptr;
    const PenColour colour = surfacePenColour(0);
    // The colour is compared as well as the handle, so a pen 0 that kept its handle but shows
    // another colour also leads to a whole clear.
    if (!pen || pen != w->clearPen || !sameColour(colour, w->clearColour)) {
        wireClear(&w->base);
    } else {
        DriverInstance* d = &w->base;
        // The dirty rectangle grows to the whole view, just as wireClear would make it, even if
        // few pixels are written below.
        grow(d, 0, 0);
        grow(d, d->width - 1, d->height - 1);
        const PixelBox& b = w->sceneInk;
        // Running a move or line again costs about as much as filling a
        // few hundred pixels, a pixel of a line some 16.
        const int64_t area = boxEmpty(b) ? 0 : int64_t(b.x1 - b.x0) * (b.y1 - b.y0);
        // A log of 300 words with 1000 pixels costs 100 * 128 + 1000 * 16 = 28800, so a drawn box
        // of 200 by 200 (40000) is replayed and one of 100 by 100 (10000) is filled. The sums are
        // 64-bit because the products can outgrow 32 bits.
        const int64_t replay = int64_t(layer->logCount) / 3 * 128 + int64_t(layer->logPixels) * 16;
        if (layer->log && !layer->logFull && (gClearByReplay == 1 || replay < area)) {
            for (int32_t i = 0; i < layer->logCount;) {
                // A fill takes five words, a move or line three. Stepping by that length keeps i
                // on the first word of an operation.
                const int32_t n = layer->log[i] == 4 ? 5 : 3;
                drawListAppend(w->drawList, layer->log + i, n);
                i += n;
            }
        } else if (!boxEmpty(b)) {
            const uint16_t op[5] = {4, uint16_t(b.x0), uint16_t(b.y0), uint16_t(b.x1),
                                    uint16_t(b.y1)};
            drawListAppend(w->drawList, op, 5);
        }
    }
    // The clear has to run while logging is still paused; only then does the log start afresh for
    // the drawing that follows.
    drawListFlush(w->drawList);
    layer->logPaused = false;
    surfaceRestartLog(layer);
    // Taking the ink of the clear itself adds the erased pixels to backStale, so the back buffer
    // is brought up to date there too. sceneInk is then emptied, since the layer now shows nothing
    // but pen 0.
    collectInk(w);
    w->sceneInk = PixelBox{};
    w->clearPen = pen;
    w->clearColour = colour;
}

// Copies the scene layer to the back buffer where they may differ.
void restoreStale(WireDriver* w) {
    // The box is emptied as it is taken, because the copy makes the two layers equal there.
    const PixelBox b = w->backStale;
    w->backStale = PixelBox{};
    if (boxEmpty(b)) return;
    dibBlit(w->backBuffer, b.x0, b.y0, int16_t(b.x1 - b.x0), int16_t(b.y1 - b.y0), w->sceneLayer,
            b.x0, b.y0, kCopy);
}

// While the scene layer waits for its copy the back buffer holds just the
// scene: nothing to restore.
void restoreArea(WireDriver* w, const ScreenArea& a) {
    if (w->sceneStale) return;
    dibBlit(w->backBuffer, a.x0, a.y0, int16_t(a.x1 - a.x0), int16_t(a.y1 - a.y0), w->sceneLayer,
            a.x0, a.y0, kCopy);
}

// Lays the background image into the area of the back buffer, over the
// pixels that show pen 0.
void tileArea(WireDriver* w, const ScreenArea& a) {
    PixelSurface* bg = w->background;
    PixelSurface* bb = w->backBuffer;
    if (!bg || !bb) return;
    // The image goes on the back buffer alone, so the layers may now differ anywhere and the next
    // restoreStale copies everything.
    w->backStale = wholeBox(&w->base);
    if (bb->kind & 0x400) {
        // Tiles start at multiples of the image's size, whatever area is redrawn, so neighbouring
        // redraws line up: with an image 64 high and y0 at 130, the first tile starts at 128.
        // Whole tiles are laid, so they may reach past the area.
        for (int32_t ty = (a.y0 / bg->height) * bg->height; ty < a.y1; ty += bg->height)
            for (int32_t tx = (a.x0 / bg->width) * bg->width; tx < a.x1; tx += bg->width)
                dibBlitKeyed(bb, int16_t(tx), int16_t(ty), int16_t(bg->width), int16_t(bg->height),
                             bg, 0, 0, 0);
        return;
    }
    for (int32_t ty = (a.y0 / bg->height) * bg->height; ty < a.y1; ty += bg->height)
        for (int32_t tx = (a.x0 / bg->width) * bg->width; tx < a.x1; tx += bg->width)
            dibBlitKeyed(bb, int16_t(tx), int16_t(ty), int16_t(bg->width), int16_t(bg->height), bg,
                         0, 0, 0);
}

// Without a bound device context this does nothing, so commands can call it without testing for a
// window.
void showArea(WireDriver* w, const ScreenArea& a) {
    if (!w->windowSurface || !w->windowSurface->dc) return;
    dibBlit(w->windowSurface, a.x0, a.y0, int16_t(a.x1 - a.x0), int16_t(a.y1 - a.y0), w->backBuffer,
            a.x0, a.y0, kCopy);
}

// Only the last step reaches the window, so the area is never seen between losing its foreground
// and getting its background image back.
void refreshArea(WireDriver* w, const ScreenArea& a) {
    restoreArea(w, a);
    tileArea(w, a);
    showArea(w, a);
}

// The corners follow the width and height, with x1 and y1 past the end, as the copies expect.
ScreenArea wholeArea(const DriverInstance* d) {
    return ScreenArea{int16_t(d->width), int16_t(d->height), 0, 0,
                      int16_t(d->width), int16_t(d->height)};
}

void setPen(WireDriver* w, uint16_t pen) {
    wireSetColor(&w->base, pen);
}

// The unsigned subtraction stays right when the tick count wraps. A drawing too quick to measure
// leaves the old times alone, and long ones stop at 65535. Slot 0 gets the time; the display mode
// decides what becomes of slots 1 and 2, mode 2 for instance copying slot 2 into slot 1.
void recordTime(View* view, DWORD start) {
    const DWORD elapsed = GetTickCount() - start;
    if (!elapsed) return;
    view->redrawTimes[0] = uint16_t(std::min<DWORD>(elapsed, 65535));
    if (view->displayMode == 0)
        view->redrawTimes[1] = view->redrawTimes[2] = 0;
    else if (view->displayMode == 1)
        view->redrawTimes[2] = 0;
    else if (view->displayMode == 2)
        view->redrawTimes[1] = view->redrawTimes[2];
}

// The list goes first, because its flush still draws on the surfaces. The pointers are cleared at
// the end, and a null back buffer is what makes paint fill the window with grey.
void freeSurfaces(WireDriver* w) {
    if (w->drawList) {
        drawListFlush(w->drawList);
        drawListFree(w->drawList);
        w->drawList = nullptr;
    }
    if (w->sceneLayer) (void)surfaceKeepLog(w->sceneLayer, false);
    if (w->backBuffer) (void)surfaceKeepLog(w->backBuffer, false);
    dibDestroy(w->windowSurface);
    dibDestroy(w->backBuffer);
    dibDestroy(w->sceneLayer);
    w->windowSurface = w->backBuffer = w->sceneLayer = nullptr;
    w->sceneStale = false;
}

// Sizes come from the base record, so the screen size must be set before. On failure the surfaces
// already made stay in the record, where freeSurfaces finds them. Nothing is known of the new
// surfaces' pixels, hence forgetLayers at the end.
int32_t makeSurfaces(WireDriver* w) {
    const int16_t width = int16_t(w->base.width), height = int16_t(w->base.height);
    if (!(w->backBuffer = dibCreate(width, height, 3))) return errWindows;
    if (!(w->sceneLayer = dibCreate(width, height, 2))) return errWindows;
    // Without them, clears take the box (the layers trade places).
    (void)surfaceKeepLog(w->sceneLayer, true);
    (void)surfaceKeepLog(w->backBuffer, true);
    if (!(w->windowSurface = dibCreate(width, height, kSurfaceWindow))) return errWindows;
    if (!(w->drawList = drawListCreate())) return errWindows;
    forgetLayers(w);
    return 0;
}

// Command routines.
int32_t doNothing(View*, ViewRedrawRequest*) {
    return 0;
}

// Replaces the foreground drawing: the old one is wiped from the back buffer and the window, the
// new one is drawn on the back buffer and its box shown. That box is kept in foregroundArea, which
// tells the next redraw what to wipe; without a draw routine it stays empty.
int32_t redrawActive(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    if (!areaEmpty(view->foregroundArea)) refreshArea(w, view->foregroundArea);
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) {
        drawListSetTarget(w->drawList, w->backBuffer);
        IRect touched = kEmptyDrawRect;
        const DWORD start = GetTickCount();
        (void)req->draw(view, req->drawArg, &touched, 1);
        recordTime(view, start);
        // Drawing is buffered, so the back buffer lacks the last operations until this flush;
        // showing it earlier would leave them out of the window.
        drawListFlush(w->drawList);
        screenAreaFromRect(&touched, &view->foregroundArea);
        showArea(w, view->foregroundArea);
    }
    unbind(view, b);
    return 0;
}

struct ShowRest {
    WireDriver* w;
};

// Shows one piece of the old area that rectSubtract leaves outside the new one; pieces without
// width or height are passed over.
void showRect(int32_t x, int32_t y, int32_t width, int32_t height, void* arg) {
    WireDriver* w = static_cast<ShowRest*>(arg)->w;
    if (width <= 0 || height <= 0) return;
    showArea(w, ScreenArea{int16_t(width), int16_t(height), int16_t(x), int16_t(y),
                           int16_t(x + width), int16_t(y + height)});
}

// Unlike redrawActive, this wipes the old foreground only on the back buffer and leaves the window
// alone until the new drawing is finished, so the object moves without a blank moment between.
int32_t redrawObject(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    drawListSetTarget(w->drawList, w->backBuffer);
    const ScreenArea old = view->foregroundArea;
    if (!areaEmpty(old)) {
        restoreArea(w, old);
        tileArea(w, old);
    }
    IRect touched = kEmptyDrawRect;
    const DWORD start = GetTickCount();
    if (req && req->draw) (void)req->draw(view, req->drawArg, &touched, 1);
    drawListFlush(w->drawList);
    const DWORD elapsed = GetTickCount() - start;
    // The display mode serves as the index here, so modes of 4 and up record nothing.
    if (view->displayMode < 4 && elapsed)
        view->redrawTimes[view->displayMode] = uint16_t(std::min<DWORD>(elapsed, 65535));
    ScreenArea now;
    screenAreaFromRect(&touched, &now);
    showArea(w, now);
    // The new area is on the window already; what remains is the part of the old one outside it.
    // An object 100 wide that moved from x 0 to x 60 leaves a strip from 0 to 60 to be shown.
    if (!areaEmpty(old)) {
        const IRect a = {old.x0, old.y0, old.x1, old.y1};
        const IRect n = {now.x0, now.y0, now.x1, now.y1};
        ShowRest rest{w};
        if (areaEmpty(now))
            showRect(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0, &rest);
        else
            rectSubtract(&a, &n, showRect, &rest);
    }
    view->foregroundArea = now;
    unbind(view, b);
    return 0;
}

// Draws scene and foreground together on the scene layer and copies that straight to the window.
// The back buffer is given the previous scene before the layer is cleared.
int32_t oneLayerRedraw(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    eyeUpdateProjection(&w->base, view->eye);
    const ScreenArea all = wholeArea(&w->base);
    restoreArea(w, all);
    tileArea(w, all);
    drawListSetTarget(w->drawList, w->sceneLayer);
    setPen(w, 0);
    wireClear(&w->base);
    IRect touched = kEmptyDrawRect;
    // Flag 0x2 hands the scene to the request's own background routine, if it has one; otherwise
    // the scene is drawn by sceneDrawExcept.
    const uint16_t flags = req ? req->flags : 0;
    if (req && (flags & 0x2) && req->background)
        (void)req->background(view, req->backgroundArg, &touched, 1);
    else
        (void)sceneDrawExcept(view, req, nullptr, flags);
    IRect active = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &active, 1);
    screenAreaFromRect(&active, &view->foregroundArea);
    drawListFlush(w->drawList);
    // showArea would copy from the back buffer, which does not hold this drawing, so the copy is
    // made here from the scene layer.
    if (w->windowSurface->dc)
        dibBlit(w->windowSurface, 0, 0, int16_t(w->base.width), int16_t(w->base.height),
                w->sceneLayer, 0, 0, kCopy);
    unbind(view, b);
    return 0;
}

int32_t fullRedraw(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    eyeUpdateProjection(&w->base, view->eye);
    // A scene layer waiting for its copy is cleared and drawn as it is.
    const bool stale = w->sceneStale;
    // With the hook still armed, the first fill of the clear would copy the back buffer into a
    // layer that is about to be wiped.
    w->sceneStale = false;
    w->drawList->beforeDraw = nullptr;
    drawListSetTarget(w->drawList, w->sceneLayer);
    setPen(w, 0);
    clearSceneLayer(w);
    IRect touched = kEmptyDrawRect;
    if (req && req->background)
        (void)req->background(view, req->backgroundArg, &touched, 1);
    else
        (void)sceneDrawExcept(view, req, &touched, req ? req->flags : 0);
    drawListFlush(w->drawList);
    // Looked at before collectInk takes it. Pixel rows go to the back buffer even during the scene
    // pass, and then its recorded box, pen and log no longer tell what it holds.
    const bool backDrawn = !boxEmpty(w->backBuffer->ink);  // pixel rows in the pass
    collectInk(w);
    const ScreenArea all = wholeArea(&w->base);
    // The layers can trade places only if they are of one kind and no image is to be tiled; with
    // an image the back buffer needs pixels the scene layer must not have.
    if (!w->background && w->sceneLayer->kind == w->backBuffer->kind)
        tradeLayers(w, stale && !backDrawn);
    else
        restoreStale(w);
    tileArea(w, all);
    // Unless flag 0x8 is set, the old foreground is covered with the fresh scene at once, before
    // the new foreground is drawn, which may take a while.
    if (!(req && (req->flags & 0x8)) && !areaEmpty(view->foregroundArea))
        showArea(w, view->foregroundArea);
    // After a trade, the first line or fill of the foreground sets off the hook, which copies the
    // back buffer to the scene layer while it still holds the bare scene. Without that the
    // foreground would become part of the scene.
    drawListSetTarget(w->drawList, w->backBuffer);
    IRect active = kEmptyDrawRect;
    const DWORD start = GetTickCount();
    if (req && req->draw) (void)req->draw(view, req->drawArg, &active, 1);
    recordTime(view, start);
    drawListFlush(w->drawList);
    screenAreaFromRect(&active, &view->foregroundArea);
    showArea(w, all);
    view->stateFlags &= uint16_t(~0x1);
    unbind(view, b);
    return 0;
}

// Draws the grid again on the scene layer with pen 1, in behind mode. The flush comes before the
// flag is cleared, so the buffered lines run while the mode is still on.
void gridBehind(View* view) {
    WireDriver* w = wireOf(view);
    drawListSetTarget(w->drawList, w->sceneLayer);
    if (drawListSetFlag(w->drawList, kDrawListBehind) < 0) return;  // device bitmaps: not redrawn
    setPen(w, 1);
    (void)wireDrawGrid(&w->base, view->eye, &view->grid, nullptr);
    drawListFlush(w->drawList);
    (void)drawListClearFlag(w->drawList, kDrawListBehind);
}

// Erases from the scene layer by drawing: the third routine draws its objects again, but with pen
// 0 and every colour change ignored. The grid is then put back, and the touched area goes to the
// back buffer with its background. Flag 0x100 or a missing routine skips all of it.
void erasePass(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    if (!req || (req->flags & 0x100) || !req->third) return;
    drawListSetTarget(w->drawList, w->sceneLayer);
    // Pen 0 has to be set before the flag, since wireSetColor drops changes while the flag is on.
    // As colours are dropped when recorded, the flag can go off again before the flush.
    setPen(w, 0);
    (void)drawListSetFlag(w->drawList, kDrawListNoColour);
    IRect touched = kEmptyDrawRect;
    (void)req->third(view, req->thirdArg, &touched, 0);
    (void)drawListClearFlag(w->drawList, kDrawListNoColour);
    drawListFlush(w->drawList);
    gridBehind(view);
    ScreenArea a;
    screenAreaFromRect(&touched, &a);
    if (!areaEmpty(a)) {
        restoreArea(w, a);
        tileArea(w, a);
    }
}

// Draws on top of the existing foreground instead of replacing it. With foregroundArea emptied
// first, redrawActive finds nothing to wipe; afterwards the old and new boxes are joined, so that
// a later redraw wipes both.
int32_t editedRedraw(View* view, ViewRedrawRequest* req) {
    const ScreenArea old = view->foregroundArea;
    view->foregroundArea = ScreenArea{};
    const uint16_t before = view->redrawTimes[0];
    // Zeroed so that a drawing too quick to measure does not count the old time twice: 30 before
    // and 12 now give 42, and 30 before with no measured time stays 30.
    view->redrawTimes[0] = 0;
    (void)redrawActive(view, req);
    view->redrawTimes[0] = uint16_t(view->redrawTimes[0] + before);
    if (areaEmpty(view->foregroundArea)) {
        view->foregroundArea = old;
    } else if (!areaEmpty(old)) {
        // The areas end past their last pixel while screenAreaFromRect takes last pixels, hence
        // the subtraction. Columns 10 to 20 joined with 15 to 40 become 10 to 39 as a rectangle
        // and 10 to 40 as an area again.
        IRect u = {old.x0, old.y0, int16_t(old.x1 - 1), int16_t(old.y1 - 1)};
        const ScreenArea& n = view->foregroundArea;
        const IRect nr = {n.x0, n.y0, int16_t(n.x1 - 1), int16_t(n.y1 - 1)};
        u.x0 = std::min(u.x0, nr.x0);
        u.y0 = std::min(u.y0, nr.y0);
        u.x1 = std::max(u.x1, nr.x1);
        u.y1 = std::max(u.y1, nr.y1);
        screenAreaFromRect(&u, &view->foregroundArea);
    }
    return 0;
}

int32_t selectionRedraw(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    erasePass(view, req);
    drawListSetTarget(w->drawList, w->sceneLayer);
    IRect touched = kEmptyDrawRect;
    if (req && req->background) (void)req->background(view, req->backgroundArg, &touched, 1);
    drawListFlush(w->drawList);
    // The binding ends here because editedRedraw goes through redrawActive, which binds the window
    // itself.
    unbind(view, b);
    return editedRedraw(view, req);
}

int32_t pickListRedraw(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    erasePass(view, req);
    drawListSetTarget(w->drawList, w->sceneLayer);
    IRect touched = kEmptyDrawRect;
    if (req && req->background) (void)req->background(view, req->backgroundArg, &touched, 1);
    drawListFlush(w->drawList);
    const ScreenArea& f = view->foregroundArea;
    // The box drawn on the scene layer is joined with the old foreground's. redrawActive then
    // refreshes that joined area, which wipes the foreground and brings the new scene pixels to
    // the back buffer and the window in one step.
    if (!areaEmpty(f)) {
        touched.x0 = std::min<int16_t>(touched.x0, f.x0);
        touched.y0 = std::min<int16_t>(touched.y0, f.y0);
        touched.x1 = std::max<int16_t>(touched.x1, int16_t(f.x1 - 1));
        touched.y1 = std::max<int16_t>(touched.y1, int16_t(f.y1 - 1));
    }
    screenAreaFromRect(&touched, &view->foregroundArea);
    unbind(view, b);
    return redrawActive(view, req);
}

// Adds a drawing to the scene itself, then copies its box on to the back buffer and the window. If
// the layers have just traded places, the first line or fill levels them and ends the wait, so
// restoreArea does copy.
int32_t sceneLayerDraw(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    drawListSetTarget(w->drawList, w->sceneLayer);
    IRect touched = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &touched, 1);
    drawListFlush(w->drawList);
    ScreenArea a;
    screenAreaFromRect(&touched, &a);
    restoreArea(w, a);
    showArea(w, a);
    unbind(view, b);
    return 0;
}

// The overlay is drawn on the window alone, so neither layer knows of it, and copying the back
// buffer over its box erases it. The previous overlay is removed that way before the new one is
// drawn.
int32_t drawOverlay(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    drawListSetTarget(w->drawList, w->windowSurface);
    if (!areaEmpty(view->overlayArea)) showArea(w, view->overlayArea);
    IRect touched = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &touched, 1);
    drawListFlush(w->drawList);
    screenAreaFromRect(&touched, &view->overlayArea);
    unbind(view, b);
    return 0;
}

int32_t restoreOverlay(View* view, ViewRedrawRequest*) {
    WireDriver* w = wireOf(view);
    Binding b = bind(view);
    if (!areaEmpty(view->overlayArea)) showArea(w, view->overlayArea);
    view->overlayArea = ScreenArea{};
    unbind(view, b);
    return 0;
}

int32_t activeQuality(View* view, ViewRedrawRequest* req) {
    return view->displayMode ? redrawActive(view, req) : redrawObject(view, req);
}

int32_t paint(View* view, ViewRedrawRequest* req) {
    WireDriver* w = wireOf(view);
    // For this command the request pointer carries the PAINTSTRUCT of the window's paint message,
    // not a redraw request.
    auto* ps = reinterpret_cast<PAINTSTRUCT*>(req);
    if (!ps) return 0;
    RECT r = ps->rcPaint;
    // With no surfaces there is no picture to copy, so the area is painted grey.
    if (!w->backBuffer) {
        FillRect(ps->hdc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        return 0;
    }
    // The paint rectangle counts from the top of the client area, title included, while the back
    // buffer starts below the title. With a title 20 high, window row 20 shows buffer row 0, and
    // rows above it are left out.
    const int32_t title = viewWinTitleHeight(view->window);
    r.top = std::max<LONG>(r.top, title);
    const int32_t x0 = std::max<LONG>(r.left, 0), x1 = std::min<LONG>(r.right, w->base.width);
    const int32_t y0 = r.top, y1 = std::min<LONG>(r.bottom, w->base.height + title);
    if (x1 <= x0 || y1 <= y0) return 0;
    // Uses the device context that came with the paint message, so there is none to get or
    // release. The offset is 0 because the title is already in the target coordinates.
    surfaceBindDC(w->windowSurface, ps->hdc, 0, 0);
    dibBlit(w->windowSurface, int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0),
            w->backBuffer, int16_t(x0), int16_t(y0 - title), kCopy);
    surfaceUnbindDC(w->windowSurface);
    return 0;
}

// Render and paint requests use the request's fields as plain arguments: thirdArg names the view
// they are meant for, and a request for another view is quietly taken as done.
bool forThisView(View* view, ViewRedrawRequest* req) {
    return req && req->thirdArg == view;
}

int32_t renderInRect(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    return renderObjectMasked(view, req->drawArg,
                              uint32_t(reinterpret_cast<uintptr_t>(req->backgroundArg)));
}

int32_t renderMasked(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    return renderObjectInRect(view, req->drawArg, static_cast<uint8_t*>(req->backgroundArg));
}

int32_t paint3dUpdate(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    // The paint state picks which of the two tile builders runs; in other states there is nothing
    // to update.
    switch (svGet(kStatePaint3d)) {
        case 2:
            return paint3dBuildTilesOnRender(req->backgroundArg, req->drawArg);
        case 4:
            return paint3dBuildTiles(req->backgroundArg, req->drawArg);
        default:
            return 0;
    }
}

int32_t renderArea(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    // A non-null drawArg serves as a yes: the foreground is wiped from the view before rendering,
    // and the region renderer is passed 1. The window is released before the rendering starts.
    if (req->drawArg) {
        WireDriver* w = wireOf(view);
        Binding b = bind(view);
        if (!areaEmpty(view->foregroundArea)) refreshArea(w, view->foregroundArea);
        unbind(view, b);
    }
    return renderRegion(view, req->drawArg ? 1 : 0);
}

// Slots.
int32_t wireOpen(DriverInstance* d) {
    return makeSurfaces(wire(d));
}

// The order matters: the old surfaces go first, then the size changes, and the new surfaces are
// made last because makeSurfaces reads the new width and height.
int32_t wireResize(DriverInstance* d, int32_t fullSize) {
    WireDriver* w = wire(d);
    freeSurfaces(w);
    drvSetScreenSize(d, fullSize);
    if (w->background) {
        dibDestroy(w->background);
        w->background = nullptr;
        (void)d->slots.loadBackground(d, svGet(kStateBackgroundFilename));
    }
    return makeSurfaces(w);
}

void wireClose(DriverInstance* d) {
    WireDriver* w = wire(d);
    (void)d->slots.releaseCache(d);
    freeSurfaces(w);
    if (w->background) {
        const uint16_t id = d->view ? d->view->id : 0;
        // Views 1 to 4 own bits 0 to 3 of the state variable, so closing view 3 clears the bit of
        // value 4.
        if (id >= 1 && id <= 4)
            (void)svSet(kStateShowBack, uint16_t(svGet(kStateShowBack) & ~(1u << (id - 1))));
        dibDestroy(w->background);
        w->background = nullptr;
    }
    // Frees the whole record, the base included, so d must not be used after this call.
    memFree(w);
}

// Only notes what to do; wireRunCommand does it. The request is kept as a pointer and not copied,
// so it has to last until the command has run.
void wireSelectCommand(DriverInstance* d, int32_t code, void* request) {
    WireDriver* w = wire(d);
    w->request = static_cast<ViewRedrawRequest*>(request);
    using Handler = int32_t (*)(View*, ViewRedrawRequest*);
    Handler h = nullptr;
    switch (code) {
        case RedrawActive:
            h = redrawActive;
            break;
        case RedrawObject:
            h = redrawObject;
            break;
        case RedrawActiveOnScene:
            h = oneLayerRedraw;
            break;
        case RedrawAll:
        case RedrawDisplayMode:
            h = fullRedraw;
            break;
        case RedrawSelection:
            h = selectionRedraw;
            break;
        case DrawOverlay:
            h = drawOverlay;
            break;
        case RestoreOverlay:
            h = restoreOverlay;
            break;
        case RedrawEdited:
        case RedrawPointEdit:
            h = editedRedraw;
            break;
        case 12:
            h = sceneLayerDraw;
            break;
        case RedrawPickLists:
            h = pickListRedraw;
            break;
        case RedrawActiveQuality:
            h = activeQuality;
            break;
        case Paint:
            h = paint;
            break;
        case Activate:
        case LightChange:
        case Expose:
        case Resize:
            h = doNothing;
            break;
        case RenderObjectInRect:
            h = renderInRect;
            break;
        case RenderObjectMasked:
            h = renderMasked;
            break;
        case Paint3dUpdate:
            h = paint3dUpdate;
            break;
        case RenderArea:
        case RenderAreaScene:
            h = renderArea;
            break;
        default:
            break;
    }
    // A code without a case keeps the handler chosen before, while the codes with nothing to do
    // select doNothing and so replace it.
    if (h) w->handler = h;
}

int32_t wireRunCommand(DriverInstance* d) {
    WireDriver* w = wire(d);
    if (!w->handler || !d->view) return 0;
    return w->handler(d->view, w->request);
}

int32_t drawNothing(DrawContext*, const int32_t*, void*) {
    return 1;
}
int32_t applyNothing(DriverInstance*) {
    return 0;
}
void setColorSlot(DriverInstance* d, uint16_t pen) {
    wireSetColor(d, pen);
}
}  // namespace

// For code that reads or writes the layers' pixels without the draw list, which the hook cannot
// notice.
void wireSyncLayers(DriverInstance* d) {
    syncLayers(wire(d));
}

void wireSetClearByReplay(int32_t mode) {
    gClearByReplay = mode;
}

DriverInstance* wireCreate(const char* name, View* view) {
    DriverInstance* base = drvInitBase(name, view);
    if (!base) return nullptr;
    // The base record is enlarged to hold the driver's own fields, so base must not be used once
    // this succeeds. If it fails, the old record is still there and is freed along with its cache.
    auto* w = static_cast<WireDriver*>(memRealloc(base, sizeof(WireDriver)));
    if (!w) {
        (void)base->slots.releaseCache(base);
        memFree(base);
        return nullptr;
    }
    // Nothing has set the fields beyond the base yet. The draw list pointer in particular must be
    // null before forgetLayers tests it. The surfaces themselves are made later, by the open slot.
    w->windowSurface = w->backBuffer = w->sceneLayer = w->background = nullptr;
    w->drawList = nullptr;
    w->request = nullptr;
    w->handler = nullptr;
    forgetLayers(w);
    DriverSlots& s = w->base.slots;
    s.open = wireOpen;
    s.resize = wireResize;
    s.close = wireClose;
    s.selectCommand = wireSelectCommand;
    s.runCommand = wireRunCommand;
    s.drawPolyhedronUnclipped = wireDrawPolyhedronUnclipped;
    s.drawIndexedLines = wireDrawIndexedLines;
    s.drawPolyhedron = wireDrawPolyhedron;
    s.drawLine3D = wireDrawLine3D;
    s.drawPolyline3D = wireDrawPolyline3D;
    s.drawMarkerMesh = drawNothing;
    s.setColor = setColorSlot;
    s.drawGrid = wireDrawGrid;
    s.applySettings = applyNothing;
    s.fillRect = wireFillRect;
    s.putPixelRow = wirePutPixelRow;
    s.freeBackground = wireFreeBackground;
    s.loadBackground = wireLoadBackground;
    s.hasBackground = wireHasBackground;
    return &w->base;
}

// Reads pixels x0 up to but not including x1 of row y from the draw list's target as COLORREF
// values, and returns how many, or 0 when the run is empty or the target cannot be read.
uint32_t wireReadPixelRun(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y, uint32_t* out) {
    WireDriver* w = wire(d);
    PixelSurface* s = w->drawList ? w->drawList->target : nullptr;
    if (!s || x1 <= x0) return 0;
    // Reading does not set off the hook, so a scene layer still waiting for its copy is brought up
    // to date by hand.
    if (s == w->sceneLayer) syncLayers(w);
    if (s->dc) {
        gdiReadPixelRun(s->dc, x0, y, x1 - x0, out);
        return x1 - x0;
    }
    // Bit 0x400 is set in the three DIB kinds and in no other, and the low byte of those kinds is
    // their bits per pixel: 1048 gives 24, 1032 gives 8 and 1028 gives 4.
    if ((s->kind & 0x400) && y < s->height) {
        // The view's pixels of that row, from the back buffer's own bits.
        const int32_t row = s->height - 1 - y;
        for (int32_t x = x0; x < x1 && x < s->width; ++x) {
            const uint8_t* p = s->bits + row * s->stride;
            uint32_t v = 0;
            const int32_t bits = s->kind & 0xFF;
            if (bits == 24) {
                // The bytes of a 24-bit pixel lie as blue, green, red, so they are read in
                // reverse.
                v = RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
            } else if ((bits == 8 || bits == 4) && s->info && s->colorUse == DIB_RGB_COLORS) {
                // Palette surfaces through their colour table.
                const uint8_t index = bits == 8 ? p[x] : uint8_t(x & 1 ? p[x / 2] & 15 : p[x / 2] >> 4);
                // At 4 bits two pixels share a byte, the even one in the upper half: x = 5 is the
                // lower half of byte 2. The index then goes through the surface's own colour
                // table.
                const RGBQUAD& q = s->info->bmiColors[index];
                v = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
            out[x - x0] = v;
        }
        return x1 - x0;
    }
    return 0;
}

// Records the move and grows the dirty rectangle at once, although the operation runs only at a
// flush. The first word tells the operation: 1 move, 2 line, 3 colour, 4 fill. Negative
// coordinates keep their bits in the unsigned words.
void wireMoveTo(DriverInstance* d, int16_t x, int16_t y) {
    grow(d, x, y);
    const uint16_t op[3] = {1, uint16_t(x), uint16_t(y)};
    drawListAppend(wire(d)->drawList, op, 3);
}

void wireLineTo(DriverInstance* d, int16_t x, int16_t y) {
    grow(d, x, y);
    const uint16_t op[3] = {2, uint16_t(x), uint16_t(y)};
    drawListAppend(wire(d)->drawList, op, 3);
}

void wireLine(DriverInstance* d, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    wireMoveTo(d, x0, y0);
    wireLineTo(d, x1, y1);
}

// x1 and y1 lie past the end, so the dirty rectangle is grown by the last pixel inside them.
void wireFillArea(DriverInstance* d, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    grow(d, x0, y0);
    grow(d, x1 - 1, y1 - 1);
    const uint16_t op[5] = {4, uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1)};
    drawListAppend(wire(d)->drawList, op, 5);
}

void wireClear(DriverInstance* d) {
    wireFillArea(d, 0, 0, int16_t(d->width), int16_t(d->height));
}

// Marks a point with the outline of the 3 by 3 pixels around it: 10, 10 gives a square from 9, 9
// to 11, 11. On the view's border or outside, where that square would stick out, it falls back to
// a line of no length.
void wirePointMarker(DriverInstance* d, int16_t x, int16_t y) {
    if (x >= 1 && x < d->width - 1 && y >= 1 && y < d->height - 1) {
        wireMoveTo(d, int16_t(x - 1), int16_t(y - 1));
        wireLineTo(d, int16_t(x + 1), int16_t(y - 1));
        wireLineTo(d, int16_t(x + 1), int16_t(y + 1));
        wireLineTo(d, int16_t(x - 1), int16_t(y + 1));
        wireLineTo(d, int16_t(x - 1), int16_t(y - 1));
        return;
    }
    wireLine(d, x, y, x, y);
}

// Dropping the change while the flag is on is what lets an erasing pass run ordinary drawing
// routines and still draw only in pen 0.
void wireSetColor(DriverInstance* d, uint16_t pen) {
    DrawList* l = wire(d)->drawList;
    if (!l || (l->flags & kDrawListNoColour)) return;
    const uint16_t op[3] = {3, pen, 3};
    drawListAppend(l, op, 3);
}

int32_t wireFillRect(DriverInstance* d, int16_t x0, int16_t y0, uint16_t x1, uint16_t y1) {
    WireDriver* w = wire(d);
    if (!w->drawList || !d->view) return 0;
    Binding b = bind(d->view);
    drawListSetTarget(w->drawList, w->backBuffer);
    // With the window as mirror, one recorded fill is run on the back buffer and the window alike.
    // The mirror is removed before the unbinding, so the list is not left pointing at a surface
    // without a device context.
    drawListSetMirror(w->drawList, w->windowSurface->dc ? w->windowSurface : nullptr);
    wireSetColor(d, 0);
    wireFillArea(d, x0, y0, int16_t(x1), int16_t(y1));
    drawListSetMirror(w->drawList, nullptr);
    unbind(d->view, b);
    return 0;
}

int32_t wirePutPixelRow(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y,
                        const uint8_t* pixels) {
    WireDriver* w = wire(d);
    if (!w->drawList || !d->view || !w->backBuffer) return 0;
    // Only the part of the row on the surface is written.
    if (y >= d->height || x0 >= d->width || x1 <= x0) return 0;
    // A row from 600 to 700 in a view 640 wide is cut to 600 to 640; the pixels still start at x0,
    // so the source needs no shift.
    const uint16_t end = uint16_t(std::min<int32_t>(x1, d->width));
    // The row is written straight to the back buffer and does not set off the hook. A waiting
    // scene layer must take its copy first, or it would later take over this row as well.
    syncLayers(w);
    Binding b = bind(d->view);
    drawListSetTarget(w->drawList, w->backBuffer);
    drawListSetMirror(w->drawList, w->windowSurface->dc ? w->windowSurface : nullptr);
    // Drawing recorded earlier has to land before the row, or a later flush would cover it.
    drawListFlush(w->drawList);
    grow(d, x0, y);
    grow(d, end, y);
    w->backBuffer->putPixelRow(w->backBuffer, x0, end, y, pixels);
    // The direct write leaves no ink, so it is added by hand. collectInk then knows the layers
    // differ here, and fullRedraw sees that the back buffer was drawn on.
    surfaceAddInk(w->backBuffer, x0, y, end, y);
    if (w->windowSurface->dc)
        dibBlit(w->windowSurface, int16_t(x0), int16_t(y), int16_t(end - x0), 1, w->backBuffer,
                int16_t(x0), int16_t(y), kCopy);
    drawListSetMirror(w->drawList, nullptr);
    unbind(d->view, b);
    return 0;
}

int32_t wireLoadBackground(DriverInstance* d, uint16_t atom) {
    if (!atom) return -1;
    syncLayers(wire(d));
    ImageSession* session = nullptr;
    if (uint32_t st = imgSessionOpen(&session); st != 0) {
        (void)wireFreeBackground(d);
        return errReport(renderMapStatus(st));
    }
    imgSessionClose(session);
    (void)wireFreeBackground(d);
    return errReport(renderMapStatus(211));
}

int32_t wireFreeBackground(DriverInstance* d) {
    WireDriver* w = wire(d);
    // Whether there is an image decides if fullRedraw trades the layers or copies between them, so
    // they are made level before that changes.
    syncLayers(w);
    dibDestroy(w->background);
    w->background = nullptr;
    return 0;
}

int32_t wireHasBackground(DriverInstance* d) {
    return wire(d)->background ? 1 : 0;
}
