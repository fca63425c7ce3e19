// The spatial-subdivision object against brute force: over a random scene
// of triangles (one dense cluster that the grid nests), spheres and a
// triangle mesh, 100,000 random rays find through the grid the same
// primitive at the same distance as testing every primitive in turn.
#include <gtest/gtest.h>

#include <random>

#include "core/render/context.h"
#include "core/render/geom/spatial.h"
#include "core/render/matrix.h"
#include "prims_fixture.h"

namespace vlr {
namespace {

struct Candidate {
    Primitive* prim;
    int32_t element;
};

TEST(SpatialObject, GridAndBruteForceAgreeOnRandomRays) {
    test::Scene s;
    char* texts[] = {const_cast<char*>("flat")};
    ASSERT_EQ(rendererSurfaceProcs(s.r, texts, 1, nullptr, 0), 0u);
    // The fixed seed repeats the same sequence of numbers on each run, so a ray number in a
    // failure message can be used to find that ray again.
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<float> pos(-100, 100), size(-12, 12), unit(-1, 1);
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimSSObject, nullptr, &data), 0u);
    Primitive* ss = nullptr;
    ASSERT_EQ(primCreate(s.ctx, &ss, data, kPrimSSObject), 0u);
    ss->flags |= kPrimMadeByLibrary | kPrimIdentity;
    std::vector<Primitive*> all;
    // Children go to the renderer first and then into the spatial object; activation comes once,
    // after the last one is in. An ASSERT in here leaves the lambda alone, not the test.
    auto add = [&](Primitive* p) {
        ASSERT_NE(p, nullptr);
        p->flags |= kPrimIdentity;
        ASSERT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
        ASSERT_EQ(ss->primClass->addChild(ss, p, nullptr), 0u);
        all.push_back(p);
    };
    // A corner lies within 12 * spread of the given centre on each axis: 12 for the scattered
    // triangles and 2.4 for the cluster.
    auto triangle = [&](float cx, float cy, float cz, float spread) {
        std::vector<float> v;
        for (int k = 0; k < 3; ++k) {
            v.push_back(cx + size(rng) * spread);
            v.push_back(cy + size(rng) * spread);
            v.push_back(cz + size(rng) * spread);
        }
        add(test::polygon(s.ctx, v));
    };
    for (int i = 0; i < 1500; ++i) triangle(pos(rng), pos(rng), pos(rng), 1.0f);
    // Centres within 1 of (40, 40, 40) and a reach of 2.4 pack 400 triangles into a cube less than
    // 7 wide, dense enough for a cell to be subdivided again.
    for (int i = 0; i < 400; ++i) triangle(40 + unit(rng), 40 + unit(rng), 40 + unit(rng), 0.2f);
    for (int i = 0; i < 40; ++i) {
        // unit + 1 runs from 0 to 2, so the radius lies between 2 and 14.
        Primitive* sp = test::sphere(s.ctx, 8, 0, 2 + 6 * (unit(rng) + 1));
        // The centre is moved before add passes the sphere to the renderer and the grid.
        static_cast<SphereData*>(sp->typeData)->centre[0] = pos(rng);
        static_cast<SphereData*>(sp->typeData)->centre[1] = pos(rng);
        static_cast<SphereData*>(sp->typeData)->centre[2] = pos(rng);
        add(sp);
    }
    {
        const int n = 60;
        MeshDesc desc = {3 * n, n, 6, 0, 3 * n};
        void* md = nullptr;
        ASSERT_EQ(primNewData(s.ctx, kPrimMesh, &desc, &md), 0u);
        auto* m = static_cast<MeshData*>(md);
        m->layout = kHasNormal;
        // The triangles share no vertices, so index i is simply vertex i. The mesh surrounds (-50,
        // 0, 50) and reaches at most 36 from it on each axis.
        for (int i = 0; i < 3 * n; ++i) {
            float* v = m->vertices + 6 * i;
            v[0] = -50 + size(rng) * 3, v[1] = size(rng) * 3, v[2] = 50 + size(rng) * 3;
            v[3] = 0, v[4] = 0, v[5] = 1;
            m->indices[i] = i;
        }
        Primitive* mesh = nullptr;
        ASSERT_EQ(primCreate(s.ctx, &mesh, m, kPrimMesh), 0u);
        mesh->flags |= kPrimMadeByLibrary;
        add(mesh);
    }
    PrimTransform id{kTransformIdentity, {}, {}};
    ASSERT_EQ(primActivate(s.r, ss, &id), 0u);
    EXPECT_TRUE(test::Log::errors().empty());
    // Activating the spatial object must have activated its children too, since the brute-force
    // loop sends rays to them directly.
    for (Primitive* p : all) ASSERT_TRUE(p->flags & kPrimActive);
    TraceInstance t{s.ctx, s.r};
    int hits = 0;
    for (int i = 0; i < 100000; ++i) {
        Ray ray{};
        // Origins reach out to 150 while centres stay within 100, so rays start both inside and
        // outside the scene.
        for (int k = 0; k < 3; ++k) ray.origin[k] = pos(rng) * 1.5f;
        float d[3] = {unit(rng), unit(rng), unit(rng)};
        // A direction too short to normalise is skipped rather than traced.
        if (normalizeVector(d, ray.dir) != 0) continue;
        // The tags start at 1, so no two rays share one and none is 0.
        ray.tag = static_cast<uint32_t>(i + 1);
        RayHit* grid = nullptr;
        int32_t got = 0;
        ASSERT_EQ(ss->primClass->intersectRay(&t, ss, 0, &ray, 1, 0, kRayReflect, &grid, &got), 0u);
        RayHit* best = nullptr;
        for (Primitive* p : all) {
            RayHit* h = nullptr;
            int32_t f = 0;
            ASSERT_EQ(p->primClass->intersectRay(&t, p, 0, &ray, 1, 0, kRayReflect, &h, &f), 0u);
            if (!f) continue;
            // The nearest hit so far is kept and the loser freed at once, as each successful
            // intersection allocates a block.
            if (best == nullptr || h->t < best->t) {
                if (best) contextFreeBlock(s.ctx, best);
                best = h;
            } else {
                contextFreeBlock(s.ctx, h);
            }
        }
        // This must stop the test on a mismatch, because the lines below read both hits.
        ASSERT_EQ(got != 0, best != nullptr) << "ray " << i;
        if (best) {
            ++hits;
            EXPECT_EQ(grid->prim, best->prim) << "ray " << i;
            // Exact equality is intended: grid and loop run the same intersection code on the same
            // ray, so even the last bit has to agree.
            EXPECT_EQ(grid->t, best->t) << "ray " << i;
            contextFreeBlock(s.ctx, grid);
            contextFreeBlock(s.ctx, best);
        }
    }
    // Agreement on misses alone would prove little, so a fair share of the rays must hit
    // something.
    EXPECT_GT(hits, 10000);
    // The dense cluster went into a nested grid of its own.
    const SpatialGrid* g = ssGrid(ss);
    int nested = 0;
    // The cells lie in one array of nxy * n[2] entries; the cast makes the product 64-bit.
    for (int64_t c = 0; c < static_cast<int64_t>(g->nxy) * g->n[2]; ++c)
        nested += g->cells[c].nested != nullptr;
    EXPECT_GE(nested, 1);
    libHold(&ss->obj);
    libRelease(&ss->obj);
}

