// Primitive classes and primitives: the built-in class copies of a context,
// registered classes, creation and destruction, activation bookkeeping,
// identifiers and the resolution of a primitive's surface procedure.
// Holds: a primitive's state and surface each carry one reference; a child
// tree deeper than kMaxPrimDepth (or a cycle) answers a status instead of
// recursing further.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

constexpr int32_t kMaxPrimDepth = 256;
int32_t gTreeDepth = 0;  // one thread: nesting of the child walks
bool gDestroying = false;
Primitive* gDestroyQueue = nullptr;

RenderStatus destroyOne(Primitive* p);
[[gnu::always_inline]] inline RenderStatus destroyPooledOne(Primitive* p);
RenderStatus destroyRoomOne(Primitive* p);

// Releasing a primitive's type data releases its children, whose
// destruction releases theirs: queue those and destroy them one after
// another here, so a deeply nested tree never recurses. `first` destroys
// obj itself.
template <RenderStatus (*first)(Primitive*)>
RenderStatus destroyWith(LibObject* obj) {
    auto* p = reinterpret_cast<Primitive*>(obj);
    if (gDestroying) {
        p->destroyNext = gDestroyQueue;
        gDestroyQueue = p;
        return 0;
    }
    gDestroying = true;
    RenderStatus rc = first(p);
    while (gDestroyQueue != nullptr) {
        Primitive* q = gDestroyQueue;
        gDestroyQueue = q->destroyNext;
        (void)destroyOne(q);
    }
    gDestroying = false;
    return rc;
}

void (*const kFills[kBuiltinClassCount])(PrimClass*) = {
    polyFillClass, sphFillClass, lazyFillClass,   meshFillClass, ssFillClass,
    bboxFillClass, cbFillClass,  markerFillClass, listFillClass};

[[gnu::always_inline]] inline RenderStatus releaseState(Primitive* p) {
    if (p->state != nullptr) {
        StateNode* s = p->state;
        p->state = nullptr;
        libRelease(&s->obj);
    }
    if (p->surface != nullptr) {
        ProcInstance* s = p->surface;
        p->surface = nullptr;
        libRelease(&s->obj);
    }
    p->needs = 0;
    return 0;
}

RenderStatus childCleanup(Renderer* r, Primitive* c) {
    if (c->renderData != nullptr && c->primClass->freeRenderData)
        c->primClass->freeRenderData(r, c);
    releaseState(c);
    c->traceEntry = nullptr;
    if (c->traceAncestor != nullptr && c->traceAncestor != c) libRelease(&c->traceAncestor->obj);
    c->traceAncestor = nullptr;
    c->flags &= kPrimKeepOnReset;
    return 0;
}

RenderStatus walkChildren(Renderer* r, Primitive* p, ChildFn fn) {
    auto* const each = p->primClass->forEachChild;
    if (each == nullptr) return 0;
    if (gTreeDepth >= kMaxPrimDepth) return rsPrimBadPrimitive;
    // A class without children (most primitives) needs no call.
    if (each == static_cast<decltype(PrimClass::forEachChild)>(nullFuncZero)) return 0;
    ++gTreeDepth;
    RenderStatus rc = each(r, p, fn);
    --gTreeDepth;
    return rc;
}

RenderStatus atmosphereNeeds(Renderer* r, uint32_t* needs) {
    if (r->atmosphereProcs == nullptr) return 0;
    uint32_t m = 0;
    ProcInstance* a = nullptr;
    RenderStatus rc = getProcByIdx(r->atmosphereProcs, &r->view, 0, -1, &m, &a);
    if (rc & rsTerminate) return rc;
    if (rc == 0) *needs |= m;
    return 0;
}

uint32_t kindMask(const Renderer* r, uint32_t needs) {
    return (r->kind == 0 || r->kind == 2) ? (needs & 0x18) : needs;
}

ProcDirectory* surfaceList(const Primitive* p) {
    return p->state ? p->state->surfaceProcs : nullptr;
}

}  // namespace

void primPrintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

void primDefaultClass(PrimClass* c, uint16_t type) {
    std::memset(c, 0, sizeof *c);
    c->type = type;
    c->getBound = nullFuncZero;
    c->shadeHit = nullFuncZero;
    c->expand = nullFuncZero;
    c->addChild = nullFuncZero;
    c->forEachChild = nullFuncZero;
    c->reserved = nullFuncZero;
    c->newData = nullFuncOne;
    c->freeData = nullFuncZero;
    c->freeRenderData = nullFuncZero;
    c->release = nullFuncZero;
    c->print = nullFuncZero;
    c->activate = nullFuncZero;
    c->screenYMax = boundYMaxDefault;
    c->classifyView = boundClassifyDefault;
    c->isSingleElement = nullFuncOne;
    c->nextElement = nullFuncOne;
    c->deactivate = nullFuncZero;
}

