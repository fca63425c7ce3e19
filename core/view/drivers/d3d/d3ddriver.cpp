// The "D3D" driver record and its view contexts: creation, opening (the
// context's surfaces, device, viewport and execute buffers built for the
// view window), resizing and closing. States: created -> opened (context
// built, not stale) -> commands -> closed (context stale again). A context
// that cannot be built twice in a row fails the open with -51.
#include "core/view/drivers/d3d/d3ddriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/viewframe.h"
#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dcmd.h"
#include "core/view/drivers/d3d/d3ddraw.h"
#include "core/view/drivers/d3d/d3dfacecache.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dtexcache.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/record.h"

// Builds, resizes and tears down what a D3D view needs to draw. A driver record picks one of a
// fixed set of view contexts by its view index; the context holds the surfaces, device, viewport
// and execute buffers, while the record holds textures and work arrays. d3dOpen goes through
// d3dContextOpen to buildObjects, and d3dViewRefresh takes the same path for a driver already
// open. d3dClose frees the record's own things first and the context after them. The contexts
// share the DirectDraw object, the primary surface and the device choice in d3dGlobals.
int32_t d3dDriverCount = 0;

namespace {

constexpr int32_t kErrOpen = -51;
HWND gWindow3D = nullptr;  // the 3-D window found by the first set-up
// The viewport background material of each context; the viewport reads
// it at every clear.
IDirect3DMaterial* gBackground[kD3dContextCount] = {};

// Setting the pointer to null lets d3dReleaseContext run on a context that is empty or half built,
// and run again without releasing anything twice.
template <class T>
void releaseAndForget(T*& p) {
    if (p) p->lpVtbl->Release(p);
    p = nullptr;
}

// One render state through a one-state execute buffer.
HRESULT executeStates(D3DViewContext* c, const D3DSTATE* states, WORD count) {
    IDirect3DDevice* dev = c->device;
    if (!dev) return DDERR_GENERIC;
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = D3DDEB_BUFSIZE;
    // One 4-byte instruction header, 8 bytes for each state, the 4-byte exit instruction and 16
    // bytes to spare. The 18 states set by buildObjects give 4 + 144 + 4 + 16 = 168 bytes.
    desc.dwBufferSize = 4 + 8u * count + 4 + 16;
    IDirect3DExecuteBuffer* eb = nullptr;
    if (dev->lpVtbl->CreateExecuteBuffer(dev, &desc, &eb, nullptr) != D3D_OK) return DDERR_GENERIC;
    HRESULT hr = eb->lpVtbl->Lock(eb, &desc);
    if (hr == D3D_OK) {
        auto* p = static_cast<uint8_t*>(desc.lpData);
        const D3DINSTRUCTION ins = {D3DOP_STATERENDER, sizeof(D3DSTATE), count};
        std::memcpy(p, &ins, 4);
        std::memcpy(p + 4, states, 8u * count);
        const D3DINSTRUCTION exitOp = {D3DOP_EXIT, 0, 0};
        std::memcpy(p + 4 + 8u * count, &exitOp, 4);
        (void)eb->lpVtbl->Unlock(eb);
        D3DEXECUTEDATA ed{};
        ed.dwSize = sizeof ed;
        // The length covers both instructions and the states but not the spare bytes: 152 for 18
        // states.
        ed.dwInstructionLength = 8 + 8u * count;
        hr = eb->lpVtbl->SetExecuteData(eb, &ed);
    }
    if (hr == D3D_OK) {
        // Execute has to run between BeginScene and EndScene, and scenes do not nest. A scene that
        // is already open is therefore used as it is and left open for whoever began it.
        const bool wasIn = c->inScene;
        if (!wasIn) (void)dev->lpVtbl->BeginScene(dev);
        hr = dev->lpVtbl->Execute(dev, eb, c->viewport, D3DEXECUTE_UNCLIPPED);
        if (!wasIn) (void)dev->lpVtbl->EndScene(dev);
    }
    eb->lpVtbl->Release(eb);
    return hr;
}

// A zBits of 0 asks for a plain surface; any other value adds a depth-buffer bit depth to the
// description. No pixel format is given, so DirectDraw picks it. On failure *out is null, because
// it is cleared before the call.
HRESULT createSurface(DWORD caps, int32_t w, int32_t h, int32_t zBits, IDirectDrawSurface** out) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = caps;
    if (zBits) {
        d.dwFlags |= DDSD_ZBUFFERBITDEPTH;
        d.dwZBufferBitDepth = static_cast<DWORD>(zBits);
    }
    *out = nullptr;
    return d3dGlobals.ddraw->lpVtbl->CreateSurface(d3dGlobals.ddraw, &d, out, nullptr);
}

