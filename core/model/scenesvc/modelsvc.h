// What the scene's node kinds and files ask of point editing and
// deformation, and of the object tools. Until those modules exist there
// are no lattice links to repair or cut, no face or segment is ever hit,
// and no selection is partial.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"

struct View;

// One screen-point pick test of a segment.
struct PickRecord {
    View* view;
    int32_t x, y;
    Mx34 matrix;   // object to view
    float cur[3];  // segment end points, object coordinates
    float prev[3];
    float hitParam;
    float hitPoint[3];
};

[[nodiscard]] int32_t deformRelinkAfterLoad(void* root);
void deformCutLinksOutside(void* root);
// Non-zero when the window point lies within 4 pixels of the segment.
[[nodiscard]] int32_t pickSegment(PickRecord* rec);
// 0 with the face under the point, -1 otherwise.
[[nodiscard]] int32_t pickFace(void* tree, View* view, int32_t x, int32_t y, uint32_t mouse,
                               int32_t* face, void** object);

[[nodiscard]] int32_t selIsSubpart(void* obj);
[[nodiscard]] int32_t selIsPartial(void* obj);
void selEraseCurrobj(int32_t a, int32_t b);
