// Dimensions (node class 30, chunk "Dims"): the straight distance between
// two vertices of the parent polyhedron, labelled with its length in the
// user's unit. A dimension re-finds its vertices by position after the
// parent's topology changed and dies when one is gone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/node.h"

struct DrawContext;
struct ModelingTool;
struct Polyhedron;

inline constexpr uint16_t kClassDimension = 30;
inline constexpr uint16_t kToolMeasure = 0x8b;

inline constexpr uint16_t kDimsComplete = 0x01;
inline constexpr uint16_t kDimsRecompute = 0x02;
inline constexpr uint16_t kDimsRefind = 0x04;
inline constexpr uint16_t kDimsDead = 0x08;
inline constexpr uint16_t kDimsSavedValid = 0x10;
inline constexpr uint16_t kDimsActive = 0x20;

struct DimensionNode {
    NodeHeader head;  // axes, transform, name, units
    uint16_t reserved;
    uint16_t flags;
    int32_t vertex[2];
    float position[2][3];
    float saved[2][3];
    float normal[2][3];
};

[[nodiscard]] int32_t dimsCreate(void** out);
void* dimsAspect(void* obj, int16_t code);
int32_t dimsSerialize(void* obj, ChunkFile* f);
// The figure with its label, or the first end's stub while incomplete; 0,
// -2 when the parent's faces cannot be rebuilt.
int32_t dimsDraw(void* obj, DrawContext* req);
// End 0 or 1 found again by its position: the stored vertex when it still
// lies within 1e-5 of it in each coordinate, else the first vertex that
// does (its exact position taken). 0, or -1 when none does.
int32_t dimsSnapVertex(DimensionNode* d, const Polyhedron* p, int end, const float* position);
// The label of a length in a unit ("%1.*f %s" with the unit's precision
// and abbreviation), cut to fit the buffer; its length.
int32_t dimsFormatLabel(int32_t unit, double length, char* out, size_t size);
// The normalised sum of the unit normals of the faces around the vertex;
// out is left as it is when the vertex is on no face. 0.
int32_t meshVertexNormal(Polyhedron* p, uint32_t vertex, float* out);
// The measure tool's press on the current polyhedron: the first vertex hit
// starts a dimension, the next completes the active one. 1 when a
// dimension was started or completed, else 0 (nothing changed).
int32_t dimsMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keyFlags);
// Activation shows the Dimension panel, deactivation hides it. 1.
int32_t dimsToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
// on 0 only answers 1; else the point-edit tool's Dimension mode while
// point editing, the measure tool otherwise. 1.
int32_t dimsSelectTool(int32_t on);
// The dead dimensions of the object deleted.
void dimsDeleteDead(void* obj);
// State 123 on the current object's dimensions (the bit = value xor old):
// 1 deletes the active one (the next, or the first, takes its place), 2
// deletes all, 4 and 8 make the previous or next one active, wrapping.
void dimsCommand(uint16_t state, uint16_t value, uint16_t old);
