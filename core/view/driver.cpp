// The common head of the display drivers: the base constructor with its
// default operations, the viewport helpers, the construction grid, the
// command sender and the drawing contexts, and the draw calls the node
// classes make through a context.
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/treewalk.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

// Builds a driver record with do-nothing default slots, a grid mesh and a viewport, and forwards
// draw calls to whatever the slots then hold. The size set by drvSetScreenSize fixes the centre
// and aspect and flows on into the viewport, its corners and the clip bounds. Slots that
// drvInitBase leaves out stay null, and most forwarders test for that and then draw nothing.
// selectCommand and runCommand are called untested, so a driver must fill both before its view
// receives a command.
ScreenSizes ScreenSize = {1024, 768};
ScreenSizes MainViewSize = {640, 480};
ScreenSizes SideViewSize = {320, 240};

namespace {
View* mainViewOf() {
    return viewMain();
}

int32_t defaultZero(DriverInstance*) {
    return 0;
}
int32_t defaultOne(DriverInstance*) {
    return 1;
}
int32_t defaultDrawLight(DrawContext*, const void*, void*) {
    return 0;
}
int32_t defaultTexturedFaces(DrawContext*, void*, void*) {
    return 0;
}
void defaultSetColor(DriverInstance*, uint16_t) {}
void defaultDrawBox(DrawContext*, void*) {}
int32_t defaultDrawGrid(DriverInstance*, EyeNode*, GridSettings*, IRect*) {
    return 1;
}
void defaultResetDirtyRect(DriverInstance* d) {
    d->dirtyRect = kEmptyDrawRect;
}
void defaultReleaseObject(DriverInstance*, void*) {}
int32_t defaultFillRect(DriverInstance*, int16_t, int16_t, uint16_t, uint16_t) {
    return 0;
}
int32_t defaultPutPixelRow(DriverInstance*, uint16_t, uint16_t, uint16_t, const uint8_t*) {
    return 0;
}
void* defaultNewTexture(DriverInstance*, uint16_t*, uint16_t*, uint32_t*, void**) {
    return nullptr;
}
void* defaultMaterialTexture(DriverInstance*, void*, uint16_t*, uint16_t*) {
    return nullptr;
}
int32_t defaultLoadTexture(DriverInstance*, uint8_t, uint8_t) {
    return 0;
}
void defaultTextureMode(DriverInstance*, int32_t) {}
int32_t defaultLoadBackground(DriverInstance*, uint16_t) {
    return 0;
}
int32_t defaultReleaseCache(DriverInstance* d) {
    // The pointer is cleared before the tree is deleted, so a second call finds nothing to free.
    void* mesh = d->gridMesh;
    d->gridMesh = nullptr;
    if (mesh) (void)nodeDeleteTree(mesh);
    return 0;
}

struct TreeDraw {
    // Carries the context through the walker's single untyped argument.
    DrawContext* ctx;
};

int32_t drawOne(void* node, void* arg) {
    (void)nodeDraw(node, static_cast<TreeDraw*>(arg)->ctx);
    // The result of nodeDraw is dropped; drawCtxDrawTree takes its answer from the context's
    // status instead.
    return 0;
}
}  // namespace

// Returns null when the record or its grid cannot be made. The caller overrides the default slots
// afterwards.
DriverInstance* drvInitBase(const char* name, View* view) {
    auto* d = static_cast<DriverInstance*>(memCalloc(sizeof(DriverInstance)));
    if (!d) return nullptr;
    // At most size - 1 characters are copied and the record starts zeroed, so even a cut name ends
    // in a zero byte.
    std::strncpy(d->name, name, sizeof d->name - 1);
    d->view = view;
    DriverSlots& s = d->slots;
    s.drawLight = defaultDrawLight;
    s.drawTexturedFaces = defaultTexturedFaces;
    s.setColor = defaultSetColor;
    s.drawBox = defaultDrawBox;
    s.drawGrid = defaultDrawGrid;
    s.resetDirtyRect = defaultResetDirtyRect;
    s.releaseObject = defaultReleaseObject;
    s.applySettings = defaultOne;
    s.fillRect = defaultFillRect;
    s.putPixelRow = defaultPutPixelRow;
    s.newTexture = defaultNewTexture;
    s.materialTexture = defaultMaterialTexture;
    s.loadTexture = defaultLoadTexture;
    s.textureMode = defaultTextureMode;
    s.freeBackground = defaultZero;
    s.loadBackground = defaultLoadBackground;
    s.flushTextures = defaultZero;
    s.hasBackground = defaultZero;
    s.releaseCache = defaultReleaseCache;
    d->dirtyRect = kEmptyDrawRect;
    // Freeing the record alone is enough here, because drvBuildGrid has already deleted its
    // partial mesh.
    if (drvBuildGrid(d) < 0) {
        memFree(d);
        return nullptr;
    }
    // While no main view exists the driver gets the main size, otherwise the side size.
    drvSetScreenSize(d, mainViewOf() ? 0 : 1);
    return d;
}

