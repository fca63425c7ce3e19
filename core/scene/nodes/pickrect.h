// Pick rectangles: whenever a view draws an object it records the object's
// screen rectangle as a PickRect, at once an attribute of the object
// (class 4096) and an entry of one of the view's three pick lists (scene,
// parts of the current object, current object alone). A pick under a point
// takes the smallest rectangle that holds it; large rectangles are
// confirmed by the object's own hit test along the pick ray.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"

struct View;

struct PickRay {
    float ray[6];  // origin, unit direction
    Mx34 toZ;      // puts the ray on the +z axis
};

struct PickRect {
    ListNode ownerLink;                // in the owner's child list, after its children
    ListNode viewLink;                 // in one pick list of one view
    int16_t left, top, right, bottom;  // inclusive
};

using PickFilter = bool (*)(void* owner, void* argument);

[[nodiscard]] int32_t pickRectCreate(PickRect** out);
[[nodiscard]] int32_t pickRectAdd(void* owner, const IRect* rect, ListHeader* list);
void pickListClear(ListHeader* list);
void nodeDropPickRects(void* root, uint32_t walkMode);
[[nodiscard]] void* pickSmallestRect(ListHeader* list, int32_t x, int32_t y, PickFilter filter,
                                     void* argument, const PickRay* ray);
[[nodiscard]] bool nodeIsAncestorFilter(void* owner, void* root);
[[nodiscard]] void* nodeChildContaining(void* parent, void* node);
int32_t viewPickAndSelect(View* view, const int32_t* point);
[[nodiscard]] void* viewPickObject(View* view, const int32_t* point);
[[nodiscard]] void* viewPickByWalk(View* view, const int32_t* point);
int32_t viewPickHyperlink(View* view, const int32_t* point, char* url, int32_t urlSize,
                          char* description, uint32_t flags);
[[nodiscard]] void* viewPickTopObject(View* view, const int32_t* point, PickFilter filter,
                                      void* argument);
[[nodiscard]] void* viewPickInMetaballGroup(View* view, const int32_t* point);
