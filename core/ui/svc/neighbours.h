// What the shell's start-up, shut-down, message loop and main windows ask
// of the subsystems that are not built yet: views and display drivers (4),
// point editing (5), object tools (6), animation (7), the render front end
// (10), skeletons and physics (13), metaballs and 3D paint (14), VRML and
// internet (15), extensions and plug-ins (16) and the key-frame editor
// (17). Each has its final name and signature; the bodies in svc/*.cpp are
// weak stand-ins with the least behaviour the shell relies on (nothing to
// start, nothing to stop, no views, no other instance, no editor), so the
// subsystem that builds the real one replaces them without touching a
// caller.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct View;

// ---- 4: views, navigation and display drivers ----------------------------

// The display state that the shell and the panels read (ini keys `mode` and
// `setpixel`, the palette and the program's colour cube in it).
struct DisplaySettings {
    int32_t paletteSize;  // above 0: the display uses a palette
    uint16_t cubeBase;    // index of the colour cube's first entry
    uint16_t nextFree;    // next palette entry a colour pair may take
    int32_t mode;         // 1 DDB, 2 Mixed, 3 DIB, 4 Low
    int32_t setPixel;     // non-zero: rows are drawn pixel by pixel
    int32_t d3dHardware;  // non-zero: the Direct3D driver runs on hardware
    HPALETTE palette;     // the program's logical palette, or null
};
extern DisplaySettings displaySettings;
// The redraw module's bounding-box threshold (copied from state 305).
extern uint16_t redrawBoxThreshold;

struct ViewSize {
    uint16_t zero;
    uint16_t width;
    uint16_t height;
};
// A colour pair: pen and solid brush of one colour and its palette index.
struct GdiBrushPair {
    HPEN pen;
    HBRUSH brush;
    uint8_t red, green, blue;
    uint16_t paletteIndex;
};

void dispConfigDialog();
// 0 or a negative code; *out null while there are no views.
[[nodiscard]] int32_t viewCreate(View** out, const ViewSize* size);
void viewDestroyAll();
void viewDestroyFromWindow(HWND window);
int32_t viewsLayout(int32_t width, int32_t height, int32_t queryScreen);
void viewSetNavTarget(View* view);
void viewNotifyActive(int32_t active);
// 0 when Direct3D is usable, non-zero otherwise.
[[nodiscard]] int32_t d3dStartup();
void d3dShutdown();
void d3dReleaseAllViews();
void viewMeasureLoopSpeed();
void viewMeasureDrawSpeed(View* view);
void viewsRedrawSceneTimed();
// Makes the navigation tool active when on is non-zero; 1.
int32_t navActivateTool(int32_t on);
// Reacts to a change of a navigation mode state (306, 311, 314, 588).
void navUpdateMode(uint16_t index, uint16_t value, int32_t flag);
// The view's display driver applies the display states (driver slot 18).
void drvApplySettings(View* view);
[[nodiscard]] GdiBrushPair* gdiBrushPairCreate(COLORREF colour, int32_t ownEntry);
void gdiBrushPairFree(GdiBrushPair* pair);
// Palette index (before the cube's base) of a colour through the 4 x 4
// ordered dither, by the pixel's column counter and row.
[[nodiscard]] uint8_t gdiDitherIndex(COLORREF colour, int32_t column, int32_t row);

// ---- 2: the panel manager and the view frame windows (the shell's own) ----

// Shows the user the control bound to (state, value) (tutorial playback;
// dock.cpp).
int32_t panelFindControlAt(uint16_t state, uint16_t value);
// WM_CLOSE to the view's window; 0 when the view or its window is missing
// (viewframe.cpp).
int32_t viewWinClose(uint16_t viewId);
// Moves the view's window to the packed position (x low, y high 16 bits).
int32_t viewWinMove(uint16_t viewId, uint32_t position);

// ---- 5 and 6: point editing, object tools ---------------------------------

void peditResetNumericEntry();
// The point-edit record of the first polyhedron of the tree whose record
// carries an animation script, or null.
[[nodiscard]] void* peditFindAnimatedRecord(void* root);
// A palette record (LOGPALETTE) of count entries, zeroed; 0 or errNoMemory.
[[nodiscard]] int32_t palAlloc(int32_t count, LOGPALETTE** out);
void palFree(LOGPALETTE* record);

