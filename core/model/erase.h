// Erase and unglue of the current object, and the erase undo. Both keep the
// hierarchy tidy: a group that would keep a single member is dissolved and
// a sensible next object becomes current. An erase can be undone once when
// Settings (state 0) bit 64 is on: the object is written to "vxdeltmp.qob"
// in the private temporary folder before it dies and read back at undo.
#pragma once

#include <cstddef>
#include <cstdint>

struct UndoRecord;

// Erases the current object; with doIt 0 only answers (1 possible, 0 for a
// partly selected object). toObjectTool makes the object tool active
// afterwards. 1 when the erase happened.
uint32_t selEraseCurrobj(int32_t doIt, uint32_t toObjectTool);
// Before an erase: drops every earlier erase undo record, then, with undo
// by disk on, saves the current object and pushes the record on the scene.
void selPushEraseUndo();
int32_t selEraseUndoHandler(UndoRecord* record, int32_t op, void* payload);
// The erase file's path; 0, or the private folder's failure.
int32_t selEraseTempPath(char* out, size_t size);
// Before a sub-object leaves its parent: the object that becomes current;
// a parent group that would keep one member is dissolved.
void* selDetachForErase(void* node);
// Unglue: the current object leaves its group for the top level (or the
// primitive list of its metaball group); with doIt 0 only answers.
uint32_t selGroupRemoveCurrobj(int32_t doIt);
