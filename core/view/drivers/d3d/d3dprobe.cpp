// The D3D start-up probe. Holds: the bridge is loaded at most once and
// counts its users; the DirectDraw object, the Direct3D object and the
// primary surface each exist at most once and are forgotten when released.
#include "core/view/drivers/d3d/d3dprobe.h"

#include <cstring>

#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/standins/views.h"
#include "core/view/drivers/d3d/d3dfacecache.h"

// Finds out which Direct3D device the program can use and keeps the answer, with the shared
// DirectDraw objects, in d3dGlobals. d3dStartup loads the bridge library and lets d3dChooseDevice
// create the objects, read the screen's format and search for a device; d3dShutdown undoes this in
// reverse. The depth and memory helpers at the end serve that choice and the placement of each
// view's surfaces. They read screenDepth and zDepth from d3dGlobals, so their results mean
// something only after those have been set.
D3DGlobals d3dGlobals;
const char* gD3dBridgeLibrary = "BREDDRAW.DLL";

namespace {

using VersionFn = uint32_t (*)();

template <class T>
void releaseAndForget(T*& object) {
    if (!object) return;
    object->lpVtbl->Release(object);
    object = nullptr;
}

int32_t displayBits() {
    HDC dc = GetDC(nullptr);
    const int32_t bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    return bits;
}

// The bHardware value of FALSE counts only when flags contains D3DFDS_HARDWARE; the search is then
// limited to software devices. The result is zeroed first, so its fields can be read even when the
// search fails.
HRESULT findDevice(DWORD flags, int32_t colourModel, D3DFINDDEVICERESULT* result) {
    D3DFINDDEVICESEARCH search{};
    search.dwSize = sizeof search;
    search.dwFlags = flags;
    search.bHardware = FALSE;
    search.dcmColorModel = static_cast<DWORD>(colourModel);
    std::memset(result, 0, sizeof *result);
    result->dwSize = sizeof *result;
    return d3dGlobals.d3d->lpVtbl->FindDevice(d3dGlobals.d3d, &search, result);
}

}  // namespace

// Returns 1 with one more user counted, or 0 with the bridge left unloaded, so that a later call
// tries again from the start.
int32_t d3dBridgeLoad() {
    D3DGlobals& g = d3dGlobals;
    if (g.bridge) {
        ++g.bridgeUsers;
        return 1;
    }
    // LoadLibrary looks in the program directory only.
    g.bridge = LoadLibrary(gD3dBridgeLibrary);
    if (!g.bridge) {
        (void)msgBoxInfo(kStrDDrawDllError, kStrDDrawDllMissing);
        return 0;
    }
    auto version = reinterpret_cast<VersionFn>(GetProcAddress(g.bridge, "BrenmDDrawVersion"));
    bool ok = false;
    if (version) {
        // Only the low 16 bits have to be 1; the upper half may hold anything, so 0x00020001 is
        // accepted.
        if ((version() & 0xFFFF) != 1) {
            (void)msgBoxInfo(kStrDDrawDllError, kStrDDrawDllVersion);
        } else {
            g.create = reinterpret_cast<BrenmDirectDrawCreateFn>(
                GetProcAddress(g.bridge, "BrenmDirectDrawCreate"));
            ok = g.create != nullptr;
        }
    }
    if (!ok) {
        FreeLibrary(g.bridge);
        g.bridge = nullptr;
        g.create = nullptr;
        return 0;
    }
    g.bridgeUsers = 1;
    return 1;
}

void d3dBridgeRelease() {
    D3DGlobals& g = d3dGlobals;
    // With two users the first release only lowers the count to 1; the second unloads the library.
    // The create pointer is cleared with it because it points into the unloaded code.
    if (!g.bridge || --g.bridgeUsers > 0) return;
    FreeLibrary(g.bridge);
    g.bridge = nullptr;
    g.create = nullptr;
    g.bridgeUsers = 0;
}

int32_t d3dStartup() {
    if (!d3dBridgeLoad()) return -1;
    // Colour model 2 is Direct3D's RGB model; 1 is the monochrome one.
    const GUID* guid = d3dChooseDevice(2);
    if (!guid) return -1;
    d3dGlobals.deviceGuid = *guid;
    return 0;
}

