// The type-manager bridge binding: the bridge library "BREATM32.DLL" is
// loaded at the start of each PostScript import and freed at its end; its
// six entries are resolved by their decorated names on first use. Font
// names a document does not contain are found through it (psFindFontFile).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridges/breatm32/breatm32.h"

// The bridge's module name (a test may name another file).
extern const char* gPsAtmLibrary;

// The bridge's own failure codes (its code set, not err.h's).
inline constexpr int32_t psAtmTooOld = -13;         // the type manager is older than 2.6
inline constexpr int32_t psAtmNoBridge = -14;       // the bridge library is missing
inline constexpr int32_t psAtmNoTypeManager = -18;  // the type manager is not present

// 0, psAtmNoBridge, psAtmNoTypeManager or psAtmTooOld; each failure shows
// its box once.
int32_t psAtmBind();
void psAtmUnbind();
// 1 when the bridge is loaded and its type manager is present and 2.6 or newer.
int32_t psAtmUsable();
int32_t psAtmGetVersion();
int32_t psAtmProperlyLoaded();
int32_t psAtmGetFontPaths(const char* menuName, char* paths);
int32_t psAtmGetMenuName(const char* postscriptName, char* menuName);
int32_t psAtmEnumFonts(AtmFontProc proc, void* user);
int32_t psAtmGetOutline(int16_t dc, int16_t character, const void* matrix, AtmMoveTo moveTo,
                        AtmLineTo lineTo, AtmCurveTo curveTo, AtmClosePath closePath, void* user);
// 1 with the font's outline file in path, 0 when not found.
int32_t psFindFontFile(const char* fontName, char* path, size_t pathSize);
// How often an entry was looked up in the bridge since it was loaded.
int32_t psAtmResolveCount();
