// The Type 1 font-outline bridge "breatm32": the six entry points the
// PostScript import resolves by their decorated names ("_breATMGetMenuName@8"
// and so on). The bridge finds installed Type 1 fonts through fontconfig and
// reads their outlines with FreeType. Results are 0 on success or a negative
// code; the bridge shows no messages.
#pragma once

#include <cstdint>

extern "C" {

// An outline point: two 32-bit values.
struct AtmPoint {
    int32_t x;
    int32_t y;
};

// One font of an enumeration: five values, then 8 and 32 bytes.
struct AtmFontRecord {
    int32_t values[5];
    uint8_t info8[8];
    uint8_t info32[32];
};
static_assert(sizeof(AtmFontRecord) == 60);

// The outline procedures of breATMGetOutline, called in record order; each
// returns non-zero to go on.
using AtmMoveTo = int32_t (*)(const AtmPoint* p, void* user);
using AtmLineTo = int32_t (*)(const AtmPoint* p, void* user);
using AtmCurveTo = int32_t (*)(const AtmPoint* p1, const AtmPoint* p2, const AtmPoint* p3,
                               void* user);
using AtmClosePath = int32_t (*)(void* user);
using AtmFontProc = int32_t (*)(const AtmFontRecord* font, const char* name, uint32_t head,
                                void* user);

// The result codes.
enum AtmResult : int32_t {
    atmOk = 0,
    atmNoFont = -1,           // no such font (or its menu name does not fit)
    atmNoBuffer = -4,         // no exchange buffer, or the type manager stopped
    atmEntryMissing = -5,     // set up, but the entry is not there
    atmNotSetUp = -6,         // breATMProperlyLoaded has not succeeded
    atmStopped = -8,          // a procedure returned 0
    atmNullProcedure = -102,  // a procedure is null
    atmBusy = -227,           // an exchange is already in progress
};

// The menu-name buffer and the font path record: four 260-byte paths, the
// outline file first.
constexpr int32_t kAtmMenuNameSize = 32;
constexpr int32_t kAtmPathSize = 260;
constexpr int32_t kAtmPathRecordSize = 1040;

int32_t breATMProperlyLoaded();
int32_t breATMGetVersion();
int32_t breATMGetMenuName(const char* postscriptName, char* menuName);
int32_t breATMGetFontPaths(const char* menuName, char* paths);
int32_t breATMGetOutline(void* dc, int32_t character, const void* matrix, AtmMoveTo moveTo,
                         AtmLineTo lineTo, AtmCurveTo curveTo, AtmClosePath closePath, void* user);
int32_t breATMEnumFonts(AtmFontProc proc, void* user);
}
