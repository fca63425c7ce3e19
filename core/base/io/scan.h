// The program's own formatted input and text-to-number conversion. Its
// rules, not the C library's: no locale, no octal from a leading zero in
// %i, scan sets without ranges, a default field width of 1024 (1 for %c),
// and floats converted by strToDouble.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The number of fields assigned, or -1 when none was and the input is at
// its end. %n is not counted; an unknown conversion letter is skipped.
int32_t strmScanEngine(FILE* file, const char* format, va_list args);
// Same rules over a text (for tests and in-memory callers).
int32_t strScanText(const char* text, const char* format, ...);
[[nodiscard]] double strToDouble(const char* text, char** end);
[[nodiscard]] double strPow10(int32_t n);
