// The sibling-name index: a per-parent table of the names of its children,
// kept by the object system's own attach, detach, rename and destroy, so
// that numbering a new child does not scan its siblings. A parent gets one
// once it has many children; it is checked against the list ends before
// each use and rebuilt when the list was changed behind its back.
#pragma once

// After child was linked into parent's list.
void nameIndexAttached(void* parent, void* child);
// Attaching child, a sub-object in no list, to a parent whose index is
// current, when both classes name through nodeNameOpDefault: the child's
// number made free among its siblings (as nodeUniquifyChildName would), the
// child linked after `after` and recorded in the index. False, with nothing
// done, when any of that does not hold.
struct ListNode;
bool nameIndexAttachFast(void* parent, void* child, ListNode* after);
// Unlinks a node from the list it is in (listRemoveIfLinked), keeping the
// index of its parent right.
void nameIndexUnlink(void* node);
// The node goes away: drops its own index.
void nameIndexForget(void* obj);
struct NodeNameRef;
// The next-free-number scan over the children, without the index (kept
// beside the indexed one for comparison).
int32_t nameNextFreePlain(void* parent, NodeNameRef* ref);
// For tests: whether parent has an index now.
bool nameIndexActive(void* parent);
