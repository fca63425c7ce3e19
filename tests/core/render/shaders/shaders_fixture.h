// Procedure tests without a renderer: a render context, a shading view and
// a shading context with every per-sample array, instances made from
// description texts, and light records filled the way the light set-up
// fills them (prepare, transform by the identity, direction and colour).
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/render/geom/shading_context.h"
#include "core/render/matrix.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/procs.h"
#include "core/render/table_cache.h"
#include "tests/core/render/procs/procs_fixture.h"

namespace vlr::test {

struct Bench {
    ProcEnv env;
    ShadingContext* sc = nullptr;
    TableCache* cache = nullptr;
    std::vector<ProcDirectory*> dirs;
    std::vector<LightRecord> lights;
    std::vector<ProcInstance*> lightInstances;
    Bench() {
        sc = newShadingContext(32);
        (void)shadingContextSetMask(sc, 0xFFFFFFFFu & ~0xC0000000u, 40);
        (void)createTableCache(&cache);
        env.view.tableCache = cache;
        sc->viewRef = &env.view;
    }
    ~Bench() {
        for (ProcInstance* p : lightInstances) libRelease(&p->obj);
        for (ProcDirectory* d : dirs) libRelease(&d->obj);
        freeShadingContext(sc);
        (void)destroyTableCache(cache);
    }
    // The instance of entry `index` of a directory over the texts.
    ProcInstance* make(const std::vector<const char*>& texts, int32_t index = 0,
                       RenderStatus* status = nullptr) {
        ProcDirectory* d = directory(texts);
        dirs.push_back(d);
        uint32_t mask = 0;
        ProcInstance* p = nullptr;
        const RenderStatus rc = getProcByIdx(d, &env.view, index, -1, &mask, &p);
        if (status) *status = rc;
        return p;
    }
    ProcInstance* make(const char* text) { return make(std::vector<const char*>{text}); }
    RenderStatus prepare(ProcInstance* p) { return initShadTree(p, sc, 0); }
    // Shades n samples into the context's result array.
    RenderStatus shade(ProcInstance* p, int32_t n) {
        sc->lights = lights.data();
        sc->lightCount = static_cast<int16_t>(lights.size());
        if (RenderStatus rc = prepare(p); rc != 0) return rc;
        return procEvaluate(p, sc, sc->result, n);
    }
    const float* result(int32_t i) const { return sc->result + 8 * i; }
    // Sets sample i: position, normal, reflection of the view (the eye at the
    // origin looking along +z, orthographic: view vector (0, 0, -1)) and the
    // facing value.
    void sample(int32_t i, const float pos[3], const float normal[3]) {
        float n[3];
        (void)normalizeVector(normal, n);
        std::memcpy(sc->position + 3 * i, pos, 3 * sizeof(float));
        std::memcpy(sc->normal + 3 * i, n, 3 * sizeof(float));
        const float v[3] = {0, 0, -1};
        const float d = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
        for (int k = 0; k < 3; ++k) sc->reflection[3 * i + k] = 2 * d * n[k] - v[k];
        sc->facing[i] = d;
    }
    // Adds a light record for the description, evaluated for n samples.
    RenderStatus light(const char* text, int32_t n) {
        ProcInstance* p = make(text);
        if (p == nullptr) return rsFailure;
        libHold(&p->obj);
        lightInstances.push_back(p);
        if (p->slots.prepare)
            if (RenderStatus rc = p->slots.prepare(p, 0); rc != 0) return rc;
        float id[16];
        matrixIdentity(id);
        if (p->slots.transform) (void)p->slots.transform(p, id, id);
        LightRecord rec{};
        rec.instance = p;
        rec.sampleFlags = (p->requirementMask & 0x100) ? kLightNoDirection : 0;
        if (!(rec.sampleFlags & kLightNoDirection))
            if (RenderStatus rc = p->slots.lightDirection(p, sc, rec.directions, n); rc != 0)
                return rc;
        if (RenderStatus rc = p->slots.shade(p, sc, rec.colours, n); rc != 0) return rc;
        lights.push_back(rec);
        return 0;
    }
};

// The highlight table, computed here from its definition.
inline float hilite(float h, float sp) {
    const float s = 8 * sp + 0.5f, t = 1 - (1515.0f / 2048.0f) / s;
    if (!(h >= t)) return 0;
    const int i = static_cast<int>((1 - h) * s * 2048);
    return static_cast<float>(std::floor(255.0 * std::pow(1.0 - i / 4096.0, 12))) / 256.0f;
}

// The cone factor a spot light gives at angle `deg` off its axis: the cone
// table built from its definition, read by the linear one-dimensional
// sampler at t = 0.5 + 0.5 cos(180 - deg).
inline float coneFactor(float inner, float outer, int n, float deg) {
    const double r = M_PI / 180;
    const float s = static_cast<float>(n - (std::cos(inner / 2 * r) + 1) * n / 2);
    const float e = static_cast<float>(n - (std::cos(outer / 2 * r) + 1) * n / 2);
    std::vector<float> el(n, 0);
    int i = 0;
    if (s >= 1)
        for (; i < n; ++i) {
            el[i] = 255;
            if (i + 1 >= s) {
                ++i;
                break;
            }
        }
    for (; s < e && i < n && i + 1 < e; ++i)
        el[i] = static_cast<float>(static_cast<uint8_t>(255.0f - (i - s) * 255.0f / (e - s)));
    const float t = 0.5f + 0.5f * static_cast<float>(std::cos((180 - deg) * r));
    const float fx = (n - 1) * t;
    const int k = static_cast<int>(fx);
    if (k >= n - 1) return el[n - 1];
    return el[k] * (1 - (fx - k)) + el[k + 1] * (fx - k);
}

}  // namespace vlr::test
