// The settings file "voxlane.cfg": a text chunk file holding "cfig" (saved
// state variables by key name) and "cpos" (panel positions), kept in the
// user's folder (fsUserFilePath; a copy shipped in the program directory
// is read while the user has none). Read at start-up over the defaults,
// written at exit through a part file that replaces the old one.
#pragma once
#include <cstdint>

struct ChunkFile;

[[nodiscard]] int32_t configInit();
void configShutdown();
[[nodiscard]] int32_t configLoad();
[[nodiscard]] int32_t configReadFile();
[[nodiscard]] int32_t configSave();
// Reads or writes the "cfig" chunk; text form only (binary: -1).
[[nodiscard]] int32_t configSerialize(ChunkFile* f);
// The panel-position chunk "cpos" (text form only; binary: -1). Names read
// are cut to kPanelNameMax - 1 characters.
[[nodiscard]] int32_t panelPositionsChunk(ChunkFile* f);

// The panel rows the chunk reads and writes, bound by the panel manager.
inline constexpr int32_t kPanelNameMax = 64;
struct PanelPositionRows {
    int32_t (*count)();
    const char* (*name)(int32_t row);
    void (*get)(int32_t row, int16_t* x, int16_t* y);
    // Takes a position read for the row (a centred row stays centred).
    void (*set)(int32_t row, int16_t x, int16_t y);
};
void panelPositionsBind(const PanelPositionRows* rows);
