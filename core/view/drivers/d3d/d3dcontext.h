// The four view contexts of the D3D driver, one per view id 1-4: the
// surfaces, device, viewport and execute buffers of a D3D view. They are
// static records made when the core library is loaded; a context is stale
// until its objects are built for its view window.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

inline constexpr int32_t kD3dContextCount = 4;
inline constexpr int32_t kD3dBufferPairs = 7;
inline constexpr uint32_t kD3dTriangleBufferBytes = 43076;
inline constexpr uint32_t kD3dLineBufferBytes = 34848;
inline constexpr int32_t kD3dNoBlendedTexture = 12345;
inline constexpr int32_t kD3dRunLimit = 512;

// What the triangle and line instructions last written into one buffer
// pair were made for, so that a batch like the last one reuses them.
struct BufferSlotCache {
    int32_t triCount;
    int32_t runCount;
    D3DTLVERTEX* triBase;
    int32_t runVertices[kD3dRunLimit];
    int32_t runHandles[kD3dRunLimit];
    int32_t lineCount;
};

struct D3DViewContext {
    int32_t originX = 0, originY = 0;
    int32_t width = 0, height = 0;
    int32_t bgWidth = 0, bgHeight = 0;
    uint16_t bgRed = 0, bgGreen = 0, bgBlue = 0;
    int32_t stale = 1;
    IDirectDrawSurface* backBuffer = nullptr;
    IDirectDrawSurface* bgSurface = nullptr;
    IDirectDrawSurface* rowSurface = nullptr;
    IDirectDrawSurface* zBuffer = nullptr;
    IDirectDrawSurface* layer = nullptr;
    IDirectDrawSurface* layerZ = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirect3DDevice* device = nullptr;
    IDirect3DViewport* viewport = nullptr;
    int32_t defaultTexture = 0;
    IDirect3DExecuteBuffer* triBuffers[kD3dBufferPairs] = {};
    IDirect3DExecuteBuffer* lineBuffers[kD3dBufferPairs] = {};
    uint32_t triBufferSizes[kD3dBufferPairs] = {};
    uint32_t lineBufferSizes[kD3dBufferPairs] = {};
    BufferSlotCache slotCaches[kD3dBufferPairs] = {};
    int32_t pairIndex = -1;
    int32_t contextIndex = 0;
    int32_t subRect[4] = {};  // x0, y0, x1, y1
    int32_t subRectSet = 0;
    int32_t inScene = 0;
    HWND window3D = nullptr;
    int32_t frameState = 0;
    int32_t blendedTexture = kD3dNoBlendedTexture;
    uint32_t memFlags = 0;
};

extern D3DViewContext d3dViewContexts[kD3dContextCount];