// --- classes ------------------------------------------------------------------

RenderStatus primClassesCopy(RenderContext* ctx) {
    auto* c = static_cast<PrimClass*>(getBytes(kBuiltinClassCount * sizeof(PrimClass)));
    if (c == nullptr) return rsNoMemory;
    for (int i = 0; i < kBuiltinClassCount; ++i) {
        primDefaultClass(&c[i], static_cast<uint16_t>(i));
        kFills[i](&c[i]);
    }
    ctx->classes = c;
    return 0;
}

RenderStatus primClassesFree(RenderContext* ctx) {
    freeBytes(ctx->classes);
    ctx->classes = nullptr;
    return 0;
}

RenderStatus primContextCopyClasses(RenderContext* ctx) {
    return primClassesCopy(ctx);
}

void primContextFreeClasses(RenderContext* ctx) {
    primClassesFree(ctx);
    primUserClassesFree(ctx);
}

RenderStatus primRegisterClass(RenderContext* ctx, const PrimClassMethods* m, uint16_t* type) {
    if (m == nullptr) return rsPrimitiveError | rsInfoMissing;
    auto* c = static_cast<PrimClass*>(getBytes(sizeof(PrimClass)));
    if (c == nullptr) return rsPrimitiveError | rsNoMemory;
    primDefaultClass(c, static_cast<uint16_t>(kBuiltinClassCount + ctx->userClassCount));
    if (m->intersectRay) c->intersectRay = m->intersectRay;
    if (m->getBound) c->getBound = m->getBound;
    if (m->shadeHit) c->shadeHit = m->shadeHit;
    if (m->expand) c->expand = m->expand;
    if (m->addChild) c->addChild = m->addChild;
    if (m->forEachChild) c->forEachChild = m->forEachChild;
    if (m->newData) c->newData = m->newData;
    if (m->freeData) c->freeData = m->freeData;
    if (m->freeRenderData) c->freeRenderData = m->freeRenderData;
    if (m->print) c->print = m->print;
    if (m->activate) c->activate = m->activate;
    if (m->screenYMax) c->screenYMax = m->screenYMax;
    if (m->classifyView) c->classifyView = m->classifyView;
    if (m->isSingleElement) c->isSingleElement = m->isSingleElement;
    if (m->nextElement) c->nextElement = m->nextElement;
    if (m->deactivate) c->deactivate = m->deactivate;
    if (ctx->classes != nullptr) c->release = ctx->classes[kPrimPolygon].release;
    c->context = ctx;
    c->next = ctx->userClasses;
    ctx->userClasses = c;
    *type = c->type;
    ++ctx->userClassCount;
    return 0;
}

RenderStatus primUserClassesFree(RenderContext* ctx) {
    for (PrimClass* c = ctx->userClasses; c != nullptr;) {
        PrimClass* next = c->next;
        freeBytes(c);
        c = next;
    }
    ctx->userClasses = nullptr;
    ctx->userClassCount = 0;
    return 0;
}

PrimClass* primClassOf(RenderContext* ctx, int32_t type) {
    if (type < 0) return nullptr;
    if (type < kBuiltinClassCount) return ctx->classes ? &ctx->classes[type] : nullptr;
    if (type >= kBuiltinClassCount + static_cast<int16_t>(ctx->userClassCount)) return nullptr;
    for (PrimClass* c = ctx->userClasses; c != nullptr; c = c->next)
        if (c->type == type) return c;
    return nullptr;
}

// --- primitives -----------------------------------------------------------------

namespace {

// A primitive's fields all zero, in 16-byte stores: the compiler's clear of
// its 104 bytes is a string instruction, slow to start, and each polygon a
// render makes takes one.
inline void clearPrimitive(Primitive* p) {
    static_assert(sizeof(Primitive) == 104);
    auto* b = reinterpret_cast<__m128i*>(p);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(b, zero);
    _mm_storeu_si128(b + 1, zero);
    _mm_storeu_si128(b + 2, zero);
    _mm_storeu_si128(b + 3, zero);
    _mm_storeu_si128(b + 4, zero);
    _mm_storeu_si128(b + 5, zero);
    _mm_storel_epi64(b + 6, zero);
}

// The destroy function of primitives made in their polygon data's room:
// primDestroy's work, its address telling primReleaseCallback that the
// object is no block of its own.
RenderStatus roomPolygonDestroy(LibObject* obj) {
    return destroyWith<destroyRoomOne>(obj);
}

}  // namespace

