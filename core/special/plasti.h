// PlastiForm: a region of a polyhedron turned into a surface of particles
// that a rigid tool (a sphere or a capsule) pushes like clay. The object
// (class 46) holds the particle body, the tool, the changed-faces mesh and
// the hidden source polyhedron as children; vertex i of the body is
// particle i. Tags (classes 56 and 57) under the body and the tool mark
// which child is which in a file. Holds: particleCount equals the body's
// vertex count and faceCount its face count between solver steps; the body
// has room for capacity vertices and 2 x capacity face pointers.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/node.h"

struct Polyhedron;
struct ModelingTool;

inline constexpr uint16_t kClassPlastiForm = 46;
inline constexpr uint16_t kClassPlastiBodyTag = 56;
inline constexpr uint16_t kClassPlastiToolTag = 57;

inline constexpr int32_t kPlastiListSize = 40;

struct PlastiParticle {
    float position[3];
    float normal[3];
    float displacement[3];
    float newNormal[3];
    uint8_t isNew;
    int16_t state;  // -1 fixed, 0 free, 1 moved since the changed-faces update
    int16_t ringCount;
    int16_t faceCount;
    int32_t ring[kPlastiListSize];
    int32_t faces[kPlastiListSize];
};

struct PlastiFormObject {
    NodeHeader head;
    Polyhedron* body;
    Polyhedron* tool;
    Polyhedron* changedMesh;
    PlastiParticle* particles;  // owned, capacity entries
    int32_t particleCount;
    int32_t faceCount;
    int32_t capacity;
    float spacing;
    uint32_t uvProjectionKind;
    float uvAxes[12];
    Polyhedron* source;  // borrowed; not saved
};

// ---- objects, particles and chunks ------------------------------------------

[[nodiscard]] int32_t plastiCreate(void** out);
[[nodiscard]] int32_t plastiBodyTagCreate(void** out);
[[nodiscard]] int32_t plastiToolTagCreate(void** out);
// The node itself when it is class 46, else the first class-46 node among
// its parent, grandparent and great-grandparent; null otherwise.
[[nodiscard]] PlastiFormObject* plastiFindObject(void* node);
// The object being worked on (null when none).
[[nodiscard]] PlastiFormObject* plastiActiveObject();
void plastiSetActiveObject(PlastiFormObject* object);
// 0, or errNoMemory.
[[nodiscard]] int32_t plastiCreateChangedMesh(PlastiFormObject* object);
void plastiFreeParticles(PlastiFormObject* object);
void plastiFreeAll();
void plastiBuildOutputMesh(PlastiFormObject* object, Polyhedron* body);
// 0, or errNoMemory.
int32_t plastiRebuildAfterLoad(void* root);
void plastiPanelRefresh();
// The chunks and after-load steps of PlastiForm.
void plastiRegisterChunks();

// ---- construction -------------------------------------------------------------

// The table e^(-0.003 i), i = 0 .. 999, built by each construction.
[[nodiscard]] const float* plastiExpTable();
void plastiBuildExpTable();
int32_t plastiCreateFromSelection();
// The spacing, or -1.
float plastiBuildBody(Polyhedron* source, Polyhedron* body, int32_t* capacity, float density);
float plastiSpacingFromDensity(Polyhedron* body, float density);
// 1, or 0 with capacity 0.
int32_t plastiSubdivide(Polyhedron* body, Polyhedron* source, int32_t* capacity, float maxEdge);
// Face lists, rings and normals of the particles of a built body; 0, or -1
// when a particle would have more faces than its list holds.
int32_t plastiSetUpParticles(PlastiFormObject* object);

// ---- solver --------------------------------------------------------------------

// 1 when something was done, else 0.
int32_t plastiSolveStep(const float* toolAxes, const Mx34* toolXform, uint16_t operation);
void plastiRefreshMesh(void* polyhedron);
int32_t plastiGrowCapacity();
// The saved tool placement and the step counter, set when the tool is
// activated.
void plastiSaveToolPlacement(const float* axes, const Mx34* xform);
void plastiGetToolPlacement(float* axes, Mx34* xform);
void plastiResetStepCounter();

// ---- commands, panels and undo ----------------------------------------------------

void plastiPanelCommand(uint16_t value);
void plastiToggleReference();
void plastiFinishCommand(uint16_t kind);
void plastiMakeCommand(uint16_t value);
void plastiCreateTool(uint16_t kind);
void plastiPanelReset();
void plastiPanelFromObject(void* object);
// The ordinary polyhedron, 0 when declined or impossible, or the object
// itself when it is not PlastiForm.
void* plastiRemove(void* object);
void plastiPushUndo(PlastiFormObject* object, int32_t flag);
void plastiRegisterStateHandlers();
