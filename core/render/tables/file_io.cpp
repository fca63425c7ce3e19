// Positioned buffered reading and writing for the table formats.
#include "core/render/tables/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/render/memory.h"

namespace vlr {

// Loops because pread may return fewer bytes than asked. Reaching the end of the file early counts
// as failure, and the buffer may then be partly filled.
bool preadFull(int fd, void* buf, size_t n, int64_t off) {
    auto* b = static_cast<uint8_t*>(buf);
    while (n > 0) {
        const ssize_t r = pread(fd, b, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
        off += r;
    }
    return true;
}

bool pwriteFull(int fd, const void* buf, size_t n, int64_t off) {
    const auto* b = static_cast<const uint8_t*>(buf);
    while (n > 0) {
        const ssize_t w = pwrite(fd, b, n, off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        b += w;
        n -= static_cast<size_t>(w);
        off += w;
    }
    return true;
}

int64_t fileSizeOf(int fd) {
    struct stat sb {};
    return fstat(fd, &sb) == 0 ? static_cast<int64_t>(sb.st_size) : -1;
}

// The reader borrows the descriptor and does not close it. A bufOff of -1 marks the window as
// empty, so the first read has to fill it.
bool readerInit(FileReader* r, int fd, uint32_t capacity) {
    r->fd = fd;
    r->cap = capacity;
    r->buf = static_cast<uint8_t*>(getBytes(capacity));
    r->bufOff = -1;
    r->bufLen = 0;
    r->pos = 0;
    return r->buf != nullptr;
}

void readerFree(FileReader* r) {
    freeBytes(r->buf);
    r->buf = nullptr;
}

// Only the position moves. The window stays, so going back to bytes it still holds costs no file
// access.
void readerSeek(FileReader* r, int64_t pos) {
    r->pos = pos;
}

namespace {

bool refill(FileReader* r) {
    ssize_t got;
    do {
        got = pread(r->fd, r->buf, r->cap, r->pos);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    r->bufOff = r->pos;
    r->bufLen = static_cast<uint32_t>(got);
    return true;
}

}  // namespace

// Serves a request from the window in pieces. With a 4096-byte window at offset 0, reading 200
// bytes at 4000 copies 96, refills at 4096 and copies the other 104. After a failure, pos may
// already have advanced past the bytes delivered.
bool readerGet(FileReader* r, void* out, size_t n) {
    auto* o = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (r->bufOff < 0 || r->pos < r->bufOff || r->pos >= r->bufOff + r->bufLen) {
            if (n >= r->cap) {  // large reads bypass the window
                if (!preadFull(r->fd, o, n, r->pos)) return false;
                r->pos += static_cast<int64_t>(n);
                return true;
            }
            if (!refill(r)) return false;
        }
        const size_t at = static_cast<size_t>(r->pos - r->bufOff);
        size_t k = r->bufLen - at;
        if (k > n) k = n;
        std::memcpy(o, r->buf + at, k);
        o += k;
        n -= k;
        r->pos += static_cast<int64_t>(k);
    }
    return true;
}

int readerByte(FileReader* r) {
    if (r->bufOff >= 0 && r->pos >= r->bufOff && r->pos < r->bufOff + r->bufLen)
        return r->buf[r->pos++ - r->bufOff];
    uint8_t b;
    return readerGet(r, &b, 1) ? b : -1;
}

bool writerInit(FileWriter* w, int fd, uint32_t capacity) {
    w->fd = fd;
    w->cap = capacity;
    w->len = 0;
    w->off = 0;
    w->buf = static_cast<uint8_t*>(getBytes(capacity));
    return w->buf != nullptr;
}

// The gathered bytes are dropped and off advances even when the write fails, so they are not tried
// again; the returned false is the only sign.
bool writerFlush(FileWriter* w) {
    if (w->len == 0) return true;
    const bool ok = pwriteFull(w->fd, w->buf, w->len, w->off);
    w->off += w->len;
    w->len = 0;
    return ok;
}

bool writerFree(FileWriter* w) {
    bool ok = true;
    if (w->buf != nullptr && w->fd >= 0) ok = writerFlush(w);
    freeBytes(w->buf);
    w->buf = nullptr;
    return ok;
}

// Data that continues the buffer is appended. With a capacity of 100 and 90 bytes held, 20 more
// flush the 90 and start a new buffer at the given offset.
bool writerPut(FileWriter* w, int64_t at, const void* data, size_t n) {
    if (w->len > 0 && at != w->off + w->len)
        if (!writerFlush(w)) return false;
    if (w->len == 0) w->off = at;
    if (n > w->cap - w->len) {
        if (!writerFlush(w)) return false;
        w->off = at;
        // A block larger than the whole buffer is written directly, and off moves to its end so
        // that writerEnd stays correct.
        if (n > w->cap) {
            if (!pwriteFull(w->fd, data, n, at)) return false;
            w->off = at + static_cast<int64_t>(n);
            return true;
        }
    }
    std::memcpy(w->buf + w->len, data, n);
    w->len += static_cast<uint32_t>(n);
    return true;
}

}  // namespace vlr
