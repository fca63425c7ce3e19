// Callback-interface primitive: when expanded it pulls the polygons of an
// application item one by one through the renderer's polygon source (or a
// built-in polygon list) and adds each as a library-made polygon.
// Holds: each vertex is read into a one-vertex scratch and appended, so the
// callback never writes past the buffer whatever its floats per vertex;
// the buffer is freed on every path.
#include <cstring>

#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

// Turns an application's polygon item into polygon primitives by driving four functions in a fixed
// order: has once, then next and format for each polygon, and vertex until the polygon ends.
// cbExpand runs that loop and collects the vertices in a buffer that is reused from polygon to
// polygon. addOne copies them into a new primitive and passes it to the renderer's current
// addPrimitive. Polygons already added stay with the renderer if a later one fails.
constexpr int32_t kGrowVertices = 6;
// The largest count an int16_t holds: addOne narrows the vertex count to that type for
// PolygonDesc.
constexpr int32_t kMaxPolygonVertices = 32767;

struct Pull {
    PolyHasFn has;
    PolyNextFn next;
    PolyFormatFn format;
    PolyVertexFn vertex;
};

CallbackData* cdata(const Primitive* p) {
    return static_cast<CallbackData*>(p->typeData);
}

// The record is left uninitialised. Its flags and object have to be filled in before it is
// expanded or freed, since both read them.
RenderStatus cbNewData(RenderContext*, const void*, void** out) {
    *out = getBytes(sizeof(CallbackData));
    return *out ? 0 : rsNoMemory;
}

// The object is a library object only with kCallbackPolygonList set; then this record's hold on it
// is released. Otherwise it is an application handle and is left alone.
RenderStatus cbFreeData(RenderContext*, void* data) {
    auto* d = static_cast<CallbackData*>(data);
    if (d != nullptr && (d->flags & kCallbackPolygonList) && d->object != 0)
        libRelease(reinterpret_cast<LibObject*>(d->object));
    return freeBytes(d);
}

// Frees its block when cbExpand returns, by whichever path. A copy would free the same block
// twice, so it is passed by pointer.
struct Buffer {
    float* v = nullptr;
    int32_t capFloats = 0;
    ~Buffer() { freeBytes(v); }
};

// Makes sure of at least the given number of floats and never shrinks. On failure the old block
// and capacity stay valid, and the destructor still frees them.
bool room(Buffer* b, int32_t floats) {
    if (floats <= b->capFloats) return true;
    float* g = b->v ? static_cast<float*>(resizeBytes(b->v, floats * sizeof(float)))
                    : static_cast<float*>(getBytes(floats * sizeof(float)));
    if (g == nullptr) return false;
    b->v = g;
    b->capFloats = floats;
    return true;
}

// Ownership moves in steps: the polygon data belongs to this function until primCreate succeeds,
// and to the primitive after that. The vertices are copied, 4 of 6 floats being 96 bytes, so the
// caller may reuse its buffer.
RenderStatus addOne(Renderer* r, Primitive* owner, const float* verts, int32_t n, int16_t fpv,
                    uint16_t layout, uint16_t attribute, uint32_t pflags) {
    RenderContext* ctx = r->view.context;
    PolygonDesc desc = {static_cast<int16_t>(n), fpv};
    void* data = nullptr;
    if (RenderStatus rc = polyNewData(ctx, &desc, &data); rc != 0) return rc;
    auto* pd = static_cast<PolygonData*>(data);
    std::memcpy(pd->vertices, verts, static_cast<size_t>(n) * fpv * sizeof(float));
    pd->layout = layout;
    pd->attribute = attribute;
    pd->flags = pflags;
    Primitive* poly = nullptr;
    if (RenderStatus rc = primCreate(ctx, &poly, pd, kPrimPolygon); rc != 0) {
        polyFreeData(ctx, pd);
        return rc;
    }
    if (pflags & kPolyReversed) poly->flags |= kPrimReversed;
    if (owner->flags & kPrimUntyped) poly->flags |= kPrimUntyped;
    poly->flags |= kPrimMadeByLibrary | kPrimFromExpansion;
    RenderStatus rc = r->m.addPrimitive(r, poly, nullptr, 0);
    // A count below 1 means nobody took a hold before the failure, so the primitive is destroyed
    // here. With a holder, destruction is left to that holder's release.
    if (rc != 0 && poly->obj.refCount < 1) poly->obj.destroy(&poly->obj);
    return rc;
}

// In the answers, 1 means nothing there or no more, and -1 means stop the render. From next and
// vertex any other non-zero answer stops it too.
RenderStatus cbExpand(Renderer* r, Primitive* p) {
    const CallbackData* d = cdata(p);
    Pull pull = {r->polygonSource.has, r->polygonSource.next, r->polygonSource.format,
                 r->polygonSource.vertex};
    if (d->flags & kCallbackPolygonList)
        pull = {plBegin, plNextPolygon, plPolygonFormat, plNextVertex};
    const AppWord app = r->appHandle, obj = d->object;
    int answer = pull.has(app, obj);
    if (answer == -1) return rsTerminate;
    if (answer == 1) return 0;
    Buffer buf;
    Buffer one;
    AppWord poly = 0;
    for (;;) {
        // The source gets the previous polygon's handle, 0 for the first, and finds its place from
        // that.
        AppWord prev = poly;
        uint32_t pflags = 0;
        uint16_t attribute = 0;
        answer = pull.next(app, obj, prev, &poly, &pflags, &attribute);
        if (answer == 1) return 0;
        if (answer != 0) return rsTerminate;
        uint16_t layout = 0;
        int16_t fpv = 0;
        answer = pull.format(app, obj, poly, &layout, &fpv);
        if (answer == -1) return rsTerminate;
        if (answer == 1 || fpv < 3) return rsDegenerateGeometry;
        // Room for six vertices to begin with. At 4 floats per vertex that is 24 floats; the
        // seventh vertex needs 28, so the buffer grows to 48. Space gained for one polygon is kept
        // for the next.
        if (!room(&buf, kGrowVertices * fpv) || !room(&one, fpv)) return rsNoMemory;
        int32_t n = 0;
        for (;;) {
            answer = pull.vertex(app, obj, poly, one.v);
            if (answer == 1) break;
            if (answer != 0) return rsTerminate;
            // Tested after a vertex has arrived, so a polygon of exactly 32767 vertices passes and
            // one more is refused.
            if (n >= kMaxPolygonVertices) return rsInvalidArgument;
            if ((n + 1) * fpv > buf.capFloats && !room(&buf, buf.capFloats + kGrowVertices * fpv))
                return rsNoMemory;
            std::memcpy(buf.v + n * fpv, one.v, fpv * sizeof(float));
            ++n;
        }
        if (n < 3) return rsDegenerateGeometry;
        if (RenderStatus rc = addOne(r, p, buf.v, n, fpv, layout, attribute, pflags); rc != 0)
            return rc;
    }
}

}  // namespace

void cbFillClass(PrimClass* c) {
    c->expand = cbExpand;
    c->newData = cbNewData;
    c->freeData = cbFreeData;
}

}  // namespace vlr
