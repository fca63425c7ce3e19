#include <gtest/gtest.h>

#include "core/render/memory.h"
#include "prims_fixture.h"

namespace vlr {
namespace {

RenderStatus onlyNewData(RenderContext*, const void*, void** out) {
    *out = nullptr;
    return 0;
}

int gReleased = 0;
RenderStatus myRelease(Primitive* p) {
    ++gReleased;
    return primReleaseCallback(p);
}

TEST(PrimClasses, IdsTypesAndRegistration) {
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    Primitive* p = nullptr;
    ASSERT_EQ(primCreate(ctx, &p, nullptr, kPrimLazy), 0u);
    EXPECT_EQ(p->id, 1);
    Primitive* q = nullptr;
    ASSERT_EQ(primCreate(ctx, &q, nullptr, kPrimSSObject), 0u);
    EXPECT_EQ(q->id, 2);
    EXPECT_TRUE(q->flags & kPrimSS);
    EXPECT_EQ(primIdCurrent(ctx), 3);
    primIdAdvance(ctx, -4);
    primIdAdvance(ctx, 2);
    EXPECT_EQ(primIdCurrent(ctx), 5);
    freeBytes(p);
    freeBytes(q);

    Primitive* r = nullptr;
    void* data = nullptr;
    EXPECT_EQ(primCreate(ctx, &r, nullptr, 9), rsPrimUnknownType);
    EXPECT_EQ(primCreate(ctx, &r, nullptr, -1), rsPrimUnknownType);
    EXPECT_EQ(primNewData(ctx, 9, nullptr, &data), rsPrimUnknownType);
    EXPECT_EQ(primRegisterClass(ctx, nullptr, nullptr), rsPrimitiveError | rsInfoMissing);
    PrimClassMethods m{};
    m.newData = onlyNewData;
    uint16_t type = 0;
    ASSERT_EQ(primRegisterClass(ctx, &m, &type), 0u);
    EXPECT_EQ(type, 9);
    PrimClass* c = primClassOf(ctx, 9);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->newData, onlyNewData);
    EXPECT_EQ(c->isSingleElement(nullptr), 1u);
    Bound b;
    int32_t next = 0;
    EXPECT_EQ(c->nextElement(nullptr, 0, &next, &b), 1u);
    EXPECT_EQ(c->screenYMax, boundYMaxDefault);
    EXPECT_EQ(c->classifyView, boundClassifyDefault);
    EXPECT_EQ(c->intersectRay, nullptr);
    ASSERT_EQ(primNewData(ctx, 9, nullptr, &data), 0u);
    ASSERT_EQ(primCreate(ctx, &r, nullptr, 9), 0u);
    EXPECT_EQ(primCreate(ctx, &r, nullptr, 10), rsPrimUnknownType);
    EXPECT_EQ(primFreeData(ctx, 10, nullptr), rsPrimUnknownType);
    freeBytes(r);
    destroyRenderContext(ctx);  // frees the registered class too
}

TEST(PrimClasses, ActivationAndExtent) {
    test::Scene s;
    Primitive* lazy = nullptr;
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimLazy, nullptr, &data), 0u);
    auto* ld = static_cast<LazyData*>(data);
    *ld = LazyData{nullptr, nullptr, {1, 2, 3, 4, 5, 6}, {}};
    ASSERT_EQ(primCreate(s.ctx, &lazy, ld, kPrimLazy), 0u);
    lazy->flags |= kPrimMadeByLibrary;
    libHold(&lazy->obj);
    PrimTransform t;
    primStateTransform(lazy, &t);
    ASSERT_EQ(primActivate(s.r, lazy, &t), 0u);
    EXPECT_TRUE(lazy->flags & kPrimActive);
    EXPECT_EQ(primActivate(s.r, lazy, &t), rsPrimMultipleCallsToActivate);
    ASSERT_EQ(primDeactivate(s.r, lazy), 0u);
    EXPECT_FALSE(lazy->flags & kPrimActive);
    float e[6];
    EXPECT_EQ(primGetExtent(lazy, kBoundSphere, e), rsUnknownBoundType);
    ASSERT_EQ(primGetExtent(lazy, kBoundBox, e), 0u);
    EXPECT_EQ(e[5], 6);
    Bound b;
    EXPECT_EQ(lazy->primClass->getBound(lazy, kBoundSphere, &b), rsNotSupported);
    Primitive* sph = test::sphere(s.ctx, 4, 0, 2);
    libHold(&sph->obj);
    static_cast<SphereData*>(sph->typeData)->centre[0] = 10;
    ASSERT_EQ(primGetExtent(sph, kBoundBox, e), 0u);
    EXPECT_EQ(e[0], 8);
    EXPECT_EQ(e[3], 12);
    ASSERT_EQ(sph->primClass->getBound(sph, kBoundOwnKind, &b), 0u);
    EXPECT_EQ(b.kind, kBoundSphere);
    int64_t before = getBytesCurrent();
    libRelease(&sph->obj);
    libRelease(&lazy->obj);
    EXPECT_LT(getBytesCurrent(), before);  // library-made: freed with their data
}

