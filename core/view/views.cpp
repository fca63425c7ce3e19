// The view list: up to four views, the head always the active one, found
// by id, by window or by walking the list.
#include <cstring>

#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/pickrect.h"
#include "core/view/display.h"
#include "core/view/sceneview.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {
// Head of a singly linked chain through View::next. viewActivate moves a view to the front, so the
// order behind the head runs from most to least recently activated.
View* viewList = nullptr;
// Follows the head with a short delay: while viewCreate runs, the new record is already first in
// the list, but this still names the earlier view until viewActivate is called.
View* activeView = nullptr;
// Null means that the next viewCreate builds the main view, with id 1 and the application's main
// window. It is set there only after the driver has opened, so a failed attempt leaves the next
// call to try again.
View* mainView = nullptr;

// Sent to a view's window with wParam 1 when the view becomes active and 0 when it stops being so;
// viewNotifyActive passes a value of its caller's choice.
constexpr UINT kMsgViewActive = WM_USER + 53;

uint32_t doNothing(View*, void*) {
    return 0;
}

// Walks the links rather than the views, so taking out the head needs no case of its own. A view
// that is not in the list is left untouched.
void unlink(View* view) {
    for (View** p = &viewList; *p; p = &(*p)->next) {
        if (*p == view) {
            *p = view->next;
            view->next = nullptr;
            return;
        }
    }
}

// Compares addresses only and does not read through the argument.
bool inList(const View* view) {
    for (View* v = viewList; v; v = v->next)
        if (v == view) return true;
    return false;
}
}  // namespace

View* viewFirst() {
    return viewList;
}

View* viewActive() {
    return activeView;
}

View* viewMain() {
    return mainView;
}

void screenAreaFromRect(const IRect* r, ScreenArea* out) {
    // A rectangle inverted on either axis gives an all-zero area; equal edges are let through.
    if (r->x0 > r->x1 || r->y0 > r->y1) {
        *out = ScreenArea{};
        return;
    }
    out->x0 = r->x0;
    out->y0 = r->y0;
    out->x1 = static_cast<int16_t>(r->x1 + 1);
    out->y1 = static_cast<int16_t>(r->y1 + 1);
    out->width = static_cast<int16_t>(r->x1 - r->x0);
    out->height = static_cast<int16_t>(r->y1 - r->y0);
}

// Gives -2 when memory runs out, otherwise the negative code of eyeCreate, and in both cases *out
// stays null. Only the main view gets its id here; viewCreate sets the id of the others once their
// frame exists.
int32_t viewCreateRecord(View** out, const uint16_t* preset) {
    *out = nullptr;
    auto* v = static_cast<View*>(memCalloc(sizeof(View)));
    if (!v) return -2;
    for (ListHeader& l : v->pickLists) listInit(&l);
    v->next = viewList;
    // The record joins the list before its eye exists, so the failure path below has to unlink it
    // before freeing it.
    viewList = v;
    if (int32_t rc = eyeCreate(&v->eye); rc < 0) {
        unlink(v);
        memFree(v);
        return rc;
    }
    v->grid = GridSettings{0x22, 18, 22, 9.0f, 11.0f, 1.0f, 1.0f, 10.0f};
    // Bit 0x1 is the one viewsMarkAll clears to show and sets to hide: outside build mode the
    // flags start as 0x23, in build mode as 0x22.
    if (svGet(kStateWorldMode) != kWorldBuild) v->grid.flags |= 0x1;
    v->preset = preset ? static_cast<int16_t>(*preset) : 0;
    if (!mainView) v->id = 1;
    const float position[3] = {-10, -15, 8};
    const float target[3] = {0, 0, 0};
    eyeInit(v->eye, position, target, 1.0f);
    *out = v;
    return 0;
}