// EnumChildWindows callback: out carries the address of the HWND to fill. Returning FALSE ends the
// enumeration at the first window whose title matches; with no match the HWND keeps its old value.
BOOL CALLBACK findWindow3D(HWND child, LPARAM out) {
    char text[64] = "";
    GetWindowText(child, text, sizeof text);
    if (std::strcmp(text, "Voxlane3") == 0 || std::strcmp(text, "newscene") == 0) {
        *reinterpret_cast<HWND*>(out) = child;
        return FALSE;
    }
    return TRUE;
}

// The memory placement flags of the context (values 1, 2, 4).
uint32_t placement(D3DViewContext* c) {
    D3DGlobals& g = d3dGlobals;
    // Without a hardware device no flag is set, so buildObjects puts the layer surfaces in system
    // memory.
    if (!g.hardware) return 0;
    uint32_t flags = 1;
    int64_t budget = 0;
    // Contexts that have a viewport are added back to the budget. This counts the context being
    // rebuilt too, as its old surfaces are released before the new ones are made.
    for (D3DViewContext& other : d3dViewContexts)
        if (other.viewport) budget += d3dMemNeedTarget(other.width, other.height);
    // Worked example with no context open: a 1024x768 screen with 16-bit colour and 16-bit depth
    // reserves 3 * 349184 + 3145728 bytes, and 524288 more below. With 8388608 bytes free the
    // budget is 3671040. An 800x600 view needs 1920000 for colour and depth plus 960000 for one
    // more surface; the sum of 2880000 fits, so the result is 1 + 2 + 4 = 7.
    budget -= 3 * int64_t(d3dMemNeedTarget(g.screenWidth / 3, g.screenHeight / 3)) +
              d3dMemNeedScreen(g.screenWidth, g.screenHeight);
    budget -= 524288;
    budget += g.driverCaps.dwVidMemFree;
    const int64_t need = d3dMemNeedTarget(c->width, c->height);
    const int64_t surface = d3dMemNeedSurface(c->width, c->height);
    if (need < budget) {
        flags |= 2;
        if (need + surface < budget) flags |= 4;
    } else if (surface < budget) {
        flags |= 4;
    }
    return flags;
}

