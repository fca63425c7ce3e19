// Views, eyes and display drivers: the records the view layer keeps and
// the calls other subsystems use to find views, aim eyes and reach the
// drivers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/node.h"
#include "core/view/redraw.h"

struct DriverInstance;
struct View;

// Window area with exclusive x1, y1; all zero = empty.
struct ScreenArea {
    int16_t width, height, x0, y0, x1, y1;
};

struct GridSettings {
    uint16_t flags;  // bit 0 hidden; bits 1, 3, 2 full grid in the -z, -y, -x parallel views
    uint16_t cellsX;
    uint16_t cellsY;
    float halfSizeX;
    float halfSizeY;
    float stepX;
    float stepY;
    float rulerLabelScale;
};

struct SavedEyeState {
    uint16_t eyeFlags;
    int16_t units;
    float zoom;
    float orthoDepth;
    float axes[12];
    float horizontal[3];
};

inline constexpr uint16_t kEyeParallel = 0x1;
inline constexpr uint16_t kEyeBasisStale = 0x2;
inline constexpr uint16_t kEyeZoomChanged = 0x4;
inline constexpr uint16_t kEyeBankStale = 0x8;
inline constexpr uint16_t kEyeBanked = 0x10;
inline constexpr uint16_t kEyeVertical = 0x20;
inline constexpr uint16_t kEyeUpsideDown = 0x40;
inline constexpr uint16_t kEyeToWorldStale = 0x80;

// Node class 2. The axes block of the head holds the position, then the
// x (right), y (up) and z (view direction) axes.
struct EyeNode {
    NodeHeader head;
    uint16_t eyeFlags;
    uint16_t eyeChanges;
    uint32_t projectionStamp;
    Mx34 projection;
    Mx34 viewBasis;
    Mx34 eyeToWorld;
    float scaleX, scaleY;
    float zoom;
    float orthoDepth;
    float horizontal[3];
    float bankSin, bankCos;
    uint16_t units;
};

struct View {
    View* next;
    EyeNode* eye;
    GridSettings grid;
    ScreenArea foregroundArea;
    ScreenArea overlayArea;
    DriverInstance* driver;
    HWND window;
    int16_t preset;
    SavedEyeState savedEyes[5];
    ListHeader pickLists[3];
    uint16_t redrawTimes[4];
    uint16_t displayMode;
    uint16_t stateFlags;  // bit 0 background stale
    uint16_t id;
    uint16_t
        renderFlags;  // kViewRendering while a render writes here; kViewStopRender asks it to stop
};

inline constexpr uint16_t kViewRendering = 0x2;
inline constexpr uint16_t kViewStopRender = 0x4;

enum ViewCommand : int32_t {
    RedrawActive = 0,
    RedrawObject = 1,
    RedrawActiveOnScene = 2,
    RedrawAll = 3,
    RedrawSelection = 8,
    DrawOverlay = 9,
    RestoreOverlay = 10,
    RedrawEdited = 11,
    RedrawPickLists = 13,
    RedrawActiveQuality = 14,
    Paint = 15,
    Activate = 16,
    RenderObjectInRect = 17,
    RenderObjectMasked = 18,
    Paint3dUpdate = 19,
    LightChange = 20,
    RenderArea = 21,
    RenderAreaScene = 22,
    RedrawPointEdit = 23,
    Expose = 24,
    RedrawDisplayMode = 25,
    RedrawAllTimed = 26,
    Resize = 27,
};

using ViewDrawCallback = int32_t (*)(View* view, void* arg, IRect* outArea, uint16_t flags);

// What a redraw entry hands to a driver; built on the caller's stack.
struct ViewRedrawRequest {
    ViewDrawCallback draw;
    void* drawArg;
    ViewDrawCallback background;
    void* backgroundArg;
    ViewDrawCallback third;
    void* thirdArg;
    void* objectA;
    void* objectB;
    uint16_t flags;
};