RenderStatus primCreate(RenderContext* ctx, Primitive** out, void* typeData, int32_t type) {
    PrimClass* c = primClassOf(ctx, type);
    if (c == nullptr) return rsPrimUnknownType;
    // Polygon data from polyNewData has room for its first primitive: the
    // two then need one allocation and share their cache lines.
    Primitive* p = nullptr;
    if (type == kPrimPolygon && typeData != nullptr)
        p = polyTakeRoom(static_cast<PolygonData*>(typeData));
    if (p != nullptr) {
        clearPrimitive(p);
        p->obj.destroy = roomPolygonDestroy;
    } else {
        p = reinterpret_cast<Primitive*>(newLibObject(sizeof(Primitive)));
        if (p == nullptr) return rsNoMemory;
        std::memset(reinterpret_cast<uint8_t*>(p) + sizeof(LibObject), 0,
                    sizeof(Primitive) - sizeof(LibObject));
        p->obj.destroy = primDestroy;
    }
    p->primClass = c;
    p->typeData = typeData;
    p->id = ctx->nextPrimitiveId++;
    c->context = ctx;
    if (type == kPrimSSObject) p->flags |= kPrimSS;
    *out = p;
    return 0;
}

RenderStatus pooledPolygonDestroy(LibObject* obj) {
    return destroyWith<destroyPooledOne>(obj);
}

BlockPool* primPolygonPool(Renderer* r, int16_t n, int16_t floats) {
    const size_t bytes = static_cast<size_t>(n) * floats * sizeof(float);
    const size_t k = (bytes + kPolyPoolStep - 1) / kPolyPoolStep;
    if (n < 0 || floats < 3 || k == 0 || k > kPolyPoolCount) return nullptr;
    BlockPool*& pool = r->polyPools[k - 1];
    if (pool == nullptr) {
        // A block a little short of whole cache lines is made up to them, so
        // that the pool starts each on a line: the primitive, its type data
        // and a short vertex array then sit on the fewest lines (a quad of
        // positions on three).
        size_t size = sizeof(PooledPolygon) + k * kPolyPoolStep;
        const size_t lines = (size + 63) & ~size_t{63};
        if (lines - size <= size / 16) size = lines;
        pool = blockPoolCreate(static_cast<uint32_t>(size), 64, 256);
        if (pool == nullptr) return nullptr;
        libHold(&pool->obj);
    }
    return pool;
}

RenderStatus primCreatePooledPolygon(Renderer* r, int16_t n, int16_t floats, Primitive** out) {
    RenderContext* ctx = r->view.context;
    BlockPool* pool = primPolygonPool(r, n, floats);
    if (pool == nullptr) {
        // Too long for the pools, or no memory for one: a block of its own.
        PolygonDesc desc = {n, floats};
        void* data = nullptr;
        if (RenderStatus rc = polyNewData(ctx, &desc, &data); rc != 0) return rc;
        if (RenderStatus rc = primCreate(ctx, out, data, kPrimPolygon); rc != 0) {
            polyFreeData(ctx, data);
            return rc;
        }
        return 0;
    }
    PrimClass* c = primClassOf(ctx, kPrimPolygon);
    if (c == nullptr) return rsPrimUnknownType;
    Primitive* p = primTakePooledPolygon(ctx, c, pool, n, floats, 0, 0, 0, 0);
    if (p == nullptr) return rsNoMemory;
    *out = p;
    return 0;
}

RenderStatus primNewData(RenderContext* ctx, int32_t type, const void* desc, void** out) {
    PrimClass* c = primClassOf(ctx, type);
    if (c == nullptr) return rsPrimUnknownType;
    return c->newData(ctx, desc, out);
}

RenderStatus primFreeData(RenderContext* ctx, int32_t type, void* data) {
    PrimClass* c = primClassOf(ctx, type);
    if (c == nullptr) return rsPrimUnknownType;
    return c->freeData(ctx, data);
}

