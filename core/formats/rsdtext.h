// The text rules the four RSD files share: blank-separated words, '#'
// lines as comments, the polygon-list word ("3,5-9,12"), and the frame
// and texel conversions the reader and writer must agree on.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A whole file held in memory and read word by word. Holds: pos never
// passes text.size().
struct RsdText {
    std::string text;
    size_t pos = 0;
};

[[nodiscard]] bool rsdIsRegularFile(const std::string& path);
// Reads the file, no more than the size it had when opened;
// errFileNotFound when it cannot be opened or read, else 0.
[[nodiscard]] int32_t rsdTextLoad(RsdText* t, const std::string& path);
// The next word (comments and line ends skipped); 0, errRead at the end
// of the text, errEndOfFile inside a comment that the text ends.
[[nodiscard]] int32_t rsdTextWord(RsdText* t, std::string* word);
// The next word as a decimal (or hexadecimal) integer; errRead when it is
// none.
[[nodiscard]] int32_t rsdTextInt(RsdText* t, int32_t* out, int32_t base = 10);
[[nodiscard]] int32_t rsdTextFloat(RsdText* t, float* out);
[[nodiscard]] size_t rsdTextLeft(const RsdText* t);

// Texel scale factor of one texture side: w - 1 from 2 up, else w.
[[nodiscard]] inline float rsdTexelScale(int32_t side) {
    return float(side >= 2 ? side - 1 : side);
}
