// UV projection: the texture vertices of a polyhedron from a projection
// body placed around it (plane, cylinder, sphere or cube), and the tool
// (123) that places the body (a temporary node of class 17 under the
// current object) and applies it. Texture-vertex indices are 32-bit.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct Polyhedron;

inline constexpr int16_t kUvFrameOnly = 0;
inline constexpr int16_t kUvPlanar = 1;
inline constexpr int16_t kUvPlanarSquare = 2;  // one scale for x and y
inline constexpr int16_t kUvCylindrical = 4;
inline constexpr int16_t kUvSpherical = 8;
inline constexpr int16_t kUvCubic = 16;
inline constexpr uint16_t kClassUvProjection = 17;

struct UvAddedUv {
    UvAddedUv* next;
    float u, v;
};

struct UvProjectionRecord {
    const float* vertices;      // of the polyhedron being projected
    const Mx34* objectMatrix;   // its transform
    float* uvs;                 // (u, v) pairs being built
    int32_t baseCount;          // leading entries one per vertex (0 in the cubic mode)
    int32_t addedCount;         // entries added after them
    UvAddedUv* added;           // empty outside uvprojApply
    Mx34 matrix;                // parent space to projection space
    Mx34 inverse;
    int16_t mode;               // kUv*
};

// matrix and inverse from a frame (origin and three unit axes in parent
// space) and the object's box measured in that frame, for the mode.
void uvprojComputeFrame(UvProjectionRecord* r, const float* axes, const BBox6* box);
// The polyhedron's texture vertices and corner indices. A failed
// allocation leaves the polyhedron as it was.
void uvprojApply(UvProjectionRecord* r, Polyhedron* p);
// uvprojApply on every polyhedron of the subtree; metaball groups and
// PlastiForm objects keep the projection for their own output.
void uvprojApplyTree(UvProjectionRecord* r, void* node);
// A planar projection in the world axes fitted to the polyhedron's box.
void uvprojApplyDefault(Polyhedron* p);

// The projection node and the tool.
[[nodiscard]] int32_t uvprojCreate(void** out);
void uvprojRefit(void* node);
// State 455 after its value is stored: the node takes the new kind.
void uvprojSetMode();
// State 454: the projection applied to the current object.
void uvprojApplyCurrobj();
// flag 0 only reports the tool (1); else makes it current; 1.
int32_t uvprojSelectTool(int32_t flag);
// The record of a projection node.
[[nodiscard]] UvProjectionRecord* uvprojRecord(void* node);
