// The DirectDraw bridge, the process's DirectDraw and Direct3D objects and
// the device every D3D view uses. Start-up loads the bridge and chooses
// the device once; when that fails the D3D display stays unavailable until
// the program ends. Shut-down releases the shared objects and the bridge.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"
#include "platform/win32/win32.h"

using BrenmDirectDrawCreateFn = HRESULT (*)(GUID* device, IDirectDraw** out, void* outer);

// The process-wide D3D objects and choices, owned by the probe.
struct D3DGlobals {
    HMODULE bridge;
    int32_t bridgeUsers;
    BrenmDirectDrawCreateFn create;
    IDirectDraw* ddraw;
    IDirect3D* d3d;
    IDirectDrawSurface* primary;
    DDCAPS driverCaps, emulationCaps;
    DDSURFACEDESC primaryDesc;
    int32_t screenDepth;
    GUID deviceGuid;
    int32_t hardware;
    int32_t mono;
    int32_t zDepth;  // 0 when the device names no single z-buffer depth
    DDSURFACEDESC textureFormat;
    int32_t textureFormatChosen;
    int32_t screenWidth, screenHeight;
    int32_t maxTextureWidth, maxTextureHeight;  // of the chosen device
};
extern D3DGlobals d3dGlobals;

// The bridge's module name, looked up in the program directory; tests point
// it at other files.
extern const char* gD3dBridgeLibrary;

// 1 when the bridge is usable (a second call only adds a user), else 0.
[[nodiscard]] int32_t d3dBridgeLoad();
// Drops one user; the last frees the library.
void d3dBridgeRelease();
// 0, or -1 when the bridge or the device cannot be had.
[[nodiscard]] int32_t d3dStartup();
void d3dShutdown();
// The chosen device's GUID, or null. colourModel 1 mono, 2 RGB.
[[nodiscard]] const GUID* d3dChooseDevice(int32_t colourModel);

// Picks the texture pixel format once, on a 24-bit screen or a 16-bit one
// that is not 5-5-5: the first RGB format with alpha bits of 32 bits (24-bit
// screen) or with the green mask 0x3E0 (16-bit screen).
void d3dChooseTextureFormat(IDirect3DDevice* device);

// The DDBD_ flag of a depth (0 for other depths), and the depth of a flag
// word that holds exactly one such flag (0 otherwise).
[[nodiscard]] DWORD d3dDepthFlag(int32_t bits);
[[nodiscard]] int32_t d3dFlagDepth(DWORD flags);

// Bytes of video memory: a render target with its z-buffer (the first also
// records the primary surface's size as the screen size), and one surface
// at screen depth.
[[nodiscard]] uint32_t d3dMemNeedScreen(int32_t w, int32_t h);
[[nodiscard]] uint32_t d3dMemNeedTarget(int32_t w, int32_t h);
[[nodiscard]] uint32_t d3dMemNeedSurface(int32_t w, int32_t h);
