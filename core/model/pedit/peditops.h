// The point-edit panel's commands: the mode command of state 100 (picking
// modes hand over to the point-edit tool; Sweep, Tip, Lathe, Macro/Sweep
// and Bevel build stages out of the selected faces) and the object command
// of state 97 (slice, separate, weld, erase, flip, animated edits); the
// face operations behind them and the bevel's settings.
#pragma once
#include <cstdint>
#include <functional>

struct MeshEditRecord;
struct PeditRecord;
struct Polyhedron;

// Checks the groups of one record for a face operation: 0 when every group
// is a face, a face region or another ring; -4 after the message for a
// vertex or edge selection or faces that touch only at a vertex, or for an
// empty ring; -1 for a polyhedron to skip (no tables, no groups).
int32_t peditCollectFaceGroups(PeditRecord* rec);
// The face-group check of a face operation on one polyhedron, with the
// groups made for a flat object of closed outlines when it has none: 0 when
// it can be swept, -1 (nothing to do) or -4 (a message shown).
[[nodiscard]] int32_t peditPrepareSweep(Polyhedron* p, PeditRecord* rec);
// The mode command: new mode, the mode before.
void peditModeCommand(uint16_t mode, uint16_t old);
// The state setter's handlers of states 100, 97, 68 and 488.
void peditModeSet(uint16_t index, uint16_t value, uint16_t old);
void peditCommand(uint16_t bits);
void peditCommandSet(uint16_t index, uint16_t value, uint16_t old);
void peditBevelLiftSet(uint16_t index, uint16_t value, uint16_t old);
void peditBevelAngleSet(uint16_t index, uint16_t value, uint16_t old);

// Face operations over the current object's tree: the walk's result
// (negative when refused or failed; the stages made are then taken back).
int32_t peditSweepTree(void* obj);
int32_t peditTipTree(void* obj);
int32_t peditBevelTree(void* obj);
// Lathe (flag 0x2000) or macro (0x200) execution: a stage at every frame of
// each record's animation, closed or tipped as its path says; 0, or -1
// (a failure after stages were made erases the partial object).
int32_t peditExecuteTree(void* obj, uint32_t flag);
// The macro path: a copy of the path's motion with a Rotate and a Scale
// key at each of its Move keys (the start runs the macro). Starting copies
// it into every record with face groups, fitted to leave the faces along
// their normals, and shows the records' paths. 0, or negative.
int32_t peditLoadMacroPath(void* path, int32_t start);
int32_t peditStartMacro();
// The path library's sweep along a path: mode 1 starts the macro at once.
void peditSweepAlongPath(void* path, int32_t mode);
// In Bevel mode: the bevel of every record at the lift and angle set;
// -1 outside Bevel mode or without an object.
int32_t peditApplyBevel(void* obj);
int32_t peditBevelObject(PeditRecord* rec);
// Typed values: NaN and infinities are refused (-1, nothing changes);
// finite ones are clamped (lift 0 and up, angle -89..89, segments
// 1..10000) and stored rounded; lift and angle then re-apply the bevel
// and give its result.
int32_t peditSetBevelLift(float value);
int32_t peditSetBevelAngle(float value);
int32_t peditSetSweepSegments(float value);

// Weld (erase 0) or Erase (erase 1) of the grouped vertices; -2 when the
// tables cannot grow (nothing changed).
int32_t peditWeldOrEraseTree(void* obj, int32_t erase);
// Splits the selected part of every point-edited polyhedron off into a new
// object; when all succeed point editing ends and the object tool is
// chosen. 0, or -1.
int32_t peditSeparateTree(void* obj);
// Reverses the faces of the face groups of polyhedra without tables.
int32_t peditFlipFacesTree(void* obj);
// Clears the lathe axis edge of every vertex group of the tree.
int32_t peditClearLatheAxisTree(void* obj);

// What the control update asks of the point edit in progress.
[[nodiscard]] bool peditFaceGroupsValid(void* obj);
[[nodiscard]] int32_t peditHasVertexGroups();
[[nodiscard]] bool peditHasFaceGroupNoTables();

// The sweep flags word (1 step valid, 2 taken for this click, 4 axes
// saved, 0x40 a lathe was just executed) and the macro path (made on
// first use with create, dropped with the tool).
[[nodiscard]] uint16_t peditSweepFlags();
void peditClearSweepFlags(uint16_t bits);
void peditSetSweepFlags(uint16_t bits);
[[nodiscard]] void* peditMacroPath(int32_t create);
void peditDropMacroPath();

// Hands vertex b's half-edges to vertex a: every half-edge round b gets
// origin a, a's link becomes b's and b's none; nothing without a link.
void meshRenumberVertex(Polyhedron* p, uint32_t a, uint32_t b);

// fn(record) on every polyhedron of the tree that has a record, in walk
// order; a result of -4 or -2 ends the walk and is returned, -1 for no tree.
int32_t peditForEachRecord(void* obj, const std::function<int32_t(PeditRecord*)>& fn);