void drvSetScreenSize(DriverInstance* d, int32_t main) {
    if (!d) return;
    const ScreenSizes& size = main ? MainViewSize : SideViewSize;
    d->width = size.width;
    d->height = size.height;
    d->mirror = 1;
    d->unitScale = 1.0f;
    // Half of size - 1 is the middle between the first and last pixel: 640 x 480 gives 319.5 and
    // 239.5, and an aspect of about 1.334.
    d->halfWidth = d->centreX = static_cast<float>(d->width - 1) * 0.5f;
    d->halfHeight = d->centreY = static_cast<float>(d->height - 1) * 0.5f;
    // A height of 1 makes halfHeight 0, so the aspect falls back to 1 instead of dividing by it.
    d->aspect = d->halfHeight != 0 ? d->halfWidth / d->halfHeight : 1.0f;
    drvResetViewport(d);
}

void drvResetViewport(DriverInstance* d) {
    drvSetViewportRect(d, 0, 0, static_cast<int16_t>(d->width - 1),
                       static_cast<int16_t>(d->height - 1));
}

// Both corners are inclusive, so a full 640 x 480 view is 0, 0, 639, 479. The rectangle is stored
// in three forms that must change together, which is why it should be set through here.
void drvSetViewportRect(DriverInstance* d, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    d->viewport = {x0, y0, x1, y1};
    // The corners run around the rectangle from (x0, y1), as x, y pairs.
    const int32_t corners[8] = {x0, y1, x1, y1, x1, y0, x0, y0};
    std::memcpy(d->viewportCorners, corners, sizeof corners);
    d->clipBounds[0] = x0;
    d->clipBounds[1] = y0;
    d->clipBounds[2] = x1;
    d->clipBounds[3] = y1;
}

// Makes a flat mesh at z = 0 with one four-cornered face per cell, and returns 0 or -2. The new
// pointer overwrites gridMesh without freeing an earlier mesh, so a rebuild must delete the old
// one first.
int32_t drvBuildGrid(DriverInstance* d) {
    const GridSettings* g = d->view ? &d->view->grid : nullptr;
    const GridSettings defaults = {0x22, 18, 22, 9.0f, 11.0f, 1.0f, 1.0f, 10.0f};
    if (!g) g = &defaults;
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0 || !p) return -2;
    const uint32_t nx = g->cellsX, ny = g->cellsY;
    // A grid of 2 x 1 cells has 3 * 2 = 6 vertices and 2 faces.
    const uint32_t nv = (nx + 1) * (ny + 1);
    const uint32_t nf = nx * ny;
    p->vertices = static_cast<float*>(memAlloc(size_t(nv) * 3 * sizeof(float)));
    p->uvs = static_cast<float*>(memAlloc(size_t(nv) * 2 * sizeof(float)));
    // The table is zeroed and has at least one slot, so a grid without cells is not mistaken for a
    // failed allocation.
    p->faces = static_cast<PolyFace**>(memCalloc(size_t(nf ? nf : 1) * sizeof(PolyFace*)));
    bool ok = p->vertices && p->uvs && p->faces;
    if (ok) {
        p->vertexCount = nv;
        p->uvCount = nv;
        uint32_t v = 0;
        for (uint32_t r = 0; r <= ny; ++r) {
            // Rows run from +halfSizeY down to -halfSizeY; with no cells in y the single row lies
            // at 0.
            const float y = ny ? g->halfSizeY - 2.0f * g->halfSizeY * float(r) / float(ny) : 0;
            for (uint32_t c = 0; c <= nx; ++c, ++v) {
                const float x = nx ? g->halfSizeX - 2.0f * g->halfSizeX * float(c) / float(nx) : 0;
                p->vertices[3 * v] = x;
                p->vertices[3 * v + 1] = y;
                p->vertices[3 * v + 2] = 0;
                p->uvs[2 * v] = nx ? float(c) / float(nx) : 0;
                p->uvs[2 * v + 1] = ny ? float(r) / float(ny) : 0;
            }
        }
        for (uint32_t r = 0; ok && r < ny; ++r) {
            for (uint32_t c = 0; c < nx; ++c) {
                PolyFace* f = faceNewEmpty(4);
                if (!f) {
                    ok = false;
                    break;
                }
                // Vertices are numbered row by row. With nx = 2, the cell r = 0, c = 1 has base 1
                // and corners 1, 2, 5, 4, which run counter-clockwise seen from +z because x and y
                // both fall as the indices rise.
                const uint32_t base = r * (nx + 1) + c;
                const uint32_t corner[4] = {base, base + 1, base + 1 + (nx + 1), base + (nx + 1)};
                for (int i = 0; i < 4; ++i) f->corners[i].vertex = f->corners[i].uv = corner[i];
                f->normalCorners[0] = 0;
                f->normalCorners[1] = 1;
                f->normalCorners[2] = 2;
                // The count grows only with a stored face, so after a failure it covers just the
                // faces that exist.
                p->faces[p->faceCount++] = f;
            }
        }
    }
    if (ok) {
        // Needs the complete face list. Its success is read from edgeStrips.
        polyhBuildEdges(p);
        ok = p->edgeStrips && polyhInitMaterialsTree(p) >= 0;
    }
    if (ok && p->materials.count > 0 && p->materials.entries[0].material)
        (void)matSetProp(static_cast<MaterialNode*>(p->materials.entries[0].material), 4, 4, 0);
    if (ok) ok = nodeSetName(p, "grid", 0) >= 0;
    // Failures after the mesh was created all end here, with one deletion for whatever was built
    // so far.
    if (!ok) {
        (void)nodeDeleteTree(p);
        d->gridMesh = nullptr;
        return -2;
    }
    d->gridMesh = p;
    return 0;
}