RenderStatus primReleaseCallback(Primitive* p) {
    PrimClass* c = p->primClass;
    if (p->obj.destroy == pooledPolygonDestroy) {
        auto* b = reinterpret_cast<PooledPolygon*>(reinterpret_cast<uint8_t*>(p) -
                                                   offsetof(PooledPolygon, prim));
        p->typeData = nullptr;
        BlockPool* pool = b->pool;
        blockPoolFree(pool, b);
        libRelease(&pool->obj);
        return 0;
    }
    if (p->obj.destroy == roomPolygonDestroy && c->context != nullptr &&
        p->typeData == &reinterpret_cast<PolygonBlock*>(p)->data) {
        // Its own data: the data, its vertices and the object are one block.
        p->typeData = nullptr;
        polyFreeBlock(reinterpret_cast<PolygonBlock*>(p));
        return 0;
    }
    if (p->typeData != nullptr && c->context != nullptr)
        (void)primFreeData(c->context, c->type, p->typeData);
    p->typeData = nullptr;
    if (p->obj.destroy == roomPolygonDestroy) {
        polyLeaveRoom(p);
        return 0;
    }
    freeBytes(p);
    return 0;
}

RenderStatus primDestroy(LibObject* obj) {
    return destroyWith<destroyOne>(obj);
}

namespace {

RenderStatus releaseChildState(Renderer*, Primitive* c) {
    if (c->state != nullptr) {
        StateNode* s = c->state;
        c->state = nullptr;
        libRelease(&s->obj);
    }
    return 0;
}

// The ray-trace links a primitive holds let go of (their fields are left).
[[gnu::noinline]] void releaseHeldTraceLinks(Primitive* p) {
    if (p->traceEntry != nullptr && p->traceEntry != p && !(p->flags & kPrimTraceUncounted))
        libRelease(&p->traceEntry->obj);
    if (p->traceAncestor != nullptr && p->traceAncestor != p) libRelease(&p->traceAncestor->obj);
}

// releaseHeldTraceLinks for the destroy paths most polygons end through:
// most hold no ray-trace links, so one test passes over both.
[[gnu::always_inline]] inline void releaseTraceLinks(Primitive* p) {
    const auto links =
        reinterpret_cast<uintptr_t>(p->traceEntry) | reinterpret_cast<uintptr_t>(p->traceAncestor);
    if (links != 0) [[unlikely]]
        releaseHeldTraceLinks(p);
}

// destroyOne for a pooled polygon: the polygon class's, childless and
// library-made, so its steps are these, and its block goes back to its pool.
// Inline in the destroy function every polygon of an expansion ends through.
[[gnu::always_inline]] inline void destroyPooledPolygon(Primitive* p) {
    PrimClass* c = p->primClass;
    if (p->renderData != nullptr) c->freeRenderData(c->renderer, p);
    releaseState(p);
    releaseTraceLinks(p);
    auto* b = reinterpret_cast<PooledPolygon*>(reinterpret_cast<uint8_t*>(p) -
                                               offsetof(PooledPolygon, prim));
    BlockPool* pool = b->pool;
    blockPoolFree(pool, b);
    libRelease(&pool->obj);
}

[[gnu::always_inline]] inline RenderStatus destroyPooledOne(Primitive* p) {
    destroyPooledPolygon(p);
    return 0;
}

// destroyOne for a primitive made in its polygon data's room. One made by
// the library whose data is its own, of a childless class (an application's
// polygons mostly), has destroyOne's steps that reach something: the block
// then goes at once, and its fields are left as they are. Any other takes
// destroyOne's path.
RenderStatus destroyRoomOne(Primitive* p) {
    PrimClass* c = p->primClass;
    auto* b = reinterpret_cast<PolygonBlock*>(p);
    const auto childless = static_cast<decltype(PrimClass::forEachChild)>(nullFuncZero);
    if (!(p->flags & kPrimMadeByLibrary) || c->context == nullptr || p->typeData != &b->data ||
        (c->forEachChild != nullptr && c->forEachChild != childless))
        return destroyOne(p);
    if (p->renderData != nullptr && c->freeRenderData) c->freeRenderData(c->renderer, p);
    releaseState(p);
    releaseTraceLinks(p);
    polyFreeBlock(b);
    return 0;
}

RenderStatus destroyOne(Primitive* p) {
    if (p->obj.destroy == pooledPolygonDestroy) return destroyPooledOne(p);
    PrimClass* c = p->primClass;
    Renderer* r = c->renderer;
    // A top-level spatial-subdivision object its state keeps on the deferred
    // chain stays alive for that entry: only the states go now.
    if (c->type == kPrimSSObject && ssLevel(p) == 0 && p->state != nullptr) {
        for (ItemEntry* e = p->state->deferred; e != nullptr; e = e->next) {
            if (e->item != p || e->bound == reinterpret_cast<Bound*>(1)) continue;
            ++p->obj.refCount;
            (void)walkChildren(r, p, releaseChildState);
            e->bound = reinterpret_cast<Bound*>(1);
            releaseChildState(r, p);
            return 0;
        }
    }
    if (p->renderData != nullptr && c->freeRenderData) c->freeRenderData(r, p);
    releaseState(p);
    releaseHeldTraceLinks(p);
    p->traceEntry = nullptr;
    p->traceAncestor = nullptr;
    if (RenderStatus rc = walkChildren(r, p, childCleanup); rc != 0) return rc;
    if (p->flags & kPrimMadeByLibrary) {
        p->flags &= kPrimKeepOnRelease;
        return primReleaseCallback(p);
    }
    p->flags &= kPrimKeepOnRelease;
    c->release(p);
    return 0;
}

}  // namespace

