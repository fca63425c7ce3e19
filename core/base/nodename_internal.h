// The sibling-name index: what the object system tells it when a child
// joins or leaves a parent's list or a node goes away. See nodename.cpp.
#pragma once

void nameIndexAttached(void* parent, void* child);
void nameIndexDetach(void* child);
void nameIndexForget(void* obj);
