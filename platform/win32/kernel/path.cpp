// Program and user folders. The program directory is where the executable
// lies; the libraries, bridges and settings files sit next to it.
#include "platform/win32/kernel/path.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/kernel/error.h"

namespace {

// Copies s for a call that reports the size needed when it does not fit.
DWORD copyOrNeed(const std::string& s, LPSTR buffer, DWORD size) {
    // Callers compare the result with size: "/tmp/" returns 5 when size is 6, but 6, the size to
    // ask for, when size is 5.
    if (!buffer || s.size() + 1 > size) return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

// Copies s for a helper that gives 0 when it does not fit.
DWORD copyOrZero(const std::string& s, LPSTR buffer, DWORD size) {
    if (!buffer || s.size() + 1 > size) return 0;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

std::string executablePath() {
    char buf[4096];
    // readlink writes no terminator, so the string is built from the returned count.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    std::string name;
    if (module) {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
            name = map->l_name;
    }
    if (name.empty()) name = executablePath();  // the executable's link map has no name
    if (name.empty() || !fileName || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The cut copy keeps size - 1 characters: "/opt/a.so" with size 5 leaves "/opt" and returns 5.
    // A full copy returns less than size, which tells the two apart.
    if (name.size() + 1 > size) {
        std::memcpy(fileName, name.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
    const char* tmp = std::getenv("TMPDIR");
    return copyOrNeed(withSlash(tmp && *tmp == '/' ? tmp : "/tmp"), buffer, size);
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
    // Given a null buffer and size 0, glibc allocates one that fits; it is freed once copied into
    // s.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        kernelSetErrorFromErrno(errno);
        return 0;
    }
    std::string s = cwd;
    std::free(cwd);
    return copyOrNeed(s, buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR path) {
    char p[4096];
    kernelToUnixPath(path, p, sizeof p);
    if (chdir(p) != 0) {
        kernelSetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD kernelProgramDirectory(LPSTR buffer, DWORD size) {
    std::string exe = executablePath();
    size_t slash = exe.find_last_of('/');
    // Also covers an executable path that could not be read, since an empty string has no slash.
    if (slash == std::string::npos) return 0;
    return copyOrZero(exe.substr(0, slash + 1), buffer, size);
}

DWORD kernelConfigDirectory(LPSTR buffer, DWORD size) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir;
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset, and HOME decides.
    if (xdg && *xdg == '/') {
        dir = withSlash(xdg) + "voxlane/";
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return 0;
        dir = withSlash(home) + ".config/voxlane/";
    }
    // Only the name is built here; the folder may not exist yet, and writeLines in the profile
    // code makes it when saving.
    return copyOrZero(dir, buffer, size);
}

void kernelToUnixPath(LPCSTR path, char* out, size_t size) {
    size_t i = 0;
    // i + 1 < size keeps room for the terminator, so a longer path is cut. A null path gives an
    // empty string, and size 0 writes nothing.
    for (; path && path[i] && i + 1 < size; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    if (size) out[i] = '\0';
}
