// Stand-ins (weak least forms) of a subsystem not built yet.
// Extensions and the PostScript host calls: no extension listens.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

int32_t extAttrOnTrackCreate(int32_t frameType, void* obj);
int32_t extAttrOnRefresh(int32_t frameType, void* obj);
int32_t extAttrOnSetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnUnsetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnApply(int32_t frameType, void* obj, float time);
// Tells the active extension that the active time changed; its answer.
int32_t extFireActiveTimeChanged();
// Tells the active extension that the selection changed.
void extFireSelectionChanged();
// The host's function caller behind callextfunc; arguments are pointer-sized
// words (value bits, or a direct pointer for strings and arrays).
uint32_t psHostCallFunction(uint32_t handle, const uintptr_t* args, int32_t count);
// The host's band flush for a changed range of page rows.
void psHostFlush(int32_t low, int32_t high);
void apiExitHook();
void extOnStateChange(int32_t depth, uint16_t index, uint16_t value);
void extReloadButtons();
// Right click on an extension button (state 597, its value).
void extOnButtonRightClick(uint16_t state, uint16_t value);