// Object tools that the tool buttons (state 36) and the Object commands
// (state 67) select or run; on = 1 makes the tool active.
struct MaterialNode;
struct Polyhedron;
void paintSelectReplaceTool(int32_t on);
void uvprojSelectTool(int32_t on);
void mrecSelectTool(int32_t on);
void facetoolSelectFaceSelect(int32_t on);
void paintSelectVertexTool(int32_t on);
void paintSelectFaceTool(int32_t on);
void paintSelectInspectTool(int32_t on);
void dimsSelectTool(int32_t on);
// Paints the object's tree with the material; 0 or a negative code.
int32_t paintObjectTree(void* object, MaterialNode* material);
// The undo record of an erase of the current object.
void selPushEraseUndo();
void objcmdMirror();
void objcmdPushMirrorUndo(void* object);
// The 2-D outlines of a tree as a polyhedron (null when there are none).
void* contoursFromTree(void* object);
void contourListOrient(void* list);
[[nodiscard]] void* contourListToPolyh(void* list);
// The separate parts of a polyhedron as a group of objects, or null.
[[nodiscard]] void* polyopSplitParts(void* object);
void subdivDivideObject(void* object);
int32_t polyhFlipNormalsTree(void* object);
int32_t polyopReduce(void* object);
// Merges every face's holes into its outer contour; 0 or a negative code.
int32_t polyopMergeFaceHoles(Polyhedron* p);
int32_t faceSelDestroy(void* faceSelection);
// Metaball conversion of the current object (code 8); 0 ends the command.
int32_t mbCommand(int32_t code);

// Group commands of the current object.
void selGroupRemoveCurrobj(int32_t flag);
void glueSelectTool(int32_t on);
// Applies the UV projection to the current object.
void uvprojApplyCurrobj();
// The drawing-tool group's command (state 121); 1 starts the drawing tool.
void drawtoolCommand(uint16_t value);

// ---- 7 and 17: animation and the key-frame editor -------------------------

void animResetSegmentName();
// Path and spline-polygon drawing modes of state 36 (2048, 4096).
void pathSetDrawMode(uint16_t value);
void animRuxEditorClose();
// Sets the play range to the scene's animated range while the play panel
// is open.
void animAutoPlayRange();
void RUXIdle();
[[nodiscard]] int32_t RUXPreTranslateMessage(MSG* message);

// ---- 10: render front end -------------------------------------------------

[[nodiscard]] int32_t renderLibraryInit();
void renderLibraryTerm();
void aviPreviewDefaults();
// Registers "BrenmoorAVIView"; non-zero on success.
[[nodiscard]] ATOM aviViewRegisterClass(HINSTANCE instance);
// Closes the video preview player.
void aviViewClose();

// ---- 13 and 14: physics, skeletons, 3D paint --------------------------------

void physSceneDefaults();
void ikInitJointPresets();
void magnetOnUiChange(uint16_t index, uint16_t value);
void paint3dCleanFolders();
void ikSplitHierarchyCommand(int32_t flag);
// One event to the magnet tool as if from its own input; 1.
int32_t magnetToolEvent(uint16_t message, int32_t x, int32_t y, uint16_t keys);

// ---- 15: VRML and internet -------------------------------------------------

[[nodiscard]] int32_t VRMLInit();
void VRMLShutdown();
// 1 when a running instance took the document, else 0 (also for none).
[[nodiscard]] int32_t ddeSendToRunningInstance(const char* commandLine, HINSTANCE instance);
void ddeQueryUrlFile(const char* file);
[[nodiscard]] int32_t start_winsock_use();
int32_t stop_winsock_use();
void HandleWinsockMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t VRMLFollowAnchor(void* object);
int32_t VRMLOpenURL(const char* text);
void placesAddToolActivate();
// Loads "places.nbr" as the scene; 0 or a negative code.
int32_t placesLoad();

// ---- 16: extensions and filter plug-ins ------------------------------------

void apiExitHook();
void plugInit();
void plugShutdown();
void plugUnloadIdle(int32_t all);
void extOnStateChange(int32_t depth, uint16_t index, uint16_t value);
void extReloadButtons();
// Right click on an extension button (state 597, its value).
void extOnButtonRightClick(uint16_t state, uint16_t value);
