// A live scene, a view with its eye and driver head, and small polyhedra
// for the render driver's tests. Every test starts with empty state
// variables, a fresh atom table and an empty program-wide table cache.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/render/table_cache.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/testtemp.h"

namespace rftest {

// One loop of a face: vertex indices, clockwise seen from the front.
using Loop = std::vector<uint32_t>;

inline std::string tempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlxrenderXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir;
}

inline PolyFace* makeFace(const float* vertices, const Loop& outer, const std::vector<Loop>& holes,
                          uint8_t flags, uint16_t material) {
    PolyFace* f = faceNewEmpty(static_cast<int16_t>(outer.size()));
    for (size_t i = 0; i < outer.size(); ++i) f->corners[i].vertex = outer[i];
    for (const Loop& h : holes) {
        PolyHole* hole = holeNewEmpty(static_cast<int16_t>(h.size()));
        for (size_t i = 0; i < h.size(); ++i) hole->corners[i].vertex = h[i];
        EXPECT_EQ(faceAddHole(f, hole), 0);
    }
    f->flags = flags;
    f->material = material;
    faceChooseNormalCorners(vertices, f);
    return f;
}

// A polyhedron of the given vertices and faces (each face one material
// index and flag byte), not yet in a scene.
struct Shape {
    std::vector<float> v;
    std::vector<Loop> faces;
    std::vector<std::vector<Loop>> holes;
};

inline Polyhedron* makePolyhedron(const Shape& s, uint8_t flags = 0, uint16_t material = 0) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = static_cast<uint32_t>(s.v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(s.v.size() * sizeof(float)));
    std::memcpy(p->vertices, s.v.data(), s.v.size() * sizeof(float));
    p->faceCount = static_cast<int32_t>(s.faces.size());
    p->faces = static_cast<PolyFace**>(memCalloc(s.faces.size() * sizeof(PolyFace*)));
    for (size_t i = 0; i < s.faces.size(); ++i)
        p->faces[i] =
            makeFace(p->vertices, s.faces[i], i < s.holes.size() ? s.holes[i] : std::vector<Loop>{},
                     flags, material);
    return p;
}

// An axis-aligned cube of half size h round c; faces clockwise from outside.
inline Shape cubeShape(float cx, float cy, float cz, float h) {
    Shape s;
    const float k[8][3] = {{1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1},
                           {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1},   {1, 1, -1}};
    for (const auto& p : k) {
        s.v.push_back(cx + h * p[0]);
        s.v.push_back(cy + h * p[1]);
        s.v.push_back(cz + h * p[2]);
    }
    s.faces = {{3, 2, 1, 0}, {7, 6, 5, 4}, {0, 1, 6, 7}, {4, 5, 2, 3}, {3, 0, 7, 4}, {2, 5, 6, 1}};
    return s;
}

// Adds the material at the next index of the object's face-material table.
// Attaching a material puts it into its owner's table at its id: the first
// empty entry, else a new one at the end.
inline uint16_t addMaterial(Polyhedron* p, MaterialNode* m) {
    const FaceMaterialTable& t = p->materials;
    int16_t id = t.count;
    for (int16_t i = 0; i < t.count; ++i)
        if (!t.entries[i].material) {
            id = i;
            break;
        }
    m->id = static_cast<uint16_t>(id);
    EXPECT_EQ(nodeAttachChild(p, m), 0);
    return static_cast<uint16_t>(id);
}

inline MaterialNode* material(uint8_t shader, uint8_t r, uint8_t g, uint8_t b) {
    MaterialNode* m = matNewPlain();
    m->texFrame = m->envFrame = m->bumpFrame = -1;
    m->shader = shader;
    m->red = r, m->green = g, m->blue = b;
    return m;
}

// A display driver head of the given size, as drvSetScreenSize leaves it,
// that keeps the rows it is given (RGBA, from the top).
struct Recorder {
    DriverInstance base;
    std::vector<uint8_t> px;

    void reset(int32_t w, int32_t h) {
        std::memset(static_cast<void*>(&base), 0, sizeof base);
        base.width = w;
        base.height = h;
        base.mirror = 1;
        base.halfWidth = base.centreX = float(w - 1) * 0.5f;
        base.halfHeight = base.centreY = float(h - 1) * 0.5f;
        base.aspect = base.halfWidth / base.halfHeight;
        drvResetViewport(&base);
        base.slots.putPixelRow = put;
        base.slots.fillRect = fill;
        base.slots.releaseObject = [](DriverInstance*, void*) {};
        px.assign(size_t(w) * h * 4, 0);
    }
    const uint8_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * base.width + x) * 4]; }
    static Recorder* of(DriverInstance* d) { return reinterpret_cast<Recorder*>(d); }
    static int32_t put(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y, const uint8_t* p) {
        for (int32_t x = x0; x < x1 && x < d->width && y < d->height; ++x)
            std::memcpy(&of(d)->px[(size_t(y) * d->width + x) * 4], p + 4 * (x - x0), 4);
        return 0;
    }
    static int32_t fill(DriverInstance* d, int16_t x0, int16_t y0, uint16_t x1, uint16_t y1) {
        for (int32_t y = y0; y < y1 && y < d->height; ++y)
            for (int32_t x = x0; x < x1 && x < d->width; ++x)
                std::memset(&of(d)->px[(size_t(y) * d->width + x) * 4], 0, 4);
        return 0;
    }
};

inline int32_t boxesShown() {
    return static_cast<int32_t>(headlessMessageBoxCount());
}

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(28, atomIntern(tempDir().c_str()));
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(renderLibraryInit(), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        view->id = 4;
        eye = view->eye;
        lookFrom(0, -10, 0);
        drv.reset(64, 48);
        driver = &drv.base;
        view->driver = driver;
    }
    void TearDown() override {
        view->driver = nullptr;
        viewDestroyAll();
        (void)nodeDeleteAndClear(sceneLiveHolder());
        renderLibraryTerm();
    }
    SceneNode* scene() { return static_cast<SceneNode*>(*sceneLiveHolder()); }
    void lookFrom(float x, float y, float z) {
        const float p[3] = {x, y, z}, t[3] = {0, 0, 0};
        eyeInit(eye, p, t, 1.0f);
    }
    Polyhedron* addToScene(Polyhedron* p) {
        EXPECT_EQ(nodeAttachChild(scene(), p), 0);
        return p;
    }
    LightNode* addLight(uint16_t kind) {
        void* l = nullptr;
        EXPECT_EQ(lightCreate(&l, scene()), 0);
        EXPECT_EQ(nodeAttachChild(scene(), l), 0);
        static_cast<LightNode*>(l)->kind = kind;
        return static_cast<LightNode*>(l);
    }
    View* view = nullptr;
    EyeNode* eye = nullptr;
    Recorder drv;
    DriverInstance* driver = nullptr;
};

}  // namespace rftest
