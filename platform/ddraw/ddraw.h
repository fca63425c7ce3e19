// DirectDraw and Direct3D immediate mode with execute buffers, as far as
// the "D3D" display driver uses them: one DirectDraw object, surfaces in
// "video" or system memory, clippers, the Direct3D object, a device per
// render target, viewports, materials, textures and execute buffers.
//
// Every interface is a record whose first word points at its table of
// methods; each method takes the interface first, as the driver calls them
// (`dd->lpVtbl->CreateSurface(dd, ...)`). Every object is given back with
// `Release`. Methods answer DD_OK (0) or a failure code.
//
// Records that carry pointers are laid out with pointer-sized fields, and
// callers fill their size fields with sizeof; the execute-buffer contents
// (instructions, vertices, execute data) keep their published byte layouts.
//
// The module is "ddraw.so" in the program directory; the DirectDraw bridge
// links it and hands out `DirectDrawCreate`. Tests reach its settings
// (`ddrawSettings`) and counters (`ddrawCounters`) by name.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

extern "C" {

struct GUID {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
using REFIID = const GUID&;
[[nodiscard]] inline bool ddGuidEqual(const GUID& a, const GUID& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

// Interface and device identifiers of this layer.
inline constexpr GUID IID_IDirect3D = {0x566f4c01, 0x3d00, 0x11d0, {1, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID IID_IDirect3DTexture = {0x566f4c01, 0x3d00, 0x11d0, {1, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr GUID IID_IDirectDrawSurface2 = {0x566f4c01, 0x3d00, 0x11d0, {1, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr GUID IID_IDirect3DHALDevice = {0x566f4c01, 0x3d00, 0x11d0, {1, 0, 0, 0, 0, 0, 0, 4}};
inline constexpr GUID IID_IDirect3DRGBDevice = {0x566f4c01, 0x3d00, 0x11d0, {1, 0, 0, 0, 0, 0, 0, 5}};

// Results.
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = static_cast<HRESULT>(0x88760244);
inline constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);
inline constexpr HRESULT D3DERR_EXECUTE_LOCKED = static_cast<HRESULT>(0x887602B2);
inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = static_cast<HRESULT>(0x88760352);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x88760353);
inline constexpr HRESULT D3DERR_BADINSTRUCTION = static_cast<HRESULT>(0x887602A4);

// Cooperative level.
inline constexpr DWORD DDSCL_NORMAL = 0x8;

// Surface description flags, capabilities and pixel-format flags.
inline constexpr DWORD DDSD_CAPS = 0x1;
inline constexpr DWORD DDSD_HEIGHT = 0x2;
inline constexpr DWORD DDSD_WIDTH = 0x4;
inline constexpr DWORD DDSD_PITCH = 0x8;
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x40;
inline constexpr DWORD DDSD_LPSURFACE = 0x800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr DWORD DDPF_RGB = 0x40;

// Bit-depth flags of device descriptions.
inline constexpr DWORD DDBD_1 = 0x4000;
inline constexpr DWORD DDBD_2 = 0x2000;
inline constexpr DWORD DDBD_4 = 0x1000;
inline constexpr DWORD DDBD_8 = 0x800;
inline constexpr DWORD DDBD_16 = 0x400;
inline constexpr DWORD DDBD_24 = 0x200;
inline constexpr DWORD DDBD_32 = 0x100;

// Lock, Blt and BltFast flags.
inline constexpr DWORD DDLOCK_WAIT = 0x1;
inline constexpr DWORD DDBLT_WAIT = 0x1000000;
inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x1;
inline constexpr DWORD DDBLTFAST_WAIT = 0x10;
inline constexpr DWORD DDCKEY_SRCBLT = 0x8;

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// The capability record; the driver reads the video-memory totals only.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwReserved[74];
};
static_assert(sizeof(DDCAPS) == 364);

// Colour models and device-search flags.
inline constexpr DWORD D3DCOLOR_MONO = 1;
inline constexpr DWORD D3DCOLOR_RGB = 2;
inline constexpr DWORD D3DFDS_COLORMODEL = 0x1;
inline constexpr DWORD D3DFDS_GUID = 0x2;
inline constexpr DWORD D3DFDS_HARDWARE = 0x4;
inline constexpr DWORD D3DDD_COLORMODEL = 0x1;
inline constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x80;
inline constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;

struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;  // 0: no such device
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwReserved[41];
};
static_assert(sizeof(D3DDEVICEDESC) == 204);

struct D3DFINDDEVICESEARCH {
    DWORD dwSize;
    DWORD dwFlags;
    BOOL bHardware;
    DWORD dcmColorModel;
    GUID guid;
    DWORD dwCaps;
    DWORD dwReserved[14];
};
static_assert(sizeof(D3DFINDDEVICESEARCH) == 92);

struct D3DFINDDEVICERESULT {
    DWORD dwSize;
    GUID guid;
    D3DDEVICEDESC ddHwDesc;
    D3DDEVICEDESC ddSwDesc;
};
static_assert(sizeof(D3DFINDDEVICERESULT) == 428);

struct D3DRECT {
    LONG x1, y1, x2, y2;
};
inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;

struct D3DVIEWPORT {
    DWORD dwSize;
    DWORD dwX, dwY;
    DWORD dwWidth, dwHeight;
    float dvScaleX, dvScaleY;
    float dvMaxX, dvMaxY;
    float dvMinZ, dvMaxZ;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};
struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    float power;
    DWORD hTexture;
    DWORD dwRampSize;
};
using D3DMATERIALHANDLE = DWORD;
using D3DTEXTUREHANDLE = DWORD;

// Execute buffers.
inline constexpr DWORD D3DDEB_BUFSIZE = 0x1;
inline constexpr DWORD D3DDEB_CAPS = 0x2;
inline constexpr DWORD D3DDEB_LPDATA = 0x4;
inline constexpr DWORD D3DEXECUTE_CLIPPED = 0x1;
inline constexpr DWORD D3DEXECUTE_UNCLIPPED = 0x2;

struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwBufferSize;
    void* lpData;
};

struct D3DSTATUS {
    DWORD dwFlags;
    DWORD dwStatus;
    D3DRECT drExtent;
};
struct D3DEXECUTEDATA {
    DWORD dwSize;
    DWORD dwVertexOffset;
    DWORD dwVertexCount;
    DWORD dwInstructionOffset;
    DWORD dwInstructionLength;
    DWORD dwHVertexOffset;
    D3DSTATUS dsStatus;
};
static_assert(sizeof(D3DEXECUTEDATA) == 48);

// The execute-buffer instructions: a header, then `wCount` entries of
// `bSize` bytes each.
inline constexpr BYTE D3DOP_POINT = 1;
inline constexpr BYTE D3DOP_LINE = 2;
inline constexpr BYTE D3DOP_TRIANGLE = 3;
inline constexpr BYTE D3DOP_STATERENDER = 8;
inline constexpr BYTE D3DOP_PROCESSVERTICES = 9;
inline constexpr BYTE D3DOP_EXIT = 11;

struct D3DINSTRUCTION {
    BYTE bOpcode;
    BYTE bSize;
    WORD wCount;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);

inline constexpr DWORD D3DPROCESSVERTICES_COPY = 0x2;
struct D3DPROCESSVERTICES {
    DWORD dwFlags;
    WORD wStart;
    WORD wDest;
    DWORD dwCount;
    DWORD dwReserved;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);

struct D3DSTATE {
    DWORD dtstTransformStateType;  // the render state's number
    DWORD dwArg;
};
static_assert(sizeof(D3DSTATE) == 8);

inline constexpr WORD D3DTRIFLAG_EDGEENABLETRIANGLE = 0x700;
struct D3DTRIANGLE {
    WORD v1, v2, v3;
    WORD wFlags;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

struct D3DLINE {
    WORD v1, v2;
};
static_assert(sizeof(D3DLINE) == 4);

struct D3DPOINT {
    WORD wCount;
    WORD wFirst;
};

// A transformed and lit vertex: screen x, y, depth 0-1, 1/w, colour
// (alpha << 24 | red << 16 | green << 8 | blue), specular, u, v.
struct D3DTLVERTEX {
    float sx, sy, sz;
    float rhw;
    DWORD color;
    DWORD specular;
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// Render states.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_BLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
};
inline constexpr DWORD kD3dRenderStateCount = 32;
inline constexpr DWORD D3DSHADE_FLAT = 1;
inline constexpr DWORD D3DSHADE_GOURAUD = 2;
inline constexpr DWORD D3DFILL_WIREFRAME = 2;
inline constexpr DWORD D3DFILL_SOLID = 3;
inline constexpr DWORD D3DCULL_NONE = 1;
inline constexpr DWORD D3DCMP_LESSEQUAL = 4;
inline constexpr DWORD D3DFILTER_NEAREST = 1;
inline constexpr DWORD D3DFILTER_LINEAR = 2;
inline constexpr DWORD D3DTBLEND_MODULATE = 4;
inline constexpr DWORD D3DBLEND_SRCALPHA = 5;
inline constexpr DWORD D3DBLEND_INVSRCALPHA = 6;

inline constexpr HRESULT D3DENUMRET_CANCEL = 0;
inline constexpr HRESULT D3DENUMRET_OK = 1;
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(DDSURFACEDESC* format, void* context);

struct IDirectDraw;
struct IDirectDrawSurface;
struct IDirectDrawSurface2;
struct IDirectDrawClipper;
struct IDirect3D;
struct IDirect3DDevice;
struct IDirect3DExecuteBuffer;
struct IDirect3DViewport;
struct IDirect3DMaterial;
struct IDirect3DTexture;

// The three methods every interface starts with.
#define DD_UNKNOWN_METHODS(T)                                     \
    HRESULT (*QueryInterface)(T * self, REFIID iid, void** out); \
    ULONG (*AddRef)(T * self);                                    \
    ULONG (*Release)(T * self)

struct IDirectDrawVtbl {
    DD_UNKNOWN_METHODS(IDirectDraw);
    HRESULT (*SetCooperativeLevel)(IDirectDraw* self, HWND window, DWORD flags);
    HRESULT (*GetCaps)(IDirectDraw* self, DDCAPS* driverCaps, DDCAPS* emulationCaps);
    HRESULT (*CreateSurface)(IDirectDraw* self, DDSURFACEDESC* desc, IDirectDrawSurface** out,
                             void* outer);
    HRESULT (*CreateClipper)(IDirectDraw* self, DWORD flags, IDirectDrawClipper** out,
                             void* outer);
};
struct IDirectDraw {
    const IDirectDrawVtbl* lpVtbl;
};

struct IDirectDrawSurfaceVtbl {
    DD_UNKNOWN_METHODS(IDirectDrawSurface);
    HRESULT (*GetSurfaceDesc)(IDirectDrawSurface* self, DDSURFACEDESC* out);
    HRESULT (*SetClipper)(IDirectDrawSurface* self, IDirectDrawClipper* clipper);
    HRESULT (*AddAttachedSurface)(IDirectDrawSurface* self, IDirectDrawSurface* attached);
    HRESULT (*Blt)(IDirectDrawSurface* self, RECT* dest, IDirectDrawSurface* source, RECT* src,
                   DWORD flags, void* fx);
    HRESULT (*BltFast)(IDirectDrawSurface* self, DWORD x, DWORD y, IDirectDrawSurface* source,
                       RECT* src, DWORD flags);
    HRESULT (*Lock)(IDirectDrawSurface* self, RECT* rect, DDSURFACEDESC* out, DWORD flags,
                    HANDLE event);
    HRESULT (*Unlock)(IDirectDrawSurface* self, void* bits);
};
struct IDirectDrawSurface {
    const IDirectDrawSurfaceVtbl* lpVtbl;
};

struct IDirectDrawSurface2Vtbl {
    DD_UNKNOWN_METHODS(IDirectDrawSurface2);
    HRESULT (*SetColorKey)(IDirectDrawSurface2* self, DWORD flags, DDCOLORKEY* key);
};
struct IDirectDrawSurface2 {
    const IDirectDrawSurface2Vtbl* lpVtbl;
};

struct IDirectDrawClipperVtbl {
    DD_UNKNOWN_METHODS(IDirectDrawClipper);
    HRESULT (*SetHWnd)(IDirectDrawClipper* self, DWORD flags, HWND window);
};
struct IDirectDrawClipper {
    const IDirectDrawClipperVtbl* lpVtbl;
};

struct IDirect3DVtbl {
    DD_UNKNOWN_METHODS(IDirect3D);
    HRESULT (*FindDevice)(IDirect3D* self, D3DFINDDEVICESEARCH* search,
                          D3DFINDDEVICERESULT* result);
    HRESULT (*CreateViewport)(IDirect3D* self, IDirect3DViewport** out, void* outer);
    HRESULT (*CreateMaterial)(IDirect3D* self, IDirect3DMaterial** out, void* outer);
};
struct IDirect3D {
    const IDirect3DVtbl* lpVtbl;
};

struct IDirect3DDeviceVtbl {
    DD_UNKNOWN_METHODS(IDirect3DDevice);
    HRESULT (*CreateExecuteBuffer)(IDirect3DDevice* self, D3DEXECUTEBUFFERDESC* desc,
                                   IDirect3DExecuteBuffer** out, void* outer);
    HRESULT (*AddViewport)(IDirect3DDevice* self, IDirect3DViewport* viewport);
    HRESULT (*BeginScene)(IDirect3DDevice* self);
    HRESULT (*Execute)(IDirect3DDevice* self, IDirect3DExecuteBuffer* buffer,
                       IDirect3DViewport* viewport, DWORD flags);
    HRESULT (*EndScene)(IDirect3DDevice* self);
    HRESULT (*EnumTextureFormats)(IDirect3DDevice* self, LPD3DENUMTEXTUREFORMATSCALLBACK callback,
                                  void* context);
};
struct IDirect3DDevice {
    const IDirect3DDeviceVtbl* lpVtbl;
};

struct IDirect3DExecuteBufferVtbl {
    DD_UNKNOWN_METHODS(IDirect3DExecuteBuffer);
    HRESULT (*Lock)(IDirect3DExecuteBuffer* self, D3DEXECUTEBUFFERDESC* desc);
    HRESULT (*Unlock)(IDirect3DExecuteBuffer* self);
    HRESULT (*SetExecuteData)(IDirect3DExecuteBuffer* self, D3DEXECUTEDATA* data);
};
struct IDirect3DExecuteBuffer {
    const IDirect3DExecuteBufferVtbl* lpVtbl;
};

struct IDirect3DViewportVtbl {
    DD_UNKNOWN_METHODS(IDirect3DViewport);
    HRESULT (*SetViewport)(IDirect3DViewport* self, D3DVIEWPORT* data);
    HRESULT (*Clear)(IDirect3DViewport* self, DWORD count, D3DRECT* rects, DWORD flags);
    HRESULT (*SetBackground)(IDirect3DViewport* self, D3DMATERIALHANDLE material);
};
struct IDirect3DViewport {
    const IDirect3DViewportVtbl* lpVtbl;
};

struct IDirect3DMaterialVtbl {
    DD_UNKNOWN_METHODS(IDirect3DMaterial);
    HRESULT (*SetMaterial)(IDirect3DMaterial* self, D3DMATERIAL* data);
    HRESULT (*GetHandle)(IDirect3DMaterial* self, IDirect3DDevice* device,
                         D3DMATERIALHANDLE* out);
};
struct IDirect3DMaterial {
    const IDirect3DMaterialVtbl* lpVtbl;
};

struct IDirect3DTextureVtbl {
    DD_UNKNOWN_METHODS(IDirect3DTexture);
    HRESULT (*GetHandle)(IDirect3DTexture* self, IDirect3DDevice* device, D3DTEXTUREHANDLE* out);
};
struct IDirect3DTexture {
    const IDirect3DTextureVtbl* lpVtbl;
};

#undef DD_UNKNOWN_METHODS

// Creates the process's DirectDraw object; guid must be null (the default
// display driver) and outer null.
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, void* outer);

// What the layer simulates; tests change it before DirectDrawCreate.
struct DDrawSettings {
    int32_t hardware;             // 1: a hardware device is offered besides the software one
    DWORD hardwareRenderDepths;   // DDBD_ flags the hardware device renders at
    DWORD hardwareZDepths;        // DDBD_ flags of its z-buffers
    DWORD softwareZDepths;        // the software device's z-buffer flags
    DWORD videoMemoryTotal;       // bytes
    DWORD videoMemoryFree;        // bytes free when the DirectDraw object is made
    int32_t screenWidth, screenHeight;  // 0: the display's size
    int32_t screenBits;           // 8, 16, 24 or 32
    DWORD screenGreenMask;        // 16 bits: 0x3E0 (5-5-5) or 0x7E0 (5-6-5)
    int32_t failCreate;           // DirectDrawCreate fails
    int32_t failCaps;             // GetCaps fails
    int32_t failDirect3D;         // QueryInterface for IDirect3D fails
    int32_t failFindDevice;       // FindDevice finds nothing
    int32_t failSurfaceAfter;     // the surface creation after this many more fails (-1 never)
    int32_t failEverySurface;     // every surface creation fails
};
// The layer's settings (defaults: hardware device at 16, 24 and 32 bits with
// 16-bit z-buffers, 8 MB of video memory, the display's size at 32 bits).
DDrawSettings* ddrawSettings();
void ddrawResetSettings();

// What the layer counted since the last reset.
struct DDrawCounters {
    uint32_t executes;        // Execute calls that drew
    uint32_t executeData;     // SetExecuteData calls
    uint32_t triangles;       // triangles drawn
    uint32_t lines;           // line segments drawn
    uint32_t presents;        // copies into a window
    uint32_t surfaces;        // surfaces alive
    uint32_t objects;         // objects of every kind alive
};
DDrawCounters* ddrawCounters();
void ddrawResetCounters();

}  // extern "C"
