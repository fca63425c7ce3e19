// Typed value parsers shared by the option parser and the procedure
// descriptions. Numbers are decimal in the "C" locale whatever the
// program's locale is; a value that does not start with a number stores
// the type's default. Conversions to integers saturate before they wrap,
// so an absurd number cannot overflow.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/render/options.h"

namespace vlr {
namespace {

// Casting an out-of-range double to int32_t is undefined in C++, so the limits are tested first.
// NaN needs its own test because it compares false with both limits, and readNumber can deliver it
// from the text nan.
int32_t toInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);  // truncation toward zero
}

// Reads up to max comma-separated fields; present[i] says whether field i
// started with a number. Returns the number of fields seen.
template <typename T, typename Reader>
int readGroup(const char* v, T* vals, bool* present, int max, Reader read) {
    int i = 0;
    const char* p = v;
    // The text 1,,3 counts as three fields with present false for the middle one, while a trailing
    // comma adds none, so "1," is one field. vals[i] may stay unset when its field has no number,
    // so callers must look at present before using it.
    while (p != nullptr && *p != '\0' && i < max) {
        present[i] = read(p, &vals[i]) > 0;
        ++i;
        p = std::strchr(p, ',');
        if (p != nullptr) ++p;
    }
    return i;
}

int readDoubles(const char* v, double* vals, bool* present, int max) {
    return readGroup(v, vals, present, max,
                     [](const char* p, double* out) { return readNumber(p, out); });
}

// Fills dest[0..count) from a group of numbers, default d for missing ones.
template <typename T, typename Conv>
void numberGroup(const char* v, T* dest, int count, double d, Conv conv) {
    // There is room for eight numbers, so count must not exceed 8. The default goes through conv
    // as well: parseColorShorts passes 1.0 and a missing component becomes 1024.
    double vals[8];
    bool present[8] = {};
    const int seen = readDoubles(v, vals, present, count);
    for (int i = 0; i < count; ++i) dest[i] = conv(i < seen && present[i] ? vals[i] : d);
}

// Gives the bytes that the case of the same code in parseValue writes for one element. The two
// switches must stay in step, because parseValue spaces its array copies by this size.
size_t elementBytes(int code) {
    switch (code) {
        case 1:
        case 5:
            return 1;
        case 2:
            return 2;
        case 3:
        case 4:
        case 6:
        case 7:
        case 11:
            return 4;
        case 8:
        case 9:
            return 12;
        case 10:
        case 12:
        case 15:
            return 8;
        case 13:
            return 16;
        case 14:
            return 32;
        default:
            return 0;
    }
}

}  // namespace

// Returns the number of characters consumed, leading blanks and sign included, or 0 with *out
// untouched when no number starts the text. Whatever follows the number is ignored.
size_t readNumber(const char* text, double* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    // from_chars takes a leading minus but no plus, so the plus is skipped by hand. Without this
    // test +-5 would then be read as -5.
    if (*p == '+' && (p[1] == '-' || p[1] == '+')) return 0;
    if (*p == '+') ++p;
    double v = 0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Keep the sign and size of an absurd number rather than dropping it.
        v = (*p == '-') ? -HUGE_VAL : HUGE_VAL;
        if (end == p) return 0;
    } else if (ec != std::errc()) {
        return 0;
    }
    (void)start;
    *out = v;
    return static_cast<size_t>(end - text);
}

// Follows readNumber's return convention, but stops at the first character that is not a digit, so
// 3.7 yields 3.
size_t readInteger(const char* text, long* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' && p[1] != '-') ++p;
    long v = 0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), v, 10);
    if (ec == std::errc::result_out_of_range) {
        v = (*p == '-') ? INT32_MIN : INT32_MAX;
    } else if (ec != std::errc()) {
        return 0;
    }
    // Where long has 64 bits, 3000000000 parses without an error and still has to be clamped here,
    // since the callers narrow the result to int32_t.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = v;
    return static_cast<size_t>(end - text);
}

void parseIntValue(const char* v, int32_t* dest) {
    long n = 0;
    *dest = readInteger(v, &n) > 0 ? static_cast<int32_t>(n) : 0;
}

// Keeps the low byte of the parsed integer, so 200 is stored as -56, the same bits as an unsigned
// 200.
void parseByteValue(const char* v, int8_t* dest) {
    int32_t n;
    parseIntValue(v, &n);
    *dest = static_cast<int8_t>(n);
}

void parseShortValue(const char* v, int16_t* dest) {
    int32_t n;
    parseIntValue(v, &n);
    *dest = static_cast<int16_t>(n);
}

void parseFloatValue(const char* v, float* dest) {
    double d = 0;
    *dest = readNumber(v, &d) > 0 ? static_cast<float>(d) : 0.0f;
}

// Stores 16.16 fixed point: 1.5 becomes 98304. An input of 40000 would need 2621440000 and
// saturates at INT32_MAX.
void parseFixedValue(const char* v, int32_t* dest) {
    double d = 0;
    *dest = readNumber(v, &d) > 0 ? toInt32(d * 65536.0) : 0;
}

void parseFixedList(const char* v, int32_t dest[3]) {
    numberGroup(v, dest, 3, 0.0, [](double d) { return toInt32(d * 65536.0); });
}

void parseVector3(const char* v, float dest[3]) {
    numberGroup(v, dest, 3, 0.0, [](double d) { return static_cast<float>(d); });
}

