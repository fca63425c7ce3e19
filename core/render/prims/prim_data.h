// Type data and render data of the built-in primitive classes, and the
// operations the classes share, for the library's own modules.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/prims/prims.h"

namespace vlr {

// --- class fills (each installs the class's slots over the defaults) --------
void primDefaultClass(PrimClass* c, uint16_t type);
void polyFillClass(PrimClass* c);
void sphFillClass(PrimClass* c);
void lazyFillClass(PrimClass* c);
void meshFillClass(PrimClass* c);
void ssFillClass(PrimClass* c);
// The nesting level of a spatial-subdivision object (0: made by the
// application or the renderer).
int32_t ssLevel(const Primitive* p);
struct SpatialGrid;
struct Skeleton;
SpatialGrid* ssGrid(const Primitive* p);
void bboxFillClass(PrimClass* c);
void cbFillClass(PrimClass* c);
void markerFillClass(PrimClass* c);
void listFillClass(PrimClass* c);

// --- polygon ------------------------------------------------------------------
inline constexpr uint32_t kPolyReversed = 0x1;
inline constexpr uint32_t kPolyNoRays = 0x10;

struct PolygonData {
    int16_t vertexCount;
    uint16_t layout;
    int16_t floatsPerVertex;
    uint16_t attribute;
    uint32_t flags;
    // Of a library-made polygon (whose type data is its own), while it is
    // activated: where its render record goes back, so that freeing the
    // record reads none of it (kRenderPoolAsked: ask the record).
    uint8_t renderPool;
    // The room for a primitive in front of type data from polyNewData
    // (kPolyRoom*): primCreate puts the data's first primitive there, so
    // that the primitive, the data and the vertices are one block.
    uint8_t primRoom;
    // Of data from polyNewData: 1 when its block came from the context's
    // pools (polyFreeBlock gives it back there), 0 from the heap.
    uint8_t fromPool;
    float* vertices;
};
static_assert(sizeof(PolygonData) == 24);

// primRoom: no room (a pooled polygon's data);
inline constexpr uint8_t kPolyRoomNone = 0;
// room, unused;
inline constexpr uint8_t kPolyRoomFree = 1;
// a primitive in it, the data still its owner's;
inline constexpr uint8_t kPolyRoomTaken = 2;
// a primitive in it whose data's owner has freed the data: the block goes
// with the primitive.
inline constexpr uint8_t kPolyRoomLeft = 3;

// The block polyNewData makes: the room, the type data, then the vertices.
struct PolygonBlock {
    Primitive prim;
    PolygonData data;
};
static_assert(sizeof(PolygonBlock) % alignof(float) == 0);
// Frees a polyNewData block, to its pool or the heap.
void polyFreeBlock(PolygonBlock* b);

// renderPool: 1..kVertexPoolCount, the vertex pool of that size class;
inline constexpr uint8_t kRenderPoolAsked = 0;
inline constexpr uint8_t kRenderPoolRecord = 0xff;  // the record pool, no vertices

struct PolygonDesc {
    int16_t vertexCount;
    int16_t floatsPerVertex;
};

inline constexpr uint32_t kPolyRenderCulled = 0x1;
inline constexpr uint32_t kPolyRenderBack = 0x2;
inline constexpr uint32_t kPolyRenderTraceOnly = 0x4;
inline constexpr uint32_t kPolyRenderDensity = 0x8;
// `vertices` is the type data's own array (never freed with the record).
inline constexpr uint32_t kPolyRenderSharedVertices = 0x10;

struct PolygonRenderData {
    uint32_t flags;
    int16_t vertexCount;
    float* vertices;
    uint32_t varMask;
    int16_t floatsPerVertex;
    float normal[3];
    uint8_t axis, axisU, axisV;
    uint8_t vertexPool;  // size class of `vertices` (1 up), 0: from the heap
    float planeD;
    float slopeY, slopeX;
    float texelDensity[2];
    int32_t coplanarKey;
};

// primSurfaceNeeds, also giving the directory entry whose value it summed
// (null when it resolved the surface or the primitive had one).
struct ProcDirEntry;
[[nodiscard]] RenderStatus primSurfaceNeedsAt(Renderer* r, Primitive* p, int32_t attribute,
                                              uint32_t* needs, ProcDirEntry** entry);
// primResolveSurface after primSurfaceNeedsAt answered `known` from `entry`,
// without looking the entry up again when its instance stands.
[[nodiscard]] RenderStatus primResolveSurfaceAt(Renderer* r, Primitive* p, int32_t attribute,
                                                ProcDirEntry* entry, uint32_t known,
                                                uint32_t* needs);

RenderStatus polyNewData(RenderContext* ctx, const void* desc, void** out);
// A polygon primitive of n vertices of `floats` floats for an expansion, its
// type data as polyNewData leaves it: the primitive, type data and vertices
// are one block from the renderer's pools (the heap for long polygons). It
// is freed as a library-made primitive, the caller setting that flag.
[[nodiscard]] RenderStatus primCreatePooledPolygon(Renderer* r, int16_t n, int16_t floats,
                                                   Primitive** out);
// A pooled polygon's block: its pool, the primitive, the type data, then the
// vertices.
struct PooledPolygon {
    BlockPool* pool;
    Primitive prim;
    PolygonData data;
};
static_assert(sizeof(PooledPolygon) % alignof(float) == 0);
// The destroy function of pooled polygons, primDestroy's work: its address
// tells the release where the block goes back.
RenderStatus pooledPolygonDestroy(LibObject* obj);
// For an expansion making many polygons of one size: the pool of the blocks
// of polygons of n vertices of `floats` floats, made on first use; null when
// such polygons are not pooled or without memory (primCreatePooledPolygon
// serves them).
[[nodiscard]] BlockPool* primPolygonPool(Renderer* r, int16_t n, int16_t floats);
// A polygon of `pool` (primPolygonPool's for n and floats) of class c (the
// context's polygon class) with its primitive's flags and owner tag and its
// type data's layout and attribute given, every other field as
// primCreatePooledPolygon leaves it (but destroyNext, written when it is
// queued); null without memory. Inline: each polygon of an expansion takes
// one, and each field is written once.
[[nodiscard]] inline Primitive* primTakePooledPolygon(RenderContext* ctx, PrimClass* c,
                                                      BlockPool* pool, int16_t n, int16_t floats,
                                                      uint32_t flags, AppWord ownerTag,
                                                      uint16_t layout, uint16_t attribute);
// primTakePooledPolygon's fields of block b, its identifier 0.
inline void primFillPooledPolygon(PooledPolygon* b, RenderContext* ctx, PrimClass* c,
                                  BlockPool* pool, int16_t n, int16_t floats, uint32_t flags,
                                  AppWord ownerTag, uint16_t layout, uint16_t attribute) {
    b->pool = pool;
    Primitive* p = &b->prim;
    p->obj.refCount = 0;
    p->obj.destroy = pooledPolygonDestroy;
    p->primClass = c;
    p->typeData = &b->data;
    p->renderData = nullptr;
    p->flags = flags;
    p->edgeCount = 0;
    p->ownerTag = ownerTag;
    p->state = nullptr;
    p->surface = nullptr;
    p->needs = 0;
    p->id = 0;
    p->traceEntry = nullptr;
    p->traceAncestor = nullptr;
    c->context = ctx;
    PolygonData* d = &b->data;
    d->vertexCount = n;
    d->layout = layout;
    d->floatsPerVertex = floats;
    d->attribute = attribute;
    d->flags = 0;
    d->renderPool = kRenderPoolAsked;
    d->primRoom = kPolyRoomNone;
    d->fromPool = 0;
    d->vertices = reinterpret_cast<float*>(b + 1);
}
inline Primitive* primTakePooledPolygon(RenderContext* ctx, PrimClass* c, BlockPool* pool,
                                        int16_t n, int16_t floats, uint32_t flags, AppWord ownerTag,
                                        uint16_t layout, uint16_t attribute) {
    auto* b = static_cast<PooledPolygon*>(blockPoolAlloc(pool));
    if (b == nullptr) return nullptr;
    libHold(&pool->obj);
    primFillPooledPolygon(b, ctx, c, pool, n, floats, flags, ownerTag, layout, attribute);
    b->prim.id = ctx->nextPrimitiveId++;
    return &b->prim;
}
// For an expansion making many polygons alike: a polygon of model's pool as
// primTakePooledPolygon would make it with model's values, model being a
// block primFillPooledPolygon filled. Its fields are copied sixteen bytes at
// a time, and its own pointers and identifier written after.
[[nodiscard]] inline Primitive* primTakePooledCopy(RenderContext* ctx, const PooledPolygon& model) {
    auto* b = static_cast<PooledPolygon*>(blockPoolAlloc(model.pool));
    if (b == nullptr) return nullptr;
    libHold(&model.pool->obj);
    std::memcpy(static_cast<void*>(b), &model, sizeof model);
    b->prim.typeData = &b->data;
    b->data.vertices = reinterpret_cast<float*>(b + 1);
    b->prim.id = ctx->nextPrimitiveId++;
    return &b->prim;
}
RenderStatus polyFreeData(RenderContext* ctx, void* data);
// The room in front of polygon type data when it is unused, now taken; or
// null.
Primitive* polyTakeRoom(PolygonData* d);
// The object of a primitive made in its data's room goes: the room is free
// again, or, when the data's owner has freed the data, the block goes.
void polyLeaveRoom(Primitive* p);
RenderStatus facetNormal(Primitive* p, float out[3]);
void bumpVectors(const float* prev, float* v, const float* next, uint32_t mask);
// Scan conversion of an activated polygon (the scanline renderer's).
RenderStatus polySLRender(Renderer* r, Primitive* p);

// --- sphere -------------------------------------------------------------------
struct SphereData {
    float centre[3];
    float radius;
    float poleAxis[3];
    float seamAxis[3];
    uint16_t attribute;
    uint16_t layout;
    int16_t bands;
};

struct SphereRenderData {
    float centre[3];
    float pole[3];
    float seam[3];
    float cross[3];
    float radius;
    float invRadius;
};
static_assert(sizeof(SphereRenderData) == 56);

void sphTexCoords(float lat, float lon, float step, float out[2]);
void sphSolidCoords(const float d[3], float out[3]);
void sphHitTexCoords(const float n[3], const float pole[3], const float seam[3], float* u,
                     float* v);

// --- triangle mesh ------------------------------------------------------------
struct MeshData {
    int32_t vertexCount;
    int32_t triangleCount;
    uint16_t layout;
    uint16_t meshFlags;
    int16_t floatsPerVertex;
    uint16_t attribute;
    int32_t* indices;
    float* vertices;
};

struct MeshDesc {
    int32_t vertexCount;
    int32_t triangleCount;
    int16_t floatsPerVertex;
    int16_t spare;
    int32_t indexWords;
};

struct TrianglePlane {
    float normal[3];
    float offset;
    int32_t u, v;
};

struct MeshRenderData {
    uint32_t reserved;
    float* vertices;
    TrianglePlane* planes;
    uint32_t varMask;
    int32_t floatsPerVertex;
};

// --- list, marker, lazy, callback -------------------------------------------
struct ListEntry {
    Primitive* child;
    float box[6];
    uint32_t flags;  // 0x1 box given
    ListEntry* next;
};

struct ListData {
    uint32_t reserved;
    ListEntry* entries;
};

struct MarkerData {
    AppWord object;
    Bound bound;
    RenderStatus (*savedAdd)(Renderer* r, Primitive* p, const float* box, AppWord extra);
    uint32_t flags;  // 0x1 no bound
};

using LazyExpandFn = RenderStatus (*)(Renderer* r, void* client, const PrimTransform* t);

struct LazyData {
    LazyExpandFn expand;
    void* client;
    float box[6];
    PrimTransform transform;
};

inline constexpr uint32_t kCallbackValue = 0x1;
inline constexpr uint32_t kCallbackPolygonList = 0x2;

struct CallbackData {
    uint32_t flags;
    AppWord object;  // handle for the callbacks, or the polygon list object
};

// The primitive being expanded (the marker during its expansion).
RenderStatus markerAddPrimitive(Renderer* r, Primitive* p, const float* box, AppWord extra);

// --- bounding box -------------------------------------------------------------

// The y-sort lists of a scan state, as the ray-trace boxes reach them. A
// bucket is a stack of slots in one array, the newest on top. A slot holds
// what the walk of its row needs of its marker (the activate operation,
// the payload and how to let go of the marker), so the walk reads the
// bucket from contiguous memory and not the markers. A marker taken out
// before its row leaves an empty slot that pops pass over.
struct YMarker {
    RenderStatus (*activate)(Renderer* r, Primitive* payload);
    Primitive* payload;
    // Its index in the array of the bucket it was last pushed onto; the
    // bucket holds it while that slot names it.
    int32_t slot;
};

struct YSlot {
    RenderStatus (*activate)(Renderer* r, Primitive* payload);
    Primitive* payload;
    uintptr_t marker;  // the marker with the pusher's tags in its low bits; 0: empty
};

inline constexpr uintptr_t kYSlotTags = 7;

inline YMarker* ySlotMarker(const YSlot& e) {
    return reinterpret_cast<YMarker*>(e.marker & ~kYSlotTags);
}

struct YBucket {
    YSlot* items;
    int32_t used;  // slots in use, the empty ones among them
    int32_t capacity;
    int32_t count;  // markers held
};

// Room for one more slot in b; false without memory.
[[nodiscard]] bool ysortBucketGrow(YBucket* b);

// m on top of b with tags (below 8) for the walk; its activate operation
// and payload are set. False without memory (b unchanged).
[[nodiscard]] inline bool ysortBucketPush(YBucket* b, YMarker* m, uintptr_t tags = 0) {
    if (b->used == b->capacity && !ysortBucketGrow(b)) return false;
    m->slot = b->used;
    b->items[b->used++] = YSlot{m->activate, m->payload, reinterpret_cast<uintptr_t>(m) | tags};
    ++b->count;
    return true;
}

// The top marker of b taken off, or null when b holds none.
inline YMarker* ysortBucketPop(YBucket* b) {
    while (b->used > 0) {
        const YSlot& e = b->items[--b->used];
        if (e.marker == 0) continue;
        --b->count;
        return ySlotMarker(e);
    }
    return nullptr;
}

// Lets go of b's array; b is then empty.
void ysortBucketFree(YBucket* b);

struct YSortList {
    Renderer* renderer;
    YBucket* buckets;
    int32_t highest;  // the highest bucket index
    YBucket rtOnly;   // markers of ray-trace-only primitives
    // The scan whose current row's activation is running: the polygon edges
    // that start on that row go straight onto its band of fresh edges.
    Skeleton* direct;
};

inline constexpr int32_t kYKeyRayTraceOnly = static_cast<int32_t>(0xff9b8000u);  // -100.5

// 0 or BAD_BUCKET.
[[nodiscard]] RenderStatus ylistRemove(YSortList* list, YMarker* marker, int32_t key);

struct BBoxChild {
    Primitive* child;
    BBoxChild* next;
};

struct BBoxPending {
    YMarker* marker;
    float yKey;  // -1.0: not in the y-sort list
    YSortList* scan;
    BBoxPending* next;
};

// What a bounding-box primitive is made from: its bound and whether it is
// infinite (1 for a bound of kind 3).
struct BBoxDesc {
    Bound bound;
    uint32_t infinite;
    uint32_t reserved[2];  // 0
};

struct BBoxData {
    uint32_t infinite;
    Bound bound;
    float extent;
    BBoxChild* children;
    BBoxPending* pending;
};

[[nodiscard]] RenderStatus bboxAddPending(Primitive* p, YMarker* marker, YSortList* scan,
                                          float yKey);
RenderStatus bboxRemovePending(Primitive* p, Primitive* payload);
RenderStatus bboxRemoveChild(Primitive* p, Primitive* child, BBoxChild** next);

// Built-in polygon list of objects added with addObject.
int plBegin(AppWord app, AppWord list);
int plNextPolygon(AppWord app, AppWord list, AppWord previous, AppWord* polygon, uint32_t* flags,
                  uint16_t* attribute);
int plPolygonFormat(AppWord app, AppWord list, AppWord polygon, uint16_t* layout, int16_t* floats);
int plNextVertex(AppWord app, AppWord list, AppWord polygon, float* vertex);

// Diagnostic output of the print slots.
void primPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vlr