// Builds the context's objects for the window; false on any failed step.
bool buildObjects(D3DViewContext* c, HWND window) {
    // Every early return leaves the objects made so far in the context. They are released by the
    // d3dReleaseContext at the start of the next attempt, or by d3dContextOpen when the second
    // attempt fails as well.
    D3DGlobals& g = d3dGlobals;
    if (!g.ddraw && d3dStartup() != 0) return false;
    // DirectDraw rejects a caps structure whose dwSize is not filled in.
    g.driverCaps.dwSize = sizeof(DDCAPS);
    g.emulationCaps.dwSize = sizeof(DDCAPS);
    if (g.ddraw->lpVtbl->GetCaps(g.ddraw, &g.driverCaps, &g.emulationCaps) != DD_OK) {
        releaseAndForget(g.ddraw);
        if (d3dStartup() != 0) return false;
    }
    // Must come before the release below, since placement recognises an open context by its
    // viewport. The release leaves memFlags alone, so the answer is still there when the layers
    // are created.
    c->memFlags = placement(c);
    d3dReleaseContext(c);
    // The search runs only until a window has been found; after that the same handle serves every
    // context. When nothing matches, the view's own window is used and the next build searches
    // again.
    if (!gWindow3D) EnumChildWindows(window, findWindow3D, reinterpret_cast<LPARAM>(&gWindow3D));
    c->window3D = gWindow3D ? gWindow3D : window;
    if (g.ddraw->lpVtbl->CreateClipper(g.ddraw, 0, &c->clipper, nullptr) != DD_OK) return false;
    if (c->clipper->lpVtbl->SetHWnd(c->clipper, 0, c->window3D) != DD_OK) return false;
    // There is one primary surface for all contexts, so this replaces a clipper that another
    // context attached to it.
    if (g.primary->lpVtbl->SetClipper(g.primary, c->clipper) != DD_OK) return false;
    const DWORD memory = g.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (createSurface(DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | memory, c->width, c->height, 0,
                      &c->backBuffer) != DD_OK)
        return false;
    if (createSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 1600, 1, 0, &c->rowSurface) != DD_OK)
        return false;
    // A zDepth of 0 means the device's depth mask did not name exactly one known depth; 16 bits
    // are used then.
    const int32_t zBits = g.zDepth ? g.zDepth : 16;
    // The depth buffer has to be attached before the device is created from the back buffer, or
    // the device would be made without depth buffering.
    if (createSurface(DDSCAPS_ZBUFFER | memory, c->width, c->height, zBits, &c->zBuffer) != DD_OK ||
        c->backBuffer->lpVtbl->AddAttachedSurface(c->backBuffer, c->zBuffer) != DD_OK)
        return false;
    if (c->backBuffer->lpVtbl->QueryInterface(c->backBuffer, g.deviceGuid,
                                              reinterpret_cast<void**>(&c->device)) != DD_OK)
        return false;
    // The layer pair holds a copy of the back buffer and its depth for d3dSaveLayer and
    // d3dRestoreLayer. If video memory is refused, system memory is tried, so a full card does not
    // fail the build here; the back buffer and its depth buffer have no such second try.
    const DWORD layerMemory = (c->memFlags & 2) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (createSurface(DDSCAPS_OFFSCREENPLAIN | layerMemory, c->width, c->height, 0, &c->layer) != DD_OK &&
        createSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, c->width, c->height, 0,
                      &c->layer) != DD_OK)
        return false;
    if (createSurface(DDSCAPS_ZBUFFER | layerMemory, c->width, c->height, zBits, &c->layerZ) != DD_OK &&
        createSurface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, c->width, c->height, zBits,
                      &c->layerZ) != DD_OK)
        return false;
    // The viewport must belong to a device before SetViewport accepts its data.
    if (g.d3d->lpVtbl->CreateViewport(g.d3d, &c->viewport, nullptr) != D3D_OK ||
        c->device->lpVtbl->AddViewport(c->device, c->viewport) != D3D_OK)
        return false;
    D3DVIEWPORT vp{};
    vp.dwSize = sizeof vp;
    vp.dwWidth = static_cast<DWORD>(c->width);
    vp.dwHeight = static_cast<DWORD>(c->height);
    // With a scale of half the size and a maximum of 1, coordinates from -1 to 1 span the whole
    // surface: at a width of 640, x = 1 lies 320 pixels right of the centre.
    vp.dvScaleX = c->width / 2.0f;
    vp.dvScaleY = c->height / 2.0f;
    vp.dvMaxX = vp.dvMaxY = 1.0f;
    vp.dvMinZ = 0;
    vp.dvMaxZ = 1;
    if (c->viewport->lpVtbl->SetViewport(c->viewport, &vp) != D3D_OK) return false;
    // The filter is read while the context is being built, so a change of this option reaches the
    // device's default states at the next build.
    const DWORD filter = (svGet(kStateRenderOptions) & 0x400) ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    const D3DSTATE states[] = {
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},       {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},             {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_TEXTUREMAG, filter},          {D3DRENDERSTATE_TEXTUREMIN, filter},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},     {D3DRENDERSTATE_DITHERENABLE, DWORD(g.hardware)},
        {D3DRENDERSTATE_SPECULARENABLE, 0},           {D3DRENDERSTATE_ANTIALIAS, 0},
        {D3DRENDERSTATE_FOGENABLE, 0},                {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},                    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    };
    // Needs the device and the viewport made above, because the states travel through Execute,
    // which takes both.
    if (executeStates(c, states, WORD(sizeof states / sizeof states[0])) != D3D_OK) return false;
    d3dChooseTextureFormat(c->device);
    for (int32_t i = 0; i < kD3dBufferPairs; ++i) {
        D3DEXECUTEBUFFERDESC e{};
        e.dwSize = sizeof e;
        e.dwFlags = D3DDEB_BUFSIZE;
        e.dwBufferSize = kD3dTriangleBufferBytes;
        if (c->device->lpVtbl->CreateExecuteBuffer(c->device, &e, &c->triBuffers[i], nullptr) != D3D_OK)
            return false;
        c->triBufferSizes[i] = kD3dTriangleBufferBytes;
        e.dwBufferSize = kD3dLineBufferBytes;
        if (c->device->lpVtbl->CreateExecuteBuffer(c->device, &e, &c->lineBuffers[i], nullptr) != D3D_OK)
            return false;
        c->lineBufferSizes[i] = kD3dLineBufferBytes;
    }
    // Cleared only after the last step that can fail the build. While it stays 0, d3dContextOpen
    // keeps the context's background colour instead of fetching the scene's again.
    c->stale = 0;
    (void)d3dSetBackgroundColour(c->contextIndex + 1, c->bgRed, c->bgGreen, c->bgBlue, 1);
    return true;
}

