// The lit benchmark scene's pieces: a faceted floor grid and smooth
// lat-long spheres with plain Phong materials, shared by the still and the
// animation benchmarks of the render front end.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace litscene {

// Turns plain vertex and index lists into scene polyhedra with a Phong material. The grid and
// sphere builders only compute positions and corner indices, then pass them here, where they are
// copied into the node's own memory; the caller attaches the result to a scene. Corners are listed
// clockwise as seen from the visible side, and the vertex list holds three floats per vertex.
inline Polyhedron* polyhedron(const std::vector<float>& v, const std::vector<std::vector<uint32_t>>& f,
                       uint8_t facet, uint8_t r, uint8_t g, uint8_t b) {
    Polyhedron* p = nullptr;
    (void)polyhCreate(&p);
    p->vertexCount = static_cast<uint32_t>(v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(v.size() * sizeof(float)));
    std::memcpy(p->vertices, v.data(), v.size() * sizeof(float));
    p->faceCount = static_cast<int32_t>(f.size());
    // Zeroed, so entries not yet filled are null while the faces are built.
    p->faces = static_cast<PolyFace**>(memCalloc(f.size() * sizeof(PolyFace*)));
    for (size_t i = 0; i < f.size(); ++i) {
        PolyFace* face = faceNewEmpty(static_cast<int16_t>(f[i].size()));
        for (size_t k = 0; k < f[i].size(); ++k) face->corners[k].vertex = f[i][k];
        // Works from positions and corner indices, so both must be in place before this call.
        faceChooseNormalCorners(p->vertices, face);
        p->faces[i] = face;
    }
    MaterialNode* m = matNewPlain();
    m->texFrame = m->envFrame = m->bumpFrame = -1;
    m->shader = kShaderPhong;
    m->facet = facet;
    m->red = r, m->green = g, m->blue = b;
    m->ka = 20, m->ks = 30, m->exp = 20;
    m->id = 0;
    (void)nodeAttachChild(p, m);
    return p;
}

// A grid of n x n quads in the plane y = y0 from (x0, z0), cell size d.
inline Polyhedron* grid(int n, float x0, float z0, float y0, float d) {
    std::vector<float> v;
    std::vector<std::vector<uint32_t>> f;
    // n cells need n + 1 points a side: n = 100 gives 10,201 vertices for 10,000 quads.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.insert(v.end(), {x0 + d * i, y0, z0 + d * j});
    // Rows run along x: with n = 100, point (3, 2) is 2 x 101 + 3 = 205.
    auto at = [n](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            f.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return polyhedron(v, f, kFacetFaceted, 180, 160, 120);
}

// A lat-long sphere of 48 bands (96 segments), faces clockwise from outside.
inline Polyhedron* sphere(float cx, float cy, float cz, float radius, int k) {
    constexpr int kBands = 48, kSegments = 96;
    // The poles take indices 0 and 1, so the rings start at 2.
    std::vector<float> v = {cx, cy, cz + radius, cx, cy, cz - radius};
    for (int b = 1; b < kBands; ++b) {
        const double lat = M_PI / 2 - M_PI * b / kBands;
        for (int s = 0; s < kSegments; ++s) {
            const double lon = 2 * M_PI * s / kSegments;
            v.insert(v.end(), {cx + float(radius * std::cos(lat) * std::cos(lon)),
                               cy + float(radius * std::cos(lat) * std::sin(lon)),
                               cz + float(radius * std::sin(lat))});
        }
    }
    // The modulo closes the ring: ring(1, 96) is ring(1, 0), index 2.
    auto ring = [](int b, int s) {
        return static_cast<uint32_t>(2 + (b - 1) * kSegments + s % kSegments);
    };
    std::vector<std::vector<uint32_t>> f;
    for (int s = 0; s < kSegments; ++s) f.push_back({0, ring(1, s + 1), ring(1, s)});
    // Stops one ring early because each quad reaches to ring b + 1. Caps included, there are 96 +
    // 46 x 96 + 96 = 4,608 faces.
    for (int b = 1; b < kBands - 1; ++b)
        for (int s = 0; s < kSegments; ++s)
            f.push_back({ring(b, s), ring(b, s + 1), ring(b + 1, s + 1), ring(b + 1, s)});
    for (int s = 0; s < kSegments; ++s)
        f.push_back({1, ring(kBands - 1, s), ring(kBands - 1, s + 1)});
    // Colours fit a byte up to k = 21; at 22 red would be 258 and wrap.
    return polyhedron(v, f, kFacetSmooth, uint8_t(60 + 9 * k), uint8_t(200 - 7 * k),
                      uint8_t(40 + 5 * k));
}

}  // namespace litscene
