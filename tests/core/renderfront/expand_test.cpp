// Primitive expansion on small meshes: culling of one-sided faces, holes,
// tessellation in ray-traced renders, normal smoothing, vertex groups and
// surface slots. The primitives are collected in a list primitive of the
// rendering library instead of a renderer.
#include "core/renderfront/expand.h"

#include <cmath>

#include "core/render/camera.h"
#include "core/render/geom/vertex.h"
#include "core/render/prims/prim_data.h"
#include "core/renderfront/imgsession.h"
#include "tests/core/renderfront/renderfix.h"

namespace rftest {
namespace {

struct Prim {
    int16_t count;
    uint16_t layout;
    int16_t stride;
    uint16_t slot;
    uint32_t loop;
    bool reversed;
    std::vector<float> v;
};

class Expand : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_EQ(imgSessionOpen(&session), 0u);
        c.session = session;
        c.view = view;
        c.camera = &camera;
    }
    void TearDown() override {
        imgSessionClose(session);
        RenderTest::TearDown();
    }
    // Expands p as the walk would for a render from the eye; the polygons
    // made, in the order made.
    std::vector<Prim> expand(Polyhedron* p) {
        eyeUpdateProjection(driver, eye);
        c.cameraScale = renderCameraFromEye(eye, &camera, 0, -1, 1, 1);
        void* data = nullptr;
        EXPECT_EQ(vlr::primNewData(session->context, vlr::kPrimList, nullptr, &data), 0u);
        vlr::Primitive* list = nullptr;
        EXPECT_EQ(vlr::primCreate(session->context, &list, data, vlr::kPrimList), 0u);
        list->flags |= vlr::kPrimMadeByLibrary;
        vlr::libHold(&list->obj);
        EXPECT_EQ(primExpandPolyhedron(nullptr, &c, p, list, 0), 0);
        std::vector<Prim> out;
        for (auto* e = static_cast<vlr::ListData*>(list->typeData)->entries; e; e = e->next) {
            auto* d = static_cast<vlr::PolygonData*>(e->child->typeData);
            Prim q{
                d->vertexCount,
                d->layout,
                d->floatsPerVertex,
                d->attribute,
                d->flags,
                (e->child->flags & vlr::kPrimReversed) != 0,
                std::vector<float>(d->vertices, d->vertices + d->vertexCount * d->floatsPerVertex)};
            out.insert(out.begin(), q);  // the list keeps the newest first
        }
        (void)vlr::libRelease(&list->obj);
        return out;
    }
    ImageSession* session = nullptr;
    vlr::RenderCamera camera{};
    RenderWalkContext c{};
};

