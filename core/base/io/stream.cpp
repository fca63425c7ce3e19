// File stream over the C library's buffered files. Holds: the caller's
// words are never changed by a swapped write (runs are swapped in a
// 256-byte stack buffer that never splits a word); swapped reads swap in
// place; every failure is both stored and returned.
#include "core/base/io/stream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/byteorder.h"
#include "core/base/err.h"
#include "core/base/io/scan.h"
#include "core/base/mem.h"

namespace {
// Wraps a buffered C file in an allocated record that carries a swap flag and the last failure
// code. strmOpen or strmCreateNew makes the record and strmClose frees it; in between, word and
// counted-string transfers are built on strmWrite and strmRead. Failures on an open stream go
// through fail, so the returned code and lastError agree, and a later success does not reset
// lastError. Read, write, seek and tell clear errno first, so that cError does not map an error
// left by an earlier call.
int32_t fail(FileStream* s, int32_t code) {
    s->lastError = code;
    return code;
}

// Callers recognise failure by a negative code, so a mapping that is not negative is replaced by
// errGeneric.
int32_t cError() {
    int32_t rc = errFromErrno();
    return rc < 0 ? rc : errGeneric;
}

int32_t writeSwapped(FileStream* s, const uint8_t* src, int32_t bytes, int32_t wordSize) {
    uint8_t buf[256];
    while (bytes > 0) {
        // 256 is a multiple of both word sizes, so each run holds whole words: 75 words of 32
        // bits, 300 bytes, go out as 256 and 44.
        int32_t run = bytes < 256 ? bytes : 256;
        std::memcpy(buf, src, static_cast<size_t>(run));
        if (wordSize == 2) {
            bswapArray16(reinterpret_cast<uint16_t*>(buf), run / 2);
        } else {
            bswapArray32(reinterpret_cast<uint32_t*>(buf), run / 4);
        }
        // strmWrite has just stored the code. Runs written before the failure stay written.
        if (strmWrite(s, buf, run) < 0) return s->lastError;
        src += run;
        bytes -= run;
    }
    return 0;
}
}  // namespace

FILE* strmFopen(const char* path, const char* mode) {
    // A null argument leaves errno untouched; strmOpen has set it to 0 by then, so no stale error
    // is mapped.
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

int32_t strmOpen(FileStream** holder, const char* path, const char* mode) {
    FileStream* s = static_cast<FileStream*>(memCalloc(sizeof(FileStream)));
    *holder = s;
    if (!s) return errNoMemory;
    errno = 0;
    s->file = strmFopen(path, mode);
    if (!s->file) {
        // The code is worked out before memFree, which might change errno.
        int32_t rc = errno == ENOENT ? errFileNotFound : cError();
        memFree(s);
        *holder = nullptr;
        return rc;
    }
    return 0;
}

int32_t strmCreateNew(FileStream** holder, const char* path) {
    FileStream* s = static_cast<FileStream*>(memCalloc(sizeof(FileStream)));
    *holder = s;
    if (!s) return errNoMemory;
    errno = 0;
    // O_EXCL makes an existing name fail with EEXIST, which strmCreateBeside relies on for its
    // retries. The umask narrows 0666, and O_CLOEXEC keeps the descriptor out of programs started
    // by exec.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        s->file = fdopen(fd, "wb");
        // fdopen takes over the descriptor only on success; after a failure it must be closed
        // here.
        if (!s->file) close(fd);
    }
    // Covers a failed open as well, where file still has the zero the new record started with.
    if (!s->file) {
        int32_t rc = cError();
        memFree(s);
        *holder = nullptr;
        return rc;
    }
    return 0;
}