// View indices count from 1. An index outside the range, such as 0, gets the first context, so the
// result is never null.
D3DViewContext* contextOf(int32_t viewIndex) {
    return &d3dViewContexts[(viewIndex >= 1 && viewIndex <= kD3dContextCount ? viewIndex : 1) - 1];
}

}  // namespace

DriverInstance* d3dCreate(const char* name, View* view) {
    // The record is created at the size of D3DDriver, whose first member is the DriverInstance.
    // The base pointer returned at the end therefore has the same address as the whole record.
    auto* t = reinterpret_cast<D3DDriver*>(drvCreateRecord(name, view, sizeof(D3DDriver)));
    if (!t) return nullptr;
    // A view without an id uses context 1, as does a driver without a view.
    t->viewIndex = view && view->id ? view->id : 1;
    t->layerStale = 1;
    t->base.textureResolution = 2;
    DriverSlots& s = t->base.slots;
    s.open = d3dOpen;
    s.resize = d3dResize;
    s.close = d3dClose;
    s.selectCommand = d3dSelectCommand;
    s.runCommand = d3dRunCommand;
    d3dFillDrawSlots(&s);
    return &t->base;
}

// The context comes first because the shade mode is set through its device. A missing context,
// grid array or texture buffer fails the open with -51. Scene textures that cannot be loaded do
// not: their slots are cleared, the cache is freed and the view opens without them.
int32_t d3dOpen(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    HWND window = d->view ? d->view->window : nullptr;
    int32_t w = 0, h = 0;
    if (d3dContextOpen(t->viewIndex, window, d, &w, &h, 0) != 0) {
        (void)msgBoxInfo(kStrError, kStrRendererFailed);
        return kErrOpen;
    }
    t->gridVertices = drvGridWorkArray(d);
    if (!t->gridVertices) return kErrOpen;
    // A view without an id reads the states of view 1.
    drvReadSettings(d, d->view && d->view->id ? d->view->id : 1);
    (void)d3dSetShadeMode(t->viewIndex, d->smoothShading);
    // Kept beside textureResolution so that the record still knows which resolution textureBuffer
    // was sized for if the setting changes later.
    t->resolutionInUse = d->textureResolution;
    t->textureBuffer = static_cast<uint8_t*>(memAlloc(drvTextureBufferBytes(t->resolutionInUse)));
    if (!t->textureBuffer) return kErrOpen;
    if (d3dLoadSceneTextures(d) < 0) {
        d3dClearSceneTextureSlots(d);
        d3dFreeTextureCache(d);
    }
    t->rectTextureSet = 0;
    t->pixelCache = nullptr;
    t->pixelCacheName = nullptr;
    drvSceneBackground(t->clearColour);
    t->layerStale = 1;
    // Four zeros are the request for the whole view.
    int16_t zero[4] = {};
    d3dSetSubRect(d, t->viewIndex, &zero[0], &zero[1], &zero[2], &zero[3]);
    ++d3dDriverCount;
    return 0;
}

// The background image is freed and loaded again after the new size is set, from the file named in
// the state variable. The context's surfaces are not rebuilt here; d3dViewRefresh does that.
int32_t d3dResize(DriverInstance* d, int32_t fullSize) {
    drvSetScreenSize(d, fullSize);
    if (d3dOf(d)->backgroundImage) {
        (void)d->slots.freeBackground(d);
        (void)d->slots.loadBackground(d, svGet(kStateBackgroundFilename));
    }
    int16_t zero[4] = {};
    d3dSetSubRect(d, d3dOf(d)->viewIndex, &zero[0], &zero[1], &zero[2], &zero[3]);
    d3dOf(d)->layerStale = 1;
    return 0;
}