TEST(SpatialObject, MissesEmptyGridsAndBounds) {
    test::Scene s;
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimSSObject, nullptr, &data), 0u);
    Primitive* ss = nullptr;
    ASSERT_EQ(primCreate(s.ctx, &ss, data, kPrimSSObject), 0u);
    ss->flags |= kPrimMadeByLibrary;
    PrimTransform id{kTransformIdentity, {}, {}};
    ASSERT_EQ(primActivate(s.r, ss, &id), 0u);
    TraceInstance t{s.ctx, s.r};
    Ray ray{};
    ray.dir[2] = 1;
    ray.tag = 1;
    RayHit* h = nullptr;
    // The value 5 shows whether the call writes its flag even when the object has no children.
    int32_t got = 5;
    EXPECT_EQ(ss->primClass->intersectRay(&t, ss, 0, &ray, 1, 0, kRayReflect, &h, &got), 0u);
    EXPECT_EQ(got, 0);
    Bound b;
    // A known kind that the object cannot supply still sets the kind in the result, whereas 7 is
    // not a bound kind at all and gets another status.
    EXPECT_EQ(ss->primClass->getBound(ss, kBoundSphere, &b), rsNotSupported);
    EXPECT_EQ(b.kind, kBoundSphere);
    EXPECT_EQ(ss->primClass->getBound(ss, 7, &b), rsUnknownBoundType);
    libHold(&ss->obj);
    libRelease(&ss->obj);
}

}  // namespace
}  // namespace vlr
