// The scan engine of the scanline renderer, for the library's own modules
// and their tests: the renderer record of kind 1, the scan state
// (Skeleton) with its y-sort list, edge bands and pools, the edge nodes,
// the output description with its operation words, spans, pixel runs, run
// segments, the filter state and the adaptive anti-aliasing block.
//
// Scan geometry is 16.16 fixed point on the supersampled grid; y grows
// upward and the scan runs from the top row down to row 0. Depth is screen
// depth (1 near .. 32767 far); the nearer of two spans has the smaller depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "core/render/geom/clip.h"
#include "core/render/geom/vertex.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

struct Skeleton;
struct OutputDesc;
struct Span;
struct Table;

inline constexpr int32_t kFix = 65536;
inline constexpr uint16_t kOptShowSamples = 256;
inline constexpr uint16_t kOptReuseNoContrast = 512;
inline constexpr uint16_t kOptDepthOnly = 2048;
inline constexpr uint16_t kOptDepthToCache = 4096;

// --- renderer of kind 1 ----------------------------------------------------

struct ScanRenderer {
    Renderer base;
    uint16_t optionFlags;
    LightArray* globalLights;
    int16_t cropHeight, cropFirstRow;  // grid rows, first row from the top
    int32_t cropWidth, cropFirstCol;   // grid columns
    int32_t cropColFrom, cropColTo;    // output pixels, 16.16
    float rayTraceScales[6];
    Skeleton* skeleton;
    int32_t lastPrimId;
    float mapFilterWidth;
    float contrastTolerance;
    // Ray tracing: the states that hold a bounding-box primitive (one
    // reference each), so the box and its state can let go of each other
    // when the renderer ends.
    StateNode** rayStates;
    int32_t rayStateCount, rayStateCapacity;
};

inline ScanRenderer* scanOf(Renderer* r) {
    return reinterpret_cast<ScanRenderer*>(r);
}

// --- y-sort markers ----------------------------------------------------------

using MarkerActivateFn = RenderStatus (*)(Renderer* r, Primitive* payload);
using MarkerReleaseFn = RenderStatus (*)(Skeleton* s, void* payload);

// Begins with the record the ray-trace boxes know, so a pending marker can
// be withdrawn from its bucket by them.
struct ScanMarker {
    YMarker m;
    // freePEN: the polygon edges' shared marker (the skeleton's), never
    // back to the marker pool.
    MarkerReleaseFn release;
};
static_assert(sizeof(ScanMarker) == 32);

// Tags of a marker's slot in its bucket: the marker goes back to the pool
// after its call; its payload is a primitive (whose type data the walk
// fetches ahead).
inline constexpr uintptr_t kSlotOwnMarker = 1;
inline constexpr uintptr_t kSlotPrimitive = 2;

// --- edges ----------------------------------------------------------------------

struct EdgeClass {
    int32_t kind;  // 0 PEN, 1 LEN
    // Steps the edge to the row at y (16.16).
    void (*bump)(Skeleton* s, void* node, int32_t y, uintptr_t* trackerFlags, int32_t* key);
    RenderStatus (*release)(Skeleton* s, void* node);
    // The edge at index `at` of the active band.
    RenderStatus (*recons)(Renderer* r, OutputDesc* od, int32_t at);
};

extern const EdgeClass kPenClass;
extern const EdgeClass kLenClass;

// An edge's place in a band. A band holds its trackers themselves, in an
// array in ascending key order, so the walks read the band in order and an
// edge only when they need more than its key, flags and primitive id. The
// edge's address carries the flags in its low bits (edges are at least
// eight-byte aligned), so a tracker takes 16 bytes.
inline constexpr uintptr_t kTrackerFinished = 1;
inline constexpr uintptr_t kTrackerLine = 2;  // a line edge (LEN), else a polygon edge (PEN)
// A polygon edge that is the right edge of a span already made on the row
// being walked: its turn makes none. Set by the partner search, gone once
// the edge steps on.
inline constexpr uintptr_t kTrackerRight = 4;
inline constexpr uintptr_t kTrackerFlagBits = 7;

struct Tracker {
    uintptr_t edge;  // the edge's address | its flags
    int32_t key;     // x at the current row, 16.16
    int32_t primId;  // a polygon edge's primitive id, for the partner search

    void* owner() const { return reinterpret_cast<void*>(edge & ~kTrackerFlagBits); }
    bool line() const { return edge & kTrackerLine; }
    bool finished() const { return edge & kTrackerFinished; }
    // A polygon edge past its bottom: it builds no span and is no partner.
    bool finishedPolygonEdge() const { return (edge & kTrackerFlagBits) == kTrackerFinished; }
    const EdgeClass* cls() const;
};
static_assert(sizeof(Tracker) == 16);

inline const EdgeClass* Tracker::cls() const {
    return line() ? &kLenClass : &kPenClass;
}

inline Tracker makeTracker(void* owner, uintptr_t flags, int32_t key, int32_t primId) {
    return Tracker{reinterpret_cast<uintptr_t>(owner) | flags, key, primId};
}

struct Band {
    Tracker* items;
    int32_t count, capacity;
};

inline constexpr uint32_t kPenPolygon = 0x2;
inline constexpr uint32_t kPenFinished = 0x4;
inline constexpr uint32_t kPenBack = 0x40;
inline constexpr uint32_t kPenJoined = 0x80;
inline constexpr uint32_t kPenUpward = 0x100;
inline constexpr uint32_t kPenEndpoints = 0x200;
inline constexpr uint32_t kPenUntyped = 0x8000;

struct PEN {
    int32_t topY, bottomY;
    int32_t sliverX;
    int16_t sliverFlag;
    int16_t count;
    Primitive* prim;
    // The polygon's render data, kept here so a span reads its coplanar key
    // without going through the primitive.
    PolygonRenderData* renderData;
    uint32_t flags;
    uint32_t varMask;
    // 2 x count values: the current values (or the top vertex with
    // endpoints), then the increments per row (or the bottom vertex). The
    // header and a three-variable edge's values fill one cache line.
    int32_t data[2];

    int32_t* cur() { return data; }
    const int32_t* cur() const { return data; }
    int32_t* inc() { return data + count; }
    const int32_t* inc() const { return data + count; }
};
static_assert(sizeof(PEN) == 48);

// The words of an edge's primitive that its span's drawing reads first
// (the surface for the visible list and the batch, the state for the
// lights); the record has left the cache since the primitive's set-up.
[[gnu::always_inline]] inline void fetchSpanPrimitive(const PEN* e) {
    if (const Primitive* p = e->prim) {
        __builtin_prefetch(&p->state);
        __builtin_prefetch(&p->surface);
    }
}

// The span walk fetches ahead, at tracker i of n: the edge sixteen trackers
// on and, of a polygon edge eight on, the render data and primitive words
// its span reads; a finished polygon edge is left out (its turn reads only
// its tracker).
// Always inlined: the compiler takes a function that only fetches for one
// without effects and drops its calls.
[[gnu::always_inline]] inline void fetchForSpans(const Tracker* band, int32_t n, int32_t i) {
    if (i + 16 < n && !band[i + 16].finishedPolygonEdge()) __builtin_prefetch(band[i + 16].owner());
    if (i + 8 < n && !band[i + 8].line() && !band[i + 8].finished()) {
        const PEN* e = static_cast<const PEN*>(band[i + 8].owner());
        if (const PolygonRenderData* rd = e->renderData) __builtin_prefetch(&rd->coplanarKey);
        fetchSpanPrimitive(e);
    }
}