// Copes with a half-built view, as each of driver, eye and window may be null. The null result
// lets a caller clear its own pointer in the same statement.
View* viewDestroy(View* view) {
    if (!view) return nullptr;
    if (svGet(kStateWorldMode) != kWorldBuild) {
        View* first = viewFindById(1);
        if (first && first != view) viewSetNavTarget(first);
    } else {
        // The word holds four bits per view, view n at bit 4 * (n - 1). For id 3 the shift is 8,
        // so 0x0100 counts as this view's; the word then becomes 1, which lies in view 1's bits.
        const uint16_t bits = svGet(kStateEyeModes);
        if (bits && view->id >= 1 && view->id <= 4 && (bits >> (4 * (view->id - 1))) & 0xF)
            (void)svSet(kStateEyeModes, 1);
    }
    for (ListHeader& l : view->pickLists) pickListClear(&l);
    // The driver points back to its view, so it is closed while the eye and the record still
    // exist.
    if (view->driver) view->driver->slots.close(view->driver);
    view->driver = nullptr;
    if (view->eye) (void)nodeDeleteTree(view->eye);
    view->eye = nullptr;
    unlink(view);
    if (activeView == view) {
        // Cleared before the next view is activated, as viewActivate would otherwise send the
        // deactivation message to the window of the view being destroyed.
        activeView = nullptr;
        if (viewList) (void)viewActivate(viewList);
    }
    if (mainView == view) mainView = nullptr;
    // The window forgets its view first, so messages that arrive during DestroyWindow find null
    // through viewFromWindow and not a record about to be freed. View 1 ends the message loop
    // instead of destroying its window.
    if (view->window) {
        (void)SetWindowLongPtr(view->window, 0, 0);
        if (view->id == 1)
            PostQuitMessage(0);
        else
            (void)DestroyWindow(view->window);
    }
    memFree(view);
    return nullptr;
}

// At shut-down the message loop has ended and the shell takes its windows
// down itself: the views forget theirs first, so no quit is posted into a
// queue that no loop reads any more.
void viewDestroyAll() {
    // Ends because viewDestroy unlinks the head on each pass. With the window field null,
    // viewDestroy neither posts a quit nor destroys a window.
    while (viewList) {
        if (viewList->window) (void)SetWindowLongPtr(viewList->window, 0, 0);
        viewList->window = nullptr;
        (void)viewDestroy(viewList);
    }
}

// Id 0 marks a view that has no id yet, so asking for 0 finds nothing.
View* viewFindById(uint16_t id) {
    for (View* v = viewList; v; v = v->next)
        if (v->id == id && id != 0) return v;
    return nullptr;
}

uint16_t viewGetId(View* view) {
    return view ? view->id : 0;
}

View* viewFromWindow(HWND window) {
    if (!window) return nullptr;
    // Reads the pointer viewCreate stores in the window's extra bytes. It is stored only after the
    // driver has opened, so messages during creation get null here.
    return reinterpret_cast<View*>(GetWindowLongPtr(window, 0));
}

uint32_t viewForEach(uint32_t (*fn)(View*, void*), void* arg) {
    for (View* v = viewList; v;) {
        // Taken before the call, so the callback may destroy or reactivate the view it is given.
        // It must not destroy the view that follows. A non-zero result ends the walk and is handed
        // back.
        View* next = v->next;
        if (uint32_t r = fn(v, arg)) return r;
        v = next;
    }
    return 0;
}

void viewsResetRedrawTimes() {
    for (View* v = viewList; v; v = v->next)
        v->redrawTimes[0] = v->redrawTimes[1] = v->redrawTimes[2] = 0;
}

int32_t viewResetDisplayMode(View* view, void*) {
    view->displayMode = 0;
    return 0;
}

int32_t viewsFrameHook(int16_t) {
    for (int i = 0; i < 3; ++i) (void)viewForEach(doNothing, nullptr);
    return 0;
}

// Answers 1 when the view is active on return and 0 for null or a view outside the list.
// SendMessage waits for the window procedure, so a handler that calls viewActive during either
// message still gets the previous view.
int32_t viewActivate(View* view) {
    if (!view) return 0;
    if (view == activeView) return 1;
    if (!inList(view)) return 0;
    // Taken out before it is pushed to the front; linking it twice would close the list into a
    // ring and the walks would not end.
    unlink(view);
    view->next = viewList;
    viewList = view;
    if (activeView && activeView->window)
        (void)SendMessage(activeView->window, kMsgViewActive, 0, 0);
    if (view->window) (void)SendMessage(view->window, kMsgViewActive, 1, 0);
    activeView = view;
    if (view->driver) {
        view->driver->slots.selectCommand(view->driver, Activate, nullptr);
        (void)view->driver->slots.runCommand(view->driver);
        if (std::strcmp(view->driver->name, "ThreeDR") == 0) viewPaintFrameBars(view);
    }
    dockRepaintPopupIcons();
    return 1;
}