Shape squareWithHole() {
    Shape s;
    s.v = {-2, 0, -2, -2, 0, 2, 2, 0, 2, 2, 0, -2, -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
    s.faces = {{0, 1, 2, 3}};
    s.holes = {{{4, 5, 6, 7}}};
    return s;
}

Shape pentagon() {
    Shape s;
    for (int i = 0; i < 5; ++i) {
        const double a = -2 * M_PI * i / 5;  // clockwise seen from -y
        s.v.insert(s.v.end(), {float(std::cos(a)), 0, float(std::sin(a))});
    }
    s.faces = {{0, 1, 2, 3, 4}};
    return s;
}

TEST_F(Expand, OneSidedFacesTurnedAwayAreDroppedExceptInTheShadowPass) {
    lookFrom(8, -9, 7);
    const struct {
        const char* what;
        uint8_t flags;
        uint16_t shadowPass;
        size_t prims;
    } kCases[] = {
        {"one-sided", kFacePaired, 0, 3},
        {"two-sided", 0, 0, 6},
        {"one-sided, shadow pass", kFacePaired, 1, 6},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        Polyhedron* p = makePolyhedron(cubeShape(0, 0, 0, 1), k.flags);
        c.shadowPass = k.shadowPass;
        EXPECT_EQ(expand(p).size(), k.prims);
        (void)nodeDeleteTree(p);
    }
}

TEST_F(Expand, HolesAndLargeFacesAreCutIntoTrianglesOnlyWhenRayTracing) {
    const struct {
        const char* what;
        Shape shape;
        uint16_t rayTracing;
        std::vector<int16_t> counts;
        std::vector<uint32_t> loops;
    } kCases[] = {
        {"hole", squareWithHole(), 0, {4, 4}, {0, 1}},
        {"hole, ray traced",
         squareWithHole(),
         1,
         {3, 3, 3, 3, 3, 3, 3, 3},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"pentagon", pentagon(), 0, {5}, {0}},
        {"pentagon, ray traced", pentagon(), 1, {3, 3, 3}, {1, 1, 1}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        Polyhedron* p = makePolyhedron(k.shape);
        c.clusterOn = k.rayTracing;
        const std::vector<Prim> prims = expand(p);
        ASSERT_EQ(prims.size(), k.counts.size());
        for (size_t i = 0; i < prims.size(); ++i) {
            EXPECT_EQ(prims[i].count, k.counts[i]) << i;
            EXPECT_EQ(prims[i].loop, k.loops[i]) << i;
            // Only a hole loop is marked for the scan renderer to cut out.
            EXPECT_EQ(prims[i].reversed, !k.rayTracing && k.loops[i] == 1) << i;
        }
        (void)nodeDeleteTree(p);
    }
}

TEST_F(Expand, PositionsAndNormalsCrossInTheRenderersAxes) {
    Polyhedron* p = makePolyhedron(cubeShape(0, 0, 0, 1));
    p->head.xform.m[3] = 5;   // moved along x
    p->head.xform.m[11] = 2;  // and z
    for (uint8_t facet : {kFacetFaceted, kFacetSmooth}) {
        SCOPED_TRACE(facet == kFacetFaceted ? "faceted" : "smooth");
        MaterialNode* m = material(kShaderPhong, 10, 20, 30);
        m->facet = facet;
        if (p->materials.count) p->materials.entries[0].material = nullptr;
        (void)addMaterial(p, m);
        p->head.flags &= ~kNodeAdjacencyValid;
        const std::vector<Prim> prims = expand(p);
        ASSERT_EQ(prims.size(), 6u);
        // The y = -1 face: world corners (x + 5, y, z + 2) sent as (x, z, y);
        // its outward normal -y is the renderer's -z.
        const Prim& f = prims[0];
        EXPECT_EQ(f.layout, vlr::kHasNormal);
        ASSERT_EQ(f.stride, 6);
        EXPECT_EQ(f.slot, 1);         // material 0, no corner colours
        const float* v = f.v.data();  // corner of vertex 3 = (-1, -1, -1)
        EXPECT_FLOAT_EQ(v[0], 4);
        EXPECT_FLOAT_EQ(v[1], 1);
        EXPECT_FLOAT_EQ(v[2], -1);
        const float k = facet == kFacetFaceted ? 1.0f : 1.0f / std::sqrt(3.0f);
        const float expected[3] = {facet == kFacetFaceted ? 0 : -k, facet == kFacetFaceted ? 0 : -k,
                                   -k};
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(v[3 + j], expected[j], 1e-5) << j;
    }
    (void)nodeDeleteTree(p);
}

// Smoothing reads the faces round a vertex from a table built per object;
// the shadow pass walks the corners' neighbour links instead. Both give the
// same normals on a closed mesh with creases (an auto-faceted octagonal
// prism: sides smoothed into each other, caps kept sharp).
TEST_F(Expand, SmoothingByTheVertexTableMatchesTheWalkRoundTheCorners) {
    Shape prism;
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        for (float z : {-1.0f, 1.0f})
            prism.v.insert(prism.v.end(), {float(std::cos(a)), float(std::sin(a)), z});
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        prism.faces.push_back({uint32_t(2 * i), uint32_t(2 * i + 1), 2 * j + 1, 2 * j});
    }
    Loop top, bottom;
    for (int i = 0; i < n; ++i) {
        top.push_back(uint32_t(2 * i + 1));
        bottom.insert(bottom.begin(), uint32_t(2 * i));
    }
    prism.faces.push_back(top);
    prism.faces.push_back(bottom);
    Polyhedron* p = makePolyhedron(prism);
    MaterialNode* m = material(kShaderPhong, 200, 200, 200);
    m->facet = kFacetAuto;
    m->facetCos = 0.5f;  // 60 degrees: neighbouring sides smooth, caps stay sharp
    (void)addMaterial(p, m);
    const std::vector<Prim> table = expand(p);
    c.shadowPass = 1;
    const std::vector<Prim> walk = expand(p);
    ASSERT_EQ(table.size(), walk.size());
    ASSERT_EQ(table.size(), size_t(n + 2));
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i].v.size(), walk[i].v.size()) << i;
        for (size_t k = 0; k < table[i].v.size(); ++k)
            EXPECT_NEAR(table[i].v[k], walk[i].v[k], 1e-6) << i << " " << k;
    }
    // A side's corner leans between its two sides; a cap's corner is the cap's own.
    EXPECT_NEAR(std::fabs(table[0].v[5]), 0, 1e-6);  // renderer z = modeller y of a side at x = 1
    EXPECT_NEAR(std::fabs(table[n].v[4]), 1, 1e-6);  // the top cap points along z
    (void)nodeDeleteTree(p);
}