// Of a finished polygon edge whose primitive was fetched a few trackers
// before: the primitive's type data, where the last edge's release reads
// how its render record goes back.
// A going edge's polygon is read as well and its own record fetched instead:
// finished and going edges follow no pattern along the band.
[[gnu::always_inline]] inline void fetchReleasedData(const Tracker& t) {
    if (!t.line())
        if (const Primitive* p = static_cast<const PEN*>(t.owner())->prim)
            if (p->primClass->type == kPrimPolygon) {
                const auto base = reinterpret_cast<uintptr_t>(p);
                const auto pool = reinterpret_cast<uintptr_t>(
                    &static_cast<const PolygonData*>(p->typeData)->renderPool);
                __builtin_prefetch(reinterpret_cast<const void*>(
                    base + (t.edge & kTrackerFinished) * (pool - base)));
            }
}

// The fetches ahead of a span walk that steps the band on: every edge
// Edge trackers on (a finished one is released after its turn), the
// primitive words of a polygon edge Words on, the primitive a finished one
// lets go of and, Data on, that primitive's type data. Such a walk runs
// without the coplanar join, so its spans read no render data. Unbounded:
// the walk is more than Edge trackers from the band's end.
template <bool Bounded, int32_t Edge = 16, int32_t Words = 8, int32_t Data = 4>
[[gnu::always_inline]] inline void fetchForWalk(const Tracker* band, int32_t n, int32_t i) {
    static_assert(Edge > Words && Words > Data && Data >= 0);
    if (!Bounded || i + Edge < n) __builtin_prefetch(band[i + Edge].owner());
    // None (0): the walk fetches the type data itself.
    if constexpr (Data > 0)
        if (!Bounded || i + Data < n) fetchReleasedData(band[i + Data]);
    if (!Bounded || i + Words < n) {
        const Tracker& t = band[i + Words];
        if (!t.line()) {
            // Finished and going edges follow no pattern along the band: the
            // words fetched are selected, not branched to.
            if (const Primitive* p = static_cast<const PEN*>(t.owner())->prim) {
                const auto base = reinterpret_cast<uintptr_t>(p);
                const uintptr_t fin = t.edge & kTrackerFinished;
                const auto pick = [base, fin](const void* ifFinished, const void* otherwise) {
                    const uintptr_t a = reinterpret_cast<uintptr_t>(ifFinished) - base;
                    const uintptr_t b = reinterpret_cast<uintptr_t>(otherwise) - base;
                    return reinterpret_cast<const void*>(base + b + fin * (a - b));
                };
                __builtin_prefetch(pick(&p->obj, &p->state));
                __builtin_prefetch(pick(&p->edgeCount, &p->surface));
            }
        }
    }
}

inline size_t penSize(int32_t n) {
    return sizeof(PEN) + (2 * static_cast<size_t>(n) - 2) * sizeof(int32_t);
}

struct LEN {
    int32_t topY, bottomY;
    Primitive* prim;
    uint32_t flags;
    int32_t x, y, z;
    int32_t px, py, pz;
    int32_t dx, dy, dz;
};
static_assert(alignof(PEN) >= 8 && alignof(LEN) >= 8, "a tracker's flags take three bits");

// --- spans, runs, segments ----------------------------------------------------------

inline constexpr uint8_t kSpanNeedDeltas = 1;
inline constexpr uint8_t kSpanNoSlope = 2;
inline constexpr uint8_t kSpanRecheck = 4;
inline constexpr uint8_t kSpanBack = 64;
inline constexpr uint8_t kSpan2Untyped = 16;

// 512 bytes, handed out on 64-byte lines by the span pool. The first line
// holds what the visible list and every run read; each value array starts
// on a line of its own, so a run of up to 16 values reads one line of each;
// the last line holds the next-row values of derivative spans and what only
// the span's set-up and the coplanar check read.
struct Span {
    Span* next;
    Span* prev;
    Primitive* instance;
    uint8_t flags;
    uint8_t flags2;
    int16_t varCount;
    uint32_t varMask;
    int32_t x0, x1;
    int32_t z1;
    int32_t nextEventX;
    int32_t depth;
    int32_t depthStep;
    float depthSlope;
    int16_t uvVar;
    alignas(64) float start[32];
    float delta[32];
    float current[32];
    float nextRowStart[4];
    float nextRowSample[7];
    int32_t rowLeftX, rowRightX;
    int32_t edgeX, edgeZ;
    int32_t coplanarKey;
};
static_assert(sizeof(Span) == 512 && offsetof(Span, start) == 64);

struct PixelRun {
    uint16_t leftFrac, rightFrac;
    uint16_t firstWhole, lastPixel;
    int32_t leftCover, rightCover;
    int16_t wholeCount;
    uint16_t pixelCount;
    int32_t width;
    int32_t leftSampleX, wholeSampleX, rightSampleX;
    uint16_t hasLeft, hasRight;
};

struct RunSegment {
    float colour[4];
    float second[4];
    int32_t segWidth;
};
static_assert(sizeof(RunSegment) == 36);

struct SegmentList {
    RunSegment* seg;
    int16_t count;
};

// --- output description ---------------------------------------------------------

struct FilterState;

struct OutputOps {
    RenderStatus (*frameBegin)(Skeleton* s);
    RenderStatus (*row)(Renderer* r, OutputDesc* od);
    RenderStatus (*frameEnd)(Skeleton* s);
    RenderStatus (*visBegin)(Skeleton* s);
    RenderStatus (*addSpan)(Renderer* r, OutputDesc* od, Span* span, void* edge);
    RenderStatus (*endRow)(Renderer* r, OutputDesc* od);
    RenderStatus (*visEnd)(Skeleton* s);
    RenderStatus (*filterBegin)(FilterState* f);
    void (*filterSpan)(OutputDesc* od, Skeleton* s, const float colour[4], int32_t row, int32_t x0,
                       int32_t x1);
    RenderStatus (*filterEnd)(FilterState* f);
    RenderStatus (*draw)(Renderer* r, OutputDesc* od, Span* front, int32_t x0, int32_t x1);
};
static_assert(sizeof(OutputOps) == 11 * sizeof(void*));

struct OutputDesc {
    LibObject obj;
    int32_t work;
    uint16_t gridColumns, gridRows;
    float pixelAspectX, pixelAspectY;
    int32_t window[4];
    int16_t filterType;
    OutputOps ops;
    void** rowBuffer;
    void* lineBuffers[10];
    void* spare[4];
    RenderStatus (*outputBegin)(Skeleton* s);
    RenderStatus (*outputEnd)(Skeleton* s);
    CompositeFn composite;
};

// --- filter state (types 1 to 5) --------------------------------------------------

struct FilterState {
    float acc[4];
    uint16_t row;
    uint16_t pixel;
    uint16_t count;
    float coverage[17];
    float carry[4];
    int32_t lastRow;
    int32_t index1, index2;
    int32_t emitRow;
    int32_t skipSecond, skipFirst, toggle;
};

// --- adaptive anti-aliasing block (types 6 to 8) -------------------------------------

