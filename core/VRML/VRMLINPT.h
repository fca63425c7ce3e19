// The input source the VRML lexer reads through: callbacks over an open
// file, the document's URL (base of relative URLs, the "File" of the parse
// error box) and its local path, and a line counter.
#pragma once

#include <cstdint>

struct FileStream;

struct VRMLFileRecord {
    FileStream* stream;
    uint16_t ownsStream;  // non-zero: destroying the source closes the stream
};

struct VRMLInputSource {
    char* url;
    char* path;
    VRMLFileRecord* file;
    int32_t (*getc)(VRMLInputSource* src);  // 0-255, or -1 at the end
    void (*ungetc)(VRMLInputSource* src, int32_t byte);
    void (*destroy)(VRMLInputSource** var);
    int32_t (*seek)(VRMLInputSource* src, int32_t offset, int32_t origin);  // strmSeek's code
    // Exactly count raw bytes, every CR turned into LF: strmRead's code
    // (negative on a short read; the buffer is then left as read).
    int32_t (*read)(VRMLInputSource* src, void* buffer, int32_t count);
    uint32_t line;
    // Read-ahead: bytes [pos, len) of buf come next; the 8 bytes before
    // pos stay in buf after a refill, so up to 8 bytes can be put back.
    uint8_t* buf;
    int32_t pos;
    int32_t len;
};

// 0, or -2 with *out null. url and path may be null.
[[nodiscard]] int32_t VRMLInputSourceCreate(VRMLInputSource** out, FileStream* stream,
                                            const char* url, const char* path, uint16_t ownsStream);
