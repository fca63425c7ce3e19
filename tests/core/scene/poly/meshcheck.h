// Checks of mesh shape shared by the polyhedron tests.
#pragma once
#include <cmath>
#include <map>
#include <utility>

#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

// Every directed edge of every loop, counted; a closed, consistently wound
// surface uses each undirected edge once in each direction.
inline bool meshClosedAndConsistent(const Polyhedron* p, std::string* why) {
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t c = 0; c < f->count; ++c) {
            ++directed[{f->corners[c].vertex, f->corners[(c + 1) % f->count].vertex}];
        }
    }
    for (const auto& [e, n] : directed) {
        auto back = directed.find({e.second, e.first});
        if (n != 1 || back == directed.end() || back->second != 1) {
            *why = "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " used " +
                   std::to_string(n) + " times, reverse " +
                   std::to_string(back == directed.end() ? 0 : back->second);
            return false;
        }
    }
    return true;
}

// The volume from the face normals (divergence theorem over Newell normals):
// negative when the normals point into the solid.
inline double meshSignedVolume(const Polyhedron* p) {
    double vol = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        float n[3];
        faceNewellNormal(n, p->vertices, f);  // twice the area, along the normal
        double cx = 0, cy = 0, cz = 0;
        for (int16_t c = 0; c < f->count; ++c) {
            const float* v = p->vertices + 3 * f->corners[c].vertex;
            cx += v[0];
            cy += v[1];
            cz += v[2];
        }
        cx /= f->count;
        cy /= f->count;
        cz /= f->count;
        vol += (cx * n[0] + cy * n[1] + cz * n[2]) / 6.0;
    }
    return vol;
}
