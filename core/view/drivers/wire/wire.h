// The "Wire" display driver: wireframes drawn into off-screen pixel
// surfaces (scene layer, back buffer) and copied to the view window.
#pragma once

#include <cstdint>

#include "core/view/drivers/wire/surface.h"
#include "core/view/view.h"

struct WireDriver {
    DriverInstance base;
    PixelSurface* windowSurface;
    PixelSurface* backBuffer;
    PixelSurface* sceneLayer;
    PixelSurface* background;
    DrawList* drawList;
    ViewRedrawRequest* request;
    int32_t (*handler)(View* view, ViewRedrawRequest* request);
    // Where the scene layer may differ from the fill of its last whole
    // clear (whose pen it keeps), and where the back buffer may differ
    // from the scene layer: a full redraw clears and copies only these.
    PixelBox sceneInk;
    PixelBox backStale;
    HPEN clearPen;
    PenColour clearColour;
    // After a full redraw with nothing over the scene the two layers trade
    // places: the back buffer holds the scene just drawn, and the scene
    // layer (the last one) is copied from it only when something is drawn
    // on either or the scene layer is read (sceneStale until then). The
    // back buffer's box and pen are then those of its own last clear.
    bool sceneStale;
    PixelBox backInk;
    HPEN backClearPen;
    PenColour backClearColour;
};

[[nodiscard]] DriverInstance* wireCreate(const char* name, View* view);
uint32_t wireReadPixelRun(DriverInstance* driver, uint16_t x0, uint16_t x1, uint16_t y,
                          uint32_t* out);

// Makes the scene layer hold the scene again where a full redraw left it
// to the back buffer alone (before the layers are read directly).
void wireSyncLayers(DriverInstance* driver);

// How a full redraw clears the scene layer where it was drawn on: 0 by
// the cheaper of running the drawing again and filling its box, 1 always
// by running it again (tests).
void wireSetClearByReplay(int32_t mode);

// Driver-level drawing calls: each grows the dirty rectangle and appends
// to the draw list.
void wireMoveTo(DriverInstance* driver, int16_t x, int16_t y);
void wireLineTo(DriverInstance* driver, int16_t x, int16_t y);
void wireLine(DriverInstance* driver, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void wireFillArea(DriverInstance* driver, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void wireClear(DriverInstance* driver);
void wirePointMarker(DriverInstance* driver, int16_t x, int16_t y);
void wireSetColor(DriverInstance* driver, uint16_t pen);

int32_t wireFillRect(DriverInstance* driver, int16_t x0, int16_t y0, uint16_t x1, uint16_t y1);
int32_t wirePutPixelRow(DriverInstance* driver, uint16_t x0, uint16_t x1, uint16_t y,
                        const uint8_t* pixels);
int32_t wireLoadBackground(DriverInstance* driver, uint16_t atom);
int32_t wireFreeBackground(DriverInstance* driver);
int32_t wireHasBackground(DriverInstance* driver);

// Wireframe drawing.
int32_t wireDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* polyhedron);
int32_t wireDrawPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* polyhedron);
int32_t wireDrawIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                             const int32_t* strips, const Mx34* objectMatrix,
                             const Mx34* eyeMatrix);
int32_t wireDrawLine3D(LineContext* lc, const float* p0, const float* p1);
int32_t wireDrawPolyline3D(LineContext* lc, void*, void* list, const Mx34* matrix);
int32_t wireDrawGrid(DriverInstance* driver, EyeNode* eye, GridSettings* grid, IRect* area);
