#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/render/procs/procs.h"
#include "prims_fixture.h"

namespace vlr {
namespace {

using test::Log;

// Activates a polygon added to the renderer's root state.
RenderStatus activate(test::Scene& s, Primitive* p) {
    if (rendererAddPrimitive(s.r, p, nullptr) != 0) return rsFailure;
    PrimTransform t;
    primStateTransform(p, &t);
    return primActivate(s.r, p, &t);
}

PolygonRenderData* rd(Primitive* p) {
    return static_cast<PolygonRenderData*>(p->renderData);
}

struct Fixture {
    test::Scene s;
    explicit Fixture(const char* options = nullptr) : s(options) {
        char* texts[] = {const_cast<char*>("flat")};
        EXPECT_EQ(rendererSurfaceProcs(s.r, texts, 1, nullptr, 0), 0u);
    }
};

// Counter-clockwise seen from the eye (which looks along +z): faces it.
const std::vector<float> kFront = {0, 0, 1000, 0, 100, 1000, 100, 0, 1000};
const std::vector<float> kBack = {0, 0, 1000, 100, 0, 1000, 0, 100, 1000};

TEST(Polygon, DuplicatesAndDegenerates) {
    Fixture f;
    // A quad whose last vertex repeats the first activates as a triangle.
    Primitive* quad = test::polygon(f.s.ctx, {0, 0, 1000, 0, 100, 1000, 100, 0, 1000, 0, 0, 1000});
    ASSERT_EQ(activate(f.s, quad), 0u);
    EXPECT_EQ(rd(quad)->vertexCount, 3);
    // Repeated neighbours go too.
    Primitive* rep = test::polygon(f.s.ctx, {0, 0, 1000, 0, 0, 1000, 0, 100, 1000, 100, 0, 1000});
    ASSERT_EQ(activate(f.s, rep), 0u);
    EXPECT_EQ(rd(rep)->vertexCount, 3);
    const struct {
        const char* what;
        std::vector<float> v;
    } kDegenerate[] = {
        {"collinear", {0, 0, 1000, 1, 1, 1000, 2, 2, 1000}},
        {"two vertices", {0, 0, 1000, 1, 1, 1000}},
        {"a triangle folded onto a line", {0, 0, 1000, 5, 0, 1000, 0, 0, 1000}},
    };
    for (const auto& c : kDegenerate) {
        SCOPED_TRACE(c.what);
        Primitive* p = test::polygon(f.s.ctx, c.v);
        EXPECT_EQ(activate(f.s, p), rsDegenerateGeometry);
        EXPECT_EQ(p->renderData, nullptr);
        EXPECT_FALSE(p->flags & kPrimActive);
    }
    // A layout that names more groups than the vertex holds is refused.
    Primitive* lying = test::polygon(f.s.ctx, kFront, kHasNormal | kHasUV);
    EXPECT_EQ(activate(f.s, lying), rsPrimBadPrimitive);
    Bound b;
    EXPECT_EQ(quad->primClass->getBound(quad, kBoundSphere, &b), rsNotSupported);
    ASSERT_EQ(quad->primClass->getBound(quad, kBoundOwnKind, &b), 0u);
    EXPECT_EQ(b.v[3], 100);
}

TEST(Polygon, Culling) {
    const struct {
        const char* what;
        const char* options;
        const std::vector<float>* v;
        uint32_t primFlags;
        uint32_t renderFlags;
    } kCases[] = {
        {"front, no culling", nullptr, &kFront, 0, 0},
        {"back, no culling", nullptr, &kBack, 0, kPolyRenderBack},
        {"back, cull back", nullptr, &kBack, kPrimCullBack, kPolyRenderBack | kPolyRenderCulled},
        {"back, cull back, ray tracing", "flags=16", &kBack, kPrimCullBack,
         kPolyRenderBack | kPolyRenderTraceOnly},
        {"front, cull front", nullptr, &kFront, kPrimCullFront, kPolyRenderCulled},
        {"front, cull back", nullptr, &kFront, kPrimCullBack, 0},
        {"reversed front is back", nullptr, &kFront, kPrimReversed | kPrimCullBack,
         kPolyRenderBack | kPolyRenderCulled},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.options);
        Primitive* p = test::polygon(f.s.ctx, *c.v);
        p->flags |= c.primFlags;
        ASSERT_EQ(activate(f.s, p), 0u);
        EXPECT_EQ(rd(p)->flags, c.renderFlags);
        if (!(c.renderFlags & kPolyRenderCulled)) {
            EXPECT_LT(rd(p)->normal[2], 0);  // normals face the viewer
        }
    }
}

// Render vertex arrays of every length, short ones from the renderer's size
// classes and long ones from the heap, live side by side: none overlaps
// another, none is overwritten by a later activation, and after a round of
// deactivation the arrays handed out again hold the same values.
TEST(Polygon, RenderVertexArraysOfEveryLength) {
    Fixture f;
    f.s.r->currentState->needs = kVarNormal;  // 6 floats a vertex: 72 to 1440 bytes
    std::vector<Primitive*> polys;
    for (int n = 3; n <= 60; ++n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.141592653589793 * i / n;
            v.insert(v.end(), {static_cast<float>(50 * std::cos(a)),
                               static_cast<float>(-50 * std::sin(a)), 1000});
        }
        polys.push_back(test::polygon(f.s.ctx, v));
        ASSERT_EQ(activate(f.s, polys.back()), 0u);
    }
    auto snapshot = [&] {
        std::vector<std::vector<float>> out;
        for (Primitive* p : polys) {
            const PolygonRenderData* r = rd(p);
            out.emplace_back(r->vertices, r->vertices + r->vertexCount * r->floatsPerVertex);
        }
        return out;
    };
    const auto first = snapshot();
    for (size_t i = 0; i < polys.size(); ++i) {
        SCOPED_TRACE(i + 3);
        const PolygonRenderData* r = rd(polys[i]);
        ASSERT_EQ(r->vertexCount, static_cast<int>(i + 3));
        ASSERT_EQ(r->floatsPerVertex, 6);
        for (int k = 0; k < r->vertexCount; ++k) EXPECT_FLOAT_EQ(first[i][6 * k + 5], -1);
        const float* a = r->vertices;
        for (size_t j = 0; j < i; ++j) {
            const PolygonRenderData* o = rd(polys[j]);
            const float* b = o->vertices;
            EXPECT_TRUE(a + first[i].size() <= b || b + first[j].size() <= a)
                << "overlaps " << j + 3;
        }
    }
    for (Primitive* p : polys) ASSERT_EQ(primDeactivate(f.s.r, p), 0u);
    for (Primitive* p : polys) EXPECT_EQ(p->renderData, nullptr);
    for (auto it = polys.rbegin(); it != polys.rend(); ++it) {
        PrimTransform t;
        primStateTransform(*it, &t);
        ASSERT_EQ(primActivate(f.s.r, *it, &t), 0u);
    }
    EXPECT_EQ(snapshot(), first);
}