int32_t strmCreateBeside(FileStream** holder, const char* target, char* temp, size_t size) {
    *holder = nullptr;
    static uint32_t counter = 0;
    int32_t rc = errGeneric;
    // A taken name (another save, a leftover, a planted link) is passed by.
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint32_t r = 0;
        // GRND_NONBLOCK returns at once instead of waiting for the random pool; the process id
        // then serves as the seed.
        if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
            r = static_cast<uint32_t>(getpid()) * 2654435761u;
        // The seed from the process id is the same on every try, so the counter is what makes the
        // next name differ.
        r ^= ++counter * 40503u;
        // Adds 14 characters: "a.dat" with r = 0x1f becomes "a.dat.0000001f.part". temp therefore
        // needs the target's length plus 15 bytes.
        const int n = std::snprintf(temp, size, "%s.%08x.part", target, r);
        if (n < 0 || static_cast<size_t>(n) >= size) {
            if (size) temp[0] = 0;
            return errPathTooLong;
        }
        rc = strmCreateNew(holder, temp);
        // Only a taken name is worth another try; other errors would come back with any name.
        if (rc >= 0 || errno != EEXIST) break;
    }
    // After a failure temp is empty, so a caller cleaning up cannot delete a file that belongs to
    // another writer.
    if (rc < 0 && size) temp[0] = 0;
    return rc;
}

// The record is freed, so s must not be used afterwards, not even to ask for its last error.
int32_t strmClose(FileStream* s) {
    if (!s) return 0;
    if (s->file) std::fclose(s->file);
    memFree(s);
    return 0;
}

// Clearing the holder makes a second call harmless, since strmClose accepts null.
int32_t strmCloseAndClear(FileStream** holder) {
    strmClose(*holder);
    *holder = nullptr;
    return 0;
}

int32_t strmWrite(FileStream* s, const void* bytes, int32_t n) {
    // Returns before bytes is looked at, so a null pointer with a zero count is fine;
    // strmWriteCountedString uses this for null text.
    if (n <= 0) return 0;
    errno = 0;
    if (fwrite_unlocked(bytes, 1, static_cast<size_t>(n), s->file) != static_cast<size_t>(n)) {
        return fail(s, errno == ENOSPC ? errNoSpace : cError());
    }
    return 0;
}

int32_t strmWrite16(FileStream* s, const void* words, int32_t n) {
    if (n <= 0) return 0;
    if (!(s->flags & kStrmSwap)) return strmWrite(s, words, 2 * n);
    return writeSwapped(s, static_cast<const uint8_t*>(words), 2 * n, 2);
}

int32_t strmWrite32(FileStream* s, const void* words, int32_t n) {
    if (n <= 0) return 0;
    if (!(s->flags & kStrmSwap)) return strmWrite(s, words, 4 * n);
    return writeSwapped(s, static_cast<const uint8_t*>(words), 4 * n, 4);
}

int32_t strmRead(FileStream* s, void* bytes, int32_t n) {
    if (n <= 0) return 0;
    errno = 0;
    if (fread_unlocked(bytes, 1, static_cast<size_t>(n), s->file) == static_cast<size_t>(n)) {
        return 0;
    }
    // After a short read the bytes that did arrive are already in the buffer.
    if (std::feof(s->file)) return fail(s, errEndOfFile);
    if (std::ferror(s->file)) return fail(s, cError());
    return fail(s, errRead);
}

int32_t strmRead16(FileStream* s, void* words, int32_t n) {
    int32_t rc = strmRead(s, words, 2 * n);
    // Swaps only after a full read; after a failure the words that arrived keep the file's byte
    // order.
    if (rc >= 0 && (s->flags & kStrmSwap)) bswapArray16(static_cast<uint16_t*>(words), n);
    return rc;
}

int32_t strmRead32(FileStream* s, void* words, int32_t n) {
    int32_t rc = strmRead(s, words, 4 * n);
    if (rc >= 0 && (s->flags & kStrmSwap)) bswapArray32(static_cast<uint32_t*>(words), n);
    return rc;
}