// The 30 operations of a driver, in slot order.
struct DriverSlots {
    int32_t (*open)(DriverInstance*);
    int32_t (*resize)(DriverInstance*, int32_t isMainView);
    void (*close)(DriverInstance*);
    void (*selectCommand)(DriverInstance*, int32_t code, void* request);
    int32_t (*runCommand)(DriverInstance*);
    int32_t (*drawPolyhedronUnclipped)(DrawContext*, const int32_t* strips, void* polyhedron);
    int32_t (*drawIndexedLines)(LineContext*, const float* vertices, uint32_t count,
                                const int32_t* strips, const Mx34* objectMatrix,
                                const Mx34* eyeMatrix);
    int32_t (*drawPolyhedron)(DrawContext*, const int32_t* strips, void* polyhedron);
    int32_t (*drawLight)(DrawContext*, const void* lightData, void* light);
    int32_t (*drawTexturedFaces)(DrawContext*, void*, void* polyhedron);
    int32_t (*drawLine3D)(LineContext*, const float* p0, const float* p1);
    int32_t (*drawPolyline3D)(LineContext*, void*, void* list, const Mx34* matrix);
    int32_t (*drawMarkerMesh)(DrawContext*, const int32_t* strips, void* mesh);
    void (*setColor)(DriverInstance*, uint16_t colour);
    void (*drawBox)(DrawContext*, void* node);
    int32_t (*drawGrid)(DriverInstance*, EyeNode*, GridSettings*, IRect* area);
    void (*resetDirtyRect)(DriverInstance*);
    void (*releaseObject)(DriverInstance*, void* node);
    int32_t (*applySettings)(DriverInstance*);
    int32_t (*fillRect)(DriverInstance*, int16_t x0, int16_t y0, uint16_t x1, uint16_t y1);
    int32_t (*putPixelRow)(DriverInstance*, uint16_t x0, uint16_t x1, uint16_t y,
                           const uint8_t* pixels);
    void* (*newTexture)(DriverInstance*, uint16_t* logWidth, uint16_t* logHeight,
                        uint32_t* handleOut, void** surfaceOut);
    void* (*materialTexture)(DriverInstance*, void* material, uint16_t* logWidth,
                             uint16_t* logHeight);
    int32_t (*loadTexture)(DriverInstance*, uint8_t logWidth, uint8_t logHeight);
    void (*textureMode)(DriverInstance*, int32_t mode);
    int32_t (*freeBackground)(DriverInstance*);
    int32_t (*loadBackground)(DriverInstance*, uint16_t atom);
    int32_t (*flushTextures)(DriverInstance*);
    int32_t (*hasBackground)(DriverInstance*);
    int32_t (*releaseCache)(DriverInstance*);
};
static_assert(sizeof(DriverSlots) == 30 * sizeof(void*));

// The common head of every driver record.
struct DriverInstance {
    char name[16];
    View* view;
    void* gridMesh;
    int32_t width, height;
    int32_t solidGrid;
    int32_t smoothShading;
    int32_t textured;
    int32_t textureResolution;
    float unitScale;
    IRect viewport;  // inclusive
    int32_t viewportCorners[8];
    float clipBounds[4];
    float halfWidth, halfHeight;
    float centreX, centreY;
    float aspect;
    IRect dirtyRect;  // inclusive; empty = 32767, 32767, -32768, -32768
    int32_t mirror;   // bit 0 negates the y scale, bit 1 the x scale
    DriverSlots slots;
};

struct ScreenSizes {
    int32_t width, height;
};
extern ScreenSizes ScreenSize;
extern ScreenSizes MainViewSize;
extern ScreenSizes SideViewSize;

inline constexpr IRect kEmptyDrawRect = {32767, 32767, -32768, -32768};

