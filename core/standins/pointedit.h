// Stand-ins (weak least forms) of a subsystem not built yet.
// Point editing: nothing is ever being point-edited, no record carries a
// sweep.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct TransformRecord;

// The per-vertex byte map of the edit in progress on the object, and its
// length; null and 0 when there is none.
[[nodiscard]] const uint8_t* peditGetVertexMarks(void* obj, uint32_t* count);
[[nodiscard]] const int32_t* peditGetDrawEdges(void* obj);
void peditTreeBeforeTransform(void* node);
void peditTreeAfterTransform(void* node, const TransformRecord* r);
void peditResetNumericEntry();
// The point-edit record of the first polyhedron of the tree whose record
// carries an animation script, or null.
[[nodiscard]] void* peditFindAnimatedRecord(void* root);
// The frame a point-edit record's animation is at.
[[nodiscard]] float peditRecordCurrentFrame(void* record);
// Evaluates the point-edit animation of the tree again.
void peditRebuildAnimatedTree(void* root);
