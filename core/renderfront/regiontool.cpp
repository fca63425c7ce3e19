// The render-region tool (see regiontool.h). The band is drawn by
// inverting the screen, so drawing it twice puts the picture back. Its
// corners are kept in the main view window's coordinates, whose mouse
// positions come without the height of the frame's title strip: the height
// goes onto every y while drawing and off again before rendering.
#include "core/renderfront/regiontool.h"

#include <algorithm>

#include "core/base/err.h"
#include "core/base/geomtypes.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/render.h"
#include "core/renderfront/rendercmd.h"
#include "core/scene/nodes/scenelink.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kToolRenderRegion = 0x9b;
constexpr uint16_t kRegionCommand = 0x1000;
constexpr uint32_t kHelpDragRectangle = 2036;
constexpr int32_t kCursorArrow = 0;

const ModelingToolDesc kTool = {kToolRenderRegion, renderRegionToolMouse, renderRegionToolEvent,
                                0};

// Both corners carry the title height while a drag is on. The first corner stays where the press
// was and the moving one follows the mouse; dragging tells a press that starts a band from one
// that ends it.
struct Band {
    int32_t first[2];
    int32_t dragging;
    int32_t moving[2];
} gBand;

View* mainView() {
    return viewFindById(1);
}

int32_t titleHeight(View* v) {
    return v && v->window ? viewWinBarHeight(v->window) : 0;
}

void xorBand() {
    View* v = mainView();
    if (!v || !v->window) return;
    HDC dc = GetDC(v->window);
    if (!dc) return;
    const int old = SetROP2(dc, R2_NOT);
    // The hollow brush keeps the inside of the rectangle untouched, so just the outline is
    // inverted. Erasing needs exactly the corners used for drawing: change gBand between two calls
    // and a stray outline stays on the screen.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, gBand.first[0], gBand.first[1], gBand.moving[0], gBand.moving[1]);
    SelectObject(dc, brush);
    SetROP2(dc, old);
    ReleaseDC(v->window, dc);
}

// Ends the drag at (x, y) and renders the band.
void finish(int32_t x, int32_t y, int32_t toFile) {
    // Erases the band at its last drawn corner, so it has to come before the moving corner is
    // replaced.
    xorBand();
    const int32_t title = titleHeight(mainView());
    gBand.moving[0] = x;
    gBand.moving[1] = y + title;
    ReleaseCapture();
    // With a title of 20, a press at y = 50 was stored as 70 and comes back to 50 here; the same
    // goes for the far corner.
    gBand.first[1] -= title;
    gBand.moving[1] -= title;
    // Cleared before the render starts, because a render pumps messages and a mouse move arriving
    // then must not end the same drag again.
    gBand.dragging = 0;
    renderRegionRender(gBand.first, gBand.moving, toFile);
}

}  // namespace

void renderRegionToggle() {
    // Flips one bit and leaves the rest of the command word alone: 0x1003 becomes 0x0003, and the
    // next call brings 0x1003 back.
    const uint16_t v = uint16_t(svGet(kStateRenderCommand) ^ kRegionCommand);
    (void)svSet(kStateRenderCommand, v);
    if (v & kRegionCommand)
        (void)mtoolActivate(&kTool);
    else
        stateSet(36, kToolObject);
}

int32_t renderRegionToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    if (gBand.dragging) {
        finish(x, y, 0);
        return 1;
    }
    const int32_t title = titleHeight(mainView());
    gBand.dragging = 1;
    // Both corners start at the same point, so the band drawn below matches what the first move
    // will erase.
    gBand.first[0] = gBand.moving[0] = x;
    gBand.first[1] = gBand.moving[1] = y + title;
    // The capture keeps mouse moves coming when the pointer leaves the window; finish gives it up.
    if (View* v = mainView(); v && v->window) SetCapture(v->window);
    xorBand();
    return 1;
}

int32_t renderRegionToolEvent(ModelingTool*, int32_t message, int32_t x, int32_t y,
                              intptr_t flags) {
    if (message == kToolActivate) {
        statusSetHelp(kHelpDragRectangle);
        // A drag left over from an earlier activation is forgotten, so the next press starts a new
        // band.
        gBand.dragging = 0;
    } else if (message == kToolDeactivate) {
        (void)svSet(kStateRenderCommand, uint16_t(svGet(kStateRenderCommand) & ~kRegionCommand));
        cursorSetNamed(kCursorArrow);
        statusSetHelp(0);
    } else if (message == kToolHover && gBand.dragging && !(x == -1 && y == -1)) {
        if (flags & 2) {
            // Erase, move, draw: the corner may change only between the two calls.
            xorBand();
            gBand.moving[0] = x;
            gBand.moving[1] = y + titleHeight(mainView());
            xorBand();
            return 1;
        }
        // The first move that arrives without the left button ends the drag at that position.
        finish(x, y, (flags & 8) ? 1 : 0);
    }
    return 1;
}

void renderRegionRender(const int32_t a[2], const int32_t b[2], int32_t toFile) {
    View* view = mainView();
    if (!view || !view->driver) return;
    const int32_t w = view->driver->width, h = view->driver->height;
    auto clampTo = [](int32_t v, int32_t hi) { return int16_t(std::clamp(v, 0, hi)); };
    IRect r;
    r.x0 = clampTo(std::min(a[0], b[0]), w);
    r.x1 = clampTo(std::max(a[0], b[0]), w);
    r.y0 = clampTo(std::min(a[1], b[1]), h);
    r.y1 = clampTo(std::max(a[1], b[1]), h);
    // Clamping also brings a band that lies wholly outside the view here: in a view 800 wide, x
    // from 900 to 950 becomes 800 to 800 and nothing is rendered.
    if (r.x0 == r.x1 || r.y0 == r.y1) return;
    appSetBusy(1);
    ImageSession* session = nullptr;
    // A failed open is no reason to stop: with a null session renderScene opens one of its own and
    // reports the error if that fails too.
    if (imgSessionOpen(&session) != 0) session = nullptr;
    viewRefreshD3D(view);
    if (toFile) {
        int16_t crop[4] = {r.x0, r.y0, r.x1, r.y1};
        renderToFileCommand(view, crop);
    } else {
        (void)renderScene(view, &r, sceneGetCurrent(), nullptr, nullptr, 1, session);
    }
    if (session) imgSessionClose(session);
    appSetBusy(0);
}

int32_t gdiDeleteAndClear(HGDIOBJ* handle) {
    // Clearing the caller's handle makes a second call harmless, as it then finds null and deletes
    // nothing.
    if (handle && *handle) {
        DeleteObject(*handle);
        *handle = nullptr;
    }
    return 0;
}

int32_t palAlloc(int32_t count, LOGPALETTE** out) {
    *out = nullptr;
    // LOGPALETTE already holds one entry, so the size adds count - 1 more: 255 extra for a palette
    // of 256. Raising the count to 1 keeps that subtraction from going below zero.
    if (count < 1) count = 1;
    const size_t size =
        sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count - 1);
    auto* p = static_cast<LOGPALETTE*>(memCalloc(size));
    if (!p) return errNoMemory;
    p->palVersion = 0x300;
    p->palNumEntries = static_cast<WORD>(count);
    *out = p;
    return 0;
}

void palFree(LOGPALETTE* record) {
    memFree(record);
}