RenderStatus primGetType(Primitive* p, uint16_t* type) {
    *type = p->primClass->type;
    return 0;
}

RenderStatus primDeactivate(Renderer* r, Primitive* p) {
    if (!(p->flags & kPrimActive)) return 0;
    RenderStatus rc = p->primClass->deactivate ? p->primClass->deactivate(r, p) : 0;
    if (rc == 0) p->flags &= ~kPrimActive;
    return rc;
}

RenderStatus primResetTree(Renderer* r, Primitive* p) {
    if (p->renderData != nullptr && p->primClass->freeRenderData)
        p->primClass->freeRenderData(r, p);
    releaseState(p);
    p->flags &= kPrimKeepOnReset;
    return walkChildren(r, p, primResetTree);
}

RenderStatus primInheritState(Renderer* r, Primitive* p) {
    StateNode* s = r->currentState;
    if (s != nullptr) libHold(&s->obj);
    if (p->state != nullptr) libRelease(&p->state->obj);
    p->state = s;
    return walkChildren(r, p, primInheritState);
}

RenderStatus primGetExtent(Primitive* p, int32_t kind, float out[6]) {
    if (kind != kBoundBox) return rsUnknownBoundType;
    Bound b;
    if (RenderStatus rc = p->primClass->getBound(p, kBoundBox, &b); rc != 0) return rc;
    return boundToBox(&b, out);
}

int32_t primIdCurrent(RenderContext* ctx) {
    return ctx->nextPrimitiveId;
}

void primIdAdvance(RenderContext* ctx, int32_t n) {
    if (n > 0) ctx->nextPrimitiveId += n;
}

