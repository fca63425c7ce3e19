/*
 * Expands spheres, meshes, callback primitives, lists, application markers and lazy objects
 * through their class's expand method and checks the primitives that come out. Most tests put
 * Recorder::add in the renderer's addPrimitive slot, so the output lands in a static record
 * instead of the renderer's state; the marker test keeps the renderer's own method and looks in
 * the state. The record, the Pull answers and gToAdd are shared by the whole program, so a test
 * sets what it needs before expanding and empties the record afterwards. Some tests also compare
 * byte counts to show that pooled blocks come back.
 */
#include <gtest/gtest.h>

#include <map>

#include "prims_fixture.h"

namespace vlr {
namespace {

using test::Recorder;

// The destructor body runs before the member s is destroyed, so the recorded primitives are
// released while their renderer and context still exist.
struct Expanding {
    test::Scene s;
    Expanding() { s.r->m.addPrimitive = Recorder::add; }
    ~Expanding() { Recorder::releaseAll(); }
    RenderStatus expand(Primitive* p) { return p->primClass->expand(s.r, p); }
};

// Reads every recorded primitive as polygon data, so it may only be called when the expansion gave
// nothing but polygons.
std::map<int, int> vertexCounts() {
    std::map<int, int> m;
    for (Primitive* p : Recorder::added()) ++m[static_cast<PolygonData*>(p->typeData)->vertexCount];
    return m;
}

// From two bands up there are 2 * bands columns: a triangle per column at each pole makes 4 *
// bands, and the bands - 2 rings between are quads. Six bands give 12 columns, 24 triangles and 4
// * 12 = 48 quads. One band has no ring and still gives 4 triangles.
TEST(SphereExpansion, Counts) {
    const struct {
        int16_t bands;
        int tris, quads;
    } kCases[] = {{1, 4, 0}, {2, 8, 0}, {3, 12, 6}, {4, 16, 16}, {6, 24, 48}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bands);
        Expanding e;
        Primitive* sph = test::sphere(e.s.ctx, c.bands, kHasNormal | kHasUV | kHasSolid);
        sph->ownerTag = 77;
        ASSERT_EQ(e.expand(sph), 0u);
        auto counts = vertexCounts();
        EXPECT_EQ(counts[3], c.tris);
        // A count that never occurred reads as 0, because the map's operator[] inserts it; the
        // cases without quads rely on this.
        EXPECT_EQ(counts[4], c.quads);
        for (Primitive* p : Recorder::added()) {
            EXPECT_TRUE(p->flags & kPrimMadeByLibrary);
            EXPECT_EQ(p->ownerTag, 77u);
            // 3 floats of position, 3 of normal, 2 of texture and 3 of solid coordinates make 11.
            EXPECT_EQ(static_cast<PolygonData*>(p->typeData)->floatsPerVertex, 11);
        }
        // The sphere was never added to a renderer, so it needs a hold first; the release then
        // drops the last reference and frees it.
        libHold(&sph->obj);
        libRelease(&sph->obj);
    }
}

TEST(SphereExpansion, PoleTextureCoordinatesShiftByHalfAStep) {
    Expanding e;
    Primitive* sph = test::sphere(e.s.ctx, 4, kHasUV, 2);
    ASSERT_EQ(e.expand(sph), 0u);
    auto* top = static_cast<PolygonData*>(Recorder::added()[0]->typeData);
    // With only kHasUV a vertex takes 5 floats, x y z u v, so the three corners start at floats 0,
    // 5 and 10.
    const float* v = top->vertices;  // (90, 0), (45, 0), (45, 45)
    EXPECT_FLOAT_EQ(v[1], 2);        // the pole at radius 2 along the pole axis
    EXPECT_FLOAT_EQ(v[4], 1);        // v at the pole
    // Four bands make steps of 180 / 4 = 45 degrees. The pole's u lies midway between the lower
    // corners' 1 and 0.875: 1 - 22.5 / 360 = 0.9375.
    EXPECT_FLOAT_EQ(v[3], 1 - 22.5f / 360);
    EXPECT_FLOAT_EQ(v[5 + 3], 1);  // u below the pole is not shifted
    EXPECT_FLOAT_EQ(v[10 + 3], 1 - 45.0f / 360);
    libHold(&sph->obj);
    libRelease(&sph->obj);
}

// The polygons of an expansion share blocks from the renderer: released
// ones are used again, and one still held when the renderer goes stays
// whole until its own release.
TEST(SphereExpansion, PolygonBlocksAreReusedAndOutliveTheRenderer) {
    const int64_t base = getBytesCurrent();
    {
        test::Scene s;
        s.r->m.addPrimitive = Recorder::add;
        Primitive* sph = test::sphere(s.ctx, 6, kHasNormal | kHasUV);
        libHold(&sph->obj);
        int64_t afterFirst = 0;
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(sph->primClass->expand(s.r, sph), 0u);
            ASSERT_EQ(Recorder::added().size(), 72u);
            Recorder::releaseAll();
            // The first round may leave blocks in the pool, so the level to hold is taken after it
            // and not before; growth in a later round would mean that blocks were not used again.
            if (round == 0) afterFirst = getBytesCurrent();
            EXPECT_EQ(getBytesCurrent(), afterFirst);
        }
        ASSERT_EQ(sph->primClass->expand(s.r, sph), 0u);
        // Copies of the vertices, taken while the renderer lives, to compare with the blocks once
        // it is gone.
        std::vector<std::vector<float>> kept;
        for (Primitive* p : Recorder::added()) {
            const auto* d = static_cast<PolygonData*>(p->typeData);
            kept.emplace_back(d->vertices, d->vertices + d->vertexCount * d->floatsPerVertex);
        }
        rendererDestroy(s.r);
        // The scene outlives its renderer here, so its pointer is cleared to keep later code from
        // using the destroyed one.
        s.r = nullptr;
        for (size_t i = 0; i < kept.size(); ++i) {
            const auto* d = static_cast<PolygonData*>(Recorder::added()[i]->typeData);
            ASSERT_EQ(static_cast<size_t>(d->vertexCount * d->floatsPerVertex), kept[i].size());
            EXPECT_EQ(std::vector<float>(d->vertices, d->vertices + kept[i].size()), kept[i]);
        }
        Recorder::releaseAll();
        libRelease(&sph->obj);
    }
    // Compared only after the scene's scope has closed, since the context's own memory counts too.
    EXPECT_EQ(getBytesCurrent(), base);
}

