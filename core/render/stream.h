// Streams and files of the rendering library: buffered byte streams over
// file descriptors or memory, record-block streams for table files, the file
// openers (the name "-" for the standard streams, a directory fallback), the
// byte-order swaps and the comma-list splitter.
//
// Holds: a stream's error and end flags are sticky; once set, stores,
// fetches and flushes fail until the stream is destroyed. A flush writes
// whole 4-byte units and keeps the 1 to 3 bytes beyond them for the next
// flush; destroying a stream writes those last bytes too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/render/memory.h"

namespace vlr {

inline constexpr uint32_t kStreamMemory = 1;  // over memory, no file
inline constexpr uint32_t kStreamFile = 2;    // file stream with buffer
inline constexpr uint32_t kStreamError = 4;
inline constexpr uint32_t kStreamEnd = 8;
inline constexpr uint32_t kStreamRead = 16;
inline constexpr uint32_t kStreamWrite = 32;
inline constexpr uint32_t kStreamOwnsBuffer = 64;

struct Stream {
    LibObject obj;  // destroy = destroyStream
    uint32_t streamFlags;
    uint8_t* buffer;
    uint8_t* cursor;  // next byte to read or write
    uint32_t bufferSize;
    uint32_t available;    // bytes left to read, or free space for writing
    uint32_t directLimit;  // larger transfers bypass the buffer (at most 256)
    int32_t fd;
    uint32_t reserved;
    uint32_t position;  // bytes transferred through the stream
};

// A buffered stream on fd; mode must hold kStreamRead or kStreamWrite; null
// for fd -1, a size of 0 or no memory.
[[nodiscard]] Stream* newFileStream(int32_t fd, uint32_t bufferSize, uint32_t mode);
// A stream over memory; a null buffer is allocated and owned.
[[nodiscard]] Stream* newMemoryStream(void* buffer, uint32_t size, uint32_t mode);
// Writes out what a writable stream holds (the last 1-3 bytes included),
// frees an owned buffer and the stream; returns 0. Does not close the fd.
RenderStatus destroyStream(Stream* s);

// Appends n bytes: 0 or STREAM_STORE_FAILED (n = 0 fails too).
[[nodiscard]] RenderStatus storeStream(Stream* s, const void* data, uint32_t n);
// 0 or STREAM_FLUSH_FAILED.
[[nodiscard]] RenderStatus flushStream(Stream* s);
// Reads n bytes: 0 or STREAM_FETCH_FAILED (end flag set; error flag too when
// part was read).
[[nodiscard]] RenderStatus fetchStream(Stream* s, void* dest, uint32_t n);
// Copies n bytes from src to dst: 0 or STREAM_COPY_FAILED.
[[nodiscard]] RenderStatus copyStream(Stream* src, Stream* dst, uint32_t n);
// whence 0 from the start, 1 from here; the new position or -1.
[[nodiscard]] int64_t seekStream(Stream* s, int64_t offset, int whence);
// The next byte, or -1 at the end or on error.
[[nodiscard]] int streamGetByte(Stream* s);

// --- record-block streams (table files) ---------------------------------

struct BlockStream;
// Converts a buffer of count records in place (a byte-order swap, say).
using BlockConvertFn = void (*)(void* records, uint32_t count, uint32_t recordSize);

struct BlockStream {
    LibObject obj;
    uint32_t recordsPerBuffer;
    uint8_t* buffer;
    uint8_t* cursor;
    uint32_t recordsLeft;  // records left in the buffer (read) or free (write)
    uint32_t recordSize;
    uint32_t recordLimit;  // 0 = none
    uint32_t recordsDone;
    // Next record to read (null at the end or on error) / store one record.
    const uint8_t* (*read)(BlockStream* s);
    RenderStatus (*write)(BlockStream* s, const void* record);
    // Writes out buffered records; final = 1 also writes a partial record.
    RenderStatus (*flush)(BlockStream* s, int final);
    int32_t fd;        // -1 until attached
    uint8_t* partial;  // a record carried over between reads
    uint32_t partialBytes;
    BlockConvertFn convert;
    uint32_t bytesInBuffer;  // read: valid bytes from the buffer's start
};

// A block stream of recordCount records of recordSize bytes per buffer;
// null for a zero count or size (BAD_BUFSIZE) or no memory.
[[nodiscard]] BlockStream* newBlockFileStream(uint32_t recordCount, uint32_t recordSize);
// Attaches fd and resets the counters; recordLimit 0 = no limit.
void attachBlockFileStream(BlockStream* s, int32_t fd, uint32_t recordLimit);
// Drops the buffered records without reading or writing them.
void blockStreamDiscard(BlockStream* s);
RenderStatus destroyBlockFileStream(BlockStream* s);

// --- files ---------------------------------------------------------------

inline constexpr uint32_t kOpenBinary = 0x8000;

// "-" gives standard output; else the file created or truncated for writing
// with the permission bits of mode. The descriptor or -1.
[[nodiscard]] int32_t openOutputFile(const char* path, uint32_t mode);
[[nodiscard]] int32_t ourCreat(const char* path, uint32_t mode);
// "-" gives standard input (standard output when flags ask for writing only;
// -1 for read-write); else the name, and when that fails and the name is not
// absolute, directory "/" name. flags are open(2) flags.
[[nodiscard]] int32_t openInputFile(const char* directory, const char* name, int flags);
[[nodiscard]] int32_t ourOpen(const char* name, int flags);
// The same for buffered C files: "-" gives stdin for a mode starting with
// "r", else stdout.
[[nodiscard]] FILE* openStdioFile(const char* directory, const char* name, const char* mode);

// --- byte order ------------------------------------------------------------

void swapShort(void* p);
void swapLong(void* p);
void swapFloat(void* p);

// --- argument lists --------------------------------------------------------

// Splits text in place into at most max words separated by commas or blanks
// (a word in double quotes may hold blanks); stores a null after the last
// word, so words needs max + 1 entries. Returns the word count.
int getArgs(char* text, int max, char** words);
// The number of words getArgs would find (text is not changed).
int countArgs(const char* text);

}  // namespace vlr
