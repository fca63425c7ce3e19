// The live scene as POV-Ray input, for comparing what the program renders
// with a renderer we did not write: the view's eye as the camera, the
// scene's lights, the polyhedra as triangle meshes of their world vertices
// with normals smoothed as their materials ask, and their materials as
// pigments and finishes. Coordinates are the renderer's (x, world z,
// world y) times 200, as the render front end hands them on, so distances
// and falloffs agree.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"

namespace povwrite {

constexpr double kScale = 200;

struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 unit(V3 a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}
// World (x, y, z) to the renderer's axes (x, z, y).
inline V3 swapped(const float* w) { return {w[0], w[2], w[1]}; }

inline void vec(FILE* f, V3 v) { std::fprintf(f, "<%.7g,%.7g,%.7g>", v.x, v.y, v.z); }

inline void camera(FILE* f, const EyeNode* eye, int32_t w, int32_t h) {
    const float* a = eye->head.axes;  // position, x, y, z
    const double zoom = std::fmax(std::fabs(eye->scaleX), std::fabs(eye->scaleY));
    const double fov = 2 * std::atan(1 / zoom);
    const V3 z = unit(swapped(a + 9)), y = unit(swapped(a + 6));
    // The shorter side spans the opening.
    const double side = std::tan(fov / 2) * 2;
    const double vh = w >= h ? 1.0 : double(h) / w, vw = w >= h ? double(w) / h : 1.0;
    std::fprintf(f, "camera { perspective location ");
    vec(f, swapped(a) * kScale);
    std::fprintf(f, " direction ");
    vec(f, z * (1 / side));
    std::fprintf(f, " up ");
    vec(f, y * vh);
    std::fprintf(f, " right ");
    vec(f, cross(y, z) * vw);
    std::fprintf(f, " }\n");
}

// Local lights fall off as 1 / (k d) (or 1 / (k d^2)), never above 1; with
// a fade distance of 0.5 POV-Ray's 2 / (1 + d / 0.5) is 1 / (d + 0.5) (and
// 2 / (1 + 4 d^2) nearly 1 / (2 d^2)), so the colour times 1 / k (or 2 / k)
// gives the same light but for the clamp near the light.
inline void lights(FILE* f, SceneNode* s) {
    std::fprintf(f, "global_settings { assumed_gamma 1.0 ambient_light rgb 1 }\n");
    for (LightNode* l = s->lightChain; l; l = l->next) {
        const double k = l->intensity / 255.0;
        V3 c = {l->color[0] * k, l->color[1] * k, l->color[2] * k};
        const float* a = l->head.axes;
        std::fprintf(f, "light_source { ");
        if (l->kind == kLightInfinite) {
            vec(f, unit(swapped(a + 9)) * -1e7);
            std::fprintf(f, " color rgb ");
            vec(f, c);
            std::fprintf(f, " parallel point_at <0,0,0>");
        } else {
            vec(f, swapped(a) * kScale);
            if (l->falloff == 1) c = c * 1000;
            if (l->falloff == 2) c = c * 2e6;
            std::fprintf(f, " color rgb ");
            vec(f, c);
            if (l->falloff == 1) std::fprintf(f, " fade_distance 0.5 fade_power 1");
            if (l->falloff == 2) std::fprintf(f, " fade_distance 0.5 fade_power 2");
        }
        std::fprintf(f, " shadowless }\n");
    }
}

inline V3 worldPoint(const Polyhedron* p, uint32_t i) {
    const float* m = p->head.xform.m;
    const float* v = p->vertices + 3 * i;
    float w[3];
    for (int r = 0; r < 3; ++r) w[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2] + m[4 * r + 3];
    return swapped(w) * kScale;
}

inline void material(FILE* f, const MaterialNode* m) {
    std::fprintf(f, " pigment { rgb <%g,%g,%g> }", m->red / 255.0, m->green / 255.0,
                 m->blue / 255.0);
    if (m->shader == kShaderFlat)
        std::fprintf(f, " finish { ambient 1 diffuse 0 }");
    else
        std::fprintf(f, " finish { ambient %g diffuse %g }", m->ka * 0.01, (100 - m->ks) * 0.01);
}

// One mesh2 per material of the polyhedron: each face a fan of triangles,
// each corner's normal the mean of the outward normals of the faces round
// its vertex that lie within the material's smoothing angle.
inline void polyhedron(FILE* f, const Polyhedron* p) {
    const int32_t nf = p->faceCount;
    std::vector<V3> world(p->vertexCount), normal(static_cast<size_t>(nf));
    for (uint32_t i = 0; i < p->vertexCount; ++i) world[i] = worldPoint(p, i);
    std::vector<std::vector<int32_t>> round(p->vertexCount);
    for (int32_t i = 0; i < nf; ++i) {
        const PolyFace* face = p->faces[i];
        V3 n = {0, 0, 0};
        for (int16_t k = 0; k < face->count; ++k) {
            const V3 a = world[face->corners[k].vertex];
            const V3 b = world[face->corners[(k + 1) % face->count].vertex];
            n = n + V3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x),
                       (a.x - b.x) * (a.y + b.y)};
        }
        // Faces run clockwise seen from outside, in the modeller's axes;
        // the swap of two axes turns the winding.
        normal[static_cast<size_t>(i)] = unit(n);
        for (int16_t k = 0; k < face->count; ++k) round[face->corners[k].vertex].push_back(i);
    }
    for (int16_t mi = 0; mi < p->materials.count; ++mi) {
        auto* m = static_cast<const MaterialNode*>(p->materials.entries[mi].material);
        if (!m) continue;
        const double limit = (m->facet & kFacetFaceted) ? 2.0
                             : (m->facet & kFacetSmooth) ? -2.0
                                                         : double(m->facetCos);
        std::vector<V3> points, normals;
        for (int32_t i = 0; i < nf; ++i) {
            const PolyFace* face = p->faces[i];
            if (face->material != mi || face->count < 3) continue;
            const V3 own = normal[static_cast<size_t>(i)];
            auto corner = [&](int16_t k) {
                const uint32_t v = face->corners[k].vertex;
                V3 n = own;
                if (limit < 1.5)
                    for (int32_t g : round[v])
                        if (g != i && dot(normal[static_cast<size_t>(g)], own) > limit)
                            n = n + normal[static_cast<size_t>(g)];
                points.push_back(world[v]);
                normals.push_back(unit(n));
            };
            for (int16_t k = 1; k + 1 < face->count; ++k) {
                corner(0);
                corner(k);
                corner(static_cast<int16_t>(k + 1));
            }
        }
        if (points.empty()) continue;
        std::fprintf(f, "mesh2 {\n vertex_vectors { %zu", points.size());
        for (const V3& v : points) std::fprintf(f, ","), vec(f, v);
        std::fprintf(f, " }\n normal_vectors { %zu", normals.size());
        for (const V3& v : normals) std::fprintf(f, ","), vec(f, v);
        std::fprintf(f, " }\n face_indices { %zu", points.size() / 3);
        for (size_t t = 0; t < points.size() / 3; ++t)
            std::fprintf(f, ",<%zu,%zu,%zu>", 3 * t, 3 * t + 1, 3 * t + 2);
        std::fprintf(f, " }\n");
        material(f, m);
        std::fprintf(f, "\n}\n");
    }
}

// Hidden objects and the levels of detail not shown (flag 0x40) stay out.
inline void objects(FILE* f, void* node) {
    if (!node || (nodeHeader(node)->flags & (kNodeHidden | kNodeClassFlag40))) return;
    if (nodeGetClassId(node) == kClassPolyhedron) {
        polyhedron(f, static_cast<const Polyhedron*>(node));
        return;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) objects(f, c);
}

inline bool writeScene(const std::string& path, SceneNode* s, const EyeNode* eye, int32_t w,
                       int32_t h) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "background { rgb <%g,%g,%g> }\n", s->bgColor[0] / 255.0,
                 s->bgColor[1] / 255.0, s->bgColor[2] / 255.0);
    camera(f, eye, w, h);
    lights(f, s);
    objects(f, s);
    return std::fclose(f) == 0;
}

}  // namespace povwrite
