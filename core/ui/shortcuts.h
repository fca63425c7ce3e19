// Shortcut keys: a table from key codes (virtual key in the low byte, 0x200
// Shift, 0x400 Ctrl, 0x800 Alt) to (state, value) commands of the state
// setter, the "Key Shortcuts" dialog's commands, and the shortcut file
// "voxlane.key" (one "KeyS" chunk of {command id, key code} pairs, the
// command id being the string id of the command's control help entry).
#pragma once

#include <cstdint>

struct ChunkFile;

inline constexpr uint16_t kShortcutShift = 0x200;
inline constexpr uint16_t kShortcutCtrl = 0x400;
inline constexpr uint16_t kShortcutAlt = 0x800;
inline constexpr uint16_t kShortcutFixed = 0x1;
inline constexpr uint16_t kShortcutToggle = 0x2;

struct ShortcutEntry {
    int16_t state;  // -1: a reserved key that runs nothing
    uint16_t value;
    uint16_t key;  // 0: free slot
    uint16_t flags;
};

// Builds the table with the reserved and default keys, then reads the
// user's shortcut file (its failure is ignored); 0 or -2.
[[nodiscard]] int32_t shortcutsLoad();
void shortcutsFree();
// 1 when the key was consumed, else 0.
[[nodiscard]] int32_t shortcutsRun(uint16_t keyCode);
[[nodiscard]] int32_t shortcutAdd(int16_t state, uint16_t value, uint16_t key, uint16_t flags);
// 0, or -1 when the key is fixed.
int32_t shortcutRemoveKey(uint16_t key);
int32_t shortcutAssign(int16_t state, uint16_t value, uint16_t key);
// As shortcutAssign, but refuses F8-F10 and asks before replacing a key.
int32_t shortcutAssignChecked(int16_t state, uint16_t value, uint16_t key);
[[nodiscard]] const ShortcutEntry* shortcutsFind(uint16_t key);
// The first three keys of (state, bit) in table order into keys[0..2] (0
// for missing ones); their number.
int32_t shortcutsKeysOf(uint16_t state, uint16_t bit, uint16_t* keys);
// The key's display name ("Ctrl S"), at most size - 1 characters; its length.
int32_t shortcutKeyName(uint16_t key, char* buffer, int32_t size);
// The handler of state 14 (the dialog's commands).
void shortcutsCommand(uint16_t state, uint16_t value, uint16_t old);
void shortcutsOpenDialog();
void shortcutsDialogSync();
// Writes "keylist.txt"; 0 or an error code.
[[nodiscard]] int32_t shortcutsWriteList();
[[nodiscard]] int32_t shortcutsReadFile();
[[nodiscard]] int32_t shortcutsWriteFile();
// Reads or writes the "KeyS" chunk by the chunk file's mode.
[[nodiscard]] int32_t shortcutsChunk(ChunkFile* f);
