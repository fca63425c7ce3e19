// Positioned, buffered file access for the table formats: a reader that
// keeps one window of the file and a writer that gathers contiguous output.
// Offsets are explicit, so a format never depends on where the descriptor
// stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct FileReader {
    int fd = -1;
    uint8_t* buf = nullptr;
    uint32_t cap = 0;
    int64_t bufOff = -1;  // file offset of buf[0]
    uint32_t bufLen = 0;
    int64_t pos = 0;  // next byte to read
};

// Allocates the window; false without memory.
bool readerInit(FileReader* r, int fd, uint32_t capacity);
void readerFree(FileReader* r);
// Reads n bytes at r->pos and advances; false at the end of the file.
bool readerGet(FileReader* r, void* out, size_t n);
// One byte, or -1 at the end.
int readerByte(FileReader* r);
void readerSeek(FileReader* r, int64_t pos);

struct FileWriter {
    int fd = -1;
    uint8_t* buf = nullptr;
    uint32_t cap = 0;
    uint32_t len = 0;
    int64_t off = 0;  // file offset of buf[0]
};

bool writerInit(FileWriter* w, int fd, uint32_t capacity);
// Writes out and frees; false when the write failed.
bool writerFree(FileWriter* w);
bool writerFlush(FileWriter* w);
// Queues n bytes for offset `at`; a jump writes out what was gathered.
bool writerPut(FileWriter* w, int64_t at, const void* data, size_t n);
inline int64_t writerEnd(const FileWriter* w) {
    return w->off + w->len;
}

bool preadFull(int fd, void* buf, size_t n, int64_t off);
bool pwriteFull(int fd, const void* buf, size_t n, int64_t off);
int64_t fileSizeOf(int fd);

}  // namespace vlr