// The counts come from the vector sizes: 12 floats at fpv 3 are 4 vertices, 9 indices are 3
// triangles. So verts must hold whole vertices and idx whole triples, and fpv must not be 0.
// Indices are not checked here.
Primitive* mesh(RenderContext* ctx, uint16_t layout, int16_t fpv, const std::vector<float>& verts,
                const std::vector<int32_t>& idx) {
    MeshDesc desc = {static_cast<int32_t>(verts.size() / fpv), static_cast<int32_t>(idx.size() / 3),
                     fpv, 0, static_cast<int32_t>(idx.size())};
    void* data = nullptr;
    if (primNewData(ctx, kPrimMesh, &desc, &data) != 0) return nullptr;
    auto* d = static_cast<MeshData*>(data);
    std::memcpy(d->vertices, verts.data(), verts.size() * sizeof(float));
    std::memcpy(d->indices, idx.data(), idx.size() * sizeof(int32_t));
    d->layout = layout;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, d, kPrimMesh) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

TEST(MeshExpansion, OnePolygonPerTriangle) {
    Expanding e;
    const std::vector<float> v = {0, 0, 1000, 1, 0, 1000, 1, 1, 1000, 0, 1, 1000};
    Primitive* m = mesh(e.s.ctx, 0, 3, v, {0, 1, 2, 0, 2, 3, 1, 2, 3});
    PrimTransform t{kTransformIdentity, {}, {}};
    EXPECT_EQ(m->primClass->activate(e.s.r, m, &t), rsSurfaceNormalsRequired);  // no normals
    m->primClass->freeRenderData(e.s.r, m);
    ASSERT_EQ(e.expand(m), 0u);  // still expands from its type data
    ASSERT_EQ(Recorder::added().size(), 3u);
    // The second triangle is 0, 2, 3. Floats 3 to 5 are mesh vertex 2 (1, 1, 1000) and floats 6 to
    // 8 vertex 3 (0, 1, 1000), so float 7 is a y.
    auto* second = static_cast<PolygonData*>(Recorder::added()[1]->typeData);
    EXPECT_EQ(second->vertexCount, 3);
    EXPECT_EQ(second->vertices[3], 1);  // vertex 2 of the second triangle
    EXPECT_EQ(second->vertices[7], 1);
    Bound b;
    int32_t next = 0;
    // Element 2 is the last of three: it still returns 0 and gives 3 as the next, and asking for 3
    // returns 1, the end.
    ASSERT_EQ(m->primClass->nextElement(m, 2, &next, &b), 0u);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(m->primClass->nextElement(m, 3, &next, &b), 1u);
    // An index outside the vertices is refused, not read.
    static_cast<MeshData*>(m->typeData)->indices[4] = 99;
    Recorder::releaseAll();
    // Index 4 is the second corner of the second triangle, and the mesh has only vertices 0 to 3.
    EXPECT_EQ(e.expand(m), rsPrimBadPrimitive);
    libHold(&m->obj);
    libRelease(&m->obj);
}

