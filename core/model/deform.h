// The lattice and its deformation record as the lattice point steps see
// them. The deformation record belongs to the Deform Object tool; these are
// the fields the steps read and write.
#pragma once

#include <cstdint>

#include "core/base/node.h"
#include "core/model/deform/lattice.h"

// The deformation record (class 14), a child of the lattice it edits: its
// centre is its axes position; the selections are point indices.
struct DeformRecord {
    NodeHeader head;
    uint32_t drawLength;
    int32_t* drawList;  // strips over the lattice's points: two parts, each ended by -1
    uint32_t secondPart;  // entry where the second part begins
    uint32_t selCount;
    uint32_t* sel;
    uint32_t* altSel;  // used instead of the main selection when present
    uint32_t altCount;
    uint32_t* secondSel;  // moves the opposite way
    uint32_t secondCount;
    uint8_t planeMode;  // 0 local, 1 X, 2 Y, 4 Z
    uint32_t centrePoint;  // the other end of the sharpness handle
    int16_t gridIndex[3];  // the selected control point
    int32_t lastClicked;   // the handle point, -1 none
    uint16_t neighbourFlags;
};

// Made under the lattice with its axes and no point selected; the record
// is never written to files.
[[nodiscard]] int32_t deformRecCreate(Lattice* lattice, DeformRecord** out);
int32_t deformRecDraw(void* obj, DrawContext* req);
int32_t deformRecGetBBox(void* obj, const Mx34* m, BBox6* box);
// The cross sections of a deformed polyhedron (the draw slot of its
// links to lattices inside its own tree): the lines where its surface
// meets the lattice's floor planes across one axis.
int32_t deformLinkDraw(void* link, DrawContext* req);
int32_t deformDrawCrossSections(void* link, DrawContext* req, int32_t axis);

struct View;
// The lattice's record made anew for the control point nearest (i, j, k)
// among the floor corners, or for the plane of points through it across
// the axis of state 74; the record's draw list, null when the record or
// its lists cannot be made (then there is none).
[[nodiscard]] int32_t* deformRecSelectPoint(Lattice* lat, int16_t i, int16_t j, int16_t k);
[[nodiscard]] int32_t* deformRecSelectPlane(Lattice* lat, int16_t i, int16_t j, int16_t k);
// The clicked handle point: the points a sharpness drag moves with it. 0.
int32_t deformRecSelectHandle(Lattice* lat, uint32_t point);
// No handle picked; the extra points dropped.
void deformRecEndDrag(Lattice* lat);
// 1 with the grid indices of the control point under a click on the
// current object's surface; 0 when no face is hit or the hit object has
// no link to the lattice.
[[nodiscard]] int32_t deformPickLatticePoint(Lattice* lat, View* view, int32_t x, int32_t y, uint32_t flags,
                                             int16_t* i, int16_t* j, int16_t* k);
// The record handle under the cursor (state 71 bit 0x800 on): 512 the
// centre point, 32 another point, 64, 128 or 256 an axis line (its end
// other than the centre goes to point); 0 none.
[[nodiscard]] uint16_t deformPickRecordHandle(DeformRecord* rec, View* view, int32_t x, int32_t y, uint32_t flags,
                                              uint32_t* point);
