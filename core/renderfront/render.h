// The render driver: renderScene turns the scene, or one object of it, into
// input for the rendering library (image description, camera, option text,
// light, surface, atmosphere and environment descriptions, one lazy
// application object per polyhedron or cluster) and runs the renderer. It
// also holds the program-wide texture table cache (emptied after every
// render), the abort flag, the depth fit of the axis views and the axis
// conversions: the renderer's (x, y, z) is the modeller's (x, z, y), and
// matrices cross for row vectors with the translation in the fourth row.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/render/renderer/renderer.h"

struct View;
struct EyeNode;
struct Polyhedron;
struct ImageSession;
struct RenderOutputOptions;
struct RenderWalkContext;
struct RenderImageDesc;
struct ObjectCluster;
namespace vlr {
struct RenderCamera;
struct TableCache;
}  // namespace vlr

// Renders the subject (null or the scene root: the whole scene) into the
// view, or into the output of the options. rect (in and out) is the area to
// render and on return the area drawn; faceMask is for masked object renders;
// shadowPass runs the depth pass of the shadow maps first; session may be
// null (one is opened here). 0, -8 on abort, or -10 after the failure was
// reported.
[[nodiscard]] int32_t renderScene(View* view, IRect* rect, void* subject, const uint8_t* faceMask,
                                  RenderOutputOptions* options, uint16_t shadowPass,
                                  ImageSession* session);
// Hands the scene to the renderer: the camera scale, the lights, then the
// subject's polyhedra (or clusters). 0 or the cluster builder's -2.
[[nodiscard]] int32_t renderWalkScene(void* sceneRoot, vlr::Renderer* renderer,
                                      RenderWalkContext* ctx, int32_t width, int32_t height,
                                      ObjectCluster** clustersOut);
// The renderer's abort callback: 1 (and the abort flag set) when the user
// asked to stop, else 0 (and the flag cleared).
int renderAbortPoll();
[[nodiscard]] uint16_t renderAbortFlag();
// 0, or -1 when the program-wide table cache cannot be created.
[[nodiscard]] int32_t renderLibraryInit();
void renderLibraryTerm();
// The program-wide table cache (null before renderLibraryInit).
[[nodiscard]] vlr::TableCache* renderTableCache();
// Empties the program-wide table cache (destroyed and created again).
void renderTableCacheReset();
// Moves the parallel eye of view 1, 2 or 3 outside the scene along its axis.
void renderFitViewDepth(View* view);

// Image description of a render (size, crop window, filter types); the
// walk context's user word is set by the caller.
void renderImageDescInit(View* view, RenderImageDesc* desc, const IRect* rect,
                         const RenderOutputOptions* options, int32_t fitFlag, int32_t sceneRegion);

// Clusters of overlapping polyhedra: 0 or -2.
[[nodiscard]] int32_t renderClusterAdd(void* node, ObjectCluster** clusters);
[[nodiscard]] ObjectCluster* renderClusterFind(ObjectCluster* list, const float box[6]);
void renderClusterFree(ObjectCluster** clusters);

// Axis conversions.
void mxToRender44(const Mx34* mx, float out[16]);
void mxUniformScale44(float s, float out[16]);
void vecToRender(const float in[3], float out[3]);
void vecToRenderScaled(const float in[3], float out[3], float s);
// The world box of a polyhedron (its vertex box through its transform), in
// renderer axes; false for an object without vertices.
bool renderObjectBound(void* object, float out[6]);

// --- descriptions ------------------------------------------------------------

// Writes and installs the light list: 0 or -2.
[[nodiscard]] int32_t renderLightDescs(void* scene, vlr::Renderer* renderer, RenderWalkContext* ctx,
                                       int32_t width, int32_t height);
// Writes and installs the surface list of one polyhedron or cluster: 0 or -2.
[[nodiscard]] int32_t renderSurfaceDescs(void* object, vlr::Renderer* renderer,
                                         RenderWalkContext* ctx, ObjectCluster* cluster);
// Per-vertex solid-texture coordinates (three floats a vertex, memFree them)
// and their origin, or null without memory.
[[nodiscard]] float* renderSolidOrigin(Polyhedron* p, float originOut[3]);
void renderEnvironmentAndFog(vlr::Renderer* renderer, float cameraScale, RenderWalkContext* ctx);
void renderBackgroundImage(RenderWalkContext* ctx, RenderImageDesc* desc);
// Fills the camera from the eye; the camera scale applied to the scene.
float renderCameraFromEye(EyeNode* eye, vlr::RenderCamera* camera, float focalDistance,
                          float aperture, int32_t sample, int32_t sampleCount);
// The camera of a cube environment face (1..6) at the object's origin: 200.
float renderCameraCubeFace(void* object, vlr::RenderCamera* camera, int32_t face);
// The depth render that builds the lights' shadow maps: an error code.
[[nodiscard]] int32_t renderShadowPass(View* view, IRect* rect, void* subject,
                                       RenderOutputOptions* options, ImageSession* session);
// Frees the description pools of a walk context.
void renderDescPoolsFree(RenderWalkContext* ctx);

// --- primitive expansion -----------------------------------------------------

// The expansion callback: 0, or -1 with -2 stored as the callbacks' result.
int primExpandObject(vlr::Renderer* renderer, vlr::AppWord object);
