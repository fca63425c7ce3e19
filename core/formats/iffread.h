// Reading the big-endian IFF chunks of the LightWave and Imagine readers:
// every failure of the stream is a read error, and every size is checked
// against the bytes the file still holds.
#pragma once
#include <cstdint>

#include "core/base/err.h"
#include "core/base/io/stream.h"

// Wraps a seekable stream with bounds-checked access to chunk data. iffOpen must run first: it
// measures the file and returns to the starting position, and the reads, skips and seeks then test
// each request against that size before they move the stream. Counts are 64-bit, so multiplying
// them by the word size does not wrap for any 32-bit chunk size.
struct IffReader {
    FileStream* s;
    int64_t fileSize;
};

inline int32_t iffOpen(IffReader* r, FileStream* s) {
    r->s = s;
    int32_t here = strmTell(s);
    if (here < 0 || strmSeek(s, 0, 2) < 0) return errRead;
    int32_t size = strmTell(s);
    if (size < 0 || strmSeek(s, here, 0) < 0) return errRead;
    r->fileSize = size;
    return 0;
}
// When the position cannot be told it gives the end of the file, so iffLeft is 0 and a read or
// skip of one byte or more fails.
inline int64_t iffTell(const IffReader& r) {
    int32_t pos = strmTell(r.s);
    return pos < 0 ? r.fileSize : pos;
}
inline int64_t iffLeft(const IffReader& r) {
    return r.fileSize - iffTell(r);
}
inline int32_t iffRead(const IffReader& r, void* bytes, int64_t n) {
    if (n < 0 || n > iffLeft(r)) return errRead;
    return strmRead(r.s, bytes, int32_t(n)) < 0 ? errRead : 0;
}
inline int32_t iffRead16(const IffReader& r, void* words, int64_t n) {
    if (n < 0 || 2 * n > iffLeft(r)) return errRead;
    return strmRead16(r.s, words, int32_t(n)) < 0 ? errRead : 0;
}
inline int32_t iffRead32(const IffReader& r, void* words, int64_t n) {
    if (n < 0 || 4 * n > iffLeft(r)) return errRead;
    return strmRead32(r.s, words, int32_t(n)) < 0 ? errRead : 0;
}
inline int32_t iffSkip(const IffReader& r, int64_t n) {
    if (n < 0 || n > iffLeft(r)) return errRead;
    return strmSeek(r.s, int32_t(n), 1) < 0 ? errRead : 0;
}
inline int32_t iffSeek(const IffReader& r, int64_t pos) {
    if (pos < 0 || pos > r.fileSize) return errRead;
    return strmSeek(r.s, int32_t(pos), 0) < 0 ? errRead : 0;
}
// The first character goes into the top byte, to match an id read as one big-endian word: "OBJ "
// gives 0x4F424A20.
inline uint32_t iffTag(const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}