struct AACacheEntry {
    ProcInstance* surface;
    int32_t key;
    float result[8];
    int32_t zero;
    int32_t rowCounter;
    int32_t storeCount;
};

struct AARing {
    int32_t firstCol, lastCol;
    float* colour;
    float* coverage;
    float* weight;
};

struct AABlock {
    int32_t size, overlap, step;
    int32_t W, H;
    int32_t rowLength, gridRows;
    int32_t ringIndex, rowsDone;
    int32_t column;
    AARing ring[16];
    float* outColour;
    float* outCoverage;
    const float* kernel;
    int32_t firstOfRow;
    AACacheEntry* cacheCur;
    AACacheEntry* cachePrev;
    uint32_t aaFlags;
    float contrastTolerance;
    int32_t cropPix0, cropPix1;
    int32_t cropCol0, cropCol1;
};

inline constexpr uint32_t kAAActive = 1;
inline constexpr uint32_t kAAReuse = 2;
inline constexpr uint32_t kAAShowCounts = 4;
inline constexpr uint32_t kAANoContrast = 8;
inline constexpr uint32_t kAACrop = 16;

// --- scan state -------------------------------------------------------------------------

struct ScanGrid {
    int32_t xOrigin, yOrigin, width, height, rowStep;
    int32_t scale[3];
};

struct BatchRun {
    int32_t firstSegment;
    int32_t x;
    int32_t count;
    Primitive* instance;  // the instance of the run's span
};

// The viewport's values the four-wide mapping of polygon vertices to the
// screen reads, each in all four lanes. Taken when the render is set up:
// its viewport holds from then to its end.
struct ScreenLanes {
    __m128 scaleX, offsetX, scaleY, offsetY, scaleZ, offsetZ;
    __m128 nearDist, farDist, xMin, xMax, yMin, yMax;
    __m128 textureScale;  // nearDist * 32768: texture floats scale by it over z
    bool parallel;        // a parallel projection: vertex by vertex
};

inline void setScreenLanes(ScreenLanes* l, const Viewport* vp) {
    l->scaleX = _mm_set1_ps(vp->scaleX);
    l->offsetX = _mm_set1_ps(vp->offsetX);
    l->scaleY = _mm_set1_ps(vp->scaleY);
    l->offsetY = _mm_set1_ps(vp->offsetY);
    l->scaleZ = _mm_set1_ps(vp->scaleZ);
    l->offsetZ = _mm_set1_ps(vp->offsetZ);
    l->nearDist = _mm_set1_ps(vp->nearDist);
    l->farDist = _mm_set1_ps(vp->farDist);
    l->xMin = _mm_set1_ps(vp->xMin);
    l->xMax = _mm_set1_ps(vp->xMax);
    l->yMin = _mm_set1_ps(vp->yMin);
    l->yMax = _mm_set1_ps(vp->yMax);
    l->textureScale = _mm_set1_ps(vp->nearDist * 32768.0f);
    l->parallel = vp->projection == 1;
}

struct Skeleton {
    LibObject obj;
    ScanGrid grid;
    YSortList ysort;
    Band active;
    Band fresh;  // the trackers entered on the current row, in entry order
    Band spare;  // the array the sort of the fresh trackers goes through
    // Line edges that ended on the row being walked: their spans still
    // name their primitive, so they go once the row is drawn.
    Band doneLines;
    // The walk ahead through the markers of the next row's bucket (from
    // its top slot down), a step for every tracker the band walks visit,
    // so the activation finds them in the cache.
    const YBucket* aheadBucket;
    int32_t aheadSlot;
    // The fresh band's count when the running activation began (the edges
    // it entered straight onto the band follow).
    int32_t directFrom;
    // The span walk of the current row steps the band on to the next row
    // as it goes (bandAhead once it has), so the next row needs no walk of
    // its own for that. Not with the coplanar join, which reads the edges
    // behind the walk.
    bool stepInWalk;
    bool bandAhead;
    int32_t currentRow;
    int32_t currentY;
    Renderer* renderer;
    ProcDirectory* atmosphereProcs;
    ProcInstance* atmosphere;  // the atmosphere procedure of this render, or null
    uint16_t flags;
    ClipInfo* clipInfo;
    ScreenLanes lanes;  // of the render's viewport
    OutputDesc* od;
    AppWord appHandle;
    // Drawing: three segment lists (accumulated, scratch, layer).
    SegmentList accList, scratchList, layerList;
    // Shading batch.
    int32_t entryCount;
    RunSegment* batchSegments;
    int16_t batchLightCount;
    LightRecord* batchLights;
    uint32_t batchMask;
    int16_t batchVarCount;  // the value count the context was last set up for
    ProcInstance* batchShaders;
    Primitive* batchInstance;  // the instance of the batch's last run
    int32_t runCount;
    BatchRun* batchRuns;
    // The instances of the batch's samples; an untraced run's are written
    // only when a traced run joins or the batch is shaded with surface data
    // (runs from instancedRuns on are still to write theirs).
    Primitive** sampleInstances;
    int32_t instancedRuns;
    ProcInstance* errorShader;
    FilterState filter;
    // Visible span list.
    Span* visList;
    int32_t curX, nextX;
    Span* doneList;
    // Pools.
    BlockPool* trackerPool;
    BlockPool* spanPool;
    BlockPool* markerPool;
    BlockPool* selectedPenPool;
    BlockPool* penPools[30];
    // Polygon edges that start and end inside one row serve only as places
    // the left end of a sliver can go to: without the coplanar join or ray
    // tracing they take no element and hold no primitive. Their trackers
    // name one of the two placeholder edges (finished, without values; the
    // second untyped) and keep their x as their key; their bucket slots
    // name the one placeholder marker. They take part in the row's sort but
    // stay out of the band: the current row's sorted fresh trackers stay
    // in rowFresh (rowFreshCount of them) for the hand-over of a sliver to
    // see them in the places the band would have given them.
    bool oneRowEdges;
    PEN oneRowPens[2];
    ScanMarker oneRowMarker;
    // The marker every polygon edge's bucket slot names: the slot carries
    // the edge, so its element holds no marker (a flat edge's fills one
    // cache line).
    ScanMarker edgeMarker;
    // The marker the bucket slot of a primitive names when no ray-trace box
    // can withdraw it (see ysortAddPrimitive): the slot carries the
    // primitive, and no marker is taken from the pool for it.
    ScanMarker primitiveMarker;
    int32_t freshOneRows;  // one-row trackers on the fresh band
    const Tracker* rowFresh;
    int32_t rowFreshCount;
    int32_t outX;
    // The most pixels a stretch drawn whole to the batch may have (set when
    // the output begins; 0, as with a crop, cuts every stretch into pieces).
    int32_t wholeRunMax;
    // Whether such a stretch that reaches no pixel's right edge (one inside
    // a pixel column) writes nothing: the run filter (type 1) writes a pixel
    // from the piece at its right edge alone. Set when the output begins.
    bool columnStretchBlank;
    ScanMarker* rtOnlyFirst;
    int32_t rtOnlyCount;
    AABlock aa;
    int32_t coplanarSwitch;
    int32_t keyUp, keyDown;
    BlockPool* lenPool;
    // Depth renderer: the map being rendered and its table.
    char* mapName;
    Table* depthTable;
};