int32_t strmWriteCountedString(FileStream* s, const char* text) {
    size_t len = text ? std::strlen(text) : 0;
    // Longer text is cut to 65535 bytes, the most the 16-bit length can state, without an error.
    if (len > 0xFFFF) len = 0xFFFF;
    uint16_t n = static_cast<uint16_t>(len);
    // The length follows the swap flag, the text bytes never do. "abc" takes 5 bytes in the file.
    int32_t rc = strmWrite16(s, &n, 1);
    if (rc >= 0) rc = strmWrite(s, text, n);
    return rc;
}

int32_t strmReadCountedString(FileStream* s, char* buffer, uint16_t bufferSize) {
    uint16_t n = 0;
    int32_t rc = strmRead16(s, &n, 1);
    if (rc < 0) return rc;
    // The >= keeps room for the terminator: a 10-byte buffer takes at most 9 characters. On
    // refusal the stream stands just after the length.
    if (n >= bufferSize) return fail(s, errOverflow);
    rc = strmRead(s, buffer, n);
    if (rc < 0) return rc;
    buffer[n] = 0;
    return 0;
}

int32_t strmVPrintf(FileStream* s, const char* format, va_list args) {
    errno = 0;
    int n = std::vfprintf(s->file, format, args);
    if (n < 0) return fail(s, cError());
    return n;
}

int32_t strmPrintf(FileStream* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = strmVPrintf(s, format, args);
    va_end(args);
    return rc;
}

int32_t strmVScanf(FileStream* s, const char* format, va_list args) {
    int32_t n = strmScanEngine(s->file, format, args);
    // Input that does not match is no failure: %d on "abc" returns 0 and leaves lastError alone.
    if (n >= 0) return n;
    if (std::feof(s->file)) return fail(s, errEndOfFile);
    return fail(s, errno ? cError() : errRead);
}

int32_t strmScanf(FileStream* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = strmVScanf(s, format, args);
    va_end(args);
    return rc;
}

int32_t strmScanLine(FileStream* s, char* buffer, int32_t size, const char* format) {
    // The format may hold only literals, white space and starred conversions, because a storing
    // one would fetch an argument that was never passed. An errEndOfFile stored by the scan is
    // replaced by errRead.
    if (strmScanf(s, format) < 0) return fail(s, errRead);
    int32_t len = 0;
    for (;;) {
        int c = getc_unlocked(s->file);
        // A last line without a line feed ends here too, so its text is not returned.
        if (c == EOF) return fail(s, errRead);
        if (c == '\n') break;
        // With size 3, "abc" fits and a fourth character fails; the terminator goes into the extra
        // byte.
        if (len >= size) return fail(s, errRead);
        buffer[len++] = static_cast<char>(c);
    }
    buffer[len] = 0;
    return len;
}

int32_t strmSeek(FileStream* s, int32_t offset, int32_t origin) {
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // origin indexes the table above, so it is checked first: 0 start, 1 current position, 2 end.
    if (origin < 0 || origin > 2) return fail(s, errBadInput);
    errno = 0;
    if (std::fseek(s->file, offset, kWhence[origin]) != 0) return fail(s, cError());
    return 0;
}

int32_t strmTell(FileStream* s) {
    errno = 0;
    long pos = std::ftell(s->file);
    if (pos < 0) return fail(s, cError());
    // Positions past 2 GiB - 1 do not fit the result and are reported rather than cut.
    if (pos > INT32_MAX) return fail(s, errOverflow);
    return static_cast<int32_t>(pos);
}

int32_t strmGetError(const FileStream* s) {
    return s->lastError;
}

int32_t strmSetByteSwap(FileStream* s, uint32_t mask, int32_t on) {
    // Without the swap bit in mask the call changes nothing, whatever on says.
    if (mask & kStrmSwap) {
        if (on) {
            s->flags |= kStrmSwap;
        } else {
            s->flags &= ~kStrmSwap;
        }
    }
    return 0;
}