void parseVector2(const char* v, float dest[2]) {
    numberGroup(v, dest, 2, 0.0, [](double d) { return static_cast<float>(d); });
}

// The conversion truncates, so 0.5 gives 127.5 and stores 127. Missing components become 0 here,
// while the colour parsers below fill in 1.0.
void parseColorBytes(const char* v, uint8_t dest[4]) {
    numberGroup(v, dest, 4, 0.0, [](double d) { return static_cast<uint8_t>(toInt32(d * 255.0)); });
}

void parseColorShorts(const char* v, int16_t dest[4]) {
    numberGroup(v, dest, 4, 1.0,
                [](double d) { return static_cast<int16_t>(toInt32(d * 1024.0)); });
}

void parseColor4(const char* v, float dest[4]) {
    numberGroup(v, dest, 4, 1.0, [](double d) { return static_cast<float>(d); });
}

void parseColor4List(const char* v, float dest[8]) {
    double vals[8];
    bool present[8] = {};
    const int seen = readDoubles(v, vals, present, 8);
    for (int i = 0; i < 8; ++i)
        dest[i] = (i < seen && present[i]) ? static_cast<float>(vals[i]) : 1.0f;
    // Four fields or fewer describe one colour, which is repeated as the second: 0.5 gives 0.5, 1,
    // 1, 1 twice. From five fields on, missing components of the second colour stay at 1.0.
    if (seen <= 4) std::memcpy(dest + 4, dest, 4 * sizeof(float));
}

void parseIntList(const char* v, int32_t dest[2]) {
    long vals[2];
    bool present[2] = {};
    const int seen = readGroup(v, vals, present, 2,
                               [](const char* p, long* out) { return readInteger(p, out); });
    for (int i = 0; i < 2; ++i)
        dest[i] = (i < seen && present[i]) ? static_cast<int32_t>(vals[i]) : 0;
}

// Returns the length stored, without the terminator, and cuts the text to fit: a quoted abc with
// capacity 3 stores ab and returns 2. A null dest or zero capacity writes nothing.
size_t parseQuotedString(const char* v, char* dest, size_t capacity) {
    if (dest == nullptr || capacity == 0) return 0;
    const char* from = v;
    size_t n = std::strlen(v);
    if (*v == '"') {
        from = v + 1;
        n = n >= 2 ? n - 2 : 0;  // the closing quote is the last character
    }
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(dest, from, n);
    dest[n] = '\0';
    return n;
}

// The text lists the matrix row by row, but dest is filled column by column: with n = m = 2, the
// text 1,2,3,4 is stored as 1, 3, 2, 4. Empty or absent fields keep the identity's value, so a
// lone 2 changes just the first element.
void parseMatrix(const char* v, float* dest, int n, int m) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) dest[i + j * n] = (i == j) ? 1.0f : 0.0f;
    const char* p = v;
    for (int row = 0; row < n && p != nullptr && *p != '\0'; ++row) {
        for (int k = 0; k < m && p != nullptr && *p != '\0'; ++k) {
            double d;
            if (readNumber(p, &d) > 0) dest[row + k * n] = static_cast<float>(d);
            p = std::strchr(p, ',');
            if (p != nullptr) ++p;
        }
    }
}

// The codes optArrayBase + 1 to optArrayBase + 15 parse the text once and store the same value
// kShadeRun times, so dest must have room for that many elements. capacity is used for strings
// alone; for the other types the caller must supply a large enough dest.
void parseValue(int type, const char* value, void* dest, size_t capacity) {
    if (type == optString) {
        parseQuotedString(value, static_cast<char*>(dest), capacity);
        return;
    }
    const bool array = type > optArrayBase && type <= optArrayBase + 15;
    const int code = array ? type - optArrayBase : type;
    // 32 bytes hold the largest element, the eight floats of code 14.
    uint8_t one[32];
    void* target = array ? one : dest;
    switch (code) {
        case 1:
            parseByteValue(value, static_cast<int8_t*>(target));
            break;
        case 2:
            parseShortValue(value, static_cast<int16_t*>(target));
            break;
        case 3:
        case 4:
            parseIntValue(value, static_cast<int32_t*>(target));
            break;
        case 5:
            *static_cast<char*>(target) = value[0];
            break;
        case 6:
            parseFloatValue(value, static_cast<float*>(target));
            break;
        case 7:
            parseFixedValue(value, static_cast<int32_t*>(target));
            break;
        case 8:
            parseFixedList(value, static_cast<int32_t*>(target));
            break;
        case 9:
            parseVector3(value, static_cast<float*>(target));
            break;
        case 10:
            parseVector2(value, static_cast<float*>(target));
            break;
        case 11:
            parseColorBytes(value, static_cast<uint8_t*>(target));
            break;
        case 12:
            parseColorShorts(value, static_cast<int16_t*>(target));
            break;
        case 13:
            parseColor4(value, static_cast<float*>(target));
            break;
        case 14:
            parseColor4List(value, static_cast<float*>(target));
            break;
        case 15:
            parseIntList(value, static_cast<int32_t*>(target));
            break;
        // Leaving by return matters for the array codes: a break would reach the copy loop below
        // with one not filled in.
        default:
            return;  // 16-20 and unknown codes store nothing
    }
    if (array) {
        const size_t size = elementBytes(code);
        for (int i = 0; i < kShadeRun; ++i)
            std::memcpy(static_cast<uint8_t*>(dest) + i * size, one, size);
    }
}

}  // namespace vlr