void d3dShutdown() {
    D3DGlobals& g = d3dGlobals;
    // The objects are released before the bridge, through which they were created, can be
    // unloaded.
    d3dFreeSceneFaceCaches();
    releaseAndForget(g.d3d);
    releaseAndForget(g.primary);
    releaseAndForget(g.ddraw);
    d3dBridgeRelease();
}

// Returns the address of d3dGlobals.deviceGuid, or null on failure. Calling it needs a loaded
// bridge.
const GUID* d3dChooseDevice(int32_t colourModel) {
    D3DGlobals& g = d3dGlobals;
    const int32_t bits = displayBits();
    if (!g.bridge || !g.create) return nullptr;

    if (g.create(nullptr, &g.ddraw, nullptr) != DD_OK) {
        g.ddraw = nullptr;
        return nullptr;
    }
    g.driverCaps = DDCAPS{};
    g.driverCaps.dwSize = sizeof(DDCAPS);
    g.emulationCaps = g.driverCaps;
    if (g.ddraw->lpVtbl->SetCooperativeLevel(g.ddraw, nullptr, DDSCL_NORMAL) != DD_OK ||
        g.ddraw->lpVtbl->GetCaps(g.ddraw, &g.driverCaps, &g.emulationCaps) != DD_OK) {
        releaseAndForget(g.ddraw);
        return nullptr;
    }

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (g.ddraw->lpVtbl->CreateSurface(g.ddraw, &desc, &g.primary, nullptr) != DD_OK) {
        g.primary = nullptr;
        return nullptr;
    }
    g.primaryDesc = DDSURFACEDESC{};
    g.primaryDesc.dwSize = sizeof(DDSURFACEDESC);
    if (g.primary->lpVtbl->GetSurfaceDesc(g.primary, &g.primaryDesc) != DD_OK) return nullptr;
    g.screenDepth = static_cast<int32_t>(g.primaryDesc.ddpfPixelFormat.dwRGBBitCount);
    // A palette screen of 256 colours is refused, so the device search below deals only with
    // direct-colour screens.
    if (g.primaryDesc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) return nullptr;

    if (g.ddraw->lpVtbl->QueryInterface(g.ddraw, IID_IDirect3D,
                                        reinterpret_cast<void**>(&g.d3d)) != DD_OK) {
        g.d3d = nullptr;
        releaseAndForget(g.ddraw);
        return nullptr;
    }

    D3DFINDDEVICERESULT result;
    HRESULT hr = findDevice(D3DFDS_COLORMODEL, colourModel, &result);
    // A hardware description with no flags set means that the device found is a software one.
    int32_t hardware = result.ddHwDesc.dwFlags != 0;
    g.zDepth = d3dFlagDepth(hardware ? result.ddHwDesc.dwDeviceZBufferBitDepth
                                     : result.ddSwDesc.dwDeviceZBufferBitDepth);
    // This call also stores the screen's width and height in d3dGlobals, where placement reads
    // them. It has to follow the lines that set screenDepth and zDepth, since the byte count is
    // made from both.
    const uint32_t need = d3dMemNeedScreen(static_cast<int32_t>(g.primaryDesc.dwWidth),
                                           static_cast<int32_t>(g.primaryDesc.dwHeight));
    // Hardware is turned down if it cannot render at the desktop's depth or if a full-screen
    // colour and depth buffer exceeds the card's total memory. At 1024x768 with 16 bits each that
    // is 3145728 bytes, so a card with 2 MB is passed over for a software device.
    if (hr == D3D_OK && hardware &&
        (!(result.ddHwDesc.dwDeviceRenderBitDepth & d3dDepthFlag(bits)) ||
         need > g.driverCaps.dwVidMemTotal)) {
        hr = findDevice(D3DFDS_COLORMODEL | D3DFDS_HARDWARE, colourModel, &result);
        hardware = 0;
        g.zDepth = d3dFlagDepth(result.ddSwDesc.dwDeviceZBufferBitDepth);
    }
    g.hardware = hardware;
    displaySettings.d3dHardware = hardware;
    g.mono = colourModel == 1;
    // hr belongs to the last search made, so a failed software search ends here even if the first
    // one succeeded.
    if (hr != D3D_OK) return nullptr;
    const D3DDEVICEDESC& chosen = hardware ? result.ddHwDesc : result.ddSwDesc;
    g.maxTextureWidth = static_cast<int32_t>(chosen.dwMaxTextureWidth);
    g.maxTextureHeight = static_cast<int32_t>(chosen.dwMaxTextureHeight);
    g.deviceGuid = result.guid;
    return &g.deviceGuid;
}