// Each render record goes back to the pool it came from when deactivated:
// records with their vertices behind them to the size class of the array,
// culled records and records with heap vertices to the record pool, for
// library-made polygons (which keep that in their type data) and others.
TEST(Polygon, RenderRecordsGoBackToTheirPools) {
    Fixture f;
    f.s.r->currentState->needs = kVarNormal;  // 6 floats a vertex
    struct Case {
        int vertices;
        bool library, culled;
    };
    std::vector<Case> cases;
    for (int n : {3, 4, 9, 30})
        for (bool library : {true, false}) cases.push_back({n, library, false});
    cases.push_back({3, true, true});
    cases.push_back({3, false, true});
    std::vector<Primitive*> polys;
    for (const Case& c : cases) {
        std::vector<float> v;
        for (int i = 0; i < c.vertices; ++i) {
            const double a = 2 * 3.141592653589793 * i / c.vertices;
            v.insert(v.end(), {static_cast<float>(50 * std::cos(a)),
                               static_cast<float>(-50 * std::sin(a)), 1000});
        }
        Primitive* p = test::polygon(f.s.ctx, v);
        if (!c.library) p->flags &= ~kPrimMadeByLibrary;
        if (c.culled) p->flags |= kPrimCullFront;
        ASSERT_EQ(activate(f.s, p), 0u);
        ASSERT_EQ((rd(p)->flags & kPolyRenderCulled) != 0, c.culled);
        polys.push_back(p);
    }
    std::vector<int32_t> expected(kVertexPoolCount + 1, 0);  // [0]: the record pool
    for (const Case& c : cases) {
        const int32_t k = (c.vertices * 6 * 4 + kVertexPoolStep - 1) / kVertexPoolStep;
        ++expected[c.culled || k > kVertexPoolCount ? 0 : k];
    }
    for (Primitive* p : polys) ASSERT_EQ(primDeactivate(f.s.r, p), 0u);
    Renderer* r = f.s.r;
    EXPECT_EQ(r->recordPool->freeCount, expected[0]);
    for (int32_t k = 1; k <= kVertexPoolCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r->vertexPools[k - 1] ? r->vertexPools[k - 1]->freeCount : 0, expected[k]);
    }
    for (Primitive* p : polys) p->flags |= kPrimMadeByLibrary;  // the renderer frees them
}

