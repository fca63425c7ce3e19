// Metaball objects: a group node (class 44) whose primitives, ordinary
// polyhedra under its primitive group, each carry a signed volume; their
// summed field is polygonised into the group's output polyhedron. The
// group caches, per primitive, the matrix from the group's frame into the
// primitive's own frame, its volume and its kind; the cache is current
// while every primitive still has the placement, volume and vertex count
// it was built from.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/node.h"

struct Polyhedron;

inline constexpr uint16_t kClassMetaballGroup = 44;
inline constexpr uint16_t kClassMetaballGlyph = 45;

// Primitive kinds, recognised from the vertex count of the mesh.
inline constexpr uint16_t kMbSphere = 1;
inline constexpr uint16_t kMbRoundedCylinder = 2;
inline constexpr uint16_t kMbCube = 4;
inline constexpr uint16_t kMbCylinder = 8;
inline constexpr uint16_t kMbRoundedCube = 32;

// Grid resolutions are kept within these before any grid is made.
inline constexpr int32_t kMbResolutionMin = 20;
inline constexpr int32_t kMbResolutionMax = 500;

struct MetaballGroup {
    NodeHeader head;
    uint16_t flags;  // saved and copied; no bit has a meaning here
    int16_t cachedResolution;  // 0: no valid surface
    int16_t primitiveCount;
    Mx34* primitiveMatrices;  // group frame -> primitive frame
    float* primitiveVolumes;
    uint16_t* primitiveKinds;
    float gridOrigin[3];
    float cellSize[3];
    void* rememberedPrimitive;  // borrowed; checked with nodeTreeContains before use
    uint32_t uvFrameValid;
    uint16_t uvProjectionKind;
    float uvAxes[12];
    BBox6 uvFrameBox;
};

// The influence glyph (class 45) shown while a primitive's volume is edited.
struct MetaballPrimitive {
    NodeHeader head;
    int32_t vertexCount;
    float* vertices;       // borrowed from mesh
    int32_t* edgeStrips;   // borrowed from mesh
    Polyhedron* mesh;      // owned
};

// ---- groups and primitives ----------------------------------------------

// 0, or nodeCreate's error.
[[nodiscard]] int32_t mbGroupCreate(void** out);
// 0, or the error of the group node (nothing is left attached).
[[nodiscard]] int32_t mbCreatePrimitiveGroup(void* group);
// The class-44 object itself or its first class-44 ancestor reached through
// class-8 and class-4 parents only; null otherwise.
[[nodiscard]] void* mbFindGroup(void* obj);
// The group's first class-8 child (the primitive group) and first class-4
// child (the output), or null.
[[nodiscard]] void* mbPrimitiveGroup(void* group);
[[nodiscard]] Polyhedron* mbOutput(void* group);
// 0, or -2 when the glyph's mesh cannot be made.
[[nodiscard]] int32_t mbGlyphCreate(void** out, uint16_t kind);
[[nodiscard]] Polyhedron* primCreateCapsule(int32_t segments, int32_t rings, float radius);
[[nodiscard]] Polyhedron* primCreateRoundedCube(int32_t segments, int32_t rings, float radius);
// The kind of a primitive mesh, by its vertex count.
[[nodiscard]] uint16_t mbKindOf(const Polyhedron* p);
// A volume counts as positive when its bits, read unsigned, are at most
// 0x80000000 (+0 and -0 included).
[[nodiscard]] bool mbVolumeIsPositive(float volume);
// Rebuilds every group of the subtree (the current scene for null).
void mbRebuildAfterLoad(void* root);

// ---- field and polygoniser ------------------------------------------------

inline constexpr int32_t kMbModeFull = 1;      // at 556, with progress and Esc
inline constexpr int32_t kMbModeRebuild = 2;   // always, at 555
inline constexpr int32_t kMbModeIfStale = 4;   // at 555 unless the cache is current

// 1 with a new surface, 0 when the current one was kept (output set to it)
// or nothing could be built (output 0).
int32_t mbPolygonize(void* group, void** output, int32_t mode);
// The region update of a drag; same results.
int32_t mbPolygonizeForRender(void* group, void** output);
// 1 when the cache is current; otherwise 0 with the first primitive that
// differs, its cached matrix (identity for a volume mismatch) and volume.
int32_t mbSurfaceUpToDate(void* group, void** changed, Mx34* oldMatrix, float* oldVolume);
[[nodiscard]] float mbFieldAt(const float* point, void* group);
// Applies the group's UV projection to the output.
void mbRebuildOutput(void* group, Polyhedron* output, int32_t recomputeFrame);
// Rebuilds the cache arrays from the primitive group; 0 or errNoMemory.
[[nodiscard]] int32_t mbBuildCache(void* group);
// The field of one primitive at a point of its own frame.
[[nodiscard]] float mbPrimitiveField(uint16_t kind, float volume, const float* p);

// The 256-entry case table: class, triangle count, up to four triangles of
// cube-edge numbers, and a closing 0.
struct MbCase {
    int16_t cls;
    int16_t count;
    int16_t tri[12];
    int16_t zero;
};
[[nodiscard]] const MbCase* mbCaseTable();

// ---- commands, panels and the volume tool ---------------------------------

// Runs one command bit of state 554; 1, but for bit 8 (convert) 1 only when
// the object was converted.
int32_t mbCommand(uint16_t bit);
// Re-polygonises the object's group after an edit when the conversion is
// on release or on move; 1 when it ran.
int32_t mbRefreshGroupOf(void* object);
// The handlers of states 554, 557 and 645, registered at start-up.
void mbRegisterStateHandlers();

void mbPanelShowMode(uint16_t value, uint16_t old);
void mbPanelToggle(uint16_t value, uint16_t old);
void mbPanelSetup();
[[nodiscard]] Polyhedron* mbConvertToPolyhedron(void* object);
void mbAddPrimitive(uint16_t bit);
// 1 when the volume tool was switched, 0 when the current object is no
// primitive.
int32_t mbVolumeToolToggle(int32_t enter);
struct ModelingTool;
int32_t mbVolumeToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                          intptr_t argument);
int32_t mbVolumeToolDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