// One step of the walk ahead through the next row's markers: the payload
// of the slot at the cursor. The bucket is not walked before the next row,
// so its slots stay where they are. Always inlined, as fetchForSpans.
// The cursor in *slot, of bucket b: a walk that makes calls keeps it in a
// register and puts it back at its end.
[[gnu::always_inline]] inline void stepMarkerAhead(const YBucket* b, int32_t* slot) {
    if (*slot > 0) {
        const int32_t i = --*slot;
        if (i < b->used) __builtin_prefetch(b->items[i].payload);
    }
}
[[gnu::always_inline]] inline void stepMarkerAhead(Skeleton* s) {
    stepMarkerAhead(s->aheadBucket, &s->aheadSlot);
}

// --- scan state and loop (skeleton.cpp) ---------------------------------------------

[[nodiscard]] RenderStatus initRender(Skeleton** out, OutputDesc* od, RenderContext* ctx,
                                      uint16_t flags, Viewport* vp, const RenderCamera* cam,
                                      ImageDesc* img);
void cleanSkeleton(Skeleton* s);
void destroySkeleton(Skeleton* s);
[[nodiscard]] RenderStatus aascan(Renderer* r);
[[nodiscard]] RenderStatus processYSortBucket(Renderer* r, YBucket* bucket, Skeleton* s);
// Room for n entries in b, the ones held kept; false without memory.
[[nodiscard]] bool bandRoom(Band* b, int32_t n);
// The next place on the fresh band, for a tracker entered on the current
// row to be filled in; null when the band has no room for it.
[[nodiscard]] inline Tracker* freshTake(Skeleton* s) {
    Band* b = &s->fresh;
    if (b->count == b->capacity && !bandRoom(b, b->count + 1)) return nullptr;
    return &b->items[b->count++];
}
// A tracker entered on the current row, onto the fresh band; false when the
// band has no room for it.
[[nodiscard]] inline bool freshPush(Skeleton* s, const Tracker& t) {
    Tracker* d = freshTake(s);
    if (d == nullptr) return false;
    *d = t;
    return true;
}
void bandBump(Band* b, Skeleton* s);
// The trackers a[0..n) in key order (wrapped differences, equal keys in
// their order); tmp has room for n. Returns the array that holds them.
Tracker* sortByKey(Tracker* a, Tracker* tmp, int32_t n);
void bandClear(Skeleton* s, Band* b);
// A cleared marker from the marker pool, or null. Inline: every activation
// and every primitive put off to a later row takes one.
[[nodiscard]] inline ScanMarker* takeMarker(Skeleton* s) {
    auto* m = static_cast<ScanMarker*>(blockPoolAlloc(s->markerPool));
    if (m) *m = ScanMarker{};
    return m;
}

// --- edges (edges.cpp) ----------------------------------------------------------------

// a x b in 16.16.
inline int32_t fixMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// A polygon edge steps to the row at y (its class's bump, inlined into the
// band walks): its x moves by its step, held to the grid, and its other
// values by theirs; an edge that ends inside the row moves to its bottom,
// one that was no more than its two ends takes its bottom end.
[[gnu::always_inline]] inline void stepPEN(const Skeleton* s, PEN* e, int32_t y, uintptr_t* tflags,
                                           int32_t* key) {
    e->sliverFlag = 0;
    e->flags &= ~kPenPolygon;
    if (y < e->bottomY) {
        e->flags |= kPenFinished;
        *tflags |= kTrackerFinished;
    }
    const int32_t n = e->count;
    int32_t* cur = e->cur();
    const int32_t* inc = e->inc();
    if (!(e->flags & kPenFinished)) {
        int32_t x = cur[0] + inc[0];
        if (x < 0) x = 0;
        if (x > s->grid.width) x = s->grid.width;
        cur[0] = x;
        cur[1] = y;
        if (n == 3) {
            cur[2] += inc[2];  // a flat edge: depth only
        } else if (n < 6) {
            for (int32_t i = 2; i < n; ++i) cur[i] += inc[i];
        } else {
            // The last four values are stepped first and stored last, over
            // the ones the four at a time reach: no value is left over.
            const __m128i tail =
                _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + n - 4)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(inc + n - 4)));
            for (int32_t i = 2; i + 4 <= n; i += 4) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inc + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + i), _mm_add_epi32(c, d));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + n - 4), tail);
        }
    } else if (e->flags & kPenEndpoints) {
        std::memcpy(cur, inc, n * sizeof(int32_t));
        std::memset(e->inc(), 0, n * sizeof(int32_t));
        e->flags &= ~kPenEndpoints;
    } else {
        const int32_t f = fixMul(s->grid.rowStep - e->bottomY + y, s->grid.scale[1]);
        cur[0] += fixMul(inc[0], f);
        if (n == 3)
            cur[2] += fixMul(inc[2], f);
        else
            for (int32_t i = 2; i < n; ++i) cur[i] += fixMul(inc[i], f);
        cur[1] = e->bottomY;
    }
    *key = cur[0];
}
// An upward polygon edge on its first row takes the coplanar key of the
// polygon it joins; the span of a left edge at band place at, its partner's
// place in *rightAt (marked kTrackerRight there).
void joinAdjacentPolygon(Skeleton* s, int32_t at, PEN* e);
RenderStatus spanFromLeft(Renderer* r, OutputDesc* od, Skeleton* s, int32_t at, PEN* e,
                          int32_t* rightAt);

// A polygon edge's turn in the span walk (its class's recons, inlined into
// the walk). Most turns end at the flag tests: a finished edge, or the
// right edge of a span already made.
[[gnu::always_inline]] inline RenderStatus reconsPENAt(Renderer* r, OutputDesc* od, Skeleton* s,
                                                       int32_t at, PEN* e) {
    // Without the coplanar join a finished edge's tracker says all its turn
    // needs, and the edge itself is not read.
    if (!s->coplanarSwitch && s->active.items[at].finishedPolygonEdge()) return 0;
    const uint32_t f = e->flags;
    if ((f & (kPenPolygon | kPenUpward | kPenJoined)) == (kPenPolygon | kPenUpward) &&
        s->coplanarSwitch) {
        joinAdjacentPolygon(s, at, e);
        e->flags |= kPenJoined;
    }
    if (f & kPenFinished) return 0;
    if (Tracker& t = s->active.items[at]; t.edge & kTrackerRight) {
        t.edge &= ~kTrackerRight;
        return 0;
    }
    int32_t rightAt = 0;
    return spanFromLeft(r, od, s, at, e, &rightAt);
}
// The pool of polygon edges of n values (3 to 32) made the one edges come
// from, created on its first use: 0, BAD_NUM_VARS or NO_MEMORY. Inline:
// every polygon's set-up selects one.
[[nodiscard]] inline RenderStatus selectPENPool(Skeleton* s, int32_t n) {
    if (n < 3 || n > 32) return rsBadNumVars;
    BlockPool*& pool = s->penPools[n - 3];
    if (pool == nullptr) [[unlikely]]
        pool = blockPoolCreate(static_cast<uint32_t>((penSize(n) + 63) & ~size_t{63}), 20, 20);
    if (pool == nullptr) return rsNoMemory;
    s->selectedPenPool = pool;
    return 0;
}
// A value's set-up along an edge from top to bottom, h (as a double) below
// the top on its first row; `limit` keeps a value that changes by more than
// 32767 per row constant along the edge.
[[gnu::always_inline]] inline void edgeSlope(int32_t top, int32_t bottom, float inv, double h,
                                             bool limit, int32_t* cur, int32_t* inc) {
    if (top == bottom) {
        *cur = top;
        *inc = 0;
        return;
    }
    const float s = static_cast<float>(top - bottom) * inv;
    *inc = (!limit || (s >= -32767.0f && s <= 32767.0f))
               ? static_cast<int32_t>(static_cast<double>(s) * 65536.0)
               : 0;
    *cur = static_cast<int32_t>(h * s + top);
}

