// The D3D command handlers. Every command begins a batch when it is
// selected (Expose and Resize after their check of the window size), its
// handler draws into the view's back buffer, and running it ends with the
// batch executed and the back buffer copied to the window. Object redraws
// in a slow view draw the rest of the scene once into the scene layer and
// copy it back under the moved object on later frames. A command during
// which video memory ran out warns the user once per run and frees the
// textures of every D3D view; a second such command in a row answers -1.
#include "core/view/drivers/d3d/d3dcmd.h"

#include <algorithm>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/model/selection.h"
#include "core/renderfront/render.h"
#include "core/renderfront/renderarea.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3ddraw.h"
#include "core/view/drivers/d3d/d3dpaint.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/cmdarea.h"
#include "core/view/timing.h"

namespace {

using namespace hwcmd;

using Handler = int32_t (*)(View*, ViewRedrawRequest*);

D3DDriver* of(View* v) {
    return d3dOf(v->driver);
}

int32_t idOf(View* v) {
    return of(v)->viewIndex;
}

D3DViewContext* ctxOf(View* v) {
    return d3dContextOf(idOf(v));
}

void clear(View* view) {
    (void)d3dClearSubRect(idOf(view));
}

// The background image into the back buffer (all of it, or the area).
void restore(View* view, const ScreenArea* area) {
    // Both early exits are normal: without a background image, or before the context has a back
    // buffer, nothing is copied and the cleared colour stays.
    D3DViewContext* c = ctxOf(view);
    if (!c->bgSurface || !c->backBuffer) return;
    RECT dst = {0, 0, c->width, c->height};
    RECT src = {0, 0, c->bgWidth, c->bgHeight};
    if (area) {
        // One pixel is added before the area, except at coordinate 0, where it would turn
        // negative. With x0 = 10 and width = 20, left is 9 and right is min(31, c->width) - 1, so
        // 30 in a wide enough buffer.
        const int32_t left = area->x0 ? area->x0 - 1 : 0, top = area->y0 ? area->y0 - 1 : 0;
        dst = {left, top, std::min(left + area->width + 2, c->width) - 1,
               std::min(top + area->height + 2, c->height) - 1};
        // The source rectangle is the destination scaled to the image, in whole numbers. For an
        // image 320 wide in a buffer 640 wide, 9 to 30 becomes 4 to 15.
        src = {dst.left * c->bgWidth / c->width, dst.top * c->bgHeight / c->height,
               dst.right * c->bgWidth / c->width, dst.bottom * c->bgHeight / c->height};
    }
    (void)c->backBuffer->lpVtbl->Blt(c->backBuffer, &dst, c->bgSurface, &src, DDBLT_WAIT, nullptr);
}

// An empty rectangle, known by x1 below x0, goes out as four zeros, the same values
// d3dSelectCommand sets at the start of a command. The coordinates are copied because
// d3dSetSubRect takes addresses; the caller's rectangle stays unchanged.
void subRect(View* view, const IRect& r) {
    int16_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    if (r.x1 < r.x0) x0 = y0 = x1 = y1 = 0;
    d3dSetSubRect(view->driver, idOf(view), &x0, &y0, &x1, &y1);
}

constexpr uint32_t kMarkOutOfLayer = kNodeHidden | kNodeClassFlag40;

// The surface of the metaball group the current object belongs to, while
// metaballs are converted again on every change (state 557 = 4), or null.
Polyhedron* changingMetaballSurface() {
    if (svGet(kStateMetaballsRefresh) != 4) return nullptr;
    void* current = selGetCurrobj();
    void* group = current ? mbFindGroup(current) : nullptr;
    return group ? mbOutput(group) : nullptr;
}

// sceneTime is in GetTickCount milliseconds. With a layerThreshold of 50, a hardware device counts
// as slow from 51 ms and a software device only from 601 ms.
bool slow(const D3DDriver* t) {
    const uint32_t limit = d3dGlobals.hardware ? t->layerThreshold : 12 * t->layerThreshold;
    return t->sceneTime > limit;
}

// --- handlers ---

int32_t doNothing(View*, ViewRedrawRequest*) {
    // Having this handler does not suppress the frame: d3dRunCommand still executes the batch and
    // presents afterwards.
    return 0;
}

// No clear is made here because d3dSelectCommand already did it for RedrawActive, RedrawSelection
// and RedrawPickLists, so the background can be copied straight away.
int32_t redrawActive(View* view, ViewRedrawRequest* req) {
    restore(view, nullptr);
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) {
        restOfScene(view, req, nullptr, req->flags);
        drawTimed(view, req, &view->foregroundArea);
    } else {
        restOfScene(view, nullptr, nullptr, defaultFlags());
    }
    return 0;
}