// Polygon data and the primitive made of it share one block: releasing a
// library-made primitive, or freeing data that never had one, gives back
// everything; a second primitive of the same data is an object of its own.
TEST(PrimClasses, PolygonDataAndItsPrimitiveGoBackWhole) {
    const int64_t base = getBytesCurrent();
    {
        test::Scene s;
        PolygonDesc desc = {3, 3};
        void* data = nullptr;
        // The first block makes the context's pool of its size: later ones
        // come from it and go back to it, and the pool goes with the context.
        ASSERT_EQ(primNewData(s.ctx, kPrimPolygon, &desc, &data), 0u);
        EXPECT_EQ(primFreeData(s.ctx, kPrimPolygon, data), 0u);
        const int64_t level = getBytesCurrent();
        ASSERT_EQ(primNewData(s.ctx, kPrimPolygon, &desc, &data), 0u);
        EXPECT_EQ(primFreeData(s.ctx, kPrimPolygon, data), 0u);
        EXPECT_EQ(getBytesCurrent(), level);

        Primitive* p = test::polygon(s.ctx, {0, 0, 1000, 1, 0, 1000, 0, 1, 1000});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeData, &reinterpret_cast<PolygonBlock*>(p)->data);
        libHold(&p->obj);
        libRelease(&p->obj);
        EXPECT_EQ(getBytesCurrent(), level);

        // Two primitives of one data: the first lives in the data's block, the
        // second apart. The second's release frees the data; the block stays
        // until the first goes.
        ASSERT_EQ(primNewData(s.ctx, kPrimPolygon, &desc, &data), 0u);
        Primitive* first = nullptr;
        Primitive* second = nullptr;
        ASSERT_EQ(primCreate(s.ctx, &first, data, kPrimPolygon), 0u);
        ASSERT_EQ(primCreate(s.ctx, &second, data, kPrimPolygon), 0u);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->typeData, data);
        EXPECT_EQ(second->typeData, data);
        EXPECT_EQ(primReleaseCallback(second), 0u);
        first->flags |= kPrimMadeByLibrary;
        first->typeData = nullptr;  // its data went with the second
        libHold(&first->obj);
        libRelease(&first->obj);
        EXPECT_EQ(getBytesCurrent(), level);
    }
    EXPECT_EQ(getBytesCurrent(), base);
}

// A block from the context's pools holds its pool: data freed after its
// context went gives its block back, and the pool goes with the last one.
TEST(PrimClasses, PooledPolygonDataOutlivesItsContext) {
    const int64_t base = getBytesCurrent();
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    PolygonDesc desc = {4, 3};
    void* kept[2] = {};
    for (void*& d : kept) ASSERT_EQ(primNewData(ctx, kPrimPolygon, &desc, &d), 0u);
    static_cast<PolygonData*>(kept[1])->vertices[11] = 7;
    destroyRenderContext(ctx);
    EXPECT_EQ(polyFreeData(nullptr, kept[0]), 0u);
    EXPECT_EQ(static_cast<PolygonData*>(kept[1])->vertices[11], 7);
    EXPECT_EQ(polyFreeData(nullptr, kept[1]), 0u);
    EXPECT_EQ(getBytesCurrent(), base);
}

TEST(PrimClasses, ApplicationPrimitivesGoBackThroughRelease) {
    test::Scene s;
    ASSERT_EQ(rendererSetPrimCallbacks(s.r, nullptr, myRelease), 0u);
    gReleased = 0;
    Primitive* p = test::polygon(s.ctx, {0, 0, 1000, 1, 0, 1000, 0, 1, 1000});
    p->flags &= ~kPrimMadeByLibrary;  // the application's own
    ASSERT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
    EXPECT_EQ(p->state, s.r->currentState);
    EXPECT_EQ(p->obj.refCount, 1);
    preorderWalk(s.r, s.r->stateRoot, stateFreeItems, nullptr);
    EXPECT_EQ(gReleased, 1);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(PrimClasses, DeepChildTreesEndWithAStatus) {
    test::Scene s;
    std::vector<Primitive*> lists;
    for (int i = 0; i < 400; ++i) {
        void* data = nullptr;
        ASSERT_EQ(primNewData(s.ctx, kPrimList, nullptr, &data), 0u);
        Primitive* p = nullptr;
        ASSERT_EQ(primCreate(s.ctx, &p, data, kPrimList), 0u);
        p->flags |= kPrimMadeByLibrary;
        if (!lists.empty()) {
            ASSERT_EQ(p->primClass->addChild(p, lists.back(), nullptr), 0u);
        }
        lists.push_back(p);
    }
    Primitive* top = lists.back();
    libHold(&top->obj);
    EXPECT_EQ(primResetTree(s.r, top), rsPrimBadPrimitive);
    EXPECT_EQ(primInheritState(s.r, top), rsPrimBadPrimitive);
    // A shallow tree is walked in full.
    EXPECT_EQ(primResetTree(s.r, lists[10]), 0u);
    // Releasing the top destroys the whole chain without recursing.
    int64_t before = getBytesCurrent();
    libRelease(&top->obj);
    EXPECT_LT(getBytesCurrent(), before);
    for (int i = 0; i < 100000; ++i) {
        void* data = nullptr;
        ASSERT_EQ(primNewData(s.ctx, kPrimList, nullptr, &data), 0u);
        Primitive* p = nullptr;
        ASSERT_EQ(primCreate(s.ctx, &p, data, kPrimList), 0u);
        p->flags |= kPrimMadeByLibrary;
        if (i > 0) {
            ASSERT_EQ(p->primClass->addChild(p, top, nullptr), 0u);
        }
        top = p;
    }
    libHold(&top->obj);
    libRelease(&top->obj);
}

}  // namespace
}  // namespace vlr
