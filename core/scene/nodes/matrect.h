// Material rectangles (class 33, chunk "MRec"): a rectangle in the texture
// space of a polyhedron that lays a second material (its material child)
// over the object's own. An object holds at most kMatRectLimit of them as
// children. While the material rectangle tool edits one, a display link
// (class 16) hangs under it and shows the rectangle on the object: as a
// texture on drivers that offer a scratch texture, else as its outline and
// grid. Holds: uMin <= uMax and vMin <= vMax as the tool writes
// them; the link's lines are rebuilt whenever the bounds change.
#pragma once

#include <cstdint>

#include "core/base/node.h"

struct LineList;
struct MaterialNode;

inline constexpr uint16_t kClassMaterialRect = 33;
inline constexpr uint16_t kClassMatRectLink = 16;
inline constexpr int32_t kMatRectLimit = 8;

struct MaterialRect {
    NodeHeader head;
    float uMin, uMax;
    float vMin, vMax;
};

struct MatRectCrossing {
    MatRectCrossing* next;
    float x, y, z;
    float u, v;
};

struct MatRectOutline {
    const float* vertices;  // of the polyhedron whose lines are built
    const Mx34* xform;
    const float* uvs;
    MatRectCrossing* crossings;
    MatRectCrossing* spare;
    float uMin, uMax, vMin, vMax;
    float uStep, vStep;
    LineList* border;
    LineList* grid;
    int16_t constantU;  // 1 lines of constant u, 0 of constant v
};

struct MatRectLink {
    NodeHeader head;
    MatRectOutline outline;
};

// A rectangle spanning 0.33 to 0.66 in u and v; node creation's failure.
[[nodiscard]] int32_t mrecCreate(void** out);
// Stores the bounds, rebuilds the display link's lines, marks the scene
// changed; a null rectangle is ignored.
void mrecSetRect(void* rect, float uMin, float uMax, float vMin, float vMax);
// A null rectangle leaves the outputs alone.
void mrecGetRect(void* rect, float* uMin, float* uMax, float* vMin, float* vMax);
// The texture files of every rectangle's material of the object.
void mrecResolveTextures(void* object, char** report);
// The rectangle's material child, or null.
[[nodiscard]] MaterialNode* mrecMaterial(void* rect);
// A display link under the rectangle (kept when it has one); 0 or the
// creation failure.
[[nodiscard]] int32_t mrecLinkEnsure(void* rect, MatRectLink** out);
// The lines over the owner's polyhedra, from the rectangle's bounds.
void mrecLinkRebuild(MatRectLink* link);
