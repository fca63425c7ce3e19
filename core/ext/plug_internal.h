// Records and operations shared by the plug-in files of this folder.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/node.h"
#include "core/ext/plug.h"
#include "platform/filter/filterplug.h"
#include "platform/win32/win32.h"

inline constexpr int32_t kPlugPathMax = 255;
inline constexpr int32_t kPlugSlots = 4;
inline constexpr int32_t kPlugIdleMs = 180000;
inline constexpr uint16_t kStatePlugUse = 0x8000;  // state 0: use plug-ins at all
inline constexpr int16_t kStatePlugPending = 243;  // the pending-change flag

// The older module info block.
struct PlugModuleInfo {
    int16_t version, subVersion, priority, generalInfoSize, typeInfoSize, modes;
    uint32_t requiredHost;
};

// One catalogued or loaded filter.
struct PluginRecord {
    char category[kPlugNameMax + 1];
    char name[kPlugNameMax + 1];
    char path[kPlugPathMax + 1];
    int16_t initOutput;
    int16_t resourceIndex;
    PlugModuleInfo info;
    intptr_t data;          // the plug-in's own word, kept across calls
    FilterRecord* block;    // the parameter block; null in catalogue entries
    HMODULE module;         // null in catalogue entries
    FilterEntryFn entry;
    int32_t lastUse;        // tick count; -1 in use now
    FilterHandle slotParameters[kPlugSlots];
};
struct PluginCatalogueEntry {
    ListNode link;
    PluginRecord record;
};


// ---- host binding (plughost.cpp) ----
// The host library's name, as LoadLibrary takes it ("FILTBAY32.DLL").
extern const char* gPlugHostLibrary;
// 0, -14 (host missing) or -13 (wrong version).
int32_t plugHostLoad();
void plugHostUnload();
[[nodiscard]] int32_t plugHostLoaded();
void plugHostInitFilterRecord(FilterRecord* block);
void plugHostSetupFilterRec(FilterRecord* block, void* in, void* out, void* mask, int32_t width,
                            int32_t height, int32_t rowBytes, uint32_t foreground,
                            uint32_t background);
[[nodiscard]] int32_t plugHostGetVersion();
[[nodiscard]] int32_t plugHostInitPlugsVar();
// The plug-in's result; -128 without a host. After the call the
// floating-point environment is the program's default again.
int16_t plugHostCallPlugin(PluginRecord* record, void* inBase, void* outBase, void* maskBase,
                           HWND owner, int16_t selector);
void plugHostGlobalFree(PluginRecord* record);

// ---- resources (plugres.cpp) ----
// A module's file read as an image, never run: its resource sections and
// the names it exports.
struct PlugModuleImage;
[[nodiscard]] PlugModuleImage* plugImageOpen(const char* path);
void plugImageClose(PlugModuleImage* image);
// The bytes of a resource of a type ("PiPL", "_8BFM", "PiMI") and id; null
// when missing.
[[nodiscard]] const uint8_t* plugImageResource(const PlugModuleImage* image, const char* type,
                                               uint32_t id, uint32_t* length);
// The ids of the module's "PiPL" resources in file order; the count.
[[nodiscard]] int32_t plugImageResourceIds(const PlugModuleImage* image, const char* type,
                                           uint32_t* ids, int32_t capacity);
[[nodiscard]] int32_t plugImageExports(const PlugModuleImage* image, const char* symbol);
// 1 with the property's data and length, 0 when absent or cut short.
[[nodiscard]] int32_t plugFindProperty(const uint8_t* resource, uint32_t length, uint32_t key,
                                       const uint8_t** data, uint32_t* dataLength);
// Read one filter into the record; 0 or the reading error (-2 .. -6).
// With a catalogue the filter is appended there instead (catalogue flag).
int32_t plugReadPiPL(PluginRecord* record, uint32_t id, int32_t catalogue, const char* path,
                     const PlugModuleImage* image);
// Cataloguing (index <= 0): every pair; loading: pair index only. 0 or the
// error of the last pair read.
int32_t plugReadPiMI(PluginRecord* record, int32_t index, const char* path,
                     const PlugModuleImage* image);
// 0, or -1 / -14 with error -3 (Part of the catalogue scan).
int32_t plugEnumPiPL(const PlugModuleImage* image, const char* path, PluginRecord* record,
                     int32_t* error);

// ---- catalogue (plugcat.cpp) ----
// Appends a copy of the record to the catalogue; -6 without memory.
int32_t plugCatalogueAppend(const PluginRecord* record);
// 0, -2 (out of memory) or -151 (the folder cannot be listed).
int32_t plugScanFolder(int32_t control);
[[nodiscard]] HMODULE plugLoadModule(PluginRecord* record, int32_t index, const char* path,
                                     int32_t* error);
[[nodiscard]] PluginRecord* plugFindLoaded(const char* name);
// 1-based position; 0 for "" or "(None)"; -1 when absent.
[[nodiscard]] int32_t plugCatalogueIndex(const char* name);
void plugCatalogueNameAt(int32_t index, char* buffer);
[[nodiscard]] int32_t plugCatalogueCount();
void plugFreeRecord(PluginRecord* record);
void plugFreeLoaded();
void plugFreeCatalogue();
int32_t plugFreeGlobalBlock(PluginRecord* record, FilterHandle* word);
void CALLBACK plugIdleTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
[[nodiscard]] int32_t plugNameInUse(const char* name);
int32_t plugCompareNames(ListNode* a, ListNode* b);
[[nodiscard]] int32_t plugTickCount();
// Shows string 7037 with the plug-in's name and the code under title 5001.
void plugReportError(const char* name, int32_t code);

// ---- slots (plugslot.cpp) ----
[[nodiscard]] FilterNode* plugFilterNodeAt(int32_t slot);
[[nodiscard]] int32_t plugFilterNodeIndex(const void* node);
int32_t plugFilterNodeDuplicate(void* source, void** copy);
void plugSetSlotPlugin(PluginRecord* record, int32_t slot);
void plugSlotFromState(int32_t slot);
[[nodiscard]] PluginRecord* plugFindLoadedForSlot(int32_t slot, char* nameBuffer);
int32_t plugFilterCommand(uint16_t index, uint16_t old, uint16_t* value);
void plugSlotStateVars(int32_t slot, int16_t* fore, int16_t* back);
void plugRegisterStateHandlers();
