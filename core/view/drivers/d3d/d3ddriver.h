// The "D3D" driver record: the driver head grown by what the D3D driver
// keeps per view, and its cached textures.
#pragma once

#include <cstdint>

#include "core/view/view.h"
#include "platform/ddraw/ddraw.h"

// One cached texture made from an image file; the list is pushed at the
// front. While evicted its pixels live only in a system-memory copy and it
// has no handle.
struct D3DTextureEntry {
    D3DTextureEntry* next;
    uint32_t texture;
    IDirectDrawSurface* surface;
    char* fileName;
    float frame;
    int32_t evicted;
    uint32_t useCount;
    int32_t width, height;
    uint32_t lastUsedStamp;
};

struct D3DDriver {
    DriverInstance base;
    uint32_t penColour;
    D3DTextureEntry* textureCache;
    float* gridVertices;  // 3 per grid vertex
    void* backgroundImage;
    uint8_t* textureBuffer;
    int32_t rectTextureSet;
    uint32_t rectTexture;
    IDirectDrawSurface* rectSurface;
    int32_t resolutionInUse;
    uint8_t* pixelCache;
    char* pixelCacheName;
    uint8_t clearColour[3];
    int32_t viewIndex;  // 1-4; selects the view context
    ViewRedrawRequest* request;
    int32_t (*handler)(View* view, ViewRedrawRequest* request);
    int32_t layerStale;
    int32_t lastSolidGrid;
    uint32_t sceneTime;
    uint32_t layerThreshold;
    int32_t backgroundChanged;  // set by every background load and free
};

// The process-wide failure marks of D3D commands: a failure in this
// command (video memory ran out), the previous command failed too, the
// warning was shown.
inline constexpr uint32_t kD3dFailedNow = 0x1;
inline constexpr uint32_t kD3dFailedBefore = 0x2;
inline constexpr uint32_t kD3dWarned = 0x4;
extern uint32_t d3dFailureFlags;
