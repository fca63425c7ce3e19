// Group nodes (class 8): objects gathered under one name, axes and
// transform. A level-of-detail group shows one of its children (levels) per
// view, chosen by the eye distance; an inline-content group stands for
// content loaded when it first comes into view. Also the bounds node
// (class 6), the box child of every geometry object, and geometry counts.
#pragma once
#include <cstdint>

#include "core/base/atom.h"
#include "core/base/node.h"

struct ChunkFile;

inline constexpr uint16_t kGroupLod = 1;
inline constexpr uint16_t kGroupInline = 2;
inline constexpr uint16_t kGroupInlinePlaced = 4;
inline constexpr uint16_t kGroupCentreComputed = 64;  // the level-of-detail centre is kept
inline constexpr uint32_t kNodeLodHidden = 0x40;

struct GroupNode {
    NodeHeader head;
    uint16_t groupFlags;
    float switchValue;
    float lodCenter[3];
    void* inlineRecord;
    BBox6 inlineBox;
};

struct BoundsNode {
    NodeHeader head;  // no name, axes or transform are used
    float corners[24];
};

[[nodiscard]] int32_t lodGroupCreate(void** out);
[[nodiscard]] int32_t groupCreateInline(void** out);
[[nodiscard]] int32_t groupFromNode(void* node, void** out);
[[nodiscard]] int32_t lodAddLevel(void* group, void* object);
void lodSortLevels(void* group);
void lodSetLevelValue(void* group, AtomHandle text);
void lodDissolve(void* group);
[[nodiscard]] int32_t lodRead(void* group, ChunkFile* f);
[[nodiscard]] int32_t lodSerialize(void* group, ChunkFile* f);
int32_t groupSerialize(void* group, ChunkFile* f);
// The level shown for an eye position (view bias from state 539).
[[nodiscard]] void* lodPickLevel(void* group, const float* eye);
[[nodiscard]] void* lodSelectLevel(void* group, const float* eye, struct View* view);
int32_t groupGetBBox(void* group, const Mx34* axes, BBox6* box);
int32_t groupDraw(void* group, struct DrawContext* req);
// updateDerived of geometric classes: the bounds child gets the extent.
int32_t nodeUpdateBounds(void* obj, int32_t what);
[[nodiscard]] int32_t nodeGetWorldBoxCorners(void* obj, float* out);
int32_t boundsPickDepth(void* bounds, const Mx34* pick, float* depth);
void nodeCountGeometry(void* node, uint32_t* vertices, uint32_t* faces);