// Codes 1 and 14: the object redraw with the scene layer.
int32_t objectRedraw(View* view, ViewRedrawRequest* req) {
    // Takes one of three ways to get the scene without the moved object: a full timed redraw, a
    // redraw saved as the layer, or a repair of only what the object covered. The object itself is
    // then drawn on top in all three cases.
    D3DDriver* t = of(view);
    DriverInstance* d = view->driver;
    const uint16_t flags = req ? req->flags : 0;
    bool allowed = !((flags & 2) && d->solidGrid);
    // Only the three colour bytes are compared. Copying them at once makes the next redraw match
    // again, so a changed background colour forces the full path a single time.
    if (auto* s = static_cast<SceneNode*>(*sceneLiveHolder());
        s && std::memcmp(s->bgColor, t->clearColour, 3) != 0) {
        std::memcpy(t->clearColour, s->bgColor, 3);
        allowed = false;
    }
    // A layer saved with the other grid style no longer fits the scene, so a switch marks it stale
    // even when this redraw takes the full path.
    if (d->solidGrid != t->lastSolidGrid) t->layerStale = 1;
    t->lastSolidGrid = d->solidGrid;
    if ((flags & 1) || !allowed) {
        // This measurement decides through slow() whether later redraws use the layer. It stops
        // before the object is drawn, because only the cost of the rest of the scene matters for
        // that choice.
        const DWORD start = GetTickCount();
        clear(view);
        restore(view, nullptr);
        restOfScene(view, req, nullptr, flags);
        t->sceneTime = GetTickCount() - start;
    } else if (t->layerStale && slow(t)) {
        clear(view);
        restore(view, nullptr);
        // A metaball surface remade on every change stays out of the layer.
        Polyhedron* blob = changingMetaballSurface();
        // The mark is needed only while restOfScene runs. It has to come off again straight after,
        // or the surface would stay hidden in later drawing.
        if (blob) blob->head.flags |= kMarkOutOfLayer;
        restOfScene(view, req, nullptr, uint16_t(flags | 0x80));
        if (blob) blob->head.flags &= ~kMarkOutOfLayer;
        (void)d3dBatchExecute(ctxOf(view), 0);
        (void)d3dSaveLayer(idOf(view));
        (void)d3dBatchBegin(ctxOf(view), 0);
        // Cleared only after the batch was executed and the layer saved. The execute must come
        // before the save, since collected triangles are not in the back buffer until then; the
        // new batch takes the object.
        t->layerStale = 0;
    } else {
        IRect r = kEmptyDrawRect;
        // The call stands before slow() on purpose: it must run in fast views too, because r is
        // the start of the rectangle repaired in the other branch.
        if (viewRecordsChangedArea(view, 0, &r) == 0 && slow(t)) {
            // foregroundArea still holds what the previous redraw covered. Its corners are
            // inclusive while a RECT ends one past the last pixel, so x 10 to 29 is copied back as
            // left 10, right 30.
            const ScreenArea& fg = view->foregroundArea;
            const RECT back = {fg.x0, fg.y0, fg.x1 + 1, fg.y1 + 1};
            (void)d3dRestoreLayer(idOf(view), &back);
        } else {
            drawBoxes(view, req, &r);
            // The old place of the object is joined to the new boxes, so that both the spot it
            // left and the spot it enters are repainted.
            const IRect fg = rectOf(view->foregroundArea);
            rectUnion(&fg, &r);
            // Must come before the clear, which works on the current sub-rectangle.
            subRect(view, r);
            clear(view);
            ScreenArea a;
            screenAreaFromRect(&r, &a);
            // An empty area is passed as null, which makes restore copy the whole image;
            // restOfScene gets null on the same condition, so both work on the same extent.
            restore(view, empty(a) ? nullptr : &a);
            restOfScene(view, req, empty(a) ? nullptr : &r, flags);
        }
    }
    IRect work = kEmptyDrawRect;
    const DWORD start = GetTickCount();
    if (req && req->draw) (void)req->draw(view, req->drawArg, &work, 1);
    timedByMode(view, start);
    // What was just drawn becomes the area the next redraw has to repair. Without a draw function
    // work is still empty, and no old area is carried on.
    screenAreaFromRect(&work, &view->foregroundArea);
    return 0;
}

int32_t activeOnScene(View* view, ViewRedrawRequest* req) {
    clear(view);
    eyeUpdateProjection(view->driver, view->eye);
    restore(view, nullptr);
    activeLayers(view, req);
    // The back buffer was redrawn without saving a layer, so the next object redraw may not copy
    // the old one back.
    of(view)->layerStale = 1;
    return 0;
}