TEST_F(Expand, GroupsAndSlotsFollowTheMaterialAndTheCorners) {
    Shape quad;
    quad.v = {-1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1};
    quad.faces = {{0, 1, 2, 3}};
    const struct {
        const char* what;
        int16_t proc;
        bool texture, colourCorner;
        uint16_t selMask;
        uint16_t layout;
        int16_t stride;
        uint16_t slot;
    } kCases[] = {
        {"plain", 0, false, false, 0, 1, 6, 3},
        {"texture", 0, true, false, 0, 1 | 2, 8, 3},
        {"solid texture", 1, true, false, 0, 1 | 4, 9, 3},
        {"corner colour", 0, false, true, 0, 1 | 32, 10, 2},
        {"selection mask", 1, true, true, 1, 1, 6, 2},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        Polyhedron* p = makePolyhedron(quad, 0, 1);
        (void)addMaterial(p, material(kShaderFlat, 0, 0, 0));
        MaterialNode* m = material(kShaderFlat, 51, 102, 153);
        m->alpha = 50;
        m->procKind = k.proc;
        if (k.texture && !k.proc) m->texFile = atomIntern("none.tga");
        (void)addMaterial(p, m);
        FaceCorner& corner = p->faces[0]->corners[2];
        if (k.colourCorner) corner.red = 255, corner.green = 0, corner.blue = 0, corner.alpha = 1;
        c.selMaskMode = k.selMask;
        const std::vector<Prim> prims = expand(p);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].layout, k.layout);
        EXPECT_EQ(prims[0].stride, k.stride);
        EXPECT_EQ(prims[0].slot, k.slot);
        if (k.layout & 32) {
            // Every corner carries a colour: its own, or the material's.
            const float* own = &prims[0].v[2 * k.stride + 6];
            const float* other = &prims[0].v[0 * k.stride + 6];
            EXPECT_FLOAT_EQ(own[0], 1);
            EXPECT_FLOAT_EQ(own[3], 1);
            EXPECT_FLOAT_EQ(other[0], 0.2f);
            EXPECT_FLOAT_EQ(other[1], 0.4f);
            EXPECT_FLOAT_EQ(other[2], 0.6f);
            EXPECT_FLOAT_EQ(other[3], 0.5f);
        }
        (void)nodeDeleteTree(p);
    }
}

}  // namespace
}  // namespace rftest