// An untransformed polygon of positions alone renders from its own vertex
// array unless activation drops a vertex; its record goes back to the record
// pool and never frees that array.
TEST(Polygon, PositionsAloneShareTheVertexArray) {
    Fixture f;
    const struct {
        const char* what;
        std::vector<float> v;
        bool library, shared;
        int vertices;
    } kCases[] = {
        {"a quad", {0, 0, 1000, 0, 100, 1000, 100, 100, 1000, 100, 0, 1000}, true, true, 4},
        {"not made by the library", {0, 0, 1000, 0, 100, 1000, 100, 0, 1000}, false, true, 3},
        {"a repeated vertex", {0, 0, 1000, 0, 0, 1000, 0, 100, 1000, 100, 0, 1000}, true, false, 3},
        {"the last repeats the first",
         {0, 0, 1000, 0, 100, 1000, 100, 0, 1000, 0, 0, 1000},
         true,
         false,
         3},
    };
    int32_t records = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Primitive* p = test::polygon(f.s.ctx, c.v);
        if (!c.library) p->flags &= ~kPrimMadeByLibrary;
        p->flags |= kPrimIdentity;
        ASSERT_EQ(activate(f.s, p), 0u);
        const auto* d = static_cast<const PolygonData*>(p->typeData);
        EXPECT_EQ(rd(p)->vertices == d->vertices, c.shared);
        EXPECT_EQ(rd(p)->vertexCount, c.vertices);
        EXPECT_EQ(rd(p)->floatsPerVertex, 3);
        EXPECT_EQ(rd(p)->planeD, -1000);  // facing the eye: the normal is (0, 0, -1)
        EXPECT_EQ(rd(p)->vertices[3 * c.vertices - 1], 1000);
        ASSERT_EQ(primDeactivate(f.s.r, p), 0u);
        if (c.shared) ++records;
        EXPECT_EQ(f.s.r->recordPool->freeCount, records);
        EXPECT_EQ(d->vertices[0], c.v[0]);  // the array outlives the record
        p->flags |= kPrimMadeByLibrary;
    }
}

TEST(Polygon, FacetNormalBecomesTheVertexNormal) {
    Fixture f;
    f.s.r->currentState->needs = kVarNormal;
    Primitive* p = test::polygon(f.s.ctx, kFront);
    ASSERT_EQ(activate(f.s, p), 0u);
    PolygonRenderData* r = rd(p);
    ASSERT_EQ(r->floatsPerVertex, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r->vertices[6 * i + 3], 0);
        EXPECT_FLOAT_EQ(r->vertices[6 * i + 5], -1);
    }
    EXPECT_EQ(r->axis, 5);
    EXPECT_EQ(r->axisU, 0);
    EXPECT_EQ(r->axisV, 1);
    EXPECT_FLOAT_EQ(r->planeD, -(1000 + 16384));  // the default eye sits at z = -16384
    EXPECT_TRUE(f.s.r->currentState->needs & kVarNormal);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Triangles and quads take their own way through the view test, the facet
