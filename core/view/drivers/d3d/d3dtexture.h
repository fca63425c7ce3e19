// The D3D driver's texture surfaces: making them with their texture
// handles, writing RGBA texels in the screen's layout and reading rows
// back, releases now or after the frame, and the eviction of cached
// textures to system memory when video memory runs out.
#pragma once

#include <cstdint>

#include "core/view/drivers/d3d/d3ddriver.h"

// The texture handle, or 0 (with *surfaceOut null) on failure; with
// systemMemory 1 a plain system-memory copy, no handle, result 0. A
// texture that cannot be made even after eviction marks the command failed.
uint32_t d3dCreateTextureSurface(DriverInstance* driver, int32_t viewId, uint16_t width,
                                 uint16_t height, IDirectDrawSurface** surfaceOut,
                                 int32_t systemMemory);
void d3dCreateOffscreenSurface(uint16_t width, uint16_t height, IDirectDrawSurface** surfaceOut,
                               int32_t inVideoMemory);
// pixels: width x height of red, green, blue, alpha, top row first. packed
// 0 for texture surfaces (alpha kept), 1 for off-screen ones.
void d3dCopyPixelsToSurface(int32_t packed, uint16_t width, uint16_t height,
                            IDirectDrawSurface* surface, const uint8_t* pixels);
// The surface's first row as RGBA or as blue, green, red; depth 0 = the
// screen's.
void d3dReadSurfaceRowRGBA(int32_t packed, uint16_t width, IDirectDrawSurface* surface, uint8_t* out,
                           int32_t depth);
void d3dReadSurfaceRowRGB(int32_t packed, uint16_t width, IDirectDrawSurface* surface, uint8_t* out,
                          int32_t depth);
void d3dReleaseInterface(IDirectDrawSurface* surface);
void d3dDeferRelease(uint32_t textureHandle, IDirectDrawSurface* surface);
void d3dSetBlackColorKey(IDirectDrawSurface* surface);
// 0, -1 when the texture cannot be brought back, -16 for a size of 0.
[[nodiscard]] int32_t d3dTouchTexture(DriverInstance* driver, D3DTextureEntry* entry, uint32_t stamp);
// 0 when that many texels were given back, -1 when nothing was left to
// give, -16 for an entry of size 0.
[[nodiscard]] int32_t d3dEvictTextures(DriverInstance* driver, int32_t texels, uint32_t stamp);
[[nodiscard]] D3DTextureEntry* d3dPickEvictionVictim(D3DTextureEntry** listHead, int32_t texels,
                                                     uint32_t stamp);