void drvScreenDeltaToPlane(DriverInstance* d, int32_t dx, int32_t dy, float out[3]) {
    if (d) {
        out[0] = float(dx) / d->halfWidth * 0.5f;
        out[1] = float(dy) / d->halfWidth * -0.5f;
    } else {
        const float w = float(ScreenSize.width ? ScreenSize.width : 1);
        out[0] = float(dx) / w;
        out[1] = float(-dy) / w;
    }
    out[2] = 0;
}

namespace {
int32_t gSceneRedrawHolds = 0;
}  // namespace

// Holds nest: two holds need two releases. A release too many is clamped to 0, so it cannot cancel
// a later hold.
void viewsHoldSceneRedraws(int32_t hold) {
    gSceneRedrawHolds += hold ? 1 : -1;
    if (gSceneRedrawHolds < 0) gSceneRedrawHolds = 0;
}

int32_t viewSendCommand(View* view, ViewRedrawRequest* request, int32_t code) {
    if (!sceneGetCurrent() || !view || !view->driver) return 0;
    // Held redraws are dropped, not queued, so a redraw still wanted after the release must be
    // sent again. Other codes pass through.
    if (gSceneRedrawHolds > 0 &&
        (code == RedrawAll || code == RedrawDisplayMode || code == RedrawAllTimed))
        return 0;
    DriverInstance* d = view->driver;
    // Must come before runCommand, which receives only the driver and so depends on the command
    // chosen here.
    d->slots.selectCommand(d, code, request);
    (void)d->slots.runCommand(d);
    // The 3D-R output is drawn over the frame's bars and the strips' icons.
    if (std::strcmp(d->name, "ThreeDR") == 0) {
        if (code == RedrawObject || code == RedrawActiveOnScene || code == DrawOverlay)
            viewPaintFrameBars(view);
        dockRepaintPopupIcons();
    }
    return 0;
}

// The whole context is overwritten, so fields of the caller's own must be set after this call.
// Without an eye the view matrix is the identity.
void drawCtxInit(DrawContext* ctx, EyeNode* eye, DriverInstance* driver) {
    *ctx = DrawContext{};
    ctx->driver = driver;
    ctx->eye = eye;
    ctx->depthLimit = -8e18f;
    ctx->viewMatrix = eye ? eye->projection : kMxIdentity;
    ctx->screenRect = kEmptyDrawRect;
    viewSelectLineRoutines(&ctx->line, driver, eye);
}

