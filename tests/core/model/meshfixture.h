// Small mesh helpers of the object-command tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/poly/polyh.h"

// A polyhedron is a node in a tree, so it is released through nodeDeleteTree and not with delete.
// unique_ptr does not call this for a null pointer.
struct PolyDeleter {
    void operator()(Polyhedron* p) const { (void)nodeDeleteTree(p); }
};
using PolyPtr = std::unique_ptr<Polyhedron, PolyDeleter>;

// Appends the vertices and faces of src to dst, moved by dx along x.
inline void appendShell(Polyhedron* dst, const Polyhedron* src, float dx) {
    // The old count is kept as the offset for the copied corners: after 8 existing vertices,
    // corner vertex 3 of src becomes 11.
    const uint32_t base = dst->vertexCount;
    const uint32_t vn = base + src->vertexCount;
    dst->vertices = static_cast<float*>(memRealloc(dst->vertices, vn * 3 * sizeof(float)));
    for (uint32_t i = 0; i < src->vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            dst->vertices[3 * (base + i) + k] = src->vertices[3 * i + k] + (k == 0 ? dx : 0);
    dst->vertexCount = vn;
    const int32_t fn = dst->faceCount + src->faceCount;
    dst->faces = static_cast<PolyFace**>(memRealloc(dst->faces, fn * sizeof(PolyFace*)));
    for (int32_t i = 0; i < src->faceCount; ++i) {
        PolyFace* f = nullptr;
        // A failed copy returns from this function; faceCount rises only as a face is stored, so
        // it never covers an unfilled slot.
        ASSERT_EQ(faceCopy(src->faces[i], &f), 0);
        for (int16_t c = 0; c < f->count; ++c) f->corners[c].vertex += base;
        dst->faces[dst->faceCount++] = f;
    }
}

