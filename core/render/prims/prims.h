// Primitives: a small library object pairing a class (a record of operation
// slots, one per primitive kind) with the caller's type data. Nine classes
// are built in (types 0-8); the application may register more (9 and up).
// A render context works on its own copies of the built-in classes. A
// primitive is created inactive with count 0; `activate` builds its render
// data, the last release destroys it (a library-made one frees itself, an
// application-made one goes back through the class's release slot).
#pragma once

#include <cstdint>

#include "core/render/geom/bound.h"
#include "core/render/geom/ray.h"
#include "core/render/memory.h"
#include "core/render/renderer/renderer.h"

namespace vlr {

struct Viewport;
struct ProcInstance;
struct ProcDirectory;
struct StateNode;

inline constexpr uint16_t kPrimPolygon = 0;
inline constexpr uint16_t kPrimSphere = 1;
inline constexpr uint16_t kPrimLazy = 2;
inline constexpr uint16_t kPrimMesh = 3;
inline constexpr uint16_t kPrimSSObject = 4;
inline constexpr uint16_t kPrimBBox = 5;
inline constexpr uint16_t kPrimCallback = 6;
inline constexpr uint16_t kPrimMarker = 7;
inline constexpr uint16_t kPrimList = 8;
inline constexpr int kBuiltinClassCount = 9;

// Primitive flags.
inline constexpr uint32_t kPrimMadeByLibrary = 0x1;
inline constexpr uint32_t kPrimFromExpansion = 0x2;
inline constexpr uint32_t kPrimActive = 0x4;
inline constexpr uint32_t kPrimIdentity = 0x8;
inline constexpr uint32_t kPrimInside = 0x10;
inline constexpr uint32_t kPrimUntyped = 0x20;
inline constexpr uint32_t kPrimReversed = 0x40;
inline constexpr uint32_t kPrimSS = 0x80;
inline constexpr uint32_t kPrimTraceUncounted = 0x100;
inline constexpr uint32_t kPrimNoSelfReflect = 0x200;
inline constexpr uint32_t kPrimNoDepthMap = 0x400;
inline constexpr uint32_t kPrimNoShadow = 0x1000;
inline constexpr uint32_t kPrimCullBack = 0x10000;
inline constexpr uint32_t kPrimCullFront = 0x20000;
inline constexpr uint32_t kPrimKeepOnReset = 0xfcc1;
inline constexpr uint32_t kPrimKeepOnRelease = 0xfcc0;

inline constexpr uint32_t kTransformIdentity = 0x10000000;

// The transform a primitive is activated under (33 words).
struct PrimTransform {
    uint32_t flags;  // kTransformIdentity for identity matrices
    float point[16];
    float normal[16];
};

// What a ray test runs in: the context (hit records) and the renderer
// (ray-trace scales).
struct TraceInstance {
    RenderContext* context;
    Renderer* renderer;
};

// Destinations of one sample's vertex variables at a ray hit.
struct HitShading {
    float* position;
    float* normal;
    float* reflection;
    float* facing;
    float* uv;
    float* solidCoord;
    float* bumpU;
    float* bumpV;
    float* colour;
    uint8_t* backFace;
    float* lookupUV[2];    // the two filtered-lookup coordinate pairs
    float* filterTerm[2];  // their filter terms
    float* depth;
};

struct Primitive;
using ChildFn = RenderStatus (*)(Renderer* r, Primitive* child);

struct PrimClass {
    uint16_t type;
    RenderStatus (*intersectRay)(TraceInstance* t, Primitive* p, int32_t element, const Ray* ray,
                                 float scale, float nearest, uint32_t kind, RayHit** hit,
                                 int32_t* flag);
    RenderStatus (*getBound)(Primitive* p, int32_t kind, Bound* out);
    RenderStatus (*shadeHit)(Primitive* p, RayHit* hit, const Ray* ray, HitShading* hs);
    RenderStatus (*expand)(Renderer* r, Primitive* p);
    RenderStatus (*addChild)(Primitive* p, Primitive* child, const Bound* bound);
    RenderStatus (*forEachChild)(Renderer* r, Primitive* p, ChildFn fn);
    RenderStatus (*reserved)();
    RenderStatus (*newData)(RenderContext* ctx, const void* desc, void** out);
    RenderStatus (*freeData)(RenderContext* ctx, void* data);
    RenderStatus (*freeRenderData)(Renderer* r, Primitive* p);
    RenderStatus (*release)(Primitive* p);
    RenderStatus (*scanConvert)(Renderer* r, Primitive* p);
    RenderStatus (*hardwareDraw)();
    RenderStatus (*checkShading)(Renderer* r, Primitive* p);
    RenderStatus (*lineDraw)();
    RenderStatus (*print)(Primitive* p);
    RenderStatus (*activate)(Renderer* r, Primitive* p, const PrimTransform* t);
    RenderStatus (*screenYMax)(Primitive* p, const Viewport* vp, const PrimTransform* t,
                               float* out);
    RenderStatus (*classifyView)(Renderer* r, Primitive* p, const Viewport* vp,
                                 const PrimTransform* t, float* yMax, int32_t* cls);
    RenderStatus (*isSingleElement)(Primitive* p);
    RenderStatus (*nextElement)(Primitive* p, int32_t index, int32_t* next, Bound* out);
    RenderContext* context;
    Renderer* renderer;
    PrimClass* next;
    RenderStatus (*deactivate)(Renderer* r, Primitive* p);
    RenderStatus (*depthGradients)(Primitive* p, float* slopeY, float* slopeX);
};

// The 16 operations an application class may supply, in this order: slots
// 1, 2, 3, 4, 5, 6, 8, 9, 10, 16, 17, 18, 19, 20, 21, 25 (null keeps the
// template's).
struct PrimClassMethods {
    decltype(PrimClass::intersectRay) intersectRay;
    decltype(PrimClass::getBound) getBound;
    decltype(PrimClass::shadeHit) shadeHit;
    decltype(PrimClass::expand) expand;
    decltype(PrimClass::addChild) addChild;
    decltype(PrimClass::forEachChild) forEachChild;
    decltype(PrimClass::newData) newData;
    decltype(PrimClass::freeData) freeData;
    decltype(PrimClass::freeRenderData) freeRenderData;
    decltype(PrimClass::print) print;
    decltype(PrimClass::activate) activate;
    decltype(PrimClass::screenYMax) screenYMax;
    decltype(PrimClass::classifyView) classifyView;
    decltype(PrimClass::isSingleElement) isSingleElement;
    decltype(PrimClass::nextElement) nextElement;
    decltype(PrimClass::deactivate) deactivate;
};
static_assert(sizeof(PrimClassMethods) == 16 * sizeof(void*));

struct Primitive {
    LibObject obj;  // destroy = primDestroy
    PrimClass* primClass;
    void* typeData;
    void* renderData;
    uint32_t flags;
    int32_t edgeCount;
    AppWord ownerTag;
    StateNode* state;
    ProcInstance* surface;
    uint32_t needs;
    int32_t id;
    Primitive* traceEntry;
    Primitive* traceAncestor;
    Primitive* destroyNext;  // queued while another destruction runs
};
static_assert(sizeof(Primitive) == 104);

// --- classes --------------------------------------------------------------

[[nodiscard]] RenderStatus primClassesCopy(RenderContext* ctx);
RenderStatus primClassesFree(RenderContext* ctx);
[[nodiscard]] RenderStatus primRegisterClass(RenderContext* ctx, const PrimClassMethods* methods,
                                             uint16_t* type);
RenderStatus primUserClassesFree(RenderContext* ctx);
// The class of a type number on a context, or null.
PrimClass* primClassOf(RenderContext* ctx, int32_t type);

// --- primitives -------------------------------------------------------------

[[nodiscard]] RenderStatus primCreate(RenderContext* ctx, Primitive** out, void* typeData,
                                      int32_t type);
[[nodiscard]] RenderStatus primNewData(RenderContext* ctx, int32_t type, const void* desc,
                                       void** out);
[[nodiscard]] RenderStatus primFreeData(RenderContext* ctx, int32_t type, void* data);
RenderStatus primReleaseCallback(Primitive* p);
RenderStatus primDestroy(LibObject* obj);
RenderStatus primGetType(Primitive* p, uint16_t* type);
// Inline: every polygon of a scan passes through it on the way to its class.
[[nodiscard]] inline RenderStatus primActivate(Renderer* r, Primitive* p, const PrimTransform* t) {
    if (p->flags & kPrimActive) return rsPrimMultipleCallsToActivate;
    RenderStatus rc = p->primClass->activate ? p->primClass->activate(r, p, t) : 0;
    if (rc == 0) p->flags |= kPrimActive;
    return rc;
}
[[nodiscard]] RenderStatus primDeactivate(Renderer* r, Primitive* p);
[[nodiscard]] RenderStatus primResetTree(Renderer* r, Primitive* p);
[[nodiscard]] RenderStatus primInheritState(Renderer* r, Primitive* p);
[[nodiscard]] RenderStatus primGetExtent(Primitive* p, int32_t kind, float out[6]);
int32_t primIdCurrent(RenderContext* ctx);
void primIdAdvance(RenderContext* ctx, int32_t n);
// The transform of a primitive's state (identity with flag 0x8 or no state).
void primStateTransform(const Primitive* p, PrimTransform* t);
extern const PrimTransform kIdentityTransform;

// Surface resolution for the classes.
[[nodiscard]] RenderStatus primFindProc(Renderer* r, ProcDirectory* list, int32_t attribute,
                                        ProcInstance** out, uint32_t* flags);
[[nodiscard]] RenderStatus primResolveSurface(Renderer* r, Primitive* p, int32_t attribute,
                                              uint32_t* needs);
[[nodiscard]] RenderStatus primSurfaceNeeds(Renderer* r, Primitive* p, int32_t attribute,
                                            uint32_t* needs);
[[nodiscard]] RenderStatus primCheckSurface(Renderer* r, Primitive* p, uint32_t* needs,
                                            uint32_t* mask, int32_t* floats);

// Bound-based defaults of slots 18 and 19.
RenderStatus boundYMaxDefault(Primitive* p, const Viewport* vp, const PrimTransform* t, float* out);
RenderStatus boundClassifyDefault(Renderer* r, Primitive* p, const Viewport* vp,
                                  const PrimTransform* t, float* yMax, int32_t* cls);

// The ray-polygon test of polygons and mesh triangles: a fan over n vertices
// of `stride` floats; plane = normal x, y, z, offset; axes u, v.
[[nodiscard]] RenderStatus rayPolygonHit(Primitive* p, int32_t data, int32_t n, const float* verts,
                                         int32_t stride, const float plane[4], int32_t u, int32_t v,
                                         TraceInstance* t, const Ray* ray, float minFactor,
                                         float maxDist, RayHit** hit, int32_t* flag);
// Scales a self-intersection distance by the renderer's ray-trace factors.
[[nodiscard]] RenderStatus updateFF(TraceInstance* t, const Primitive* candidate, const Ray* ray,
                                    float* value, uint32_t kind);

}  // namespace vlr
