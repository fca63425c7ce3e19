// The settings file "voxlane.cfg" in the program directory: a text chunk
// file holding "cfig" (saved state variables by key name) and "cpos"
// (panel positions). Read at start-up over the defaults, written at exit.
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
// The panel-position chunk "cpos" (text form only; binary: -1).
[[nodiscard]] int32_t panelPositionsChunk(ChunkFile* f);