void d3dClose(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    D3DViewContext* c = contextOf(t->viewIndex);
    // Tested before d3dContextClose, which releases the device and would make this condition
    // false.
    if (c->device) --d3dDriverCount;
    (void)d->slots.releaseCache(d);
    memFree(t->gridVertices);
    memFree(t->textureBuffer);
    if (t->backgroundImage) {
        drvClearShowBack(d);
        (void)d3dFreeBackground(d);
    }
    // Textures and the rectangle's surface go while the context still has its device; the record
    // itself is freed last because the calls before it read its fields.
    d3dFreeTextureCache(d);
    d3dReleaseInterface(t->rectSurface);
    memFree(t->pixelCache);
    memFree(t->pixelCacheName);
    d3dContextClose(t->viewIndex);
    memFree(t);
}

// Returns 0 on success and 1 on failure. Position, size and, for a stale context, the background
// colour are recorded first; with measureOnly set the call ends there and existing objects stay
// untouched.
int32_t d3dContextOpen(int32_t viewIndex, HWND window, DriverInstance* driver, int32_t* outWidth,
                       int32_t* outHeight, int32_t measureOnly) {
    D3DViewContext* c = contextOf(viewIndex);
    c->contextIndex = viewIndex - 1;
    POINT origin = {0, 0};
    int32_t title = 0;
    if (window) {
        ClientToScreen(window, &origin);
        title = viewWinTitleHeight(window);
    }
    c->originX = origin.x;
    // The origin is moved down by the title height: a client area starting at y = 100 with a title
    // of 20 gives 120.
    c->originY = origin.y + title;
    // Without a driver the size is 0 by 0, so such a call can only succeed as a measuring one.
    c->width = driver ? driver->width : 0;
    c->height = driver ? driver->height : 0;
    if (outWidth) *outWidth = c->width;
    if (outHeight) *outHeight = c->height;
    if (c->stale) {
        uint8_t bg[3];
        drvSceneBackground(bg);
        (void)d3dSetBackgroundColour(viewIndex, bg[0], bg[1], bg[2], 0);
    }
    if (measureOnly) return 0;
    if (driver) d3dOf(driver)->sceneTime = 0;
    if (c->width <= 0 || c->height <= 0) return 1;
    if (!buildObjects(c, window)) {
        // A failed build may mean that video memory has run out. The cached textures of the D3D
        // views are freed to make room, and the build is tried once more from the beginning.
        d3dReleaseAllViews();
        if (!buildObjects(c, window)) {
            d3dReleaseContext(c);
            return 1;
        }
    }
    if (driver) {
        // Times one full copy of colour and depth into the layer and keeps a quarter of the
        // milliseconds: 40 ms gives 10. If the copy fails the value is 200.
        const DWORD start = GetTickCount();
        const bool ok = d3dSaveLayer(viewIndex);
        d3dOf(driver)->layerThreshold = ok ? (GetTickCount() - start) / 4 : 200;
    }
    return 0;
}

void d3dContextClose(int32_t viewIndex) {
    D3DViewContext* c = contextOf(viewIndex);
    // Makes the next d3dContextOpen take the background colour from the scene again.
    c->stale = 1;
    d3dReleaseContext(c);
    // The face caches and the queued surfaces are shared by the contexts, so they are freed only
    // when no context has a device left.
    for (const D3DViewContext& other : d3dViewContexts)
        if (other.device) return;
    d3dFreeSceneFaceCaches();
    // No frame can name them any more.
    for (IDirectDrawSurface* s : d3dBatch.releaseQueue) s->lpVtbl->Release(s);
    d3dBatch.releaseQueue.clear();
}

// Empties the context but keeps its size, origin, background colour, memFlags and stale mark,
// which buildObjects and later opens still read.
void d3dReleaseContext(D3DViewContext* c) {
    for (int32_t i = 0; i < kD3dBufferPairs; ++i) {
        releaseAndForget(c->triBuffers[i]);
        releaseAndForget(c->lineBuffers[i]);
        c->triBufferSizes[i] = c->lineBufferSizes[i] = 0;
        c->slotCaches[i] = BufferSlotCache{};
    }
    // The viewport goes before its background material, which it reads at every clear, and the
    // device before the surfaces it draws into.
    releaseAndForget(c->viewport);
    releaseAndForget(gBackground[c - d3dViewContexts]);
    releaseAndForget(c->device);
    releaseAndForget(c->layerZ);
    releaseAndForget(c->layer);
    releaseAndForget(c->zBuffer);
    releaseAndForget(c->backBuffer);
    releaseAndForget(c->rowSurface);
    // The primary outlives the context, so its clipper is detached before the context lets go of
    // it.
    if (c->clipper && d3dGlobals.primary) (void)d3dGlobals.primary->lpVtbl->SetClipper(d3dGlobals.primary, nullptr);
    releaseAndForget(c->clipper);
    c->pairIndex = -1;
    c->inScene = 0;
    c->frameState = 0;
    d3dFailureFlags = 0;
    // The batch must not go on pointing at a context whose buffers have just been released.
    if (d3dBatch.context == c) d3dBatch.context = nullptr;
}