// normal and the transform of their vertices. The same polygon with its
// last vertex repeated takes the general way, and the repeat changes none
// of the answers: both must agree bit for bit.
TEST(Polygon, TrianglesAndQuadsAnswerAsTheGeneralPath) {
    Fixture f;
    Viewport* vp = f.s.r->view.viewport;
    ASSERT_NE(vp->projection, 1);
    // The first polygon of the attribute fills its memo: later ones take
    // the short activation path.
    ASSERT_EQ(activate(f.s, test::polygon(f.s.ctx, kFront)), 0u);
    struct Case {
        const char* what;
        std::vector<float> v;
    };
    std::vector<Case> cases = {
        {"a quad in view", {-50, -50, 1000, 50, -50, 1000, 50, 50, 1200, -50, 50, 1100}},
        {"a triangle in view", {-3.7f, 1.1f, 900.3f, 12.9f, -40.2f, 1000.1f, 0.3f, 77.7f, 950}},
        {"a quad partly off to the right",
         {100, -10, 500, 9000, -10, 500, 9000, 20, 700, 100, 20, 700}},
        {"a triangle above the view", {0, 90000, 1000, 10, 90000, 1000, 0, 90010, 1000}},
        {"a quad behind the eye", {0, 0, -20000, 10, 0, -20000, 10, 10, -20000, 0, 10, -20000}},
        {"a triangle through the near plane", {0, 0, -16383, 10, 0, 1000, 0, 10, 1000}},
        {"a quad on a line", {0, 0, 1000, 1, 1, 1000, 2, 2, 1000, 3, 3, 1000}},
        {"a sliver", {0, 0, 1000, 1e-3f, 1e-3f, 1000, 500, 500.001f, 1000}},
    };
    // And triangles and quads of values with every bit of their mantissas
    // in use, where any change in the order of operations shows.
    uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int k = 0; k < 24; ++k) {
        std::vector<float> v;
        for (int i = 0; i < (k % 2 ? 3 : 4); ++i)
            for (float c : {next(-300, 300), next(-300, 300), next(500, 3000)}) v.push_back(c);
        cases.push_back({k % 2 ? "a random triangle" : "a random quad", v});
    }
    // The root state's matrix (a move along z), that move after a turn,
    // and the turn and move with a projective column (w not 1), each a
    // copy; and the last made the state's own and passed as it stands,
    // whose first vertex the facing test takes from the four-wide path.
    enum Matrix { kMove, kTurn, kProjective, kStateOwn };
    for (Matrix matrix : {kMove, kTurn, kProjective, kStateOwn}) {
        for (bool inside : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                SCOPED_TRACE(matrix == kMove         ? "move"
                             : matrix == kTurn       ? "turn"
                             : matrix == kProjective ? "projective"
                                                     : "the state's own");
                SCOPED_TRACE(inside ? "inside" : "not marked inside");
                std::vector<float> longer = c.v;
                longer.insert(longer.end(), c.v.end() - 3, c.v.end());
                struct Answer {
                    int32_t cls = 9;
                    float yMax = 0;
                    RenderStatus rc = 0;
                    PolygonRenderData rd{};
                    std::vector<float> vertices;
                } got[2];
                for (int k = 0; k < 2; ++k) {
                    Primitive* p = test::polygon(f.s.ctx, k == 0 ? c.v : longer);
                    ASSERT_EQ(rendererAddPrimitive(f.s.r, p, nullptr), 0u);
                    if (inside) p->flags |= kPrimInside;
                    PrimTransform t;
                    primStateTransform(p, &t);
                    ASSERT_EQ(t.flags & kTransformIdentity, 0u);
                    if (matrix != kMove) {
                        // A turn about y, then about x.
                        const float cy = 0.96f, sy = 0.28f, cx = 0.8f, sx = 0.6f;
                        const float turn[12] = {cy, sy * sx, -sy * cx, 0,        0,       cx,
                                                sx, 0,       sy,       -cy * sx, cy * cx, 0};
                        std::memcpy(t.point, turn, sizeof turn);
                        t.point[12] = 13.25f;
                        t.point[13] = -7.5f;
                    }
                    if (matrix == kProjective || matrix == kStateOwn) {
                        t.point[3] = 1e-4f;
                        t.point[11] = 2e-5f;
                    }
                    const PrimTransform* given = &t;
                    if (matrix == kStateOwn) {
                        std::memcpy(p->state->transform.point, t.point, sizeof t.point);
                        given = &p->state->transform;
                    }
                    Answer& a = got[k];
                    ASSERT_EQ(p->primClass->classifyView(f.s.r, p, vp, given, &a.yMax, &a.cls), 0u);
                    a.rc = primActivate(f.s.r, p, given);
                    if (a.rc == 0) {
                        a.rd = *rd(p);
                        a.vertices.assign(rd(p)->vertices, rd(p)->vertices + 3 * a.rd.vertexCount);
                    }
                }
                EXPECT_EQ(got[0].cls, got[1].cls);
                EXPECT_TRUE(sameBits(got[0].yMax, got[1].yMax))
                    << got[0].yMax << " " << got[1].yMax;
                ASSERT_EQ(got[0].rc, got[1].rc);
                if (got[0].rc != 0) continue;
                EXPECT_EQ(got[0].rd.flags & kPolyRenderBack, got[1].rd.flags & kPolyRenderBack);
                for (int i = 0; i < 3; ++i)
                    EXPECT_TRUE(sameBits(got[0].rd.normal[i], got[1].rd.normal[i])) << i;
                EXPECT_TRUE(sameBits(got[0].rd.planeD, got[1].rd.planeD));
                ASSERT_EQ(got[0].vertices.size(), got[1].vertices.size());
                for (size_t i = 0; i < got[0].vertices.size(); ++i)
                    EXPECT_TRUE(sameBits(got[0].vertices[i], got[1].vertices[i])) << i;
            }
        }
    }
}

