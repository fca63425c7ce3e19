// Skeletons: an ordinary hierarchy of polyhedra and groups whose members
// are connected by joints (class 51), with one member pinned to the world
// by a nail (class 53). An effector (class 54) is the temporary handle of
// one IK drag; bones (class 50) stand in for polyhedra in a skeleton copy.
// Joints, nails and effectors share the Joint record. Every object a
// joint, nail or effector names carries a JointLink child (class 52)
// naming it and the object on its other side; chains are walked through
// those links.
//
// Holds: for every joint J with object1 A and object2 B there is a link on
// A {J, B} and a link on B {J, A}; a nail N on A has a link on A {N, null}.
// Walks over links keep a visited mark on each link they pass, so a loop
// of joints (which the tools never make, but a file may) ends them.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/base/list.h"
#include "core/base/node.h"

struct TransformRecord;

inline constexpr uint16_t kClassBone = 50;
inline constexpr uint16_t kClassJoint = 51;
inline constexpr uint16_t kClassJointLink = 52;
inline constexpr uint16_t kClassNail = 53;
inline constexpr uint16_t kClassEffector = 54;

// DoF word: the low byte names the degrees of freedom, the high byte holds
// state bits.
inline constexpr uint16_t kIkRotX = 0x0001;
inline constexpr uint16_t kIkRotY = 0x0002;
inline constexpr uint16_t kIkRotZ = 0x0004;
inline constexpr uint16_t kIkTransX = 0x0010;
inline constexpr uint16_t kIkTransY = 0x0020;
inline constexpr uint16_t kIkTransZ = 0x0040;
inline constexpr uint16_t kIkDofMask = 0x0077;
inline constexpr uint16_t kIkHandle1Drawn = 0x0100;
inline constexpr uint16_t kIkHandle2Drawn = 0x0200;
inline constexpr uint16_t kIkUpPickable = 0x0400;
inline constexpr uint16_t kIkReversed = 0x1000;
inline constexpr uint16_t kIkBusy = 0x2000;
inline constexpr uint16_t kIkNailFloating = 0x4000;

// IkDof flags: either bit means the limits are on; a toggle flips both.
inline constexpr uint16_t kIkLimitsOn = 0x11;

// Link flags.
inline constexpr uint32_t kIkLinkBusy = 0x2000;
inline constexpr uint32_t kIkLinkVisited = 0x4000;  // set only during one walk

// The degrees of freedom in record order.
inline constexpr int32_t kIkDofCount = 6;
enum IkDofIndex : int32_t { kIkDofRotX, kIkDofRotY, kIkDofRotZ, kIkDofTransX, kIkDofTransY, kIkDofTransZ };
inline constexpr uint16_t ikDofBit(int32_t i) {
    return uint16_t(i < 3 ? 1 << i : 0x10 << (i - 3));
}

// Rotation limits of a new joint: -120 and +120 degrees.
inline constexpr float kIkRotLimitDefault = 2.0943952f;
inline constexpr float kIkTransLimitDefault = 0.5f;

// Points of a limit shape: a translation bar, a rotation arc.
inline constexpr int32_t kIkBarPoints = 4;
inline constexpr int32_t kIkArcPoints = 18;

struct IkDof {
    float stiffness;  // 0 or more
    float low, high;  // limits
    float value;      // radians, or scene units
    float delta;      // pending, committed when applied
    float gain;
    uint16_t flags;     // kIkLimitsOn
    float* limitShape;  // owned: 3 f32 a point, kIkBarPoints or kIkArcPoints of them
    // The moves of the shape since its points were last read: a step moves
    // every joint beyond it, and the shapes are only drawn and picked.
    // Read the points through ikJointLimitShape.
    Mx34 shapeMove;
    bool shapeMoved;
};

struct Joint {
    NodeHeader head;
    void* object1;  // nail: the pinned object; effector: the dragged one
    void* object2;  // always null for nails and effectors
    uint16_t dof;
    IkDof dofs[kIkDofCount];  // RotX, RotY, RotZ, TransX, TransY, TransZ
    // Transient: during an IK drag the next node toward the effector; during
    // a tree copy the head of the duplication map.
    void* chainLink;
    float center1[3];
    float z1[3];  // from center1 toward object1's origin
    float centre[3];
    float x[3];
    float y[3];
    float z2[3];  // from center2 toward object2's origin
    float center2[3];
    float up[3];
    float size;
    int32_t editMode;  // 0, or the handle 1-25 being edited
};

