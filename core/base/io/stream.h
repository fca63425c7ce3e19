// File stream: the one file abstraction of the core. A buffered C file
// with a swap flag (16- and 32-bit word transfers exchange their bytes
// when the file holds the other byte order), the last failure code of the
// stream, and formatted input through the program's own scan engine.
// Every failing operation stores its code in lastError and returns it.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

inline constexpr uint32_t kStrmSwap = 8;

struct FileStream {
    uint32_t flags;     // kStrmSwap only
    int32_t lastError;  // 0 until the first failure
    FILE* file;
};

// Allocates the record, stores it in *holder and opens the file. On
// failure the mapped C error (errFileNotFound for a missing file) or
// errNoMemory, with the record freed and *holder null.
[[nodiscard]] int32_t strmOpen(FileStream** holder, const char* path, const char* mode);
// Creates a new file for writing ("wb") that must not exist yet: an
// existing file or a symbolic link at the path is refused (the mapped C
// error), so a planted link never redirects the write.
[[nodiscard]] int32_t strmCreateNew(FileStream** holder, const char* path);
// Creates a new file beside target under a name of its own,
// "<target>.<8 hex digits>.part", exclusively as strmCreateNew does, and
// writes that name into temp. Two writers of one target never share a
// file, and nothing that already stands beside the target is touched.
// errPathTooLong (-163) when the name does not fit, else as strmCreateNew.
[[nodiscard]] int32_t strmCreateBeside(FileStream** holder, const char* target, char* temp,
                                       size_t size);
// The C file for the path (names have no short form on this system).
[[nodiscard]] FILE* strmFopen(const char* path, const char* mode);
int32_t strmClose(FileStream* s);  // null ignored; 0
int32_t strmCloseAndClear(FileStream** holder);

// n counts items. 0 or the stored failure code.
[[nodiscard]] int32_t strmWrite(FileStream* s, const void* bytes, int32_t n);
[[nodiscard]] int32_t strmWrite16(FileStream* s, const void* words, int32_t n);
[[nodiscard]] int32_t strmWrite32(FileStream* s, const void* words, int32_t n);
// A short read: errEndOfFile at the end, the mapped C error when the file
// reports one, else errRead.
[[nodiscard]] int32_t strmRead(FileStream* s, void* bytes, int32_t n);
[[nodiscard]] int32_t strmRead16(FileStream* s, void* words, int32_t n);
[[nodiscard]] int32_t strmRead32(FileStream* s, void* words, int32_t n);

// u16 length then the bytes, no terminator.
[[nodiscard]] int32_t strmWriteCountedString(FileStream* s, const char* text);
// At most bufferSize - 1 characters: a stored length not below bufferSize
// gives errOverflow before any text byte is read.
[[nodiscard]] int32_t strmReadCountedString(FileStream* s, char* buffer, uint16_t bufferSize);

// C printf rules; the count written or the mapped C error.
int32_t strmPrintf(FileStream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t strmVPrintf(FileStream* s, const char* format, va_list args);
// The number of fields assigned; errEndOfFile when the input ended before
// any assignment. Size letters follow the scan engine: no letter or l is
// 32 bits, h 16 bits; floats are 32 bits unless l or L.
int32_t strmScanf(FileStream* s, const char* format, ...);
int32_t strmVScanf(FileStream* s, const char* format, va_list args);
// Applies the format (no arguments) to position the stream, then stores
// the rest of the line (its line feed consumed, not stored). The length,
// or errRead for a failed scan, a failed read or more than size characters.
// The buffer holds size + 1 bytes.
[[nodiscard]] int32_t strmScanLine(FileStream* s, char* buffer, int32_t size, const char* format);

[[nodiscard]] int32_t strmSeek(FileStream* s, int32_t offset, int32_t origin);
[[nodiscard]] int32_t strmTell(FileStream* s);
[[nodiscard]] int32_t strmGetError(const FileStream* s);
// Only the swap flag can be changed here.
int32_t strmSetByteSwap(FileStream* s, uint32_t mask, int32_t on);
