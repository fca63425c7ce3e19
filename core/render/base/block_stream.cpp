// Record-block streams: table files read and written a buffer of whole
// records at a time, with an optional conversion (a byte-order swap) over
// each buffer. Bytes of a record cut by the end of a read stay at the
// buffer's start and are completed by the next read.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/render/stream.h"

namespace vlr {
namespace {

// Passes fixed-size records between a descriptor and one buffer, which serves either reading or
// writing. recordsLeft counts unread records when reading and free slots when writing. Attaching
// sets it to 0, so the first read fills the buffer, while the first write goes through blockFlush,
// which then only opens all slots. Destroying a stream neither flushes nor closes the descriptor,
// so records still buffered must be flushed first.
RenderStatus destroyBlockObject(LibObject* obj) {
    return destroyBlockFileStream(reinterpret_cast<BlockStream*>(obj));
}

// The returned pointer leads into the buffer and holds only until a later call refills it. A
// failed read ends the filling just as the end of the file does.
const uint8_t* blockRead(BlockStream* s) {
    if (s->fd < 0) return nullptr;
    if (s->recordLimit != 0 && s->recordsDone >= s->recordLimit) return nullptr;
    if (s->recordsLeft == 0) {
        const uint32_t capacity = s->recordsPerBuffer * s->recordSize;
        // Move the carried bytes of a cut record to the start, then fill.
        std::memmove(s->buffer, s->buffer + s->bytesInBuffer - s->partialBytes, s->partialBytes);
        uint32_t have = s->partialBytes;
        while (have < capacity) {
            const ssize_t r = read(s->fd, s->buffer + have, capacity - have);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            have += static_cast<uint32_t>(r);
        }
        uint32_t whole = have / s->recordSize;
        if (s->recordLimit != 0 && whole > s->recordLimit - s->recordsDone)
            whole = s->recordLimit - s->recordsDone;
        s->bytesInBuffer = have;
        // With 10-byte records and 34 bytes read, whole is 3 and 4 bytes are carried; the next
        // fill moves them from offset 30 to 0. They skip the conversion now and get it once their
        // record is complete.
        s->partialBytes = have - whole * s->recordSize;
        if (whole == 0) return nullptr;
        if (s->convert != nullptr) s->convert(s->buffer, whole, s->recordSize);
        s->recordsLeft = whole;
        s->cursor = s->buffer;
    }
    const uint8_t* rec = s->cursor;
    s->cursor += s->recordSize;
    --s->recordsLeft;
    ++s->recordsDone;
    return rec;
}

RenderStatus blockFlush(BlockStream* s, int /*final*/) {
    const uint32_t n = static_cast<uint32_t>(s->cursor - s->buffer) / s->recordSize;
    if (n == 0) {
        s->cursor = s->buffer;
        s->recordsLeft = s->recordsPerBuffer;
        return 0;
    }
    if (s->convert != nullptr) s->convert(s->buffer, n, s->recordSize);
    const uint8_t* p = s->buffer;
    size_t left = static_cast<size_t>(n) * s->recordSize;
    // write may take only part of the data, so the loop goes on from the first unwritten byte.
    while (left > 0) {
        const ssize_t w = write(s->fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return rsWriteError;
        p += w;
        left -= static_cast<size_t>(w);
    }
    s->cursor = s->buffer;
    s->recordsLeft = s->recordsPerBuffer;
    return 0;
}

RenderStatus blockWrite(BlockStream* s, const void* record) {
    if (s->fd < 0) return rsWriteError;
    if (s->recordLimit != 0 && s->recordsDone >= s->recordLimit) return rsWriteError;
    if (s->recordsLeft == 0)
        if (RenderStatus rc = blockFlush(s, 0); rc != 0) return rc;
    std::memcpy(s->cursor, record, s->recordSize);
    s->cursor += s->recordSize;
    --s->recordsLeft;
    ++s->recordsDone;
    return 0;
}

}  // namespace

BlockStream* newBlockFileStream(uint32_t recordCount, uint32_t recordSize) {
    if (recordCount == 0 || recordSize == 0) return nullptr;  // BAD_BUFSIZE
    // Keeps the buffer size within 32 bits, as blockRead computes its capacity in that width:
    // 65536 records of 65536 bytes are refused.
    if (recordCount > UINT32_MAX / recordSize) return nullptr;
    auto* s = reinterpret_cast<BlockStream*>(newLibObject(sizeof(BlockStream)));
    if (s == nullptr) return nullptr;
    std::memset(reinterpret_cast<uint8_t*>(s) + sizeof(LibObject), 0,
                sizeof(BlockStream) - sizeof(LibObject));
    s->obj.destroy = destroyBlockObject;
    s->buffer = static_cast<uint8_t*>(getBytes(size_t{recordCount} * recordSize));
    if (s->buffer == nullptr) {
        freeBytes(s);
        return nullptr;
    }
    s->recordsPerBuffer = recordCount;
    s->recordSize = recordSize;
    s->read = blockRead;
    s->write = blockWrite;
    s->flush = blockFlush;
    // Until a descriptor is attached, reads give null and writes give rsWriteError.
    s->fd = -1;
    s->cursor = s->buffer;
    return s;
}

// Records buffered for an earlier descriptor are dropped, not written. A recordLimit of 0 means no
// limit.
void attachBlockFileStream(BlockStream* s, int32_t fd, uint32_t recordLimit) {
    s->fd = fd;
    s->recordLimit = recordLimit;
    s->recordsDone = 0;
    blockStreamDiscard(s);
    s->recordsLeft = 0;
}

// recordsDone stays, so discarded records still count towards the limit.
void blockStreamDiscard(BlockStream* s) {
    s->cursor = s->buffer;
    s->recordsLeft = 0;
    s->partialBytes = 0;
    s->bytesInBuffer = 0;
}

RenderStatus destroyBlockFileStream(BlockStream* s) {
    if (s == nullptr) return 0;
    freeBytes(s->buffer);
    return freeBytes(s);
}

}  // namespace vlr
