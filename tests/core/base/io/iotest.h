// Temporary files for the file-layer tests.
#pragma once
#include <cstdio>
#include <string>

#include <unistd.h>
#include "tests/common/testtemp.h"

// The folder is made on the first call and kept for the whole process, so a name leads to the same
// path each time and tests must avoid each other's names.
inline std::string ioTempDir() {
    static std::string dir = [] {
        char t[] = "/tmp/vlxioXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir;
}

inline std::string ioTempPath(const char* name) {
    return ioTempDir() + "/" + name;
}

// False when the file cannot be made.
inline bool ioWriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Buffered data may reach the disk only at fclose, so its result decides.
    return std::fclose(f) == 0;
}

inline std::string ioReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file gives the same empty string as an empty one.
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}