// The corners are passed by pointer because out-of-range values are corrected in the caller's
// variables too. In a 640x480 context, (-10, -10, 700, 300) becomes (0, 0, 640, 300). Four zeros
// select the whole view and are left as they are. The result is also passed to the driver, if
// there is one.
void d3dSetSubRect(DriverInstance* driver, int32_t viewIndex, int16_t* x0, int16_t* y0, int16_t* x1,
                   int16_t* y1) {
    D3DViewContext* c = contextOf(viewIndex);
    if (!*x0 && !*y0 && !*x1 && !*y1) {
        c->subRectSet = 0;
        c->subRect[0] = c->subRect[1] = 0;
        c->subRect[2] = c->width - 1;
        c->subRect[3] = c->height - 1;
    } else {
        c->subRectSet = 1;
        if (*x0 < 0) *x0 = 0;
        if (*y0 < 0) *y0 = 0;
        if (*x1 > c->width) *x1 = static_cast<int16_t>(c->width);
        if (*y1 > c->height) *y1 = static_cast<int16_t>(c->height);
        c->subRect[0] = *x0;
        c->subRect[1] = *y0;
        c->subRect[2] = *x1;
        c->subRect[3] = *y1;
    }
    if (driver)
        drvSetViewportRect(driver, int16_t(c->subRect[0]), int16_t(c->subRect[1]),
                           int16_t(c->subRect[2]), int16_t(c->subRect[3]));
}

void d3dGetSubRect(int32_t viewIndex, float out[4]) {
    const D3DViewContext* c = contextOf(viewIndex);
    // An unset rectangle is taken from the context's size, not from subRect, which then holds the
    // last pixel: at 640x480 the result ends at 640 and 480 while subRect holds 639 and 479.
    if (!c->subRectSet) {
        out[0] = out[1] = 0;
        out[2] = float(c->width);
        out[3] = float(c->height);
        return;
    }
    for (int i = 0; i < 4; ++i) out[i] = float(c->subRect[i]);
}

int32_t d3dClearSubRect(int32_t viewIndex) {
    D3DViewContext* c = contextOf(viewIndex);
    if (!c->viewport) return 1;
    D3DRECT r = c->subRectSet ? D3DRECT{c->subRect[0], c->subRect[1], c->subRect[2], c->subRect[3]}
                              : D3DRECT{0, 0, c->width, c->height};
    // Colour and depth are cleared together; the colour comes from the material that
    // d3dSetBackgroundColour gave the viewport.
    return c->viewport->lpVtbl->Clear(c->viewport, 1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) == D3D_OK ? 0 : 1;
}

int32_t d3dSetFillMode(int32_t viewIndex, int32_t wire) {
    const D3DSTATE s = {D3DRENDERSTATE_FILLMODE, wire ? D3DFILL_WIREFRAME : D3DFILL_SOLID};
    return executeStates(contextOf(viewIndex), &s, 1) == D3D_OK ? 0 : 1;
}

// Returns 1 when the context has no device. buildObjects resets the mode to Gouraud, so d3dOpen
// and d3dViewRefresh call this after each build.
int32_t d3dSetShadeMode(int32_t viewIndex, int32_t smooth) {
    const D3DSTATE s = {D3DRENDERSTATE_SHADEMODE, smooth ? D3DSHADE_GOURAUD : D3DSHADE_FLAT};
    return executeStates(contextOf(viewIndex), &s, 1) == D3D_OK ? 0 : 1;
}

