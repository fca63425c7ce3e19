// The extension manager: eight slots behind the buttons of the extension
// panel (state 597), each holding one extension module (a shared object
// ".vlx" with the four entry points of vlxapi.h). At most one slot is
// active. The manager loads and unloads modules, turns them on and off,
// keeps the paths in states 601-608 for the settings file, switches the
// active extension off when an unrelated command runs, and relays the
// core's notifications to the modules. Modules are loaded only from a file
// the user chose in the file dialog or that the settings file names.
#pragma once

#include <cstdint>

#include "vlxapi.h"

inline constexpr int32_t kExtSlotCount = 8;
inline constexpr uint16_t kExtToolId = 153;

// Slot queries by extension id (the slot number 1..8).
[[nodiscard]] int32_t extIsActive(int32_t id);
[[nodiscard]] int32_t extSlotOfId(int32_t id);
[[nodiscard]] const char* extSlotFileName(int32_t id);
[[nodiscard]] int32_t extSlotDirLength(int32_t id);
// The five callbacks of an extension attribute type (internal frame type),
// kept for the slot that registered them.
void extSetAttrCallbacks(int32_t id, int32_t frameType, const vlxATTR_CALLBACKS* callbacks);
// The copy of a type's data description the manager keeps (the module's
// own array may go away); null when memory runs out.
[[nodiscard]] const uint16_t* extKeepDescription(int32_t id, int32_t frameType,
                                                 const uint16_t* description, int32_t length);

// Loading, unloading, turning on and off (slot n 1..8).
int32_t extSlotLoad(int32_t n, const char* fileName, int32_t dirLength, int32_t showMessages);
void extSlotUnload(int32_t n);
int32_t extSlotActivate(int32_t n);
void extSlotDeactivate(int32_t n);
// Slot 0: the active one.
void extManagerDeactivate(int32_t n);
int32_t extSlotLoadFile(int32_t n, const char* fileName);
// The file dialog; the chosen path's directory length, or -1 when cancelled.
int32_t extChooseFile(char* path, int32_t size);
// Every slot emptied and every button blank again.
void extUnloadAll();

// The panel's side (state 597).
int32_t extOnButtonClick(uint16_t index, uint16_t value);
// The button path with a file to load when the button binds a module
// (null: the file dialog asks).
int32_t extClickWithFile(uint16_t index, uint16_t value, const char* fileName);
void extOnButtonRightClick(uint16_t index, uint16_t value);
// The module whose bitmap a pressed image shows, or null.
[[nodiscard]] void* extButtonModule(uint16_t index, uint16_t value);
// Images of slot n's button: 1 (blank) or 2 (blank and the module's); the
// state bit of the one shown.
[[nodiscard]] int32_t extButtonImageCount(int32_t n);
[[nodiscard]] uint16_t extButtonCurrentBit(int32_t n);
// What the panel shows on slot n's button: its images with their state
// bits and the one shown, the module's bitmap and help text ids (read from
// the module's resources), and a number that changes whenever the images
// do, so that the panel drops the bitmaps it loaded for them. 0 for a slot
// out of range.
struct ExtButtonView {
    int32_t images;
    uint16_t bits[2];
    int32_t current;
    uint16_t bitmapId;
    uint16_t helpId;
    uint32_t serial;
};
int32_t extButtonView(int32_t n, ExtButtonView* out);
void extSetButtonPressed(int32_t n);

// Notifications from the rest of the core.
void extOnStateChange(int32_t depth, uint16_t index, uint16_t value);
void extReloadButtons();
void extFireSelectionChanged();
int32_t extFireActiveTimeChanged();
int32_t extAttrOnTrackCreate(int32_t frameType, void* obj);
int32_t extAttrOnRefresh(int32_t frameType, void* obj);
int32_t extAttrOnSetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnUnsetKey(int32_t frameType, void* obj, float time);
int32_t extAttrOnApply(int32_t frameType, void* obj, float time);
void extRegisterStateHandlers();

// The application's exit routine calls this once before the core shuts
// down; nothing is left to do then.
void apiExitHook();
