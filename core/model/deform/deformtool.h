// The Deform Object tool (tool 0x75) and the handlers of the deformation
// options (state 71), draw and pick modes (73, 74) and commands (75).
#pragma once

#include <cstdint>

struct Lattice;
struct ModelingTool;
struct ModelingToolDesc;
struct View;

// The tool's own bytes of its installed record, shared with the Sculpt
// Surface tool.
struct DeformToolData {
    float stepSizes[3];  // floors per unit of drag
    float residuals[3];  // drag not yet turned into whole floors
    int16_t dragFloors[3];
    uint16_t savedValue;  // DeformDraw during a floor drag
    void* sculptedObject;
    Lattice* activeLattice;
    uint16_t savedModes[3];  // states 314, 313, 312
    uint32_t pickedFace;
    uint32_t dragFace;
};
static_assert(sizeof(DeformToolData) <= 68);

extern const ModelingToolDesc deformToolDesc;

// 0 unless the current object can be deformed; with apply the tool is
// made current. 1 when available.
int32_t deformSelectTool(int32_t apply);
// The lattice the tool is editing (for a non-null object), or null.
[[nodiscard]] void* deformGetActive(void* object);
// 1 when the node is selected and a lattice is being edited.
[[nodiscard]] int32_t deformIsActiveOn(void* node);
// The edge strips of the part of the object the edited lattice moves.
[[nodiscard]] const int32_t* deformGetDrawEdges(void* obj);
// 1 when the lattice's Deform track holds a key.
[[nodiscard]] int32_t deformLatticeHasKeys(Lattice* lat);
void deformSetToolModes(uint16_t mode, uint16_t coordinateSystem, uint16_t axisLocks);
int32_t deformToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t deformToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t arg);
// A floor-resize drag step without a picked point: the mouse delta adds
// whole floors along the axes the pick mode and buttons enable. 0.
int32_t deformToolResizeStep(Lattice* lat, int32_t dx, int32_t dy, uint32_t keys);
void deformOptionCommand(uint16_t state, uint16_t changed, uint16_t old);
int32_t deformCommand(uint16_t bits);
void deformRegisterStateHandlers();
// The active tool's bytes, or null while the tool is not current.
[[nodiscard]] DeformToolData* deformToolData();
// Both deformation tools point the global at their own bytes while current.
void deformSetToolData(DeformToolData* data);
// The control point under the click becomes the record of the edited
// lattice; 1 when one was picked.
int32_t deformToolPickPoint(View* view, int32_t x, int32_t y, uint32_t flags);
// With the sharpness handles shown and a record, the record handle under
// the click becomes the lattice's picked handle; 1 on a hit.
int32_t deformToolPickHandle(View* view, int32_t x, int32_t y, uint32_t flags);
// One record drag (or floor drag without a record) of the edited lattice
// on the current object, begin to end; the moved kind bits (0: nothing).
uint16_t deformToolRecordDrag(View* view, int32_t x, int32_t y, uint32_t flags);
