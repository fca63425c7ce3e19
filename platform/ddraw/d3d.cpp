// The Direct3D object, viewports and materials. The device search offers
// the hardware device when the settings have one, and the software device
// always; a search that asks for no hardware gets the software one.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "platform/ddraw/ddraw_internal.h"

namespace ddraw {
namespace {

// Implements the Direct3D, viewport and material interfaces as tables of plain functions over
// reference-counted objects. A create function builds an object with one reference, points its
// interface at the table and counts it; the release that drops the last reference deletes it and
// counts it out. Materials are also entered in a process-wide map, so that a viewport stores a
// handle and looks the material up only when it clears. A viewport needs a device before it
// accepts a rectangle or clears, because clearing paints into that device's target and the
// z-buffer attached to it.
std::map<D3DMATERIALHANDLE, Material*> gMaterials;
// Numbering starts at 1, so handle 0 finds no material and a new viewport, whose background is 0,
// clears to black.
D3DMATERIALHANDLE gNextMaterial = 1;

void describe(D3DDEVICEDESC* d, DWORD renderDepths, DWORD zDepths) {
    std::memset(d, 0, sizeof *d);
    d->dwSize = sizeof(D3DDEVICEDESC);
    d->dwFlags = D3DDD_COLORMODEL | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH;
    d->dcmColorModel = D3DCOLOR_RGB;
    d->dwDeviceRenderBitDepth = renderDepths;
    d->dwDeviceZBufferBitDepth = zDepths;
    d->dwMaxBufferSize = 0;
    d->dwMaxVertexCount = 65535;
    d->dwMaxTextureWidth = d->dwMaxTextureHeight = 2048;
}

// --- IDirect3D ---

HRESULT dQueryInterface(IDirect3D*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG dAddRef(IDirect3D* p) {
    return ++from<Direct3D>(p)->refs;
}
// The last release gives back the reference direct3dCreate took on the DirectDraw object. That has
// to come before the delete, because owner is read from the object itself.
ULONG dRelease(IDirect3D* p) {
    Direct3D* d = from<Direct3D>(p);
    ULONG left = --d->refs;
    if (!left) {
        d->owner->iface.lpVtbl->Release(&d->owner->iface);
        delete d;
        countObject(-1);
    }
    return left;
}

HRESULT dFindDevice(IDirect3D*, D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) {
    if (!search || !result || search->dwSize != sizeof(D3DFINDDEVICESEARCH) ||
        result->dwSize != sizeof(D3DFINDDEVICERESULT))
        return DDERR_INVALIDPARAMS;
    const DDrawSettings* st = ddrawSettings();
    // The caller's size field was checked above and is wiped here, so it is written again. The
    // failures below therefore leave a zeroed result with only its size set.
    std::memset(result, 0, sizeof *result);
    result->dwSize = sizeof(D3DFINDDEVICERESULT);
    if (st->failFindDevice) return DDERR_GENERIC;
    if ((search->dwFlags & D3DFDS_COLORMODEL) && search->dcmColorModel != D3DCOLOR_RGB &&
        search->dcmColorModel != D3DCOLOR_MONO)
        return DDERR_INVALIDPARAMS;
    // The hardware flag makes bHardware count; without it both tests are false and the settings
    // decide. With the flag set and bHardware 0, the software device is chosen even if hardware is
    // on; with bHardware 1 and hardware off in the settings, the search fails.
    const bool noHardware = (search->dwFlags & D3DFDS_HARDWARE) && !search->bHardware;
    const bool wantHardware = (search->dwFlags & D3DFDS_HARDWARE) && search->bHardware;
    const bool hardware = st->hardware && !noHardware;
    if (wantHardware && !hardware) return DDERR_GENERIC;
    const DWORD anyDepth = DDBD_16 | DDBD_24 | DDBD_32;
    if (hardware) {
        result->guid = IID_IDirect3DHALDevice;
        describe(&result->ddHwDesc, st->hardwareRenderDepths, st->hardwareZDepths);
        describe(&result->ddSwDesc, 0, 0);
        // Zero flags mark the software description as absent, although its size and limits stay
        // filled in. In the other branch the hardware description gets the same mark from the
        // memset.
        result->ddSwDesc.dwFlags = 0;
        result->ddSwDesc.dcmColorModel = 0;
    } else {
        result->guid = IID_IDirect3DRGBDevice;
        describe(&result->ddSwDesc, anyDepth, st->softwareZDepths);
        result->ddHwDesc.dwSize = sizeof(D3DDEVICEDESC);
    }
    return D3D_OK;
}

// Declared early because the Direct3D methods call these, while their bodies need method tables
// defined further down.
HRESULT vpCreate(IDirect3DViewport** out);
HRESULT matCreate(IDirect3DMaterial** out);

HRESULT dCreateViewport(IDirect3D*, IDirect3DViewport** out, void* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    return vpCreate(out);
}

HRESULT dCreateMaterial(IDirect3D*, IDirect3DMaterial** out, void* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    return matCreate(out);
}

// The entries are matched by position, so their order must follow the fields of IDirect3DVtbl. The
// viewport and material tables below work the same way.
constexpr IDirect3DVtbl kDirect3DMethods = {dQueryInterface, dAddRef,         dRelease,
                                            dFindDevice,     dCreateViewport, dCreateMaterial};

// --- IDirect3DViewport ---

HRESULT vQueryInterface(IDirect3DViewport*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG vAddRef(IDirect3DViewport* p) {
    return ++from<Viewport>(p)->refs;
}
ULONG vRelease(IDirect3DViewport* p) {
    Viewport* v = from<Viewport>(p);
    ULONG left = --v->refs;
    if (!left) {
        delete v;
        countObject(-1);
    }
    return left;
}
HRESULT vSetViewport(IDirect3DViewport* p, D3DVIEWPORT* data) {
    if (!data || data->dwSize != sizeof(D3DVIEWPORT) || !data->dwWidth || !data->dwHeight)
        return DDERR_INVALIDPARAMS;
    Viewport* v = from<Viewport>(p);
    if (!v->device) return DDERR_INVALIDPARAMS;  // set after AddViewport
    v->data = *data;
    return D3D_OK;
}
// A count of 0 succeeds without touching the surface, and rects may then be null. Rectangles are
// cleared in turn, and the first failure ends the call with the earlier ones already painted.
HRESULT vClear(IDirect3DViewport* p, DWORD count, D3DRECT* rects, DWORD flags) {
    Viewport* v = from<Viewport>(p);
    if (!v->device || (count && !rects)) return DDERR_INVALIDPARAMS;
    for (DWORD i = 0; i < count; ++i)
        if (HRESULT hr = viewportClear(v, rects[i], flags); hr != D3D_OK) return hr;
    return D3D_OK;
}
// The handle must name a living material now, but no reference is taken. If the material is
// released later, the lookup in viewportClear finds nothing and the clear falls back to black.
HRESULT vSetBackground(IDirect3DViewport* p, D3DMATERIALHANDLE m) {
    if (!materialByHandle(m)) return DDERR_INVALIDPARAMS;
    from<Viewport>(p)->background = m;
    return D3D_OK;
}

constexpr IDirect3DViewportVtbl kViewportMethods = {vQueryInterface, vAddRef, vRelease,
                                                    vSetViewport,    vClear,  vSetBackground};

HRESULT vpCreate(IDirect3DViewport** out) {
    auto* v = new (std::nothrow) Viewport{};
    if (!v) return DDERR_OUTOFMEMORY;
    v->iface.lpVtbl = &kViewportMethods;
    v->refs = 1;
    countObject(1);
    *out = &v->iface;
    return D3D_OK;
}

// --- IDirect3DMaterial ---

HRESULT mQueryInterface(IDirect3DMaterial*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG mAddRef(IDirect3DMaterial* p) {
    return ++from<Material>(p)->refs;
}
ULONG mRelease(IDirect3DMaterial* p) {
    Material* m = from<Material>(p);
    ULONG left = --m->refs;
    if (!left) {
        // The map holds a bare pointer, so the entry must go before the object does; otherwise
        // materialByHandle would return a deleted material.
        gMaterials.erase(m->handle);
        delete m;
        countObject(-1);
    }
    return left;
}
HRESULT mSetMaterial(IDirect3DMaterial* p, D3DMATERIAL* data) {
    if (!data || data->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
    from<Material>(p)->data = *data;
    return D3D_OK;
}
// The handle was fixed when the material was made, so it is the same for whichever device is
// passed; the device only has to be non-null.
HRESULT mGetHandle(IDirect3DMaterial* p, IDirect3DDevice* device, D3DMATERIALHANDLE* out) {
    if (!device || !out) return DDERR_INVALIDPARAMS;
    *out = from<Material>(p)->handle;
    return D3D_OK;
}

constexpr IDirect3DMaterialVtbl kMaterialMethods = {mQueryInterface, mAddRef, mRelease,
                                                    mSetMaterial,    mGetHandle};

HRESULT matCreate(IDirect3DMaterial** out) {
    auto* m = new (std::nothrow) Material{};
    if (!m) return DDERR_OUTOFMEMORY;
    m->iface.lpVtbl = &kMaterialMethods;
    m->refs = 1;
    // The rest of the data is zero, so a material used before SetMaterial has a black diffuse
    // colour.
    m->data.dwSize = sizeof(D3DMATERIAL);
    m->handle = gNextMaterial++;
    gMaterials[m->handle] = m;
    countObject(1);
    *out = &m->iface;
    return D3D_OK;
}

// Turns a colour part of 0 to 1 into a byte, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128, and
// 1.0 gives 255.5, cut to 255. Clamping first keeps values such as 1.5 from overflowing the byte.
uint8_t channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

HRESULT direct3dCreate(DirectDraw* dd, IDirect3D** out) {
    auto* d = new (std::nothrow) Direct3D{};
    if (!d) return DDERR_OUTOFMEMORY;
    d->iface.lpVtbl = &kDirect3DMethods;
    d->refs = 1;
    d->owner = dd;
    // The Direct3D object keeps its DirectDraw object alive. With one reference held by the caller
    // this makes two, so the caller may release DirectDraw first and it goes only when dRelease
    // drops the second.
    ++dd->refs;
    countObject(1);
    *out = &d->iface;
    return D3D_OK;
}

Material* materialByHandle(D3DMATERIALHANDLE h) {
    auto it = gMaterials.find(h);
    return it == gMaterials.end() ? nullptr : it->second;
}

// Clears one rectangle given in target pixels, with the right and bottom edges excluded. It is cut
// to the target first: x from -5 to 700 on a target 640 wide becomes 0 to 640. An empty result
// counts as success. The caller must have made sure that the viewport has a device.
HRESULT viewportClear(Viewport* v, const D3DRECT& r, DWORD flags) {
    Surface* t = v->device->target;
    const int32_t x0 = std::max<int32_t>(r.x1, 0), y0 = std::max<int32_t>(r.y1, 0);
    const int32_t x1 = std::min<int32_t>(r.x2, t->width), y1 = std::min<int32_t>(r.y2, t->height);
    if (x1 <= x0 || y1 <= y0) return D3D_OK;
    if (flags & D3DCLEAR_TARGET) {
        surfaceSync(t);
        surfaceWritten(t);
        uint8_t px[4] = {0, 0, 0, 255};
        if (const Material* m = materialByHandle(v->background)) {
            px[0] = channel(m->data.diffuse.r);
            px[1] = channel(m->data.diffuse.g);
            px[2] = channel(m->data.diffuse.b);
        }
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) pixelWrite(t, x, y, px);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && t->zBuffer) {
        Surface* z = t->zBuffer;
        surfaceSync(z);
        surfaceWritten(z);
        // Depths above 16 bits take four bytes a pixel, others two, so with 16 bits and x0 = 10 a
        // row starts 20 bytes in. Filling with 0xFF sets each depth to its largest value, the
        // farthest, so that later drawing with a less-or-equal test passes.
        const int32_t n = z->format.zBits > 16 ? 4 : 2;
        for (int32_t y = y0; y < std::min(y1, z->height); ++y)
            std::memset(&z->bits[static_cast<size_t>(y) * z->pitch + x0 * n], 0xFF,
                        static_cast<size_t>(std::min(x1, z->width) - x0) * n);
    }
    return D3D_OK;
}

}  // namespace ddraw
