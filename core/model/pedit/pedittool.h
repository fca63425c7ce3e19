// The point-edit tool (tool 0x74): its record, its mouse and event
// handlers, the pick steps that build vertex groups, the slice drag, the
// help line and the draw-edge list. The current edited record is reached
// through the tool's context while the tool is installed.
#pragma once
#include <cstdint>

struct ModelingTool;
struct PeditRecord;
struct Polyhedron;
struct VertexGroup;

// Makes a record the one the point-edit tool works on (null: none).
void peditSetActiveRecord(PeditRecord* rec);
void peditSetCurrentRecord(PeditRecord* rec);
[[nodiscard]] PeditRecord* peditCurrentRecord();
// The point-edit state word; 0 after a face operation was taken back.
void peditSetStateWord(uint16_t value);
[[nodiscard]] uint16_t peditGetStateWord();

// The last group becomes a cut across a face: plane normal =
// normalize(cut direction x loop normal), through the group's first
// vertex; kind 4.
void vgroupSetCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop);
// The same, through the first picked vertex.
void peditSetupFacePlane(PeditRecord* rec, Polyhedron* p, uint32_t loop);
// With more than one listed vertex, the last two become the end vertices.
void vgroupTakeLastPair(VertexGroup* g);