// n values (3 to 32) copied four at a time, without a call for the few
// of most edges.
[[gnu::always_inline]] inline void copyEdgeValues(int32_t* to, const int32_t* from, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    if (i + 2 <= n) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i)));
        i += 2;
    }
    if (i < n) to[i] = from[i];
}

// A polygon edge between the screen vertices a and b (16.16), its count
// and flags already in: its ends, and either its two vertices (an edge
// inside one row or no more than a quarter row high) or its values on its
// first row with their steps. Its flags are written once, at the end of
// either path. Inline: the polygon set-up makes one for most of its edges.
[[gnu::always_inline]] inline void makePEN(const Skeleton* s, PEN* e, const int32_t* a,
                                           const int32_t* b) {
    const int32_t n = e->count;
    const int32_t* top = a;
    const int32_t* bot = b;
    uint32_t flags = e->flags;
    if (b[1] > a[1]) {
        top = b;
        bot = a;
        flags |= kPenUpward;
    }
    const int32_t topY = top[1], bottomY = bot[1];
    e->topY = topY;
    e->bottomY = bottomY;
    int32_t* cur = e->data;
    int32_t* inc = e->data + n;
    const int32_t r = (topY - 1) & ~0xFFFF;
    const bool oneRow = ((bottomY - 1) & ~0xFFFF) == r;
    if (oneRow || topY - bottomY <= 16384) {
        if (n == 3) {
            // A flat edge's two vertices, one after the other.
            std::memcpy(cur, top, 3 * sizeof(int32_t));
            std::memcpy(inc, bot, 3 * sizeof(int32_t));
        } else {
            copyEdgeValues(cur, top, n);
            copyEdgeValues(inc, bot, n);
        }
        e->flags = flags | kPenEndpoints | (oneRow ? kPenFinished : 0);
        return;
    }
    e->flags = flags;
    const int32_t d = topY - bottomY;
    const double h = topY - r;
    const float inv = -1.0f / static_cast<float>(d);
    edgeSlope(top[0], bot[0], inv, h, false, &cur[0], &inc[0]);
    cur[1] = r;
    inc[1] = -s->grid.rowStep;
    if (n == 3) {
        edgeSlope(top[2], bot[2], inv, h, true, &cur[2], &inc[2]);
        return;
    }
    for (int32_t i = 2; i < n; ++i) edgeSlope(top[i], bot[i], inv, h, true, &cur[i], &inc[i]);
}
void makeLEN(Skeleton* s, LEN* e, const int32_t* a, const int32_t* b);
RenderStatus enterPEN(Renderer* r, Primitive* node);
RenderStatus freePEN(Skeleton* s, void* node);
// An edge lets go of its primitive. The last edge gone, the render data
// goes too; the primitive counts as inactive again, so a ray that reaches
// it later rebuilds it. True when the edge's hold was the primitive's last:
// its destruction is left to the caller.
[[gnu::always_inline]] inline bool dropEdgeHold(Skeleton* s, Primitive* p) {
    // The render-wide switch first: which edge is a primitive's last follows
    // no pattern.
    const int32_t left = --p->edgeCount;
    if ((s->flags & kOptRayTrace) && left <= 0 && p->primClass->freeRenderData) {
        (void)p->primClass->freeRenderData(s->renderer, p);
        p->flags &= ~kPrimActive;
    }
    return --p->obj.refCount < 1;
}
inline void dropEdge(Skeleton* s, Primitive* p) {
    if (p != nullptr && dropEdgeHold(s, p)) (void)p->obj.destroy(&p->obj);
}
// A polygon edge's element, its primitive let go of, back to its pool.
[[gnu::always_inline]] inline void penToPool(Skeleton* s, PEN* e) {
    e->prim = nullptr;
    if (e->count >= 3 && e->count <= 32 && s->penPools[e->count - 3])
        blockPoolFree(s->penPools[e->count - 3], e);
}
// A polygon edge goes back (freePEN, inlined into the band walks).
[[gnu::always_inline]] inline void freePENAt(Skeleton* s, PEN* e) {
    dropEdge(s, e->prim);
    penToPool(s, e);
}
// As freePENAt, but a primitive whose last hold was the edge's goes into
// gone[*count] (the count stepped on) for the caller to destroy: a walk
// that lets go of many edges destroys their primitives after, without a
// branch an edge.
[[gnu::always_inline]] inline void freePENLeavingLast(Skeleton* s, PEN* e, Primitive** gone,
                                                      int32_t* count) {
    if (Primitive* p = e->prim) {
        gone[*count] = p;
        *count += dropEdgeHold(s, p);
    }
    penToPool(s, e);
}
void interpEdgeAtY(const int32_t* top, const int32_t* bottom, int32_t topY, int32_t bottomY,
                   int32_t y, int32_t count, int32_t* out);
// A polygon edge's entry on its first row (enterPEN, inlined into the
// bucket walk): its tracker onto the fresh band.
[[gnu::always_inline]] inline RenderStatus enterPENAt(Renderer* r, Skeleton* s, PEN* e) {
    // An edge held as its two ends takes its x on the row's top line
    // (interpEdgeAtY's, operation for operation: not finished, it reaches
    // past its first row); one that ends on its first row (finished) has
    // its top x there.
    int32_t key = e->cur()[0];
    if ((e->flags & (kPenEndpoints | kPenFinished)) == kPenEndpoints) {
        const int32_t topY = e->topY, y = (topY - 1) & ~0xFFFF;
        const double inv = -1.0 / static_cast<double>(topY - e->bottomY);
        key = static_cast<int32_t>(key + static_cast<double>(key - e->inc()[0]) * inv * (topY - y));
    }
    // Filled in place field by field: a tracker put together on the stack
    // and copied would be read back before its stores could be forwarded.
    Tracker* t = freshTake(s);
    if (t == nullptr) {
        freePEN(s, e);
        return errorHandler(rsRenderError | rsNoEdgeTrackers, r->view.context, 0);
    }
    t->edge = reinterpret_cast<uintptr_t>(e) | ((e->flags & kPenFinished) ? kTrackerFinished : 0);
    t->key = key;
    t->primId = e->prim->id;
    return 0;
}
RenderStatus enterLEN(Renderer* r, Primitive* node);

