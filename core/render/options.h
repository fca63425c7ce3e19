// Option strings and value parsers. Renderers, tables, table formats and
// procedure descriptions take their settings as blank-separated key=value
// words; a value is one number, a comma-separated group of numbers or a
// string. Parsing is lenient: unknown keys, bad numbers and short groups
// leave the documented defaults. Numbers are read in the "C" locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/status.h"

namespace vlr {

// Value type codes of an option descriptor. 1-15 store one value; 21-35
// (except 25) parse as code - 20 and store the value 32 times, one per
// sample of a shading run; 25 is a quoted string.
enum OptionType : int16_t {
    optByte = 1,
    optShort = 2,
    optInt = 3,
    optLong = 4,
    optChar = 5,
    optFloat = 6,
    optFixed = 7,
    optFixedList = 8,
    optVector3 = 9,
    optVector2 = 10,
    optColorBytes = 11,
    optColorShorts = 12,
    optColor4 = 13,
    optColor4List = 14,
    optIntList = 15,
    optArrayBase = 20,
    optString = 25,
};

inline constexpr int kShadeRun = 32;
inline constexpr int kMaxWords = 32;

struct OptionDesc {
    const char* name;  // compared exactly; null ends the table
    void* destination;
    int16_t type;   // OptionType
    int16_t spare;  // not read; callers set 1
    // Bytes at destination for a string value (type 25); a string option
    // with capacity 0 stores nothing. Other types ignore it.
    uint32_t capacity;
};

// Splits text in place at the separator characters into at most 32 words;
// words needs 33 entries (a null follows the last). Returns non-zero when
// fewer than minWords were found.
int splitWords(char* text, int minWords, const char* separators, int* count, char** words);

// Parses blank/tab-separated key=value words into the descriptors' targets.
// 0, or TABLE_ERROR | NO_MEMORY when the working copy cannot be made.
[[nodiscard]] RenderStatus parseOptions(const OptionDesc* desc, const char* text);

// Parses one value text into dest as type code `type` (1-35); unknown codes
// store nothing. capacity bounds a string value.
void parseValue(int type, const char* value, void* dest, size_t capacity);

void parseByteValue(const char* v, int8_t* dest);
void parseShortValue(const char* v, int16_t* dest);
void parseIntValue(const char* v, int32_t* dest);
void parseFloatValue(const char* v, float* dest);
void parseFixedValue(const char* v, int32_t* dest);
void parseFixedList(const char* v, int32_t dest[3]);
void parseVector3(const char* v, float dest[3]);
void parseVector2(const char* v, float dest[2]);
void parseColorBytes(const char* v, uint8_t dest[4]);
void parseColorShorts(const char* v, int16_t dest[4]);
void parseColor4(const char* v, float dest[4]);
void parseColor4List(const char* v, float dest[8]);
void parseIntList(const char* v, int32_t dest[2]);
// Copies the string (without its surrounding quotes) into dest of capacity
// bytes, cut to fit and always terminated; returns the length copied.
size_t parseQuotedString(const char* v, char* dest, size_t capacity);
// Sets the n x m matrix (element (i, j) at i + j * n) to the identity, then
// reads comma-separated numbers in row order into it.
void parseMatrix(const char* v, float* dest, int n, int m);

// Reads a decimal number in the "C" locale from the start of text; returns
// the characters used (0 when text does not start with a number).
size_t readNumber(const char* text, double* out);
size_t readInteger(const char* text, long* out);

}  // namespace vlr