void viewNotifyActive(int32_t value) {
    if (activeView && activeView->window)
        (void)SendMessage(activeView->window, kMsgViewActive, static_cast<WPARAM>(value), 0);
}

void viewsMarkAll(int32_t show) {
    for (View* v = viewList; v; v = v->next) {
        if (show)
            v->grid.flags &= static_cast<uint16_t>(~0x1);
        else
            v->grid.flags |= 0x1;
    }
}

void viewSetNavTarget(View* view) {
    // Writes the whole word, so the bits of the other views are cleared: id 2 gives 1 << 4, which
    // is 0x10. The view must already have an id from 1 to 4, or the shift is out of range.
    if (!view || svGet(kStateNavTools) == kNavToolObject) return;
    (void)svSet(kStateEyeModes, static_cast<uint16_t>(1u << (4 * (view->id - 1))));
}

// What the scene's node kinds read of a view.
View* viewOfRequest(DrawContext* req) {
    return req && req->driver ? req->driver->view : nullptr;
}

void viewEyeMatrix(View* view, const Mx34* m, Mx34* out) {
    // Without a view or an eye the matrix passes through unchanged.
    if (!view || !view->eye) {
        *out = *m;
        return;
    }
    mxCompose3f(m, &view->eye->projection, out);
}

int32_t viewEyePosition(View* view, float* eye) {
    if (!view || !view->eye) return -1;
    // Copies twelve floats, not three, so the caller's buffer must have room for 12. On -1 the
    // buffer is left as it was.
    std::memcpy(eye, view->eye->head.axes, 12 * sizeof(float));
    return 0;
}

int32_t viewMainEye(float* eye) {
    return viewEyePosition(mainView, eye);
}

void viewMainViewRequest(DrawContext* req) {
    if (!mainView) {
        *req = DrawContext{};
        return;
    }
    drawCtxInit(req, mainView->eye, mainView->driver);
}

int32_t viewRequestIsMainView(const DrawContext* req) {
    return req && mainView && req->driver && req->driver->view == mainView;
}

void viewPickLists(View* view, ListHeader** lists) {
    // The caller's array needs three entries. The pointers lead into the view record itself and
    // are valid only as long as the view is.
    for (int i = 0; i < 3; ++i) lists[i] = view ? &view->pickLists[i] : nullptr;
}

void* viewWindowOf(View* view) {
    return view ? view->window : nullptr;
}

int32_t viewIdOf(View* view) {
    return view ? view->id : 0;
}

int32_t viewClassifyBox(View* view, const BBox6* box, const Mx34* m) {
    if (!view || !view->driver) return 0;
    // The line context is a temporary filled from this view's driver and eye; the classification
    // itself is done by the overload that takes it.
    LineContext lc{};
    viewSelectLineRoutines(&lc, view->driver, view->eye);
    return static_cast<int32_t>(viewClassifyBox(&lc, m, box));
}

int32_t viewClassifyBoxD3D(View* view, const BBox6* box, const Mx34* m) {
    return viewClassifyBox(view, box, m);
}

void viewSetMain(View* view) {
    mainView = view;
}

void viewsReleaseObject(void* obj) {
    for (View* v = viewList; v; v = v->next)
        if (v->driver) v->driver->slots.releaseObject(v->driver, obj);
}

int32_t drvDrawLight(DrawContext* req, const int16_t* indices, void* light) {
    if (!req || !req->driver) return 0;
    // This slot is called without a test, so a driver has to fill it in; drawBox and applySettings
    // are optional and tested before use.
    return req->driver->slots.drawLight(req, indices, light);
}

void drvSetColour(DrawContext* req, int32_t colour) {
    if (req && req->driver) req->driver->slots.setColor(req->driver, static_cast<uint16_t>(colour));
}

