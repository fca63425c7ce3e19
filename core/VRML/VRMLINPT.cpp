// Input sources over a FileStream. Holds: getc delivers every byte, 0xFF
// included, as 0-255 and -1 only at the end; read alone turns CR into LF.
#include "core/VRML/VRMLINPT.h"

#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"

namespace {

int32_t srcGetc(VRMLInputSource* s) {
    int c = getc_unlocked(s->file->stream->file);
    return c == EOF ? -1 : c;
}

void srcUngetc(VRMLInputSource* s, int32_t byte) {
    if (byte >= 0) ungetc(byte, s->file->stream->file);
}

void srcDestroy(VRMLInputSource** var) {
    if (!var || !*var) return;
    VRMLInputSource* s = *var;
    if (s->file) {
        if (s->file->ownsStream && s->file->stream) strmClose(s->file->stream);
        memFree(s->file);
    }
    memFree(s->url);
    memFree(s->path);
    memFree(s);
    *var = nullptr;
}

int32_t srcSeek(VRMLInputSource* s, int32_t offset, int32_t origin) { return strmSeek(s->file->stream, offset, origin); }

int32_t srcRead(VRMLInputSource* s, void* buffer, int32_t count) {
    if (int32_t rc = strmRead(s->file->stream, buffer, count); rc < 0) return rc;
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

int32_t VRMLInputSourceCreate(VRMLInputSource** out, FileStream* stream, const char* url, const char* path,
                              uint16_t ownsStream) {
    *out = nullptr;
    VRMLInputSource* s = static_cast<VRMLInputSource*>(memCalloc(sizeof(VRMLInputSource)));
    if (!s) return errNoMemory;
    bool failed = false;
    s->url = copyText(url, &failed);
    s->path = copyText(path, &failed);
    s->file = static_cast<VRMLFileRecord*>(memCalloc(sizeof(VRMLFileRecord)));
    if (failed || !s->file) {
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
