// Areas of glyph outlines: ours from the front faces of a glyph
// polyhedron, FreeType's from its own outline decomposition.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "core/scene/poly/polyh.h"

using GlyphLoop = std::vector<std::pair<double, double>>;

inline double loopArea(const GlyphLoop& pts) {
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        a += p.first * q.second - q.first * p.second;
    }
    return a / 2;
}

// The area our glyph's front faces cover: outer loops less their holes.
inline double glyphArea(const Polyhedron* p) {
    double area = 0;
    for (int32_t f = 0; f < p->faceCount; f += 2) {
        auto loop = [&](const FaceCorner* c, int n) {
            GlyphLoop pts;
            for (int i = 0; i < n; ++i)
                pts.push_back({p->vertices[3 * c[i].vertex], p->vertices[3 * c[i].vertex + 1]});
            return loopArea(pts);
        };
        const PolyFace* face = p->faces[f];
        area += -loop(face->corners, face->count);  // outer loops run clockwise
        for (int h = 0; h < face->holeCount; ++h)
            area -= loop(face->holes[h]->corners, face->holes[h]->count);
    }
    return area;
}