// A one-row edge's bucket payload: its x, its primitive's id (never
// negative) and whether the primitive is untyped.
inline Primitive* oneRowPayload(int32_t x, int32_t primId, bool untyped) {
    return reinterpret_cast<Primitive*>(static_cast<uintptr_t>(static_cast<uint32_t>(x)) |
                                        static_cast<uintptr_t>(primId) << 32 |
                                        static_cast<uintptr_t>(untyped) << 63);
}
// The tracker word of a one-row edge: its placeholder, finished.
inline uintptr_t oneRowWord(const Skeleton* s, bool untyped) {
    return reinterpret_cast<uintptr_t>(&s->oneRowPens[untyped]) | kTrackerFinished;
}
// The tracker of a one-row edge at x onto the fresh band; false without
// room.
[[gnu::always_inline]] inline bool enterOneRowTracker(Skeleton* s, uintptr_t word, int32_t x,
                                                      int32_t primId) {
    Tracker* t = freshTake(s);
    if (t == nullptr) return false;
    t->edge = word;
    t->key = x;
    t->primId = primId;
    ++s->freshOneRows;
    return true;
}
// The tracker of a one-row edge's payload onto the fresh band; false
// without room.
[[gnu::always_inline]] inline bool enterOneRowAt(Skeleton* s, Primitive* payload) {
    const auto v = reinterpret_cast<uintptr_t>(payload);
    return enterOneRowTracker(s, oneRowWord(s, v >> 63),
                              static_cast<int32_t>(static_cast<uint32_t>(v)),
                              static_cast<int32_t>((v >> 32) & 0x7FFFFFFFu));
}
// The activation of a one-row edge's slot (the bucket walk enters it
// inline).
RenderStatus enterOneRow(Renderer* r, Primitive* payload);
// Whether the tracker names a one-row edge's placeholder (always with the
// finished flag alone: see enterOneRowAt).
inline bool oneRowTracker(const Skeleton* s, const Tracker& t) {
    return t.edge == (reinterpret_cast<uintptr_t>(&s->oneRowPens[0]) | kTrackerFinished) ||
           t.edge == (reinterpret_cast<uintptr_t>(&s->oneRowPens[1]) | kTrackerFinished);
}
// How far ahead the band walks fetch an edge, and of a finished polygon
// edge the primitive its release lets go of.
inline constexpr int32_t kFetchEdge = 8;
inline constexpr int32_t kFetchEdgeAhead = 16;

// Always inlined, as fetchForSpans.
[[gnu::always_inline]] inline void fetchReleased(const Tracker& t) {
    if ((t.edge & kTrackerFlagBits) == kTrackerFinished)
        if (const Primitive* p = static_cast<const PEN*>(t.owner())->prim) {
            __builtin_prefetch(&p->obj);
            __builtin_prefetch(&p->edgeCount);
        }
}

// Tracker t, not finished, of a band walk that steps the band to the row
// at y: stepped and moved down to its place among the kept ones before it
// (*kept of them, at the band's start; an insertion sort, equal keys keep
// their order). Writes no place past the kept ones.
[[gnu::always_inline]] inline void stepKept(Skeleton* s, int32_t y, Tracker* items, Tracker t,
                                            int32_t* kept) {
    void* const owner = t.owner();
    // Its flags and key kept in registers: the other classes' bump takes
    // theirs by address.
    uintptr_t flags = t.edge & kTrackerLine;
    int32_t key = 0;
    if (!t.line())
        stepPEN(s, static_cast<PEN*>(owner), y, &flags, &key);
    else
        t.cls()->bump(s, owner, y, &flags, &key);
    t.edge = reinterpret_cast<uintptr_t>(owner) | flags;
    t.key = key;
    Tracker* at = items + (*kept)++;
    for (; at != items && at[-1].key > t.key; --at) *at = at[-1];
    *at = t;
}

// Tracker i of such a walk: released when it finished on the row before,
// else stepped and kept. Writes no place past i.
[[gnu::always_inline]] inline void bumpTracker(Skeleton* s, int32_t y, Tracker* items, int32_t i,
                                               int32_t* kept) {
    const Tracker t = items[i];
    if (t.finished()) {
        if (!t.line())
            freePENAt(s, static_cast<PEN*>(t.owner()));
        else
            (void)t.cls()->release(s, t.owner());
        return;
    }
    stepKept(s, y, items, t, kept);
}

// Whether the marker is the polygon edges' shared one.
inline bool isEdgeMarker(const ScanMarker* m) {
    return m->release == freePEN;
}
// A polygon edge's slot in a y-sort bucket: it carries the edge and names
// the edges' shared marker, with no tags.
inline YSlot penSlot(Skeleton* s, PEN* e) {
    return YSlot{enterPEN, reinterpret_cast<Primitive*>(e),
                 reinterpret_cast<uintptr_t>(&s->edgeMarker)};
}
RenderStatus freeLEN(Skeleton* s, void* node);
int32_t spanPEN(Skeleton* s, OutputDesc* od, Span* span, PEN* left, PEN* right);

// --- polygon scan set-up (poly_scan.cpp) ------------------------------------------------
// polySLRender is declared with the polygon class (prim_data.h).

// --- activation (activate.cpp) ---------------------------------------------------------

[[nodiscard]] RenderStatus addINYSM(Renderer* r, Primitive* p, float* yMax, int32_t cls,
                                    ScanMarker** out);
[[nodiscard]] RenderStatus addNodeEndMarker(Renderer* r, StateNode* node, float yMin);
[[nodiscard]] RenderStatus schedulePrimitive(Renderer* r, Primitive* p, float* y, ScanMarker** out);
RenderStatus scanAddPrimitiveMethod(Renderer* r, Primitive* p, const float* box, AppWord extra);
// Ray tracing (option flags 16 and 64): the ray-trace links of a primitive
// and the primitives only rays can reach. Inline: every expanded part asks.
inline bool rayTracing(const Renderer* r) {
    return (r->optionFlags & (kOptRayTrace | kOptRayObjects)) == (kOptRayTrace | kOptRayObjects);
}
void needsRayTarget(Renderer* r, Primitive* p);
[[nodiscard]] RenderStatus needsRayEntry(Renderer* r, Primitive* p);
[[nodiscard]] RenderStatus rtOnly(Renderer* r, Primitive* p, int32_t* taken);
[[nodiscard]] RenderStatus scanMakeRayTraceNodes(Renderer* r, StateNode* node, void* arg);
void scanReleaseRayTraceNodes(Renderer* r);
RenderStatus releasePrimitiveMarker(Skeleton* s, void* payload);

// The bucket index of y (16.16).
inline int32_t ysortRowOf(int32_t y) {
    return y == 0 ? 0 : static_cast<int16_t>((y - 1) >> 16);
}

// Something other than a polygon edge goes into the bucket of the current
// row while the edges of its activation go straight onto the fresh band:
// the walk must take the bucket's entries in the order they came, so those
// edges go back into the bucket, in their order, and the later ones follow
// them there. 0 or NO_MEMORY.
[[nodiscard]] RenderStatus directBackToBucket(Skeleton* s);

// A slot into the bucket of row index: 0 or NO_MEMORY. Always inlined: a
// one-row edge's slot is then stored in place rather than built and copied
// through a call.
[[nodiscard]] [[gnu::always_inline]] inline RenderStatus ysortSlotAdd(YSortList* list,
                                                                      int32_t index,
                                                                      const YSlot& slot) {
    YBucket* b = &list->buckets[index];
    if (b->used == b->capacity && !ysortBucketGrow(b)) return rsNoMemory;
    b->items[b->used++] = slot;
    ++b->count;
    return 0;
}

