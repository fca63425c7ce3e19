// Stand-ins (weak least forms) of a subsystem not built yet.
// Point editing, the parts still to come: animated point edits, the sweep
// stages and their floor keys, the numeric entry.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ModelingTool;
struct PeditRecord;
struct Polyhedron;
struct TransformRecord;

void peditTreeBeforeTransform(void* node);
void peditTreeAfterTransform(void* node, const TransformRecord* r);
// The point-edit record of the first polyhedron of the tree whose record
// carries an animation script, or null.
[[nodiscard]] void* peditFindAnimatedRecord(void* root);
// The frame a point-edit record's animation is at.
[[nodiscard]] float peditRecordCurrentFrame(void* record);
// Evaluates the point-edit animation of the tree again.
void peditRebuildAnimatedTree(void* root);
// Tidies animated point edits after a selection change.
void peditAfterSelect(PeditRecord* rec);
// Finishes animated point edits of every polyhedron of the tree.
void peditEndAnimatedEditTree(void* obj);
// Steps of the face operations and animated point edits.
int32_t peditReapplyBevel(void* root);
void peditSetKeysAtStep(PeditRecord* rec, int32_t trackType);
void peditUnsetKeysAtStep(PeditRecord* rec, int32_t trackType);
[[nodiscard]] int32_t peditStepTrackType();
int32_t peditReapplyStage(PeditRecord* rec);
void peditRestoreStepTree(void* root, float time);
// Gives the half-edges leaving b to a; b's link becomes none.
void meshMoveVertexRing(Polyhedron* p, uint32_t a, uint32_t b);
// Rewrites the vertex numbers of the polyhedron's vertex-animation track
// through map (kMeshNone: the vertex went, its keys are freed).
void peditRemapVertexTrack(Polyhedron* p, const uint32_t* map);
// What the point edit in progress allows: slicing, separating the
// selection, welding and erasing vertices, flipping faces.
[[nodiscard]] int32_t peditSliceAllowed();
[[nodiscard]] int32_t peditSelectionSeparable(void* obj);
[[nodiscard]] int32_t peditHasVertexGroups();
[[nodiscard]] int32_t peditHasFaceFlipGroup();
// Vertex-animation tracks of the polyhedra of a tree.
[[nodiscard]] int32_t peditTreeHasVertexTrack(void* root);
void peditTreeDropVertexTracks(void* root);
// Adds a vertex track to every polyhedron of the tree that has none.
void peditTreeAddVertexTracks(void* root);
// The lathe and macro-path handles of the point-edit tool: 1 when the press
// dragged one.
[[nodiscard]] bool latheHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
[[nodiscard]] bool macroHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
// Drops the lathe record of the object's point-edit record.
void peditDropLathe(void* object);