int32_t d3dSetBackgroundColour(int32_t viewIndex, int32_t red, int32_t green, int32_t blue,
                               int32_t apply) {
    D3DViewContext* c = contextOf(viewIndex);
    c->bgRed = uint16_t(red);
    c->bgGreen = uint16_t(green);
    c->bgBlue = uint16_t(blue);
    // Without apply the colour is only remembered, which also works before any object exists;
    // buildObjects applies it once the viewport is there.
    if (!apply) return 0;
    if (!d3dGlobals.d3d || !c->viewport || !c->device) return 1;
    IDirect3DMaterial* m = nullptr;
    if (d3dGlobals.d3d->lpVtbl->CreateMaterial(d3dGlobals.d3d, &m, nullptr) != D3D_OK) return 1;
    D3DMATERIAL data{};
    data.dwSize = sizeof data;
    // Components run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2.
    data.diffuse = {red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f};
    D3DMATERIALHANDLE h = 0;
    const bool ok = m->lpVtbl->SetMaterial(m, &data) == D3D_OK &&
                    m->lpVtbl->GetHandle(m, c->device, &h) == D3D_OK &&
                    c->viewport->lpVtbl->SetBackground(c->viewport, h) == D3D_OK;
    // The old material is released only after the viewport has been given the new one, and the new
    // one is kept alive here because the viewport holds just a handle.
    IDirect3DMaterial*& kept = gBackground[c - d3dViewContexts];
    releaseAndForget(kept);
    kept = m;
    return ok ? 0 : 1;
}

namespace {
// Tries BltFast first and falls back to Blt. A null rectangle copies the whole surface; otherwise
// the same rectangle is used on both sides, so pixels keep their place. A missing surface gives
// false.
bool copy(IDirectDrawSurface* to, IDirectDrawSurface* from, RECT* r) {
    if (!to || !from) return false;
    if (to->lpVtbl->BltFast(to, r ? DWORD(r->left) : 0, r ? DWORD(r->top) : 0, from, r,
                            DDBLTFAST_WAIT) == DD_OK)
        return true;
    return to->lpVtbl->Blt(to, r, from, r, DDBLT_WAIT, nullptr) == DD_OK;
}
}  // namespace

bool d3dSaveLayer(int32_t viewIndex) {
    D3DViewContext* c = contextOf(viewIndex);
    // Both copies are attempted even if the first fails, but only the two together count as a
    // saved layer, since colour and depth must match.
    const bool a = copy(c->layer, c->backBuffer, nullptr);
    const bool b = copy(c->layerZ, c->zBuffer, nullptr);
    return a && b;
}

bool d3dRestoreLayer(int32_t viewIndex, const RECT* rect) {
    D3DViewContext* c = contextOf(viewIndex);
    // The rectangle is clipped to the context first, as BltFast does not accept one that reaches
    // outside a surface: (-20, 10, 100, 60) becomes (0, 10, 100, 60). If nothing is left, there is
    // nothing to restore and the result is true.
    RECT r = rect ? *rect : RECT{0, 0, c->width, c->height};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, c->width);
    r.bottom = std::min<LONG>(r.bottom, c->height);
    if (r.right <= r.left || r.bottom <= r.top) return true;
    const bool a = copy(c->backBuffer, c->layer, &r);
    const bool b = copy(c->zBuffer, c->layerZ, &r);
    return a && b;
}

D3DViewContext* d3dContextOf(int32_t viewIndex) {
    return contextOf(viewIndex);
}

void d3dReleaseAllViews() {
    for (View* v = viewFirst(); v; v = v->next) {
        DriverInstance* d = v->driver;
        // Comparing 4 characters includes the terminating zero, so only the exact name "D3D"
        // matches and a longer name starting with it does not.
        if (!d || std::strncmp(d->name, "D3D", 4) != 0) continue;
        d3dFreeTextureCache(d);
    }
}

// Returns 1 on success and 0 on failure, the reverse of d3dContextOpen. The rebuild makes a new
// device, so the shade mode is set again and the cached textures, whose handles belong to the old
// device, are dropped.
int32_t d3dViewRefresh(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    int32_t w = 0, h = 0;
    if (d3dContextOpen(t->viewIndex, d->view ? d->view->window : nullptr, d, &w, &h, 0) != 0) return 0;
    (void)d3dSetShadeMode(t->viewIndex, d->smoothShading);
    int16_t zero[4] = {};
    d3dSetSubRect(d, t->viewIndex, &zero[0], &zero[1], &zero[2], &zero[3]);
    d3dFreeTextureCache(d);
    return 1;
}
