// The scene builder's side of the parser: what the parse step and the
// node handlers call to turn records into scene objects. Until the scene
// builders exist, records are built into nothing; the open-group stack and
// the traversal state are kept for real.
#pragma once

#include <cstdint>

#include "core/VRML/VRMLSTATE.h"

struct VRMLNode;
struct VRMLParseState;

// One builder per node code; null builds nothing.
using VRMLBuilder = int32_t (*)(VRMLParseState* s, VRMLNode* node);
extern VRMLBuilder VRMLBuildTable[275];

// Runs the builder of the record's code. 0 or its code.
[[nodiscard]] int32_t VRMLBuildNode(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLGroupOpen(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLLodOpen(VRMLParseState* s, VRMLNode* node);
void VRMLGroupCollapse(VRMLParseState* s, VRMLNode* node);
void VRMLLodPair(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLAnchorMake(VRMLParseState* s, VRMLNode* node);
void VRMLAttachObject(VRMLParseState* s, VRMLNode* node);
// The open-group stack: push adds a reference to the record, pop releases it.
[[nodiscard]] int32_t VRMLGroupPush(VRMLParseState* s, VRMLNode* node);
void VRMLGroupPop(VRMLParseState* s);
// Adds a child record (with a reference) to a group record's list.
[[nodiscard]] int32_t VRMLGroupAddChild(VRMLNode* group, VRMLNode* child);
// Saves the traversal state into a Separator or WWWAnchor record and
// pushes both transform stacks; restore undoes both.
[[nodiscard]] int32_t VRMLStateSaveAndPush(VRMLParseState* s, VRMLNode* node);
void VRMLStateRestore(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLTransformPush(VRMLParseState* s);
void VRMLTransformPop(VRMLParseState* s);
// Releases what a saved traversal holds.
void VRMLTraversalRelease(VRMLTraversal* t);
