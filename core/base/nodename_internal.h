// The sibling-name index: a per-parent table of the names of its children,
// kept by the object system's own attach, detach, rename and destroy, so
// that numbering a new child does not scan its siblings. A parent gets one
// once it has many children; it is checked against the list ends before
// each use and rebuilt when the list was changed behind its back.
#pragma once

// After child was linked into parent's list.
void nameIndexAttached(void* parent, void* child);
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