const PrimTransform kIdentityTransform = {kTransformIdentity,
                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

void primStateTransform(const Primitive* p, PrimTransform* t) {
    if ((p->flags & kPrimIdentity) || p->state == nullptr) {
        *t = kIdentityTransform;
        return;
    }
    *t = p->state->transform;
}

// --- bound-based defaults ---------------------------------------------------------

RenderStatus boundYMaxDefault(Primitive* p, const Viewport* vp, const PrimTransform* t,
                              float* out) {
    Bound b;
    if (RenderStatus rc = p->primClass->getBound(p, kBoundBox, &b); rc != 0) return rc;
    return boundScreenYMax(vp, (t && !(t->flags & kTransformIdentity)) ? t->point : nullptr, &b,
                           out);
}

RenderStatus boundClassifyDefault(Renderer* r, Primitive* p, const Viewport* vp,
                                  const PrimTransform* t, float* yMax, int32_t* cls) {
    if (r == nullptr || (r->kind != 1 && r->kind != 2)) return 1;
    Bound b;
    if (RenderStatus rc = p->primClass->getBound(p, kBoundBox, &b); rc != 0) return rc;
    return boundClassifyYMax(
        vp, vp->yMax, (t && !(t->flags & kTransformIdentity)) ? t->point : nullptr, &b, yMax, cls);
}

// --- surface resolution -----------------------------------------------------------

RenderStatus primFindProc(Renderer* r, ProcDirectory* list, int32_t attribute, ProcInstance** out,
                          uint32_t* flags) {
    *out = nullptr;
    *flags = 0;
    // Every polygon of a surface asks for it again: an entry whose
    // instance is made and linked answers here, as the full look-up would.
    ProcDirEntry* e = nullptr;
    if (list != nullptr && getEntByIdx(list, attribute, -1, &e) == 0 && e->instance != nullptr &&
        !(e->instance->stateFlags & kProcFailed)) {
        *out = e->instance;
        *flags = e->instance->requirementMask;
        e->value = *flags;
        e->hasValue = 1;
        return 0;
    }
    uint32_t mask = 0;
    ProcInstance* inst = nullptr;
    RenderStatus rc = getProcByIdx(list, &r->view, attribute, -1, &mask, &inst);
    if (rc != 0) {
        if (rc & rsTerminate) return rc;
        // LINK_FAILURE: the description was reported when it failed.
        if (rc != rsLinkFailure) {
            RenderStatus answer =
                errorHandler(statusAddCategory(rc, rsAttrError), r->view.context, 0);
            if (answer != 0) return answer;
        }
        inst = r->errorShader;
        mask = 0;
    }
    *out = inst;
    *flags = mask;
    if (list != nullptr) (void)procDirSetValue(list, attribute, mask);
    return 0;
}

RenderStatus primResolveSurface(Renderer* r, Primitive* p, int32_t attribute, uint32_t* needs) {
    if (p->surface != nullptr) {
        *needs = p->needs;
        return 0;
    }
    ProcInstance* inst = nullptr;
    uint32_t sum = 0;
    if (RenderStatus rc = primFindProc(r, surfaceList(p), attribute, &inst, &sum); rc != 0)
        return rc;
    if (p->state != nullptr) sum |= p->state->needs;
    if (RenderStatus rc = atmosphereNeeds(r, &sum); rc != 0) return rc;
    sum = kindMask(r, sum);
    if (inst != nullptr) libHold(&inst->obj);
    p->surface = inst;
    p->needs = sum;
    *needs = sum;
    return 0;
}

RenderStatus primSurfaceNeedsAt(Renderer* r, Primitive* p, int32_t attribute, uint32_t* needs,
                                ProcDirEntry** entry) {
    *entry = nullptr;
    ProcDirectory* list = surfaceList(p);
    ProcDirEntry* e = nullptr;
    if (list == nullptr || getEntByIdx(list, attribute, -1, &e) != 0 || !e->hasValue)
        return primResolveSurface(r, p, attribute, needs);
    if (p->surface != nullptr) {
        *needs = p->needs;
        return 0;
    }
    uint32_t sum = e->value;
    if (p->state != nullptr) sum |= p->state->needs;
    if (RenderStatus rc = atmosphereNeeds(r, &sum); rc != 0) return rc;
    *needs = kindMask(r, sum);
    *entry = e;
    return 0;
}

RenderStatus primSurfaceNeeds(Renderer* r, Primitive* p, int32_t attribute, uint32_t* needs) {
    ProcDirEntry* entry = nullptr;
    return primSurfaceNeedsAt(r, p, attribute, needs, &entry);
}

RenderStatus primResolveSurfaceAt(Renderer* r, Primitive* p, int32_t attribute, ProcDirEntry* entry,
                                  uint32_t known, uint32_t* needs) {
    // The entry's instance is made and linked and asks for what `known` was
    // summed from: the full resolution would come to the same instance and
    // the same sum.
    if (p->surface == nullptr && entry != nullptr && entry->instance != nullptr &&
        !(entry->instance->stateFlags & kProcFailed) &&
        entry->value == entry->instance->requirementMask) {
        libHold(&entry->instance->obj);
        p->surface = entry->instance;
        p->needs = known;
        *needs = known;
        return 0;
    }
    return primResolveSurface(r, p, attribute, needs);
}

RenderStatus primCheckSurface(Renderer* r, Primitive* p, uint32_t* needs, uint32_t* mask,
                              int32_t* floats) {
    if (r->kind == 0 || r->kind == 2 || p->surface == nullptr) return 0;
    constexpr uint32_t kSupplied = kVarUV | kVarSolid | kVarColor | kVarBump;
    uint16_t expected = (p->flags & kPrimUntyped) ? kResultNone : kResultColourArray;
    RenderStatus rc = 0;
    if (p->surface->resultType != expected) {
        rc = rsReturnTypeMismatch;
    } else if ((*needs & kSupplied) & ~*mask) {
        rc = rsInfoMissing;
    }
    if (rc == 0) return 0;
    RenderStatus answer = errorHandler(statusAddCategory(rc, rsAttrError), r->view.context, 0);
    if (answer != 0) return answer;
    ProcInstance* old = p->surface;
    p->surface = r->errorShader;
    if (p->surface) libHold(&p->surface->obj);
    libRelease(&old->obj);
    *needs = 0;
    *mask = 0;
    *floats = 3;
    p->needs = 0;
    return 0;
}

}  // namespace vlr