// The marker m into the bucket of y (16.16) with its slot's tags: 0,
// BAD_BUCKET, or NO_MEMORY when the bucket cannot grow. A marker of its own
// (not a polygon edge's) on the row whose edges go straight onto the fresh
// band sends them back to the bucket first.
[[nodiscard]] inline RenderStatus ysortListAddTagged(YSortList* list, YMarker* m, int32_t y,
                                                     uintptr_t tags) {
    const int32_t index = ysortRowOf(y);
    if (index < 0 || index > list->highest) return rsBadBucket;
    if ((tags & kSlotOwnMarker) && list->direct != nullptr && index == list->direct->currentRow)
        [[unlikely]]
        if (RenderStatus rc = directBackToBucket(list->direct); rc != 0) return rc;
    return ysortBucketPush(&list->buckets[index], m, tags) ? 0 : rsNoMemory;
}

// The scan marker m into the bucket of y (16.16), as ysortListAddTagged.
// Inline, so that a caller that has just filled in the marker gets its
// slot's tags worked out at compile time.
[[nodiscard]] inline RenderStatus ysortListAdd(YSortList* list, YMarker* m, int32_t y) {
    const auto* sm = reinterpret_cast<const ScanMarker*>(m);
    const uintptr_t tags = (!isEdgeMarker(sm) ? kSlotOwnMarker : 0) |
                           (sm->release == releasePrimitiveMarker ? kSlotPrimitive : 0);
    return ysortListAddTagged(list, m, y, tags);
}

// Whether a primitive's bucket slot may name the shared primitive marker:
// without ray tracing and without a box of its state, nothing withdraws
// the slot before its row.
inline bool sharedPrimitiveSlot(const Renderer* r, const Primitive* p) {
    return !rayTracing(r) && (p->state == nullptr || p->state->rayNode == nullptr);
}

// The slot of primitive p, to be activated by `activate`, into the bucket
// of y (16.16), naming the shared primitive marker: as ysortListAddTagged
// adds a marker of the pool whose payload is a primitive (0, BAD_BUCKET or
// NO_MEMORY), its slot in the same place.
[[nodiscard]] inline RenderStatus ysortAddPrimitive(Skeleton* s, MarkerActivateFn activate,
                                                    Primitive* p, int32_t y) {
    YSortList* list = &s->ysort;
    const int32_t index = ysortRowOf(y);
    if (index < 0 || index > list->highest) return rsBadBucket;
    if (list->direct != nullptr && index == list->direct->currentRow) [[unlikely]]
        if (RenderStatus rc = directBackToBucket(list->direct); rc != 0) return rc;
    return ysortSlotAdd(
        list, index,
        YSlot{activate, p, reinterpret_cast<uintptr_t>(&s->primitiveMarker) | kSlotPrimitive});
}

// While an activation runs in the bucket walk of the current row, the
// polygon edges it makes that start on that row go straight onto the fresh
// band: the walk would take them next (the edges of one activation the
// last first, which the walk puts right at the activation's end). The row
// such edges start on, or kNoDirectRow (a row index never is).
inline constexpr int32_t kNoDirectRow = INT32_MIN;
inline int32_t directRowOf(const Skeleton* s) {
    return s->ysort.direct != nullptr ? s->currentRow : kNoDirectRow;
}

// A one-row polygon edge of an activation, at x on row index, of the
// primitive of id primId (untyped or not), hung as hangPEN hangs a polygon
// edge; direct is directRowOf(s). Returns 0 or the handler's answer to a
// failure.
[[gnu::always_inline]] inline RenderStatus hangOneRow(Renderer* r, Skeleton* s, int32_t x,
                                                      int32_t primId, bool untyped, int32_t index,
                                                      int32_t direct) {
    RenderStatus rc = 0;
    if (index == direct) {
        if (enterOneRowTracker(s, oneRowWord(s, untyped), x, primId)) return 0;
        rc = rsNoEdgeTrackers;
    } else if (index < 0 || index > s->ysort.highest) {
        rc = rsBadBucket;
    } else {
        rc = ysortSlotAdd(&s->ysort, index,
                          YSlot{enterOneRow, oneRowPayload(x, primId, untyped),
                                reinterpret_cast<uintptr_t>(&s->oneRowMarker)});
        if (rc == 0) return 0;
    }
    return errorHandler(rsRenderError | rc, r->view.context, 0);
}

// A polygon edge set up by an activation, into the bucket of its first
// row, or straight onto the fresh band when that is direct (directRowOf).
// Returns 0 or the handler's answer to a failure (the edge then goes back).
[[gnu::always_inline]] inline RenderStatus hangPEN(Renderer* r, Skeleton* s, PEN* e,
                                                   int32_t direct) {
    const int32_t index = ysortRowOf(e->topY);
    if (index == direct) return enterPENAt(r, s, e);
    // The slot names the shared marker: it takes no tags and sends no
    // edges of the walk back to the bucket.
    RenderStatus rc = rsBadBucket;
    if (index >= 0 && index <= s->ysort.highest) rc = ysortSlotAdd(&s->ysort, index, penSlot(s, e));
    if (rc != 0) {
        freePEN(s, e);
        return errorHandler(rsRenderError | rc, r->view.context, 0);
    }
    return 0;
}

// --- output description (output_desc.cpp) ------------------------------------------------

[[nodiscard]] RenderStatus newOutputDesc(OutputDesc* od, ImageDesc* img, ScanRenderer* r,
                                         uint16_t flags);
RenderStatus newDepthOutputDesc(OutputDesc* od, ImageDesc* img, uint16_t flags);
void cleanOutput(OutputDesc* od);
void outputGridFactor(int32_t filterType, int32_t* f, int32_t* e);

// --- spans and runs (spans.cpp) ----------------------------------------------------------

// The whole and partial pixels of the row piece x0..x1 (16.16) and where
// each is sampled: a partial pixel at its covered part's centre side, whole
// pixels at their centres. Inline: every drawn run takes one; the fields are
// worked out in registers and stored once.
[[gnu::always_inline]] inline void makePixelRun(int32_t x0, int32_t x1, PixelRun* out) {
    constexpr int32_t kHalf = 32768;
    PixelRun p;
    p.leftFrac = static_cast<uint16_t>(x0 & 0xFFFF);
    p.rightFrac = static_cast<uint16_t>(x1 & 0xFFFF);
    p.width = x1 - x0;
    p.firstWhole = static_cast<uint16_t>((x0 >> 16) + 1);
    p.lastPixel = static_cast<uint16_t>(x1 >> 16);
    p.leftCover = kFix - p.leftFrac;
    p.rightCover = p.rightFrac;
    if (p.rightFrac == 0) {
        p.rightFrac = 0xFFFF;
        p.rightCover = kFix;
        p.lastPixel = static_cast<uint16_t>(p.lastPixel - 1);
    }
    p.wholeCount = static_cast<int16_t>(p.lastPixel - p.firstWhole);
    const int32_t centre = (x0 & ~0xFFFF) + kHalf;
    if (p.wholeCount < 0) {
        p.hasLeft = 1;
        p.hasRight = 0;
        p.pixelCount = 1;
        p.leftCover = p.width;
        p.wholeSampleX = p.rightSampleX = 0;
        p.leftSampleX = p.leftFrac > kHalf ? x0 : (p.rightFrac < kHalf ? x1 : centre);
    } else {
        p.hasLeft = p.hasRight = 1;
        p.pixelCount = static_cast<uint16_t>(p.wholeCount + 2);
        p.leftSampleX = p.leftFrac < kHalf ? centre : x0;
        p.rightSampleX =
            p.rightFrac <= kHalf ? x1 : static_cast<int32_t>(p.lastPixel) * kFix + kHalf;
        p.wholeSampleX = p.wholeCount > 0 ? static_cast<int32_t>(p.firstWhole) * kFix + kHalf : 0;
    }
    *out = p;
}
void setDeltas(Span* s);
void spanVarsAtRun(Span* list, const PixelRun* p);
void spanVarsAdvance(Span* s, int32_t count);
int32_t spanLEN(Skeleton* s, Span* span, const LEN* e);
void interpolateAt(Span* s, int32_t x);
void copySample(const Span* s, ShadingContext* sc, int32_t i);
void interpRun(Span* s, ShadingContext* sc, int32_t i, int32_t m, int32_t rt);
void interpRunGeneral(Span* s, ShadingContext* sc, int32_t i, int32_t m);
void makeRunSamples(ShadingContext* sc, Span* s, const PixelRun* p, RunSegment* g, int16_t* made,
                    int32_t n0, int32_t rt);
