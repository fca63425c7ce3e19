// Scene nodes and attributes. Node classes (ids 1-58) extend the class
// record with the node slots and begin their bodies with a NodeHeader; each
// node holds a child list kept sorted by class id, newer after older within
// a class, with attributes (ids above 4095, bodies starting with a bare
// list link) after every sub-object. An attribute's owner is found from the
// list it is in. Deleting a node deletes its subtree and its attributes,
// deepest first. Generic code reaches an object's name, axes, transform and
// capabilities through the aspect slot (kAspect... codes).
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/object.h"

struct DrawContext;
struct TransformRecord;
struct PickRay;

struct NodeClassRecord {
    ObjClassRecord base;
    int32_t (*draw)(void* obj, DrawContext* req);
    int32_t (*applyXform)(void* obj, TransformRecord* xf);
    int32_t (*reserved)(void* obj);
    int32_t (*getBBox)(void* obj, const Mx34* m, BBox6* box);
    int32_t (*updateDerived)(void* obj, int32_t what);
    int32_t (*hitTest)(void* obj, const PickRay* ray);
    // direction 1 up, 0 down; bit 0x8000 = only ask. > 0 = handled.
    int32_t (*selectStep)(void* obj, int32_t direction);
    int32_t (*copy)(void* obj, void** out);
    int32_t (*updateControls)(void* obj);
    int32_t (*notifySelect)(void* obj, int32_t on);
    void (*notifyChanged)(void* obj, uint32_t flags);
};
static_assert(sizeof(NodeClassRecord) == sizeof(ObjClassRecord) + 11 * sizeof(void*));

// The head of every node body. Classes without axes or transform may end
// their head after `name` (they answer null for those aspects).
struct NodeHeader {
    ListNode link;        // in the parent's child list
    ListHeader children;  // used when aspect 0 has kNodeKindHasChildren
    uint32_t flags;
    void* parent;    // null at the top
    uintptr_t name;  // a number below 0x10000, else a tracked NameBlock
    float axes[12];  // position, unit X, Y, Z
    Mx34 xform;
    uint16_t units;
};

// The head of an attribute body.
struct AttrHeader {
    ListNode link;
};

// Class ids.
inline constexpr uint16_t kClassAnimScript = 1;
inline constexpr uint16_t kClassEye = 2;
inline constexpr uint16_t kClassLattice = 3;
inline constexpr uint16_t kClassPolyhedron = 4;
inline constexpr uint16_t kClassBounds = 6;
inline constexpr uint16_t kClassAxes = 7;
inline constexpr uint16_t kClassGroup = 8;
inline constexpr uint16_t kClassScene = 10;
inline constexpr uint16_t kClassSceneStore = 11;
inline constexpr uint16_t kClassLight = 12;
inline constexpr uint16_t kClassPeditRecord = 13;
inline constexpr uint16_t kClassDeformRecord = 14;
inline constexpr uint16_t kClassCamera = 19;
inline constexpr uint16_t kClassMaterial = 35;
inline constexpr uint16_t kClassSound = 41;
inline constexpr uint16_t kClassLimit = 59;           // nothing enters the scene at 59 or more
inline constexpr uint16_t kClassAttrBoundary = 4095;  // searches treat >= 4095 as attributes
inline constexpr uint16_t kClassPickRect = 4096;
inline constexpr uint16_t kClassUndoRecord = 4098;
inline constexpr uint16_t kClassSourceFile = 4100;
inline constexpr uint16_t kClassRenderRecord = 4101;
inline constexpr uint16_t kClassEraseWatch = 4102;    // the erase undo's watch on a parent
inline constexpr uint32_t kFindMoveToTail = 0x10000;  // nodeFindChild: move a found attribute last

// Node flags.
inline constexpr uint32_t kNodeSelected = 0x1;
inline constexpr uint32_t kNodeMember = 0x2;
inline constexpr uint32_t kNodeSceneBoundary = 0x4;
inline constexpr uint32_t kNodeHidden = 0x8;
inline constexpr uint32_t kNodeClassFlag40 = 0x40;
inline constexpr uint32_t kNodeNormalsValid = 0x4000;
inline constexpr uint32_t kNodeBoxValid = 0x400000;
inline constexpr uint32_t kNodeMaterialsChanged = 0x800000;
inline constexpr uint32_t kNodeGeometryChanged = 0x1000000;
inline constexpr uint32_t kNodeTopologyChanged = 0x2000000;
inline constexpr uint32_t kNodeAdjacencyValid = 0x4000000;

// Aspect codes.
inline constexpr int16_t kAspectKind = 0;   // kind bits below
inline constexpr int16_t kAspectName = 1;   // address of the name word
inline constexpr int16_t kAspectAxes = 2;   // address of 12 f32 or null
inline constexpr int16_t kAspectXform = 3;  // address of the Mx34 or null
inline constexpr int16_t kAspectCopyable = 4;
inline constexpr int16_t kAspectGluable = 5;
inline constexpr int16_t kAspectPickTarget = 6;
inline constexpr int16_t kAspectClassConst = 7;
inline constexpr int16_t kAspectUnits = 9;       // address of the u16 units
inline constexpr int16_t kAspectMaterials = 10;  // address of the face-material table
inline constexpr int16_t kAspectLodSwitch = 11;  // address of the level-of-detail value
inline constexpr int16_t kAspectPhysical = 12;
inline constexpr int16_t kAspectPlaces = 14;
inline constexpr uintptr_t kNodeKindHasChildren = 0x1;
inline constexpr uintptr_t kNodeKindGeometric = 0x1000;

