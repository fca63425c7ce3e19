// The DirectDraw object, the layer's settings and its counters. There is
// one settings record per process; a DirectDraw object takes its video
// memory from it when it is made and keeps its own free count after that.
#include <cstring>
#include <new>

#include "platform/ddraw/ddraw_internal.h"

namespace ddraw {
namespace {

// Makes DirectDraw objects and routes their methods to the surface, clipper and Direct3D creators,
// under one settings record that tests can change through a pointer. Video memory figures are
// copied when an object is made, while the failure switches here and the z-buffer depths are read
// at each call. The object counter is shared with the other object kinds through countObject.
DDrawSettings gSettings;
DDrawCounters gCounters;

// The values are matched by position to DDrawSettings, so a field added or moved there must be
// added or moved here. The two memory sizes are 8 << 20 = 8388608 bytes, and the -1 is
// failSurfaceAfter, meaning never.
constexpr DDrawSettings kDefaults = {
    1,                          // hardware
    DDBD_16 | DDBD_24 | DDBD_32,
    DDBD_16,
    DDBD_16,
    8u << 20,
    8u << 20,
    0, 0,
    32,
    0x7E0,
    0, 0, 0, 0,
    -1,
    0,
};

// Fills the settings while the module's globals are being constructed, so they hold the defaults
// before a caller can fetch them by name.
struct SettingsInit {
    SettingsInit() { gSettings = kDefaults; }
} gSettingsInit;

// Only IDirect3D can be asked for. The new object holds its own reference to this one, and out
// stays null on refusal.
HRESULT ddQueryInterface(IDirectDraw* self, REFIID iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!ddGuidEqual(iid, IID_IDirect3D) || gSettings.failDirect3D) return E_NOINTERFACE;
    return direct3dCreate(from<DirectDraw>(self), reinterpret_cast<IDirect3D**>(out));
}

ULONG ddAddRef(IDirectDraw* self) {
    return ++from<DirectDraw>(self)->refs;
}

ULONG ddRelease(IDirectDraw* self) {
    DirectDraw* dd = from<DirectDraw>(self);
    ULONG left = --dd->refs;
    if (left == 0) {
        delete dd;
        countObject(-1);
    }
    return left;
}

// The flags must equal DDSCL_NORMAL exactly; adding any other flag is refused. The window is not
// used.
HRESULT ddSetCooperativeLevel(IDirectDraw*, HWND, DWORD flags) {
    return flags == DDSCL_NORMAL ? DD_OK : DDERR_INVALIDPARAMS;
}

HRESULT ddGetCaps(IDirectDraw* self, DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    if (gSettings.failCaps) return DDERR_GENERIC;
    DirectDraw* dd = from<DirectDraw>(self);
    // Either record may be null. Each is checked and cleared in turn, so a wrong size in the
    // second fails the call after the first has been wiped. The emulation record gets nothing but
    // its size.
    for (DDCAPS* c : {driverCaps, emulationCaps}) {
        if (!c) continue;
        if (c->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
        std::memset(c, 0, sizeof *c);
        c->dwSize = sizeof(DDCAPS);
    }
    if (driverCaps) {
        driverCaps->dwVidMemTotal = dd->videoTotal;
        driverCaps->dwVidMemFree = dd->videoFree;
        driverCaps->dwZBufferBitDepths = gSettings.hardwareZDepths;
    }
    return DD_OK;
}

HRESULT ddCreateSurface(IDirectDraw* self, DDSURFACEDESC* desc, IDirectDrawSurface** out,
                        void* outer) {
    if (!desc || !out || outer || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Surface* s = nullptr;
    HRESULT hr = surfaceCreate(from<DirectDraw>(self), desc, &s);
    // The interface address is taken only on success, since s is still null if creation failed
    // before setting it.
    if (hr == DD_OK) *out = &s->iface;
    return hr;
}

HRESULT ddCreateClipper(IDirectDraw*, DWORD, IDirectDrawClipper** out, void* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    Clipper* c = nullptr;
    HRESULT hr = clipperCreate(&c);
    *out = hr == DD_OK ? &c->iface : nullptr;
    return hr;
}

constexpr IDirectDrawVtbl kDirectDrawMethods = {
    ddQueryInterface, ddAddRef,        ddRelease,      ddSetCooperativeLevel,
    ddGetCaps,        ddCreateSurface, ddCreateClipper,
};

}  // namespace

void countObject(int32_t delta) {
    // The addition is modulo 2^32, so a delta of -1 becomes 4294967295 and takes one off: 5
    // becomes 4.
    gCounters.objects += static_cast<uint32_t>(delta);
}

}  // namespace ddraw

using namespace ddraw;

extern "C" {

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, void* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (guid || outer) return DDERR_INVALIDPARAMS;
    if (gSettings.failCreate) return DDERR_GENERIC;
    auto* dd = new (std::nothrow) DirectDraw{};
    if (!dd) return DDERR_OUTOFMEMORY;
    dd->iface.lpVtbl = &kDirectDrawMethods;
    dd->refs = 1;
    // Without hardware both figures are 0. Changing the settings afterwards does not alter an
    // object that already exists.
    dd->videoTotal = gSettings.hardware ? gSettings.videoMemoryTotal : 0;
    dd->videoFree = gSettings.hardware ? gSettings.videoMemoryFree : 0;
    countObject(1);
    *out = &dd->iface;
    return DD_OK;
}

DDrawSettings* ddrawSettings() {
    return &gSettings;
}

void ddrawResetSettings() {
    gSettings = kDefaults;
}

DDrawCounters* ddrawCounters() {
    return &gCounters;
}

void ddrawResetCounters() {
    // Objects still alive will subtract themselves when released, so zeroing these two would make
    // the counts wrap below zero.
    const uint32_t surfaces = gCounters.surfaces, objects = gCounters.objects;
    gCounters = {};
    gCounters.surfaces = surfaces;  // what is alive stays counted
    gCounters.objects = objects;
}

}  // extern "C"
