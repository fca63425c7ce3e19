// Buffered byte streams on descriptors or memory. A flush writes whole
// 4-byte units and keeps the rest for later; a transfer larger than
// directLimit bypasses the buffer. Errors are sticky. Before a direct write
// or at destroy every buffered byte goes out first, so nothing is dropped
// or reordered.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/render/stream.h"

namespace vlr {
namespace {

// Moves bytes between callers and a descriptor or a fixed memory block, with a Stream record
// holding the state. On a write stream available counts the free bytes after cursor, on a read
// stream the bytes not yet fetched, so each step has to move both fields together. storeStream and
// fetchStream carry the data, while flushStream, drainAll and seekStream put the buffer back into
// a known state. Once kStreamError or kStreamEnd is set, nothing here clears it and later
// transfers are refused.
constexpr uint32_t kMaxDirect = 256;

// Fits the destroy slot of LibObject. The cast relies on obj being the first member of Stream.
RenderStatus destroyStreamObject(LibObject* obj) {
    return destroyStream(reinterpret_cast<Stream*>(obj));
}

// Writes all n bytes, in pieces of at most 2^31 - 1; false on a short write.
bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const size_t piece = n > size_t{INT_MAX} ? size_t{INT_MAX} : n;
        const ssize_t w = write(fd, p, piece);
        // The call was interrupted before any byte moved, so the same piece is tried again.
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure too; retrying it could loop forever.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads up to n bytes; returns the count read (short only at the end or on
// an error).
size_t readSome(int fd, uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        const size_t piece = n - got > size_t{INT_MAX} ? size_t{INT_MAX} : n - got;
        const ssize_t r = read(fd, p + got, piece);
        if (r < 0 && errno == EINTR) continue;
        // The end of the data and a read error both stop the loop, and the caller sees only the
        // short count.
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// Meaningful as pending output on a write stream; on a read stream it counts bytes already
// fetched.
uint32_t buffered(const Stream* s) {
    return static_cast<uint32_t>(s->cursor - s->buffer);
}

// Writes every byte between buffer and cursor (the tail included).
bool drainAll(Stream* s) {
    if (!writeAll(s->fd, s->buffer, buffered(s))) {
        // Setting both flags also keeps destroyStream from trying the failed write again.
        s->streamFlags |= kStreamError | kStreamEnd;
        return false;
    }
    s->cursor = s->buffer;
    s->available = s->bufferSize;
    return true;
}

// Gives every field a value, with no buffer and fd -1, so the two constructors set only what
// differs.
Stream* makeStream(uint32_t flags) {
    auto* s = reinterpret_cast<Stream*>(newLibObject(sizeof(Stream)));
    if (s == nullptr) return nullptr;
    s->obj.destroy = destroyStreamObject;
    s->streamFlags = flags;
    s->buffer = s->cursor = nullptr;
    s->bufferSize = s->available = s->directLimit = 0;
    s->fd = -1;
    s->reserved = 0;
    s->position = 0;
    return s;
}

}  // namespace

// The descriptor stays the caller's: destroyStream writes to it but does not close it. Returns
// null without a read or write mode, for fd -1, for an empty buffer or when memory runs out.
Stream* newFileStream(int32_t fd, uint32_t bufferSize, uint32_t mode) {
    if ((mode & (kStreamRead | kStreamWrite)) == 0 || fd == -1 || bufferSize < 1) return nullptr;
    Stream* s = makeStream(kStreamFile | kStreamOwnsBuffer | (mode & (kStreamRead | kStreamWrite)));
    if (s == nullptr) return nullptr;
    s->buffer = static_cast<uint8_t*>(getBytes(bufferSize));
    if (s->buffer == nullptr) {
        freeBytes(s);
        return nullptr;
    }
    s->cursor = s->buffer;
    s->bufferSize = bufferSize;
    // A 4096-byte buffer gives a limit of 256, a 64-byte buffer a limit of 64. The limit never
    // exceeds the buffer, so whatever is not sent directly can fit in it.
    s->directLimit = bufferSize < kMaxDirect ? bufferSize : kMaxDirect;
    s->fd = fd;
    // A write stream starts with the whole buffer free, a read stream empty.
    s->available = (mode & kStreamWrite) ? bufferSize : 0;
    return s;
}

// A buffer passed in remains the caller's and must outlive the stream. With null the stream
// allocates size bytes itself, and kStreamOwnsBuffer makes destroyStream free them.
Stream* newMemoryStream(void* buffer, uint32_t size, uint32_t mode) {
    Stream* s = makeStream(kStreamMemory | (mode & (kStreamRead | kStreamWrite)));
    if (s == nullptr) return nullptr;
    if (buffer == nullptr) {
        buffer = getBytes(size);
        if (buffer == nullptr) {
            freeBytes(s);
            return nullptr;
        }
        s->streamFlags |= kStreamOwnsBuffer;
    }
    s->buffer = s->cursor = static_cast<uint8_t*>(buffer);
    // The whole block is available at once, as data to read or as room to write.
    s->bufferSize = s->available = s->directLimit = size;
    return s;
}

RenderStatus destroyStream(Stream* s) {
    if (s == nullptr) return 0;
    // Only a file write stream with no error or end flag has output worth sending. A failure here
    // is dropped, because the record is freed right after.
    if ((s->streamFlags & (kStreamFile | kStreamWrite)) == (kStreamFile | kStreamWrite) &&
        (s->streamFlags & (kStreamError | kStreamEnd)) == 0)
        (void)drainAll(s);
    if (s->streamFlags & kStreamOwnsBuffer) freeBytes(s->buffer);
    return freeBytes(s);
}

// Flushing a stream that is not open for writing is itself an error and marks the stream.
RenderStatus flushStream(Stream* s) {
    if ((s->streamFlags & (kStreamError | kStreamEnd)) || !(s->streamFlags & kStreamWrite)) {
        s->streamFlags |= kStreamError;
        return rsStreamFlushFailed;
    }
    if (s->streamFlags & kStreamMemory) return 0;
    const uint32_t n = buffered(s);
    // With 10 bytes buffered, 8 are written, the last 2 move to the front and available becomes
    // bufferSize - 2.
    const uint32_t whole = n & ~3u;
    if (!writeAll(s->fd, s->buffer, whole)) {
        s->streamFlags |= kStreamError | kStreamEnd;
        return rsStreamFlushFailed;
    }
    const uint32_t tail = n - whole;
    // When fewer than 4 bytes are buffered, whole is 0 and source equals destination, which
    // memmove allows.
    std::memmove(s->buffer, s->buffer + whole, tail);
    s->cursor = s->buffer + tail;
    s->available = s->bufferSize - tail;
    return 0;
}

// A request for 0 bytes is refused without marking the stream, unlike in fetchStream, where it
// succeeds.
RenderStatus storeStream(Stream* s, const void* data, uint32_t n) {
    if (n == 0 || (s->streamFlags & (kStreamError | kStreamEnd)) ||
        !(s->streamFlags & kStreamWrite))
        return rsStreamStoreFailed;
    const bool file = (s->streamFlags & kStreamFile) != 0;
    if (file && n > s->directLimit) {
        if (!drainAll(s) || !writeAll(s->fd, static_cast<const uint8_t*>(data), n)) {
            s->streamFlags |= kStreamError | kStreamEnd;
            return rsStreamStoreFailed;
        }
        s->position += n;
        return 0;
    }
    if (s->available < n) {
        // A memory block cannot be emptied to make room, so the store fails before any byte is
        // copied and the stream is finished.
        if (!file) {
            s->streamFlags |= kStreamError | kStreamEnd;
            return rsStreamStoreFailed;
        }
        if (flushStream(s) != 0 || s->available < n) return rsStreamStoreFailed;
    }
    std::memcpy(s->cursor, data, n);
    s->cursor += n;
    s->available -= n;
    s->position += n;
    return 0;
}

// Takes what is buffered first, then reads the rest. With 40 bytes buffered and a limit of 256, a
// request for 300 leaves 260, which are read straight into dest; a request for 100 leaves 60, so
// the buffer is refilled and 60 are taken from it.
RenderStatus fetchStream(Stream* s, void* dest, uint32_t n) {
    if ((s->streamFlags & (kStreamError | kStreamEnd)) || !(s->streamFlags & kStreamRead))
        return rsStreamFetchFailed;
    auto* out = static_cast<uint8_t*>(dest);
    uint32_t done = 0;
    // k must not exceed available or the room left in dest; both callers pass the smaller of the
    // two.
    auto take = [&](uint32_t k) {
        std::memcpy(out + done, s->cursor, k);
        s->cursor += k;
        s->available -= k;
        done += k;
    };
    take(n < s->available ? n : s->available);
    if (done < n && (s->streamFlags & kStreamFile)) {
        const uint32_t rest = n - done;
        if (rest > s->directLimit) {
            done += static_cast<uint32_t>(readSome(s->fd, out + done, rest));
        } else {
            s->cursor = s->buffer;
            s->available = static_cast<uint32_t>(readSome(s->fd, s->buffer, s->bufferSize));
            take(rest < s->available ? rest : s->available);
        }
    }
    s->position += done;
    if (done < n) {
        s->streamFlags |= kStreamEnd;
        // A stream that ends with nothing delivered gets only kStreamEnd. One that ends inside a
        // request also gets kStreamError, so callers can tell truncated data from a normal end.
        if (done > 0) s->streamFlags |= kStreamError;
        return rsStreamFetchFailed;
    }
    return 0;
}

// Works in pieces of at most 4096 bytes, or the source's buffer size if smaller, and at least 1 so
// the loop advances. On failure the pieces already stored stay in dst.
RenderStatus copyStream(Stream* src, Stream* dst, uint32_t n) {
    uint8_t piece[4096];
    const uint32_t step =
        src->bufferSize < sizeof piece ? (src->bufferSize ? src->bufferSize : 1) : sizeof piece;
    while (n > 0) {
        const uint32_t k = n < step ? n : step;
        if (fetchStream(src, piece, k) != 0 || storeStream(dst, piece, k) != 0)
            return rsStreamCopyFailed;
        n -= k;
    }
    return 0;
}

// whence 0 counts from the start and 1 from the current place; anything else is refused. Returns
// the new position, or -1.
int64_t seekStream(Stream* s, int64_t offset, int whence) {
    if (whence != 0 && whence != 1) {
        s->streamFlags |= kStreamError;
        return -1;
    }
    if (s->streamFlags & kStreamMemory) {
        const int64_t here = s->cursor - s->buffer;
        const int64_t to = whence == 0 ? offset : here + offset;
        // A target equal to bufferSize is allowed: it is the end of the block, with 0 bytes
        // available.
        if (to < 0 || to > s->bufferSize) {
            s->streamFlags |= kStreamError;
            return -1;
        }
        s->cursor = s->buffer + to;
        s->available = s->bufferSize - static_cast<uint32_t>(to);
        s->position = static_cast<uint32_t>(to);
        return to;
    }
    // Pending output must go out before the offset moves, or it would land at the new place.
    if ((s->streamFlags & kStreamWrite) && !drainAll(s)) return -1;
    const bool reading = (s->streamFlags & kStreamRead) != 0;
    const int64_t unread = reading ? s->available : 0;
    if (s->fd == STDIN_FILENO || s->fd == STDOUT_FILENO) {
        // The standard streams can only skip forward, by reading.
        const int64_t skip = whence == 0 ? offset - s->position : offset;
        // At position 100 an absolute target of 150 skips 50 bytes, while a target of 80 gives -20
        // and fails.
        if (skip < 0 || !reading) {
            s->streamFlags |= kStreamError;
            return -1;
        }
        uint8_t sink[256];
        for (int64_t left = skip; left > 0;) {
            const uint32_t k = left < 256 ? static_cast<uint32_t>(left) : 256;
            if (fetchStream(s, sink, k) != 0) return -1;
            left -= k;
        }
        return s->position;
    }
    // The descriptor is ahead of a reader by the unread bytes. With 60 unread, a relative seek of
    // 10 becomes an lseek of -50. An absolute target needs no such correction.
    const off_t to =
        whence == 0 ? lseek(s->fd, offset, SEEK_SET) : lseek(s->fd, offset - unread, SEEK_CUR);
    s->cursor = s->buffer;
    s->available = (s->streamFlags & kStreamWrite) ? s->bufferSize : 0;
    if (to < 0) {
        s->streamFlags |= kStreamError;
        return -1;
    }
    s->position = static_cast<uint32_t>(to);
    return to;
}

// Serves a byte straight from the buffer when it can and goes through fetchStream otherwise, which
// refills the buffer. Bytes come back as 0 to 255, so -1 is unambiguous.
int streamGetByte(Stream* s) {
    if (s->available > 0 && !(s->streamFlags & (kStreamError | kStreamEnd)) &&
        (s->streamFlags & kStreamRead)) {
        --s->available;
        ++s->position;
        return *s->cursor++;
    }
    uint8_t b;
    return fetchStream(s, &b, 1) == 0 ? b : -1;
}

}  // namespace vlr