// --- callback interface ------------------------------------------------------------

struct Pull {
    // The callbacks are plain functions without an object, so their state sits in function-local
    // statics that persist from case to case.
    static std::vector<std::vector<int>>& polys() {  // vertex counts; -1 aborts
        static std::vector<std::vector<int>> p;
        return p;
    }
    static int& hasAnswer() {
        static int a = 0;
        return a;
    }
    static size_t& cursor() {
        static size_t c = 0;
        return c;
    }
    static int& vtx() {
        static int v = 0;
        return v;
    }
    // Rewinds the polygon cursor, so each expansion must ask this first. The answer 0 goes on, 1
    // means no polygons and -1 aborts.
    static int has(AppWord, AppWord) {
        cursor() = 0;
        return hasAnswer();
    }
    static int next(AppWord, AppWord, AppWord, AppWord* poly, uint32_t* flags, uint16_t* attr) {
        if (cursor() >= polys().size()) return 1;
        *poly = cursor()++;
        *flags = (*poly == 1) ? 1 : 0;
        *attr = 0;
        // Without this reset a 7-vertex polygon after a triangle would start at vertex 3 and give
        // only 4.
        vtx() = 0;
        return 0;
    }
    static int format(AppWord, AppWord, AppWord, uint16_t* layout, int16_t* fpv) {
        *layout = 0;
        *fpv = 4;  // one extra value per vertex
        return 0;
    }
    // Returns 0 with a vertex, 1 when the polygon is complete and -1 to abort. A count of 7 gives
    // seven points on a unit circle at z 1000, with the angle as the extra float, and then a 1.
    static int vertex(AppWord, AppWord, AppWord poly, float* v) {
        int n = polys()[poly][0];
        if (n == -1) return -1;
        if (vtx() >= n) return 1;
        float a = static_cast<float>(vtx()++) * 6.2831853f / static_cast<float>(n);
        v[0] = std::cos(a), v[1] = std::sin(a), v[2] = 1000, v[3] = a;
        return 0;
    }
};