namespace {

// Kind 1 makes a "Wire" driver, 2 a "ThreeDR" driver, 16 a "D3D" driver;
// other kinds make no driver.
DriverInstance* driverCreate(uint16_t kind, View* v) {
    switch (kind) {
        case 1:
            return wireCreate("Wire", v);
        case 2:
            return threeDRCreate("ThreeDR", v);
        case 16:
            return d3dCreate("D3D", v);
        default:
            // A stored setting of 0 ends here; openDriver then finds no driver and viewCreate
            // fails.
            return nullptr;
    }
}

// Closes the view's driver and opens a new one of the kind; true when it
// opened (the view then has it), false with no driver left.
bool switchTo(View* v, uint16_t kind) {
    // The old driver goes before the new one is made, so a failure cannot return to it. Callers
    // that need a driver have to try another kind.
    if (v->driver) v->driver->slots.close(v->driver);
    v->driver = driverCreate(kind, v);
    if (!v->driver) return false;
    // The main view's driver draws on the main view's surface size.
    drvSetScreenSize(v->driver, v == mainView ? 1 : 0);
    if (v->driver->slots.open(v->driver) >= 0) return true;
    v->driver->slots.close(v->driver);
    v->driver = nullptr;
    return false;
}

uint16_t kindOf(const View* v) {
    if (!v->driver) return 0;
    if (std::strcmp(v->driver->name, "ThreeDR") == 0) return 2;
    if (std::strcmp(v->driver->name, "D3D") == 0) return 16;
    // A driver of either other name has been ruled out, so the rest counts as Wire.
    return 1;
}

uint16_t forcedKind() {
    // The setting's bits are not the driver kinds: 0x8 stands for kind 16. Bit 0x1 wins when both
    // are set, so 0x9 gives 1, and neither bit gives 2.
    const uint16_t chosen = svGet(kStateNewViewDriver);
    if (chosen & 0x1) return 1;
    if (chosen & 0x8) return 16;
    return 2;
}

// Opens the view's driver; a secondary view tells the user once and
// retries a "Wire" driver with a fresh one. 0, or -51 (driver closed).
int32_t openDriver(View* v, bool first) {
    // A reference, so that replacing or clearing it below changes the view's own field.
    DriverInstance*& d = v->driver;
    if (!d) return errWindows;
    if (d->slots.open(d) >= 0) return 0;
    if (!first) {
        (void)msgBoxInfo(kStrError, kStrRendererFailed);
        if (std::strcmp(d->name, "Wire") == 0) {
            d->slots.close(d);
            d = wireCreate("Wire", v);
            if (d && d->slots.open(d) >= 0) return 0;
        }
    }
    // The pointer is null here when the second wireCreate gave nothing.
    if (d) d->slots.close(d);
    d = nullptr;
    return errWindows;
}

// The window is detached before viewDestroy, which would otherwise post a quit for view 1. Frames
// of views with a higher id are destroyed here afterwards; the main window stays.
void failView(View* v) {
    if (v->window) (void)SetWindowLongPtr(v->window, 0, 0);
    HWND frame = v->id > 1 ? v->window : nullptr;
    v->window = nullptr;
    (void)viewDestroy(v);
    if (frame) (void)DestroyWindow(frame);
}
}  // namespace

// Makes the driver only: it is neither opened nor stored in the view. Bit 2 is tested first, so 18
// gives ThreeDR.
DriverInstance* viewDeviceCreate(uint16_t bits, View* view) {
    if (bits & 2) return threeDRCreate("ThreeDR", view);
    if (bits & 16) return d3dCreate("D3D", view);
    return nullptr;
}

// Answers 1 only when a new driver has opened. 0 covers both "already that kind" and "all attempts
// failed", and after the latter the view has no driver.
int32_t viewSetDriver(View* view, uint16_t bits) {
    if (!view) return 0;
    const uint16_t asked = (bits & 2) ? 2 : (bits & 16) ? 16 : 1;
    if (view->driver && kindOf(view) == asked) return 0;
    // The Direct3D kind falls back to ThreeDR, ThreeDR to Wire.
    const uint16_t fromD3d[3] = {16, 2, 1}, fromThreeDR[2] = {2, 1}, wire[1] = {1};
    const uint16_t* tries = asked == 16 ? fromD3d : asked == 2 ? fromThreeDR : wire;
    const int32_t count = asked == 16 ? 3 : asked == 2 ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        if (switchTo(view, tries[i])) {
            // The new driver has to be given the eye's projection, and a drawing speed measured
            // with the former driver no longer applies.
            eyeUpdateProjection(view->driver, view->eye);
            viewMeasureDrawSpeed(view);
            return 1;
        }
    }
    (void)msgBoxInfo(kStrError, kStrRendererFailed);
    return 0;
}