inline NodeClassRecord* nodeClass(const void* obj) {
    return reinterpret_cast<NodeClassRecord*>(objClass(obj));
}
inline NodeHeader* nodeHeader(void* obj) {
    return static_cast<NodeHeader*>(obj);
}

// Sets the size when 0, objClassInit, then the node defaults.
void nodeClassInit(NodeClassRecord* cls, uint16_t classId);
// The aspect answers of a class whose body begins with a full NodeHeader:
// kind 1, name, axes, transform and units; 0 for every other code.
void* nodeAspectStandard(void* obj, int16_t code);
// objNew, then the child list, default axes, identity transform, units
// from state 45 and a level-of-detail value of 0; objNew's code on failure.
[[nodiscard]] int32_t nodeCreate(void** out, NodeClassRecord* cls, int32_t bodySize);
template <class T>
[[nodiscard]] int32_t nodeCreate(T** out, NodeClassRecord* cls, int32_t bodySize) {
    void* p = nullptr;
    int32_t rc = nodeCreate(&p, cls, bodySize);
    *out = static_cast<T*>(p);
    return rc;
}

[[nodiscard]] uint16_t nodeGetClassId(const void* obj);      // 0 for null
[[nodiscard]] void* nodeGetAspect(void* obj, int16_t code);  // null for null
[[nodiscard]] uintptr_t nodeGetAspectValue(void* obj, int16_t code);
inline bool nodeIsAttribute(const void* obj) {
    return nodeGetClassId(obj) >= kClassAttrBoundary;
}

// Slot callers: the slot's own arguments and result.
[[nodiscard]] void* nodeFirstChild(void* obj);
[[nodiscard]] void* nodeLastChild(void* obj);
int32_t nodeSerialize(void* obj, ChunkFile* file);
int32_t nodeDraw(void* obj, DrawContext* req);
int32_t nodeSelectStep(void* obj, int32_t direction);
int32_t nodeApplyXform(void* obj, TransformRecord* xf);
// The transform slot nodeClassInit gives: the class is left as it is.
int32_t nodeApplyXformNone(void* obj, TransformRecord* xf);
int32_t nodeGetBBox(void* obj, const Mx34* m, BBox6* box);
int32_t nodeUpdateDerived(void* obj, int32_t what);
[[nodiscard]] void* nodeGetParentRaw(void* obj);
void nodeNotifyChanged(void* obj, uint32_t flags);
[[nodiscard]] int32_t nodeDuplicate(void* obj, void** out);
[[nodiscard]] int32_t nodeCopy(void* obj, void** out);
int32_t nodeHitTest(void* obj, const PickRay* ray);
int32_t nodeNotifySelect(void* obj, int32_t on);
int32_t nodeNameOp(void* obj, int16_t op, NodeNameRef* ref);

// Deletes the children's trees (attributes included), then the object;
// objDelete's result, errNullPointer for null.
int32_t nodeDeleteTree(void* obj);
// nodeDeleteTree on the held object; the variable is cleared on success.
// 0 when the variable is null.
int32_t nodeDeleteAndClearRaw(void** var);
template <class T>
int32_t nodeDeleteAndClear(T** var) {
    if (!var) return 0;
    void* p = *var;
    int32_t rc = nodeDeleteAndClearRaw(&p);
    *var = static_cast<T*>(p);
    return rc;
}

// Attaches the child to the parent (null parent: detaches it); the
// parent's addChild failure is returned and nothing else happens.
int32_t nodeAttachChild(void* parent, void* child);
int32_t nodeSetParent(void* child, void* parent);
// The addChild default of node classes with a child list: see node.cpp.
int32_t nodeAddChildDefault(void* parent, void* child);
void nodeUniquifyChildName(void* parent, void* child);
void* nodeFirstChildDefault(void* obj);
void* nodeLastChildDefault(void* obj);

// The parent, or null above a scene boundary (top-level objects).
[[nodiscard]] void* nodeGetParent(void* obj);
[[nodiscard]] void* nodeGetRoot(void* obj);
[[nodiscard]] void* nodeFirstSubobject(void* obj);
[[nodiscard]] void* nodeNextSubobject(void* node);
// fn on every child of exactly that class (attributes from the tail back,
// sub-objects from the head); the first non-zero result, else 0.
int32_t nodeForEachOfClass(void* obj, int32_t (*fn)(void* child, void* arg), void* arg,
                           int16_t classId);
// The first entry of the class (low 16 bits of id) in search order; with
// kFindMoveToTail a found attribute moves to the list tail.
[[nodiscard]] void* nodeFindChild(void* obj, uint32_t id);
[[nodiscard]] void* nodeNextOfClass(void* entry, uint16_t classId);
[[nodiscard]] void* nodePrevOfClass(void* entry, uint16_t classId);
[[nodiscard]] void* nodeFindLastOfClass(void* obj, uint16_t classId);
void nodeNotifyChangedTree(void* node, uint32_t flags);
[[nodiscard]] int32_t nodeTreeAnyFlag(void* node, uint32_t mask);
[[nodiscard]] int32_t nodeTreeContains(void* root, void* node);