void d3dChooseTextureFormat(IDirect3DDevice* device) {
    D3DGlobals& g = d3dGlobals;
    const DWORD green = g.primaryDesc.ddpfPixelFormat.dwGBitMask;
    // Looks for a format only on 24-bit screens and on 16-bit screens whose green mask is not the
    // five-bit 0x3E0, and only until one has been chosen. In other cases textureFormat is left
    // alone.
    if (g.textureFormatChosen || !(g.screenDepth == 24 || (g.screenDepth == 16 && green != 0x3E0)))
        return;
    // Enumeration always runs to the end; the first match stays.
    (void)device->lpVtbl->EnumTextureFormats(
        device,
        [](DDSURFACEDESC* f, void*) -> HRESULT {
            D3DGlobals& gl = d3dGlobals;
            const DDPIXELFORMAT& pf = f->ddpfPixelFormat;
            const bool rgbAlpha = (pf.dwFlags & DDPF_RGB) && (pf.dwFlags & DDPF_ALPHAPIXELS);
            // A 24-bit screen takes a 32-bit format with alpha; a 16-bit one takes a format with
            // five green bits and alpha.
            const bool fits = gl.screenDepth == 24 ? pf.dwRGBBitCount == 32 : pf.dwGBitMask == 0x3E0;
            if (!gl.textureFormatChosen && rgbAlpha && fits) {
                gl.textureFormat = *f;
                gl.textureFormatChosen = 1;
            }
            return D3DENUMRET_OK;
        },
        nullptr);
}

// An unlisted depth gives 0, which matches no bit of a device's depth mask, so d3dChooseDevice
// then turns the hardware down.
DWORD d3dDepthFlag(int32_t bits) {
    switch (bits) {
        case 1: return DDBD_1;
        case 2: return DDBD_2;
        case 4: return DDBD_4;
        case 8: return DDBD_8;
        case 16: return DDBD_16;
        case 24: return DDBD_24;
        case 32: return DDBD_32;
        default: return 0;
    }
}

// Accepts a mask with exactly one known bit. A device offering both 16 and 32 bits has two bits
// set and gives 0, for which buildObjects substitutes 16.
int32_t d3dFlagDepth(DWORD flags) {
    switch (flags) {
        case DDBD_1: return 1;
        case DDBD_2: return 2;
        case DDBD_4: return 4;
        case DDBD_8: return 8;
        case DDBD_16: return 16;
        case DDBD_24: return 24;
        case DDBD_32: return 32;
        default: return 0;
    }
}

uint32_t d3dMemNeedScreen(int32_t w, int32_t h) {
    d3dGlobals.screenWidth = static_cast<int32_t>(d3dGlobals.primaryDesc.dwWidth);
    d3dGlobals.screenHeight = static_cast<int32_t>(d3dGlobals.primaryDesc.dwHeight);
    return d3dMemNeedTarget(w, h);
}

// Bytes for a colour buffer plus a depth buffer. Each depth is divided by 8 as an integer before
// the two are added: 16 and 16 bits make 4 bytes a pixel, so 640x480 needs 1228800.
uint32_t d3dMemNeedTarget(int32_t w, int32_t h) {
    const double perPixel = d3dGlobals.screenDepth / 8 + d3dGlobals.zDepth / 8;
    return static_cast<uint32_t>(perPixel * w * h);
}

// Bytes for one colour surface without depth. The product is formed in 64 bits and divided last;
// 640x480 at 16 bits needs 614400.
uint32_t d3dMemNeedSurface(int32_t w, int32_t h) {
    return static_cast<uint32_t>(static_cast<int64_t>(d3dGlobals.screenDepth) * w * h / 8);
}