// Draws the tree with pen as the highlight and then restores the old one, so calls can nest. The
// status is not cleared first: a drawn bit left by an earlier draw in the same context is returned
// too. The result is that bit or 0, not a plain 1.
int32_t drawCtxDrawTree(void* node, DrawContext* ctx, uint32_t walkMode, uint16_t pen) {
    const uint16_t saved = ctx->highlight;
    ctx->highlight = pen;
    TreeDraw td{ctx};
    TreeWalkRequest walk;
    treeWalkInit(&walk);
    walk.callback = drawOne;
    walk.argument = &td;
    walk.mode = walkMode;
    (void)treeWalk(node, &walk);
    ctx->highlight = saved;
    return ctx->status & kRedrawDrawn;
}

// The draw calls of the node classes, each through the driver's slot.
void drvSetPen(DriverInstance* drv, int32_t pen) {
    // The pen is cut to 16 bits, so -1 reaches the driver as 65535.
    if (drv) drv->slots.setColor(drv, static_cast<uint16_t>(pen));
}

void drvBeginObject(DriverInstance* drv, void*) {
    if (drv) drv->slots.resetDirtyRect(drv);
}

int32_t drvDrawOutlines(DriverInstance* drv, DrawContext* req, const float* vertices, int32_t count,
                        const int32_t* indices, const Mx34* objectXform) {
    if (!drv || !req || !indices || !drv->slots.drawIndexedLines) return 0;
    // Line routines are chosen on first use. A context that already has a driver keeps its
    // routines, even when drv is a different one.
    if (!req->line.driver) viewSelectLineRoutines(&req->line, drv, req->eye);
    return drv->slots.drawIndexedLines(&req->line, vertices, static_cast<uint32_t>(count), indices,
                                       objectXform, &req->viewMatrix);
}

int32_t drvDrawOutlines(DriverInstance* drv, DrawContext* req, const float* vertices, int32_t count,
                        const int16_t* indices, const Mx34* objectXform) {
    // The 16-bit list must end in -1. It is widened into a temporary copy, terminator included: 0,
    // 1, -1 gives n = 2 and three entries. The copy is freed on return, so the slot must not keep
    // the pointer.
    if (!indices) return 0;
    size_t n = 0;
    while (indices[n] != -1) ++n;
    auto* wide = static_cast<int32_t*>(memAlloc((n + 1) * sizeof(int32_t)));
    if (!wide) return 0;
    for (size_t i = 0; i <= n; ++i) wide[i] = indices[i];
    const int32_t rc = drvDrawOutlines(drv, req, vertices, count, wide, objectXform);
    memFree(wide);
    return rc;
}

// Returns the live record, not a copy; the next drvBeginObject resets it through the slot.
IRect* drvChangedRect(DriverInstance* drv) {
    return drv ? &drv->dirtyRect : nullptr;
}

void drvDrawLine(DriverInstance* drv, const float* a, const float* b) {
    if (!drv || !drv->slots.drawLine3D) return;
    // The line context is built anew for each call, so nothing carries over between single lines.
    LineContext lc{};
    EyeNode* eye = drv->view ? drv->view->eye : nullptr;
    viewSelectLineRoutines(&lc, drv, eye);
    (void)drv->slots.drawLine3D(&lc, a, b);
}

int32_t drvDrawPolyhedron(DriverInstance* drv, DrawContext* req, const int32_t* edges, void* obj) {
    if (!drv || !drv->slots.drawPolyhedron) return 0;
    // req is read without a test, so it must not be null once the slot is filled.
    if (!req->line.driver) viewSelectLineRoutines(&req->line, drv, req->eye);
    return drv->slots.drawPolyhedron(req, edges, obj);
}

int32_t drvDrawPolyhedronUnclipped(DriverInstance* drv, DrawContext* req, const int32_t* edges,
                                   void* obj) {
    if (!drv || !drv->slots.drawPolyhedronUnclipped) return 0;
    if (!req->line.driver) viewSelectLineRoutines(&req->line, drv, req->eye);
    return drv->slots.drawPolyhedronUnclipped(req, edges, obj);
}

void drvDrawBox(DriverInstance* drv, DrawContext* req, void* obj) {
    // drv only selects the slot; the slot itself receives just req and obj.
    if (drv && drv->slots.drawBox) drv->slots.drawBox(req, obj);
}

const char* drvName(DriverInstance* drv) {
    // Never null, so the result can go straight into a string comparison.
    return drv ? drv->name : "";
}
