// File openers of the rendering library. The name "-" stands for the
// standard streams; an input name that cannot be opened as given is tried
// once more inside the caller's directory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/render/stream.h"

namespace vlr {
namespace {

bool isDash(const char* name) {
    return name != nullptr && name[0] == '-' && name[1] == '\0';
}

// directory "/" name into a getBytes block, or null.
char* joinPath(const char* directory, const char* name) {
    const size_t n = std::strlen(directory) + 1 + std::strlen(name) + 1;
    char* path = static_cast<char*>(getBytes(n));
    if (path != nullptr) std::snprintf(path, n, "%s/%s", directory, name);
    return path;
}

}  // namespace

int32_t ourCreat(const char* path, uint32_t mode) {
    // Binary and text are the same on this system; 0x8000 only says binary.
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
}

int32_t openOutputFile(const char* path, uint32_t mode) {
    if (path == nullptr) return -1;
    if (isDash(path)) return STDOUT_FILENO;
    return ourCreat(path, mode);
}

int32_t ourOpen(const char* name, int flags) {
    return open(name, flags | O_CLOEXEC, 0600);
}

int32_t openInputFile(const char* directory, const char* name, int flags) {
    if (name == nullptr) return -1;
    if (isDash(name)) {
        const int acc = flags & O_ACCMODE;
        if (acc == O_RDWR) return -1;
        return acc == O_WRONLY ? STDOUT_FILENO : STDIN_FILENO;
    }
    int32_t fd = ourOpen(name, flags);
    if (fd >= 0 || name[0] == '/' || directory == nullptr) return fd;
    char* path = joinPath(directory, name);
    if (path == nullptr) return -1;
    fd = ourOpen(path, flags);
    freeBytes(path);
    return fd;
}

FILE* openStdioFile(const char* directory, const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    if (isDash(name)) return mode[0] == 'r' ? stdin : stdout;
    FILE* f = std::fopen(name, mode);
    if (f != nullptr || name[0] == '/' || directory == nullptr) return f;
    char* path = joinPath(directory, name);
    if (path == nullptr) return nullptr;
    f = std::fopen(path, mode);
    freeBytes(path);
    return f;
}

}  // namespace vlr
