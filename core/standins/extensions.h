// Stand-ins (weak least forms) of a subsystem not built yet.
// Extensions, filter plug-ins and the PostScript host calls: no extension
// listens, no plug-in is loaded or active.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

[[nodiscard]] void* plugFindByName(const char* name);
void plugFilterNodeToState(void* filterNode);
int32_t extAttrOnTrackCreate(int32_t frameType, void* obj);
int32_t extAttrOnRefresh(int32_t frameType, void* obj);
int32_t extAttrOnSetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnUnsetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnApply(int32_t frameType, void* obj, float time);
[[nodiscard]] int32_t plugCreateFilterNode(void* parent, void** out);
void plugSyncFilterState();
// Tells the active extension that the active time changed; its answer.
int32_t extFireActiveTimeChanged();
// The host's function caller behind callextfunc; arguments are pointer-sized
// words (value bits, or a direct pointer for strings and arrays).
uint32_t psHostCallFunction(uint32_t handle, const uintptr_t* args, int32_t count);
// The host's band flush for a changed range of page rows.
void psHostFlush(int32_t low, int32_t high);
void apiExitHook();
void plugInit();
void plugShutdown();
void plugUnloadIdle(int32_t all);
void extOnStateChange(int32_t depth, uint16_t index, uint16_t value);
void extReloadButtons();
// Right click on an extension button (state 597, its value).
void extOnButtonRightClick(uint16_t state, uint16_t value);
// Filter plug-ins: 1 when a filter slot of the scene holds an active one.
[[nodiscard]] int32_t plugAnyFilterActive();
// Runs the active filter plug-ins over a held-back picture: the row writer
// receives row -1 first, then each filtered row; the mask renderer is asked
// for a selection mask (one byte a pixel) when a plug-in wants one. 0 or a
// negative error code.
using PlugRowWriterFn = int32_t (*)(void* arg, uint8_t* row, int32_t rowIndex, int32_t write);
using PlugMaskFn = int32_t (*)(void* arg, uint8_t* mask, int32_t mode, const char* objectName);
[[nodiscard]] int32_t plugRunPostFilters(PlugRowWriterFn rowWriter, void* writerArg,
                                         PlugMaskFn maskRenderer, void* maskArg, ...);