struct JointLink {
    ListNode link;
    ListHeader children;
    uint32_t flags;
    void* parent;
    uint32_t linkFlags;
    Joint* joint;
    void* other;  // null for a nail or an effector
};

struct Bone {
    NodeHeader head;
};

// ---- creation: 0, or the object system's error with *out null ------------

[[nodiscard]] int32_t ikJointCreate(void** out);
[[nodiscard]] int32_t ikNailCreate(void** out);
[[nodiscard]] int32_t ikEffectorCreate(void** out);
[[nodiscard]] int32_t ikBoneCreate(void** out);
[[nodiscard]] int32_t ikLinkCreate(void** out);
// The six degrees of freedom of a new joint.
void ikJointSetDefaultDofs(Joint* j);

// A nail or an effector on the object at the point: object1, the object's
// axes moved to the point, every centre there, and the transform that
// turns those axes about the point.
void ikPlaceAt(Joint* j, void* object, const float* point);

// The joint record of a joint, nail or effector; null for anything else.
[[nodiscard]] Joint* ikAsJoint(void* node);
[[nodiscard]] bool ikIsJointKind(const void* node);

// ---- geometry of one joint ------------------------------------------------

void ikJointUpdateFromObjects(Joint* j);
void ikJointFrameFromObjects(Joint* j);
void ikJointFrameFromAxes(Joint* j);
void ikJointUpdateUp(Joint* j);
// With shift set both limits move by the change of the value; the limits
// are then widened to hold the value.
void ikDofSetValue(IkDof* dof, float v, int32_t shiftLimits);
void ikJointUpdateRotValues(Joint* j, int32_t shiftLimits);
void ikJointUpdateTransValues(Joint* j, int32_t shiftLimits);
void ikJointSizeFromRoot(Joint* j, void* root);
// 0, or errNoMemory when a shape cannot be made (the others are kept).
int32_t ikJointBuildLimitShapes(Joint* j, int32_t rebuild);
// The points of the degree of freedom's limit shape with every move made
// since they were last read, or null when it has none.
[[nodiscard]] const float* ikJointLimitShape(Joint* j, int32_t i);
void ikJointFreeLimitShapes(Joint* j);
// Side mask bits: 0x1, 0x2, 0x4 rotations toward object2; 0x10, 0x20, 0x40
// translations toward object2; 0x100, 0x200, 0x400 rotations toward
// object1; 0x1000, 0x2000, 0x4000 translations toward object1.
inline constexpr uint32_t kIkSideAll = 0x7777;
void ikJointXformPoints(Joint* j, TransformRecord* r, uint32_t sideMask);
// One joint of a plain chain turning by its lone degree of freedom i
// (turnBit: the turn's bit of a side mask) by the angle: the parts the turn
// leaves moved by the record reaching the joint, the turn about the axis
// and centre as that record leaves them composed onto the record, and the
// parts the turn moves moved by the composed record with the member
// beyond's axes and transform (either may be null): each part is moved
// once, in place of the record and then the turn.
void ikJointTurnOnChain(Joint* j, int32_t i, float angle, uint32_t turnBit, TransformRecord* r, float* axes,
                        Mx34* xform);
// Axes and a transform (either may be null) moved by the record as an
// object's default slot moves them, but in float.
void ikMoveFrame(float* axes, Mx34* xform, const TransformRecord* r);
// The mirror hook: the joint turned by a matrix; 0.
int32_t ikJointTransform(void* joint, const Mx34* m);

// ---- transform slots -------------------------------------------------------

// Joints and nails: moves their points and passes an IK propagation on
// through their links; 0, or 1 when the record was an IK propagation.
int32_t ikJointApplyXform(void* joint, TransformRecord* r);
// The effector's solver step; 0.
int32_t ikEffectorApplyXform(void* effector, TransformRecord* r);
// Passes an IK propagation on to the link's joint; 0.
int32_t ikLinkApplyXform(void* link, TransformRecord* r);

// ---- walking links ----------------------------------------------------------

[[nodiscard]] JointLink* ikFindLink(void* object, void* joint);
// The first nail met in a depth-first search from the object through its
// links, not through the starting node; null for a null object.
[[nodiscard]] Joint* ikFindNail(void* start, void* object);
[[nodiscard]] void* ikGetNailedObject(void* node);
[[nodiscard]] Joint* ikFindNailBelow(void* node);
// The root of the IK chain the node belongs to, or null.
[[nodiscard]] void* ikGetRootObject(void* node);
// The first link child of an object and the next link after one; null at
// the end.
[[nodiscard]] JointLink* ikFirstLink(void* object);
[[nodiscard]] JointLink* ikNextLink(JointLink* l);
