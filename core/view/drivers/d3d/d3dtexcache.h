// The D3D driver's texture cache (see d3dtexcache.cpp).
#pragma once

#include <cstdint>

struct DriverInstance;
struct MaterialNode;
struct Polyhedron;
struct IDirectDrawSurface;

// 0, -1 no image file or an image that cannot be used, -2 out of memory or
// no texture surface.
[[nodiscard]] int32_t d3dLookupTexture(MaterialNode* material, DriverInstance* driver);
// -1 at the first material whose texture cannot be loaded, else 0.
[[nodiscard]] int32_t d3dLoadObjectTextures(Polyhedron* p, DriverInstance* driver);
[[nodiscard]] int32_t d3dLoadSceneTextures(DriverInstance* driver);
void d3dClearSceneTextureSlots(DriverInstance* driver);
// The slot of the view's textures in a material, by the driver's view index.
[[nodiscard]] uint32_t d3dTextureSlot(const DriverInstance* driver);
// Slot 27: the cache and the scratch texture freed, the scene's textures
// loaded again. 0.
int32_t d3dFlushTextures(DriverInstance* driver);
// Slots 21-24, the material rectangle's scratch texture: its pixel buffer
// (null when no surface can be made), a material's image pixels, the
// buffer copied into the surface (0, -1 for sizes past the scratch
// texture), the blend mode (nothing to do).
void* d3dNewTexture(DriverInstance* driver, uint16_t* logWidth, uint16_t* logHeight,
                    uint32_t* handleOut, void** surfaceOut);
void* d3dMaterialTexture(DriverInstance* driver, void* material, uint16_t* logWidth,
                         uint16_t* logHeight);
int32_t d3dLoadTexture(DriverInstance* driver, uint8_t logWidth, uint8_t logHeight);
void d3dTextureMode(DriverInstance* driver, int32_t mode);
// Texels a side of the view's cache textures (0 for an unknown code).
[[nodiscard]] int32_t d3dTextureSide(const DriverInstance* driver);
// Enters a texture surface of side x side made for the file and frame: 0,
// or -2 out of memory (the surface then goes once the frame has been shown
// and the material loses the handle).
[[nodiscard]] int32_t d3dCacheTexture(DriverInstance* driver, MaterialNode* material, uint32_t handle,
                                      IDirectDrawSurface* surface, const char* file, float frame,
                                      int32_t side);
// The image file read at the view's texture resolution into the texture
// the material already has for the driver's view: 0, -2 when it has none,
// -1 when the file cannot be used.
[[nodiscard]] int32_t d3dReloadTextureFromFile(MaterialNode* material, DriverInstance* driver,
                                               const char* fileName);
