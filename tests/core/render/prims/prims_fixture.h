// Primitive tests: a scanline renderer whose addPrimitive can be replaced
// by a recorder, and builders for polygon, sphere and mesh type data.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "../renderer/renderer_fixture.h"
#include "core/render/geom/vertex.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/state.h"

namespace vlr::test {

// Both lists are function-local statics shared by the whole test program, so a test that records
// must call releaseAll before the next one counts entries. Entry i of one list belongs to entry i
// of the other.
struct Recorder {
    static std::vector<Primitive*>& added() {
        static std::vector<Primitive*> v;
        return v;
    }
    static std::vector<bool>& hadBox() {
        static std::vector<bool> v;
        return v;
    }
    static RenderStatus add(Renderer*, Primitive* p, const float* box, AppWord) {
        // The recorder takes its own hold so the primitive survives after the caller lets go;
        // releaseAll gives it back.
        libHold(&p->obj);
        added().push_back(p);
        hadBox().push_back(box != nullptr);
        return 0;
    }
    static void releaseAll() {
        for (Primitive* p : added()) libRelease(&p->obj);
        added().clear();
        hadBox().clear();
    }
};

// A polygon of n vertices (x, y, z triples plus `extra` floats each).
inline Primitive* polygon(RenderContext* ctx, const std::vector<float>& xyz, uint16_t layout = 0,
                          int16_t fpv = 3) {
    // Nine floats at three per vertex make 3 vertices. The size must be a multiple of fpv, since
    // the division drops a remainder while the copy below takes the whole array.
    int16_t n = static_cast<int16_t>(xyz.size() / fpv);
    PolygonDesc desc = {n, fpv};
    void* data = nullptr;
    if (primNewData(ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    std::memcpy(pd->vertices, xyz.data(), xyz.size() * sizeof(float));
    pd->layout = layout;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// The sphere is built around the origin; a caller that wants it elsewhere changes the centre in
// the type data before adding it.
inline Primitive* sphere(RenderContext* ctx, int16_t bands, uint16_t layout = 0, float r = 1) {
    void* data = nullptr;
    if (primNewData(ctx, kPrimSphere, nullptr, &data) != 0) return nullptr;
    auto* d = static_cast<SphereData*>(data);
    *d = SphereData{{0, 0, 0}, r, {0, 1, 0}, {1, 0, 0}, 0, layout, bands};
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, d, kPrimSphere) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

}  // namespace vlr::test
