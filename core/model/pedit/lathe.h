// The lathe: the selected face of a point-edited polyhedron swept round an
// axis in its plane, in segments over an angle, optionally advancing along
// the axis like a helix. Before it is carried out the lathe record (class
// 23, a child of the point-edit record) holds the settings and the preview
// (the path of the face centre and the axis) and draws them with handles,
// which the lathe tool (0x82) drags. The settings also live in states
// 77-81. The record is never written to a file. Results: 0 success,
// negative failure.
#pragma once
#include <cstdint>

#include "core/base/node.h"

struct ModelingTool;
struct ModelingToolDesc;
struct PeditRecord;
struct Polyhedron;

inline constexpr uint16_t kClassLatheRecord = 23;
inline constexpr uint16_t kToolLathe = 0x82;

// Handle bits.
inline constexpr uint16_t kLatheAxisPoint = 1;
inline constexpr uint16_t kLatheArm = 2;
inline constexpr uint16_t kLatheLastSegment = 4;
inline constexpr uint16_t kLatheSegment = 8;
inline constexpr uint16_t kLatheAxisEnd = 16;
inline constexpr uint16_t kLatheAxisLine = 32;

struct LatheRecord {
    NodeHeader head;  // axes: the frame of the lathed face (position = face centre, Z its normal)
    uint32_t pointCount;  // segments + 4
    float* points;        // the path 0..segments, the axis point, its two ends
    uint32_t pathLength;  // segments + 2
    int32_t* path;        // 0, 1, ..., segments, -1
    int32_t* handles;     // the markers list, then lastSegment, arm and axis
    int32_t* lastSegment;
    int32_t* arm;
    int32_t* axis;
    float angle;      // radians
    float radius[3];  // from the face centre to the axis point
    int16_t segments;
    float helix;  // advance along the axis per full turn; 0 none
    uint16_t handleBits;
};

// Records.
[[nodiscard]] int32_t latheRecordCreate(PeditRecord* rec, LatheRecord** out);
[[nodiscard]] int32_t latheStart(void* polyh);
[[nodiscard]] int32_t latheStartCurrobj();
[[nodiscard]] LatheRecord* latheFind(void* object);
int32_t latheEnd(void* object);
[[nodiscard]] uint32_t latheAxisOnEdge(void* object);
// 1 when a setting was brought into its limits, else 0.
int32_t latheClampSettings(LatheRecord* rec, void* object);
// 0; -1 without memory (the record then has no geometry).
int32_t latheBuild(LatheRecord* rec);
int32_t latheSnapToEdge(LatheRecord* rec, void* polyh);

// The panel setters of states 77-81 (segments, degrees, hundredths).
void latheSetSegments(int32_t n);
void latheSetAngle(float degrees);
void latheSetRadius(float v);
void latheSetAxisTurn(float degrees);
void latheSetHelix(float v);
void latheRegisterStateHandlers();

// The tool.
int32_t latheToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                       intptr_t argument);
int32_t latheMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t latheDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags);
void latheShowHandleHelp(uint16_t bits);
// The tool's record for mtoolActivate: 0x82, latheMouse, latheToolEvent.
extern const ModelingToolDesc latheToolDesc;
// The point-edit tool's press in Lathe mode: 1 when it dragged a lathe
// handle. The drop of the object's lathe record (latheEnd).
[[nodiscard]] bool latheHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
void peditDropLathe(void* object);

// The lathe's settings as key frames of the point-edit record (one Rotate
// key per segment, Move and Scale keys at the ends): 0 (also when a track
// is missing), -1 without lathe record, record or group, or when the
// record's script cannot be made.
int32_t latheMakeKeys(Polyhedron* p);
// True for a single closed polyline: as many edges as vertex links, and as
// many used vertices as edges with both halves; with no edges, true when
// no vertex is used.
[[nodiscard]] bool meshIsClosedProfile(Polyhedron* p);
