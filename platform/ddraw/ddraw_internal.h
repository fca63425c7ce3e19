// The records behind the DirectDraw and Direct3D interfaces. Each object
// starts with its interface (its method table pointer), so the interface
// pointer a caller holds is the object's address; a surface also carries
// its second interface and its texture interface, which share its count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ddraw/ddraw.h"

struct GlFrame;

namespace ddraw {

struct Surface;
struct Device;

// Pixel layout of a surface: bytes per pixel and the channel masks (z
// surfaces: zBits set, masks 0).
struct Format {
    int32_t bits = 32;
    DWORD flags = DDPF_RGB;
    DWORD red = 0xFF0000, green = 0xFF00, blue = 0xFF, alpha = 0;
    int32_t zBits = 0;
};

struct DirectDraw {
    IDirectDraw iface;
    ULONG refs;
    DWORD videoFree;
    DWORD videoTotal;
};

struct Clipper {
    IDirectDrawClipper iface;
    ULONG refs;
    HWND window;
};

struct Surface {
    IDirectDrawSurface iface;
    IDirectDrawSurface2 iface2;
    IDirect3DTexture texture;
    ULONG refs;
    DirectDraw* owner;
    DWORD caps;
    int32_t width, height;
    LONG pitch;
    Format format;
    std::vector<uint8_t> bits;
    DWORD videoBytes;   // taken from video memory, given back at release
    int32_t locks;
    Clipper* clipper;   // held
    Surface* zBuffer;   // attached, held
    int32_t colorKeySet;
    DDCOLORKEY colorKey;
    D3DTEXTUREHANDLE handle;  // 0 until asked for
    Device* device;           // the device rendering into it, not held
    // Between the pixels here and the device's OpenGL frame: frameNewer
    // while the frame holds pixels not yet read back, bitsNewer while these
    // hold pixels not yet drawn into the frame (or into the texture).
    int32_t frameNewer;
    int32_t bitsNewer;
    uint32_t glTexture;  // the OpenGL texture made of a texture surface, 0 = none
};

struct Viewport;

struct Device {
    IDirect3DDevice iface;
    ULONG refs;
    Surface* target;  // held
    int32_t hardware;
    int32_t inScene;
    std::vector<Viewport*> viewports;  // held
    DWORD states[kD3dRenderStateCount];
    std::vector<D3DTLVERTEX> vertices;  // the processed vertices of the last execute
    GlFrame* frame;                     // the OpenGL frame it draws into
};

struct ExecuteBuffer {
    IDirect3DExecuteBuffer iface;
    ULONG refs;
    Device* device;  // not held
    std::vector<uint8_t> bytes;
    int32_t locked;
    D3DEXECUTEDATA data;
};

struct Viewport {
    IDirect3DViewport iface;
    ULONG refs;
    Device* device;  // the device it was added to, not held
    D3DVIEWPORT data;
    D3DMATERIALHANDLE background;
};

struct Material {
    IDirect3DMaterial iface;
    ULONG refs;
    D3DMATERIAL data;
    D3DMATERIALHANDLE handle;
};

struct Direct3D {
    IDirect3D iface;
    ULONG refs;
    DirectDraw* owner;  // held
};

template <class T, class I>
T* from(I* iface) {
    return reinterpret_cast<T*>(iface);
}
inline Surface* fromSurface2(IDirectDrawSurface2* p) {
    return reinterpret_cast<Surface*>(reinterpret_cast<char*>(p) - offsetof(Surface, iface2));
}
inline Surface* fromTexture(IDirect3DTexture* p) {
    return reinterpret_cast<Surface*>(reinterpret_cast<char*>(p) - offsetof(Surface, texture));
}

// Object bookkeeping of the counters.
void countObject(int32_t delta);

// Surfaces (surface.cpp).
HRESULT surfaceCreate(DirectDraw* dd, const DDSURFACEDESC* desc, Surface** out);
HRESULT clipperCreate(Clipper** out);
ULONG surfaceAddRef(Surface* s);
ULONG surfaceRelease(Surface* s);
// Reads one pixel as red, green, blue, alpha bytes / writes one.
void pixelRead(const Surface* s, int32_t x, int32_t y, uint8_t rgba[4]);
void pixelWrite(Surface* s, int32_t x, int32_t y, const uint8_t rgba[4]);
// The surface a texture handle names, or null.
Surface* surfaceByHandle(D3DTEXTUREHANDLE h);
// The screen format of the settings.
Format screenFormat();
Format formatFromDesc(const DDPIXELFORMAT& pf);
void formatToDesc(const Format& f, DDPIXELFORMAT* out);

// Direct3D (d3d.cpp, device.cpp).
HRESULT direct3dCreate(DirectDraw* dd, IDirect3D** out);
HRESULT deviceCreate(Surface* target, const GUID& guid, IDirect3DDevice** out);
// The material a handle names, or null.
Material* materialByHandle(D3DMATERIALHANDLE h);
// Fills a rectangle of the device's target with the viewport background
// and/or its z-buffer with the far value.
HRESULT viewportClear(Viewport* v, const D3DRECT& r, DWORD flags);

// Drawing the primitives of one execute into the device's target and its
// z-buffer through OpenGL (raster.cpp). rasterBegin brings the frame up to
// date with the surfaces before the first primitive of an execute.
[[nodiscard]] HRESULT rasterOpen(Device* d);
void rasterClose(Device* d);
[[nodiscard]] HRESULT rasterBegin(Device* d);
// Reads the frame back into a surface that is about to be read or written
// by the processor (a no-op unless the frame is newer); marks writes.
void surfaceSync(Surface* s);
void surfaceWritten(Surface* s);
void textureForget(Surface* s);
void rasterTriangles(Device* d, const D3DTRIANGLE* tris, size_t count);
void rasterLines(Device* d, const D3DLINE* lines, size_t count);
void rasterPoints(Device* d, const D3DPOINT* points, size_t count);

}  // namespace ddraw
