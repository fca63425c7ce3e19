// gzip (RFC 1952) and deflate (RFC 1951) decoding, our own. Compressed
// worlds (".wrz", ".wrl.gz") are inflated into a file of the private
// temporary folder before the reader opens them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/err.h"

// Result codes, in the system's code set.
inline constexpr int32_t gzErrNoMemory = errNoMemory;
inline constexpr int32_t gzErrFormat = errBadFormat;     // corrupt data, bad header, check mismatch
inline constexpr int32_t gzErrWrite = errWrite;          // the sink refused bytes
inline constexpr int32_t gzErrRead = errRead;            // the source failed
inline constexpr int32_t gzErrTruncated = errEndOfFile;  // input ended inside a member
inline constexpr int32_t gzErrNotGzip = errWrongFileType;  // no gzip magic at the start

// Where compressed bytes come from: read fills up to cap bytes and returns
// the count, 0 at the end, or a negative code.
struct GzSource {
    void* ctx;
    int32_t (*read)(void* ctx, uint8_t* buf, int32_t cap);
};

// Where inflated bytes go. begin (may be null) is called once, after the
// first member's header, with the stored file name ("" when there is none);
// write returns 0 or a negative code.
struct GzSink {
    void* ctx;
    int32_t (*begin)(void* ctx, const char* storedName);
    int32_t (*write)(void* ctx, const uint8_t* bytes, size_t count);
};

// The table-driven decoder, and the bit-at-a-time one kept beside it so a
// test can compare the two.
inline constexpr int32_t gzDecoderFast = 0;
inline constexpr int32_t gzDecoderPlain = 1;

// Inflates every member of a gzip stream into the sink. Each member's
// trailer (CRC-32 and length) is checked. Bytes after the last member that
// do not start another member are ignored, as gzip does.
// Returns 0, or gzErrNotGzip, gzErrFormat, gzErrTruncated, gzErrRead,
// gzErrWrite, gzErrNoMemory, or the first negative code of the sink.
[[nodiscard]] int32_t gzInflateStream(const GzSource* in, const GzSink* out, int32_t decoder);

// Same, over a byte range in memory.
[[nodiscard]] int32_t gzInflateBuffer(const uint8_t* bytes, size_t count, const GzSink* out,
                                      int32_t decoder);

// CRC-32 of RFC 1952 (reflected 0xEDB88320), continued from crc.
[[nodiscard]] uint32_t gzCrc32(uint32_t crc, const uint8_t* bytes, size_t count);
