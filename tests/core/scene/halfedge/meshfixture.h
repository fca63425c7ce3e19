// Small polyhedra for the half-edge tests, built from corner lists.
#pragma once
#include <vector>

#include "core/base/mem.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyh.h"

struct LoopSpec {
    std::vector<uint32_t> outline;
    std::vector<std::vector<uint32_t>> holes;
};

inline void fillCorners(FaceCorner* c, const std::vector<uint32_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) c[i] = {v[i], v[i], 0, 0, 0, 0, 0};
}

// A polyhedron with these positions and faces; every corner's texture
// vertex is its vertex number.
inline Polyhedron* meshFromLoops(const std::vector<float>& pos,
                                 const std::vector<LoopSpec>& faces) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    p->vertexCount = static_cast<uint32_t>(pos.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(pos.size() * sizeof(float)));
    for (size_t i = 0; i < pos.size(); ++i) p->vertices[i] = pos[i];
    p->uvCount = p->vertexCount;
    p->uvs = static_cast<float*>(memCalloc(p->uvCount * 2 * sizeof(float)));
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    for (const LoopSpec& f : faces) {
        PolyFace* face = faceNewEmpty(static_cast<int16_t>(f.outline.size()));
        fillCorners(face->corners, f.outline);
        face->normalCorners[0] = 0;
        face->normalCorners[1] = 1;
        face->normalCorners[2] = 2;
        for (const auto& h : f.holes) {
            PolyHole* hole = holeNewEmpty(static_cast<int16_t>(h.size()));
            fillCorners(hole->corners, h);
            (void)faceAddHole(face, hole);
        }
        p->faces[p->faceCount++] = face;
    }
    return p;
}

// A square frame of genus 1: top and bottom are squares with a square hole.
// Corners 0-3 outer top, 4-7 inner top, 8-11 outer bottom, 12-15 inner
// bottom; every face clockwise as seen from outside. The hole's centre
// lies at (cx, 0), its half-width is r.
inline Polyhedron* meshFrame(float cx = 0, float r = 1) {
    std::vector<float> pos;
    auto sq = [&](float x, float h, float z) {
        const float xy[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
        for (const auto& c : xy) pos.insert(pos.end(), {x + c[0], c[1], z});
    };
    sq(0, 3, 1), sq(cx, r, 1), sq(0, 3, 0), sq(cx, r, 0);
    // Seen from +z, (-r,-r) (-r,r) (r,r) (r,-r) runs clockwise.
    std::vector<uint32_t> top = {0, 1, 2, 3}, topHole = {7, 6, 5, 4};
    std::vector<LoopSpec> faces = {{top, {topHole}}, {{11, 10, 9, 8}, {{12, 13, 14, 15}}}};
    // Each wall pairs the top edge a->b with b->a, and the bottom edge likewise.
    auto walls = [&](const std::vector<uint32_t>& loop) {
        for (size_t i = 0; i < loop.size(); ++i) {
            uint32_t a = loop[i], b = loop[(i + 1) % loop.size()];
            faces.push_back({{b, a, a + 8, b + 8}, {}});
        }
    };
    walls(top);
    walls(topHole);
    return meshFromLoops(pos, faces);
}
