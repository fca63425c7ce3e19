// Skeleton hierarchies: one top-level group per connected skeleton, its
// joints under the common ancestor of what they connect, one nail per
// connected component; the erase and ungroup commands ask here first.
#pragma once

#include <cstdint>

#include "core/sim/skeleton.h"

// The object's root, or its metaball member inside a metaball group.
[[nodiscard]] void* ikHierarchyRoot(void* object);
// The nearest of the ancestor and its ancestors that contains the node's
// parent, or the node's parent.
[[nodiscard]] void* ikWidenAncestor(void* ancestor, void* node);
// Widens the ancestor over the object's component without the joint: the
// objects' parents and the parents of their joints and nails.
void ikCommonAncestor(Joint* j, void* object, void** ancestor);
// True when b lies in a's component.
[[nodiscard]] bool ikSameComponent(void* a, void* b);
// Adds the number of objects of the component without the joint.
void ikCountComponent(Joint* j, void* object, int32_t* count);
// Glues the other hierarchy to the keeper; the merged root (the other one
// unchanged when the user declines the time warning).
void* ikMergeHierarchies(void* keeper, void* other);
// Gives the object's component one nail (or takes a lone object's away);
// 0, or -1 when a nail cannot be made.
int32_t ikEnsureNail(Joint* j, void* object, void* ancestor, int32_t keepLone);
// Puts a loaded or reconnected joint into the merged hierarchy of its
// objects with one nail; the root.
void* ikLinkJoint(Joint* j);
// Moves a nail into or out of the group with its object; -1 without one.
int32_t ikMoveNailInto(Joint* nail, void* group);
// Before an erase or an ungroup: 1 tells the caller to stop.
int32_t ikUnlinkObject(void* node, int32_t stop);
[[nodiscard]] int32_t ikTreeHasGeometry(void* node);
[[nodiscard]] int32_t ikTreeHasFreeObject(void* node, void* nailed);
// Takes the object's component (without the joint) out of its hierarchy:
// several objects into a new group with one nail, a lone object on its
// own; -1 for an object that is its own root.
int32_t ikSplitOffComponent(Joint* j, void* object);
// State 76 bit 0x40: every IK-linked branch of the current group becomes a
// top-level group, every unlinked object a top-level object, and the group
// is erased; 1 when it can run (or ran).
int32_t ikSplitHierarchyCommand(int32_t doIt);
