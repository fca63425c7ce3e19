// What the hardware drivers' records share: the record made over the
// driver base, the view's bit in the per-view settings and the settings
// read, the scene's background colour, the texture side and work buffer of
// a resolution code, the grid's work array and the loading of an object's
// textures.
#pragma once

#include <cstddef>
#include <cstdint>

struct DriverInstance;
struct MaterialNode;
struct Polyhedron;
struct View;

// A driver record of size bytes whose first part is the base instance of
// drvInitBase, the rest zeroed; null (the failure written to the error
// output) when memory runs out.
[[nodiscard]] DriverInstance* drvCreateRecord(const char* name, View* view, size_t size);
// The view's bit (views 1-4), 0 for another view.
[[nodiscard]] uint16_t drvViewBit(const DriverInstance* driver);
// The slot of a view's textures in a material: views 1-4 their own, any
// other id the first.
[[nodiscard]] uint32_t drvTextureSlot(int32_t id);
// Takes the view's bit out of the background-shown state.
void drvClearShowBack(const DriverInstance* driver);
// The live scene's background colour, mid grey without a scene.
void drvSceneBackground(uint8_t out[3]);
// Reads the view's settings into the driver base: solid grid and textures
// from the view's bit, smooth shading and the texture resolution from the
// states of view id (1-4).
void drvReadSettings(DriverInstance* driver, uint16_t id);
// Texels a side of the cache textures for a resolution code (1, 2, 4, 8),
// 0 for others.
[[nodiscard]] int32_t drvTextureSide(int32_t code);
// Bytes of the texture work buffer for a resolution code: 16 a texel of a
// side-by-side square, and one more (a code without a side still gets a
// buffer).
[[nodiscard]] size_t drvTextureBufferBytes(int32_t code);
// Room for the grid mesh's vertices, 12 bytes each (at least one); null
// when memory runs out.
[[nodiscard]] float* drvGridWorkArray(const DriverInstance* driver);
// Looks up the texture of every material of p that has an image texture
// (kind 4): -1 at the first that cannot be loaded, else 0.
[[nodiscard]] int32_t drvLoadObjectTextures(Polyhedron* p, DriverInstance* driver,
                                            int32_t (*lookup)(MaterialNode*, DriverInstance*));
// The same for every polyhedron under node, depth first: the first failure.
[[nodiscard]] int32_t drvLoadTreeTextures(void* node, DriverInstance* driver,
                                          int32_t (*lookup)(MaterialNode*, DriverInstance*));
