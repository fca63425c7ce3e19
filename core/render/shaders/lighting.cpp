// The highlight table, metal's colour arithmetic, the bump operation and
// the ADS light loop.
#include "core/render/shaders/lighting.h"

#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/matrix.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

const uint8_t* hiliteTable() {
    static const struct Table {
        uint8_t e[kHiliteEntries];
        // This runs once, on the first call, as the constructor of a function-local static, which
        // C++ guards against concurrent first calls. Entry 0 is 255 and entry 1024 is floor(255 x
        // 0.75^12) = 8.
        Table() {
            for (int32_t i = 0; i < kHiliteEntries; ++i)
                e[i] = static_cast<uint8_t>(std::floor(255.0 * std::pow(1.0 - i / 4096.0, 12)));
        }
    } table;
    return table.e;
}

float hiliteLookup(float h, float s, float t) {
    return hiliteAt(hiliteTable(), h, s, t);
}

void metalTintComplement(const float* colours, float value, float* word, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) out[3 * i + k] = 1.0f - colours[8 * i + k];
    *word = value;
}

void metalTint(const float* s, float* out, const float* v, float* acc, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            // When v holds the 1 - colour that metalTintComplement writes, this is the tint
            // metalShade works out inline. The same pass restarts the sums in acc from 0.
            out[3 * i + k] = 1.0f - s[i] * v[3 * i + k];
            acc[3 * i + k] = 0;
        }
}

void metalComplement(float* out, const float* v, float* acc, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            out[3 * i + k] = 1.0f - v[3 * i + k];
            acc[3 * i + k] = 0;
        }
}

void metalVectorAt(float out[3], const float* v, int32_t i) {
    std::memcpy(out, v + 3 * i, 3 * sizeof(float));
}

void metalSpecular(const float* h, const float* colours, const float* tints, float* sums, float ks,
                   int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (h[i] == 0) continue;
        const float w = h[i] * ks;
        for (int k = 0; k < 3; ++k) {
            const float l = colours[4 * i + k];
            if (!(l > 0)) continue;
            // A light channel above 1 is capped: l = 2 with tint 0.5 adds 0.5 w, the same as l =
            // 1.
            sums[3 * i + k] += (l < 1.0f ? l * tints[3 * i + k] : tints[3 * i + k]) * w;
        }
    }
}

RenderStatus bump(ShadingContext* sc, const float* g, float scale, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float du = g[2 * i] * scale, dv = g[2 * i + 1] * scale;
        for (int k = 0; k < 3; ++k)
            sc->normal[3 * i + k] += du * sc->bumpV[3 * i + k] - dv * sc->bumpU[3 * i + k];
    }
    // The reflection formula below holds only for unit normals, so they are normalised before the
    // second loop reads them.
    normalizeVectors(sc->normal, n);
    const ShadingView* view = sc->viewRef;
    const bool perspective = view && view->perspective;
    for (int32_t i = 0; i < n; ++i) {
        // The eye direction is +z unless the view is perspective, when it follows the sample's
        // position. A position that cannot be normalised gives E = 0, and with it a facing and
        // reflection of 0.
        float E[3] = {0, 0, 1};
        if (perspective && sc->position) {
            if (normalizeVector(sc->position + 3 * i, E) != 0) E[0] = E[1] = E[2] = 0;
        }
        const float* N = sc->normal + 3 * i;
        const float d = N[0] * E[0] + N[1] * E[1] + N[2] * E[2];
        if (sc->facing) sc->facing[i] = -d;
        // For N = (0, 0, -1) and E = (0, 0, 1), d is -1, so facing is 1 and the reflection is (0,
        // 0, -1). A normal with d >= 0 leaves E unreflected.
        if (sc->reflection)
            for (int k = 0; k < 3; ++k)
                sc->reflection[3 * i + k] = d >= 0 ? E[k] : E[k] - 2 * d * N[k];
    }
    return 0;
}

void fastLight(const float* N, const float* R, const float* L, const float* colours, float* D,
               float* S, float ks, float t, int32_t p, int32_t n, float* W) {
    for (int32_t i = 0; i < n; ++i) {
        const float* l = L + 3 * i;
        const float d = N[3 * i] * l[0] + N[3 * i + 1] * l[1] + N[3 * i + 2] * l[2];
        if (d > 0)
            for (int k = 0; k < 3; ++k) D[3 * i + k] += colours[4 * i + k] * d;
        float s = R[3 * i] * l[0] + R[3 * i + 1] * l[1] + R[3 * i + 2] * l[2];
        if (s > t) {
            // Each pass squares s, so the exponent is 2^p: p = 3 gives s^8. The threshold is
            // compared with the plain cosine, before any squaring.
            for (int32_t k = 0; k < p; ++k) s *= s;
            const float w = ks * s;
            W[i] += w;
            for (int k = 0; k < 3; ++k) S[3 * i + k] += colours[4 * i + k] * w;
        }
    }
}

}  // namespace vlr
