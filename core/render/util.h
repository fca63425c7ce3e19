// Small services of the rendering library: the timing and memory report,
// component version records, the 16-bit pseudo-random generator, fast
// remainder, 16.16 fixed-point product and a case-blind name comparison.
// Time comes from a monotonic clock.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

// --- timer report ----------------------------------------------------------

// null switches the report off; "stdout"/"STDOUT", "stderr"/"STDERR" or a
// file name (opened for writing, text). Sets the base time to now and
// returns it (hundredths of a second).
int64_t timerInit(const char* target);
// Closes a file the timer opened and switches the report off.
void timerClose();
// "%7.2f secs: %8ld curr, %8ld high" and ",  label\n" (or "\n") when a
// target is set.
void timerReport(const char* label);
// Hundredths of a second since timerInit (monotonic).
int64_t timerTicks();
// Spins until n hundredths have passed; n <= 0 returns at once.
void busyWait(int64_t n);
// The local date and time, "Mmm dd hh:mm:ss yyyy\n", in a static buffer.
const char* timeText();

// --- version records ---------------------------------------------------------

struct VersionRecord {
    uint16_t major, minor, patch;
    char date[9];
    char name[12];
};
inline constexpr int kVersionRecordBytes = 27;  // its stored size

void getSystemVersion(VersionRecord* v);  // 2, 7, 2, empty texts
void PxlSystemVer(VersionRecord* v);
void PxlStubVer(VersionRecord* v);
// Disabled components: 65535 three times, "00/00/00", "Stubbed Out".
void PxlTbXFmtVerS(VersionRecord* v);
void PxlTbXIntVerS(VersionRecord* v);
void PxlSdwVolVerS(VersionRecord* v);
void PxlScanLnVerS(VersionRecord* v);
void PxlRenderVerS(VersionRecord* v);
void PxlLnDrawVerS(VersionRecord* v);
void PxlLogVer(VersionRecord* v);  // 2, 7, 2, empty texts
// Writes a version record in its 27-byte stored form (little-endian).
void versionRecordBytes(const VersionRecord* v, uint8_t out[kVersionRecordBytes]);

// --- random, arithmetic, names ---------------------------------------------

void seedRandom(uint16_t* state, uint16_t seed);
// state = (397 x (65535 - state)) mod 65537 in 16 bits; returns it.
uint16_t nextRandom(uint16_t* state);
// a mod b for a >= 0, b > 0.
int32_t fastMod(int32_t a, int32_t b);
// (a x b) / 65536 in floating point, truncated toward zero.
int32_t mulFix1616(int32_t a, int32_t b);
// 0 when equal ignoring the case of A-Z, else 1.
int nameCmp(const char* a, const char* b);

}  // namespace vlr
