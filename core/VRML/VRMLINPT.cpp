// Input sources over a FileStream. Holds: getc delivers every byte, 0xFF
// included, as 0-255 and -1 only at the end; read alone turns CR into LF;
// getc, ungetc, read and seek all see one sequence of bytes: the read-ahead
// buffer, then the stream (the stream's own position runs ahead of the
// source's while bytes are buffered, and no one else reads the stream).
#include "core/VRML/VRMLINPT.h"

#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"

namespace {

constexpr int32_t kKeep = 8;
constexpr int32_t kBufSize = 16384;

// Refills the read-ahead, keeping the last kKeep bytes in front; false at
// the end of the stream.
bool refill(VRMLInputSource* s) {
    int32_t keep = s->len < kKeep ? s->len : kKeep;
    memmove(s->buf, s->buf + s->len - keep, static_cast<size_t>(keep));
    size_t n = fread_unlocked(s->buf + keep, 1, kBufSize - kKeep, s->file->stream->file);
    s->pos = keep;
    s->len = keep + static_cast<int32_t>(n);
    return n > 0;
}

int32_t srcGetc(VRMLInputSource* s) {
    if (s->pos == s->len && !refill(s)) return -1;
    return s->buf[s->pos++];
}

void srcUngetc(VRMLInputSource* s, int32_t byte) {
    if (byte >= 0 && s->pos > 0) s->buf[--s->pos] = static_cast<uint8_t>(byte);
}

void srcDestroy(VRMLInputSource** var) {
    if (!var || !*var) return;
    VRMLInputSource* s = *var;
    if (s->file) {
        if (s->file->ownsStream && s->file->stream) strmClose(s->file->stream);
        memFree(s->file);
    }
    memFree(s->buf);
    memFree(s->url);
    memFree(s->path);
    memFree(s);
    *var = nullptr;
}

int32_t srcSeek(VRMLInputSource* s, int32_t offset, int32_t origin) {
    if (origin == 1) offset -= s->len - s->pos;  // the stream is ahead by what is buffered
    s->pos = s->len = 0;
    return strmSeek(s->file->stream, offset, origin);
}

int32_t srcRead(VRMLInputSource* s, void* buffer, int32_t count) {
    if (count < 0) return errBadInput;
    int32_t have = s->len - s->pos < count ? s->len - s->pos : count;
    memcpy(buffer, s->buf + s->pos, static_cast<size_t>(have));
    s->pos += have;
    if (have < count)
        if (int32_t rc = strmRead(s->file->stream, static_cast<char*>(buffer) + have, count - have);
            rc < 0)
            return rc;
    char* p = static_cast<char*>(buffer);
    for (int32_t i = 0; i < count; ++i)
        if (p[i] == '\r') p[i] = '\n';
    return 0;
}

char* copyText(const char* t, bool* failed) {
    if (!t) return nullptr;
    void* out = nullptr;
    if (memDup(t, &out, strlen(t) + 1) < 0) *failed = true;
    return static_cast<char*>(out);
}

}  // namespace

int32_t VRMLInputSourceCreate(VRMLInputSource** out, FileStream* stream, const char* url,
                              const char* path, uint16_t ownsStream) {
    *out = nullptr;
    VRMLInputSource* s = static_cast<VRMLInputSource*>(memCalloc(sizeof(VRMLInputSource)));
    if (!s) return errNoMemory;
    bool failed = false;
    s->url = copyText(url, &failed);
    s->path = copyText(path, &failed);
    s->file = static_cast<VRMLFileRecord*>(memCalloc(sizeof(VRMLFileRecord)));
    s->buf = static_cast<uint8_t*>(memAlloc(kBufSize));
    if (failed || !s->file || !s->buf) {
        if (s->file) s->file->ownsStream = 0;  // the caller keeps its stream on failure
        srcDestroy(&s);
        return errNoMemory;
    }
    s->file->stream = stream;
    s->file->ownsStream = ownsStream;
    s->getc = srcGetc;
    s->ungetc = srcUngetc;
    s->destroy = srcDestroy;
    s->seek = srcSeek;
    s->read = srcRead;
    s->line = 1;
    *out = s;
    return 0;
}