// Whether run p of span s takes one sample for one segment: its colour is
// constant across the run and it is not traced with sub-samples.
inline bool oneSampleRun(const Span* s, int32_t rt) {
    return !(s->varMask & 0x200) && (rt == 1 || !(s->varMask & (kVarLightData | kVarSurfaceData)));
}
// makeRunSamples for a one-sample run: the sample n0 (the segment's width
// is the run's).
void makeOneRunSample(ShadingContext* sc, Span* s, const PixelRun* p, int32_t n0, int32_t rt);
void edgeSubSamplesLeft(Span* s, const PixelRun* p, ShadingContext* sc, int32_t rt);
void edgeSubSamplesRight(Span* s, const PixelRun* p, ShadingContext* sc, int32_t rt);
// One filtered colour per sample-info entry into list[0..]; nothing for rt 1.
void filterSubSamples(RunSegment* list, const ShadingContext* sc, int32_t rt);

// --- visible span list (vislist.cpp) -------------------------------------------------------

RenderStatus scanFrameBegin(Skeleton* s);
RenderStatus scanRow(Renderer* r, OutputDesc* od);
RenderStatus scanFrameEnd(Skeleton* s);
RenderStatus visBegin(Skeleton* s);
RenderStatus visAddSpan(Renderer* r, OutputDesc* od, Span* span, void* edge);
RenderStatus visEndLine(Renderer* r, OutputDesc* od);
RenderStatus visEnd(Skeleton* s);
int32_t a_X_b(const Span* a, const Span* b, int32_t* out, int32_t x);

// --- drawing and shading (draw.cpp, shade.cpp) -------------------------------------------

RenderStatus drawSpans(Renderer* r, OutputDesc* od, Span* front, int32_t x0, int32_t x1);
void emitSegments(Skeleton* s, OutputDesc* od, int32_t n, int32_t x, const RunSegment* list);
// A batch's runs, in x order, as emitSegments one after another.
void emitBatch(Skeleton* s, OutputDesc* od, const BatchRun* runs, int32_t n,
               const RunSegment* segs);
void scanRowEnd(Skeleton* s, OutputDesc* od);
RenderStatus drawOutputBegin(Skeleton* s);
// The row starts at x 0 and the filter begins.
RenderStatus scanOutputBegin(Skeleton* s);
RenderStatus drawOutputEnd(Skeleton* s);
RenderStatus outputRun(uint8_t* p, const float c[4], int32_t n);
int32_t premultiplySegments(SegmentList* l);
[[nodiscard]] RenderStatus batchBuffersAlloc(Skeleton* s);
void batchBuffersFree(Skeleton* s);
// The shading context's sample and sample-info counts back to 0.
void batchReset(Skeleton* s);
[[nodiscard]] RenderStatus batchAddRun(Skeleton* s, OutputDesc* od, Span* span, const PixelRun* p,
                                       int32_t x);
[[nodiscard]] RenderStatus batchFlush(Skeleton* s, OutputDesc* od);
[[nodiscard]] RenderStatus shadeSpanNow(Skeleton* s, OutputDesc* od, Span* span, const PixelRun* p,
                                        RunSegment* list, int16_t* count);
[[nodiscard]] RenderStatus shadeSamples(Skeleton* s, ProcInstance* surface, Primitive** instances,
                                        uint32_t mask, RunSegment* list, int32_t n,
                                        int32_t immediate);
[[nodiscard]] RenderStatus prepareSpanShading(Skeleton* s, Span* span);

// --- scanline renderer pieces the depth renderer shares (scan_renderer.cpp) -------

RenderStatus scanAddValueMethod(Renderer* r, AppWord item, const float* box);
RenderStatus scanAddObjectMethod(Renderer* r, LibObject* list, const float* box);
RenderStatus scanAddAppObjectMethod(Renderer* r, AppWord object, const float* box);
// The application scene walked into the state tree; the bound passes.
[[nodiscard]] RenderStatus scanAppScene(Renderer* r);
[[nodiscard]] RenderStatus scanBoundPasses(Renderer* r);

// --- depth renderer and depth maps (depth.cpp, depth_map.cpp) -------------------------

inline constexpr uint16_t kDepthNoOutputOps = 256;
inline constexpr uint16_t kDepthNoVisibility = 512;
inline constexpr uint16_t kDepthNoSpans = 1024;

RenderStatus depthSpanOutput(Renderer* r, OutputDesc* od, Span* front, int32_t x0, int32_t x1);
[[nodiscard]] RenderStatus depthSpans(Skeleton* s, Span* front, const PixelRun* p, int32_t x);
int32_t depthSamplePositions(Skeleton* s, Span* span, const PixelRun* p, float* out);
[[nodiscard]] RenderStatus depthTableCreate(Renderer* r);
[[nodiscard]] RenderStatus depthMapWrite(Skeleton* s);
RenderStatus depthTableRelease(Renderer* r);
void setDepthMapDirectory(const char* dir);

// --- run filters (filters.cpp) -------------------------------------------------------------

void installRunFilter(OutputDesc* od, int32_t type);
// Whether the run filter writes a pixel from the piece at its right edge
// alone, so that a piece inside one pixel column writes nothing (type 1).
bool runFilterEdgeOnly(const OutputDesc* od);
// The n segments of list from x through the output description's run filter
// (the filters of types 1 and 3 inlined); returns where the last one ends.
int32_t filterSegments(OutputDesc* od, Skeleton* s, int32_t row, int32_t x, int32_t n,
                       const RunSegment* list);
// The runs' segments from x through the run filter, the gap before a run
// that starts past where the last one ended as an empty piece; returns
// where the last run ends.
int32_t filterRuns(OutputDesc* od, Skeleton* s, int32_t row, int32_t x, const BatchRun* runs,
                   int32_t n, const RunSegment* segs);

// --- anti-aliasing block (aablock.cpp) ------------------------------------------------------

[[nodiscard]] RenderStatus aaBlockCreate(AABlock* b, const ImageDesc* img, uint16_t flags);
void aaBlockDestroy(AABlock* b);
void aaBlockFlushRow(AABlock* b, uint8_t* row);
RenderStatus sampleSpans(Renderer* r, OutputDesc* od, Span* front, int32_t x0, int32_t x1);
RenderStatus sampleOutputBegin(Skeleton* s);

}  // namespace vlr