TEST(Polygon, ScreenTests) {
    Fixture f;
    Viewport* vp = f.s.r->view.viewport;
    const struct {
        const char* what;
        std::vector<float> v;
        int32_t cls;
    } kCases[] = {
        {"inside", {-1, -1, 1000, 1, -1, 1000, 0, 1, 1000}, 1},
        {"behind", {-1, -1, -1000, 1, -1, -1000, 0, 1, -1000}, -1},
        {"off to the right", {5000, -1, 1000, 5001, -1, 1000, 5000, 1, 1000}, -1},
        {"crosses near in view", {-1, -1, 10, 1, -1, 1000, 0, 1, 1000}, 0},
        {"crosses near, all beside the view", {5000, -1, 10, 5001, -1, 1000, 5000, 1, 1000}, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Primitive* p = test::polygon(f.s.ctx, c.v);
        PrimTransform t{kTransformIdentity, {}, {}};
        float yMax = 0;
        int32_t cls = 9;
        ASSERT_EQ(p->primClass->classifyView(f.s.r, p, vp, &t, &yMax, &cls), 0u);
        EXPECT_EQ(cls, c.cls);
        libHold(&p->obj);
        libRelease(&p->obj);
    }
    // Part of a primitive wholly in view: in view, with the same top.
    Primitive* p = test::polygon(f.s.ctx, {-1, -1, 1000, 1, -1, 1000, 0, 7, 900});
    PrimTransform t{kTransformIdentity, {}, {}};
    float plain = 0, inside = 0;
    int32_t cls = 9;
    ASSERT_EQ(p->primClass->classifyView(f.s.r, p, vp, &t, &plain, &cls), 0u);
    p->flags |= kPrimInside;
    ASSERT_EQ(p->primClass->classifyView(f.s.r, p, vp, &t, &inside, &cls), 0u);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(inside, plain);
    EXPECT_GT(plain, vp->yMax / 2);
    libHold(&p->obj);
    libRelease(&p->obj);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(Polygon, SurfaceChecksFallBackToTheErrorShader) {
    const struct {
        const char* what;
        uint32_t primFlags;
        uint32_t stateNeeds;
        RenderStatus report;
    } kCases[] = {
        {"untyped primitive, typed surface", kPrimUntyped, 0, rsAttrError | rsReturnTypeMismatch},
        {"surface wants uv the polygon lacks", 0, kVarUV, rsAttrError | rsInfoMissing},
    };
    // Each vertex also carries two further values, which the fallback drops.
    const std::vector<float> withExtras = {0, 0, 1000, 7, 7,    0, 100, 1000,
                                           7, 7, 100,  0, 1000, 7, 7};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.s.r->currentState->needs = c.stateNeeds;
        Primitive* p = test::polygon(f.s.ctx, withExtras, 0, 5);
        p->flags |= c.primFlags;
        ASSERT_EQ(activate(f.s, p), 0u);
        ASSERT_EQ(test::Log::errors().size(), 1u);
        EXPECT_EQ(test::Log::errors()[0], c.report);
        EXPECT_EQ(p->surface, f.s.r->errorShader);
        EXPECT_EQ(rd(p)->floatsPerVertex, 3);  // position only
    }
}

// A polygon activated after others of its attribute comes to what it would
// as the first: each change between them shows in it, and one in camera
// space of positions alone gets the record it would get anyway.
TEST(Polygon, ALaterPolygonOfAnAttributeSeesWhatChanged) {
    const std::vector<float> withExtras = {0, 0, 1000, 7, 7,    0, 100, 1000,
                                           7, 7, 100,  0, 1000, 7, 7};
    const std::vector<float> repeated = {0, 0, 1000, 0, 100, 1000, 0, 100, 1000, 100, 0, 1000};
    const struct {
        const char* what;
        const char* options;
        const std::vector<float>* v;
        int16_t floats;
        uint32_t stateNeeds;
        uint32_t primFlags;
    } kCases[] = {
        {"nothing", nullptr, &kFront, 3, 0, 0},
        {"the state asks for uv", nullptr, &kFront, 3, kVarUV, 0},
        {"the state asks for a normal", nullptr, &kFront, 3, kVarNormal, 0},
        {"an untyped polygon", nullptr, &kFront, 3, 0, kPrimUntyped},
        {"two further values", nullptr, &withExtras, 5, 0, 0},
        {"in camera space", nullptr, &kFront, 3, 0, kPrimIdentity},
        {"in camera space, back", nullptr, &kBack, 3, 0, kPrimIdentity},
        {"in camera space, reversed, cull back", nullptr, &kFront, 3, 0,
         kPrimIdentity | kPrimReversed | kPrimCullBack},
        {"in camera space, back, cull back, ray tracing", "flags=16", &kBack, 3, 0,
         kPrimIdentity | kPrimCullBack},
        {"a repeated vertex", nullptr, &repeated, 3, 0, 0},
        {"back, reversed", nullptr, &kBack, 3, 0, kPrimReversed},
        {"in camera space, a repeated vertex", nullptr, &repeated, 3, 0, kPrimIdentity},
        {"in camera space, asking for uv", nullptr, &kFront, 3, kVarUV, kPrimIdentity},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        struct Result {
            RenderStatus rc;
            std::vector<RenderStatus> errors;
            bool errorShader;
            uint32_t needs, varMask, flags;
            int16_t floats, count;
            bool shared;
            float normal[3], planeD;
            uint8_t axis, axisU, axisV;
            int32_t surfaceRefs;
        };
        auto activated = [&](Fixture& f) {
            f.s.r->currentState->needs |= c.stateNeeds;
            test::Log::clear();
            Primitive* p = test::polygon(f.s.ctx, *c.v, 0, c.floats);
            p->flags |= c.primFlags;
            Result res{};
            res.rc = activate(f.s, p);
            res.errors = test::Log::errors();
            res.errorShader = p->surface == f.s.r->errorShader;
            res.needs = p->needs;
            const PolygonRenderData* d = rd(p);
            res.varMask = d->varMask;
            res.flags = d->flags;
            res.floats = d->floatsPerVertex;
            res.count = d->vertexCount;
            res.shared = d->vertices == static_cast<PolygonData*>(p->typeData)->vertices;
            std::memcpy(res.normal, d->normal, sizeof res.normal);
            res.planeD = d->planeD;
            res.axis = d->axis, res.axisU = d->axisU, res.axisV = d->axisV;
            res.surfaceRefs = p->surface ? p->surface->obj.refCount : -1;
            return res;
        };
        Fixture after(c.options);
        // The first resolves the surface, the next finds it resolved.
        Primitive* first = nullptr;
        for (int i = 0; i < 2; ++i) {
            first = test::polygon(after.s.ctx, kFront);
            ASSERT_EQ(activate(after.s, first), 0u);
        }
        const int32_t firstRefs = first->surface->obj.refCount;
        const Result got = activated(after);
        Fixture alone(c.options);
        const Result want = activated(alone);
        EXPECT_EQ(got.rc, want.rc);
        EXPECT_EQ(got.errors, want.errors);
        EXPECT_EQ(got.errorShader, want.errorShader);
        EXPECT_EQ(got.needs, want.needs);
        EXPECT_EQ(got.varMask, want.varMask);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.floats, want.floats);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.shared, want.shared);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got.normal[i], want.normal[i]);
        EXPECT_EQ(got.planeD, want.planeD);
        EXPECT_EQ(got.axis, want.axis);
        EXPECT_EQ(got.axisU, want.axisU);
        EXPECT_EQ(got.axisV, want.axisV);
        // Each polygon holds its surface; a culled one has none.
        if (got.surfaceRefs >= 0 && !got.errorShader) {
            EXPECT_EQ(got.surfaceRefs, firstRefs + 1);
        }
    }
}

}  // namespace
}  // namespace vlr