int32_t viewUseWireDriver(View* view) {
    if (!view) return 0;
    if (view->driver && std::strcmp(view->driver->name, "Wire") == 0) return 0;
    if (switchTo(view, 1)) {
        eyeUpdateProjection(view->driver, view->eye);
        return 1;
    }
    // The views' settings have consecutive state ids: view 1 reads kStateSolidRender1 itself, view
    // 3 the one two further on. A result of 1 can therefore also mean that this configured driver
    // opened, not Wire.
    const uint16_t configured = svGet(int16_t(kStateSolidRender1 - 1 + view->id));
    if (switchTo(view, configured)) return 1;
    (void)msgBoxInfo(kStrError, kStrRendererFailed);
    return 0;
}

void drvApplySettings(View* view) {
    if (view && view->driver && view->driver->slots.applySettings)
        (void)view->driver->slots.applySettings(view->driver);
}

void viewsBackgroundChanged() {
    // Only views whose driver answers non-zero to the new settings are redrawn.
    for (View* v = viewList; v; v = v->next)
        if (v->driver && v->driver->slots.applySettings &&
            v->driver->slots.applySettings(v->driver))
            viewRedrawScene(v);
}

void drvGroupHook(DrawContext* req, void* group) {
    if (req && req->driver && req->driver->slots.drawBox) req->driver->slots.drawBox(req, group);
}

// The size record's first word is the preset; the surface sizes are the
// layout's (viewsLayout).
int32_t viewCreate(View** out, const ViewSize* size) {
    *out = nullptr;
    const bool first = mainView == nullptr;
    if (first) viewsLayoutEnsure();
    // The main view starts at the origin. Others start at x 50 and y 100, or y 250 with settings
    // bit 0x4, and their right and bottom edges are that corner plus the side view's size.
    const ScreenSizes& area = first ? MainViewSize : SideViewSize;
    const int32_t x = first ? 0 : 50;
    const int32_t y = first ? 0 : ((svGet(kStateSettings) & 0x4) ? 250 : 100);
    const uint16_t preset = size ? size->zero : 0;
    View* v = nullptr;
    if (int32_t rc = viewCreateRecord(&v, &preset); rc < 0) return rc;
    uint16_t kind = 0;
    if (first) {
        v->window = appGetMainWindow();
        if (!v->window) v->window = appCreateWindows();
        v->id = 1;
        kind = svGet(kStateSolidRender1);
    } else {
        uint16_t id = 0;
        v->window =
            viewFrameCreate(x, y, x + area.width, y + area.height, area.width, area.height, &id);
        v->id = id;
        if (v->window && id >= 2 && id <= 4) {
            // The forced kind is written into the view's own setting, so a later fallback in
            // viewUseWireDriver reads the same kind.
            if (svGet(kStateForceDriver))
                (void)svSet(static_cast<int16_t>(kStateSolidRender1 - 1 + id), forcedKind());
            kind = svGet(static_cast<int16_t>(kStateSolidRender1 - 1 + id));
        }
    }
    if (!v->window || v->id < 1 || v->id > 4) {
        failView(v);
        return errWindows;
    }
    v->driver = driverCreate(kind, v);
    if (openDriver(v, first) < 0) {
        failView(v);
        return errWindows;
    }
    if (first) mainView = v;
    (void)SetWindowLongPtr(v->window, 0, reinterpret_cast<LONG_PTR>(v));
    (void)viewInitPresets(v);
    (void)viewActivate(v);
    // Markers are made per view, so an object that is already current needs one for the new view
    // too.
    if (void* cur = selGetCurrobj()) (void)markerCreate(cur, v);
    *out = v;
    return 0;
}