// Eyes.
[[nodiscard]] int32_t eyeCreate(EyeNode** out);
void eyeInit(EyeNode* eye, const float position[3], const float target[3], float zoom);
void eyeLookAt(EyeNode* eye, const float* position, const float* target, int32_t levelBank);
[[nodiscard]] float eyeGetBank(EyeNode* eye);
float eyeSetZoom(EyeNode* eye, float zoom);
float eyeScaleZoom(EyeNode* eye, float factor);
void eyeUpdateOrientation(EyeNode* eye);
void eyeSaveState(const EyeNode* eye, SavedEyeState* out);
void eyeRestoreState(EyeNode* eye, const SavedEyeState* in);
void eyeUpdateProjection(DriverInstance* driver, EyeNode* eye);
void eyeScreenToEye(EyeNode* eye, DriverInstance* driver, const int32_t screen[2], float out[6]);
// Saturating conversion of a screen coordinate to whole pixels (toward
// zero); NaN gives 0. Inline: the drivers call it for every vertex.
[[nodiscard]] inline int32_t screenToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Driver base.
[[nodiscard]] DriverInstance* drvInitBase(const char* name, View* view);
void drvSetScreenSize(DriverInstance* driver, int32_t main);
void drvResetViewport(DriverInstance* driver);
void drvSetViewportRect(DriverInstance* driver, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
[[nodiscard]] int32_t drvBuildGrid(DriverInstance* driver);
void drvScreenDeltaToPlane(DriverInstance* driver, int32_t dx, int32_t dy, float out[3]);
int32_t viewSendCommand(View* view, ViewRedrawRequest* request, int32_t code);
// While held (calls nest), whole-scene redraws (RedrawAll, RedrawDisplayMode,
// RedrawAllTimed) are not sent: for a caller that redraws every view when
// it is done, such as the Load command while the scene file's view states
// are set one by one.
void viewsHoldSceneRedraws(int32_t hold);
// A new driver record for the driver bits: 2 "ThreeDR", else 16 "D3D"
// (drawn by "Wire" until that driver exists), else null.
[[nodiscard]] DriverInstance* viewDeviceCreate(uint16_t bits, View* view);
// Replaces the view's driver by the one the bits ask for; a driver that
// fails to open falls back (D3D to ThreeDR, ThreeDR to Wire), and when all
// fail the user sees 5094 "Error Initializing Renderer". 1 switched, 0
// when the view already has that driver or nothing opened.
int32_t viewSetDriver(View* view, uint16_t bits);
// The same for a "Wire" driver; on failure the configured driver is made
// again. 1 switched, 0 already Wire or failed.
int32_t viewUseWireDriver(View* view);
// WM_NCPAINT to the title and menu bars of the view's frame, so that they
// are drawn over the 3D-R output again.
void viewPaintFrameBars(View* view);
void drawCtxInit(DrawContext* ctx, EyeNode* eye, DriverInstance* driver);
int32_t drawCtxDrawTree(void* node, DrawContext* ctx, uint32_t walkMode, uint16_t pen);

// Lines and boxes.
void viewSelectLineRoutines(LineContext* lc, DriverInstance* driver, EyeNode* eye);
void viewProjectPoints(LineContext* lc, const Mx34* matrix, int32_t* out, const float* points,
                       int32_t count);
[[nodiscard]] uint32_t viewClipScreenSegment(float seg[6], float* t0, float* t1);
// The back buffer's bounds for viewClipScreenSegment.
extern float viewClipMaxX, viewClipMaxY;
[[nodiscard]] uint32_t viewClassifyBox(LineContext* lc, const Mx34* matrix, const BBox6* box);
[[nodiscard]] uint32_t viewClassifyBoxD3D(LineContext* lc, const Mx34* matrix, const BBox6* box);
// The box (object space, through the object-to-view matrix m) against the
// view: 0 wholly outside, 1 crossing the border, 2 wholly inside. The D3D
// form is for views whose driver is named "D3D".
[[nodiscard]] int32_t viewClassifyBox(View* view, const BBox6* box, const Mx34* m);
[[nodiscard]] int32_t viewClassifyBoxD3D(View* view, const BBox6* box, const Mx34* m);

// View list.
struct ViewSize;
// Makes a view with the preset in the size record's first word: the first
// in the application window with the driver of state 467, the others in
// view frames with the driver of state 466 + id. 0, -2 out of memory, or
// -51 when no window or driver could be made (nothing is left behind).
[[nodiscard]] int32_t viewCreate(View** out, const ViewSize* size);
[[nodiscard]] View* viewFirst();
[[nodiscard]] View* viewActive();
// Adds a made view to the list head with the default grid (no window, no
// driver yet): the part of view creation that needs no shell.
[[nodiscard]] int32_t viewCreateRecord(View** out, const uint16_t* preset);
View* viewDestroy(View* view);
void viewDestroyAll();
[[nodiscard]] uint16_t viewGetId(View* view);
[[nodiscard]] View* viewFindById(uint16_t id);
[[nodiscard]] View* viewFromWindow(HWND window);
uint32_t viewForEach(uint32_t (*fn)(View*, void*), void* arg);
int32_t viewResetDisplayMode(View* view, void* arg);
int32_t viewsFrameHook(int16_t frame);
int32_t viewActivate(View* view);
void viewNotifyActive(int32_t value);
void viewsMarkAll(int32_t show);
void viewSetNavTarget(View* view);
// Makes the view the main view (view 1).
void viewSetMain(View* view);
// The inclusive drawing rectangle as an area (empty rectangle: all zero).
void screenAreaFromRect(const IRect* r, ScreenArea* out);

// Window events of the views (the window procedures of the application
// window and the view frames call these).
// WM_PAINT of a view window.
int32_t viewPaint(HWND window);
void viewRefreshD3D(View* view);
// A button press at (x, y) of the view's client area; buttons 1 right, 2
// left, 4 Shift, 8 Ctrl, 0x8000 double click. Activates the view and hands
// the press to the current tool.
void viewForwardInput(HWND window, uint16_t x, uint16_t y, uint16_t buttons);
// A character for the current tool; the tool's result (non-zero: taken).
int32_t viewForwardKey(HWND window, uint16_t key);
// The window moved or was sized: the driver gets Resize.
void viewResize(HWND window, uint32_t width, uint32_t height);
// The driver redraws for the window's new size (Expose); the size stays in
// width and height unless the driver needs another.
void viewExpose(HWND window, int32_t* width, int32_t* height);
// 1 when the program palette was selected and realised for the window.
uint32_t viewRealizePalette(HWND window);
// Every driver drops its textures; the first failure, else 0.
int32_t viewsFlushTextures();
// The view's window is going away (WM_DESTROY): the view goes with it.
void viewDestroyFromWindow(HWND window);
// Lays the views out for the screen (half of it when half is non-zero).
void viewsLayoutDefault(int32_t half);
// Lays the views out for the screen unless a layout already ran.
void viewsLayoutEnsure();

// Preset eyes and new views.
struct UndoRecord;
uint32_t viewInitPresets(View* view);
// 0 when the preset is already current; a negative preset reloads the
// current one. 1 otherwise.
uint32_t viewSetPreset(View* view, int32_t preset);
void viewSetPresetTitle(View* view);
void viewUpdateNavState(View* view);
void cmdViewType(int16_t state, int16_t bit);
int32_t cmdNewView(int16_t bit);
// The new view's id, or 0.
int32_t viewNewOfPreset(uint16_t preset);
int32_t viewPushPresetUndo(View* view, uint16_t oldPreset);
int32_t viewPresetUndo(UndoRecord* record, int32_t op, void* payload);
// Installs the handlers of state 20 (new views) and 37-40 (view types).
void viewRegisterStateHandlers();

// Redraw requests.
void viewReqSetQuality(ViewRedrawRequest* req);
void viewReqSetQualityObject(ViewRedrawRequest* req);
int32_t viewsRedrawAll(int32_t code, ViewRedrawRequest* req);
void viewRedrawCurrent(View* view);
void viewsRedrawObjectDeformMode(void* object);
void viewsRedrawObjectPointMode(void* object);
void viewsRedrawObjectEdit(void* object);
void viewsRedrawObjectPointEdit(void* object);
void viewsRedrawCurrentQuality(int32_t full);
void viewsRedrawSceneTimed();
void viewRedrawScene(View* view);
void viewRedrawSceneFlags(View* view, uint16_t flags);
void viewRedrawSceneDisplay(View* view);
void viewsRedrawOtherViews(View* except, void* object);
void viewsFlushDirtyArea();
void viewsNotifyLightChange();
void viewsRenderArea(View* target, IRect* area);
// Renders the current object (objectFlag non-zero) or the scene into the view.
void viewsRenderAreaScene(View* target, int32_t objectFlag);
void viewsRenderObjectMasked(View* target, void* polyhedron, uint8_t* faceFlags);
void viewsRenderObjectInRect(View* target, void* polyhedron, uint32_t face);
void viewsPaint3dUpdate(View* target, void* object, void* data);

// The draw callbacks of the requests.
int32_t drawActiveObject(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t drawEditedObject(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t drawPointEditObject(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t drawDeformObject(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t drawPointModeObject(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t drawObjectDisplayMode(View* view, void* arg, IRect* outArea, uint16_t flags);
struct PickListPass {
    void* object;
    uint32_t walkMode;
    uint16_t pen;
    int16_t pickList;  // -1 none
};
int32_t drawPickListPass(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t viewDrawGridCallback(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t sceneDrawBackground(View* view, void* arg, IRect* outArea, uint16_t flags);
int32_t sceneDrawExcept(View* view, void* arg, IRect* outArea, uint16_t flags);
