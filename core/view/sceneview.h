// What the scene's node kinds ask of the views and display drivers: the
// views chunk "Vews" of scene files, redraws, the eyes and the drivers'
// drawing calls.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"

struct ChunkFile;
struct View;
struct DrawContext;
struct TransformRecord;

// Writes the "Vews" chunk of the views; 0 or the first stream or chunk
// failure.
[[nodiscard]] int32_t viewsWriteChunk(ChunkFile* f, void* scene);
// Reads the chunk and makes, places and switches the views it names; 0,
// errWrongVersion, errBadFormat for a view id, preset, count, placement,
// fraction or texture resolution outside its range, a stream failure, or
// the failure of a view that could not be made.
[[nodiscard]] int32_t viewsReadChunk(ChunkFile* f);
void viewsReleaseObject(void* obj);
int32_t drvDrawLight(DrawContext* req, const int16_t* indices, void* light);
void drvSetColour(DrawContext* req, int32_t colour);
// The view's display driver applies the display states (driver slot 18).
void drvApplySettings(View* view);
// The background colour states changed: every view whose driver takes the
// colour (its slot 18 answers non-zero) redraws.
void viewsBackgroundChanged();
// A group drawn as boxes (display mode 2): the driver's box of the group.
void drvGroupHook(DrawContext* req, void* group);
// The object-to-view matrix: m followed by the view's eye matrix.
void viewEyeMatrix(View* view, const Mx34* m, Mx34* out);
void viewsRedrawObject(void* obj);
void viewsRedrawCurrent();
void viewsRedrawScene();
[[nodiscard]] View* viewOfRequest(DrawContext* req);
// The view's render record on the node or its nearest ancestor (null
// unless frame-rate control is on); *level gets its detail level.
struct ViewRenderRecord;
// The eye's position and axes (12 f32); negative without a view.
[[nodiscard]] int32_t viewEyePosition(View* view, float* eye);
void viewMainViewRequest(DrawContext* req);
[[nodiscard]] int32_t viewRequestIsMainView(const DrawContext* req);
[[nodiscard]] int32_t viewMainEye(float* eye);
// The view's scene, parts and current-object pick lists.
void viewPickLists(View* view, ListHeader** lists);
[[nodiscard]] void* viewWindowOf(View* view);
[[nodiscard]] int32_t viewIdOf(View* view);
// The main view, or null.
[[nodiscard]] View* viewMain();

// What the selection asks of the views. Until the views exist nothing is
// redrawn.
// Redraws the nodes of the new hierarchy marked 16 and the old one's
// marked 32; flags 0x400, 0x800 and 0x1000 choose the draw modes.
void viewsRedrawPickLists(void* oldRoot, void* newRoot, uint16_t flags);
void viewsRedrawSelectionChange(void* node, uint16_t flags);
void viewsResetRedrawTimes();
// Every driver erases its previous drawing.
void viewsRedrawNoRequest();
// Deletes every selection marker of the node (each takes its partner
// under the eye with it); 0.
[[nodiscard]] int32_t markerDeleteAll(void* node);
// Marks the object in the view with a marker pair and draws it; 0, or -1
// when the object cannot be marked.
[[nodiscard]] int32_t markerCreate(void* node, View* view);
