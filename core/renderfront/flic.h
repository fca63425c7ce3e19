// FLIC animation writer: rendered frames as an 8-bit FLC file (magic
// 0xAF12), the first frame as a byte-run image with its palette, every later
// one as a word delta against the one before, and a ring frame back to the
// first at the end. Frames arrive as tables of the "FLC" format created on
// the output's file name; the writer registry joins them to the writer.
#pragma once

#include <cstdint>

#include "core/base/stateids.h"
#include "core/render/status.h"

struct RenderOutputOptions;

namespace vlr {
struct Table;
}

inline constexpr uint16_t kWriterKindFlic = 6;
inline constexpr uint16_t kFlicUniversalPalette = 1;
inline constexpr uint16_t kFlicPaletteFirstFrame = 2;
inline constexpr uint16_t kFlicPaletteEachFrame = 4;
inline constexpr uint16_t kFlicDither = 8;

// Runs the FLIC options dialog, then builds the writer for the options'
// size and file; 0, -8 when the dialog is cancelled (nothing is made), -2
// out of memory, -175 when the file cannot be created or its header written.
[[nodiscard]] int32_t flicWriterCreate(RenderOutputOptions* options);
// Writes the ring frame and the header, closes the file and frees the
// writer registered under the options' file name; nothing without one.
void flicWriterClose(RenderOutputOptions* options);

int flicIdentify(const char* searchPath, const char* fileName);
[[nodiscard]] vlr::RenderStatus flicTableSetup(vlr::Table* t);
