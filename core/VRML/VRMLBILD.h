// The scene builder: the traversal state of the reader (transform stacks,
// properties, Separator save and restore), the open groups, and the rules
// by which every scene object is placed, named and attached. The parse
// step and the node handlers call it; the shape builders (VRMLGEOM.h) make
// the objects.
#pragma once

#include <cstdint>

#include "core/VRML/VRMLSTATE.h"
#include "core/base/geomtypes.h"

struct VRMLNode;
struct VRMLParseState;

// One builder per node code; null builds nothing.
using VRMLBuilder = int32_t (*)(VRMLParseState* s, VRMLNode* node);
extern VRMLBuilder VRMLBuildTable[275];
struct VRMLBuildTableEntry {
    int32_t code;
    VRMLBuilder builder;
};
inline constexpr int32_t kVRMLBuildTableSize = 39;
extern const VRMLBuildTableEntry VRMLBuildPairs[kVRMLBuildTableSize + 1];
// Module start: copies the pairs into VRMLBuildTable (every other code
// empty) and makes the axis conversion.
void VRMLBuildTableInit();

// Runs the builder of the record's code. 0 or its code.
[[nodiscard]] int32_t VRMLBuildNode(VRMLParseState* s, VRMLNode* node);

// The rotation by -pi/2 about x that turns VRML's y-up frame into the
// program's z-up frame; every placed object gets it.
[[nodiscard]] const Mx34* VRMLAxisConversion();

// Transform stacks: push copies the top, pop drops it (the first entry
// stays); multiply applies the matrix before the top's transform.
[[nodiscard]] int32_t VRMLXformPush(VRMLParseState* s);
void VRMLXformPop(VRMLParseState* s);
[[nodiscard]] int32_t VRMLTexXformPush(VRMLParseState* s);
void VRMLTexXformPop(VRMLParseState* s);
void VRMLXformMultiply(VRMLParseState* s, const Mx34* m);
void VRMLTexXformMultiply(VRMLParseState* s, const Mx34* m);
void VRMLXformCurrent(const VRMLParseState* s, Mx34* out);
void VRMLTexXformCurrent(const VRMLParseState* s, Mx34* out);
// Both stacks together (Separator, TransformSeparator).
[[nodiscard]] int32_t VRMLTransformPush(VRMLParseState* s);
void VRMLTransformPop(VRMLParseState* s);

// Placement: the object's transform becomes the axis conversion after the
// current model matrix (with: after the given matrix and then the model
// matrix; direct: the given matrix alone), and its axes follow it.
void VRMLPlaceObject(VRMLParseState* s, void* object);
void VRMLPlaceObjectWith(VRMLParseState* s, void* object, const Mx34* m);
void VRMLPlaceObjectDirect(VRMLParseState* s, void* object, const Mx34* m);
// A DEF or default name; "Box_3" is the name Box with number 3.
void VRMLSetObjectName(void* object, const char* text, uint16_t number);

// The open-group stack: push adds a reference to the record and takes the
// record's object as the receiving group (without one, the group below);
// kVRMLErrTooDeep beyond the nesting cap. Pop releases the record.
[[nodiscard]] int32_t VRMLGroupPush(VRMLParseState* s, VRMLNode* node);
void VRMLGroupPop(VRMLParseState* s);
// Adds a child record (with a reference) to a group record's list.
[[nodiscard]] int32_t VRMLGroupAddChild(VRMLNode* group, VRMLNode* child);
// Gives the record a scene group unless it is the document's first group
// (the owner group stands for it).
[[nodiscard]] int32_t VRMLGroupOpen(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLLodOpen(VRMLParseState* s, VRMLNode* node);
// A group with one child gives way to it, an empty one is deleted.
void VRMLGroupCollapse(VRMLParseState* s, VRMLNode* node);
// Pairs an LOD record's children with its ranges.
void VRMLLodFinish(VRMLParseState* s, VRMLNode* node);
[[nodiscard]] int32_t VRMLAnchorMake(VRMLParseState* s, VRMLNode* node);
// Attaches the record's object to the innermost open group (as a level of
// a level-of-detail group), or into the scene when there is no group.
void VRMLAttachObject(VRMLParseState* s, VRMLNode* node);
void VRMLAttachObjectTo(VRMLParseState* s, void* object);
// Saves the traversal state into a Separator or WWWAnchor record and
// pushes both transform stacks; restore undoes both.
[[nodiscard]] int32_t VRMLStateSaveAndPush(VRMLParseState* s, VRMLNode* node);
void VRMLStateRestore(VRMLParseState* s, VRMLNode* node);
// A snapshot of the state's traversal that shares its arrays (each with a
// reference) and owns a copy of the texture file name.
[[nodiscard]] int32_t VRMLStateSave(const VRMLParseState* s, VRMLTraversal* snapshot);
// Releases what a saved traversal holds.
void VRMLTraversalRelease(VRMLTraversal* t);
void VRMLDefDepthInc(VRMLParseState* s);
void VRMLDefDepthDec(VRMLParseState* s);

// 1 when the Switch builds its child of that index (whichChild -3: all).
[[nodiscard]] int32_t VRMLSwitchChooses(const VRMLNode* sw, int32_t index);

// Lights the builder made for the next scene, newest first, linked through
// the lights' own chain word. Take hands the chain over and empties it.
[[nodiscard]] void* VRMLPendingLights();
[[nodiscard]] void* VRMLTakePendingLights();
// Moves the pending chain onto the scene's chain; each light learns the
// scene that now holds it.
void VRMLPendingLightsHandOver(void* scene);
