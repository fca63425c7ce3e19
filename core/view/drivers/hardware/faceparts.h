// A face's corners and material as the hardware drivers' emitters read
// them. Corners are counted the outline first, then each hole in order.
#pragma once

#include <cstdint>

#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/poly/polyh.h"

// Corner k of the face; the first corner for k past the last.
inline const FaceCorner& drvFaceCorner(const PolyFace* f, int32_t k) {
    if (k < f->count) return f->corners[k];
    k -= f->count;
    for (int h = 0; h < f->holeCount; ++h) {
        if (k < f->holes[h]->count) return f->holes[h]->corners[k];
        k -= f->holes[h]->count;
    }
    return f->corners[0];
}

// The outline's corners and those of every hole.
inline int32_t drvFaceCornerTotal(const PolyFace* f) {
    int32_t n = f->count;
    for (int h = 0; h < f->holeCount; ++h) n += f->holes[h]->count;
    return n;
}

// The face's material, null when its index is past the table.
inline MaterialNode* drvFaceMaterial(const Polyhedron* p, const PolyFace* f) {
    if (f->material >= p->materials.count || !p->materials.entries) return nullptr;
    return static_cast<MaterialNode*>(p->materials.entries[f->material].material);
}

// The material's texture kind, 0 when it names no texture file.
inline int32_t drvTextureKind(MaterialNode* m) {
    int32_t kind = 0;
    const char* file = nullptr;
    (void)matGetProp(m, kMatPropTexKind, &kind, kMatPropTexFile, &file, 0);
    return file && *file ? kind : 0;
}
