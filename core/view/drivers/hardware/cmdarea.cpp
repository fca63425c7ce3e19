/*
 * Draws the layers of a redraw through the callbacks of a request and records in the view how long
 * it took and which area it covered. Callbacks report an inclusive rectangle, which is turned into
 * a ScreenArea whose right and bottom edges are exclusive. The layer routines share the view's
 * foregroundArea and redrawTimes, so those that add to earlier values save them first and join
 * them again at the end. Statuses returned by the callbacks are dropped.
 */
#include "core/view/drivers/hardware/cmdarea.h"

#include <algorithm>

#include "core/base/bbox.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"

namespace hwcmd {

namespace {

uint16_t elapsedSince(DWORD start) {
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. Longer times stop at 65535 instead of wrapping in 16 bits.
    return uint16_t(std::min<DWORD>(GetTickCount() - start, 65535));
}

}  // namespace

bool empty(const ScreenArea& a) {
    return a.width == 0 && a.height == 0;
}

IRect rectOf(const ScreenArea& a) {
    if (empty(a)) return kEmptyDrawRect;
    return IRect{a.x0, a.y0, int16_t(a.x1 - 1), int16_t(a.y1 - 1)};
}

void growArea(ScreenArea* area, const ScreenArea& kept) {
    if (empty(*area)) {
        *area = kept;
        return;
    }
    // Tested before the union so that the empty rectangle's placeholder corners never enter it.
    if (empty(kept)) return;
    IRect a = rectOf(*area);
    const IRect k = rectOf(kept);
    rectUnion(&k, &a);
    screenAreaFromRect(&a, area);
}

uint16_t defaultFlags() {
    switch (svGet(kStateDetailOptions)) {
        case 4: return 32;
        case 16: return 16;
        default: return 1;
    }
}

void timed(View* view, DWORD start) {
    const uint16_t ms = elapsedSince(start);
    // A draw too short for the tick count to move leaves every recorded time as it was; callers
    // that add times up must therefore clear slot 0 first.
    if (!ms) return;
    view->redrawTimes[0] = ms;
    if (view->displayMode == 0)
        view->redrawTimes[1] = view->redrawTimes[2] = 0;
    else if (view->displayMode == 1)
        view->redrawTimes[2] = 0;
    else if (view->displayMode == 2)
        view->redrawTimes[1] = view->redrawTimes[2];
}

void timedByMode(View* view, DWORD start) {
    const uint16_t ms = elapsedSince(start);
    if (ms && view->displayMode < 4) view->redrawTimes[view->displayMode] = ms;
}

void drawTimed(View* view, ViewRedrawRequest* req, ScreenArea* out) {
    IRect r = kEmptyDrawRect;
    const DWORD start = GetTickCount();
    (void)req->draw(view, req->drawArg, &r, 1);
    timed(view, start);
    screenAreaFromRect(&r, out);
}

void restOfScene(View* view, ViewRedrawRequest* req, IRect* area, uint16_t flags) {
    (void)sceneDrawExcept(view, req, area, flags);
}

bool forThisView(View* view, ViewRedrawRequest* req) {
    return req && req->thirdArg == view;
}

void selectionLayers(View* view, ViewRedrawRequest* req) {
    IRect b = kEmptyDrawRect;
    if (req && req->background) (void)req->background(view, req->backgroundArg, &b, 1);
    view->foregroundArea = ScreenArea{};
    const uint16_t kept = view->redrawTimes[0];
    // Cleared so that the earlier time is not counted twice when the draw measures 0 ms. With 40
    // kept, a 15 ms draw ends at 55 and an unmeasurable one at 40, not 80.
    view->redrawTimes[0] = 0;
    if (!req || !req->draw) {
        restOfScene(view, nullptr, nullptr, 1);
    } else {
        restOfScene(view, req, nullptr, req->flags);
        drawTimed(view, req, &view->foregroundArea);
    }
    view->redrawTimes[0] = uint16_t(view->redrawTimes[0] + kept);
    ScreenArea ba;
    screenAreaFromRect(&b, &ba);
    growArea(&view->foregroundArea, ba);
}

void drawBoxes(View* view, ViewRedrawRequest* req, IRect* r) {
    if (!req || !req->draw) return;
    const uint16_t mode = view->displayMode;
    view->displayMode = 2;
    (void)req->draw(view, req->drawArg, r, 1);
    view->displayMode = mode;
}

void activeLayers(View* view, ViewRedrawRequest* req) {
    const uint16_t flags = req ? req->flags : 0;
    // A null request has flags 0 and takes this branch, so the other one can use req unchecked.
    // objectB is cleared in the caller's own request and stays cleared after the return.
    if (!(flags & 2)) {
        if (req) req->objectB = nullptr;
        restOfScene(view, req, nullptr, flags);
    } else if (req->background) {
        (void)req->background(view, req->backgroundArg, nullptr, 1);
    }
    IRect r = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &r, 1);
    screenAreaFromRect(&r, &view->foregroundArea);
}

void editedLayers(View* view, ViewRedrawRequest* req) {
    const ScreenArea keptArea = view->foregroundArea;
    const uint16_t keptTime = view->redrawTimes[0];
    view->redrawTimes[0] = 0;
    // Emptied so that only this draw's area is in it when the saved one is joined below.
    view->foregroundArea = ScreenArea{};
    if (req && req->draw)
        drawTimed(view, req, &view->foregroundArea);
    else
        restOfScene(view, nullptr, nullptr, defaultFlags());
    view->redrawTimes[0] = uint16_t(view->redrawTimes[0] + keptTime);
    growArea(&view->foregroundArea, keptArea);
}

void drawOver(View* view, ViewRedrawRequest* req) {
    IRect r = kEmptyDrawRect;
    if (req && req->draw) (void)req->draw(view, req->drawArg, &r, 1);
}

}  // namespace hwcmd