int32_t redrawAll(View* view, ViewRedrawRequest* req) {
    clear(view);
    restore(view, nullptr);
    eyeUpdateProjection(view->driver, view->eye);
    const uint16_t flags = req ? req->flags : 0;
    // The background callback runs before the rest of the scene, so its output lies beneath. Bit 1
    // is forced on for both, whatever the request holds.
    if (req && req->background)
        (void)req->background(view, req->backgroundArg, nullptr, uint16_t(flags | 1));
    restOfScene(view, req, nullptr, uint16_t(flags | 1));
    view->foregroundArea = ScreenArea{};
    if (req && req->draw) drawTimed(view, req, &view->foregroundArea);
    view->stateFlags &= uint16_t(~0x1);
    of(view)->layerStale = 1;
    return 0;
}

int32_t selectionRedraw(View* view, ViewRedrawRequest* req) {
    restore(view, nullptr);
    selectionLayers(view, req);
    of(view)->layerStale = 1;
    return 0;
}

int32_t overlay(View* view, ViewRedrawRequest* req) {
    IRect r = kEmptyDrawRect;
    drawBoxes(view, req, &r);
    // The previous overlay's area is included so that its old picture is erased together with the
    // new one's place.
    const IRect o = rectOf(view->overlayArea);
    rectUnion(&o, &r);
    subRect(view, r);
    (void)d3dBatchExecute(ctxOf(view), 1);
    (void)d3dBatchBegin(ctxOf(view), 1);
    // The rectangle is set again after the batch change, so the clear that follows acts on r
    // whatever the execute and the begin did to it.
    subRect(view, r);
    clear(view);
    ScreenArea a;
    screenAreaFromRect(&r, &a);
    restore(view, empty(a) ? nullptr : &a);
    restOfScene(view, nullptr, nullptr, req ? req->flags : 0);
    IRect r2 = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &r2, 1);
    screenAreaFromRect(&r2, &view->overlayArea);
    return 0;
}

int32_t editedRedraw(View* view, ViewRedrawRequest* req) {
    editedLayers(view, req);
    return 0;
}

int32_t code12(View* view, ViewRedrawRequest* req) {
    clear(view);
    // The flags are fixed at 1 here, not taken from the request, and the background image is not
    // copied.
    restOfScene(view, req, nullptr, 1);
    drawOver(view, req);
    return 0;
}

int32_t pickLists(View* view, ViewRedrawRequest* req) {
    D3DDriver* t = of(view);
    const DWORD start = GetTickCount();
    restore(view, nullptr);
    const uint16_t flags = req ? req->flags : 0;
    IRect b = kEmptyDrawRect;
    if (req && req->background)
        (void)req->background(view, req->backgroundArg, &b, uint16_t(flags | 1));
    restOfScene(view, req, nullptr, uint16_t(flags | 0x80));
    view->foregroundArea = ScreenArea{};
    (void)d3dBatchExecute(ctxOf(view), 0);
    // Read after the batch was executed, so the time includes submitting the scene. That execute
    // also puts the scene into the back buffer before it can be saved as the layer; the foreground
    // is drawn later and stays out of it.
    t->sceneTime = GetTickCount() - start;
    void* current = selGetCurrobj();
    const bool subpartOfBlob = current && changingMetaballSurface() && selIsSubpart(current);
    if (slow(t)) {
        // When the current object is a subpart of a metaball surface that is being remade, the
        // layer is not saved and layerStale keeps its earlier value, because this scene was drawn
        // without taking that surface out.
        if (!subpartOfBlob) {
            (void)d3dSaveLayer(idOf(view));
            t->layerStale = 0;
        }
    } else {
        t->layerStale = 1;
    }
    (void)d3dBatchBegin(ctxOf(view), 0);
    if (req && req->draw) drawTimed(view, req, &view->foregroundArea);
    return 0;
}

// The request's fields are reused: drawArg is the polyhedron, and backgroundArg is either a
// pointer to the mask bytes or a face number stored in the pointer itself.
int32_t faces(View* view, ViewRedrawRequest* req, bool masked) {
    if (!forThisView(view, req)) return 0;
    auto* p = static_cast<Polyhedron*>(req->drawArg);
    if (!p) return 0;
    if (masked)
        (void)d3dDrawMaskedFaces(p, static_cast<const uint8_t*>(req->backgroundArg), view->driver);
    else
        (void)d3dDrawOneFace(p, int32_t(reinterpret_cast<intptr_t>(req->backgroundArg)), view->driver);
    return 0;
}

