// The scene of the scanline benchmarks: 1024 x 768, 20 spheres of `bands`
// bands (2 x bands^2 polygons each) in front of an n x n grid of quads that
// fills the view. n = 200 and 48 bands make the 132,160 polygons of the
// scan benchmark; the growth benchmark scales both.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "tests/core/render/image/pov_scene.h"

namespace scanbench {

// A colour that varies smoothly over space (the Gouraud vertex colours).
inline void colourAt(const float* p, float* c) {
    c[0] = 0.5f + 0.5f * std::sin(p[0] * 0.004f);
    c[1] = 0.5f + 0.5f * std::sin(p[1] * 0.005f + 1.0f);
    c[2] = 0.5f + 0.5f * std::cos(p[2] * 0.003f + p[0] * 0.001f);
}

// Sphere polygons as the sphere primitive makes them, as plain polygons
// with vertex colours (the primitive's vertices carry no colour).
inline void spherePolygons(const vlr::povscene::Sphere& s, vlr::povscene::Scene* out) {
    const float step = 180.0f / s.bands;
    auto vtx = [&](float lat, float lon, float* o) {
        const double p = lat * 3.14159265358979323846 / 180, q = lon * 3.14159265358979323846 / 180;
        const float c1 = vlr::povscene::cleanF(std::cos(p)),
                    s1 = vlr::povscene::cleanF(std::sin(p));
        const float c2 = vlr::povscene::cleanF(std::cos(q)),
                    s2 = vlr::povscene::cleanF(std::sin(q));
        const float d[3] = {vlr::povscene::cleanF(c2 * c1), s1, vlr::povscene::cleanF(-s2 * c1)};
        for (int k = 0; k < 3; ++k) o[k] = s.radius * d[k] + s.centre[k];
    };
    auto poly = [&](const float* lat, const float* lon, int n) {
        vlr::povscene::Poly p;
        p.surface = s.surface;
        for (int i = 0; i < n; ++i) {
            float v[3], c[3];
            vtx(lat[i], lon[i], v);
            colourAt(v, c);
            p.xyz.insert(p.xyz.end(), v, v + 3);
            p.colour.insert(p.colour.end(), c, c + 3);
        }
        out->polys.push_back(std::move(p));
    };
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {90, 90 - step, 90 - step}, lon[3] = {a, a, a + step};
        poly(lat, lon, 3);
    }
    for (float u = 90 - step; u > -90 + step; u -= step) {
        const float l = u - step;
        for (float a = 0; a < 360.0f; a += step) {
            const float lat[4] = {u, u, l, l}, lon[4] = {a + step, a, a, a + step};
            poly(lat, lon, 4);
        }
    }
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {-90 + step, -90 + step, -90}, lon[3] = {a + step, a, a};
        poly(lat, lon, 3);
    }
}

// Quad (i, j) of the n x n grid: four corners, 12 floats; surface 20.
inline void gridQuad(int n, int i, int j, float* xyz) {
    const float half = 1400, z = 600;
    const float x0 = -half * 4 / 3 + 2 * half * 4 / 3 * i / n,
                x1 = -half * 4 / 3 + 2 * half * 4 / 3 * (i + 1) / n;
    const float y0 = -half + 2 * half * j / n, y1 = -half + 2 * half * (j + 1) / n;
    const float q[12] = {x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z};
    for (int k = 0; k < 12; ++k) xyz[k] = q[k];
}

// Everything but the grid: size, camera, palette, spheres (as sphere
// primitives, or for Gouraud as their coloured polygons).
inline vlr::povscene::Scene sceneFrame(bool gouraud, int bands) {
    vlr::povscene::Scene s;
    s.width = 1024;
    s.height = 768;
    s.eyeDistance = 3000;
    s.fov = 45;
    for (int i = 0; i < 21; ++i)
        s.palette.push_back({0.3f + 0.7f * ((i * 37) % 11) / 10.0f,
                             0.2f + 0.8f * ((i * 17) % 7) / 6.0f,
                             0.1f + 0.9f * ((i * 5) % 13) / 12.0f});
    for (int k = 0; k < 20; ++k) {
        const int cx = k % 5, cy = k / 5;
        vlr::povscene::Sphere sp{{-1000 + 500.0f * cx, -750 + 500.0f * cy, 100.0f - 40 * k},
                                 210,
                                 static_cast<int16_t>(bands),
                                 k};
        if (gouraud) {
            spherePolygons(sp, &s);
        } else {
            s.spheres.push_back(sp);
        }
    }
    return s;
}

// The whole scene: the grid (behind the spheres, filling the view) first.
inline vlr::povscene::Scene scanScene(bool gouraud, int n, int bands) {
    vlr::povscene::Scene frame = sceneFrame(gouraud, bands), s = frame;
    s.polys.clear();
    s.polys.reserve(static_cast<size_t>(n) * n + frame.polys.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            vlr::povscene::Poly p;
            p.surface = 20;
            p.xyz.resize(12);
            gridQuad(n, i, j, p.xyz.data());
            if (gouraud)
                for (int k = 0; k < 4; ++k) {
                    float c[3];
                    colourAt(&p.xyz[3 * k], c);
                    p.colour.insert(p.colour.end(), c, c + 3);
                }
            s.polys.push_back(std::move(p));
        }
    for (vlr::povscene::Poly& p : frame.polys) s.polys.push_back(std::move(p));
    return s;
}

// Polygons the renderer gets from a flat scene: the polygons and what
// each sphere expands into.
inline size_t scanPolygons(const vlr::povscene::Scene& s) {
    size_t n = s.polys.size();
    for (const vlr::povscene::Sphere& sp : s.spheres)
        n += 2 * static_cast<size_t>(sp.bands) * sp.bands;
    return n;
}

}  // namespace scanbench
