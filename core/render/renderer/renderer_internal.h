// The renderer record common to every renderer kind, its view record and
// the state nodes of its scene, for the library's own modules. A kind's
// record begins with Renderer.
#pragma once

#include <cstdint>

#include "core/render/camera.h"
#include "core/render/geom/bound.h"
#include "core/render/memory.h"
#include "core/render/prims/prims.h"
#include "core/render/renderer/renderer.h"

namespace vlr {

struct ShadingContext;
struct ProcDirectory;
struct ProcDirEntry;
struct ProcInstance;
struct LightArray;
struct Viewport;
struct StateNode;

// Limits that keep a deep or cyclic scene from exhausting the stack.
inline constexpr int32_t kMaxStateDepth = 1000;  // pushes below the root
inline constexpr int32_t kMaxRayTreeDepth = 64;  // the "rayTreeDepth" option

// Option flags of the renderer kinds.
inline constexpr uint16_t kOptShadowMaps = 1;
inline constexpr uint16_t kOptStubPass = 2;
inline constexpr uint16_t kOptEarlyLights = 4;
inline constexpr uint16_t kOptTracedShadows = 8;
inline constexpr uint16_t kOptRayTrace = 16;
inline constexpr uint16_t kOptMapFilter = 32;
inline constexpr uint16_t kOptRayObjects = 64;
inline constexpr uint16_t kOptLightDataVectors = 16384;

struct RendererMethods {
    RenderStatus (*destroy)(Renderer* r);
    RenderStatus (*render)(Renderer* r, uint32_t arg);
    RenderStatus (*concatTransform)(Renderer* r, const float m[16]);
    RenderStatus (*setSurfaceProcs)(Renderer* r, char** texts, int32_t count, const int16_t* groups,
                                    int32_t groupCount);
    RenderStatus (*setAtmosphereProcs)(Renderer* r, char** texts, int32_t count);
    RenderStatus (*setBackgroundProcs)(Renderer* r, char** texts, int32_t count);
    RenderStatus (*setLightProcs)(Renderer* r, char** texts, int32_t count, const int16_t* groups,
                                  int32_t groupCount);
    RenderStatus (*addValue)(Renderer* r, AppWord item, const float* box);
    RenderStatus (*addObject)(Renderer* r, LibObject* polygonList, const float* box);
    RenderStatus (*addPrimitive)(Renderer* r, Primitive* p, const float* box, AppWord extra);
    RenderStatus (*addAppObject)(Renderer* r, AppWord object, const float* box);
    RenderStatus (*push)(Renderer* r);
    RenderStatus (*pop)(Renderer* r);
    RenderStatus (*reserved[3])(Renderer* r);
};
static_assert(sizeof(RendererMethods) == 16 * sizeof(void*));

// The view record procedures reach through the shading context.
struct ShadingView {
    const float* viewToWorld;
    int32_t perspective;
    TableCache* tableCache;
    RenderContext* context;
    Viewport* viewport;
    Primitive* rayTraceRoot;
    uintptr_t reserved1;
    const float* worldToViewT;
    ProcDirectory* backgroundProcs;
    uintptr_t reserved2;
    Renderer* renderer;
    uintptr_t word12, word13;  // 4 and 0 at creation
};

struct SurfaceSource {
    SourceQueryFn query;
    SourceFetchFn fetch;
    SourceReleaseFn release;
};

struct PolygonSource {
    PolyHasFn has;
    PolyNextFn next;
    PolyFormatFn format;
    PolyVertexFn vertex;
    PolyExtraFn extra;
};

struct SceneSource {
    SceneRootFn root;
    SceneHasChildrenFn hasChildren;
    SceneChildFn child;
    SceneBoundFn childBound;
    SceneTransformFn transform;
};

inline constexpr int32_t kVarPoolCount = 30;
// Size classes of the polygons' render records with their vertex arrays
// behind them: class k holds arrays of up to k * kVertexPoolStep bytes;
// longer arrays come from the heap, their records from the record pool.
inline constexpr int32_t kVertexPoolCount = 16;
inline constexpr int32_t kVertexPoolStep = 32;
// Size classes of the polygons an expansion makes (primitive, type data and
// vertices in one block): class k holds up to k * kPolyPoolStep bytes of
// vertices; longer polygons come from the heap.
inline constexpr int32_t kPolyPoolCount = 16;
inline constexpr int32_t kPolyPoolStep = 16;

// What a polygon's activation worked out for its surface from the inputs
// kept beside it: its state's directory entry for the attribute, the
// entry's instance and value, the state's needs, the vertex layout. A
// later polygon meeting the same inputs comes to the same needs, instance
// and vertex mask without the look-ups and checks.
struct SurfaceMemo {
    const ProcDirectory* list;
    const ProcDirEntry* entry;
    const ProcInstance* instance;
    uint32_t value;  // the entry's value, the instance's requirement mask
    uint32_t stateNeeds;
    // The polygon's layout, float count and attribute, its untyped flag and
    // the filled mark as one word (0 while the slot is empty): see memoKey.
    uint64_t key;
    uint16_t resultType;
    uint8_t plain;   // positions alone laid out: see activatePlain
    uint32_t needs;  // the polygon's needs, its vertex mask and float count
    uint32_t mask;
    int32_t floatsOut;
    uint32_t unused[2];  // a slot of 64 bytes: its index scales by a shift
};
static_assert(sizeof(SurfaceMemo) == 64);
inline constexpr int32_t kSurfaceMemoCount = 32;  // slots by attribute

struct Renderer {
    LibObject obj;
    RendererMethods m;
    AppWord appData;
    SurfaceSource surfaceSource;
    SurfaceSource lightSource;
    PolygonSource polygonSource;
    SceneSource sceneSource;
    ExpandFn expandCallback;
    PrimReleaseFn releaseCallback;
    ShadingView view;
    ShadingContext* shadingContext;
    ImageDesc* imageDesc;
    AppWord appHandle;
    BeginImageFn beginImage;
    ProgressFn progress;
    EndImageFn endImage;
    AbortFn abortCallback;
    CompositeFn composite;
    CompositeFn compositeFiltered;
    RenderCamera camera;
    float viewMatrix[16];
    float viewNormal[16];
    StateNode* stateRoot;
    StateNode* currentState;
    uint16_t optionFlags;
    TableCache* shaderCache;
    ProcDirectory* atmosphereProcs;
    ProcInstance* errorShader;
    BlockPool* varPools[kVarPoolCount];
    int32_t varPoolFirst, varPoolGrow;
    BlockPool* selectedVarPool;
    int32_t kind;
    BlockPool* recordPool;
    BlockPool* vertexPools[kVertexPoolCount];  // made on first use
    BlockPool* polyPools[kPolyPoolCount];      // made on first use; each block holds its pool
    int32_t stateDepth;                        // pushes below the root of the current state
    // Ray tracing, read by the primitives and the tracers.
    int32_t rayTreeDepth;
    float pruningThreshold;
    float rayTraceScales[6];  // inter reflect, refract, shadow; intra ...
    float mapFilterWidth;
    LightArray* globalLights;
    // Activation scratch: the state and primitive being expanded.
    StateNode* expandingState;
    Primitive* expandingPrim;
    // The corners of the part an expanding primitive is adding (viewHintFor)
    // as its view test would map them: screen x and y and camera z each, in
    // the part's vertex order; cleared once the part is added.
    Primitive* viewHintFor;
    const float* viewHint;
    int32_t viewHintCount;
    int32_t atmosphereResolved;  // the atmosphere instance of this render
    SurfaceMemo surfaceMemo[kSurfaceMemoCount];
};

// Item entry of a state: the bounded form points its bound at its copy.
struct ItemEntry {
    Primitive* item;
    ItemEntry* next;
    Bound* bound;
    Bound own;
};

inline constexpr uint32_t kStateNothingAdded = 2;
inline constexpr uint32_t kStateUnbounded = 4;
inline constexpr uint32_t kStateBoundValid = 16;

struct StateNode {
    LibObject obj;  // destroy = stateDestroy
    StateNode* parent;
    StateNode* firstChild;
    StateNode* nextSibling;
    // The state's matrix and normal matrix as the primitives under it are
    // activated with them (flags 0): handed out without a copy.
    PrimTransform transform;
    AppWord appNode;
    ProcDirectory* surfaceProcs;
    ProcDirectory* lightProcs;
    LightArray* activeLights;
    Bound bound;
    uint32_t stateFlags;
    float localMatrix[16];
    ItemEntry* items;
    Renderer* renderer;
    ItemEntry* deferred;
    BlockPool* smallEntries;
    BlockPool* boundEntries;
    uint32_t needs;      // the state's own requirement bits
    Primitive* rayNode;  // the state's bounding-box primitive
    int32_t depth;       // 0 at the root
};

// primStateTransform for a reader: the shared identity, or the state's own
// transform (no copy).
inline const PrimTransform* primStateTransformFor(const Primitive* p) {
    if ((p->flags & kPrimIdentity) || p->state == nullptr) return &kIdentityTransform;
    return &p->state->transform;
}

}  // namespace vlr
