// The current object and the selection. One node of the current scene
// tree is current (a borrowed pointer, cleared before its node dies); the
// nodes of its hierarchy carry selected flags (1). Glued members (flag 2)
// belong to their group: never current by navigation, never selected by
// the selection walk, selected when their group is. Change marks 16
// (became selected) and 32 (stopped being selected) live only while
// selSetCurrobj redraws. A change reaches the rest of the program in this
// order: the old object and the tool (message 3), the views, the new
// current object, the active time, the controls, then the tool (message 4)
// and the new object.
#pragma once

#include <cstdint>

// Walk mode of the views' draw walks: 1, or 2 while the current hierarchy
// is only partly selected.
extern uint16_t selDrawMode;

// Makes the node (or none) current. selectMode is the selection walk's
// mode (bit 1 ignored: 3 node and sub-objects, 1, 0 nothing). how: low
// four bits the variant (0 and 3 normal, 1 full redraw, 2 after gluing),
// 0x80 no view redraw, 0x100 redraw even when no flag changed, 0x4000
// keep the active time when it is already the object's local time.
void selSetCurrobj(void* node, uint32_t selectMode, uint16_t how);
[[nodiscard]] void* selGetCurrobj();
// The current-object variable itself, for the erase and glue operations
// that delete or replace the object it holds.
[[nodiscard]] void** selCurrobjVariable();
// The last step of selSetCurrobj: the node becomes current and everyone
// is told.
void selFinishCurrobj(void* oldRoot, void* newRoot, void* node, uint16_t flags);
void selSetDrawMode(uint16_t flags);
// Mode 1: the node and its sub-objects (not glued members) selected, the
// rest of the hierarchy not; any other mode is a node-flag mask. Bit 31
// only asks. 0x80000000 when some flag changed (or would), else 0.
uint32_t selSelectSubtree(void* node, uint32_t mode);
[[nodiscard]] int32_t selIsSelected(void* node);
[[nodiscard]] int32_t selIsPartial(void* node);
[[nodiscard]] int32_t selIsSubpart(void* node);
[[nodiscard]] int32_t selIsLeaf(void* node);
[[nodiscard]] int32_t selIsInScene(void* node);
// Hierarchy navigation: with doIt 0 only 1 (possible) or 0; else 1 when
// something happened.
int32_t selUp(int32_t doIt);
int32_t selDown(int32_t doIt);
int32_t selNext(int32_t doIt);
int32_t selPrev(int32_t doIt);
// The ancestor of a node in a metaball group that sits directly in the
// group's primitive list; null outside a group.
[[nodiscard]] void* selFindMetaballMember(void* node);
// Puts the node in the place of the current object (the old one goes to
// the scene store); 0, or errBadInput for a partly selected object.
int32_t selReplaceCurrobj(void* node, int8_t redraw);

// Stores the centre of a level-of-detail group's box; -4 for other nodes.
int32_t lodGroupComputeCentre(void* node);
