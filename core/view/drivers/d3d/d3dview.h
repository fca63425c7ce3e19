// The D3D driver's entry points and its view contexts' routines.
#pragma once

#include <cstdint>

#include "core/view/drivers/d3d/d3dcontext.h"
#include "core/view/drivers/d3d/d3ddriver.h"

inline D3DDriver* d3dOf(DriverInstance* d) {
    return reinterpret_cast<D3DDriver*>(d);
}
inline const D3DDriver* d3dOf(const DriverInstance* d) {
    return reinterpret_cast<const D3DDriver*>(d);
}

// The number of D3D drivers open now.
extern int32_t d3dDriverCount;

[[nodiscard]] DriverInstance* d3dCreate(const char* name, View* view);
// 0, or -51 when the context cannot be built twice in a row or memory runs out.
[[nodiscard]] int32_t d3dOpen(DriverInstance* driver);
int32_t d3dResize(DriverInstance* driver, int32_t fullSize);
void d3dClose(DriverInstance* driver);
// 1, or 0 when the context cannot be set up again.
[[nodiscard]] int32_t d3dViewRefresh(DriverInstance* driver);
// Frees the cached textures of every view whose driver is "D3D".
void d3dReleaseAllViews();

// 0, or 1 when the context's objects cannot be built.
[[nodiscard]] int32_t d3dContextOpen(int32_t viewIndex, HWND window, DriverInstance* driver,
                                     int32_t* outWidth, int32_t* outHeight, int32_t measureOnly);
void d3dContextClose(int32_t viewIndex);
void d3dReleaseContext(D3DViewContext* context);
[[nodiscard]] D3DViewContext* d3dContextOf(int32_t viewIndex);
// All four zero: the whole view; else the rectangle, clamped (written back).
void d3dSetSubRect(DriverInstance* driver, int32_t viewIndex, int16_t* x0, int16_t* y0, int16_t* x1,
                   int16_t* y1);
void d3dGetSubRect(int32_t viewIndex, float out[4]);
// 0, or 1 on failure.
int32_t d3dClearSubRect(int32_t viewIndex);
int32_t d3dSetFillMode(int32_t viewIndex, int32_t wire);
int32_t d3dSetShadeMode(int32_t viewIndex, int32_t smooth);
int32_t d3dSetBackgroundColour(int32_t viewIndex, int32_t red, int32_t green, int32_t blue,
                               int32_t apply);
// True when both copies (back buffer and z-buffer) succeeded.
bool d3dSaveLayer(int32_t viewIndex);
bool d3dRestoreLayer(int32_t viewIndex, const RECT* rect);

// The background image of a view context: made from width x height RGBA
// pixels (rows top first), or released.
void d3dSetBackgroundImage(int32_t viewIndex, int32_t width, int32_t height, const uint8_t* pixels);
void d3dDropBackgroundImage(int32_t viewIndex);
// Pixel rows: n RGBA pixels (at most 1,600) into the row surface, which is
// then copied into the back buffer at (x, y), cut to it, and to the window.
void d3dRowToSurface(int32_t viewIndex, int32_t n, int32_t packed, const uint8_t* pixels);
void d3dPutRow(int32_t viewIndex, int32_t x, int32_t y, int32_t n);
// Slots 25, 26, 28 and 20.
int32_t d3dLoadBackground(DriverInstance* driver, uint16_t atom);
int32_t d3dFreeBackground(DriverInstance* driver);
int32_t d3dHasBackground(DriverInstance* driver);
int32_t d3dPutPixelRow(DriverInstance* driver, uint16_t x0, uint16_t x1, uint16_t y,
                       const uint8_t* pixels);