int32_t oneFace(View* view, ViewRedrawRequest* req) {
    return faces(view, req, false);
}

int32_t maskedFaces(View* view, ViewRedrawRequest* req) {
    return faces(view, req, true);
}

// Codes 15 and 19: the frame is shown by the run; state 642 records them.
int32_t paint(View*, ViewRedrawRequest*) {
    // Kept apart from doNothing although the body is the same, because d3dRunCommand compares the
    // handler's address with paint to update state 642.
    return 0;
}

int32_t paint3dUpdate(View* view, ViewRedrawRequest* req) {
    if (!forThisView(view, req)) return 0;
    return d3dPaint3dUpdate(static_cast<Polyhedron*>(req->drawArg), req->backgroundArg, view->driver);
}

int32_t lightChange(View* view, ViewRedrawRequest* req) {
    clear(view);
    restore(view, nullptr);
    const uint16_t flags = req ? req->flags : 0;
    if (req && req->draw) {
        restOfScene(view, req, nullptr, flags);
        IRect r = kEmptyDrawRect;
        (void)req->draw(view, req->drawArg, &r, flags);
    } else {
        // Without a draw function the request is not passed on at all, and its flags are replaced
        // by 0. d3dSelectCommand also picks this handler after a change of window size.
        restOfScene(view, nullptr, nullptr, 0);
    }
    return 0;
}

int32_t renderAreaHandler(View* view, ViewRedrawRequest* req) {
    view->displayMode = 0;
    const DWORD start = GetTickCount();
    if (!req || !req->drawArg) {
        if (forThisView(view, req)) (void)renderRegion(view, 0);
    } else {
        subRect(view, rectOf(view->foregroundArea));
        clear(view);
        // The test is needed because a null area would mean the whole image to restore, not
        // nothing.
        if (!empty(view->foregroundArea)) restore(view, &view->foregroundArea);
        if (void* cur = selGetCurrobj()) {
            IRect work = kEmptyDrawRect;
            if (req->draw) (void)req->draw(view, cur, &work, 1);
            // This writes into the caller's request and is not undone. Here the current object is
            // drawn first and the rest of the scene after it, the reverse of objectRedraw.
            req->objectA = req->objectB = nullptr;
            restOfScene(view, req, nullptr, req->flags);
        }
    }
    timedByMode(view, start);
    of(view)->layerStale = 1;
    return 0;
}

int32_t renderAreaScene(View* view, ViewRedrawRequest* req) {
    if (forThisView(view, req)) (void)renderRegion(view, 1);
    return 0;
}

int32_t pointEdit(View* view, ViewRedrawRequest* req) {
    drawOver(view, req);
    return 0;
}

int32_t displayModeChange(View* view, ViewRedrawRequest* req) {
    DriverInstance* d = view->driver;
    D3DDriver* t = of(view);
    // The resolution is remembered, so textures are flushed once per change and before anything is
    // drawn with them.
    if (d->textureResolution != t->resolutionInUse) {
        t->resolutionInUse = d->textureResolution;
        (void)d->slots.flushTextures(d);
    }
    clear(view);
    restore(view, nullptr);
    restOfScene(view, req, nullptr, req ? req->flags : 0);
    drawOver(view, req);
    return 0;
}

// The handlers of codes 0-27; null keeps the handler before.
constexpr Handler kHandlers[28] = {
    redrawActive,      objectRedraw,      activeOnScene,   redrawAll,    nullptr,
    nullptr,           nullptr,           nullptr,         selectionRedraw, overlay,
    doNothing,         editedRedraw,      code12,          pickLists,    objectRedraw,
    paint,             doNothing,         oneFace,         maskedFaces,  paint3dUpdate,
    lightChange,       renderAreaHandler, renderAreaScene, pointEdit,    lightChange,
    displayModeChange, nullptr,           lightChange,
};

}  // namespace

