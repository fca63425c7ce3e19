// Point editing: the record a polyhedron carries while it is point-edited
// and its vertex groups (records in core/model/meshgrow/peditrec.h), the
// group keys of the face-operation steps, and the start and end of point
// editing of the current object. Results: 0 success, negative failure.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/model/meshgrow/peditrec.h"

struct AnimFrame;
struct Polyhedron;

// A key of a vertex group (frame type 7, "Floor"): the group's vertex list
// and draw list at its time. Never written to a file.
struct FrameFloor {
    ListNode link;  // the key head of every frame type
    float time;
    float tension, continuity, bias;
    uint32_t* vertices;
    uint32_t vertexCount;
    int32_t* drawList;
    uint32_t drawLength;
    uint16_t flags;  // kFloorRecordedStep
};
inline constexpr uint16_t kFloorRecordedStep = 1;

// Records and groups.
[[nodiscard]] int32_t peditRecordCreate(void* parent, PeditRecord** out);
// 0 and nothing for an object that is not a polyhedron; errBadInput for null.
[[nodiscard]] int32_t peditRecordEnsure(void* obj, PeditRecord** out);
[[nodiscard]] int32_t vgroupCreate(PeditRecord* rec, VertexGroup** out);
// The record under a polyhedron, or null.
[[nodiscard]] PeditRecord* peditFindRecord(void* polyh);
// The last vertex group of a record, or null.
[[nodiscard]] VertexGroup* peditLastGroup(PeditRecord* rec);
[[nodiscard]] VertexGroup* peditFirstGroup(PeditRecord* rec);
[[nodiscard]] VertexGroup* peditNextGroup(VertexGroup* g);

// Point editing of the current object.
[[nodiscard]] int32_t peditBeginCurrobj();
int32_t peditEndCurrobj(int32_t redraw);
// -1 when some polyhedron of the current object has a group, else 0.
[[nodiscard]] int32_t peditCurrobjHasGroups();
void peditFreeTopoLog(PeditRecord* rec);

// The floor key class (frame type 7), registered on first use: a new key,
// 0 or the error (nothing kept); its destroy slot frees the key's lists.
[[nodiscard]] int32_t vgroupKeyNew(AnimFrame** out);
int32_t vgroupKeyDestroy(void* key);

// Keys over every group of a record, in child order.
int32_t vgroupKeysCopy(PeditRecord* rec, float t1, float t2);
int32_t vgroupKeysShiftLast(PeditRecord* rec, float dt, int32_t clear);
int32_t vgroupKeysAddVertex(PeditRecord* rec, float t);
// loops: corner items (the second word a vertex number or a negative end),
// itemCount of them; freed here in every case.
int32_t vgroupKeysFromLoops(PeditRecord* rec, float t, float stepTime, int32_t* loops,
                            uint32_t itemCount);
int32_t vgroupKeysDelete(PeditRecord* rec, float t);
int32_t vgroupApplyKey(PeditRecord* rec, float t);
void vgroupSaveState(PeditRecord* rec);
void vgroupResetKeys(PeditRecord* rec);
void vgroupRestoreState(PeditRecord* rec);

// The edge joining vertices a and b, or -1 (also on a broken ring).
[[nodiscard]] int32_t meshFindEdge(const Polyhedron* p, int32_t a, int32_t b);

// The per-vertex mark bytes of a point-edited polyhedron and their count;
// null and 0 when it is not point-edited.
[[nodiscard]] const uint8_t* peditGetVertexMarks(void* obj, uint32_t* count);
// The draw-edge list of the object's record, or null.
[[nodiscard]] const int32_t* peditGetDrawEdges(void* obj);
// Builds the record's draw-edge list when it has none: 0, or -1 without memory.
int32_t peditBuildDrawEdges(PeditRecord* rec);
void peditFreeDrawEdges(PeditRecord* rec);
