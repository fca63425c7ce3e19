// The IK drag's records: the pose of a chain when it was built (a record
// on the nail with one snapshot per chain node) and the pose undo that
// brings a dragged skeleton back. Also the solver's step functions.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/xform.h"
#include "core/sim/skeleton.h"

inline constexpr uint16_t kClassIkPoseRecord = 4102;
inline constexpr uint16_t kClassIkJointSnapshot = 4103;

// State 620 bits read here.
inline constexpr uint16_t kIkOptDrawEffector = 0x8;
inline constexpr uint16_t kIkOptUseTorques = 0x1000;
inline constexpr uint16_t kIkOptGainsByDistance = 0x4000;

// TransformRecord kind bits of IK drags.
inline constexpr uint16_t kIkXformNailDrag = 0x10;
inline constexpr uint16_t kIkXformPropagate = 0x20;
inline constexpr uint16_t kIkXformKeyed = 0x40;

struct IkPoseRecord {
    AttrHeader head;
    ListHeader snapshots;  // IkJointSnapshot by poseLink
    void* nail;  // a nail, or the dragged object of a chain without one
    void* nailObject;
    float nailPosition[3];
    float time;
    TransformRecord xform;
};

struct IkJointSnapshot {
    AttrHeader head;
    ListNode poseLink;
    float values[kIkDofCount];
};

// Made and attached to the nail (the old one deleted first), or null.
[[nodiscard]] IkPoseRecord* ikPoseRecordCreate(Joint* nail);
// The node's six values, attached to it, or null.
[[nodiscard]] IkJointSnapshot* ikSnapshotCreate(Joint* node);
[[nodiscard]] IkJointSnapshot* ikSnapshotFromPoseLink(ListNode* n);

// Collects the chain from the node through the object to the first nail:
// chain links, reversed bits, gains and snapshots. The nail's pose record,
// or null when no nail was reached.
IkPoseRecord* ikBuildChain(Joint* node, void* object);
void ikJointSetGains(Joint* j, Joint* node);
// Clears the chain links and reversed bits from the effector's nail on.
void ikClearChain(Joint* effector);
// On (the default), the solver step carries a plain chain (each member
// moved by the default slot and holding only the chain's two links) along
// the chain's own list; off, every step walks the links as for any
// skeleton. The two give the same values: the tests compare them.
void ikSetChainWalk(int32_t on);
// The delta kept inside the limits.
[[nodiscard]] float ikDofClampDelta(IkDof* d, float delta);
[[nodiscard]] float ikSolveRotDof(Joint* k, int32_t i, const float* rk, const float* m,
                                  const float* tau, float sign);
[[nodiscard]] float ikSolveTransDof(Joint* k, int32_t i, const float* m, float sign);

// The root's effector (reused or new) on the object at the point, or null.
Joint* ikPlaceEffector(void* root, void* object, const float* point);
// Deletes the node's effector child; the chain's nail, else the effector's
// object, or null when it had none.
void* ikRemoveEffector(void* node);

// Pushes the pose before the drag on the owner's undo stack.
void ikPushPoseUndo(void* owner, const TransformRecord* total, void* nail);
void ikDropPoseUndo();
