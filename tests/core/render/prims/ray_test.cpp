/*
 * Checks how primitives answer rays, how a hit is turned into shading values, and how markers are
 * kept in y-sorted buckets. A primitive is added to the renderer and activated before a ray is
 * sent to its class's intersectRay, which reports through a flag and a hit block that the caller
 * must free. shadeHit then takes that same block together with the ray that produced it. The
 * bucket tests work on stack markers without a renderer, and one ray test joins both sides: a ray
 * entering a bounding box activates a pending marker and takes it out of its bucket.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/render/context.h"
#include "prims_fixture.h"

namespace vlr {
namespace {

using test::Log;

// The zeroed fields mean no start primitive and no distance limit. The direction is stored as
// given, so callers pass unit vectors when they compare distances. The tag is copied into the hit.
Ray ray(float ox, float oy, float oz, float dx, float dy, float dz) {
    Ray r{};
    r.origin[0] = ox, r.origin[1] = oy, r.origin[2] = oz;
    r.dir[0] = dx, r.dir[1] = dy, r.dir[2] = dz;
    r.tag = 9;
    return r;
}

// Holds a scene with one surface procedure and the trace instance that points into it.
struct Tracing {
    test::Scene s;
    TraceInstance t{};
    Tracing() {
        t.context = s.ctx;
        t.renderer = s.r;
        char* texts[] = {const_cast<char*>("flat")};
        // EXPECT is used because a googletest ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_EQ(rendererSurfaceProcs(s.r, texts, 1, nullptr, 0), 0u);
    }
    // Adds and then activates the primitive under an identity transform, the state in which the
    // tests send rays to it.
    Primitive* active(Primitive* p) {
        PrimTransform id{kTransformIdentity, {}, {}};
        p->flags |= kPrimIdentity;
        EXPECT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
        EXPECT_EQ(primActivate(s.r, p, &id), 0u);
        return p;
    }
    // Returns the hit, or null when the flag says there was none. The caller owns the block and
    // frees it with contextFreeBlock. Element 0 stands for the whole primitive.
    RayHit* hit(Primitive* p, const Ray& r, float scale = 1, int32_t element = 0,
                uint32_t kind = kRayReflect) {
        RayHit* h = nullptr;
        int32_t flag = 0;
        EXPECT_EQ(p->primClass->intersectRay(&t, p, element, &r, scale, 0, kind, &h, &flag), 0u);
        return flag ? h : nullptr;
    }
};

TEST(RayTests, Polygon) {
    Tracing tr;
    // In the plane z = 10 this is the right triangle (0, 0), (0, 4), (4, 0).
    Primitive* p = tr.active(test::polygon(tr.s.ctx, {0, 0, 10, 0, 4, 10, 4, 0, 10}));
    RayHit* h = tr.hit(p, ray(1, 1, 0, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->t, 10);
    EXPECT_EQ(h->prim, p);
    EXPECT_EQ(h->k, 2);
    EXPECT_EQ(h->tag, 9u);
    // The point (1, 1) is 1/4 of the way to each of the two far corners, which leaves 1/2 for
    // vertex 0.
    EXPECT_FLOAT_EQ(h->w[0], 0.25f);  // weight of vertex 1 (0, 4)
    EXPECT_FLOAT_EQ(h->w[1], 0.25f);
    contextFreeBlock(tr.s.ctx, h);
    // At (3, 3) the two weights would be 3/4 each, and their sum of 1.5 exceeds 1.
    EXPECT_EQ(tr.hit(p, ray(3, 3, 0, 0, 0, 1)), nullptr);  // outside the triangle
    EXPECT_EQ(tr.hit(p, ray(1, 1, 0, 1, 0, 0)), nullptr);  // parallel
    // The same ray hit above; naming the polygon as its start is what suppresses the hit.
    Ray self = ray(1, 1, 0, 0, 0, 1);
    self.start = p;
    EXPECT_EQ(tr.hit(p, self), nullptr);                            // leaves from the polygon
    EXPECT_EQ(tr.hit(p, ray(1, 1, 9.999f, 0, 0, 1), 10), nullptr);  // too near: self-intersection
    Ray limited = ray(1, 1, 0, 0, 0, 1);
    // The plane is 10 away, beyond the limit of 5.
    limited.maxDist = 5;
    EXPECT_EQ(tr.hit(p, limited), nullptr);
}

TEST(RayTests, SphereFromItsSurface) {
    Tracing tr;
    Primitive* s = tr.active(test::sphere(tr.s.ctx, 4, 0, 2));
    // The radius is 2, so the ray from z = -5 meets the surface at z = -2, a distance of 3.
    RayHit* h = tr.hit(s, ray(0, 0, -5, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->t, 3);
    contextFreeBlock(tr.s.ctx, h);
    Ray inward = ray(0, 0, -2, 0, 0, 1);
    // Unlike a flat polygon, a sphere may be hit by a ray that starts on it: the root at the start
    // point is passed over and the other, at z = 2, is taken.
    inward.start = s;
    h = tr.hit(s, inward);
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->point[2], 2);  // the far side
    contextFreeBlock(tr.s.ctx, h);
    // Going outward, the other root lies behind the origin, so nothing is left to hit.
    Ray outward = ray(0, 0, -2, 0, 0, -1);
    outward.start = s;
    EXPECT_EQ(tr.hit(s, outward), nullptr);
    // This line passes 5 from the centre, outside the radius of 2.
    EXPECT_EQ(tr.hit(s, ray(0, 5, -5, 0, 0, 1)), nullptr);
}

TEST(RayTests, MeshElements) {
    Tracing tr;
    // Five vertices, three triangles, six floats per vertex and nine indices; the arrays filled
    // below must match these counts.
    MeshDesc desc = {5, 3, 6, 0, 9};
    void* data = nullptr;
    ASSERT_EQ(primNewData(tr.s.ctx, kPrimMesh, &desc, &data), 0u);
    auto* d = static_cast<MeshData*>(data);
    const float v[] = {0, 0, 10, 0, 0, -1, 4, 0, 10, 0, 0, -1, 0, 4, 10,
                       0, 0, -1, 0, 0, 5,  0, 0, -1, 4, 4, 10, 0, 0, -1};
    std::memcpy(d->vertices, v, sizeof v);
    // Seen along z, the first triangle covers x + y <= 4 at depth 10. The third is (0, 0), (4, 0),
    // (4, 4), rising from z = 5 at its first corner to 10 at x = 4.
    const int32_t idx[] = {0, 1, 2, 0, 0, 0, 3, 1, 4};  // the second triangle is a point
    std::memcpy(d->indices, idx, sizeof idx);
    d->layout = kHasNormal;
    Primitive* m = nullptr;
    ASSERT_EQ(primCreate(tr.s.ctx, &m, d, kPrimMesh), 0u);
    m->flags |= kPrimMadeByLibrary;
    tr.active(m);
    // The log is shared, so it is emptied here to let the last check see reports from the rays
    // alone.
    Log::errors().clear();
    // At (0.5, 2) the sum 2.5 is within the first triangle, while y > x puts it outside the third.
    // Elements are counted from 1 in the hit.
    RayHit* h = tr.hit(m, ray(0.5f, 2, 0, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->element, 1);
    contextFreeBlock(tr.s.ctx, h);
    EXPECT_EQ(tr.hit(m, ray(0.5f, 2, 0, 0, 0, 1), 1, 3), nullptr);  // only the third triangle
    // On the third triangle z is 5 + 5 * x / 4, which gives 6.25 at x = 1, in front of the first
    // one's 10. The point lies on its edge y = x, which counts as inside.
    h = tr.hit(m, ray(1, 1, 0, 0, 0, 1));  // in the first and the third: the nearer
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->element, 3);
    contextFreeBlock(tr.s.ctx, h);
    // Here x + y = 5.5 is outside the first triangle, but y < x is inside the third.
    h = tr.hit(m, ray(3, 2.5f, 0, 0, 0, 1), 1, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->element, 3);
    contextFreeBlock(tr.s.ctx, h);
    EXPECT_EQ(tr.hit(m, ray(0, 0, 0, 0, 0, 1), 1, 2), nullptr);  // the point is never hit
    EXPECT_TRUE(Log::errors().empty());                          // and causes no report
}

TEST(RayTests, BoundingBoxKeepsTheFirstOfEqualHits) {
    Tracing tr;
    void* data = nullptr;
    ASSERT_EQ(primNewData(tr.s.ctx, kPrimBBox, nullptr, &data), 0u);
    auto* bd = static_cast<BBoxData*>(data);
    *bd = BBoxData{1, {kBoundInfinite, {}}, 1, nullptr, nullptr};
    Primitive* box = nullptr;
    ASSERT_EQ(primCreate(tr.s.ctx, &box, bd, kPrimBBox), 0u);
    box->flags |= kPrimMadeByLibrary;
    // The first two polygons coincide, so they tie at distance 10 and the order of the chain must
    // decide; the third lies behind them at 20.
    Primitive* a = tr.active(test::polygon(tr.s.ctx, {0, 0, 10, 0, 4, 10, 4, 0, 10}));
    Primitive* b = tr.active(test::polygon(tr.s.ctx, {0, 0, 10, 0, 4, 10, 4, 0, 10}));
    Primitive* far = tr.active(test::polygon(tr.s.ctx, {0, 0, 20, 0, 4, 20, 4, 0, 20}));
    // New children go to the front, so adding far, b, a leaves the chain a, b, far.
    ASSERT_EQ(box->primClass->addChild(box, far, nullptr), 0u);
    ASSERT_EQ(box->primClass->addChild(box, b, nullptr), 0u);
    ASSERT_EQ(box->primClass->addChild(box, a, nullptr), 0u);  // first in the chain
    PrimTransform id{kTransformIdentity, {}, {}};
    ASSERT_EQ(box->primClass->activate(tr.s.r, box, &id), 0u);
    RayHit* h = tr.hit(box, ray(1, 1, 0, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->prim, a);
    EXPECT_FLOAT_EQ(h->t, 10);
    contextFreeBlock(tr.s.ctx, h);
    BBoxChild* next = nullptr;
    EXPECT_EQ(bboxRemoveChild(box, a, &next), 0u);
    // The answer 1 says that the primitive is no longer a child; the chain is left as it was.
    EXPECT_EQ(bboxRemoveChild(box, a, &next), 1u);
    // With a gone, b is the first of the chain and takes the hit at the same place.
    h = tr.hit(box, ray(1, 1, 0, 0, 0, 1));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->prim, b);
    contextFreeBlock(tr.s.ctx, h);
    // A finite box that the ray misses never looks at its children.
    bd->infinite = 0;
    // The ray runs along x = y = 1 and stays clear of 100 to 101. The children would still be hit,
    // so a null result shows that the box test came first.
    bd->bound = {kBoundBox, {100, 100, 100, 101, 101, 101}};
    EXPECT_EQ(tr.hit(box, ray(1, 1, 0, 0, 0, 1)), nullptr);
    libHold(&box->obj);
    libRelease(&box->obj);
}

// The scales are chosen by comparing the owner tags of the start and the primitive hit: different
// tags take the inter values, equal tags the intra values. Without a start primitive the inter
// reflection scale applies, even to a shadow ray.
TEST(RayTests, DistanceScales) {
    // The six settings have six different values, so the result tells which one was used.
    test::Scene s(
        "flags=16 rayTraceInterReflectScale=2 rayTraceInterRefractScale=3 "
        "rayTraceInterShadowScale=4 "
        "rayTraceIntraReflectScale=5 rayTraceIntraRefractScale=6 rayTraceIntraShadowScale=7");
    TraceInstance t{s.ctx, s.r};
    Primitive mine{}, other{};
    mine.ownerTag = 1;
    other.ownerTag = 2;
    const struct {
        const char* what;
        Primitive* start;
        uint32_t kind;
        float want;
        RenderStatus rc;
    } kCases[] = {
        {"primary ray", nullptr, kRayShadow, 2, 0},
        {"reflection onto another object", &other, kRayReflect, 2, 0},
        {"refraction onto another object", &other, kRayRefract, 3, 0},
        {"shadow onto another object", &other, kRayShadow, 4, 0},
        {"reflection onto itself", &mine, kRayReflect, 5, 0},
        {"several bits: reflection first", &mine, kRayShadow | kRayReflect, 5, 0},
        {"refraction onto itself", &mine, kRayRefract, 6, 0},
        {"shadow onto itself", &mine, kRayShadow, 7, 0},
        {"no kind", &mine, 0, 1, rsUnknownRayType},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Ray r{};
        r.start = c.start;
        // Starting from 1 makes the product equal to the scale itself. An unknown kind has to
        // leave it at 1 besides returning its error.
        float v = 1;
        EXPECT_EQ(updateFF(&t, &mine, &r, &v, c.kind), c.rc);
        EXPECT_FLOAT_EQ(v, c.want);
    }
}

TEST(YList, RemoveFromBuckets) {
    YMarker m[4] = {};
    YBucket buckets[3] = {};
    // The third field is the highest bucket index, not the number of buckets: 2 for an array of
    // three.
    YSortList list{nullptr, buckets, 2, {}, nullptr};
    ASSERT_TRUE(ysortBucketPush(&buckets[0], &m[0]));
    ASSERT_TRUE(ysortBucketPush(&buckets[1], &m[1]));
    ASSERT_TRUE(ysortBucketPush(&buckets[1], &m[2]));
    ASSERT_TRUE(ysortBucketPush(&list.rtOnly, &m[3]));
    EXPECT_EQ(ylistRemove(&list, &m[0], 0), 0u);
    EXPECT_EQ(buckets[0].count, 0);
    // Keys are 16.16 fixed point, and a whole number belongs to the bucket below it: 65536 is the
    // top of bucket 0 and 65537 the start of bucket 1.
    EXPECT_EQ(ylistRemove(&list, &m[1], 65537), 0u);  // bucket 1
    EXPECT_EQ(buckets[1].count, 1);
    ASSERT_TRUE(ysortBucketPush(&buckets[0], &m[0]));
    EXPECT_EQ(ylistRemove(&list, &m[0], 65536), 0u);  // 1.0 is still bucket 0
    EXPECT_EQ(ysortBucketPop(&buckets[0]), nullptr);
    EXPECT_EQ(buckets[1].count, 1);
    // This special key selects the separate ray-trace-only bucket instead of being turned into an
    // index.
    EXPECT_EQ(ylistRemove(&list, &m[3], kYKeyRayTraceOnly), 0u);
    EXPECT_EQ(list.rtOnly.count, 0);
    // This key falls in bucket 3, past the last index 2. The negative key below lies before the
    // first bucket and gets the same status.
    EXPECT_EQ(ylistRemove(&list, &m[3], 3 << 16 | 5), rsBadBucket);
    EXPECT_EQ(ylistRemove(&list, &m[3], -65536 * 4), rsBadBucket);
    // Removing a marker no longer held, or from the wrong bucket, changes nothing.
    EXPECT_EQ(ylistRemove(&list, &m[1], 65537), 0u);
    // m[2] sits in bucket 1 but key 0 looks in bucket 0. The call still succeeds, and the pop
    // below proves that the marker stayed where it was.
    EXPECT_EQ(ylistRemove(&list, &m[2], 0), 0u);
    EXPECT_EQ(buckets[1].count, 1);
    EXPECT_EQ(ysortBucketPop(&buckets[1]), &m[2]);
    // The markers are on the stack; what needs freeing is the array that a bucket grows for its
    // pointers.
    for (YBucket& b : buckets) ysortBucketFree(&b);
    ysortBucketFree(&list.rtOnly);
}

// Pops come newest first, past the slots of removed markers, also when
// pushes come between pops and the array grows.
TEST(YList, BucketPopsNewestFirstPastRemovedMarkers) {
    YMarker m[40] = {};
    YBucket buckets[1] = {};
    YSortList list{nullptr, buckets, 0, {}, nullptr};
    YBucket* b = &buckets[0];
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(ysortBucketPush(b, &m[i]));
    // The removals hit the newest, a middle and the oldest marker. The count drops to the 7 live
    // ones, and the next pop has to skip the slot of 9 and return 8.
    for (int i : {9, 4, 0}) EXPECT_EQ(ylistRemove(&list, &m[i], 0), 0u);
    EXPECT_EQ(b->count, 7);
    EXPECT_EQ(ysortBucketPop(b), &m[8]);
    // Thirty pushes on top of the six markers still held must leave those six below in their old
    // order, gaps included.
    for (int i = 10; i < 40; ++i) ASSERT_TRUE(ysortBucketPush(b, &m[i]));
    std::vector<int> order;
    while (YMarker* x = ysortBucketPop(b)) order.push_back(static_cast<int>(x - m));
    std::vector<int> want;
    for (int i = 39; i >= 10; --i) want.push_back(i);
    for (int i : {7, 6, 5, 3, 2, 1}) want.push_back(i);
    EXPECT_EQ(order, want);
    EXPECT_EQ(b->count, 0);
    ysortBucketFree(b);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// shadeHit fills the outputs whose pointers are set in HitShading, so the same structure serves
// for the three hits below, and a check reads what the latest call wrote.
TEST(HitShading, PolygonAndSphere) {
    test::Scene s;
    char* texts[] = {const_cast<char*>("flat")};
    ASSERT_EQ(rendererSurfaceProcs(s.r, texts, 1, nullptr, 0), 0u);
    s.r->currentState->needs = kVarNormal | kVarReflect | kVarFacing | kVarUV | kVarFlags;
    TraceInstance t{s.ctx, s.r};
    PrimTransform id{kTransformIdentity, {}, {}};
    // A polygon with uv, facing the ray (normal -z).
    Primitive* p =
        test::polygon(s.ctx, {0, 0, 10, 0, 0, 0, 4, 10, 0, 1, 4, 0, 10, 1, 0}, kHasUV, 5);
    p->flags |= kPrimIdentity;
    ASSERT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
    ASSERT_EQ(primActivate(s.r, p, &id), 0u);
    Ray r{};
    r.origin[0] = 1, r.origin[1] = 1;
    r.dir[2] = 1;
    RayHit* h = nullptr;
    int32_t flag = 0;
    ASSERT_EQ(p->primClass->intersectRay(&t, p, 0, &r, 1, 0, kRayReflect, &h, &flag), 0u);
    ASSERT_EQ(flag, 1);
    float pos[3], n[3], refl[3], facing = 0, uv[2];
    // The flag starts at 7 so that a written 0 can be told from an untouched value.
    uint8_t back = 7;
    HitShading hs{};
    hs.position = pos, hs.normal = n, hs.reflection = refl, hs.facing = &facing, hs.uv = uv,
    hs.backFace = &back;
    ASSERT_EQ(p->primClass->shadeHit(p, h, &r, &hs), 0u);
    EXPECT_FLOAT_EQ(pos[2], 10);
    EXPECT_FLOAT_EQ(n[2], -1);
    // Mirroring d = (0, 0, 1) at n = (0, 0, -1) gives d - 2(d.n)n = (0, 0, 1) - (0, 0, 2) = (0, 0,
    // -1).
    EXPECT_FLOAT_EQ(refl[2], -1);  // straight back
    EXPECT_FLOAT_EQ(facing, 1);
    // The corners carry uv (0, 0), (0, 1) and (1, 0) with weights 1/2, 1/4 and 1/4, which blend to
    // (0.25, 0.25).
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    EXPECT_EQ(back, 0);
    contextFreeBlock(s.ctx, h);
    // The same polygon hit from behind: the normal turns to the ray.
    Ray rb{};
    rb.origin[0] = 1, rb.origin[1] = 1, rb.origin[2] = 20;
    rb.dir[2] = -1;
    ASSERT_EQ(p->primClass->intersectRay(&t, p, 0, &rb, 1, 0, kRayReflect, &h, &flag), 0u);
    ASSERT_EQ(flag, 1);
    ASSERT_EQ(p->primClass->shadeHit(p, h, &rb, &hs), 0u);
    EXPECT_FLOAT_EQ(n[2], 1);
    EXPECT_EQ(back, 1);
    contextFreeBlock(s.ctx, h);

    Primitive* sph = test::sphere(s.ctx, 4, 0, 2);
    sph->flags |= kPrimIdentity;
    ASSERT_EQ(rendererAddPrimitive(s.r, sph, nullptr), 0u);
    ASSERT_EQ(primActivate(s.r, sph, &id), 0u);
    Ray rs{};
    rs.origin[2] = -5;
    rs.dir[2] = 1;
    ASSERT_EQ(sph->primClass->intersectRay(&t, sph, 0, &rs, 1, 0, kRayReflect, &h, &flag), 0u);
    ASSERT_EQ(flag, 1);
    ASSERT_EQ(sph->primClass->shadeHit(sph, h, &rs, &hs), 0u);
    // The ray meets the sphere at (0, 0, -2), where the outward normal points back along the ray.
    EXPECT_FLOAT_EQ(n[2], -1);
    EXPECT_FLOAT_EQ(facing, 1);
    // The sphere was made with layout 0, yet it supplies uv, with v running from pole to pole
    // along its y axis.
    EXPECT_FLOAT_EQ(uv[1], 0.5f);  // on the equator
    EXPECT_EQ(back, 0);
    contextFreeBlock(s.ctx, h);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// A marker's activation callback is a plain function and can capture nothing, so the calls are
// counted in a global that the test resets.
int gActivations = 0;
RenderStatus countActivation(Renderer*, Primitive*) {
    ++gActivations;
    return 0;
}

TEST(RayTests, PendingPrimitivesActivateOnlyForRaysThatEnter) {
    test::Scene s;
    TraceInstance t{s.ctx, s.r};
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimBBox, nullptr, &data), 0u);
    auto* bd = static_cast<BBoxData*>(data);
    *bd = BBoxData{0, {kBoundBox, {0, 0, 0, 1, 1, 1}}, 1, nullptr, nullptr};
    Primitive* box = nullptr;
    ASSERT_EQ(primCreate(s.ctx, &box, bd, kPrimBBox), 0u);
    box->flags |= kPrimMadeByLibrary;
    YMarker marker{countActivation, nullptr, -1};
    YBucket buckets[2] = {};
    YSortList list{s.r, buckets, 1, {}, nullptr};
    // The marker has to be in the bucket that the y given to bboxAddPending leads to: 1.5 is 98304
    // in 16.16, above 65536 and so in bucket 1.
    ASSERT_TRUE(ysortBucketPush(&buckets[1], &marker));
    ASSERT_EQ(bboxAddPending(box, &marker, &list, 1.5f), 0u);
    gActivations = 0;
    Ray miss{};
    // The ray travels along y at x = 5 and passes beside the unit box, so the marker must remain
    // pending.
    miss.origin[0] = 5, miss.dir[1] = 1;
    RayHit* h = nullptr;
    int32_t flag = 0;
    ASSERT_EQ(box->primClass->intersectRay(&t, box, 0, &miss, 1, 0, kRayReflect, &h, &flag), 0u);
    EXPECT_EQ(gActivations, 0);
    EXPECT_NE(bd->pending, nullptr);
    Ray enter{};
    // This one starts below the box and enters it at y = 0, which triggers the activation.
    enter.origin[0] = 0.5f, enter.origin[1] = -1, enter.origin[2] = 0.5f, enter.dir[1] = 1;
    ASSERT_EQ(box->primClass->intersectRay(&t, box, 0, &enter, 1, 0, kRayReflect, &h, &flag), 0u);
    EXPECT_EQ(gActivations, 1);
    EXPECT_EQ(bd->pending, nullptr);
    EXPECT_EQ(buckets[1].count, 0);  // taken out of its y-sort bucket
    EXPECT_EQ(ysortBucketPop(&buckets[1]), nullptr);
    ysortBucketFree(&buckets[1]);
    // Activation added no child to the box, so entering it still yields no hit.
    EXPECT_EQ(flag, 0);
    libHold(&box->obj);
    libRelease(&box->obj);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(RayTests, BoundingBoxDataTakesItsDescription) {
    test::Scene s;
    // The bound is copied with its six numbers, and the field after it becomes the infinite flag
    // of the data.
    BBoxDesc desc{{kBoundBox, {1, 2, 3, 4, 5, 6}}, 0, {0, 0}};
    void* data = nullptr;
    ASSERT_EQ(primNewData(s.ctx, kPrimBBox, &desc, &data), 0u);
    auto* d = static_cast<BBoxData*>(data);
    EXPECT_EQ(d->bound.kind, kBoundBox);
    EXPECT_EQ(d->bound.v[5], 6.0f);
    EXPECT_EQ(d->infinite, 0u);
    EXPECT_EQ(d->children, nullptr);
    EXPECT_EQ(d->pending, nullptr);
    // No primitive has taken this data over, so the test frees it itself; data passed to
    // primCreate goes with the primitive instead.
    EXPECT_EQ(primFreeData(s.ctx, kPrimBBox, data), 0u);
    BBoxDesc all{{kBoundInfinite, {}}, 1, {0, 0}};
    ASSERT_EQ(primNewData(s.ctx, kPrimBBox, &all, &data), 0u);
    EXPECT_EQ(static_cast<BBoxData*>(data)->infinite, 1u);
    EXPECT_EQ(primFreeData(s.ctx, kPrimBBox, data), 0u);
    ASSERT_EQ(primNewData(s.ctx, kPrimBBox, nullptr, &data), 0u);  // no description: empty
    EXPECT_EQ(static_cast<BBoxData*>(data)->children, nullptr);
    EXPECT_EQ(primFreeData(s.ctx, kPrimBBox, data), 0u);
}

}  // namespace
}  // namespace vlr