Primitive* callbackPrim(RenderContext* ctx) {
    void* data = nullptr;
    if (primNewData(ctx, kPrimCallback, nullptr, &data) != 0) return nullptr;
    *static_cast<CallbackData*>(data) = {kCallbackValue, 5};
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, data, kPrimCallback) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// Polygons completed before a failure stay added: {3}, {2}, {3} adds the first triangle, stops at
// the second with rsDegenerateGeometry and never reaches the third.
TEST(CallbackInterface, PullProtocol) {
    const struct {
        const char* what;
        int has;
        std::vector<std::vector<int>> polys;
        RenderStatus rc;
        std::vector<int> added;  // vertex counts of the polygons added
    } kCases[] = {
        {"no polygons", 1, {{3}}, 0u, {}},
        {"abort at once", -1, {{3}}, rsTerminate, {}},
        {"three polygons, one of 7 vertices", 0, {{3}, {7}, {4}}, 0u, {3, 7, 4}},
        {"two vertices end it", 0, {{3}, {2}, {3}}, rsDegenerateGeometry, {3}},
        {"abort in the vertices", 0, {{5}, {-1}}, rsTerminate, {5}},
        {"many vertices", 0, {{200}}, 0u, {200}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The polygons' blocks go back to the context's pools, which go with
        // the context: what the expansion took is all back once both are gone.
        const int64_t before = getBytesCurrent();
        {
            Expanding e;
            ASSERT_EQ(rendererSetPolygonSource(e.s.r, Pull::has, Pull::next, Pull::format,
                                               Pull::vertex, nullptr),
                      0u);
            Pull::hasAnswer() = c.has;
            Pull::polys() = c.polys;
            Primitive* p = callbackPrim(e.s.ctx);
            p->flags |= kPrimUntyped;
            EXPECT_EQ(e.expand(p), c.rc);
            ASSERT_EQ(Recorder::added().size(), c.added.size());
            for (size_t i = 0; i < c.added.size(); ++i) {
                Primitive* q = Recorder::added()[i];
                auto* pd = static_cast<PolygonData*>(q->typeData);
                EXPECT_EQ(pd->vertexCount, c.added[i]);
                EXPECT_EQ(pd->floatsPerVertex, 4);
                // The z of the last vertex, float 4 * 6 + 2 = 26 for seven vertices, shows that
                // the polygon was filled to its end.
                EXPECT_EQ(pd->vertices[4 * (c.added[i] - 1) + 2], 1000);
                EXPECT_TRUE(q->flags & kPrimFromExpansion);
                EXPECT_TRUE(q->flags & kPrimUntyped);
                EXPECT_EQ((q->flags & kPrimReversed) != 0, i == 1);  // polygon flag 0x1
            }
            Recorder::releaseAll();
            libHold(&p->obj);
            libRelease(&p->obj);
        }
        EXPECT_EQ(getBytesCurrent(), before);  // the vertex buffer went too
    }
}

// --- list, marker, lazy ---------------------------------------------------------

int gExpandCalls = 0;
// The primitive expandApp and lazyFn hand to the renderer; a test must set it before expanding.
Primitive* gToAdd = nullptr;

// Goes through the method slot, so whichever addPrimitive is installed at that moment takes the
// primitive.
int expandApp(Renderer* r, AppWord) {
    ++gExpandCalls;
    return r->m.addPrimitive(r, gToAdd, nullptr, 0) == 0 ? 0 : 1;
}

// The client must point to two uint32_t: the first receives the transform's flags for the test to
// read, and the second is read here.
RenderStatus lazyFn(Renderer* r, void* client, const PrimTransform* t) {
    auto* seen = static_cast<uint32_t*>(client);
    *seen = t->flags;
    return r->m.addPrimitive(r, reinterpret_cast<Primitive*>(seen[1] ? gToAdd : gToAdd), nullptr,
                             0);
}

TEST(Containers, ListExpandsNewestFirst) {
    Expanding e;
    void* data = nullptr;
    ASSERT_EQ(primNewData(e.s.ctx, kPrimList, nullptr, &data), 0u);
    Primitive* list = nullptr;
    ASSERT_EQ(primCreate(e.s.ctx, &list, data, kPrimList), 0u);
    list->flags |= kPrimMadeByLibrary;
    Primitive* a = test::polygon(e.s.ctx, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    Primitive* b = test::polygon(e.s.ctx, {0, 0, 5, 1, 0, 5, 0, 1, 5});
    Bound box{kBoundBox, {-1, -1, -1, 9, 9, 9}};
    ASSERT_EQ(list->primClass->addChild(list, a, nullptr), 0u);
    ASSERT_EQ(list->primClass->addChild(list, b, &box), 0u);
    // A list that held itself would be a cycle, so this is refused and the list keeps its two
    // children.
    EXPECT_EQ(list->primClass->addChild(list, list, nullptr), rsInvalidArgument);
    ASSERT_EQ(e.expand(list), 0u);
    ASSERT_EQ(Recorder::added().size(), 2u);
    EXPECT_EQ(Recorder::added()[0], b);
    EXPECT_TRUE(Recorder::hadBox()[0]);
    EXPECT_EQ(Recorder::added()[1], a);
    EXPECT_FALSE(Recorder::hadBox()[1]);
    Bound u;
    // The box given with b is wider than b's own polygon, and a lies inside it, so -1 and 9 show
    // that the given box counts.
    ASSERT_EQ(list->primClass->getBound(list, kBoundBox, &u), 0u);
    EXPECT_EQ(u.v[0], -1);
    EXPECT_EQ(u.v[5], 9);
    libHold(&list->obj);
    libRelease(&list->obj);
}

TEST(Containers, MarkerMarksWhatTheApplicationAdds) {
    test::Scene s;  // the renderer's own addPrimitive puts items into the state
    ASSERT_EQ(rendererSetPrimCallbacks(s.r, expandApp, nullptr), 0u);
    ASSERT_EQ(rendererAddAppObject(s.r, 42, nullptr), 0u);
    // New items go to the head of the state's list, so the marker just added is the first.
    Primitive* marker = s.r->currentState->items->item;
    Bound b;
    EXPECT_EQ(marker->primClass->getBound(marker, kBoundBox, &b), 1u);  // no bound
    Primitive* outside = test::polygon(s.ctx, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    ASSERT_EQ(rendererAddPrimitive(s.r, outside, nullptr), 0u);
    EXPECT_FALSE(outside->flags & kPrimFromExpansion);
    gToAdd = test::polygon(s.ctx, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    gExpandCalls = 0;
    auto add = s.r->m.addPrimitive;
    ASSERT_EQ(marker->primClass->expand(s.r, marker), 0u);
    EXPECT_EQ(gExpandCalls, 1);
    EXPECT_TRUE(gToAdd->flags & kPrimFromExpansion);
    EXPECT_EQ(s.r->currentState->items->item, gToAdd);
    EXPECT_EQ(s.r->m.addPrimitive, add);  // put back
    // A refusing callback stops the render.
    ASSERT_EQ(rendererSetPrimCallbacks(
                  s.r, [](Renderer*, AppWord) { return 3; }, nullptr),
              0u);
    EXPECT_EQ(marker->primClass->expand(s.r, marker), rsTerminate);
}

TEST(Containers, LazyObjectGetsItsActivationTransform) {
    Expanding e;
    void* data = nullptr;
    ASSERT_EQ(primNewData(e.s.ctx, kPrimLazy, nullptr, &data), 0u);
    uint32_t seen[2] = {0, 0};
    *static_cast<LazyData*>(data) = LazyData{lazyFn, seen, {0, 0, 0, 1, 1, 1}, {}};
    Primitive* lazy = nullptr;
    ASSERT_EQ(primCreate(e.s.ctx, &lazy, data, kPrimLazy), 0u);
    lazy->flags |= kPrimMadeByLibrary;
    gToAdd = test::polygon(e.s.ctx, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    PrimTransform t{kTransformIdentity, {}, {}};
    // Expand takes no transform of its own; the function receives the one stored by this
    // activation, so activation has to come first.
    ASSERT_EQ(primActivate(e.s.r, lazy, &t), 0u);
    ASSERT_EQ(e.expand(lazy), 0u);
    EXPECT_EQ(seen[0], kTransformIdentity);
    ASSERT_EQ(Recorder::added().size(), 1u);
    Bound b;
    EXPECT_EQ(lazy->primClass->getBound(lazy, kBoundSphere, &b), rsNotSupported);
    libHold(&lazy->obj);
    libRelease(&lazy->obj);
}

}  // namespace
}  // namespace vlr
