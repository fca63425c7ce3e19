// Renderers: the object through which the application draws one image. It
// is created on a render context with a kind (1 scanline, 2 depth), an image
// description, a camera, the application's table cache and an option
// string; the application installs its callbacks, builds the scene through
// the method words and runs it; `destroy` (the first method word) ends it.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct Renderer;
struct RenderContext;
struct RenderCamera;
struct ImageDesc;
struct TableCache;
struct Primitive;
struct LibObject;

inline constexpr int32_t kRendererLineDraw = 0;
inline constexpr int32_t kRendererScanline = 1;
inline constexpr int32_t kRendererDepth = 2;
inline constexpr int32_t kRendererRayTrace = 4;
inline constexpr int32_t kRendererObjectBuffer = 11;
inline constexpr int32_t kRendererHardware = 12;

// Application handles and items are pointer-sized words.
using AppWord = uintptr_t;

// Output and abort callbacks (0 = go on).
using BeginImageFn = int (*)(ImageDesc* img);
using ProgressFn = int (*)(ImageDesc* img, int32_t rowsDone, int32_t rowsTotal);
using EndImageFn = int (*)(ImageDesc* img);
using AbortFn = int (*)();
// Expansion of an application object: 0 = done, else the render stops.
using ExpandFn = int (*)(Renderer* r, AppWord object);
using PrimReleaseFn = RenderStatus (*)(Primitive* p);
using CompositeFn = void (*)(const float* front, const float* back, float* out);

// Description sources (surface and light): query, fetch, release.
using SourceQueryFn = int (*)(AppWord app, AppWord object);
using SourceFetchFn = int (*)(AppWord app, AppWord object, char*** texts, int32_t* count,
                              int16_t** groups, int32_t* groupCount, int16_t* word);
using SourceReleaseFn = int (*)(AppWord app, AppWord object, char** texts, int32_t count,
                                int16_t* groups, int32_t groupCount);
// Polygon source: answers 0 here it is, 1 no more, -1 abort.
using PolyHasFn = int (*)(AppWord app, AppWord object);
using PolyNextFn = int (*)(AppWord app, AppWord object, AppWord previous, AppWord* polygon,
                           uint32_t* flags, uint16_t* attribute);
using PolyFormatFn = int (*)(AppWord app, AppWord object, AppWord polygon, uint16_t* layout,
                             int16_t* floats);
using PolyVertexFn = int (*)(AppWord app, AppWord object, AppWord polygon, float* vertex);
using PolyExtraFn = int (*)(AppWord app, AppWord object);
// Scene source: -1 stops the traversal with TERMINATE.
using SceneRootFn = int (*)(AppWord app, AppWord* root);
using SceneHasChildrenFn = int (*)(AppWord app, AppWord node);  // 1: none
using SceneChildFn = int (*)(AppWord app, AppWord node, int32_t index,
                             AppWord* child);                              // 1: no more
using SceneBoundFn = int (*)(AppWord app, AppWord node, float box[6]);     // 1: none
using SceneTransformFn = int (*)(AppWord app, AppWord node, float m[16]);  // 1: none, 0: given

// Stores the renderer in *out with reference count 0; nothing on failure.
[[nodiscard]] RenderStatus rendererCreate(RenderContext* ctx, int32_t kind, Renderer** out,
                                          AppWord appHandle, ImageDesc* img,
                                          const RenderCamera* cam, TableCache* cache,
                                          const char* options);
RenderStatus rendererGetContext(Renderer* r, RenderContext** out);
// The application handle given at creation (the user-data word).
[[nodiscard]] AppWord rendererGetAppHandle(const Renderer* r);
[[nodiscard]] RenderStatus rendererRun(Renderer* r, uint32_t arg);

RenderStatus rendererSetOutputCallbacks(Renderer* r, BeginImageFn begin, ProgressFn progress,
                                        EndImageFn end);
RenderStatus rendererSetAbortCallback(Renderer* r, AbortFn abortCb);
RenderStatus rendererSetPrimCallbacks(Renderer* r, ExpandFn expand, PrimReleaseFn release);
RenderStatus rendererSetCompositeFunctions(Renderer* r, CompositeFn composite,
                                           CompositeFn filtered);
// CALLBACK_MISSING (132) and nothing stored when a required function is null.
[[nodiscard]] RenderStatus rendererSetSurfaceSource(Renderer* r, SourceQueryFn query,
                                                    SourceFetchFn fetch, SourceReleaseFn release);
[[nodiscard]] RenderStatus rendererSetLightSource(Renderer* r, SourceQueryFn query,
                                                  SourceFetchFn fetch, SourceReleaseFn release);
[[nodiscard]] RenderStatus rendererSetPolygonSource(Renderer* r, PolyHasFn has, PolyNextFn next,
                                                    PolyFormatFn format, PolyVertexFn vertex,
                                                    PolyExtraFn extra);
[[nodiscard]] RenderStatus rendererSetSceneSource(Renderer* r, SceneRootFn root,
                                                  SceneHasChildrenFn has, SceneChildFn child,
                                                  SceneBoundFn bound, SceneTransformFn transform);

// The method words, called through the renderer (what callers use).
RenderStatus rendererDestroy(Renderer* r);
[[nodiscard]] RenderStatus rendererConcat(Renderer* r, const float m[16]);
[[nodiscard]] RenderStatus rendererPush(Renderer* r);
RenderStatus rendererPop(Renderer* r);
[[nodiscard]] RenderStatus rendererAddPrimitive(Renderer* r, Primitive* p, const float* box);
[[nodiscard]] RenderStatus rendererAddAppObject(Renderer* r, AppWord object, const float* box);
[[nodiscard]] RenderStatus rendererAddValue(Renderer* r, AppWord item, const float* box);
[[nodiscard]] RenderStatus rendererAddObject(Renderer* r, LibObject* polygonList, const float* box);
[[nodiscard]] RenderStatus rendererSurfaceProcs(Renderer* r, char** texts, int32_t count,
                                                const int16_t* groups, int32_t groupCount);
[[nodiscard]] RenderStatus rendererLightProcs(Renderer* r, char** texts, int32_t count,
                                              const int16_t* groups, int32_t groupCount);
[[nodiscard]] RenderStatus rendererAtmosphereProcs(Renderer* r, char** texts, int32_t count);
[[nodiscard]] RenderStatus rendererBackgroundProcs(Renderer* r, char** texts, int32_t count);

}  // namespace vlr