// Prepares a command that d3dRunCommand carries out later. Only the request's pointer is stored,
// so the request must stay valid until that run is over.
void d3dSelectCommand(DriverInstance* d, int32_t code, void* request) {
    D3DDriver* t = d3dOf(d);
    View* view = d->view;
    D3DViewContext* c = d3dContextOf(t->viewIndex);
    int16_t z[4] = {};
    d3dSetSubRect(d, t->viewIndex, &z[0], &z[1], &z[2], &z[3]);
    // Expose and Resize wait, because their context is opened again below and the batch has to
    // begin on the reopened one.
    if (code != Expose && code != Resize) (void)d3dBatchBegin(c, 1);
    switch (code) {
        case RedrawActive:
        case RedrawSelection:
        case RedrawPickLists:
            (void)d3dClearSubRect(t->viewIndex);
            break;
        case RedrawObject:
        case RedrawActiveOnScene:
            c->frameState = 3;
            break;
        case RedrawActiveQuality:
            c->frameState = 2;
            break;
        default:
            break;
    }
    if (code == Expose || code == Resize) {
        RECT client = {0, 0, 0, 0};
        if (view && view->window) GetClientRect(view->window, &client);
        // The viewport's corners are inclusive: x1 = 639 matches a client width of 640.
        const bool same = client.right == d->viewport.x1 + 1 && client.bottom == d->viewport.y1 + 1;
        int32_t w = 0, h = 0;
        if (d3dContextOpen(t->viewIndex, view ? view->window : nullptr, d, &w, &h, same) == 0) {
            d3dSetSubRect(d, t->viewIndex, &z[0], &z[1], &z[2], &z[3]);
            if (!same) (void)d->slots.flushTextures(d);
            (void)d3dBatchBegin(c, 1);
            t->handler = same ? doNothing : lightChange;
            for (View* v = viewFirst(); v; v = v->next) {
                DriverInstance* other = v->driver;
                // Comparing four characters includes the terminating zero, so only the exact name
                // "D3D" passes, not a longer name that starts with it.
                if (!other || other == d || std::strncmp(other->name, "D3D", 4) != 0) continue;
                const int32_t id = d3dOf(other)->viewIndex;
                (void)d3dContextOpen(id, v->window, other, &w, &h, 1);
                d3dSetSubRect(other, id, &z[0], &z[1], &z[2], &z[3]);
                (void)d3dSetShadeMode(id, other->smoothShading);
            }
        } else {
            // A failed open is reported through the same flag as a failed draw, so d3dRunCommand
            // warns and frees textures for it too. No batch was begun in this case.
            d3dFailureFlags |= kD3dFailedNow;
            t->handler = doNothing;
        }
    } else if (code >= 0 && code <= 27 && kHandlers[code]) {
        // A code outside 0-27 or with a null entry does not get here, so the handler of the
        // command before stays in place, with the new request.
        t->handler = kHandlers[code];
    }
    t->request = static_cast<ViewRedrawRequest*>(request);
}

int32_t d3dRunCommand(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    View* view = d->view;
    D3DViewContext* c = d3dContextOf(t->viewIndex);
    if (!view || !t->handler) return 0;
    int32_t rc = 0;
    // Without a device the handler and the execute are skipped, but the state and failure handling
    // below still run, which is how a failed open reaches the user.
    if (c->device) {
        renderFitViewDepth(view);
        rc = t->handler(view, t->request);
    }
    // Read after the handler, so changes it made are kept. Bit 2 waits for the next paint: from 3,
    // an ordinary command leaves 2, and a paint then turns 2 into 1. A paint without bit 2 changes
    // nothing.
    const uint16_t frame = svGet(kStateD3dPaintFrame);
    if (t->handler == paint) {
        if (frame & 2) (void)svSet(kStateD3dPaintFrame, uint16_t((frame | 1) & ~2));
    } else if (t->handler == paint3dUpdate) {
        (void)svSet(kStateD3dPaintFrame, uint16_t(frame | 1));
    } else {
        (void)svSet(kStateD3dPaintFrame, uint16_t(frame & ~1));
    }
    // Must come before the flags are tested, so that a failure in the last execute counts for this
    // command.
    if (c->device) (void)d3dBatchExecute(c, 1);
    if (!(d3dFailureFlags & kD3dFailedNow)) {
        // One command without a failure ends the row, so a later failure is treated as a first one
        // again.
        d3dFailureFlags &= ~kD3dFailedBefore;
        return rc;
    }
    if (!(d3dFailureFlags & kD3dWarned)) {
        (void)msgBoxInfo(kStrWarning, kStrD3dVideoMemoryFull);
        d3dFailureFlags |= kD3dWarned;
    }
    // The mark of the earlier failure stays set here, so a third failing command in a row also
    // answers -1, and the textures are not freed again.
    if (d3dFailureFlags & kD3dFailedBefore) {
        d3dFailureFlags &= ~kD3dFailedNow;
        return -1;
    }
    d3dReleaseAllViews();
    // Written after the release, turning "now" into "before" for the next command. This first
    // failure still returns the handler's own result.
    d3dFailureFlags = (d3dFailureFlags & ~kD3dFailedNow) | kD3dFailedBefore;
    return rc;
}
