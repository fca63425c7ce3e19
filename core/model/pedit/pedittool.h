// The point-edit tool (tool 0x74): its record, its mouse and event
// handlers, the pick steps that build vertex groups, the slice drag, the
// help line and the draw-edge list. The current edited record is reached
// through the tool's context while the tool is installed.
#pragma once
#include <cstdint>

struct CutCrossing;
struct CutLoopRange;
struct ModelingTool;
struct PeditRecord;
struct Polyhedron;
struct View;
struct VertexGroup;

inline constexpr uint16_t kToolPointEdit = 0x74;

// Point-edit modes (state 100), one at a time.
inline constexpr uint16_t kPeditModeContext = 1;
inline constexpr uint16_t kPeditModeVertices = 2;
inline constexpr uint16_t kPeditModeEdges = 4;
inline constexpr uint16_t kPeditModeFaces = 8;
inline constexpr uint16_t kPeditModeSweep = 0x20;
inline constexpr uint16_t kPeditModeTip = 0x40;
inline constexpr uint16_t kPeditModeLathe = 0x80;
inline constexpr uint16_t kPeditModeMacro = 0x100;
inline constexpr uint16_t kPeditModeBevel = 0x200;
inline constexpr uint16_t kPeditModeDimension = 0x400;
// Bits of state 97 (PEdit).
inline constexpr uint16_t kPeditSlice = 1;
inline constexpr uint16_t kPeditAnimated = 0x10;

// The tool's data (zeroed per operation unless noted); its size is its
// own, with pointers in pointer-sized fields.
struct PeditToolContext {
    PeditRecord* record;  // the current edited record; kept between operations
    void* parkedScript;
    uint32_t reserved;
    CutCrossing* cutItems;   // two per edge, every bit set at the start
    CutLoopRange* facePairs;  // one per loop plus one, zeroed
    uint32_t cutItemCount;
    uint32_t cutStarted;
    uint32_t cutState[6];
    float sliceFactorX;  // 0.0005 x (eye x axis . group Z axis)
    float sliceFactorY;
    float planeNorm;  // |plane normal|^2, negated for a flipped side
    uint32_t face1, face2;
    float plane1Normal[3];
    float plane2Normal[3];
    float planeNorm1, planeNorm2;
    float plane1Offset, plane2Offset;
    float dragLower, dragUpper, dragOffset;
    float sliceBaseOffset;  // the group's plane offset at the start
    uint32_t sliceKind;     // 8 a plane cut, 4 a line cut, 0 none
};

// 1; with flag non-zero the tool becomes the active modelling tool.
int32_t peditActivateTool(int32_t flag);
int32_t peditToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                       intptr_t argument);
int32_t peditMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keyFlags);
// The installed tool's data, or null.
[[nodiscard]] PeditToolContext* peditToolContext();

// Makes a record the one the point-edit tool works on (null: none).
void peditSetActiveRecord(PeditRecord* rec);
void peditSetCurrentRecord(PeditRecord* rec);
[[nodiscard]] PeditRecord* peditCurrentRecord();
// The point-edit state word; 0 after a face operation was taken back.
void peditSetStateWord(uint16_t value);
[[nodiscard]] uint16_t peditGetStateWord();

void peditHelpLine();
// The same help for the deformation tools and for spline editing of
// motion paths; the lathe's for the first of its handle bits that is set
// (none: an empty line).
void deformHelpLine();
void peditSplineHelpLine();
void latheHelpLine(uint32_t handleBits);
// In modes 1-8: the current record's polyhedron has tables and its last
// group none of the kind bits 0x631.
[[nodiscard]] bool peditLastGroupIsPlain();
[[nodiscard]] bool peditResubdivide(PeditRecord* rec);
void peditSetSubdivMode(uint16_t mode);
// 3 move, 2 rotate, 4 scale by state 314; 0 otherwise.
[[nodiscard]] int32_t peditDragTrackType();

// The last group becomes a cut across a face: plane normal =
// normalize(cut direction x loop normal), through the group's first
// vertex; kind 4.
void vgroupSetCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop);
// The same, through the first picked vertex.
void peditSetupFacePlane(PeditRecord* rec, Polyhedron* p, uint32_t loop);
// With more than one listed vertex, the last two become the end vertices.
void vgroupTakeLastPair(VertexGroup* g);

// One step of the slice drag over the tool's data (dx, dy in pixels).
int32_t peditSliceStep(void* context, int32_t dx, int32_t dy, uint32_t keys);
